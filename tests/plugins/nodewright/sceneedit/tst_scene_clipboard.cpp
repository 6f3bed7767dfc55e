// Copy, cut and paste of diagram items, within a diagram and into another.

#include "editfixture.h"

#include "records/fblock.h"
#include "model/textitemloaddata.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace {

// Keeps the order of the list and takes plain blocks alone. Packs, labels, notes and links have
// other type numbers and are left out, which also keeps the cast valid.
QList<ChildItem *> blocksOf(const QList<QGraphicsItem *> &items)
{
    QList<ChildItem *> blocks;
    for (QGraphicsItem *item : items)
        if (item->type() == ItemType::Block)
            blocks << static_cast<ChildItem *>(item);
    return blocks;
}

} // namespace

// The tests build a diagram, select items, copy or cut them through ClipboardActions and look at
// what paste() returns and at what scene and model hold afterwards. GateClipBoard is a single
// instance shared by the tests, while diagrams are local to them, so the clipboard can outlive the
// items that were copied.
class TestSceneClipboard : public QObject
{
    Q_OBJECT

private slots:
    void init() { UserPrompt::startRecording(); }
    void cleanup()
    {
        // The test's diagrams are already destroyed here. Emptying the clipboard keeps the next
        // test from starting with an old copy.
        GateClipBoard::instance()->setItems({});
        UserPrompt::stopRecording();
        UserPrompt::clearRecorded();
    }
    void copyingNothing();
    void pastingTwiceGivesNewNumbers();
    void linksInsideTheCopyOnly();
    void offset_data();
    void offset();
    void redoneWhereItWasPasted_data();
    void redoneWhereItWasPasted();
    void lineDescriptionsStayUnique();
    void pastedLabelBindsAndFeeds_data();
    void pastedLabelBindsAndFeeds();
    void intoAnotherDiagram();
    void afterCutAndAfterUndoingIt();
    void itemsOfAClosedDiagramAreSkipped();
    void copyOutlivesItsItemsWhileTheDiagramIsOpen();
    void nothingInARun();
    void pastedNoteKeepsItsFont();
    void ladderPasteLeavesTakenCells_data();
    void ladderPasteLeavesTakenCells();
};

void TestSceneClipboard::pastedNoteKeepsItsFont()
{
    EditDiagram d;
    TextItem *note = d.note(QPointF(300, 300), QStringLiteral("Pump room"));
    // The font is changed on the item after it was made, so the values have to reach its record
    // before a copy can carry them.
    note->on_actionFontSize(20);
    note->on_boldActionTriggered(true);
    d.select({note});
    ClipboardActions::copySelection(d.scene());
    const QList<QGraphicsItem *> pasted = ClipboardActions::paste(d.scene(), d.stack());
    QCOMPARE(pasted.size(), 1);
    auto *copy = static_cast<TextItem *>(pasted.first());
    QCOMPARE(copy->font().pointSize(), 20);
    QVERIFY(copy->font().bold());
    // The model, and so the file, holds the font too.
    QCOMPARE(copy->loadData()->textSize, 20);
    QVERIFY(copy->loadData()->isBold);
    QBuffer file;
    // Written to memory and read back to show that the font survives the file format. Two notes
    // are expected, the source and its copy.
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), d.data, &file));
    std::unique_ptr<ProjectData> read(KvoFileProcessor::loadFileData(file.data()));
    QCOMPARE(read->textItems.size(), 2);
    for (const TextItemLoadData_t *record : read->textItems) {
        QCOMPARE(record->textSize, 20);
        QVERIFY(record->isBold);
    }
    read->erase();
}

void TestSceneClipboard::ladderPasteLeavesTakenCells_data()
{
    // The occupant is what stands in the target cell before the paste; the flag tells whether the
    // copy goes there or keeps the place of its source.
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<bool>("moves");
    QTest::newRow("free cell") << "" << true;
    QTest::newRow("block") << "block" << false;
    QTest::newRow("note") << "note" << false;
    QTest::newRow("line label") << "label" << false;
}

void TestSceneClipboard::ladderPasteLeavesTakenCells()
{
    QFETCH(QString, occupant);
    QFETCH(bool, moves);
    EditDiagram d;
    d.tree()->plcLanguage = ProjectDataTree::LadderLanguage;
    d.scene()->setSceneRect(0, 0, 1700, 1200);
    d.scene()->createBaraObjects();
    // The source sits 25 right and 10 down in its cell at (100, 0). The paste point (325, 190) is
    // the same spot in the cell at (300, 180), so a copy that moves lands exactly on it.
    ChildItem *source = d.addBlock(Gate::And, QPointF(125, 10));
    // The target cell of a paste under (325, 190): row 1, column 300.
    const QRectF target = d.scene()->ladderGrid()->cellRectAt(QPointF(325, 190));
    QCOMPARE(target, QRectF(300, 180, 100, 180));
    // The note is put on the right edge of the cell, x = 400, and the label inside it without a
    // block. Both have to count as taking the cell.
    if (occupant == QLatin1String("block"))
        d.addBlock(Gate::Or, QPointF(325, 190));
    else if (occupant == QLatin1String("note"))
        d.note(QPointF(400, 300), QStringLiteral("here"));
    else if (occupant == QLatin1String("label"))
        d.label(nullptr, QPointF(330, 220));
    QCOMPARE(d.scene()->isLadderCellEmpty(target), occupant.isEmpty());
    d.select({source});
    ClipboardActions::copySelection(d.scene());
    const QList<ChildItem *> pasted =
        blocksOf(ClipboardActions::paste(d.scene(), d.stack(), std::optional<QPointF>(QPointF(325, 190))));
    QCOMPARE(pasted.size(), 1);
    // A taken cell does not make the paste fail: the copy is made at the position of its source.
    QCOMPARE(pasted.first()->pos(), moves ? QPointF(325, 190) : source->pos());
    QVERIFY(pasted.first()->isSelected());
}

void TestSceneClipboard::copyingNothing()
{
    GateClipBoard *clipboard = GateClipBoard::instance();
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And);
    QSignalSpy events(clipboard, &GateClipBoard::clipboardEvent);
    d.select({a});
    ClipboardActions::copySelection(d.scene());
    QVERIFY(clipboard->hasItems());
    d.scene()->clearSelection();
    // Copying with nothing selected replaces the earlier copy by an empty one and still sends the
    // event. hasItems() stays true although items() is empty, so it does not tell whether the list
    // holds something.
    ClipboardActions::copySelection(d.scene());
    QVERIFY(clipboard->items().isEmpty());
    QVERIFY(clipboard->hasItems());
    QCOMPARE(events.count(), 2);
    QVERIFY(!clipboard->pastedBlockFor(a));
}

void TestSceneClipboard::pastingTwiceGivesNewNumbers()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::WordRegister);
    // Finding 321 again at offset 12 of the pasted block shows that a copy carries the block's
    // contents, not just its type.
    FBlockField::writeU16(a->fblock(), 12, 321);
    d.select({a});
    ClipboardActions::copySelection(d.scene());
    // Both pastes come from the same copy: pasting does not use it up.
    const QList<ChildItem *> first = blocksOf(ClipboardActions::paste(d.scene(), d.stack()));
    const QList<ChildItem *> second = blocksOf(ClipboardActions::paste(d.scene(), d.stack()));
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    const QSet<int> numbers{a->blockNo(), first.first()->blockNo(), second.first()->blockNo()};
    QCOMPARE(numbers.size(), 3);
    QCOMPARE(FBlockField::readU16(second.first()->fblock(), 12), quint16(321));
    QVERIFY(second.first()->isSelected());
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

void TestSceneClipboard::linksInsideTheCopyOnly()
{
    EditDiagram d;
    ChildItem *outside = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *a = d.addBlock(Gate::And, QPointF(200, 0));
    ChildItem *b = d.addBlock(Gate::Or, QPointF(400, 0));
    Arrow *inner = d.link(a, 0, b, 1);
    Arrow *fromOutside = d.link(outside, 0, a, 0);
    // The link from outside is selected, but its start block is not. It must not be pasted, or the
    // copy would hang on a block that was never copied.
    d.select({a, b, inner, fromOutside});
    ClipboardActions::copySelection(d.scene());
    const QList<ChildItem *> pasted = blocksOf(ClipboardActions::paste(d.scene(), d.stack()));
    QCOMPARE(pasted.size(), 2);
    // The two copies are told apart by type, so the order in which paste() returns them does not
    // matter here.
    ChildItem *aCopy = pasted.at(0)->blockType() == Gate::And ? pasted.at(0) : pasted.at(1);
    ChildItem *bCopy = pasted.at(0) == aCopy ? pasted.at(1) : pasted.at(0);
    // An input holds the number of the block that feeds it, and the copy of b has to name the copy
    // of a, not a itself.
    QCOMPARE(bCopy->getInput(1), quint16(aCopy->blockNo()));
    // 0xFFFF marks an input without a link.
    QCOMPARE(aCopy->getInput(0), quint16(0xFFFF));
    QCOMPARE(d.itemsOfType<Arrow>(ItemType::Link).size(), 3);
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

void TestSceneClipboard::offset_data()
{
    QTest::addColumn<bool>("withCursor");
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<QPointF>("expected");
    // Without a cursor the copy is shifted by (20, 40): (100, 100) becomes (120, 140).
    QTest::newRow("no cursor") << false << QPointF() << QPointF(120, 140);
    QTest::newRow("cursor") << true << QPointF(500, 300) << QPointF(500, 300);
    // On the grid, as a dropped block: what the scene shows is what is stored.
    QTest::newRow("cursor off the grid") << true << QPointF(508.5, 304.2) << QPointF(500, 300);
}

void TestSceneClipboard::offset()
{
    QFETCH(bool, withCursor);
    QFETCH(QPointF, cursor);
    QFETCH(QPointF, expected);
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And, QPointF(100, 100));
    ChildItem *b = d.addBlock(Gate::And, QPointF(200, 150));
    d.select({a, b});
    ClipboardActions::copySelection(d.scene());
    const QList<ChildItem *> pasted = blocksOf(
        ClipboardActions::paste(d.scene(), d.stack(), withCursor ? std::optional<QPointF>(cursor) : std::nullopt));
    // The first block goes to the expected point and the second keeps its distance of (100, 50),
    // so without a cursor they land at (120, 140) and (220, 190).
    QCOMPARE(pasted.first()->pos(), expected);
    QCOMPARE(pasted.last()->pos(), expected + QPointF(100, 50));
    QCOMPARE(pasted.first()->loadData()->itemPosX, int(expected.x()));
    QCOMPARE(pasted.first()->loadData()->itemPosY, int(expected.y()));
}

void TestSceneClipboard::redoneWhereItWasPasted_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("block") << int(ItemType::Block);
    QTest::newRow("block pack") << int(ItemType::PackBlock);
    QTest::newRow("line label") << int(ItemType::LineLabel);
    QTest::newRow("note") << int(ItemType::Note);
    QTest::newRow("group") << int(ItemType::BlockGroup);
}

// Undone and redone, a paste gives what it gave: the copy where the cursor put it.
void TestSceneClipboard::redoneWhereItWasPasted()
{
    QFETCH(int, kind);
    // Declared before the diagram so that the folder outlives it, as locals are destroyed in
    // reverse order. The pack also has to be there before AddSubRoutineCommand names it.
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    EditDiagram d;
    QGraphicsItem *source = nullptr;
    switch (kind) {
    case ItemType::Block: source = d.addBlock(Gate::And, QPointF(100, 100)); break;
    case ItemType::PackBlock: {
        auto *add = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(100, 100), d.scene(), false);
        d.stack()->push(add);
        source = add->item();
        break;
    }
    case ItemType::LineLabel: source = d.label(nullptr, QPointF(100, 100)); break;
    case ItemType::Note: source = d.note(QPointF(100, 100), QStringLiteral("tank")); break;
    case ItemType::BlockGroup: source = d.group(QRectF(100, 100, 200, 120)); break;
    }
    QVERIFY(source);
    d.select({source});
    ClipboardActions::copySelection(d.scene());
    // The number of commands a paste pushes may differ by item, so the count before it tells how
    // many to undo and redo.
    const int commands = d.stack()->count();
    const QList<QGraphicsItem *> pasted = ClipboardActions::paste(d.scene(), d.stack(), QPointF(600, 400));
    QCOMPARE(pasted.size(), 1);
    QGraphicsItem *copy = pasted.first();
    const QPointF placed = copy->pos();
    QVERIFY(placed != source->pos());
    const int pushed = d.stack()->count() - commands;
    for (int i = 0; i < pushed; ++i)
        d.stack()->undo();
    // The undone copy has left the scene but is not deleted, so the pointer stays good and redo
    // has to bring back the same object.
    QVERIFY(!copy->scene());
    for (int i = 0; i < pushed; ++i)
        d.stack()->redo();
    QCOMPARE(copy->scene(), d.scene());
    QCOMPARE(copy->pos(), placed);
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

void TestSceneClipboard::lineDescriptionsStayUnique()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And);
    a->setLineDescription(QStringLiteral("PUMP"));
    d.select({a});
    ClipboardActions::copySelection(d.scene());
    // The source keeps PUMP, and a paste takes the next free suffix: PUMP-1 is taken by the time
    // of the second paste, which gets PUMP-2.
    QCOMPARE(blocksOf(ClipboardActions::paste(d.scene(), d.stack())).first()->lineDescription(), QStringLiteral("PUMP-1"));
    QCOMPARE(blocksOf(ClipboardActions::paste(d.scene(), d.stack())).first()->lineDescription(), QStringLiteral("PUMP-2"));
}

void TestSceneClipboard::pastedLabelBindsAndFeeds_data()
{
    QTest::addColumn<bool>("linkSelected");
    QTest::addColumn<bool>("cut");
    QTest::newRow("copied with the link") << true << false;
    QTest::newRow("copied without the link") << false << false;
    QTest::newRow("cut without the link") << false << true;
}

// A label and the block it feeds: the link between them goes along, selected or not.
void TestSceneClipboard::pastedLabelBindsAndFeeds()
{
    QFETCH(bool, linkSelected);
    QFETCH(bool, cut);
    EditDiagram d;
    ChildItem *source = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *target = d.addBlock(Gate::Or, QPointF(400, 0));
    LineLabelWidget *label = d.label(source, QPointF(200, 200));
    const int labelId = label->loadData()->lineLabelId;
    auto *wire = new AddLineCommand(label->port(), target->inputPort(0), d.scene());
    d.stack()->push(wire);
    // The wire starts at the label, yet the input gets the number of the block the label refers
    // to.
    QCOMPARE(target->getInput(0), quint16(source->blockNo()));
    // The source block stays out of the selection, so the pasted label has to bind to the original
    // one.
    d.select({label, target});
    wire->arrow()->setSelected(linkSelected);
    // In the cut row the link is not selected either, but it has to come back with the paste
    // between the new label and the new block.
    if (cut)
        ClipboardActions::cutSelection(d.scene(), d.stack());
    else
        ClipboardActions::copySelection(d.scene());
    const QList<QGraphicsItem *> pasted = ClipboardActions::paste(d.scene(), d.stack());
    LineLabelWidget *labelCopy = nullptr;
    for (QGraphicsItem *item : pasted)
        if (item->type() == ItemType::LineLabel)
            labelCopy = static_cast<LineLabelWidget *>(item);
    QVERIFY(labelCopy);
    QCOMPARE(labelCopy->referencedBlock(), source->loadData());
    // The id has to be new in the cut row too, unlike a block number, which is used again after a
    // cut.
    QVERIFY(labelCopy->loadData()->lineLabelId != labelId);
    // value(0) gives null for an empty list, which the next check reports; first() must not be
    // called on one.
    ChildItem *targetCopy = blocksOf(pasted).value(0);
    QVERIFY(targetCopy);
    QCOMPARE(labelCopy->port()->arrows().size(), 1);
    QCOMPARE(labelCopy->port()->arrows().first()->endBlock(), targetCopy);
    QCOMPARE(targetCopy->getInput(0), quint16(source->blockNo()));
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

void TestSceneClipboard::intoAnotherDiagram()
{
    EditDiagram first;
    // A second diagram with its own model, project tree and undo stack, so the pasted records have
    // to appear there and leave the first diagram as it was.
    EditDiagram second(nullptr, QStringLiteral("second.kvo"));
    ChildItem *a = first.addBlock(Gate::WordRegister);
    TextItem *note = first.note(QPointF(0, 200), QStringLiteral("spare"));
    first.select({a, note});
    ClipboardActions::copySelection(first.scene());
    const QList<QGraphicsItem *> pasted = ClipboardActions::paste(second.scene(), second.stack());
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(second.data->blocks.size(), 1);
    QCOMPARE(second.data->textItems.size(), 1);
    QCOMPARE(second.data->textItems.first()->itemText, QStringLiteral("spare"));
    QCOMPARE(first.data->blocks.size(), 1);
    QVERIFY2(inconsistencies(second).isEmpty(), qPrintable(inconsistencies(second).join('\n')));
}

void TestSceneClipboard::afterCutAndAfterUndoingIt()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And);
    const int number = a->blockNo();
    d.select({a});
    ClipboardActions::cutSelection(d.scene(), d.stack());
    // The cut block is out of the scene but still alive for undo. Its number is free again, so the
    // paste gets the same one.
    QVERIFY(!a->scene());
    const QList<ChildItem *> afterCut = blocksOf(ClipboardActions::paste(d.scene(), d.stack()));
    QCOMPARE(afterCut.first()->blockNo(), number);
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));

    // Undo runs backwards: the paste gives the number up before the returning block claims it.
    // With the source back, the next paste needs another number.
    d.stack()->undo(); // the paste
    d.stack()->undo(); // the cut: the source is back
    QCOMPARE(a->scene(), d.scene());
    const QList<ChildItem *> afterUndo = blocksOf(ClipboardActions::paste(d.scene(), d.stack()));
    QVERIFY(afterUndo.first()->blockNo() != number);
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

void TestSceneClipboard::itemsOfAClosedDiagramAreSkipped()
{
    EditDiagram target;
    QSignalSpy events(GateClipBoard::instance(), &GateClipBoard::clipboardEvent);
    {
        // The inner scope destroys this diagram while its items are on the clipboard.
        EditDiagram closing(nullptr, QStringLiteral("closing.kvo"));
        ChildItem *a = closing.addBlock(Gate::And);
        ChildItem *b = closing.addBlock(Gate::And, QPointF(300, 100));
        closing.select({a, b});
        ClipboardActions::copySelection(closing.scene());
        QCOMPARE(GateClipBoard::instance()->items().size(), 2);
        QVERIFY(ClipboardActions::canPaste());
        // Copying has sent events of its own; they are cleared so that the count below covers the
        // closing alone.
        events.clear();
    }
    QVERIFY(GateClipBoard::instance()->items().isEmpty());
    QVERIFY(!ClipboardActions::canPaste());
    // The editors hear of it once, after the diagram went.
    QCOMPARE(events.count(), 0);
    // QTRY_COMPARE runs the event loop while it waits. The event arrives from there and not during
    // the destruction, when a listener would find the diagram half gone.
    QTRY_COMPARE(events.count(), 1);
    QVERIFY(ClipboardActions::paste(target.scene(), target.stack()).isEmpty());
    // A paste that gives nothing must not leave a step to undo.
    QCOMPARE(target.stack()->count(), 0);
}

// The scene made again from its model (as for a changed pack): the copied items are
// gone, the copy still pastes, linked.
void TestSceneClipboard::copyOutlivesItsItemsWhileTheDiagramIsOpen()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *b = d.addBlock(Gate::Or, QPointF(300, 0));
    d.link(a, 0, b, 1);
    d.select({a, b});
    ClipboardActions::copySelection(d.scene());
    // The stack goes first, as its commands refer to items that clearing the scene deletes.
    d.stack()->clear();
    d.scene()->clear();
    // items() lists items that still exist and is empty now, while canPaste() goes by the copy,
    // which holds without them.
    QVERIFY(GateClipBoard::instance()->items().isEmpty());
    QVERIFY(ClipboardActions::canPaste());
    const QList<ChildItem *> pasted = blocksOf(ClipboardActions::paste(d.scene(), d.stack()));
    QCOMPARE(pasted.size(), 2);
    ChildItem *aCopy = pasted.at(0)->blockType() == Gate::And ? pasted.at(0) : pasted.at(1);
    ChildItem *bCopy = pasted.at(0) == aCopy ? pasted.at(1) : pasted.at(0);
    QCOMPARE(bCopy->getInput(1), quint16(aCopy->blockNo()));
}

void TestSceneClipboard::nothingInARun()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And);
    d.select({a});
    // Copied before the run starts, so the empty paste comes from the run state and not from an
    // empty clipboard.
    ClipboardActions::copySelection(d.scene());
    d.scene()->setRunState(RunState::Simulation);
    QVERIFY(ClipboardActions::paste(d.scene(), d.stack()).isEmpty());
    ClipboardActions::cutSelection(d.scene(), d.stack());
    QCOMPARE(a->scene(), d.scene());
}

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found.
QTEST_MAIN(TestSceneClipboard)
#include "tst_scene_clipboard.moc"
