#pragma once

#include "pickers/filteredlistdialog.h"

class QStandardItemModel;

namespace Ui {
class TagSelector;
}

// "Select Line Label": the entries of a model, narrowed as the user types (letter case
// ignored); a double click picks one.
class TagSelector : public FilteredListDialog
{
    Q_OBJECT
public:
    explicit TagSelector(QWidget *parent = nullptr);
    ~TagSelector() override;

    void setModel(QStandardItemModel *model);

private:
    Ui::TagSelector *m_form;
};
