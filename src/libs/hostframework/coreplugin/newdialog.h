#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Core {

class IWizard;

// File > New File or Project...: every pooled wizard under its category; the chosen
// one runs in the given folder.
class NewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewDialog(QWidget *parent = nullptr);

    QList<IWizard *> listedWizards() const;
    void selectWizard(IWizard *wizard);
    IWizard *selectedWizard() const;
    // Shows the dialog and runs the wizard chosen in it.
    void runChosenWizard(const QString &defaultLocation);

private:
    void currentChanged();

    QTreeWidget *m_tree;
    QLabel *m_description;
    QPushButton *m_chooseButton;
    QList<QPointer<IWizard>> m_wizards;
};

} // namespace Core
