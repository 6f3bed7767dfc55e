/*
 * Pins down the byte layout of function block records and the table of block types built on it. A
 * record starts with 6 bytes of header, followed by the 2-byte input slots, the output slots and
 * then the parameters. Most tests let BlockRecords::initGateData create a record inside a
 * RecordGuard, then read it through FBlockField at fixed offsets and compare with numbers written
 * out here. Errors reported by BlockRecords are collected in one list, which init() empties and
 * connects before each test, so a test can check both that an error was reported and that none
 * was.
 */
#include "records/blocklayout.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QtTest>

#include <cstring>
#include <set>

namespace {

// fbd type, category, engine input count, engine output count.
struct TypeRow
{
    // Also the index of the matching entry in vFbdCommonDefTable.
    int type;
    // Selects the record layout. Several types can share one: types 0 to 8 are all of category 2.
    int category;
    // May be lower than the number of slots in the record: type 1 uses one input, though a
    // category 2 record has four input slots.
    int inputs;
    int outputs;
};

// One row per type, numbered from 0 to 140 without a gap. A new type needs a row here as well as
// in the table, since both lengths are checked against 141.
const TypeRow typeRows[] = {
    {0, 2, 4, 1},
    {1, 2, 1, 1},
    {2, 2, 4, 1},
    {3, 2, 4, 1},
    {4, 2, 4, 1},
    {5, 2, 4, 1},
    {6, 2, 4, 1},
    {7, 2, 0, 1},
    {8, 2, 0, 1},
    {9, 10, 2, 2},
    {10, 10, 4, 0},
    {11, 11, 2, 1},
    {12, 29, 2, 0},
    {13, 13, 1, 4},
    {14, 14, 2, 1},
    {15, 14, 2, 1},
    {16, 3, 4, 1},
    {17, 7, 2, 1},
    {18, 7, 2, 1},
    {19, 7, 3, 1},
    {20, 7, 3, 1},
    {21, 7, 2, 1},
    {22, 7, 2, 1},
    {23, 9, 3, 1},
    {24, 4, 2, 1},
    {25, 4, 4, 1},
    {26, 4, 3, 1},
    {27, 4, 4, 1},
    {28, 12, 0, 1},
    {29, 12, 1, 1},
    {30, 12, 0, 1},
    {31, 12, 1, 1},
    {32, 12, 1, 1},
    {33, 30, 4, 3},
    {34, 12, 0, 1},
    {35, 22, 12, 1},
    {36, 25, 5, 1},
    {37, 24, 2, 1},
    {38, 24, 2, 1},
    {39, 24, 3, 1},
    {40, 7, 3, 1},
    {41, 7, 3, 1},
    {42, 66, 2, 1},
    {43, 2, 3, 1},
    {44, 12, 3, 1},
    {45, 31, 3, 0},
    {46, 14, 3, 1},
    {47, 14, 3, 1},
    {48, 13, 1, 4},
    {49, 13, 2, 4},
    {50, 13, 2, 4},
    {51, 16, 3, 1},
    {52, 17, 6, 1},
    {53, 19, 3, 1},
    {54, 18, 2, 1},
    {55, 20, 6, 1},
    {56, 21, 1, 1},
    {57, 23, 1, 1},
    {58, 23, 1, 1},
    {59, 23, 1, 1},
    {60, 24, 3, 1},
    {61, 2, 4, 1},
    {62, 26, 8, 1},
    {63, 28, 0, 1},
    {64, 27, 3, 2},
    {65, 29, 2, 0},
    {66, 29, 2, 0},
    {67, 32, 0, 1},
    {68, 33, 2, 1},
    {69, 34, 3, 1},
    {70, 35, 4, 1},
    {71, 36, 3, 3},
    {72, 38, 0, 1},
    {73, 38, 3, 1},
    {74, 39, 1, 2},
    {75, 39, 2, 1},
    {76, 40, 8, 1},
    {77, 41, 3, 2},
    {78, 42, 3, 1},
    {79, 43, 2, 1},
    {80, 44, 0, 1},
    {81, 44, 0, 1},
    {82, 44, 0, 1},
    {83, 44, 0, 1},
    {84, 45, 0, 2},
    {85, 44, 0, 1},
    {86, 44, 0, 1},
    {87, 44, 0, 1},
    {88, 44, 0, 1},
    {89, 44, 0, 1},
    {90, 46, 7, 1},
    {91, 47, 3, 1},
    {92, 47, 3, 1},
    {93, 47, 3, 1},
    {94, 11, 2, 1},
    {95, 38, 3, 1},
    {96, 24, 2, 1},
    {97, 24, 2, 1},
    {98, 24, 3, 1},
    {99, 24, 3, 1},
    {100, 48, 5, 2},
    {101, 50, 3, 1},
    {102, 51, 6, 1},
    {103, 14, 2, 1},
    {104, 14, 3, 1},
    {105, 2, 4, 1},
    {106, 23, 1, 1},
    {107, 52, 1, 1},
    {108, 53, 1, 2},
    {109, 54, 3, 1},
    {110, 55, 3, 3},
    {111, 56, 8, 2},
    {112, 44, 0, 1},
    {113, 57, 2, 1},
    {114, 58, 9, 3},
    {115, 59, 1, 1},
    {116, 60, 0, 1},
    {117, 61, 0, 2},
    {118, 62, 0, 3},
    {119, 62, 0, 3},
    {120, 62, 0, 3},
    {121, 62, 1, 3},
    {122, 62, 1, 3},
    {123, 62, 1, 3},
    {124, 63, 3, 2},
    {125, 64, 3, 2},
    {126, 65, 3, 2},
    {127, 44, 1, 0},
    {128, 67, 2, 0},
    {129, 9, 3, 1},
    {130, 68, 2, 1},
    {131, 13, 2, 1},
    {132, 69, 2, 3},
    {133, 70, 16, 1},
    {134, 2, 1, 1},
    {135, 71, 4, 0},
    {136, 72, 1, 2},
    {137, 73, 2, 1},
    {138, 74, 1, 2},
    {139, 75, 5, 3},
    {140, 76, 11, 7},
};

// Releases the record at the end of the scope, also when a failed QVERIFY or QCOMPARE returns
// early. The tests hand the address of block to BlockRecords, which stores the new record there,
// and leave its release to the guard.
struct RecordGuard
{
    FBlock_t *block = nullptr;
    ~RecordGuard() { BlockRecords::releaseFbdBlock(block); }
};

// At file scope because the reporter is a free function with no object to store into.
QStringList reported;
void recordingReporter(const QString &text)
{
    reported.append(text);
}

} // namespace

class TestRecordsLayouts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void newRecordByCategory_data();
    void newRecordByCategory();
    void categoriesWithoutLayout_data();
    void categoriesWithoutLayout();
    void parameterDefaults_data();
    void parameterDefaults();
    void layoutFieldsFitTheirRecord();
    void slotOffsetsCountFromOne();
    void reuseKeepsTheRecord();
    void copyIsIndependentAndComplete();
    void cleanGateIO();
    void setOptionBit();
    void commonDefTableMatchesCategories();
    void ioCountByCategoryDiffersFromEngineCount_data();
    void ioCountByCategoryDiffersFromEngineCount();
};

// QtTest calls this before each test function and each data row, so counts of reported errors
// start from zero every time.
void TestRecordsLayouts::init()
{
    reported.clear();
    BlockRecords::setErrorReporter(recordingReporter);
}

// Takes the reporter out again after the last test.
void TestRecordsLayouts::cleanupTestCase()
{
    BlockRecords::setErrorReporter(nullptr);
}

void TestRecordsLayouts::newRecordByCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("inputSlots");
    QTest::addColumn<int>("outputSlots");
    QTest::addColumn<int>("options");

    // Each row is category, size in bytes, input slots and output slots. The slots set a lower
    // bound for the size: category 2 needs 6 + 2 * (4 + 2) = 18 bytes and has no room for
    // parameters, while category 3 needs 16 of its 22 and keeps 6 for them.
    const int rows[][4] = {
        {2, 18, 4, 2},   {3, 22, 4, 1},   {4, 28, 4, 1},   {7, 28, 3, 2},   {9, 20, 3, 1},
        {10, 26, 4, 2},  {11, 16, 2, 1},  {12, 14, 2, 2},  {13, 30, 2, 4},  {14, 28, 3, 1},
        {16, 18, 3, 1},  {17, 44, 6, 1},  {18, 20, 2, 1},  {19, 22, 3, 1},  {20, 36, 6, 1},
        {21, 12, 1, 1},  {22, 92, 12, 1}, {23, 10, 1, 1},  {24, 28, 3, 2},  {25, 42, 5, 1},
        {26, 24, 8, 1},  {27, 30, 3, 2},  {28, 24, 0, 1},  {29, 14, 2, 1},  {30, 44, 4, 3},
        {31, 24, 3, 1},  {32, 28, 1, 1},  {33, 18, 2, 1},  {34, 20, 3, 1},  {35, 26, 4, 1},
        {36, 34, 3, 3},  {37, 38, 8, 8},  {38, 16, 4, 1},  {39, 28, 2, 2},  {40, 44, 8, 1},
        {41, 32, 3, 2},  {42, 32, 3, 1},  {43, 22, 2, 1},  {44, 10, 1, 1},  {45, 14, 0, 2},
        {46, 22, 7, 1},  {47, 14, 3, 1},  {48, 26, 5, 2},  {49, 68, 8, 8},  {50, 20, 3, 1},
        {51, 36, 6, 1},  {52, 28, 1, 1},  {53, 24, 1, 2},  {54, 88, 3, 1},  {55, 56, 3, 3},
        {56, 48, 8, 2},  {57, 58, 2, 1},  {58, 46, 9, 3},  {59, 28, 1, 1},  {60, 16, 0, 1},
        {61, 20, 0, 2},  {62, 22, 2, 3},  {63, 34, 3, 2},  {64, 26, 3, 2},  {65, 42, 3, 2},
        {66, 18, 2, 1},  {67, 50, 3, 1},  {68, 22, 2, 1},  {69, 218, 2, 3}, {70, 40, 16, 1},
        {71, 38, 4, 1},  {72, 50, 1, 2},  {73, 28, 2, 1},  {74, 34, 1, 2},  {75, 34, 5, 3},
        {76, 74, 11, 7},
    };
    for (const auto &r : rows) {
        // Records of these two categories start with bit 11 of the options set, all others with 0.
        const int options = (r[0] == 43 || r[0] == 58) ? 0x0800 : 0;
        QTest::addRow("category %d", r[0]) << r[0] << r[1] << r[2] << r[3] << options;
    }
}

void TestRecordsLayouts::newRecordByCategory()
{
    QFETCH(int, category);
    QFETCH(int, size);
    QFETCH(int, inputSlots);
    QFETCH(int, outputSlots);
    QFETCH(int, options);

    RecordGuard record;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    // The last argument false asks for a new record. The two pointers are then set to the slot
    // arrays inside that record, so they are valid only as long as the record is.
    QVERIFY(BlockRecords::initGateData(category, &record.block, &inputs, &outputs, false));
    QVERIFY(record.block);
    QCOMPARE(BlockRecords::recordSize(category), size);

    // Starting at 99, a count that the call fails to write cannot pass as correct.
    quint8 in = 99, out = 99;
    QVERIFY(BlockRecords::getBlockIOCount(category, in, out));
    QCOMPARE(int(in), inputSlots);
    QCOMPARE(int(out), outputSlots);

    const uchar *base = FBlockField::bytes(record.block);
    QCOMPARE(reinterpret_cast<uchar *>(inputs) - base, ptrdiff_t(6));
    // Outputs follow the inputs directly. Category 13 with two inputs has them at 6 + 4 = 10;
    // category 28 has no inputs, so both pointers are at 6.
    QCOMPARE(reinterpret_cast<uchar *>(outputs) - base, ptrdiff_t(6 + 2 * inputSlots));
    // 0xFFFF marks a slot as not connected, so a new record must not hold 0 there, which could be
    // read as a number.
    for (int i = 0; i < inputSlots + outputSlots; ++i)
        QCOMPARE(FBlockField::readU16(record.block, 6 + 2 * i), quint16(0xFFFF));
    // The options are the third word of the header; the two words before it must be 0 in a new
    // record.
    QCOMPARE(int(FBlockField::readU16(record.block, 4)), options);
    QCOMPARE(FBlockField::readU16(record.block, 0), quint16(0));
    QCOMPARE(FBlockField::readU16(record.block, 2), quint16(0));
    QVERIFY(reported.isEmpty());
}

void TestRecordsLayouts::categoriesWithoutLayout_data()
{
    QTest::addColumn<int>("category");
    // The first six are gaps in the numbering, the rest lie outside it: below 0, just past the
    // last category 76, and far beyond.
    for (int c : {0, 1, 5, 6, 8, 15, -1, 77, 1000})
        QTest::addRow("category %d", c) << c;
}

void TestRecordsLayouts::categoriesWithoutLayout()
{
    QFETCH(int, category);

    // Not zero, so that the zeros expected below must come from the failed call.
    quint8 in = 7, out = 7;
    QVERIFY(!BlockRecords::getBlockIOCount(category, in, out));
    QCOMPARE(int(in), 0);
    QCOMPARE(int(out), 0);
    // Compares the whole list, so the failure has to be reported once and not twice.
    QCOMPARE(reported, QStringList{"IO Error on block"});

    FBlock_t *block = nullptr;
    // Any address other than null will do here, as it is never followed. It shows that a failed
    // call sets the pointers to null and does not leave old values behind.
    quint16 *inputs = reinterpret_cast<quint16 *>(&in);
    quint16 *outputs = reinterpret_cast<quint16 *>(&out);
    QVERIFY(!BlockRecords::initGateData(category, &block, &inputs, &outputs, false));
    QVERIFY(!block);
    QVERIFY(!inputs);
    QVERIFY(!outputs);
    QCOMPARE(reported.size(), 2);

    // With reuse requested the call fails silently, so the count stays at 2.
    QVERIFY(!BlockRecords::initGateData(category, &block, &inputs, &outputs, true));
    QCOMPARE(reported.size(), 2);

    FBlock_t source{};
    FBlock_t *copy = nullptr;
    // The source exists, but without a layout its size is unknown, so nothing is copied and the
    // target stays null.
    QVERIFY(!BlockRecords::copyFbdBlock(category, &source, &copy));
    QVERIFY(!copy);
    QCOMPARE(BlockRecords::recordSize(category), 0);
}

void TestRecordsLayouts::parameterDefaults_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint32>("expected");

    // The width in bytes decides how the test reads the value back: 1, 2 or 4.
    auto row = [](const char *name, int category, int offset, int width, quint32 value) {
        QTest::newRow(name) << category << offset << width << value;
    };
    // Parameters begin right after the slots: category 13 has two inputs and four outputs, so 6 +
    // 2 * 6 = 18.
    row("modbus LocalId", 13, 18, 2, 1);
    row("modbus Timeout", 13, 20, 2, 1000);
    row("pwm Channel", 31, 14, 2, 1);
    row("pwm Frekans", 31, 20, 2, 100);
    row("pwm Duty", 31, 22, 2, 50);
    row("rtc Timing", 32, 20, 4, 1);
    row("ntp port", 50, 18, 2, 123);
    row("iec101 LinkAddress", 63, 16, 2, 1);
    row("iec101 AsduAddress", 63, 18, 2, 1);
    // Some defaults of 0 are listed too, so that a later change to them is noticed.
    row("iec101 TypeOfTransmission", 63, 20, 1, 0);
    row("iec101 Sizeof_LinkAddress", 63, 21, 1, 2);
    row("iec101 Sizeof_AsduAddress", 63, 22, 1, 2);
    row("iec101 Sizeof_COT", 63, 23, 1, 1);
    row("iec101 Sizeof_IOA", 63, 24, 1, 2);
    row("iec104 AsduAddress", 65, 16, 2, 1);
    // The four values from T0 to T3 take one byte each, at 18 to 21, so reading them as words
    // would mix two of them.
    row("iec104 T0", 65, 18, 1, 30);
    row("iec104 T1", 65, 19, 1, 15);
    row("iec104 T2", 65, 20, 1, 10);
    row("iec104 T3", 65, 21, 1, 20);
    row("iec104 K", 65, 22, 2, 12);
    row("iec104 W", 65, 24, 2, 8);
    row("iec104 GroupCount", 65, 26, 2, 2);
    row("iec104 ClientCount", 65, 28, 2, 5);
    row("iec104 ObjectSetSelection", 65, 30, 4, 1);
    row("dns server 1", 74, 12, 4, 0x08080808);
    row("dns server 2", 74, 16, 4, 0x08080404);
    row("dns default ip", 74, 20, 4, 0xC0A80101);
    row("dns timeout", 74, 28, 2, 180);
    row("dns url", 74, 30, 2, 0);
    row("pid mode", 22, 72, 2, 0);
    row("timer clktype", 7, 20, 2, 0);
}

void TestRecordsLayouts::parameterDefaults()
{
    QFETCH(int, category);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(quint32, expected);

    RecordGuard record;
    // The slot pointers are optional: a caller that needs only the record passes null for both.
    QVERIFY(BlockRecords::initGateData(category, &record.block, nullptr, nullptr, false));
    quint32 value = 0;
    switch (width) {
    case 1: value = FBlockField::readU8(record.block, offset); break;
    case 2: value = FBlockField::readU16(record.block, offset); break;
    default: value = FBlockField::readU32(record.block, offset); break;
    }
    QCOMPARE(value, expected);
}

// Every parameter byte not preset is zero; text areas in particular.
void TestRecordsLayouts::layoutFieldsFitTheirRecord()
{
    // Goes through every number up to the highest category; those without a layout are skipped.
    for (int category = 0; category <= BlockLayout::MaxCategory; ++category) {
        const BlockLayout::Category *layout = BlockLayout::find(category);
        if (!layout)
            continue;
        QCOMPARE(layout->category, category);
        // First byte after the header and the slots; no field may start before it.
        const int paramStart = 6 + 2 * (layout->inputSlots + layout->outputSlots);
        QVERIFY2(paramStart <= layout->recordSize, qPrintable(QString::number(category)));
        // Holds each byte already taken by a field. Inserting one a second time returns false,
        // which means that two fields overlap.
        std::set<int> used;
        for (int i = 0; i < layout->fieldCount; ++i) {
            const BlockLayout::Field &field = layout->fields[i];
            QVERIFY2(field.offset >= paramStart,
                     qPrintable(QStringLiteral("%1 %2").arg(category).arg(field.name)));
            // A field may end exactly at the end of the record. PhoneNumber in category 39 does:
            // offset 14 plus length 14 gives 28, the record size.
            QVERIFY2(field.offset + field.length <= layout->recordSize,
                     qPrintable(QStringLiteral("%1 %2").arg(category).arg(field.name)));
            for (int b = field.offset; b < field.offset + field.length; ++b)
                QVERIFY2(used.insert(b).second,
                         qPrintable(QStringLiteral("overlap %1 %2").arg(category).arg(field.name)));
        }

        RecordGuard record;
        QVERIFY(BlockRecords::initGateData(category, &record.block, nullptr, nullptr, false));
        // Checks every byte behind the slots, including those that belong to no field, so gaps
        // between fields must be zero as well.
        for (int b = paramStart; b < layout->recordSize; ++b) {
            bool preset = false;
            // A field with a default other than 0 is left out as a whole, because single bytes of
            // it may or may not be zero.
            for (int i = 0; i < layout->fieldCount; ++i) {
                const BlockLayout::Field &field = layout->fields[i];
                if (b >= field.offset && b < field.offset + field.length && field.defaultValue != 0.0)
                    preset = true;
            }
            if (!preset)
                QVERIFY2(FBlockField::readU8(record.block, b) == 0,
                         qPrintable(QStringLiteral("category %1 byte %2").arg(category).arg(b)));
        }
    }

    // Text areas that the diagram file relies on.
    const BlockLayout::Field *phone = BlockLayout::field(39, "PhoneNumber");
    // Checked first, since the next lines follow the pointer.
    QVERIFY(phone);
    QCOMPARE(int(phone->offset), 14);
    QCOMPARE(int(phone->length), 14);
    QCOMPARE(int(BlockLayout::field(54, "MessageBody")->length), 64);
    QCOMPARE(int(BlockLayout::field(69, "ClientPass")->offset), 144);
    QCOMPARE(int(BlockLayout::field(72, "WriteCommunity")->offset), 28);
    QCOMPARE(int(BlockLayout::field(24, "size")->offset), 18);
    QCOMPARE(int(BlockLayout::field(30, "Offset")->offset), 20);
    QCOMPARE(int(BlockLayout::field(31, "Channel")->offset), 14);
    // The offset alone would not show that this field is eight bytes wide, so its kind is checked.
    QCOMPARE(int(BlockLayout::field(61, "Selection")->kind), int(BlockLayout::U64));
    // Both lookups give null, for different reasons: category 2 has a layout without parameters,
    // category 5 has no layout at all.
    QVERIFY(!BlockLayout::field(2, "value"));
    QVERIFY(!BlockLayout::field(5, "value"));
}

void TestRecordsLayouts::slotOffsetsCountFromOne()
{
    // Slot n of the inputs is at 6 + 2 * (n - 1), and outputs continue after the last input. With
    // four inputs, output 1 is at 6 + 8 = 14.
    QCOMPARE(BlockLayout::outputSlotOffset(2, 1), 14);
    QCOMPARE(BlockLayout::outputSlotOffset(2, 2), 16);
    QCOMPARE(BlockLayout::inputSlotOffset(2, 1), 6);
    QCOMPARE(BlockLayout::inputSlotOffset(2, 4), 12);
    // Slot numbers from 1 to the number of slots are valid. Anything else, such as 5 or 0 here,
    // gives -1 and no offset into a neighbouring area.
    QCOMPARE(BlockLayout::inputSlotOffset(2, 5), -1);
    QCOMPARE(BlockLayout::inputSlotOffset(2, 0), -1);
    QCOMPARE(BlockLayout::inputSlotOffset(10, 3), 10);
    QCOMPARE(BlockLayout::inputSlotOffset(10, 4), 12);
    QCOMPARE(BlockLayout::inputSlotOffset(12, 2), 8);
    QCOMPARE(BlockLayout::inputSlotOffset(38, 4), 12);
    // Without inputs the first output moves up to 6, and asking for input 1 gives -1.
    QCOMPARE(BlockLayout::outputSlotOffset(28, 1), 6);
    QCOMPARE(BlockLayout::inputSlotOffset(28, 1), -1);
    // Start of the whole output array: two inputs before it, so 6 + 4 = 10.
    QCOMPARE(BlockLayout::outputArrayOffset(29), 10);
    QCOMPARE(BlockLayout::outputSlotOffset(15, 1), -1);
}

void TestRecordsLayouts::reuseKeepsTheRecord()
{
    RecordGuard record;
    QVERIFY(BlockRecords::initGateData(22, &record.block, nullptr, nullptr, false));
    // Changes a parameter and then the header, so a reuse that set the defaults again would be
    // caught in both areas.
    FBlockField::writeF32(record.block, 44, 2.5f);
    record.block->fbdType = 35;
    // A deep copy of all 92 bytes, so later changes to the record cannot alter it.
    QByteArray before(reinterpret_cast<const char *>(record.block), 92);

    FBlock_t *kept = record.block;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    // With true the call keeps the record as it is and only works out the slot pointers. Twelve
    // inputs put the outputs at 6 + 24 = 30.
    QVERIFY(BlockRecords::initGateData(22, &record.block, &inputs, &outputs, true));
    QCOMPARE(record.block, kept);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.block), 92), before);
    QCOMPARE(reinterpret_cast<uchar *>(inputs), FBlockField::bytes(record.block) + 6);
    QCOMPARE(reinterpret_cast<uchar *>(outputs), FBlockField::bytes(record.block) + 30);

    // Reuse without a record stores null views and allocates nothing.
    FBlock_t *none = nullptr;
    // The two pointers still hold the addresses from the call above, so finding null below proves
    // that this call cleared them. No error is reported, although it returns false.
    QVERIFY(!BlockRecords::initGateData(22, &none, &inputs, &outputs, true));
    QVERIFY(!none);
    QVERIFY(!inputs);
    QVERIFY(!outputs);
    QVERIFY(reported.isEmpty());
}

void TestRecordsLayouts::copyIsIndependentAndComplete()
{
    RecordGuard source;
    QVERIFY(BlockRecords::initGateData(22, &source.block, nullptr, nullptr, false));
    // Fills the record with 1 to 92, so every byte differs and none is 0; a skipped or shifted
    // byte would show in the comparison.
    for (int b = 0; b < 92; ++b)
        FBlockField::writeU8(source.block, b, quint8(b + 1));

    RecordGuard copy;
    QVERIFY(BlockRecords::copyFbdBlock(22, source.block, &copy.block));
    QVERIFY(copy.block != source.block);
    QCOMPARE(std::memcmp(copy.block, source.block, 92), 0);
    // The last four bytes, which would differ if the copy stopped short of the full size.
    QCOMPARE(FBlockField::readU32(copy.block, 88), FBlockField::readU32(source.block, 88));

    // Writes to the copy only. In the source, bytes 6 and 7 still hold 7 and 8, read as 0x0807
    // because the low byte comes first.
    FBlockField::writeU16(copy.block, 6, 1234);
    QCOMPARE(FBlockField::readU16(source.block, 6), quint16(0x0807));
}

void TestRecordsLayouts::cleanGateIO()
{
    RecordGuard record;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    QVERIFY(BlockRecords::initGateData(13, &record.block, &inputs, &outputs, false));
    inputs[0] = 7;
    inputs[1] = 8;
    outputs[3] = 9;
    // The first parameter, directly behind the last slot, where a loop running one slot too far
    // would write.
    FBlockField::writeU16(record.block, 18, 42);
    BlockRecords::cleanGateIO(13, inputs, outputs);
    // Two inputs and four outputs make six slots, at offsets 6 to 16. All are 0xFFFF again, also
    // those that were never changed.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(FBlockField::readU16(record.block, 6 + 2 * i), quint16(0xFFFF));
    QCOMPARE(FBlockField::readU16(record.block, 18), quint16(42));
}

void TestRecordsLayouts::setOptionBit()
{
    RecordGuard record;
    QVERIFY(BlockRecords::initGateData(43, &record.block, nullptr, nullptr, false));
    // Category 43 starts with bit 11 set, so each step below also shows that other bits are left
    // alone.
    QCOMPARE(record.block->options, quint16(0x0800));
    // Bits count from 0: bit 12 is 0x1000, and together with 0x0800 it gives 0x1800.
    BlockRecords::setOptionBit(record.block, 12, true);
    QCOMPARE(FBlockField::readU16(record.block, 4), quint16(0x1800));
    BlockRecords::setOptionBit(record.block, 12, false);
    QCOMPARE(FBlockField::readU16(record.block, 4), quint16(0x0800));
    // The word has bits 0 to 15. Numbers outside that range must change nothing.
    BlockRecords::setOptionBit(record.block, 16, true);
    BlockRecords::setOptionBit(record.block, -1, true);
    QCOMPARE(FBlockField::readU16(record.block, 4), quint16(0x0800));
    BlockRecords::setOptionBit(record.block, 15, true);
    QCOMPARE(FBlockField::readU16(record.block, 4), quint16(0x8800));
    // There is nothing to compare here; the call only has to return when there is no record.
    BlockRecords::setOptionBit(nullptr, 3, true);

    // Setting and clearing the retentive bit restores the word.
    RecordGuard basic;
    QVERIFY(BlockRecords::initGateData(2, &basic.block, nullptr, nullptr, false));
    // Bits 14 and 0 are set as bystanders. Adding bit 11 gives 0x4801, and clearing it must bring
    // back exactly 0x4001.
    FBlockField::writeU16(basic.block, 4, 0x4001);
    BlockRecords::setOptionBit(basic.block, 11, true);
    QCOMPARE(FBlockField::readU16(basic.block, 4), quint16(0x4801));
    BlockRecords::setOptionBit(basic.block, 11, false);
    QCOMPARE(FBlockField::readU16(basic.block, 4), quint16(0x4001));
}

void TestRecordsLayouts::commonDefTableMatchesCategories()
{
    // Each entry takes 6 bytes, so the structure must be packed without padding for the byte
    // checks below to hold.
    QCOMPARE(int(sizeof(vFbdCommonDefTable)), 141 * 6);
    QCOMPARE(int(sizeof(typeRows) / sizeof(typeRows[0])), 141);
    const uchar *raw = reinterpret_cast<const uchar *>(vFbdCommonDefTable);
    for (const TypeRow &row : typeRows) {
        const FbdCommonDef_t &entry = vFbdCommonDefTable[row.type];
        const QByteArray tag = QByteArray::number(row.type);
        QVERIFY2(entry.fbdType == row.type, tag);
        // These three types have a size of their own, 18, which differs from the record size of
        // their category: 28 for types 40 and 41, and 14 for type 44.
        const int expectedSize = (row.type == 40 || row.type == 41 || row.type == 44)
                                     ? 18
                                     : BlockRecords::recordSize(row.category);
        // recordSize gives 0 for a category without a layout, so this catches a row that names
        // one.
        QVERIFY2(expectedSize > 0, tag);
        QVERIFY2(entry.recordSize == expectedSize, tag);
        QVERIFY2(entry.inputCount == row.inputs, tag);
        QVERIFY2(entry.outputCount == row.outputs, tag);
        // No type has more than seven outputs; type 140 reaches that limit.
        QVERIFY2(entry.outputCount <= 7, tag);
        // Packed little-endian bytes, six per entry.
        const uchar *e = raw + 6 * row.type;
        // Reads the same entry as plain bytes to fix the order as well as the values: type, size,
        // inputs, outputs, with the low byte first. Type 140 has to begin with 0x8C and 0x00.
        QVERIFY2(e[0] == (row.type & 0xFF) && e[1] == (row.type >> 8), tag);
        QVERIFY2(e[2] == (expectedSize & 0xFF) && e[3] == (expectedSize >> 8), tag);
        QVERIFY2(e[4] == row.inputs && e[5] == row.outputs, tag);
    }
    // States some of the cases again as plain numbers, so they do not depend on the rows or on the
    // exception above.
    QCOMPARE(int(vFbdCommonDefTable[40].recordSize), 18);
    QCOMPARE(BlockRecords::recordSize(7), 28);
    QCOMPARE(int(vFbdCommonDefTable[44].recordSize), 18);
    QCOMPARE(BlockRecords::recordSize(12), 14);
    QCOMPARE(int(vFbdCommonDefTable[134].recordSize), 18);
    QCOMPARE(int(vFbdCommonDefTable[134].inputCount), 1);
    QCOMPARE(int(vFbdCommonDefTable[134].outputCount), 1);
}

void TestRecordsLayouts::ioCountByCategoryDiffersFromEngineCount_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("slotsIn");
    QTest::addColumn<int>("slotsOut");
    QTest::addColumn<int>("engineIn");
    QTest::addColumn<int>("engineOut");

    // The slots belong to the category and the engine counts to the type. Category 12 always has
    // two of each, yet type 28 uses no input and one output.
    QTest::newRow("digital input") << 28 << 12 << 2 << 2 << 0 << 1;
    QTest::newRow("digital output") << 29 << 12 << 2 << 2 << 1 << 1;
    QTest::newRow("not gate") << 1 << 2 << 4 << 2 << 1 << 1;
    QTest::newRow("contact coil") << 134 << 2 << 4 << 2 << 1 << 1;
    QTest::newRow("sms send") << 10 << 10 << 4 << 2 << 4 << 0;
    QTest::newRow("modbus status") << 131 << 13 << 2 << 4 << 2 << 1;
    QTest::newRow("pwm") << 45 << 31 << 3 << 1 << 3 << 0;
    QTest::newRow("rtc generator") << 67 << 32 << 1 << 1 << 0 << 1;
    QTest::newRow("system reset") << 127 << 44 << 1 << 1 << 1 << 0;
    QTest::newRow("modbus gateway") << 128 << 67 << 3 << 1 << 2 << 0;
    QTest::newRow("locked input") << 118 << 62 << 2 << 3 << 0 << 3;
    // The one row where both counts agree.
    QTest::newRow("dali manager") << 140 << 76 << 11 << 7 << 11 << 7;
}

void TestRecordsLayouts::ioCountByCategoryDiffersFromEngineCount()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(int, slotsIn);
    QFETCH(int, slotsOut);
    QFETCH(int, engineIn);
    QFETCH(int, engineOut);

    quint8 in = 0, out = 0;
    // Looks up by category, while the table below is indexed by type. Mixing up the two numbers
    // would read another block's entry.
    QVERIFY(BlockRecords::getBlockIOCount(category, in, out));
    QCOMPARE(int(in), slotsIn);
    QCOMPARE(int(out), slotsOut);
    QCOMPARE(int(vFbdCommonDefTable[type].inputCount), engineIn);
    QCOMPARE(int(vFbdCommonDefTable[type].outputCount), engineOut);
}

// No widgets are involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestRecordsLayouts)
#include "tst_records_layouts.moc"
