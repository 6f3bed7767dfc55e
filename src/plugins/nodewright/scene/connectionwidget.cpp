/*
 * Turns drag and mouse events on a port into PortWidget calls: entering highlights it and shows
 * its tooltip, leaving ends the highlight, a drop goes to handleDrop() and a mouse move to
 * startDrag().
 */
#include "scene/connectionwidget.h"

#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QToolTip>

ConnectionWidget::ConnectionWidget(BlockLoadData_t *block, EditorScene *scene, const QPointF &position,
                                   QGraphicsItem *parent)
    : PortWidget(block, scene, position, parent)
{
}

ConnectionWidget::ConnectionWidget(EditorScene *scene, const QPointF &position, QGraphicsItem *parent)
    : PortWidget(scene, position, parent)
{
}

void ConnectionWidget::setPackItem(BaseItem *item, BlockLoadData_t *record)
{
    // Item and block are replaced together, so neither is left pointing at the previous pack
    // entry.
    m_packItem = item;
    m_block = record;
}

void ConnectionWidget::dragEnterEvent(QGraphicsSceneDragDropEvent *)
{
    markHovered(true);
    QToolTip::showText(QCursor::pos(), toolTip());
}

void ConnectionWidget::dragLeaveEvent(QGraphicsSceneDragDropEvent *)
{
    markHovered(false);
}

void ConnectionWidget::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    handleDrop(event, false);
}

void ConnectionWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    startDrag(event);
}
