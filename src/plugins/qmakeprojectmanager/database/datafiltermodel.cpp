/*
 * Accepts a source row when column 1 holds the chosen parent id, preferring the stored number to
 * the displayed text.
 */
#include "database/datafiltermodel.h"

#include "database/paneltabledata.h"

DataFilterModel::DataFilterModel(QObject *parent)
    : NumericSortProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool DataFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex cell = sourceModel()->index(sourceRow, 1, sourceParent);
    // Table models keep the number beside the padded text ("007").
    const QVariant number = sourceModel()->data(cell, PanelTableData::NumberRole);
    if (number.isValid())
        return number.toLongLong() == m_parentId;
    // Without a stored number the text is converted, so "007" matches parent 7.
    return sourceModel()->data(cell, Qt::DisplayRole).toString().toInt() == m_parentId;
}
