#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ProFile;
class ProFileEvaluatorCore;
class ProFileGlobals;
class ProDeadline;
class QMakeHandler;
class QMakeParser;
class QMakeVfs;

// Evaluates a project file and answers for its variables as plain strings.
// Built on the GUI thread, evaluates on one worker thread, read afterwards.
class ProFileEvaluator
{
public:
    enum ProjectKind {
        KindUnknown = 0,
        KindApp = 1,
        KindLib = 2,
        KindScript = 3,
        KindAux = 4,
        KindSubdirs = 5
    };

    ProFileEvaluator(ProFileGlobals *globals, QMakeParser *parser, QMakeVfs *vfs, QMakeHandler *handler);
    virtual ~ProFileEvaluator();

    bool evaluateProFile(ProFile *pro, int loadFlags = 0);

    QStringList variableValues(const QString &name) const;
    QString firstValue(const QString &name) const;
    QStringList valuesOfFile(const QString &name, const ProFile *pro) const;
    bool hasVariable(const QString &name) const;
    QString specDirectory() const;
    void setPresetVariables(const QHash<QString, QStringList> &variables);
    void setPresetConfigs(const QStringList &configs);
    void setOutputDirectory(const QString &directory);
    int projectKind() const;
    // Long lists, folders of many entries and hostile wildcards end on the deadline
    // (one of their own when none is given): what was found by then is listed.
    QStringList existingDirValues(const QString &name, const QString &baseDirectory,
                                  ProDeadline *deadline = nullptr) const;
    QStringList existingFileValues(const QString &name, const QString &baseDirectory,
                                   const QStringList &searchDirectories, const ProFile *pro,
                                   ProDeadline *deadline = nullptr) const;

    ProFileEvaluatorCore *core() const { return m_core; }

private:
    QString sysrootAdjusted(const QString &path, const QString &baseDirectory) const;

    ProFileEvaluatorCore *m_core;
};
