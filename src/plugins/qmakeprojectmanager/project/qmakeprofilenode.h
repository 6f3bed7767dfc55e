#pragma once

#include "project/projectvaluetypes.h"
#include "project/qmakeprifilenode.h"
#include "projectfile/proaskedpaths.h"

#include <QFutureInterface>
#include <functional>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

class ProFileReader;

namespace QmakeProjectManager {

class ReadingWatcher;

// The root node of a project file: it evaluates the file (on the thread pool, or at
// once with update()), applies the result to its child nodes and keeps the keys.
class QmakeProFileNode : public QmakePriFileNode
{
    Q_OBJECT
public:
    enum EvalResult { EvalAbort = 0, EvalFail, EvalPartial, EvalOk };

    QmakeProFileNode(LumaflwProject *project, const QString &filePath, QObject *parent = nullptr);
    ~QmakeProFileNode() override;

    bool validParse() const { return m_validParse; }
    // The file the last failed reading could not go on without (an include the
    // parser gave up on or could not read); empty when it was the project file, or
    // the reading did not fail.
    QString failedFile() const { return m_failedFile; }
    bool parseInProgress() const { return m_parseInProgress; }
    QmakeProjectType projectType() const { return m_projectType; }
    bool isDeployable() const { return m_deployable; }
    QString sourceDir() const { return fileDirectory(); }
    QString buildDir() const { return QString(); }

    void setValidParse(bool valid) { m_validParse = valid; }
    void setValidParseRecursive(bool valid);
    void setParseInProgress(bool inProgress);
    void setParseInProgressRecursive(bool inProgress);
    void emitProFileUpdatedRecursive();

    // Keys of the last complete evaluation (defaults when a key holds nothing).
    QStringList variableValue(QmakeVariable var) const { return m_variableValues.value(var); }
    QString singleVariableValue(QmakeVariable var) const;
    QHash<QmakeVariable, QStringList> variableValues() const { return m_variableValues; }
    // The paths KVO_FILES names, by the last complete evaluation, where no file is
    // (missing, or a folder in its place); a pattern that matches nothing names none.
    QStringList unfoundKvoFiles() const { return m_unfoundKvoFiles; }
    QString mainDevice() const;
    QStringList extensionDevices() const;
    QString bgColor() const;
    QString gateColor() const;
    QString showBlockNumber() const;
    QString showBlockIO() const;
    QString showMbusRegAdr() const;
    QString showBlockName() const;
    QString deviceIp() const;
    int devicePort() const;
    QString deviceArch() const;
    int plcLanguage() const;

    TargetInformation targetInformation() const { return m_targetInformation; }
    InstallsList installsList() const { return m_installsList; }
    QString resolvedMkspecPath() const { return m_resolvedMkspecPath; }
    QString uiDirectory() const { return singleVariableValue(UiDirVar); }
    static QString uiHeaderFile(const QString &uiDir, const QString &formFile);
    QHash<QString, QString> uiFiles() const { return m_uiFiles; }
    // The project files SUBDIRS names, in dir; notDeployed (when given) gets those
    // not deployed. A missing one is said through the reader unless silent. Past the
    // deadline (one of its own when none is given) the list ends.
    static QStringList subDirsPaths(ProFileReader *reader, const QString &dir, QStringList *notDeployed, bool silent,
                                    ProDeadline *deadline = nullptr);

    const QmakeProFileNode *findProFileFor(const QString &path) const;
    bool isParent(QmakeProFileNode *node) const;

    // The file's name, and while it is being read, that it is.
    QString displayName() const override;
    QString tooltip() const override;

    bool showInSimpleTree() const override;
    static bool showInSimpleTree(QmakeProjectType projectType);
    ProjectExplorer::AddNewInformation addNewInformation(const QStringList &files,
                                                         ProjectExplorer::Node *context) const override;

    void update();
    EvalResult evaluate();
    void applyEvaluate(EvalResult result, bool async);
    void updateUiFiles();
    bool holdsReaders() const { return m_exactReader; }
    // The running evaluation's exact reader, until its result is applied; null when idle.
    ProFileReader *exactReader() const { return m_exactReader; }
    // Ends a running evaluation at its next step; its result is dropped.
    void cancelEvaluation();
    void cancelEvaluationRecursive();
    // A path the last reading asked about no longer gives the answer it gave: the
    // node is read again (true). Nothing is done while it is being read: the reading
    // is compared when it ends.
    bool readAgainIfChanged();
    void readAgainIfChangedRecursive();
    ReadingWatcher *readingWatcher() const { return m_readingWatcher; }

public slots:
    void asyncUpdate();
    void scheduleUpdate();
    void applyAsyncEvaluate();

private:
    void createReaders();
    void destroyReaders();
    void emitOnWatchers(const std::function<void(class QmakeNodesWatcher *)> &emitter);
    void removeAllChildren();
    // Every path the last reading asked about (a file it read or could not, a path it
    // tested) is watched: a change on disk that gives another answer, also to a file
    // outside the project folder or one the reading failed on, reads the project again.
    void watchAsked(const ProAskedPaths &asked);
    // The diagrams KVO_FILES names, on both sides of the evaluation.
    static QStringList kvoFileList(ProFileReader *exact, ProFileReader *cumulative, const QString &dir,
                                   FileChecks *checks);
    // The folders a relative KVO_FILES value is looked for in, in order.
    static QStringList kvoSearchDirs(ProFileReader *reader, const QString &dir, FileChecks *checks);
    // The paths the values name that are not among found (kvoFileList's answer).
    static QStringList unfoundKvoFileList(ProFileReader *exact, ProFileReader *cumulative, const QString &dir,
                                          const QStringList &found, FileChecks *checks);
    static InstallsList installsListOf(ProFileReader *reader, const QString &projectPath, const QString &dir,
                                       FileChecks *checks);

    bool m_deployable = false;
    bool m_validParse = false;
    bool m_parseInProgress = true;
    QmakeProjectType m_projectType = InvalidProject;
    QHash<QmakeVariable, QStringList> m_variableValues;
    QStringList m_unfoundKvoFiles;
    TargetInformation m_targetInformation;
    QString m_resolvedMkspecPath;
    QStringList m_notDeployedSubProjects;
    InstallsList m_installsList;
    QHash<QString, QString> m_uiFiles;
    QString m_failedFile;
    // What the reading last taken (or failed) asked, and its watcher.
    ProAskedPaths m_asked;
    ReadingWatcher *m_readingWatcher = nullptr;
    // A reading dropped because a file changed while it ran: the next is taken as it
    // is, so that a file that never stays as it is does not hold the project back.
    bool m_droppedAsStale = false;
    QFutureWatcher<EvalResult> m_parseFutureWatcher;
    // What one evaluation reads and gives, shared with its task in the worker pool: a
    // node that goes while it runs leaves it to the task, which frees it at its end.
    struct Evaluation;
    std::shared_ptr<Evaluation> m_evaluation;
    // The evaluation's readers, valid while m_evaluation is.
    ProFileReader *m_exactReader = nullptr;
    ProFileReader *m_cumulativeReader = nullptr;
};

} // namespace QmakeProjectManager
