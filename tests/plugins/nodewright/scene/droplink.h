#pragma once

#include "scene/mymimedata.h"
#include "scene/portwidget.h"

#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>

// A link drag that started at source, dropped on target as the view delivers the drop.
inline void dropLink(PortWidget *source, PortWidget *target)
{
    MyMimeData data;
    data.setSourcePort(source);
    QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
    event.setMimeData(&data);
    event.setScenePos(target->scenePos());
    event.setAccepted(true);
    target->scene()->sendEvent(target, &event);
}
