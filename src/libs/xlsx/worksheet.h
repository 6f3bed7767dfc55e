#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstring>
#include <map>
#include <vector>

class QXmlStreamReader;

namespace QXlsx {

class SharedStrings;

// One worksheet part: the cell values read from it, the cells written since,
// and the patched part in which only the written cells differ.
class Worksheet
{
public:
    struct Cell {
        enum Kind : quint8 { Empty, Number, SharedString, Text, Boolean };
        Kind kind = Empty;
        bool boolean = false;
        int sharedIndex = -1;
        double number = 0.0;
        QString text;
        // The <v> text of a written number, kept in the cell.
        char valueText[32] = {};
        quint8 valueTextSize = 0;
        void setValueText(const char *text, int size)
        {
            valueTextSize = quint8(qBound(0, size, int(sizeof valueText)));
            std::memcpy(valueText, text, valueTextSize);
        }
    };

    enum class Selection { Keep, Select, Unselect };

    // Moves only: the row written last is remembered by its address.
    Worksheet() = default;
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;
    Worksheet(Worksheet &&) = default;
    Worksheet &operator=(Worksheet &&) = default;

    // Reads the cell values; false when the part is not a readable worksheet.
    bool parse(const QByteArray &xml);

    QVariant read(int row, int column, const SharedStrings &strings) const;
    Cell::Kind kindAt(int row, int column) const;
    void write(int row, int column, const Cell &cell);
    bool isModified() const { return !m_writtenRows.empty(); }

    // The part with the written cells merged in and the tab selection applied;
    // empty when the part cannot be patched. formulaReplaced tells whether a
    // written cell replaced one with a formula.
    QByteArray patched(const QByteArray &xml, Selection selection, bool *formulaReplaced = nullptr) const;

    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 16) | quint32(column); }

private:
    struct WrittenCell {
        int column;
        Cell cell;
    };
    using WrittenRow = std::vector<WrittenCell>; // in column order
    class WrittenCursor;

    const Cell *writtenAt(int row, int column) const;
    void storeParsedCell(int row, int column, const Cell &cell);
    // Reads sheetData without the XML reader when it can; the reader stands on
    // its start tag. False leaves the cells empty for the reader to read.
    bool scanSheetData(const QByteArray &xml, QXmlStreamReader &reader, const QVector<QByteArray> &prefixes);

    QHash<quint64, Cell> m_cells;
    // Cells written, row by row: one node a row, cells of a row side by side.
    std::map<int, WrittenRow> m_writtenRows;
    WrittenRow *m_lastWrittenRow = nullptr; // the row written last, and its number
    int m_lastWrittenRowNumber = 0;
    int m_writtenCellCount = 0;
};

} // namespace QXlsx
