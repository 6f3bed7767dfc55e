#include "database/itemselector.h"
#include "ui_itemselector.h"

#include "database/itemfiltmodel.h"

ItemSelector::ItemSelector(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::ItemSelector)
{
    m_form->setupUi(this);
    connect(m_form->listView_tagList, &QListView::doubleClicked, this, &ItemSelector::itemDoubleClicked);
    m_form->listView_tagList->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

ItemSelector::~ItemSelector()
{
    delete m_form;
}

void ItemSelector::setModel(QAbstractItemModel *model)
{
    ItemFiltModel *previous = m_filter;
    m_filter = new ItemFiltModel(this);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setSourceModel(model);
    m_filter->setFilterRegExp(m_form->lineEdit->text());
    m_form->listView_tagList->setModel(m_filter);
    m_form->listView_tagList->setModelColumn(1);
    delete previous;
}

void ItemSelector::on_lineEdit_textChanged(const QString &text)
{
    if (m_filter)
        m_filter->setFilterRegExp(text);
}

void ItemSelector::itemDoubleClicked(const QModelIndex &index)
{
    m_chosenIndex = m_filter->mapToSource(index);
    m_chosenText = index.data(Qt::DisplayRole).toString();
    accept();
}

void ItemSelector::on_pushButton_cancel_clicked()
{
    reject();
}
