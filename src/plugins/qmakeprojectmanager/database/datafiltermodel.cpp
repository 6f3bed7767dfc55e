#include "database/datafiltermodel.h"

DataFilterModel::DataFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool DataFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex cell = sourceModel()->index(sourceRow, 1, sourceParent);
    return sourceModel()->data(cell, Qt::DisplayRole).toString().toInt() == m_parentId;
}
