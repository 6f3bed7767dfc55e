#pragma once

#include "coreplugin/ifilewizardextension.h"

#include "projectexplorer/projectnodes.h"

#include <QPointer>

class QComboBox;

namespace ProjectExplorer {

class ProjectNode;

namespace Internal {

// The "Add to project:" page of every file wizard: project nodes ranked by how much
// they want the new files; the chosen one gets them after they are written.
class ProjectFileWizardExtension : public Core::IFileWizardExtension
{
    Q_OBJECT
public:
    QList<QWizardPage *> extensionPages(const Core::IWizard *wizard) override;
    void firstExtensionPageShown(const Core::GeneratedFiles &files) override;
    // The chosen project's own edit is prepared (its file's unsaved editor saved, asking).
    bool prepareFiles(const Core::GeneratedFiles &files) override;
    bool processFiles(const Core::GeneratedFiles &files, QString *errorMessage) override;
    // The candidates of the last page made, best first.
    QList<ProjectNode *> candidates() const;

private:
    // Fills the page's list, best first: the project whose folder holds the files (the
    // deepest), then the one of the node "Add New..." was asked on, of the editor in
    // front, or of the tree's current node; that one is proposed.
    void rankCandidates(const QStringList &paths);
    // The project chosen on the page; null for none, or one closed since.
    ProjectNode *chosenNode() const;

    QPointer<QComboBox> m_combo;
    QList<QPointer<ProjectNode>> m_candidates;
    QPointer<Node> m_context;
};

} // namespace Internal
} // namespace ProjectExplorer
