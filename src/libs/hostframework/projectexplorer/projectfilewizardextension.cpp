/*
 * Adds a project choice to the file wizards and hands the written files to the chosen project
 * node. extensionPages settles the context node and builds the page with a list ranked without
 * paths; firstExtensionPageShown ranks again once the paths are known. prepareFiles and
 * processFiles read the choice back from the combo box index, so the rows and m_candidates must
 * stay in step.
 */
#include "projectexplorer/projectfilewizardextension.h"

#include "coreplugin/editormanager.h"
#include "coreplugin/idocument.h"
#include "coreplugin/ieditor.h"
#include "projectexplorer/project.h"
#include "projectexplorer/projectexplorer.h"
#include "projectexplorer/projectnodes.h"
#include "projectexplorer/session.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QWizardPage>

#include <algorithm>

namespace ProjectExplorer {
namespace Internal {

namespace {
void collectProjectNodes(ProjectNode *node, QList<ProjectNode *> *out)
{
    out->append(node);
    for (ProjectNode *sub : node->subProjectNodes())
        collectProjectNodes(sub, out);
}

// Searches depth first, the folder's own files before its sub-folders. The path must already be
// absolute and cleaned, as only the node's side is cleaned here.
Node *fileNodeIn(FolderNode *folder, const QString &path)
{
    for (FileNode *file : folder->fileNodes())
        if (QDir::cleanPath(file->path()) == path)
            return file;
    for (FolderNode *sub : folder->subFolderNodes())
        if (Node *found = fileNodeIn(sub, path))
            return found;
    return nullptr;
}

// The tree's node of the document in front: its file node, else its project's root.
Node *nodeOfEditorInFront()
{
    Core::IEditor *editor = Core::EditorManager::currentEditor();
    if (!editor || !editor->document() || editor->document()->filePath().isEmpty())
        return nullptr;
    const QString path = QDir::cleanPath(QFileInfo(editor->document()->filePath()).absoluteFilePath());
    for (ProjectNode *root : SessionManager::sessionNode()->projectNodes())
        if (Node *found = fileNodeIn(root, path))
            return found;
    Project *project = SessionManager::projectForFile(path);
    return project ? project->rootProjectNode() : nullptr;
}

// 2 when the context is in the node's own tree, 1 when it is in a sub-project of it.
int contextRank(const ProjectNode *node, const Node *context)
{
    if (!context)
        return 0;
    const ProjectNode *owner = context->projectNode();
    if (owner == node)
        return 2;
    // Climbs from each project to the one that encloses it. With project C inside B inside A and
    // the context in C, C ranks 2 while B and A rank 1.
    while (owner && owner->parentFolderNode()) {
        owner = owner->parentFolderNode()->projectNode();
        if (owner == node)
            return 1;
    }
    return 0;
}

// The length of the node's folder when it holds every path, else -1.
int folderRank(const ProjectNode *node, const QStringList &paths)
{
    if (paths.isEmpty())
        return -1;
    // The closing slash keeps a sibling with the same beginning out: /p/app/app.pro gives
    // "/p/app/", rank 7, which holds /p/app/src/x.cpp but not /p/application/x.cpp. A nested
    // /p/app/lib/lib.pro would rank 11 for its own files and so win.
    const QString folder = QDir::cleanPath(QFileInfo(node->path()).absolutePath()) + QLatin1Char('/');
    for (const QString &path : paths)
        if (!QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder))
            return -1;
    return folder.length();
}
} // namespace

QList<QWizardPage *> ProjectFileWizardExtension::extensionPages(const Core::IWizard *)
{
    ProjectExplorerPlugin *explorer = ProjectExplorerPlugin::instance();
    // Settled once per page, so the second ranking works from the same node even if another editor
    // has come to the front by then.
    m_context = explorer ? explorer->addNewContext() : nullptr;
    if (!m_context)
        m_context = nodeOfEditorInFront();
    if (!m_context && explorer)
        m_context = explorer->currentNode();
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("ProjectWizardPage"));
    page->setTitle(tr("Project Management"));
    m_combo = new QComboBox;
    m_combo->setObjectName(QStringLiteral("AddToProjectCombo"));
    auto *layout = new QFormLayout(page);
    layout->addRow(tr("Add to project:"), m_combo);
    // With no paths the folder rank is -1 throughout, so context and priority alone decide this
    // first order.
    rankCandidates(QStringList());
    return {page};
}

void ProjectFileWizardExtension::firstExtensionPageShown(const Core::GeneratedFiles &files)
{
    QStringList paths;
    for (const Core::GeneratedFile &file : files)
        paths.append(file.path());
    rankCandidates(paths);
}

void ProjectFileWizardExtension::rankCandidates(const QStringList &paths)
{
    // Null before a page was made or after it was deleted.
    if (!m_combo)
        return;
    m_candidates.clear();
    Node *context = m_context;
    QList<ProjectNode *> all;
    for (ProjectNode *root : SessionManager::sessionNode()->projectNodes())
        collectProjectNodes(root, &all);
    struct Ranked
    {
        int folder;
        int context;
        int priority;
        ProjectNode *node;
    };
    QList<Ranked> ranked;
    for (ProjectNode *node : qAsConst(all)) {
        // The base ProjectNode supports no actions, so a project type is listed only if it reports
        // AddNewFile.
        if (!node->supportedActions(node).contains(AddNewFile))
            continue;
        ranked.append({folderRank(node, paths), contextRank(node, context),
                       node->addNewInformation(paths, context).priority, node});
    }
    // Keys are compared in turn, not summed: folder 11, context 0, priority 100 comes before
    // folder 7, context 2, priority 120. The stable sort leaves full ties in tree order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.folder != b.folder)
            return a.folder > b.folder;
        if (a.context != b.context)
            return a.context > b.context;
        return a.priority > b.priority;
    });
    m_combo->clear();
    m_combo->addItem(tr("<None>"));
    // Row 0 is the entry for no project, so candidate i sits in row i + 1; chosenNode relies on
    // that.
    for (const Ranked &entry : qAsConst(ranked)) {
        m_candidates.append(entry.node);
        m_combo->addItem(entry.node->addNewInformation(paths, context).displayName);
    }
    // The files' folder or the context names a project: that one is proposed.
    if (!ranked.isEmpty() && (ranked.first().folder >= 0 || ranked.first().context > 0))
        m_combo->setCurrentIndex(1);
}

QList<ProjectNode *> ProjectFileWizardExtension::candidates() const
{
    QList<ProjectNode *> result;
    // A node deleted since the ranking stays in the list as null.
    for (const QPointer<ProjectNode> &node : m_candidates)
        result.append(node);
    return result;
}

ProjectNode *ProjectFileWizardExtension::chosenNode() const
{
    const int index = m_combo ? m_combo->currentIndex() : 0;
    // Index 0 is no project and -1 an empty selection; index 1 gives m_candidates.at(0).
    return index <= 0 || index > m_candidates.size() ? nullptr : m_candidates.at(index - 1).data();
}

bool ProjectFileWizardExtension::prepareFiles(const Core::GeneratedFiles &)
{
    ProjectNode *node = chosenNode();
    // Without a chosen project there is nothing to prepare, and the wizard may go on.
    return !node || node->prepareFileChange();
}

bool ProjectFileWizardExtension::processFiles(const Core::GeneratedFiles &files, QString *errorMessage)
{
    ProjectNode *node = chosenNode();
    // Null also means that no project was chosen, which counts as success too.
    if (!node)
        return true; // the project closed while the wizard ran
    QStringList paths;
    for (const Core::GeneratedFile &file : files)
        paths.append(file.path());
    QStringList notAdded;
    // Both tests count: a node may return true and still list files it refused.
    if (node->addFiles(paths, &notAdded) && notAdded.isEmpty())
        return true;
    if (errorMessage) {
        QStringList shown;
        // When the node names no culprits, all the paths are reported.
        for (const QString &path : (notAdded.isEmpty() ? paths : notAdded))
            shown.append(QDir::toNativeSeparators(path));
        *errorMessage = tr("Failed to add one or more files to project\n\"%1\" (%2).")
                            .arg(QDir::toNativeSeparators(node->path()), shown.join(QStringLiteral(", ")));
    }
    return false;
}

} // namespace Internal
} // namespace ProjectExplorer
