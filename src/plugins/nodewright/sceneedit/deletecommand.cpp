/*
 * Two undo commands work on a diagram's items: one takes items out with their links and restores
 * them, the other swaps items between two lists of positions. A delete first pulls the kept
 * records out of the model, then detaches the chosen links, then removes the other items, listing
 * what it took for the undo. The undo brings back blocks and labels first, then label bindings,
 * links and kept records, because each step needs the numbers the earlier ones settled. Ownership
 * of a record moves along with it: the model's while it is listed there, the item's or the
 * command's while it is out.
 */
#include "sceneedit/deletecommand.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/itemtypes.h"
#include "scene/keptblockitem.h"
#include "scene/keptlinkitem.h"
#include "scene/linelabelwidget.h"
#include "scene/missingpackitem.h"
#include "scene/portwidget.h"
#include "scene/textitem.h"

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/keptitemloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"

#include <QSet>

#include <algorithm>

namespace {

// A record that leaves the model's list is its item's again; one that joins it, the model's.
template <typename Item, typename Record>
void leaveModel(Item *item, QList<Record *> &list)
{
    // The count tells whether the model held the record at all; if it did not, the item's
    // ownership stays as it was.
    if (list.removeAll(item->loadData()) > 0)
        item->adoptRecord();
}

template <typename Item, typename Record>
void joinModel(Item *item, QList<Record *> &list)
{
    list.append(item->takeRecord());
}

// The scene's own updates once items came or went (and kept links, when keptLinksBack).
void refresh(EditorScene *scene, bool keptLinksBack = false)
{
    if (scene->mainWidget())
        scene->mainWidget()->updateSideBars();
    // An undo may have put back records that have no drawn item yet, so the caller's flag forces
    // the redraw even when the scene shows no kept link and no missing pack.
    if (keptLinksBack || !scene->keptLinkItems().isEmpty() || !scene->missingPackItems().isEmpty())
        KeptLinkItem::refresh(scene);
    scene->update();
}

} // namespace

// Takes the one item given, whatever the selection is; links at its ends are found when the
// command runs.
DeleteCommand::DeleteCommand(QGraphicsItem *item, EditorScene *scene, QUndoCommand *parent)
    : SceneCommand(scene, parent)
    , m_items{item}
{
    setText(QObject::tr(" ,Delete"));
    chooseKeptLinks();
}

namespace {

// What a delete of the selection takes, however it was chosen: the selected items in their
// stacking order, but the selected links with an end among them, which go with that end
// as a click on it alone would take them.
QList<QGraphicsItem *> chosenItems(EditorScene *scene)
{
    QList<QGraphicsItem *> items = scene->selectionInOrder();
    QSet<const QGraphicsItem *> owners;
    for (const QGraphicsItem *item : qAsConst(items))
        if (item->type() != ItemType::Link)
            owners.insert(item);
    // A port stands on its block or line label.
    const auto goes = [&owners](const PortWidget *port) {
        // A null port counts as staying, so a link with one loose end is judged by its other end
        // alone.
        return port && (owners.contains(port->parentItem()) || owners.contains(port->ownerItem()));
    };
    const auto goesWithAnEnd = [&goes](const QGraphicsItem *item) {
        if (item->type() != ItemType::Link)
            return false;
        const auto *link = static_cast<const Arrow *>(item);
        return goes(link->startPort()) || goes(link->endPort());
    };
    // With block B selected and also its link to an unselected block C, the link is dropped here,
    // because its port stands on B; the run finds it again when it detaches B's links. A selected
    // link between two unselected blocks stays in the list.
    items.erase(std::remove_if(items.begin(), items.end(), goesWithAnEnd), items.end());
    return items;
}

} // namespace

DeleteCommand::DeleteCommand(EditorScene *scene, QUndoCommand *parent)
    : SceneCommand(scene, parent)
    , m_items(chosenItems(scene))
{
    setText(QObject::tr(" ,Delete"));
    chooseKeptLinks();
}

void DeleteCommand::chooseKeptLinks()
{
    // Walking backwards lets removeAt leave the positions still to be visited unchanged, and
    // prepending keeps the records in the order of the selection.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i)->type() != KeptLinkItem::Type)
            continue;
        m_chosenKeptLinks.prepend(static_cast<KeptLinkItem *>(m_items.at(i))->record());
        m_items.removeAt(i);
    }
}

// Items and records are held only while the delete is in effect. A completed undo empties the
// lists, so nothing that went back to the scene or the model is deleted here. The kept records
// belong to no scene item and are freed even when the scene is gone.
DeleteCommand::~DeleteCommand()
{
    // Without its scene a note went with it: nothing is touched then.
    if (!sceneGone())
        qDeleteAll(m_taken);
    for (const KeptLink &kept : qAsConst(m_keptLinks))
        delete kept.record;
    for (const Kept<KeptItemLoadData_t> &kept : qAsConst(m_keptBlocks))
        delete kept.record;
}

// Works in three steps: collect the matching records with their positions, free the inputs they
// feed, then remove them from the model. A record qualifies only if it is a kept one (drawn,
// chosen, at a kept block, at a missing pack or at a gone pin) and also touches something being
// deleted or was chosen itself. Ordinary links are left to their Arrow items.
void DeleteCommand::takeKeptLinks()
{
    m_keptLinks.clear();
    ProjectData *data = model();
    // The kept blocks taken: every link the model keeps at them goes with them.
    QSet<int> keptBlocks;
    // Reads what takeKeptBlocks gathered, so that method has to run first.
    for (const Kept<KeptItemLoadData_t> &kept : qAsConst(m_keptBlocks))
        keptBlocks.insert(kept.record->blockNo);
    const QSet<int> missing = data ? MissingPackItem::numbersIn(scene()) : QSet<int>();
    // A diagram with no packs, kept links or kept blocks involved leaves here and is spared the
    // scan of all its links.
    if (!data
        || (missing.isEmpty() && scene()->packBlockItems().isEmpty() && m_chosenKeptLinks.isEmpty()
            && scene()->keptLinkItems().isEmpty() && keptBlocks.isEmpty()))
        return;
    // A start is compared by item number only when the record names neither a label nor a pack
    // there; otherwise startItemNo is not the end that counts. The end side has no label to rule
    // out.
    const auto atKeptBlock = [&keptBlocks](const ArrowLoadData_t *record) {
        return (record->startLLID == -1 && record->startSubBlockNo == -1 && keptBlocks.contains(record->startItemNo))
            || (record->endSubBlockNo == -1 && keptBlocks.contains(record->endItemNo));
    };
    QSet<const ArrowLoadData_t *> drawnKept;
    for (const KeptLinkItem *item : qAsConst(scene()->keptLinkItems()))
        drawnKept.insert(item->record());
    // Blocks, packs and labels are matched in separate sets, so deleting block 3 does not take a
    // kept link that ends at pack 3.
    QSet<int> blocks;
    QSet<int> packs;
    QSet<int> labels;
    for (QGraphicsItem *item : qAsConst(m_items)) {
        if (!item->scene())
            continue;
        switch (item->type()) {
        case ItemType::Block:
        case ItemType::ContactCoil: blocks.insert(static_cast<BaseItem *>(item)->blockNo()); break;
        case ItemType::PackBlock:
        case ItemType::MissingPack: packs.insert(static_cast<BaseItem *>(item)->blockNo()); break;
        case ItemType::LineLabel: labels.insert(static_cast<LineLabelWidget *>(item)->loadData()->lineLabelId); break;
        default: break;
        }
    }
    for (int i = 0; i < data->arrows.size(); ++i) {
        ArrowLoadData_t *record = data->arrows.at(i);
        if (!m_chosenKeptLinks.contains(record) && !drawnKept.contains(record) && !atKeptBlock(record)
            && !MissingPackItem::isKept(record, scene(), missing) && !BlockPackBlock::reachesGonePin(record, scene()))
            continue;
        // The pack named by the record comes first; only when that field is -1 is the missing pack
        // code asked whether the start still belongs to one.
        const int startPack = record->startSubBlockNo != -1 ? record->startSubBlockNo
                                                            : MissingPackItem::keptStartPack(record, scene(), missing);
        // The first field that is set decides: a record with startLLID 7 is looked up among the
        // labels only, even if its startItemNo equals a deleted block's number.
        const bool start = record->startLLID != -1 ? labels.contains(record->startLLID)
                           : startPack != -1       ? packs.contains(startPack)
                                                   : blocks.contains(record->startItemNo);
        const bool end = record->endSubBlockNo != -1 ? packs.contains(record->endSubBlockNo)
                                                     : blocks.contains(record->endItemNo);
        if (start || end || m_chosenKeptLinks.contains(record) || atKeptBlock(record))
            m_keptLinks.append({record, i});
    }
    // The inputs are found while their blocks are still in the scene.
    for (const KeptLink &kept : qAsConst(m_keptLinks)) {
        MissingPackItem::feedInput(scene(), kept.record, missing, false);
        BlockPackBlock::feedFromGonePin(scene(), kept.record, false);
    }
    // Positions were noted in ascending order and are removed from the back. With 2 and 5 noted,
    // removing 5 first leaves 2 valid; the other way round, the record at 5 would have slipped to
    // 4.
    for (int i = m_keptLinks.size() - 1; i >= 0; --i)
        data->arrows.removeAt(m_keptLinks.at(i).index);
}

// Moves only the records; the drawn items leave the scene later in the run. The model's list is
// walked in order, so the noted positions ascend, which both the removal from the back and the
// reinsertion from the front depend on.
void DeleteCommand::takeKeptBlocks()
{
    m_keptBlocks.clear();
    ProjectData *data = model();
    if (!data)
        return;
    QSet<const KeptItemLoadData_t *> chosen;
    for (QGraphicsItem *item : qAsConst(m_items))
        if (item->type() == ItemType::KeptBlock && item->scene())
            chosen.insert(static_cast<KeptBlockItem *>(item)->record());
    if (chosen.isEmpty())
        return;
    for (int i = 0; i < data->keptItems.size(); ++i)
        if (chosen.contains(data->keptItems.at(i)))
            m_keptBlocks.append({data->keptItems.at(i), i});
    for (int i = m_keptBlocks.size() - 1; i >= 0; --i)
        data->keptItems.removeAt(m_keptBlocks.at(i).index);
}

// The maps hold old number to new number, and a number that is absent keeps its value. All records
// are renumbered and listed before any input is fed, so the second loop sees the complete model.
void DeleteCommand::putBackKeptLinks(const QHash<int, int> &blockMoves, const QHash<int, int> &packMoves)
{
    ProjectData *data = model();
    if (!data)
        return;
    for (const KeptLink &kept : qAsConst(m_keptLinks)) {
        ArrowLoadData_t *record = kept.record;
        // Only the field that names the end is rewritten. If block 5 came back as 8, a start at
        // block 5 becomes 8, while a record starting at a label or a pack keeps its startItemNo.
        if (record->startLLID == -1 && record->startSubBlockNo == -1)
            record->startItemNo = blockMoves.value(record->startItemNo, record->startItemNo);
        if (record->startSubBlockNo != -1)
            record->startSubBlockNo = packMoves.value(record->startSubBlockNo, record->startSubBlockNo);
        if (record->endSubBlockNo == -1)
            record->endItemNo = blockMoves.value(record->endItemNo, record->endItemNo);
        else
            record->endSubBlockNo = packMoves.value(record->endSubBlockNo, record->endSubBlockNo);
        // Ascending insertion restores the old order: from A B C D with B and D taken, A C
        // remains; B goes in at 1, then D at 3. The lower bound with the list's size covers a list
        // that has become shorter since.
        data->arrows.insert(qMin(kept.index, data->arrows.size()), record);
    }
    // Asked anew because the missing packs are back in the scene by now, perhaps under other
    // numbers.
    const QSet<int> missing = MissingPackItem::numbersIn(scene());
    for (const KeptLink &kept : qAsConst(m_keptLinks)) {
        MissingPackItem::feedInput(scene(), kept.record, missing, true);
        BlockPackBlock::feedFromGonePin(scene(), kept.record, true);
    }
    // The model holds these records again, so the destructor must no longer find them here.
    m_keptLinks.clear();
}

void DeleteCommand::apply()
{
    if (sceneGone())
        return;
    EditorScene *s = scene();
    ProjectData *data = model();
    m_taken.clear();
    // The order matters: the kept links at a kept block are recognised by the block records just
    // taken, and both steps consider only items still in the scene, so they come before any
    // removal.
    takeKeptBlocks();
    takeKeptLinks();
    const auto takeOut = [this](QGraphicsItem *item) {
        item->scene()->removeItem(item);
        m_taken.append(item);
    };
    const auto takeLink = [this, data](Arrow *link) {
        // Listing a link once matters because the undo adds and attaches each listed link, and the
        // destructor deletes each listed item. Leaving the model a second time does no harm, as
        // the record is no longer found there.
        if (!m_taken.contains(link))
            m_taken.append(link);
        if (data)
            leaveModel(link, data->arrows);
    };

    // Links named in m_items go before the blocks. On a redo this includes the links that an
    // earlier run found at its blocks and appended.
    for (QGraphicsItem *item : qAsConst(m_items)) {
        if (item->type() != ItemType::Link || !item->scene())
            continue;
        auto *link = static_cast<Arrow *>(item);
        link->detach();
        link->scene()->removeItem(link);
        takeLink(link);
    }

    // The loop below appends links to m_items, so it walks a copy; the set made from that copy
    // answers which labels leave in this same run.
    const QList<QGraphicsItem *> items = m_items;
    const QSet<QGraphicsItem *> going(items.cbegin(), items.cend());
    // The scene's labels, listed once: a label is no block's child, so only the ones
    // going leave the scene in this loop.
    QSet<QGraphicsItem *> sceneLabels;
    bool sceneLabelsListed = false;
    for (QGraphicsItem *item : items) {
        switch (item->type()) {
        case ItemType::Block:
        case ItemType::ContactCoil:
        case ItemType::PackBlock:
        case ItemType::MissingPack: {
            if (!item->scene())
                break;
            auto *block = static_cast<BaseItem *>(item);
            BlockLoadData_t *record = block->loadData();
            m_localNo = record->localBlockNo;
            if (numbering())
                numbering()->removeLocalBlockNo(record, m_localNo);
            for (Arrow *link : detachAllLinks(block)) {
                // Remembered as an item of the command too, so a redo takes it and items() reports
                // it.
                m_items.append(link);
                takeLink(link);
            }
            if (item->type() == ItemType::PackBlock)
                leaveProject(static_cast<BlockPackBlock *>(item));
            if (numbering())
                numbering()->unAssisgnBlockNo(record);
            takeOut(item);
            // The labels of the scene that stay keep naming the block's number and show it
            // gone; the command remembers them. One that an undo took out may be gone.
            // A label taken out with its block keeps naming it (a cut pastes them bound).
            QList<QPointer<LineLabelWidget>> &labels = m_boundLabels[block];
            // Only the labels of the latest run count, so a redo starts with an empty list for the
            // block.
            labels.clear();
            const QList<LineLabelWidget *> bound = block->lineLabels();
            // The scene's labels are gathered only when a block with bound labels turns up; a
            // delete without one never builds the set.
            if (!bound.isEmpty() && !sceneLabelsListed) {
                const QList<QGraphicsItem *> listed = s->lineLabelItems();
                sceneLabels = QSet<QGraphicsItem *>(listed.cbegin(), listed.cend());
                sceneLabelsListed = true;
            }
            for (LineLabelWidget *label : bound) {
                if (!sceneLabels.contains(label) || going.contains(label))
                    continue;
                labels.append(label);
            }
            if (data && (item->type() == ItemType::PackBlock || item->type() == ItemType::MissingPack)) {
                leaveModel(block, data->blockPacks);
            } else if (data) {
                // The model tells the project that its block left.
                const bool listed = data->blocks.contains(record);
                // Membership has to be read before this call, since the list cannot tell
                // afterwards. The item takes over the record only if the model really had it.
                data->removeBlock(record);
                if (listed)
                    block->adoptRecord();
            }
            break;
        }
        case ItemType::LineLabel: {
            if (!item->scene())
                break;
            auto *label = static_cast<LineLabelWidget *>(item);
            for (Arrow *link : label->detachLinks()) {
                m_items.append(link);
                takeLink(link);
            }
            takeOut(item);
            if (data)
                leaveModel(label, data->lineLabels);
            break;
        }
        // Its record has already left the model in takeKeptBlocks, so only the drawn item is taken
        // here.
        case ItemType::KeptBlock:
            if (item->scene())
                takeOut(item);
            break;
        case ItemType::Note:
            if (!item->scene())
                break;
            takeOut(item);
            if (data)
                leaveModel(static_cast<TextItem *>(item), data->textItems);
            break;
        case ItemType::BlockGroup:
            if (!item->scene())
                break;
            takeOut(item);
            if (data)
                leaveModel(static_cast<BlockGroupRectWidget *>(item), data->groupRects);
            break;
        default:
            break; // connectors, ports and busbars stay
        }
    }
    // The labels that stay show their blocks gone, asked once all are out.
    for (const QList<QPointer<LineLabelWidget>> &labels : qAsConst(m_boundLabels))
        for (const QPointer<LineLabelWidget> &label : labels)
            if (label)
                label->refreshBinding();
    // Comes last, when the scene and the model both show the final state.
    refresh(s);
}

// Goes through the taken items twice: first everything but the links, collecting changed numbers
// on the way, then the links, whose ends must stand in the scene under their final numbers. The
// kept records follow, using the collected numbers.
void DeleteCommand::revert()
{
    if (sceneGone())
        return;
    EditorScene *s = scene();
    ProjectData *data = model();
    // Blocks that came back under other numbers (or a pack under another name and inner
    // numbers): their links are told.
    QSet<BaseItem *> renumbered;
    // The numbers blocks and packs came back under, for the kept links at them.
    QHash<int, int> blockMoves;
    QHash<int, int> packMoves;
    QList<BaseItem *> restored;
    for (QGraphicsItem *item : qAsConst(m_taken)) {
        switch (item->type()) {
        case ItemType::Block:
        case ItemType::ContactCoil:
        case ItemType::PackBlock:
        case ItemType::MissingPack: {
            auto *block = static_cast<BaseItem *>(item);
            BlockLoadData_t *record = block->loadData();
            // The record still carries the numbers the block wants back. They are read before
            // putBackNumbers so that a change can be noticed: block 5 returning as 8 puts 5 to 8
            // into blockMoves, a pack does the same in packMoves.
            const int number = record->blockNo();
            const int local = record->localBlockNo;
            putBackNumbers(block, number, local);
            const bool pack = item->type() == ItemType::PackBlock || item->type() == ItemType::MissingPack;
            if (record->blockNo() != number)
                (pack ? packMoves : blockMoves).insert(number, record->blockNo());
            // A change of the local number alone is enough to have the links rewritten, although
            // it is not a move for the kept links.
            if (record->blockNo() != number || record->localBlockNo != local || item->type() == ItemType::PackBlock)
                renumbered.insert(block);
            s->addItem(item);
            if (item->type() == ItemType::PackBlock) {
                joinProject(static_cast<BlockPackBlock *>(item));
                // The check keeps the record from being listed twice.
                if (data && !data->blockPacks.contains(record))
                    data->blockPacks.append(record);
            } else if (item->type() == ItemType::MissingPack) {
                // The instance name follows a local number taken meanwhile.
                record->customBlockName = block->shortName() + QString::number(record->localBlockNo);
                if (data && !data->blockPacks.contains(record))
                    data->blockPacks.append(record);
            } else if (data) {
                data->addBlock(record);
            }
            // The model lists the record again, so the item gives up its ownership; without a
            // model the item keeps it.
            if (data)
                block->releaseRecord();
            restored.append(block);
            break;
        }
        case ItemType::LineLabel:
            s->addItem(item);
            if (data)
                joinModel(static_cast<LineLabelWidget *>(item), data->lineLabels);
            break;
        // Only the drawn item returns here; its record goes back into the model after the links.
        case ItemType::KeptBlock:
            s->addItem(item);
            break;
        case ItemType::Note:
            s->addItem(item);
            if (data)
                joinModel(static_cast<TextItem *>(item), data->textItems);
            break;
        case ItemType::BlockGroup:
            s->addItem(item);
            if (data)
                joinModel(static_cast<BlockGroupRectWidget *>(item), data->groupRects);
            break;
        default:
            break;
        }
    }
    // The labels that stayed find their blocks once all are back, before the links.
    for (BaseItem *block : qAsConst(restored))
        for (const QPointer<LineLabelWidget> &label : m_boundLabels.value(block))
            if (label)
                label->restoreReference();
    for (QGraphicsItem *item : qAsConst(m_taken)) {
        if (item->type() != ItemType::Link)
            continue;
        auto *link = static_cast<Arrow *>(item);
        // Must precede the record's return to the model, so that it is listed with the current
        // numbers of its ends.
        if (renumbered.contains(link->startBlock()) || renumbered.contains(link->endBlock()))
            link->writeEnds();
        s->addItem(link);
        link->attach();
        if (data)
            joinModel(link, data->arrows);
    }
    // The items are the scene's again; left in this list, they would be deleted with the command.
    m_taken.clear();
    // The kept blocks come back before the kept links at them.
    if (data)
        for (const Kept<KeptItemLoadData_t> &kept : qAsConst(m_keptBlocks))
            data->keptItems.insert(qMin(kept.index, data->keptItems.size()), kept.record);
    m_keptBlocks.clear();
    // Noted first because putBackKeptLinks empties the list.
    const bool keptLinksBack = !m_keptLinks.isEmpty();
    putBackKeptLinks(blockMoves, packMoves);
    refresh(s, keptLinksBack);
}

// --- MoveCommand ----------------------------------------------------------------------------

namespace {
// The first item speaks for all, so the items are expected to share one scene. An empty list, or a
// first item outside an EditorScene, gives null.
EditorScene *sceneOf(const QList<QGraphicsItem *> &items)
{
    return items.isEmpty() ? nullptr : qobject_cast<EditorScene *>(items.first()->scene());
}
} // namespace

// Must be made after the items have moved: their present positions become the new ones. The old
// positions have to be in the same order as the items, since the two lists are matched by index.
MoveCommand::MoveCommand(const QList<QGraphicsItem *> &items, const QList<QPointF> &oldPositions, QUndoCommand *parent)
    : SceneCommand(sceneOf(items), parent)
    , m_items(items)
    , m_oldPositions(oldPositions)
{
    for (QGraphicsItem *item : items)
        m_newPositions.append(item->pos());
}

// With three items and two positions nothing moves, but the repaint and the command's text still
// follow.
void MoveCommand::moveTo(const QList<QPointF> &positions)
{
    if (sceneGone())
        return;
    // The scene reports positions for blocks only: lists that do not match move nothing.
    if (m_items.size() == positions.size())
        for (int i = 0; i < m_items.size(); ++i)
            m_items.at(i)->setPos(positions.at(i));
    repaint();
    setText(QObject::tr(" ,Move"));
}

void MoveCommand::apply()
{
    moveTo(m_newPositions);
}

void MoveCommand::revert()
{
    moveTo(m_oldPositions);
}
