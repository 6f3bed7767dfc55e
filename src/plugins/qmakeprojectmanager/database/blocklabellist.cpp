/*
 * Builds one sorted list of block entries for the choosers and translates between list positions
 * and block numbers. The constructor fills m_entries and m_numbers in step, so a position means
 * the same in both and in the model. The list is a snapshot, while showLabel asks the live tree,
 * which must therefore outlive this object.
 */
#include "database/blocklabellist.h"

#include "database/itemcombobox.h"

#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QStringListModel>
#include <QVector>

#include <algorithm>

namespace {
// Every labelled block's entry with its number, sorted by entry.
QVector<QPair<QString, quint16>> labelledBlocks(const ProjectDataTree *tree)
{
    QVector<QPair<QString, quint16>> blocks;
    if (!tree)
        return blocks;
    for (const ProjectData *data : *tree->getData()) {
        if (!data)
            continue;
        for (const BlockLoadData_t *block : data->blocks)
            if (!block->lineDescription.isEmpty())
                blocks.append({block->labelEntry(), quint16(block->blockNo())});
    }
    // Stable, so that blocks with equal entries keep the order in which the tree gave them.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const QPair<QString, quint16> &a, const QPair<QString, quint16> &b) { return a.first < b.first; });
    return blocks;
}
} // namespace

BlockLabelList::BlockLabelList(const ProjectDataTree *tree, const QString &firstEntry, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_entries{firstEntry}
    , m_numbers{NoBlock}
{
    for (const QPair<QString, quint16> &block : labelledBlocks(tree)) {
        m_entries.append(block.first);
        m_numbers.append(block.second);
    }
    m_model = new QStringListModel(m_entries, this);
}

quint16 BlockLabelList::blockNumber(const ItemComboBox *chooser) const
{
    return chooser ? blockNumberAt(chooser->currentIndex()) : NoBlock;
}

quint16 BlockLabelList::blockNumberAt(int position) const
{
    // Position -1 (nothing chosen) or one past the end falls back to NoBlock.
    return m_numbers.value(position, NoBlock);
}

void BlockLabelList::showBlock(ItemComboBox *chooser, quint32 blockNo) const
{
    // The range check comes before the cast, which would turn 65537 into 1. The search starts at 1
    // to pass over the first entry; a block that is not listed gives -1, which becomes position 0.
    const int position = blockNo >= NoBlock ? -1 : m_numbers.indexOf(quint16(blockNo), 1);
    chooser->setCurrentIndex(qMax(0, position));
}

void BlockLabelList::showLabel(ItemComboBox *chooser, const QString &label) const
{
    const BlockLoadData_t *block =
        m_tree && !label.isEmpty() ? m_tree->getBlock(LINE_LABEL, label, Qt::MatchExactly) : nullptr;
    showBlock(chooser, block ? quint32(block->blockNo()) : NoBlock);
}
