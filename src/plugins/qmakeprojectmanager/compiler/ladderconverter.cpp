#include "compiler/ladderconverter.h"

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/fblock.h"

#include <algorithm>

namespace {
constexpr int PowerRail = FBlockConstantOne;
}

LadderConverter::LadderConverter(ProjectData *diagram, ProjectDataTree *tree, BlockNoManager *numbers)
    : m_diagram(diagram), m_tree(tree), m_numbers(numbers)
{
}

QList<QList<LadderConverter::Slot>> LadderConverter::createLadderSlots(int maxX, int maxY)
{
    QList<QList<Slot>> grid;
    const int rows = std::max(maxY, 0) / SlotHeight + 1;
    const int columns = std::max(maxX, 0) / SlotWidth + 1;
    for (int r = 0; r < rows; ++r) {
        QList<Slot> row;
        for (int c = 0; c < columns; ++c)
            row.append(Slot{SlotWidth * (c + 1), SlotHeight * r});
        grid.append(row);
    }
    return grid;
}

bool LadderConverter::modifyForLadder()
{
    const QList<BlockLoadData_t *> blocks = *m_diagram->getBlocks();
    for (const ArrowLoadData_t *arrow : qAsConst(m_diagram->arrows))
        m_wireNode.insert(arrow, arrow->startItemNo);
    int maxX = 0;
    int maxY = 0;
    for (const BlockLoadData_t *block : blocks) {
        maxX = std::max(maxX, block->itemPosX);
        maxY = std::max(maxY, block->itemPosY);
    }
    // Only the slots that hold a block are made: a position far out (a damaged
    // file) must not make a grid of millions of empty slots. A position on a slot
    // edge lies in the slots on both sides of it.
    const int rows = maxY / SlotHeight + 1;
    const int columns = maxX / SlotWidth + 1;
    Cells cells;
    for (BlockLoadData_t *block : blocks) {
        const int px = block->itemPosX;
        const int py = block->itemPosY;
        if (px < SlotWidth || py < 0)
            continue;
        for (int r = py / SlotHeight - 1; r <= py / SlotHeight; ++r) {
            for (int c = px / SlotWidth - 2; c <= px / SlotWidth - 1; ++c) {
                if (r < 0 || r >= rows || c < 0 || c >= columns)
                    continue;
                if (Slot{SlotWidth * (c + 1), SlotHeight * r}.contains(px, py))
                    cells[qMakePair(c, r)].append(block);
            }
        }
    }

    while (m_errors.isEmpty() && convertScan(cells, false) > 0) {
    }
    while (m_errors.isEmpty() && convertScan(cells, true) > 0) {
    }
    return m_errors.isEmpty();
}

QList<int> LadderConverter::convertedNumbers() const
{
    QList<int> numbers;
    for (const BlockLoadData_t *element : m_converted)
        numbers.append(element->blockNo());
    return numbers;
}

// One scan, column by column from the left, each column from the top.
int LadderConverter::convertScan(Cells &cells, bool anyInputCount)
{
    int converted = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        QList<BlockLoadData_t *> &cell = it.value();
        if (cell.isEmpty())
            continue;
        BlockLoadData_t *first = cell.first();
        // An element on a slot edge sits in several cells; it is converted once.
        if (m_converted.contains(first)) {
            cell.clear();
            continue;
        }
        if (first->blockType() != ContactCoilType)
            continue;
        if (!anyInputCount && first->ccInputs.size() > 1)
            continue;
        processLadderBlock(first);
        m_converted.append(first);
        cell.clear();
        ++converted;
        if (!m_errors.isEmpty())
            return 0;
    }
    return converted;
}

void LadderConverter::processLadderBlock(BlockLoadData_t *e)
{
    m_diagram->removeBlock(e);
    const int self = e->blockNo();
    const int inputCount = e->ccInputs.size();
    switch (e->contactCoilType) {
    case 1:
    case 3: {
        const bool inverted = e->contactCoilType == 3;
        if (e->ccInputs.contains(PowerRail)) {
            m_diagram->removeConductorConnection(PowerRail, 0, self, 0);
            const int source = inverted ? negated(e->ccBlockNumber) : e->ccBlockNumber;
            if (source < 0)
                return;
            rename(self, source);
        } else if (inputCount > 1) {
            processOrConnection(e, inverted);
        } else if (inputCount == 1) {
            processAndConnection(e, inverted);
        } else {
            m_diagram->removeConductorConnection(self, 0, -1, 0);
        }
        break;
    }
    case 2:
    case 4: {
        const bool inverted = e->contactCoilType == 4;
        if (inputCount >= 2) {
            processCoilConnection(e, inverted);
        } else if (inputCount == 1) {
            const int predecessor = e->ccInputs.first();
            const int node = wireNode(predecessor, self);
            const int source = inverted ? negated(predecessor, node) : predecessor;
            if (source < 0)
                return;
            link(source, e->ccBlockNumber, 0, inverted ? -1 : node);
            m_diagram->removeConductorConnection(predecessor, 0, self, 0);
            m_outputs.insert(self, source);
        } else {
            m_diagram->removeConductorConnection(self, 0, -1, 0);
        }
        break;
    }
    default:
        break;
    }
}

void LadderConverter::processAndConnection(BlockLoadData_t *e, bool inverted)
{
    const int predecessor = e->ccInputs.first();
    const int andGate = addGate(AndGateType);
    if (andGate < 0)
        return;
    const int source = inverted ? negated(e->ccBlockNumber) : e->ccBlockNumber;
    if (source < 0)
        return;
    link(source, andGate, 0);
    link(predecessor, andGate, 1, wireNode(predecessor, e->blockNo()));
    m_diagram->removeConductorConnection(predecessor, 0, e->blockNo(), 0);
    rename(e->blockNo(), andGate);
}

void LadderConverter::processOrConnection(BlockLoadData_t *e, bool inverted)
{
    if (!predecessorsFit(e))
        return;
    const int orGate = addGate(LadderOrType);
    const int andGate = orGate < 0 ? -1 : addGate(AndGateType);
    if (andGate < 0)
        return;
    const int source = inverted ? negated(e->ccBlockNumber) : e->ccBlockNumber;
    if (source < 0)
        return;
    link(orGate, andGate, 0);
    link(source, andGate, 1);
    wirePredecessorsToOr(e, orGate);
    rename(e->blockNo(), andGate);
    e->ccInputs.clear();
}

void LadderConverter::processCoilConnection(BlockLoadData_t *e, bool inverted)
{
    if (!predecessorsFit(e))
        return;
    const int orGate = addGate(LadderOrType);
    if (orGate < 0)
        return;
    wirePredecessorsToOr(e, orGate);
    // An inverted coil drives its target through a NOT gate.
    const int source = inverted ? negated(orGate) : orGate;
    if (source < 0)
        return;
    link(source, e->ccBlockNumber, 0);
    rename(e->blockNo(), orGate);
    e->ccInputs.clear();
}

void LadderConverter::wirePredecessorsToOr(BlockLoadData_t *e, int orGate)
{
    const QList<int> predecessors = e->ccInputs;
    for (int i = 0; i < predecessors.size() && i < LadderOrInputs; ++i) {
        const int predecessor = predecessors.at(i);
        const int node = wireNode(predecessor, e->blockNo());
        link(predecessor, orGate, i, node);
        m_diagram->removeConductorConnection(predecessor, 0, e->blockNo(), 0);
        // Everything else on the joined wire now hangs on the OR. Only the links of
        // that wire move: a rail contact has become its input block, and that
        // block's other links (other rungs, other blocks) stay.
        if (node < 0)
            continue;
        for (ArrowLoadData_t *arrow : qAsConst(m_diagram->arrows))
            if (arrow->startItemNo == predecessor && arrow->endItemNo != orGate
                    && m_wireNode.value(arrow, arrow->startItemNo) == node)
                arrow->startItemNo = orGate;
    }
}

// A ladder OR takes at most 16 predecessors; more would be misrouted.
bool LadderConverter::predecessorsFit(const BlockLoadData_t *e)
{
    if (e->ccInputs.size() <= LadderOrInputs)
        return true;
    m_errors.append(QStringLiteral("Ladder element %1 has %2 predecessors; at most %3 can be joined. Split rung %4 so "
                                   "that at most %3 paths meet at one element.")
                        .arg(e->blockNo()).arg(e->ccInputs.size()).arg(LadderOrInputs)
                        .arg(std::max(0, e->itemPosY) / SlotHeight + 1));
    return false;
}

// A new NOT gate fed by output 0 of the source; its number, or -1.
int LadderConverter::negated(int source, int node)
{
    const int notGate = addGate(NotGateType);
    if (notGate >= 0)
        link(source, notGate, 0, node);
    return notGate;
}

int LadderConverter::addGate(int fbdType)
{
    BlockLoadData_t *gate = m_tree->forceAddBlockWithType(fbdType, m_numbers);
    if (!gate) {
        m_errors.append(QStringLiteral("No block number is free for a gate of type %1.").arg(fbdType));
        return -1;
    }
    m_diagram->getBlocks()->append(gate);
    return gate->blockNo();
}

// A link that replaces one drawn to the element being converted stays on that
// link's wire (node); other new links start a wire of their own.
void LadderConverter::link(int start, int end, int endIndex, int node)
{
    const ArrowLoadData_t *arrow = m_diagram->forceAddArrow(start, 0, end, endIndex);
    m_wireNode.insert(arrow, node < 0 ? start : node);
}

// The wire of the first link from start to input 0 of end; -1 when there is none.
int LadderConverter::wireNode(int start, int end) const
{
    for (const ArrowLoadData_t *arrow : qAsConst(m_diagram->arrows))
        if (arrow->startItemNo == start && arrow->startIndexNo == 0 && arrow->endItemNo == end
                && arrow->endIndexNo == 0)
            return m_wireNode.value(arrow, start);
    return -1;
}

void LadderConverter::rename(int oldNumber, int newNumber)
{
    m_diagram->replaceConductorConnection(oldNumber, newNumber, -1);
    m_outputs.insert(oldNumber, newNumber);
}
