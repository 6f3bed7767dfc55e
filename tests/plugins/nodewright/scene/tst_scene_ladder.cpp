/*
 * Checks how a scene rectangle is cut into ladder rows 180 high and columns 100 apart, and how the
 * editor scene uses that grid. The first tests build a bare BaraGrid and ask it for rows and
 * cells. The later ones go through LadderScene, where the scene rectangle and the ladder language
 * are set before createBaraObjects builds the grid and its busbar ports; blocks are then placed,
 * tested for free cells and dropped.
 */
#include "scenefixture.h"

#include "scene/baragrid.h"
#include "scene/baraportwidget.h"

#include <QGraphicsRectItem>

class TestSceneLadder : public QObject
{
    Q_OBJECT

private slots:
    void buildFromSceneRect();
    void smallSceneHasNoRows();
    void cellRectAt_data();
    void cellRectAt();
    void rowAt_data();
    void rowAt();
    void busbarPortsOnce();
    void nearestBusbar();
    void cellOccupancy();
    void movedItemsSnapToCells();
};

void TestSceneLadder::buildFromSceneRect()
{
    BaraGrid grid;
    grid.build(QRectF(0, 0, 1700, 1200));
    // 1200 / 180 leaves six whole rows. The last 120 gets no row, and the rail ends with the rows
    // at 6 * 180 = 1080.
    QCOMPARE(grid.rows.size(), 6);
    QCOMPARE(grid.rows.first(), QRectF(0, 0, 1700, 180));
    QCOMPARE(grid.rows.last(), QRectF(0, 900, 1700, 180));
    QCOMPARE(grid.columns.size(), 17);
    QCOMPARE(grid.columns.first(), 100);
    QCOMPARE(grid.columns.last(), 1700);
    QCOMPARE(grid.railRect, QRectF(0, 0, 30, 1080));
    // Building again replaces, not appends.
    grid.build(QRectF(-50, -50, 250, 400));
    // The height decides, not the bottom edge: 400 / 180 gives two rows, while the bottom at 350
    // would give one. Rows start at (0, 0) although the rectangle starts at (-50, -50).
    QCOMPARE(grid.rows.size(), 2);
    QCOMPARE(grid.rows.first().topLeft(), QPointF(0, 0));
    QCOMPARE(grid.columns, (QList<int>{100, 200}));
}

void TestSceneLadder::smallSceneHasNoRows()
{
    BaraGrid grid;
    grid.build(QRectF(0, 0, 500, 179));
    QVERIFY(grid.rows.isEmpty());
    QCOMPARE(grid.railRect.height(), 0.0);
    QCOMPARE(grid.rowAt(10), -1);
    // With no rows there is nothing to snap to, so the result is a cell-sized rectangle at the
    // point itself.
    QCOMPARE(grid.cellRectAt(QPointF(160, 50)), QRectF(160, 50, 100, 180));
}

void TestSceneLadder::cellRectAt_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRectF>("cell");
    // 160 is 60 away from column 100 but 40 away from column 200.
    QTest::newRow("nearer the right column") << QPointF(160, 50) << QRectF(200, 0, 100, 180);
    QTest::newRow("halfway takes the left") << QPointF(150, 50) << QRectF(100, 0, 100, 180);
    QTest::newRow("second row") << QPointF(240, 200) << QRectF(200, 180, 100, 180);
    QTest::newRow("border takes the lower row") << QPointF(240, 180) << QRectF(200, 180, 100, 180);
    QTest::newRow("left of the first column") << QPointF(10, 10) << QRectF(100, 0, 100, 180);
    QTest::newRow("below every row") << QPointF(240, 600) << QRectF(240, 600, 100, 180);
    // 150.9 is cut to 150, which is the halfway case; uncut it would be nearer to 200.
    QTest::newRow("fraction is cut") << QPointF(150.9, 50) << QRectF(100, 0, 100, 180);
}

void TestSceneLadder::cellRectAt()
{
    QFETCH(QPointF, point);
    QFETCH(QRectF, cell);
    BaraGrid grid;
    grid.build(QRectF(0, 0, 300, 400));
    QCOMPARE(grid.cellRectAt(point), cell);
    QCOMPARE(cell.topLeft() + BaraGrid::ItemOffset, cell.topLeft() + QPointF(25, 10));
}

void TestSceneLadder::rowAt_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<int>("row");
    QTest::newRow("top") << 0.0 << 0;
    QTest::newRow("inside") << 179.5 << 0;
    QTest::newRow("next top") << 180.0 << 1;
    // A height of 400 gives two rows, so 360 is past the end of the last one: a row holds its top
    // edge but not its bottom edge.
    QTest::newRow("below") << 360.0 << -1;
    QTest::newRow("above") << -1.0 << -1;
}

void TestSceneLadder::rowAt()
{
    QFETCH(qreal, y);
    QFETCH(int, row);
    BaraGrid grid;
    grid.build(QRectF(0, 0, 300, 400));
    QCOMPARE(grid.rowAt(y), row);
}

namespace {
// Members are destroyed in reverse order, so the shell outlives the document built on it. The
// destructor body runs before either goes and clears the items while both still exist.
struct LadderScene
{
    RecordingShell shell;
    DiagramFile document{&shell};
    EditorScene *scene = shell.scene();

    explicit LadderScene(bool ladder = true)
    {
        scene->setDocument(&document);
        if (ladder)
            document.projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
        scene->setSceneRect(0, 0, 1700, 1200);
    }
    ~LadderScene() { scene->clear(); }
};
} // namespace

void TestSceneLadder::busbarPortsOnce()
{
    LadderScene ladder;
    ladder.scene->createBaraObjects();
    ladder.scene->createBaraObjects();
    QCOMPARE(ladder.scene->ladderGrid()->busbarPorts.size(), 6);
    // Counting the scene's items also finds ports left over from the first call that the list no
    // longer holds.
    int ports = 0;
    for (QGraphicsItem *item : ladder.scene->items())
        ports += item->type() == ItemType::BusbarPort ? 1 : 0;
    QCOMPARE(ports, 6);
    BaraPortWidget *second = ladder.scene->ladderGrid()->busbarPorts.at(1);
    QCOMPARE(second->pos(), QPointF(0, 180));
    QCOMPARE(second->rungRow(), 1);
    QCOMPARE(second->blockNo(), 0xFFFE);
    QCOMPARE(second->portValue(), 0xFFFE);
    QCOMPARE(second->direction(), int(PortWidget::Output));
    QCOMPARE(second->boundingRect(), QRectF(0, 0, 30, 180));
    QCOMPARE(second->anchorOffset(), QPointF(15, 30));

    // An FBD diagram builds the grid but no busbars.
    LadderScene fbd(false);
    fbd.scene->createBaraObjects();
    QCOMPARE(fbd.scene->ladderGrid()->rows.size(), 6);
    QVERIFY(fbd.scene->ladderGrid()->busbarPorts.isEmpty());
}

void TestSceneLadder::nearestBusbar()
{
    LadderScene ladder;
    ladder.scene->createBaraObjects();
    // Row 1 spans 180 to 360, so y = 200 picks port 1, however far x = 900 is from the rail.
    QCOMPARE(ladder.scene->getNearestBara(QPointF(900, 200)), ladder.scene->ladderGrid()->busbarPorts.at(1));
    QCOMPARE(ladder.scene->getNearestBara(QPointF(0, 1100)), nullptr);
    LadderScene small;
    small.scene->setSceneRect(0, 0, 500, 100);
    small.scene->createBaraObjects();
    QCOMPARE(small.scene->getNearestBara(QPointF(10, 10)), nullptr);
}

void TestSceneLadder::cellOccupancy()
{
    LadderScene ladder;
    ladder.scene->createBaraObjects();
    auto *contact = new TestBlock(ladder.scene, 134, 2, 3001, ItemType::ContactCoil);
    ladder.scene->addItem(contact);
    contact->setPos(EditorScene::ladderItemPos(QRectF(200, 0, 100, 180)));
    // x = 160 goes to column 200, the contact's cell, though the point itself lies left of the
    // contact.
    QVERIFY(!ladder.scene->isLadderCellFree(QPointF(160, 50)));
    QVERIFY(ladder.scene->isLadderCellFree(QPointF(360, 50)));
    // The contact's own presence must not block its cell, or it could not be dropped back where it
    // stands.
    QVERIFY(ladder.scene->isLadderCellFreeFor(contact));
    // A note does not occupy its cell.
    auto *note = new QGraphicsRectItem(0, 0, 50, 50);
    ladder.scene->addItem(note);
    note->setPos(410, 20);
    QVERIFY(ladder.scene->isLadderCellFree(QPointF(400, 50)));
}

void TestSceneLadder::movedItemsSnapToCells()
{
    LadderScene ladder;
    ladder.scene->createBaraObjects();
    auto *fixed = new TestBlock(ladder.scene, 134, 2, 3001, ItemType::ContactCoil);
    auto *moving = new TestBlock(ladder.scene, 134, 2, 3002, ItemType::ContactCoil);
    ladder.scene->addItem(fixed);
    ladder.scene->addItem(moving);
    fixed->setPos(225, 10);
    moving->setPos(425, 190);
    moving->setSelected(true);
    using namespace SceneInput;
    // Dropped on the occupied cell: back where the press began.
    const QPointF grab = moving->mapToScene(moving->body().center());
    press(ladder.scene, grab);
    // setPos stands in for the mouse move. (230, 20) falls into cell (200, 0), which the fixed
    // block holds.
    moving->setPos(230, 20);
    release(ladder.scene, moving->mapToScene(moving->body().center()));
    QCOMPARE(moving->pos(), QPointF(425, 190));
    // Dropped on a free cell: at the cell's corner plus (25, 10).
    press(ladder.scene, moving->mapToScene(moving->body().center()));
    // 612 is nearest to column 600 and 31 lies in row 0, so the cell's corner is (600, 0).
    moving->setPos(612, 31);
    release(ladder.scene, moving->mapToScene(moving->body().center()));
    QCOMPARE(moving->pos(), QPointF(625, 10));
}

QTEST_MAIN(TestSceneLadder)
#include "tst_scene_ladder.moc"
