/*
 * Filters a tree by the text in column 0 and lets through only the first two columns. A row with
 * children is judged by them alone, recursively: it stays if some descendant leaf matches, even
 * when its own text does not.
 */
#include "database/itemfiltmodel.h"

ItemFiltModel::ItemFiltModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool ItemFiltModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (sourceModel()->hasChildren(index)) {
        const int children = sourceModel()->rowCount(index);
        for (int child = 0; child < children; ++child)
            if (filterAcceptsRow(child, index))
                return true;
        return false;
    }
    return sourceModel()->data(index, Qt::DisplayRole).toString().contains(filterRegExp());
}

bool ItemFiltModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return sourceColumn == 0 || sourceColumn == 1;
}
