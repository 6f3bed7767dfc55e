#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

class ConductorProfile;
class ConductorSegment;

// The geometry of link paths: default routes, stretched profiles, chains, bends and
// hit outlines. Facings: 1 east (outputs, busbars), 3 west (inputs).
namespace ConductorRouting {

// Quadrant 0..3 of the end anchor seen from the start anchor.
int quadrant(const QPointF &start, const QPointF &end);
// Z or S shaped route from the start anchor to the end anchor.
QList<QPointF> defaultRoute(const QPointF &start, int startFacing, const QPointF &end, int endFacing);
// A saved shape stretched to new anchors.
QList<QPointF> profiledRoute(const ConductorProfile &profile, const QPointF &start, const QPointF &end);

// One segment per pair of consecutive points; returns the first (null for fewer than two).
ConductorSegment *segmentsFromPoints(const QList<QPointF> &points);
void deleteChain(ConductorSegment *first);
QList<QPointF> pathPoints(const ConductorSegment *first);
QPainterPath painterPath(const ConductorSegment *first);

struct Bend
{
    QPointF point;
    int type;
};
QList<Bend> bends(const ConductorSegment *first);

// Squares of 2w around the points and rectangles along the segments grown by w.
QPainterPath outline(const QList<QPointF> &points, double width);

// Lets the diagram writer read the drawn paths of links.
void registerRouteReader();

} // namespace ConductorRouting
