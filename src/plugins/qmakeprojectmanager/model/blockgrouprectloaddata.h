#pragma once

#include "model/keptelement.h"

#include <QString>

// One block-group rectangle of a diagram.
struct BlockGroupRectLoadData_t
{
    QString headerText;
    QString color;
    qint32 width = 0;
    qint32 height = 0;
    bool viewType = false;
    bool selectable = false;
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;
    // What the file held in the item that this version does not read.
    KeptElements keptElements;
};
