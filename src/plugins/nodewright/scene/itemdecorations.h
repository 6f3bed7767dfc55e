#pragma once

#include <QPointF>
#include <QRectF>

class QGraphicsScene;
class QPainter;

// What notes and block groups share: the resize grip at the bottom-right corner, the
// delete icon at the top-right corner, and positions kept inside the scene.
namespace ItemDecorations {

constexpr qreal GripSize = 10;
constexpr qreal DeleteIconSize = 12;

QRectF gripSquare(const QRectF &rect);
QRectF deleteSquare(const QRectF &rect);
// The black grip triangle and the delete icon, shown while the pointer is over the item.
void paintHoverMarks(QPainter *painter, const QRectF &rect);
// The position clamped into the scene rectangle (unchanged when inside).
QPointF clampedToScene(const QGraphicsScene *scene, const QPointF &position);

} // namespace ItemDecorations
