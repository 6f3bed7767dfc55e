/*
 * Keeps a block's number in a table cell beside the line label it shows, and reads the number back
 * only while the tree still has that block. setCell writes both, the short blockNumber checks the
 * stored number against the tree, and the long one also adds a number that fails the check to the
 * innermost MissingBlockReport open on the thread.
 */
#include "database/blockcells.h"

#include "database/tabledata.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QCoreApplication>
#include <QStandardItem>

namespace BlockCells {

// Ties the number spelled out in the header, 257, to Qt's own role value.
static_assert(BlockNumberRole == Qt::UserRole + 1, "the block number role");

namespace {
// "No block" is never looked up: a miss walks every block of the project.
const BlockLoadData_t *findBlock(const ProjectDataTree *tree, int number)
{
    return tree && number >= 0 && number < NoBlock ? tree->getBlock(number) : nullptr;
}

thread_local MissingBlockReport *openReport = nullptr;
} // namespace

MissingBlockReport::MissingBlockReport()
    : m_outer(openReport)
{
    openReport = this;
}

// Puts back the report that was open before, so nested reports must end in reverse order, on the
// thread that opened them.
MissingBlockReport::~MissingBlockReport()
{
    openReport = m_outer;
}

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

quint16 blockNumber(const QStandardItem *cell, const ProjectDataTree *tree, const QString &table, int row)
{
    const quint16 number = blockNumber(cell, tree);
    if (number != NoBlock || !openReport || !cell)
        return number;
    bool ok = false;
    const int kept = cell->data(BlockNumberRole).toInt(&ok);
    // A stored 12 is reported when no block 12 exists; a cell without a number, or one that keeps
    // 65535, is not.
    if (ok && kept != NoBlock)
        openReport->m_texts.append(QCoreApplication::translate("BlockCells", "%1, row %2: no block has the number %3; "
                                                                             "it is built as no block.")
                                       .arg(table)
                                       .arg(row)
                                       .arg(kept));
    return number;
}

quint16 blockNumber(const QStandardItem *cell, const ProjectDataTree *tree)
{
    bool ok = false;
    const int number = cell ? cell->data(BlockNumberRole).toInt(&ok) : -1;
    if (!ok || !findBlock(tree, number))
        return NoBlock;
    // findBlock let through only 0 to 65534, so the narrowing loses nothing.
    return quint16(number);
}

} // namespace BlockCells
