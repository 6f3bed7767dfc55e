/*
 * Connects the form's search line and list to FilteredListDialog, which does the picking, and
 * gives it a case-insensitive filter owned by the dialog.
 */
#include "database/itemselector.h"
#include "ui_itemselector.h"

ItemSelector::ItemSelector(QWidget *parent)
    : FilteredListDialog(parent)
    , m_form(new Ui::ItemSelector)
{
    m_form->setupUi(this);
    bindWidgets(m_form->lineEdit, m_form->listView_tagList, nullptr);
}

ItemSelector::~ItemSelector()
{
    delete m_form;
}

void ItemSelector::setModel(QAbstractItemModel *model)
{
    setFilter(new ItemFiltModel(this), model, Qt::CaseInsensitive);
}
