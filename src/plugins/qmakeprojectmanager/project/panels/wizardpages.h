#pragma once

#include <QList>
#include <QWizardPage>

class DeviceConfigForm;
class LanguageSelectionForm;

namespace Pravane {
namespace Internal {

// The device chosen on the wizard's device page.
struct DeviceSelection
{
    QList<int> extDevices;
    int mainDevice = 0;
};

// The new-project wizard's device page: a configurator without project.
class EditorWizardDialog : public QWizardPage
{
    Q_OBJECT
public:
    explicit EditorWizardDialog(QWidget *parent = nullptr);

    bool isComplete() const override { return m_complete; }
    DeviceSelection deviceSelection() const;
    DeviceConfigForm *form() const { return m_form; }

signals:
    void activated();

public slots:
    void slotValidChanged();
    void slotActivated();

private:
    DeviceConfigForm *m_form;
    bool m_complete = true;
};

// The new-project wizard's language page.
class LanguageWizardDialog : public QWizardPage
{
    Q_OBJECT
public:
    LanguageWizardDialog();

    bool isComplete() const override { return m_complete; }
    bool ladderSelected() const;
    LanguageSelectionForm *form() const { return m_form; }

signals:
    void activated();

public slots:
    void setComplete(bool complete);

private:
    LanguageSelectionForm *m_form;
    bool m_complete = true;
};

} // namespace Internal
} // namespace Pravane
