#pragma once

#include <QAbstractItemModel>

// Calls `changed` whenever the model's rows, data or layout change: for caches of
// what the model shows (views may sort it, panels may edit and remove rows).
template <typename Callback>
void watchModelChanges(QAbstractItemModel *model, QObject *context, Callback changed)
{
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, changed);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, changed);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, context, changed);
    QObject::connect(model, &QAbstractItemModel::dataChanged, context, changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, context, changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, context, changed);
}
