#pragma once

#include "database/itemfiltmodel.h"
#include "pickers/filteredlistdialog.h"

class QAbstractItemModel;

namespace Ui {
class ItemSelector;
}

// A small dialog that narrows a list of line labels down as the user types; a double
// click picks one.
class ItemSelector : public FilteredListDialog
{
    Q_OBJECT
public:
    explicit ItemSelector(QWidget *parent = nullptr);
    ~ItemSelector() override;

    // Puts a fresh filter over the model; the previous filter goes.
    void setModel(QAbstractItemModel *model);
    ItemFiltModel *filterModel() const { return static_cast<ItemFiltModel *>(FilteredListDialog::filterModel()); }

    QModelIndex chosenIndex() const { return selectedIndex(); }
    QString chosenText() const { return selectedText(); }

private:
    Ui::ItemSelector *m_form;
};
