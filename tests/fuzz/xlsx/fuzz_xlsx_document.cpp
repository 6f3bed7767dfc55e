// Fuzzes opening, reading, writing and saving workbooks. The first byte picks
// what the rest is: 0 a whole package, 1 the XML of its only worksheet, 2 the
// XML of its shared strings (read by a sheet that refers to strings 0 to 7).
// A value written and saved must read back the same from the saved package.
#include "xlsx/documentprivate.h"
#include "xlsx/zipwriter.h"

#include <QVariant>

#include <cstdint>
#include <cstdlib>

using namespace QXlsx;

namespace {

// Builds the smallest workbook around the two parts, which go in as raw bytes, not escaped or
// checked. The parts are tied together by relationships: _rels/.rels leads to xl/workbook.xml,
// whose sheet names rId1, and workbook.xml.rels resolves that to worksheets/sheet1.xml, relative
// to xl. A renamed part or id has to change at both ends.
QByteArray package(const QByteArray &sheet, const QByteArray &strings)
{
    ZipWriter writer;
    writer.addData(QStringLiteral("[Content_Types].xml"),
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    writer.addData(QStringLiteral("_rels/.rels"),
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                   "</Relationships>");
    writer.addData(QStringLiteral("xl/workbook.xml"),
                   "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    writer.addData(QStringLiteral("xl/_rels/workbook.xml.rels"),
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                   "</Relationships>");
    writer.addData(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    writer.addData(QStringLiteral("xl/sharedStrings.xml"), strings);
    QByteArray out;
    writer.finish(&out);
    return out;
}

// In a cell with t="s" the value is an index into the shared strings: A1 to D1 use 0 to 3, A2 to
// D2 use 4 to 7. With a fuzzed table of two strings, the cells from C1 on point past its end.
const char stringSheet[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
    "<c r=\"D1\" t=\"s\"><v>3</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>4</v></c><c r=\"B2\" t=\"s\"><v>5</v></c>"
    "<c r=\"C2\" t=\"s\"><v>6</v></c><c r=\"D2\" t=\"s\"><v>7</v></c></row></sheetData></worksheet>";

// Holds no strings, so any shared string index in a fuzzed worksheet is out of range.
const char emptyStrings[] = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";

} // namespace

// libFuzzer calls this once before the first input, so the limit of 8 MiB per entry holds for
// every run.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ZipPackage::setMaxEntrySize(8 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no byte to choose by, and size - 1 would wrap around.
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QByteArray bytes;
    // The remainder gives every first byte a meaning: 3 picks a whole package again, 4 a
    // worksheet, 5 the shared strings.
    switch (data[0] % 3) {
    case 0: bytes = rest; break;
    case 1: bytes = package(rest, emptyStrings); break;
    default: bytes = package(stringSheet, rest); break;
    }

    DocumentPrivate doc;
    if (!doc.load(bytes))
        return 0;
    for (int i = 0; i < int(doc.sheets.size()); ++i) {
        // A sheet that does not parse is passed over, and the others are still read.
        if (!doc.ensureParsed(i))
            continue;
        for (int r = 1; r <= 8; ++r) {
            // Rows and columns count from 1, so this reads A1 to H8, which covers all cells of
            // stringSheet. The text is dropped; only the conversion is exercised.
            for (int c = 1; c <= 8; ++c)
                doc.sheets[std::size_t(i)].cells.read(r, c, doc.strings).toString();
        }
    }
    // The last sheet takes the edits. The same index is used on the reloaded workbook, so saving
    // must keep the order of the sheets.
    doc.current = int(doc.sheets.size()) - 1;
    if (!doc.ensureParsed(doc.current))
        return 0;
    Worksheet &sheet = doc.sheets[std::size_t(doc.current)].cells;
    Worksheet::Cell text;
    text.kind = Worksheet::Cell::SharedString;
    // The cell stores only the index that add returns. The characters <, & and > have to be
    // escaped in the saved XML and come back unchanged.
    text.sharedIndex = doc.strings.add(QStringLiteral("fuzz <&> text"));
    // Row 2, column 3 is C2, which in stringSheet already refers to string 6, so there the write
    // replaces a cell.
    sheet.write(2, 3, text);
    Worksheet::Cell number;
    number.kind = Worksheet::Cell::Number;
    number.number = 42;
    number.setValueText("42", 2);
    sheet.write(7, 1, number);

    QByteArray saved;
    // A refused save ends the run quietly, but bytes that were saved must load again.
    if (!doc.save(&saved))
        return 0;
    DocumentPrivate again;
    if (!again.load(saved) || !again.ensureParsed(doc.current))
        abort();
    const Worksheet &back = again.sheets[std::size_t(doc.current)].cells;
    if (back.read(2, 3, again.strings) != QVariant(QStringLiteral("fuzz <&> text"))
        || back.read(7, 1, again.strings) != QVariant(42.0))
        abort();
    return 0;
}
