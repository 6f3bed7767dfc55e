#pragma once

#include "project/guiappwizard.h"

#include <projectexplorer/baseprojectwizarddialog.h>

#include <QWizardPage>

namespace Pravane {
namespace Internal {
class EditorWizardDialog;
class LanguageWizardDialog;
} // namespace Internal
} // namespace Pravane

namespace QmakeProjectManager {
namespace Internal {

// The module choice of the old application wizards; never shown here.
class ModulesPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit ModulesPage(QWidget *parent = nullptr);
};

// The dialog base: the kits asked for and the module lists.
class BaseQmakeProjectWizardDialog : public ProjectExplorer::BaseProjectWizardDialog
{
    Q_OBJECT
public:
    BaseQmakeProjectWizardDialog(bool showModulesPage, QWidget *parent,
                                 const Core::WizardDialogParameters &parameters);

    // Locked modules only fill the list, as there is no modules page.
    void setSelectedModules(const QString &modules, bool locked = false);
    QStringList selectedModulesList() const { return m_selectedModules; }
    QStringList profileIds() const { return m_profileIds; }

public slots:
    // Would update a target-setup page; this dialog has none.
    void generateProfileName(const QString &name, const QString &path);

private:
    ModulesPage *m_modulesPage = nullptr;
    QWizardPage *m_targetSetupPage = nullptr;
    QStringList m_selectedModules;
    QStringList m_deselectedModules;
    QStringList m_profileIds;
};

// The new-project dialog: location, language, device.
class GuiAppWizardDialog : public BaseQmakeProjectWizardDialog
{
    Q_OBJECT
public:
    GuiAppWizardDialog(const QString &title, const QIcon &icon, bool showModulesPage, QWidget *parent,
                       const Core::WizardDialogParameters &parameters);

    NewProjectParameters parameters() const;
    Pravane::Internal::EditorWizardDialog *devicePage() const { return m_deviceConfigPage; }
    Pravane::Internal::LanguageWizardDialog *languagePage() const { return m_languagePage; }
    int languagePageId() const { return m_languagePageId; }
    int devicePageId() const { return m_devicePageId; }

private:
    Pravane::Internal::EditorWizardDialog *m_deviceConfigPage;
    Pravane::Internal::LanguageWizardDialog *m_languagePage;
    int m_languagePageId = -1;
    int m_devicePageId = -1;
};

} // namespace Internal
} // namespace QmakeProjectManager
