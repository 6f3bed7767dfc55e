/*
 * Compiles small projects built in memory and checks the resulting image byte by byte: header,
 * block frames, line records, macro texts and the sections behind them, along with the description
 * file written beside the project. A test fills a CompileFixture, passes it to compile() and reads
 * the returned bytes at fixed offsets, while others call merge, sort and link steps of KvoCompiler
 * directly. The compiler is a single shared instance that keeps the last image, simulator image,
 * error list and section builders, so results must be read before the next compile, and plugged-in
 * builders are taken out after each test.
 */
#include "compileandload.h"
#include "compilefixture.h"

#include "compiler/blockdescriptionfile.h"
#include "compiler/kvocompiler.h"
#include "database/sectionwriter.h"
#include "model/gateconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdeviceconfiguration.h"
#include "records/fbdcommondef.h"
#include "records/fblock.h"

#include <QBuffer>
#include <QSettings>
#include <QtEndian>
#include <QtTest>

namespace {

// Reads a little-endian field whatever the byte order of the host. There is no bounds check:
// offset and offset + 1 must lie within the image, so an empty result of compile() must not get
// here.
quint16 u16(const QByteArray &image, int offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(image.constData()) + offset);
}

// The bytes 4F 3F 2F 1F read as 0x1F2F3F4F. All four bytes from offset on must lie within the
// image.
quint32 u32(const QByteArray &image, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(image.constData()) + offset);
}

// What a compile gives the engine: an image it must load, or the bare layout of records
// no diagram of a project holds (categories without a type of their own, a ladder
// element outside a ladder network), which it is not asked to load.
enum class Engine { Loads, NotAsked };

// An empty array stands for a failed compile, so a test that expects success has to check for it
// or compare bytes that an empty image cannot match. The image is returned by value, which lets a
// test keep the images of two compiles side by side although the compiler holds just the latest.
QByteArray compile(CompileFixture &project, int format = 18, Engine engine = Engine::Loads)
{
    const bool built = engine == Engine::Loads ? compileAndLoad(&project, format)
                                               : KvoCompiler::instance()->compileProject(&project, quint8(format));
    return built ? KvoCompiler::instance()->compiledBinary() : QByteArray();
}

// The bytes between the header and the line records of a project without line records.
QByteArray blockFrames(const QByteArray &image)
{
    // Header field 24 holds the start of the register map, the first section behind the blocks.
    // With one 22-byte frame it reads 206, and 206 - 184 gives the 22 bytes to return. Line
    // records and macro texts also lie before that start, so a project that has them would get
    // them in the result too.
    return image.mid(184, int(u32(image, 24)) - 184);
}

const int mqttSection = int(ImageSection::Mqtt);

} // namespace

// Qt Test runs the private slots as tests, apart from the _data slots, which fill the table for
// the slot of the same name, and cleanup, which runs after each test function and each data row.
class TestCompilerImage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void emptyProject();
    void unknownFormatBuildsNothing_data();
    void unknownFormatBuildsNothing();
    void frameSizePerGateType_data();
    void frameSizePerGateType();
    void frameOfCategoriesWithoutRecord();
    void recordSizePerCategory_data();
    void recordSizePerCategory();
    void andGateFrameBytes();
    void lineRecords();
    void lineLabelsTheRecordCannotHoldAreRefused_data();
    void lineLabelsTheRecordCannotHoldAreRefused();
    void macroTexts();
    void macroTextBeyondLatin1IsRefused();
    void moduleCounters_data();
    void moduleCounters();
    void deviceCounts();
    void countsBeyondTheirFieldsAreRefused_data();
    void countsBeyondTheirFieldsAreRefused();
    void mergePutsMainFirst();
    void mergeDropsConnectorLinks();
    void sortIsStable();
    void connectionsWriteInputSlots();
    void badLinksAreSkippedAndReported();
    void compileLeavesProjectUntouched();
    void readDiagramBuildsAsPlacedOne_data();
    void readDiagramBuildsAsPlacedOne();
    void lockedIoKeepsItsChannelThroughLoading();
    void sectionsPlugIn();
    void sectionOrderAndFields_data();
    void sectionOrderAndFields();
    void format17Differences();
    void descriptionFile();
    void descriptionFileKeepsForeignFiles_data();
    void descriptionFileKeepsForeignFiles();
    void descriptionFilePath_data();
    void descriptionFilePath();
    void descriptionFileBytesAsQSettings_data();
    void descriptionFileBytesAsQSettings();
    void descriptionFileMakesItsFolder();
    void simulatorImageIsPrefix();
};

// Also runs after a test that failed half way, so a builder plugged in by one test cannot change
// the images of the next.
void TestCompilerImage::cleanup()
{
    // Walks the enum by value, so RegisterMap has to stay its first section and TimeSync its last,
    // with no gaps between them. A section added outside that range would keep its builder from
    // test to test.
    for (int section = int(ImageSection::RegisterMap); section <= int(ImageSection::TimeSync); ++section)
        KvoCompiler::setSectionBuilder(ImageSection(section), nullptr);
}

// Pins the smallest image: a header of 184 bytes followed by a string table of 64 bytes, 248 in
// all. Many offsets in the other tests start from these two sizes.
void TestCompilerImage::emptyProject()
{
    CompileFixture project;
    project.diagram(QStringLiteral("main.kvo"));
    const QByteArray image = compile(project);
    QVERIFY(!image.isEmpty());
    QCOMPARE(u32(image, 0), 0x1F2F3F4Fu);
    // The check before this one goes through u32, which decodes the bytes; this one looks at them
    // raw and so fixes their order in the image.
    QCOMPARE(image.mid(0, 4), QByteArray::fromHex("4F3F2F1F"));
    QCOMPARE(image.mid(180, 4), QByteArray::fromHex("8F7F6F5F"));
    QCOMPARE(u16(image, 4), quint16(CompileFixture::DefaultCpu));
    QCOMPARE(u16(image, 6), quint16(0));
    QCOMPARE(u32(image, 24), 184u);           // register map, empty
    QCOMPARE(u32(image, 28), 0u);             // no IEC 61850 client
    QCOMPARE(u32(image, 32), 184u);           // string table follows the empty register map
    QCOMPARE(image.size(), 184 + 64);         // one all-zero string entry
    // The start and end fields of optional sections, with the fields at 108 and from 60 to 75 left
    // to moduleCounters. Fields 36 and 40 are not in the list, so nothing is claimed here about
    // the analog and RTD configurations.
    for (int offset : {44, 48, 52, 56, 76, 80, 84, 88, 92, 96, 100, 104, 112, 116})
        QCOMPARE(u32(image, offset), 0u);
    // The rest of the header, from 120 up to the closing marker at 180, has to be zero.
    QCOMPARE(image.mid(120, 60), QByteArray(60, '\0'));
}

void TestCompilerImage::unknownFormatBuildsNothing_data()
{
    QTest::addColumn<int>("format");
    // The two values just outside the formats 17 and 18 that the other tests build.
    QTest::newRow("16") << 16;
    QTest::newRow("19") << 19;
}

void TestCompilerImage::unknownFormatBuildsNothing()
{
    QFETCH(int, format);
    CompileFixture project;
    project.addBlock(QStringLiteral("main.kvo"), 5, 0);
    // A good build comes first so that the shared compiler holds an image, a simulator image and a
    // header pointer. Without it the checks for emptiness below could pass simply because nothing
    // had been built yet.
    QVERIFY(!compile(project).isEmpty());
    QVERIFY(!KvoCompiler::instance()->compileProject(&project, quint8(format)));
    // Nothing stale is left to be written or simulated.
    QVERIFY(KvoCompiler::instance()->compiledBinary().isEmpty());
    QVERIFY(KvoCompiler::instance()->simBinary().isEmpty());
    QVERIFY(!KvoCompiler::instance()->pHeaderPtr());
}

void TestCompilerImage::frameSizePerGateType_data()
{
    QTest::addColumn<int>("fbdType");
    // The rows come from the gate configuration, so a gate type made active there is covered
    // without a change here, as long as its number is below 141. Types that are unknown or
    // inactive get no row.
    for (int type = 0; type < 141; ++type) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
        if (gate && gate->active)
            QTest::addRow("type %d", type) << type;
    }
}

void TestCompilerImage::frameSizePerGateType()
{
    QFETCH(int, fbdType);
    CompileFixture project;
    BlockLoadData_t *block = project.addBlock(QStringLiteral("main.kvo"), fbdType, 0);
    const QByteArray frames =
        blockFrames(compile(project, 18, fbdType == FbdContactCoilType ? Engine::NotAsked : Engine::Loads));
    const int size = BlockRecords::recordSize(block->blockCategory);
    // A frame is the record with a two-byte marker on either side, hence the 4 added to the record
    // size.
    QCOMPARE(frames.size(), 4 + size);
    // The record size is stated in two places, by BlockRecords and by this table. A change to one
    // of them alone fails here.
    QCOMPARE(int(vFbdCommonDefTable[fbdType].recordSize), size);
    QCOMPARE(frames.left(2), QByteArray::fromHex("9F9F"));
    QCOMPARE(frames.right(2), QByteArray::fromHex("9E9E"));
    // Macro records carry their text's place in the image from offset 20 on.
    const int compared = block->blockCategory == 48 ? 20 : size;
    // A lone block without links gives the compiler nothing to fill in, so the frame must hold the
    // project's own record unchanged. Of a macro record, 26 bytes long, the last six are left out:
    // a four-byte text address at 20 and a two-byte length at 24, which differ from the project's.
    QCOMPARE(frames.mid(2, compared), QByteArray(reinterpret_cast<const char *>(block->fblock), compared));
}

// Blocks of a category without a record are not dropped: they count in the header and leave an
// empty frame, so the number of frames still equals the block count.
void TestCompilerImage::frameOfCategoriesWithoutRecord()
{
    CompileFixture project;
    for (int category : {37, 49}) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = category;
        quint16 *inputs = nullptr;
        quint16 *outputs = nullptr;
        BlockRecords::initGateData(category, &block->fblock, &inputs, &outputs, false);
        block->setBlockNo(category == 37 ? 10 : 11);
        project.diagram(QStringLiteral("main.kvo"))->addBlock(block);
    }
    const QByteArray image = compile(project, 18, Engine::NotAsked);
    QCOMPARE(u16(image, 6), quint16(2));
    // Two frames of four bytes each, opening and closing marker with nothing in between.
    QCOMPARE(blockFrames(image), QByteArray::fromHex("9F9F9E9E9F9F9E9E"));
}

void TestCompilerImage::recordSizePerCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("size");
    // Pairs of category and record size, written out instead of taken from BlockRecords, so that
    // an unintended change of a layout fails. The rows cover categories 0 to 77 without a gap, and
    // 90 as one well beyond them.
    const int sizes[][2] = {
        {2, 18}, {3, 22}, {4, 28}, {7, 28}, {9, 20}, {10, 26}, {11, 16}, {12, 14}, {13, 30}, {14, 28},
        {16, 18}, {17, 44}, {18, 20}, {19, 22}, {20, 36}, {21, 12}, {22, 92}, {23, 10}, {24, 28},
        {25, 42}, {26, 24}, {27, 30}, {28, 24}, {29, 14}, {30, 44}, {31, 24}, {32, 28}, {33, 18},
        {34, 20}, {35, 26}, {36, 34}, {38, 16}, {39, 28}, {40, 44}, {41, 32}, {42, 32}, {43, 22},
        {44, 10}, {45, 14}, {46, 22}, {47, 14}, {48, 26}, {50, 20}, {51, 36}, {52, 28}, {53, 24},
        {54, 88}, {55, 56}, {56, 48}, {57, 58}, {58, 46}, {59, 28}, {60, 16}, {61, 20}, {62, 22},
        {63, 34}, {64, 26}, {65, 42}, {66, 18}, {67, 50}, {68, 22}, {69, 218}, {70, 40}, {71, 38},
        {72, 50}, {73, 28}, {74, 34}, {75, 34}, {76, 74},
        // Categories without a record: only the two markers.
        {0, 0}, {1, 0}, {5, 0}, {6, 0}, {8, 0}, {15, 0}, {37, 0}, {49, 0}, {77, 0}, {90, 0},
    };
    for (const auto &row : sizes)
        QTest::addRow("category %d", row[0]) << row[0] << row[1];
}

// Sets the category on a bare block rather than going through a gate type, which also reaches
// categories that no gate type uses.
void TestCompilerImage::recordSizePerCategory()
{
    QFETCH(int, category);
    QFETCH(int, size);
    CompileFixture project;
    auto *block = new BlockLoadData_t;
    block->blockCategory = category;
    // A record larger than any category, so a wrong size shows up as wrong bytes.
    block->fblock = BlockRecords::allocateFbdBlock(256);
    // The largest size in the table is 218, so the 256 allocated bytes are enough for each row.
    // The fill value differs from both marker bytes, so a record copied too short or too long
    // cannot pass for a correctly placed closing marker.
    std::memset(block->fblock, 0x5A, 256);
    block->setBlockNo(9);
    project.diagram(QStringLiteral("main.kvo"))->addBlock(block);
    const QByteArray image = compile(project, 18, Engine::NotAsked);
    QCOMPARE(u16(image, 6), quint16(1));
    const QByteArray frames = blockFrames(image);
    QCOMPARE(frames.size(), 4 + size);
    QCOMPARE(frames.left(2), QByteArray::fromHex("9F9F"));
    QCOMPARE(frames.right(2), QByteArray::fromHex("9E9E"));
}

// Spells out one frame: a two-byte marker, a head of three 16-bit values, the input slots, the
// rest of the record and the closing marker. The 22 bytes are 4 for the markers and 18 for the
// record.
void TestCompilerImage::andGateFrameBytes()
{
    CompileFixture project;
    BlockLoadData_t *gate = project.addBlock(QStringLiteral("main.kvo"), 5, 12);
    const QByteArray frames = blockFrames(compile(project));
    QCOMPARE(frames.size(), 22);
    // Head: fbd type 5, block 12, options 0; every input unconnected.
    QCOMPARE(frames.mid(2, 6), QByteArray::fromHex("05000C000000"));
    quint8 inputs = 0;
    quint8 outputs = 0;
    QVERIFY(BlockRecords::getBlockIOCount(gate->blockCategory, inputs, outputs));
    // Inputs start at 8, behind the marker (2) and the head (6), with two bytes a slot. An
    // unconnected input holds 0xFFFF, not zero, because zero is a usable block number.
    QCOMPARE(frames.mid(8, 2 * inputs), QByteArray(2 * inputs, char(0xFF)));
}

void TestCompilerImage::lineRecords()
{
    CompileFixture project;
    // A view of 0 keeps a block out of the line records, so the four blocks give three records and
    // the long name of block 1 is never written.
    const int durum[] = {1, 0, 2, 1};
    const QString names[] = {QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("hidden and longer than sixteen"),
                             QStringLiteral("Pmp"), QString(QChar(0xC4)) + QStringLiteral("uro")};
    for (int i = 0; i < 4; ++i) {
        BlockLoadData_t *block = project.addBlock(QStringLiteral("main.kvo"), 5, i);
        block->lcdMenuDurum = durum[i];
        block->lineDescription = names[i];
    }
    const QByteArray image = compile(project);
    // Line records follow directly on the four 22-byte frames, at 184 + 88 = 272, and push the
    // register map to 272 + 96 = 368.
    const int lines = 184 + 4 * 22;
    QCOMPARE(int(u32(image, 24)), lines + 3 * 32);
    // A record of 32 bytes: a four-byte marker, four 16-bit values and 20 bytes of text. The
    // values are the block number (0, 2, 3), 1 for view 1 but 0 for view 2, the running index of
    // the record (0, 1, 2), and 3, the number of records, repeated in each. The text is Latin-1,
    // one byte a character, and padded with zeros, so a full label of 16 still ends in four of
    // them.
    const QByteArray expected[] = {
        QByteArray::fromHex("3412AA55" "0000" "0100" "0000" "0300") + "ABCDEFGHIJKLMNOP" + QByteArray(4, '\0'),
        QByteArray::fromHex("3412AA55" "0200" "0000" "0100" "0300") + "Pmp" + QByteArray(17, '\0'),
        QByteArray::fromHex("3412AA55" "0300" "0100" "0200" "0300") + "\xC4uro" + QByteArray(16, '\0'),
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(image.mid(lines + 32 * i, 32), expected[i]);
}

void TestCompilerImage::lineLabelsTheRecordCannotHoldAreRefused_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("refused");
    // The limit applies to views 1 and 2 alike. A block with view 0 may have a label of any
    // length, since its label does not go into the image, as the last row shows.
    QTest::newRow("view only, 16 characters") << 1 << "TankLevelNorthSi" << false;
    QTest::newRow("view only, 19 characters") << 1 << "TankLevelNorthSide1" << true;
    QTest::newRow("view and set, 17 characters") << 2 << "TankLevelNorthSid" << true;
    QTest::newRow("view and set, beyond Latin-1") << 2 << QStringLiteral("plant/\u20ac") << true;
    QTest::newRow("no view, 19 characters") << 0 << "TankLevelNorthSide1" << false;
}

// A label the line record cannot hold as it is, of a block whose label goes into it, is
// refused naming the block, rather than cut; the others are built as they are.
void TestCompilerImage::lineLabelsTheRecordCannotHoldAreRefused()
{
    QFETCH(int, view);
    QFETCH(QString, label);
    QFETCH(bool, refused);
    CompileFixture project;
    BlockLoadData_t *block = project.addBlock(QStringLiteral("main.kvo"), 5, 7);
    block->lcdMenuDurum = view;
    block->lineDescription = label;
    // Both formats have to apply the same limit and give the same message.
    for (int format : {18, 17}) {
        const QByteArray image = compile(project, format);
        const QStringList refusals =
            refused ? QStringList{QStringLiteral("Block 7 (\"%1\"): The line label of a block shown on the LCD, the "
                                                 "web view or as an MQTT line label takes at most 16 characters, each "
                                                 "of Latin-1. Shorten it, or choose \"No View / MQTT Block "
                                                 "Numbers\" on its dialog.")
                                      .arg(label)}
                    : QStringList();
        QCOMPARE(KvoCompiler::instance()->lastConnectionErrors(), refusals);
        QCOMPARE(image.isEmpty(), refused);
        // Looks for the label together with its zero padding up to 20 bytes, so a label that was
        // cut or run into other text is not found. A block with view 0 is skipped because it has
        // no line record to search for.
        if (!refused && view != 0)
            QVERIFY(image.contains(label.toLatin1() + QByteArray(16 - label.size() + 4, '\0')));
    }
}

void TestCompilerImage::macroTexts()
{
    CompileFixture project;
    BlockLoadData_t *first = project.addBlock(QStringLiteral("main.kvo"), 100, 3000);
    first->blockText = QStringLiteral("v0 = v1;\n");   // 9 bytes
    BlockLoadData_t *second = project.addBlock(QStringLiteral("main.kvo"), 100, 3010);
    second->blockText = QStringLiteral("x") + QChar(0x00E9) + QStringLiteral("y"); // one byte a character
    const QByteArray image = compile(project);
    const int recordSize = BlockRecords::recordSize(first->blockCategory);
    // Texts follow the last frame. With records of 26 bytes the frames take 2 * 30 bytes and the
    // texts start at 184 + 60 = 244.
    const int textStart = 184 + 2 * (recordSize + 4);
    // The 2 steps over the frame marker; within the record the address is at 20 and the length at
    // 24. The address counts from the start of the image, not from the start of the texts.
    QCOMPARE(int(u32(image, 184 + 2 + 20)), textStart);
    QCOMPARE(int(u16(image, 184 + 2 + 24)), 9);
    // The second text begins right where the first ends, 9 bytes on: texts are packed with neither
    // a terminator nor padding, so a reader depends on the length field.
    QCOMPARE(int(u32(image, 184 + recordSize + 4 + 2 + 20)), textStart + 9);
    QCOMPARE(int(u16(image, 184 + recordSize + 4 + 2 + 24)), 3);
    QCOMPARE(image.mid(textStart, 12), QByteArray("v0 = v1;\nx\xE9y"));
    // The register map starts behind the 12 bytes of text, which shows that the texts are counted
    // in the offsets of the sections after them.
    QCOMPARE(int(u32(image, 24)), textStart + 12);
    // The project's own records keep their zero address.
    QCOMPARE(FBlockField::readU32(first->fblock, 20), 0u);
}

// A macro text with a character Latin-1 has no byte for is refused naming the block and
// the character, never built with "?".
void TestCompilerImage::macroTextBeyondLatin1IsRefused()
{
    CompileFixture project;
    project.addBlock(QStringLiteral("main.kvo"), 100, 3000)->blockText = QStringLiteral("/* \u015falter */");
    // The error list belongs to the latest compile, so it is read right after this one.
    QVERIFY(!compileAndLoad(&project, 18));
    QCOMPARE(KvoCompiler::instance()->lastConnectionErrors(),
             QStringList{QStringLiteral("Block 3000 (macro): its text holds what the image cannot: \"\u015f\" cannot "
                                        "be kept: the device keeps one byte a character (Latin-1). Change it in the "
                                        "block's dialog.")});
    QVERIFY(KvoCompiler::instance()->compiledBinary().isEmpty());
}

void TestCompilerImage::moduleCounters_data()
{
    QTest::addColumn<QList<int>>("modules");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("headerByte");
    QTest::addColumn<int>("value");
    // The value is what the header byte must hold, which need not be the number of modules: two of
    // 2056 leave 8 in byte 64, thus four each, and 2055 with 2060 together leave 6 in byte 65.
    QTest::newRow("two 2056 modules") << QList<int>({2056, 2056}) << 18 << 64 << 8;
    QTest::newRow("2055 and 2060") << QList<int>({2055, 2060}) << 18 << 65 << 6;
    QTest::newRow("2079") << QList<int>({2079}) << 18 << 71 << 2;
    QTest::newRow("2070 counts nothing") << QList<int>({2070}) << 18 << 60 << 0;
    QTest::newRow("code 0 counts nothing") << QList<int>({0}) << 18 << 71 << 0;
    // Byte 108 goes up by one for each 2088 module, but just in format 18; format 17 leaves it
    // zero.
    QTest::newRow("2088 in format 18") << QList<int>({2088, 2088}) << 18 << 108 << 2;
    QTest::newRow("2088 in format 17") << QList<int>({2088}) << 17 << 108 << 0;
    // 63 modules at four each give 252, the most that can be reached in a byte with steps of four,
    // as a 64th would need 256.
    QTest::newRow("counter at 252") << QVector<int>(63, 2057).toList() << 18 << 62 << 252;
}

void TestCompilerImage::moduleCounters()
{
    QFETCH(QList<int>, modules);
    QFETCH(int, format);
    QFETCH(int, headerByte);
    QFETCH(int, value);
    CompileFixture project;
    project.diagram(QStringLiteral("main.kvo"));
    project.projectTree()->extDeviceCodes = modules;
    const QByteArray image = compile(project, format);
    // Goes through quint8 because a plain char may be signed, and 252 would then read as -4.
    QCOMPARE(int(quint8(image.at(headerByte))), value);
    // A code that counts nothing could still be added to a wrong counter, so here the whole range
    // of counters from 60 to 75 and the one at 108 are checked instead of a single byte.
    if (modules.first() == 2070 || modules.first() == 0) {
        QCOMPARE(image.mid(60, 16), QByteArray(16, '\0'));
        QCOMPARE(image.at(108), '\0');
    }
}

void TestCompilerImage::deviceCounts()
{
    CompileFixture project;
    project.diagram(QStringLiteral("main.kvo"));
    ProjectDeviceConfiguration devices;
    // The expected counts come from the same CPU type as the fixture's default, with no expansion
    // modules, so they match a project that has none.
    QVERIFY(devices.updateDeviceSpec(CompileFixture::DefaultCpu, {}));
    const QList<int> available = devices.getCurrentAvailableGates();
    const QByteArray image = compile(project);
    // The header keeps one 16-bit count per type from offset 8 on: type 28 is at 8, type 32 at 16
    // and type 34 at 18. The order of this list is the order of the fields, and 33 is not among
    // them.
    const int types[] = {28, 29, 30, 31, 32, 34};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(int(u16(image, 8 + 2 * i)), available.value(types[i]));
}

// Every count and length the compiler writes into a field narrower than an int, at the
// most the field or the engine takes and one past: the one builds an image the engine
// loads, the other fails the compile with a line naming what to change and the limit.
void TestCompilerImage::countsBeyondTheirFieldsAreRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("refusals");
    // Takes the refusals as a typed list, so that a row can give them in braces; an empty list
    // means the image must build and load.
    const auto row = [](const char *name, const QString &field, int value, int format, const QStringList &refusals) {
        QTest::newRow(name) << field << value << format << refusals;
    };
    row("blocks: 65535", "blocks", 65535, 18, {});
    // 65535 is the most a 16-bit field holds, so 65536 would be stored as 0 and the image would
    // claim to have no blocks.
    row("blocks: 65536", "blocks", 65536, 18, {"Image header, block count: 65536, but its field holds at most 65535."});
    row("modules of byte 60: 255", "modules 2054", 255, 18, {});
    row("modules of byte 60: 256", "modules 2054", 256, 18,
        {"Expansion modules LFE-16DI: 256 are placed, and the image counts at most 255 of them; remove 1."});
    // Each of these modules adds four to the byte, so 64 of them reach 256 while 63 stop at 252.
    // The message speaks of modules, which the user can remove, and not of the value in the byte.
    row("modules of byte 62: 256, four a module", "modules 2057", 64, 18,
        {"Expansion modules LFE-8DI8DO: 64 are placed, and the image counts at most 63 of them; remove 1."});
    row("modules 2088: 255", "modules 2088", 255, 18, {});
    row("modules 2088: 256", "modules 2088", 256, 18,
        {"Expansion modules LFB-DALI2: 256 are placed, and the image counts at most 255 of them; remove 1."});
    row("modules 2088: 256 in format 17, which counts none", "modules 2088", 256, 17, {});
    // Each module 2070 (counted in no header byte) brings 16 digital inputs to the CPU's 16.
    row("digital inputs: 65520", "modules 2070", 4094, 18, {});
    // 16 inputs of the CPU and 4095 * 16 of the modules make 65536. The row before, with 4094
    // modules, gives 65520, the nearest total below the limit, since modules come in steps of 16.
    row("digital inputs: 65536", "modules 2070", 4095, 18,
        {"Image header, digital inputs of the device set: 65536, but its field holds at most 65535."});
    // Each module 2045 brings 4 analog inputs to the CPU's 4, each 2047 six RTD inputs.
    row("analog inputs: 256", "modules 2045", 63, 18, {});
    // 4 + 64 * 4 = 260, while 63 modules give exactly the 256 allowed. Here the limit comes from
    // the numbering of the inputs.
    row("analog inputs: 260", "modules 2045", 64, 18,
        {"Analog inputs: the CPU and its expansion modules give 260, and their configuration numbers at most 256; "
         "remove expansion modules with analog inputs (LFM-4AI4AO) to leave at most 256."});
    row("RTD inputs: 252", "modules 2047", 42, 18, {});
    // 43 * 6 = 258 goes over 256. As 256 is not a multiple of six, the largest allowed total is 42
    // * 6 = 252.
    row("RTD inputs: 258", "modules 2047", 43, 18,
        {"RTD inputs: the CPU and its expansion modules give 258, and their configuration numbers at most 256; "
         "remove expansion modules with RTD inputs (LFM-6RTD) to leave at most 256."});
    row("macro text: 16383 bytes", "macro", 16383, 18, {});
    // Breaks two limits at once, the 16-bit length of a single text and the memory for all texts,
    // and both have to be reported, in this order.
    row("macro text: 65536 bytes", "macro", 65536, 18,
        {"Macro block 3000, text size in bytes: 65536, but its field holds at most 65535.",
         "The macro texts take 65536 bytes in all; the macro memory of 16384 bytes takes at most 16383."});
    row("macro texts: 16383 bytes in all", "two macros", 16383, 18, {});
    // Split into two texts of 8192 bytes, each well within its own length field, so just the sum
    // of both is refused.
    row("macro texts: 16384 bytes in all", "two macros", 16384, 18,
        {"The macro texts take 16384 bytes in all; the macro memory of 16384 bytes takes at most 16383."});
    row("macro texts: 16384 bytes in all, format 17", "two macros", 16384, 17,
        {"The macro texts take 16384 bytes in all; the macro memory of 16384 bytes takes at most 16383."});
}

void TestCompilerImage::countsBeyondTheirFieldsAreRefused()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(int, format);
    QFETCH(QStringList, refusals);
    CompileFixture project;
    ProjectData *main = project.diagram(QStringLiteral("main.kvo"));
    if (field == QLatin1String("blocks")) {
        // The blocks go straight into the list and share the number 0, since nothing but their
        // count matters here.
        for (int i = 0; i < value; ++i)
            main->getBlocks()->append(CompileFixture::makeBlock(7, 0));
    } else if (field.startsWith(QLatin1String("modules"))) {
        // Skips the eight characters of "modules " and reads the four-digit code behind them, so
        // "modules 2054" gives 2054. The field names in the table have to keep that form.
        project.projectTree()->extDeviceCodes = QVector<int>(value, field.mid(8, 4).toInt()).toList();
    } else if (field == QLatin1String("macro")) {
        project.addBlock(QStringLiteral("main.kvo"), 100, 3000)->blockText = QString(value, QLatin1Char('v'));
    } else {
        project.addBlock(QStringLiteral("main.kvo"), 100, 3000)->blockText = QString(value / 2, QLatin1Char('v'));
        // The second text takes whatever the division leaves over: 16383 splits into 8191 and
        // 8192, so the total is exact for odd values too.
        project.addBlock(QStringLiteral("main.kvo"), 100, 3010)->blockText = QString(value - value / 2, QLatin1Char('v'));
    }
    // Removed before the compile so that the last check tells whether this compile wrote the file.
    QFile::remove(BlockDescriptionFile::pathForProject(project.projectFilePath()));
    const bool built = compileAndLoad(&project, format);
    QCOMPARE(KvoCompiler::instance()->lastConnectionErrors(), refusals);
    QCOMPARE(built, refusals.isEmpty());
    if (built)
        return;
    // Nothing is left of a refused compile: no image for the engine, no description file.
    QVERIFY(KvoCompiler::instance()->compiledBinary().isEmpty());
    QVERIFY(KvoCompiler::instance()->simBinary().isEmpty());
    QVERIFY(!QFile::exists(BlockDescriptionFile::pathForProject(project.projectFilePath())));
}

void TestCompilerImage::mergePutsMainFirst()
{
    ProjectData a, b, main;
    BlockLoadData_t *blockA = CompileFixture::makeBlock(5, 1);
    BlockLoadData_t *blockB = CompileFixture::makeBlock(5, 2);
    BlockLoadData_t *blockMain = CompileFixture::makeBlock(5, 3);
    a.addBlock(blockA);
    b.addBlock(blockB);
    main.addBlock(blockMain);
    // The main diagram may be keyed by its bare name or by a full path. A QHash has no dependable
    // order, so the merge has to find it by name and cannot rely on the order of insertion.
    for (const QString &mainKey : {QStringLiteral("main.kvo"), QStringLiteral("/work/p/main.kvo")}) {
        QHash<QString, ProjectData *> data;
        data.insert(QStringLiteral("zeta.kvo"), &a);
        data.insert(mainKey, &main);
        data.insert(QStringLiteral("alpha.kvo"), &b);
        ProjectData *merged = KvoCompiler::mergeProjectData(data);
        QCOMPARE(merged->getBlocks()->size(), 3);
        QCOMPARE(merged->getBlocks()->first(), blockMain);
        // The merged project lists the very blocks of the three diagrams, and the next round uses
        // them again. It is therefore emptied before it is deleted, and the blocks are erased
        // through their own diagrams at the end.
        merged->clear();
        delete merged;
    }
    a.erase();
    b.erase();
    main.erase();
}

void TestCompilerImage::mergeDropsConnectorLinks()
{
    ProjectData diagram;
    ArrowLoadData_t *kept = diagram.forceAddArrow(5, 0, 6, 0);
    // Numbers 65000 and 65001 stand for connectors. The three links have one as source, as target
    // and at both ends; a single connector end is enough for a link to be dropped.
    diagram.forceAddArrow(65000, 0, 6, 1);
    diagram.forceAddArrow(5, 0, 65001, 0);
    diagram.forceAddArrow(65000, 0, 65001, 0);
    const QHash<QString, ProjectData *> data{{QStringLiteral("lib.skvo"), &diagram}};
    ProjectData *merged = KvoCompiler::mergeProjectData(data);
    // Compares pointers: the merged project holds the diagram's own arrow, not a copy, which is
    // why it is cleared before the delete below.
    QCOMPARE(merged->arrows, QList<ArrowLoadData_t *>({kept}));
    merged->clear();
    delete merged;
    diagram.erase();
}

void TestCompilerImage::sortIsStable()
{
    ProjectData diagram;
    BlockLoadData_t *twelve = CompileFixture::makeBlock(5, 12);
    BlockLoadData_t *fiveA = CompileFixture::makeBlock(5, 5);
    // Has the same number as fiveA but another type, and is appended after it. The sort must keep
    // the two in that order, or the image of a project with equal numbers could change from one
    // build to the next.
    BlockLoadData_t *fiveB = CompileFixture::makeBlock(1, 5);
    diagram.getBlocks()->append({twelve, fiveA, fiveB});
    KvoCompiler::sortItems(&diagram);
    QCOMPARE(*diagram.getBlocks(), QList<BlockLoadData_t *>({fiveA, fiveB, twelve}));
    diagram.erase();
}

void TestCompilerImage::connectionsWriteInputSlots()
{
    ProjectData diagram;
    BlockLoadData_t *gate = CompileFixture::makeBlock(5, 7);
    diagram.addBlock(gate);
    // The arguments are source block, its output, target block and its input.
    diagram.forceAddArrow(3000, 1, 7, 2);
    diagram.forceAddArrow(0xFFFE, 0, 7, 0);
    diagram.forceAddArrow(10, 0, 7, 1);
    diagram.forceAddArrow(11, 0, 7, 1);  // the later link wins
    diagram.forceAddArrow(10, 0, 99, 0); // no such block
    KvoCompiler::makeConnections(&diagram);
    // A slot holds the number of the source block plus the index of its output: 3000 with output 1
    // gives 3001. The source need not be in the diagram, as neither 3000 nor 10 is; only a missing
    // target makes a link drop out.
    QCOMPARE(gate->getInput(2), quint16(3001));
    QCOMPARE(gate->getInput(0), quint16(0xFFFE));
    QCOMPARE(gate->getInput(1), quint16(11));
    diagram.erase();
}

void TestCompilerImage::badLinksAreSkippedAndReported()
{
    ProjectData diagram;
    BlockLoadData_t *gate = CompileFixture::makeBlock(1, 7); // NOT: one input
    diagram.addBlock(gate);
    const QByteArray before(reinterpret_cast<const char *>(gate->fblock), BlockRecords::recordSize(gate->blockCategory));
    // Input 40 is far beyond the one input of this gate, so writing it would land outside the
    // input slots. The link has to be skipped.
    diagram.forceAddArrow(20, 0, 7, 40);
    QStringList errors;
    KvoCompiler::makeConnections(&diagram, &errors);
    QCOMPARE(errors.size(), 1);
    // The message must name the slot that was asked for, so that the user can find the link.
    QVERIFY(errors.first().contains(QLatin1String("40")));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(gate->fblock), before.size()), before);
    diagram.erase();
}

void TestCompilerImage::compileLeavesProjectUntouched()
{
    CompileFixture project;
    BlockLoadData_t *gate = project.addBlock(QStringLiteral("main.kvo"), 5, 7);
    // Placed after block 7 although its number is lower, so the compile has to reorder the blocks
    // for the image, and the last check can show that the project's own order stayed as it was.
    project.addBlock(QStringLiteral("main.kvo"), 5, 3);
    project.link(QStringLiteral("main.kvo"), 3, 0, 7, 0);
    const QByteArray before(reinterpret_cast<const char *>(gate->fblock), BlockRecords::recordSize(gate->blockCategory));
    const QByteArray image = compile(project);
    QVERIFY(!image.isEmpty());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(gate->fblock), before.size()), before);
    // The link is written into the copy that goes into the image; in the project the input still
    // reads as unconnected.
    QCOMPARE(gate->getInput(0), quint16(0xFFFF));
    // In the image, block 7 (second frame) has input 0 from block 3.
    QCOMPARE(u16(image, 184 + 22 + 2 + 6), quint16(3));
    // Block 7 is still first in the project, although block 3 comes first in the image.
    QCOMPARE(project.diagram(QStringLiteral("main.kvo"))->getBlocks()->first(), gate);
}

void TestCompilerImage::readDiagramBuildsAsPlacedOne_data()
{
    QTest::addColumn<int>("fbdType");
    QTest::addColumn<int>("number");
    QTest::newRow("AND gate") << 5 << 10;
    QTest::newRow("edge gate") << 0 << 11;
    QTest::newRow("impulse relay") << 43 << 12;
    QTest::newRow("ladder contact") << 134 << 13;
    QTest::newRow("custom gate") << 105 << 14;
    QTest::newRow("word register") << 11 << 3001;
    QTest::newRow("fast counter, three outputs") << 33 << 6010;
    QTest::newRow("tx package, its message padded") << 109 << 15;
}

// A diagram builds the same image whether its blocks come from its file or are
// placed and numbered as the editor numbers them: the type's outputs hold the
// numbers it owns, any further output slot of its category stays free.
void TestCompilerImage::readDiagramBuildsAsPlacedOne()
{
    QFETCH(int, fbdType);
    QFETCH(int, number);
    const QString main = QStringLiteral("main.kvo");
    CompileFixture placed;
    BlockLoadData_t *block = placed.addNumberedBlock(main, fbdType, number);
    if (fbdType == 105)
        block->setOutput(1, 0x8001);
    BlockLoadData_t *gate = placed.addNumberedBlock(main, 1, 20);
    placed.link(main, number, 0, 20, 0);
    placed.initNumbers();
    // A ladder element outside a ladder network reaches the image as it is.
    const Engine engine = fbdType == FbdContactCoilType ? Engine::NotAsked : Engine::Loads;
    // Compiled before the diagram is saved, so the test also relies on a compile leaving the
    // project as it was.
    const QByteArray placedImage = compile(placed, 18, engine);
    QVERIFY(!placedImage.isEmpty());

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(KvoFileProcessor::saveFileData(main, placed.diagram(main), &buffer));
    CompileFixture read;
    ProjectData *loaded = KvoFileProcessor::loadFileData(buffer.data());
    QVERIFY(loaded);
    read.projectTree()->insertKvoData(main, loaded);
    // The same numbering step as for the placed project; without it on both sides the images would
    // not be comparable.
    read.initNumbers();
    const QByteArray readImage = compile(read, 18, engine);
    // Compared as hex text, so a difference shows up readably in the test output.
    QCOMPARE(readImage.toHex(' '), placedImage.toHex(' '));

    // The NOT gate's record: one output holding its number, the second slot free.
    quint8 inputs = 0;
    quint8 outputs = 0;
    QVERIFY(BlockRecords::getBlockIOCount(gate->blockCategory, inputs, outputs));
    QCOMPARE(outputs, quint8(2));
    // The search starts behind the header and matches the frame marker, type 1 and number 20
    // (0x14). Adding 2 steps over the marker to the record itself; if nothing is found, -1 + 2 = 1
    // fails the check below.
    const int notRecord = readImage.indexOf(QByteArray::fromHex("9f9f01001400"), 184) + 2; // type 1, block 20
    QVERIFY(notRecord > 184);
    // Outputs follow the inputs, so the first is at 6 for the head plus two bytes per input, and
    // the second two bytes further on.
    QCOMPARE(u16(readImage, notRecord + 6 + 2 * inputs), quint16(20));
    QCOMPARE(u16(readImage, notRecord + 6 + 2 * inputs + 2), quint16(0xFFFF));
}

// The diagram file holds no channel slot for a locked I/O block: loading and
// numbering the project must put the local number back before compiling.
void TestCompilerImage::lockedIoKeepsItsChannelThroughLoading()
{
    QByteArray file;
    {
        CompileFixture drawn;
        BlockLoadData_t *output = drawn.addBlock(QStringLiteral("main.kvo"), 121, 20);
        output->localBlockNo = 4;
        // Writes into the outer array, so the saved diagram outlives this scope while the fixture
        // and its blocks are gone before the file is read back.
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), drawn.diagram(QStringLiteral("main.kvo")),
                                               &buffer));
    }
    CompileFixture project;
    ProjectData *loaded = KvoFileProcessor::loadFileData(file);
    QVERIFY(loaded);
    QCOMPARE(loaded->getBlocks()->size(), 1);
    QCOMPARE(loaded->getBlocks()->first()->localBlockNo, 4);
    project.projectTree()->insertKvoData(QStringLiteral("main.kvo"), loaded);
    project.initNumbers();
    const QByteArray image = compile(project);
    QVERIFY(!image.isEmpty());
    QCOMPARE(u16(image, 184 + 2), quint16(121));
    // The local number is at 8 in the record, 2 bytes behind the head. It is 4 while the block
    // number is 20, so one cannot be mistaken for the other.
    QCOMPARE(u16(image, 184 + 2 + 8), quint16(4));
}

void TestCompilerImage::sectionsPlugIn()
{
    CompileFixture project;
    project.diagram(QStringLiteral("main.kvo"));
    // The builder below holds a reference to this local, so it must not stay plugged in beyond the
    // test. It is replaced further down, and cleanup removes it if a check fails before that.
    int calls = 0;
    KvoCompiler::setSectionBuilder(ImageSection::Mqtt, [&calls](ProjectDataTree *, BlockNoManager *, int, SectionWriter *out) {
        ++calls;
        out->appendFixed("MQTT");
        return true;
    });
    KvoCompiler::setSectionBuilder(ImageSection::TimeSync, [](ProjectDataTree *, BlockNoManager *, int, SectionWriter *out) {
        out->appendFixed("TS");
        return true;
    });
    QByteArray image = compile(project);
    const quint32 mqttStart = u32(image, 44);
    // 248, directly behind the header and the 64-byte string table.
    QCOMPARE(mqttStart, quint32(184 + 64));
    QCOMPARE(u32(image, 48), mqttStart + 4);
    QCOMPARE(image.mid(int(mqttStart), 4), QByteArray("MQTT"));
    // An end field points one past the last byte, so the next section that is present starts at
    // the same offset: MQTT covers 248 to 251, and the time section 252 and 253.
    QCOMPARE(u32(image, 112), mqttStart + 4);
    QCOMPARE(u32(image, 116), mqttStart + 6);
    // One compile asks the builder once. This is checked before the format 17 build, which asks it
    // again.
    QCOMPARE(calls, 1);

    image = compile(project, 17);
    QCOMPARE(u32(image, 112), 0u);
    QCOMPARE(u32(image, 116), 0u);
    // The four bytes of MQTT remain, but not the two of the time section, which format 17 leaves
    // out although its builder is plugged in.
    QCOMPARE(image.size(), 184 + 64 + 4);

    // An absent section leaves both fields zero.
    KvoCompiler::setSectionBuilder(ImageSection::Mqtt, [](ProjectDataTree *, BlockNoManager *, int, SectionWriter *) {
        return false;
    });
    image = compile(project);
    QCOMPARE(u32(image, 44), 0u);
    QCOMPARE(u32(image, 48), 0u);
    Q_UNUSED(mqttSection)
}

void TestCompilerImage::sectionOrderAndFields_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 18") << 18;
    QTest::newRow("format 17") << 17;
}

// Every section plugged in, each with bytes of its own length: the sections follow
// in their fixed order and each header field holds its start (and end).
void TestCompilerImage::sectionOrderAndFields()
{
    QFETCH(int, format);
    struct Expected
    {
        ImageSection section;
        int startField;
        int endField; // -1: the section has only a start field
    };
    // Rows stand in the order in which the sections follow each other in the image, which need not
    // be the order of the enum. The first five sections have just a start field.
    const Expected order[] = {
        {ImageSection::RegisterMap, 24, -1}, {ImageSection::Iec61850, 28, -1},
        {ImageSection::StringTable, 32, -1}, {ImageSection::AinConfig, 36, -1},
        {ImageSection::RtdConfig, 40, -1},   {ImageSection::Mqtt, 44, 48},
        {ImageSection::Dnp3, 52, 56},        {ImageSection::Nat, 76, 80},
        {ImageSection::Meter, 84, 88},       {ImageSection::Iec103, 92, 96},
        {ImageSection::Rest, 100, 104},      {ImageSection::TimeSync, 112, 116},
    };
    for (const Expected &e : order) {
        const int tag = int(e.section);
        // The tag is captured by value because the builder runs after the loop has ended.
        KvoCompiler::setSectionBuilder(e.section, [tag](ProjectDataTree *, BlockNoManager *, int, SectionWriter *out) {
            // Length and letter both come from the tag, so no two sections are alike: tag 0 writes
            // "A" and tag 2 writes "CCC". Two sections exchanged, or one start put into the wrong
            // field, cannot go unnoticed.
            out->appendFixed(QByteArray(tag + 1, char('A' + tag)));
            return true;
        });
    }
    CompileFixture project;
    project.diagram(QStringLiteral("main.kvo"));
    const QByteArray image = compile(project, format);
    // Without blocks the first section starts right behind the header. From here on the offset
    // grows by the length of each section found.
    int at = 184;
    for (const Expected &e : order) {
        const int tag = int(e.section);
        // Left out in this format, so the running offset stays where it is.
        if (format == 17 && e.section == ImageSection::TimeSync) {
            QCOMPARE(u32(image, e.startField), 0u);
            QCOMPARE(u32(image, e.endField), 0u);
            continue;
        }
        QCOMPARE(int(u32(image, e.startField)), at);
        QCOMPARE(image.mid(at, tag + 1), QByteArray(tag + 1, char('A' + tag)));
        at += tag + 1;
        if (e.endField >= 0)
            QCOMPARE(int(u32(image, e.endField)), at);
    }
    // Nothing may follow the last section.
    QCOMPARE(image.size(), at);
}

void TestCompilerImage::format17Differences()
{
    CompileFixture project;
    BlockLoadData_t *iec104 = project.addBlock(QStringLiteral("main.kvo"), 126, 10);
    QCOMPARE(BlockRecords::recordSize(iec104->blockCategory), 42);
    const QByteArray image18 = compile(project, 18);
    const QByteArray image17 = compile(project, 17);
    // Format 18 frames the full 42-byte record, 46 bytes with its markers.
    QCOMPARE(blockFrames(image18).size(), 46);
    // Format 17 keeps 34 of the 42 bytes, so the frame has 38. The check after this shows that the
    // 8 missing bytes are the last ones of the record.
    QCOMPARE(blockFrames(image17).size(), 38);
    QCOMPARE(blockFrames(image17).mid(2, 34), blockFrames(image18).mid(2, 34));
    // Only the header up to 24 can be equal; the section starts from there on differ because the
    // frames are shorter.
    QCOMPARE(image17.left(24), image18.left(24));
}

void TestCompilerImage::descriptionFile()
{
    CompileFixture project;
    BlockLoadData_t *reg = project.addBlock(QStringLiteral("main.kvo"), 11, 3001);
    reg->lineDescription = QStringLiteral("Pump");
    // Bit 11 of the options comes out as Kalicilik and bit 12, set on the other block, as Log.
    // Each block sets just one, so an exchange of the two would show.
    reg->setBit(11, true);
    BlockLoadData_t *stale = project.addBlock(QStringLiteral("main.kvo"), 5, 7);
    stale->setBit(12, true);
    QVERIFY(!compile(project).isEmpty());
    const QString path = project.folder() + QStringLiteral("/plantpro");
    {
        // Has a scope of its own, so the reader is gone before the next compile writes the file
        // again.
        QSettings ini(path, QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("GENEL/DiagramVer")).toString(), QStringLiteral("18.0.04"));
        ini.beginGroup(QStringLiteral("BLOKLAR"));
        QCOMPARE(ini.value(QStringLiteral("0/3001/Type")).toString(), QStringLiteral("11"));
        QCOMPARE(ini.value(QStringLiteral("0/3001/Hatismi")).toString(), QStringLiteral("Pump"));
        QCOMPARE(ini.value(QStringLiteral("0/3001/Log")).toString(), QStringLiteral("F"));
        QCOMPARE(ini.value(QStringLiteral("0/3001/Kalicilik")).toString(), QStringLiteral("T"));
        QCOMPARE(ini.value(QStringLiteral("0/3001/Erisim")).toString(), QStringLiteral("r"));
        QCOMPARE(ini.value(QStringLiteral("0/7/Log")).toString(), QStringLiteral("T"));
    }
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // QSettings writes the slashes of a key as backslashes, so the raw bytes are checked as well
    // as what it reads back.
    QVERIFY(raw.readAll().contains("0\\3001\\Type=11"));
    raw.close();

    project.diagram(QStringLiteral("main.kvo"))->removeBlock(stale);
    // The diagram no longer refers to the block once it is removed, so the test deletes it.
    delete stale;
    QVERIFY(!compile(project).isEmpty());
    {
        QSettings again(path, QSettings::IniFormat);
        // The file is written anew on each compile and not merged with the old one, otherwise the
        // keys of the removed block would still be there.
        QVERIFY(!again.contains(QStringLiteral("BLOKLAR/0/7/Type")));
        QVERIFY(again.contains(QStringLiteral("BLOKLAR/0/3001/Type")));
    }

    // Without blocks only the first group is left.
    project.diagram(QStringLiteral("main.kvo"))->removeBlock(reg);
    delete reg;
    QVERIFY(!compile(project).isEmpty());
    QSettings empty(path, QSettings::IniFormat);
    QCOMPARE(empty.childGroups(), QStringList({QStringLiteral("GENEL")}));
    QCOMPARE(empty.allKeys(), QStringList({QStringLiteral("GENEL/DiagramVer")}));
}

void TestCompilerImage::descriptionFileKeepsForeignFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    // The length is given because the contents include zero bytes, at which a plain literal would
    // end.
    QTest::newRow("database") << QByteArray("SQLite format 3\0\x10\0\x01\x01", 20);
    // Holds the group and key of a description file, but not at its very start, and so still
    // counts as foreign.
    QTest::newRow("text") << QByteArray("notes\n[GENEL]\nDiagramVer=18.0.04\n");
    QTest::newRow("other INI") << QByteArray("[Paths]\nlast=/home\n");
}

void TestCompilerImage::descriptionFileKeepsForeignFiles()
{
    QFETCH(QByteArray, contents);
    CompileFixture project;
    project.addBlock(QStringLiteral("main.kvo"), 5, 7);
    const QString path = project.folder() + QStringLiteral("/plantpro");
    {
        QFile foreign(path);
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write(contents);
    }
    // The description file is only an addition: if its place is taken, the file there is kept and
    // the compile still succeeds.
    QVERIFY(!compile(project).isEmpty());
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), contents);

    // A folder of that name stays a folder.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!compile(project).isEmpty());
    QVERIFY(QFileInfo(path).isDir());
}

void TestCompilerImage::descriptionFilePath_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("description");
    QTest::newRow("plain") << "/p/plant.kvopro" << "/p/plantpro";
    // Only the file name loses ".kvo"; folders keep their names.
    QTest::newRow("folder with .kvo") << "/p/a.kvo.x/b.kvopro" << "/p/a.kvo.x/bpro";
    QTest::newRow("twice in name") << "/p/x.kvo.kvopro" << "/p/xpro";
    // A backslash has to count as a separator on whichever system this runs, or the ".kvo" in the
    // folder a.kvo.x would be removed as if it were part of the file name.
    QTest::newRow("backslashes") << "C:\\work\\a.kvo.x\\plant.kvopro" << "C:\\work\\a.kvo.x\\plantpro";
    QTest::newRow("both separators") << "C:\\work/sub\\plant.kvopro" << "C:\\work/sub\\plantpro";
    QTest::newRow("no folder") << "plant.kvopro" << "plantpro";
    // A project opened from its data file: never the data file itself.
    QTest::newRow("data file") << "/p/plant.data" << "/p/plantpro";
    QTest::newRow("no suffix") << "/p/plant" << "/p/plantpro";
}

void TestCompilerImage::descriptionFilePath()
{
    QFETCH(QString, project);
    QFETCH(QString, description);
    QCOMPARE(BlockDescriptionFile::pathForProject(project), description);
}

void TestCompilerImage::descriptionFileBytesAsQSettings_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("Pump 1");
    QTest::newRow("empty") << QString();
    QTest::newRow("leading space") << QStringLiteral(" a");
    QTest::newRow("trailing space") << QStringLiteral("a ");
    QTest::newRow("separators") << QStringLiteral("a;b,c=d");
    QTest::newRow("quote and backslash") << QStringLiteral("q\"q\\s");
    QTest::newRow("control characters") << QStringLiteral("n\nl\tt\rr\a\b\f\v");
    // A hex escape followed by a hex digit would be read back as one longer escape, so the digit
    // needs escaping as well. The literal is split for the same reason: C++ would otherwise take
    // F9 into \x1f.
    QTest::newRow("control before hex digit") << (QString(QChar(1)) + QStringLiteral("a\x1f" "F9g"));
    QTest::newRow("NUL") << (QString(QChar(0)) + QStringLiteral("a"));
    QTest::newRow("non-ASCII before hex digit") << QStringLiteral("\u015fa \u015f g \u00e7");
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600b");
    QTest::newRow("DEL") << QStringLiteral("\x7f");
    // QSettings gives values that begin with an at sign a meaning of its own, so a plain text
    // beginning with one has to be marked as such.
    QTest::newRow("at sign") << QStringLiteral("@x");
    QTest::newRow("at sign with NUL") << (QStringLiteral("@x") + QChar(0));
    QTest::newRow("ladder number") << QStringLiteral("#12");
    QTest::newRow("only spaces") << QStringLiteral("  ");
}

// The file is written without QSettings: every byte must be what QSettings writes
// for the same keys and values, and QSettings must read the values back.
void TestCompilerImage::descriptionFileBytesAsQSettings()
{
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ourspro"));
    const QString reference = dir.filePath(QStringLiteral("referencepro"));
    // Numbers out of order, sharing prefixes, and one block described twice.
    const QList<quint16> numbers {10, 2, 1, 100, 65535, 0, 3001, 2};
    {
        BlockDescriptionFile description(ours);
        QSettings ini(reference, QSettings::IniFormat);
        ini.setValue(QStringLiteral("GENEL/DiagramVer"), QStringLiteral("18.0.04"));
        for (int i = 0; i < numbers.size(); ++i) {
            // Odd indexes are logged and even ones retentive, so in each block exactly one of Log
            // and Kalicilik is T.
            const quint16 options = quint16(1u << (i % 2 ? FBlockOptLogged : FBlockOptRetentive));
            const FBlock_t block {quint16(5 + i), numbers.at(i), options};
            // The index makes the texts distinct, which lets the checks at the end tell which
            // description was kept.
            const QString text = line + QString::number(i);
            description.addBlock(&block, text);
            const QString key = QStringLiteral("BLOKLAR/0/%1/").arg(block.blockNo);
            ini.setValue(key + QStringLiteral("Type"), QString::number(block.fbdType));
            ini.setValue(key + QStringLiteral("Hatismi"), text);
            ini.setValue(key + QStringLiteral("Log"), i % 2 ? QStringLiteral("T") : QStringLiteral("F"));
            ini.setValue(key + QStringLiteral("Kalicilik"), i % 2 ? QStringLiteral("F") : QStringLiteral("T"));
            ini.setValue(key + QStringLiteral("Erisim"), QStringLiteral("r"));
        }
        // Both writers must have put their bytes on disk before the files are compared: this one
        // through close(), QSettings through sync().
        QVERIFY(description.close());
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }
    QFile oursFile(ours);
    QFile referenceFile(reference);
    QVERIFY(oursFile.open(QIODevice::ReadOnly));
    QVERIFY(referenceFile.open(QIODevice::ReadOnly));
    QCOMPARE(oursFile.readAll(), referenceFile.readAll());

    const QSettings back(ours, QSettings::IniFormat);
    // Block 1 is at index 2, so its text ends in 2. Block 2 must carry the 7 of its second
    // description and not the 1 of its first.
    QCOMPARE(back.value(QStringLiteral("BLOKLAR/0/1/Hatismi")).toString(), line + QStringLiteral("2"));
    QCOMPARE(back.value(QStringLiteral("BLOKLAR/0/2/Hatismi")).toString(), line + QStringLiteral("7"));
}

void TestCompilerImage::descriptionFileMakesItsFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/sub/plantpro"));
    BlockDescriptionFile description(path);
    // With no block added, close() still has to create both missing folders and write a file with
    // the version alone, without a group for blocks.
    QVERIFY(description.close());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[GENEL]\nDiagramVer=18.0.04\n"));
}

void TestCompilerImage::simulatorImageIsPrefix()
{
    CompileFixture project;
    project.addBlock(QStringLiteral("main.kvo"), 5, 1)->lcdMenuDurum = 1;
    // Goes into the string table, a section the simulator image does not have, so the two images
    // are bound to differ in length.
    project.registers()->addStringRow({0, QStringLiteral("Hello")});
    const QByteArray image = compile(project);
    const QByteArray sim = KvoCompiler::instance()->simBinary();
    // Header, one frame and one line record, 238 bytes; the simulator image ends before the
    // sections.
    QCOMPARE(sim.size(), 184 + 22 + 32);
    QVERIFY(image.size() > sim.size());
    // Compared in two pieces, because the header fields from 24 on are filled just in the full
    // image. From 184 on the two agree up to the end of the shorter one.
    QCOMPARE(sim.left(24), image.left(24));
    QCOMPARE(sim.mid(184), image.mid(184, sim.size() - 184));
    // The section fields are still zero in the simulator image.
    QCOMPARE(u32(sim, 24), 0u);
    QCOMPARE(u32(sim, 32), 0u);
    QCOMPARE(image.mid(int(u32(image, 32)), 5), QByteArray("Hello"));
}

QTEST_MAIN(TestCompilerImage)
#include "tst_compiler_image.moc"
