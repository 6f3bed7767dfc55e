/*
 * Supplies the form and a case-insensitive filter for picking a line label; the base dialog does
 * the rest. setModel may be called again, as setFilter deletes the filter it replaces.
 */
#include "pickers/tagselector.h"
#include "ui_tagselector.h"

#include "pickers/tagfiltermodel.h"

#include <QStandardItemModel>

TagSelector::TagSelector(QWidget *parent)
    : FilteredListDialog(parent)
    , m_form(new Ui::TagSelector)
{
    m_form->setupUi(this);
    bindWidgets(m_form->lineEdit, m_form->listView_tagList, m_form->toolButton_clear);
}

TagSelector::~TagSelector()
{
    delete m_form;
}

void TagSelector::setModel(QStandardItemModel *model)
{
    setFilter(new TagFilterModel(this), model, Qt::CaseInsensitive);
}
