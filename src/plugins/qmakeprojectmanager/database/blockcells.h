#pragma once

#include <QtGlobal>

class ProjectDataTree;
class QStandardItem;

// A table cell that names a block: it shows the block's line label and keeps the
// block's number under BlockNumberRole, so that the image sections never resolve
// blocks from labels (which may repeat or change).
namespace BlockCells {

constexpr int BlockNumberRole = 0x0100 + 1; // Qt::UserRole + 1
constexpr quint16 NoBlock = 0xFFFF;

// A read-only cell for the block numbered `number` (empty text when there is none).
QStandardItem *makeCell(const ProjectDataTree *tree, int number);
void setCell(QStandardItem *cell, const ProjectDataTree *tree, int number);
// The cell's block number while that block exists, else NoBlock.
quint16 blockNumber(const QStandardItem *cell, const ProjectDataTree *tree);

} // namespace BlockCells
