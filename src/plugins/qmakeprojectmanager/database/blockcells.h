#pragma once

#include <QStringList>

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
// The same for a cell written into the image: a number that names no block is
// added to the open MissingBlockReport as row `row` (from 1) of `table`.
quint16 blockNumber(const QStandardItem *cell, const ProjectDataTree *tree, const QString &table, int row);

// Collects, while it lives, one text per written block cell whose number names no
// block (NoBlock itself is no miss). A build opens one around its sections.
class MissingBlockReport
{
public:
    MissingBlockReport();
    ~MissingBlockReport();
    MissingBlockReport(const MissingBlockReport &) = delete;
    MissingBlockReport &operator=(const MissingBlockReport &) = delete;

    const QStringList &texts() const { return m_texts; }

private:
    friend quint16 blockNumber(const QStandardItem *, const ProjectDataTree *, const QString &, int);
    MissingBlockReport *m_outer;
    QStringList m_texts;
};

} // namespace BlockCells
