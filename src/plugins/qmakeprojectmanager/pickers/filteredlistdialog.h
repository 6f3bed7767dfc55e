#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPointer>

#include "pickers/tagfiltermodel.h"

class QIcon;
class QLineEdit;
class QListView;
class QToolButton;


// What the picker dialogs share: a filter line, a list of entries narrowed as the user
// types, a clear button, and the double-clicked entry as the answer.
class FilteredListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FilteredListDialog(QWidget *parent = nullptr);

    void setFilterText(const QString &text);
    QModelIndex selectedIndex() const { return m_selected; }
    // The text of the entry as the list showed it.
    QString selectedText() const { return m_selectedText; }
    TagFilterModel *filterModel() const { return m_filter; }
    void setClearIcon(const QIcon &icon);

protected:
    // The subclass's form widgets (a form may have no clear button); called once its
    // form is set up.
    void bindWidgets(QLineEdit *filter, QListView *list, QToolButton *clear);
    // A new filter over the model; the previous one is deleted.
    void setFilter(TagFilterModel *filter, QAbstractItemModel *model, Qt::CaseSensitivity caseSensitivity);

private slots:
    void on_lineEdit_textChanged(const QString &text);
    void itemDoubleClicked(const QModelIndex &index);
    void on_pushButton_cancel_clicked();
    void on_toolButton_clear_clicked();

private:
    QPersistentModelIndex m_selected;
    QString m_selectedText;
    QPointer<TagFilterModel> m_filter;
    QLineEdit *m_filterEdit = nullptr;
    QListView *m_list = nullptr;
    QToolButton *m_clear = nullptr;
};
