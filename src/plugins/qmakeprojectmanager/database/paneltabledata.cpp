#include "database/paneltabledata.h"

#include <QStandardItemModel>

qint64 PanelTableData::cell(int kind, int row, int column) const
{
    const QStandardItem *item = model(kind)->item(row, column);
    if (!item)
        return 0;
    const QVariant number = item->data(NumberRole);
    return number.isValid() ? number.toLongLong() : cellNumber(item->text());
}

QString PanelTableData::cellText(int kind, int row, int column) const
{
    const QStandardItem *item = model(kind)->item(row, column);
    return item ? item->text() : QString();
}

double PanelTableData::cellReal(int kind, int row, int column) const
{
    const QStandardItem *item = model(kind)->item(row, column);
    if (!item)
        return 0;
    const QVariant exact = item->data(ExactValueRole);
    return exact.isValid() ? exact.toDouble() : item->text().toDouble();
}
