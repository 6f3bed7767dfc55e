/*
 * Derives the corner squares from an item's rectangle and paints the marks into those same
 * squares. Nothing is stored per item: callers pass the rectangle and cursor state each time.
 */
#include "scene/itemdecorations.h"

#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// The resource initialiser must be called from outside any namespace.
static void initNotesResource()
{
    Q_INIT_RESOURCE(notes);
}

namespace ItemDecorations {

void initArt()
{
    initNotesResource();
}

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
    // Loaded once, at the first paint; the resource is registered first, or a null pixmap would be
    // kept.
    static const QPixmap deleteIcon = [] {
        initArt();
        return QPixmap(QStringLiteral(":/images/deleteNote.png"));
    }();
    const QRectF grip = gripSquare(rect);
    QPainterPath triangle;
    triangle.moveTo(grip.topRight());
    triangle.lineTo(grip.bottomLeft());
    triangle.lineTo(grip.bottomRight());
    triangle.closeSubpath();
    painter->fillPath(triangle, QBrush(Qt::black, Qt::SolidPattern));
    painter->drawPixmap(deleteSquare(rect), deleteIcon, QRectF(deleteIcon.rect()));
}

bool setResizeCursor(QGraphicsItem *item, bool wanted, bool shown)
{
    if (wanted && !shown)
        item->setCursor(Qt::SizeFDiagCursor);
    else if (!wanted && shown)
        item->unsetCursor();
    // The caller passes this back as `shown` next time, so the cursor is touched only on a change.
    return wanted;
}

QPointF clampedToScene(const QGraphicsScene *scene, const QPointF &position)
{
    if (!scene)
        return position;
    const QRectF bounds = scene->sceneRect();
    // With x bounds 0 to 100, an x of 130 becomes 100; the item's own size is not counted.
    return QPointF(qBound(bounds.left(), position.x(), bounds.right()),
                   qBound(bounds.top(), position.y(), bounds.bottom()));
}

} // namespace ItemDecorations
