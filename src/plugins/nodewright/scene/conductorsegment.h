#pragma once

#include <QPointF>

// One straight, horizontal or vertical piece of a link's path; the pieces of one link
// form a doubly linked chain that its first piece heads.
class ConductorSegment
{
public:
    // Links move their middle pieces only this close to the ports' stubs.
    static constexpr double StubClearance = 12.0;

    ConductorSegment(const QPointF &point1, const QPointF &point2, ConductorSegment *previous = nullptr,
                     ConductorSegment *next = nullptr);
    // Joins the neighbours to each other.
    virtual ~ConductorSegment();

    QPointF point1;
    QPointF point2;

    ConductorSegment *previous() const { return m_previous; }
    ConductorSegment *next() const { return m_next; }
    // Both set the reverse link of the other segment too.
    void setPrevious(ConductorSegment *segment);
    void setNext(ConductorSegment *segment);

    bool isHorizontal() const { return point1.y() == point2.y(); }
    int orientation() const { return isHorizontal() ? 1 : 2; }
    bool isPoint() const { return point1 == point2; }
    double length() const { return isHorizontal() ? point2.x() - point1.x() : point2.y() - point1.y(); }
    QPointF middle() const { return (point1 + point2) / 2; }
    QPointF firstPoint() const { return point1; }
    QPointF secondPoint() const { return point2; }
    bool hasNext() const { return m_next; }

    // Moves a vertical (moveX) or horizontal (moveY) middle piece; the stubs at the
    // ports stay and new pieces join them.
    void moveX(double dx);
    void moveY(double dy);

private:
    void move(double delta, bool alongX);

    ConductorSegment *m_previous = nullptr;
    ConductorSegment *m_next = nullptr;
};
