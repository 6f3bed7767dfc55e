#include "database/blockcells.h"

#include "database/tabledata.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QStandardItem>

namespace BlockCells {

static_assert(BlockNumberRole == Qt::UserRole + 1, "the block number role");

namespace {
// "No block" is never looked up: a miss walks every block of the project.
const BlockLoadData_t *findBlock(const ProjectDataTree *tree, int number)
{
    return tree && number >= 0 && number < NoBlock ? tree->getBlock(number) : nullptr;
}
} // namespace

void setCell(QStandardItem *cell, const ProjectDataTree *tree, int number)
{
    const BlockLoadData_t *block = findBlock(tree, number);
    cell->setText(block ? block->lineDescription : QString());
    cell->setData(number, BlockNumberRole);
}

QStandardItem *makeCell(const ProjectDataTree *tree, int number)
{
    QStandardItem *cell = TableData::readOnlyItem(QString());
    setCell(cell, tree, number);
    return cell;
}

quint16 blockNumber(const QStandardItem *cell, const ProjectDataTree *tree)
{
    bool ok = false;
    const int number = cell ? cell->data(BlockNumberRole).toInt(&ok) : -1;
    if (!ok || !findBlock(tree, number))
        return NoBlock;
    return quint16(number);
}

} // namespace BlockCells
