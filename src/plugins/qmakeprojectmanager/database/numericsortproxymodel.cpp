/*
 * Orders two cells by value if both texts convert to a double, and by text otherwise.
 */
#include "database/numericsortproxymodel.h"

NumericSortProxyModel::NumericSortProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool NumericSortProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString a = left.data(sortRole()).toString();
    const QString b = right.data(sortRole()).toString();
    bool leftIsNumber = false;
    bool rightIsNumber = false;
    // An empty text does not convert, so a pair with an empty cell is compared as text. As numbers
    // 3 comes before 20; as text it would come after.
    const double x = a.toDouble(&leftIsNumber);
    const double y = b.toDouble(&rightIsNumber);
    if (leftIsNumber && rightIsNumber)
        return x < y;
    // Texts compare as the proxy's own string ordering would.
    return isSortLocaleAware() ? QString::localeAwareCompare(a, b) < 0 : QString::compare(a, b, sortCaseSensitivity()) < 0;
}
