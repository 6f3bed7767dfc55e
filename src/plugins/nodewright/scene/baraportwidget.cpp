/*
 * A port that sends out a rung's signal and also accepts drops, passing the drag work to
 * PortWidget's startDrag() and handleDrop().
 */
#include "scene/baraportwidget.h"

#include <QCursor>
#include <QToolTip>

BaraPortWidget::BaraPortWidget(int rungRow, EditorScene *scene, const QPointF &position, QGraphicsItem *parent)
    : PortWidget(scene, position, parent)
    , m_rungRow(rungRow)
{
    m_shape = 2;
    m_portClass = BusbarPort;
    m_direction = Output;
}

void BaraPortWidget::dragEnterEvent(QGraphicsSceneDragDropEvent *)
{
    // The highlight set here lasts until dragLeaveEvent() clears it, and the tip is shown by hand
    // at the cursor.
    markHovered(true);
    QToolTip::showText(QCursor::pos(), toolTip());
}

void BaraPortWidget::dragLeaveEvent(QGraphicsSceneDragDropEvent *)
{
    markHovered(false);
}

void BaraPortWidget::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    // A busbar takes drops whatever its class.
    handleDrop(event, true);
}

void BaraPortWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    startDrag(event);
}
