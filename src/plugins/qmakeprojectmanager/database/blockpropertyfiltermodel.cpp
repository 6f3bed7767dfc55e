/*
 * Keeps the rows whose displayed text in the search column matches the filter expression anywhere;
 * an empty expression keeps every row.
 */
#include "database/blockpropertyfiltermodel.h"

BlockPropertyFilterModel::BlockPropertyFilterModel(QObject *parent)
    : NumericSortProxyModel(parent)
{
}

bool BlockPropertyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex cell = sourceModel()->index(sourceRow, m_searchColumn, sourceParent);
    return sourceModel()->data(cell, Qt::DisplayRole).toString().contains(filterRegExp());
}

// The search narrows rows only.
bool BlockPropertyFilterModel::filterAcceptsColumn(int, const QModelIndex &) const
{
    return true;
}
