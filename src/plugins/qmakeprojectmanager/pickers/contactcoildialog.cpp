/*
 * Fills a filtered list with the line descriptions of a project's contact or coil blocks. The base
 * dialog does the filtering and keeps the pick, whose source row leads back to the block.
 */
#include "pickers/contactcoildialog.h"
#include "ui_contactcoildialog.h"

#include "model/blockloaddata.h"
#include "model/projectdatatree.h"
#include "pickers/tagfiltermodel.h"

#include <QStandardItemModel>

ContactCoilDialog::ContactCoilDialog(ProjectDataTree *tree, int kind, QWidget *parent)
    : FilteredListDialog(parent)
    , m_form(new Ui::ContactCoilDialog)
    , m_tree(tree)
    , m_kind(kind)
    , m_model(new QStandardItemModel(this))
{
    m_form->setupUi(this);
    bindWidgets(m_form->lineEdit, m_form->listView_cocolist, m_form->toolButton_clear);
    if (m_tree)
        m_blocks = kind == 1 || kind == 3 ? m_tree->getAllContactBlocks() : m_tree->getAllCoilBlocks();
    // Row i of the model stands for m_blocks.at(i), so selectedIndex().row() can index blocks();
    // keep both in the same order. Without a tree both are empty.
    for (int i = 0; i < m_blocks.size(); ++i) {
        auto *item = new QStandardItem(m_blocks.at(i)->lineDescription);
        item->setEditable(false);
        m_model->setItem(i, 0, item);
    }
    setFilter(new CCFilterModel(this), m_model, Qt::CaseSensitive);
}

ContactCoilDialog::~ContactCoilDialog()
{
    delete m_form;
}
