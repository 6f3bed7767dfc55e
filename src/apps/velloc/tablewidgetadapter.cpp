/*
 * Gives row-and-column access to a QTableWidget, whose cells hold no item until one is set.
 * Writers create a missing item and hand it to the table, which then owns it; readers take a
 * missing one as empty text or -1. The state lives in the table itself, including a device index
 * kept beside the text of column 0.
 */
#include "tablewidgetadapter.h"

#include <QTableWidget>

namespace {
// A role apart from the display text, so rewriting the cell's text leaves the device index in
// place.
const int DeviceRole = Qt::UserRole + 1;
}

TableWidgetAdapter::TableWidgetAdapter(QTableWidget *table, const QString &colour)
    : m_table(table)
{
    m_table->setStyleSheet(QStringLiteral("QHeaderView::section { color:white; background-color:%1; }").arg(colour));
}

void TableWidgetAdapter::setColumnCount(int count)
{
    m_table->setColumnCount(count);
}

void TableWidgetAdapter::setHeaderText(int column, const QString &text)
{
    QTableWidgetItem *header = m_table->horizontalHeaderItem(column);
    if (!header) {
        header = new QTableWidgetItem;
        m_table->setHorizontalHeaderItem(column, header);
    }
    header->setText(text);
}

int TableWidgetAdapter::rowCount() const
{
    return m_table->rowCount();
}

int TableWidgetAdapter::addRow()
{
    m_table->setRowCount(m_table->rowCount() + 1);
    // This is the count after growing, so the new row's index is one less: an empty table returns
    // 1 for row 0.
    return m_table->rowCount();
}

QString TableWidgetAdapter::cellText(int row, int column) const
{
    const QTableWidgetItem *item = m_table->item(row, column);
    return item ? item->text() : QString();
}

void TableWidgetAdapter::setCellText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, column, item);
    }
    item->setText(text);
    m_table->setCurrentItem(item);
}

void TableWidgetAdapter::selectRow(int row)
{
    // If column 0 has no item, the current item stays as it was.
    if (QTableWidgetItem *item = m_table->item(row, 0))
        m_table->setCurrentItem(item);
}

int TableWidgetAdapter::findRow(int column, const QString &text) const
{
    // Only the column's own cells count; the search stays linear, in row order.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, column);
        if (item && item->text() == text)
            return row;
    }
    return -1;
}

void TableWidgetAdapter::setRowDevice(int row, int device)
{
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, 0, item);
    }
    item->setData(DeviceRole, device);
}

int TableWidgetAdapter::rowDevice(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, 0);
    const QVariant device = item ? item->data(DeviceRole) : QVariant();
    // An unset role gives an invalid QVariant, which toInt() would turn into 0, the same as device
    // 0.
    return device.isValid() ? device.toInt() : -1;
}
