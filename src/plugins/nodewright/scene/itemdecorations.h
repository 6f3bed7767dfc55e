#pragma once

#include <QPointF>
#include <QRectF>

class QGraphicsItem;
class QGraphicsScene;
class QPainter;

// What notes and block groups share: the resize grip at the bottom-right corner, the
// delete icon at the top-right corner, and positions kept inside the scene.
namespace ItemDecorations {

constexpr qreal GripSize = 10;
constexpr qreal DeleteIconSize = 12;

// Loads the notes drawing and the note and group icons (a static library's resource).
void initArt();

QRectF gripSquare(const QRectF &rect);
QRectF deleteSquare(const QRectF &rect);
// The black grip triangle and the delete icon, shown while the pointer is over the item.
void paintHoverMarks(QPainter *painter, const QRectF &rect);
// Shows the diagonal resize cursor while `wanted`, taking it away otherwise; `shown`
// is whether it is shown now. Returns whether it is shown afterwards.
bool setResizeCursor(QGraphicsItem *item, bool wanted, bool shown);
// The position clamped into the scene rectangle (unchanged when inside).
QPointF clampedToScene(const QGraphicsScene *scene, const QPointF &position);

} // namespace ItemDecorations
