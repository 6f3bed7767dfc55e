#pragma once

#include "database/numericsortproxymodel.h"

// Shows the child rows of one parent: the rows whose column 1 holds the parent's id.
// The owner re-applies an empty filter text after changing the id. Numbers sort as
// numbers.
class DataFilterModel : public NumericSortProxyModel
{
    Q_OBJECT
public:
    explicit DataFilterModel(QObject *parent = nullptr);

    void setParentId(int id) { m_parentId = id; }
    int parentId() const { return m_parentId; }
    // Applies the filter again (after the parent id changed).
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_parentId = -1; // no parent chosen yet: no rows
};
