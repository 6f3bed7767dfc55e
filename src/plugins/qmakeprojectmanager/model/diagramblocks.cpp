#include "model/diagramblocks.h"

#include "model/arrowloaddata.h"
#include "model/projectdata.h"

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
    return !diagram->blockPacks.isEmpty() && a->startLLID == -1 && a->startSubBlockNo == -1 && a->endSubBlockNo == -1
        && a->startItemNo != Busbar && !diagramHoldsBlock(diagram, a->startItemNo);
}
