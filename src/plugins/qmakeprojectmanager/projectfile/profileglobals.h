#pragma once

#include "baseenvironmentkey.h"
#include "provalue.h"

#include <QHash>
#include <QString>
#include <QStringList>

class ProFileEvaluatorCore;


// What every evaluation of one project shares. Filled once on the GUI thread and
// only read afterwards by the evaluation threads, so it carries no lock.
class ProFileGlobals
{
public:
    ProFileGlobals();
    ~ProFileGlobals();

    void takeCommandLine(const QString &workingDirectory, const QStringList &arguments);
    void setSourceBuildDirs(const QString &sourceDir, const QString &buildDir);
    QString buildTreePath(const QString &fileName) const;

    QString substituteEnvironment(const QString &text) const;
    QString environmentValue(const QString &name) const;
    QStringList environmentPathList(const QString &name) const;
    QStringList splitSearchPath(const QString &text) const;

    // Passes over the text after which substituteEnvironment stops, so that a
    // variable that refers to itself cannot loop forever.
    static const int MaxEnvironmentPasses = 100;

    bool useCacheFile = true;
    // The project file's own conventions (Windows), not those of this machine.
    QString dirSeparator = QStringLiteral("\\");
    QString pathListSeparator = QStringLiteral(";");
    QString cacheFile;
    QString hostSpec;
    QString targetSpec;
    QString userTemplate;
    QString userTemplatePrefix;
    QString preCommands;
    QString postCommands;
    QString sourceRoot;
    QString buildRoot;
    QHash<ProValue, ProValue> properties;
    // Base environments read by the cache() built-in, owned here; nothing in this
    // system fills the table.
    QHash<BaseEnvironmentKey, ProFileEvaluatorCore *> baseEnvironments;
    QString systemRoot;

    enum ArgumentResult { ArgumentUnknown = 0, ArgumentMalformed = 1, ArgumentsOk = 2 };

private:
    struct CommandLineState {
        QString workingDirectory;
        QStringList preAssignments;
        QStringList preConfigs;
        QStringList postAssignments;
        QStringList postConfigs;
        bool after = false;
    };
    ArgumentResult parseArguments(CommandLineState &state, QStringList &arguments, int *position);
    QString cleanSpec(const CommandLineState &state, const QString &spec) const;
};
