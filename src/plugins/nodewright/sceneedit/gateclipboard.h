#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class BaseItem;
class LineLabelWidget;
class QGraphicsItem;

// The process-wide clipboard of diagram items: copy and cut keep the items
// themselves; a paste in any diagram builds new items from them and maps each
// copied block and line label to the item pasted in its place. Items that are gone
// (their diagram closed) are skipped, and their going is announced like a copy.
class GateClipBoard : public QObject
{
    Q_OBJECT
public:
    struct PasteMapping
    {
        BaseItem *oldBlock = nullptr;
        BaseItem *newBlock = nullptr;
        LineLabelWidget *oldLabel = nullptr;
        LineLabelWidget *newLabel = nullptr;
    };

    static GateClipBoard *instance();

    void setItems(const QList<QGraphicsItem *> &items);
    // The copied items that still exist, in copy order.
    QList<QGraphicsItem *> items() const;
    bool hasItems() const { return m_hasItems; }

    void addPasteMapping(const PasteMapping &mapping);
    void addPastedItem(QGraphicsItem *item);
    QList<QGraphicsItem *> pastedItems() const { return m_pastedItems; }
    BaseItem *pastedBlockFor(BaseItem *old) const { return m_blocks.value(old); }
    LineLabelWidget *pastedLineLabelFor(LineLabelWidget *old) const { return m_labels.value(old); }
    // The pasted copies of copied labels, by the copied label's id.
    QList<LineLabelWidget *> pastedLineLabelsWithId(int labelId) const;
    void clearPasteState();

signals:
    void clipboardEvent();

private:
    GateClipBoard() = default;
    // Announces, once the running change is over, that copied items went.
    void copiedItemGone();

    struct Held
    {
        QGraphicsItem *item;
        QPointer<QObject> guard; // every diagram item is also a QObject
    };
    QList<Held> m_items;
    QList<QGraphicsItem *> m_pastedItems;
    QHash<BaseItem *, BaseItem *> m_blocks;
    QHash<LineLabelWidget *, LineLabelWidget *> m_labels;
    QList<PasteMapping> m_pasteMap;
    bool m_hasItems = false;
    bool m_gonePending = false;
};
