/*
 * Drives QXlsx::Document through loading, cell writes and saving, then checks the saved workbook
 * in up to three ways: with a second Document, as raw part bytes through ZipPackage, and with
 * openpyxl in a Python process. Source workbooks come from a Python script, from a Qt resource, or
 * from part lists built in memory and zipped with ZipWriter. initTestCase has to choose the
 * interpreter before a helper runs Python. The test functions share one temporary directory, and
 * the entry size limit of ZipPackage is static, so cleanup resets it after each function.
 */
#include "xlsx/document.h"
#include "xlsx/zippackage.h"
#include "xlsx/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Joined into XML by +, which needs a QByteArray on its left: two plain character pointers cannot
// be added.
const char mainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

using Parts = QVector<QPair<QString, QByteArray>>;

// The smallest package around one worksheet part.
Parts minimalParts(const QByteArray &sheetXml)
{
    // Tests patch these parts by position, so the order is fixed: 0 content types, 1 package
    // relationships, 2 workbook, 3 workbook relationships, 4 the sheet. The workbook part uses the
    // prefix x, so text replacements in it must look for tags such as </x:sheets>. There is no
    // shared string part; tests that need one append it and its relationship.
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<x:sheets><x:sheet name=\"Only\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
}

// The argument is everything between the worksheet tags, so the caller supplies the sheetData
// element itself and may put siblings such as dimension or pageMargins around it, or leave it out.
QByteArray sheetWith(const QByteArray &sheetData)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + mainNs + "\">" + sheetData
        + "</worksheet>";
}

QByteArray zipOf(const Parts &parts)
{
    // Parts go in by list order, and partNamesDifferingInCase compares the entry names of a saved
    // file against that order.
    QXlsx::ZipWriter writer;
    for (const auto &part : parts)
        writer.addData(part.first, part.second);
    QByteArray bytes;
    writer.finish(&bytes);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure. The file is closed when it goes out of scope, so the bytes
    // are on disk for the Document the caller opens next.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, while an unreadable package or an absent part
// gives the text <missing>. In a readable package an empty part can thus be told from one that is
// not there.
QByteArray entry(const QString &xlsxPath, const QString &name)
{
    QFile file(xlsxPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QXlsx::ZipPackage package;
    QByteArray data;
    if (!package.open(file.readAll()) || !package.read(name, &data))
        return QByteArray("<missing>");
    return data;
}

QStringList entryNames(const QString &xlsxPath)
{
    QFile file(xlsxPath);
    QXlsx::ZipPackage package;
    // Failure gives an empty list, the same as a package without entries, so a caller should
    // compare against names it expects to find.
    if (!file.open(QIODevice::ReadOnly) || !package.open(file.readAll()))
        return QStringList();
    return package.entryNames();
}

// Cell references of a worksheet part in document order.
QStringList cellOrder(const QByteArray &sheetXml, QList<int> *rows)
{
    // Matches local names, so prefixed and unprefixed sheets are read alike. Row numbers are
    // appended to the caller's list without clearing it; a row without a reference, or with one
    // that is no number, counts as 0.
    QStringList refs;
    QXmlStreamReader reader(sheetXml);
    // atEnd() also turns true after an XML error, so malformed input ends the loop with the
    // references found so far.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("row"))
            rows->append(reader.attributes().value(QLatin1String("r")).toInt());
        else if (reader.name() == QLatin1String("c"))
            refs.append(reader.attributes().value(QLatin1String("r")).toString());
    }
    return refs;
}

// The part without the byte range of its cells and its dimension.
QByteArray withoutCells(QByteArray xml)
{
    // The argument is a copy, so the caller's bytes stay whole. The 12 added below is the length
    // of the closing tag, which is cut as well. A self-closed sheetData has no closing tag: end is
    // then -1 and the element stays in.
    const int start = xml.indexOf("<sheetData");
    const int end = xml.indexOf("</sheetData>");
    if (start >= 0 && end > start)
        xml.remove(start, end + 12 - start);
    // Searched for only after the cells are gone, since that removal may shift offsets. For
    // <dimension ref="A1"/> the "/>" lies 19 bytes after dim, so 19 + 2 = 21 bytes go, the whole
    // element.
    const int dim = xml.indexOf("<dimension");
    if (dim >= 0)
        xml.remove(dim, xml.indexOf("/>", dim) + 2 - dim);
    return xml;
}

} // namespace

// Qt Test runs each private slot as a test function, apart from the special names such as
// initTestCase, cleanup and those ending in _data. Helpers therefore sit in the plain private
// section; moved among the slots, one without parameters would be run as a test.
class tst_XlsxDocument : public QObject
{
    Q_OBJECT

private:
    bool python(const QStringList &arguments, QByteArray *output = nullptr);
    QJsonObject openpyxlRead(const QString &path);
    QString makeWorkbook(const QString &kind);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Removed with its contents when the test object is destroyed. File names are shared between
    // test functions, so a name reused in two of them means the later one overwrites the earlier
    // file.
    QTemporaryDir m_dir;
    // Set in initTestCase, which Qt Test calls before the other slots; python() cannot start
    // anything until then.
    QString m_python;

private slots:
    void initTestCase();
    void cleanup();

    void readsOpenpyxlWorkbook_data();
    void readsOpenpyxlWorkbook();
    void sheetSelection();
    void roundTrip_data();
    void roundTrip();
    void templatePatchingKeepsUntouchedParts();
    void activeSheetFollowsLastSelection();
    void activeSheetWithoutViews();
    void writesKeepRowAndColumnOrder();
    void overwriteAndClear();
    void sharedStringsReused();
    void resourcePathAsSource();
    void missingFileGivesNewWorkbook();
    void prefixedNamespacesAndImpliedPositions();
    void unusualSheetShapes_data();
    void unusualSheetShapes();
    void emptyReferencesGetTheirPosition_data();
    void emptyReferencesGetTheirPosition();
    void cellsReadAsTheXmlReaderReadsThem_data();
    void cellsReadAsTheXmlReaderReadsThem();
    void calculationChain_data();
    void calculationChain();
    void partNamesDifferingInCase();
    void badInput_data();
    void badInput();
    void entrySizeCap();
    void saveAsFailures();
};

// Runs the interpreter and blocks until it ends, for at most 60 seconds. It returns false when the
// process does not start, runs too long, crashes or exits with a non-zero code, and the output
// argument is then left alone.
bool tst_XlsxDocument::python(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(LF_TEST_DATA_DIR));
    process.start(m_python, arguments);
    // The order matters: exit status and exit code mean something only once the process has
    // finished, and the exit code only after a normal exit. waitForFinished also returns false for
    // a process that never started.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "python failed:" << arguments << process.readAllStandardError();
        return false;
    }
    // Callers that only need a file produced, like makeWorkbook, pass no buffer.
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// The script prints JSON on standard output. A failed run gives an empty object, in which each
// lookup yields an undefined value instead of an error. A check that a cell is absent therefore
// proves something only beside one that finds a cell, as roundTrip does with A1.
QJsonObject tst_XlsxDocument::openpyxlRead(const QString &xlsx)
{
    QByteArray json;
    if (!python({QStringLiteral(LF_TEST_DATA_DIR "/read_workbook.py"), xlsx}, &json))
        return QJsonObject();
    return QJsonDocument::fromJson(json).object();
}

// Each kind is generated once and the file is then reused by later tests in the same run. Tests
// must therefore save under another name than the kind, or the next user of that kind would start
// from changed contents. A failed script gives an empty path.
QString tst_XlsxDocument::makeWorkbook(const QString &kind)
{
    const QString out = path(kind + QStringLiteral(".xlsx"));
    if (!QFile::exists(out) && !python({QStringLiteral(LF_TEST_DATA_DIR "/make_workbook.py"), kind, out}))
        return QString();
    return out;
}

void tst_XlsxDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Falls back to a search through PATH only when the fixed location does not exist.
    m_python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    QProcess probe;
    // A failed import makes Python exit with a non-zero code, so the exit code alone tells whether
    // the module is there.
    probe.start(m_python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    const bool haveOpenpyxl = probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
                              && probe.exitCode() == 0;
    // The package list installs it: a missing reader is a broken set-up, not a pass.
    QVERIFY2(haveOpenpyxl, "python3-openpyxl (in scripts/packages.txt) is needed for this test");
}

// Qt Test calls this after each test function and data row, also after a failed one. A failing
// QVERIFY leaves its function at once, so the reset at the end of entrySizeCap would be skipped
// and its 16 kB limit would stay in force for the tests that follow.
void tst_XlsxDocument::cleanup()
{
    QXlsx::ZipPackage::setMaxEntrySize(256ll * 1024 * 1024);
}

void tst_XlsxDocument::readsOpenpyxlWorkbook_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The column type is QVariant, so each value below is wrapped explicitly: Qt Test checks that
    // the type streamed in matches the declared column type.
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("inline text") << 1 << 1 << QVariant(QStringLiteral("#Alias"));
    QTest::newRow("apostrophe and %1") << 1 << 2 << QVariant(QStringLiteral("it's %1"));
    QTest::newRow("non-ASCII") << 1 << 3 << QVariant(QString::fromUtf8("Grüße 日本"));
    QTest::newRow("integer as double") << 2 << 1 << QVariant(12.0);
    QTest::newRow("double") << 2 << 2 << QVariant(3.25);
    QTest::newRow("negative") << 2 << 3 << QVariant(-7.0);
    QTest::newRow("true") << 2 << 4 << QVariant(true);
    QTest::newRow("false") << 2 << 5 << QVariant(false);
    // A date comes back as its plain serial number, a double; turning it into a date is left to
    // the caller.
    QTest::newRow("date as serial number") << 2 << 6 << QVariant(45351.0);
    // An invalid QVariant stands for no value. The rows from here on also ask for positions
    // outside the sheet, which must give the same answer as an empty cell.
    QTest::newRow("empty row") << 3 << 1 << QVariant();
    QTest::newRow("after empty rows") << 5 << 1 << QVariant(QStringLiteral("after empty rows"));
    QTest::newRow("rich text runs, no phonetic run") << 6 << 1 << QVariant(QStringLiteral("Bold and plain"));
    // The part stores _x0041_, the spreadsheet escape for the character with hexadecimal code 41,
    // so the text reads as "shared A text".
    QTest::newRow("shared string with escape") << 6 << 2 << QVariant(QStringLiteral("shared A text"));
    QTest::newRow("formula result") << 6 << 3 << QVariant(QStringLiteral("cached & text"));
    QTest::newRow("beyond the cells") << 100 << 100 << QVariant();
    QTest::newRow("row 0") << 0 << 1 << QVariant();
    QTest::newRow("column 0") << 1 << 0 << QVariant();
    // A sheet has 16384 columns (the last is XFD) and 1048576 rows, so these two rows ask for
    // exactly one past each limit.
    QTest::newRow("past the last column") << 1 << 16385 << QVariant();
    QTest::newRow("past the last row") << 1048577 << 1 << QVariant();
}

void tst_XlsxDocument::readsOpenpyxlWorkbook()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, expected);

    QXlsx::Document doc(makeWorkbook(QStringLiteral("values")));
    QVERIFY(doc.isLoadPackage());
    const QVariant value = doc.read(row, column);
    // Validity and type are compared on their own because QVariant's == converts between numeric
    // types: an int 12 would pass as equal to the double 12.0 that is expected.
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
    }
}

void tst_XlsxDocument::sheetSelection()
{
    QXlsx::Document doc(makeWorkbook(QStringLiteral("values")));
    QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("Values"), QStringLiteral("Second")}));
    QCOMPARE(doc.currentSheetName(), QStringLiteral("Values"));
    QVERIFY(doc.selectSheet(QStringLiteral("Second")));
    QCOMPARE(doc.read(3, 2).toString(), QStringLiteral("second sheet"));

    // A missing sheet (names are case-sensitive) leaves the current one.
    QVERIFY(!doc.selectSheet(QStringLiteral("second")));
    // Both failed selections come after a successful one, so a fallback to the first sheet would
    // show here. Reading the cell again proves that the data, not only the name, still belongs to
    // "Second".
    QVERIFY(!doc.selectSheet(QStringLiteral("Nowhere")));
    QCOMPARE(doc.currentSheetName(), QStringLiteral("Second"));
    QCOMPARE(doc.read(3, 2).toString(), QStringLiteral("second sheet"));
}

void tst_XlsxDocument::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    // What Document reads back differs from what was written in type for integers and float, which
    // return as double, and in validity for empty text, which leaves no cell.
    QTest::addColumn<QVariant>("readBack");
    QTest::addColumn<QString>("openpyxl"); // JSON of what openpyxl reads; empty for no cell

    QTest::newRow("apostrophe") << QVariant(QStringLiteral("it's")) << QVariant(QStringLiteral("it's")) << "\"it's\"";
    QTest::newRow("%1") << QVariant(QStringLiteral("%1")) << QVariant(QStringLiteral("%1")) << "\"%1\"";
    QTest::newRow("non-ASCII") << QVariant(QString::fromUtf8("Çığ 日本 😀")) << QVariant(QString::fromUtf8("Çığ 日本 😀"))
                               << QString::fromUtf8("\"Çığ 日本 😀\"");
    QTest::newRow("markup characters") << QVariant(QStringLiteral("a<b>&\"c\"")) << QVariant(QStringLiteral("a<b>&\"c\""))
                                       << "\"a<b>&\\\"c\\\"\"";
    // XML readers may treat outer blanks as insignificant, so they are an easy loss between
    // writing and reading.
    QTest::newRow("outer blanks") << QVariant(QStringLiteral("  x ")) << QVariant(QStringLiteral("  x ")) << "\"  x \"";
    QTest::newRow("line break") << QVariant(QStringLiteral("a\nb")) << QVariant(QStringLiteral("a\nb")) << "\"a\\nb\"";
    // An XML parser turns a literal carriage return into a line feed, so this text survives only
    // if the character is stored as a reference or an escape.
    QTest::newRow("tab and carriage return") << QVariant(QStringLiteral("a\tb\rc")) << QVariant(QStringLiteral("a\tb\rc"))
                                             << "\"a\\tb\\rc\"";
    // The code points take two, three, three and four bytes in UTF-8, with a markup character
    // between each pair, so the escaping has to work next to multi-byte sequences of every length.
    QTest::newRow("two- to four-byte UTF-8 between markup")
        << QVariant(QString::fromUtf8("\u00e9<\u0800>\uffef&\U00010348")) << QVariant(QString::fromUtf8("\u00e9<\u0800>\uffef&\U00010348"))
        << QString::fromUtf8("\"\u00e9<\u0800>\uffef&\U00010348\"");
    // Stored as it stands, this text would be decoded to "A" on reading, as the shared string with
    // an escape is. The writer has to protect it so that it returns literally.
    QTest::newRow("escape look-alike") << QVariant(QStringLiteral("_x0041_")) << QVariant(QStringLiteral("_x0041_"))
                                       << "\"_x0041_\"";
    QTest::newRow("int") << QVariant(12) << QVariant(12.0) << "12";
    QTest::newRow("negative int") << QVariant(-1) << QVariant(-1.0) << "-1";
    QTest::newRow("uint 65535") << QVariant(65535u) << QVariant(65535.0) << "65535";
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, so a detour through a
    // 32-bit integer would show. A double holds it exactly.
    QTest::newRow("qlonglong") << QVariant(qlonglong(4294967296ll)) << QVariant(4294967296.0) << "4294967296";
    QTest::newRow("double") << QVariant(0.1) << QVariant(0.1) << "0.1";
    QTest::newRow("double 12.0") << QVariant(12.0) << QVariant(12.0) << "12";
    QTest::newRow("float") << QVariant(2.5f) << QVariant(2.5) << "2.5";
    QTest::newRow("bool") << QVariant(true) << QVariant(true) << "true";
    // Writing empty text counts as writing nothing: the cell reads as invalid, and openpyxl must
    // not find it.
    QTest::newRow("empty text") << QVariant(QString()) << QVariant() << QString();
    QTest::newRow("invalid") << QVariant() << QVariant() << QString();
}

void tst_XlsxDocument::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);
    QFETCH(QString, openpyxl);

    const QString file = path(QStringLiteral("roundtrip.xlsx"));
    {
        // The path does not exist, so the document starts as a new workbook with the single sheet
        // "Sheet1", the name looked up in openpyxl's output below.
        QXlsx::Document doc(path(QStringLiteral("does-not-exist.xlsx")));
        QVERIFY(doc.write(2, 3, value));
        QVERIFY(doc.write(1, 1, QStringLiteral("neighbour")));
        // A pending write must be visible to read() before anything is saved.
        QCOMPARE(doc.read(2, 3), readBack);
        QVERIFY(doc.saveAs(file));
    }
    QXlsx::Document doc(file);
    QVERIFY(doc.isLoadPackage());
    const QVariant value2 = doc.read(2, 3);
    QCOMPARE(value2.isValid(), readBack.isValid());
    if (readBack.isValid()) {
        // The type is checked as well as the value, since an int in place of a double would
        // compare equal.
        QCOMPARE(value2.userType(), readBack.userType());
        QCOMPARE(value2, readBack);
    }
    QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("neighbour"));
    // Numbers and booleans read as the text the importers see (12, not 12.0).
    if (readBack.type() == QVariant::Double || readBack.type() == QVariant::Bool)
        QCOMPARE(value2.toString(), openpyxl);

    const QJsonObject cells = openpyxlRead(file).value(QStringLiteral("cells")).toObject().value(QStringLiteral("Sheet1")).toObject();
    QCOMPARE(cells.value(QStringLiteral("A1")).toString(), QStringLiteral("neighbour"));
    // Row 2, column 3 is C2. The neighbour found in A1 just before shows that the file was read at
    // all, so the absence of C2 means something.
    if (openpyxl.isEmpty()) {
        QVERIFY(!cells.contains(QStringLiteral("C2")));
    } else {
        // QJsonDocument parses only an object or array at the top level, so the lone value is
        // wrapped: 12 becomes [12], and element 0 is compared.
        const QJsonValue expected = QJsonDocument::fromJson("[" + openpyxl.toUtf8() + "]").array().at(0);
        QCOMPARE(cells.value(QStringLiteral("C2")), expected);
    }
}

void tst_XlsxDocument::templatePatchingKeepsUntouchedParts()
{
    const QString templ = makeWorkbook(QStringLiteral("template"));
    const QString out = path(QStringLiteral("patched.xlsx"));
    {
        QXlsx::Document doc(templ);
        QVERIFY(doc.isLoadPackage());
        QVERIFY(doc.selectSheet(QStringLiteral("DataObjects")));
        for (int r = 0; r < 3; ++r) {
            // Loop index 0 to 2 fills rows 2 to 4 below the header. For r = 2 that gives A4 = 3
            // and F4 = "Pump 2"; for r = 1, C3 ends in Mod1. The checks further down look for
            // these values.
            QVERIFY(doc.write(r + 2, 1, r + 1));
            QVERIFY(doc.write(r + 2, 2, 1));
            QVERIFY(doc.write(r + 2, 3, QStringLiteral("IED1LD0/LLN0$ST$Mod%1").arg(r)));
            QVERIFY(doc.write(r + 2, 6, QStringLiteral("Pump %1").arg(r)));
        }
        // Connections is selected last and so becomes the active sheet. xl/workbook.xml is not
        // among the parts skipped in the comparison below, so this selection must leave it byte
        // for byte as it was.
        QVERIFY(doc.selectSheet(QStringLiteral("Connections")));
        QVERIFY(doc.write(2, 1, 1));
        QVERIFY(doc.write(2, 2, QStringLiteral("IED1")));
        QVERIFY(doc.write(2, 4, QStringLiteral("102")));
        QVERIFY(doc.saveAs(out));
    }

    // Every part the writes do not concern is byte-for-byte the template's.
    const QStringList names = entryNames(templ);
    // Existing entries keep their order, and new ones may only follow them.
    QCOMPARE(entryNames(out).mid(0, names.size()), names);
    for (const QString &name : names) {
        // Four parts may differ: the two written sheets, and the content types and workbook
        // relationships, which have to name the new shared string part.
        if (name == QLatin1String("xl/worksheets/sheet1.xml") || name == QLatin1String("xl/worksheets/sheet2.xml")
            || name == QLatin1String("[Content_Types].xml") || name == QLatin1String("xl/_rels/workbook.xml.rels"))
            continue;
        QVERIFY2(entry(out, name) == entry(templ, name), qPrintable(name));
    }
    // Outside its cells and dimension, a written sheet keeps its bytes (widths, validations, views).
    for (const QString &sheet : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")})
        QCOMPARE(withoutCells(entry(out, sheet)), withoutCells(entry(templ, sheet)));
    // The template had no shared strings: the part is added with its relationship and type.
    QVERIFY(entry(out, QStringLiteral("xl/_rels/workbook.xml.rels")).contains("Target=\"sharedStrings.xml\""));
    QVERIFY(entry(out, QStringLiteral("[Content_Types].xml")).contains("PartName=\"/xl/sharedStrings.xml\""));
    // The used range must grow with the writes. In the second sheet the header reaches column H,
    // where "trig_block" is read back below, and the last written row is 4, hence A1:H4.
    QVERIFY(entry(out, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<dimension ref=\"A1:E2\"/>"));
    QVERIFY(entry(out, QStringLiteral("xl/worksheets/sheet2.xml")).contains("<dimension ref=\"A1:H4\"/>"));

    const QJsonObject book = openpyxlRead(out);
    QCOMPARE(book.value(QStringLiteral("sheets")).toArray(), QJsonArray({QStringLiteral("Connections"), QStringLiteral("DataObjects")}));
    QCOMPARE(book.value(QStringLiteral("active")).toString(), QStringLiteral("Connections"));
    // Defined names, widths and validations are read through openpyxl as well, which shows that
    // they still mean the same and not only that their bytes survived.
    QCOMPARE(book.value(QStringLiteral("names")).toObject().value(QStringLiteral("PortRange")).toString(),
             QStringLiteral("Connections!$D$2:$D$1000"));
    const QJsonObject conn = book.value(QStringLiteral("cells")).toObject().value(QStringLiteral("Connections")).toObject();
    QCOMPARE(conn.value(QStringLiteral("A1")).toString(), QStringLiteral("con_id"));
    QCOMPARE(conn.value(QStringLiteral("A2")).toInt(), 1);
    QCOMPARE(conn.value(QStringLiteral("B2")).toString(), QStringLiteral("IED1"));
    QCOMPARE(conn.value(QStringLiteral("D2")).toString(), QStringLiteral("102"));
    const QJsonObject dobj = book.value(QStringLiteral("cells")).toObject().value(QStringLiteral("DataObjects")).toObject();
    QCOMPARE(dobj.value(QStringLiteral("A4")).toInt(), 3);
    QCOMPARE(dobj.value(QStringLiteral("C3")).toString(), QStringLiteral("IED1LD0/LLN0$ST$Mod1"));
    QCOMPARE(dobj.value(QStringLiteral("F4")).toString(), QStringLiteral("Pump 2"));

    // Written cells keep the template's style: right-aligned row 2, header untouched.
    const QJsonObject styles = book.value(QStringLiteral("styles")).toObject().value(QStringLiteral("Connections")).toObject();
    // A2 and D2 were written with a number and a text; both keep the alignment the template gave
    // them, so a write replaces the value and not the style.
    QCOMPARE(styles.value(QStringLiteral("A2")).toObject().value(QStringLiteral("align")).toString(), QStringLiteral("right"));
    QCOMPARE(styles.value(QStringLiteral("D2")).toObject().value(QStringLiteral("align")).toString(), QStringLiteral("right"));
    QVERIFY(styles.value(QStringLiteral("A1")).toObject().value(QStringLiteral("bold")).toBool());
    QCOMPARE(styles.value(QStringLiteral("A1")).toObject().value(QStringLiteral("size")).toDouble(), 12.0);
    QCOMPARE(book.value(QStringLiteral("widths")).toObject().value(QStringLiteral("Connections")).toObject()
                 .value(QStringLiteral("B")).toDouble(), 19.4);
    QCOMPARE(book.value(QStringLiteral("validations")).toObject().value(QStringLiteral("Connections")).toArray(),
             QJsonArray({QStringLiteral("D2:D1000")}));

    // The layer reads its own output.
    QXlsx::Document back(out);
    QVERIFY(back.selectSheet(QStringLiteral("DataObjects")));
    QCOMPARE(back.read(3, 3).toString(), QStringLiteral("IED1LD0/LLN0$ST$Mod1"));
    QCOMPARE(back.read(1, 8).toString(), QStringLiteral("trig_block"));
}

void tst_XlsxDocument::activeSheetFollowsLastSelection()
{
    const QString templ = makeWorkbook(QStringLiteral("template"));
    const QString out = path(QStringLiteral("active.xlsx"));
    {
        QXlsx::Document doc(templ);
        // No cell is written here, so the selection alone must be enough to change the saved file.
        QVERIFY(doc.selectSheet(QStringLiteral("DataObjects")));
        QVERIFY(doc.saveAs(out));
    }
    QJsonObject book = openpyxlRead(out);
    QCOMPARE(book.value(QStringLiteral("active")).toString(), QStringLiteral("DataObjects"));
    // Exactly one tab may carry the selected flag. If the old sheet kept its flag, spreadsheet
    // programs would open both as a group and apply an edit to each of them.
    QCOMPARE(book.value(QStringLiteral("selected")).toArray(), QJsonArray({QStringLiteral("DataObjects")}));
    QXlsx::Document reopened(out);
    // A loaded document starts on the sheet stored as active, not simply on the first one.
    QCOMPARE(reopened.currentSheetName(), QStringLiteral("DataObjects"));

    // Back to the first sheet: the selection moves again.
    const QString out2 = path(QStringLiteral("active2.xlsx"));
    QVERIFY(reopened.selectSheet(QStringLiteral("Connections")));
    QVERIFY(reopened.saveAs(out2));
    book = openpyxlRead(out2);
    QCOMPARE(book.value(QStringLiteral("active")).toString(), QStringLiteral("Connections"));
    QCOMPARE(book.value(QStringLiteral("selected")).toArray(), QJsonArray({QStringLiteral("Connections")}));
}

void tst_XlsxDocument::activeSheetWithoutViews()
{
    // Neither the workbook nor the sheets have views yet.
    Parts parts = minimalParts(sheetWith("<sheetData/>"));
    // A second sheet must be announced in three places besides its own part: the content types,
    // the sheet list of the workbook and the workbook relationships. rId2 ties the last two
    // together.
    parts[0].second.replace("</Types>", "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/"
                                        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    parts[2].second.replace("</x:sheets>", "<x:sheet name=\"Other\" sheetId=\"2\" r:id=\"rId2\"/></x:sheets>");
    parts[3].second.replace("</Relationships>", "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                                                "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/></Relationships>");
    // The sheet has a dimension and a sheetFormatPr but no views between them. The schema fixes
    // the order of these elements, so the new sheetViews has exactly one valid place.
    parts.append({QStringLiteral("xl/worksheets/sheet2.xml"),
                  sheetWith("<dimension ref=\"A1\"/><sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>")});
    const QString src = path(QStringLiteral("views.xlsx"));
    QVERIFY(writeFile(src, zipOf(parts)));

    QXlsx::Document doc(src);
    QCOMPARE(doc.currentSheetName(), QStringLiteral("Only"));
    QVERIFY(doc.selectSheet(QStringLiteral("Other")));
    const QString out = path(QStringLiteral("views-out.xlsx"));
    QVERIFY(doc.saveAs(out));
    // activeTab counts from zero, so "Other", the second sheet, is 1. The new element takes the
    // prefix x that the workbook part uses and goes before the sheet list, as the schema order
    // asks.
    QVERIFY(entry(out, QStringLiteral("xl/workbook.xml"))
                .contains("<x:bookViews><x:workbookView activeTab=\"1\"/></x:bookViews><x:sheets>"));
    QVERIFY(entry(out, QStringLiteral("xl/worksheets/sheet2.xml"))
                .contains("<dimension ref=\"A1\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                          "<sheetFormatPr"));
    // The first sheet has no view and so no selected flag to take away; its bytes must not change
    // at all.
    QCOMPARE(entry(out, QStringLiteral("xl/worksheets/sheet1.xml")), parts[4].second);
    QCOMPARE(QXlsx::Document(out).currentSheetName(), QStringLiteral("Other"));

    const QJsonObject book = openpyxlRead(out);
    QCOMPARE(book.value(QStringLiteral("active")).toString(), QStringLiteral("Other"));
    QCOMPARE(book.value(QStringLiteral("selected")).toArray(), QJsonArray({QStringLiteral("Other")}));
}

void tst_XlsxDocument::writesKeepRowAndColumnOrder()
{
    const QString src = path(QStringLiteral("order-src.xlsx"));
    // The source leaves gaps to insert into: row 2 holds B and D, row 4 only C, and row 6 is empty
    // but carries style 4. Column 5 has the default style 3. Rows 1, 3 and 5 do not exist.
    QVERIFY(writeFile(src, zipOf(minimalParts(sheetWith(
        "<dimension ref=\"B2:D4\"/><cols><col min=\"5\" max=\"5\" width=\"9\" style=\"3\"/></cols><sheetData>"
        "<row r=\"2\" spans=\"2:4\" ht=\"20\" customHeight=\"1\"><c r=\"B2\" s=\"1\"><v>1</v></c><c r=\"D2\"><v>4</v></c></row>"
        "<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>keep</t></is></c></row>"
        "<row r=\"6\" s=\"4\" customFormat=\"1\"/>"
        "</sheetData>")))));
    const QString out = path(QStringLiteral("order.xlsx"));
    {
        QXlsx::Document doc(src);
        QVERIFY(doc.isLoadPackage());
        // The writes come out of order on purpose of position: new rows go before, between and
        // after existing ones, and cells go before, between and after B2 and D2, so appending
        // alone would not give a sorted sheet.
        QVERIFY(doc.write(5, 1, 50));
        QVERIFY(doc.write(2, 3, 3));
        QVERIFY(doc.write(2, 1, 0));
        QVERIFY(doc.write(1, 2, QStringLiteral("top")));
        QVERIFY(doc.write(3, 5, 35));
        QVERIFY(doc.write(2, 5, 5));
        QVERIFY(doc.write(2, 2, 2)); // replaces B2, keeps its style
        QVERIFY(doc.write(6, 2, 62));
        QVERIFY(doc.saveAs(out));
    }
    const QByteArray xml = entry(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    QList<int> rows;
    // Readers expect rows and cells in ascending order. B1, E3 and A5 form new rows, row 2 is
    // filled to A2 through E2, C4 is untouched, and B6 lands in the row that was empty.
    QCOMPARE(cellOrder(xml, &rows), QStringList({"B1", "A2", "B2", "C2", "D2", "E2", "E3", "C4", "A5", "B6"}));
    QCOMPARE(rows, QList<int>({1, 2, 3, 4, 5, 6}));
    // New cells take the style of their row, else of their column.
    QVERIFY(xml.contains("<c r=\"E2\" s=\"3\"><v>5</v></c>"));
    QVERIFY(xml.contains("<row r=\"3\"><c r=\"E3\" s=\"3\"><v>35</v></c></row>"));
    QVERIFY(xml.contains("<row r=\"6\" s=\"4\" customFormat=\"1\"><c r=\"B6\" s=\"4\"><v>62</v></c></row>"));
    // The row keeps its height but loses spans="2:4", which would be wrong now that the row runs
    // from column 1 to column 5.
    QVERIFY(xml.contains("<row r=\"2\" ht=\"20\" customHeight=\"1\">"));
    QVERIFY(xml.contains("<c r=\"B2\" s=\"1\"><v>2</v></c>"));
    // No write touched row 4, so its bytes stay as they were, inline string included.
    QVERIFY(xml.contains("<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>keep</t></is></c></row>"));
    // The old range B2:D4 widens on every side: row 1 through B1, column A through A2, column E
    // through E2 and row 6 through B6.
    QVERIFY(xml.contains("<dimension ref=\"A1:E6\"/>"));

    QXlsx::Document back(out);
    QCOMPARE(back.read(2, 4), QVariant(4.0));
    QCOMPARE(back.read(4, 3), QVariant(QStringLiteral("keep")));
    QCOMPARE(back.read(1, 2), QVariant(QStringLiteral("top")));
}

void tst_XlsxDocument::overwriteAndClear()
{
    const QString out = path(QStringLiteral("overwrite.xlsx"));
    {
        QXlsx::Document doc(makeWorkbook(QStringLiteral("values")));
        QVERIFY(doc.write(1, 1, QStringLiteral("#Alias"))); // same text as before, now a shared string
        QVERIFY(doc.write(6, 1, 7.5));                       // rich text replaced by a number
        QVERIFY(doc.write(2, 1, QVariant()));                // cleared
        QVERIFY(doc.write(6, 3, QStringLiteral("plain")));   // formula replaced
        // A cleared cell reads as invalid at once, before the save.
        QVERIFY(!doc.read(2, 1).isValid());
        QVERIFY(doc.saveAs(out));
    }
    const QJsonObject cells = openpyxlRead(out).value(QStringLiteral("cells")).toObject().value(QStringLiteral("Values")).toObject();
    QCOMPARE(cells.value(QStringLiteral("A1")).toString(), QStringLiteral("#Alias"));
    QCOMPARE(cells.value(QStringLiteral("A6")).toDouble(), 7.5);
    QVERIFY(!cells.contains(QStringLiteral("A2")));
    QCOMPARE(cells.value(QStringLiteral("C6")).toString(), QStringLiteral("plain"));
    // openpyxl returns the stored escape as it stands, where Document decodes the same cell to
    // "shared A text".
    QCOMPARE(cells.value(QStringLiteral("B6")).toString(), QStringLiteral("shared _x0041_ text"));
    // The shared strings written before stay, rich text included, and new ones follow.
    const QByteArray sst = entry(out, QStringLiteral("xl/sharedStrings.xml"));
    // Cells refer to shared strings by position, so the rich text stays at index 0 although A6 no
    // longer uses it. Removing it would shift the text in B6 to another string.
    QVERIFY(sst.contains("<rPh sb=\"0\" eb=\"1\"><t>PHON</t></rPh></si><si><t>shared _x0041_ text</t></si><si><t>#Alias</t></si>"));
    // count is the number of cells that refer to the table, uniqueCount the number of entries. A1,
    // B6 and C6 refer to it, which makes 3; the rich text, the old text, "#Alias" and "plain" make
    // 4 entries.
    QVERIFY(sst.contains("count=\"3\" uniqueCount=\"4\""));
}

void tst_XlsxDocument::sharedStringsReused()
{
    // A table holding "a" twice: the first is the one reused.
    Parts parts = minimalParts(sheetWith("<sheetData/>"));
    parts[3].second.replace("</Relationships>",
                            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    // The repeated "a" at index 2 has to stay as well, since entries are addressed by position and
    // a cell might refer to it.
    parts.append({QStringLiteral("xl/sharedStrings.xml"),
                  QByteArray("<sst xmlns=\"") + mainNs + "\" uniqueCount=\"3\"><si><t>a</t></si><si><t>b</t></si><si><t>a</t></si></sst>"});
    const QString src = path(QStringLiteral("strings.xlsx"));
    QVERIFY(writeFile(src, zipOf(parts)));
    const QString out = path(QStringLiteral("strings-out.xlsx"));
    {
        QXlsx::Document doc(src);
        QVERIFY(doc.isLoadPackage());
        // Enough texts for the index to grow several times, each written twice.
        for (int i = 0; i < 500; ++i) {
            // The same text goes into columns A and B, so the second write has to find the entry
            // made by the first.
            QVERIFY(doc.write(i + 1, 1, QStringLiteral("text %1").arg(i)));
            QVERIFY(doc.write(i + 1, 2, QStringLiteral("text %1").arg(i)));
        }
        QVERIFY(doc.write(1, 3, QStringLiteral("a")));
        QVERIFY(doc.write(2, 3, QStringLiteral("b")));
        QVERIFY(doc.saveAs(out));
    }
    const QByteArray sheet = entry(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The table starts with three entries, so "text 0" gets index 3 and both A1 and B1 refer to
    // it. "a" resolves to index 0, not to its repetition at 2.
    QVERIFY(sheet.contains("<c r=\"A1\" t=\"s\"><v>3</v></c><c r=\"B1\" t=\"s\"><v>3</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"));
    QVERIFY(sheet.contains("<c r=\"C2\" t=\"s\"><v>1</v></c>"));
    // 3 old entries plus 500 new ones give 503; had each second write added its own entry, it
    // would be 1003.
    QVERIFY(entry(out, QStringLiteral("xl/sharedStrings.xml")).contains("uniqueCount=\"503\""));
    QXlsx::Document back(out);
    for (int i = 0; i < 500; ++i) {
        QCOMPARE(back.read(i + 1, 1).toString(), QStringLiteral("text %1").arg(i));
        QCOMPARE(back.read(i + 1, 2).toString(), QStringLiteral("text %1").arg(i));
    }
}

void tst_XlsxDocument::resourcePathAsSource()
{
    // A path starting with ":/" names a Qt resource compiled into the program. It is read-only, so
    // a result can only be saved to another path.
    QXlsx::Document doc(QStringLiteral(":/xlsxtest/template.xlsx"));
    QVERIFY(doc.isLoadPackage());
    QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("Connections"), QStringLiteral("DataObjects")}));
    QCOMPARE(doc.read(1, 4).toString(), QStringLiteral("port_number"));
    QVERIFY(doc.selectSheet(QStringLiteral("DataObjects")));
    QVERIFY(doc.write(2, 1, 1));
    const QString out = path(QStringLiteral("from-resource.xlsx"));
    QVERIFY(doc.saveAs(out));
    QXlsx::Document back(out);
    QVERIFY(back.selectSheet(QStringLiteral("DataObjects")));
    QCOMPARE(back.read(2, 1), QVariant(1.0));

    // isLoadPackage() reports a missing resource in the same way as a missing file.
    QXlsx::Document missing(QStringLiteral(":/xlsxtest/none.xlsx"));
    QVERIFY(!missing.isLoadPackage());
}

void tst_XlsxDocument::missingFileGivesNewWorkbook()
{
    QXlsx::Document doc(path(QStringLiteral("nothing-here.xlsx")));
    // A missing file is not an error for the document: nothing was loaded, yet it holds an empty
    // sheet and accepts writes. A file that exists but cannot be loaded behaves differently, as
    // badInput shows: no sheets, and writes and saves are refused.
    QVERIFY(!doc.isLoadPackage());
    QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("Sheet1")}));
    QVERIFY(!doc.read(1, 1).isValid());
    QVERIFY(doc.write(1, 1, QStringLiteral("x")));
    const QString out = path(QStringLiteral("new.xlsx"));
    QVERIFY(doc.saveAs(out));
    // Neither opening the missing path nor saving elsewhere may create a file there.
    QVERIFY(!QFile::exists(path(QStringLiteral("nothing-here.xlsx"))));
    QXlsx::Document back(out);
    QVERIFY(back.isLoadPackage());
    QCOMPARE(back.read(1, 1).toString(), QStringLiteral("x"));
}

void tst_XlsxDocument::prefixedNamespacesAndImpliedPositions()
{
    // A prefixed main namespace, rows and cells without references.
    const QByteArray sheet = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:worksheet xmlns:x=\"") + mainNs
        + "\"><x:sheetData><x:row><x:c><x:v>1</x:v></x:c><x:c t=\"inlineStr\"><x:is><x:t>b</x:t></x:is></x:c></x:row>"
          "<x:row><x:c r=\"C2\"><x:v>3</x:v></x:c><x:c><x:v>4</x:v></x:c></x:row></x:sheetData></x:worksheet>";
    const QString src = path(QStringLiteral("prefixed.xlsx"));
    QVERIFY(writeFile(src, zipOf(minimalParts(sheet))));
    QXlsx::Document doc(src);
    QVERIFY(doc.isLoadPackage());
    // Positions follow from order when no reference is given: the first row is 1 and its cells are
    // A1 and B1. In the second row C2 is explicit, so the cell after it is D2.
    QCOMPARE(doc.read(1, 1), QVariant(1.0));
    QCOMPARE(doc.read(1, 2), QVariant(QStringLiteral("b")));
    QCOMPARE(doc.read(2, 3), QVariant(3.0));
    QCOMPARE(doc.read(2, 4), QVariant(4.0));

    QVERIFY(doc.write(1, 3, QStringLiteral("new")));
    // A2 goes in front of C2 in a row without a reference of its own. The cell after C2 has none
    // either and must still read as D2 afterwards.
    QVERIFY(doc.write(2, 1, 9));
    const QString out = path(QStringLiteral("prefixed-out.xlsx"));
    QVERIFY(doc.saveAs(out));
    QXlsx::Document back(out);
    QCOMPARE(back.read(1, 1), QVariant(1.0));
    QCOMPARE(back.read(1, 2), QVariant(QStringLiteral("b")));
    QCOMPARE(back.read(1, 3), QVariant(QStringLiteral("new")));
    QCOMPARE(back.read(2, 1), QVariant(9.0));
    QCOMPARE(back.read(2, 3), QVariant(3.0));
    QCOMPARE(back.read(2, 4), QVariant(4.0));
    const QByteArray xml = entry(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    // New elements have to carry the sheet's own prefix, since without it they would lie outside
    // the main namespace and readers would miss them. The text is the first entry of a new string
    // table, hence index 0.
    QVERIFY(xml.contains("<x:c r=\"C1\" t=\"s\"><x:v>0</x:v></x:c>"));

    const QJsonObject cells = openpyxlRead(out).value(QStringLiteral("cells")).toObject().value(QStringLiteral("Only")).toObject();
    QCOMPARE(cells.value(QStringLiteral("C1")).toString(), QStringLiteral("new"));
    QCOMPARE(cells.value(QStringLiteral("D2")).toInt(), 4);
}

void tst_XlsxDocument::unusualSheetShapes_data()
{
    QTest::addColumn<QByteArray>("sheet");

    // The root element is self-closed, so it has to be opened before cell data can go into it.
    QTest::newRow("empty root") << QByteArray("<worksheet xmlns=\"") + mainNs + "\" />";
    // sheetData is missing and has to be created in front of pageMargins, where the schema puts
    // it.
    QTest::newRow("no cell data") << sheetWith("<sheetFormatPr defaultRowHeight=\"15\"/><pageMargins left=\"1\" right=\"1\" top=\"1\" "
                                               "bottom=\"1\" header=\"0\" footer=\"0\"/>");
    QTest::newRow("empty cell data") << sheetWith("<sheetData/><pageMargins left=\"1\" right=\"1\" top=\"1\" bottom=\"1\" "
                                                  "header=\"0\" footer=\"0\"/>");
    // An empty row comes in two spellings, self-closed and as a tag pair, and the test writes into
    // both: B2 and A3.
    QTest::newRow("empty rows") << sheetWith("<sheetData><row r=\"2\" ht=\"30\" customHeight=\"1\"/><row r=\"3\"></row></sheetData>");
    // The mark takes three bytes before the declaration, and the text mixes a two-byte character
    // with a four-byte one, which is two UTF-16 units. Byte offsets and character offsets
    // therefore differ, and edits at a wrong offset would damage the sheet.
    QTest::newRow("byte-order mark and CRLF")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<worksheet xmlns=\"") + mainNs
               + "\">\r\n<sheetData>\r\n<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xC3\xA4\xF0\x9F\x98\x80</t></is></c></row>\r\n"
                 "</sheetData>\r\n</worksheet>\r\n";
}

void tst_XlsxDocument::unusualSheetShapes()
{
    QFETCH(QByteArray, sheet);

    const QString src = path(QStringLiteral("shape.xlsx"));
    QVERIFY(writeFile(src, zipOf(minimalParts(sheet))));
    QXlsx::Document doc(src);
    QVERIFY(doc.isLoadPackage());
    // Taken before the writes, so the comparison after the reload holds both for shapes with a
    // value in A1 and for those without one.
    const QVariant a1 = doc.read(1, 1);
    QVERIFY(doc.write(2, 2, QStringLiteral("v")));
    QVERIFY(doc.write(3, 1, 5));
    const QString out = path(QStringLiteral("shape-out.xlsx"));
    QVERIFY(doc.saveAs(out));

    QXlsx::Document back(out);
    QVERIFY(back.isLoadPackage());
    QCOMPARE(back.read(2, 2), QVariant(QStringLiteral("v")));
    QCOMPARE(back.read(3, 1), QVariant(5.0));
    QCOMPARE(back.read(1, 1), a1);
    const QByteArray xml = entry(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.contains("<pageMargins"))
        QVERIFY(xml.indexOf("<sheetData>") < xml.indexOf("<pageMargins"));
    QList<int> rows;
    cellOrder(xml, &rows);
    // Whether rows 2 and 3 were new or already there, the row numbers must come out ascending.
    QVERIFY(std::is_sorted(rows.begin(), rows.end()));
}

void tst_XlsxDocument::emptyReferencesGetTheirPosition_data()
{
    // A write at (row, column); the cells openpyxl reads from the saved sheet.
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The expected cells are written as reference=value, joined by blanks and sorted by reference,
    // which is how the test function lists them.
    QTest::addColumn<QString>("cells");

    // An empty reference counts as none, so the row is row 1. The write into it must give the row
    // a proper number without leaving the empty attribute beside it.
    QTest::newRow("written row") << sheetWith("<sheetData><row r=\"\" spans=\"1:1\"><c r=\"A1\"><v>1</v></c></row></sheetData>")
                                 << 1 << 2 << "A1=1 B1=w";
    // The same with blanks around the equals sign and single quotes. The row with the empty
    // reference is not the one written to, yet it must come out numbered.
    QTest::newRow("row below a new row") << sheetWith("<sheetData><row r = '' ht=\"20\"><c><v>1</v></c></row></sheetData>")
                                         << 3 << 1 << "A1=1 A3=w";
    QTest::newRow("row after the written one")
        << sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"\"><c r=\"A2\"><v>2</v></c></row>"
                     "</sheetData>")
        << 1 << 3 << "A1=1 A2=2 C1=w";
    // The empty reference follows row 2 and so means row 3. Putting a new row 1 in front must not
    // change that: the value 3 stays in A3.
    QTest::newRow("new row before it") << sheetWith("<sheetData><row r=\"2\"/><row r=\"\"><c><v>3</v></c></row></sheetData>")
                                       << 1 << 1 << "A1=w A3=3";
    // The four cells are A1 to D1 by position. C1 has no value and so does not appear in the
    // expected list. The ">" inside the attribute x is legal and must not be taken for the end of
    // the tag.
    QTest::newRow("cells of a written row")
        << sheetWith("<sheetData><row r=\"1\"><c r=\"\"><v>1</v></c><c t=\"n\" r=\"\"><v>2</v></c><c\tr\t=\t\"\"/>"
                     "<c r=\"\" x=\"a>b\"><v>4</v></c></row></sheetData>")
        << 1 << 6 << "A1=1 B1=2 D1=4 F1=w";
    QTest::newRow("prefixed") << QByteArray("<x:worksheet xmlns:x=\"") + mainNs
            + "\"><x:sheetData><x:row r=\"\"><x:c r=\"\"><x:v>1</x:v></x:c></x:row>"
              "<x:row r=''><x:c r=''><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>"
                              << 1 << 2 << "A1=1 A2=2 B1=w";
}

void tst_XlsxDocument::emptyReferencesGetTheirPosition()
{
    QFETCH(QByteArray, sheet);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, cells);

    const QString src = path(QStringLiteral("empty-ref.xlsx"));
    QVERIFY(writeFile(src, zipOf(minimalParts(sheet))));
    QXlsx::Document doc(src);
    QVERIFY(doc.isLoadPackage());
    QVERIFY(doc.write(row, column, QStringLiteral("w")));
    const QString out = path(QStringLiteral("empty-ref-out.xlsx"));
    QVERIFY(doc.saveAs(out));

    // Every row has one reference and it is not empty; no cell has two.
    const QByteArray xml = entry(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The raw XML is checked besides the cell values, since a reader that fills in positions by
    // itself could hide an empty or doubled reference.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const bool isRow = reader.name() == QLatin1String("row");
        if (!isRow && reader.name() != QLatin1String("c"))
            continue;
        int references = 0;
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            // Compares the qualified name, so an attribute r with a prefix, which is a different
            // attribute, is not counted.
            if (a.qualifiedName() == QLatin1String("r")) {
                ++references;
                QVERIFY2(!isRow || !a.value().isEmpty(), xml.constData());
            }
        }
        // A row needs exactly one reference; a cell may have none, because its position then
        // follows from its neighbours.
        QVERIFY2(references == 1 || (!isRow && references == 0), xml.constData());
    }
    // A repeated attribute is not well-formed XML: the reader stops with an error and the loop
    // ends early, so that case is caught here and not by the count.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString() + QLatin1Char('\n') + QString::fromUtf8(xml)));

    const QJsonObject read = openpyxlRead(out).value(QStringLiteral("cells")).toObject().value(QStringLiteral("Only")).toObject();
    QStringList found;
    // QJsonObject iterates in key order, so the joined text does not depend on the order in which
    // the script printed the cells.
    for (auto it = read.begin(); it != read.end(); ++it)
        found << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
    QCOMPARE(found.join(QLatin1Char(' ')), cells);

    QXlsx::Document back(out);
    QCOMPARE(back.read(row, column), QVariant(QStringLiteral("w")));
}

void tst_XlsxDocument::cellsReadAsTheXmlReaderReadsThem_data()
{
    // "@" marks the end of the cell data: a comment there makes the whole part go
    // through the XML reader, which the plain cell data must read alike.
    QTest::addColumn<QByteArray>("sheet");
    // The marker sits just before the closing tag, behind all the rows, so the cells are the same
    // in both variants.
    const auto data = [](const QByteArray &cells) { return sheetWith("<sheetData>" + cells + "@</sheetData>"); };
    QTest::newRow("types") << data("<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"n\"><v> 12 </v></c>"
                                   "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"b\"><v>true</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"str\"><v>a_x0041_b</v></c>"
                                   "<c r=\"C2\" t=\"e\"><v>#N/A</v></c><c r=\"D2\" t=\"d\"><v>2024-01-02</v></c></row>"
                                   "<row r=\"3\"><c r=\"A3\"><v>x</v></c><c r=\"B3\" t=\"s\"><v>-1</v></c>"
                                   "<c r=\"C3\" t=\"b\"><v>no</v></c><c r=\"D3\" t=\"n\"><v>1e3</v></c></row>");
    QTest::newRow("inline strings") << data(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>plain</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>ri</t></r><r><t xml:space=\"preserve\"> ch</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh><phoneticPr fontId=\"1\"/></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><v>1</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>a</t></is><is><t>_x0042_</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>o<x>ut</x>er</t></is></c><c r=\"B2\"><is><t>n</t></is><v>2</v></c></row>");
    // Mixes missing references with ones that are no valid position: row 0, "1A", row 3 after row
    // 4, A0, and XFE, one column past the last. The lower-case "c4" and the repeated A3 have to be
    // settled alike both ways too.
    QTest::newRow("implied and odd positions") << data(
        "<row><c><v>1</v></c><c><v>2</v></c><c r=\"D1\"><v>4</v></c><c><v>5</v></c></row>"
        "<row r=\"\"><c><v>6</v></c></row><row r=\"0\"><c r=\"A3\"><v>7</v></c></row>"
        "<row r=\"4\"><c r=\"1A\"><v>8</v></c><c><v>9</v></c><c r=\"A0\"><v>10</v></c><c r=\"c4\"><v>11</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>12</v></c><c r=\"A3\"><v>13</v></c><c r=\"XFE3\"><v>14</v></c></row>");
    // A blank, a plus sign, leading zeros, letters and a number too large for 32 bits: number
    // parsers differ on these, so both ways must agree on which row is meant.
    QTest::newRow("row references the reader may read otherwise") << data(
        "<row r=\" 1\"><c><v>1</v></c></row><row r=\"+2\"><c><v>2</v></c></row><row r=\"x\"><c><v>3</v></c></row>"
        "<row r=\"0004\"><c><v>4</v></c></row><row r=\"99999999999\"><c><v>5</v></c></row>");
    // Covers a value with an element inside, several values in one cell, an empty value, and the
    // five predefined entities beside decimal and hexadecimal character references.
    QTest::newRow("values") << data(
        "<row r=\"1\"><c r=\"A1\"><v>1<x>9</x>2</v></c><c r=\"B1\"><v>3</v><v>4</v></c><c r=\"C1\"><v>5</v><v/></c>"
        "<c r=\"D1\"><f>A1</f><v>6</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#9;</v></c><c r=\"B2\"/>"
        "<c r=\"C2\" t=\"str\"><v>\n a \n</v></c><c r=\"D2\"><v></v></c></row>");
    QTest::newRow("layout") << data("\r\n  <row r = '1'  spans=\"1:2\"\r\n x='y' >\r\n<c r='A1' t = \"n\" ><v>1</v ></c >"
                                    "<c\tr=\"B1\"><v>2</v></c></row >\r\n<extra><row r=\"2\"><c r=\"A2\"><v>3</v></c></row></extra>");
    // y is bound to another namespace, so y:c shares only its local name with the cells around it.
    QTest::newRow("prefixes") << QByteArray("<x:worksheet xmlns:x=\"") + mainNs
            + "\" xmlns:y=\"urn:y\"><x:sheetData><x:row r=\"1\" y:h=\"1\" xml:space=\"preserve\"><x:c r=\"A1\"><x:v>1</x:v>"
              "</x:c><y:c r=\"B1\"><x:v>2</x:v></y:c></x:row>@</x:sheetData></x:worksheet>";
    QTest::newRow("declared in the cells") << data("<row r=\"1\" xmlns:z=\"urn:z\"><c r=\"A1\" z:a=\"1\"><v>1</v></c></row>");
    QTest::newRow("non-ASCII") << data("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xC3\xA4</t></is></c></row>");
    // Two places where the raw bytes differ from the text: CDATA may contain bare markup
    // characters, and an XML parser reports a carriage return followed by a line feed as one line
    // feed.
    QTest::newRow("CDATA and carriage return") << data("<row r=\"1\"><c r=\"A1\" t=\"str\"><v><![CDATA[<a>]]></v></c>"
                                                       "<c r=\"B1\" t=\"str\"><v>a\r\nb</v></c></row>");
    // Each row named "error" breaks a rule of XML or of its namespaces. What counts is that both
    // ways give the same cells, including those that come before the error.
    QTest::newRow("error: undeclared prefix") << data("<row r=\"1\"><q:c r=\"A1\"><v>1</v></q:c></row>");
    QTest::newRow("error: mismatched tags") << data("<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>");
    QTest::newRow("error: repeated attribute") << data("<row r=\"1\" r=\"2\"><c r=\"A1\"><v>1</v></c></row>");
    QTest::newRow("error: markup in attribute") << data("<row r=\"1\"><c r=\"A<1\"><v>1</v></c></row>");
    // XML predefines only lt, gt, amp, quot and apos; nbsp comes from HTML and is undefined here.
    QTest::newRow("error: unknown entity") << data("<row r=\"1\"><c r=\"A1\"><v>&nbsp;</v></c></row>");
    QTest::newRow("error: no space between attributes") << data("<row r=\"1\"><c r=\"A1\"t=\"n\"><v>1</v></c></row>");
    QTest::newRow("error: CDATA end in text") << data("<row r=\"1\"><c r=\"A1\"><v>]]></v></c></row>");
    QTest::newRow("error: control character") << data("<row r=\"1\"><c r=\"A1\"><v>\x01</v></c></row>");
    QTest::newRow("error: character reference to NUL") << data("<row r=\"1\"><c r=\"A1\"><v>&#0;</v></c></row>");
    // Built without the lambda, which would add the closing sheetData tag that this case leaves
    // out.
    QTest::newRow("error: unclosed") << sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>@");
}

void tst_XlsxDocument::cellsReadAsTheXmlReaderReadsThem()
{
    QFETCH(QByteArray, sheet);
    const auto cellsOf = [this](const QByteArray &xml, const QString &name) {
        QStringList cells;
        const QString src = path(name);
        if (!writeFile(src, zipOf(minimalParts(xml))))
            return QStringList({QStringLiteral("not written")});
        QXlsx::Document doc(src);
        for (int row = 1; row <= 5; ++row) {
            for (int column = 1; column <= 5; ++column) {
                const QVariant value = doc.read(row, column);
                // The type name goes in beside the text, so a number 1 and a text "1" do not pass
                // as equal. An invalid value gives an empty type name. The two strings are filled
                // in by one call, so a % inside a value is not taken for a place marker.
                cells << QStringLiteral("%1,%2:%3:%4").arg(row).arg(column).arg(QLatin1String(value.typeName()),
                                                                                 value.toString());
            }
        }
        return cells;
    };
    const QStringList plain = cellsOf(QByteArray(sheet).replace('@', QByteArray()), QStringLiteral("plain.xlsx"));
    // Only the comment differs from the plain variant, and a comment carries no data, so a
    // difference in the result can only come from the way of reading.
    const QStringList full = cellsOf(QByteArray(sheet).replace('@', "<!--full reader-->"), QStringLiteral("full.xlsx"));
    QCOMPARE(plain, full);
}

void tst_XlsxDocument::calculationChain_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("chainKept");

    // Column 1 is A1, which holds a formula listed in the chain; column 3 is C1, a plain value the
    // chain does not mention.
    QTest::newRow("formula cell written") << 1 << false;
    QTest::newRow("value cell written") << 3 << true;
}

void tst_XlsxDocument::calculationChain()
{
    QFETCH(int, column);
    QFETCH(bool, chainKept);

    Parts parts = minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c>"
                                         "<c r=\"B1\"><f>A1*2</f><v>4</v></c><c r=\"C1\"><v>5</v></c></row></sheetData>"));
    parts[0].second.replace("</Types>", "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                                        "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    parts[3].second.replace("</Relationships>", "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/"
                                                "officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    // The calculation chain lists the cells that hold formulas. Once A1 is overwritten by a
    // number, its entry would name a cell without a formula.
    parts.append({QStringLiteral("xl/calcChain.xml"),
                  QByteArray("<calcChain xmlns=\"") + mainNs + "\"><c r=\"A1\" i=\"1\"/><c r=\"B1\"/></calcChain>"});
    const QString src = path(QStringLiteral("chain.xlsx"));
    QVERIFY(writeFile(src, zipOf(parts)));
    QXlsx::Document doc(src);
    QCOMPARE(doc.read(1, 2), QVariant(4.0));
    QVERIFY(doc.write(1, column, 7));
    const QString out = path(QStringLiteral("chain-out.xlsx"));
    QVERIFY(doc.saveAs(out));

    // The part, its relationship and its content type go or stay together, since a relationship
    // left behind would point at a part that is not in the package.
    QCOMPARE(entryNames(out).contains(QStringLiteral("xl/calcChain.xml")), chainKept);
    QCOMPARE(entry(out, QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"), chainKept);
    QCOMPARE(entry(out, QStringLiteral("[Content_Types].xml")).contains("calcChain"), chainKept);
    // B1 keeps its formula and its stored result even when A1 becomes 7 and A1*2 would be 14: a
    // save does not recalculate.
    QVERIFY(entry(out, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<c r=\"B1\"><f>A1*2</f><v>4</v></c>"));
    QXlsx::Document back(out);
    QCOMPARE(back.read(1, column), QVariant(7.0));
}

void tst_XlsxDocument::partNamesDifferingInCase()
{
    // Part names compare without case: the entries are named otherwise than
    // the relationships point at them.
    Parts parts = minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>"));
    // Only the entry names change; the relationship still points at worksheets/sheet1.xml, so both
    // lookups succeed only if case is ignored.
    parts[3].first = QStringLiteral("xl/_rels/Workbook.xml.rels");
    parts[4].first = QStringLiteral("xl/worksheets/Sheet1.xml");
    const QString src = path(QStringLiteral("case.xlsx"));
    QVERIFY(writeFile(src, zipOf(parts)));
    QXlsx::Document doc(src);
    QVERIFY(doc.isLoadPackage());
    QCOMPARE(doc.read(1, 1), QVariant(5.0));
    QVERIFY(doc.write(1, 2, QStringLiteral("text")));
    QVERIFY(doc.write(2, 1, 7));
    const QString out = path(QStringLiteral("case-out.xlsx"));
    QVERIFY(doc.saveAs(out));

    QStringList expected;
    for (const auto &part : parts)
        expected.append(part.first);
    expected.append(QStringLiteral("xl/sharedStrings.xml"));
    // The patched parts keep the names they had, and the list ends with the one new part. A second
    // relationships or sheet entry in the other spelling would show up here as an extra name.
    QCOMPARE(entryNames(out), expected);
    QVERIFY(entry(out, QStringLiteral("xl/_rels/Workbook.xml.rels")).contains("Target=\"sharedStrings.xml\""));
    QXlsx::Document back(out);
    QCOMPARE(back.read(1, 1), QVariant(5.0));
    QCOMPARE(back.read(1, 2), QVariant(QStringLiteral("text")));
    QCOMPARE(back.read(2, 1), QVariant(7.0));
}

void tst_XlsxDocument::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QVariant>("a1"); // read of A1 when it loads

    const QByteArray good = zipOf(minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>")));
    QTest::newRow("well formed") << good << true << QVariant(5.0);
    QTest::newRow("empty file") << QByteArray() << false << QVariant();
    QTest::newRow("not a zip") << QByteArray("this is no workbook at all") << false << QVariant();
    // A zip archive has its directory at the end, so the first half of the file has lost it.
    QTest::newRow("truncated zip") << good.left(good.size() / 2) << false << QVariant();

    Parts noWorkbook = {{QStringLiteral("hello.txt"), "hello"}};
    QTest::newRow("zip without workbook") << zipOf(noWorkbook) << false << QVariant();

    Parts badWorkbook = minimalParts(sheetWith("<sheetData/>"));
    // The part breaks off inside a tag. Without a readable workbook part there is no sheet list,
    // so the whole load fails, unlike a malformed sheet further down.
    badWorkbook[2].second = "<workbook><sheets><sheet name=\"x\"";
    QTest::newRow("malformed workbook") << zipOf(badWorkbook) << false << QVariant();

    Parts dtd = minimalParts(sheetWith("<sheetData/>"));
    // Entities may refer to one another, so text grows with each level: b stands for four times a,
    // 40 characters from a few bytes. A workbook part with such a declaration is refused as a
    // whole.
    dtd[2].second.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                          "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>");
    QTest::newRow("document type declaration") << zipOf(dtd) << false << QVariant();

    Parts noSheets = minimalParts(sheetWith("<sheetData/>"));
    noSheets[2].second = QByteArray("<workbook xmlns=\"") + mainNs + "\"><sheets/></workbook>";
    QTest::newRow("workbook without sheets") << zipOf(noSheets) << false << QVariant();

    // A part listed twice: a save would copy the later, unpatched one over the edits.
    // The writer keeps names unique, so the second name is renamed in the bytes.
    Parts twice = minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>"));
    twice.append({QStringLiteral("xl/worksheets/sheetZ.xml"), sheetWith("<sheetData/>")});
    // Both names have ten characters, so the name lengths and offsets stored in the archive remain
    // right. The replacement hits the local header as well as the directory, and the checksum
    // covers only the contents.
    QTest::newRow("part listed twice") << zipOf(twice).replace("sheetZ.xml", "sheet1.xml") << false << QVariant();

    // The cell is never closed. The workbook still loads because its own parts are fine, but A1
    // reads as invalid although its value comes before the error.
    QTest::newRow("malformed sheet") << zipOf(minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></row>")))
                                     << true << QVariant();
    // XFE is column 16385 and A1048577 is one row past the last; the long numbers do not fit into
    // 32 bits. Such cells must be passed over without disturbing A1, which stands between them.
    QTest::newRow("reference out of range")
        << zipOf(minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c><c r=\"A1048577\"><v>2</v></c>"
                                        "<c r=\"A1\"><v>5</v></c><c r=\"ZZZZZZZZZZ99999999999\"><v>3</v></c></row>"
                                        "<row r=\"99999999999\"><c><v>4</v></c></row></sheetData>")))
        << true << QVariant(5.0);
    // The package has no string table at all, so index 7 leads nowhere and the cell reads as
    // invalid.
    QTest::newRow("shared string index out of range")
        << zipOf(minimalParts(sheetWith("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row></sheetData>")))
        << true << QVariant();

    QByteArray huge = good;
    // Declare an uncompressed size of almost 4 GB for every entry.
    for (const char *signature : {"PK\x03\x04", "PK\x01\x02"}) {
        // The uncompressed size is at offset 22 in a local file header and at 24 in a directory
        // entry, which has one more two-byte version field in front.
        const int offset = QByteArray(signature).startsWith("PK\x03") ? 22 : 24;
        for (int at = huge.indexOf(signature); at >= 0; at = huge.indexOf(signature, at + 4)) {
            // Writes the bytes F0 F1 F2 F3, lowest first, which is 0xF3F2F1F0 or 4092785136, far
            // over the limit of 256 MB per entry.
            for (int i = 0; i < 4; ++i)
                huge[at + offset + i] = char(0xF0);
        }
    }
    QTest::newRow("huge declared size") << huge << false << QVariant();
}

void tst_XlsxDocument::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(QVariant, a1);

    const QString file = path(QStringLiteral("bad.xlsx"));
    QVERIFY(writeFile(file, bytes));
    QXlsx::Document doc(file);
    QCOMPARE(doc.isLoadPackage(), loads);
    QCOMPARE(doc.read(1, 1), a1);
    const QString out = path(QStringLiteral("bad-out.xlsx"));
    // An earlier data row may have saved to this name, and the check below that a refused save
    // leaves no file would then fail.
    QFile::remove(out);
    if (!loads) {
        // A document that failed to load has no sheet to write to, and refusing the save keeps an
        // empty workbook from being written in place of the user's data.
        QVERIFY(doc.sheetNames().isEmpty());
        QVERIFY(!doc.write(1, 1, 1));
        QVERIFY(!doc.saveAs(out));
        QVERIFY(!QFile::exists(out));
    } else {
        // Whatever was unreadable, the package still saves.
        QVERIFY(doc.saveAs(out));
    }
}

void tst_XlsxDocument::entrySizeCap()
{
    // About 200 kB of sheet that compresses to almost nothing.
    const QByteArray cells = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>"
        + QByteArray(200000, 'a') + "</t></is></c></row></sheetData>";
    const QString file = path(QStringLiteral("big.xlsx"));
    QVERIFY(writeFile(file, zipOf(minimalParts(sheetWith(cells)))));

    // The limit holds per entry. The small workbook parts stay below 16384 bytes, so the package
    // loads, but the sheet with its 200000 letters does not get through.
    QXlsx::ZipPackage::setMaxEntrySize(16 * 1024);
    QXlsx::Document doc(file);
    QVERIFY(doc.isLoadPackage());
    QVERIFY(!doc.read(1, 1).isValid());
    // The write is refused as well: the sheet's contents are unknown, so there is nothing the new
    // cell could be merged into.
    QVERIFY(!doc.write(1, 1, 1));

    QXlsx::ZipPackage::setMaxEntrySize(256ll * 1024 * 1024);
    // The same file reads in full under the larger limit, which shows that the limit and not the
    // file was the cause above.
    QXlsx::Document full(file);
    QCOMPARE(full.read(1, 1), QVariant(1.0));
    QCOMPARE(full.read(1, 2).toString().size(), 200000);
}

void tst_XlsxDocument::saveAsFailures()
{
    QXlsx::Document doc;
    QVERIFY(doc.write(1, 1, QStringLiteral("first")));
    const QString out = path(QStringLiteral("replace.xlsx"));
    // The target already exists with other contents, and the save has to replace them completely
    // for the result to open as a workbook.
    QVERIFY(writeFile(out, "old contents"));
    QVERIFY(doc.saveAs(out));
    QCOMPARE(QXlsx::Document(out).read(1, 1).toString(), QStringLiteral("first"));

    // The directory is missing, and saveAs reports failure. The next two targets fail as well: an
    // empty name, and a path that is a directory, which must still be one afterwards.
    QVERIFY(!doc.saveAs(path(QStringLiteral("no/such/dir/out.xlsx"))));
    QVERIFY(!doc.saveAs(QString()));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("adir")));
    QVERIFY(!doc.saveAs(path(QStringLiteral("adir"))));
    QVERIFY(QFileInfo(path(QStringLiteral("adir"))).isDir());

    // Rows and columns count from 1, and 16384 is the last column. NaN has no decimal form that a
    // numeric cell could hold, so it is refused like a position outside the sheet.
    QVERIFY(!doc.write(0, 1, 1));
    QVERIFY(!doc.write(1, 16385, 1));
    QVERIFY(!doc.write(1, 1, qQNaN()));
}

QTEST_GUILESS_MAIN(tst_XlsxDocument)
#include "tst_xlsx_document.moc"
