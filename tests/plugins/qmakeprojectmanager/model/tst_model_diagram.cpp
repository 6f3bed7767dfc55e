/*
 * Exercises ProjectData as a diagram held in memory, with no file and no window: looking blocks
 * up, the signals it sends, the number and label checks, edits of links and inputs, walks along
 * the inputs, copying, comparing and emptying. The blocks come from makeBlock() and go straight
 * into the diagram's lists. Model pairs a diagram with the erase() that empties it at the end of a
 * test; a plain ProjectData is emptied by hand. A record that a test takes out of the lists
 * belongs to that test, which deletes it after the lists have let go of it.
 */
#include "model/projectdata.h"
#include "modeltestblocks.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Gate type numbers handed to makeBlock(). The checks below lean on two traits of these types: LDI
// has three outputs, so a block numbered 100 holds 100 to 102, and LOGGER has none.
const int AND = 5, NOT = 1, LOGGER = 12, WREG = 11, AREG = 42, LONGREG = 68, LDI = 118;

struct Model
{
    std::unique_ptr<ProjectData> d {new ProjectData};
    // The body runs before the unique_ptr member is destroyed, so erase() still has a live diagram
    // to work on.
    ~Model() { d->erase(); }
    // Appends to the list directly rather than through addBlock(). The diagram keeps the block;
    // the pointer handed back is for further set-up.
    BlockLoadData_t *add(int type, int number, const QString &label = QString())
    {
        BlockLoadData_t *b = makeBlock(type, number);
        b->lineDescription = label;
        d->blocks.append(b);
        return b;
    }
};

// Global because a Qt message handler is a plain function that gets no pointer to the test.
QStringList g_feedbackLines;
void collectFeedback(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (msg.startsWith(QLatin1String("Error feedback : ")))
        g_feedbackLines << msg;
}

} // namespace

class TestModelDiagram : public QObject
{
    Q_OBJECT

private slots:
    void newModel();
    void registerAddressSearch_data();
    void registerAddressSearch();
    void labelSearch();
    void numberSearchFollowsChanges();
    void numberSearchAfterReplacementInPlace();
    void addAndRemoveSignal();
    void blockHasError_data();
    void blockHasError();
    void copyPasteCheck();
    void duplicateLabels();
    void duplicateLabelsOfPackInstances_data();
    void duplicateLabelsOfPackInstances();
    void conductorEdits();
    void replaceBlockInputs();
    void loopBackRepair();
    void checkLoopEndsOnFeedback();
    void traverseReportsFeedback();
    void copyAndEquals();
    void eraseAndClear();
};

void TestModelDiagram::newModel()
{
    ProjectData d;
    QVERIFY(d.isSaved);
    QVERIFY(d.scene == nullptr);
    QVERIFY(d.getBlocks()->isEmpty());
    QCOMPARE(d.parameters.configPort, quint32(502));
    QVERIFY(!d.arrowExists(0, 0));
    QVERIFY(d.getBlock(0) == nullptr);
    // The arguments run start block, start output, end block, end input. The diagram has no blocks
    // 3 and 7, and the link is made and listed all the same.
    ArrowLoadData_t *a = d.forceAddArrow(3, 1, 7, 2);
    QCOMPARE(a->startItemNo, 3);
    QCOMPARE(a->startIndexNo, 1u);
    QCOMPARE(a->endItemNo, 7);
    QCOMPARE(a->endIndexNo, 2u);
    QCOMPARE(a->startLLID, -1);
    QCOMPARE(a->endSubBlockNo, -1);
    QCOMPARE(d.arrows, QList<ArrowLoadData_t *> {a});
    d.erase();
}

// For the blocks up to 5000 the address is the number plus 1000, so 5999 finds 4999; block 6000
// sits at 8000, which is the number plus 2000. A number of -1 stands for no block found.
void TestModelDiagram::registerAddressSearch_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("number");
    QTest::newRow("1000") << 1000 << 0;
    QTest::newRow("3999") << 3999 << 2999;
    QTest::newRow("4000") << 4000 << 3000;
    QTest::newRow("5999") << 5999 << 4999;
    QTest::newRow("6000") << 6000 << 5000;
    QTest::newRow("8000") << 8000 << 6000;
    QTest::newRow("7999 odd") << 7999 << -1;
    QTest::newRow("999") << 999 << -1;
}

void TestModelDiagram::registerAddressSearch()
{
    QFETCH(int, address);
    QFETCH(int, number);
    Model m;
    // The blocks sit on the edges of the ranges, so a mapping that is off by one finds the wrong
    // block or none.
    for (int n : {0, 2999})
        m.add(AND, n);
    for (int n : {3000, 4999})
        m.add(WREG, n);
    m.add(AREG, 5000);
    m.add(LONGREG, 6000);
    BlockLoadData_t *b = m.d->getBlock(MODBUS_ADDRESS, address, Qt::MatchExactly);
    QCOMPARE(b ? b->blockNo() : -1, number);
}

// Contains ignores case and returns the first hit in list order, as both labels hold the text.
// Exactly wants the whole label. StartsWith finds nothing even for a label that begins with the
// text, and the searches by BLOCK_NAME and OUTPUT_NO find nothing either.
void TestModelDiagram::labelSearch()
{
    Model m;
    BlockLoadData_t *pump = m.add(AND, 4, QStringLiteral("#Pump1"));
    m.add(AND, 5, QStringLiteral("#Pump2"));
    QCOMPARE(m.d->getBlock(LINE_LABEL, QStringLiteral("pump"), Qt::MatchContains), pump);
    QCOMPARE(m.d->getBlock(LINE_LABEL, QStringLiteral("pump"), Qt::MatchExactly), nullptr);
    QCOMPARE(m.d->getBlock(LINE_LABEL, QStringLiteral("#Pump1"), Qt::MatchExactly), pump);
    QCOMPARE(m.d->getBlock(LINE_LABEL, QStringLiteral("#Pump1"), Qt::MatchStartsWith), nullptr);
    QCOMPARE(m.d->getBlock(BLOCK_NAME, QStringLiteral("AND"), Qt::MatchContains), nullptr);
    QCOMPARE(m.d->getBlock(OUTPUT_NO, 4, Qt::MatchExactly), nullptr);
    QCOMPARE(m.d->getBlock(BLOCK_NO, 4, Qt::MatchExactly), pump);
}

// Looks numbers up while they and the list change. With two blocks numbered 7 the first in the
// list wins; once that one is 8 the search goes on to the second, and once that is 9 the search
// for 7 ends with null.
void TestModelDiagram::numberSearchFollowsChanges()
{
    Model m;
    BlockLoadData_t *first = m.add(AND, 7);
    BlockLoadData_t *second = m.add(AND, 7);
    QCOMPARE(m.d->getBlock(7), first);
    // renumbered in place without telling anyone: the stale hit is not believed
    first->setBlockNo(8);
    QCOMPARE(m.d->getBlock(7), second);
    QCOMPARE(m.d->getBlock(8), first);
    // renumbered in place: the record itself tells the index
    second->setBlockNo(9);
    QCOMPARE(m.d->getBlock(7), nullptr);
    QCOMPARE(m.d->getBlock(9), second);
    // list changed directly
    BlockLoadData_t *third = makeBlock(AND, 7);
    m.d->blocks.prepend(third);
    QCOMPARE(m.d->getBlock(7), third);
    // removeBlock() takes the block out of the list without deleting it, so the delete comes
    // after, when the list no longer holds the pointer.
    m.d->removeBlock(third);
    delete third;
    QCOMPARE(m.d->getBlock(7), nullptr);
    QCOMPARE(m.d->getBlock(8), first);
}

// A block put into an entry of the list in place: neither the list's size nor its
// storage changes, and no number is set on a block already listed. Whoever does so
// says it (noteBlockNumbersChanged); a miss of a current index is final.
void TestModelDiagram::numberSearchAfterReplacementInPlace()
{
    Model m;
    m.add(AND, 3);
    m.add(AND, 4);
    // Made before the lookup that follows, so that giving it the number 5 cannot be what refreshes
    // the index after the swap.
    BlockLoadData_t *loaded = makeBlock(AND, 5);
    QCOMPARE(m.d->getBlock(5), nullptr);
    BlockLoadData_t *old = m.d->blocks.at(1);
    m.d->blocks[1] = loaded;
    delete old;
    // A static call that names no diagram. Without it the search for 5 would still end in the miss
    // found above.
    ProjectData::noteBlockNumbersChanged();
    QCOMPARE(m.d->getBlock(5), loaded);
    QCOMPARE(m.d->getBlock(4), nullptr);
    QCOMPARE(m.d->getBlock(3)->blockNo(), 3);
}

void TestModelDiagram::addAndRemoveSignal()
{
    ProjectData d;
    QSignalSpy added(&d, &ProjectData::blockAddedToProject);
    QSignalSpy removed(&d, &ProjectData::blockRemovedFromProject);
    QSignalSpy updated(&d, &ProjectData::blockUpdatedOnProject);
    BlockLoadData_t *b = makeBlock(AND, 42);
    // Adding and removing each send the block's number, here 42, and each also send one update,
    // which makes two updates by the end.
    d.addBlock(b);
    d.blocks.append(b);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toInt(), 42);
    d.removeBlock(b);
    QVERIFY(d.blocks.isEmpty());
    QCOMPARE(removed.at(0).at(0).toInt(), 42);
    QCOMPARE(updated.count(), 2);
    BlockLoadData_t *pack = makePack(35000);
    // Listed twice to show that removal takes out both entries, not just the first. The count of
    // removed signals stays at 1, so a pack does not announce itself as a block does.
    d.blockPacks << pack << pack;
    d.removeBlockPack(pack);
    QVERIFY(d.blockPacks.isEmpty());
    QCOMPARE(removed.count(), 1);
    delete pack;
    delete b;
}

// The rows sit on the edges of each output type's numbers: type 0 goes up to 2999, type 1 runs
// from 3000 to 4999, type 2 goes up to 5999 and type 3 up to 6327. Type 4 takes both 0 and 65535.
// Types -1 and 5 are errors even with number 0.
void TestModelDiagram::blockHasError_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("error");
    QTest::newRow("logic 2999") << 0 << 2999 << false;
    QTest::newRow("logic 3000") << 0 << 3000 << true;
    QTest::newRow("word 2999") << 1 << 2999 << true;
    QTest::newRow("word 3000") << 1 << 3000 << false;
    QTest::newRow("word 4999") << 1 << 4999 << false;
    QTest::newRow("word 5000") << 1 << 5000 << true;
    QTest::newRow("analog 4999") << 2 << 4999 << true;
    QTest::newRow("analog 5999") << 2 << 5999 << false;
    QTest::newRow("analog 6000") << 2 << 6000 << true;
    QTest::newRow("long 5999") << 3 << 5999 << true;
    QTest::newRow("long 6327") << 3 << 6327 << false;
    QTest::newRow("long 6328") << 3 << 6328 << true;
    QTest::newRow("sub-routine 0") << 4 << 0 << false;
    QTest::newRow("sub-routine 65535") << 4 << 65535 << false;
    QTest::newRow("undefined") << -1 << 0 << true;
    QTest::newRow("max kind") << 5 << 0 << true;
}

void TestModelDiagram::blockHasError()
{
    QFETCH(int, outputType);
    QFETCH(int, number);
    QFETCH(bool, error);
    Model m;
    BlockLoadData_t *b = m.add(AND, number);
    b->outputType = outputType;
    QCOMPARE(m.d->blockHasError(b), error);
    QCOMPARE(m.d->checkForBlockNoError().size(), error ? 1 : 0);
}

void TestModelDiagram::copyPasteCheck()
{
    Model m;
    // A block claims its own number and one more for each further output. A later block whose
    // number is taken is reported; the first one counts as the owner, so three blocks on 7 give
    // two reports.
    m.add(LDI, 100);   // 3 outputs: 100-102
    m.add(AND, 101);
    QCOMPARE(m.d->checkForCopyPasteError(), QList<int> {101});

    Model same;
    same.add(AND, 7);
    same.add(AND, 7);
    same.add(AND, 7);
    same.add(LOGGER, 7);   // no outputs, occupies nothing
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces.
    QCOMPARE(same.d->checkForCopyPasteError(), (QList<int> {7, 7}));

    Model odd;
    odd.add(AND, 1);
    odd.d->blocks.first()->setBlockType(300);   // outside the type table: ignored
    QVERIFY(odd.d->checkForCopyPasteError().isEmpty());
}

// Labels are compared without case. The groups come in the order of their labels, motor before
// pump although pump was placed first, and inside a group the order of placing stays. Valve occurs
// once and two blocks have no label, so these are not listed.
void TestModelDiagram::duplicateLabels()
{
    Model m;
    BlockLoadData_t *pumpA = m.add(AND, 1, QStringLiteral("pump"));
    BlockLoadData_t *motor = m.add(AND, 2, QStringLiteral("Motor"));
    m.add(AND, 3, QStringLiteral("Valve"));
    BlockLoadData_t *motorUpper = m.add(AND, 4, QStringLiteral("MOTOR"));
    m.add(AND, 5);
    m.add(AND, 6);
    BlockLoadData_t *pumpB = m.add(AND, 7, QStringLiteral("Pump"));
    QCOMPARE(m.d->checkForDublicateLineLabels(),
             (QList<BlockLoadData_t *> {motor, motorUpper, pumpA, pumpB}));
}

void TestModelDiagram::duplicateLabelsOfPackInstances_data()
{
    // Each block as "number label instance" (no instance: placed by the user).
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("one pack placed twice") << QStringList{"1 #NOT0 pump0", "2 #NOT0 pump1"} << QList<int>{};
    QTest::newRow("twice inside one instance")
        << QStringList{"1 Gate pump0", "2 GATE pump0", "3 gate pump1"} << QList<int>{1, 2};
    QTest::newRow("a placed block meets no inner ones")
        << QStringList{"1 Gate pump0", "2 gate", "3 Gate pump1"} << QList<int>{};
    QTest::newRow("placed blocks meet each other only")
        << QStringList{"1 Gate pump0", "2 gate", "3 Gate pump1", "4 GATE"} << QList<int>{2, 4};
    QTest::newRow("placed blocks as before") << QStringList{"1 Tank", "2 Motor pump0", "3 tank"} << QList<int>{1, 3};
}

void TestModelDiagram::duplicateLabelsOfPackInstances()
{
    QFETCH(QStringList, blocks);
    QFETCH(QList<int>, listed);
    Model m;
    // A block missing from this map counts as placed by the user. Such blocks are compared with
    // each other, and inner blocks only within their own instance.
    QHash<const BlockLoadData_t *, QString> instanceOf;
    for (const QString &block : qAsConst(blocks)) {
        const QStringList fields = block.split(QLatin1Char(' '));
        const BlockLoadData_t *b = m.add(AND, fields.at(0).toInt(), fields.at(1));
        if (fields.size() > 2)
            instanceOf.insert(b, fields.at(2));
    }
    QList<int> found;
    for (const BlockLoadData_t *b : m.d->checkForDublicateLineLabels(instanceOf))
        found.append(b->blockNo());
    QCOMPARE(found, listed);
}

// Link a runs from 5 to 6, b from 5 to 7 and c from 8 to 5. Removal wants both blocks and both
// indexes to match, so 7 with index 1 removes nothing. The removed b is merely unlisted and can be
// appended again.
void TestModelDiagram::conductorEdits()
{
    Model m;
    ArrowLoadData_t *a = m.d->forceAddArrow(5, 0, 6, 0);
    ArrowLoadData_t *b = m.d->forceAddArrow(5, 1, 7, 2);
    ArrowLoadData_t *c = m.d->forceAddArrow(8, 0, 5, 1);
    m.d->removeConductorConnection(5, 1, 7, 1);
    QCOMPARE(m.d->arrows.size(), 3);
    m.d->removeConductorConnection(5, 1, 7, 2);
    QCOMPARE(m.d->arrows, (QList<ArrowLoadData_t *> {a, c}));

    m.d->arrows.append(b);
    // With 5 as the last argument the starts of a and b move to 9, but c keeps its end at 5; the
    // second call, with 0, moves that end too.
    m.d->replaceConductorConnection(5, 9, 5);
    QCOMPARE(a->startItemNo, 9);
    QCOMPARE(b->startItemNo, 9);
    QCOMPARE(c->endItemNo, 5);
    m.d->replaceConductorConnection(5, 9, 0);
    QCOMPARE(c->endItemNo, 9);

    BlockLoadData_t *coil = m.add(134, 20);
    coil->ccInputs = {5, 3, 5};
    // Both entries of 5 go and a single 11 is appended, so 5, 3, 5 becomes 3, 11.
    m.d->replaceConductorConnection(5, 11, 0);
    QCOMPARE(coil->ccInputs, (QList<int> {3, 11}));

    // The last argument is an end block whose links are left alone: a, ending at 6, moves to 12,
    // while b, ending at 7, stays at 9.
    m.d->replaceConductorStarts(9, 12, 7);
    QCOMPARE(a->startItemNo, 12);
    QCOMPARE(b->startItemNo, 9);

    // end block -1 removes every link from the start block
    m.d->replaceConductorStarts(12, 9, -5);
    m.d->removeConductorConnection(9, 0, -1, 0);
    QCOMPARE(m.d->arrows, QList<ArrowLoadData_t *> {c});
    // Both are out of the list by now, so the erase() at the end cannot reach them.
    delete a;
    delete b;
}

void TestModelDiagram::replaceBlockInputs()
{
    Model m;
    BlockLoadData_t *x = m.add(AND, 10);
    BlockLoadData_t *y = m.add(AND, 20);
    BlockLoadData_t *z = m.add(NOT, 30);
    x->setInput(0, 4);
    x->setInput(3, 4);
    y->setInput(1, 4);
    z->setInput(0, 4);
    // Block 20 is passed over, else its input 1 would end up fed by its own output.
    m.d->replaceBlockInputs(4, 20);
    QCOMPARE(x->getInput(0), quint16(20));
    QCOMPARE(x->getInput(3), quint16(20));
    QCOMPARE(y->getInput(1), quint16(4));   // the block numbered new keeps its inputs
    QCOMPARE(z->getInput(0), quint16(20));
    // 65556 cut to 16 bits is 20, which x's input holds by now, so it turns into 21.
    m.d->replaceBlockInputs(65536 + 20, 21);   // compared as 16-bit numbers
    QCOMPARE(x->getInput(0), quint16(21));
}

void TestModelDiagram::loopBackRepair()
{
    Model m;
    BlockLoadData_t *src = m.add(LDI, 3);   // outputs 3, 4, 5
    BlockLoadData_t *gate = m.add(AND, 10);
    BlockLoadData_t *other = m.add(AND, 20);
    Q_UNUSED(src);
    gate->setInput(0, 3);
    gate->setInput(1, 4);
    gate->setInput(2, 99);     // no link feeds it
    gate->setInput(3, 0xFFFE); // a constant source
    other->setInput(0, 65003); // a system value
    other->setInput(1, 5);     // the link feeds 5 to the gate, not to this block
    m.d->forceAddArrow(3, 0, 10, 0);
    m.d->forceAddArrow(3, 1, 10, 1);
    m.d->forceAddArrow(3, 2, 10, 2);
    // Set again after the links are made, so that the check meets a link feeding 5 into an input
    // that holds 99.
    gate->setInput(2, 99);
    const QList<int> cleared = m.d->fixLoopBackError();
    // an input is carried when a link ends at its block feeding its value; unconnected
    // inputs, constants and system values are left alone
    QCOMPARE(cleared, (QList<int> {10, 20}));
    QCOMPARE(gate->getInput(0), quint16(3));
    QCOMPARE(gate->getInput(1), quint16(4));
    QCOMPARE(gate->getInput(2), quint16(0xFFFF));
    QCOMPARE(gate->getInput(3), quint16(0xFFFE));
    QCOMPARE(other->getInput(0), quint16(65003));
    QCOMPARE(other->getInput(1), quint16(0xFFFF));
    // arrowExists() takes the number of the output, not of the block that owns it: 4 is output 1
    // of block 3.
    QVERIFY(m.d->arrowExists(4, 10));
    QVERIFY(m.d->arrowExists(5, 10));
    QVERIFY(!m.d->arrowExists(5, 20));
    QVERIFY(m.d->fixLoopBackError().isEmpty());
}

void TestModelDiagram::checkLoopEndsOnFeedback()
{
    Model m;
    BlockLoadData_t *b1 = m.add(AND, 1);
    BlockLoadData_t *b2 = m.add(AND, 2);
    BlockLoadData_t *b3 = m.add(AND, 3);
    m.add(AND, 4);
    b2->setInput(0, 1);
    b3->setInput(0, 2);
    b3->setInput(1, 1);
    // The walk goes depth first: input 0 gives 2 and then 2's own source 1, and input 1 gives 1
    // again.
    QCOMPARE(m.d->checkLoop(b3), (QList<int> {2, 1, 1}));
    // a block reached on two ways is listed twice, with what feeds it
    b1->setInput(0, 4);
    QCOMPARE(m.d->checkLoop(b3), (QList<int> {2, 1, 4, 1, 4}));
    // feedback and a missing source
    b1->setInput(1, 3);
    b1->setInput(2, 77);
    const QList<int> result = m.d->checkLoop(b3);
    // Number 3 is the start block, so it is listed but not entered, which ends the walk; 77 has no
    // block behind it.
    QCOMPARE(result, (QList<int> {2, 1, 4, 3, 77, 1, 4, 3, 77}));
    QVERIFY(m.d->checkLoop(nullptr).isEmpty());
}

void TestModelDiagram::traverseReportsFeedback()
{
    Model m;
    BlockLoadData_t *a = m.add(AND, 1);
    BlockLoadData_t *b = m.add(AND, 2);
    m.add(AND, 3);
    a->setInput(0, 2);
    b->setInput(0, 1);
    QMap<int, std::vector<int>> paths;
    std::vector<int> done;
    QList<int> visited;
    g_feedbackLines.clear();
    QtMessageHandler old = qInstallMessageHandler(collectFeedback);
    // Block 1 takes from 2 and 2 from 1, so the walk visits each once and reports the feedback
    // when it meets 1 again.
    m.d->traverseBlock(a, 0, paths, done, visited);
    // Put back before the first comparison, since a failed QCOMPARE returns from the test and
    // would leave the handler installed.
    qInstallMessageHandler(old);
    QCOMPARE(g_feedbackLines.size(), 1);
    QCOMPARE(visited, (QList<int> {1, 2}));
    QCOMPARE(paths.value(0), (std::vector<int> {1, 2}));

    // two connected inputs branch into keys key+2 and key+1
    BlockLoadData_t *c = m.d->getBlock(3);
    c->setInput(0, 1);
    c->setInput(1, 2);
    paths.clear();
    visited.clear();
    g_feedbackLines.clear();
    old = qInstallMessageHandler(collectFeedback);
    // The branches 12 and 11 each begin with block 3 and run once round the loop of 1 and 2, hence
    // two reports.
    m.d->traverseBlock(c, 10, paths, done, visited);
    qInstallMessageHandler(old);
    QCOMPARE(paths.value(12).front(), 3);
    QCOMPARE(paths.value(11).front(), 3);
    QCOMPARE(g_feedbackLines.size(), 2);

    // a block already done on an empty path is not walked again
    done = {3};
    paths.clear();
    visited.clear();
    m.d->traverseBlock(c, 20, paths, done, visited);
    QVERIFY(visited.isEmpty());
    m.d->traverseBlock(nullptr, 0, paths, done, visited);
}

void TestModelDiagram::copyAndEquals()
{
    Model m;
    BlockLoadData_t *b = m.add(AND, 5, QStringLiteral("x"));
    b->setInput(0, 9);
    ArrowLoadData_t *a = m.d->forceAddArrow(9, 0, 5, 0);
    a->routeDx = {1.5, 0};
    m.d->lineLabels.append(new LLabelLoadData_t {7, 5, 10, 20});
    m.d->textItems.append(new TextItemLoadData_t);
    m.d->scene = new SceneLoadData_t;
    m.d->deviceCodes = {55};

    // The copy has blocks and links of its own and brings the line labels along, while text items,
    // the scene and the device codes stay behind.
    std::unique_ptr<ProjectData> copy(new ProjectData(*m.d));
    QCOMPARE(copy->blocks.size(), 1);
    QVERIFY(copy->blocks.first() != b);
    QVERIFY(copy->blocks.first()->fblock != b->fblock);
    copy->blocks.first()->setInput(0, 11);
    QCOMPARE(b->getInput(0), quint16(9));
    QCOMPARE(copy->arrows.first()->routeDx, a->routeDx);
    QVERIFY(copy->arrows.first() != a);
    QCOMPARE(copy->lineLabels.first()->lineLabelId, 7);
    QVERIFY(copy->textItems.isEmpty());
    QVERIFY(copy->scene == nullptr);
    QVERIFY(copy->deviceCodes.isEmpty());
    // equal blocks are not the same compiled blocks
    QVERIFY(!copy->equals(*m.d));
    QVERIFY(m.d->equals(*m.d));
    copy->erase();

    // Holds the very same pointers as m, which is what makes it equal. A text item that differs in
    // bold, and then a missing one, are each enough to end that.
    ProjectData shared;
    shared.blocks = m.d->blocks;
    shared.arrows = m.d->arrows;
    shared.lineLabels = m.d->lineLabels;
    shared.textItems = m.d->textItems;
    QVERIFY(shared.equals(*m.d));
    shared.textItems.clear();
    shared.textItems.append(new TextItemLoadData_t);
    shared.textItems.first()->isBold = true;
    QVERIFY(!shared.equals(*m.d));
    delete shared.textItems.first();
    shared.textItems.clear();
    QVERIFY(!shared.equals(*m.d));
    // Drops the pointers without deleting them, since m still holds the records.
    shared.clear();
}

void TestModelDiagram::eraseAndClear()
{
    ProjectData d;
    d.blocks.append(makeBlock(AND, 1));
    d.arrows.append(new ArrowLoadData_t);
    d.lineLabels.append(new LLabelLoadData_t);
    d.blockPacks.append(makePack(35000));
    d.libConnectors.append(new LibIOConnectorLoadData_t);
    d.textItems.append(new TextItemLoadData_t);
    d.groupRects.append(new BlockGroupRectLoadData_t);
    d.scene = new SceneLoadData_t;
    d.deviceCodes = {55};
    d.isSaved = false;

    // Holds the same block and scene as d. clear() has to forget them without deleting, as d is
    // erased afterwards.
    ProjectData keep;
    keep.blocks = d.blocks;
    keep.scene = d.scene;
    keep.clear();
    QVERIFY(keep.blocks.isEmpty());
    QVERIFY(keep.scene == nullptr);

    // Empties the seven lists and drops the scene, but leaves the device codes and the saved flag
    // as they were.
    d.erase();
    QVERIFY(d.blocks.isEmpty() && d.arrows.isEmpty() && d.lineLabels.isEmpty() && d.blockPacks.isEmpty()
            && d.libConnectors.isEmpty() && d.textItems.isEmpty() && d.groupRects.isEmpty());
    QVERIFY(d.scene == nullptr);
    QCOMPARE(d.deviceCodes, QList<int> {55});
    QVERIFY(!d.isSaved);
}

// Runs on a QCoreApplication, so the tests here must get by without fonts and windows.
QTEST_GUILESS_MAIN(TestModelDiagram)
#include "tst_model_diagram.moc"
