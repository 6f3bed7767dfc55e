/*
 * Builds the new-project dialog on the host's project wizard and turns its pages into
 * NewProjectParameters. The host's base class supplies the name and location; GuiAppWizardDialog
 * appends the language page, the device page and then the extension pages, in that order.
 * GuiAppWizard::generateFiles calls parameters(), which reads the pages as they stand at that
 * moment, so no answer is stored in between.
 */
#include "project/guiappwizarddialog.h"

#include "project/panels/wizardpages.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace QmakeProjectManager {
namespace Internal {

ModulesPage::ModulesPage(QWidget *parent)
    : QWizardPage(parent)
{
    setTitle(tr("Select Required Modules"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Select the modules you want to include in your project. The recommended modules "
                                "for this project are selected by default."));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addSpacerItem(new QSpacerItem(0, 20));
    layout->addLayout(new QGridLayout);
}

BaseQmakeProjectWizardDialog::BaseQmakeProjectWizardDialog(bool showModulesPage, QWidget *parent,
                                                           const Core::WizardDialogParameters &parameters)
    : ProjectExplorer::BaseProjectWizardDialog(parent, parameters)
{
    // The kits arrive as an extra value under this key; without it the list stays empty.
    m_profileIds = parameters.extraValues().value(QStringLiteral("ProjectExplorer.Profile.Ids")).toStringList();
    if (showModulesPage)
        m_modulesPage = new ModulesPage(this);
    connect(this, &BaseProjectWizardDialog::projectParametersChanged, this,
            &BaseQmakeProjectWizardDialog::generateProfileName);
}

void BaseQmakeProjectWizardDialog::setSelectedModules(const QString &modules, bool locked)
{
    Q_UNUSED(locked)
    m_selectedModules = modules.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void BaseQmakeProjectWizardDialog::generateProfileName(const QString &name, const QString &path)
{
    Q_UNUSED(name)
    Q_UNUSED(path)
}

GuiAppWizardDialog::GuiAppWizardDialog(const QString &title, const QIcon &icon, bool showModulesPage,
                                       QWidget *parent, const Core::WizardDialogParameters &parameters)
    : BaseQmakeProjectWizardDialog(showModulesPage, parent, parameters)
    , m_deviceConfigPage(new Pravane::Internal::EditorWizardDialog)
    , m_languagePage(new Pravane::Internal::LanguageWizardDialog)
{
    setWindowIcon(icon);
    setWindowTitle(title);
    setSelectedModules(QStringLiteral("core gui"), true);
    setIntroDescription(tr("This wizard generates a KVO Project. "));

    // addPage hands the page to the dialog and returns the id that the progress title needs. The
    // order of these calls is the order in which the pages follow each other.
    m_languagePageId = addPage(m_languagePage);
    setProgressTitle(m_languagePageId, tr("Language Selection"));
    m_devicePageId = addPage(m_deviceConfigPage);
    setProgressTitle(m_devicePageId, tr("Device Configuration"));
    addExtensionPages(parameters.extensionPages());

    // With an available area of 1920 by 1080 the dialog moves to 96, 54 and becomes 1728 by 972.
    // On a small screen expandedTo keeps it from falling below its minimum size. Without a screen
    // the default geometry stays.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const int w = available.width();
        const int h = available.height();
        move(w / 20, h / 20);
        resize(QSize(w - w / 10, h - h / 10).expandedTo(minimumSizeHint()));
    }
}

NewProjectParameters GuiAppWizardDialog::parameters() const
{
    NewProjectParameters result;
    result.projectName = projectName();
    result.path = path();
    const Pravane::Internal::DeviceSelection selection = m_deviceConfigPage->deviceSelection();
    result.extDeviceIds = selection.extDevices;
    result.mainDeviceId = selection.mainDevice;
    result.plcLanguage = m_languagePage->ladderSelected() ? 1 : 0;
    return result;
}

} // namespace Internal
} // namespace QmakeProjectManager
