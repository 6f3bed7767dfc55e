/*
 * Compiles small ladder diagrams and checks the function-block network that takes the place of
 * their contacts and coils. A test draws a rung into its own LadderProject, compiles it through
 * the shared KvoCompiler instance and reads the image back as frames keyed by block number. The
 * checks then follow gate inputs back from an output block, and often compare gate numbers too,
 * because the numbers show the order in which the gates were made. Further tests cover positions
 * on and off the slot grid, failing input, the simulator image, the description file, and that the
 * open project is left as it was. As the compiler is a singleton, its results must be read before
 * the next compile.
 */
#include "compileandload.h"
#include "compilefixture.h"
#include "imageframes.h"

#include "compiler/kvocompiler.h"
#include "compiler/ladderconverter.h"
#include "records/fbdcommondef.h"

#include <QSettings>
#include <QtEndian>
#include <QtTest>

namespace {

// Stands in a predecessor list for the rail instead of an element. It differs from 0xFFFF, which
// the checks below find on an input with nothing connected.
constexpr int Rail = 0xFFFE;
constexpr int Contact = 1;
constexpr int Coil = 2;
constexpr int InvertedContact = 3;
constexpr int InvertedCoil = 4;
constexpr int DigitalInput = 28;
constexpr int DigitalOutput = 29;

// A column's x position: the cell from x = 100 (c + 1), items drawn 25 to its right.
int columnX(int column)
{
    // Column 0 gives 125 and column 1 gives 225. Slots are 100 wide and include their edges, so
    // the 25 keeps an item inside exactly one column.
    return 100 * (column + 1) + 25;
}

int rowY(int row)
{
    // Rows are 180 high: row 0 gives 10 and row 1 gives 190, again clear of the edge that two
    // slots share.
    return 180 * row + 10;
}

// A project that starts with inputs 5, 6 and 7 and output 40 in main.kvo, to which a test adds its
// rungs. The starting blocks must keep these numbers, since the tests use them as contact and coil
// targets and as expected gate inputs.
class LadderProject : public CompileFixture
{
public:
    LadderProject()
    {
        projectTree()->plcLanguage = 1;
        // With the output below this makes four blocks, so a rung that needs no gate compiles to
        // exactly four frames.
        for (int input : {5, 6, 7})
            addBlock(QStringLiteral("main.kvo"), DigitalInput, input, 0, 0);
        addBlock(QStringLiteral("main.kvo"), DigitalOutput, 40, 0, 0);
    }

    // A contact or coil at (column, row) whose predecessors are the given elements or the rail.
    void element(int number, int kind, int target, const QList<int> &predecessors, int column, int row)
    {
        // The predecessors are stored twice, as the element's own list and as arrows into its
        // input 0. Tests that call addContactCoil directly get only the list and must add the
        // arrows themselves.
        addContactCoil(QStringLiteral("main.kvo"), number, kind, target, predecessors, columnX(column), rowY(row));
        for (int predecessor : predecessors)
            link(QStringLiteral("main.kvo"), predecessor, 0, number, 0);
    }

    // An element the conversion leaves in place reaches the image as it is, and the
    // engine, which runs no contacts or coils, is not asked to load it.
    enum Engine { Loads, NotAsked };
    // Returns the compiled image as frames by block number, or an empty map when compiling or
    // loading fails. A test that expects success therefore has to check some content, not just the
    // absence of a frame type.
    QMap<int, Frame> compileFrames(int format = 17, Engine engine = Loads)
    {
        initNumbers();
        // Loads goes through compileAndLoad; NotAsked calls the compiler alone, for an image that
        // still holds contacts or coils.
        if (engine == Loads ? !compileAndLoad(this, format) : !KvoCompiler::instance()->compileProject(this, quint8(format)))
            return {};
        return readFrames(KvoCompiler::instance()->compiledBinary());
    }
};

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// _data, so such a pair must be renamed together.
class TestCompilerLadder : public QObject
{
    Q_OBJECT

private slots:
    void slotGrid();
    void singleContact();
    void invertedContact();
    void contactsInSeries();
    void parallelContactsBeforeAContact();
    void invertedContactInSeries();
    void invertedContactAfterParallel();
    void invertedCoilWithOnePredecessor();
    void columnsBeforeRows();
    void twoPredecessorsWaitForSecondPass();
    void joinLeavesOtherRungsOfAnInput();
    void twoCoilsAfterOneJoin();
    void joinCarriesTheWholeWire();
    void coilWithTwoPredecessors_data();
    void coilWithTwoPredecessors();
    void contactOutsideTheGridStays();
    void contactWithoutInputs();
    void elementOnSlotEdgeConvertedOnce();
    void tooManyPredecessorsFail();
    void farPositionMakesNoHugeGrid();
    void format18KeepsContacts();
    void simulatedElementsAnswerTheirGates_data();
    void simulatedElementsAnswerTheirGates();
    void descriptionFileListsGates();
    void projectKeepsItsContacts();
    void projectNumberingUntouched();
    void channelsSurviveConversion_data();
    void channelsSurviveConversion();
};

void TestCompilerLadder::slotGrid()
{
    // The outer list holds rows and the inner one columns. A width of 250 takes three columns of
    // 100, and a height of 200 takes two rows of 180. Columns start at x = 100 and rows at y = 0,
    // so row 1, column 2 begins at (300, 180).
    const auto grid = LadderConverter::createLadderSlots(250, 200);
    QCOMPARE(grid.size(), 2);
    QCOMPARE(grid.first().size(), 3);
    QCOMPARE(grid.at(1).at(2).x, 300);
    QCOMPARE(grid.at(1).at(2).y, 180);
    QVERIFY(grid.at(0).at(0).contains(100, 0));
    // The corner (200, 180) also belongs to the neighbouring slots, so one element can be found in
    // more than one slot. elementOnSlotEdgeConvertedOnce covers what follows from that.
    QVERIFY(grid.at(0).at(0).contains(200, 180)); // edges included
    QVERIFY(!grid.at(0).at(0).contains(99, 0));
    QVERIFY(!grid.at(0).at(0).contains(201, 0));
    QVERIFY(!grid.at(0).at(0).contains(150, 181));
    // 2147483600 + 100 is 53 more than the largest int, so a plain int sum of x and width would
    // overflow here.
    const LadderConverter::Slot farSlot{2147483600, 0};
    QVERIFY(farSlot.contains(2147483647, 0)); // no overflow at the far edge
    // Negative extents still give one row rather than an empty grid.
    QCOMPARE(LadderConverter::createLadderSlots(-5, -5).size(), 1);
}

// A plain contact on the rail passes its block straight through, so output 40 ends up reading
// block 5 itself.
void TestCompilerLadder::singleContact()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    // Type 134 is the record of a contact or coil that was not converted; format18KeepsContacts
    // finds one for each of its two elements.
    QVERIFY(framesOfType(frames, 134).isEmpty());
    QCOMPARE(frames.size(), 4); // the inputs and the output, no gate
    QCOMPARE(frames.value(40).inputs.value(0), 5);
}

// An inverted contact on the rail becomes one NOT gate that reads the contact's block, and the
// coil's target reads that gate.
void TestCompilerLadder::invertedContact()
{
    LadderProject project;
    project.element(100, InvertedContact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    QCOMPARE(nots.size(), 1);
    QCOMPARE(nots.first().inputs.value(0), 5);
    QCOMPARE(frames.value(40).inputs.value(0), nots.first().number);
}

void TestCompilerLadder::contactsInSeries()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {100}, 1, 0);
    project.element(101, Coil, 40, {102}, 2, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    QCOMPARE(ands.size(), 1);
    // The order is part of the check: input 0 is the contact's own block, input 1 is what comes
    // from its predecessor.
    QCOMPARE(ands.first().inputs.mid(0, 2), QList<int>({6, 5}));
    QCOMPARE(frames.value(40).inputs.value(0), ands.first().number);
    QVERIFY(framesOfType(frames, 134).isEmpty());
}

// Two branches meeting at a contact need an OR for the branches and an AND for the contact: output
// 40 = (5 OR 6) AND 7.
void TestCompilerLadder::parallelContactsBeforeAContact()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {Rail}, 0, 1);
    project.element(103, Contact, 7, {100, 102}, 1, 0);
    project.element(101, Coil, 40, {103}, 2, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    QCOMPARE(ors.size(), 1);
    QCOMPARE(ands.size(), 1);
    // The third input must read 0xFFFF, unconnected, which shows that the OR took in the two
    // branches and nothing else.
    QCOMPARE(ors.first().inputs.mid(0, 3), QList<int>({5, 6, 0xFFFF}));
    // After a join the order is the reverse of the plain series case: the OR is on input 0 and the
    // contact's block on input 1.
    QCOMPARE(ands.first().inputs.mid(0, 2), QList<int>({ors.first().number, 7}));
    QCOMPARE(frames.value(40).inputs.value(0), ands.first().number);
    // The OR is made before the AND, so it has the lower number.
    QVERIFY(ors.first().number < ands.first().number);
}

void TestCompilerLadder::invertedContactInSeries()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, InvertedContact, 6, {100}, 1, 0);
    project.element(101, Coil, 40, {102}, 2, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    QCOMPARE(ands.size(), 1);
    QCOMPARE(nots.size(), 1);
    // The AND is made before the NOT; the NOT reads block 6 and feeds input 0.
    QVERIFY(ands.first().number < nots.first().number);
    QCOMPARE(nots.first().inputs.value(0), 6);
    // The same layout as contactsInSeries, {6, 5}, with the NOT gate standing where block 6 was.
    QCOMPARE(ands.first().inputs.mid(0, 2), QList<int>({nots.first().number, 5}));
    QCOMPARE(frames.value(40).inputs.value(0), ands.first().number);
}

// Combines a join with an inverted contact, giving three gates numbered in the order OR, AND, NOT.
// The result is output 40 = (5 OR 6) AND NOT 7.
void TestCompilerLadder::invertedContactAfterParallel()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {Rail}, 0, 1);
    project.element(103, InvertedContact, 7, {100, 102}, 1, 0);
    project.element(101, Coil, 40, {103}, 2, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    QCOMPARE(ors.size(), 1);
    QCOMPARE(ands.size(), 1);
    QCOMPARE(nots.size(), 1);
    QVERIFY(ors.first().number < ands.first().number);
    QVERIFY(ands.first().number < nots.first().number);
    QCOMPARE(ors.first().inputs.mid(0, 3), QList<int>({5, 6, 0xFFFF}));
    QCOMPARE(nots.first().inputs.value(0), 7);
    // The OR holds input 0, so the NOT replaces block 7 on input 1, unlike in
    // invertedContactInSeries, where it is on input 0.
    QCOMPARE(ands.first().inputs.mid(0, 2), QList<int>({ors.first().number, nots.first().number}));
    QCOMPARE(frames.value(40).inputs.value(0), ands.first().number);
}

void TestCompilerLadder::invertedCoilWithOnePredecessor()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(101, InvertedCoil, 40, {100}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    // The four blocks of the fixture plus the NOT gate; the contact and the coil leave no frame of
    // their own.
    QCOMPARE(frames.size(), 5);
    QCOMPARE(nots.size(), 1);
    QCOMPARE(nots.first().inputs.value(0), 5);
    QCOMPARE(frames.value(40).inputs.value(0), nots.first().number);
}

// Cells are scanned column by column: the contact in column 1 of row 1 is
// converted before the one in column 2 of row 0, so its AND has the lower number.
void TestCompilerLadder::columnsBeforeRows()
{
    LadderProject project;
    project.addBlock(QStringLiteral("main.kvo"), DigitalOutput, 41, 0, 0);
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {100}, 1, 0);
    project.element(103, Contact, 7, {102}, 2, 0);
    project.element(101, Coil, 40, {103}, 3, 0);
    project.element(110, Contact, 5, {Rail}, 0, 1);
    project.element(112, Contact, 7, {110}, 1, 1);
    // The coil sits two columns after its contact. The arrow connects them, so the empty cell
    // between them does not matter.
    project.element(111, Coil, 41, {112}, 3, 1);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    QCOMPARE(ands.size(), 3);
    // Column 1: row 0 (contact on 6), then row 1 (contact on 7 fed by 5); column 2: row 0.
    QCOMPARE(ands.at(0).inputs.mid(0, 2), QList<int>({6, 5}));
    QCOMPARE(ands.at(1).inputs.mid(0, 2), QList<int>({7, 5}));
    // Contact 103 follows contact 102, so its AND reads the gate that replaced 102, not block 6.
    QCOMPARE(ands.at(2).inputs.mid(0, 2), QList<int>({7, ands.at(0).number}));
    QCOMPARE(frames.value(40).inputs.value(0), ands.at(2).number);
    QCOMPARE(frames.value(41).inputs.value(0), ands.at(1).number);
}

// A contact with two predecessors waits for the second pass, so the contact after
// it (one predecessor) gets its AND first.
void TestCompilerLadder::twoPredecessorsWaitForSecondPass()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {Rail}, 0, 1);
    project.element(103, Contact, 7, {100, 102}, 1, 0);
    project.element(104, Contact, 7, {103}, 2, 0);
    project.element(101, Coil, 40, {104}, 3, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    QCOMPARE(ands.size(), 2);
    QCOMPARE(ors.size(), 1);
    const Frame &late = ands.at(0);  // from the contact on 7 in column 2, first pass
    const Frame &parallel = ands.at(1); // from the contact on 7, second pass
    QVERIFY(late.number < ors.first().number);
    QVERIFY(ors.first().number < parallel.number);
    // The gate for contact 104 has a lower number than the gate it reads. Contact 103 was still
    // unconverted when the first one was made, so that input has to follow when 103 gets its own
    // AND in the second pass.
    QCOMPARE(late.inputs.mid(0, 2), QList<int>({7, parallel.number}));
    QCOMPARE(parallel.inputs.mid(0, 2), QList<int>({ors.first().number, 7}));
    QCOMPARE(ors.first().inputs.mid(0, 2), QList<int>({5, 6}));
    QCOMPARE(frames.value(40).inputs.value(0), late.number);
}

// Block 5 is read by two rungs; joining it with 6 in the second rung must not
// make the first rung's coil read the join.
void TestCompilerLadder::joinLeavesOtherRungsOfAnInput()
{
    LadderProject project;
    project.addBlock(QStringLiteral("main.kvo"), DigitalOutput, 41, 0, 0);
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    // Reads block 5 again but is an element of its own with its own wire. Redirecting every reader
    // of block 5, instead of this wire alone, would also change output 40.
    project.element(110, Contact, 5, {Rail}, 0, 1);
    project.element(112, Contact, 6, {Rail}, 0, 2);
    project.element(113, Contact, 7, {110, 112}, 1, 1);
    project.element(111, Coil, 41, {113}, 2, 1);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    QCOMPARE(ors.size(), 1);
    QCOMPARE(ands.size(), 1);
    QCOMPARE(frames.value(40).inputs.value(0), 5);
    QCOMPARE(ors.first().inputs.mid(0, 3), QList<int>({5, 6, 0xFFFF}));
    QCOMPARE(ands.first().inputs.mid(0, 2), QList<int>({ors.first().number, 7}));
    QCOMPARE(frames.value(41).inputs.value(0), ands.first().number);
}

// Each coil after the join lists both sources and gets its own ladder OR.
void TestCompilerLadder::twoCoilsAfterOneJoin()
{
    LadderProject project;
    project.addBlock(QStringLiteral("main.kvo"), DigitalOutput, 41, 0, 0);
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {Rail}, 0, 1);
    project.element(101, Coil, 40, {100, 102}, 1, 0);
    project.element(103, Coil, 41, {100, 102}, 1, 1);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    QCOMPARE(ors.size(), 2);
    for (const Frame &orGate : ors)
        QCOMPARE(orGate.inputs.mid(0, 3), QList<int>({5, 6, 0xFFFF}));
    // Both coils are in column 1, so the one in row 0 comes first and gets the OR with the lower
    // number.
    QCOMPARE(frames.value(40).inputs.value(0), ors.at(0).number);
    QCOMPARE(frames.value(41).inputs.value(0), ors.at(1).number);
}

// The contact on 5 also feeds a contact on 6 through the same wire: once that wire
// is joined with the contact on 6, everything on it reads the join.
void TestCompilerLadder::joinCarriesTheWholeWire()
{
    LadderProject project;
    project.addBlock(QStringLiteral("main.kvo"), DigitalOutput, 41, 0, 0);
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {Rail}, 0, 1);
    project.element(103, Contact, 7, {100, 102}, 1, 0);
    project.element(101, Coil, 40, {103}, 2, 0);
    // Takes its power from contact 100, the same element that goes into the join at contact 103.
    // This shared source sets the case apart from joinLeavesOtherRungsOfAnInput, where two
    // contacts read block 5.
    project.element(104, Contact, 6, {100}, 1, 2);
    project.element(105, Coil, 41, {104}, 2, 2);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    const QList<Frame> ands = framesOfType(frames, LadderConverter::AndGateType);
    QCOMPARE(ors.size(), 1);
    QCOMPARE(ands.size(), 2);
    QCOMPARE(ors.first().inputs.mid(0, 3), QList<int>({5, 6, 0xFFFF}));
    // First pass: the contact on 6 after the wire of 5; second pass: the join.
    const Frame &branch = ands.at(0);
    const Frame &joined = ands.at(1);
    // In the first pass this AND reads 6 and the wire of block 5. The join then moves that wire to
    // the OR, which turns {6, 5} into {6, OR}.
    QCOMPARE(branch.inputs.mid(0, 2), QList<int>({6, ors.first().number}));
    QCOMPARE(joined.inputs.mid(0, 2), QList<int>({ors.first().number, 7}));
    QCOMPARE(frames.value(40).inputs.value(0), joined.number);
    QCOMPARE(frames.value(41).inputs.value(0), branch.number);
}

void TestCompilerLadder::coilWithTwoPredecessors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("negated");
    QTest::newRow("coil") << Coil << false;
    // An inverted coil keeps its NOT gate between the OR and the target.
    QTest::newRow("inverted coil") << InvertedCoil << true;
}

// A coil has no block to combine, so two branches need only the OR: output 40 = 5 OR 6, or NOT (5
// OR 6) for the inverted coil.
void TestCompilerLadder::coilWithTwoPredecessors()
{
    QFETCH(int, kind);
    QFETCH(bool, negated);
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {Rail}, 0, 1);
    project.element(101, kind, 40, {100, 102}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> ors = framesOfType(frames, LadderConverter::LadderOrType);
    QCOMPARE(ors.size(), 1);
    QCOMPARE(ors.first().inputs.mid(0, 2), QList<int>({5, 6}));
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    if (negated) {
        QCOMPARE(nots.size(), 1);
        QCOMPARE(nots.first().inputs.value(0), ors.first().number);
        QCOMPARE(frames.value(40).inputs.value(0), nots.first().number);
    } else {
        QVERIFY(nots.isEmpty());
        QCOMPARE(frames.value(40).inputs.value(0), ors.first().number);
    }
}

// An element that lies in no slot is never reached by the scan, so its record stays in the image.
// That is why the compile uses NotAsked.
void TestCompilerLadder::contactOutsideTheGridStays()
{
    LadderProject project;
    // x = 60 is left of the first column, which starts at 100. element() cannot place anything
    // there, hence the direct call.
    project.addContactCoil(QStringLiteral("main.kvo"), 100, Contact, 5, {Rail}, 60, rowY(0));
    const QMap<int, Frame> frames = project.compileFrames(17, LadderProject::NotAsked);
    QCOMPARE(framesOfType(frames, 134).size(), 1);
}

// A contact without predecessors, not even the rail, carries nothing. It is still removed, and the
// output it fed is left unconnected instead of reading block 5.
void TestCompilerLadder::contactWithoutInputs()
{
    LadderProject project;
    project.element(100, Contact, 5, {}, 0, 0);
    // Wires the contact straight to the output block, without a coil between them.
    project.link(QStringLiteral("main.kvo"), 100, 0, 40, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    QCOMPARE(frames.size(), 4);
    QCOMPARE(frames.value(40).inputs.value(0), 0xFFFF);
}

void TestCompilerLadder::elementOnSlotEdgeConvertedOnce()
{
    LadderProject project;
    // x = 200 lies on the edge of columns 0 and 1.
    project.addContactCoil(QStringLiteral("main.kvo"), 100, InvertedContact, 5, {Rail}, 200, rowY(0));
    // element() would have added this arrow; here the position is set by hand, so the arrow is
    // too.
    project.link(QStringLiteral("main.kvo"), Rail, 0, 100, 0);
    // Column 2 puts the coil at x = 325, outside both slots that contain the contact.
    project.element(101, Coil, 40, {100}, 2, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    // Converting the contact once for each slot that contains it would leave two NOT gates here.
    QCOMPARE(framesOfType(frames, LadderConverter::NotGateType).size(), 1);
    QCOMPARE(frames.value(40).inputs.value(0), framesOfType(frames, LadderConverter::NotGateType).first().number);
}

void TestCompilerLadder::tooManyPredecessorsFail()
{
    LadderProject project;
    QList<int> predecessors;
    // The contacts all read block 5 but are separate elements, so the coil really has 17
    // predecessors to join.
    for (int i = 0; i < 17; ++i) {
        project.element(200 + i, Contact, 5, {Rail}, 0, i);
        predecessors.append(200 + i);
    }
    project.element(101, Coil, 40, predecessors, 1, 0);
    // An empty map alone could also come from a failed load. The next line shows that the compiler
    // itself produced no image and kept none from an earlier test.
    QVERIFY(project.compileFrames().isEmpty());
    QVERIFY(KvoCompiler::instance()->compiledBinary().isEmpty());
    // The error has to name the number of predecessors, so that the user can find the overfull
    // join.
    QVERIFY(KvoCompiler::instance()->lastConnectionErrors().join(QString()).contains(QLatin1String("17")));
}

// A damaged file may place an element very far out; only the slots that hold
// blocks are made, so this compiles at once instead of building billions of slots.
void TestCompilerLadder::farPositionMakesNoHugeGrid()
{
    LadderProject project;
    project.element(100, InvertedContact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    // A full grid out to this point would need about 20 million columns and 11 million rows. The
    // contact has no predecessors, so it adds no gate.
    project.addContactCoil(QStringLiteral("main.kvo"), 102, Contact, 6, {}, 2000000000, 2000000000);
    const QMap<int, Frame> frames = project.compileFrames();
    // The far contact is converted as well, so its slot must exist even though the empty ones
    // around it do not.
    QVERIFY(framesOfType(frames, 134).isEmpty());
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    QCOMPARE(nots.size(), 1);
    QCOMPARE(frames.value(40).inputs.value(0), nots.first().number);
}

// In format 18 the compiled image keeps the ladder elements: the contact and the coil add two
// records to the four blocks, which makes six.
void TestCompilerLadder::format18KeepsContacts()
{
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames(18);
    QCOMPARE(framesOfType(frames, 134).size(), 2);
    QCOMPARE(frames.size(), 6);
}

void TestCompilerLadder::simulatedElementsAnswerTheirGates_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 17") << 17;
    QTest::newRow("format 18") << 18;
}

// The simulator image runs the converted network: each element's output is asked
// for under the number that carries it there.
void TestCompilerLadder::simulatedElementsAnswerTheirGates()
{
    QFETCH(int, format);
    LadderProject project;
    project.element(100, Contact, 5, {Rail}, 0, 0);
    project.element(102, Contact, 6, {100}, 1, 0);
    project.element(101, Coil, 40, {102}, 2, 0);
    // Nothing follows this contact, yet it needs a NOT gate in the simulator image so that its
    // state can be shown.
    project.element(103, InvertedContact, 7, {Rail}, 0, 1);
    // The returned frames are not needed. The call fills the simulator image and the number
    // mapping, both read from the compiler below.
    project.compileFrames(format);
    const KvoCompiler *compiler = KvoCompiler::instance();
    const QMap<int, Frame> simulated = readFrames(compiler->simBinary());
    const QList<Frame> ands = framesOfType(simulated, LadderConverter::AndGateType);
    const QList<Frame> nots = framesOfType(simulated, LadderConverter::NotGateType);
    QCOMPARE(ands.size(), 1);
    QCOMPARE(nots.size(), 1);
    QCOMPARE(nots.first().inputs.value(0), 7);
    // A plain contact on the rail has no gate, so its state is that of block 5.
    QCOMPARE(compiler->simulatedBlockNo(100), 5);
    QCOMPARE(compiler->simulatedBlockNo(102), ands.first().number);
    // The coil adds no gate either and answers with the AND that drives it, the same number as
    // contact 102.
    QCOMPARE(compiler->simulatedBlockNo(101), ands.first().number);
    QCOMPARE(compiler->simulatedBlockNo(103), nots.first().number);
    // Numbers that belong to no ladder element, an ordinary block or the rail, come back
    // unchanged.
    QCOMPARE(compiler->simulatedBlockNo(40), 40);
    QCOMPARE(compiler->simulatedBlockNo(Rail), Rail);
}

void TestCompilerLadder::descriptionFileListsGates()
{
    LadderProject project;
    project.element(100, InvertedContact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames();
    const QList<Frame> nots = framesOfType(frames, LadderConverter::NotGateType);
    QCOMPARE(nots.size(), 1);
    // Opened only after the compile, so that it reads the description file just written. BLOKLAR/0
    // has one child group per block, named by its number.
    QSettings ini(project.folder() + QStringLiteral("/plantpro"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("BLOKLAR/0"));
    QStringList expected;
    for (int number : frames.keys())
        expected.append(QString::number(number));
    QStringList listed = ini.childGroups();
    // Group names are text, where "40" sorts before "5". The expected list follows the map's
    // numeric order, so the names must be sorted as numbers to compare equal.
    std::sort(listed.begin(), listed.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(listed, expected);
    const QString gate = QString::number(nots.first().number);
    QCOMPARE(ini.value(gate + QStringLiteral("/Type")).toString(), QStringLiteral("1"));
    // Only the first character is checked; the rest of the value can change without failing this
    // test.
    QVERIFY(ini.value(gate + QStringLiteral("/Hatismi")).toString().startsWith(QLatin1Char('#')));
}

// The conversion removes elements and redirects wires, so it has to work on a copy. Done on the
// open diagram, it would take the user's contacts away on each compile.
void TestCompilerLadder::projectKeepsItsContacts()
{
    LadderProject project;
    project.element(100, InvertedContact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    ProjectData *diagram = project.diagram(QStringLiteral("main.kvo"));
    const int blocks = diagram->getBlocks()->size();
    const int arrows = diagram->arrows.size();
    // The compile must succeed, otherwise the unchanged counts below would prove nothing.
    QVERIFY(!project.compileFrames().isEmpty());
    QCOMPARE(diagram->getBlocks()->size(), blocks);
    QCOMPARE(diagram->arrows.size(), arrows);
    // The coil still names contact 100 as its source, not the NOT gate that replaced it in the
    // image.
    QCOMPARE(diagram->getBlock(101)->ccInputs, QList<int>({100}));
}

// The NOT gate takes its number from the compiler's copy of the numbering; the
// open project's numbering must not learn of it.
void TestCompilerLadder::projectNumberingUntouched()
{
    LadderProject project;
    project.element(100, InvertedContact, 5, {Rail}, 0, 0);
    project.element(101, Coil, 40, {100}, 1, 0);
    // Called here because this test uses compileAndLoad directly. compileFrames would set up the
    // numbers again after the lists below were saved.
    project.initNumbers();
    BlockNoManager *numbers = project.blockNumberManager();
    // Both lists are copied by value. Keeping the pointers would compare the numbering with itself
    // and could not show a change.
    const QList<int> logicBefore = *numbers->listForOutputType(Category::LOGIC_IO);
    const QList<int> notLocalsBefore = *numbers->listForBlockType(LadderConverter::NotGateType);
    QVERIFY(compileAndLoad(&project, 17));
    const QList<Frame> nots = framesOfType(readFrames(KvoCompiler::instance()->compiledBinary()),
                                           LadderConverter::NotGateType);
    QCOMPARE(nots.size(), 1);
    // The gate's number appears in the image but must still be unknown to the project.
    QVERIFY(!numbers->checkBlockNo(nots.first().number));
    QCOMPARE(*numbers->listForOutputType(Category::LOGIC_IO), logicBefore);
    QCOMPARE(*numbers->listForBlockType(LadderConverter::NotGateType), notLocalsBefore);
}

void TestCompilerLadder::channelsSurviveConversion_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 17") << 17;
    QTest::newRow("format 18") << 18;
}

// Contact and coil numbers are small, and so are channels: a channel that equals
// a converted element's number is a channel all the same.
void TestCompilerLadder::channelsSurviveConversion()
{
    QFETCH(int, format);
    LadderProject project;
    ProjectData *diagram = project.diagram(QStringLiteral("main.kvo"));
    // Channels 3 and 2 are chosen to equal the numbers of the contact and the coil added below. A
    // conversion that replaced numbers without regard to the field they stand in would overwrite
    // them.
    diagram->getBlock(5)->localBlockNo = 3;
    diagram->getBlock(6)->localBlockNo = 2;
    diagram->getBlock(40)->localBlockNo = 2;
    project.element(3, Contact, 5, {Rail}, 0, 0);
    project.element(2, Coil, 40, {3}, 1, 0);
    const QMap<int, Frame> frames = project.compileFrames(format);
    QVERIFY(!frames.isEmpty());
    // the channel word of an I/O record
    QCOMPARE(frames.value(5).word(8), 3);
    QCOMPARE(frames.value(6).word(8), 2);
    QCOMPARE(frames.value(40).word(8), 2);
    // Only format 17 replaces the contact in this image, so only there does output 40 read block 5
    // directly.
    if (format == 17)
        QCOMPARE(frames.value(40).inputs.value(0), 5);
}

// The Q_OBJECT class is defined in this source file rather than a header, so the generated moc
// file has to be included after it.
QTEST_MAIN(TestCompilerLadder)
#include "tst_compiler_ladder.moc"
