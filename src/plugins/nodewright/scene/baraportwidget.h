#pragma once

#include "scene/portwidget.h"

// The port of one rung row on the power rail of a ladder diagram.
class BaraPortWidget : public PortWidget
{
    Q_OBJECT
public:
    BaraPortWidget(int rungRow, EditorScene *scene, const QPointF &position, QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::BusbarPort; }
    int rungRow() const { return m_rungRow; }

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    int m_rungRow;
};
