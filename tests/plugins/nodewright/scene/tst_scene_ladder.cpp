#include "scene/baragrid.h"

#include <QtTest>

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
};

void TestSceneLadder::buildFromSceneRect()
{
    BaraGrid grid;
    grid.build(QRectF(0, 0, 1700, 1200));
    QCOMPARE(grid.rows.size(), 6);
    QCOMPARE(grid.rows.first(), QRectF(0, 0, 1700, 180));
    QCOMPARE(grid.rows.last(), QRectF(0, 900, 1700, 180));
    QCOMPARE(grid.columns.size(), 17);
    QCOMPARE(grid.columns.first(), 100);
    QCOMPARE(grid.columns.last(), 1700);
    QCOMPARE(grid.railRect, QRectF(0, 0, 30, 1080));
    // Building again replaces, not appends.
    grid.build(QRectF(-50, -50, 250, 400));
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
    QCOMPARE(grid.cellRectAt(QPointF(160, 50)), QRectF(160, 50, 100, 180));
}

void TestSceneLadder::cellRectAt_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRectF>("cell");
    QTest::newRow("nearer the right column") << QPointF(160, 50) << QRectF(200, 0, 100, 180);
    QTest::newRow("halfway takes the left") << QPointF(150, 50) << QRectF(100, 0, 100, 180);
    QTest::newRow("second row") << QPointF(240, 200) << QRectF(200, 180, 100, 180);
    QTest::newRow("border takes the lower row") << QPointF(240, 180) << QRectF(200, 180, 100, 180);
    QTest::newRow("left of the first column") << QPointF(10, 10) << QRectF(100, 0, 100, 180);
    QTest::newRow("below every row") << QPointF(240, 600) << QRectF(240, 600, 100, 180);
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

QTEST_MAIN(TestSceneLadder)
#include "tst_scene_ladder.moc"
