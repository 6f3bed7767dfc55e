#pragma once

#include "pickers/filteredlistdialog.h"

#include <QList>

class ProjectDataTree;
class QStandardItemModel;
struct BlockLoadData_t;

namespace Ui {
class ContactCoilDialog;
}

// The blocks a contact (kinds 1 and 3) or a coil (any other kind) can stand for, by
// their line descriptions; the filter minds letter case.
class ContactCoilDialog : public FilteredListDialog
{
    Q_OBJECT
public:
    ContactCoilDialog(ProjectDataTree *tree, int kind, QWidget *parent = nullptr);
    ~ContactCoilDialog() override;

    QList<BlockLoadData_t *> blocks() const { return m_blocks; }

private:
    Ui::ContactCoilDialog *m_form;
    ProjectDataTree *m_tree;
    int m_kind;
    QList<BlockLoadData_t *> m_blocks;
    QStandardItemModel *m_model;
};
