#include "document/diagramfile.h"

#include "scene/blockpackblock.h"
#include "scene/blockpackfilesreader.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/itemtypes.h"

#include "model/blocknomanager.h"
#include "model/diagramnumbers.h"
#include "model/kvofileprocessor.h"
#include "model/programsettings.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/lumaflwproject.h"

#include <coreplugin/documentmanager.h>
#include <coreplugin/messagemanager.h>
#include <projectexplorer/session.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoGroup>
#include <QUndoStack>

const QString DiagramFile::NoFileName = QStringLiteral("None");

namespace {
const QString AutoSaveSuffix = QStringLiteral(".autosave");
const QString PackSuffix = QStringLiteral(".skvo");
} // namespace

DiagramFile::DiagramFile(EditorShell *shell, QObject *parent)
    : Core::IDocument(parent)
    , m_shell(shell)
    , m_fileName(NoFileName)
{
    if (m_shell && m_shell->scene())
        connect(m_shell->scene(), &EditorScene::modified, this, &DiagramFile::sceneModified);
    connect(this, &Core::IDocument::filePathChanged, this, &DiagramFile::followRename);
}

bool DiagramFile::isModified() const
{
    return m_modified || (m_undoStack && !m_undoStack->isClean());
}

void DiagramFile::sceneModified()
{
    EditorScene *scene = m_shell ? m_shell->scene() : nullptr;
    if (scene && scene->isRunningCommand())
        contentChanged();
    else
        modified();
}

DiagramFile::~DiagramFile()
{
    // The commands free what they hold out of the scene while scene and model are whole.
    delete m_undoStack;
    m_undoStack = nullptr;
    if (m_project && !m_isPacket) {
        m_project->openedFilesNames()->removeAll(m_fileName);
        if (m_shell)
            m_project->openedEditors()->removeAll(m_registeredEditor);
        disconnectProject();
    }
    if (m_ownsTree && m_tree) {
        // The items point at the records of the private tree: they go first.
        if (m_shell && m_shell->scene())
            m_shell->scene()->clear();
        m_tree->selfDestruct();
        delete m_tree;
    }
}

void DiagramFile::registerEditor(LumaflwProject *project)
{
    // Kept for the removal: while the editor dies its container no longer names it.
    m_registeredEditor = m_shell->editor();
    project->openedEditors()->append(m_registeredEditor);
    if (LumaflwProjectCore *core = project->core())
        core->diagramOpened(m_fileName);
}

LumaflwProject *DiagramFile::project() const
{
    return m_project;
}

LumaflwProjectCore *DiagramFile::projectCore() const
{
    return m_project ? m_project->core() : nullptr;
}

QString DiagramFile::diagramPath() const
{
    return filePath();
}

BlockNoManager *DiagramFile::projectBlockNumbers() const
{
    return m_project && !m_isPacket ? m_project->blockNumberManager() : nullptr;
}

ProjectDataTree *DiagramFile::projectTree()
{
    if (m_project && !m_isPacket) {
        m_tree = m_project->projectTree();
        m_ownsTree = false;
        return m_tree;
    }
    if (!m_tree || !m_ownsTree)
        makePrivateTree(nullptr);
    return m_tree;
}

void DiagramFile::makePrivateTree(const ProjectDataTree *leaving)
{
    auto *tree = new ProjectDataTree;
    if (leaving) {
        tree->plcLanguage = leaving->plcLanguage;
        tree->bgColor = leaving->bgColor;
        tree->gateColor = leaving->gateColor;
        tree->showBlockNo = leaving->showBlockNo;
        tree->showMbusRegAdr = leaving->showMbusRegAdr;
        tree->showBlockName = leaving->showBlockName;
        tree->showBlockIO = leaving->showBlockIO;
        tree->mainDeviceCode = leaving->mainDeviceCode;
        tree->extDeviceCodes = leaving->extDeviceCodes;
        tree->deviceArch = leaving->deviceArch;
    } else {
        tree->bgColor = QStringLiteral("#BEBEBE");
        tree->gateColor = QStringLiteral("#FF9933");
        tree->mainDeviceCode = -1;
    }
    if (m_projectData)
        tree->insertKvoData(m_fileName, m_projectData);
    m_tree = tree;
    m_ownsTree = true;
}

void DiagramFile::movePackModels(ProjectDataTree *from, ProjectDataTree *to, BlockNoManager *numbers)
{
    if (!from || !to || !m_shell || !m_shell->scene())
        return;
    for (QGraphicsItem *item : m_shell->scene()->packBlockItems()) {
        auto *pack = static_cast<BlockPackBlock *>(item);
        ProjectData *model = pack->packData();
        const QString key = model ? from->getData()->key(model) : QString();
        if (key.isNull())
            continue;
        from->removeKvoData(key);
        if (numbers) {
            numbers->appendNewProjectData(to, model, key);
            pack->followInnerNumbers();
        } else {
            to->insertKvoData(key, model);
        }
        pack->setTree(to);
    }
}

void DiagramFile::leaveProject(const QString &listedName)
{
    LumaflwProject *project = m_project;
    if (!project || m_isPacket)
        return;
    project->openedFilesNames()->removeOne(listedName);
    project->openedEditors()->removeAll(m_registeredEditor);
    disconnectProject();
    ProjectDataTree *shared = project->projectTree();
    disconnect(project, nullptr, this, nullptr);
    if (shared)
        disconnect(shared, nullptr, this, nullptr);
    m_project = nullptr;

    makePrivateTree(shared);
    if (shared) {
        const QString key = m_projectData ? shared->getData()->key(m_projectData) : QString();
        if (!key.isNull())
            shared->removeKvoData(key);
        movePackModels(shared, m_tree, nullptr);
    }
    if (m_shell && m_shell->scene())
        m_shell->scene()->blockNoManager()->init(m_tree);
    if (m_shell)
        m_shell->projectChanged();
}

void DiagramFile::followNewName(const QString &oldName)
{
    // The autosave copy of the old name holds what is now saved under the new one.
    removeAutoSaveFile();
    const QPointer<LumaflwProject> left = m_isPacket ? nullptr : m_project.data();
    if (left) {
        leaveProject(oldName);
    } else if (m_ownsTree && m_tree && m_projectData && m_tree->getData(m_fileName) != m_projectData) {
        // A diagram of its own is kept under the name it was saved as.
        const QString key = m_tree->getData()->key(m_projectData);
        if (!key.isNull())
            m_tree->removeKvoData(key);
        m_tree->insertKvoData(m_fileName, m_projectData);
    }
    // A project that lists the new name takes this diagram as its model of that file,
    // unless another editor shows the model it holds.
    auto *listing = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(m_fileName));
    if (!m_isPacket && listing && listing->kvoFiles().contains(m_fileName)
        && !listing->openedFilesNames()->contains(m_fileName)) {
        ProjectDataTree *shared = listing->projectTree();
        if (ProjectData *replaced = shared ? shared->getData(m_fileName) : nullptr) {
            shared->removeKvoData(m_fileName);
            replaced->erase();
            delete replaced;
        }
        setProject(listing);
    }
    // The project's model of the old name is its file again.
    if (left)
        left->syncProjectData();
}

void DiagramFile::followRename(const QString &oldName, const QString &newName)
{
    // Opening and saving name the file themselves before they announce it.
    if (oldName != m_fileName || newName == m_fileName)
        return;
    m_fileName = newName;
    const QString title = QFileInfo(newName).fileName();
    if (m_shell)
        m_shell->setTitle(title);
    setDisplayName(title);
    if (m_project && !m_isPacket) {
        QList<QString> *opened = m_project->openedFilesNames();
        const int at = opened->indexOf(oldName);
        if (at >= 0)
            opened->replace(at, newName);
    }
    ProjectDataTree *tree = m_project && !m_isPacket ? m_project->projectTree() : (m_ownsTree ? m_tree : nullptr);
    if (tree && m_projectData && tree->getData(oldName) == m_projectData) {
        tree->removeKvoData(oldName);
        tree->insertKvoData(newName, m_projectData);
    }
}

QUndoStack *DiagramFile::undoStack()
{
    if (!m_undoStack) {
        m_undoStack = new QUndoStack;
        undoGroup()->addStack(m_undoStack);
        // Back at the state saved, or away from it: "*" follows.
        connect(m_undoStack, &QUndoStack::cleanChanged, this, &IDocument::changed);
    }
    return m_undoStack;
}

QUndoGroup *DiagramFile::undoGroup()
{
    static QUndoGroup *group = new QUndoGroup;
    return group;
}

Core::IDocument::ReloadBehavior DiagramFile::reloadBehavior(ChangeTrigger, ChangeType type) const
{
    // A file changed on disk under unsaved edits: the user is asked; else it is read again.
    return type == TypeContents && isModified() ? BehaviorAsk : BehaviorSilent;
}

bool DiagramFile::open(const QString &fileName, bool reload)
{
    return openFile(fileName, reload, true);
}

bool DiagramFile::openFile(const QString &fileName, bool reload, bool syncFirst)
{
    // A diagram waiting for this pack is bound against it as it is before the pack
    // editor shows it (and can change it).
    if (fileName.contains(PackSuffix))
        if (auto *owner = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(fileName)))
            owner->bindArrivedPacks();
    const QString readPath = QFileInfo::exists(fileName + AutoSaveSuffix) ? fileName + AutoSaveSuffix : fileName;
    // The state of the file before it is read: what the editor shows is compared with it.
    const FileStamp readFrom = FileStamp::of(readPath);
    QFile file(readPath);
    m_errorString.clear();
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = tr("Cannot read the diagram %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    m_fileName = fileName;
    setFilePath(fileName);
    m_isPacket = fileName.contains(PackSuffix);

    m_project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(fileName));
    const QString libDir = m_isPacket ? BlockPackFilesReader::NoFolder
                                      : BlockPackFilesReader::libFolderFor(
                                          fileName, m_project ? m_project->projectFilePath() : QString());
    BlockPackFilesReader::instance()->setLibDir(libDir);
    ProgramSettings::instance()->setCurrentProjectLibDir(libDir);

    if (m_shell) {
        m_shell->setDocument(this);
        m_shell->setFileName(fileName);
    }

    // A project still being read gives the diagram its model, language, device, packs
    // and labels once read: the scene waits for it.
    if (m_project && !m_isPacket && m_project->isOpening()) {
        showTitle();
        awaitReading(m_project);
        return true;
    }

    // A project that holds no model for the file is read as if there were no project.
    ProjectData *projectModel = nullptr;
    if (m_project && !m_isPacket) {
        projectModel = m_project->dataOfFilename(fileName);
        // A model out of sync with its file (edits closed with "Discard", the file
        // changed on disk since the project read it) is read again.
        LumaflwProjectCore *core = m_project->core();
        if (syncFirst && !reload
            && (!projectModel || !projectModel->isSaved || !core || !core->heldModelIsCurrent(fileName))) {
            m_project->syncProjectData();
            projectModel = m_project->dataOfFilename(fileName);
        }
        if (!projectModel)
            m_project = nullptr;
    }

    if (!projectModel) {
        const QByteArray bytes = file.readAll();
        QString reason;
        if (!m_shell || !m_shell->open(bytes, fileName, &reason)) {
            m_errorString = tr("Cannot read the diagram %1: %2").arg(QFileInfo(fileName).fileName(), reason);
            return false;
        }
        if (!reload && readPath == fileName)
            Core::DocumentManager::documentRead(this, readFrom, FileStamp::digestOf(bytes));
        else if (!reload)
            Core::DocumentManager::fileRecords()->noteAsItIsNow(fileName);
    } else {
        // Known to the project before the scene is built: a box the load shows lets the
        // project sync meanwhile, and it then keeps this model.
        if (!reload) {
            m_project->openedFilesNames()->append(fileName);
            registerEditor(m_project);
        }
        connectProject();
        m_shell->loadData(projectModel);
        adoptRunState();
        // The editor holds what the project's model was read from: the file's record. A
        // model read from the ".autosave" copy is held over the file as it is.
        if (!reload && readPath != fileName)
            Core::DocumentManager::fileRecords()->noteAsItIsNow(fileName);
        // The sync changed numbers of the file to clear clashes: shown as an edit.
        if (!projectModel->isSaved)
            modified();
    }

    showTitle();
    file.close();
    updateSideBars();
    return true;
}

void DiagramFile::showTitle()
{
    const QString title = QFileInfo(m_fileName).fileName();
    if (m_shell)
        m_shell->setTitle(title);
    setDisplayName(title);
}

void DiagramFile::awaitReading(LumaflwProject *project)
{
    m_awaitingReading = true;
    m_awaitedProject = project;
    // Shown as the sync that read the file ends; a reading that synced nothing (a project
    // file not read whole), a refused project or one closed leaves the file's own model.
    const auto read = [this] { openReadProject(); };
    connect(project, &LumaflwProject::projectSynched, this, read);
    connect(project, &LumaflwProject::proFilesEvaluated, this, read, Qt::QueuedConnection);
    connect(project, &LumaflwProject::openingRefused, this, read, Qt::QueuedConnection);
    connect(project, &QObject::destroyed, this, read, Qt::QueuedConnection);
}

void DiagramFile::openReadProject()
{
    if (!m_awaitingReading)
        return;
    m_awaitingReading = false;
    if (m_awaitedProject)
        disconnect(m_awaitedProject, nullptr, this, nullptr);
    m_awaitedProject = nullptr;
    dropPrivateModel();
    // The project's model when it lists the file, else the file's own. The project has
    // just read the file: its model is shown as read, numbers it changed as edits.
    if (!openFile(m_fileName, false, false)) {
        Core::MessageManager::writeHtml(
            Core::MessageManager::statusLine(QStringLiteral("#FF0000"), m_errorString.toHtmlEscaped()));
        return;
    }
    if (m_shell)
        m_shell->projectChanged();
}

void DiagramFile::dropPrivateModel()
{
    if (!m_ownsTree)
        return;
    // The commands first, then the items, then the models they show.
    if (m_undoStack)
        m_undoStack->clear();
    if (m_shell && m_shell->scene())
        m_shell->scene()->clear();
    if (m_tree) {
        m_tree->selfDestruct();
        delete m_tree;
    }
    m_tree = nullptr;
    m_ownsTree = false;
    m_projectData = nullptr;
}

void DiagramFile::handOverTo(LumaflwProject *project)
{
    // Not yet shown, or shown as a diagram of its own and not edited since: the project
    // reads the file, and the diagram is shown from that model once read.
    if (m_awaitingReading)
        return;
    if (project && !m_isPacket && m_ownsTree && m_projectData && !isModified()) {
        awaitReading(project);
        return;
    }
    setProject(project);
}

ProjectData *DiagramFile::readOwnFile(QString *reason) const
{
    if (QFileInfo(m_fileName).isDir()) {
        *reason = tr("a folder is in its place.");
        return nullptr;
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return nullptr;
    }
    ProjectData *data = KvoFileProcessor::loadFileData(file.readAll(), reason, QFileInfo(m_fileName).fileName());
    if (!data && reason->trimmed().isEmpty())
        *reason = tr("it does not read as a diagram.");
    return data;
}

bool DiagramFile::reload(QString *why, ReloadFlag flag, ChangeType type)
{
    // Kept edits stay the editor's, to be saved by the user; new permissions alone do
    // not take them away. A file that did not read and reads again is no longer marked.
    if (flag == FlagIgnore || (type == TypePermissions && isModified())) {
        QString reason;
        ProjectData *data = m_unreadReason.isEmpty() ? nullptr : readOwnFile(&reason);
        if (data) {
            data->erase();
            delete data;
            m_unreadReason.clear();
            emit changed();
        }
        return true;
    }
    // Read before anything is let go: a file that does not read leaves the editor as it was.
    QString reason;
    ProjectData *data = readOwnFile(&reason);
    if (!data) {
        m_unreadReason = reason.trimmed();
        if (why)
            *why = m_unreadReason;
        emit changed();
        return false;
    }
    removeAutoSaveFile();
    // Commands of the old content go first, while what they hold can still be freed.
    if (m_undoStack)
        m_undoStack->clear();
    if (m_shell && m_shell->scene())
        m_shell->scene()->clear();
    disconnectProject();
    ProjectDataTree *tree = projectTree();
    tree->removeKvoData(m_fileName);
    tree->insertKvoData(m_fileName, data);
    const bool ok = open(m_fileName, true);
    if (ok) {
        m_unreadReason.clear();
        emit changed();
    } else if (why) {
        *why = m_errorString;
    }
    return ok;
}

bool DiagramFile::save(QString *errorString, const QString &fileName, bool autoSave)
{
    QString ignored;
    QString *error = errorString ? errorString : &ignored;
    if (!m_shell) {
        *error = tr("it is shown in no editor.");
        return false;
    }
    // Until its project is read the editor shows nothing of the file: writing it would
    // empty it.
    if (m_awaitingReading) {
        *error = tr("it is shown once its project %1 is read; save it then.")
                     .arg(m_awaitedProject ? QDir::toNativeSeparators(m_awaitedProject->projectFilePath())
                                           : QString());
        return false;
    }
    const bool inSync = m_projectData ? m_projectData->isSaved : true;
    const bool ok = m_shell->save(fileName.isEmpty() ? m_fileName : fileName, autoSave, error);
    // An autosave copy is not the file: the model stays out of sync with it.
    if (autoSave && m_projectData)
        m_projectData->isSaved = inSync;
    if (!ok || autoSave)
        return ok;
    if (m_projectData)
        m_projectData->isSaved = true;
    // The file holds what the editor shows.
    m_unreadReason.clear();
    if (!fileName.isEmpty() && fileName != m_fileName) {
        const QString title = QFileInfo(fileName).fileName();
        m_shell->setTitle(title);
        const QString oldName = m_fileName;
        m_fileName = fileName;
        setFilePath(fileName); // announces the new path
        setDisplayName(title);
        followNewName(oldName);
    }
    // The project's model is what its file holds now.
    LumaflwProjectCore *core = projectCore();
    if (core && m_projectData && core->dataOfFilename(m_fileName) == m_projectData)
        core->modelWritten(m_fileName);
    m_shell->contentSaved();
    const bool wasModified = isModified();
    m_modified = false;
    if (m_undoStack)
        m_undoStack->setClean(); // announces itself when the stack was away from it
    if (wasModified)
        emit changed();
    return ok;
}

void DiagramFile::setProject(LumaflwProject *project)
{
    if (project && project == m_project && !m_ownsTree && m_projectData && !m_isPacket) {
        // Bound already: the project re-read its files and hands the open diagram back.
        // Its model goes back into the tree as it is, with its numbers and edits.
        ProjectDataTree *tree = project->projectTree();
        if (tree && tree->getData(m_fileName) != m_projectData)
            tree->insertKvoData(m_fileName, m_projectData);
        return;
    }
    EditorScene *scene = m_shell ? m_shell->scene() : nullptr;
    const bool shownAsLadder = scene && scene->isLadder();
    m_project = project;
    if (!project)
        return;
    ProjectDataTree *privateTree = m_ownsTree ? m_tree : nullptr;
    if (privateTree)
        privateTree->removeKvoData(m_fileName);
    m_ownsTree = false;
    m_tree = project->projectTree();
    BlockNoManager *numbers = project->blockNumberManager();
    const DiagramNumbers shown(m_projectData);
    if (numbers && m_projectData)
        numbers->appendNewProjectData(m_tree, m_projectData, m_fileName);
    if (privateTree) {
        // The diagram moves into the project's model with its packs; the private tree
        // lets them go.
        movePackModels(privateTree, m_tree, numbers);
        delete privateTree;
    }
    if (m_isPacket)
        return;
    project->openedFilesNames()->append(m_fileName);
    if (m_shell)
        registerEditor(project);
    connectProject();
    // Shown before its project told its language (edited meanwhile): shown again in the
    // project's, its edits kept and still to be saved; the undo history goes with the
    // items it named.
    if (scene && m_projectData && scene->isLadder() != shownAsLadder) {
        const bool modifiedBefore = isModified();
        if (m_undoStack)
            m_undoStack->clear();
        scene->clear();
        m_shell->loadData(m_projectData);
        m_projectData->isSaved = false;
        m_modified = modifiedBefore;
        emit changed();
    }
    adoptRunState();
    // Numbers that clashed with the project's are the diagram's edits now.
    if (LumaflwProjectCore *core = projectCore())
        core->reportRenumbering(m_fileName, shown.changesIn(m_projectData), true);
    if (m_shell)
        m_shell->projectChanged();
}

void DiagramFile::adoptRunState()
{
    if (!m_project || !m_shell)
        return;
    if (m_project->isSimulating())
        m_shell->setRunMode(RunState::Simulation);
    else if (m_project->isOnline())
        m_shell->setRunMode(RunState::Online);
}

void DiagramFile::connectProject()
{
    if (!m_project)
        return;
    if (m_shell && m_shell->scene())
        connect(m_project, &ProjectExplorer::Project::fileListChanged, m_shell->scene(),
                &EditorScene::validateLineLabels, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::projectKilled, this, &DiagramFile::projectKilled, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::openedDiagramUnlisted, this, &DiagramFile::unlisted, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::optionsUpdated, this, &DiagramFile::updateOptions, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::deviceListUpdated, this, &DiagramFile::updateSideBars, Qt::UniqueConnection);
    // The gate tree offers what the device set takes the moment the set changes.
    if (BlockNoManager *numbers = m_project->blockNumberManager())
        connect(numbers, &BlockNoManager::limitsChanged, this, &DiagramFile::updateSideBars, Qt::UniqueConnection);
    if (ProjectDataTree *tree = m_project->projectTree()) {
        connect(tree, &ProjectDataTree::blockUpdatedOnProject, this, &DiagramFile::updateSideBars,
                Qt::UniqueConnection);
        // A block cut, deleted or pasted in any diagram: the labels naming it follow.
        if (m_shell && m_shell->scene()) {
            connect(tree, &ProjectDataTree::blockAddedToProject, m_shell->scene(), &EditorScene::projectBlockChanged,
                    Qt::UniqueConnection);
            connect(tree, &ProjectDataTree::blockRemovedFromProject, m_shell->scene(),
                    &EditorScene::projectBlockChanged, Qt::UniqueConnection);
            // A diagram read again from its file (after its editor was closed unsaved).
            connect(tree, &ProjectDataTree::diagramsChanged, m_shell->scene(), &EditorScene::projectDiagramsChanged,
                    Qt::UniqueConnection);
        }
    }
    connect(m_project, &LumaflwProject::startSimulation, this, &DiagramFile::simulationStarted, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::stopSimulation, this, &DiagramFile::simulationStopped, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::startOnline, this, &DiagramFile::onlineStarted, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::stopOnline, this, &DiagramFile::onlineStopped, Qt::UniqueConnection);
    connect(m_project, &LumaflwProject::diagramError, this, &DiagramFile::onDiagramError, Qt::UniqueConnection);
    connect(m_project, QOverload<Core::IDocument *>::of(&LumaflwProject::modified), this,
            &DiagramFile::onModifiedSignal, Qt::UniqueConnection);
    if (LumaflwProjectCore *core = m_project->core()) {
        connect(core, &LumaflwProjectCore::openedDiagramLeavesPacks, this, &DiagramFile::letGoOfPacks,
                Qt::UniqueConnection);
        connect(core, &LumaflwProjectCore::openedDiagramTakesPacks, this, &DiagramFile::takePacksAnew,
                Qt::UniqueConnection);
    }
}

void DiagramFile::disconnectProject()
{
    if (!m_project)
        return;
    // The device-list and block-update connections stay.
    if (m_shell && m_shell->scene())
        disconnect(m_project, &ProjectExplorer::Project::fileListChanged, m_shell->scene(),
                   &EditorScene::validateLineLabels);
    disconnect(m_project, &LumaflwProject::projectKilled, this, &DiagramFile::projectKilled);
    disconnect(m_project, &LumaflwProject::openedDiagramUnlisted, this, &DiagramFile::unlisted);
    disconnect(m_project, &LumaflwProject::optionsUpdated, this, &DiagramFile::updateOptions);
    disconnect(m_project, &LumaflwProject::startSimulation, this, &DiagramFile::simulationStarted);
    disconnect(m_project, &LumaflwProject::stopSimulation, this, &DiagramFile::simulationStopped);
    disconnect(m_project, &LumaflwProject::startOnline, this, &DiagramFile::onlineStarted);
    disconnect(m_project, &LumaflwProject::stopOnline, this, &DiagramFile::onlineStopped);
    disconnect(m_project, &LumaflwProject::diagramError, this, &DiagramFile::onDiagramError);
    disconnect(m_project, QOverload<Core::IDocument *>::of(&LumaflwProject::modified), this,
               &DiagramFile::onModifiedSignal);
    if (LumaflwProjectCore *core = m_project->core()) {
        disconnect(core, &LumaflwProjectCore::openedDiagramLeavesPacks, this, &DiagramFile::letGoOfPacks);
        disconnect(core, &LumaflwProjectCore::openedDiagramTakesPacks, this, &DiagramFile::takePacksAnew);
    }
}

void DiagramFile::letGoOfPacks(const QString &fileName)
{
    if (fileName != m_fileName || m_isPacket || !m_shell || !m_shell->scene() || !m_projectData)
        return;
    m_retakingPacks = true;
    m_modifiedBeforeRetake = isModified();
    m_savedBeforeRetake = m_projectData->isSaved;
    // As when the editor closes: the commands first, then the items, whose packs take
    // their models out of the project's tree; the diagram's records stay in its model.
    if (m_undoStack)
        m_undoStack->clear();
    m_shell->scene()->clear();
}

void DiagramFile::takePacksAnew(const QString &fileName)
{
    if (fileName != m_fileName || !m_retakingPacks || !m_shell || !m_projectData)
        return;
    m_shell->loadData(m_projectData);
    m_retakingPacks = false;
    adoptRunState();
    m_projectData->isSaved = m_savedBeforeRetake;
    // The undo history is gone: "*" stays as it was.
    m_modified = m_modifiedBeforeRetake;
    emit changed();
}

void DiagramFile::modified()
{
    if (!m_modified) {
        m_modified = true;
        emit changed();
    }
    contentChanged();
}

void DiagramFile::contentChanged()
{
    // The model is no longer the file's, even when an undo brings the same content back.
    if (m_project)
        emit m_project->modified();
    if (m_projectData)
        m_projectData->isSaved = false;
}

void DiagramFile::onModifiedSignal(Core::IDocument *document)
{
    if (document == this)
        modified();
}

void DiagramFile::projectKilled()
{
    // The project goes; the diagram shown here stays with the editor.
    leaveProject(m_fileName);
    m_project = nullptr;
}

void DiagramFile::unlisted(const QString &fileName)
{
    if (fileName == m_fileName && !m_isPacket)
        leaveProject(m_fileName);
}

void DiagramFile::updateOptions()
{
    if (m_shell && m_shell->scene())
        m_shell->scene()->updateOptions();
}

void DiagramFile::updateSideBars()
{
    if (m_shell)
        m_shell->updateSideBars();
}

void DiagramFile::simulationStarted()
{
    if (m_shell)
        m_shell->setRunMode(RunState::Simulation);
}

void DiagramFile::simulationStopped()
{
    if (m_shell)
        m_shell->setRunMode(RunState::Editing);
}

void DiagramFile::onlineStarted()
{
    if (m_shell)
        m_shell->setRunMode(RunState::Online);
}

void DiagramFile::onlineStopped()
{
    if (m_shell)
        m_shell->setRunMode(RunState::Editing);
}

void DiagramFile::onDiagramError(int blockNo)
{
    if (m_shell)
        m_shell->focusOnItem(blockNo);
}
