/*
 * Checks how a network image is accepted or refused, how the loader lays it out in memory, and how
 * block numbers map to typed values. Tests build an image, sometimes damage single bytes or cut it
 * short, then compare the result code, the traces and the state left behind. A load returns 100 on
 * success and a negative code on refusal. The trace sink collects the engine's messages into
 * m_trace, which init() empties before each test and data row. The later tests call the value
 * functions directly, some of them without loading a network.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"
#include "records/blocklayout.h"
#include "records/blocklayoutdata.h"

#include <QtTest>

class TstEngineLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resultCodes_data();
    void resultCodes();
    void refusedTypeTracesBlock();
    void loadStepTraces();
    void recordErrorTraces_data();
    void recordErrorTraces();
    void failedLoadLeavesEmptyNetwork();
    void everyTruncationIsRefused();
    void requirementAndHeapLayout();
    void startValues();
    void loadKeepsValuesUntilCleared();
    void macroRangesAndTexts();
    void tableBuffersAndLinks();
    void recordSlotsMatchLayouts();

    void valueReads_data();
    void valueReads();
    void typedWritesStayInRange();
    void blockValueWrites_data();
    void blockValueWrites();
    void blockValueTexts_data();
    void blockValueTexts();
    void eventValueTexts();
    void dataPointers();

private:
    QStringList m_trace;
};

void TstEngineLoader::init()
{
    clearValueMemory();
    m_trace.clear();
    // The sink captures this object, so cleanup() removes it again after each test function,
    // including one that failed.
    FbdTrace::setSink([this](const char *text) { m_trace << QString::fromLatin1(text); });
}

void TstEngineLoader::cleanup()
{
    FbdTrace::setSink(nullptr);
}

void TstEngineLoader::resultCodes_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("code");

    ImageBuilder empty;
    QTest::newRow("no blocks") << empty.build() << 100;
    // The header takes 184 bytes, so 183 is the longest image that cannot hold it.
    QTest::newRow("183 bytes") << empty.build().left(183) << -109;
    QByteArray badTail = empty.build();
    // Bytes 0 and 180 belong to the markers at the two ends of the header. Damage to either gives
    // the same code, -101.
    badTail[180] = 0;
    QTest::newRow("end magic") << badTail << -101;
    QByteArray badHead = empty.build();
    badHead[0] = 0;
    QTest::newRow("head magic") << badHead << -101;

    ImageBuilder type56;
    type56.add(5, 10);
    // The valid block in front shows that the refusal comes from the second block's type and not
    // from the image as a whole.
    type56.add(56, 11);
    QTest::newRow("type 56") << type56.build() << -108;
    ImageBuilder type134;
    type134.add(134, 12);
    QTest::newRow("type 134") << type134.build() << -108;

    ImageBuilder order;
    order.add(5, 10);
    // Numbers may not fall from one record to the next, but they may repeat, as the row "9 then 9"
    // shows.
    order.add(5, 9);
    QTest::newRow("10 then 9") << order.build() << -104;
    ImageBuilder same;
    same.add(5, 9);
    same.add(5, 9);
    QTest::newRow("9 then 9") << same.build() << 100;

    ImageBuilder macroFull;
    macroFull.u16(macroFull.add(100, 3000), 24, 10000);
    // The field at +24 is the length of the macro text. 10000 + 6384 = 16384 is refused while
    // 16383 passes, so the texts together must stay below 16384 bytes.
    macroFull.u16(macroFull.add(100, 3002), 24, 6384);
    QTest::newRow("macro 10000+6384") << macroFull.build() << -1;
    ImageBuilder macroFits;
    macroFits.u16(macroFits.add(100, 3000), 24, 10000);
    macroFits.u16(macroFits.add(100, 3002), 24, 6383);
    QTest::newRow("macro 10000+6383") << macroFits.build() << 100;

    ImageBuilder two;
    two.add(5, 10);
    two.add(1, 11);
    QByteArray badStart = two.build();
    // The first record of 18 bytes sits between a 2-byte start and a 2-byte end marker, so its
    // frame takes 22 bytes and the second frame starts at 184 + 22.
    badStart[184 + 22] = 0;
    QTest::newRow("frame start") << badStart << -105;
    QByteArray badEnd = two.build();
    // Offset 20 in the first frame is its end marker: 2 bytes of start marker plus 18 bytes of
    // record.
    badEnd[184 + 20] = 0;
    QTest::newRow("frame end") << badEnd << -105;
    // Ten bytes of the second frame are enough to learn which block is cut, hence -106. With five
    // bytes, as in the next row, the loader gives up earlier with -109.
    QTest::newRow("truncated record") << two.build().left(184 + 22 + 10) << -106;
    QTest::newRow("frame head cut") << two.build().left(184 + 22 + 5) << -109;
    // The header claims three blocks while two records follow, so the loader runs out of data
    // looking for the third.
    QTest::newRow("count beyond records") << two.build(3) << -109;
    QByteArray badType = two.build();
    // The type is the first field of the record, right behind the 2-byte start marker. 140 is the
    // highest type accepted here.
    ImageBuilder::put16(badType, 184 + 2, 141);
    QTest::newRow("type 141") << badType << -115;
}

void TstEngineLoader::resultCodes()
{
    QFETCH(QByteArray, image);
    QFETCH(int, code);
    QCOMPARE(loadImage(image), code);
}

void TstEngineLoader::refusedTypeTracesBlock()
{
    ImageBuilder b;
    b.add(5, 10);
    b.add(56, 11);
    QCOMPARE(loadImage(b.build()), -108);
    QCOMPARE(fbd_get_error_block(), quint16(11));
    QVERIFY2(m_trace.contains(QStringLiteral("FBD_ERROR:821, blok_no: 11\n")), qPrintable(m_trace.join("|")));
    // The order is a zero-based position and the total: block 11 is the second of two, so it reads
    // 1/2. The space before the line break is part of the text.
    QVERIFY(m_trace.contains(QStringLiteral("NetLoadsBlocks ErrNo: -108, Order: 1/2 \n")));
}

void TstEngineLoader::loadStepTraces()
{
    ImageBuilder b;
    b.io(1, 0, 0, 0, 0, 0);
    b.add(5, 10);
    b.add(11, 3000);
    // 1 DI byte + 2 table entries of 4 bytes + records of 18 and 16 bytes.
    QCOMPARE(loadImage(b.build()), 100);
    // A successful load traces exactly these four steps. QCOMPARE leaves the function on a
    // mismatch, so the indexed reads below cannot run past the list.
    QCOMPARE(m_trace.size(), 4);
    QCOMPARE(m_trace[0], QStringLiteral("NetNetworks_get_ram_requirements: 43 \n"));
    // The allocated address differs between runs, so only the fixed start of the line is compared.
    QVERIFY2(m_trace[1].startsWith(QStringLiteral("NetNetworks malloc: ")), qPrintable(m_trace[1]));
    QCOMPARE(m_trace[2], QStringLiteral("Network_heap_init: 43 \n"));
    QCOMPARE(m_trace[3], QStringLiteral("Total Block Count: 2 \n"));
}

void TstEngineLoader::recordErrorTraces_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    ImageBuilder two;
    two.add(5, 10);
    two.add(1, 11);
    QByteArray badType = two.build();
    // 184 + 22 + 2 is the type field of the second record, so the trace has to name block 11 and
    // not block 10.
    ImageBuilder::put16(badType, 184 + 22 + 2, 141);
    QTest::newRow("type above 140") << badType << -115 << "FBD_ERROR:427, blok_no: 11\n";
    QTest::newRow("truncated record") << two.build().left(184 + 22 + 10) << -106
                                      << "FBD_ERROR:434, blok_no: 11\n";
}

void TstEngineLoader::recordErrorTraces()
{
    QFETCH(QByteArray, image);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(loadImage(image), code);
    QVERIFY2(m_trace.contains(text), qPrintable(m_trace.join(QLatin1Char('|'))));
    QCOMPARE(fbd_get_error_block(), quint16(11));
}

void TstEngineLoader::failedLoadLeavesEmptyNetwork()
{
    ImageBuilder good;
    good.io(2, 2, 1, 1, 1, 1);
    good.add(5, 10);
    good.u16(good.add(11, 3000), 12, 77);
    // A good network is loaded first, so that anything the failed load leaves standing would be
    // noticed below.
    QCOMPARE(loadImage(good.build()), 100);
    QCOMPARE(vPLCMain.blockCount, quint16(2));
    QVERIFY(vPtrPHYDI);

    ImageBuilder bad;
    bad.add(5, 12);
    bad.u16(bad.add(11, 3001), 12, 55);
    // 3000 after 3001 breaks the rising order only at the third block, when two records have
    // already been accepted.
    bad.add(5, 3000);
    // Clearing here makes the later check on 3001 meaningful: a start value of 55 could come from
    // nowhere but the refused image.
    clearValueMemory();
    QCOMPARE(loadImage(bad.build()), -104);
    QCOMPARE(fbd_get_error_block(), quint16(3000));
    QCOMPARE(vPLCMain.blockCount, quint16(0));
    QVERIFY(!vPtrPHYDI);
    QVERIFY(!vPtrPHYAQ);
    QVERIFY(!fbd_get_block(nullptr, 10));
    QVERIFY(!fbd_get_block(nullptr, 3001));
    // Nothing of the refused network reached the value memory.
    QCOMPARE(fbd_get_words(3001), quint16(0));
    // Scanning the empty network is allowed and returns 0. It also leaves the error block of the
    // failed load in place.
    QCOMPARE(fbd_cycle_network(), qint16(0));
    QCOMPARE(fbd_get_bits(10), quint8(0));
    QCOMPARE(fbd_get_error_block(), quint16(3000));
}

void TstEngineLoader::everyTruncationIsRefused()
{
    ImageBuilder b;
    b.io(1, 1, 1, 1, 1, 1);
    b.add(5, 10);
    b.add(37, 11);
    b.add(39, 3000);
    b.macro(b.add(100, 3001), "[v1 = 2 + 3][E]");
    const QByteArray image = b.build();
    // Header plus the four frames for records of 18, 28, 28 and 26 bytes: 184 + 22 + 32 + 32 + 30
    // = 300. The loop therefore tries the lengths 0 to 299.
    const int recordsEnd = 184 + 22 + 32 + 32 + 30;
    for (int len = 0; len < recordsEnd; ++len)
        QVERIFY2(loadImage(image.left(len)) < 0, qPrintable(QString::number(len)));
    QCOMPARE(loadImage(image), 100);
    // The complete image runs, and its first scan returns 1 where an empty network returns 0.
    QCOMPARE(fbd_cycle_network(), qint16(1));
}

void TstEngineLoader::requirementAndHeapLayout()
{
    ImageBuilder b;
    b.io(3, 2, 1, 2, 1, 1);
    b.add(5, 10);
    b.add(35, 5000);
    const QByteArray image = b.build();
    // The engine is handed a raw pointer, so the image is kept in a named local that outlives the
    // calls using it.
    fbd_set_image(reinterpret_cast<const uint8_t *>(image.constData()), uint32_t(image.size()));
    // Digital channels and relays take one byte each, analog channels 4, a temperature input 6 and
    // a block table entry 4. With the two records of 18 and 92 bytes this makes 142.
    QCOMPARE(NetNetworks_get_ram_requirements(), 3 + 2 + 4 + 8 + 1 + 6 + 2 * 4 + 18 + 92);
    // 0xFFFF means that no block is in error.
    QCOMPARE(fbd_get_error_block(), quint16(0xFFFF));
    QCOMPARE(loadImage(image), 100);
    QCOMPARE(vPlcCode, quint16(0x1234));
    QCOMPARE(vPLCMain.diCount, quint16(3));
    QCOMPARE(vPLCMain.rtdCount, quint16(1));
    QVERIFY(vPtrPHYDI && vPtrPHYDQ && vPtrPHYAI && vPtrPHYAQ && vPtrPHYRLY && vPtrPHYTEMP && vPtrPHYTEMP_ResistorShift);
    // The digital inputs and outputs take 5 bytes together, and the total above has no room for
    // padding. The float arrays must still start at a multiple of 4.
    QCOMPARE(quintptr(vPtrPHYAI) % 4, quintptr(0));
    QCOMPARE(quintptr(vPtrPHYTEMP) % 4, quintptr(0));
    QCOMPARE(vPtrPHYDQ - vPtrPHYDI, 3);
    // Block table: 4 bytes per block holding heap offsets, records in image order.
    const uint8_t *heap = reinterpret_cast<const uint8_t *>(vPLCMain.blockTable);
    QCOMPARE(static_cast<void *>(vPLCMain.blocks[0]), static_cast<const void *>(heap + vPLCMain.blockTable[0]));
    // The offsets differ by exactly the 18 bytes of the first record, so records follow each other
    // without gaps.
    QCOMPARE(vPLCMain.blockTable[1] - vPLCMain.blockTable[0], 18u);
    QCOMPARE(vPLCMain.blocks[1]->blockNo, quint16(5000));
    QCOMPARE(fbd_get_block(nullptr, 5000), vPLCMain.blocks[1]);
    // 0xFFFF marks an unconnected input, so looking it up must give no block, just like the unused
    // number 11.
    QVERIFY(!fbd_get_block(nullptr, 0xFFFF));
    QVERIFY(!fbd_get_block(nullptr, 11));
    // The digital outputs start cleared.
    QCOMPARE(vPtrPHYDQ[0], quint8(0));
}

void TstEngineLoader::startValues()
{
    ImageBuilder b;
    b.io(0, 0, 0, 0, 0, 0);
    const int edge = b.add(0, 10);
    // The start value of a binary register is a 16-bit field. The 5 is stored as a single bit, so
    // it reads back as 1.
    b.u16(b.add(94, 11), 12, 5);
    const int lockedDo = b.add(121, 20);
    b.u16(lockedDo, 16, 1).f32(lockedDo, 18, 1.0f);
    b.u16(b.add(11, 3000), 12, 1234);
    b.f32(b.add(42, 5000), 12, 2.5f);
    const int locked = b.add(119, 5001);
    b.u16(locked, 16, 2).f32(locked, 18, 1.5f);
    // -70000 does not fit into 16 bits, which proves that the start value is read in full width.
    b.i32(b.add(68, 6000), 12, -70000);
    QCOMPARE(loadImage(b.build()), 100);
    Q_UNUSED(edge);
    // Output slot 2 of the edge gate holds this value after the load, before any scan has run.
    QCOMPARE(FbdEngine::outSlot(fbd_get_block(nullptr, 10), 2), quint16(0x4455));
    QCOMPARE(fbd_get_bits(11), quint8(1));
    QCOMPARE(fbd_get_words(3000), quint16(1234));
    QCOMPARE(fbd_get_analogs(5000), 2.5f);
    QCOMPARE(fbd_get_longs(6000), -70000);
    // The loader copies the lock mode and the lock value into the two numbers after the block's
    // own: 5002 gets 2 and 5003 gets 1.5. The digital output does the same with 21 and 22.
    QCOMPARE(fbd_get_analogs(5002), 2.0f);
    QCOMPARE(fbd_get_analogs(5003), 1.5f);
    QCOMPARE(fbd_get_bits(21), quint8(1));
    QCOMPARE(fbd_get_bits(22), quint8(1));
}

// A load leaves the value memory as it was; clearing it first gives a power-up: an
// idle On-Delay writes nothing, so only then is its output 0, while the loader's
// start values are written after the clearing.
void TstEngineLoader::loadKeepsValuesUntilCleared()
{
    ImageBuilder b;
    b.io(0, 0, 0, 0, 0, 0);
    b.add(17, 20);
    b.u16(b.add(11, 3000), 12, 1234);
    const QByteArray image = b.build();
    fbd_update_bits(20, 1);
    // Block 20 is the idle On-Delay. 3999, 5500 and 6100 belong to no block in the image, so
    // neither the load nor the scan has a reason to touch them.
    fbd_update_words(3999, 77);
    fbd_update_analogs(5500, 1.5f);
    fbd_update_longs(6100, -5);
    vFBDMacroVariables[3] = 4.0f;
    QCOMPARE(loadImage(image), 100);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(20), quint8(1));
    QCOMPARE(fbd_get_words(3999), quint16(77));
    QCOMPARE(fbd_get_analogs(5500), 1.5f);
    QCOMPARE(fbd_get_longs(6100), -5);
    QCOMPARE(vFBDMacroVariables[3], 4.0f);

    // The clearing has to come before the load. Done afterwards, it would wipe the 1234 that the
    // loader writes to block 3000.
    fbd_clear_values();
    QCOMPARE(fbd_get_bits(20), quint8(0));
    QCOMPARE(fbd_get_words(3999), quint16(0));
    QCOMPARE(fbd_get_analogs(5500), 0.0f);
    QCOMPARE(fbd_get_longs(6100), 0);
    QCOMPARE(vFBDMacroVariables[3], 0.0f);
    QCOMPARE(loadImage(image), 100);
    QCOMPARE(fbd_get_words(3000), quint16(1234));
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(20), quint8(0));
}

void TstEngineLoader::macroRangesAndTexts()
{
    ImageBuilder b;
    b.macro(b.add(100, 3000), "[v1 = 2 + 3][E]");
    b.macro(b.add(100, 3002), "[E]");
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(FbdEngine::readU32(fbd_get_block(nullptr, 3000), 20), 0u);
    // The field at +20 is where the block's text starts in the shared macro memory. The first text
    // has 15 characters, so the second starts at 15, and no separator stands between them.
    QCOMPARE(FbdEngine::readU32(fbd_get_block(nullptr, 3002), 20), 15u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(vFBDMacroMemory), 18), QByteArray("[v1 = 2 + 3][E][E]"));
}

void TstEngineLoader::tableBuffersAndLinks()
{
    ImageBuilder b;
    // The field at +18 is the buffer size in bytes. 8 bytes make the 4 words counted below.
    b.u16(b.add(37, 10), 18, 8);
    b.add(5, 12);
    const int op = b.add(39, 3000);
    b.in(op, 1, 10);
    const int orphan = b.add(39, 3001);
    b.in(orphan, 1, 12);
    QCOMPARE(loadImage(b.build()), 100);
    FBlock_t *table = fbd_get_block(nullptr, 10);
    QCOMPARE(FbdEngine::readU16(table, 20), quint16(0));
    // 32-bit fields hold block handles (index + 1), never host pointers.
    QCOMPARE(FbdEngine::readU32(table, 24), 1u);
    QCOMPARE(FbdEngine::readU32(fbd_get_block(nullptr, 3000), 24), 1u);
    // Block 12 is a plain gate and no table, so the link stays 0, which means no block.
    QCOMPARE(FbdEngine::readU32(fbd_get_block(nullptr, 3001), 24), 0u);
    uint16_t count = 0;
    uint8_t isTable = 0;
    auto *buffer = static_cast<uint16_t *>(fbd_get_data_ptr(10, &count, &isTable));
    QVERIFY(buffer);
    QCOMPARE(count, quint16(4));
    QCOMPARE(isTable, quint8(1));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(buffer[i], quint16(0));
}

void TstEngineLoader::recordSlotsMatchLayouts()
{
    // Each loadable type's record is that of its own category: size, and the
    // slots the engine reads; the engine waits for no more inputs than there are
    // slots and owns no more numbers than there are output slots.
    for (int type = 0; type < FbdTypeCount; ++type) {
        // These types are left out of the comparison; 56 and 134 are among those refused with -108
        // in resultCodes().
        if (type == 40 || type == 41 || type == 44 || type == 56 || type == 134)
            continue;
        // The category is the common key: the layout found through it is compared with the
        // engine's own tables, so a change to one side alone fails here.
        const BlockLayout::Category *layout = BlockLayout::find(BlockLayoutData::typeCategory[type]);
        QVERIFY2(layout, qPrintable(QString::number(type)));
        QVERIFY2(layout->recordSize == vFbdCommonDefTable[type].recordSize, qPrintable(QString::number(type)));
        QCOMPARE(int(FbdEngine::typeInputSlots(quint16(type))), int(layout->inputSlots));
        QCOMPARE(int(FbdEngine::typeOutputSlots(quint16(type))), int(layout->outputSlots));
        QVERIFY2(vFbdCommonDefTable[type].outputCount <= layout->outputSlots, qPrintable(QString::number(type)));
    }
}

void TstEngineLoader::valueReads_data()
{
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("word");
    QTest::addColumn<float>("analog");
    QTest::addColumn<int>("along");
    QTest::addColumn<int>("pathType");

    QTest::newRow("bit 1") << 7 << 1 << 1 << 1.0f << 1 << 1;
    QTest::newRow("word 300") << 3001 << 1 << 300 << 300.0f << 300 << 2;
    QTest::newRow("float 0.4") << 5000 << 1 << 0 << 0.4f << 0 << 3;
    // Conversion cuts towards zero, so -2.7 becomes -2, and as a word that wraps to 65536 - 2 =
    // 65534. The bit is 1 because the float itself is not zero.
    QTest::newRow("float -2.7") << 5001 << 1 << 65534 << -2.7f << -2 << 3;
    // 70000 - 65536 = 4464 is what remains in 16 bits.
    QTest::newRow("long 70000") << 6000 << 1 << 4464 << 70000.0f << 70000 << 4;
    // 6327 is the last long and still has type 4. The number after it, 6328, reads as 0 and has
    // type 0.
    QTest::newRow("long 0") << 6327 << 0 << 0 << 0.0f << 0 << 4;
    QTest::newRow("constant one") << 0xFFFE << 1 << 1 << 1.0f << 1 << 1;
    QTest::newRow("unconnected") << 0xFFFF << 0 << 0 << 0.0f << 0 << 0;
    QTest::newRow("beyond longs") << 6328 << 0 << 0 << 0.0f << 0 << 0;
}

void TstEngineLoader::valueReads()
{
    QFETCH(int, blockNo);
    QFETCH(int, bit);
    QFETCH(int, word);
    QFETCH(float, analog);
    QFETCH(int, along);
    QFETCH(int, pathType);
    fbd_update_bits(7, 1);
    fbd_update_words(3001, 300);
    fbd_update_analogs(5000, 0.4f);
    fbd_update_analogs(5001, -2.7f);
    fbd_update_longs(6000, 70000);
    const quint16 n = quint16(blockNo);
    QCOMPARE(int(fbd_get_bits(n)), bit);
    QCOMPARE(int(fbd_get_words(n)), word);
    QCOMPARE(fbd_get_analogs(n), analog);
    QCOMPARE(int(fbd_get_longs(n)), along);
    QCOMPARE(int(fbd_get_pathtype(n)), pathType);
    // Size 9 fits none of the value types. The call still reports the type but must leave the
    // destination untouched, which the pattern reveals.
    quint32 sentinel = 0xA5A5A5A5;
    QCOMPARE(int(fbd_get_pathvalue(n, &sentinel, 9)), pathType);
    QCOMPARE(sentinel, 0xA5A5A5A5u);
}

void TstEngineLoader::typedWritesStayInRange()
{
    // Each typed write accepts numbers of its own range and drops others. Without that check a
    // word written to 5000 would land outside the word array.
    fbd_update_words(5000, 12);
    QCOMPARE(fbd_get_analogs(5000), 0.0f);
    fbd_update_bits(3000, 1);
    QCOMPARE(fbd_get_words(3000), quint16(0));
    // 5999 is the last float, at index 5999 - 5000 = 999.
    fbd_update_analogs(5999, 9.5f);
    QCOMPARE(vFBDMemmoryFloats[999], 9.5f);
    fbd_update_longs(6328, 5);
    fbd_update_analogs(6000, 5);
    QCOMPARE(fbd_get_longs(6000), 0);
    // 2999 is the last bit: 2999 / 8 gives byte 374 with remainder 7, so its mask is 0x80.
    fbd_update_bits(2999, 1);
    QCOMPARE(vFBDMemmoryBits[374], quint8(0x80));
    fbd_update_bits(2999, 0);
    QCOMPARE(vFBDMemmoryBits[374], quint8(0));
}

void TstEngineLoader::blockValueWrites_data()
{
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("readBack");

    // The value is cut to a 16-bit integer before it is tested, so 0.7 gives 0 and 2.0 gives 1.
    // 65536 has its low 16 bits clear and also gives 0.
    QTest::newRow("bit 0.7") << 5 << 0.7f << 0.0f;
    QTest::newRow("bit 2.0") << 5 << 2.0f << 1.0f;
    QTest::newRow("bit 65536") << 5 << 65536.0f << 0.0f;
    // The fraction goes first, then the upper bits: 70000.9 becomes 70000 and wraps to 4464.
    QTest::newRow("word 70000.9") << 3005 << 70000.9f << 4464.0f;
    QTest::newRow("word -1") << 3005 << -1.0f << 65535.0f;
    QTest::newRow("float") << 5005 << 2.25f << 2.25f;
    QTest::newRow("long -3.9") << 6005 << -3.9f << -3.0f;
    // Writing to the constant has no effect; it still reads 1.
    QTest::newRow("constant") << 0xFFFE << 5.0f << 1.0f;
}

void TstEngineLoader::blockValueWrites()
{
    QFETCH(int, blockNo);
    QFETCH(float, value);
    QFETCH(float, readBack);
    fbd_update_blockvalue(quint16(blockNo), value);
    QCOMPARE(fbd_get_analogs(quint16(blockNo)), readBack);
}

void TstEngineLoader::blockValueTexts_data()
{
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<QString>("text");
    QTest::newRow("float 2.5") << 5010 << "2.500";
    QTest::newRow("bit") << 12 << "1";
    QTest::newRow("word") << 3010 << "65535";
    QTest::newRow("long") << 6010 << "-42";
    QTest::newRow("constant") << 0xFFFE << "1";
    QTest::newRow("unconnected") << 0xFFFF << "";
    QTest::newRow("beyond") << 6400 << "";
}

void TstEngineLoader::blockValueTexts()
{
    QFETCH(int, blockNo);
    QFETCH(QString, text);
    fbd_update_analogs(5010, 2.5f);
    fbd_update_bits(12, 1);
    fbd_update_words(3010, 65535);
    fbd_update_longs(6010, -42);
    // The junk shows that an unconnected or unknown number writes an empty text instead of leaving
    // the buffer alone.
    char buffer[FbdValueTextSize] = "junk";
    fbd_get_blockvalue(quint16(blockNo), buffer);
    QCOMPARE(QString::fromLatin1(buffer), text);
}

void TstEngineLoader::eventValueTexts()
{
    FbdEventEntry_t e {};
    char text[FbdValueTextSize];
    const float f = 1.25f;
    // The entry stores raw bytes without a type. The block number passed with it decides whether
    // they are read as a float or a word.
    std::memcpy(e.value, &f, 4);
    fbd_get_eventvalue(5000, text, &e);
    QCOMPARE(QByteArray(text), QByteArray("1.250"));
    // 513 is 0x0201, so swapped bytes would read as 258. The upper two bytes still come from the
    // float and must not leak into the word.
    const quint16 w = 513;
    std::memcpy(e.value, &w, 2);
    fbd_get_eventvalue(3000, text, &e);
    QCOMPARE(QByteArray(text), QByteArray("513"));
    // A null entry gives an empty text.
    fbd_get_eventvalue(3000, text, nullptr);
    QCOMPARE(QByteArray(text), QByteArray());
}

void TstEngineLoader::dataPointers()
{
    ImageBuilder b;
    b.add(5, 17);
    // The same size field serves both tables: 12 bytes in type 38 make 3 elements of 4 bytes,
    // while 3 in type 97 gives a count of 24.
    b.u16(b.add(38, 18), 18, 12);
    b.u16(b.add(97, 19), 18, 3);
    QCOMPARE(loadImage(b.build()), 100);
    uint16_t count = 9;
    uint8_t isTable = 9;
    QCOMPARE(fbd_get_data_ptr(3004, &count, &isTable), static_cast<void *>(&vFBDMemmoryWords[4]));
    QCOMPARE(count, quint16(1));
    QCOMPARE(isTable, quint8(0));
    // Eight bits share a byte, so bit 17 yields the address of byte 17 / 8 = 2, not of the bit
    // alone.
    QCOMPARE(fbd_get_data_ptr(17, &count, &isTable), static_cast<void *>(&vFBDMemmoryBits[2]));
    QVERIFY(fbd_get_data_ptr(18, &count, &isTable));
    QCOMPARE(count, quint16(3));
    QCOMPARE(isTable, quint8(1));
    QVERIFY(fbd_get_data_ptr(19, &count, &isTable));
    QCOMPARE(count, quint16(24));
    // No block 16 is loaded, so there is no pointer for it, whereas word 3004 above resolved
    // without a block of that number.
    QVERIFY(!fbd_get_data_ptr(16, &count, &isTable));
    QVERIFY(!fbd_get_data_ptr(0xFFFF, &count, &isTable));
    QVERIFY(!fbd_get_data_ptr(6328, &count, &isTable));
}

QTEST_GUILESS_MAIN(TstEngineLoader)
#include "tst_engine_loader.moc"
