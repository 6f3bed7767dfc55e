#include "projectexplorer/projectfilewizardextension.h"

#include "projectexplorer/projectexplorer.h"
#include "projectexplorer/projectnodes.h"
#include "projectexplorer/session.h"

#include <QComboBox>
#include <QDir>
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
} // namespace

QList<QWizardPage *> ProjectFileWizardExtension::extensionPages(const Core::IWizard *)
{
    m_candidates.clear();
    Node *context = ProjectExplorerPlugin::instance() ? ProjectExplorerPlugin::instance()->addNewContext() : nullptr;
    if (!context && ProjectExplorerPlugin::instance())
        context = ProjectExplorerPlugin::instance()->currentNode();
    QList<ProjectNode *> all;
    for (ProjectNode *root : SessionManager::sessionNode()->projectNodes())
        collectProjectNodes(root, &all);
    QList<QPair<int, ProjectNode *>> ranked;
    for (ProjectNode *node : qAsConst(all)) {
        if (!node->supportedActions(node).contains(AddNewFile))
            continue;
        ranked.append({node->addNewInformation(QStringList(), context).priority, node});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const QPair<int, ProjectNode *> &a, const QPair<int, ProjectNode *> &b) {
                         return a.first > b.first;
                     });
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("ProjectWizardPage"));
    page->setTitle(tr("Project Management"));
    m_combo = new QComboBox;
    m_combo->setObjectName(QStringLiteral("AddToProjectCombo"));
    m_combo->addItem(tr("<None>"));
    for (const auto &entry : qAsConst(ranked)) {
        m_candidates.append(entry.second);
        const AddNewInformation info = entry.second->addNewInformation(QStringList(), context);
        m_combo->addItem(info.displayName);
    }
    // A wizard started on a node of a project adds to the best candidate.
    if (context && !m_candidates.isEmpty())
        m_combo->setCurrentIndex(1);
    auto *layout = new QFormLayout(page);
    layout->addRow(tr("Add to project:"), m_combo);
    return {page};
}

QList<ProjectNode *> ProjectFileWizardExtension::candidates() const
{
    QList<ProjectNode *> result;
    for (const QPointer<ProjectNode> &node : m_candidates)
        result.append(node);
    return result;
}

bool ProjectFileWizardExtension::processFiles(const Core::GeneratedFiles &files, QString *errorMessage)
{
    const int index = m_combo ? m_combo->currentIndex() : 0;
    if (index <= 0 || index > m_candidates.size())
        return true;
    ProjectNode *node = m_candidates.at(index - 1);
    if (!node)
        return true; // the project closed while the wizard ran
    QStringList paths;
    for (const Core::GeneratedFile &file : files)
        paths.append(file.path());
    QStringList notAdded;
    if (node->addFiles(paths, &notAdded) && notAdded.isEmpty())
        return true;
    if (errorMessage) {
        QStringList shown;
        for (const QString &path : (notAdded.isEmpty() ? paths : notAdded))
            shown.append(QDir::toNativeSeparators(path));
        *errorMessage = tr("Failed to add one or more files to project\n\"%1\" (%2).")
                            .arg(QDir::toNativeSeparators(node->path()), shown.join(QStringLiteral(", ")));
    }
    return false;
}

} // namespace Internal
} // namespace ProjectExplorer
