/*
 * Sends mouse, key and context menu events to an EditorScene and checks its edit modes, the
 * signals it emits and where its items end up. A test sets a mode or adds items, attaches a
 * QSignalSpy, sends events through the SceneInput helpers and then compares signals, positions and
 * mode. A new shell and document are set up before each test run and taken down after it, so a
 * test can't build on what an earlier one left behind. The _data() functions supply rows to the
 * test of the same name, which Qt Test runs once per row.
 */
#include "scenefixture.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>

using namespace SceneInput;

namespace {
// A selectable, movable item of another kind (a note, label or group stands in).
class OtherItem : public QGraphicsRectItem
{
public:
    // The rectangle spans 0 to 40 in item coordinates, so an item placed at (100, 100) is hit by
    // the press at (110, 110) in linkLineGoesOnRelease().
    explicit OtherItem(int kind)
        : QGraphicsRectItem(0, 0, 40, 40)
        , m_kind(kind)
    {
        // Without ItemIsSelectable, setSelected(true) has no effect, and the note in
        // moveRecordsEveryItem() would drop out of the selection.
        setFlags(ItemIsSelectable | ItemIsMovable);
    }
    // qgraphicsitem_cast compares this value with the Type of its target class, so the number
    // given to the constructor decides what the object passes for.
    int type() const override { return m_kind; }

private:
    int m_kind;
};
} // namespace

// Qt Test runs the private slots in the order they are declared, but treats init(), cleanup() and
// the slots ending in _data as helpers, not as tests.
class TestSceneEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void insertSignals_data();
    void insertSignals();
    void modeNames();
    void rightPressInsertsNothing();
    void releaseReturnsToMove_data();
    void releaseReturnsToMove();
    void emptyPressSelects();
    void snapToGrid();
    void moveRecordsEveryItem();
    void arrowKeys();
    void arrowKeysWhileEditingText();
    void blockGroupRelease();
    void linkLineGoesOnRelease();
    void backgroundMenuByRunState_data();
    void backgroundMenuByRunState();
    void findBlockItem_data();
    void findBlockItem();
    void updateOptions();
    void findBlockItemFollowsTheScene();

private:
    // Declared before m_document, because members are destroyed in reverse order and the document
    // was constructed with a pointer to this shell.
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    // Not owned here: init() fetches it from the new shell each time, and no test deletes it.
    EditorScene *m_scene = nullptr;
};

void TestSceneEditing::init()
{
    // The rule covers debug messages alone, so warnings of these categories still reach the test
    // output.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    // QSignalSpy stores signal arguments as QVariant, which needs these list types registered. The
    // tests on itemMoved read them back with value().
    qRegisterMetaType<QList<QGraphicsItem *>>();
    qRegisterMetaType<QList<QPointF>>();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    // A fixed rectangle stops QGraphicsScene from deriving its extent from the items.
    // updateOptions() later expects it to be replaced by the size in the project data.
    m_scene->setSceneRect(0, 0, 2000, 2000);
}

void TestSceneEditing::cleanup()
{
    // Deletes the items still in the scene while document and shell exist, which is why most tests
    // create items with new and don't delete them. The document then goes before the shell it
    // points to.
    m_scene->clear();
    m_document.reset();
    m_shell.reset();
}

// SIGNAL() turns a signature into a string, so signals with different arguments fit into one
// column. The compiler doesn't check that string: a mistyped signature shows up at run time as a
// spy that records nothing.
void TestSceneEditing::insertSignals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("0 item") << 0 << QByteArray(SIGNAL(itemInserted(int, QPointF)));
    QTest::newRow("2 text") << 2 << QByteArray(SIGNAL(textInserted(QPointF, QString)));
    QTest::newRow("5 label") << 5 << QByteArray(SIGNAL(lineLabelInserted(QPointF)));
    QTest::newRow("7 pack I/O") << 7 << QByteArray(SIGNAL(libIOBlocksInserted(QPointF)));
    QTest::newRow("8 subroutine") << 8 << QByteArray(SIGNAL(subRoutineBlockInserted(QPointF)));
    QTest::newRow("9 label of block") << 9 << QByteArray(SIGNAL(lineLabelInserted_Init(BaseItem *, QPointF)));
    QTest::newRow("10 contact") << 10 << QByteArray(SIGNAL(contactCoilInserted(QPointF, int)));
    // Modes 10 and 13 share one signal, so its int argument has to tell them apart.
    QTest::newRow("13 inverted coil") << 13 << QByteArray(SIGNAL(contactCoilInserted(QPointF, int)));
}

void TestSceneEditing::insertSignals()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, signal);
    m_scene->setMode(mode);
    // In mode 0 this value has to come back as the first argument of itemInserted.
    m_scene->setItemType(42);
    // The spy records what is emitted after its construction, so it must exist before the press.
    QSignalSpy spy(m_scene, signal.constData());
    // Neither coordinate is a multiple of 10. Snapped, the point would be (30, 40), so a snapped
    // position can't pass for the raw one.
    const QPointF at(33.3, 47.9);
    press(m_scene, at);
    // Also guards the first() calls below, which need a recorded signal: a failed QCOMPARE leaves
    // the function at once.
    QCOMPARE(spy.count(), 1);
    // The position is not snapped: the commands snap.
    for (const QVariant &argument : spy.first())
        if (argument.canConvert<QPointF>() && argument.type() == QVariant::PointF)
            QCOMPARE(argument.toPointF(), at);
    if (mode == 0)
        QCOMPARE(spy.first().first().toInt(), 42);
    if (mode >= 10)
        QCOMPARE(spy.first().at(1).toInt(), mode);
    if (mode == 2)
        QCOMPARE(spy.first().at(1).toString(), QString());
}

void TestSceneEditing::modeNames()
{
    QSignalSpy names(m_scene, &EditorScene::currentMode);
    // The position in the list is the mode number, so index 3 expects "Move Item" and index 4
    // expects "Secim".
    const QStringList expected{"Insert Item", "Insert Line", "Add Text", "Move Item", "Secim", "InsertLineLabel",
                               "InsertBlockGroup", "InsertLibIO", "InsertSubRoutineBlocks", "InsertLineLabel_Init",
                               "InsertContact", "InsertCoil", "InsertInvertedContact", "InsertInvertedCoil"};
    for (int mode = 0; mode < expected.size(); ++mode)
        m_scene->setMode(mode);
    QCOMPARE(names.count(), expected.size());
    for (int mode = 0; mode < expected.size(); ++mode)
        QCOMPARE(names.at(mode).first().toString(), expected.at(mode));
    // One past the last name: the scene stores the mode but emits no name, so the count stays at
    // 14.
    m_scene->setMode(14);
    QCOMPARE(names.count(), expected.size());
    QCOMPARE(m_scene->mode(), 14);
}

void TestSceneEditing::rightPressInsertsNothing()
{
    m_scene->setMode(0);
    QSignalSpy inserted(m_scene, &EditorScene::itemInserted);
    // Mode 0 inserts on a left press, as insertSignals() shows, so the button alone makes the
    // difference here.
    press(m_scene, QPointF(100, 100), Qt::RightButton);
    QCOMPARE(inserted.count(), 0);
}

void TestSceneEditing::releaseReturnsToMove_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("control");
    // The mode expected straight after the mouse button is released, while Control still counts as
    // held.
    QTest::addColumn<int>("after");
    QTest::newRow("insert") << 0 << false << 3;
    QTest::newRow("insert with Control") << 0 << true << 0;
    QTest::newRow("label") << 5 << false << 3;
    QTest::newRow("label with Control") << 5 << true << 5;
    // Text mode stays at 2 even without Control; the Control release that ends the test is what
    // takes it back to 3.
    QTest::newRow("text stays") << 2 << false << 2;
}

void TestSceneEditing::releaseReturnsToMove()
{
    QFETCH(int, mode);
    QFETCH(bool, control);
    QFETCH(int, after);
    m_scene->setMode(mode);
    const Qt::KeyboardModifiers modifiers = control ? Qt::ControlModifier : Qt::NoModifier;
    press(m_scene, QPointF(100, 100), Qt::LeftButton, modifiers);
    release(m_scene, QPointF(100, 100), Qt::LeftButton, modifiers);
    QCOMPARE(m_scene->mode(), after);
    // Letting go of Control returns to moving.
    key(m_scene, QEvent::KeyRelease, Qt::Key_Control);
    // Checked for rows without Control too: there the scene is already in mode 3 or, for text,
    // still in mode 2.
    QCOMPARE(m_scene->mode(), 3);
}

void TestSceneEditing::emptyPressSelects()
{
    QSignalSpy names(m_scene, &EditorScene::currentMode);
    // No item was added and no mode was set, so the press meets empty ground in the mode the scene
    // starts with.
    press(m_scene, QPointF(500, 500));
    QCOMPARE(m_scene->mode(), 4);
    QCOMPARE(names.last().first().toString(), QStringLiteral("Secim"));
    release(m_scene, QPointF(600, 600));
    QCOMPARE(m_scene->mode(), 3);
    QCOMPARE(names.last().first().toString(), QStringLiteral("Move Item"));
}

void TestSceneEditing::snapToGrid()
{
    // Coordinates are cut towards zero to a multiple of 10: 47.9 becomes 40, and -15 becomes -10,
    // where rounding down would give -20.
    QCOMPARE(m_scene->snapToGrid(QPointF(-15, 47.9)), QPointF(-10, 40));
    QCOMPARE(m_scene->snapToGrid(QPointF(99.99, -0.5)), QPointF(90, 0));
    // With the ladder language snapping is off, and the point from the first check comes back
    // unchanged.
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    QCOMPARE(m_scene->snapToGrid(QPointF(-15, 47.9)), QPointF(-15, 47.9));
}

void TestSceneEditing::moveRecordsEveryItem()
{
    auto *block = new TestBlock(m_scene, 1, 2, 3001);
    auto *note = new OtherItem(ItemType::Note);
    m_scene->addItem(block);
    m_scene->addItem(note);
    block->setPos(100, 100);
    note->setPos(300, 300);
    block->setSelected(true);
    note->setSelected(true);
    QSignalSpy moved(m_scene, &EditorScene::itemMoved);
    // body() is in the block's own coordinates, so its centre must be mapped to the scene for the
    // press to land on the block.
    const QPointF grab = block->mapToScene(block->body().center());
    press(m_scene, grab, Qt::LeftButton, Qt::ControlModifier);
    // Every selected item that is no link has its start, the note too.
    QCOMPARE(m_scene->pressPositions().size(), 2);
    QVERIFY(m_scene->pressPositions().contains(QPointF(100, 100)));
    QVERIFY(m_scene->pressPositions().contains(QPointF(300, 300)));
    // Moves the block without any mouse move event. The release has to notice the new position by
    // itself and snap it, from (147.6, 133.3) to (140, 130).
    block->setPos(147.6, 133.3);
    release(m_scene, block->mapToScene(block->body().center()), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(moved.count(), 1);
    // The note has not moved, yet it is reported too, with its own start position in the second
    // list.
    QCOMPARE(moved.first().first().value<QList<QGraphicsItem *>>().size(), 2);
    QCOMPARE(moved.first().at(1).value<QList<QPointF>>().size(), 2);
    QCOMPARE(block->pos(), QPointF(140, 130));
}

void TestSceneEditing::arrowKeys()
{
    auto *block = new TestBlock(m_scene, 1, 2, 3001);
    auto *label = new OtherItem(ItemType::LineLabel);
    auto *link = new OtherItem(ItemType::Link);
    // A braced list needs one element type, and TestBlock and OtherItem pointers differ, hence the
    // casts to the common base.
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(block), static_cast<QGraphicsItem *>(label),
                                static_cast<QGraphicsItem *>(link)}) {
        m_scene->addItem(item);
        item->setPos(100, 100);
        item->setSelected(true);
    }
    QSignalSpy moved(m_scene, &EditorScene::itemMoved);
    // The steps go round a square with sides of 10. Each target builds on the previous one, and
    // the last is the start again, so the order matters.
    const QList<QPair<int, QPointF>> steps{{Qt::Key_Left, {90, 100}}, {Qt::Key_Up, {90, 90}},
                                           {Qt::Key_Right, {100, 90}}, {Qt::Key_Down, {100, 100}}};
    for (const auto &step : steps) {
        key(m_scene, QEvent::KeyPress, step.first);
        QCOMPARE(block->pos(), step.second);
        QCOMPARE(label->pos(), step.second);
        // The link is selected as well, but arrow keys leave it where it is and itemMoved doesn't
        // list it.
        QCOMPARE(link->pos(), QPointF(100, 100));
    }
    QCOMPARE(moved.count(), 4);
    QCOMPARE(moved.first().first().value<QList<QGraphicsItem *>>().size(), 2);
    // The signal carries the positions from before the step, here (100, 100) for both the block
    // and the label.
    QCOMPARE(moved.first().at(1).value<QList<QPointF>>(), (QList<QPointF>{{100, 100}, {100, 100}}));
}

void TestSceneEditing::arrowKeysWhileEditingText()
{
    auto *block = new TestBlock(m_scene, 1, 2, 3001);
    m_scene->addItem(block);
    block->setSelected(true);
    m_scene->setTextEditing(true);
    QSignalSpy moved(m_scene, &EditorScene::itemMoved);
    key(m_scene, QEvent::KeyPress, Qt::Key_Right);
    // The block was never placed, so it sits at (0, 0); a step to the right would have given (10,
    // 0).
    QCOMPARE(block->pos(), QPointF(0, 0));
    QCOMPARE(moved.count(), 0);
}

void TestSceneEditing::blockGroupRelease()
{
    m_scene->setMode(6);
    QSignalSpy group(m_scene, &EditorScene::blockGroupWidInserted);
    press(m_scene, QPointF(47.9, 33.3));
    release(m_scene, QPointF(301.5, 402.5));
    QCOMPARE(group.count(), 1);
    // The press corner is snapped, from (47.9, 33.3) to (40, 30), while the release corner is
    // passed on exactly as it came.
    QCOMPARE(group.first().at(0).toPointF(), QPointF(40, 30));
    QCOMPARE(group.first().at(1).toPointF(), QPointF(301.5, 402.5));
}

void TestSceneEditing::linkLineGoesOnRelease()
{
    auto *note = new OtherItem(ItemType::Note);
    m_scene->addItem(note);
    note->setPos(100, 100);
    m_scene->setMode(1);
    press(m_scene, QPointF(110, 110));
    QVERIFY(m_scene->linkLine());
    QCOMPARE(m_scene->linkLine()->pen().width(), 2);
    release(m_scene, QPointF(110, 110));
    QVERIFY(!m_scene->linkLine());
    // A null linkLine() doesn't prove that the line has left the scene, so the items are searched
    // as well.
    for (QGraphicsItem *item : m_scene->items())
        QVERIFY(!qgraphicsitem_cast<QGraphicsLineItem *>(item));
}

void TestSceneEditing::backgroundMenuByRunState_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<bool>("shown");
    QTest::newRow("simulation") << 0 << false;
    QTest::newRow("online") << 2 << false;
    QTest::newRow("editing") << 5 << true;
}

void TestSceneEditing::backgroundMenuByRunState()
{
    QFETCH(int, runState);
    QFETCH(bool, shown);
    m_scene->setRunState(runState);
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setScenePos(QPointF(700, 700));
    event.setScreenPos(QPoint(10, 10));
    // Delivered straight to the scene, without a view. sendEvent() returns after the scene has
    // handled it, so the menu's state can be read next.
    QCoreApplication::sendEvent(m_scene, &event);
    QCOMPARE(m_shell->backgroundMenu->isVisible(), shown);
    // The position is stored in every run state tested, also when no menu appears.
    QCOMPARE(m_scene->contextMenuPos(), QPointF(700, 700));
    m_shell->backgroundMenu->hide();
}

void TestSceneEditing::findBlockItem_data()
{
    QTest::addColumn<int>("property");
    QTest::addColumn<QVariant>("value");
    // With 0 the label must match as a whole and in case; with 1 a part is enough and case is
    // ignored, so "LEV" finds "Tank level".
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("found");
    QTest::newRow("number") << 0 << QVariant(3002) << 0 << 3002;
    // findBlockItem() sets no address itself, so this row relies on what TestBlock reports for
    // block 3001.
    QTest::newRow("register address") << 1 << QVariant(4001) << 0 << 3001;
    QTest::newRow("property 2 finds nothing") << 2 << QVariant(QStringLiteral("Pump")) << 0 << -1;
    QTest::newRow("label exact") << 3 << QVariant(QStringLiteral("Pump")) << 0 << 3001;
    QTest::newRow("label case differs") << 3 << QVariant(QStringLiteral("pump")) << 0 << -1;
    QTest::newRow("label contains") << 3 << QVariant(QStringLiteral("LEV")) << 1 << 3002;
    QTest::newRow("no such number") << 0 << QVariant(9) << 0 << -1;
}

void TestSceneEditing::findBlockItem()
{
    QFETCH(int, property);
    QFETCH(QVariant, value);
    QFETCH(int, flag);
    QFETCH(int, found);
    auto *pump = new TestBlock(m_scene, 1, 2, 3001);
    pump->setLineDescription(QStringLiteral("Pump"));
    auto *level = new TestBlock(m_scene, 1, 2, 3002);
    level->setLineDescription(QStringLiteral("Tank level"));
    // A contact is no block item.
    auto *contact = new TestBlock(m_scene, 1, 2, 3003, ItemType::ContactCoil);
    // The same label as the pump block: if contacts were searched, the row "label exact" could
    // return 3003 instead of 3001.
    contact->setLineDescription(QStringLiteral("Pump"));
    for (BaseItem *item : {pump, level, contact})
        m_scene->addItem(item);
    BaseItem *item = m_scene->findBlockItem(property, value, flag);
    // No block number here is -1, so it can stand for a null result and one int column covers both
    // outcomes.
    QCOMPARE(item ? item->blockNo() : -1, found);
    QCOMPARE(m_scene->blockItems().size(), 2);
    QCOMPARE(m_scene->contactCoilItems().size(), 1);
}

void TestSceneEditing::updateOptions()
{
    ProjectDataTree *tree = m_document->projectTree();
    tree->bgColor = QStringLiteral("#123456");
    tree->gateColor = QStringLiteral("#CEFFA0");
    tree->showBlockNo = false;
    tree->showBlockName = true;
    auto *data = new ProjectData;
    data->scene = new SceneLoadData_t;
    data->scene->sceneRectWidth = 3000;
    data->scene->sceneRectHeight = 1500;
    m_document->setProjectData(data);
    m_scene->updateOptions();
    QCOMPARE(m_scene->blockColor(), QColor(QStringLiteral("#CEFFA0")));
    QVERIFY(!m_scene->showBlockNo());
    QVERIFY(m_scene->showBlockName());
    QCOMPARE(m_scene->sceneRect(), QRectF(0, 0, 3000, 1500));
    const QImage tile = m_scene->backgroundBrush().textureImage();
    // The background repeats a tile of 10 by 10 pixels, the same step that snapToGrid() uses, with
    // a black pixel in its last corner.
    QCOMPARE(tile.size(), QSize(10, 10));
    QCOMPARE(tile.pixelColor(9, 9), QColor(Qt::black));
    QCOMPARE(tile.pixelColor(0, 0), QColor(QStringLiteral("#123456")));
    // The document must let go of the data before it is deleted, or it would hold a dangling
    // pointer when cleanup() destroys it.
    m_document->setProjectData(nullptr);
    data->erase();
    delete data;
}

void TestSceneEditing::findBlockItemFollowsTheScene()
{
    auto *lower = new TestBlock(m_scene, 1, 2, 3001);
    auto *upper = new TestBlock(m_scene, 1, 2, 3001);
    m_scene->addItem(lower);
    m_scene->addItem(upper);
    upper->setZValue(5);
    // Two with one number: the one on top.
    QCOMPARE(m_scene->findBlockItem(0, 3001, 0), upper);
    // removeItem() hands ownership back to the caller, so clear() in cleanup() no longer deletes
    // this block and the test has to.
    m_scene->removeItem(upper);
    QCOMPARE(m_scene->findBlockItem(0, 3001, 0), lower);
    delete upper;
    // Deleted while still in the scene. The QGraphicsItem destructor takes it out, and the search
    // must then give null, not a stale pointer.
    delete lower;
    QCOMPARE(m_scene->findBlockItem(0, 3001, 0), nullptr);
}

// Supplies main() with the application object that widgets such as the background menu need. The
// moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSceneEditing)
#include "tst_scene_editing.moc"
