#pragma once

#include "model/keptelement.h"

#include <QString>

// An item of a diagram file that this version cannot make (a block of a type the gate
// catalogue does not know, or of a category without layout; an item of a kind it does
// not read), kept as the file gave it and written back unchanged.
struct KeptItemLoadData_t
{
    using Element = KeptElement;
    // The item's child elements in file order.
    KeptElements elements;
    // Its ItemType.
    QString kind;
    // A block: its number, fbd type, category and position, as the file gives them.
    int blockNo = -1;
    int blockType = 0;
    int category = 0;
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;

    bool isBlock() const { return kind == QLatin1String("BaseItem"); }
};
