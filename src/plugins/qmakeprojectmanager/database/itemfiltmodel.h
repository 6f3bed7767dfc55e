#pragma once

#include <QSortFilterProxyModel>

// The line-label picker's filter: a row passes when its text (column 0) matches the
// filter expression anywhere, or when one of its children passes.
class ItemFiltModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ItemFiltModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
};
