/*
 * Fetches a diagram block's simulated value as text, through the number the compiler gives it.
 */
#include "scene/simulatedvalue.h"

#include "compiler/kvocompiler.h"
#include "engine/fbdengine.h"

QString simulatedBlockValue(int blockNo)
{
    char text[FbdValueTextSize] = {};
    fbd_get_blockvalue(quint16(KvoCompiler::instance()->simulatedBlockNo(blockNo)), text);
    return QString::fromLatin1(text);
}
