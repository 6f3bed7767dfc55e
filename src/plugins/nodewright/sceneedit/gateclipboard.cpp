#include "sceneedit/gateclipboard.h"

#include "scene/baseitem.h"
#include "scene/linelabelwidget.h"
#include "model/llabelloaddata.h"

GateClipBoard *GateClipBoard::instance()
{
    static GateClipBoard *clipboard = new GateClipBoard;
    return clipboard;
}

void GateClipBoard::setItems(const QList<QGraphicsItem *> &items)
{
    m_items.clear();
    for (QGraphicsItem *item : items) {
        auto *object = dynamic_cast<QObject *>(item);
        if (object)
            m_items.append({item, object});
    }
    if (!items.isEmpty())
        m_hasItems = true;
    emit clipboardEvent();
}

QList<QGraphicsItem *> GateClipBoard::items() const
{
    QList<QGraphicsItem *> living;
    for (const Held &held : m_items)
        if (held.guard)
            living.append(held.item);
    return living;
}

void GateClipBoard::addPasteMapping(const PasteMapping &mapping)
{
    m_pasteMap.append(mapping);
    if (mapping.oldBlock && !m_blocks.contains(mapping.oldBlock))
        m_blocks.insert(mapping.oldBlock, mapping.newBlock);
    if (mapping.oldLabel && !m_labels.contains(mapping.oldLabel))
        m_labels.insert(mapping.oldLabel, mapping.newLabel);
}

void GateClipBoard::addPastedItem(QGraphicsItem *item)
{
    m_pastedItems.append(item);
}

QList<LineLabelWidget *> GateClipBoard::pastedLineLabelsWithId(int labelId) const
{
    QList<LineLabelWidget *> found;
    for (const PasteMapping &mapping : m_pasteMap)
        if (mapping.oldLabel && mapping.newLabel && mapping.oldLabel->loadData()->lineLabelId == labelId)
            found.append(mapping.newLabel);
    return found;
}

void GateClipBoard::clearPasteState()
{
    m_pastedItems.clear();
    m_pasteMap.clear();
    m_blocks.clear();
    m_labels.clear();
}
