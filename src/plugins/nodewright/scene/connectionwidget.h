/*
 * Declares a port that accepts dropped links and starts drags itself, and that can carry a pack
 * item and an index beside the block held by its base class.
 */
#pragma once

#include "scene/portwidget.h"

class BaseItem;

// The port that blocks, line labels and block-pack items make; links are dropped on it.
class ConnectionWidget : public PortWidget
{
    Q_OBJECT
public:
    ConnectionWidget(BlockLoadData_t *block, EditorScene *scene, const QPointF &position,
                     QGraphicsItem *parent = nullptr);
    ConnectionWidget(EditorScene *scene, const QPointF &position, QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::Connection; }
    void setPackItem(BaseItem *item, BlockLoadData_t *record);
    BaseItem *packItem() const { return m_packItem; }
    void setPackIndex(int index) { m_packIndex = index; }
    int packIndex() const { return m_packIndex; }

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Null until setPackItem() is called; the port only points at the item and never deletes it.
    BaseItem *m_packItem = nullptr;
    // Stays -1 until setPackIndex() is called; setPackItem() leaves it unchanged.
    int m_packIndex = -1;
};
