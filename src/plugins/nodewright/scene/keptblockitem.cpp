#include "scene/keptblockitem.h"

#include "model/keptitemloaddata.h"

#include <QCoreApplication>
#include <QPainter>

namespace {
const QRectF Body(0, 0, 110, 60);
} // namespace

KeptBlockItem::KeptBlockItem(const KeptItemLoadData_t *record)
    : m_record(record)
{
    setPos(record->itemPosX, record->itemPosY);
    setZValue(1);
    // The user deletes it (and with it its links), so that the project builds.
    setFlag(ItemIsSelectable, true);
    // Without this flag itemChange() gets no position changes, and a move could take the item away
    // from where its record says it stands.
    setFlag(ItemSendsGeometryChanges, true);
    setToolTip(QCoreApplication::translate("KeptBlockItem",
                                           "Block %1 is of type %2 (category %3), which this version cannot make: "
                                           "it is kept in the diagram as the file gives it, and not built.")
                   .arg(record->blockNo)
                   .arg(record->blockType)
                   .arg(record->category));
}

QVariant KeptBlockItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // It stands where the file places it: its record is written back unchanged.
    if (change == ItemPositionChange)
        return QPointF(m_record->itemPosX, m_record->itemPosY);
    return QGraphicsItem::itemChange(change, value);
}

QRectF KeptBlockItem::boundingRect() const
{
    return Body.adjusted(-1, -1, 1, 1);
}

void KeptBlockItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The thicker pen, 2.5 instead of 1, is the only mark of selection.
    painter->setPen(QPen(Qt::darkRed, isSelected() ? 2.5 : 1, Qt::DashLine));
    painter->setBrush(QColor(255, 235, 235));
    painter->drawRect(Body);
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    painter->drawText(Body.adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap,
                      QCoreApplication::translate("KeptBlockItem", "Block %1\ntype %2\nnot known")
                          .arg(m_record->blockNo)
                          .arg(m_record->blockType));
}
