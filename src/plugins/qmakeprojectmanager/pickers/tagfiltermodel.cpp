/*
 * Decides which rows and columns of a source model the pickers show. A row with children is judged
 * by them alone, recursively, and its own text is not tested.
 */
#include "pickers/tagfiltermodel.h"

TagFilterModel::TagFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool TagFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (sourceModel()->hasChildren(index)) {
        const int children = sourceModel()->rowCount(index);
        for (int child = 0; child < children; ++child)
            if (filterAcceptsRow(child, index))
                return true;
        return false;
    }
    const QRegExp expression = filterRegExp();
    // A half-typed expression such as "(" is invalid, so the list stays empty until it is
    // completed.
    if (!expression.isValid())
        return false;
    return sourceModel()->data(index, Qt::DisplayRole).toString().contains(expression);
}

bool TagFilterModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return sourceColumn == 0 || sourceColumn == 1;
}
