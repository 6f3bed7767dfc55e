#pragma once

#include "model/keptelement.h"

#include <QString>

// One free text (note) of a diagram.
struct TextItemLoadData_t
{
    QString itemText;
    QString textColor = QStringLiteral("#000000");
    QString svgElement;
    qint32 textSize = 0;
    bool isBold = false;
    bool drawPaper = false;
    qint32 width = 0;
    qint32 height = 0;
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;
    // What the file held in the item that this version does not read.
    KeptElements keptElements;
};
