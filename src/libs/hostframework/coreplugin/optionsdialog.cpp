/*
 * Shows the pooled option pages as tabs grouped by category and passes OK, Apply and Cancel on to
 * them. Page widgets are built lazily by showCategory(), which records their pages in m_visited;
 * apply() and finish() go through that list only, so pages never shown are left alone. accept(),
 * reject(), execDialog() and the destructor all reach finish(), which does its work once.
 */
#include "coreplugin/optionsdialog.h"

#include "coreplugin/ioptionspage.h"
#include "extensionsystem/pluginmanager.h"
#include "userprompt/userprompt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Core {

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent),
      m_categoryList(new QListWidget),
      m_stack(new QStackedWidget),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel))
{
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(tr("Options"));
    m_categoryList->setObjectName(QStringLiteral("CategoryList"));
    m_categoryList->setMaximumWidth(200);

    m_pages = ExtensionSystem::PluginManager::getObjects<IOptionsPage>();
    for (IOptionsPage *page : qAsConst(m_pages)) {
        // List row, m_categories, m_tabs and the stack share one index. Pages of categories A, B,
        // A give rows A and B; the third page later becomes the second tab of A.
        if (m_categories.contains(page->category()))
            continue;
        m_categories.append(page->category());
        auto *item = new QListWidgetItem(page->categoryIcon(), page->displayCategory(), m_categoryList);
        item->setData(Qt::UserRole, page->category().toString());
        auto *tabs = new QTabWidget;
        m_tabs.append(tabs);
        m_stack->addWidget(tabs);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(m_categoryList);
    top->addWidget(m_stack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_buttons);
    connect(m_categoryList, &QListWidget::currentRowChanged, this, &OptionsDialog::showCategory);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);
    connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &OptionsDialog::apply);
    // Comes after the connections, so that the row change builds the first category.
    if (!m_categories.isEmpty())
        m_categoryList->setCurrentRow(0);
    resize(900, 560);
}

OptionsDialog::~OptionsDialog()
{
    // Runs while the page widgets in the tabs still exist; the base destructor deletes them
    // afterwards.
    finish();
}

void OptionsDialog::showCategory(int row)
{
    if (row < 0 || row >= m_categories.size())
        return;
    QTabWidget *tabs = m_tabs.at(row);
    if (tabs->count() == 0) {
        // Page widgets are made when their category is first shown.
        for (IOptionsPage *page : qAsConst(m_pages)) {
            if (page->category() != m_categories.at(row))
                continue;
            if (QWidget *widget = page->widget()) {
                tabs->addTab(widget, page->displayName());
                m_visited.append(page);
            }
        }
    }
    m_stack->setCurrentWidget(tabs);
}

void OptionsDialog::showPage(Id category, Id page)
{
    const int row = m_categories.indexOf(category);
    if (row < 0)
        return;
    m_categoryList->setCurrentRow(row);
    // currentRowChanged is silent if the row was already current, so the tabs are ensured here
    // too; a second call finds them built.
    showCategory(row);
    int tab = 0;
    for (IOptionsPage *candidate : qAsConst(m_pages)) {
        if (candidate->category() != category)
            continue;
        if (candidate->id() == page) {
            m_tabs.at(row)->setCurrentIndex(tab);
            break;
        }
        // Counts pages of this category only: for A1, B1, A2 the page A2 gets tab 1.
        ++tab;
    }
}

void OptionsDialog::apply()
{
    for (const QPointer<IOptionsPage> &page : qAsConst(m_visited))
        if (page)
            page->apply();
    m_applied = true;
}

void OptionsDialog::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    for (const QPointer<IOptionsPage> &page : qAsConst(m_visited))
        if (page)
            page->finish();
}

void OptionsDialog::accept()
{
    apply();
    finish();
    QDialog::accept();
}

// Escape and closing the window lead here as well as Cancel. Changes already applied with Apply
// are not undone.
void OptionsDialog::reject()
{
    finish();
    QDialog::reject();
}

bool OptionsDialog::execDialog()
{
    UserPrompt::exec(*this);
    finish();
    // Taken from the flag, not the dialog result, so Apply followed by Cancel still returns true.
    return m_applied;
}

} // namespace Core
