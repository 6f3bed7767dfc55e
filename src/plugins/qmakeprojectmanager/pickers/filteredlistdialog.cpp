/*
 * Runs the filter line, list and answer that the picker dialogs share. A subclass sets up its
 * form, passes the widgets to bindWidgets and only then calls setFilter, which uses them
 * unchecked. Typing reaches the filter through the on_... slots, which Qt connects by object name
 * during the form's setupUi. A double click stores the answer and accepts the dialog.
 */
#include "pickers/filteredlistdialog.h"

#include "pickers/tagfiltermodel.h"

#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

static void initPickerIcons()
{
    Q_INIT_RESOURCE(pickers);
}

FilteredListDialog::FilteredListDialog(QWidget *parent)
    : QDialog(parent)
{
    initPickerIcons();
}

void FilteredListDialog::bindWidgets(QLineEdit *filter, QListView *list, QToolButton *clear)
{
    m_filterEdit = filter;
    m_list = list;
    m_clear = clear;
    connect(list, &QListView::doubleClicked, this, &FilteredListDialog::itemDoubleClicked);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (clear)
        clear->setIcon(QIcon(QStringLiteral(":/core/images/clean_pane_small.png")));
}

void FilteredListDialog::setClearIcon(const QIcon &icon)
{
    if (m_clear)
        m_clear->setIcon(icon);
}

void FilteredListDialog::setFilter(TagFilterModel *filter, QAbstractItemModel *model,
                                   Qt::CaseSensitivity caseSensitivity)
{
    TagFilterModel *previous = m_filter;
    m_filter = filter;
    filter->setFilterCaseSensitivity(caseSensitivity);
    filter->setSourceModel(model);
    // Text already in the filter line applies to the new model at once.
    filter->setFilterRegExp(m_filterEdit->text());
    m_list->setModel(filter);
    // Column 1 when the model has one; the view keeps column 0 otherwise.
    if (model && model->columnCount() > 1)
        m_list->setModelColumn(1);
    // Deleted last, when the view has already moved to the new filter.
    delete previous;
}

void FilteredListDialog::setFilterText(const QString &text)
{
    // A changed text emits textChanged, which updates the filter through on_lineEdit_textChanged.
    m_filterEdit->setText(text);
}

void FilteredListDialog::on_lineEdit_textChanged(const QString &text)
{
    if (m_filter)
        m_filter->setFilterRegExp(text);
}

void FilteredListDialog::itemDoubleClicked(const QModelIndex &index)
{
    // The index is a row of the narrowed list. If source rows 2 and 5 are shown, a double click on
    // the second maps to row 5. The pick outlives a later cancel, so callers must check the dialog
    // result first.
    m_selected = m_filter ? m_filter->mapToSource(index) : QModelIndex();
    m_selectedText = index.data(Qt::DisplayRole).toString();
    accept();
}

void FilteredListDialog::on_pushButton_cancel_clicked()
{
    reject();
}

void FilteredListDialog::on_toolButton_clear_clicked()
{
    m_filterEdit->clear();
}
