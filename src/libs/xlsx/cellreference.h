#pragma once

#include <QByteArray>
#include <QStringRef>

namespace QXlsx {

// A1-style cell references within the limits of the xlsx format.
class CellReference
{
public:
    static constexpr int maxRow = 1048576;
    static constexpr int maxColumn = 16384;

    static bool isValid(int row, int column)
    {
        return row >= 1 && row <= maxRow && column >= 1 && column <= maxColumn;
    }

    // "B12" -> row 12, column 2; false for anything that is not a reference in range.
    static bool parse(const QStringRef &text, int *row, int *column);
    // Column letters only ("AB" -> 28); false when not letters or out of range.
    static bool parseColumn(const QStringRef &text, int *column);
    static QByteArray toByteArray(int row, int column);
    static void append(QByteArray &out, int row, int column);
};

} // namespace QXlsx
