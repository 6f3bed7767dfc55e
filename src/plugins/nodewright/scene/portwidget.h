#pragma once

#include "scene/itemtypes.h"

#include <QGraphicsObject>
#include <QList>
#include <QPen>

class Arrow;
class EditorScene;
struct BlockLoadData_t;
struct LLabelLoadData_t;

// A pin of a block, line label, block-pack item or busbar, where links begin and end.
class PortWidget : public QGraphicsObject
{
    Q_OBJECT
public:
    enum Direction { Input = 0, Output = 1 };
    enum PortClass { BlockPort = 0, LineLabelPort = 1, PackBlockPort = 2, PackConnectorPort = 3, BusbarPort = 5 };
    static constexpr quint16 BusbarNumber = 0xFFFE;

    PortWidget(BlockLoadData_t *block, EditorScene *scene, const QPointF &position, QGraphicsItem *parent = nullptr);
    PortWidget(EditorScene *scene, const QPointF &position, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ItemType::Port; }

    void setName(const QString &name);
    QString name() const { return m_name; }
    void setDirection(int direction) { m_direction = direction; }
    int direction() const { return m_direction; }
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    void setNumber(int number) { m_number = number; }
    int number() const { return m_number; }
    void setPortClass(int portClass) { m_portClass = portClass; }
    int portClass() const { return m_portClass; }
    void setLineLabelId(int id) { m_lineLabelId = id; }
    int lineLabelId() const { return m_lineLabelId; }
    void addPeer(PortWidget *peer);
    void removePeer(PortWidget *peer);
    QList<PortWidget *> peers() const { return m_peers; }
    bool hasPeers() const { return m_hasPeers; }
    BlockLoadData_t *block() const { return m_block; }
    EditorScene *editorScene() const { return m_editorScene; }
    bool isHovered() const { return m_hovered; }
    int shapeKind() const { return m_shape; }

    // The number the port's links start from: its block's; a line label's, the number it
    // names.
    int blockNo() const;
    // The block whose value the port gives: its own; a line label's, the project's block
    // of the number it names, asked each time.
    BlockLoadData_t *sourceBlock() const;
    QGraphicsItem *ownerItem() const;
    int facing() const { return m_direction == Output ? 1 : 3; }
    QPointF anchorOffset() const;
    // The slot this port stands for; a slot outside the block reads 0xFFFF.
    int portValue() const;
    // The number into the owner's slot; a slot outside the block is not written.
    void assignNumber(int value);
    void addArrow(Arrow *arrow);
    void removeArrow(Arrow *arrow);
    QList<Arrow *> arrows() const { return m_links; }
    // Re-routes the links after the owner moved; a link from a busbar follows the
    // busbar of the owner's rung.
    void updateArrows();
    QPointF anchor() const { return scenePos() + anchorOffset(); }

signals:
    void connectionCreated();
    void lineInserted(PortWidget *start, PortWidget *end);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // The link rules of a drop; acceptsAnyClass for busbars.
    void handleDrop(QGraphicsSceneDragDropEvent *event, bool acceptsAnyClass);
    void startDrag(QGraphicsSceneMouseEvent *event);
    void markHovered(bool hovered);

    BlockLoadData_t *m_block = nullptr;
    QString m_name;
    int m_direction = Input;
    QPointF m_position;
    int m_index = 0;
    QPen m_pen;
    int m_savedMode = 0;
    bool m_hasPeers = false;
    int m_number = -1;
    int m_lineLabelId = -1;
    EditorScene *m_editorScene;
    int m_portClass = BlockPort;
    QList<PortWidget *> m_peers;
    QList<Arrow *> m_links;
    int m_shape = 0;
    bool m_hovered = false;

private:
    void init(const QPointF &position);
    const LLabelLoadData_t *labelRecord() const;
};
