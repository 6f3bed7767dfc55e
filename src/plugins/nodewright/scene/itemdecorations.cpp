#include "scene/itemdecorations.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ItemDecorations {

QRectF gripSquare(const QRectF &rect)
{
    return QRectF(rect.right() - GripSize, rect.bottom() - GripSize, GripSize, GripSize);
}

QRectF deleteSquare(const QRectF &rect)
{
    return QRectF(rect.right() - DeleteIconSize, rect.top(), DeleteIconSize, DeleteIconSize);
}

void paintHoverMarks(QPainter *painter, const QRectF &rect)
{
    static const QPixmap deleteIcon(QStringLiteral(":/images/deleteNote.png"));
    const QRectF grip = gripSquare(rect);
    QPainterPath triangle;
    triangle.moveTo(grip.topRight());
    triangle.lineTo(grip.bottomLeft());
    triangle.lineTo(grip.bottomRight());
    triangle.closeSubpath();
    painter->fillPath(triangle, QBrush(Qt::black, Qt::SolidPattern));
    painter->drawPixmap(deleteSquare(rect), deleteIcon, QRectF(deleteIcon.rect()));
}

QPointF clampedToScene(const QGraphicsScene *scene, const QPointF &position)
{
    if (!scene)
        return position;
    const QRectF bounds = scene->sceneRect();
    return QPointF(qBound(bounds.left(), position.x(), bounds.right()),
                   qBound(bounds.top(), position.y(), bounds.bottom()));
}

} // namespace ItemDecorations
