/*
 * Checks that values stored in the project database reach the built image unchanged or are refused
 * with a clear message. A template project with valid rows is made once, and each FieldProject
 * copies it, optionally alters its database, then opens it. initTestCase() builds it for formats
 * 18 and 17 and keeps the stored fields the section writers report; the data rows and the other
 * tests work from those lists, so they must be filled first. Further tests compare the fields with
 * the bytes of each section, the table schemas and the database columns.
 */
#include "../../compiler/compilefixture.h"
#include "everysectionproject.h"
#include "tablesetrows.h"

#include "compiler/kvocompiler.h"
#include "database/modeltableset.h"
#include "database/registervartabledata.h"
#include "database/sectionwriter.h"
#include "database/sqliteconnector.h"
#include "database/tabledata.h"
#include "engine/fbdengine.h"
#include "model/deviceconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/ipv4address.h"
#include "userprompt/userprompt.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace {

using Field = SectionWriter::Field;
using namespace EverySection;
using namespace TableSetRows;

// The project tree's tables may also be descendants of the core, so those already found are
// skipped and each table is filled once.
QList<TableData *> tableObjects(LumaflwProjectCore &core)
{
    QList<TableData *> tables = core.findChildren<TableData *>();
    for (TableData *table : core.projectTree()->findChildren<TableData *>())
        if (!tables.contains(table))
            tables << table;
    return tables;
}

// The folder of a project whose every table holds a valid row, written once and
// copied for each project of the test.
class ValidProjectTemplate
{
public:
    ValidProjectTemplate()
    {
        write(QStringLiteral("main.kvo"), inputAndOutputDiagram(QStringLiteral("in5")));
        write(QStringLiteral("p.kvopro"), "KVO_FILES += main.kvo\n");
        LumaflwProjectCore earlier(m_dir.filePath(QStringLiteral("p.kvopro")));
        // The device model is set before the sync, and the rows are filled last, when the tables
        // can be found under the core and its tree.
        earlier.projectTree()->mainDeviceCode = modelWithEverySection();
        earlier.syncProjectData({m_dir.filePath(QStringLiteral("main.kvo"))}, {}, nullptr);
        // The core is local to this constructor, so it is gone before anyone copies the folder.
        for (TableData *table : tableObjects(earlier))
            fillValidRows(table);
    }
    QString path() const { return m_dir.path(); }

private:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir m_dir;
};

const ValidProjectTemplate &validTemplate()
{
    // Built on the first call and shared by every later one; the temporary folder lives until the
    // program ends. Copies may be changed freely, but the template itself must stay as it is.
    static const ValidProjectTemplate folder;
    return folder;
}

// A copy of the valid project whose database `change` alters before the project is
// opened as a user opens it; its Output kept as the pane shows it.
class FieldProject : public EverySection::Project
{
public:
    explicit FieldProject(const std::function<void(TableData &database)> &change = {})
    {
        // Only files directly in the folder are copied, which is enough because the template has
        // no subfolders.
        for (const QString &name : QDir(validTemplate().path()).entryList(QDir::Files))
            QFile::copy(QDir(validTemplate().path()).filePath(name), filePath(name));
        // An empty function means the valid project is opened as it stands. Otherwise a separate
        // core makes the change and is destroyed at the end of this block, before open() reads the
        // database.
        if (change) {
            LumaflwProjectCore earlier(projectFile());
            // Any table object gives access to the whole database, so the register table serves
            // for changes to other tables too.
            change(*earlier.projectTree()->registerTable);
        }
        open();
    }

    // The image of the format (empty when Build refused) and every field its section
    // writers wrote.
    QByteArray build(int format, QList<Field> *fields)
    {
        // The walk has to exist before the build starts, since it collects the fields while the
        // writers run. The list is handed over even when the image is empty.
        SectionWriter::FieldWalk walk;
        const QByteArray image = Project::build(format);
        *fields = walk.fields();
        return image;
    }
};

// One stored field, the same in every build: its table, column, row key and place in
// a packed value.
bool sameField(const Field &a, const Field &b)
{
    // The offset is left out on purpose: a field may sit elsewhere in another format and still be
    // the same stored value. storedShift tells apart several fields packed into one column.
    return a.kind == b.kind && a.column.table == b.column.table && a.column.column == b.column.column
           && a.key == b.key && a.storedShift == b.storedShift && a.section == b.section;
}

QString fieldName(const Field &field)
{
    // A packed field that does not start at bit 0 of its column gets its shift added, such as
    // table.column@4, so that test rows for one column keep different names.
    QString name = QStringLiteral("%1.%2").arg(field.column.table, field.column.column);
    if (field.kind == Field::Bits && field.storedShift)
        name += QStringLiteral("@%1").arg(field.storedShift);
    return name;
}

// The stored fields the section writers write from the valid project, each once.
QList<Field> storedFields(int format)
{
    FieldProject project;
    QList<Field> fields;
    const QByteArray image = project.build(format, &fields);
    // QVERIFY cannot be used in a function that returns a value, so a failed build is only
    // reported here; the checks in initTestCase() decide whether the list is good enough.
    if (image.isEmpty())
        qWarning().noquote() << "the valid project does not build:" << project.takeOutput().join(QLatin1Char('\n'));
    QList<Field> stored;
    // Counts and fixed bytes are dropped here, and a value written more than once is kept only at
    // its first place.
    for (const Field &field : qAsConst(fields))
        if (field.isStored()
            && std::none_of(stored.cbegin(), stored.cend(), [&field](const Field &f) { return sameField(f, field); }))
            stored << field;
    return stored;
}

// The values a field is given: at its width, one past it, and beyond Latin-1 where it
// is text.
QList<QPair<QString, QVariant>> variants(const Field &field)
{
    // The largest value of the given number of bits: 255 for 8, 65535 for 16. From 63 bits on it
    // is the largest qint64, because the shift would no longer fit.
    const auto most = [](int bits) { return bits >= 63 ? std::numeric_limits<qint64>::max() : (qint64(1) << bits) - 1; };
    switch (field.kind) {
    case Field::Number:
        return {{"at its width", most(8 * field.size)}, {"one past", most(8 * field.size) + 1}, {"below 0", -1}};
    case Field::SignedNumber:
        // For two bytes these are 32767, 32768, -32768 and -32769.
        return {{"at its top", most(8 * field.size - 1)}, {"one past the top", most(8 * field.size - 1) + 1},
                {"at its bottom", -most(8 * field.size - 1) - 1}, {"one past the bottom", -most(8 * field.size - 1) - 2}};
    case Field::Word:
        // A word may be meant as signed or unsigned, so two bytes take anything from -32768 to
        // 65535; 65536 and -32769 are the first values outside.
        return {{"at its width", most(8 * field.size)}, {"one past", most(8 * field.size) + 1},
                {"signed bottom", -most(8 * field.size - 1) - 1}, {"below that", -most(8 * field.size - 1) - 2}};
    case Field::Bits: {
        // With a code list the table stores an index into it, so the top is the last index.
        // Without one, three bits at storedShift 4 give 7 << 4 = 112 at the width and 8 << 4 = 128
        // one past it.
        const qint64 top = field.codes.isEmpty() ? most(field.bits) : field.codes.size() - 1;
        return {{"at its width", top << field.storedShift},
                {"one past", (top + 1) << field.storedShift},
                {"below 0", -1}};
    }
    case Field::Real:
        // 1e39 fits a double, which is how the database keeps it, but lies beyond the largest
        // float of about 3.4e38.
        return {{"the largest float", double(std::numeric_limits<float>::max())},
                {"past every float", 1e39},
                {"past every float, negative", -1e39}};
    case Field::Text:
        // The letter U+015F takes two bytes in UTF-8, so 31 of them and one ASCII letter make 63
        // bytes, and 32 of them make 64. The limit counts bytes, not characters.
        if (field.code == TextCode::Utf8)
            return {{"at its width", QString(31, QChar(0x015f)) + QLatin1Char('a')},
                    {"one past", QString(32, QChar(0x015f))},
                    {"beyond Latin-1", QStringLiteral("\u015falter \u20ac")}};
        // The last text is cut to the field's width, so that if it is refused, its characters are
        // the reason and not its length.
        return {{"at its width", latin1Text(field.width)},
                {"one past", latin1Text(field.width + 1)},
                {"beyond Latin-1", QStringLiteral("p/\u20ac/\u015f").left(qMin(field.width, 5))}};
    case Field::Ipv4:
        return {{"whole", QStringLiteral("203.0.113.7")}, {"blanks around", QStringLiteral(" 203.0.113.7\n")},
                {"cut short", QStringLiteral("10.0.0")}, {"empty", QString()}};
    case Field::Bytes:
        // The last value is hexadecimal, but not written as the blank-separated byte pairs that
        // mismatch() expects.
        return {{"at its width", hexBytes(field.width)}, {"one past", hexBytes(field.width + 1)},
                {"no bytes", QStringLiteral("0x1F")}};
    case Field::Block:
        return {{"naming a block", 5}, {"no block", 65535}};
    default:
        return {};
    }
}

// Reads a little-endian number by starting at its last byte: the bytes 34 12 give 0x1234. The
// caller makes sure the range lies inside the image.
quint64 unsignedAt(const QByteArray &image, int offset, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(image.at(offset + i));
    return value;
}

// What the image holds of the field, compared with what was stored; empty when equal.
QString mismatch(const QByteArray &image, const Field &field, const QVariant &stored)
{
    // Field offsets count from the start of their section, and a start of 0 means that the image
    // has no such section. The check below also keeps the reads that follow inside the image.
    const quint32 start = KvoCompiler::sectionStart(image, ImageSection(field.section));
    const int at = int(start) + field.offset;
    if (start == 0 || at + field.size > image.size())
        return QStringLiteral("the field lies outside the image");
    const QByteArray bytes = image.mid(at, field.size);
    // Only meaningful for fields of up to eight bytes. For longer texts and byte strings the upper
    // bytes are shifted out, and those kinds use the byte array instead.
    const quint64 raw = unsignedAt(image, at, field.size);
    const qint64 value = stored.toLongLong();
    const auto said = [](const QVariant &a, const QVariant &b) {
        return QStringLiteral("the image holds %1, the table %2").arg(a.toString(), b.toString());
    };
    switch (field.kind) {
    case Field::Number:
    case Field::Block:
        // A value cut to its width shows up here: 65536 written into two bytes reads back as 0 and
        // differs from the table.
        return qint64(raw) == value ? QString() : said(raw, stored);
    case Field::SignedNumber: {
        // Moves the field's top bit to bit 63 and back, so the sign fills the upper bits: 0x8000
        // in two bytes is shifted by 48 both ways and reads as -32768.
        const int unused = 64 - 8 * field.size;
        const qint64 read = qint64(raw << unused) >> unused;
        return read == value ? QString() : said(read, stored);
    }
    case Field::Word: {
        // A shift by 64 is undefined, so eight bytes get their mask directly. The range test is
        // needed besides the masked comparison, because 65536 and 0 look the same in two bytes.
        const quint64 mask = field.size >= 8 ? ~quint64(0) : (quint64(1) << (8 * field.size)) - 1;
        return raw == (quint64(value) & mask) && value >= -qint64(mask / 2) - 1 && value <= qint64(mask)
                   ? QString()
                   : said(raw, stored);
    }
    case Field::Bits: {
        // The bits are taken from their place in the image and put back at their place in the
        // stored value. With a code list the image holds the code and the table its index, so the
        // code is looked up.
        const quint64 bits = (raw >> field.shift) & ((quint64(1) << field.bits) - 1);
        const qint64 read = field.codes.isEmpty() ? qint64(bits << field.storedShift) : field.codes.indexOf(int(bits));
        return read == value ? QString() : said(read, stored);
    }
    case Field::Real: {
        float read = 0;
        std::memcpy(&read, bytes.constData(), 4);
        // The table keeps a double, so it is rounded to float first; otherwise a value such as 0.1
        // would never compare equal.
        return read == float(stored.toDouble()) ? QString() : said(double(read), stored);
    }
    case Field::Text: {
        // A text ends at its first zero byte; one that fills the whole field has no terminator,
        // and then all bytes count.
        const QByteArray kept = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
        // A text whose field is wider than it holds may take no more than its width.
        if (field.width && kept.size() > field.width)
            return QStringLiteral("the image holds %1 bytes where the field takes %2").arg(kept.size()).arg(field.width);
        const QString read = field.code == TextCode::Utf8 ? QString::fromUtf8(kept) : QString::fromLatin1(kept);
        return read == stored.toString() ? QString() : said(read, stored);
    }
    case Field::Ipv4: {
        // The image holds an address either as a little-endian number or as four bytes in network
        // order, and both are brought to the same number before comparing.
        const quint32 read = field.asNumber ? quint32(raw) : qFromBigEndian<quint32>(bytes.constData());
        quint32 expected = 0;
        if (!Ipv4Address::fieldValue(stored.toString(), &expected))
            return QStringLiteral("\"%1\" is built, and it is no address").arg(stored.toString());
        return read == expected ? QString() : said(Ipv4Address::text(read), stored);
    }
    case Field::Bytes: {
        // fromHex() skips characters that are not hex digits, so 0x1F would pass as the bytes 00
        // 1F. Spelling the bytes out again as 00 1F and comparing with the stored text catches
        // that; upper and lower case count as equal.
        const QByteArray expected = QByteArray::fromHex(stored.toString().toLatin1());
        return bytes == expected && QString::fromLatin1(expected.toHex(' ')).toUpper() == stored.toString().toUpper()
                   ? QString()
                   : said(QString::fromLatin1(bytes.toHex(' ')), stored);
    }
    default:
        return QStringLiteral("no stored field");
    }
}

// One list per format, returned by reference so that initTestCase() can fill it. Index 1 is format
// 17, and any other number lands on the list of format 18.
QList<Field> &fieldsOf(int format)
{
    static QList<Field> fields[2];
    return fields[format == 17];
}

} // namespace

// Every field every section writer writes, found by running the writers on a project
// whose every table holds a valid row: each stored value written straight into the
// database at its field's width, one past it, and beyond Latin-1 where it is text.
// Build either refuses it, naming the table, the row and the field (and opening the
// project said so), or writes an image from which the value decodes as stored; and
// every byte of every section is some field the walk knows.
class TestProjectSectionFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyFieldAtItsWidthAndOnePast_data();
    void everyFieldAtItsWidthAndOnePast();
    void everySectionByteIsAField_data();
    void everySectionByteIsAField();
    void tableRulesAreTheWritersRules();
    void everyStoredColumnIsWrittenOrKeptOut();
};

void TestProjectSectionFields::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.info=false"));
    // Qt Test runs initTestCase() before it asks for data rows, so the lists are ready when the
    // _data functions read them.
    fieldsOf(18) = storedFields(18);
    fieldsOf(17) = storedFields(17);
    // A walk that found few or no fields would leave the data-driven test with almost nothing to
    // check, and it would pass unnoticed.
    QVERIFY(fieldsOf(18).size() > 100);
    // Every table that places a section writes from its stored values.
    QSet<int> sections;
    for (const Field &field : qAsConst(fieldsOf(18)))
        sections.insert(field.section);
    for (ImageSection section : KvoCompiler::imageSections())
        QVERIFY2(sections.contains(int(section)), qPrintable(QString::number(int(section))));
}

void TestProjectSectionFields::init()
{
    UserPrompt::startRecording();
    // init() runs for each data row, so the check for prompts at the end of a test sees that row's
    // prompts alone.
    UserPrompt::clearRecorded();
}

void TestProjectSectionFields::cleanup()
{
    UserPrompt::stopRecording();
}

void TestProjectSectionFields::everyFieldAtItsWidthAndOnePast_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    // Rows come from format 18 alone; the test builds format 17 with the same value. A row carries
    // the field's index in this list, not the field itself.
    const QList<Field> &fields = fieldsOf(18);
    for (int i = 0; i < fields.size(); ++i)
        for (const auto &variant : variants(fields.at(i)))
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(fieldName(fields.at(i)), variant.first)))
                << i << variant.second;
}

void TestProjectSectionFields::everyFieldAtItsWidthAndOnePast()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    const Field stored = fieldsOf(18).at(field);
    // Tables without a key column of their own are addressed through SQLite's built-in rowid.
    const QString key = stored.keyColumn.isEmpty() ? QStringLiteral("rowid") : stored.keyColumn;
    FieldProject project([&](TableData &database) {
        // SQL cannot bind table or column names, so they are put into the text, while the value
        // and the key are bound and keep their types.
        QVERIFY(database.executeQuery(QStringLiteral("UPDATE `%1` SET `%2` = ? WHERE `%3` = ?")
                                          .arg(stored.column.table, stored.column.column, key),
                                      {value, stored.key})
                != -1);
    });
    // Taken before the first build, so that what opening the project said can be judged apart from
    // what Build says.
    const QStringList opened = project.takeOutput();
    bool refusedOnce = false;
    for (int format : {18, 17}) {
        QList<Field> fields;
        const QByteArray image = project.build(format, &fields);
        const QStringList output = project.takeOutput();
        // The field is looked up again in each build, because its offset has to be the one of this
        // format.
        const auto written = std::find_if(fields.cbegin(), fields.cend(),
                                          [&stored](const Field &f) { return sameField(f, stored); });
        if (image.isEmpty()) {
            // Refused: the line names the table, the row and the field as the user sees them.
            const QString place = QStringLiteral("%1, row %2, ").arg(stored.table, stored.rowId);
            const bool named = std::any_of(output.cbegin(), output.cend(), [&](const QString &line) {
                return line.contains(place) && line.contains(stored.column.shownCaption());
            });
            QVERIFY2(named, qPrintable(QStringLiteral("format %1: %2\n%3")
                                           .arg(format)
                                           .arg(place + stored.column.shownCaption(), output.join(QLatin1Char('\n')))));
            QVERIFY(!output.join(QLatin1Char('\n')).contains(QLatin1String("Output created")));
            refusedOnce = true;
            continue;
        }
        if (written == fields.cend()) {
            // A register naming no block has no record: the register map lists blocks.
            const bool blockless = stored.kind == Field::Block && value.toInt() == 0xFFFF
                                   && stored.column.table == QLatin1String("varaddress_table");
            // Format 17 may lack a field that format 18 has, so its absence is accepted there. In
            // format 18 only the register without a block may be missing.
            QVERIFY2(format == 17 || blockless, "the field is no longer written");
            continue;
        }
        const QString wrong = mismatch(image, *written, value);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("format %1: %2").arg(format).arg(wrong)));
        // Decoding the value is not enough: the engine has to report the networks as loaded too.
        QCOMPARE(NetLoadsNetworks(), int(FbdLoaded));
    }
    // Opening the project said once what Build refuses.
    const QStringList said = opened.filter(QStringLiteral("Build refuses the project"));
    // Both formats may refuse the same value, yet opening reports it in a single line; when
    // neither refuses, opening must not have warned at all.
    QCOMPARE(said.size(), refusedOnce ? 1 : 0);
    if (refusedOnce)
        QVERIFY2(said.first().contains(stored.column.shownCaption()), qPrintable(said.first()));
    // Neither opening nor building may raise a prompt here; refusals belong in the output.
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestProjectSectionFields::everySectionByteIsAField_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 18") << 18;
    QTest::newRow("format 17") << 17;
}

// Nothing reaches a section but through the writer's fields: stored values, counts,
// and fixed bytes, each byte once.
void TestProjectSectionFields::everySectionByteIsAField()
{
    QFETCH(int, format);
    FieldProject project;
    QList<Field> fields;
    const QByteArray image = project.build(format, &fields);
    QVERIFY2(!image.isEmpty(), qPrintable(project.takeOutput().join(QLatin1Char('\n'))));
    // For each section, how many times each of its bytes was written, indexed by the offset within
    // the section.
    QHash<int, QVector<int>> covered;
    for (const Field &field : qAsConst(fields)) {
        QVector<int> &bytes = covered[field.section];
        for (int i = field.offset; i < field.offset + field.size; ++i) {
            // Bytes skipped when the list grows start at 0, so a gap between two fields stays
            // visible.
            if (bytes.size() <= i)
                bytes.resize(i + 1);
            // A packed byte is told once per field packed into it.
            if (field.kind != Field::Bits || bytes.at(i) == 0)
                ++bytes[i];
        }
    }
    const QList<ImageSection> sections = KvoCompiler::imageSections();
    for (int s = 0; s < sections.size(); ++s) {
        const quint32 start = KvoCompiler::sectionStart(image, sections.at(s));
        if (!start)
            continue;
        // The section ends where the next placed one starts, or with the image.
        quint32 end = quint32(image.size());
        // This relies on imageSections() listing the sections in the order they lie in the image;
        // those not placed are passed over.
        for (int n = s + 1; n < sections.size(); ++n)
            if (const quint32 next = KvoCompiler::sectionStart(image, sections.at(n))) {
                end = next;
                break;
            }
        const QVector<int> bytes = covered.value(int(sections.at(s)));
        // A different size means that the writers stopped short of the section's end or went past
        // it. Counts inside the section are checked next: 0 is a gap, 2 an overlap.
        QCOMPARE(bytes.size(), int(end - start));
        for (int i = 0; i < bytes.size(); ++i)
            QVERIFY2(bytes.at(i) == 1, qPrintable(QStringLiteral("section %1, byte %2: written %3 times")
                                                      .arg(int(sections.at(s)))
                                                      .arg(i)
                                                      .arg(bytes.at(i))));
    }
}

// The rules the tables' cells, row dialogs and imports ask (each table's schema) are
// the widths the writers write.
void TestProjectSectionFields::tableRulesAreTheWritersRules()
{
    FieldProject project;
    QHash<QString, const ModelTableSet::TableSpec *> specs;
    // The map points into the specs held by the table sets, so the project has to stay alive while
    // it is used.
    for (ModelTableSet *set : tableSets(project.core()))
        for (int kind = 0; kind < set->tableCount(); ++kind)
            specs.insert(set->spec(kind).table, &set->spec(kind));
    int checked = 0;
    for (const Field &field : qAsConst(fieldsOf(18))) {
        const ModelTableSet::TableSpec *spec = specs.value(field.column.table);
        // Fields of tables that no table set describes have no schema to compare with and are
        // passed over.
        if (!spec)
            continue;
        const QString &column = field.column.column;
        const QString which = fieldName(field);
        ++checked;
        switch (field.kind) {
        case Field::Number:
            // A column without a rule yields 0 and fails as well. A two-byte number, for example,
            // needs a rule of 16 bits.
            QVERIFY2(spec->unsignedBits.value(column) == 8 * field.size, qPrintable(which));
            break;
        case Field::SignedNumber:
            QVERIFY2(spec->signedBits.value(column) == 8 * field.size, qPrintable(which));
            break;
        case Field::Bits:
            // A hidden packed column needs no rule; a shown one must have exactly the bits of its
            // field.
            if (!spec->hiddenColumns.contains(column))
                QVERIFY2(spec->unsignedBits.value(column) == field.bits, qPrintable(which));
            break;
        case Field::Real:
            QVERIFY2(spec->realColumns.contains(column), qPrintable(which));
            break;
        case Field::Text:
            // In tables with a schema only Latin-1 text is expected, so a UTF-8 field fails here
            // even if its width agrees.
            QVERIFY2(field.code == TextCode::Latin1 && spec->latin1TextBytes.value(column) == field.width,
                     qPrintable(which));
            break;
        case Field::Ipv4:
            QVERIFY2(spec->ipv4Columns.contains(column) && field.required, qPrintable(which));
            break;
        case Field::Bytes:
            QVERIFY2(spec->hexByteColumns.value(column) == field.width, qPrintable(which));
            break;
        case Field::Block:
            QVERIFY2(spec->blockColumns.contains(column), qPrintable(which));
            break;
        default:
            // Any other kind fails, Word included: a writer that starts using one for a table with
            // a schema needs a case here.
            QFAIL(qPrintable(which));
        }
    }
    // Guards against passing because the specs and the fields share almost no table names.
    QVERIFY(checked > 50);
}

// Every column of every table of the project database is a field some section writer
// writes, or is kept out of the image for a reason said here: a column added later, or
// written past the writer, is found.
void TestProjectSectionFields::everyStoredColumnIsWrittenOrKeptOut()
{
    // Columns no section takes as a value of its own.
    const QHash<QString, QString> keptOut{
        {"varaddress_table.alias", "the user's name for the register"},
        {"varaddress_table.description", "the user's note"},
        {"varaddress_table.variable_type", "follows from the block"},
        {"ain_configuration.blockno", "the panel's view of the bound block"},
        {"ain_configuration.offset", "the input the row is: its record's place"},
        {"ain_configuration.inproject", "the panel's view of the bound block"},
        {"rtd_configuration.blockno", "the panel's view of the bound block"},
        {"rtd_configuration.offset", "the input the row is: its record's place"},
        {"rtd_configuration.inproject", "the panel's view of the bound block"},
        {"nat_data.enabled", "chooses the rules the section holds"},
        {"timesync_table.orderNo", "the sources' order in the section"},
        {"iec61850_connections.con_name", "the user's name for the connection"},
        {"dnp3master_connections.slave_count", "counted from the slaves"},
        {"IEC103master_connections.slave_count", "counted from the slaves"},
        {"modc_sayac_data.err_count", "the one meter's record carries the poll frequency in its place"},
        {"programsettings.setting_key", "names the setting a row holds"},
        {"kvofiles.*", "the diagrams' texts kept for Orbisk"},
    };
    // Each child table's column naming its parent row.
    const QSet<QString> parents{"data_objects.con_id", "data_sets.con_id", "dataset_objects.ds_id", "reports.con_id",
                                "dnp3master_slaves.con_id", "dnp3master_data_objects.s_id",
                                "IEC103master_slaves.con_id", "IEC103master_data_objects.s_id",
                                "mqtt_pubmessages.pto_id", "mqtt_submessages.sto_id", "rest_queries.rsrv_id",
                                "modc_obis_data.say_id", "modc_command_data.say_id"};
    // A column counts as written if either format writes it.
    QSet<QString> written;
    for (int format : {18, 17})
        for (const Field &field : qAsConst(fieldsOf(format)))
            written.insert(field.column.table + QLatin1Char('.') + field.column.column);
    FieldProject project;
    QSqlDatabase database = project.core().projectTree()->registerTable->connector()->database();
    QStringList missing;
    for (const QString &table : database.tables()) {
        QSqlQuery columns(database);
        // table_info gives one row per column: value 1 is its name, and value 5 its position in
        // the primary key, 0 when it is not part of it.
        QVERIFY(columns.exec(QStringLiteral("PRAGMA table_info(`%1`)").arg(table)));
        while (columns.next()) {
            const QString name = table + QLatin1Char('.') + columns.value(1).toString();
            // Only the first key column is exempt; a second column of a combined key has position
            // 2 and must be accounted for like any other.
            const bool key = columns.value(5).toInt() == 1;
            if (key || parents.contains(name) || written.contains(name) || keptOut.contains(name)
                || keptOut.contains(table + QLatin1String(".*")))
                continue;
            // Names are gathered first, so that one run lists all the columns that need a writer
            // or a reason.
            missing << name;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestProjectSectionFields)
#include "tst_project_sectionfields.moc"
