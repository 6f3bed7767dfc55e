/*
 * Carries out the host's project commands: opening and closing projects, Build and Run, and the
 * file operations of the tree's context menu. The constructor wires these to the session, the
 * editors and the nodes watcher. openProject() finds a manager by mime type, restores the
 * project's settings and then hands it to SessionManager, which holds the open projects and the
 * startup project. Build, Run and Close Project act on the startup project. The current node is
 * separate state: it is announced together with its project and moved away before its node is
 * removed.
 */
#include "projectexplorer/projectexplorer.h"

#include "coreplugin/actionmanager.h"
#include "coreplugin/actioncontainer.h"
#include "coreplugin/command.h"
#include "coreplugin/documentmanager.h"
#include "coreplugin/documentmodel.h"
#include "coreplugin/editormanager.h"
#include "coreplugin/icore.h"
#include "coreplugin/ieditor.h"
#include "coreplugin/idocument.h"
#include "coreplugin/mainwindow.h"
#include "coreplugin/mimedatabase.h"
#include "coreplugin/modemanager.h"
#include "extensionsystem/pluginmanager.h"
#include "projectexplorer/buildmanager.h"
#include "projectexplorer/iprojectmanager.h"
#include "projectexplorer/nodesvisitor.h"
#include "projectexplorer/nodeswatcher.h"
#include "projectexplorer/project.h"
#include "projectexplorer/projectfilefactory.h"
#include "projectexplorer/projectfilewizardextension.h"
#include "projectexplorer/projectnodes.h"
#include "projectexplorer/projecttreewidget.h"
#include "projectexplorer/projectwindow.h"
#include "projectexplorer/session.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace ProjectExplorer {

namespace {
// Set by the constructor and reset by the destructor, so static functions test it before use.
ProjectExplorerPlugin *s_instance = nullptr;

QWidget *dialogParent()
{
    return Core::ICore::mainWindow();
}

// Gives the button chosen; callers go ahead only on QMessageBox::Yes.
int ask(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, dialogParent());
    return UserPrompt::exec(box);
}

void warn(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, dialogParent());
    UserPrompt::exec(box);
}

// The walk starts at the node itself, so a folder counts as inside itself; a null node is inside
// nothing.
bool inside(Node *node, FolderNode *folder)
{
    for (Node *n = node; n; n = n->parentFolderNode())
        if (n == folder)
            return true;
    return false;
}
} // namespace

ProjectExplorerPlugin::ProjectExplorerPlugin()
    : m_buildAction(new QAction(tr("Build"), this)),
      m_runAction(new QAction(tr("Run"), this)),
      m_closeProjectAction(new QAction(tr("Close Project"), this)),
      m_projectFileFactory(new Internal::ProjectFileFactory),
      m_treeFactory(new Internal::ProjectTreeWidgetFactory),
      m_wizardExtension(new Internal::ProjectFileWizardExtension)
{
    // Set before anything enters the object pool, so whoever reacts to the new objects can already
    // use instance().
    s_instance = this;
    ExtensionSystem::PluginManager::addObject(m_projectFileFactory);
    ExtensionSystem::PluginManager::addObject(m_treeFactory);
    ExtensionSystem::PluginManager::addObject(m_wizardExtension);
    auto *pool = ExtensionSystem::PluginManager::instance();
    connect(pool, &ExtensionSystem::PluginManager::objectAdded, this, [this](QObject *obj) {
        // Each project manager handles a mime type of its own, so the factory's types are
        // refreshed when one joins the pool.
        if (qobject_cast<IProjectManager *>(obj))
            m_projectFileFactory->updateMimeTypes();
    });

    // Build and Run sit under the modes; the plug-ins set Run's enabled state.
    m_buildAction->setObjectName(QStringLiteral("ProjectExplorer.Build"));
    m_runAction->setObjectName(QStringLiteral("ProjectExplorer.Run"));
    Core::Command *build = Core::ActionManager::registerAction(m_buildAction, Core::Id("ProjectExplorer.Build"));
    build->setDefaultKeySequence(QKeySequence(tr("Ctrl+B")));
    Core::Command *run = Core::ActionManager::registerAction(m_runAction, Core::Id("ProjectExplorer.Run"));
    run->setDefaultKeySequence(QKeySequence(tr("Ctrl+R")));
    Core::ModeManager::addAction(build->action(), 70);
    Core::ModeManager::addAction(run->action(), 80);
    connect(m_buildAction, &QAction::triggered, this, &ProjectExplorerPlugin::buildStartupProject);
    connect(m_runAction, &QAction::triggered, this, &ProjectExplorerPlugin::runStartupProject);

    Core::Command *close = Core::ActionManager::registerAction(m_closeProjectAction,
                                                               Core::Id("ProjectExplorer.CloseProject"));
    // The entry is left out when there is no File menu to hold it; the command stays registered.
    if (Core::ActionContainer *file = Core::ActionManager::actionContainer(Core::Id(Core::Constants::M_FILE)))
        file->addAction(close);
    connect(m_closeProjectAction, &QAction::triggered, this, [] {
        if (Project *project = SessionManager::startupProject())
            unloadProject(project);
    });

    auto updateActions = [this] {
        const bool any = SessionManager::startupProject();
        m_buildAction->setEnabled(any);
        // Plug-ins may narrow Run further (a device must be ready to receive).
        m_runAction->setEnabled(any);
        m_closeProjectAction->setEnabled(any);
    };
    SessionManager *session = SessionManager::instance();
    connect(session, &SessionManager::startupProjectChanged, this, updateActions);
    // Without a current node, currentProject() falls back to the startup project, so a new startup
    // project changes what was last announced. With a current node, nothing is sent here.
    connect(session, &SessionManager::startupProjectChanged, this, [this] {
        if (!m_currentNode)
            emitCurrentNode();
    });
    // The signal reports changes only, so the initial state is set by hand.
    updateActions();

    // The project of the file in front becomes the startup project, unless a run holds
    // it; when the run ends, the file then in front decides (once the stop is through).
    const auto followEditor = [](Core::IEditor *editor) {
        if (!editor || !editor->document() || SessionManager::isStartupProjectHeld())
            return;
        // A file that belongs to no open project leaves the startup project as it is.
        if (Project *project = SessionManager::projectForFile(editor->document()->filePath()))
            SessionManager::setStartupProject(project);
    };
    if (Core::EditorManager *editors = Core::EditorManager::instance())
        connect(editors, &Core::EditorManager::currentEditorChanged, this, followEditor);
    connect(session, &SessionManager::startupProjectHeldChanged, this, [this, followEditor](bool held) {
        // The zero timer waits for the event loop, so the code that released the hold finishes
        // first. The editor is read when the timer fires, not when the hold ends, and the timer is
        // dropped if this object goes before then.
        if (!held)
            QTimer::singleShot(0, this, [followEditor] { followEditor(Core::EditorManager::currentEditor()); });
    });

    // A node about to go is never left as the current one.
    NodesWatcher *watcher = SessionManager::sessionNode()->watcher();
    // The about-to signals are used because the handler follows parent links, which needs the
    // nodes to be still in the tree.
    connect(watcher, &NodesWatcher::foldersAboutToBeRemoved, this,
            [this](FolderNode *, const QList<FolderNode *> &stale) {
                nodesAboutToBeRemoved(QList<Node *>(stale.cbegin(), stale.cend()));
            });
    connect(watcher, &NodesWatcher::filesAboutToBeRemoved, this, [this](FolderNode *, const QList<FileNode *> &stale) {
        nodesAboutToBeRemoved(QList<Node *>(stale.cbegin(), stale.cend()));
    });

    // Without a host window no project window is made, which is why other methods test
    // m_projectWindow before using it.
    if (Core::MainWindow *window = Core::ICore::hostWindow()) {
        m_projectWindow = new Internal::ProjectWindow;
        QWidget *page = window->projectPage();
        QLayout *layout = page->layout();
        // takeAt() hands over the layout item, and deleting the item does not delete its widget,
        // so both are deleted. For an item without a widget the first delete gets null and does
        // nothing.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the window to the layout makes it a child of the page, which then owns it.
        layout->addWidget(m_projectWindow);
    }
}

ProjectExplorerPlugin::~ProjectExplorerPlugin()
{
    // Projects go first, while the objects of this plug-in are still in the pool.
    for (Project *project : SessionManager::projects())
        SessionManager::removeProject(project);
    // Each object leaves the pool before it is deleted, so the pool does not keep a dangling
    // pointer. The order is the reverse of the one in the constructor.
    ExtensionSystem::PluginManager::removeObject(m_wizardExtension);
    ExtensionSystem::PluginManager::removeObject(m_treeFactory);
    ExtensionSystem::PluginManager::removeObject(m_projectFileFactory);
    delete m_wizardExtension;
    delete m_treeFactory;
    delete m_projectFileFactory;
    if (s_instance == this)
        s_instance = nullptr;
}

ProjectExplorerPlugin *ProjectExplorerPlugin::instance()
{
    return s_instance;
}

// Returns the open project if the file is already open, otherwise a new one that has been added to
// the session, or null with the reason in errorString when that is given.
Project *ProjectExplorerPlugin::openProject(const QString &fileName, QString *errorString)
{
    // Both sides are cleaned before comparing, so "/p/../p/app.pro" finds the project opened as
    // "/p/app.pro".
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    for (Project *open : SessionManager::projects())
        if (QDir::cleanPath(open->projectFilePath()) == path)
            return open;
    // Tested after the search above, so a project that is already open is still returned when its
    // file has gone from the disk.
    if (!QFileInfo(path).isFile()) {
        if (errorString)
            *errorString = tr("Failed opening project \"%1\": Project is not a file.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    const Core::MimeType type = Core::MimeDatabase::findByFile(QFileInfo(path));
    // The parent types are included, so a manager for a general type also gets files of the types
    // derived from it.
    const QStringList types = type.isNull() ? QStringList() : Core::MimeDatabase::typeAndParents(type.type());
    // The first manager with a matching type decides: if it fails, the function returns and no
    // other manager is tried.
    for (IProjectManager *manager : ExtensionSystem::PluginManager::getObjects<IProjectManager>()) {
        if (!types.contains(manager->mimeType()))
            continue;
        QString error;
        Project *project = manager->openProject(path, &error);
        if (!project) {
            // The manager's own message is preferred; the general one is used when it gave none.
            if (errorString)
                *errorString = error.isEmpty() ? tr("Failed opening project \"%1\".").arg(QDir::toNativeSeparators(path))
                                               : error;
            return nullptr;
        }
        // Restoring comes before addProject(), so the session's listeners meet a project that
        // already has its targets. On failure the project is not in the session yet and can simply
        // be deleted.
        if (!project->restoreSettings()) {
            delete project;
            if (errorString)
                *errorString = tr("Failed opening project \"%1\": Settings could not be restored.")
                                   .arg(QDir::toNativeSeparators(path));
            return nullptr;
        }
        SessionManager::addProject(project);
        Core::DocumentManager::setProjectsDirectory(QFileInfo(path).absolutePath());
        // A window that already shows a project keeps it; the new one is shown only when there was
        // none.
        if (s_instance && s_instance->m_projectWindow && !s_instance->m_projectWindow->currentProject())
            s_instance->m_projectWindow->setCurrentProject(project);
        return project;
    }
    // Reached when no manager handles the file's type.
    if (errorString)
        *errorString = tr("Failed opening project \"%1\": No plugin can open project type \"%2\".")
                           .arg(QDir::toNativeSeparators(path), type.isNull() ? tr("unknown") : type.type());
    return nullptr;
}

// Closes a project together with the editors of its files; false means that the project is still
// open or was not in the session.
bool ProjectExplorerPlugin::unloadProject(Project *project)
{
    // The search compares addresses only, so a pointer to a project that has already gone is
    // turned away without being followed.
    if (!project || !SessionManager::projects().contains(project))
        return false;
    // The project's own open documents: asked about once, then closed.
    QStringList files = project->files(Project::AllFiles);
    // Added in case files() leaves the project file out; naming it twice does no harm.
    files.append(project->projectFilePath());
    QList<Core::IDocument *> documents;
    if (Core::DocumentModel *model = Core::EditorManager::documentModel())
        for (Core::IDocument *document : model->openedDocuments())
            for (const QString &file : qAsConst(files))
                if (QDir::cleanPath(QFileInfo(file).absoluteFilePath())
                    == QDir::cleanPath(QFileInfo(document->filePath()).absoluteFilePath())) {
                    documents.append(document);
                    // Stops at the first match, so a document is listed once even if its file
                    // appears twice.
                    break;
                }
    QList<Core::IEditor *> editors;
    // The model needs no test here: with a null model, documents is empty and the loop does not
    // run.
    for (Core::IDocument *document : qAsConst(documents))
        editors += Core::EditorManager::documentModel()->editorsForDocument(document);
    // The editors close before the project goes. If closing them is refused, the project stays in
    // the session.
    if (!Core::EditorManager::closeEditors(editors, true))
        return false;
    SessionManager::removeProject(project);
    return true;
}

bool ProjectExplorerPlugin::saveModifiedFiles()
{
    QList<Core::IDocument *> modified;
    if (Core::DocumentModel *model = Core::EditorManager::documentModel())
        for (Core::IDocument *document : model->openedDocuments())
            if (document->isModified())
                modified.append(document);
    return Core::DocumentManager::saveDocuments(modified);
}

// The project of the current node, or the startup project when there is no such node or it belongs
// to no project. The result can be null.
Project *ProjectExplorerPlugin::currentProject() const
{
    Project *project = SessionManager::projectForNode(m_currentNode);
    return project ? project : SessionManager::startupProject();
}

void ProjectExplorerPlugin::setCurrentNode(Node *node)
{
    // Setting the same node again is ignored, but null is always announced, since the startup
    // project reported with it may have changed.
    if (node == m_currentNode && node)
        return;
    m_currentNode = node;
    emitCurrentNode();
}

void ProjectExplorerPlugin::emitCurrentNode()
{
    emit currentNodeChanged(m_currentNode, currentProject());
}

// Moves the current node out of a part of the tree that is about to go. It must run before the
// removal, while the parent links still hold.
void ProjectExplorerPlugin::nodesAboutToBeRemoved(const QList<Node *> &stale)
{
    if (!m_currentNode)
        return;
    for (Node *node : stale) {
        auto *folder = qobject_cast<FolderNode *>(node);
        // If the current node is a file in folder "src" and "src" is removed, the current node
        // becomes the parent of "src", not "src" itself.
        if (node == m_currentNode || (folder && inside(m_currentNode, folder))) {
            // Move to what stays: the removed node's parent, unless that is the session.
            FolderNode *parent = node->parentFolderNode();
            setCurrentNode(parent && parent->nodeType() != SessionNodeType ? parent : nullptr);
            // One match is enough, as the current node has now moved.
            return;
        }
    }
    if (m_addNewContext && stale.contains(m_addNewContext))
        m_addNewContext = nullptr;
}

void ProjectExplorerPlugin::requestProjectModeUpdate(Project *project)
{
    // A project that is not on show needs no refresh.
    if (m_projectWindow && project == m_projectWindow->currentProject())
        m_projectWindow->refresh();
}

void ProjectExplorerPlugin::buildStartupProject()
{
    Project *project = SessionManager::startupProject();
    if (!project)
        return;
    // The project may build later than this call, so the callback captures nothing and does not
    // depend on this object still being there.
    project->requestBuild([](bool built) { BuildManager::reportBuildFinished(built); });
}

// Run means sending: the startup project's sendProject() does the work.
void ProjectExplorerPlugin::runStartupProject()
{
    if (Project *project = SessionManager::startupProject())
        project->sendProject();
}

// Builds the menu for one node; it comes back empty for a null node or one without a project node.
// The entries keep the node as a plain pointer, so it has to live until the chosen entry has been
// handled.
QMenu *ProjectExplorerPlugin::createContextMenu(Node *node, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (!node)
        return menu;
    ProjectNode *project = node->projectNode();
    if (!project)
        return menu;
    Project *owner = SessionManager::projectForNode(node);
    // Offered on the root node of a project that is not the startup project yet, and not while a
    // run holds the startup project.
    if (owner && node == owner->rootProjectNode() && owner != SessionManager::startupProject()
        && !SessionManager::isStartupProjectHeld()) {
        QAction *entry = menu->addAction(tr("Set \"%1\" as Startup Project").arg(owner->displayName()));
        // Turns null if the project is deleted while the menu is open, and the entry then does
        // nothing.
        const QPointer<Project> chosen(owner);
        connect(entry, &QAction::triggered, this, [chosen] {
            if (chosen)
                SessionManager::setStartupProject(chosen);
        });
        menu->addSeparator();
    }
    const QList<ProjectAction> actions = project->supportedActions(node);
    // Adds an entry only if the project node supports the action for this node. The action's
    // number is stored in the entry's data, so an entry can be told apart without its translated
    // text.
    auto add = [&](ProjectAction action, const QString &text, auto slot) {
        if (!actions.contains(action))
            return;
        QAction *entry = menu->addAction(text);
        entry->setData(int(action));
        connect(entry, &QAction::triggered, this, slot);
    };
    add(AddNewFile, tr("Add New..."), [this, node] { addNewFile(node); });
    add(AddExistingFile, tr("Add Existing Files..."), [this, node] { addExistingFiles(node, false); });
    add(AddExistingDirectory, tr("Add Existing Directory..."), [this, node] { addExistingFiles(node, true); });
    add(AddSubProject, tr("Add Existing Project..."), [project] {
        QFileDialog dialog(dialogParent(), tr("Add Existing Project"), QFileInfo(project->path()).absolutePath());
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (UserPrompt::exec(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const QString file = dialog.selectedFiles().first();
            // addSubProjects() is not called when canAddSubProject() says no; either refusal leads
            // to the same warning.
            if (!project->canAddSubProject(file) || !project->addSubProjects({file}))
                warn(tr("Adding Subproject Failed"), tr("Failed to add subproject \"%1\"").arg(file));
        }
    });
    add(RemoveSubProject, tr("Remove Project..."), [node] {
        auto *sub = qobject_cast<ProjectNode *>(node);
        // The removal is asked of the project above, found through the parent folder. A node
        // without a parent gives null, and nothing happens.
        ProjectNode *parent = node->parentFolderNode() ? node->parentFolderNode()->projectNode() : nullptr;
        if (sub && parent)
            parent->removeSubProjects({sub->path()});
    });
    // These three work on a single file's path, so folders do not get them even if the project
    // lists the actions.
    if (node->nodeType() == FileNodeType) {
        add(RemoveFile, tr("Remove File..."), [this, node] { removeFile(node, false); });
        add(EraseFile, tr("Delete File..."), [this, node] { removeFile(node, true); });
        add(Rename, tr("Rename..."), [this, node] { renameFile(node); });
    }
    return menu;
}

void ProjectExplorerPlugin::addNewFile(Node *node)
{
    // Picks the folder the dialog starts with. A file node gives its directory and a node whose
    // path is a directory gives that path. A project node with the path "/p/app.pro" gives "/p",
    // because its path is a file.
    const QString folder = node->nodeType() == FileNodeType ? QFileInfo(node->path()).absolutePath()
                           : QFileInfo(node->path()).isDir() ? node->path()
                                                             : QFileInfo(node->path()).absolutePath();
    // Holds the node for as long as the dialog call lasts and is reset right after it.
    m_addNewContext = node;
    Core::ICore::showNewItemDialog(tr("New File"), folder);
    m_addNewContext = nullptr;
}

// Adds the chosen files to the node's project or, with directory set, the files found below the
// chosen directory.
void ProjectExplorerPlugin::addExistingFiles(Node *node, bool directory)
{
    ProjectNode *project = node->projectNode();
    const QString folder = QFileInfo(node->path()).isDir() ? node->path() : QFileInfo(node->path()).absolutePath();
    QFileDialog dialog(dialogParent(), directory ? tr("Add Existing Directory") : tr("Add Existing Files"), folder);
    dialog.setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    QStringList files;
    for (const QString &chosen : dialog.selectedFiles()) {
        if (!directory) {
            files.append(chosen);
            continue;
        }
        // Goes through all levels of subdirectories. Directories behind symbolic links are not
        // entered, since FollowSymlinks is not set.
        QDirIterator it(chosen, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Auto-save files are left out of a directory scan; files picked one by one are taken
            // as they are.
            if (!Core::EditorManager::isAutoSaveFile(file))
                files.append(file);
        }
    }
    // Asked first: a Cancel leaves the folder and the project as they were.
    if (files.isEmpty() || !project->prepareFileChange())
        return;
    // The project reports the files it could not add here, and the warning names just those.
    QStringList notAdded;
    project->addExistingFiles(files, &notAdded);
    if (!notAdded.isEmpty())
        warn(tr("Adding Files to Project Failed"),
             tr("Could not add following files to project %1:\n%2")
                 .arg(project->displayName(), notAdded.join(QLatin1Char('\n'))));
}

// Takes a file out of the project and, with erase set, also off the disk. The project node and
// path are read first, because the change may delete the file's node.
void ProjectExplorerPlugin::removeFile(Node *node, bool erase)
{
    ProjectNode *project = node->projectNode();
    const QString path = node->path();
    const QString question = erase ? tr("Delete %1 from the disk?").arg(QDir::toNativeSeparators(path))
                                   : tr("Remove %1 from the project %2?")
                                         .arg(QDir::toNativeSeparators(path), project->displayName());
    // The user's answer comes first, then the project's consent; nothing is changed until both are
    // given.
    if (ask(erase ? tr("Delete File") : tr("Remove File"), question) != QMessageBox::Yes
        || !project->prepareFileChange())
        return;
    if (erase) {
        // The project drops the file first, then its open document is closed, and the file on disk
        // goes last.
        project->deleteFiles({path});
        if (Core::IDocument *document = Core::EditorManager::documentModel()
                                            ? Core::EditorManager::documentModel()->documentForFilePath(path)
                                            : nullptr)
            Core::EditorManager::closeDocument(document, false);
        // The file may already be gone after deleteFiles(), which is not an error; only a file
        // that exists and cannot be removed brings the warning.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            warn(tr("Deleting File Failed"), tr("Could not delete file %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    QStringList notRemoved;
    // A false result and a non-empty list both count as failure.
    if (!project->removeFiles({path}, &notRemoved) || !notRemoved.isEmpty())
        warn(tr("Removing File Failed"),
             tr("Could not remove file %1 from project %2.").arg(QDir::toNativeSeparators(path), project->displayName()));
}

// Renames in a fixed order: check the name, ask the project, move the file, then bring the file
// records, the open document and the project into line. The later steps run only once the move has
// succeeded.
void ProjectExplorerPlugin::renameFile(Node *node)
{
    ProjectNode *project = node->projectNode();
    // Copied because it is needed after the rename, when the node may have changed.
    const QString oldPath = node->path();
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(tr("Rename File"));
    dialog.setLabelText(tr("New name:"));
    dialog.setTextValue(QFileInfo(oldPath).fileName());
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    const QString newName = dialog.textValue().trimmed();
    // A name, not a path: the file stays in its folder.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\'))
        || newName == QLatin1String(".") || newName == QLatin1String("..")) {
        warn(tr("Renaming File Failed"), tr("\"%1\" is not a valid file name.").arg(newName));
        return;
    }
    // For "/p/a.cpp" and the name "b.cpp" this gives "/p/b.cpp".
    const QString newPath = QFileInfo(oldPath).absoluteDir().filePath(newName);
    // An unchanged name ends here without a message.
    if (newPath == oldPath)
        return;
    // Asked before the file moves: a Cancel leaves the disk and the project as they were.
    if (!QFileInfo::exists(newPath) && !project->prepareFileChange())
        return;
    // An existing target skips the question above and arrives here, where it is refused, so no
    // other file is overwritten.
    if (QFileInfo::exists(newPath) || !QFile::rename(oldPath, newPath)) {
        warn(tr("Renaming File Failed"),
             tr("Could not rename %1 to %2.").arg(QDir::toNativeSeparators(oldPath), QDir::toNativeSeparators(newPath)));
        return;
    }
    // What the IDE holds of the file is what it held under the old name.
    Core::DocumentManager::fileRecords()->noteRenamed(oldPath, newPath);
    // An open document gets the new path, so that it stands for the renamed file rather than the
    // old name.
    if (Core::DocumentModel *model = Core::EditorManager::documentModel())
        if (Core::IDocument *document = model->documentForFilePath(oldPath))
            document->setFilePath(newPath);
    // The file has already moved and is not moved back if this fails, so the warning gives both
    // names and the project file to correct.
    if (!project->renameFile(oldPath, newPath))
        warn(tr("Project Editing Failed"),
             tr("The file %1 was renamed to %2, but the project file %3 could not be changed.")
                 .arg(QDir::toNativeSeparators(oldPath), QDir::toNativeSeparators(newPath),
                      QDir::toNativeSeparators(project->path())));
}

} // namespace ProjectExplorer
