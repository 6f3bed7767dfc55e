/*
 * Computes the points of a link's path and converts them to and from chains of segments. A new
 * path comes from defaultRoute(), an edited one from profiledRoute(), which stretches a saved
 * shape; segmentsFromPoints() turns either result into a chain that the caller owns and frees with
 * deleteChain(). The remaining functions walk such a chain from its first segment, or take its
 * points, to give drawing paths, corners, a hit area and the steps the diagram writer stores.
 */
#include "scene/conductorrouting.h"

#include "scene/conductorprofile.h"
#include "scene/conductorsegment.h"

#include "model/kvofileprocessor.h"

#include <QtMath>

namespace ConductorRouting {

namespace {
constexpr double Departure = 9;
constexpr int East = 1;
constexpr int West = 3;

QPointF departure(const QPointF &anchor, int facing)
{
    if (facing == East)
        return anchor + QPointF(Departure, 0);
    if (facing == West)
        return anchor - QPointF(Departure, 0);
    return anchor;
}

// Half the sum, truncated, then down to the 10-px grid.
int middleOnGrid(double a, double b)
{
    // Stepping down also holds below zero: a sum of 91 gives 45 and then 40, a sum of -91 gives
    // -45 and then -50.
    int middle = qRound(a + b) / 2;
    while (middle % 10 != 0)
        --middle;
    return middle;
}

int signOf(double value)
{
    return value < 0 ? -1 : 1;
}
} // namespace

int quadrant(const QPointF &s, const QPointF &e)
{
    // Ties count as right and below, so two equal points give 3.
    if (e.x() >= s.x())
        return e.y() >= s.y() ? 3 : 1;
    return e.y() >= s.y() ? 2 : 0;
}

QList<QPointF> defaultRoute(const QPointF &start, int startFacing, const QPointF &end, int endFacing)
{
    QPointF p1 = start;
    QPointF p2 = end;
    QPointF d1 = departure(start, startFacing);
    QPointF d2 = departure(end, endFacing);
    int f1 = startFacing;
    int f2 = endFacing;
    // The cases below assume that d1 is the left departure point. The departures are compared, not
    // the anchors, because the stubs can change which side is further left.
    const bool swapped = d2.x() < d1.x();
    if (swapped) {
        std::swap(p1, p2);
        std::swap(d1, d2);
        std::swap(f1, f2);
    }
    QList<QPointF> points{p1, d1};
    const auto verticalLeg = [&] {
        // Example: start (0,0) facing east and end (100,50) facing west depart at x 9 and 91, so
        // the vertical leg stands at x 50.
        const int m = middleOnGrid(d1.x(), d2.x());
        points << QPointF(m, d1.y()) << QPointF(m, d2.y());
    };
    const auto horizontalLeg = [&] {
        // Used when the stubs point away from each other: the path passes between the two anchors
        // in height. An output at (100,0) and an input at (20,60) depart at x 109 and 11 and are
        // joined by a leg at y 30.
        const int n = middleOnGrid(d1.y(), d2.y());
        points << QPointF(d1.x(), n) << QPointF(d2.x(), n);
    };
    // For facings 1 and 3 both halves choose the same corners; they differ in the fallback for
    // other facings. With equal facings the corner takes the outer departure x, so the path does
    // not run back over a stub.
    if (d2.y() > d1.y()) {
        if (f1 == East && f2 == West)
            verticalLeg();
        else if (f1 == East && f2 == East)
            points << QPointF(d2.x(), d1.y());
        else if (f1 == West && f2 == East)
            horizontalLeg();
        else
            points << QPointF(d1.x(), d2.y());
    } else {
        if (f1 == West && f2 == East)
            horizontalLeg();
        else if (f1 == West && f2 == West)
            points << QPointF(d1.x(), d2.y());
        else if (f1 == East && f2 == West)
            verticalLeg();
        else
            points << QPointF(d2.x(), d1.y());
    }
    points << d2 << p2;
    // The points were built from left to right; callers expect them to run from start to end.
    if (swapped)
        std::reverse(points.begin(), points.end());
    return points;
}

QList<QPointF> profiledRoute(const ConductorProfile &profile, const QPointF &p1, const QPointF &p2)
{
    const QPointF r = p2 - p1;
    const double pw = profile.width();
    const double ph = profile.height();
    const int sx = pw < 0 ? -1 : 1;
    const int sy = ph < 0 ? -1 : 1;
    // The change is measured on absolute extents and then given the profile's own sign, so that
    // positive means longer for shareLength(). Example: horizontal pieces 20 and 30 with anchors
    // 80 apart leave 30 to share, giving 35 and 45.
    const double remainingX = (qAbs(r.x()) - qAbs(pw)) * sx;
    const double remainingY = (qAbs(r.y()) - qAbs(ph)) * sy;
    const QList<ConductorSegmentProfile *> horizontal = profile.horizontalSegments();
    const QList<ConductorSegmentProfile *> vertical = profile.verticalSegments();
    const QList<double> newHorizontal = shareLength(remainingX, horizontal);
    const QList<double> newVertical = shareLength(remainingY, vertical);
    // Mirrors the shape when the anchors now lie the other way round: with r.x() at -80, the
    // pieces 35 and 45 are walked as -35 and -45.
    const int fx = signOf(r.x()) * sx;
    const int fy = signOf(r.y()) * sy;

    QList<QPointF> points{p1};
    int h = 0;
    int v = 0;
    // The last piece is not computed but drawn to p2, so the path ends exactly on the anchor
    // despite the rounding that shareLength() tolerates. An empty profile gives just p1 and p2.
    for (int i = 0; i < profile.segments.size() - 1; ++i) {
        const QPointF last = points.last();
        if (profile.segments.at(i)->isHorizontal)
            points.append(QPointF(last.x() + fx * newHorizontal.at(h++), last.y()));
        else
            points.append(QPointF(last.x(), last.y() + fy * newVertical.at(v++)));
    }
    points.append(p2);
    return points;
}

ConductorSegment *segmentsFromPoints(const QList<QPointF> &points)
{
    ConductorSegment *first = nullptr;
    ConductorSegment *last = nullptr;
    for (int i = 0; i + 1 < points.size(); ++i) {
        // The constructor also sets the next link of the previous segment, so the chain is
        // complete without another step.
        auto *segment = new ConductorSegment(points.at(i), points.at(i + 1), last);
        if (!first)
            first = segment;
        last = segment;
    }
    return first;
}

// Must be given the head of the chain, since segments before it are not visited. The next pointer
// is read before the delete because it goes with the segment.
void deleteChain(ConductorSegment *first)
{
    while (first) {
        ConductorSegment *next = first->next();
        delete first;
        first = next;
    }
}

QList<QPointF> pathPoints(const ConductorSegment *first)
{
    QList<QPointF> points;
    if (!first)
        return points;
    points.append(first->point1);
    for (const ConductorSegment *segment = first; segment; segment = segment->next())
        points.append(segment->point2);
    return points;
}

QPainterPath painterPath(const ConductorSegment *first)
{
    QPainterPath path;
    if (!first)
        return path;
    path.moveTo(first->point1);
    for (const ConductorSegment *segment = first; segment; segment = segment->next())
        path.lineTo(segment->point2);
    return path;
}

QList<Bend> bends(const ConductorSegment *first)
{
    QList<const ConductorSegment *> kept;
    // Pieces without extent are left out, so a corner is judged between the visible pieces on both
    // sides of them.
    for (const ConductorSegment *segment = first; segment; segment = segment->next())
        if (!segment->isPoint())
            kept.append(segment);
    QList<Bend> result;
    for (int i = 0; i + 1 < kept.size(); ++i) {
        const ConductorSegment *s1 = kept.at(i);
        const ConductorSegment *s2 = kept.at(i + 1);
        if (s1->orientation() == s2->orientation())
            continue;
        const double l1 = s1->length();
        const double l2 = s2->length();
        // The type tells which two sides the corner joins, whichever way the path is walked: 0
        // right and bottom, 1 left and bottom, 2 right and top, 3 left and top. Going right then
        // down gives 1, and so does going up then left.
        int type;
        if (l1 < 0 && l2 < 0)
            type = s1->isHorizontal() ? 2 : 1;
        else if (l1 < 0 && l2 > 0)
            type = 0;
        else if (l1 > 0 && l2 < 0)
            type = 3;
        else
            type = s1->isHorizontal() ? 1 : 2;
        result.append({s1->point2, type});
    }
    return result;
}

QPainterPath outline(const QList<QPointF> &points, double w)
{
    // One filled area: a point near a corner lies inside a square and a rectangle at
    // once and still counts.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = points.at(i);
        path.addRect(QRectF(p.x() - w, p.y() - w, 2 * w, 2 * w));
        // A segment running left or up would give a negative size, hence normalized(). Growing by
        // w gives the flat rectangle its thickness: (0,0) to (50,0) with w 3 covers (-3,-3) to
        // (53,3).
        if (i > 0)
            path.addRect(QRectF(points.at(i - 1), p).normalized().adjusted(-w, -w, w, w));
    }
    return path;
}

namespace {
QList<KvoFileProcessor::RouteStep> readRoute(const ConductorSegment *first)
{
    QList<KvoFileProcessor::RouteStep> steps;
    for (const ConductorSegment *segment = first; segment; segment = segment->next())
        steps.append({segment->isHorizontal(), segment->length()});
    return steps;
}
} // namespace

// readRoute() is local to this source, so the writer can reach it just through this pointer;
// register it before routes are to be written.
void registerRouteReader()
{
    KvoFileProcessor::setRouteReader(&readRoute);
}

} // namespace ConductorRouting
