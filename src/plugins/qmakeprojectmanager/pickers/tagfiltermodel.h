#pragma once

#include <QSortFilterProxyModel>

// The pickers' filter: a row passes when the text of its column 0 matches the filter
// expression anywhere (QRegExp; an invalid one matches nothing), or when one of its
// children passes. Only columns 0 and 1 are shown.
class TagFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TagFilterModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
};

// The contact and coil picker's filter: the same rules (its dialog makes it case-sensitive).
class CCFilterModel : public TagFilterModel
{
    Q_OBJECT
public:
    using TagFilterModel::TagFilterModel;
};
