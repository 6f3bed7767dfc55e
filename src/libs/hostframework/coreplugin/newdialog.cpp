/*
 * Lists the wizards from IWizard::allWizards() in a two-level tree and runs the one the user
 * picks. Each wizard item stores its index into m_wizards, and lookups in both directions go
 * through that number. runChosenWizard() shows the dialog, then reads the selection and starts the
 * wizard after the dialog has closed.
 */
#include "coreplugin/newdialog.h"

#include "coreplugin/documentmanager.h"
#include "coreplugin/iwizard.h"
#include "userprompt/userprompt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Core {

NewDialog::NewDialog(QWidget *parent)
    : QDialog(parent), m_tree(new QTreeWidget), m_description(new QLabel)
{
    setObjectName(QStringLiteral("NewDialog"));
    setWindowTitle(tr("New File or Project"));
    m_tree->setObjectName(QStringLiteral("WizardTree"));
    m_tree->setHeaderHidden(true);
    m_description->setObjectName(QStringLiteral("WizardDescription"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    QHash<QString, QTreeWidgetItem *> categories;
    for (IWizard *wizard : IWizard::allWizards()) {
        // A reference into the hash, so the category item made below is stored for the next wizard
        // of that category.
        QTreeWidgetItem *&category = categories[wizard->category()];
        if (!category) {
            category = new QTreeWidgetItem(m_tree, {wizard->displayCategory()});
            category->setFlags(Qt::ItemIsEnabled);
        }
        auto *item = new QTreeWidgetItem(category, {wizard->displayName()});
        item->setIcon(0, wizard->icon());
        // The size before the append is the index this wizard is about to get: 0 for the first, 1
        // for the second.
        item->setData(0, Qt::UserRole, m_wizards.size());
        m_wizards.append(wizard);
    }
    m_tree->expandAll();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    m_chooseButton = buttons->addButton(tr("Choose..."), QDialogButtonBox::AcceptRole);
    m_chooseButton->setEnabled(false);
    auto *content = new QHBoxLayout;
    content->addWidget(m_tree, 1);
    content->addWidget(m_description, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after m_chooseButton is set, since currentChanged() uses it.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &NewDialog::currentChanged);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selectedWizard())
            accept();
    });
    resize(640, 420);
}

QList<IWizard *> NewDialog::listedWizards() const
{
    // Wizards deleted meanwhile stay in the list as null, which keeps positions equal to the
    // stored indexes.
    QList<IWizard *> result;
    for (const QPointer<IWizard> &wizard : m_wizards)
        result.append(wizard);
    return result;
}

void NewDialog::selectWizard(IWizard *wizard)
{
    // A wizard that is not listed gives -1, which no item stores, so the selection stays.
    const int index = listedWizards().indexOf(wizard);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = m_tree->topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j)
            if (category->child(j)->data(0, Qt::UserRole).toInt() == index)
                m_tree->setCurrentItem(category->child(j));
    }
}

IWizard *NewDialog::selectedWizard() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    // Top-level items are categories and have no wizard.
    if (!item || !item->parent())
        return nullptr;
    return m_wizards.value(item->data(0, Qt::UserRole).toInt());
}

void NewDialog::currentChanged()
{
    IWizard *wizard = selectedWizard();
    m_description->setText(wizard ? wizard->description() : QString());
    m_chooseButton->setEnabled(wizard);
}

void NewDialog::runChosenWizard(const QString &defaultLocation)
{
    if (UserPrompt::exec(*this) != QDialog::Accepted)
        return;
    // Null if the wizard was deleted while the dialog was open.
    IWizard *wizard = selectedWizard();
    if (!wizard)
        return;
    const QString location = defaultLocation.isEmpty() ? DocumentManager::fileDialogInitialDirectory() : defaultLocation;
    // The dialog is closed by now, so its own parent serves as parent for the wizard.
    wizard->runWizard(location, parentWidget(), QString(), QVariantMap());
}

} // namespace Core
