/*
 * Tests ProjectDataTree, which keeps the diagrams (ProjectData) of a project by file name, and
 * PlcParameterData, which lays views over a device's parameter bytes. The tree tests fill diagrams
 * through the Tree helper, then search blocks and line labels across them, add blocks, feed online
 * values and watch the tree's signals. The parameter tests build files of a chosen product code
 * and length and compare where each section starts. Ownership runs through both halves: who
 * deletes a diagram that was replaced or removed, and which copies share bytes.
 */
#include "model/blocknomanager.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "modeltestblocks.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Block type numbers, as handed to makeBlock and forceAddBlockWithType. Types used in a single
// test are written there as plain numbers.
const int AND = 5, OR = 2, DO = 29, RELAY = 32, LDO = 121, FLAG = 57, CC = 134, LDI = 118;

// A tree whose diagrams are erased and deleted with it.
struct Tree
{
    ProjectDataTree t;
    // Frees whatever is still in the tree, so a test deletes only what it has taken out itself.
    ~Tree() { t.selfDestruct(); }
    // Creates the diagram on first use. Inserting one also empties the tree's online buffer, which
    // onlineBufferIsForgotten makes use of.
    ProjectData *diagram(const QString &name)
    {
        if (!t.getData(name))
            t.insertKvoData(name, new ProjectData);
        return t.getData(name);
    }
    // Appends to the list directly instead of calling addBlock, so the tree sends no signals and
    // keeps its online buffer.
    BlockLoadData_t *add(const QString &name, int type, int number, const QString &label = QString())
    {
        BlockLoadData_t *b = makeBlock(type, number);
        b->lineDescription = label;
        diagram(name)->blocks.append(b);
        return b;
    }
};

QStringList g_debugLines;
// Swallows the messages instead of passing them on, so it should be installed only around the
// calls under test.
void collectDebug(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_debugLines << msg;
}

// A parameter file of the given length for a product code.
QByteArray makeParameterFile(int code, int length)
{
    QByteArray file(length, '\0');
    // The step of 7 makes the pattern repeat only after 256 bytes, so bytes copied from a slightly
    // wrong offset do not compare equal.
    for (int i = 0; i < length; ++i)
        file[i] = char(i * 7);
    // The product code sits in bytes 22 and 23, low byte first: 1000 is 0x03E8 and gives E8, 03. A
    // file under 24 bytes has no room for it.
    if (length >= 24) {
        file[22] = char(code & 0xFF);
        file[23] = char(code >> 8);
    }
    return file;
}

// Turns a view into its distance from the start of the bytes, or -1 for a section that is absent.
// The view must point into p's own bytes.
int offsetOf(const PlcParameterData &p, const char *view)
{
    return view ? int(view - p.raw) : -1;
}

// Ignores its argument, which lets stringTableWithIndex pass a pointer that is no real table.
QStringList readStrings(RegisterVarTableData *)
{
    return {QStringLiteral("Start"), QStringLiteral("Stop")};
}

} // namespace

class TestModelProject : public QObject
{
    Q_OBJECT

private slots:
    void newTree();
    void diagramsByName();
    void selfDestructDeletes();
    void blockSearches();
    void outputNumberSearch();
    void lineLabels();
    void lineLabelLists();
    void packBlocksAreNoLineLabelTargets();
    void uniqueId();
    void coilsAndContacts();
    void forceAddBlockWithType();
    void onlineValues();
    void onlineBufferIsForgotten();
    void parameterFile_data();
    void parameterFile();
    void parameterViews();
    void shortParameterFiles();
    void parameterCopiesShareBytes();
    void stringTableWithIndex();
    void copiedTree();
};

void TestModelProject::newTree()
{
    ProjectDataTree t;
    QVERIFY(t.showBlockNo && t.showMbusRegAdr);
    QVERIFY(!t.showBlockName && !t.showBlockIO);
    QVERIFY(!t.loggedIn && !t.versionCompatible);
    QCOMPARE(t.plcLanguage, 0);
    QVERIFY(t.getPlcParameters().isEmpty());
    QVERIFY(t.getData()->isEmpty());
    QVERIFY(t.getBlock(0) == nullptr);
    QVERIFY(t.getAllBlocks().isEmpty());
    QCOMPARE(t.getFileNameContainingBlock(0), QString());
    QVERIFY(t.forceAddBlockWithType(AND, nullptr) == nullptr);
    // The address is the number plus 1000 for 0, 4999 and 5000, but plus 2000 for 6000. The step
    // lies between the last two, not at 5000.
    QCOMPARE(ProjectDataTree::blocknoToRegAddress(0), 1000);
    QCOMPARE(ProjectDataTree::blocknoToRegAddress(4999), 5999);
    QCOMPARE(ProjectDataTree::blocknoToRegAddress(5000), 6000);
    QCOMPARE(ProjectDataTree::blocknoToRegAddress(6000), 8000);
}

void TestModelProject::diagramsByName()
{
    Tree tree;
    ProjectData *a = new ProjectData;
    // Both spies watch the tree, not the diagram: the tree passes on what happens in the models it
    // holds.
    QSignalSpy added(&tree.t, &ProjectDataTree::blockAddedToProject);
    QSignalSpy updated(&tree.t, &ProjectDataTree::blockUpdatedOnProject);
    tree.t.insertKvoData(QStringLiteral("/p/Main.kvo"), a);
    QVERIFY(tree.t.containsFileName(QStringLiteral("/p/Main.kvo")));
    // File names are case sensitive.
    QVERIFY(!tree.t.containsFileName(QStringLiteral("/p/main.kvo")));
    QCOMPARE(tree.t.getData(QStringLiteral("/p/Main.kvo")), a);
    QCOMPARE(tree.t.getFiledataWithName(QStringLiteral("/p/Main.kvo")), a);
    QVERIFY(tree.t.getFiledataWithName(QStringLiteral("x")) == nullptr);
    BlockLoadData_t *b = makeBlock(AND, 12);
    a->addBlock(b);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toInt(), 12);
    QCOMPARE(updated.count(), 1);

    // replacing the model under a name: the old one no longer reaches the tree
    ProjectData *replacement = new ProjectData;
    // Replacing disconnects the old model but does not delete it, so the test still owns it. The
    // removal that follows would otherwise raise the count of updates to 2.
    tree.t.insertKvoData(QStringLiteral("/p/Main.kvo"), replacement);
    a->removeBlock(b);
    QCOMPARE(updated.count(), 1);
    // removeBlock only takes the block out of the list; freeing it is left to the caller.
    delete b;
    delete a;

    // An unknown name is ignored and the one diagram stays.
    tree.t.removeKvoData(QStringLiteral("nothing"));
    QCOMPARE(tree.t.getData()->size(), 1);
    tree.t.removeKvoData(QStringLiteral("/p/Main.kvo"));
    QVERIFY(tree.t.getData()->isEmpty());
    // The model outlives its removal from the tree, but its signals no longer arrive there. Being
    // out of reach of selfDestruct, it has to be erased and deleted here.
    replacement->addBlock(makeBlock(AND, 1));
    QCOMPARE(added.count(), 1);
    replacement->erase();
    delete replacement;
}

void TestModelProject::selfDestructDeletes()
{
    ProjectDataTree t;
    // QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<ProjectData> a = new ProjectData;
    QPointer<ProjectData> b = new ProjectData;
    t.insertKvoData(QStringLiteral("a.kvo"), a);
    t.insertKvoData(QStringLiteral("b.kvo"), b);
    a->blocks.append(makeBlock(AND, 1));
    t.selfDestruct();
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
    QVERIFY(t.getData()->isEmpty());
}

void TestModelProject::blockSearches()
{
    Tree tree;
    BlockLoadData_t *pump = tree.add(QStringLiteral("a.kvo"), AND, 4, QStringLiteral("Pump"));
    pump->customBlockName = QStringLiteral("AND4");
    // The number works out as 1. The label itself contains " :: ", the separator between label and
    // block name, to show where a search text is cut.
    BlockLoadData_t *other = tree.add(QStringLiteral("b.kvo"), OR, 3000 - 2999, QStringLiteral("Pump :: PUMP1x"));
    other->customBlockName = QStringLiteral("OR1");
    QCOMPARE(tree.t.getBlock(4), pump);
    QCOMPARE(tree.t.getBlock(1), other);
    QCOMPARE(tree.t.getBlock(BLOCK_NO, 4, Qt::MatchExactly), pump);
    // Block 4 has the address 4 + 1000.
    QCOMPARE(tree.t.getBlock(MODBUS_ADDRESS, 1004, Qt::MatchExactly), pump);
    QCOMPARE(tree.t.getBlock(BLOCK_NAME, QStringLiteral("AND4"), Qt::MatchExactly), pump);
    // An exact match needs the whole name; the contains match below takes a part of it and ignores
    // case.
    QCOMPARE(tree.t.getBlock(BLOCK_NAME, QStringLiteral("and"), Qt::MatchExactly), nullptr);
    QCOMPARE(tree.t.getBlock(BLOCK_NAME, QStringLiteral("and"), Qt::MatchContains), pump);
    // the text is cut at " :: " for the single search only
    QCOMPARE(tree.t.getBlock(LINE_LABEL, QStringLiteral("Pump :: PUMP1"), Qt::MatchExactly), pump);
    // Compared uncut, the text fits only the second block. Cut at the separator it would be "Pump"
    // and find the first one.
    QCOMPARE(tree.t.getBlocks(LINE_LABEL, QStringLiteral("Pump :: PUMP1x"), Qt::MatchExactly),
             QList<BlockLoadData_t *> {other});
    QCOMPARE(tree.t.getBlocks(LINE_LABEL, QStringLiteral("pump"), Qt::MatchContains).size(), 2);
    // The single search does not answer for output numbers, although block 4 exists. getBlocks
    // does, see outputNumberSearch.
    QCOMPARE(tree.t.getBlock(OUTPUT_NO, 4, Qt::MatchExactly), nullptr);
    QCOMPARE(tree.t.getFileNameContainingBlock(1), QStringLiteral("b.kvo"));
    QCOMPARE(tree.t.getFileNameContainingBlock(2), QString());
    QCOMPARE(tree.t.getAllBlocks().size(), 2);
}

void TestModelProject::outputNumberSearch()
{
    Tree tree;
    // This type takes up three output numbers, 100 to 102. The gate placed at 103 follows
    // directly, so the checks at 102, 103 and 104 show both ends of the range.
    BlockLoadData_t *three = tree.add(QStringLiteral("a.kvo"), LDI, 100);
    tree.add(QStringLiteral("a.kvo"), AND, 103);
    QCOMPARE(tree.t.getBlocks(OUTPUT_NO, 102, Qt::MatchExactly), QList<BlockLoadData_t *> {three});
    QCOMPARE(tree.t.getBlocks(OUTPUT_NO, 100, Qt::MatchExactly), QList<BlockLoadData_t *> {three});
    QCOMPARE(tree.t.getBlocks(OUTPUT_NO, 103, Qt::MatchExactly).size(), 1);
    QVERIFY(tree.t.getBlocks(OUTPUT_NO, 104, Qt::MatchExactly).isEmpty());
    // By block number only the first of the three counts.
    QCOMPARE(tree.t.getBlocks(BLOCK_NO, 100, Qt::MatchExactly), QList<BlockLoadData_t *> {three});
}

void TestModelProject::lineLabels()
{
    Tree tree;
    tree.add(QStringLiteral("a.kvo"), AND, 4, QStringLiteral("Pump"));
    tree.add(QStringLiteral("b.kvo"), AND, 5, QStringLiteral("Pumps"));
    // The first value is the label's own id, the second the number of the block it points to. l1
    // and l2 are placed in the diagram that does not hold their block, so the search has to cross
    // diagrams.
    auto *l1 = new LLabelLoadData_t {3, 4, 0, 0};
    auto *l2 = new LLabelLoadData_t {9, 5, 0, 0};
    // Points to block 77, which does not exist. It can be found by its id but turns up in no
    // search by text.
    auto *orphan = new LLabelLoadData_t {11, 77, 0, 0};
    tree.diagram(QStringLiteral("b.kvo"))->lineLabels << l1 << orphan;
    tree.diagram(QStringLiteral("a.kvo"))->lineLabels << l2;
    QCOMPARE(tree.t.getLineLabel(9), l2);
    QVERIFY(tree.t.getLineLabel(10) == nullptr);
    QCOMPARE(tree.t.getFileNameContainingLLabel(11), QStringLiteral("b.kvo"));
    QCOMPARE(tree.t.getFileNameContainingLLabel(12), QString());
    // The text is that of the target block: "Pump" belongs to block 4, so l1 matches. The contains
    // search also takes "Pumps" of block 5 and with it l2.
    QCOMPARE(tree.t.getLineLabels(QStringLiteral("Pump"), Qt::MatchExactly), QList<LLabelLoadData_t *> {l1});
    QCOMPARE(tree.t.getLineLabels(QStringLiteral("Pump"), Qt::MatchContains).size(), 2);
    // Unlike the block search by label, this one is case sensitive even for a partial match.
    QVERIFY(tree.t.getLineLabels(QStringLiteral("pump"), Qt::MatchContains).isEmpty());
}

void TestModelProject::lineLabelLists()
{
    Tree tree;
    BlockLoadData_t *o = tree.add(QStringLiteral("a.kvo"), OR, 1, QStringLiteral("#OR1"));
    o->customBlockName = QStringLiteral("OR1");
    BlockLoadData_t *a = tree.add(QStringLiteral("a.kvo"), AND, 2, QStringLiteral("#AND2"));
    a->customBlockName = QStringLiteral("AND2");
    // Has no line label and must therefore be missing from both the list and the map.
    tree.add(QStringLiteral("a.kvo"), AND, 3);
    // Unnamed: listed by the name it goes by, derived as a new block's.
    tree.add(QStringLiteral("a.kvo"), AND, 4, QStringLiteral(" #OR1 "))->localBlockNo = 4;
    // Each entry is the label, " :: " and the block name, with the label's own spaces kept. The
    // expected entries stand in ascending order: a space comes before "#", and "#A" before "#O".
    QCOMPARE(tree.t.getavailableLLlist(),
             (QStringList {QStringLiteral(" #OR1  :: AND4"), QStringLiteral("#AND2 :: AND2"), QStringLiteral("#OR1 :: OR1")}));
    const QMap<QString, int> map = tree.t.getLLlistMap();
    // Three labelled blocks but two keys, because the map trims its labels: " #OR1 " and "#OR1"
    // fall together, and the value of block 4 replaces that of block 1.
    QCOMPARE(map.size(), 2);
    QCOMPARE(map.value(QStringLiteral("#OR1")), 4);
    QCOMPARE(map.value(QStringLiteral("#AND2")), 2);

    BlockLoadData_t *pack = makePack(35000, QStringLiteral("Filler"));
    tree.diagram(QStringLiteral("a.kvo"))->blockPacks.append(pack);
    QVERIFY(tree.t.isUsingBlockpack(QStringLiteral("Filler")));
    // Pack names are case sensitive too.
    QVERIFY(!tree.t.isUsingBlockpack(QStringLiteral("filler")));
}

// The blocks of a placed pack's instance are listed, looked up and counted by no line
// label; other look-ups still find them.
void TestModelProject::packBlocksAreNoLineLabelTargets()
{
    Tree tree;
    BlockLoadData_t *mine = tree.add(QStringLiteral("main.kvo"), AND, 0, QStringLiteral("#NOT0"));
    mine->customBlockName = QStringLiteral("NOT0");
    // The pack's name equals the name of the diagram added next. This marks that diagram as the
    // pack's instance and its blocks as internal.
    tree.diagram(QStringLiteral("main.kvo"))->blockPacks.append(makePack(35000, QStringLiteral("pump0")));
    BlockLoadData_t *inner = tree.add(QStringLiteral("pump0"), AND, 7, QStringLiteral("#NOT0"));
    // Label and name are the same as those of the block in main.kvo, so a search that did not skip
    // the pack could return the wrong one.
    inner->customBlockName = QStringLiteral("NOT0");
    tree.add(QStringLiteral("pump0"), AND, 8, QStringLiteral("Inside"));
    QCOMPARE(tree.t.getBlock(LINE_LABEL, QStringLiteral("#NOT0 :: NOT0"), Qt::MatchExactly), mine);
    QVERIFY(!tree.t.getBlock(LINE_LABEL, QStringLiteral("Inside"), Qt::MatchExactly));
    QCOMPARE(tree.t.getavailableLLlist(), QStringList{QStringLiteral("#NOT0 :: NOT0")});
    QCOMPARE(tree.t.usedLineDescriptions(), QSet<QString>{QStringLiteral("#NOT0")});
    // A label used only inside a pack does not block the name for the user.
    QVERIFY(tree.t.isLineLabelNameFree(QStringLiteral("Inside")));
    QVERIFY(!tree.t.isLineLabelNameFree(QStringLiteral("#NOT0")));
    QCOMPARE(tree.t.getBlock(BLOCK_NO, 7, Qt::MatchExactly), inner);
}

void TestModelProject::uniqueId()
{
    Tree tree;
    // For a tree without line labels only a value that is not negative is promised.
    QVERIFY(tree.t.requestUniqueId() >= 0);
    tree.diagram(QStringLiteral("a.kvo"))->lineLabels << new LLabelLoadData_t {3, 0, 0, 0}
                                                      << new LLabelLoadData_t {9, 0, 0, 0};
    tree.diagram(QStringLiteral("b.kvo"))->lineLabels << new LLabelLoadData_t {4, 0, 0, 0};
    // One more than the highest id in all diagrams: 3, 9 and 4 give 10. The call reserves nothing,
    // so it returns 10 again until a label with that id is in the tree.
    QCOMPARE(tree.t.requestUniqueId(), 10);
    // A negative id must not disturb the search for the highest one.
    tree.diagram(QStringLiteral("c.kvo"))->lineLabels << new LLabelLoadData_t {-5, 0, 0, 0};
    QCOMPARE(tree.t.requestUniqueId(), 10);
}

void TestModelProject::coilsAndContacts()
{
    Tree tree;
    QList<BlockLoadData_t *> coils;
    for (int type : {DO, 31, RELAY, LDO, 122, 123, FLAG, 58, 59, 106})
        coils << tree.add(QStringLiteral("a.kvo"), type, 0);
    BlockLoadData_t *cc = tree.add(QStringLiteral("a.kvo"), CC, 0);
    BlockLoadData_t *gate = tree.add(QStringLiteral("a.kvo"), AND, 0);
    // Compares the order as well: coils come back in the order in which they were added.
    QCOMPARE(tree.t.getAllCoilBlocks(), coils);
    const QList<BlockLoadData_t *> contacts = tree.t.getAllContactBlocks();
    QVERIFY(contacts.contains(gate));
    QVERIFY(contacts.contains(coils.at(6)));   // flags are contacts too
    QVERIFY(!contacts.contains(cc));
    QVERIFY(!contacts.contains(coils.first()));
    // Besides the gate and the block at index 6, three more of the coil blocks count as contacts.
    // The two lists overlap and must not be taken as a split of the blocks.
    QCOMPARE(contacts.size(), 5);
}

void TestModelProject::forceAddBlockWithType()
{
    Tree tree;
    ProjectData *d = tree.diagram(QStringLiteral("main.kvo"));
    // The manager hands out the number within a type, here with 0 to 2 taken. It is separate from
    // the block number: the new block becomes AND3 but has block number 0.
    BlockNoManager m;
    *m.listForBlockType(AND) << 0 << 1 << 2;
    QSignalSpy added(&tree.t, &ProjectDataTree::blockAddedToProject);
    QSignalSpy updated(&tree.t, &ProjectDataTree::blockUpdatedOnProject);
    BlockLoadData_t *b = tree.t.forceAddBlockWithType(AND, &m);
    QVERIFY(b);
    QCOMPARE(b->localBlockNo, 3);
    QCOMPARE(b->customBlockName, QStringLiteral("AND3"));
    // The line label is made from the block name with "#" in front, so a new block can be found by
    // label at once.
    QCOMPARE(b->lineDescription, QStringLiteral("#AND3"));
    QCOMPARE(b->blockType(), AND);
    QCOMPARE(b->blockCategory, int(Category::TEMEL_BLOK));
    QCOMPARE(b->outputType, int(Category::LOGIC_IO));
    QCOMPARE(b->blockNo(), 0);
    QCOMPARE(b->getOutput(0), quint16(0));
    QCOMPARE(b->getInput(0), quint16(0xFFFF));
    QCOMPARE(d->blocks, QList<BlockLoadData_t *> {b});
    // The signal carries the block number, not the local number 3.
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toInt(), 0);
    QCOMPARE(updated.count(), 1);

    QCOMPARE(tree.t.forceAddBlockWithType(AND, &m)->blockNo(), 1);
    // A type that cannot be created gives null, just like a used up number range below.
    QVERIFY(tree.t.forceAddBlockWithType(141, &m) == nullptr);
    // no number left for the kind: nothing is added
    for (int n = 6000; n < 6328; ++n) {
        BlockLoadData_t *l = makeBlock(68, n);
        // Marks the number as taken in the manager. The loop covers 6000 to 6327, that is 328
        // numbers, and uses up the range for type 68.
        m.setBlockNo(l, n);
        d->blocks.append(l);
    }
    const int before = d->blocks.size();
    // The refusal must come before the diagram is touched, hence the comparison of the sizes.
    QVERIFY(tree.t.forceAddBlockWithType(68, &m) == nullptr);
    QCOMPARE(d->blocks.size(), before);
}

void TestModelProject::onlineValues()
{
    Tree tree;
    BlockLoadData_t *b = tree.add(QStringLiteral("a.kvo"), AND, 7);
    g_debugLines.clear();
    QtMessageHandler old = qInstallMessageHandler(collectDebug);
    // Takes pairs of block number and value. The first update brings the toggle to 2 and the next
    // one to 1.
    tree.t.updateRealtimeValues({{7, 1}});
    QCOMPARE(b->onlineToggle, 2);
    QCOMPARE(b->onlineValue.toInt(), 1);
    tree.t.updateRealtimeValues({{7, 0}, {8, 5}});
    QCOMPARE(b->onlineToggle, 1);
    QCOMPARE(b->onlineValue.toInt(), 0);
    // Block 8 does not exist. Its first value logged one line and left a null entry in the buffer;
    // the entry keeps this second value from logging again.
    tree.t.updateRealtimeValues({{8, 6}});
    // Put back before the checks, so that a failure is still printed.
    qInstallMessageHandler(old);
    QCOMPARE(g_debugLines.size(), 1);
    QVERIFY(g_debugLines.first().startsWith(QStringLiteral("Check Block No Error:")));
    QVERIFY(tree.t.onlineBuffer.contains(8));
    QVERIFY(tree.t.onlineBuffer.value(8) == nullptr);
    QCOMPARE(tree.t.onlineBuffer.value(7), b);
    tree.t.clearOnlineBuffer();
    QVERIFY(tree.t.onlineBuffer.isEmpty());
}

void TestModelProject::onlineBufferIsForgotten()
{
    Tree tree;
    BlockLoadData_t *b = tree.add(QStringLiteral("a.kvo"), AND, 7);
    ProjectData *d = tree.diagram(QStringLiteral("a.kvo"));
    // Looks block 7 up again and so refills the buffer. Without this a later check for an empty
    // buffer would prove nothing.
    auto fill = [&]() {
        tree.t.updateRealtimeValues({{7, 1}});
        QVERIFY(!tree.t.onlineBuffer.isEmpty());
    };
    fill();
    // The buffer holds plain pointers to blocks, so it has to be emptied before the caller can
    // delete this one.
    d->removeBlock(b);
    QVERIFY(tree.t.onlineBuffer.isEmpty());
    delete b;
    tree.t.updateRealtimeValues({{7, 1}});   // no block now, no stale pointer
    QVERIFY(tree.t.onlineBuffer.value(7) == nullptr);

    BlockLoadData_t *again = makeBlock(AND, 7);
    d->addBlock(again);
    // Adding must empty it as well: the null entry stored for 7 would otherwise hide the new
    // block.
    QVERIFY(tree.t.onlineBuffer.isEmpty());
    fill();
    QCOMPARE(again->onlineToggle, 2);
    tree.diagram(QStringLiteral("b.kvo"));
    QVERIFY(tree.t.onlineBuffer.isEmpty());
    fill();
    // Fetched before the removal, because the tree no longer finds the diagram afterwards and does
    // not delete it.
    std::unique_ptr<ProjectData> removed(tree.t.getData(QStringLiteral("b.kvo")));
    tree.t.removeKvoData(QStringLiteral("b.kvo"));
    QVERIFY(tree.t.onlineBuffer.isEmpty());
    fill();
    // a block renumbered behind the buffer's back is looked up again
    again->setBlockNo(9);
    const int toggle = again->onlineToggle;
    tree.t.updateRealtimeValues({{7, 1}});
    QCOMPARE(again->onlineToggle, toggle);
    QVERIFY(tree.t.onlineBuffer.value(7) == nullptr);
    tree.t.updateRealtimeValues({{9, 1}});
    // The value is still 1, yet the toggle moves: it changes with each update, not with the value.
    QVERIFY(again->onlineToggle != toggle);
    tree.t.selfDestruct();
    QVERIFY(tree.t.onlineBuffer.isEmpty());
}

void TestModelProject::parameterFile_data()
{
    // One row per product code with the expected start of each section, -1 where the product has
    // none. The sections follow the 324 bytes of the settings record without gaps, in the order
    // extended (124 bytes), modem (136), second port (16), lcd (52), wifi (172).
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("extended");
    QTest::addColumn<int>("gsm");
    QTest::addColumn<int>("eth2");
    QTest::addColumn<int>("lcd");
    QTest::addColumn<int>("wifi");
    QTest::addColumn<int>("end");
    // family 5
    QTest::newRow("62: one port only") << 62 << -1 << -1 << -1 << -1 << -1 << 324;
    QTest::newRow("55: modem") << 55 << -1 << 324 << -1 << -1 << -1 << 460;
    QTest::newRow("75: two ports") << 75 << -1 << -1 << 324 << -1 << -1 << 340;
    QTest::newRow("64: lcd") << 64 << -1 << -1 << -1 << 324 << -1 << 376;
    QTest::newRow("63: wifi") << 63 << -1 << -1 << -1 << -1 << 324 << 496;
    // Each start is the sum of what comes before: 324 + 136 = 460, + 16 = 476, + 52 = 528, + 172 =
    // 700.
    QTest::newRow("99: everything") << 99 << -1 << 324 << 460 << 476 << 528 << 700;
    // family 2
    QTest::newRow("1000: lcd") << 1000 << 324 << -1 << -1 << 448 << -1 << 500;
    // Here the extended section comes first and moves the rest: 324 + 124 = 448, + 136 = 584, + 52
    // = 636.
    QTest::newRow("1001: modem, lcd") << 1001 << 324 << 448 << -1 << 584 << -1 << 636;
    QTest::newRow("1002: two ports, lcd") << 1002 << 324 << -1 << 448 << 464 << -1 << 516;
    QTest::newRow("1003: lcd, wifi") << 1003 << 324 << -1 << -1 << 448 << 500 << 672;
    QTest::newRow("1006: nothing else") << 1006 << 324 << -1 << -1 << -1 << -1 << 448;
    // unknown product
    QTest::newRow("500: unknown") << 500 << -1 << -1 << -1 << -1 << -1 << 324;
}

void TestModelProject::parameterFile()
{
    QFETCH(int, code);
    QFETCH(int, extended);
    QFETCH(int, gsm);
    QFETCH(int, eth2);
    QFETCH(int, lcd);
    QFETCH(int, wifi);
    QFETCH(int, end);
    // the product records say what the expectations assume
    if (const pProductFeature_t *r = getProductFeature(quint16(code))) {
        // If a product record changes, the test stops here and names the feature, instead of
        // failing later on a shifted offset.
        QCOMPARE(r->family == 2, extended >= 0);
        QCOMPARE(r->gsmModem != 0, gsm >= 0);
        QCOMPARE(r->ethernetPorts == 2, eth2 >= 0);
        QCOMPARE(r->lcd != 0, lcd >= 0);
        QCOMPARE(r->wifi != 0, wifi >= 0);
    }
    // 800 bytes is more than the longest layout of 700, so no section is cut off and the end is
    // told apart from the length.
    const QByteArray file = makeParameterFile(code, 800);
    PlcParameterData p;
    p.parse(file.constData(), file.size());
    QCOMPARE(p.length, 800);
    // parse copies the bytes; the views point into the copy and do not depend on the caller's
    // buffer.
    QVERIFY(p.raw != file.constData());
    QCOMPARE(QByteArray(p.raw, p.length), file);
    QCOMPARE(p.header, p.raw);
    QCOMPARE(offsetOf(p, p.extended0), extended);
    QCOMPARE(offsetOf(p, p.gsmUserName), gsm);
    QCOMPARE(offsetOf(p, p.eth2Mac), eth2);
    QCOMPARE(offsetOf(p, p.lcd0), lcd);
    QCOMPARE(offsetOf(p, p.wifiClientPassword), wifi);
    QCOMPARE(offsetOf(p, p.end), end);
}

void TestModelProject::parameterViews()
{
    const QByteArray file = makeParameterFile(99, 700);
    PlcParameterData p;
    p.parse(file.constData(), file.size());
    QCOMPARE(offsetOf(p, p.gsmPassword), 324 + 32);
    QCOMPARE(offsetOf(p, p.gsm64), 324 + 64);
    QCOMPARE(offsetOf(p, p.gsmApn), 324 + 72);
    QCOMPARE(offsetOf(p, p.eth2Gateway), 460 + 12);
    QCOMPARE(offsetOf(p, p.lcd28), 476 + 28);
    // The words are four bytes apart: the eighth starts at 72 + 7 * 4 = 100.
    QCOMPARE(offsetOf(p, p.wifiWords[0]), 528 + 72);
    QCOMPARE(offsetOf(p, p.wifiWords[7]), 528 + 100);
    QCOMPARE(offsetOf(p, p.wifiHotspotSsid), 528 + 124);
    QCOMPARE(offsetOf(p, p.wifiHotspotAddress), 528 + 148);
    QCOMPARE(offsetOf(p, p.wifiClientDhcp), 528 + 152);
    QCOMPARE(offsetOf(p, p.wifiBytes[3]), 528 + 156);
    QCOMPARE(offsetOf(p, p.extended0), -1);

    const QByteArray panel = makeParameterFile(1000, 500);
    // The same object is used again for a product without wifi. Its former views must be reset, or
    // they would point into the replaced bytes.
    p.parse(panel.constData(), panel.size());
    QCOMPARE(offsetOf(p, p.extended2), 326);
    QCOMPARE(offsetOf(p, p.extendedEntries[0]), 328);
    // Entries are eight bytes apart: 328 + 7 * 8 = 384, which is 324 + 60.
    QCOMPARE(offsetOf(p, p.extendedEntries[7]), 324 + 60);
    QCOMPARE(offsetOf(p, p.extended76), 400);
    QCOMPARE(offsetOf(p, p.extended92), 416);
    QCOMPARE(offsetOf(p, p.wifiBytes[0]), -1);
    // Drops the views only; the length remains.
    p.clear();
    QVERIFY(p.header == nullptr && p.lcd0 == nullptr && p.end == nullptr);
    QCOMPARE(p.length, 500);
}

void TestModelProject::shortParameterFiles()
{
    PlcParameterData p;
    // shorter than the settings record: the bytes are kept, nothing is laid out
    const QByteArray tiny = makeParameterFile(99, 20);
    p.parse(tiny.constData(), tiny.size());
    QCOMPARE(p.length, 20);
    QVERIFY(p.header == nullptr && p.end == nullptr && p.gsmUserName == nullptr);
    // One byte short of the settings record.
    const QByteArray record = makeParameterFile(99, 323);
    p.parse(record.constData(), record.size());
    QVERIFY(p.header == nullptr);

    // the modem section fits, the second port's does not: nothing from there on
    const QByteArray cut = makeParameterFile(99, 324 + 136 + 10);
    p.parse(cut.constData(), cut.size());
    QCOMPARE(offsetOf(p, p.gsmUserName), 324);
    QVERIFY(p.eth2Mac == nullptr && p.lcd0 == nullptr && p.wifiClientPassword == nullptr);
    QCOMPARE(offsetOf(p, p.end), 460);

    // The extended section needs 124 bytes and finds 100. As the first section it takes the others
    // with it, and the end falls back to 324.
    const QByteArray panel = makeParameterFile(1001, 324 + 100);
    p.parse(panel.constData(), panel.size());
    QVERIFY(p.extended0 == nullptr && p.gsmUserName == nullptr && p.lcd0 == nullptr);
    QCOMPARE(offsetOf(p, p.end), 324);

    // Null data counts as an empty file, whatever length is given.
    p.parse(nullptr, 50);
    QCOMPARE(p.length, 0);
    QVERIFY(p.header == nullptr);
}

void TestModelProject::parameterCopiesShareBytes()
{
    ProjectDataTree t;
    const QByteArray first = makeParameterFile(55, 460);
    PlcParameterData incoming;
    incoming.parse(first.constData(), first.size());
    incoming.flag = 3;
    t.setPlcParameters(incoming);
    QCOMPARE(t.plcParameters.flag, quint8(3));
    QCOMPARE(t.plcParameters.length, 460);
    // Storing a record in the tree makes a copy of the bytes, so the incoming record can be parsed
    // anew without touching the tree.
    QVERIFY(t.plcParameters.raw != incoming.raw);

    // A plain copy shares the bytes. Writing through one record shows in the other.
    PlcParameterData copy = t.getPlcParameters();
    QCOMPARE(copy.raw, t.plcParameters.raw);
    copy.gsmApn[0] = 'Z';
    QCOMPARE(t.plcParameters.gsmApn[0], 'Z');

    const QByteArray second = makeParameterFile(62, 330);
    incoming.parse(second.constData(), second.size());
    // Must give the tree new bytes instead of overwriting the old ones, which the copy still uses.
    t.setPlcParameters(incoming);
    QVERIFY(t.plcParameters.gsmApn == nullptr);
    // the old bytes stay valid for the copy
    QCOMPARE(copy.gsmApn[0], 'Z');
    QCOMPARE(QByteArray(copy.raw, 22), first.left(22));

    // storing the tree's own record again keeps its bytes
    t.setPlcParameters(t.plcParameters);
    QCOMPARE(QByteArray(t.plcParameters.raw, t.plcParameters.length), second);
    PlcParameterData own;
    own.parse(first.constData(), first.size());
    // The same case for parse: the input lies in the buffer that is being replaced.
    own.parse(own.raw, own.length);
    QCOMPARE(QByteArray(own.raw, own.length), first);
    QCOMPARE(offsetOf(own, own.gsmUserName), 324);
}

void TestModelProject::stringTableWithIndex()
{
    ProjectDataTree t;
    QVERIFY(t.stringTableWithIndex().isEmpty());
    // Only a non-null pointer is needed, since the reader set below does not look at it. Without a
    // table the list is empty.
    int anything = 0;
    t.registerTable = reinterpret_cast<RegisterVarTableData *>(&anything);
    ProjectDataTree::setStringTableReader(readStrings);
    QCOMPARE(t.stringTableWithIndex(), (QStringList {QStringLiteral("0. Start"), QStringLiteral("1. Stop")}));
    // The reader is static and shared by all trees, so it must not stay set for later tests.
    ProjectDataTree::setStringTableReader(nullptr);
}

void TestModelProject::copiedTree()
{
    Tree tree;
    BlockLoadData_t *b = tree.add(QStringLiteral("a.kvo"), AND, 7, QStringLiteral("x"));
    tree.t.mainDeviceCode = 55;
    tree.t.extDeviceCodes = {2008};
    tree.t.bgColor = QStringLiteral("#ffffff");
    tree.t.showBlockName = true;
    tree.t.plcLanguage = 1;
    int anything = 0;
    // Serves only as an address to compare; the copy takes over the pointer, not the table.
    tree.t.natTable = reinterpret_cast<NatTableData *>(&anything);
    const QByteArray file = makeParameterFile(55, 460);
    tree.t.plcParameters.parse(file.constData(), file.size());
    tree.t.updateRealtimeValues({{7, 1}});

    // The copy takes the settings and gets its own models and blocks, but starts without
    // parameters and with an empty online buffer. The buffer's pointers would lead to the blocks
    // of the original.
    ProjectDataTree copy(tree.t);
    QCOMPARE(copy.mainDeviceCode, 55);
    QCOMPARE(copy.extDeviceCodes, QList<int> {2008});
    QCOMPARE(copy.bgColor, QStringLiteral("#ffffff"));
    QVERIFY(copy.showBlockName);
    QCOMPARE(copy.plcLanguage, 1);
    QCOMPARE(copy.natTable, tree.t.natTable);
    QVERIFY(copy.plcParameters.isEmpty());
    QVERIFY(copy.onlineBuffer.isEmpty());
    BlockLoadData_t *copied = copy.getBlock(7);
    QVERIFY(copied && copied != b);
    QCOMPARE(copied->lineDescription, QStringLiteral("x"));
    // the copied models are not connected to the copy
    QSignalSpy added(&copy, &ProjectDataTree::blockAddedToProject);
    copy.getData(QStringLiteral("a.kvo"))->addBlock(makeBlock(AND, 8));
    QCOMPARE(added.count(), 0);
    // This tree is not wrapped in Tree, so its copied models have to be freed by hand. Those of
    // the original are separate and go with the helper.
    copy.selfDestruct();
}

// No widgets are involved, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestModelProject)
#include "tst_model_project.moc"
