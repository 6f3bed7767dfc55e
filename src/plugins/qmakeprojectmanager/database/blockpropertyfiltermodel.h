/*
 * Declares a sortable filter that searches one selectable column.
 */
#pragma once

#include "database/numericsortproxymodel.h"

// Text search over one column of the Block Properties table.
class BlockPropertyFilterModel : public NumericSortProxyModel
{
    Q_OBJECT
public:
    explicit BlockPropertyFilterModel(QObject *parent = nullptr);

    // Only stores the column: rows are not checked again until the filter is next applied, so set
    // it before the search text.
    void setSearchColumn(int column) { m_searchColumn = column; }
    int searchColumn() const { return m_searchColumn; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    int m_searchColumn = 3;
};
