#include "database/numericsortproxymodel.h"

NumericSortProxyModel::NumericSortProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool NumericSortProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    bool leftIsNumber = false;
    bool rightIsNumber = false;
    const double a = left.data(sortRole()).toString().toDouble(&leftIsNumber);
    const double b = right.data(sortRole()).toString().toDouble(&rightIsNumber);
    if (leftIsNumber && rightIsNumber)
        return a < b;
    return QSortFilterProxyModel::lessThan(left, right);
}
