#pragma once

#include "coreplugin/id.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QDialogButtonBox;
class QListWidget;
class QStackedWidget;
class QTabWidget;

namespace Core {

class IOptionsPage;

// Tools > Options: the pooled option pages by category. OK applies and finishes
// the pages that were shown, Apply applies them, Cancel finishes them.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    void showPage(Id category, Id page);
    // Runs the dialog; true when OK or Apply was pressed.
    bool execDialog();
    QList<IOptionsPage *> pages() const { return m_pages; }

private:
    void showCategory(int row);
    void apply();
    void finish();
    void accept() override;
    void reject() override;

    QListWidget *m_categoryList;
    QStackedWidget *m_stack;
    QDialogButtonBox *m_buttons;
    QList<IOptionsPage *> m_pages;
    QList<Id> m_categories;
    QList<QTabWidget *> m_tabs;
    QList<QPointer<IOptionsPage>> m_visited;
    bool m_applied = false;
    bool m_finished = false;
};

} // namespace Core
