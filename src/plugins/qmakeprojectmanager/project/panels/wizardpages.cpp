/*
 * Puts the device form and the language form into wizard pages, each as the only widget in its
 * page's layout. The device page reads the choice from its form when asked, whereas the language
 * page follows its form's completed signal and passes the state on to the wizard.
 */
#include "project/panels/wizardpages.h"

#include "project/panels/deviceconfigform.h"
#include "project/panels/languageselectionform.h"

#include <QGridLayout>

namespace Pravane {
namespace Internal {

EditorWizardDialog::EditorWizardDialog(QWidget *parent)
    : QWizardPage(parent)
{
    auto *layout = new QGridLayout(this);
    m_form = new DeviceConfigForm(nullptr, this);
    layout->addWidget(m_form);
    emit completeChanged();
}

DeviceSelection EditorWizardDialog::deviceSelection() const
{
    DeviceSelection selection;
    selection.extDevices = m_form->extensionCodes();
    selection.mainDevice = m_form->mainDeviceCode();
    return selection;
}

void EditorWizardDialog::slotValidChanged()
{
    emit completeChanged();
}

void EditorWizardDialog::slotActivated()
{
    if (m_complete)
        emit activated();
}

LanguageWizardDialog::LanguageWizardDialog()
{
    auto *layout = new QGridLayout(this);
    m_form = new LanguageSelectionForm(this);
    layout->addWidget(m_form);
    connect(m_form, &LanguageSelectionForm::completed, this, &LanguageWizardDialog::setComplete);
}

bool LanguageWizardDialog::ladderSelected() const
{
    return m_form->ladderSelected();
}

void LanguageWizardDialog::setComplete(bool complete)
{
    // Stored before the signal, because the wizard answers completeChanged by calling isComplete,
    // which returns this field.
    m_complete = complete;
    emit completeChanged();
}

} // namespace Internal
} // namespace Pravane
