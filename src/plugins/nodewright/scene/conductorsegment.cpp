/*
 * Implements one straight piece of a link's path as a node of a doubly linked chain, and the
 * dragging of a piece sideways. The linking calls and the destructor keep both neighbours'
 * pointers in step, which lets move() insert new pieces in the middle of a chain.
 */
#include "scene/conductorsegment.h"

#include <QtGlobal>

namespace {
double coordinate(const QPointF &point, bool alongX)
{
    return alongX ? point.x() : point.y();
}

void shift(QPointF &point, bool alongX, double delta)
{
    if (alongX)
        point.rx() += delta;
    else
        point.ry() += delta;
}
} // namespace

ConductorSegment::ConductorSegment(const QPointF &p1, const QPointF &p2, ConductorSegment *previous,
                                   ConductorSegment *next)
    : point1(p1)
    , point2(p2)
{
    setPrevious(previous);
    setNext(next);
}

ConductorSegment::~ConductorSegment()
{
    // Joins the neighbours to each other, so a piece can be deleted from the middle without
    // breaking the chain.
    ConductorSegment *before = m_previous;
    ConductorSegment *after = m_next;
    if (before)
        before->m_next = after;
    if (after)
        after->m_previous = before;
}

void ConductorSegment::setPrevious(ConductorSegment *segment)
{
    // Updates the new neighbour but not the one linked before, which must be relinked separately.
    m_previous = segment;
    if (segment)
        segment->m_next = this;
}

void ConductorSegment::setNext(ConductorSegment *segment)
{
    m_next = segment;
    if (segment)
        segment->m_previous = this;
}

void ConductorSegment::moveX(double dx)
{
    move(dx, true);
}

void ConductorSegment::moveY(double dy)
{
    move(dy, false);
}

void ConductorSegment::move(double delta, bool alongX)
{
    // A vertical piece moves along x, a horizontal one along y.
    const bool movable = alongX ? !isHorizontal() : isHorizontal();
    // The first and last pieces hold the ends of the link and therefore stay put.
    if (!movable || !m_previous || !m_next)
        return;
    ConductorSegment *a = m_previous;
    ConductorSegment *b = m_next;
    const bool aIsStub = !a->m_previous && a->isHorizontal() == alongX;
    const bool bIsStub = !b->m_next && b->isHorizontal() == alongX;

    double limitA = delta;
    if (aIsStub) {
        const double stubStart = coordinate(a->point1, alongX);
        const double here = coordinate(point1, alongX);
        // Keeps the stub from shrinking below StubClearance or turning round: a stub from x 0 to
        // 50 stops a drag to the left at x StubClearance.
        limitA = a->length() > 0 ? qMax(delta, stubStart + StubClearance - here)
                                 : qMin(delta, stubStart - StubClearance - here);
    }
    double limitB = delta;
    if (bIsStub) {
        const double stubEnd = coordinate(b->point2, alongX);
        const double here = coordinate(point2, alongX);
        limitB = b->length() < 0 ? qMax(delta, stubEnd + StubClearance - here)
                                 : qMin(delta, stubEnd - StubClearance - here);
    }
    // The stricter of the two limits wins in the direction of the drag.
    const double moved = delta > 0 ? qMin(limitA, limitB) : qMax(limitA, limitB);

    shift(point1, alongX, moved);
    // An inner neighbour is stretched to follow. The first piece keeps its place, and a new piece,
    // linked in by its constructor and owned by the chain, bridges the gap; a later drag stretches
    // that one.
    if (a->m_previous)
        a->point2 = point1;
    else
        new ConductorSegment(a->point2, point1, a, this);
    shift(point2, alongX, moved);
    if (b->m_next)
        b->point1 = point2;
    else
        new ConductorSegment(point2, b->point1, this, b);
}
