/*
 * Reads a project file and turns the outcome into the state and children of its node in the
 * project tree. Readers evaluate the file twice, exactly and cumulatively, usually in a worker
 * thread. The node then merges include files and sub-projects into its children, stores the values
 * and tells its watchers. asyncUpdate() or update() calls createReaders(), Evaluation::run() does
 * the reading, applyEvaluate() takes the result, and destroyReaders() gives the evaluation up.
 * Node and task share the evaluation, so a node may drop it while the task still runs.
 * asyncUpdate() raises the project's count of pending evaluations, and whoever applies or drops
 * the evaluation lowers it.
 */
#include "project/qmakeprofilenode.h"

#include "project/lumaflwproject.h"
#include "project/profilereader.h"
#include "project/qmakenodeswatcher.h"
#include "project/qmakeprifile.h"
#include "project/readingwatcher.h"
#include "projectfile/profile.h"
#include "projectfile/profileevaluatorcore.h"
#include "projectfile/profileglobals.h"
#include "projectfile/propathutils.h"
#include "projectfile/qmakevfs.h"

#include <coreplugin/documentmanager.h>
#include <projectexplorer/nodesvisitor.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QThreadPool>
#include <QtDebug>

#include <algorithm>
#include <exception>
#include <new>

using namespace ProjectExplorer;

namespace QmakeProjectManager {

namespace {

// Pairs a node variable with the name it has in the project file. applyEvaluate() reads these from
// the exact reader alone; KvoFilesVar is missing here because its value is a list of found files,
// computed from both readers.
const struct
{
    QmakeVariable var;
    const char *key;
} kKeys[] = {
    {MainDeviceVar, "MAIN_DEVICE"},   {ExtDevicesVar, "EXT_DEVICES"},         {BgColorVar, "BG_COLOR"},
    {GateColorVar, "GATE_COLOR"},     {ShowBlockNoVar, "SHOW_BLOCKNO"},       {ShowBlockIoVar, "SHOW_BLOCKIO"},
    {ShowMbusRegAdrVar, "SHOW_MBUSREGADR"}, {ShowBlockNameVar, "SHOW_BLOCKNAME"}, {DeviceIpVar, "DEVICE_IP"},
    {DeviceArchVar, "DEVICE_ARCH"},   {DevicePortVar, "DEVICE_PORT"},         {PlcLanguageVar, "PLC_LANGUAGE"},
};

// KindUnknown counts as an application. InvalidProject comes out only for a kind outside the
// cases, and applyEvaluate() also sets it itself after a failed reading.
QmakeProjectType projectTypeOf(int kind)
{
    switch (kind) {
    case ProFileEvaluator::KindUnknown:
    case ProFileEvaluator::KindApp:
        return ApplicationTemplate;
    case ProFileEvaluator::KindLib:
        return LibraryTemplate;
    case ProFileEvaluator::KindScript:
        return ScriptTemplate;
    case ProFileEvaluator::KindAux:
        return AuxTemplate;
    case ProFileEvaluator::KindSubdirs:
        return SubDirsTemplate;
    default:
        return InvalidProject;
    }
}

// Runs one step of an evaluation with the reader: parsing or evaluating. Qt's containers
// throw when memory runs out, nothing else here does; that, or anything else thrown,
// ends the evaluation the way its own limits do, with its message, and the step fails
// with thrown set.
template<typename Step>
bool guardedStep(ProFileReader *reader, Step step, bool *thrown = nullptr)
{
    // Stays false when the step itself returns false. run() relies on the difference: an exact
    // evaluation that merely fails gives EvalPartial, one that threw gives EvalFail.
    if (thrown)
        *thrown = false;
    QString reason;
    try {
        return step();
    } catch (const std::bad_alloc &) {
        reason = QStringLiteral("Evaluation too large (out of memory).");
    } catch (const std::exception &error) {
        reason = QStringLiteral("Evaluation stopped (%1).").arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        reason = QStringLiteral("Evaluation stopped (an unknown error).");
    }
    if (thrown)
        *thrown = true;
    // Shown even by a reader that reports parser errors only.
    const bool verbose = reader->isVerbose();
    reader->setVerbose(true);
    reader->core()->abandonEvaluation(reason);
    reader->setVerbose(verbose);
    return false;
}

// Keeps the first of equal items and the order of the rest, so b, a, b becomes b, a. The order
// matters to callers such as kvoSearchDirs(), whose list is a search order.
QStringList withoutDuplicates(const QStringList &list)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &item : list)
        if (!seen.contains(item)) {
            seen.insert(item);
            result.append(item);
        }
    return result;
}

// Gathers the form files of the folders it is led through. Project nodes are folders too and take
// the same path. The pointers still belong to the tree, so the list is to be used before the tree
// changes.
class FindUiFileNodesVisitor : public NodesVisitor
{
public:
    void visitProjectNode(ProjectNode *node) override { visitFolderNode(node); }
    void visitFolderNode(FolderNode *folder) override
    {
        for (FileNode *file : folder->fileNodes())
            if (file->fileType() == FormType)
                uiFileNodes.append(file);
    }
    QList<FileNode *> uiFileNodes;
};

} // namespace

// All that one evaluation needs and yields, apart from the node, so that run() can work in another
// thread without touching the node. It is held by shared pointer and freed by its last holder.
struct QmakeProFileNode::Evaluation
{
    // The readers are deleted in the body, before the members are destroyed, so the vfs and
    // globals they use are still there while they go.
    ~Evaluation()
    {
        delete exact;
        delete cumulative;
    }

    // Copies of the node's values, taken in createReaders(); the node may be gone while the task
    // still reads them.
    QString path;
    QString buildDir;
    // What the readers use, kept while they may run.
    std::shared_ptr<QMakeVfs> vfs;
    std::shared_ptr<ProFileGlobals> globals;
    ProFileReader *exact = nullptr;
    ProFileReader *cumulative = nullptr;
    // Set by the node and read by the worker, hence atomic. The readers' cores hold its address,
    // so it has to live as long as they do.
    std::atomic<bool> cancel{false};
    // Filled when both evaluations succeed and no cancel came; applyEvaluate() takes it for EvalOk
    // alone.
    TargetInformation targetInformation;
    // The files the variables name, looked up here so that the GUI thread does not.
    FileChecks fileChecks;
    // The file the evaluation could not go on without; every path it asked about,
    // with the answers.
    QString failedFile;
    ProAskedPaths asked;

    EvalResult run();
    TargetInformation computeTargetInformation();
    bool listFiles(bool exactToo);
};

// Gives EvalOk when both evaluations succeed, EvalPartial when the exact one returns false but the
// cumulative one succeeds, and EvalFail when parsing, the cumulative run or the listing of files
// fails, or a step throws. After a cancel the value means little, as applyEvaluate() drops the
// reading anyway.
QmakeProFileNode::EvalResult QmakeProFileNode::Evaluation::run()
{
    ProFile *pro = nullptr;
    EvalResult result = EvalOk;
    ProFileCache::Stamp stamp;
    const bool parsed = guardedStep(exact, [&] {
        return (pro = exact->parseFile(path, QMakeParser::ParseDefault, nullptr, nullptr, &stamp)) != nullptr;
    });
    // Noted even when parsing failed: applyEvaluate() hands these paths to watchAsked() after a
    // failure, so that a later change of the file can start a new reading.
    asked.noteRead(path, stamp);
    if (!parsed) {
        result = EvalFail;
    } else {
        bool thrown = false;
        if (!guardedStep(exact, [&] { return exact->evaluateProFile(pro, 3); }, &thrown))
            result = thrown ? EvalFail : EvalPartial;
        // What ran out of memory once would again: the second evaluation is not tried;
        // nor is it after a cancel.
        if (!thrown && !cancel && !guardedStep(cumulative, [&] { return cumulative->evaluateProFile(pro, 1); }))
            result = EvalFail;
        // A file the project includes and the exact evaluation could not read: what
        // it would have added is missing, so nothing of the reading is taken.
        const ProFileEvaluatorCore::FilesRead &exactRead = *exact->core()->filesRead;
        const ProFileEvaluatorCore::FilesRead &cumulativeRead = *cumulative->core()->filesRead;
        // A file that the exact evaluation could not read always fails the reading. One that the
        // cumulative evaluation alone could not read is merely named as the cause, when the result
        // is EvalFail already.
        failedFile = exactRead.failed.isEmpty() && result == EvalFail ? cumulativeRead.failed : exactRead.failed;
        if (!failedFile.isEmpty())
            result = EvalFail;
        asked.add(exactRead.asked);
        asked.add(cumulativeRead.asked);
        // Gives back the reference from parseFile(); pro is not used after this.
        pro->deref();
        if (result == EvalOk && !cancel)
            targetInformation = computeTargetInformation();
        // After a partial evaluation the exact reader is left out and the cumulative one alone is
        // listed. Running out of time here turns even a good evaluation into EvalFail.
        if (result != EvalFail && !cancel && !guardedStep(exact, [&] { return listFiles(result == EvalOk); }))
            result = EvalFail;
    }
    exact->finishMessages(path);
    cumulative->finishMessages(path);
    return result;
}

// Looks up every list of files the nodes take from this evaluation (the include
// files' typed lists, the diagrams, what is installed), under a deadline: past
// it the evaluation fails, as any evaluation that takes too long.
bool QmakeProFileNode::Evaluation::listFiles(bool exactToo)
{
    const QString dir = QFileInfo(path).absolutePath();
    fileChecks.deadline.begin();
    // A null entry stands for the exact reader after a partial evaluation and is skipped.
    for (ProFileReader *reader : {exactToo ? exact : nullptr, cumulative}) {
        if (reader)
            for (ProFile *file : reader->includeFiles())
                QmakePriFileNode::listedFiles(file, reader, dir, &fileChecks);
    }
    // The returned list is dropped on purpose: the call is made for what it leaves in fileChecks,
    // which applyEvaluate() passes to the same function again on the node's thread.
    kvoFileList(exactToo ? exact : nullptr, cumulative, dir, &fileChecks);
    if (exactToo)
        installsListOf(exact, path, dir, &fileChecks);
    // The same choice of reader as in applyEvaluate(), exact for EvalOk and cumulative otherwise;
    // the two must agree, or a SUBDIRS project would find its lists empty there.
    if (projectTypeOf((exactToo ? exact : cumulative)->projectKind()) == SubDirsTemplate) {
        ProDeadline *deadline = &fileChecks.deadline;
        if (exactToo)
            fileChecks.exactSubDirs = subDirsPaths(exact, dir, &fileChecks.notDeployed, false, deadline);
        // Silent, and without a list of what is not deployed: both are left to the exact lookup,
        // so a missing sub-project is not reported twice.
        fileChecks.cumulativeSubDirs = subDirsPaths(cumulative, dir, nullptr, true, deadline);
        // subDirsPaths() just breaks off when time is up and returns what it has, so the reason is
        // recorded here. A name set by an earlier lookup is kept, being where the time ran out
        // first.
        if (deadline->passed() && fileChecks.stoppedIn.isEmpty())
            fileChecks.stoppedIn = QStringLiteral("SUBDIRS");
    }
    fileChecks.deadline.end();
    if (fileChecks.stoppedIn.isEmpty())
        return true;
    // Shown even by a reader that reports parser errors only.
    const bool verbose = exact->isVerbose();
    exact->setVerbose(true);
    exact->core()->abandonEvaluation(
        QStringLiteral("Evaluation too long (more than %1 s), stopped while looking for the files of %2.")
            .arg(ProDeadline::Seconds)
            .arg(fileChecks.stoppedIn));
    exact->setVerbose(verbose);
    return false;
}

// The target of the first build pass, read with a reader of that pass.
TargetInformation QmakeProFileNode::Evaluation::computeTargetInformation()
{
    // With BUILDS = Debug Release, Debug is taken: the target comes from Debug.target, and the
    // file is evaluated once more with Debug.CONFIG, Debug and build_pass preset as configs.
    // Without BUILDS, the exact reader already holds the values.
    TargetInformation info;
    ProFileReader *reader = exact;
    std::unique_ptr<ProFileReader> passReader;
    const QStringList builds = reader->variableValues(QStringLiteral("BUILDS"));
    if (!builds.isEmpty()) {
        const QString build = builds.first();
        info.buildTarget = reader->firstValue(build + QLatin1String(".target"));
        passReader = std::make_unique<ProFileReader>(globals.get(), vfs.get());
        passReader->setOutputDir(buildDir);
        // A cancel has to stop this extra evaluation as well as the two main ones.
        passReader->core()->cancelRequest = &cancel;
        QStringList configs = reader->variableValues(build + QLatin1String(".CONFIG"));
        configs << build << QStringLiteral("build_pass");
        passReader->setPresetConfigs(configs);
        QStringList names = reader->variableValues(build + QLatin1String(".name"));
        if (names.isEmpty())
            names << build;
        passReader->setPresetVariables({{QStringLiteral("BUILD_PASS"), {build}}, {QStringLiteral("BUILD_NAME"), names}});
        // Declared outside the step because the file may be parsed and its evaluation then fail or
        // throw; the reference has to be given back in that case too.
        ProFile *pro = nullptr;
        const bool ok = guardedStep(passReader.get(), [&] {
            pro = passReader->parseFile(path);
            return pro && passReader->evaluateProFile(pro, 3);
        });
        if (pro)
            pro->deref();
        // Added before the result is looked at, so that paths asked about by a failed pass are
        // watched as well.
        asked.add(passReader->core()->filesRead->asked);
        passReader->finishMessages(path);
        // A failed pass leaves the node without target information but does not fail the reading:
        // run() keeps its EvalOk.
        if (!ok)
            return TargetInformation();
        reader = passReader.get();
    }
    info.buildDir = buildDir;
    if (reader->hasVariable(QStringLiteral("DESTDIR")))
        info.destDir = reader->firstValue(QStringLiteral("DESTDIR"));
    info.target = reader->firstValue(QStringLiteral("TARGET"));
    // baseName() stops at the first dot, so both /p/pump.pro and /p/pump.v2.pro give the target
    // pump.
    if (info.target.isEmpty())
        info.target = QFileInfo(path).baseName();
    info.valid = true;
    return info;
}

QmakeProFileNode::QmakeProFileNode(LumaflwProject *project, const QString &filePath, QObject *parent)
    : QmakePriFileNode(project, this, filePath)
{
    if (parent)
        setParent(parent);
    // The watcher lives in the node's thread and signals there, so results computed in the pool
    // are applied in the thread that owns the tree.
    connect(&m_parseFutureWatcher, &QFutureWatcherBase::finished, this, &QmakeProFileNode::applyAsyncEvaluate);
}

QmakeProFileNode::~QmakeProFileNode()
{
    // A running evaluation ends at its next step, its result dropped; nothing waits for
    // it: its task keeps what it reads and frees it.
    m_parseFutureWatcher.disconnect(this);
    // An evaluation still held here was not applied, so applyAsyncEvaluate() will not lower the
    // pending count for it; that is done here instead.
    if (m_evaluation) {
        m_evaluation->cancel = true;
        destroyReaders();
        if (m_project)
            m_project->decrementPendingEvaluateFutures();
    }
    watchAsked(ProAskedPaths());
}

// Keeps the paths together with the answers given at the time of reading, which firstChanged()
// later compares with the disk; the watcher gets the paths alone. The watcher is made for the
// first set that is not empty. After that an empty set is passed on too, which replaces the
// earlier paths.
void QmakeProFileNode::watchAsked(const ProAskedPaths &asked)
{
    m_asked = asked;
    if (!m_readingWatcher) {
        if (asked.isEmpty())
            return;
        m_readingWatcher = new ReadingWatcher(this);
        connect(m_readingWatcher, &ReadingWatcher::changed, this, &QmakeProFileNode::readAgainIfChanged);
    }
    m_readingWatcher->watch(asked.paths());
}

// True if a new reading was asked for. While one is running nothing is done, because
// applyEvaluate() makes the same comparison when an asynchronous reading ends.
bool QmakeProFileNode::readAgainIfChanged()
{
    if (m_parseInProgress || !m_project || m_asked.firstChanged().isEmpty())
        return false;
    m_project->fileChangedOnDisk(this);
    return true;
}

// Stops at a node that is read again: applying that reading updates its listed sub-projects too,
// so asking them here would double the work.
void QmakeProFileNode::readAgainIfChangedRecursive()
{
    if (readAgainIfChanged())
        return;
    for (ProjectNode *sub : subProjectNodes())
        if (auto *node = qobject_cast<QmakeProFileNode *>(sub))
            node->readAgainIfChangedRecursive();
}

// The watchers may be of other kinds; those without the qmake signals are passed over.
void QmakeProFileNode::emitOnWatchers(const std::function<void(QmakeNodesWatcher *)> &emitter)
{
    for (NodesWatcher *watcher : watchers())
        if (auto *qmakeWatcher = qobject_cast<QmakeNodesWatcher *>(watcher))
            emitter(qmakeWatcher);
}

// Sends no signal. Watchers see the flag with the next proFileUpdated, so callers set it before
// setParseInProgressRecursive(false), which sends that signal.
void QmakeProFileNode::setValidParseRecursive(bool valid)
{
    m_validParse = valid;
    for (ProjectNode *sub : subProjectNodes())
        if (auto *node = qobject_cast<QmakeProFileNode *>(sub))
            node->setValidParseRecursive(valid);
}

// No signal goes out when the state stays the same, so a node already marked as being read can be
// marked again without a second round of updates.
void QmakeProFileNode::setParseInProgress(bool inProgress)
{
    if (m_parseInProgress == inProgress)
        return;
    m_parseInProgress = inProgress;
    emitOnWatchers([this](QmakeNodesWatcher *w) { emit w->proFileUpdated(this, m_validParse, m_parseInProgress); });
    // The tree shows the new name.
    for (NodesWatcher *watcher : watchers())
        emit watcher->nodeUpdated(this);
}

QString QmakeProFileNode::displayName() const
{
    const QString name = QmakePriFileNode::displayName();
    return m_parseInProgress ? tr("%1 (being read)").arg(name) : name;
}

QString QmakeProFileNode::tooltip() const
{
    const QString path = QmakePriFileNode::tooltip();
    return m_parseInProgress ? tr("%1\nThe project file is being read.").arg(path) : path;
}

void QmakeProFileNode::setParseInProgressRecursive(bool inProgress)
{
    setParseInProgress(inProgress);
    for (ProjectNode *sub : subProjectNodes())
        if (auto *node = qobject_cast<QmakeProFileNode *>(sub))
            node->setParseInProgressRecursive(inProgress);
}

// Repeats the current state of the node and its sub-projects to the watchers, even where nothing
// changed, unlike setParseInProgressRecursive().
void QmakeProFileNode::emitProFileUpdatedRecursive()
{
    emitOnWatchers([this](QmakeNodesWatcher *w) { emit w->proFileUpdated(this, m_validParse, m_parseInProgress); });
    for (ProjectNode *sub : subProjectNodes())
        if (auto *node = qobject_cast<QmakeProFileNode *>(sub))
            node->emitProFileUpdatedRecursive();
}

QString QmakeProFileNode::singleVariableValue(QmakeVariable var) const
{
    const QStringList values = m_variableValues.value(var);
    return values.isEmpty() ? QString() : values.first();
}

namespace {
QString firstOr(const QStringList &values, const QString &fallback)
{
    return values.isEmpty() ? fallback : values.first();
}
} // namespace

// In this and the getters below the fallback is for a variable with no values at all. With several
// values the first counts, and an empty first value is returned as it is.
QString QmakeProFileNode::mainDevice() const { return firstOr(variableValue(MainDeviceVar), QString()); }
QStringList QmakeProFileNode::extensionDevices() const { return variableValue(ExtDevicesVar); }
QString QmakeProFileNode::bgColor() const { return firstOr(variableValue(BgColorVar), QStringLiteral("BEBEBE")); }
QString QmakeProFileNode::gateColor() const { return firstOr(variableValue(GateColorVar), QStringLiteral("FF9933")); }
QString QmakeProFileNode::showBlockNumber() const { return firstOr(variableValue(ShowBlockNoVar), QStringLiteral("0")); }
QString QmakeProFileNode::showBlockIO() const { return firstOr(variableValue(ShowBlockIoVar), QStringLiteral("0")); }
QString QmakeProFileNode::showMbusRegAdr() const { return firstOr(variableValue(ShowMbusRegAdrVar), QStringLiteral("0")); }
QString QmakeProFileNode::showBlockName() const { return firstOr(variableValue(ShowBlockNameVar), QStringLiteral("0")); }
QString QmakeProFileNode::deviceIp() const { return firstOr(variableValue(DeviceIpVar), QStringLiteral("192.168.2.200")); }
QString QmakeProFileNode::deviceArch() const { return firstOr(variableValue(DeviceArchVar), QStringLiteral("ARM")); }

int QmakeProFileNode::devicePort() const
{
    const QStringList values = variableValue(DevicePortVar);
    return values.isEmpty() ? 502 : values.first().toInt(); // not a number: 0
}

// The comparison is exact and minds the case: LADDER gives 1, while ladder, another word or no
// value gives 0.
int QmakeProFileNode::plcLanguage() const
{
    return singleVariableValue(PlcLanguageVar) == QLatin1String("LADDER") ? 1 : 0;
}

// Cuts off the last suffix only: main.window.ui with the folder /b gives /b/ui_main.window.h.
QString QmakeProFileNode::uiHeaderFile(const QString &uiDir, const QString &formFile)
{
    return QDir::cleanPath(uiDir + QLatin1String("/ui_") + QFileInfo(formFile).completeBaseName()
                           + QLatin1String(".h"));
}

// Searches depth first and compares paths as plain strings, so the path must be spelled as the
// nodes spell theirs. Include files are not QmakeProFileNode objects and are not searched. Null
// means that no node has the path.
const QmakeProFileNode *QmakeProFileNode::findProFileFor(const QString &path) const
{
    if (path == this->path())
        return this;
    for (ProjectNode *sub : subProjectNodes())
        if (auto *node = qobject_cast<QmakeProFileNode *>(sub))
            if (const QmakeProFileNode *found = node->findProFileFor(path))
                return found;
    return nullptr;
}

// A node counts as its own parent here. The walk upwards ends at the first ancestor that is not a
// project file node, and a null node gives false.
bool QmakeProFileNode::isParent(QmakeProFileNode *node) const
{
    for (Node *n = node; n;) {
        if (n == this)
            return true;
        FolderNode *parent = n->parentFolderNode();
        n = qobject_cast<QmakeProFileNode *>(parent);
    }
    return false;
}

bool QmakeProFileNode::showInSimpleTree(QmakeProjectType projectType)
{
    return projectType == ApplicationTemplate || projectType == LibraryTemplate;
}

// The root project is shown whatever its type, so the simple tree has a top even for a SUBDIRS
// project or a failed reading.
bool QmakeProFileNode::showInSimpleTree() const
{
    return showInSimpleTree(m_projectType) || (m_project && m_project->rootQmakeProjectNode() == this);
}

// The node that is itself the context gets the higher priority, 120 against 100, which sets it
// apart from the other candidates.
AddNewInformation QmakeProFileNode::addNewInformation(const QStringList &, Node *context) const
{
    return AddNewInformation(QFileInfo(path()).fileName(), context == this ? 120 : 100);
}

// The subtree is marked first, so it shows as being read from the moment of the request and not
// just when the evaluation starts.
void QmakeProFileNode::scheduleUpdate()
{
    setParseInProgressRecursive(true);
    if (m_project)
        m_project->scheduleAsyncUpdate(this);
}

// Call this with no evaluation held: an earlier one would be replaced without its two readers
// being reported to the project as released, which destroyReaders() does.
void QmakeProFileNode::createReaders()
{
    m_evaluation = std::make_shared<Evaluation>();
    m_evaluation->path = path();
    m_evaluation->buildDir = buildDir();
    m_evaluation->exact = m_project->createProFileReader(this);
    m_evaluation->cumulative = m_project->createProFileReader(this);
    m_evaluation->vfs = m_project->sharedVfs();
    m_evaluation->globals = m_project->sharedGlobals();
    m_evaluation->cumulative->setCumulative(true);
    m_evaluation->exact->core()->cancelRequest = &m_evaluation->cancel;
    m_evaluation->cumulative->core()->cancelRequest = &m_evaluation->cancel;
    // Plain shortcuts into the evaluation, which owns the readers; destroyReaders() clears them
    // before giving it up.
    m_exactReader = m_evaluation->exact;
    m_cumulativeReader = m_evaluation->cumulative;
}

// Leaves m_evaluation null, so a second call does nothing. What is still needed from the
// evaluation has to be copied out before the call, as applyEvaluate() does with failedFile and
// asked.
void QmakeProFileNode::destroyReaders()
{
    if (!m_evaluation)
        return;
    m_exactReader = nullptr;
    m_cumulativeReader = nullptr;
    // The readers go with the last holder of the evaluation, its task or this task
    // in the worker pool: freeing all a reading made takes long, never on this thread.
    QThreadPool::globalInstance()->start([evaluation = std::move(m_evaluation)]() mutable { evaluation.reset(); });
    // Two, for the pair of readers that createReaders() took from the project.
    if (m_project)
        m_project->releaseProFileReaders(2);
}

// Merely raises the flag. The evaluation stays held until it reports, and applyEvaluate() then
// sees the flag and drops the reading.
void QmakeProFileNode::cancelEvaluation()
{
    if (m_evaluation)
        m_evaluation->cancel = true;
}

void QmakeProFileNode::cancelEvaluationRecursive()
{
    cancelEvaluation();
    for (ProjectNode *sub : subProjectNodes())
        if (auto *node = qobject_cast<QmakeProFileNode *>(sub))
            node->cancelEvaluationRecursive();
}

// Runs in the calling thread and blocks it until both evaluations are done; update() uses it,
// while asyncUpdate() calls run() from the pool.
QmakeProFileNode::EvalResult QmakeProFileNode::evaluate()
{
    return m_evaluation ? m_evaluation->run() : EvalFail;
}

// The new evaluation is counted before a dropped one is taken off, so a restart moves the pending
// count from 1 to 2 and back to 1 and does not pass through 0.
void QmakeProFileNode::asyncUpdate()
{
    m_project->incrementPendingEvaluateFutures();
    // An evaluation not applied yet is dropped, not waited for.
    if (m_evaluation) {
        m_evaluation->cancel = true;
        destroyReaders();
        m_project->decrementPendingEvaluateFutures();
    }
    createReaders();
    QFutureInterface<EvalResult> future;
    future.reportStarted();
    // Replacing the future also detaches the watcher from the previous one, so a dropped
    // evaluation that ends later does not reach applyAsyncEvaluate().
    m_parseFutureWatcher.setFuture(future.future());
    // The task holds the evaluation; it lets go of it before it reports, so that the
    // node's destroyReaders() is its last holder.
    std::shared_ptr<Evaluation> evaluation = m_evaluation;
    QThreadPool::globalInstance()->start([evaluation, future]() mutable {
        const EvalResult result = evaluation->run();
        evaluation.reset();
        future.reportResult(result);
        future.reportFinished();
    });
}

void QmakeProFileNode::applyAsyncEvaluate()
{
    // result() may be called only when there is a result; a future that finished without one is
    // passed on as EvalAbort.
    const EvalResult result = m_parseFutureWatcher.future().resultCount() > 0 ? m_parseFutureWatcher.result()
                                                                               : EvalAbort;
    applyEvaluate(result, true);
    // Lowered after applying, because applyEvaluate() starts the evaluations of sub-projects,
    // which raise the count. In the other order it could reach 0 with the sub-projects still to be
    // read.
    m_project->decrementPendingEvaluateFutures();
}

void QmakeProFileNode::update()
{
    // The readers are the running evaluation's until its result is applied: this one
    // waits for the next cycle.
    if (holdsReaders()) {
        scheduleUpdate();
        return;
    }
    // From here all is done in this thread, sub-projects included, since applyEvaluate() calls
    // update() on them when async is false. The count of pending evaluations is not touched.
    setParseInProgressRecursive(true);
    createReaders();
    applyEvaluate(evaluate(), false);
}

void QmakeProFileNode::removeAllChildren()
{
    QList<FileNode *> files = fileNodes();
    if (!files.isEmpty())
        removeFileNodes(files);
    const QList<ProjectNode *> subProjects = subProjectNodes();
    if (!subProjects.isEmpty())
        removeProjectNodes(subProjects);
    // Project nodes are folder nodes as well; they are filtered out here because
    // removeProjectNodes() takes care of them above.
    QList<FolderNode *> folders;
    for (FolderNode *folder : subFolderNodes())
        if (folder->nodeType() != ProjectNodeType)
            folders.append(folder);
    if (!folders.isEmpty())
        removeFolderNodes(folders);
}

// Takes over a finished evaluation in the node's thread: it drops a failed, cancelled or outdated
// one, otherwise sets the project type, merges the children, updates its own files, stores the
// values and gives the readers up. The readers and file checks are valid until that last step, so
// all that uses them has to come before it.
void QmakeProFileNode::applyEvaluate(EvalResult result, bool async)
{
    // Without readers the evaluation was already given up and there is nothing to apply.
    if (!m_exactReader)
        return;
    // The file checks of this evaluation, shared with the include nodes.
    FileChecks &checks = m_evaluation->fileChecks;
    m_fileChecks = &checks;
    // m_fileChecks points into the evaluation, which is given up before this method returns. The
    // guard sets it back to null on each way out.
    struct Reset
    {
        FileChecks *&target;
        ~Reset() { target = nullptr; }
    } reset{m_fileChecks};

    // A file changed after the evaluation read it (before the watcher could say so):
    // the reading is not the files', and the node is read again.
    const bool changed = async && !m_evaluation->cancel && !m_evaluation->asked.firstChanged().isEmpty();
    // Two readings in a row are not dropped for this reason: if files change during three
    // successive readings, the first is dropped, the second taken and the third may be dropped
    // again. A file that is written all the time thus cannot keep the node from being updated.
    const bool stale = changed && !m_droppedAsStale;
    m_droppedAsStale = stale;
    // Failure or cancellation: nothing of this evaluation is kept.
    // A cancelled evaluation ended on the request, not on the file: nothing is said.
    const bool cancelled = m_evaluation->cancel || stale;
    if (result == EvalFail || cancelled || m_project->wasEvaluateCanceled()) {
        m_validParse = false;
        // Copied now, because destroyReaders() gives away the evaluation they are in.
        const QString failedFile = m_evaluation->failedFile;
        const ProAskedPaths asked = m_evaluation->asked;
        destroyReaders();
        setValidParseRecursive(false);
        setParseInProgressRecursive(false);
        if (result == EvalFail && !cancelled) {
            m_failedFile = failedFile;
            LumaflwProject::proFileParseError(
                tr("Error while parsing file %1. Giving up.").arg(m_failedFile.isEmpty() ? path() : m_failedFile));
            // A real failure alone empties the node. After a cancelled or outdated reading the old
            // children and type stay, marked as not valid, until the next reading.
            if (m_projectType != InvalidProject) {
                const QmakeProjectType old = m_projectType;
                removeAllChildren();
                m_projectType = InvalidProject;
                emitOnWatchers([this, old](QmakeNodesWatcher *w) { emit w->projectTypeChanged(this, old, InvalidProject); });
            }
            // The files it read are watched still, their nodes gone: a mend on disk
            // reads it again.
            watchAsked(asked);
        }
        // Asked for last, when the readers are given up and the node is no longer marked as being
        // read.
        if (stale)
            m_project->fileChangedOnDisk(this);
        return;
    }

    // Project type.
    const QmakeProjectType newType = projectTypeOf(result == EvalOk ? m_exactReader->projectKind()
                                                                    : m_cumulativeReader->projectKind());
    // Children of a project of another type are not carried over. The sub-projects end their
    // reading state first, so that their watchers hear of it before the nodes are removed.
    if (newType != m_projectType) {
        const QmakeProjectType old = m_projectType;
        for (ProjectNode *sub : subProjectNodes())
            if (auto *node = qobject_cast<QmakeProFileNode *>(sub)) {
                node->setValidParseRecursive(false);
                node->setParseInProgressRecursive(false);
            }
        removeAllChildren();
        m_projectType = newType;
        emitOnWatchers([this, old, newType](QmakeNodesWatcher *w) { emit w->projectTypeChanged(this, old, newType); });
    }

    // Child nodes: the include files and sub-projects of both evaluations, merged with
    // the existing children in one sorted pass so that unchanged nodes stay.
    QStringList exactList;
    QSet<QString> exactSubDirs;
    QMap<QString, ProFile *> exactMap;
    ProFile *ownExact = nullptr;
    QStringList notDeployed;
    if (result == EvalOk) {
        if (m_projectType == SubDirsTemplate) {
            exactList = checks.exactSubDirs;
            notDeployed = checks.notDeployed;
            exactSubDirs = QSet<QString>(exactList.cbegin(), exactList.cend());
        }
        // The readers list the project file among its includes. It is set apart, since it
        // describes this node's own files and must not become a child of itself.
        for (ProFile *file : m_exactReader->includeFiles()) {
            if (file->fileName() == path()) {
                ownExact = file;
            } else {
                exactList.append(file->fileName());
                exactMap.insert(file->fileName(), file);
            }
        }
    }
    QStringList cumulativeList;
    QMap<QString, ProFile *> cumulativeMap;
    ProFile *ownCumulative = nullptr;
    if (m_projectType == SubDirsTemplate)
        cumulativeList = checks.cumulativeSubDirs;
    for (ProFile *file : m_cumulativeReader->includeFiles()) {
        if (file->fileName() == path()) {
            ownCumulative = file;
        } else {
            cumulativeList.append(file->fileName());
            cumulativeMap.insert(file->fileName(), file);
        }
    }
    // The merge below moves forward through three lists and needs them sorted by the same order
    // and free of duplicates; a path listed twice would otherwise get two nodes.
    exactList = withoutDuplicates(exactList);
    cumulativeList = withoutDuplicates(cumulativeList);
    std::sort(exactList.begin(), exactList.end());
    std::sort(cumulativeList.begin(), cumulativeList.end());
    QList<ProjectNode *> existing = subProjectNodes();
    std::sort(existing.begin(), existing.end(), [](ProjectNode *a, ProjectNode *b) { return a->path() < b->path(); });

    QList<ProjectNode *> toRemove;
    QList<ProjectNode *> toAdd;
    // Compares the candidate with this node's file and those above it in the tree, so a file that
    // names itself gets no child for itself.
    auto isIncludeLoop = [this](const QString &candidate) {
        for (FolderNode *n = this; n; n = n->parentFolderNode())
            if (qobject_cast<QmakePriFileNode *>(n) && n->path() == candidate)
                return true;
        return false;
    };
    // A path known to one of the maps was read as an include file and gets a plain include node,
    // updated at once from the readers. Any other path came from SUBDIRS and gets a node with an
    // evaluation of its own.
    auto addCandidate = [&](const QString &candidate) {
        if (isIncludeLoop(candidate))
            return;
        // A file counts as part of the exact reading only if this node does too, so a branch
        // reached by the cumulative reading alone stays marked as such all the way down.
        const bool included = exactMap.contains(candidate) && includedInExactParse();
        if (exactMap.contains(candidate) || cumulativeMap.contains(candidate)) {
            auto *node = new QmakePriFileNode(m_project, this, candidate);
            node->setIncludedInExactParse(included);
            // Lent for the time of the update; the checks go with the evaluation, so the include
            // node must not keep the pointer.
            node->m_fileChecks = &checks;
            node->update(exactMap.value(candidate), m_exactReader, cumulativeMap.value(candidate), m_cumulativeReader);
            node->m_fileChecks = nullptr;
            toAdd.append(node);
        } else {
            auto *node = new QmakeProFileNode(m_project, candidate);
            node->setIncludedInExactParse(exactSubDirs.contains(candidate) && includedInExactParse());
            toAdd.append(node);
            if (async)
                node->asyncUpdate();
            else
                node->update();
        }
    };
    // Positions in existing, exactList and cumulativeList. With existing a, c, exact b, c and
    // cumulative c, d, the passes remove a, add b, refresh c while moving all three on, and then
    // add d.
    int e = 0, x = 0, u = 0;
    // A list that has run out counts as larger than any path, so the others can be worked off to
    // their ends. The comparison is strict: equal paths are smaller neither way and fall through
    // to the later branches.
    auto smaller = [](bool aThere, const QString &a, bool bThere, const QString &b) {
        return aThere && (!bThere || a < b);
    };
    while (e < existing.size() || x < exactList.size() || u < cumulativeList.size()) {
        const bool eThere = e < existing.size();
        const bool xThere = x < exactList.size();
        const bool uThere = u < cumulativeList.size();
        const QString ep = eThere ? existing.at(e)->path() : QString();
        const QString xp = xThere ? exactList.at(x) : QString();
        const QString up = uThere ? cumulativeList.at(u) : QString();
        if (smaller(eThere, ep, xThere, xp) && smaller(eThere, ep, uThere, up)) {
            toRemove.append(existing.at(e++));
        } else if (smaller(xThere, xp, eThere, ep) && smaller(xThere, xp, uThere, up)) {
            addCandidate(xp);
            ++x;
        } else if (smaller(uThere, up, eThere, ep) && smaller(uThere, up, xThere, xp)) {
            addCandidate(up);
            ++u;
        } else if (xThere && uThere && xp == up && smaller(xThere, xp, eThere, ep)) {
            // Both evaluations name the new path: it gets one node, and both positions move so
            // that it does not come up again.
            addCandidate(xp);
            ++x;
            ++u;
        } else {
            // The existing node is still listed: refresh it.
            if (!xThere)
                ++u;
            else if (!uThere)
                ++x;
            else if (xp < up)
                ++x;
            else if (up < xp)
                ++u;
            else {
                ++x;
                ++u;
            }
            // The smaller of the two listed paths equals ep here, and the position that held it
            // has moved on. With ep c, exact c and cumulative d, x alone advances and d is left
            // for the next pass.
            ProjectNode *node = existing.at(e++);
            if (exactMap.contains(ep) || cumulativeMap.contains(ep)) {
                if (auto *include = qobject_cast<QmakePriFileNode *>(node)) {
                    include->m_fileChecks = &checks;
                    include->update(exactMap.value(ep), m_exactReader, cumulativeMap.value(ep), m_cumulativeReader);
                    include->m_fileChecks = nullptr;
                    include->setIncludedInExactParse(exactMap.contains(ep) && includedInExactParse());
                }
            } else if (auto *sub = qobject_cast<QmakeProFileNode *>(node)) {
                // A sub-project that is still listed is evaluated again along with its parent, and
                // its mark is renewed because SUBDIRS may now name it in another branch.
                sub->setIncludedInExactParse(exactSubDirs.contains(ep) && includedInExactParse());
                if (async)
                    sub->asyncUpdate();
                else
                    sub->update();
            }
        }
    }
    // The nodes about to go end their reading state while still in the tree, so that their
    // watchers get a last update.
    for (ProjectNode *node : qAsConst(toRemove))
        if (auto *sub = qobject_cast<QmakeProFileNode *>(node)) {
            sub->setValidParseRecursive(false);
            sub->setParseInProgressRecursive(false);
        }
    if (!toRemove.isEmpty())
        removeProjectNodes(toRemove);
    if (!toAdd.isEmpty())
        addProjectNodes(toAdd);

    // This file's own folders and files.
    QmakePriFileNode::update(ownExact, m_exactReader, ownCumulative, m_cumulativeReader);

    // A partial evaluation updates the children and files but leaves the node marked as not valid.
    m_validParse = result == EvalOk;
    m_failedFile.clear();
    watchAsked(m_evaluation->asked);
    // Taken though a file changed again: it is compared again once this cycle ends.
    if (changed)
        m_readingWatcher->settleTimer()->start();
    // After a partial evaluation the target, installs and variables keep the values of the last
    // complete one.
    if (result == EvalOk) {
        m_targetInformation = m_evaluation->targetInformation;
        m_resolvedMkspecPath = m_exactReader->specDirectory();
        m_notDeployedSubProjects = notDeployed;
        m_installsList = installsListOf(m_exactReader, path(), fileDirectory(), m_fileChecks);

        QHash<QmakeVariable, QStringList> newValues;
        for (const auto &key : kKeys)
            newValues.insert(key.var, m_exactReader->variableValues(QLatin1String(key.key)));
        // Uses the lookups made in the worker through m_fileChecks. The list is stored among the
        // variables, so a KVO file that appears or goes counts as a change below even if the
        // project file is the same.
        const QStringList kvoFiles = kvoFileList(m_exactReader, m_cumulativeReader, fileDirectory(), m_fileChecks);
        newValues.insert(KvoFilesVar, kvoFiles);
        m_unfoundKvoFiles =
            unfoundKvoFileList(m_exactReader, m_cumulativeReader, fileDirectory(), kvoFiles, m_fileChecks);

        // The device rows of the database are the project's to write, as product codes,
        // when it takes the reading: the names written here first would rewrite the
        // file at every reading for nothing.

        m_deployable = m_projectType == ApplicationTemplate;
        // Projects other than applications can be deployed too, if an item of DEPLOYMENT has
        // sources: DEPLOYMENT = data together with a data.sources that is not empty is enough.
        if (!m_deployable)
            for (const QString &item : m_exactReader->variableValues(QStringLiteral("DEPLOYMENT")))
                if (!m_exactReader->variableValues(item + QLatin1String(".sources")).isEmpty())
                    m_deployable = true;

        if (newValues != m_variableValues) {
            // The old values are copied and the new ones stored before the signal, so a watcher
            // that asks the node during it already gets the new values.
            const QHash<QmakeVariable, QStringList> oldValues = m_variableValues;
            m_variableValues = newValues;
            emitOnWatchers([this, &oldValues, &newValues](QmakeNodesWatcher *w) {
                emit w->variablesChanged(this, oldValues, newValues);
            });
        }
    }
    // Sent when the children are in place and the values stored, as watchers may read the node in
    // answer to it.
    setParseInProgress(false);
    updateUiFiles();
    destroyReaders();
}

// Folders meant for KVO files come first, then those of VPATH, then the project's own. With dir
// /p, VPATH_KVO_FILES = kvo and VPATH = common, the order is /p/kvo, /p/common, /p, as far as the
// folders exist.
QStringList QmakeProFileNode::kvoSearchDirs(ProFileReader *reader, const QString &dir, FileChecks *checks)
{
    QStringList base = existingDirs(reader, QStringLiteral("VPATH"), dir, checks);
    base << dir;
    base = withoutDuplicates(base);
    QStringList search = existingDirs(reader, QStringLiteral("VPATH_KVO_FILES"), dir, checks);
    search += base;
    return withoutDuplicates(search);
}

// The files of the exact evaluation come first and those only the cumulative one knows follow. A
// null reader is skipped; listFiles() passes one after a partial evaluation.
QStringList QmakeProFileNode::kvoFileList(ProFileReader *exact, ProFileReader *cumulative, const QString &dir,
                                          FileChecks *checks)
{
    QStringList result;
    for (ProFileReader *reader : {exact, cumulative}) {
        if (!reader)
            continue;
        const QStringList search = kvoSearchDirs(reader, dir, checks);
        result += existingFiles(reader, QStringLiteral("KVO_FILES"), dir, search, nullptr, checks);
    }
    return withoutDuplicates(result);
}

// Lists the names in KVO_FILES that led to no file in found, comparing cleaned paths as strings.
// With dir /p, the value sub/x.kvo counts as found if it lies under any search folder; otherwise
// it is given as /p/sub/x.kvo, relative to the project and not to a search folder.
QStringList QmakeProFileNode::unfoundKvoFileList(ProFileReader *exact, ProFileReader *cumulative,
                                                 const QString &dir, const QStringList &found, FileChecks *checks)
{
    const QSet<QString> foundSet(found.cbegin(), found.cend());
    QStringList unfound;
    QSet<QString> named;
    const auto add = [&](const QString &path) {
        if (!named.contains(path)) {
            named.insert(path);
            unfound.append(path);
        }
    };
    for (ProFileReader *reader : {exact, cumulative}) {
        if (!reader)
            continue;
        const QStringList search = kvoSearchDirs(reader, dir, checks);
        for (const QString &value : reader->variableValues(QStringLiteral("KVO_FILES"))) {
            // A wildcard is a pattern: what it matches is listed, and nothing else.
            const QString last = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
            if (value.isEmpty() || last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?')))
                continue;
            if (!ProPathUtils::isRelativePath(value)) {
                if (!foundSet.contains(QDir::cleanPath(value)))
                    add(QDir::cleanPath(value));
                continue;
            }
            const bool isFound = std::any_of(search.cbegin(), search.cend(), [&](const QString &folder) {
                return foundSet.contains(QDir::cleanPath(folder + QLatin1Char('/') + value));
            });
            if (!isFound)
                add(QDir::cleanPath(dir + QLatin1Char('/') + value));
        }
    }
    return unfound;
}

// An entry is located by its .subdir, else its .file, else its own name. In /p, the entry core
// naming a folder gives /p/core/core.pro, and tool with tool.file = tool/t.pro gives
// /p/tool/t.pro. Entries whose file does not exist are left out, with a message unless silent is
// set.
QStringList QmakeProFileNode::subDirsPaths(ProFileReader *reader, const QString &dir, QStringList *notDeployed,
                                           bool silent, ProDeadline *givenDeadline)
{
    QStringList paths;
    ProDeadline ownDeadline;
    ProDeadline &deadline = givenDeadline ? *givenDeadline : ownDeadline;
    deadline.begin();
    for (const QString &value : reader->variableValues(QStringLiteral("SUBDIRS"))) {
        // The list is then incomplete. listFiles() sees that the deadline it passed in is over and
        // fails the evaluation, so the short list is not applied.
        if (deadline.passed())
            break;
        QString realDir;
        const QStringList subdir = reader->variableValues(value + QLatin1String(".subdir"));
        const QStringList file = reader->variableValues(value + QLatin1String(".file"));
        if (!subdir.isEmpty())
            realDir = subdir.first();
        else if (!file.isEmpty())
            realDir = file.first();
        else
            realDir = value;
        QFileInfo info(realDir);
        if (info.isRelative())
            info.setFile(QDir(dir).filePath(realDir));
        QString realFile = info.absoluteFilePath();
        if (info.isDir())
            realFile = QStringLiteral("%1/%2.pro").arg(realFile, info.fileName());
        if (QFileInfo::exists(realFile)) {
            realFile = QDir::cleanPath(realFile);
            paths.append(realFile);
            // Collected under the cleaned path, the same form as in the returned list, so that the
            // two can be compared.
            if (notDeployed
                && reader->variableValues(value + QLatin1String(".CONFIG")).contains(QLatin1String("no_default_target"))
                && !notDeployed->contains(realFile))
                notDeployed->append(realFile);
        } else if (!silent) {
            reader->message(QMakeHandler::EvalError,
                            tr("Could not find .pro file for sub dir '%1' in '%2'").arg(value, realDir));
        }
    }
    return withoutDuplicates(paths);
}

// The item named target yields only the target's path; other items need at least one existing file
// to be listed. An item without a path is skipped, while one with several, such as /a /b, is
// logged and uses the last, /b.
InstallsList QmakeProFileNode::installsListOf(ProFileReader *reader, const QString &projectPath, const QString &dir,
                                              FileChecks *checks)
{
    InstallsList installs;
    for (const QString &item : reader->variableValues(QStringLiteral("INSTALLS"))) {
        if (reader->variableValues(item + QLatin1String(".CONFIG")).contains(QLatin1String("no_default_install")))
            continue;
        const QString pathVar = item + QLatin1String(".path");
        const QStringList itemPaths = reader->variableValues(pathVar);
        if (itemPaths.size() != 1) {
            qDebug("Invalid RHS: Variable '%s' has %d values.", qPrintable(pathVar), int(itemPaths.size()));
            if (itemPaths.isEmpty()) {
                qDebug("%s: Ignoring INSTALLS item '%s', because it has no path.", qPrintable(projectPath), qPrintable(item));
                continue;
            }
        }
        const QString itemPath = itemPaths.last();
        if (item == QLatin1String("target")) {
            installs.targetPath = itemPath;
            continue;
        }
        const QStringList files = existingPaths(reader, item + QLatin1String(".files"), dir, {dir}, nullptr, checks);
        if (!files.isEmpty())
            installs.items.append(InstallsItem(itemPath, files));
    }
    return installs;
}

// Maps each form file to the header generated from it. It walks the file nodes, so it has to run
// after they were updated. The map is cleared first, which leaves it empty for project types other
// than application and library.
void QmakeProFileNode::updateUiFiles()
{
    m_uiFiles.clear();
    if (m_projectType != ApplicationTemplate && m_projectType != LibraryTemplate)
        return;
    FindUiFileNodesVisitor visitor;
    accept(&visitor);
    for (FileNode *file : qAsConst(visitor.uiFileNodes))
        m_uiFiles.insert(file->path(), uiHeaderFile(uiDirectory(), file->path()));
}

} // namespace QmakeProjectManager
