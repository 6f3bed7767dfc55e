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
    bool processFiles(const Core::GeneratedFiles &files, QString *errorMessage) override;
    // The candidates of the last page made, best first.
    QList<ProjectNode *> candidates() const;

private:
    QPointer<QComboBox> m_combo;
    QList<QPointer<ProjectNode>> m_candidates;
};

} // namespace Internal
} // namespace ProjectExplorer
