// Every change to a diagram is an undo command that keeps scene, model and block
// numbering in step.

#include "editfixture.h"

#include "records/fblock.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QDir>
#include <QTemporaryDir>

// Exercises the undo commands of the diagram editor by pushing them on an undo stack, undoing and
// redoing them, and then comparing the scene, the data model, the number registry and the project
// tree. Most tests build their own diagram through the fixture's helpers, which push a command and
// hand back its item, so stack indexes count those helper calls too. The inconsistencies() helper
// serves as a broad cross-check after the targeted ones. Dialog handling is state shared between
// tests, so it is set before each test function or data row and reset afterwards.
class TestSceneUndo : public QObject
{
    Q_OBJECT

private slots:
    // Adding a group opens a dialog, so an accepting handler has to be in place before a test
    // calls d.group(); otherwise there would be nobody to answer it.
    void init() { acceptGroupDialogs(); }
    // Runs even when a test has failed and returned early, so a handler installed inside a test,
    // such as the cancelling one, cannot reach the next test.
    void cleanup()
    {
        UserPrompt::setDialogHandler(nullptr);
        UserPrompt::stopRecording();
        UserPrompt::clearRecorded();
    }
    void newBlockIsNamedByItsLocalNumber();
    void undoRedoKeepsTheNumbers();
    void pastedBlockNumbers();
    void pastedBlockKeepsItsParameterSlots_data();
    void pastedBlockKeepsItsParameterSlots();
    void deleteAndUndoRestoreLinksAndLabels();
    void deleteAndUndoAPack();
    void packNamesFollowTheirLocalNumbers();
    void notesOutOfTheModelAreFreedWithTheDiagram();
    void itemsOutOfTheSceneGoWithTheirCommand_data();
    void itemsOutOfTheSceneGoWithTheirCommand();
    void undoAndRedoMarkTheDiagram();
    void everyStepIsNamed();
    void markFollowsTheSavedState();
    void deletedSelectionKeepsItsConnector();
    void connectorPair();
    void moveCommand();
    void cancelledGroupIsNotAdded();
    void commandsOfAClosedDiagramDoNothing();
    void numbersTakenMeanwhileAreReplaced_data();
    void numbersTakenMeanwhileAreReplaced();
    void scriptedEditStaysConsistent();
};

// Local numbers count from 0 within a block type: three AND gates take 0, 1 and 2, so the fourth
// gets 3 and the name AND3. The stack index matches, since each addBlock pushes one command and
// the fourth is command(3).
void TestSceneUndo::newBlockIsNamedByItsLocalNumber()
{
    EditDiagram d;
    for (int i = 0; i < 3; ++i)
        d.addBlock(Gate::And, QPointF(100, 100 * i));
    ChildItem *fourth = d.addBlock(Gate::And, QPointF(300, 100));
    QCOMPARE(fourth->localBlockNo(), 3);
    QCOMPARE(fourth->customBlockName(), QStringLiteral("AND3"));
    QCOMPARE(fourth->lineDescription(), QStringLiteral("#AND3"));
    QCOMPARE(d.stack()->command(3)->text(), QStringLiteral(" ,Add Block"));
    QCOMPARE(fourth->pos(), QPointF(300, 100));
    QVERIFY(d.data->blocks.contains(fourth->loadData()));
}

// The item pointer stays usable after the undo because the command keeps the item while it is out
// of the scene. Redo puts the same object back, which is why its numbers can be compared directly.
void TestSceneUndo::undoRedoKeepsTheNumbers()
{
    EditDiagram d;
    d.addBlock(Gate::And);
    ChildItem *second = d.addBlock(Gate::And, QPointF(200, 100));
    const int number = second->blockNo();
    const int local = second->localBlockNo();
    d.stack()->undo();
    QVERIFY(!second->scene());
    QVERIFY(!d.data->blocks.contains(second->loadData()));
    // checkBlockNo() answers whether a number is in use, so false here means the undo gave the
    // number back to the registry.
    QVERIFY(!d.numbers()->checkBlockNo(number));
    QVERIFY(inconsistencies(d).isEmpty());
    d.stack()->redo();
    QCOMPARE(second->blockNo(), number);
    QCOMPARE(second->localBlockNo(), local);
    QCOMPARE(second->scene(), d.scene());
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

// Whether a pasted block gets new numbers depends on whether its source still holds the old ones.
// The first paste happens beside a live source and must differ; the second follows a delete and
// may take the numbers over.
void TestSceneUndo::pastedBlockNumbers()
{
    EditDiagram d;
    ChildItem *source = d.addBlock(Gate::WordRegister);
    // A recognisable value in the block's own data shows that the paste copies the parameters and
    // not just the block type.
    FBlockField::writeU16(source->fblock(), 12, 777);
    auto *copy = new AddCommand(source, d.scene());
    d.stack()->push(copy);
    QVERIFY(copy->item()->blockNo() != source->blockNo());
    QCOMPARE(FBlockField::readU16(copy->item()->fblock(), 12), quint16(777));

    // Cut: the source leaves, so its copy keeps its numbers.
    const int number = source->blockNo();
    const int local = source->localBlockNo();
    // The delete command releases the numbers but keeps the source object alive, so it can still
    // be passed to the next AddCommand as the pattern to copy.
    d.stack()->push(new DeleteCommand(source, d.scene()));
    auto *afterCut = new AddCommand(source, d.scene());
    d.stack()->push(afterCut);
    QCOMPARE(afterCut->item()->blockNo(), number);
    QCOMPARE(afterCut->item()->localBlockNo(), local);
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

// Qt Test calls the function of the same name once per row. The output column tells whether the
// slot is read through the output or the input accessors.
void TestSceneUndo::pastedBlockKeepsItsParameterSlots_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("output");
    QTest::addColumn<int>("slot");
    QTest::newRow("custom gate truth table") << int(Gate::CustomGate) << true << 1;
    QTest::newRow("SMS receiver string reference") << int(Gate::SmsReceiver) << false << 3;
    QTest::newRow("string block math type") << int(Gate::StringManipulation) << false << 3;
}

// Some input and output slots hold settings instead of wiring. A paste has to clear the wired
// inputs, as the copy has no links, yet leave the setting slots alone; clearing them all would
// lose the block's configuration.
void TestSceneUndo::pastedBlockKeepsItsParameterSlots()
{
    QFETCH(int, type);
    QFETCH(bool, output);
    QFETCH(int, slot);
    EditDiagram d;
    ChildItem *source = d.addBlock(type);
    ChildItem *feeder = d.addBlock(Gate::WordRegister, QPointF(0, 300));
    if (output)
        source->loadData()->setOutput(slot, 0x8001);
    else
        source->loadData()->setInput(slot, 2);
    // Input 0 gets a real link, so that the copy shows both behaviours at once: this slot must be
    // reset while the parameter slot survives.
    d.link(feeder, 0, source, 0);
    QVERIFY(source->getInput(0) != 0xFFFF);

    auto *copy = new AddCommand(source, d.scene());
    d.stack()->push(copy);
    BlockLoadData_t *record = copy->item()->loadData();
    // 0xFFFF marks an input that nothing feeds. Keeping the source's value would make the copy
    // read the feeder without a link in the scene or the model.
    QCOMPARE(record->getInput(0), quint16(0xFFFF));
    QCOMPARE(output ? record->getOutput(slot) : record->getInput(slot), quint16(output ? 0x8001 : 2));
}

// Deleting a block also touches what hangs on it: the wire leaves scene and model, the fed input
// is reset, and the label loses its block. The undo has to bring back all of these, not just the
// block.
void TestSceneUndo::deleteAndUndoRestoreLinksAndLabels()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *b = d.addBlock(Gate::Or, QPointF(300, 0));
    Arrow *wire = d.link(a, 0, b, 1);
    LineLabelWidget *tag = d.label(a, QPointF(0, 300));
    QVERIFY(tag->isBound());
    // An input stores the number of the block that feeds it, so it has to be reset when that block
    // goes, or it would point at a number which another block can take later.
    QCOMPARE(b->getInput(1), quint16(a->blockNo()));

    d.stack()->push(new DeleteCommand(a, d.scene()));
    QVERIFY(!a->scene());
    QVERIFY(!wire->scene());
    QCOMPARE(b->getInput(1), quint16(0xFFFF));
    QVERIFY(!d.data->arrows.contains(wire->loadData()));
    QVERIFY(!tag->isBound());
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));

    d.stack()->undo();
    QCOMPARE(a->scene(), d.scene());
    QCOMPARE(wire->scene(), d.scene());
    QCOMPARE(b->getInput(1), quint16(a->blockNo()));
    QVERIFY(d.data->arrows.contains(wire->loadData()));
    QVERIFY(tag->isBound());
    // The label must point at the same record as before, not at an equal copy, since records are
    // compared by address.
    QCOMPARE(tag->referencedBlock(), a->loadData());
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

// A pack has one more place to keep in step than a plain block: besides scene and model records,
// its own model is registered in the project tree under a name, and delete and undo must remove
// and restore that entry.
void TestSceneUndo::deleteAndUndoAPack()
{
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    EditDiagram d;
    ChildItem *feeder = d.addBlock(Gate::And, QPointF(0, 0));
    auto *add = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(300, 0), d.scene(), false);
    QVERIFY(add->isValid());
    d.stack()->push(add);
    BlockPackBlock *pack = add->item();
    // The pack lands ten units to the right of and below the requested point, so 300,0 becomes
    // 310,10.
    QCOMPARE(pack->pos(), QPointF(310, 10));
    QVERIFY(d.data->blockPacks.contains(pack->loadData()));
    // key() is the reverse lookup from a pack's model to the name it is filed under. An
    // unregistered model gives a null string, which is what the check after the delete relies on.
    QVERIFY(d.tree()->getData()->key(pack->packData()).size() > 0);
    Arrow *wire = d.link(feeder, 0, pack, 0);

    d.stack()->push(new DeleteCommand(pack, d.scene()));
    QVERIFY(!pack->scene());
    QVERIFY(!wire->scene());
    QVERIFY(!d.data->blockPacks.contains(pack->loadData()));
    QVERIFY(!d.data->arrows.contains(wire->loadData()));
    QVERIFY(d.tree()->getData()->key(pack->packData()).isNull());

    d.stack()->undo();
    QCOMPARE(pack->scene(), d.scene());
    QCOMPARE(wire->scene(), d.scene());
    QVERIFY(d.data->blockPacks.contains(pack->loadData()));
    QVERIFY(d.data->arrows.contains(wire->loadData()));
    QVERIFY(!d.tree()->getData()->key(pack->packData()).isNull());
}

// Places two packs from one library file and follows their names through undo, redo and a save and
// load. The instance name is the file's base name plus the local number, so the two become valve0
// and valve1.
void TestSceneUndo::packNamesFollowTheirLocalNumbers()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lib")));
    // Packs are looked up by bare file name, so the project's library folder has to point at the
    // temporary directory before the first one is placed.
    ProgramSettings::instance()->setCurrentProjectLibDir(dir.path() + QStringLiteral("/lib"));
    QVERIFY(writePack(dir.path() + QStringLiteral("/lib/valve.skvo")));
    EditDiagram d;
    const auto place = [&d](const QPointF &at) {
        auto *add = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), at, d.scene(), false);
        d.stack()->push(add);
        return add->item();
    };
    BlockPackBlock *first = place(QPointF(300, 0));
    BlockPackBlock *second = place(QPointF(300, 200));
    // The type is read from a placed pack because the registry keeps its local numbers per block
    // type, and the checks below ask for that list.
    const int type = first->blockType();
    // Named after the pack and the local number it keeps; one local number each, and
    // the project holds each pack's model under that name.
    const auto check = [&](EditDiagram &diagram, const QStringList &names) {
        // A failing QCOMPARE in this lambda returns from the lambda only. The failure is recorded,
        // but the test function carries on with its next step.
        QStringList shown;
        for (BlockPackBlock *pack : diagram.itemsOfType<BlockPackBlock>(ItemType::PackBlock)) {
            shown << pack->customBlockName();
            QCOMPARE(pack->customBlockName(), QStringLiteral("valve%1").arg(pack->localBlockNo()));
            QCOMPARE(diagram.tree()->getData(pack->customBlockName()), pack->packData());
        }
        // Sorting makes the comparison independent of the order in which the scene returns its
        // items.
        shown.sort();
        QCOMPARE(shown, names);
        // The number list must shrink with an undo: after one of two packs is undone it holds one
        // entry. A leftover entry would make the next pack skip a number.
        QCOMPARE(diagram.numbers()->listForBlockType(type)->size(), names.size());
    };
    check(d, {"valve0", "valve1"});
    d.stack()->undo();
    QVERIFY(!second->scene());
    check(d, {"valve0"});
    d.stack()->redo();
    check(d, {"valve0", "valve1"});

    // Saved and opened again: the same names, and no new local numbers.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), d.data, &buffer));
    EditDiagram reopened(KvoFileProcessor::loadFileData(bytes));
    // Building the scene from loaded data must adopt the numbers stored in the records. Allocating
    // again would rename the packs or leave extra entries in the list checked next.
    ItemCreator::buildScene(reopened.data, reopened.scene(), reopened.stack());
    check(reopened, {"valve0", "valve1"});
}

// Every command the editor pushes names its step, so Edit > Undo and Redo say what they
// take back; a paste is one step of its own name.
void TestSceneUndo::everyStepIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *b = d.addBlock(Gate::Or, QPointF(300, 0));
    Arrow *ab = d.link(a, 0, b, 0);
    d.label(a, QPointF(0, 300));
    d.note(QPointF(300, 300), QStringLiteral("note"));
    d.group(QRectF(600, 300, 200, 100));
    d.stack()->push(new AddContactCoilCommand(QPointF(0, 600), ContactCoilWidget::Contact, d.scene(), false, false));
    d.stack()->push(new AddContactCoilCommand(QPointF(300, 600), ContactCoilWidget::Coil, d.scene(), false, false));
    auto *pack = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(600, 0), d.scene(), false);
    QVERIFY(pack->isValid());
    d.stack()->push(pack);
    d.stack()->push(new AddLibIoConnectorCommand(QPointF(0, 900), d.scene(), false));
    // The item is moved first and the command built afterwards with the old position; MoveCommand
    // takes the position the item has by then as the new one.
    const QPointF from = b->pos();
    b->setPos(from + QPointF(0, 100));
    d.stack()->push(new MoveCommand({b}, {from}));
    d.select({a, b, ab});
    ClipboardActions::copySelection(d.scene());
    // The paste pushes a single parent command with children, so it adds one entry to the stack
    // however many items it brings in.
    QVERIFY(!ClipboardActions::paste(d.scene(), d.stack()).isEmpty());
    d.select({a});
    // Built from the scene alone, DeleteCommand takes the current selection, so the select() call
    // has to come first.
    d.stack()->push(new DeleteCommand(d.scene()));

    QStringList texts;
    for (int i = 0; i < d.stack()->count(); ++i)
        texts.append(d.stack()->text(i));
    // The texts are listed in push order, so the paste is at index 11 of the 13 steps, the index
    // used below to look at its children.
    QCOMPARE(texts, (QStringList{" ,Add Block", " ,Add Block", " ,Add Line", " ,Add Line Label", " ,Add Note",
                                 " ,Add Block Group", " ,Add Contact", " ,Add Coil", " ,Add BlockPack", " ,Add",
                                 " ,Move", " ,Paste", " ,Delete"}));
    // The paste holds its two blocks, their link and, last, the step that shows them.
    QCOMPARE(d.stack()->command(11)->childCount(), 4);
    QCOMPARE(d.stack()->command(11)->child(2)->text(), QStringLiteral(" ,Add Line"));
}

// A diagram is modified while its stack is away from the state last saved, and after a
// change that no command takes back until the next save.
void TestSceneUndo::markFollowsTheSavedState()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    d.stack()->setClean(); // as a save leaves it
    QVERIFY(!d.document.isModified());
    QSignalSpy changed(&d.document, &Core::IDocument::changed);
    ChildItem *b = d.addBlock(Gate::Or, QPointF(300, 0));
    QVERIFY(d.document.isModified());
    QVERIFY(!changed.isEmpty());
    // Undoing brings the stack back to the index marked clean, so the diagram counts as unmodified
    // although there is something to redo.
    d.stack()->undo();
    QVERIFY(!d.document.isModified());
    // A delete's undo puts a line label back on its block: still the command's change.
    d.label(a, QPointF(0, 300));
    // The clean mark is at index 1, with only the first block added. Label and delete take the
    // stack to 3, and the two undos below bring it back to 1.
    d.select({a});
    d.stack()->push(new DeleteCommand(d.scene()));
    d.stack()->undo();
    d.stack()->undo();
    QVERIFY(!d.document.isModified());
    d.stack()->redo();
    QVERIFY(d.document.isModified());
    d.stack()->undo();
    changed.clear();
    // A change outside the stack stays until a save.
    emit d.scene()->modified();
    QVERIFY(d.document.isModified());
    QCOMPARE(changed.count(), 1);
    // One redo and one undo pass through the clean index again. That must not clear the mark,
    // because the outside change is not on the stack and cannot be taken back by it.
    d.stack()->redo();
    d.stack()->undo();
    QVERIFY(d.document.isModified());
    // The block went with its command when the label was pushed over the undone insertion, so the
    // pointer must not be followed from there on.
    Q_UNUSED(b)
}

// Library connectors are left out when a selection is deleted. With one connector and one block
// selected, only the block goes, and both connectors of the pair stay in the model.
void TestSceneUndo::deletedSelectionKeepsItsConnector()
{
    EditDiagram d;
    auto *pair = new AddLibIoConnectorCommand(QPointF(0, 0), d.scene(), false);
    d.stack()->push(pair);
    ChildItem *block = d.addBlock(Gate::And, QPointF(200, 0));
    d.select({pair->connector(0), block});
    d.stack()->push(new DeleteCommand(d.scene()));
    QCOMPARE(pair->connector(0)->scene(), d.scene());
    QVERIFY(!block->scene());
    QCOMPARE(d.data->libConnectors.size(), 2);
}

// One command owns both connectors, so a single undo removes the pair. The point 42,57 ends up at
// 50,60, and the second connector sits 500 units to the right on the same line, at 550,60.
void TestSceneUndo::connectorPair()
{
    EditDiagram d;
    auto *pair = new AddLibIoConnectorCommand(QPointF(42, 57), d.scene(), false);
    d.stack()->push(pair);
    QCOMPARE(pair->connector(0)->pos(), QPointF(50, 60));
    QCOMPARE(pair->connector(1)->pos(), QPointF(550, 60));
    QCOMPARE(pair->text(), QStringLiteral(" ,Add"));
    d.stack()->undo();
    QVERIFY(!pair->connector(0)->scene());
    QVERIFY(d.data->libConnectors.isEmpty());
}

// The items are moved by hand before the command is built, as after a drag. The command gets the
// old positions as a list parallel to the items, so undo and redo switch between the two sets.
void TestSceneUndo::moveCommand()
{
    EditDiagram d;
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *b = d.addBlock(Gate::And, QPointF(100, 0));
    a->setPos(50, 50);
    b->setPos(150, 50);
    auto *move = new MoveCommand({a, b}, {QPointF(0, 0), QPointF(100, 0)});
    // QUndoStack offers a new command to the previous one for merging when both have the same id
    // other than -1, so changing this value changes which moves may be merged.
    QCOMPARE(move->id(), 1234);
    d.stack()->push(move);
    d.stack()->undo();
    QCOMPARE(a->pos(), QPointF(0, 0));
    QCOMPARE(b->pos(), QPointF(100, 0));
    d.stack()->redo();
    QCOMPARE(b->pos(), QPointF(150, 50));

    // Fewer old positions than items: nothing moves either way.
    auto *uneven = new MoveCommand({a, b}, {QPointF(0, 0)});
    // Both moves share an id, yet this one has to stay a step of its own. Had it been merged into
    // the first, the undo would put the first block at 0,0 instead of leaving it at 50,50, and the
    // new command would be gone before its text is read.
    d.stack()->push(uneven);
    d.stack()->undo();
    QCOMPARE(a->pos(), QPointF(50, 50));
    QCOMPARE(uneven->text(), QStringLiteral(" ,Move"));
}

// Cancelling the dialog leaves a command object that holds no group. It is built here without a
// stack so that its state and its redo() can be examined directly.
void TestSceneUndo::cancelledGroupIsNotAdded()
{
    EditDiagram d;
    // Clicking the real button sends the dialog through its own cancel path; the returned code is
    // what the prompt's caller sees as the result.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        return int(QDialog::Rejected);
    });
    AddBGroupRectCommand command(0, 0, 300, 200, d.scene(), false);
    QVERIFY(!command.isAccepted());
    // Objects released with deleteLater() are destroyed only when such events are delivered. No
    // event loop runs here, so they are flushed by hand before the group pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!command.group());
    command.redo(); // what a pushed command would do: nothing, and no crash
    QVERIFY(d.data->groupRects.isEmpty());
}

// A note whose record left the model (deleted, or its insertion undone) frees it when
// the diagram closes; the leak shows only under the address sanitizer's leak check.
void TestSceneUndo::notesOutOfTheModelAreFreedWithTheDiagram()
{
    EditDiagram d;
    TextItem *kept = d.note(QPointF(0, 0), QStringLiteral("kept"));
    TextItem *undone = d.note(QPointF(0, 300), QStringLiteral("undone"));
    d.stack()->undo();
    QVERIFY(!undone->scene());
    QVERIFY(!d.data->textItems.contains(undone->loadData()));

    // This push also drops the undone insertion of the second note along with what it held, so
    // that note's pointer is not used past this line.
    d.stack()->push(new DeleteCommand(kept, d.scene()));
    QVERIFY(!d.data->textItems.contains(kept->loadData()));
    d.stack()->undo();
    QVERIFY(d.data->textItems.contains(kept->loadData()));
    // The test ends with the note deleted, so the diagram closes while the note's record is
    // outside the model and only the command side can still account for it.
    d.stack()->redo();
    QVERIFY(d.data->textItems.isEmpty());
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
}

namespace {
// Selects the scenario in the switch below. The values travel as int because the data column is
// declared with that type.
enum Taken { UndoneBlock, UndoneContact, UndonePack, UndoneLink, UndoneLabel, UndoneNote, UndoneGroup,
             UndoneConnectors, DeletedBlock, DroppedByANewEdit, LinkNotMade, CutItems };

// The test tracks items as QObject, but scene() belongs to QGraphicsItem, an unrelated base class.
// Only a dynamic_cast can cross between the two, and it gives null for an object that is not a
// graphics item.
QGraphicsItem *graphicsItem(QObject *object)
{
    return dynamic_cast<QGraphicsItem *>(object);
}
} // namespace

void TestSceneUndo::itemsOutOfTheSceneGoWithTheirCommand_data()
{
    QTest::addColumn<int>("taken");
    QTest::newRow("undone block") << int(UndoneBlock);
    QTest::newRow("undone contact") << int(UndoneContact);
    QTest::newRow("undone pack") << int(UndonePack);
    QTest::newRow("undone link") << int(UndoneLink);
    QTest::newRow("undone line label") << int(UndoneLabel);
    QTest::newRow("undone note") << int(UndoneNote);
    QTest::newRow("undone group") << int(UndoneGroup);
    QTest::newRow("undone connector pair") << int(UndoneConnectors);
    QTest::newRow("deleted block with its link") << int(DeletedBlock);
    QTest::newRow("undone insert dropped by a new edit") << int(DroppedByANewEdit);
    QTest::newRow("link that could not be made") << int(LinkNotMade);
    QTest::newRow("cut items on the clipboard") << int(CutItems);
}

// What a command holds out of the scene is freed with the command (the stack cleared,
// or an undone command pushed past); what is in the scene stays.
void TestSceneUndo::itemsOutOfTheSceneGoWithTheirCommand()
{
    QFETCH(int, taken);
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));

    EditDiagram d;
    ChildItem *kept = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *other = d.addBlock(Gate::Or, QPointF(300, 0));
    // A QPointer turns null when its object is destroyed, so the lists can tell a freed item from
    // one that is merely out of the scene.
    QList<QPointer<QObject>> out; // to be freed
    QList<QPointer<QObject>> in{kept}; // to stay
    switch (taken) {
    case UndoneBlock:
        out << d.addBlock(Gate::And, QPointF(0, 300));
        d.stack()->undo();
        break;
    case UndoneContact: {
        auto *command = new AddContactCoilCommand(QPointF(0, 300), ContactCoilWidget::Contact, d.scene(), false, false);
        d.stack()->push(command);
        out << command->item();
        d.stack()->undo();
        break;
    }
    case UndonePack: {
        auto *command = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(0, 300), d.scene(), false);
        QVERIFY(command->isValid());
        d.stack()->push(command);
        out << command->item();
        d.stack()->undo();
        break;
    }
    case UndoneLink:
        out << d.link(kept, 0, other, 0);
        d.stack()->undo();
        break;
    case UndoneLabel:
        out << d.label(kept, QPointF(0, 300));
        d.stack()->undo();
        break;
    case UndoneNote:
        out << d.note(QPointF(0, 300), QStringLiteral("gone"));
        d.stack()->undo();
        break;
    case UndoneGroup:
        out << d.group(QRectF(0, 300, 200, 100));
        d.stack()->undo();
        break;
    case UndoneConnectors: {
        auto *pair = new AddLibIoConnectorCommand(QPointF(0, 300), d.scene(), false);
        d.stack()->push(pair);
        out << pair->connector(0) << pair->connector(1);
        d.stack()->undo();
        break;
    }
    case DeletedBlock: {
        Arrow *link = d.link(kept, 0, other, 0);
        // The label of a deleted block only loses its binding. It stays in the scene and therefore
        // belongs to the items that must survive, while the block and its link go with the
        // command.
        LineLabelWidget *label = d.label(other, QPointF(300, 300));
        in << label;
        d.stack()->push(new DeleteCommand(other, d.scene()));
        out << other << link;
        break;
    }
    // Pushing after an undo makes the stack destroy the undone command at once, so the item must
    // be gone here already, before the stack is cleared.
    case DroppedByANewEdit:
        out << d.addBlock(Gate::And, QPointF(0, 300));
        d.stack()->undo();
        in << d.addBlock(Gate::Or, QPointF(0, 300));
        QVERIFY(out.first().isNull());
        break;
    case LinkNotMade: {
        in << d.link(kept, 0, other, 0);
        // The input is fed already: the editor takes the new link back and drops it.
        auto command = std::make_unique<AddLineCommand>(other->outputPort(0), other->inputPort(0), d.scene());
        QCOMPARE(command->arrow()->status(), int(Arrow::InputFed));
        out << command->arrow();
        // The command was never pushed, so its undo is called directly and the reset then destroys
        // it. The refused link must go with it, leaving the earlier link in place.
        command->undo();
        command.reset();
        QVERIFY(out.first().isNull());
        break;
    }
    case CutItems: {
        // Only the block is selected, but its link leaves the scene with it. The clipboard counts
        // just the block, while both objects must be freed with the command.
        out << d.link(kept, 0, other, 0) << other;
        d.select({other});
        ClipboardActions::cutSelection(d.scene(), d.stack());
        QCOMPARE(GateClipBoard::instance()->items().size(), 1);
        break;
    }
    }
    // Rows that dropped their command early have null pointers by now; for the others the item
    // must still be alive but out of the scene.
    for (const QPointer<QObject> &item : qAsConst(out))
        QVERIFY(!item || !graphicsItem(item)->scene());
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));

    // Clearing destroys the commands that added the surviving items too, so a command may free
    // only what it holds out of the scene at that moment.
    d.stack()->clear();
    for (const QPointer<QObject> &item : qAsConst(out))
        QVERIFY(item.isNull());
    for (const QPointer<QObject> &item : qAsConst(in)) {
        QVERIFY(item);
        QCOMPARE(graphicsItem(item)->scene(), d.scene());
    }
    QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
    // A clipboard whose cut items went pastes the copy it kept of them, never the items.
    if (taken == CutItems) {
        QVERIFY(GateClipBoard::instance()->items().isEmpty());
        QVERIFY(ClipboardActions::canPaste());
        const QList<QGraphicsItem *> pasted = ClipboardActions::paste(d.scene(), d.stack());
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.first()->scene(), d.scene());
        QVERIFY2(inconsistencies(d).isEmpty(), qPrintable(inconsistencies(d).join('\n')));
    }
}

// Every undo and redo of a change marks the diagram; making the change does not (its
// caller reports it), nor does taking back a link that was never made.
void TestSceneUndo::undoAndRedoMarkTheDiagram()
{
    EditDiagram d;
    QSignalSpy marks(d.scene(), &EditorScene::modified);
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *b = d.addBlock(Gate::Or, QPointF(300, 0));
    d.link(a, 0, b, 0);
    d.note(QPointF(0, 300), QStringLiteral("note"));
    d.select({b});
    d.stack()->push(new DeleteCommand(d.scene()));
    QCOMPARE(marks.count(), 0);
    const int steps = d.stack()->count();
    // The step counts down with the stack, and the command just undone has index step - 1. With
    // five steps, the first round undoes index 4, the delete, and names it if no mark arrives.
    for (int step = steps; step > 0; --step) {
        marks.clear();
        d.stack()->undo();
        QVERIFY2(marks.count() > 0, qPrintable(d.stack()->text(step - 1)));
    }
    for (int step = 0; step < steps; ++step) {
        marks.clear();
        d.stack()->redo();
        QVERIFY2(marks.count() > 0, qPrintable(d.stack()->text(step)));
    }
    marks.clear();
    // The link could be made, as its status is Ready, but the command is neither pushed nor
    // redone. Its undo therefore has nothing to take back and must not mark the diagram.
    AddLineCommand notMade(b->outputPort(0), a->inputPort(0), d.scene());
    QCOMPARE(notMade.arrow()->status(), int(Arrow::Ready));
    notMade.undo();
    QCOMPARE(marks.count(), 0);
}

// The stack is declared outside the block, so it outlives the diagram and its scene. The command
// then has to notice that its scene is gone; the test passes if undo, redo and the final
// destruction run without touching it.
void TestSceneUndo::commandsOfAClosedDiagramDoNothing()
{
    QUndoStack shared;
    {
        EditDiagram d;
        auto *command = new AddCommand(Gate::And, QPointF(0, 0), d.scene(), false);
        shared.push(command);
        QCOMPARE(command->item()->scene(), d.scene());
    }
    shared.undo();
    shared.redo();
}

// Insert, link, label, group, note, move, cut, paste, delete, undo all, redo all:
// after every step scene, model and numbering agree.
void TestSceneUndo::scriptedEditStaysConsistent()
{
    EditDiagram d;
    // Problems are collected with the name of the step and reported at the end, so a run goes on
    // after the first one and shows where it began and how it spread.
    QStringList failures;
    const auto check = [&](const QString &step) {
        for (const QString &problem : inconsistencies(d))
            failures << step + QStringLiteral(": ") + problem;
    };
    ChildItem *a = d.addBlock(Gate::And, QPointF(0, 0));
    check("insert a");
    ChildItem *b = d.addBlock(Gate::Or, QPointF(300, 0));
    check("insert b");
    ChildItem *r = d.addBlock(Gate::WordRegister, QPointF(0, 300));
    check("insert r");
    d.link(a, 0, b, 0);
    check("link");
    d.label(b, QPointF(600, 0));
    check("label");
    d.group(QRectF(-50, -50, 500, 200));
    check("group");
    d.note(QPointF(0, 600), QStringLiteral("check the pump"));
    check("note");
    const QPointF old = a->pos();
    a->setPos(old + QPointF(10, 0));
    d.stack()->push(new MoveCommand({a}, {old}));
    check("move");
    d.select({a, b});
    ClipboardActions::cutSelection(d.scene(), d.stack());
    check("cut");
    ClipboardActions::paste(d.scene(), d.stack());
    check("paste");
    d.select({r});
    d.stack()->push(new DeleteCommand(d.scene()));
    check("delete");
    const int steps = d.stack()->count();
    // The index in the label is the one reached after the undo, so a problem can be matched to the
    // command just taken back.
    while (d.stack()->canUndo()) {
        d.stack()->undo();
        check(QStringLiteral("undo to %1").arg(d.stack()->index()));
    }
    QVERIFY(d.data->blocks.isEmpty());
    while (d.stack()->canRedo()) {
        d.stack()->redo();
        check(QStringLiteral("redo to %1").arg(d.stack()->index()));
    }
    // Redoing has to end at the index where undoing began; a smaller one would mean that commands
    // were lost on the way.
    QCOMPARE(d.stack()->index(), steps);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

void TestSceneUndo::numbersTakenMeanwhileAreReplaced_data()
{
    QTest::addColumn<bool>("pack");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted block, undone") << false << true;
    QTest::newRow("deleted pack, undone") << true << true;
    QTest::newRow("added block, undone and redone") << false << false;
    QTest::newRow("added pack, undone and redone") << true << false;
}

// A block put back by an undo or a redo whose number, local number or pack instance
// name another diagram of the project took meanwhile (its own undo stack) gets new
// ones as a paste does; its links follow and the editor says so.
void TestSceneUndo::numbersTakenMeanwhileAreReplaced()
{
    QFETCH(bool, pack);
    QFETCH(bool, deleted);
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    EditDiagram d;
    ChildItem *feeder = d.addBlock(Gate::And, QPointF(0, 0));
    // The stack is a parameter so that the same insertion can be made on the diagram's own stack
    // or on a second one. Both use one scene and thus one number registry, which is what lets them
    // compete for numbers.
    const auto place = [&d](QUndoStack *stack) -> BaseItem * {
        auto *add = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(300, 0), d.scene(), false);
        stack->push(add);
        return add->item();
    };
    BaseItem *item = pack ? place(d.stack()) : d.addBlock(Gate::Or, QPointF(300, 0));
    ChildItem *fed = d.addBlock(Gate::Or, QPointF(600, 0));
    Arrow *in = d.link(feeder, 0, item, 0);
    Arrow *out = d.link(item, 0, fed, 0);
    const int number = item->blockNo();
    const int local = item->localBlockNo();
    const QString name = item->customBlockName();

    // Five commands are on the stack here: feeder, item, fed gate and two links. Undoing four
    // leaves only the feeder, and the redo loop below runs back up to five, not counting a delete.
    const int commands = d.stack()->count();
    if (deleted)
        d.stack()->push(new DeleteCommand(item, d.scene()));
    else
        for (int i = 0; i < 4; ++i) // the links, the fed gate, the item
            d.stack()->undo();
    QVERIFY(!item->scene());

    // Another diagram's edit takes the freed numbers.
    QUndoStack second;
    BaseItem *taker = pack ? place(&second) : nullptr;
    if (!pack) {
        auto *add = new AddCommand(Gate::Or, QPointF(300, 300), d.scene(), false);
        second.push(add);
        taker = add->item();
    }
    // This is a precondition of the test: unless the newcomer really got the freed numbers, the
    // block could return with its old ones and nothing would be replaced.
    QCOMPARE(taker->blockNo(), number);
    QCOMPARE(taker->localBlockNo(), local);

    if (deleted)
        d.stack()->undo();
    else
        while (d.stack()->index() < commands)
            d.stack()->redo();
    QCOMPARE(item->scene(), d.scene());
    QVERIFY(item->blockNo() != number);
    QVERIFY(item->localBlockNo() != local);
    // Having different numbers is not enough; the registry must also list the new ones as used, or
    // a later block could be given them as well.
    QVERIFY(d.numbers()->checkBlockNo(item->blockNo()));
    QVERIFY(d.numbers()->listForBlockType(item->blockType())->contains(item->localBlockNo()));
    if (pack) {
        auto *packItem = static_cast<BlockPackBlock *>(item);
        QCOMPARE(item->customBlockName(), QStringLiteral("valve%1").arg(item->localBlockNo()));
        QCOMPARE(d.tree()->getData(item->customBlockName()), packItem->packData());
        // The old name must still lead to the newcomer's model. Restoring the pack under its
        // former name would have overwritten that entry.
        QCOMPARE(d.tree()->getData(name), static_cast<BlockPackBlock *>(taker)->packData());
    }

    // The links follow: the gate fed reads the new output, the records name the block.
    QCOMPARE(fed->getInput(0), quint16(out->startPort()->portValue()));
    // Both directions are checked, since the item is the end of one link and the start of the
    // other, and each record stores numbers for both ends.
    for (Arrow *link : {in, out}) {
        QCOMPARE(link->scene(), d.scene());
        QVERIFY(d.data->arrows.contains(link->loadData()));
        QCOMPARE(link->loadData()->startItemNo, link->startPort()->blockNo());
        QCOMPARE(link->loadData()->endItemNo, link->endPort()->blockNo());
    }
    // For a pack the link record names the pack itself in the sub-block field, next to the item
    // number taken from the port. For a plain block the item number alone identifies it.
    if (pack) {
        QCOMPARE(in->loadData()->endSubBlockNo, item->blockNo());
        QCOMPARE(out->loadData()->startSubBlockNo, item->blockNo());
    } else {
        QCOMPARE(in->loadData()->endItemNo, item->blockNo());
        QCOMPARE(out->loadData()->startItemNo, item->blockNo());
    }

    const QString said = d.shell.notices.join(QLatin1Char('\n'));
    // The space after the number keeps a short one from matching the start of a longer one:
    // "number 1 " is not found in "number 12 ".
    QVERIFY2(said.contains(QStringLiteral("number %1 ").arg(number)) && said.contains(QString::number(item->blockNo())),
             qPrintable(said));
    if (pack)
        QVERIFY2(said.contains(name) && said.contains(item->customBlockName()), qPrintable(said));
}

// Supplies main() and runs the private slots as tests. The class is declared in a source file, so
// the moc output has to be included below for its meta-object to be compiled.
QTEST_MAIN(TestSceneUndo)
#include "tst_scene_undo.moc"
