#include "model/canvasnames.h"

#include "model/blockloaddata.h"
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "records/fbdcommondef.h"

#include <QCoreApplication>

namespace {
// The canvas cuts a pin's label to three characters and a gate's short name to four.
constexpr int PinLabelLength = 3;
constexpr int ShortNameLength = 4;

const GenericGateData *gateOf(const BlockLoadData_t &block)
{
    return GateConfigReader::instance()->getGenericGateDataByFbdtype(block.blockType());
}

QString pinAsDrawn(const BlockLoadData_t &block, int pin, bool input)
{
    // A pin the block's type has not is drawn nowhere: it is counted.
    const int type = block.blockType();
    const bool drawn = type >= 0 && type < FbdTypeCount
                       && pin < (input ? vFbdCommonDefTable[type].inputCount : vFbdCommonDefTable[type].outputCount);
    const GenericGateData *gate = drawn ? gateOf(block) : nullptr;
    const QString label =
        gate ? (input ? gate->inputNames : gate->outputNames).value(pin).left(PinLabelLength) : QString();
    return label.isEmpty() ? QString::number(pin + 1) : label;
}
} // namespace

QString blockAsDrawn(const BlockLoadData_t &block)
{
    // An input or output block shows its own name, any other its gate's.
    const GenericGateData *gate = gateOf(block);
    const QString shown = block.blockCategory == Category::IO_BLOK && !block.shownName().isEmpty()
                              ? block.shownName()
                              : gate ? gate->shortName.left(ShortNameLength) : QString();
    if (shown.isEmpty())
        return QCoreApplication::translate("CanvasNames", "block %1").arg(block.blockNo());
    return QCoreApplication::translate("CanvasNames", "block %1 (%2)").arg(block.blockNo()).arg(shown);
}

QString inputAsDrawn(const BlockLoadData_t &block, int input)
{
    return pinAsDrawn(block, input, true);
}

QString outputAsDrawn(const BlockLoadData_t &block, int output)
{
    return pinAsDrawn(block, output, false);
}
