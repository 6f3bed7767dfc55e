#pragma once

#include "model/keptelement.h"

#include <QString>
#include <QtGlobal>

// One line-label item of a diagram.
struct LLabelLoadData_t
{
    qint32 lineLabelId = -1;
    qint32 parentBlockNo = -1;
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;
    // The Line Definition of the block the label last stood for, while the editor knows
    // it; the file does not hold it.
    QString lastLineDescription;
    // What the file held in the item that this version does not read.
    KeptElements keptElements;
};
