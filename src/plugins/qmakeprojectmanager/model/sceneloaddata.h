#pragma once

#include "model/keptelement.h"

#include <QtGlobal>

// Scene header of a diagram.
struct SceneLoadData_t
{
    qint32 itemCount = 0;
    qint32 sceneRectWidth = 0;
    qint32 sceneRectHeight = 0;
    // What the file held in the item that this version does not read.
    KeptElements keptElements;
};
