/*
 * Reads panel cells as numbers or text and controls how the models are filled. Long fills process
 * events between rows, so other code can run in the middle of one; a counter makes that visible,
 * and reloadModels keeps a second reload from starting inside the first.
 */
#include "database/paneltabledata.h"

#include <QCoreApplication>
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

void PanelTableData::appendFilledRow(QStandardItemModel *model, const QList<QStandardItem *> &items)
{
    model->appendRow(items);
    // Thousands of rows: the window stays alive. Panels refuse edits while it does.
    if (model->rowCount() % RowsPerYield == 0) {
        ++m_yielding;
        QCoreApplication::processEvents();
        --m_yielding;
    }
}

void PanelTableData::reloadModels(const std::function<void()> &fill)
{
    if (m_reloading) {
        // However many requests arrive during a fill, they lead to one more pass.
        m_reloadAgain = true;
        return;
    }
    m_reloading = true;
    do {
        // Reset before the fill, so that a request made during it is kept.
        m_reloadAgain = false;
        fill();
    } while (m_reloadAgain);
    m_reloading = false;
}
