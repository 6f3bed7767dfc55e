#pragma once

#include <QString>

class QTableWidget;

// Reads and writes one of the browser's tables by row and column; cells without an
// item read as empty and are made when written. Owns nothing.
class TableWidgetAdapter
{
public:
    // Styles the header: white text on the named colour.
    TableWidgetAdapter(QTableWidget *table, const QString &colour);

    QTableWidget *table() const { return m_table; }
    void setColumnCount(int count);
    void setHeaderText(int column, const QString &text);
    int rowCount() const;
    // Appends an empty row; returns the new row count.
    int addRow();
    QString cellText(int row, int column) const;
    // Also makes the cell the table's current item.
    void setCellText(int row, int column, const QString &text);
    // Makes column 0 of the row the current item.
    void selectRow(int row);
    // The row of the first item of the column whose text equals the text exactly; -1.
    int findRow(int column, const QString &text) const;
    // The device the row was collected from (an index the window keeps), held by its
    // first cell so that it goes with the row; -1 when none was given.
    void setRowDevice(int row, int device);
    int rowDevice(int row) const;

private:
    QTableWidget *m_table;
};
