/*
 * Remembers the diagram items of the last copy or cut as guarded pointers and puts only a mark for
 * them on the system clipboard. Comparing that mark later tells whether the system clipboard still
 * stands for this copy, for another instance's or for something else. A paste also stores its
 * pairs of old and new items here, where they stay until clearPasteState.
 */
#include "sceneedit/gateclipboard.h"

#include "scene/baseitem.h"
#include "scene/linelabelwidget.h"
#include "model/llabelloaddata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUuid>

#include <algorithm>

const char GateClipBoard::MimeType[] = "application/x-lumaflow-diagram-items";

namespace {
// The system clipboard; none without a GUI.
QClipboard *systemClipboard()
{
    // A program without a QGuiApplication has no clipboard to ask, so callers must handle null.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// This instance's part of every mark: another instance's differs.
const QByteArray &instanceMark()
{
    // Made once per process, so it can serve as the common prefix of all marks of this instance.
    static const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return mark;
}
} // namespace

GateClipBoard *GateClipBoard::instance()
{
    static GateClipBoard *clipboard = [] {
        auto *made = new GateClipBoard;
        // A copy in another window of the IDE, or another program, changes what a paste here
        // can say; this clipboard's own copy and cut announce themselves.
        if (QClipboard *system = systemClipboard())
            connect(system, &QClipboard::dataChanged, made, [made] {
                // Setting the mark in setItems also changes the system clipboard; without this
                // test one copy would be announced twice.
                if (made->systemHolds() != SystemHolds::OurItems)
                    emit made->clipboardEvent();
            });
        return made;
    }();
    return clipboard;
}

void GateClipBoard::setItems(const QList<QGraphicsItem *> &items)
{
    // Items of the former copy may die later without concerning anyone, so their signals are cut
    // before the list is emptied.
    for (const Held &held : qAsConst(m_items))
        if (held.guard)
            disconnect(held.guard, &QObject::destroyed, this, nullptr);
    m_items.clear();
    m_leftByCut.clear();
    m_linksLeftByCut.clear();
    m_cutFrom.clear();
    if (m_keptWhile)
        disconnect(m_keptWhile, &QObject::destroyed, this, nullptr);
    m_kept.reset();
    m_keptWhile.clear();
    m_keptBound = false;
    for (QGraphicsItem *item : items) {
        // An item that is no QObject is left out, since its destruction could not be noticed.
        auto *object = dynamic_cast<QObject *>(item);
        if (!object)
            continue;
        m_items.append({item, object});
        connect(object, &QObject::destroyed, this, &GateClipBoard::copiedItemGone, Qt::UniqueConnection);
    }
    if (!items.isEmpty())
        m_hasItems = true;
    m_kind = Kind::Unknown;
    static quint64 copies = 0;
    // The counter sets copies of one instance apart. The mark is stored before the system
    // clipboard gets it, because the change signal compares against it.
    m_mark = instanceMark() + ' ' + QByteArray::number(++copies);
    if (QClipboard *system = systemClipboard()) {
        auto *marked = new QMimeData;
        marked->setData(QLatin1String(MimeType), m_mark);
        system->setMimeData(marked);
    }
    emit clipboardEvent();
}

// After a second copy, a clipboard still carrying this instance's first mark counts as
// SomethingElse, not as another instance's items. Without a system clipboard the own items stand.
GateClipBoard::SystemHolds GateClipBoard::systemHolds() const
{
    QClipboard *system = systemClipboard();
    if (!system)
        return SystemHolds::OurItems;
    const QMimeData *held = system->mimeData();
    const QByteArray mark = held ? held->data(QLatin1String(MimeType)) : QByteArray();
    if (!mark.isEmpty() && mark == m_mark)
        return SystemHolds::OurItems;
    return !mark.isEmpty() && !mark.startsWith(instanceMark()) ? SystemHolds::OtherInstanceItems
                                                                : SystemHolds::SomethingElse;
}

QList<QGraphicsItem *> GateClipBoard::items() const
{
    QList<QGraphicsItem *> living;
    for (const Held &held : m_items)
        if (held.guard)
            living.append(held.item);
    return living;
}

void GateClipBoard::keep(std::shared_ptr<const ClipContent> content, QObject *openWhile)
{
    m_kept = std::move(content);
    m_keptWhile = openWhile;
    // A null guard alone could mean either that nothing was bound or that the bound object died;
    // this flag tells them apart, and kept() returns null only in the second case.
    m_keptBound = openWhile != nullptr;
    if (openWhile)
        connect(openWhile, &QObject::destroyed, this, &GateClipBoard::copiedItemGone, Qt::UniqueConnection);
}

std::shared_ptr<const ClipContent> GateClipBoard::kept() const
{
    return m_keptBound && !m_keptWhile ? nullptr : m_kept;
}

bool GateClipBoard::itemsLive() const
{
    // An empty list counts as live.
    return std::all_of(m_items.cbegin(), m_items.cend(), [](const Held &held) { return !held.guard.isNull(); });
}

void GateClipBoard::copiedItemGone()
{
    // A closing diagram takes many items at once, and its editor is going: one
    // announcement, after the close.
    if (m_gonePending)
        return;
    m_gonePending = true;
    QTimer::singleShot(0, this, [this] {
        m_gonePending = false;
        emit clipboardEvent();
    });
}

// The list keeps every pair, the lookups only the first: if A is mapped to A1 and then to A2,
// m_blocks still gives A1.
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

// Reads the id from the old label, so the copied labels must still exist when this is called.
QList<LineLabelWidget *> GateClipBoard::pastedLineLabelsWithId(int labelId) const
{
    QList<LineLabelWidget *> found;
    for (const PasteMapping &mapping : m_pasteMap)
        if (mapping.oldLabel && mapping.newLabel && mapping.oldLabel->loadData()->lineLabelId == labelId)
            found.append(mapping.newLabel);
    return found;
}

// Forgets the pointers without deleting the pasted items; the copied ones stay available for
// another paste.
void GateClipBoard::clearPasteState()
{
    m_pastedItems.clear();
    m_pasteMap.clear();
    m_blocks.clear();
    m_labels.clear();
}
