/*
 * Reads the cells of a worksheet part, keeps written cells beside them, and merges the written
 * ones back into the XML. parse() fills m_cells, through the byte scanner where that succeeds and
 * the stream reader otherwise, both ending in cellOf() and storeParsedCell(). write() collects
 * cells in m_writtenRows, sorted by row and column, and read() and kindAt() look there before
 * m_cells. patched() reads the XML again and walks the written cells in step with its rows, so
 * bytes it has no reason to change are carried over. It depends on that sort order.
 */
#include "xlsx/worksheet.h"

#include "xlsx/cellreference.h"
#include "xlsx/sharedstrings.h"
#include "xlsx/sheetdatascanner.h"
#include "xlsx/xmlpatcher.h"
#include "xlsx/xmltext.h"

#include <QVector>

#include <algorithm>
#include <QXmlStreamReader>

namespace QXlsx {

namespace {

// The cell a <c> element holds: its type attribute, its <v> text and its inline string.
Worksheet::Cell cellOf(const QStringRef &type, const QString *value, const QString *inlineText)
{
    // Shared by both readers, so a cell means the same whichever one read it. A null pointer
    // stands for a missing element, which differs from an empty text. Whatever cannot be read,
    // such as a number cell holding abc, leaves the cell as it was constructed.
    Worksheet::Cell cell;
    if (type == QLatin1String("inlineStr")) {
        if (inlineText) {
            cell.kind = Worksheet::Cell::Text;
            cell.text = *inlineText;
        }
        return cell;
    }
    if (!value)
        return cell;
    bool ok = false;
    if (type.isEmpty() || type == QLatin1String("n")) {
        const double number = QStringRef(value).trimmed().toDouble(&ok);
        if (ok) {
            cell.kind = Worksheet::Cell::Number;
            cell.number = number;
        }
    } else if (type == QLatin1String("s")) {
        // The index is not compared with the size of the string table, which is not at hand here;
        // read() does that check.
        const int index = QStringRef(value).trimmed().toInt(&ok);
        if (ok && index >= 0) {
            cell.kind = Worksheet::Cell::SharedString;
            cell.sharedIndex = index;
        }
    } else if (type == QLatin1String("b")) {
        cell.kind = Worksheet::Cell::Boolean;
        const QString v = value->trimmed();
        cell.boolean = v == QLatin1String("1") || v == QLatin1String("true");
    } else {
        // "str" (formula text), "e" (error) and "d" (ISO date) read as their text.
        cell.kind = Worksheet::Cell::Text;
        cell.text = XmlText::decodeEscapes(*value);
    }
    return cell;
}

// Value of a <c> element the reader stands on; the reader ends on its end tag.
Worksheet::Cell readCell(QXmlStreamReader &reader, const QStringRef &type)
{
    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Children are consumed with their end tags below, so the first end tag seen here is that
        // of the cell itself.
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("v")) {
            // Usually one run of text; take it without building the element text.
            int pieces = 0;
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType t = reader.readNext();
                if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference) {
                    // The first piece replaces what an earlier value element left and later pieces
                    // are added to it. An empty value element has no pieces and keeps the earlier
                    // text, as the scanner does.
                    if (pieces++ == 0)
                        value = reader.text().toString();
                    else
                        value += reader.text();
                } else if (t == QXmlStreamReader::StartElement) {
                    reader.skipCurrentElement();
                } else if (t == QXmlStreamReader::EndElement) {
                    break;
                }
            }
            hasValue = true;
        } else if (reader.name() == QLatin1String("is")) {
            inlineText = SharedStrings::readItem(reader);
            hasInline = true;
        } else {
            reader.skipCurrentElement();
        }
    }
    return cellOf(type, hasValue ? &value : nullptr, hasInline ? &inlineText : nullptr);
}

QByteArray qualified(const QByteArray &prefix, const char *name)
{
    return prefix + name;
}

// A start tag rebuilt from the reader's current element, without the named
// attributes and with extra attributes appended.
QByteArray rebuildStartTag(const QXmlStreamReader &reader, const QStringList &drop, const QByteArray &extra, bool selfClosing)
{
    // Namespace declarations are not part of attributes() and are copied on their own, or prefixed
    // names inside the element would become undeclared. The reader hands out unescaped values, so
    // they are escaped again on the way out.
    QByteArray tag = '<' + reader.qualifiedName().toUtf8();
    for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
        tag += ns.prefix().isEmpty() ? QByteArray(" xmlns=\"") : " xmlns:" + ns.prefix().toUtf8() + "=\"";
        XmlText::appendEscaped(tag, ns.namespaceUri(), true);
        tag += '"';
    }
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        if (drop.contains(a.qualifiedName().toString()))
            continue;
        tag += ' ' + a.qualifiedName().toUtf8() + "=\"";
        XmlText::appendEscaped(tag, a.value(), true);
        tag += '"';
    }
    tag += extra;
    tag += selfClosing ? "/>" : ">";
    return tag;
}

// XML booleans may be written either way. A missing attribute gives an empty value and counts as
// false.
bool isTrue(const QStringRef &value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// Style of a range of columns, both ends included. The style stays the attribute's text, as it is
// only copied into new cells.
struct ColumnStyle {
    int first;
    int last;
    QByteArray style;
};

// A cell of the row being rewritten, given as byte offsets into the patcher's source, with both
// ends exclusive. For a self-closing cell, end equals tagEnd. A column of -1 marks a reference
// that could not be read; such a cell is copied but never matched with a written one.
struct OriginalCell {
    qint64 start;
    qint64 end;
    qint64 tagEnd; // end of the start tag
    int column;
    bool hasReference;
    bool hasFormula;
    QByteArray style;
};

// Smallest rectangle around the added cells. Rows and columns count from 1, so top == 0 means that
// nothing was added yet. Adding row 3, column 2 and then row 1, column 5 gives rows 1 to 3 and
// columns 2 to 5.
struct Bounds {
    int top = 0, left = 0, bottom = 0, right = 0;
    void add(int row, int column)
    {
        if (top == 0) {
            top = bottom = row;
            left = right = column;
            return;
        }
        top = qMin(top, row);
        bottom = qMax(bottom, row);
        left = qMin(left, column);
        right = qMax(right, column);
    }
};

} // namespace

void Worksheet::storeParsedCell(int row, int column, const Cell &cell)
{
    // Cells without a value are not stored, so a position missing from m_cells and an empty cell
    // look the same to read() and kindAt().
    if (CellReference::isValid(row, column) && cell.kind != Cell::Empty) {
        // A cell given twice counts once, the first time (the one a patch replaces).
        Cell &slot = m_cells[key(row, column)];
        if (slot.kind == Cell::Empty)
            slot = cell;
    }
}

bool Worksheet::scanSheetData(const QByteArray &xml, QXmlStreamReader &reader, const QVector<QByteArray> &prefixes)
{
    // The scanner reads UTF-8 bytes; positions are mapped from the reader's.
    const QStringRef encoding = reader.documentEncoding();
    // The two byte order marks are those of UTF-16. A part that names no encoding is taken as
    // UTF-8, the XML default.
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF")
        || (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0))
        return false;
    XmlPatcher positions(xml);
    // A self-closing element has no content to scan and no end tag to find, so the caller's loop
    // deals with it.
    const qint64 tagEnd = positions.tagEnd(reader);
    if (tagEnd < 2 || xml.at(int(tagEnd - 2)) == '/')
        return false;
    SheetDataScanner scanner(xml, prefixes);
    const bool scanned = scanner.scan(tagEnd, reader.qualifiedName().toUtf8(),
                                      [this](const SheetDataScanner::CellText &cell) {
                                          storeParsedCell(cell.row, cell.column, cellOf(cell.type, cell.value, cell.inlineText));
                                      });
    // The scanner may have delivered cells before it gave up. They have to go, because
    // storeParsedCell() keeps the first value and the stream reader is about to deliver the same
    // cells again.
    if (!scanned)
        m_cells.clear();
    return scanned;
}

bool Worksheet::parse(const QByteArray &xml)
{
    m_cells.clear();
    // Reserves one entry per 40 bytes of XML to avoid repeated rehashing: 4,000,000 bytes reserve
    // 100,000 entries. The cap of 4,194,304 entries limits the memory claimed up front for very
    // large parts.
    m_cells.reserve(qMin(xml.size() / 40, 4 * 1024 * 1024));
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool sawRoot = false;
    bool inSheetData = false;
    int currentRow = 0;
    int currentColumn = 0;
    QVector<QByteArray> prefixes; // declared around sheetData
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token == QXmlStreamReader::EndElement) {
            // Other elements at this depth are skipped whole, so the end tag met here can only be
            // that of sheetData.
            if (depth == 2 && inSheetData)
                return true; // nothing after the cells is needed
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringRef name = reader.name();
        if (depth == 1) {
            if (name != QLatin1String("worksheet"))
                return false;
            sawRoot = true;
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                prefixes.append(ns.prefix().toUtf8());
        } else if (depth == 2) {
            if (name == QLatin1String("sheetData")) {
                inSheetData = true;
                for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                    prefixes.append(ns.prefix().toUtf8());
                // On success the reader still stands at the start of sheetData, and the rest of
                // the part is not read. On failure the reader has not moved, and the loop goes on
                // into the rows as if nothing had been tried.
                if (scanSheetData(xml, reader, prefixes))
                    return true;
            } else {
                // Skipping consumes the end tag, so the depth has to be taken back by hand here
                // and at the other skips.
                reader.skipCurrentElement(), --depth;
            }
        } else if (depth == 3 && inSheetData && name == QLatin1String("row")) {
            const QStringRef r = reader.attributes().value(QLatin1String("r"));
            bool ok = true;
            // A row without a number follows the last readable one. An unreadable or out-of-range
            // number drops the row with its cells and leaves the counter unchanged.
            const int row = r.isEmpty() ? currentRow + 1 : r.toInt(&ok);
            if (!ok || row < 1 || row > CellReference::maxRow) {
                reader.skipCurrentElement(), --depth;
                continue;
            }
            currentRow = row;
            currentColumn = 0;
        } else if (depth == 4 && inSheetData && name == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringRef r = attributes.value(QLatin1String("r"));
            int row = currentRow;
            int column = currentColumn + 1;
            if (!r.isEmpty() && !CellReference::parse(r, &row, &column)) {
                reader.skipCurrentElement(), --depth;
                continue;
            }
            // Set from the reference when there is one, so that a following cell without a
            // reference lands right beside it.
            currentColumn = column;
            const Cell cell = readCell(reader, attributes.value(QLatin1String("t")));
            --depth; // readCell consumed the end tag
            // An error inside the cell leaves its value incomplete; the check after the loop then
            // clears the cells and reports failure.
            if (reader.hasError())
                break;
            storeParsedCell(row, column, cell);
        } else {
            reader.skipCurrentElement(), --depth;
        }
    }
    // A worksheet without sheetData still counts as read, with no cells. On an error no partial
    // content remains.
    if (reader.hasError() || !sawRoot) {
        m_cells.clear();
        return false;
    }
    return true;
}

QVariant Worksheet::read(int row, int column, const SharedStrings &strings) const
{
    if (!CellReference::isValid(row, column))
        return QVariant();
    const quint64 k = key(row, column);
    // A written cell hides the parsed one even when it is empty; this is how a cleared cell reads
    // as an invalid variant while m_cells still holds its old value.
    const Cell *cell = writtenAt(row, column);
    if (!cell) {
        const auto it = m_cells.constFind(k);
        if (it == m_cells.constEnd())
            return QVariant();
        cell = &it.value();
    }
    switch (cell->kind) {
    case Cell::Number:
        return cell->number;
    case Cell::SharedString:
        // The index comes from the file and may lie past the end of the table; it then reads as no
        // value.
        if (cell->sharedIndex < strings.size())
            return strings.at(cell->sharedIndex);
        return QVariant();
    case Cell::Text:
        return cell->text;
    case Cell::Boolean:
        return cell->boolean;
    case Cell::Empty:
        break;
    }
    return QVariant();
}

Worksheet::Cell::Kind Worksheet::kindAt(int row, int column) const
{
    // Same precedence as in read(): a written cell decides, even with the kind Empty.
    if (const Cell *written = writtenAt(row, column))
        return written->kind;
    const quint64 k = key(row, column);
    const auto it = m_cells.constFind(k);
    return it == m_cells.constEnd() ? Cell::Empty : it.value().kind;
}

const Worksheet::Cell *Worksheet::writtenAt(int row, int column) const
{
    // Reuses the row that write() touched last, which spares the map lookup when reads stay near
    // the latest write.
    const WrittenRow *found = m_lastWrittenRow && m_lastWrittenRowNumber == row ? m_lastWrittenRow : nullptr;
    if (!found) {
        const auto rowIt = m_writtenRows.find(row);
        if (rowIt == m_writtenRows.end())
            return nullptr;
        found = &rowIt->second;
    }
    const WrittenRow &cells = *found;
    // Columns in a row ascend, so one comparison with the last cell settles reads to the right of
    // the written part without a search.
    if (!cells.empty() && cells.back().column < column)
        return nullptr;
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const WrittenCell &c, int col) { return c.column < col; });
    // lower_bound() gives the first cell at or after the column, which may be a later one, hence
    // the second comparison. The pointer leads into the row's storage and should not be kept
    // across a write().
    return it != cells.cend() && it->column == column ? &it->cell : nullptr;
}

void Worksheet::write(int row, int column, const Cell &cell)
{
    if (!m_lastWrittenRow || m_lastWrittenRowNumber != row) {
        // The cached pointer survives the creation of other rows, because inserting into a
        // std::map does not move its existing elements.
        m_lastWrittenRow = &m_writtenRows[row];
        m_lastWrittenRowNumber = row;
    }
    WrittenRow &cells = *m_lastWrittenRow;
    // Filling a row from left to right takes this path and needs no search. It also keeps the
    // order that writtenAt() and the cursor depend on: strictly ascending columns, each at most
    // once.
    if (cells.empty() || cells.back().column < column) {
        cells.push_back({column, cell});
        ++m_writtenCellCount;
        return;
    }
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const WrittenCell &c, int col) { return c.column < col; });
    // Writing a position again replaces its cell and leaves the count alone, so m_writtenCellCount
    // is the number of distinct positions. With columns 1 and 3 present, a write to column 2 finds
    // column 3 and inserts before it.
    if (it != cells.end() && it->column == column) {
        it->cell = cell;
    } else {
        cells.insert(it, {column, cell});
        ++m_writtenCellCount;
    }
}

// Walks the written cells in row and column order.
class Worksheet::WrittenCursor
{
public:
    // Holds iterators into the map, so the rows must not be changed while the cursor is in use.
    explicit WrittenCursor(const std::map<int, WrittenRow> &rows)
        : m_row(rows.cbegin()), m_end(rows.cend())
    {
        skipEmptyRows();
    }
    bool atEnd() const { return m_row == m_end; }
    bool inRow(int row) const { return !atEnd() && m_row->first == row; }
    // This and the next two accessors need a current cell; check atEnd() or inRow() first.
    int row() const { return m_row->first; }
    int column() const { return m_row->second[m_index].column; }
    const Cell &cell() const { return m_row->second[m_index].cell; }
    void next()
    {
        if (++m_index == m_row->second.size()) {
            ++m_row;
            m_index = 0;
            skipEmptyRows();
        }
    }

private:
    void skipEmptyRows()
    {
        // Keeps the rule that the cursor is either at the end or on an existing cell. Without it,
        // a row that holds no cells would be indexed out of range.
        while (m_row != m_end && m_row->second.empty())
            ++m_row;
    }

    std::map<int, WrittenRow>::const_iterator m_row;
    std::map<int, WrittenRow>::const_iterator m_end;
    std::size_t m_index = 0;
};

namespace {

// Takes string literals by reference to an array, so their lengths are known at compile time. The
// sizes include the terminating zero, hence the - 1.
template <int OpenSize, int NameSize>
void appendTag(QByteArray &out, const char (&open)[OpenSize], const QByteArray &prefix, const char (&name)[NameSize])
{
    out.append(open, OpenSize - 1);
    out.append(prefix);
    out.append(name, NameSize - 1);
}

void appendWrittenCell(QByteArray &out, const QByteArray &prefix, int row, int column, const Worksheet::Cell &cell,
                       const QByteArray &style)
{
    // An empty cell is worth writing only for its style. Without one nothing is emitted, which is
    // how a cleared cell leaves the sheet.
    if (cell.kind == Worksheet::Cell::Empty && style.isEmpty())
        return;
    appendTag(out, "<", prefix, "c r=\"");
    CellReference::append(out, row, column);
    out += '"';
    if (!style.isEmpty()) {
        out += " s=\"";
        out += style;
        out += '"';
    }
    switch (cell.kind) {
    // A cleared cell with a style stays as an element without a value and so keeps its formatting.
    case Worksheet::Cell::Empty:
        out += "/>";
        return;
    case Worksheet::Cell::SharedString:
        appendTag(out, " t=\"s\"><", prefix, "v>");
        XmlText::appendInteger(out, cell.sharedIndex);
        break;
    case Worksheet::Cell::Boolean:
        appendTag(out, " t=\"b\"><", prefix, "v>");
        out += cell.boolean ? '1' : '0';
        break;
    case Worksheet::Cell::Text:
        appendTag(out, " t=\"inlineStr\"><", prefix, "is>");
        appendTag(out, "<", prefix, "t>");
        XmlText::appendEscaped(out, cell.text);
        appendTag(out, "</", prefix, "t>");
        appendTag(out, "</", prefix, "is>");
        appendTag(out, "</", prefix, "c>");
        return;
    case Worksheet::Cell::Number:
        appendTag(out, "><", prefix, "v>");
        // Writes the text stored with the cell, not the number field, so whoever builds a number
        // cell for writing has to fill valueText and valueTextSize.
        out.append(cell.valueText, cell.valueTextSize);
        break;
    }
    // Reached by shared strings, booleans and numbers, which opened a value element above; the
    // other kinds have returned already.
    appendTag(out, "</", prefix, "v>");
    appendTag(out, "</", prefix, "c>");
}

} // namespace

QByteArray Worksheet::patched(const QByteArray &xml, Selection selection, bool *formulaReplaced) const
{
    if (formulaReplaced)
        *formulaReplaced = false;
    // Edits are recorded against offsets in the patcher's source, so bytes are copied from that
    // array too and offsets found earlier remain usable after an edit is recorded.
    XmlPatcher patcher(xml);
    QXmlStreamReader reader(xml);
    const QByteArray &source = patcher.source();

    QByteArray prefix;
    int depth = 0;
    bool sawRoot = false;
    qint64 rootTagEnd = -1;
    // Places for a missing sheetViews or sheetData: the start of the first child that has to come
    // after it in the fixed order of worksheet elements. -1 means that no such child was seen.
    qint64 sheetViewsAt = -1;
    qint64 sheetDataAt = -1;
    bool sawSheetViews = false;
    bool sawSheetData = false;
    bool inSheetViews = false, inCols = false, inSheetData = false, sheetViewDone = false;
    qint64 dimensionStart = -1, dimensionEnd = -1;
    bool inDimension = false;
    qint64 sheetDataStart = -1, sheetDataTagEnd = -1;
    bool sheetDataSelfClosing = false;
    QVector<ColumnStyle> columnStyles;
    Bounds bounds;

    WrittenCursor written(m_writtenRows);

    auto columnStyle = [&](int column) -> QByteArray {
        // The first range that covers the column wins; an empty result means no style. Ranges are
        // complete by the time cells need them, since cols stands before sheetData.
        for (const ColumnStyle &cs : columnStyles) {
            if (column >= cs.first && column <= cs.last)
                return cs.style;
        }
        return QByteArray();
    };
    // New rows (not in the part) for every written row below limit.
    auto takeNewRows = [&](int limit) -> QByteArray {
        QByteArray out;
        out.reserve(m_writtenCellCount * 40);
        // Advances the shared cursor, so each written row is taken once. Rows of the part are
        // expected in ascending order: with written rows 2 and 5 and part rows 1 and 4, row 2 goes
        // in before row 4, and row 5 follows at the end of sheetData.
        while (!written.atEnd() && written.row() < limit) {
            const int row = written.row();
            const int rowStart = out.size();
            appendTag(out, "<", prefix, "row r=\"");
            XmlText::appendInteger(out, row);
            out += "\">";
            const int cellsStart = out.size();
            for (; written.inRow(row); written.next()) {
                const int column = written.column();
                appendWrittenCell(out, prefix, row, column, written.cell(), columnStyle(column));
            }
            if (out.size() == cellsStart) {
                out.truncate(rowStart); // only cleared cells: no row
                continue;
            }
            appendTag(out, "</", prefix, "row>");
        }
        return out;
    };

    // The row being read.
    int currentRow = 0;
    int currentColumn = 0;
    bool rowPatched = false;
    bool rowSkipped = false;
    qint64 rowStart = -1;
    QByteArray rowStartTag;
    QByteArray rowStyle;
    QByteArray rowQualifiedName;
    QVector<OriginalCell> rowCells;
    int cellDepth = 0;
    OriginalCell cell{};

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return QByteArray();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (cellDepth > 0) {
                // Only a direct child of the cell counts as its formula. Everything else inside a
                // cell is passed over, as its bytes are either copied whole or replaced whole.
                if (depth == cellDepth + 1 && reader.name() == QLatin1String("f"))
                    cell.hasFormula = true;
                continue; // inside a cell
            }
            const QStringRef name = reader.name();
            if (depth == 1) {
                if (name != QLatin1String("worksheet"))
                    return QByteArray();
                sawRoot = true;
                // New elements take the root's prefix, so they end up in the same namespace as the
                // existing ones.
                if (!reader.prefix().isEmpty())
                    prefix = reader.prefix().toUtf8() + ':';
                rootTagEnd = patcher.tagEnd(reader);
                if (rootTagEnd < 0)
                    return QByteArray();
                continue;
            }
            if (depth == 2) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                const qint64 start = patcher.tagStart(end);
                // Only sheetPr and dimension may stand before sheetViews; sheetDataAt below also
                // passes over sheetViews, sheetFormatPr and cols.
                if (sheetViewsAt < 0 && name != QLatin1String("sheetPr") && name != QLatin1String("dimension"))
                    sheetViewsAt = start;
                if (sheetDataAt < 0 && name != QLatin1String("sheetPr") && name != QLatin1String("dimension")
                    && name != QLatin1String("sheetViews") && name != QLatin1String("sheetFormatPr")
                    && name != QLatin1String("cols"))
                    sheetDataAt = start;
                if (name == QLatin1String("dimension") && dimensionStart < 0) {
                    dimensionStart = start;
                    inDimension = true;
                } else if (name == QLatin1String("sheetViews")) {
                    sawSheetViews = inSheetViews = true;
                } else if (name == QLatin1String("cols")) {
                    inCols = true;
                } else if (name == QLatin1String("sheetData") && !sawSheetData) {
                    sawSheetData = inSheetData = true;
                    sheetDataStart = start;
                    sheetDataTagEnd = end;
                    sheetDataSelfClosing = source.at(int(end - 2)) == '/';
                }
                continue;
            }
            // Only the first view is looked at, and its tag is rewritten just when its selection
            // differs from the wanted one. Deselecting drops the attribute, for which false is the
            // default.
            if (depth == 3 && inSheetViews && name == QLatin1String("sheetView") && !sheetViewDone) {
                sheetViewDone = true;
                const bool selected = isTrue(reader.attributes().value(QLatin1String("tabSelected")));
                const bool wanted = selection == Selection::Select;
                if (selection != Selection::Keep && selected != wanted) {
                    const qint64 end = patcher.tagEnd(reader);
                    if (end < 0)
                        return QByteArray();
                    const bool selfClosing = source.at(int(end - 2)) == '/';
                    patcher.replace(patcher.tagStart(end), end,
                                    rebuildStartTag(reader, {QStringLiteral("tabSelected")},
                                                    wanted ? QByteArray(" tabSelected=\"1\"") : QByteArray(), selfClosing));
                }
                continue;
            }
            if (depth == 3 && inCols && name == QLatin1String("col")) {
                const QXmlStreamAttributes a = reader.attributes();
                const QStringRef style = a.value(QLatin1String("style"));
                // Style 0 is the default format, so such a range is left out and new cells in it
                // get no style attribute.
                if (!style.isEmpty() && style != QLatin1String("0"))
                    columnStyles.append({a.value(QLatin1String("min")).toInt(), a.value(QLatin1String("max")).toInt(),
                                         style.toUtf8()});
                continue;
            }
            if (depth == 3 && inSheetData && name == QLatin1String("row")) {
                const QXmlStreamAttributes a = reader.attributes();
                const QStringRef r = a.value(QLatin1String("r"));
                bool ok = true;
                const int row = r.isEmpty() ? currentRow + 1 : r.toInt(&ok);
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                rowStart = patcher.tagStart(end);
                // A row whose number cannot be used is passed over: nothing is inserted for it,
                // its cells are not examined, and its bytes stay as they are.
                rowSkipped = !ok || row < 1 || row > CellReference::maxRow;
                rowPatched = false;
                if (rowSkipped)
                    continue;
                currentRow = row;
                currentColumn = 0;
                // Has to come before the inRow() test: it moves the cursor past all smaller rows,
                // so that the cursor stands on this row if the row has written cells.
                const QByteArray inserted = takeNewRows(row);
                if (!inserted.isEmpty())
                    patcher.insert(rowStart, inserted);
                if (written.inRow(row)) {
                    rowPatched = true;
                    rowCells.clear();
                    // Kept as a copy, since the end tag is written after the reader has moved on.
                    // spans is dropped from the start tag because added cells may lie outside the
                    // range it gives, and the attribute is optional.
                    rowQualifiedName = reader.qualifiedName().toUtf8();
                    // An empty reference goes and the row's number takes its place.
                    rowStartTag = r.isEmpty() ? rebuildStartTag(reader, {QStringLiteral("spans"), QStringLiteral("r")},
                                                                " r=\"" + QByteArray::number(row) + '"', false)
                                              : rebuildStartTag(reader, {QStringLiteral("spans")}, QByteArray(), false);
                    rowStyle.clear();
                    // The style of a row applies to its cells only when customFormat is set.
                    if (isTrue(a.value(QLatin1String("customFormat"))))
                        rowStyle = a.value(QLatin1String("s")).toUtf8();
                    if (rowStyle == "0")
                        rowStyle.clear();
                } else if (r.isEmpty()) {
                    // Rows inserted before it must not move it.
                    patcher.setAttribute(rowStart, "r", QByteArray::number(row));
                }
                continue;
            }
            if (depth == 4 && inSheetData && !rowSkipped && name == QLatin1String("c")) {
                const QXmlStreamAttributes a = reader.attributes();
                const QStringRef r = a.value(QLatin1String("r"));
                int row = currentRow;
                int column = currentColumn + 1;
                const bool valid = r.isEmpty() || CellReference::parse(r, &row, &column);
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                cell = OriginalCell();
                cell.start = patcher.tagStart(end);
                cell.end = end;
                cell.tagEnd = end;
                // The column counter moves on readable references only, the same way parse()
                // counts, so both agree on where a cell without a reference stands.
                cell.column = valid ? column : -1;
                cell.hasReference = !r.isEmpty();
                cell.style = a.value(QLatin1String("s")).toUtf8();
                if (valid) {
                    currentColumn = column;
                    // Counts the cells already in the part, with or without a value, for the
                    // dimension written at the end.
                    bounds.add(row, column);
                }
                cellDepth = depth;
                continue;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (cellDepth > 0) {
                if (depth == cellDepth) {
                    cellDepth = 0;
                    if (rowPatched) {
                        // Now past the end tag. For a self-closing cell the reader reports an end
                        // as well, and the offset stays equal to tagEnd. Rows that are not
                        // rewritten need no list of their cells.
                        cell.end = patcher.tagEnd(reader);
                        if (cell.end < 0)
                            return QByteArray();
                        rowCells.append(cell);
                    }
                }
                --depth;
                continue;
            }
            if (depth == 3 && inSheetData && rowPatched) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                // The row is built anew by merging two ordered lists, its old cells and the
                // written ones. With old columns 1 and 4 and written columns 2 and 4, the result
                // is old 1, new 2, new 4.
                QByteArray out = rowStartTag;
                const int row = currentRow;
                // The cell must be appended before the cursor advances, as it is read through the
                // cursor.
                auto emitWritten = [&](int column, const QByteArray &style) {
                    appendWrittenCell(out, prefix, row, column, written.cell(), style);
                    written.next();
                };
                // A cell that did not exist takes the row's style and falls back to that of its
                // column.
                auto newCellStyle = [&](int column) { return rowStyle.isEmpty() ? columnStyle(column) : rowStyle; };
                for (const OriginalCell &oc : rowCells) {
                    // The test for a positive column keeps a cell with an unreadable reference
                    // from steering the merge; it is copied where it stands.
                    while (written.inRow(row) && oc.column > 0 && written.column() < oc.column) {
                        const int column = written.column();
                        emitWritten(column, newCellStyle(column));
                    }
                    // The replacement keeps the old cell's own style, even when that is none. The
                    // cursor then moves on, so a second old cell with the same column is copied
                    // unchanged.
                    if (written.inRow(row) && written.column() == oc.column) {
                        if (oc.hasFormula && formulaReplaced)
                            *formulaReplaced = true;
                        emitWritten(oc.column, oc.style);
                        continue;
                    }
                    // A cell without a reference is placed by its neighbours, and those may
                    // change. If cells 1 and 2 of row 3 have none and the first is cleared, the
                    // second would slide into A3; it is given the reference B3 instead.
                    if (!oc.hasReference && oc.column > 0) {
                        QByteArray reference;
                        CellReference::append(reference, row, oc.column);
                        out += XmlPatcher::withAttribute(source.mid(int(oc.start), int(oc.tagEnd - oc.start)), "r", reference);
                        out.append(source.constData() + oc.tagEnd, int(oc.end - oc.tagEnd));
                    } else {
                        out.append(source.constData() + oc.start, int(oc.end - oc.start));
                    }
                }
                // What remains of the row lies to the right of its last old cell.
                while (written.inRow(row)) {
                    const int column = written.column();
                    emitWritten(column, newCellStyle(column));
                }
                // Written even for a row that was self-closing, since its start tag was rebuilt as
                // an open one.
                out += "</" + rowQualifiedName + '>';
                patcher.replace(rowStart, end, out);
                rowPatched = false;
            } else if (depth == 2) {
                if (inDimension) {
                    dimensionEnd = patcher.tagEnd(reader);
                    if (dimensionEnd < 0)
                        return QByteArray();
                    inDimension = false;
                } else if (inSheetData) {
                    const qint64 end = patcher.tagEnd(reader);
                    if (end < 0)
                        return QByteArray();
                    // The limit lies one past the last row, so this takes all rows still waiting.
                    const QByteArray rows = takeNewRows(CellReference::maxRow + 1);
                    // A self-closing sheetData can hold nothing, so it is replaced as a whole, and
                    // only when there are rows to put in.
                    if (sheetDataSelfClosing) {
                        if (!rows.isEmpty()) {
                            const QByteArray qn = reader.qualifiedName().toUtf8();
                            patcher.replace(sheetDataStart, sheetDataTagEnd, '<' + qn + '>' + rows + "</" + qn + '>');
                        }
                    } else if (!rows.isEmpty()) {
                        patcher.insert(patcher.tagStart(end), rows);
                    }
                    inSheetData = false;
                }
                inSheetViews = inCols = false;
            } else if (depth == 1) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                const qint64 rootEndStart = patcher.tagStart(end);
                QByteArray views;
                // A missing sheetViews matters only when the sheet is to be selected; without the
                // element it counts as not selected already.
                if (!sawSheetViews && selection == Selection::Select)
                    views = '<' + prefix + "sheetViews><" + prefix + "sheetView tabSelected=\"1\" workbookViewId=\"0\"/></"
                        + prefix + "sheetViews>";
                QByteArray data;
                // sheetData is added even when no rows are left to write, because a worksheet
                // requires the element.
                if (!sawSheetData)
                    data = '<' + prefix + "sheetData>" + takeNewRows(CellReference::maxRow + 1) + "</" + prefix + "sheetData>";
                // Start and end tag finishing at the same offset means that the root is
                // self-closing. Its last two characters, the slash and the bracket, are cut off
                // before the content is added.
                if (end == rootTagEnd) {
                    // <worksheet/> becomes <worksheet>...</worksheet>
                    QByteArray open = source.mid(int(rootEndStart), int(end - rootEndStart));
                    open.chop(2);
                    patcher.replace(rootEndStart, end, open + '>' + views + data + "</" + reader.qualifiedName().toUtf8() + '>');
                } else {
                    if (!views.isEmpty())
                        patcher.insert(sheetViewsAt >= 0 ? sheetViewsAt : rootEndStart, views);
                    if (!data.isEmpty())
                        patcher.insert(sheetDataAt >= 0 ? sheetDataAt : rootEndStart, data);
                }
            }
            --depth;
        }
    }
    if (reader.hasError() || !sawRoot)
        return QByteArray();

    // The dimension stands before the cells but depends on all of them, so it is replaced only
    // after the whole part was read. Without written cells it stays as it was.
    if (dimensionStart >= 0 && dimensionEnd > dimensionStart && !m_writtenRows.empty()) {
        for (const auto &row : m_writtenRows) {
            for (const WrittenCell &w : row.second) {
                // Cleared cells do not extend the range. Cells of the part were added while
                // reading, so with old cells from B2 to C4 and a value written to E7 the range
                // becomes B2:E7.
                if (w.cell.kind != Cell::Empty)
                    bounds.add(row.first, w.column);
            }
        }
        QByteArray ref;
        if (bounds.top == 0) {
            ref = "A1";
        } else {
            CellReference::append(ref, bounds.top, bounds.left);
            // A range of one cell is written as a single reference, without the colon.
            if (bounds.top != bounds.bottom || bounds.left != bounds.right) {
                ref += ':';
                CellReference::append(ref, bounds.bottom, bounds.right);
            }
        }
        patcher.replace(dimensionStart, dimensionEnd, qualified('<' + prefix, "dimension ref=\"") + ref + "\"/>");
    }
    // With no edits the input comes back as it was given, so an empty result means failure for any
    // part that was not empty.
    return patcher.hasEdits() ? patcher.result() : xml;
}

} // namespace QXlsx
