/*
 * Ties one project file to the IDE: it evaluates the file in background cycles, hands the keys and
 * the diagram list to the core, and makes builds, key writes and pack binding depend on the state
 * of that reading. openRootNode starts the first cycle, asyncUpdate runs it, and
 * decrementPendingEvaluateFutures ends it in finishOpening or takeEvaluation, which lead on to
 * updateFileList and syncProjectData. These steps share m_updateState, m_cancelEvaluation,
 * m_opening and the core's project file state, so a change to one must keep the others in step.
 */
#include "project/lumaflwproject.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/centralizedfolderwatcher.h"
#include "project/core/projectarchiver.h"
#include "project/core/projectdevicelink.h"
#include "project/lumaflowmanager.h"
#include "project/lumaflowprojectfile.h"
#include "project/profilecachemanager.h"
#include "project/profileeditor.h"
#include "project/projecterrorcheck.h"
#include "project/profilereader.h"
#include "projectfile/profilewriter.h"
#include "project/qmakenodeswatcher.h"
#include "project/qmakeprofilenode.h"
#include "projectfile/profileglobals.h"
#include "projectfile/qmakevfs.h"
#include "userprompt/userprompt.h"
#include "platform/detachedprogram.h"

#include <coreplugin/documentmanager.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/idocument.h>
#include <coreplugin/ieditor.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/progressmanager.h>
#include <projectexplorer/buildmanager.h>
#include <projectexplorer/nodesvisitor.h>
#include <projectexplorer/projectexplorer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSet>
#include <QtDebug>

#include <algorithm>

using namespace ProjectExplorer;
using namespace QmakeProjectManager;

namespace {

// Collects the project's files by type, and the project-language files.
class ProjectFilesVisitor : public NodesVisitor
{
public:
    // The lists are borrowed from the caller. Both vectors must already hold nine entries, because
    // visitFolderNode indexes them from 0 to 8 without growing them.
    explicit ProjectFilesVisitor(QVector<QStringList> *files, QVector<QStringList> *generated, QStringList *proFiles)
        : m_files(files), m_generated(generated), m_proFiles(proFiles)
    {
    }
    void visitProjectNode(ProjectNode *node) override
    {
        // A project node is a folder with files of its own too, so after its path is noted it goes
        // through visitFolderNode; otherwise the files directly under it would be missing.
        addOnce(*m_proFiles, node->path());
        visitFolderNode(node);
    }
    void visitFolderNode(FolderNode *folder) override
    {
        for (FileNode *file : folder->fileNodes()) {
            // A type outside the nine lists is clamped instead of running past the vector: a value
            // of 12 lands in list 8.
            const int type = qBound(0, int(file->fileType()), 8);
            addOnce(file->isGenerated() ? (*m_generated)[type] : (*m_files)[type], file->path());
        }
    }

private:
    void addOnce(QStringList &list, const QString &path)
    {
        // The set is found by the address of the list, so a path is unique within one list but may
        // stand in several. The lists must therefore stay where they are in memory while the
        // visitor works.
        QSet<QString> &seen = m_seen[&list];
        if (!seen.contains(path)) {
            seen.insert(path);
            list.append(path);
        }
    }

    QVector<QStringList> *m_files;
    QVector<QStringList> *m_generated;
    QStringList *m_proFiles;
    // What each list holds.
    QHash<const QStringList *, QSet<QString>> m_seen;
};

} // namespace

// Only wires things up; no evaluation starts here. The first one begins when fromMap reaches
// openRootNode.
LumaflwProject::LumaflwProject(LumaflowManager *manager, const QString &fileName)
    : m_manager(manager),
      m_core(new LumaflwProjectCore(fileName, this)),
      m_nodesWatcher(new QmakeNodesWatcher(this)),
      m_projectDocument(new Pravane::Internal::LumaflowProjectFile(QStringLiteral("application/vnd.qt.qmakeprofile"), this)),
      m_vfs(std::make_shared<QMakeVfs>()),
      m_buildWhenRead(new BuildWhenRead([this] { return attemptBuild(); }, this)),
      m_libWatcher(new QFileSystemWatcher(this))
{
    m_projectDocument->setFilePath(fileName);
    // A pack a diagram waits for binds its links as it arrives, before anyone edits it:
    // its folder is watched for the file, and the file itself until it is read whole.
    const QString folder = QFileInfo(fileName).absolutePath();
    // The "lib" folder may not exist yet. Watching the project folder reports its creation, and
    // bindArrivedPacks then adds it to the watcher.
    m_libWatcher->addPath(folder);
    if (QFileInfo(folder + QLatin1String("/lib")).isDir())
        m_libWatcher->addPath(folder + QLatin1String("/lib"));
    connect(m_libWatcher, &QFileSystemWatcher::directoryChanged, this, &LumaflwProject::bindArrivedPacks);
    connect(m_libWatcher, &QFileSystemWatcher::fileChanged, this, &LumaflwProject::bindArrivedPacks);
    setId(Core::Id("Qt4ProjectManager.Qt4Project"));
    setProjectContext(Core::Context(Core::Id("Qt4.Qt4Project")));
    setProjectLanguages(Core::Context(Core::Id("CXX")));

    // The core's state changes are this project's signals.
    connect(m_core, &LumaflwProjectCore::diagramError, this, &LumaflwProject::diagramError);
    connect(m_core, &LumaflwProjectCore::startSimulation, this, &LumaflwProject::startSimulation);
    connect(m_core, &LumaflwProjectCore::stopSimulation, this, &LumaflwProject::stopSimulation);
    connect(m_core, &LumaflwProjectCore::startOnline, this, &LumaflwProject::startOnline);
    connect(m_core, &LumaflwProjectCore::stopOnline, this, &LumaflwProject::stopOnline);
    connect(m_core, &LumaflwProjectCore::loginChanged, this, &LumaflwProject::loginChanged);
    connect(m_core, &LumaflwProjectCore::openEditorSelectItem, this, &LumaflwProject::openEditorSelectItem);
    connect(m_core, &LumaflwProjectCore::deviceListUpdated, this, &LumaflwProject::deviceListUpdated);
    connect(m_core->deviceLink(), &ProjectDeviceLink::stopOnlinePlugin, this, &LumaflwProject::stopOnlinePlugin);
    connect(m_core->deviceLink(), &ProjectDeviceLink::plcParametersChanged, this,
            [this] { emit plcParametersChanged(projectTree()->plcParameters); });
    connect(m_core->deviceLink(), &ProjectDeviceLink::filesUnpacked, this, &LumaflwProject::takeFilesAsTheyAreNow);
    // A panel's edit of a key goes into the project file at once; the diagram editor
    // follows the display and link keys.
    m_core->setKeyWriter([this](LumaflwProjectCore::ProjectKey key) {
        // False tells the core that the key did not reach the file; the editor is then not told of
        // any new option.
        if (!writeKey(key))
            return false;
        if (key != LumaflwProjectCore::ProjectKey::MainDevice && key != LumaflwProjectCore::ProjectKey::ExtDevices)
            emit optionsUpdated();
        return true;
    });
    // The core handles editors as plain QObjects. The cast gives null for an object that is no
    // editor, and setEditorModified ignores null.
    m_core->setEditorAccess([this](int blockNo) -> QObject * { return isEditorOpenedContainingBlock(blockNo); },
                            [this](QObject *editor) { setEditorModified(qobject_cast<Core::IEditor *>(editor)); });
    // The project's models and the editors keep one record of each file.
    m_core->setFileRecords(Core::DocumentManager::fileRecords());
    // The core calls this before and after it writes a file. Between the two calls the document
    // manager expects the change, so the write is not taken for one made outside the IDE.
    m_core->setFileWriting([](const QString &path, bool before) {
        if (before)
            Core::DocumentManager::expectFileChange(path);
        else
            Core::DocumentManager::unexpectFileChange(path);
    });
    connect(this, QOverload<>::of(&LumaflwProject::modified), m_core, &LumaflwProjectCore::modified);
    // A renumbered diagram without an open editor gives null here and nothing is marked.
    connect(m_core, &LumaflwProjectCore::diagramRenumbered, this,
            [this](const QString &file) { setEditorModified(openedEditorForFile(file)); });
    // What the tree and its panels show of a diagram left unwritten is its file, read
    // once the write that was refused has returned (a reading under way syncs at its end).
    connect(
        m_core, &LumaflwProjectCore::closedDiagramToReadAgain, this,
        [this] {
            if (packsCanBeBound())
                syncProjectData();
        },
        Qt::QueuedConnection);
    connect(m_core, &LumaflwProjectCore::updateLineLabelList, this, &LumaflwProject::updateLineLabelList);
    connect(m_core, &LumaflwProjectCore::outputLine, this,
            [](const QString &html) { Core::MessageManager::writeHtml(html, Core::MessageManager::WithFocus); });

    // Each new request restarts this timer, so changes close together share one evaluation:
    // requests at 0 and 2 seconds lead to a single run at 5 seconds.
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(3000);
    connect(&m_updateTimer, &QTimer::timeout, this, &LumaflwProject::asyncUpdate);
    // The same update without the delay: it runs as soon as control is back in the event loop.
    // startPendingUpdateNow chooses it.
    m_updateNowTimer.setSingleShot(true);
    m_updateNowTimer.setInterval(0);
    connect(&m_updateNowTimer, &QTimer::timeout, this, &LumaflwProject::asyncUpdate);
    connect(BuildManager::instance(), &BuildManager::buildQueueFinished, this, &LumaflwProject::buildFinished);
    // A build waits while the project file is read, and runs from the event loop once the
    // reading's result is taken whole.
    connect(m_buildWhenRead, &BuildWhenRead::waiting, this, [this] {
        Core::MessageManager::writeHtml(
            Core::MessageManager::statusLine(
                QStringLiteral("#0000FF"),
                tr("The project file %1 is being read; the build waits until it is read.")
                    .arg(QDir::toNativeSeparators(projectFilePath()))
                    .toHtmlEscaped()),
            Core::MessageManager::WithFocus);
    });
    connect(
        m_core, &LumaflwProjectCore::projectFileStateChanged, m_buildWhenRead,
        [this] {
            if (m_core->projectFileState() != LumaflwProjectCore::ProjectFileBeingRead)
                m_buildWhenRead->readingEnded();
        },
        Qt::QueuedConnection);
    m_updateFuture.reportStarted();
    m_updateFuture.reportFinished();
    m_updateFuture.cancel();
}

LumaflwProject::~LumaflwProject()
{
    m_updateFuture.cancel();
    // Set before the teardown, whose steps may call back into the project: scheduleFullUpdate,
    // asyncUpdate, reevaluate and fileChangedOnDisk return at once in this state.
    m_updateState = ShuttingDown;
    if (m_manager)
        m_manager->unregisterProject(this);

    // True means that a build was still waiting for the reading. It will not run any more, so the
    // user is told what became of it.
    if (m_buildWhenRead->cancel()) {
        const QString closed = tr("The project %1 was closed before its file was read: the build that waited is "
                                  "cancelled; ")
                                   .arg(QDir::toNativeSeparators(projectFilePath()));
        // m_savedForBuild still names what the waiting build had saved, because attemptBuild
        // clears it only when no build is waiting.
        const QString kept = m_savedForBuild.isEmpty()
                                 ? tr("nothing was written.")
                                 : tr("no image was written; what the build saved before it waited stays saved: %1.")
                                       .arg(m_savedForBuild.join(QStringLiteral(", ")));
        Core::MessageManager::writeHtml(
            Core::MessageManager::statusLine(QStringLiteral("#FF0000"), (closed + kept).toHtmlEscaped()),
            Core::MessageManager::WithFocus);
    }
    // A running evaluation is cancelled and left to its task, which keeps what it reads.
    m_cancelEvaluation = true;
    // The project's files are parsed afresh when it is opened again: one the parser gave
    // up on may have been mended meanwhile.
    ProFileCacheManager::instance()->discardFiles(
        QDir::cleanPath(QFileInfo(projectFilePath()).absolutePath()) + QLatin1Char('/'));
    m_updateTimer.stop();
    m_updateNowTimer.stop();
    // The member is cleared before the nodes are deleted, so a call back from their destructors
    // meets a null root instead of a half-destroyed one.
    QmakeProFileNode *root = m_rootNode;
    m_rootNode = nullptr;
    delete root;
    m_vfs.reset();

    // Closing an editor can change m_openedEditors, so the loop runs over a copy.
    const QList<Core::IEditor *> editors = m_openedEditors;
    for (Core::IEditor *editor : editors)
        Core::EditorManager::closeEditor(editor, true);
    // An editor that stayed open takes the diagram it shows; the core frees the rest.
    emit projectKilled();
    m_core->releaseCommunicator();
    if (m_evaluationProgress) {
        m_evaluationProgress->reportFinished();
        delete m_evaluationProgress;
    }
    m_globals.reset();
}

QString LumaflwProject::displayName() const
{
    // Only the last suffix is cut off: "line.v2.kvopro" is shown as "line.v2".
    return QFileInfo(projectFilePath()).completeBaseName();
}

Core::IDocument *LumaflwProject::document() const
{
    return m_projectDocument;
}

IProjectManager *LumaflwProject::projectManager() const
{
    return m_manager;
}

bool LumaflwProject::supportsKit(Kit *, QString *) const
{
    return true;
}

ProjectNode *LumaflwProject::rootProjectNode() const
{
    return m_rootNode;
}

QStringList LumaflwProject::files(FilesMode fileMode) const
{
    // Joins the lists of all types, with the generated files of a type right after its ordinary
    // ones when AllFiles is asked for. A path met again is dropped and keeps its first place, so
    // the result is free of duplicates but not sorted as a whole.
    QStringList result;
    for (int type = 0; type < 9; ++type) {
        result += m_fileLists.files.at(type);
        if (fileMode == AllFiles)
            result += m_fileLists.generatedFiles.at(type);
    }
    QStringList unique;
    QSet<QString> seen;
    for (const QString &file : qAsConst(result))
        if (!seen.contains(file)) {
            seen.insert(file);
            unique.append(file);
        }
    return unique;
}

QStringList LumaflwProject::kvoFiles() const
{
    // The last suffix decides: "line.v2.kvo" is a diagram; "b.skvo",
    // "main.kvo.autosave" and "MAIN.KVO" are not.
    QStringList result;
    for (const QString &file : files(AllFiles))
        if (QFileInfo(file).suffix() == QLatin1String("kvo"))
            result.append(file);
    return result;
}

QStringList LumaflwProject::listedDiagrams() const
{
    // Diagrams that the project names but that were not found are added to the found ones.
    // syncProjectData thus treats a missing file as still listed and does not announce its open
    // editor as unlisted.
    QStringList listed = kvoFiles();
    for (const QString &path : m_fileLists.unfoundDiagrams)
        if (!listed.contains(path))
            listed.append(path);
    return listed;
}

void LumaflwProject::announceBuild() const
{
    Core::MessageManager::writeHtml(
        Core::MessageManager::statusLine(
            QStringLiteral("#0000FF"),
            tr("Building %1 (%2)").arg(displayName(), QDir::toNativeSeparators(projectFilePath())).toHtmlEscaped()),
        Core::MessageManager::WithFocus);
}

bool LumaflwProject::buildProject()
{
    // This way of building does not queue. If attemptBuild finds a reading under way, the core's
    // buildImage is asked directly and its answer returned, while requestBuild would hold the
    // build back until the reading ends.
    announceBuild();
    switch (attemptBuild()) {
    case BuildWhenRead::Built:
        return true;
    case BuildWhenRead::Failed:
        return false;
    case BuildWhenRead::BeingRead:
        break;
    }
    return m_core->buildImage();
}

void LumaflwProject::requestBuild(const std::function<void(bool built)> &done)
{
    // A request that joins the waiting build starts none.
    if (!m_buildWhenRead->isWaiting())
        announceBuild();
    // m_buildWhenRead runs attemptBuild through the function given to it in the constructor. The
    // callback may come before this call returns or, if the project file is being read, later from
    // the event loop.
    m_buildWhenRead->request(done);
}

// One try at a build, in a fixed order: files changed on disk, files gone, files that no longer
// read, saving the edits, reading the project file again, syncing the diagrams, and only then the
// image. A refusal hands its reasons to the core and ends the try. BeingRead makes a requested
// build wait; the next try then goes through all the checks again, since the files may have
// changed in the meantime.
BuildWhenRead::Outcome LumaflwProject::attemptBuild()
{
    const auto outcome = [](bool built) { return built ? BuildWhenRead::Built : BuildWhenRead::Failed; };
    const auto beingRead = [this] {
        return m_core->projectFileState() == LumaflwProjectCore::ProjectFileBeingRead;
    };
    // A build that waited goes on with what it saved before.
    if (!m_buildWhenRead->isWaiting())
        m_savedForBuild.clear();
    // An open document whose file changed since it was read is taken first: read again
    // when unmodified; one with edits is asked about by its save below.
    QList<Core::IDocument *> modified;
    for (Core::IDocument *document : Core::EditorManager::documentModel()
                                         ? Core::EditorManager::documentModel()->openedDocuments()
                                         : QList<Core::IDocument *>())
        if (document->isModified())
            modified.append(document);
    if (!Core::DocumentManager::checkOpenDocuments(modified))
        return outcome(m_core->refuseBuild(
            {tr("A question about a file changed on disk is open; nothing is built until it is answered.")}));
    const QStringList gone = filesSavedBackOrRefused();
    if (!gone.isEmpty())
        return outcome(m_core->refuseBuild(gone));
    const QStringList unread = unreadFiles();
    if (!unread.isEmpty())
        return outcome(m_core->refuseBuild(unread));
    // What an editor shows but its file does not hold is never built.
    if (!saveModifiedForBuild()) {
        // A failed save stops the build only while a document of this project is still modified.
        // An unsaved file that belongs elsewhere does not hold it back.
        const QStringList unsaved = unsavedFiles();
        if (!unsaved.isEmpty())
            return outcome(m_core->refuseBuild(unsaved));
    }
    // A file the reading asked about and changed since (a checkout the watcher has not
    // reported yet) is read again first. A build that waited takes the reading it
    // waited for: a file that never stays as it is does not hold it back.
    if (m_rootNode && !m_buildWhenRead->isWaiting() && !beingRead() && !m_opening) {
        m_rootNode->readAgainIfChangedRecursive();
        // If the check has begun a new reading, its cycle starts from the event loop at once and
        // not after the three-second delay.
        if (beingRead())
            startPendingUpdateNow();
    }
    if (beingRead())
        return BuildWhenRead::BeingRead;
    // A project file not read whole gives no diagram list: the build refuses.
    if (m_core->projectFileState() == LumaflwProjectCore::ProjectFileRead) {
        syncProjectData();
        // Numbers the sync changed in open diagrams are saved before they are built.
        if (!saveModifiedForBuild()) {
            const QStringList unsaved = unsavedFiles();
            if (!unsaved.isEmpty())
                return outcome(m_core->refuseBuild(unsaved));
        }
        // The sync's own writes to the project file.
        if (beingRead()) {
            // The project file counts as saved by this build, so that the message shown when the
            // project is closed during the wait names it. It is listed once, however often the
            // build has to wait.
            const QString file = QDir::toNativeSeparators(projectFilePath());
            if (!m_savedForBuild.contains(file))
                m_savedForBuild.append(file);
            return BuildWhenRead::BeingRead;
        }
    }
    return outcome(m_core->buildImage());
}

bool LumaflwProject::saveModifiedForBuild()
{
    // The modified documents are noted before the save, as afterwards nothing would tell which of
    // them it wrote. Those unmodified after it go into m_savedForBuild, even when the save as a
    // whole failed. A document without a path is not tracked.
    Core::DocumentModel *model = Core::EditorManager::documentModel();
    QList<QPointer<Core::IDocument>> modified;
    if (model)
        for (Core::IDocument *document : model->openedDocuments())
            if (document->isModified() && !document->filePath().isEmpty())
                modified.append(document);
    const bool saved = ProjectExplorer::ProjectExplorerPlugin::saveModifiedFiles();
    for (const QPointer<Core::IDocument> &document : qAsConst(modified)) {
        // A document closed while the save asked its questions is null here and is not counted as
        // saved.
        if (!document || document->isModified())
            continue;
        const QString file = QDir::toNativeSeparators(document->filePath());
        if (!m_savedForBuild.contains(file))
            m_savedForBuild.append(file);
    }
    return saved;
}

QList<Core::IDocument *> LumaflwProject::openDocuments() const
{
    // The slash at the end keeps neighbours out: with "/work/demo/" the file "/work/demo/a.kvo"
    // belongs to the project by its folder and "/work/demo2/a.kvo" does not. A file outside the
    // folder still belongs if the project lists it.
    const QString folder = QDir::cleanPath(QFileInfo(projectFilePath()).absolutePath()) + QLatin1Char('/');
    QSet<QString> listed;
    for (const QString &file : files(AllFiles))
        listed.insert(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    QList<Core::IDocument *> documents;
    if (Core::DocumentModel *model = Core::EditorManager::documentModel())
        for (Core::IDocument *document : model->openedDocuments()) {
            const QString path = QDir::cleanPath(QFileInfo(document->filePath()).absoluteFilePath());
            if (!document->filePath().isEmpty() && (listed.contains(path) || path.startsWith(folder)))
                documents.append(document);
        }
    return documents;
}

QStringList LumaflwProject::unsavedFiles() const
{
    QStringList lines;
    for (Core::IDocument *document : openDocuments())
        if (document->isModified())
            lines.append(tr("%1 could not be saved; nothing is built from contents its file does not hold.")
                             .arg(QDir::toNativeSeparators(document->filePath())));
    return lines;
}

QStringList LumaflwProject::unreadFiles() const
{
    // One line for each open document that gives a reason why its file could not be read; an empty
    // result lets the build go on.
    QStringList lines;
    QSet<QString> listed;
    for (const QString &file : kvoFiles())
        listed.insert(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    for (Core::IDocument *document : openDocuments()) {
        // The reason ends as a sentence does, whatever gave it.
        QString reason = document->unreadReason().trimmed();
        if (reason.isEmpty())
            continue;
        if (!reason.endsWith(QLatin1Char('.')) && !reason.endsWith(QLatin1Char('!'))
            && !reason.endsWith(QLatin1Char('?')))
            reason += QLatin1Char('.');
        // A listed diagram is not built around once its editor closes: the way on is the file.
        const QString wayOn = listed.contains(QDir::cleanPath(QFileInfo(document->filePath()).absoluteFilePath()))
                                  ? tr("Mend the file or put it back, or take it out of KVO_FILES in %1.")
                                        .arg(QFileInfo(projectFilePath()).fileName())
                                  : tr("Mend the file, or close its editor to build without it.");
        lines.append(tr("%1 no longer reads: %2 Its editor shows what the file held before; nothing is built from "
                        "it. %3")
                         .arg(QDir::toNativeSeparators(document->filePath()), reason, wayOn));
    }
    return lines;
}

QStringList LumaflwProject::filesSavedBackOrRefused()
{
    // Asks about each open document whose file has vanished. Those written back leave no line; the
    // caller refuses the build if any line remains. The documents are held by guarded pointers
    // because a box is shown inside the loop.
    QStringList lines;
    QList<QPointer<Core::IDocument>> documents;
    for (Core::IDocument *document : openDocuments())
        documents.append(document);
    for (const QPointer<Core::IDocument> &document : qAsConst(documents)) {
        if (!document || QFileInfo::exists(document->filePath()))
            continue;
        const QString file = QDir::toNativeSeparators(document->filePath());
        QMessageBox box(QMessageBox::Question, tr("Lumaflow"),
                        tr("The file %1 is open in an editor but is no longer on disk.").arg(file),
                        QMessageBox::Save | QMessageBox::Cancel);
        box.setInformativeText(tr("Save writes it back from the editor and the build goes on; Cancel builds "
                                  "nothing."));
        // The document may be closed while the box is open, so it is tested again before the save.
        // That case, Cancel and a failed save all end in a line that refuses the build.
        if (UserPrompt::exec(box) == QMessageBox::Save && document && Core::DocumentManager::saveDocument(document)) {
            if (!m_savedForBuild.contains(file))
                m_savedForBuild.append(file);
            continue;
        }
        lines.append(tr("%1 is open in an editor but its file is gone; nothing is built from a diagram its file "
                        "does not hold. Save it back or close it.")
                         .arg(file));
    }
    return lines;
}

void LumaflwProject::saveProjectAs()
{
    m_core->archiver()->saveProjectAs([this](QString *copyHolds) { return saveEditsForCopy(copyHolds); });
}

// Returns whether the copying may go on. The text behind copyHolds says what the copy will hold or
// why nothing is copied; it stays untouched when there was nothing to save and when the user
// cancels. The pointer is written without a test, so it must not be null.
bool LumaflwProject::saveEditsForCopy(QString *copyHolds)
{
    // The copy is made from the files on disk: what changed there is taken first, and
    // edits open editors hold are saved into them, or left out knowingly.
    QList<Core::IDocument *> modified;
    for (Core::IDocument *document : openDocuments())
        if (document->isModified())
            modified.append(document);
    if (!Core::DocumentManager::checkOpenDocuments(modified)) {
        *copyHolds = tr("A question about a file changed on disk is open; nothing is copied until it is answered.");
        return false;
    }
    QStringList names;
    QList<QPointer<Core::IDocument>> edited;
    // The check above may have read some documents again from disk, so only those still modified
    // are asked about.
    for (Core::IDocument *document : qAsConst(modified))
        if (document->isModified()) {
            names.append(QDir::toNativeSeparators(document->filePath()));
            edited.append(document);
        }
    if (edited.isEmpty())
        return true;
    const QString listed = names.join(QStringLiteral(", "));
    QMessageBox box(QMessageBox::Question, tr("Lumaflow"),
                    tr("These open files have unsaved changes: %1.").arg(listed),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.button(QMessageBox::Discard)->setText(tr("Copy Without Them"));
    box.setInformativeText(tr("Save writes them before the project is copied, so the copy holds them. Copy "
                              "Without Them copies the files as they are on disk. Cancel copies nothing."));
    const int answer = UserPrompt::exec(box);
    if (answer == QMessageBox::Discard) {
        *copyHolds = tr("The copy holds the files as they were on disk, without the unsaved changes of %1.")
                         .arg(listed);
        return true;
    }
    if (answer != QMessageBox::Save)
        return false;
    // Editors closed while the question was open are left out of the save.
    QList<Core::IDocument *> saving;
    for (const QPointer<Core::IDocument> &document : qAsConst(edited))
        if (document)
            saving.append(document);
    // Receives the documents whose editors took the file's contents instead of being saved. The
    // names are split by it: if a.kvo was saved and b.kvo taken from disk, the text becomes two
    // sentences, one for each.
    QList<Core::IDocument *> taken;
    if (!Core::DocumentManager::saveDocuments(saving, &taken)) {
        *copyHolds = tr("Not every one of %1 was saved; nothing is copied.").arg(listed);
        return false;
    }
    QStringList savedNames;
    QStringList takenNames;
    for (Core::IDocument *document : qAsConst(saving))
        (taken.contains(document) ? takenNames : savedNames).append(QDir::toNativeSeparators(document->filePath()));
    QStringList holds;
    if (!savedNames.isEmpty())
        holds.append(tr("The copy holds %1 as their editors show them, saved before copying.")
                         .arg(savedNames.join(QStringLiteral(", "))));
    if (!takenNames.isEmpty())
        holds.append(tr("The copy holds %1 as the files on disk hold them: their editors took the files' contents "
                        "and nothing of them was saved.")
                         .arg(takenNames.join(QStringLiteral(", "))));
    *copyHolds = holds.join(QLatin1Char(' '));
    return true;
}

void LumaflwProject::saveIntoSqliteDb()
{
    m_core->archiver()->saveIntoSqliteDb();
}

void LumaflwProject::downloadProjectFromDevice()
{
    m_core->deviceLink()->downloadProjectFromDevice();
}

bool LumaflwProject::sendProject()
{
    // Checked before the build, so nothing is saved or built for a device that is not ready.
    if (!m_core->readyToLoad())
        return false;
    // A build that waited for the reading asks again of the diagrams it read.
    const QPointer<ProjectDeviceLink> guarded(m_core->deviceLink());
    // Shared with the callback, which may outlive this call when the build has to wait; a plain
    // local variable would be gone by then. The guarded pointer covers the link being deleted in
    // the same time.
    const auto sent = std::make_shared<bool>(false);
    requestBuild([guarded, sent](bool built) {
        if (guarded)
            *sent = guarded->sendBuilt(built);
    });
    // True only if the build ran at once and the link reported success. For a build that waits
    // this is false, although the callback may still send the project later.
    return *sent;
}

QString LumaflwProject::generatedUiHeader(const QString &formFile) const
{
    if (!m_rootNode)
        return QString();
    for (QmakeProFileNode *node = m_rootNode; node;) {
        const QHash<QString, QString> ui = node->uiFiles();
        if (ui.contains(formFile))
            return ui.value(formFile);
        node = nullptr;
    }
    return QString();
}

void LumaflwProject::configureAsExampleProject(const QStringList &)
{
    if (ProjectExplorerPlugin *explorer = ProjectExplorerPlugin::instance())
        explorer->requestProjectModeUpdate(this);
}

ProjectDataTree *LumaflwProject::projectTree() const { return m_core->projectTree(); }
BlockNoManager *LumaflwProject::blockNumberManager() const { return m_core->blockNumberManager(); }
InterCommunicator *LumaflwProject::communicator() const { return m_core->communicator(); }
ProgramSettingsTable *LumaflwProject::programSettingsTable() const { return m_core->programSettingsTable(); }
bool LumaflwProject::isSimulating() const { return m_core->isSimulating(); }
bool LumaflwProject::isOnline() const { return m_core->isOnline(); }
void LumaflwProject::setStartSimulation() { m_core->setStartSimulation(); }
void LumaflwProject::setStopSimulation() { m_core->setStopSimulation(); }
void LumaflwProject::setStartOnline() { m_core->setStartOnline(); }
void LumaflwProject::setStopOnline() { m_core->setStopOnline(); }
void LumaflwProject::setLoginChanged(bool loggedIn) { m_core->setLoginChanged(loggedIn); }
void LumaflwProject::emitDiagramError(int blockNo) { m_core->emitDiagramError(blockNo); }
ProjectData *LumaflwProject::dataOfFilename(const QString &fileName) const { return m_core->dataOfFilename(fileName); }
bool LumaflwProject::saveFileWithName(const QString &fileName) const { return m_core->saveFileWithName(fileName); }

void LumaflwProject::requestOpenEditorSelectItem(BlockProperty property, int value)
{
    m_core->requestOpenEditorSelectItem(property, value);
}

void LumaflwProject::setEditorModified(Core::IEditor *editor)
{
    // Callers pass the result of an editor search straight in, and that is null for a diagram
    // without an open editor.
    if (editor)
        emit modified(editor->document());
}

void LumaflwProject::emitBuildDirectoryInitialized()
{
    emit buildDirectoryInitialized();
}

Core::IEditor *LumaflwProject::openedEditorForFile(const QString &fileName) const
{
    // A null name means that no diagram holds what was looked for, the same test that the
    // openeEditor methods make.
    if (fileName.isNull())
        return nullptr;
    // Two diagrams in different folders may share a name: the whole path decides.
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    // Searches the editors this project keeps itself. Unlike the document model, they include one
    // that is still loading.
    for (Core::IEditor *editor : m_openedEditors)
        if (editor && editor->document()
            && QDir::cleanPath(QFileInfo(editor->document()->filePath()).absoluteFilePath()) == path)
            return editor;
    return nullptr;
}

Core::IEditor *LumaflwProject::isEditorOpenedContainingBlock(int blockNo) const
{
    return projectTree() ? openedEditorForFile(projectTree()->getFileNameContainingBlock(blockNo)) : nullptr;
}

Core::IEditor *LumaflwProject::isEditorOpenedContainingLLabel(int id) const
{
    return projectTree() ? openedEditorForFile(projectTree()->getFileNameContainingLLabel(id)) : nullptr;
}

Core::IEditor *LumaflwProject::openeEditorContainingBlock(int blockNo)
{
    const QString file = projectTree() ? projectTree()->getFileNameContainingBlock(blockNo) : QString();
    return file.isNull() ? nullptr : Core::EditorManager::openEditor(file);
}

Core::IEditor *LumaflwProject::openeEditorContainingLLabel(int id)
{
    const QString file = projectTree() ? projectTree()->getFileNameContainingLLabel(id) : QString();
    return file.isNull() ? nullptr : Core::EditorManager::openEditor(file);
}

Core::IEditor *LumaflwProject::getEditorContainingBlock(int blockNo)
{
    // An open editor is preferred; otherwise the diagram's file is opened. The result is null when
    // no diagram holds the block. getEditorContainingLLabel works the same way for labels.
    if (Core::IEditor *editor = isEditorOpenedContainingBlock(blockNo))
        return editor;
    return openeEditorContainingBlock(blockNo);
}

Core::IEditor *LumaflwProject::getEditorContainingLLabel(int id)
{
    if (Core::IEditor *editor = isEditorOpenedContainingLLabel(id))
        return editor;
    return openeEditorContainingLLabel(id);
}

bool LumaflwProject::fromMap(const QVariantMap &map)
{
    if (!Project::fromMap(map))
        return false;
    // Targets without build configurations are of no use here.
    for (Target *target : targets())
        if (target->buildConfigurations().isEmpty()) {
            qDebug() << "Removing" << target->id().name() << "since it has no buildconfigurations!";
            removeTarget(target);
        }
    // This succeeds before the project file has been evaluated. A project refused because of its
    // contents is closed later, through openingRefused.
    return openRootNode();
}

bool LumaflwProject::openRootNode()
{
    // A second call changes nothing, so the project is registered and its signals are connected
    // once.
    if (m_rootNode)
        return true;
    if (m_manager)
        m_manager->registerProject(this);
    m_rootNode = new QmakeProFileNode(this, projectFilePath(), this);
    m_rootNode->registerWatcher(m_nodesWatcher);
    connect(m_nodesWatcher, &QmakeNodesWatcher::proFileUpdated, this, &LumaflwProject::proFileUpdated);
    // Read in the worker pool like every later evaluation; the IDE goes on meanwhile.
    m_opening = true;
    m_core->setProjectFileState(LumaflwProjectCore::ProjectFileBeingRead);
    // asyncUpdate starts at the root only in this state. With any other it would go through the
    // list of single nodes, which is still empty, and the cycle would end without reading
    // anything.
    m_updateState = FullUpdatePending;
    asyncUpdate();

    // Remembered so that activeTargetWasChanged can disconnect this target when another becomes
    // active.
    m_activeTarget = activeTarget();
    if (m_activeTarget)
        connect(m_activeTarget, &Target::activeBuildConfigurationChanged, this,
                QOverload<>::of(&LumaflwProject::scheduleAsyncUpdate));
    connect(this, &Project::activeTargetChanged, this, &LumaflwProject::activeTargetWasChanged);
    // The host closes a refused project once the refusal's call has returned.
    connect(this, &LumaflwProject::openingRefused, this, [this] { ProjectExplorerPlugin::unloadProject(this); },
            Qt::QueuedConnection);
    return true;
}

void LumaflwProject::finishOpening()
{
    // Cleared before the result is taken: takeEvaluation reports a failed reading as unreadable
    // only when the opening is over, and packsCanBeBound allows no sync until then.
    m_opening = false;
    // Projects of another device architecture are converted, never opened. Only a file
    // read whole names its architecture.
    const QString arch = m_rootNode->deviceArch();
    if (m_rootNode->validParse() && arch != QLatin1String("ARM")) {
        // Set before the box is shown. Its event loop can deliver timers and file changes, and in
        // this state they start no further evaluation of a project about to be closed.
        m_updateState = ShuttingDown;
        m_core->setProjectFileState(LumaflwProjectCore::ProjectFileUnreadable);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"),
                        tr("This projects device configuration is not %1, but %2. You cannot open the project with "
                           "this Lumaflow version.Would you like to convert project for ARM?")
                            .arg(QStringLiteral("ARM"), arch),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::NoButton);
        if (UserPrompt::exec(box) == QMessageBox::Ok)
            runGraveline();
        // Sent whichever answer was given and whether or not the converter started. The return
        // after it leaves the keys and the diagram list of the refused project untaken.
        emit openingRefused();
        return;
    }
    takeEvaluation(true);
    if (activeTarget()) {
        activeTarget()->updateDefaultDeployConfigurations();
        activeTarget()->updateDefaultRunConfigurations();
    }
    // Sent after the keys, file lists and target configurations are up to date, so receivers can
    // read them.
    emit proFilesEvaluated();
    m_rootNode->emitProFileUpdatedRecursive();
}

// Takes the result of a finished evaluation into the core. With readKeys false the keys in memory
// are kept, because the reading followed the IDE's own writes and memory may already be ahead of
// what was read. The new state is set first, as syncing and pack binding test it.
void LumaflwProject::takeEvaluation(bool readKeys)
{
    if (!m_rootNode)
        return;
    // Nothing acts on values an evaluation did not give: an abandoned or failed one
    // leaves the keys, the diagram list and the tree's diagrams as they were.
    const bool read = m_rootNode->validParse();
    m_ownWritesOnly = false;
    if (read)
        m_core->setProjectFileState(LumaflwProjectCore::ProjectFileRead);
    else if (!m_opening)
        m_core->setProjectFileState(LumaflwProjectCore::ProjectFileUnreadable, m_rootNode->failedFile());
    if (read) {
        // The keys go first, since updateFileList may sync the diagrams at once and that sync
        // should find the new values.
        if (readKeys)
            readProjectKeys();
        updateFileList();
        // A pack that changed while the project was read is bound now.
        watchAwaitedPacks();
    }
    updateBuildSystemData();
}

void LumaflwProject::scheduleAsyncUpdate()
{
    // A full update asked for this way, for example after a change of target or build
    // configuration, always reads the keys from the file again.
    m_keepKeys = false;
    scheduleFullUpdate();
}

void LumaflwProject::scheduleFullUpdate()
{
    // While a running cycle is being cancelled a full update is already noted for its end, so
    // another request adds nothing.
    if (m_updateState == ShuttingDown || m_cancelEvaluation)
        return;
    if (m_updateState == UpdateInProgress) {
        // The running cycle's results are dropped, its evaluations end at their next
        // step; the timer starts when it ends.
        m_cancelEvaluation = true;
        // decrementPendingEvaluateFutures finds this state when the last evaluation ends and
        // starts the next cycle instead of taking the results.
        m_updateState = FullUpdatePending;
        if (m_rootNode) {
            m_rootNode->cancelEvaluationRecursive();
            m_rootNode->setParseInProgressRecursive(true);
        }
        return;
    }
    // A full update reads every node, so the single ones waiting for a partial update are dropped.
    m_partialUpdateNodes.clear();
    if (m_rootNode)
        m_rootNode->setParseInProgressRecursive(true);
    m_updateState = FullUpdatePending;
    m_updateTimer.start();
    m_updateFuture.cancel();
}

void LumaflwProject::scheduleAsyncUpdate(QmakeProFileNode *node)
{
    if (m_updateState == ShuttingDown || m_cancelEvaluation)
        return;
    switch (m_updateState) {
    case Evaluated:
    case PartialUpdatePending: {
        m_updateState = PartialUpdatePending;
        bool add = true;
        // Keeps the list free of nodes that lie below another listed one. If B lies under A and
        // the list holds B and C, adding A leaves C and A; adding B after that changes nothing, as
        // reading A covers it.
        for (auto it = m_partialUpdateNodes.begin(); it != m_partialUpdateNodes.end();) {
            if (*it == node || (*it)->isParent(node)) {
                add = false;
                break;
            }
            if (node->isParent(*it))
                it = m_partialUpdateNodes.erase(it);
            else
                ++it;
        }
        if (add)
            m_partialUpdateNodes.append(node);
        // After a failed reading (the file changed on disk) commands wait for this one
        // instead of refusing.
        if (m_core->projectFileState() == LumaflwProjectCore::ProjectFileUnreadable)
            m_core->setProjectFileState(LumaflwProjectCore::ProjectFileBeingRead);
        m_updateTimer.start();
        m_updateFuture.cancel();
        break;
    }
    // The node is read with the whole project anyway; only the delay starts again.
    case FullUpdatePending:
        m_updateTimer.start();
        break;
    // The running cycle may have read the node before it changed, so its results are given up and
    // the whole project is read again.
    case UpdateInProgress:
        scheduleFullUpdate();
        break;
    default:
        break;
    }
}

void LumaflwProject::asyncUpdate()
{
    // A cycle still ending starts the next one itself.
    if (m_pendingEvaluations > 0 || m_updateState == ShuttingDown)
        return;
    m_updateTimer.stop();
    m_updateNowTimer.stop();
    m_updateNow = false;
    // Files created or deleted since the last cycle must be looked for on disk again and not
    // answered from memory.
    m_vfs->forgetExistence();
    m_evaluationProgress = new QFutureInterface<void>;
    m_evaluationProgress->setProgressRange(0, 0);
    Core::ProgressManager::addTask(m_evaluationProgress->future(), tr("Evaluating"),
                                   Core::Id("Qt4ProjectManager.ProFileEvaluate"));
    m_evaluationProgress->reportStarted();
    // List and state are copied and reset before any node starts, so a request that arrives during
    // the cycle is noted for the next one and not lost in this one.
    const QList<QmakeProFileNode *> nodes = m_partialUpdateNodes;
    const UpdateState state = m_updateState;
    m_partialUpdateNodes.clear();
    m_updateState = UpdateInProgress;
    if (state == FullUpdatePending) {
        if (m_rootNode)
            m_rootNode->asyncUpdate();
    } else {
        for (QmakeProFileNode *node : nodes)
            node->asyncUpdate();
    }
    // Nothing started (no node): the cycle ends at once.
    if (m_pendingEvaluations == 0) {
        ++m_pendingEvaluations;
        decrementPendingEvaluateFutures();
    }
}

void LumaflwProject::incrementPendingEvaluateFutures()
{
    // Counts an evaluation that has started; each needs exactly one matching decrement, or the
    // cycle never ends. The progress range grows with it: with two evaluations it becomes 0 to 2
    // and the value goes to 1 and then 2.
    ++m_pendingEvaluations;
    if (m_evaluationProgress)
        m_evaluationProgress->setProgressRange(m_evaluationProgress->progressMinimum(),
                                               m_evaluationProgress->progressMaximum() + 1);
}

void LumaflwProject::decrementPendingEvaluateFutures()
{
    --m_pendingEvaluations;
    if (m_evaluationProgress)
        m_evaluationProgress->setProgressValue(m_evaluationProgress->progressValue() + 1);
    // Only the last evaluation to finish ends the cycle; the earlier ones just move the progress
    // on.
    if (m_pendingEvaluations != 0)
        return;
    if (m_evaluationProgress) {
        m_evaluationProgress->reportFinished();
        delete m_evaluationProgress;
        m_evaluationProgress = nullptr;
    }
    // From here on update requests are accepted again.
    m_cancelEvaluation = false;
    // A request came in during the cycle, so its results are dropped and the next cycle is
    // started, at once or after the delay.
    if (m_updateState == FullUpdatePending || m_updateState == PartialUpdatePending) {
        if (m_updateNow)
            m_updateNowTimer.start();
        else
            m_updateTimer.start();
    } else if (m_updateState != ShuttingDown) {
        // Set before the result is taken. The sync can write the project file, and the writes must
        // find this state to be noted as the IDE's own and to schedule a new reading.
        m_updateState = Evaluated;
        if (m_opening) {
            finishOpening();
            return;
        }
        // Read and reset before takeEvaluation, whose sync may set the flag again for the
        // following cycle; a reset afterwards would lose that.
        const bool readKeys = !m_keepKeys;
        m_keepKeys = false;
        takeEvaluation(readKeys);
        updateRunConfigurations();
        emit proFilesEvaluated();
    }
}

void LumaflwProject::update()
{
    if (!m_rootNode)
        return;
    // The opening's evaluation is still running: it is read again once that ends.
    if (m_opening) {
        scheduleAsyncUpdate();
        return;
    }
    // Reads the whole project before returning, unlike asyncUpdate, and so takes the result here
    // directly, with its keys.
    m_rootNode->update();
    m_updateState = Evaluated;
    takeEvaluation(true);
    if (activeTarget()) {
        activeTarget()->updateDefaultDeployConfigurations();
        activeTarget()->updateDefaultRunConfigurations();
    }
    emit proFilesEvaluated();
}

void LumaflwProject::buildFinished(bool success)
{
    // The file contents kept for parsing are dropped only after a build that succeeded.
    if (success && m_vfs)
        m_vfs->dropContents();
}

void LumaflwProject::activeTargetWasChanged()
{
    // The old target is disconnected first, so a changed build configuration of an inactive target
    // starts no evaluation. With no new target nothing is scheduled.
    if (m_activeTarget)
        disconnect(m_activeTarget, &Target::activeBuildConfigurationChanged, this, nullptr);
    m_activeTarget = activeTarget();
    if (!m_activeTarget)
        return;
    connect(m_activeTarget, &Target::activeBuildConfigurationChanged, this,
            QOverload<>::of(&LumaflwProject::scheduleAsyncUpdate));
    scheduleAsyncUpdate();
}

ProFileReader *LumaflwProject::createProFileReader(const QmakeProFileNode *node)
{
    if (!m_globals) {
        // The first reader sets up globals that all readers share. While the root node is still
        // being constructed m_rootNode is null, and the asking node stands in for it.
        const QmakeProFileNode *root = m_rootNode ? m_rootNode : node;
        m_globals = std::make_shared<ProFileGlobals>();
        m_readerCount = 0;
        m_globals->setSourceBuildDirs(root->sourceDir(), root->buildDir());
        m_globals->takeCommandLine(root->buildDir(), QStringList());
    }
    ++m_readerCount;
    // The reader gets plain pointers to the shared globals and the file cache. Each one created
    // must be given back through destroyProFileReader or releaseProFileReaders, and not before its
    // work is done.
    auto *reader = new ProFileReader(m_globals.get(), m_vfs.get());
    reader->setOutputDir(node->buildDir());
    return reader;
}

void LumaflwProject::destroyProFileReader(ProFileReader *reader)
{
    delete reader;
    releaseProFileReaders(1);
}

void LumaflwProject::releaseProFileReaders(int count)
{
    // The globals go with the last reader. With three readers out, releasing one leaves two, and
    // releasing both of them frees the globals; the next createProFileReader sets up new ones.
    m_readerCount -= count;
    if (m_readerCount == 0)
        m_globals.reset();
}

bool LumaflwProject::parseInProgress(const QString &file) const
{
    // A file that belongs to no node is neither being parsed nor validly parsed: both this method
    // and validParse answer false.
    const QmakeProFileNode *node = m_rootNode ? m_rootNode->findProFileFor(file) : nullptr;
    return node && node->parseInProgress();
}

bool LumaflwProject::validParse(const QString &file) const
{
    const QmakeProFileNode *node = m_rootNode ? m_rootNode->findProFileFor(file) : nullptr;
    return node && node->validParse();
}

void LumaflwProject::proFileParseError(const QString &message)
{
    Core::MessageManager::write(message);
}

void LumaflwProject::notifyChanged(const QString &file)
{
    reevaluate(file, false);
}

void LumaflwProject::projectFileSaved(const QString &file)
{
    reevaluate(file, true);
}

void LumaflwProject::fileChangedOnDisk(QmakeProFileNode *node)
{
    // Before the opening has begun there is nothing to read again, and during shutdown nothing may
    // start.
    if (m_updateState == New || m_updateState == ShuttingDown)
        return;
    node->setParseInProgressRecursive(true);
    // The change came from outside the IDE, so the values on disk win: the next reading takes the
    // keys, and until it ends writeProjectKey refuses to write over them.
    m_keepKeys = false;
    m_ownWritesOnly = false;
    if (!m_opening)
        m_core->setProjectFileState(LumaflwProjectCore::ProjectFileBeingRead);
    // This goes through the delay, so a checkout that touches many files ends in one reading.
    scheduleAsyncUpdate(node);
}

// Reads a file again that the IDE wrote or its editor saved. readKeys says whose keys count: true
// takes those in the file, as the user may have typed them; false keeps those in memory, which the
// IDE has just written.
void LumaflwProject::reevaluate(const QString &file, bool readKeys)
{
    if (!m_rootNode || m_updateState == ShuttingDown)
        return;
    if (m_opening) {
        if (file == projectFilePath()) {
            // The flag makes the next cycle start without the delay once the cancelled opening
            // evaluation has ended. Other files are passed over here, because the tree that would
            // tell whether they belong to the project is not built yet.
            m_updateNow = true;
            scheduleAsyncUpdate();
        }
        return;
    }
    // A failed reading lists no files and keeps no include nodes: the project file, or
    // any file saved from the project-file editor, may be the mend, and the whole
    // project is read again.
    const bool failed = !m_rootNode->validParse();
    if (failed ? !isProjectFileText(file) : !files(ExcludeGeneratedFiles).contains(file))
        return;
    // An included file is parsed again, not taken from the parsed files kept.
    ProFileCacheManager::instance()->discardFile(file);
    // The root nodes whose own file, or one of whose include files, is the file.
    QList<QmakeProFileNode *> found;
    QList<QmakeProFileNode *> pending{m_rootNode};
    if (failed) {
        found.append(m_rootNode);
        pending.clear();
    }
    // Walks the project nodes level by level. Sub-nodes that are project files themselves join the
    // queue; the others are included files and are compared by path. A file included by two
    // project files therefore finds both of them.
    while (!pending.isEmpty()) {
        QmakeProFileNode *node = pending.takeFirst();
        bool holds = node->path() == file;
        for (ProjectNode *sub : node->subProjectNodes()) {
            if (auto *pro = qobject_cast<QmakeProFileNode *>(sub))
                pending.append(pro);
            else if (sub->path() == file)
                holds = true;
        }
        if (holds)
            found.append(node);
    }
    if (found.isEmpty())
        return;
    // Nothing is built from the file until it is read again. Keys typed into it: the
    // link and the build use them from then on, and no key is written before. After
    // the IDE's own writes the keys in memory are the file's: the writers go on.
    if (readKeys) {
        m_keepKeys = false;
        m_ownWritesOnly = false;
    } else {
        // Keys are kept only if no other reading was already due. One that is pending may come
        // from a change on disk, and its keys must still be read.
        if (m_updateState == Evaluated)
            m_keepKeys = true;
        // Only when the file had been read do the keys in memory match it; then a reading caused
        // by the IDE's own write need not block further key writes. The test must come before the
        // state is changed below.
        if (m_core->projectFileState() == LumaflwProjectCore::ProjectFileRead)
            m_ownWritesOnly = true;
    }
    m_core->setProjectFileState(LumaflwProjectCore::ProjectFileBeingRead);
    for (QmakeProFileNode *node : qAsConst(found)) {
        node->setParseInProgressRecursive(true);
        scheduleAsyncUpdate(node);
    }
    startPendingUpdateNow();
}

void LumaflwProject::startPendingUpdateNow()
{
    // If a cycle is still running the flag alone is set, and decrementPendingEvaluateFutures looks
    // at it when the cycle ends. If an update is waiting for its delay, the zero timer takes over.
    m_updateNow = true;
    if (m_updateState == FullUpdatePending || m_updateState == PartialUpdatePending) {
        m_updateTimer.stop();
        m_updateNowTimer.start();
    }
}

bool LumaflwProject::isProjectFileText(const QString &file) const
{
    if (file == projectFilePath())
        return true;
    Core::DocumentModel *model = Core::EditorManager::documentModel();
    // No open document for the path gives null, which the cast passes on, so the answer is false.
    return model && qobject_cast<Pravane::Internal::ProFileDocument *>(model->documentForFilePath(file));
}

void LumaflwProject::updateFileList()
{
    FileLists lists;
    if (m_rootNode) {
        ProjectFilesVisitor visitor(&lists.files, &lists.generatedFiles, &lists.proFiles);
        m_rootNode->accept(&visitor);
        lists.unfoundDiagrams = m_rootNode->unfoundKvoFiles();
    }
    // Sorted so that the comparison below does not depend on the order in which the nodes were
    // visited.
    for (QStringList &list : lists.files)
        std::sort(list.begin(), list.end());
    for (QStringList &list : lists.generatedFiles)
        std::sort(list.begin(), list.end());
    std::sort(lists.proFiles.begin(), lists.proFiles.end());
    // The same files as before need no new sync and no signal. A changed order in the project file
    // alone does not count as a change.
    if (lists == m_fileLists)
        return;
    // Stored before the sync, because listedDiagrams and kvoFiles read the diagrams from these
    // lists.
    m_fileLists = lists;
    syncProjectData();
    emit fileListChanged();
}

void LumaflwProject::watchFolders(const QStringList &folders, QmakePriFileNode *node)
{
    if (folders.isEmpty())
        return;
    // Created with the first folder to watch; a project that watches none has no folder watcher,
    // which unwatchFolders allows for.
    if (!m_folderWatcher)
        m_folderWatcher = new CentralizedFolderWatcher(this);
    m_folderWatcher->watchFolders(folders, node);
}

void LumaflwProject::unwatchFolders(const QStringList &folders, QmakePriFileNode *node)
{
    if (m_folderWatcher && !folders.isEmpty())
        m_folderWatcher->unwatchFolders(folders, node);
}

void LumaflwProject::updateBuildSystemData()
{
    Target *target = activeTarget();
    // Values of a root node that is still being parsed are not used; the end of that reading calls
    // this again.
    if (!target || !m_rootNode || m_rootNode->parseInProgress())
        return;
    // Nothing of a diagram project is installed; one application target per root node.
    DeploymentData deployment;
    for (const InstallsItem &item : m_rootNode->installsList().items)
        for (const QString &file : item.files)
            deployment.addFile(DeployableFile(file, item.path));
    target->setDeploymentData(deployment);
    BuildTargetInfoList targets;
    if (m_rootNode->projectType() == ApplicationTemplate)
        targets.list.append(BuildTargetInfo(QString(), m_rootNode->path()));
    target->setApplicationTargets(targets);
}

void LumaflwProject::updateRunConfigurations()
{
    if (Target *target = activeTarget())
        target->updateDefaultRunConfigurations();
}

void LumaflwProject::updateDeviceList()
{
    if (!m_rootNode || m_rootNode->parseInProgress())
        return;
    m_core->updateDeviceList(m_rootNode->variableValue(MainDeviceVar), m_rootNode->extensionDevices());
}

void LumaflwProject::readProjectKeys()
{
    updateDeviceList();
    updateDisplayData();
}

void LumaflwProject::updateDisplayData()
{
    if (!m_rootNode || m_rootNode->parseInProgress())
        return;
    ProjectKeyValues keys;
    keys.bgColor = m_rootNode->bgColor();
    keys.gateColor = m_rootNode->gateColor();
    keys.showBlockNo = m_rootNode->showBlockNumber();
    keys.showBlockIO = m_rootNode->showBlockIO();
    keys.showMbusRegAdr = m_rootNode->showMbusRegAdr();
    keys.showBlockName = m_rootNode->showBlockName();
    keys.deviceIp = m_rootNode->deviceIp();
    keys.devicePort = m_rootNode->devicePort();
    keys.deviceArch = m_rootNode->deviceArch();
    // The value 1 is ladder and any other value is function blocks, the same rule that
    // newProjectFileText writes by.
    keys.plcLanguage = m_rootNode->plcLanguage() == 1 ? ProjectDataTree::LadderLanguage : ProjectDataTree::FbdLanguage;
    m_core->updateDisplayData(keys);
}

bool LumaflwProject::projectFileRead() const
{
    // Keys may also be written during a reading if only the IDE's own writes caused it, since
    // memory and file then agree. addDataView depends on this: the first of its four writes can
    // start a reading, and the other three would be refused without it.
    const LumaflwProjectCore::ProjectFileState state = m_core->projectFileState();
    return m_rootNode
           && (state == LumaflwProjectCore::ProjectFileRead
               || (state == LumaflwProjectCore::ProjectFileBeingRead && m_ownWritesOnly));
}

namespace {
QString flagValue(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

bool LumaflwProject::addBgColor()
{
    // The tree holds "#BEBEBE" while the file gets BEBEBE, because a "#" starts a comment in a
    // project file. addItemColor does the same.
    return writeProjectKey(QStringLiteral("BG_COLOR"), {QString(projectTree()->bgColor).remove(QLatin1Char('#'))});
}

bool LumaflwProject::addItemColor()
{
    return writeProjectKey(QStringLiteral("GATE_COLOR"), {QString(projectTree()->gateColor).remove(QLatin1Char('#'))});
}

bool LumaflwProject::addDataView()
{
    // The writes stop at the first one that fails; keys written before it stay written.
    const ProjectDataTree *tree = projectTree();
    // One question at most: once the first is written the editor holds no unsaved text.
    return writeProjectKey(QStringLiteral("SHOW_BLOCKNO"), {flagValue(tree->showBlockNo)})
           && writeProjectKey(QStringLiteral("SHOW_MBUSREGADR"), {flagValue(tree->showMbusRegAdr)})
           && writeProjectKey(QStringLiteral("SHOW_BLOCKNAME"), {flagValue(tree->showBlockName)})
           && writeProjectKey(QStringLiteral("SHOW_BLOCKIO"), {flagValue(tree->showBlockIO)});
}

bool LumaflwProject::writeKey(LumaflwProjectCore::ProjectKey key)
{
    const ProjectDataTree *tree = projectTree();
    switch (key) {
    case LumaflwProjectCore::ProjectKey::DeviceIp:
        return addDeviceIp();
    case LumaflwProjectCore::ProjectKey::DevicePort:
        return addDevicePort();
    case LumaflwProjectCore::ProjectKey::MainDevice:
        return addMainDevice();
    case LumaflwProjectCore::ProjectKey::ExtDevices:
        return addExtDevices();
    case LumaflwProjectCore::ProjectKey::BgColor:
        return addBgColor();
    case LumaflwProjectCore::ProjectKey::GateColor:
        return addItemColor();
    case LumaflwProjectCore::ProjectKey::ShowBlockNo:
        return writeProjectKey(QStringLiteral("SHOW_BLOCKNO"), {flagValue(tree->showBlockNo)});
    case LumaflwProjectCore::ProjectKey::ShowMbusRegAdr:
        return writeProjectKey(QStringLiteral("SHOW_MBUSREGADR"), {flagValue(tree->showMbusRegAdr)});
    case LumaflwProjectCore::ProjectKey::ShowBlockName:
        return writeProjectKey(QStringLiteral("SHOW_BLOCKNAME"), {flagValue(tree->showBlockName)});
    }
    // Reached by a key without a case above; the key writer reports it to the core as not written.
    return false;
}

bool LumaflwProject::writeProjectKey(const QString &key, const QStringList &values)
{
    // Every key this class writes passes through here. The test comes first, so nothing is written
    // into a file whose own values have not been read.
    return projectFileRead()
           && m_rootNode->setProVariable(key, values, QString(), ProFileWriter::ReplaceExisting);
}

bool LumaflwProject::addDeviceArch()
{
    return writeProjectKey(QStringLiteral("DEVICE_ARCH"), {projectTree()->deviceArch});
}

bool LumaflwProject::addDeviceIp()
{
    // The address comes from the live connection and not from the project tree, so without a TCP
    // connection there is nothing to write and the answer is false. addDevicePort follows the same
    // rule.
    InterCommunicator *comm = communicator();
    return comm && comm->tcpcomm() && comm->tcpcomm()->connection()
           && writeProjectKey(QStringLiteral("DEVICE_IP"), {comm->tcpcomm()->connection()->host});
}

bool LumaflwProject::addDevicePort()
{
    InterCommunicator *comm = communicator();
    return comm && comm->tcpcomm() && comm->tcpcomm()->connection()
           && writeProjectKey(QStringLiteral("DEVICE_PORT"), {QString::number(comm->tcpcomm()->connection()->port)});
}

bool LumaflwProject::addMainDevice()
{
    if (!writeProjectKey(QStringLiteral("MAIN_DEVICE"), {LumaflwProjectCore::deviceNameValue(projectTree()->mainDeviceCode)}))
        return false;
    // The rows are written only after the key has reached the file, so a refused write changes
    // neither.
    m_core->writeDeviceRows();
    return true;
}

bool LumaflwProject::addExtDevices()
{
    // The whole list replaces the old one, name by name. Without any extension device the key is
    // written with no values.
    QStringList names;
    for (int code : qAsConst(projectTree()->extDeviceCodes))
        names.append(LumaflwProjectCore::deviceNameValue(code));
    if (!writeProjectKey(QStringLiteral("EXT_DEVICES"), names))
        return false;
    m_core->writeDeviceRows();
    return true;
}

namespace {
QString &programFolderSetting()
{
    static QString folder;
    return folder;
}
} // namespace

void LumaflwProject::setProgramFolder(const QString &folder)
{
    programFolderSetting() = folder;
}

QString LumaflwProject::programFolder()
{
    // Until setProgramFolder names another folder, the one holding the running application is
    // used.
    return programFolderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderSetting();
}

bool LumaflwProject::runGraveline()
{
    // An argument list, never a command line: the path goes through as it is.
    const QString program = programFolder() + QLatin1Char('/') + QStringLiteral("Graveline");
    int error = 0;
    // The program runs on its own, so it goes on after finishOpening has had this project closed.
    // If it cannot start, the error number is shown and the answer is false.
    if (startDetachedProgram(program, {QStringLiteral("-kvopro"), projectFilePath()}, &error))
        return true;
    QMessageBox box(QMessageBox::Critical, tr("SelvarinEditor"), tr("%1 cannot start. Error: %2 ").arg(program).arg(error),
                    QMessageBox::Ok);
    UserPrompt::exec(box);
    return false;
}

void LumaflwProject::bindArrivedPacks()
{
    const QString lib = m_core->packFolder();
    // The folder may have been created after the project was opened. It must exist before it can
    // be watched, so this is tried again at each change.
    if (!m_libWatcher->directories().contains(lib) && QFileInfo(lib).isDir())
        m_libWatcher->addPath(lib);
    // A sync is started only if a diagram waits for a pack; other changes in the watched folders
    // leave the project alone.
    if (packsCanBeBound() && m_core->awaitsPackFiles())
        syncProjectData();
    watchAwaitedPacks();
}

bool LumaflwProject::packsCanBeBound() const
{
    // Stricter than projectFileRead: a reading under way rules out a sync even when only the IDE's
    // own writes caused it.
    return !m_opening && m_core->projectFileState() == LumaflwProjectCore::ProjectFileRead;
}

void LumaflwProject::watchAwaitedPacks()
{
    // Brings the watched files in line with the awaited ones: with a and b awaited and b and c
    // watched, c is removed and a added. A file that was deleted or replaced drops out of the
    // watcher by itself and is added again here if it is still awaited.
    const QStringList awaited = m_core->awaitedPackFiles();
    const QStringList watched = m_libWatcher->files();
    for (const QString &file : watched)
        if (!awaited.contains(file))
            m_libWatcher->removePath(file);
    for (const QString &file : awaited)
        if (!watched.contains(file))
            m_libWatcher->addPath(file);
    // A write between the sync's reading and the watch goes unheard: the files are
    // compared with what the sync read, and a changed one is taken as the watch would.
    // While the project cannot sync the change stays unsaid: the reading's end looks again.
    if (packsCanBeBound() && !m_core->takeAwaitedPacksChangedSinceRead().isEmpty())
        QTimer::singleShot(0, this, &LumaflwProject::bindArrivedPacks);
}

bool LumaflwProject::takeFilesAsTheyAreNow()
{
    // A question about a changed file that is still open gives false, and nothing is synced. True
    // says that the open documents were checked; the sync itself is left out while the project
    // file is not read.
    if (!Core::DocumentManager::checkOpenDocuments())
        return false;
    if (!m_opening && m_core->projectFileState() == LumaflwProjectCore::ProjectFileRead)
        syncProjectData();
    return true;
}

void LumaflwProject::syncProjectData()
{
    const QStringList listed = listedDiagrams();
    // A receiver of the signal may close the diagram's editor and so change m_openedNames; the
    // loop runs over a copy for that reason.
    const QList<QString> opened = m_openedNames;
    for (const QString &file : opened)
        if (!listed.contains(file))
            emit openedDiagramUnlisted(file);
    // The core calls the function with a diagram's path to ask who holds it. True leaves the
    // diagram to its editor, false makes the core read the file itself.
    m_core->syncProjectData(listed, m_openedNames, [this](const QString &file) {
        // A diagram open in an editor stays that editor's; the editor binds it. An editor
        // still opening (its load showing a box) is known by this project only.
        Core::DocumentModel *model = Core::EditorManager::documentModel();
        Core::IDocument *document = model ? model->documentForFilePath(file) : nullptr;
        if (!document)
            if (Core::IEditor *opening = openedEditorForFile(file))
                document = opening->document();
        if (!document || !m_manager)
            return false;
        // The editor side answers within the signal: it has taken the diagram if its name stands
        // in m_openedNames afterwards, which is what the return below tests.
        emit m_manager->openedDocumentDetected(this, document);
        // An editor waiting for this reading declines: the file is read here.
        return m_openedNames.contains(file);
    });
    // A pack that is there but not read whole yet is watched until it is.
    watchAwaitedPacks();
    // The checks run after the sync, so they judge the diagrams as they are now. The window
    // appears only if errors were found.
    ProjectErrorCheck *check = ProjectErrorCheck::instance(this);
    check->startChecks();
    if (check->hasErrors())
        check->show();
    else
        check->close(); // deletes it once control returns to the event loop
    // Sent last, when the diagrams are synced and the checks have been started.
    emit projectSynched(this);
}
