#include "database/blocklabellist.h"

#include "database/itemcombobox.h"

#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QStringListModel>
#include <QVector>

#include <algorithm>

namespace {
const QString LabelSeparator = QStringLiteral(" :: ");
}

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
                blocks.append({block->lineDescription + LabelSeparator + block->customBlockName,
                               quint16(block->blockNo())});
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const QPair<QString, quint16> &a, const QPair<QString, quint16> &b) { return a.first < b.first; });
    return blocks;
}
} // namespace

BlockLabelList::BlockLabelList(const ProjectDataTree *tree, const QString &firstEntry, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_entries{firstEntry}
{
    for (const QPair<QString, quint16> &block : labelledBlocks(tree)) {
        m_entries.append(block.first);
        if (!m_numbers.contains(block.first))
            m_numbers.insert(block.first, block.second);
    }
    m_model = new QStringListModel(m_entries, this);
}

quint16 BlockLabelList::blockNumber(const QString &entry) const
{
    if (entry == firstEntry())
        return NoBlock;
    return m_numbers.value(entry, NoBlock);
}

QString BlockLabelList::entryOf(quint32 blockNo) const
{
    const BlockLoadData_t *block = m_tree && blockNo != NoBlock ? m_tree->getBlock(int(blockNo)) : nullptr;
    if (!block || block->lineDescription.isEmpty())
        return firstEntry();
    return block->lineDescription + LabelSeparator + block->customBlockName;
}

void BlockLabelList::showBlock(ItemComboBox *chooser, quint32 blockNo) const
{
    const QString entry = entryOf(blockNo);
    if (entry == firstEntry())
        chooser->setCurrentIndex(0);
    else
        chooser->setCurrentText(entry);
}

void BlockLabelList::showLabel(ItemComboBox *chooser, const QString &label) const
{
    const BlockLoadData_t *block =
        m_tree && !label.isEmpty() ? m_tree->getBlock(LINE_LABEL, label, Qt::MatchExactly) : nullptr;
    showBlock(chooser, block ? quint32(block->blockNo()) : NoBlock);
}
