#pragma once

#include <QtGlobal>

// One line-label item of a diagram.
struct LLabelLoadData_t
{
    qint32 lineLabelId = -1;
    qint32 parentBlockNo = -1;
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;
};
