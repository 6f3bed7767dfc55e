/*
 * Pins down the in-memory model records, above all BlockLoadData_t and the compiled byte record
 * behind its fblock pointer. The setters for number, type, options and pins create that record on
 * first use if the category has a layout; the getters and init() work with what exists. The byte
 * checks rely on one layout: type at 0, number at 2, options at 4, then 16-bit input slots from 6,
 * followed directly by the output slots. Pins go through the inputs and outputs views, which are
 * bound into the record and flagged by viewsReady. The other record types are checked for their
 * defaults.
 */
#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"
#include "records/blockrecords.h"

#include <QtTest>

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name without the suffix, which then runs once per row.
class TestModelRecords : public QObject
{
    Q_OBJECT

private slots:
    void newBlockRecord();
    void blockNumberKeepsLow16Bits();
    void optionBits();
    void analogueBits();
    void viewsBindToExistingRecord();
    void initNeverAllocates();
    void pinSettersCreateTheRecord_data();
    void pinSettersCreateTheRecord();
    void noRecordWithoutLayout();
    void pinIndexOutsideTheCategory();
    void deepCopy();
    void analogueSettingsSurviveBinding();
    void onlineToggle();
    void otherRecordDefaults();
};

// With no compiled record, -1 and 0xFFFF stand for "no value". Reading must not create a record
// either, which is why fblock is checked again at the end.
void TestModelRecords::newBlockRecord()
{
    BlockLoadData_t block;
    QVERIFY(!block.fblock);
    QCOMPARE(block.ccBlockNumber, -1);
    QCOMPARE(block.onlineToggle, 0);
    QCOMPARE(block.onlineValue, QVariant(0));
    // Comparing two QVariants can convert between number types, so the stored type is checked
    // apart from the value.
    QCOMPARE(block.onlineValue.type(), QVariant::Int);
    QVERIFY(!block.adjustable);
    QVERIFY(block.blockText.isEmpty());
    QVERIFY(block.customBlockName.isEmpty());
    QVERIFY(block.itemName.isEmpty());
    QVERIFY(block.notes.isEmpty());
    QVERIFY(block.lineDescription.isEmpty());
    QVERIFY(block.subRoutineName.isEmpty());
    QVERIFY(block.ccInputs.isEmpty());
    QCOMPARE(block.ainConfig.meanSize, quint16(128));
    QCOMPARE(block.ainConfig.options, quint8(0));
    QCOMPARE(block.ainConfig.offset, quint8(0));
    QCOMPARE(block.ainConfig.alfa, 0.0f);
    QVERIFY(!block.viewsReady);
    QVERIFY(!block.getBaseItem());
    QCOMPARE(block.localBlockNo, -1);
    // Without a compiled record nothing is read through a null pointer.
    QCOMPARE(block.blockNo(), -1);
    QCOMPARE(block.blockType(), -1);
    QCOMPARE(block.getInput(0), quint16(0xFFFF));
    QCOMPARE(block.getOutput(0), quint16(0xFFFF));
    QVERIFY(!block.getBit(3));
    QVERIFY(!block.fblock);
}

// The setters take an int but the record stores 16 bits, so the higher bits are lost: 70000 -
// 65536 = 4464, and 65536 + 35 comes back as 35. The raw reads at offsets 2 and 0 show that the
// value lands in the record itself.
void TestModelRecords::blockNumberKeepsLow16Bits()
{
    BlockLoadData_t block;
    // The category has to be set before the first setter, because it selects the layout of the
    // record which that setter creates.
    block.blockCategory = 2;
    block.setBlockNo(70000);
    QVERIFY(block.fblock);
    QCOMPARE(block.blockNo(), 4464);
    QCOMPARE(FBlockField::readU16(block.fblock, 2), quint16(4464));
    block.setBlockType(65536 + 35);
    QCOMPARE(block.blockType(), 35);
    QCOMPARE(FBlockField::readU16(block.fblock, 0), quint16(35));
}

// Options holds bits 0 to 15. Outside that range getBit() gives false, even with all sixteen bits
// set, and setBit() changes nothing.
void TestModelRecords::optionBits()
{
    BlockLoadData_t block;
    block.blockCategory = 43;
    block.setBit(12, true);
    QVERIFY(block.fblock);
    QVERIFY(block.getBit(11)); // set by default for the run-time category
    QVERIFY(block.getBit(12));
    // Bit 11 from the default plus bit 12 from the call: 0x0800 + 0x1000 = 0x1800.
    QCOMPARE(block.fblock->options, quint16(0x1800));
    block.fblock->options = 0xFFFF;
    QVERIFY(!block.getBit(17));
    QVERIFY(!block.getBit(31));
    // Bit 11 alone is the starting value, so an index that wrapped round would show: 20 modulo 16
    // would set bit 4, and 16 would set bit 0.
    block.fblock->options = 0x0800;
    block.setBit(20, true);
    block.setBit(16, true);
    block.setBit(-1, true);
    QCOMPARE(block.fblock->options, quint16(0x0800));
    block.setBit(11, false);
    QCOMPARE(block.fblock->options, quint16(0));
    block.setBit(15, true);
    QVERIFY(block.getBit(15));
    QCOMPARE(FBlockField::readU16(block.fblock, 4), quint16(0x8000));
}

// The analogue options are a separate 8-bit field in ainConfig, so the valid bits are 0 to 7 and
// no category or compiled record is needed.
void TestModelRecords::analogueBits()
{
    BlockLoadData_t block;
    block.analogconf_setBit(9, true);
    block.analogconf_setBit(8, true);
    QCOMPARE(block.ainConfig.options, quint8(0));
    block.analogconf_setBit(2, true);
    QVERIFY(block.analogconf_getBit(2));
    QCOMPARE(block.ainConfig.options, quint8(0x04));
    block.ainConfig.options = 0xFF;
    QVERIFY(!block.analogconf_getBit(8));
    QVERIFY(!block.analogconf_getBit(30));
    // Clearing bit 7 must leave the other seven alone: 0xFF - 0x80 = 0x7F.
    block.analogconf_setBit(7, false);
    QCOMPARE(block.ainConfig.options, quint8(0x7F));
}

// init() must point the views into the record that is already there, neither replacing it nor
// resetting its contents. Category 13 has two inputs at 6 and 8 and four outputs at 10 to 16, so
// the outputs view starts at 6 + 2 * 2 = 10.
void TestModelRecords::viewsBindToExistingRecord()
{
    BlockLoadData_t block;
    block.blockCategory = 13;
    QVERIFY(BlockRecords::initGateData(13, &block.fblock, nullptr, nullptr, false));
    FBlock_t *record = block.fblock;
    // Written past the views on purpose, so the getters can return these values only if the views
    // point at the right bytes.
    FBlockField::writeU16(record, 8, 42);   // input slot 2
    FBlockField::writeU16(record, 16, 77);  // output slot 4

    QVERIFY(block.init());
    QVERIFY(block.viewsReady);
    QCOMPARE(block.fblock, record);
    QCOMPARE(reinterpret_cast<uchar *>(block.inputs), FBlockField::bytes(record) + 6);
    QCOMPARE(reinterpret_cast<uchar *>(block.outputs), FBlockField::bytes(record) + 10);
    QCOMPARE(block.getInput(1), quint16(42));
    QCOMPARE(block.getOutput(3), quint16(77));
    QCOMPARE(FBlockField::readU16(record, 18), quint16(1)); // LocalId untouched
    // The opposite direction: a write through the view must show up in the raw bytes.
    block.setOutput(0, 300);
    QCOMPARE(FBlockField::readU16(record, 10), quint16(300));
}

// Binding needs an existing record. Without one init() reports false, and a pin getter, although
// it may bind views, does not create a record either.
void TestModelRecords::initNeverAllocates()
{
    BlockLoadData_t block;
    block.blockCategory = 2;
    QVERIFY(!block.init());
    QVERIFY(!block.fblock);
    QVERIFY(!block.viewsReady);
    QCOMPARE(block.getInput(0), quint16(0xFFFF));
    QVERIFY(!block.fblock);
}

void TestModelRecords::pinSettersCreateTheRecord_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("useInput");
    QTest::addColumn<int>("index");
    // Byte offset of the pin slot: 6 + 2 * index for an input, and 6 + 2 * (input count + index)
    // for an output.
    QTest::addColumn<int>("offset");

    QTest::newRow("io input 2") << 12 << true << 1 << 8;
    // This category has four inputs, so its second output is at 6 + 2 * (4 + 1) = 16.
    QTest::newRow("basic output 2") << 2 << false << 1 << 16;
    // No inputs here, so the outputs start right after the options, at 6.
    QTest::newRow("serial output 1") << 28 << false << 0 << 6;
    QTest::newRow("pid input 12") << 22 << true << 11 << 28;
    // With eleven inputs ahead of it, output index 6 is at 6 + 2 * (11 + 6) = 40.
    QTest::newRow("dali manager output 7") << 76 << false << 6 << 40;
}

// A pin setter on an empty block has to create the record, bind the views and store the value in a
// single call.
void TestModelRecords::pinSettersCreateTheRecord()
{
    QFETCH(int, category);
    QFETCH(bool, useInput);
    QFETCH(int, index);
    QFETCH(int, offset);

    BlockLoadData_t block;
    block.blockCategory = category;
    if (useInput)
        block.setInput(index, 1234);
    else
        block.setOutput(index, 1234);
    QVERIFY(block.fblock);
    QVERIFY(block.viewsReady);
    QCOMPARE(FBlockField::readU16(block.fblock, offset), quint16(1234));
    QCOMPARE(useInput ? block.getInput(index) : block.getOutput(index), quint16(1234));
    // Every other slot of the new record is unconnected.
    quint8 in = 0, out = 0;
    QVERIFY(BlockRecords::getBlockIOCount(category, in, out));
    // Inputs and outputs form one run of slots, so a single loop covers both and skips just the
    // slot that was written.
    for (int i = 0; i < in + out; ++i) {
        if (6 + 2 * i != offset)
            QCOMPARE(FBlockField::readU16(block.fblock, 6 + 2 * i), quint16(0xFFFF));
    }
}

// These categories have no record layout. The setters must then drop the value quietly, so even
// the block number just set reads back as -1.
void TestModelRecords::noRecordWithoutLayout()
{
    for (int category : {-1, 0, 5, 15, 77}) {
        BlockLoadData_t block;
        block.blockCategory = category;
        block.setInput(0, 1);
        block.setOutput(0, 1);
        block.setBlockNo(5);
        block.setBit(3, true);
        QVERIFY(!block.fblock);
        QCOMPARE(block.getInput(0), quint16(0xFFFF));
        QCOMPARE(block.blockNo(), -1);
    }
}

// An index past the category's slots must not reach the bytes behind them. With 6 + 2 * 4 = 14
// bytes in the record, output index 2 would be written at offset 14, just outside it.
void TestModelRecords::pinIndexOutsideTheCategory()
{
    BlockLoadData_t block;
    block.blockCategory = 12; // 2 input and 2 output slots, 14 bytes
    block.setInput(0, 7);
    // QByteArray copies the bytes here, so later writes to the record cannot change this snapshot.
    const QByteArray before(reinterpret_cast<const char *>(block.fblock), 14);
    block.setInput(2, 9);
    block.setInput(-1, 9);
    block.setOutput(2, 9);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(block.fblock), 14), before);
    QCOMPARE(block.getInput(5), quint16(0xFFFF));
    QCOMPARE(block.getOutput(-3), quint16(0xFFFF));
}

// Copying duplicates the compiled record and the descriptive fields, but resets what ties a block
// to its scene item or to its own record: adjustable, baseItem and viewsReady.
void TestModelRecords::deepCopy()
{
    BlockLoadData_t source;
    source.blockCategory = 22;
    source.outputType = 2;
    source.setBlockType(35);
    source.setBlockNo(5010);
    source.setInput(0, 100);
    FBlockField::writeF32(source.fblock, 44, 1.5f);
    // Offset 88 holds the last four of the 92 bytes, so a copy that stopped short would be
    // noticed.
    FBlockField::writeU32(source.fblock, 88, 0xDEADBEEF);
    source.adjustable = true;
    // Any non-null address will do, as the test just checks that the copy does not take it over.
    source.baseItem = reinterpret_cast<BaseItem *>(&source);
    source.customBlockName = QStringLiteral("PID1");
    source.lineDescription = QStringLiteral("#PID1");
    source.ccInputs = {1, 2};
    source.localBlockNo = 1;
    source.itemPosX = 40;
    source.itemPosY = -20;
    source.onlineToggle = 2;

    BlockLoadData_t copy(source);
    QVERIFY(copy.fblock);
    QVERIFY(copy.fblock != source.fblock);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(copy.fblock), 92),
             QByteArray(reinterpret_cast<const char *>(source.fblock), 92));
    QVERIFY(!copy.adjustable);
    QVERIFY(!copy.baseItem);
    // Views carried over from the source would still point into the source's record, so the copy
    // has to bind its own on first pin access.
    QVERIFY(!copy.viewsReady);
    QCOMPARE(copy.blockType(), 35);
    QCOMPARE(copy.blockNo(), 5010);
    QCOMPARE(copy.blockCategory, 22);
    QCOMPARE(copy.outputType, 2);
    QCOMPARE(copy.customBlockName, source.customBlockName);
    QCOMPARE(copy.lineDescription, source.lineDescription);
    QCOMPARE(copy.ccInputs, source.ccInputs);
    QCOMPARE(copy.localBlockNo, 1);
    QCOMPARE(copy.itemPosX, 40);
    QCOMPARE(copy.itemPosY, -20);
    QCOMPARE(copy.onlineToggle, 2);

    copy.setInput(0, 200);
    copy.setBlockNo(5011);
    QCOMPARE(source.getInput(0), quint16(100));
    QCOMPARE(source.blockNo(), 5010);
    QCOMPARE(copy.getInput(0), quint16(200));
    QVERIFY(copy.inputs != source.inputs);

    BlockLoadData_t empty;
    BlockLoadData_t emptyCopy(empty);
    QVERIFY(!emptyCopy.fblock);
}

// Binding the views on the first pin access must not put the analogue settings back to their
// defaults, such as a meanSize of 128.
void TestModelRecords::analogueSettingsSurviveBinding()
{
    BlockLoadData_t block;
    block.blockCategory = 12;
    QVERIFY(BlockRecords::initGateData(12, &block.fblock, nullptr, nullptr, false));
    block.ainConfig.meanSize = 64;
    block.ainConfig.options = 3;
    block.ainConfig.offset = 7;
    block.ainConfig.alfa = 0.5f;
    block.getInput(0);
    QVERIFY(block.viewsReady);
    QCOMPARE(block.ainConfig.meanSize, quint16(64));
    QCOMPARE(block.ainConfig.options, quint8(3));
    QCOMPARE(block.ainConfig.offset, quint8(7));
    QCOMPARE(block.ainConfig.alfa, 0.5f);
}

// The toggle starts at 0, becomes 2 on the first call and then alternates between 1 and 2. It
// changes even when the same value arrives again, so an observer can tell a repeated value from no
// update.
void TestModelRecords::onlineToggle()
{
    BlockLoadData_t block;
    block.setOnlineValue(QVariant(1.5));
    QCOMPARE(block.onlineToggle, 2);
    block.setOnlineValue(QVariant(1.5));
    QCOMPARE(block.onlineToggle, 1);
    block.setOnlineValue(QVariant(7));
    QCOMPARE(block.onlineToggle, 2);
    QCOMPARE(block.onlineValue, QVariant(7));
}

// In a fresh arrow the numbers of items and sub-blocks are -1, while the index fields are unsigned
// and start at 0, so an index of 0 does not by itself mean that an end is connected.
void TestModelRecords::otherRecordDefaults()
{
    ArrowLoadData_t arrow;
    QCOMPARE(arrow.connectionKind, 0);
    QCOMPARE(arrow.startLLID, -1);
    QCOMPARE(arrow.startSubBlockNo, -1);
    QCOMPARE(arrow.startSubIndexNo, 0u);
    QCOMPARE(arrow.endSubBlockNo, -1);
    QCOMPARE(arrow.endSubIndexNo, 0u);
    QCOMPARE(arrow.startItemNo, -1);
    QCOMPARE(arrow.startIndexNo, 0u);
    QCOMPARE(arrow.endItemNo, -1);
    QCOMPARE(arrow.endIndexNo, 0u);
    QVERIFY(!arrow.hasRoute);
    QVERIFY(!arrow.arrowItem);
    QVERIFY(arrow.routeDx.isEmpty());
    QVERIFY(arrow.routeDy.isEmpty());

    TextItemLoadData_t text;
    QCOMPARE(text.textColor, QStringLiteral("#000000"));
    QVERIFY(!text.isBold);

    LibIOConnectorLoadData_t connector;
    QCOMPARE(connector.connectedCount, 0);
    QVERIFY(connector.connectionNames.isEmpty());

    SceneLoadData_t scene;
    QCOMPARE(scene.itemCount, 0);
    LLabelLoadData_t label;
    QCOMPARE(label.itemPosX, 0);
    BlockGroupRectLoadData_t group;
    QVERIFY(!group.selectable);
}

QTEST_GUILESS_MAIN(TestModelRecords)
#include "tst_model_records.moc"
