#include "database/blocklabellist.h"

#include "database/itemcombobox.h"

#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QStringListModel>

namespace {
const QString LabelSeparator = QStringLiteral(" :: ");
}

BlockLabelList::BlockLabelList(const ProjectDataTree *tree, const QString &firstEntry, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_entries(QStringList{firstEntry} + (tree ? tree->getavailableLLlist() : QStringList()))
    , m_model(new QStringListModel(m_entries, this))
{
}

quint16 BlockLabelList::blockNumber(const QString &entry) const
{
    if (!m_tree || entry == firstEntry())
        return NoBlock;
    const QString label = entry.section(LabelSeparator, 0, 0);
    const BlockLoadData_t *block = m_tree->getBlock(LINE_LABEL, label, Qt::MatchExactly);
    return block && !label.isEmpty() ? quint16(block->blockNo()) : NoBlock;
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
