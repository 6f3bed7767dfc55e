#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ProFile;

// In-place edits of a project file's lines, located through the token string
// parsed from exactly those lines. Comments and layout are kept.
namespace ProFileWriter {

enum PutFlag {
    AppendValues = 0,
    ReplaceExisting = 1,
    ValuePerLine = 2,
    PlusEquals = 4
};

void proFilePutVarValues(ProFile *profile, QStringList *lines, const QStringList &values,
                         const QString &var, int flags, const QString &scope = QString());
void proFileAddFiles(ProFile *profile, QStringList *lines, const QString &projectDir,
                     const QStringList &filePaths, const QString &var);
QList<int> proFileRemoveVarValues(ProFile *profile, QStringList *lines, const QStringList &values,
                                  const QStringList &vars);
QStringList proFileRemoveFiles(ProFile *profile, QStringList *lines, const QString &projectDir,
                               const QStringList &filePaths, const QStringList &vars);

} // namespace ProFileWriter
