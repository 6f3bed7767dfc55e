#pragma once

#include <QSortFilterProxyModel>

// Sorts cells that both read as numbers by their value (3, 20, 100), others by text;
// the cell texts stay as they are.
class NumericSortProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit NumericSortProxyModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
