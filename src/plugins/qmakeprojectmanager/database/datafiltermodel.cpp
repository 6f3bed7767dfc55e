#include "database/datafiltermodel.h"

#include "database/modeltableset.h"

DataFilterModel::DataFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool DataFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex cell = sourceModel()->index(sourceRow, 1, sourceParent);
    // Table models keep the number beside the padded text ("007").
    const QVariant number = sourceModel()->data(cell, ModelTableSet::NumberRole);
    if (number.isValid())
        return number.toLongLong() == m_parentId;
    return sourceModel()->data(cell, Qt::DisplayRole).toString().toInt() == m_parentId;
}
