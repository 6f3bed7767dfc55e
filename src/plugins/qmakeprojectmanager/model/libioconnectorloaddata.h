#pragma once

#include "model/keptelement.h"

#include <QList>
#include <QStringList>

// One block-pack connector of a diagram.
struct LibIOConnectorLoadData_t
{
    qint32 blockType = 0;
    qint32 connectorType = 0; // 0 input connector, 1 output connector
    QStringList connectionNames;
    QList<bool> connectedFlags; // parallel to connectionNames
    qint32 connectedCount = 0;
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;
    // What the file held in the item that this version does not read.
    KeptElements keptElements;
};
