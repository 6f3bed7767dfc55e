/*
 * Checks the geometry behind connector lines, with no scene or view involved. Point lists, some of
 * them from defaultRoute(), are turned by segmentsFromPoints() into a linked chain of segments,
 * which is then moved, searched for bends or read back as points. A chain belongs to the test that
 * made it and is freed with deleteChain(). Coordinates are those of the scene, with y growing
 * downwards.
 */
#include "scene/conductorprofile.h"
#include "scene/conductorrouting.h"
#include "scene/conductorsegment.h"

#include <QtTest>

using namespace ConductorRouting;

namespace {
using Points = QList<QPointF>;

} // namespace

class TestSceneRouting : public QObject
{
    Q_OBJECT

private slots:
    void defaultRoutes_data();
    void defaultRoutes();
    void quadrants_data();
    void quadrants();
    void sharing_data();
    void sharing();
    void stretchedProfile();
    void chain();
    void stubClearance_data();
    void stubClearance();
    void middleSegmentsMoveFreely();
    void bendTable();
    void outlineWidths();
};

// The route leaves the output and enters the input through stubs of 9. When the stub ends lie in
// forward order, as 109 and 191, the vertical leg stands at their middle, (109 + 191) / 2 = 150,
// however small the difference in y.
void TestSceneRouting::defaultRoutes_data()
{
    QTest::addColumn<QPointF>("output");
    QTest::addColumn<QPointF>("input");
    QTest::addColumn<Points>("points");
    QTest::newRow("Z") << QPointF(100, 100) << QPointF(200, 160)
                       << Points{{100, 100}, {109, 100}, {150, 100}, {150, 160}, {191, 160}, {200, 160}};
    QTest::newRow("flat Z") << QPointF(100, 100) << QPointF(200, 105)
                            << Points{{100, 100}, {109, 100}, {150, 100}, {150, 105}, {191, 105}, {200, 105}};
    // Departures 109 and 196: qRound(305) / 2 = 152, down to 150.
    QTest::newRow("middle on the grid") << QPointF(100, 100) << QPointF(205, 160)
                                        << Points{{100, 100}, {109, 100}, {150, 100}, {150, 160}, {196, 160}, {205, 160}};
    // The stub ends 209 and 91 are in reverse order, so the line crosses back horizontally halfway
    // between the two heights: (160 + 100) / 2 = 130.
    QTest::newRow("running back") << QPointF(200, 160) << QPointF(100, 100)
                                  << Points{{200, 160}, {209, 160}, {209, 130}, {91, 130}, {91, 100}, {100, 100}};
    // Below zero the middle still goes down: -305 / 2 = -152, then -160.
    QTest::newRow("negative middle") << QPointF(-200, 0) << QPointF(-105, 60)
                                     << Points{{-200, 0}, {-191, 0}, {-160, 0}, {-160, 60}, {-114, 60}, {-105, 60}};
}

void TestSceneRouting::defaultRoutes()
{
    QFETCH(QPointF, output);
    QFETCH(QPointF, input);
    QFETCH(Points, points);
    QCOMPARE(defaultRoute(output, 1, input, 3), points);
}

// The number is a sum: right gives 1 and below gives 2. A zero difference counts as right or
// below, so the same point gives 1 + 2 = 3.
void TestSceneRouting::quadrants_data()
{
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<int>("quadrant");
    QTest::newRow("right below") << QPointF(10, 10) << 3;
    QTest::newRow("same point") << QPointF(0, 0) << 3;
    QTest::newRow("right above") << QPointF(10, -1) << 1;
    QTest::newRow("left below") << QPointF(-1, 10) << 2;
    QTest::newRow("left above") << QPointF(-1, -1) << 0;
}

void TestSceneRouting::quadrants()
{
    QFETCH(QPointF, end);
    QFETCH(int, quadrant);
    // The namespace has to be written out, because the local variable hides the function.
    QCOMPARE(ConductorRouting::quadrant(QPointF(0, 0), end), quadrant);
}

// The offset is split evenly, so 40 adds 20 to both pieces. No result goes below zero: -50 on {40,
// 10} would make 15 and -15, and the 15 the second cannot take comes off the first. Once both are
// at zero the rest is dropped.
void TestSceneRouting::sharing_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<QList<double>>("lengths");
    QTest::addColumn<QList<double>>("shared");
    QTest::newRow("evenly") << 40.0 << QList<double>{30, 20} << QList<double>{50, 40};
    QTest::newRow("one reaches zero") << -40.0 << QList<double>{30, 20} << QList<double>{10, 0};
    QTest::newRow("clamped, rest to the other") << -50.0 << QList<double>{40, 10} << QList<double>{0, 0};
    // The signed lengths cancel, so 30 more makes a total of 30. All of it ends up on the forward
    // piece, not as 25 and 5.
    QTest::newRow("against a backward one") << 30.0 << QList<double>{10, -10} << QList<double>{30, 0};
    QTest::newRow("nothing left to take it") << -100.0 << QList<double>{30, 20} << QList<double>{0, 0};
    QTest::newRow("no segments") << 10.0 << QList<double>{} << QList<double>{};
}

void TestSceneRouting::sharing()
{
    QFETCH(double, offset);
    QFETCH(QList<double>, lengths);
    QFETCH(QList<double>, shared);
    QList<ConductorSegmentProfile *> segments;
    for (double length : lengths)
        segments.append(new ConductorSegmentProfile{length, true});
    QCOMPARE(shareLength(offset, segments), shared);
    qDeleteAll(segments);
}

void TestSceneRouting::stretchedProfile()
{
    // Six points give five pieces: 9 and 41 across, 60 down, 41 and 9 across. Stretched below,
    // they become 34, 66, 100, 66 and 34.
    ConductorSegment *first = segmentsFromPoints(defaultRoute({100, 100}, 1, {200, 160}, 3));
    const ConductorProfile profile = ConductorProfile::fromSegments(first, 1, 3);
    // The chain can go before the profile is used, since the profile keeps its own segment list.
    deleteChain(first);
    QCOMPARE(profile.segments.size(), 5);
    QCOMPARE(profile.width(), 100.0);
    QCOMPARE(profile.height(), 60.0);
    QCOMPARE(profile.horizontalSegments().size(), 4);
    QCOMPARE(profile.beginOrientation, 1);
    // 100 more across shared by four horizontal pieces, 40 more down by the one vertical.
    QCOMPARE(profiledRoute(profile, {100, 100}, {300, 200}),
             (Points{{100, 100}, {134, 100}, {200, 100}, {200, 200}, {266, 200}, {300, 200}}));
    const ConductorProfile copy = profile;
    QCOMPARE(copy.width(), profile.width());
    QVERIFY(copy.segments.first() != profile.segments.first());
}

void TestSceneRouting::chain()
{
    const Points points{{0, 0}, {10, 0}, {10, 20}, {30, 20}};
    ConductorSegment *first = segmentsFromPoints(points);
    QCOMPARE(pathPoints(first), points);
    QCOMPARE(first->next()->previous(), first);
    QCOMPARE(first->next()->length(), 20.0);
    QCOMPARE(first->next()->orientation(), 2);
    QCOMPARE(painterPath(first).elementCount(), 4);
    // Deleting a middle piece joins its neighbours.
    delete first->next();
    QCOMPARE(first->next()->point1, QPointF(10, 20));
    QCOMPARE(first->next()->previous(), first);
    deleteChain(first);
    QCOMPARE(segmentsFromPoints({QPointF(1, 1)}), nullptr);
}

void TestSceneRouting::stubClearance_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("x");
    QTest::newRow("towards the output stops 12 px east of it") << -50.0 << 112.0;
    QTest::newRow("towards the input stops 12 px west of it") << 100.0 << 188.0;
    QTest::newRow("free in between") << 30.0 << 150.0;
}

void TestSceneRouting::stubClearance()
{
    QFETCH(double, dx);
    QFETCH(double, x);
    // The leg stands at 120, between two stubs. Moved by -50 it would reach 70 and is held at 100
    // + 12 = 112; moved by 100 it would reach 220 and is held at 200 - 12 = 188.
    ConductorSegment *first = segmentsFromPoints({{100, 100}, {120, 100}, {120, 160}, {200, 160}});
    ConductorSegment *leg = first->next();
    leg->moveX(dx);
    QCOMPARE(leg->point1.x(), x);
    QCOMPARE(leg->point2.x(), x);
    // The stubs stay; new pieces join them to the leg.
    QCOMPARE(first->point2, QPointF(120, 100));
    QCOMPARE(first->next()->point1, QPointF(120, 100));
    QCOMPARE(first->next()->point2, QPointF(x, 100));
    const Points path = pathPoints(first);
    QCOMPARE(path.first(), QPointF(100, 100));
    QCOMPARE(path.last(), QPointF(200, 160));
    // Four points become six, as a joining piece is put in on both sides of the leg. For x = 150
    // the path turns at (150, 100) and (150, 160) and comes back to x = 120.
    QCOMPARE(path.size(), 6);
    // A horizontal piece does not move along x.
    first->moveX(10);
    QCOMPARE(first->point1, QPointF(100, 100));
    deleteChain(first);
}

void TestSceneRouting::middleSegmentsMoveFreely()
{
    ConductorSegment *first = segmentsFromPoints(defaultRoute({100, 100}, 1, {200, 160}, 3));
    // The third of five pieces, standing at x = 150. Moving it by -100 puts it at 50, left of the
    // output at 100, and no limit applies.
    ConductorSegment *leg = first->next()->next();
    QVERIFY(!leg->isHorizontal());
    leg->moveX(-100);
    // Its neighbours are no stubs: it follows, and they follow it.
    QCOMPARE(leg->point1, QPointF(50, 100));
    QCOMPARE(first->next()->point2, QPointF(50, 100));
    QCOMPARE(pathPoints(first).size(), 6);
    leg->next()->moveY(20);
    QCOMPARE(leg->point2, QPointF(50, 180));
    deleteChain(first);
}

void TestSceneRouting::bendTable()
{
    // The type of a bend tells which two sides it joins, not the direction of travel: 0 is down
    // and right, 1 left and down, 2 up and right, 3 left and up. So (150, 100) and (209, 130) are
    // both type 1. A point on a straight stretch, such as (109, 100), is no bend.
    ConductorSegment *z = segmentsFromPoints(defaultRoute({100, 100}, 1, {200, 160}, 3));
    QList<QPair<QPointF, int>> found;
    for (const Bend &bend : bends(z))
        found.append({bend.point, bend.type});
    QCOMPARE(found, (QList<QPair<QPointF, int>>{{{150, 100}, 1}, {{150, 160}, 2}}));
    deleteChain(z);

    ConductorSegment *back = segmentsFromPoints(defaultRoute({200, 160}, 1, {100, 100}, 3));
    found.clear();
    for (const Bend &bend : bends(back))
        found.append({bend.point, bend.type});
    QCOMPARE(found, (QList<QPair<QPointF, int>>{{{209, 160}, 3}, {{209, 130}, 1}, {{91, 130}, 2}, {{91, 100}, 0}}));
    deleteChain(back);

    // Zero-length pieces are left out.
    ConductorSegment *withPoint = segmentsFromPoints({{0, 0}, {10, 0}, {10, 0}, {10, 10}});
    QCOMPARE(bends(withPoint).size(), 1);
    QCOMPARE(bends(withPoint).first().point, QPointF(10, 0));
    deleteChain(withPoint);
}

void TestSceneRouting::outlineWidths()
{
    const Points line{{0, 0}, {100, 0}, {100, 100}};
    // The width is the distance to either side of the line: with 5, y = 4 is inside and y = 6
    // outside.
    const QPainterPath shape = outline(line, 5);
    QVERIFY(shape.contains(QPointF(50, 4)));
    QVERIFY(!shape.contains(QPointF(50, 6)));
    // At a corner a point lies in a square and a rectangle and still counts.
    QVERIFY(shape.contains(QPointF(102, 2)));
    QVERIFY(shape.contains(QPointF(104, 50)));
    const Points straight{{0, 0}, {100, 0}};
    // Fractions of the width count: 60.05 is inside 60.1 and outside 60, so the width must not be
    // rounded to a whole number.
    QVERIFY(outline(straight, 60.1).contains(QPointF(50, 60.05)));
    QVERIFY(!outline(straight, 60).contains(QPointF(50, 60.05)));
}

QTEST_MAIN(TestSceneRouting)
#include "tst_scene_routing.moc"
