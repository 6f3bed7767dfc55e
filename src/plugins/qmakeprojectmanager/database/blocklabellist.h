#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class ItemComboBox;
class ProjectDataTree;
class QStringListModel;

// The block choosers of the row dialogs: the project's line labels (each "label ::
// block name") behind a first entry that stands for no block ("NULL" or "-----"),
// in one list model that every chooser of a dialog shares, and the translation
// between an entry and a block number (65535 for none). Entries are told apart by
// position: two blocks may share label and name, and so the entry's text.
class BlockLabelList : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 NoBlock = 0xFFFF;

    BlockLabelList(const ProjectDataTree *tree, const QString &firstEntry, QObject *parent);

    QStringListModel *model() const { return m_model; }
    QStringList entries() const { return m_entries; }
    QString firstEntry() const { return m_entries.value(0); }
    // The number of the block the chooser's current entry stands for; 65535 for the
    // first entry and for no entry.
    quint16 blockNumber(const ItemComboBox *chooser) const;
    // The number of the block of the entry at that position, likewise.
    quint16 blockNumberAt(int position) const;
    // Selects the block's own entry in a chooser over this list; the first entry for none.
    void showBlock(ItemComboBox *chooser, quint32 blockNo) const;
    // Selects the entry of the first block that carries the line label; the first
    // entry when none does (or the label is empty).
    void showLabel(ItemComboBox *chooser, const QString &label) const;

private:
    const ProjectDataTree *m_tree;
    QStringList m_entries;
    QVector<quint16> m_numbers; // of each entry, NoBlock first
    QStringListModel *m_model;
};
