/*
 * Tests how BlockNoManager hands out block numbers, from a separate range per output kind, and
 * local numbers per block type. Some tests drive the manager with loose blocks; others put
 * diagrams in a ProjectDataTree, call init, then append or remove diagrams and check that clashing
 * numbers move together with the links naming them. The manager's lists hold offsets from the
 * start of a kind's range, while blocks, links and records hold full numbers: 6010 is 10 in the
 * long list. Tests own their diagrams and take them out of the tree before it is destroyed.
 */
#include "model/blocknomanager.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "modeltestblocks.h"
#include "records/fbdcommondef.h"

#include <QtTest>

#include <memory>

namespace {

// Type codes from the gate catalogue. The tests lean on the kinds and output counts noted beside
// them, as these decide the range and length of the run a block gets.
const int AND = 5;          // logic, 1 output
const int LOGGER = 12;      // logic, no outputs
const int DI = 28, DO = 29, AI = 30, RTD = 34, FC = 33, PWM = 45;
const int TCP = 64;         // logic, 2 outputs
const int LONGREG = 68;     // long, 1 output
// Locked twins of DI, DO and RTD. Twins share local numbers, so a number given to one can show up
// in the other's list.
const int LDI = 118, LDO = 121, LRTD = 120;
const int MQTT = 132;       // word, 3 outputs

// Owns the blocks a test makes.
struct Blocks
{
    // Owned here, so a block made here must not also go into a diagram, which would release it a
    // second time.
    QList<BlockLoadData_t *> all;
    ~Blocks() { qDeleteAll(all); }
    BlockLoadData_t *make(int type, int number = 0, int localNo = -1)
    {
        all.append(makeBlock(type, number, localNo));
        return all.last();
    }
};

// A diagram whose records are erased with it.
struct Diagram
{
    std::unique_ptr<ProjectData> d {new ProjectData};
    // The destructor body runs before the members go, so erase() still has its ProjectData, which
    // the unique_ptr deletes afterwards.
    ~Diagram() { d->erase(); }
    // The local number defaults to 0, not -1 as for loose blocks, so several blocks of one type
    // need their own passed in.
    BlockLoadData_t *add(int type, int number, int localNo = 0)
    {
        // The number is only written into the block. A manager learns of it when init or
        // appendNewProjectData goes through the diagram.
        BlockLoadData_t *b = makeBlock(type, number, localNo);
        d->blocks.append(b);
        return b;
    }
};

// Works on a copy, so a manager's list passed in keeps its order. Used where the order of
// registration is not what is being checked.
QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

} // namespace

class TestModelBlockNumbering : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test. It calls it first, to fill the rows
    // for the slot of the same name without the ending.
    void runChoice_data();
    void runChoice();
    void runWritesOutputs();
    void typeWithoutOutputs();
    void blockPackRun();
    void runsStayInTheirRange();
    void setBlockNoMovesTheWholeRun();
    void checkBlockNoConsultsTheNumbersKind();
    void localNumbersAndTwins();
    void setLocalBlockNoMovesAllTwins();
    void limitsAndFitting();
    void readyToLoadText();
    void initRenumbersClashes();
    void initWithoutMainDiagram();
    void initRegistersEverything();
    void initRenumbersRepeatsInOneDiagram();
    void initWritesLockedChannels();
    void packRenumberingMovesItsLinks_data();
    void packRenumberingMovesItsLinks();
    void appendNewProjectData();
    void appendNewProjectDataKeepsNoRefusedRun();
    void numbersNamedButNotHeldAreNotHandedOut();
    void numbersLineLabelsNameAreNotHandedOut();
    void removeProjectData();
    void copyIsIndependent();
    void conversions_data();
    void conversions();
};

void TestModelBlockNumbering::runChoice_data()
{
    QTest::addColumn<QList<int>>("used");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<int>>("reserved");
    QTest::newRow("empty, one output") << QList<int>() << AND << 0 << QList<int> {0};
    QTest::newRow("0,1,2,4 one output") << QList<int> {0, 1, 2, 4} << AND << 3 << QList<int> {3};
    // Two outputs need two neighbouring numbers. 3 is free but 4 is not, so the run starts at 5.
    QTest::newRow("0,1,2,4 two outputs") << QList<int> {0, 1, 2, 4} << TCP << 5 << QList<int> {5, 6};
    QTest::newRow("0,2,4 two outputs") << QList<int> {0, 2, 4} << TCP << 5 << QList<int> {5, 6};
    // 2, 3 and 4 are free, so the first pair that fits wins over the space after 5.
    QTest::newRow("0,1,5 two outputs") << QList<int> {0, 1, 5} << TCP << 2 << QList<int> {2, 3};
    // Offsets 0, 1 and 2 in the word list stand for 3000, 3001 and 3002.
    QTest::newRow("word, three outputs") << QList<int>() << MQTT << 3000 << QList<int> {0, 1, 2};
}

void TestModelBlockNumbering::runChoice()
{
    QFETCH(QList<int>, used);
    QFETCH(int, type);
    QFETCH(int, expected);
    QFETCH(QList<int>, reserved);
    BlockNoManager m;
    Blocks blocks;
    for (int n : used)
        m.setBlockNo(blocks.make(AND, n), n);
    BlockLoadData_t *b = blocks.make(type);
    QCOMPARE(m.assignBlockNo(b), expected);
    QCOMPARE(b->blockNo(), expected);
    const Category::IOType kind = Category::IOType(b->outputType);
    // The list keeps the order of registration, so for a logic block the numbers taken beforehand
    // are skipped and the rest must be exactly the new run. Another kind has its own list, with
    // nothing in front.
    QCOMPARE(m.listForOutputType(kind)->mid(kind == Category::LOGIC_IO ? used.size() : 0), reserved);
    for (int r : reserved)
        QVERIFY(m.checkBlockNo(BlockNoManager::kindBase(kind) + r));
}

void TestModelBlockNumbering::runWritesOutputs()
{
    BlockNoManager m;
    Blocks blocks;
    BlockLoadData_t *b = blocks.make(MQTT);
    QCOMPARE(m.assignBlockNo(b), 3000);
    // The run also goes into the record, one number per output.
    QCOMPARE(b->getOutput(0), quint16(3000));
    QCOMPARE(b->getOutput(1), quint16(3001));
    QCOMPARE(b->getOutput(2), quint16(3002));
    BlockLoadData_t *second = blocks.make(AND);
    // Word numbers use up no logic ones, so the first logic block still gets 0.
    QCOMPARE(m.assignBlockNo(second), 0);
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 1);
}

void TestModelBlockNumbering::typeWithoutOutputs()
{
    BlockNoManager m;
    Blocks blocks;
    for (int type : {LOGGER, PWM}) {
        BlockLoadData_t *b = blocks.make(type);
        // The copy starts at byte 4, so a change in the first four bytes is not noticed here.
        const QByteArray before(reinterpret_cast<const char *>(b->fblock) + 4,
                                BlockRecords::recordSize(b->blockCategory) - 4);
        const int n = m.assignBlockNo(b);
        QVERIFY(n >= 0);
        QVERIFY(m.checkBlockNo(n));
        // A type without outputs still takes a run of one: n is taken, n + 1 is not.
        QVERIFY(!m.checkBlockNo(n + 1));
        // moving it reserves one number and leaves the parameters alone
        m.setBlockNo(b, 100 + type);
        // The move goes to 112 for LOGGER and 145 for PWM, and must free the old number.
        QVERIFY(!m.checkBlockNo(n));
        QVERIFY(m.checkBlockNo(100 + type));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(b->fblock) + 4,
                            BlockRecords::recordSize(b->blockCategory) - 4), before);
        m.unAssisgnBlockNo(b);
        QVERIFY(!m.checkBlockNo(100 + type));
    }
    QVERIFY(m.listForOutputType(Category::LOGIC_IO)->isEmpty());
}

void TestModelBlockNumbering::blockPackRun()
{
    BlockNoManager m;
    std::unique_ptr<BlockLoadData_t> pack(makePack(0, QStringLiteral("pump")));
    // A pack reserves eight numbers, here 35000 to 35007, so the next pack gets 35008 to 35015.
    QCOMPARE(m.assignBlockNo(pack.get()), 35000);
    QCOMPARE(*m.listForOutputType(Category::SUBROUTINE_IO), (QList<int> {0, 1, 2, 3, 4, 5, 6, 7}));
    std::unique_ptr<BlockLoadData_t> second(makePack(0));
    QCOMPARE(m.assignBlockNo(second.get()), 35008);
    m.unAssisgnBlockNo(pack.get());
    // Only the first pack's eight numbers go back; the second pack keeps its own up to the last.
    QCOMPARE(m.listForOutputType(Category::SUBROUTINE_IO)->size(), 8);
    QVERIFY(!m.checkBlockNo(35000));
    QVERIFY(m.checkBlockNo(35015));
}

void TestModelBlockNumbering::runsStayInTheirRange()
{
    BlockNoManager m;
    Blocks blocks;
    QList<BlockLoadData_t *> logic;
    // Fills 0 to 2997, which leaves just 2998 and 2999 at the end of the logic range.
    for (int n = 0; n < 2998; ++n) {
        logic.append(blocks.make(AND, n));
        m.setBlockNo(logic.last(), n);
    }
    // a 3-output logic block would reach 3000: refused, block untouched
    BlockLoadData_t *ldi = blocks.make(LDI, 77);
    QCOMPARE(m.assignBlockNo(ldi), -1);
    QCOMPARE(ldi->blockNo(), 77);
    // A refused run leaves no part of itself behind in the list.
    QCOMPARE(m.listForOutputType(Category::LOGIC_IO)->size(), 2998);
    // a gap too short for the run does not help; a long enough one does
    m.unAssisgnBlockNo(logic.at(10));
    QCOMPARE(m.assignBlockNo(ldi), -1);
    m.unAssisgnBlockNo(logic.at(11));
    m.unAssisgnBlockNo(logic.at(12));
    // 10, 11 and 12 are now free side by side, so the run of three fits there.
    QCOMPARE(m.assignBlockNo(ldi), 10);
    // Blocks with one output can still use the last two numbers; after 2999 the logic range is
    // full.
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 2998);
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 2999);
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), -1);

    // long numbers end at 6327
    for (int n = 6000; n < 6326; ++n)
        m.setBlockNo(blocks.make(LONGREG, n), n);
    // 6000 to 6325 are taken. FC needs three numbers, and 6326 to 6328 would pass the end, while
    // two blocks with one output still fit.
    QCOMPARE(m.assignBlockNo(blocks.make(FC)), -1);
    QCOMPARE(m.assignBlockNo(blocks.make(LONGREG)), 6326);
    QCOMPARE(m.assignBlockNo(blocks.make(LONGREG)), 6327);
    // 6328 is not handed out, though blocknoToVarType counts it as a long number.
    QCOMPARE(m.assignBlockNo(blocks.make(LONGREG)), -1);
}

void TestModelBlockNumbering::setBlockNoMovesTheWholeRun()
{
    BlockNoManager m;
    Blocks blocks;
    BlockLoadData_t *fc = blocks.make(FC);
    QCOMPARE(m.assignBlockNo(fc), 6000);
    // Releases 6000 to 6002 and takes 6010 to 6012, which the list shows as offsets 10 to 12.
    m.setBlockNo(fc, 6010);
    QCOMPARE(sorted(*m.listForOutputType(Category::LONG_IO)), (QList<int> {10, 11, 12}));
    QCOMPARE(fc->getOutput(2), quint16(6012));
    m.unAssisgnBlockNo(fc);
    QVERIFY(m.listForOutputType(Category::LONG_IO)->isEmpty());
    // Giving a run back clears the list but not the block, so blockNo() does not tell whether the
    // number is still reserved.
    QCOMPARE(fc->blockNo(), 6010);
}

void TestModelBlockNumbering::checkBlockNoConsultsTheNumbersKind()
{
    BlockNoManager m;
    Blocks blocks;
    m.setBlockNo(blocks.make(LONGREG, 6500), 6500);
    // 6500 lies past the long numbers and its kind reads as sub-routine, yet it must be found once
    // a long block was given it.
    QVERIFY(m.checkBlockNo(6500));
    QCOMPARE(BlockNoManager::blocknoToVarType(6500), Category::SUBROUTINE_IO);
    m.setBlockNo(blocks.make(AND, 7), 7);
    QVERIFY(m.checkBlockNo(7));
    // Offset 7 is taken among the logic numbers alone. 3007 and 35007 have the same offset in
    // their own kinds and stay free.
    QVERIFY(!m.checkBlockNo(3007));
    QVERIFY(!m.checkBlockNo(35007));
    // the handed-out list changed directly is still honoured
    m.listForOutputType(Category::WORD_IO)->append(0);
    QVERIFY(m.checkBlockNo(3000));
    // Offset 0 of the word list stands for 3000, so the next word block gets 3001.
    QCOMPARE(m.assignBlockNo(blocks.make(11)), 3001);
    // A value that names no kind gives a null pointer, unlike listForBlockType, which gives an
    // empty list for an unknown type.
    QVERIFY(m.listForOutputType(Category::IOType(7)) == nullptr);
}

void TestModelBlockNumbering::localNumbersAndTwins()
{
    BlockNoManager m;
    Blocks blocks;
    *m.listForBlockType(DI) << 0 << 1 << 3;
    BlockLoadData_t *di = blocks.make(DI);
    // With 0, 1 and 3 taken the lowest free number is 2. It goes into the block, into its record
    // at byte 8, and into the lists of both DI and LDI.
    QCOMPARE(m.chooseLocalBlockNo(di), 2);
    QCOMPARE(di->localBlockNo, 2);
    QCOMPARE(FBlockField::readU16(di->fblock, 8), quint16(2));
    QVERIFY(m.listForBlockType(LDI)->contains(2));
    // The plain type's numbers come first and the locked twin's follow, so 2, held in both lists,
    // appears twice.
    QCOMPARE(m.listForBlockTypeWithLockeds(DI), (QList<int> {0, 1, 3, 2, 2}));

    BlockLoadData_t *lrtd = blocks.make(LRTD);
    QCOMPARE(m.chooseLocalBlockNo(lrtd), 0);
    // Sharing works from the locked side too: RTD's list gets the number chosen for LRTD.
    QCOMPARE(*m.listForBlockType(RTD), QList<int> {0});

    BlockLoadData_t *dout = blocks.make(DO);
    QCOMPARE(m.chooseLocalBlockNo(dout), 0);
    // Choosing a number for DO leaves LDO's list alone, unlike the DI and LDI pair.
    // setLocalBlockNo does update both, as the next test shows.
    QVERIFY(m.listForBlockType(LDO)->isEmpty());

    BlockLoadData_t *fc = blocks.make(FC);
    m.chooseLocalBlockNo(fc);
    QCOMPARE(m.chooseLocalBlockNo(blocks.make(FC)), 1);
    // Where the local number sits in the record depends on the type: byte 8 for DI, 20 for FC, 14
    // for PWM.
    QCOMPARE(FBlockField::readU16(blocks.all.last()->fblock, 20), quint16(1));
    BlockLoadData_t *pwm = blocks.make(PWM);
    m.setLocalBlockNo(pwm, 3);
    QCOMPARE(FBlockField::readU16(pwm->fblock, 14), quint16(3));

    // a locked block gets nothing written when its number is chosen
    BlockLoadData_t *ldi = blocks.make(LDI);
    const quint16 before = FBlockField::readU16(ldi->fblock, 8);
    m.chooseLocalBlockNo(ldi);
    QCOMPARE(FBlockField::readU16(ldi->fblock, 8), before);

    QVERIFY(m.listForBlockType(500)->isEmpty());
    // Asking for the list of an unknown type creates it, so a mere lookup adds an entry to the
    // hash.
    QVERIFY(m.hashListForBlockType()->contains(500));
    QCOMPARE(m.listForBlockTypeWithLockeds(AND), QList<int>());
}

void TestModelBlockNumbering::setLocalBlockNoMovesAllTwins()
{
    BlockNoManager m;
    Blocks blocks;
    BlockLoadData_t *dout = blocks.make(DO);
    dout->localBlockNo = 0;
    *m.listForBlockType(DO) << 0;
    *m.listForBlockType(LDO) << 0 << 4;
    // The old 0 leaves both lists and 5 enters both. The 4 in LDO's list is not this block's
    // number and stays.
    m.setLocalBlockNo(dout, 5);
    QCOMPARE(dout->localBlockNo, 5);
    QCOMPARE(*m.listForBlockType(DO), QList<int> {5});
    QCOMPARE(*m.listForBlockType(LDO), (QList<int> {4, 5}));
    QCOMPARE(FBlockField::readU16(dout->fblock, 8), quint16(5));

    BlockLoadData_t *ldo = blocks.make(LDO);
    ldo->localBlockNo = 4;
    m.setLocalBlockNo(ldo, 6);
    // Setting a number writes the record of a locked block too, where choosing one does not.
    QCOMPARE(FBlockField::readU16(ldo->fblock, 8), quint16(6));
    // DO's list never held 4, so nothing leaves it, but it still gains 6.
    QCOMPARE(*m.listForBlockType(DO), (QList<int> {5, 6}));

    *m.listForBlockType(AI) << 1 << 2 << 1;
    *m.listForBlockType(119) << 1;
    // Takes out every 1, the repeated one in AI's list and the one in its twin 119. The number
    // comes from the argument, not from the block, whose own is -1.
    m.removeLocalBlockNo(blocks.make(AI), 1);
    QCOMPARE(*m.listForBlockType(AI), QList<int> {2});
    QVERIFY(m.listForBlockType(119)->isEmpty());
}

void TestModelBlockNumbering::limitsAndFitting()
{
    BlockNoManager m;
    // Before a device is set, the limit is 1000 for each type from 0 to 140 and 0 for type 141.
    for (int t = 0; t <= 140; ++t)
        QCOMPARE(m.maxPossibleCount(t), 1000);
    QCOMPARE(m.maxPossibleCount(141), 0);
    QCOMPARE(m.maxPossibleCountForOutputType(Category::WORD_IO), 1);

    ProjectDataTree tree;
    tree.mainDeviceCode = 55;
    // The limits now come from the tree's mainDeviceCode. LRTD must get the same limit as its
    // plain twin RTD.
    m.updateDeviceConfig(&tree);
    QCOMPARE(m.maxPossibleCount(DI), 24);
    QCOMPARE(m.maxPossibleCount(LRTD), m.maxPossibleCount(RTD));
    QCOMPARE(m.maxPossibleCount(LRTD), 2);
    QCOMPARE(m.maxPossibleCount(LDO), 8);
    QCOMPARE(m.maxPossibleCount(122), 2);
    QCOMPARE(m.maxPossibleCount(123), 4);

    Blocks blocks;
    // 23 blocks leave room for one more; the block after the loop fills DI to its 24.
    for (int i = 0; i < 23; ++i)
        m.chooseLocalBlockNo(blocks.make(DI));
    QVERIFY(m.canAddBlockWithType(DI, false));
    m.chooseLocalBlockNo(blocks.make(DI));
    QCOMPARE(m.blockCountWithType(DI), 24);
    QVERIFY(!m.canAddBlockWithType(DI, false));
    // With true as the second argument a full type is still accepted, but type 141, whose limit is
    // 0, is not.
    QVERIFY(m.canAddBlockWithType(DI, true));
    QVERIFY(!m.canAddBlockWithType(141, true));
    QCOMPARE(m.blockCountWithType(141), 0);

    // a value kind without room
    for (int n = 6000; n < 6328; ++n)
        m.setBlockNo(blocks.make(LONGREG, n), n);
    // 6000 to 6327 are all taken, so a long block has no number to get. Logic numbers are a
    // separate range, so AND still fits.
    QVERIFY(!m.canAddBlockWithType(LONGREG, false));
    QVERIFY(m.canAddBlockWithType(AND, false));
}

void TestModelBlockNumbering::readyToLoadText()
{
    BlockNoManager m;
    ProjectDataTree tree;
    tree.mainDeviceCode = 55;
    m.updateDeviceConfig(&tree);
    QVERIFY(m.isReadyToLoad());
    QCOMPARE(m.getNotReadyToLoadError(), QString());
    Blocks blocks;
    // Choosing a local number does not enforce the limit: the 25th block gets 24, one past the
    // last that fits. The excess shows up in isReadyToLoad.
    for (int i = 0; i < 25; ++i)
        m.chooseLocalBlockNo(blocks.make(DI));
    QVERIFY(!m.isReadyToLoad());
    const QString text = QStringLiteral(" Max available <b>Digital Input</b> block count is <b>24</b> for this "
                                        "device. There are <b>25</b> blocks added to the project at the moment");
    QCOMPARE(m.getNotReadyToLoadError(), text);
    m.removeLocalBlockNo(blocks.all.last(), 24);
    QVERIFY(m.isReadyToLoad());
    // The text of the last failure stays after the project fits again, so it means something only
    // while isReadyToLoad is false.
    QCOMPARE(m.getNotReadyToLoadError(), text);
}

void TestModelBlockNumbering::initRenumbersClashes()
{
    Diagram main, other;
    BlockLoadData_t *m1 = main.add(AND, 0);
    BlockLoadData_t *m2 = main.add(AND, 1, 1);
    BlockLoadData_t *o1 = other.add(AND, 1, 2);   // clashes with m2
    BlockLoadData_t *o2 = other.add(AND, 5, 3);
    // Links name blocks by number. This one starts at o1 and the next one ends there, so both ends
    // are checked when o1 moves.
    other.d->forceAddArrow(1, 0, 5, 0);
    other.d->forceAddArrow(5, 0, 1, 1);
    main.d->forceAddArrow(0, 0, 1, 0);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("/p/main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("/p/other.kvo"), other.d.get());

    BlockNoManager m;
    QVERIFY(m.init(&tree));
    QCOMPARE(m1->blockNo(), 0);
    QCOMPARE(m2->blockNo(), 1);
    QCOMPARE(o2->blockNo(), 5);
    // The main diagram keeps its numbers and o1 gives way. 0, 1 and 5 are in use, so it gets 2.
    QCOMPARE(o1->blockNo(), 2);
    QCOMPARE(o1->getOutput(0), quint16(2));
    QCOMPARE(other.d->arrows.at(0)->startItemNo, 2);
    QCOMPARE(other.d->arrows.at(1)->endItemNo, 2);
    // This link names 1 too, but in the main diagram, whose block did not move.
    QCOMPARE(main.d->arrows.at(0)->endItemNo, 1);
    QCOMPARE(sorted(*m.listForOutputType(Category::LOGIC_IO)), (QList<int> {0, 1, 2, 5}));
    // The diagrams belong to main and other, which still erase them after the tree has let them
    // go.
    tree.removeKvoData(QStringLiteral("/p/main.kvo"));
    tree.removeKvoData(QStringLiteral("/p/other.kvo"));
}

void TestModelBlockNumbering::packRenumberingMovesItsLinks_data()
{
    // The outcome must be the same whether init finds both diagrams in the tree or the second one
    // is bound afterwards.
    QTest::addColumn<bool>("bound");
    QTest::newRow("numbered with the project") << false;
    QTest::newRow("bound to the project") << true;
}

// A pack whose number another diagram's pack has takes a new one: its links name it in
// their pack fields, which follow; their item fields name its inner blocks and stay.
void TestModelBlockNumbering::packRenumberingMovesItsLinks()
{
    QFETCH(bool, bound);
    Diagram main, other;
    main.d->blockPacks << makePack(35000, QStringLiteral("pump0"));
    other.add(AND, 3);
    other.add(AND, 4, 1);
    other.d->blockPacks << makePack(35000, QStringLiteral("valve0"));
    ArrowLoadData_t *intoPack = other.d->forceAddArrow(3, 0, 7, 0);
    // This end lies in the pack at 35000, so endItemNo 7 is an inner block of the pack, not a
    // block of this diagram.
    intoPack->endSubBlockNo = 35000;
    ArrowLoadData_t *fromPack = other.d->forceAddArrow(7, 0, 4, 1);
    fromPack->startSubBlockNo = 35000;
    ArrowLoadData_t *plain = other.d->forceAddArrow(3, 0, 4, 0);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("/p/main.kvo"), main.d.get());
    if (!bound)
        tree.insertKvoData(QStringLiteral("/p/other.kvo"), other.d.get());
    BlockNoManager m;
    m.init(&tree);
    if (bound)
        m.appendNewProjectData(&tree, other.d.get(), QStringLiteral("/p/other.kvo"));

    QCOMPARE(main.d->blockPacks.first()->blockNo(), 35000);
    // pump0 holds 35000 to 35007, so the next free run of eight starts at 35008.
    QCOMPARE(other.d->blockPacks.first()->blockNo(), 35008);
    QCOMPARE(intoPack->endSubBlockNo, 35008);
    QCOMPARE(fromPack->startSubBlockNo, 35008);
    QCOMPARE(intoPack->startItemNo, 3);
    QCOMPARE(intoPack->endItemNo, 7);
    QCOMPARE(fromPack->startItemNo, 7);
    QCOMPARE(fromPack->endItemNo, 4);
    // An end outside any pack has -1 here, and the renumbering must leave it so.
    QCOMPARE(plain->startSubBlockNo, -1);
    QCOMPARE(plain->endSubBlockNo, -1);
    QCOMPARE(plain->endItemNo, 4);
    // keys() gives a separate list, so the tree can shrink while the loop runs.
    for (const QString &name : tree.getData()->keys())
        tree.removeKvoData(name);
}

void TestModelBlockNumbering::initWithoutMainDiagram()
{
    Diagram a, b;
    BlockLoadData_t *a1 = a.add(AND, 4);
    BlockLoadData_t *b1 = b.add(AND, 4);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("a.kvo"), a.d.get());
    tree.insertKvoData(QStringLiteral("b.kvo"), b.d.get());
    BlockNoManager m;
    m.init(&tree);
    // whichever came first keeps 4, the other one moves
    QVERIFY((a1->blockNo() == 4) != (b1->blockNo() == 4));
    // The block that moves gets 0, the lowest free number, whichever diagram it is in.
    QCOMPARE(qMin(a1->blockNo(), b1->blockNo()), 0);
    tree.removeKvoData(QStringLiteral("a.kvo"));
    tree.removeKvoData(QStringLiteral("b.kvo"));
}

void TestModelBlockNumbering::initRegistersEverything()
{
    Diagram main, other;
    main.add(AND, 0, 0);
    main.d->blockPacks.append(makePack(35000, QStringLiteral("pack0")));
    other.add(AND, 0, 1);          // clashes, gets a new number
    other.add(DI, 3, 0);
    other.add(118, 10, 1);
    ProjectDataTree tree;
    tree.mainDeviceCode = 55;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("sub.kvo"), other.d.get());
    BlockNoManager m;
    m.init(&tree);
    // every block's local number is known, the renumbered one's too
    QCOMPARE(m.blockCountWithType(AND), 2);
    QCOMPARE(sorted(*m.listForBlockType(AND)), (QList<int> {0, 1}));
    // The DI block brings 0 and the 118 block brings 1. Both lists show both numbers because the
    // types are twins.
    QCOMPARE(sorted(*m.listForBlockType(DI)), (QList<int> {0, 1}));
    QCOMPARE(sorted(*m.listForBlockType(118)), (QList<int> {0, 1}));
    // no number in use is handed out again
    Blocks blocks;
    BlockLoadData_t *fresh = blocks.make(AND);
    const int n = m.assignBlockNo(fresh);
    for (BlockLoadData_t *b : tree.getAllBlocks()) {
        // The fresh number must miss a block's whole run, not just its first number: the block at
        // 10 has three outputs and covers 10 to 12. A type without outputs counts as one.
        const int k = qMax(1, int(vFbdCommonDefTable[b->blockType()].outputCount));
        QVERIFY(n < b->blockNo() || n >= b->blockNo() + k);
    }
    // The pack's run is registered up to its last number, not only 35000.
    QVERIFY(m.checkBlockNo(35007));
    QCOMPARE(m.chooseLocalBlockNo(blocks.make(AND)), 2);
    // updateDeviceConfig is not called in this test; init itself takes the limits from
    // mainDeviceCode.
    QCOMPARE(m.maxPossibleCount(DI), 24);
    tree.removeKvoData(QStringLiteral("main.kvo"));
    tree.removeKvoData(QStringLiteral("sub.kvo"));
}

void TestModelBlockNumbering::initRenumbersRepeatsInOneDiagram()
{
    Diagram main, sub;
    main.add(AND, 0, 0);
    BlockLoadData_t *first = sub.add(AND, 100, 1);
    BlockLoadData_t *second = sub.add(AND, 100, 2);
    BlockLoadData_t *reader = sub.add(AND, 7, 3);
    // Two blocks have the number 100, so the link alone cannot tell which of them it starts at.
    sub.d->forceAddArrow(100, 0, 7, 0);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("sub.kvo"), sub.d.get());
    BlockNoManager m;
    m.init(&tree);
    QCOMPARE(first->blockNo(), 100);
    QVERIFY(second->blockNo() != 100);
    // The output number in the record moves along with the block number.
    QCOMPARE(second->getOutput(0), quint16(second->blockNo()));
    QCOMPARE(reader->blockNo(), 7);
    // the link keeps reading the block registered first
    QCOMPARE(sub.d->arrows.first()->startItemNo, 100);
    QCOMPARE(sorted(*m.listForOutputType(Category::LOGIC_IO)), sorted(QList<int> {0, 7, 100, second->blockNo()}));
    tree.removeKvoData(QStringLiteral("main.kvo"));
    tree.removeKvoData(QStringLiteral("sub.kvo"));
}

// The diagram file carries no channel slot for locked I/O: rebuilding the
// numbering puts the local number there, as for the plain I/O blocks.
void TestModelBlockNumbering::initWritesLockedChannels()
{
    Diagram main, sub;
    BlockLoadData_t *lockedIn = main.add(LDI, 10, 3);
    BlockLoadData_t *lockedOut = sub.add(LDO, 11, 5);
    BlockLoadData_t *plainIn = sub.add(DI, 12, 4);
    // Fills the channel slot with a value that is no block's local number, so the checks below
    // pass only if init wrote it.
    for (BlockLoadData_t *b : {lockedIn, lockedOut, plainIn})
        FBlockField::writeU16(b->fblock, 8, 0xFFFF);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("sub.kvo"), sub.d.get());
    BlockNoManager m;
    m.init(&tree);
    // init writes the slot of locked blocks too, although chooseLocalBlockNo leaves their record
    // alone.
    QCOMPARE(FBlockField::readU16(lockedIn->fblock, 8), quint16(3));
    QCOMPARE(FBlockField::readU16(lockedOut->fblock, 8), quint16(5));
    QCOMPARE(FBlockField::readU16(plainIn->fblock, 8), quint16(4));
    tree.removeKvoData(QStringLiteral("main.kvo"));
    tree.removeKvoData(QStringLiteral("sub.kvo"));
}

void TestModelBlockNumbering::appendNewProjectData()
{
    Diagram main, sub, added;
    main.add(AND, 0, 0);
    main.add(AND, 1, 1);
    // sub holds two instances of a pack; the added diagram is the model of the first
    sub.d->blockPacks << makePack(35000, QStringLiteral("added")) << makePack(35008, QStringLiteral("other"));
    ArrowLoadData_t *intoPack = sub.d->forceAddArrow(3, 0, -1, 0);
    intoPack->endSubBlockNo = 35000;
    // The link ends at inner block 1 of the pack at 35000. That number belongs to the pack's
    // model, not to sub.
    intoPack->endItemNo = 1;
    ArrowLoadData_t *fromPack = sub.d->forceAddArrow(-1, 0, 3, 0);
    fromPack->startSubBlockNo = 35000;
    fromPack->startItemNo = 1;
    ArrowLoadData_t *intoOther = sub.d->forceAddArrow(3, 0, -1, 0);
    intoOther->endSubBlockNo = 35008;
    intoOther->endItemNo = 1;
    ArrowLoadData_t *plain = sub.d->forceAddArrow(1, 0, 3, 0);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("sub.kvo"), sub.d.get());
    BlockNoManager m;
    m.init(&tree);

    // Main already has 1, so this block must move, while 9 is free and stays.
    BlockLoadData_t *clash = added.add(AND, 1, 2);
    BlockLoadData_t *unclashed = added.add(AND, 9, 3);
    added.d->forceAddArrow(9, 0, 1, 0);
    // The name given here is that of the pack at 35000. Links of sub that enter or leave this pack
    // must follow when its inner block goes from 1 to 2.
    m.appendNewProjectData(&tree, added.d.get(), QStringLiteral("added"));
    QCOMPARE(tree.getData(QStringLiteral("added")), added.d.get());
    QCOMPARE(unclashed->blockNo(), 9);
    QCOMPARE(clash->blockNo(), 2);
    QCOMPARE(added.d->arrows.first()->endItemNo, 2);
    QCOMPARE(intoPack->endItemNo, 2);
    QCOMPARE(fromPack->startItemNo, 2);
    // the other instance's inner block kept its number, and so do its links
    QCOMPARE(intoOther->endItemNo, 1);
    // This link names 1 outside any pack, so it does not mean the inner block that moved.
    QCOMPARE(plain->startItemNo, 1);
    // the blocks that did not clash are registered too
    QVERIFY(m.checkBlockNo(9));
    QVERIFY(m.checkBlockNo(2));
    // Two blocks come from main and two from the added diagram.
    QCOMPARE(m.blockCountWithType(AND), 4);
    // 3 is named by sub's links, and no block of sub has it: a new block would take them over.
    Blocks blocks;
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 4);

    // binding the same diagram again renumbers nothing and counts nothing twice
    m.appendNewProjectData(&tree, added.d.get(), QStringLiteral("added"));
    QCOMPARE(clash->blockNo(), 2);
    QCOMPARE(unclashed->blockNo(), 9);
    QCOMPARE(m.blockCountWithType(AND), 4);
    // A second entry for 9 would keep the number taken after one removal or inflate the counts.
    QCOMPARE(m.listForOutputType(Category::LOGIC_IO)->count(9), 1);
    for (const QString &name : tree.getData()->keys())
        tree.removeKvoData(name);
}

// A fresh number that belongs to a block the lists never saw is refused and
// another one taken; the refused run goes back.
void TestModelBlockNumbering::appendNewProjectDataKeepsNoRefusedRun()
{
    Diagram main, unseen, added;
    main.add(AND, 0, 0);
    main.add(AND, 1, 1);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    BlockNoManager m;
    m.init(&tree);
    unseen.add(AND, 2, 2);
    // Inserted after init, so block 2 is in the tree while the manager's lists do not have it.
    tree.insertKvoData(QStringLiteral("unseen.kvo"), unseen.d.get());

    BlockLoadData_t *clash = added.add(AND, 1, 3);
    m.appendNewProjectData(&tree, added.d.get(), QStringLiteral("added.kvo"));
    // The lists offer 2 first, but the unseen block has it, so the clash ends up at 3.
    QCOMPARE(clash->blockNo(), 3);
    // The check goes by the lists, so 2 reads as free although a block in the tree has it.
    QVERIFY(!m.checkBlockNo(2));
    QCOMPARE(sorted(*m.listForOutputType(Category::LOGIC_IO)), (QList<int> {0, 1, 3}));
    for (const QString &name : tree.getData()->keys())
        tree.removeKvoData(name);
}

// A block the diagram keeps without knowing it, and a number its links name that no
// block has: a new block takes neither, placed in the diagram read or in one joining
// the project, so the links never move to it.
void TestModelBlockNumbering::numbersNamedButNotHeldAreNotHandedOut()
{
    Diagram main, joining;
    main.add(AND, 0, 0);
    auto *kept = new KeptItemLoadData_t;
    kept->kind = QStringLiteral("BaseItem");
    kept->blockNo = 1;
    kept->blockType = 200;
    main.d->keptItems.append(kept);
    main.d->forceAddArrow(0, 0, 1, 0);
    main.d->forceAddArrow(2, 0, 0, 1);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    BlockNoManager m;
    m.init(&tree);
    Blocks blocks;
    // 0 is a block, 1 a kept item and 2 is named by a link, which leaves 3.
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 3);

    joining.add(AND, 6, 1);
    joining.d->forceAddArrow(4, 0, 6, 0);
    m.appendNewProjectData(&tree, joining.d.get(), QStringLiteral("joining.kvo"));
    // 3 was handed out above and 4 is named by the joining diagram's link, so 5 is next, just
    // below its block 6.
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 5);
    tree.removeKvoData(QStringLiteral("main.kvo"));
    tree.removeKvoData(QStringLiteral("joining.kvo"));
}

// A line label of any diagram keeps its number from new blocks, whether its block is
// there or gone (cut or deleted); once the label names no block, the number is free.
void TestModelBlockNumbering::numbersLineLabelsNameAreNotHandedOut()
{
    Diagram main, other;
    main.add(AND, 0, 0);
    const auto label = [&other](int number) {
        auto *record = new LLabelLoadData_t;
        record->lineLabelId = other.d->lineLabels.size() + 1;
        record->parentBlockNo = number;
        other.d->lineLabels.append(record);
        return record;
    };
    // Three cases: a label on block 0, a label on 1, which no block has, and a label with 0xFFFF,
    // which names no block.
    label(0);
    LLabelLoadData_t *left = label(1);
    label(0xFFFF);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("other.kvo"), other.d.get());
    BlockNoManager m;
    m.init(&tree);
    Blocks blocks;
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 2);
    // The block the label named may come back to its number.
    QVERIFY(!m.checkBlockNo(1));
    left->parentBlockNo = 0xFFFF;
    // No init runs after the label changes, so the labels are read as they stand when a number is
    // assigned. The tree must therefore stay alive while the manager is used.
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 1);
    tree.removeKvoData(QStringLiteral("main.kvo"));
    tree.removeKvoData(QStringLiteral("other.kvo"));
}

void TestModelBlockNumbering::removeProjectData()
{
    Diagram main, sub;
    main.add(AND, 0, 0);
    sub.add(AND, 1, 1);
    sub.add(FC, 6000, 0);
    ProjectDataTree tree;
    tree.insertKvoData(QStringLiteral("main.kvo"), main.d.get());
    tree.insertKvoData(QStringLiteral("sub.kvo"), sub.d.get());
    BlockNoManager m;
    m.init(&tree);
    m.removeProjectData(&tree, QStringLiteral("nothing.kvo"));
    // An unknown name leaves the tree as it was.
    QCOMPARE(tree.getData()->size(), 2);
    m.removeProjectData(&tree, QStringLiteral("sub.kvo"));
    QVERIFY(!tree.containsFileName(QStringLiteral("sub.kvo")));
    // The number of the AND block and FC's run from 6000 to 6002 are all given back, while main's
    // 0 stays taken.
    QVERIFY(!m.checkBlockNo(1));
    QVERIFY(m.listForOutputType(Category::LONG_IO)->isEmpty());
    QCOMPARE(m.blockCountWithType(AND), 1);
    QVERIFY(m.checkBlockNo(0));
    tree.removeKvoData(QStringLiteral("main.kvo"));
}

void TestModelBlockNumbering::copyIsIndependent()
{
    BlockNoManager m;
    ProjectDataTree tree;
    tree.mainDeviceCode = 55;
    m.updateDeviceConfig(&tree);
    Blocks blocks;
    m.assignBlockNo(blocks.make(AND));
    m.chooseLocalBlockNo(blocks.make(DI));
    // With the one before, this makes 31 DI blocks, above the limit of 24.
    for (int i = 0; i < 30; ++i)
        m.chooseLocalBlockNo(blocks.make(DI));
    QVERIFY(!m.isReadyToLoad());

    BlockNoManager copy(m);
    // The copy takes over limits and lists, but starts without an error text even though m has
    // just failed its check.
    QCOMPARE(copy.getNotReadyToLoadError(), QString());
    QCOMPARE(copy.maxPossibleCount(DI), 24);
    QCOMPARE(*copy.listForOutputType(Category::LOGIC_IO), QList<int> {0});
    QCOMPARE(*copy.listForBlockType(DI), *m.listForBlockType(DI));
    QCOMPARE(copy.assignBlockNo(blocks.make(AND)), 1);
    // Each manager has its own lists, so 1 taken in the copy is still free in m.
    QVERIFY(!m.checkBlockNo(1));
    QCOMPARE(m.assignBlockNo(blocks.make(AND)), 1);
}

void TestModelBlockNumbering::conversions_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("name");
    // Addresses start at 1000 for logic, 4000 for word, 6000 for float and 8000 for long. Logic
    // and word numbers advance by one address, the four-byte kinds by two: 5999 gives 6000 + 2 *
    // 999 = 7998.
    QTest::newRow("0") << 0 << int(Category::LOGIC_IO) << 1 << 1000 << "LOGIC";
    QTest::newRow("2999") << 2999 << int(Category::LOGIC_IO) << 1 << 3999 << "LOGIC";
    QTest::newRow("3000") << 3000 << int(Category::WORD_IO) << 2 << 4000 << "WORD";
    QTest::newRow("4999") << 4999 << int(Category::WORD_IO) << 2 << 5999 << "WORD";
    QTest::newRow("5000") << 5000 << int(Category::ANALOG_IO) << 4 << 6000 << "FLOAT";
    QTest::newRow("5999") << 5999 << int(Category::ANALOG_IO) << 4 << 7998 << "FLOAT";
    QTest::newRow("6000") << 6000 << int(Category::LONG_IO) << 4 << 8000 << "LONG";
    QTest::newRow("6328") << 6328 << int(Category::LONG_IO) << 4 << 8656 << "LONG";
    // This number is already of the sub-routine kind with size 0, yet address and name still
    // follow the long rule: 8000 + 2 * 329 = 8658. Likewise 35000 gives 66000, which would not fit
    // in 16 bits.
    QTest::newRow("6329") << 6329 << int(Category::SUBROUTINE_IO) << 0 << 8658 << "LONG";
    QTest::newRow("35000") << 35000 << int(Category::SUBROUTINE_IO) << 0 << 66000 << "LONG";
}

void TestModelBlockNumbering::conversions()
{
    QFETCH(int, number);
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, address);
    QFETCH(QString, name);
    // Starts with a text no row expects, so the check fails if the name is not written.
    QString written = QStringLiteral("x");
    QCOMPARE(BlockNoManager::blocknoToRegAddress(quint16(number), written), address);
    QCOMPARE(written, name);
    QCOMPARE(BlockNoManager::blocknoToRegAddress(quint16(number)), address);
    // ProjectDataTree offers the same conversion, and the two must agree.
    QCOMPARE(ProjectDataTree::blocknoToRegAddress(quint16(number)), address);
    QCOMPARE(int(BlockNoManager::blocknoToVarType(quint16(number))), kind);
    QCOMPARE(int(BlockNoManager::blocknoToVarSize(quint16(number))), size);
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestModelBlockNumbering)
#include "tst_model_blocknumbering.moc"
