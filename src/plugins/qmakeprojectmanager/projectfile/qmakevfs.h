#pragma once

#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QString>

// The only way the parser reads files and the evaluator tests or "writes" them:
// remembers which files exist or are missing and keeps the contents of files
// written during a session in memory.
class QMakeVfs
{
public:
    QMakeVfs();

    bool fileExists(const QString &fileName);
    bool readContents(const QString &fileName, QString *contents, QString *errorText);
    bool writeContents(const QString &fileName, QIODevice::OpenMode mode, const QString &contents, QString *errorText);
    void forgetExistence();
    void dropContents();

private:
    bool isMarker(const QString &entry) const;

    // One project's readers share this object across the GUI thread and the
    // evaluation thread pool: every operation holds this lock.
    QMutex m_mutex;
    QHash<QString, QString> m_entries;
    // Compared by identity of the stored string, never by text.
    const QString m_missingMarker;
    const QString m_existingMarker;
};
