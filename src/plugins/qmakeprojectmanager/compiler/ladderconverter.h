#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

class BlockNoManager;
class ProjectData;
class ProjectDataTree;
struct ArrowLoadData_t;
struct BlockLoadData_t;

// Turns the contacts and coils of a ladder diagram into AND, NOT and ladder-OR
// gates wired with links, for devices whose image format has no contact blocks.
// Works on a compile's merged diagram and working copies only.
class LadderConverter
{
public:
    static constexpr int ContactCoilType = 134;
    static constexpr int NotGateType = 1;
    static constexpr int AndGateType = 5;
    static constexpr int LadderOrType = 133;
    static constexpr int LadderOrInputs = 16;
    static constexpr int SlotWidth = 100;
    static constexpr int SlotHeight = 180;

    LadderConverter(ProjectData *diagram, ProjectDataTree *tree, BlockNoManager *numbers);

    // Converts every contact and coil found in a slot of the grid. False when an
    // element could not be converted soundly (see errors()).
    bool modifyForLadder();
    QStringList errors() const { return m_errors; }
    // Block numbers of the contacts and coils that were converted.
    QList<int> convertedNumbers() const;
    // For each converted element whose output lives on, the number that now
    // carries it: the block a rail contact reads, the gate that took its place, or
    // the source a single-input coil passes on.
    QHash<int, int> outputNumbers() const { return m_outputs; }

    // Slot rectangles: row r, column c at x = 100 (c + 1), y = 180 r, edges included.
    struct Slot
    {
        int x;
        int y;
        bool contains(int px, int py) const
        {
            return px >= x && qint64(px) <= qint64(x) + SlotWidth && py >= y && qint64(py) <= qint64(y) + SlotHeight;
        }
    };
    static QList<QList<Slot>> createLadderSlots(int maxX, int maxY);

private:
    // Cells that hold blocks, keyed by (column, row): map order is the scan order.
    using Cells = QMap<QPair<int, int>, QList<BlockLoadData_t *>>;

    int convertScan(Cells &cells, bool anyInputCount);
    void processLadderBlock(BlockLoadData_t *element);
    void processAndConnection(BlockLoadData_t *element, bool inverted);
    void processOrConnection(BlockLoadData_t *element, bool inverted);
    void processCoilConnection(BlockLoadData_t *element, bool inverted);
    void wirePredecessorsToOr(BlockLoadData_t *element, int orBlock);
    bool predecessorsFit(const BlockLoadData_t *element);
    int negated(int source, int node = -1);
    int addGate(int fbdType);
    void link(int start, int end, int endIndex, int node = -1);
    int wireNode(int start, int end) const;
    void rename(int oldNumber, int newNumber);

    ProjectData *m_diagram;
    ProjectDataTree *m_tree;
    BlockNoManager *m_numbers;
    QList<BlockLoadData_t *> m_converted;
    // The output a link was first drawn from (its wire's node), kept through renames:
    // a rail contact becomes its input block, whose other links are not its wires.
    QHash<const ArrowLoadData_t *, int> m_wireNode;
    QHash<int, int> m_outputs;
    QStringList m_errors;
};
