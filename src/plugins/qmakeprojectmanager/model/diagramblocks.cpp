/*
 * Decides whether a number names a block of a diagram, uses that to recognise pack links left by
 * an older writer, and words the reason a kept block cannot be built.
 */
#include "model/diagramblocks.h"

#include "model/arrowloaddata.h"
#include "model/gateconfigreader.h"
#include "model/keptitemloaddata.h"
#include "model/projectdata.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// The start of a link from a ladder rung's busbar.
constexpr int Busbar = 0xFFFE;
} // namespace

bool diagramHoldsBlock(const ProjectData *diagram, int number)
{
    // The number index is kept up by a lookup, which changes nothing the diagram holds.
    if (const_cast<ProjectData *>(diagram)->getBlock(number))
        return true;
    return std::any_of(diagram->keptItems.cbegin(), diagram->keptItems.cend(),
                       [number](const KeptItemLoadData_t *kept) { return kept->isBlock() && kept->blockNo == number; });
}

bool isOlderPackLink(const ProjectData *diagram, const ArrowLoadData_t *a)
{
    // A busbar start names no block either, so it is ruled out by its own number before the
    // lookup. The lookup comes last because it is the costly test.
    return !diagram->blockPacks.isEmpty() && a->startLLID == -1 && a->startSubBlockNo == -1 && a->endSubBlockNo == -1
        && a->startItemNo != Busbar && !diagramHoldsBlock(diagram, a->startItemNo);
}

QString keptBlockProblem(const KeptItemLoadData_t &kept, const QString &where)
{
    // Only the type is tested here. With a known type the category is blamed unchecked, so call
    // this only for a block already found unbuildable.
    if (!GateConfigReader::instance()->getGenericGateDataByFbdtype(kept.blockType))
        return QCoreApplication::translate("BlockPack", "%1: block %2 is of type %3, which this version does not know")
            .arg(where)
            .arg(kept.blockNo)
            .arg(kept.blockType);
    return QCoreApplication::translate("BlockPack", "%1: block %2 of type %3 is stored under category %4, which this "
                                                    "version cannot build")
        .arg(where)
        .arg(kept.blockNo)
        .arg(kept.blockType)
        .arg(kept.category);
}
