#include "sceneedit/clipboardactions.h"

#include "sceneedit/addblockcommands.h"
#include "sceneedit/additemcommands.h"
#include "sceneedit/deletecommand.h"
#include "sceneedit/gateclipboard.h"
#include "sceneedit/itemcreator.h"

#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/connectionwidget.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/linelabelwidget.h"
#include "scene/textitem.h"

#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "model/arrowloaddata.h"
#include "model/llabelloaddata.h"
#include "model/outputmessage.h"
#include "model/projectdatatree.h"

#include <QHash>
#include <QUndoStack>

#include <algorithm>
#include <limits>
#include <memory>

namespace ClipboardActions {
namespace {

const QPointF DefaultOffset(20, 40);
constexpr int DeviceLimitMessage = 4;

bool inRun(EditorScene *scene)
{
    return scene->runState() == RunState::Simulation || scene->runState() == RunState::Online;
}

bool isPlaced(int type)
{
    return type == ItemType::Block || type == ItemType::PackBlock || type == ItemType::LineLabel
        || type == ItemType::Note || type == ItemType::BlockGroup;
}

// The commands of one paste, grouped under one step of the stack when the first of
// them is pushed, so that a paste that makes nothing leaves no step behind.
class PasteSteps
{
public:
    explicit PasteSteps(QUndoStack *stack) : m_stack(stack) {}
    ~PasteSteps()
    {
        if (m_open)
            m_stack->endMacro();
    }
    PasteSteps(const PasteSteps &) = delete;
    PasteSteps &operator=(const PasteSteps &) = delete;

    void push(QUndoCommand *command)
    {
        if (!m_open) {
            m_stack->beginMacro(QObject::tr(" ,Paste"));
            m_open = true;
        }
        m_stack->push(command);
    }

private:
    QUndoStack *m_stack;
    bool m_open = false;
};

// A copy with the place of the item it was made from.
struct Pasted
{
    QGraphicsItem *copy;
    QPointF sourcePos;
};

// The copies a paste made, by the numbers and label ids their sources had, for the
// links between them.
struct PastedEnds
{
    QHash<int, BaseItem *> blocks;
    QHash<int, BaseItem *> packs;
    QMultiHash<int, LineLabelWidget *> labels;
};

// The project's block records, listed at the first question: a record a label still
// points at may have gone with its diagram and is then not read.
class ProjectBlocks
{
public:
    explicit ProjectBlocks(const ProjectDataTree *tree) : m_tree(tree) {}
    bool holds(const BlockLoadData_t *block)
    {
        if (!m_tree || !block)
            return false;
        if (!m_listed) {
            const QList<BlockLoadData_t *> all = m_tree->getAllBlocks();
            m_blocks = QSet<const BlockLoadData_t *>(all.cbegin(), all.cend());
            m_listed = true;
        }
        return m_blocks.contains(block);
    }

private:
    const ProjectDataTree *m_tree;
    QSet<const BlockLoadData_t *> m_blocks;
    bool m_listed = false;
};

// The line label a link starts at, or null.
LineLabelWidget *startLabel(const Arrow *link)
{
    const PortWidget *port = link->startPort();
    if (!port || port->portClass() != PortWidget::LineLabelPort)
        return nullptr;
    QGraphicsItem *owner = port->parentItem();
    return owner && owner->type() == ItemType::LineLabel ? static_cast<LineLabelWidget *>(owner) : nullptr;
}

// What a paste reads of the items. A copy kept from the scene keptFrom owns copies of
// their records and names no item: a line label's block by its number and line
// description in the project.
ClipContent contentOf(const QList<QGraphicsItem *> &items, EditorScene *keptFrom = nullptr)
{
    const bool kept = keptFrom != nullptr;
    ProjectDataTree *tree = kept ? keptFrom->projectTree() : nullptr;
    ProjectBlocks projectBlocks(tree);
    ClipContent content;
    for (QGraphicsItem *item : items) {
        ClipItem entry;
        entry.type = item->type();
        entry.pos = item->pos();
        entry.item = kept ? nullptr : item;
        switch (item->type()) {
        case ItemType::Link: {
            const auto *link = static_cast<Arrow *>(item);
            ArrowLoadData_t record = *link->loadData();
            record.arrowItem = nullptr;
            // A link from a line label names the label by the id its record holds.
            if (const LineLabelWidget *label = startLabel(link))
                record.startLLID = label->loadData()->lineLabelId;
            content.links.append(record);
            continue;
        }
        case ItemType::Block:
        case ItemType::PackBlock: {
            const BlockLoadData_t *record = static_cast<BaseItem *>(item)->loadData();
            if (kept) {
                content.records.push_back(std::make_unique<BlockLoadData_t>(*record));
                record = content.records.back().get();
            }
            entry.record = record;
            break;
        }
        case ItemType::LineLabel: {
            auto *label = static_cast<LineLabelWidget *>(item);
            entry.labelId = label->loadData()->lineLabelId;
            if (!kept) {
                entry.labelBlock = label->referencedBlock();
                break;
            }
            const BlockLoadData_t *block = label->isBound() ? label->referencedBlock() : nullptr;
            if (!tree || tree->projectFilePath.isEmpty() || !projectBlocks.holds(block))
                break;
            entry.labelBlockNo = block->blockNo();
            entry.labelLine = block->lineDescription;
            entry.labelProject = tree->projectFilePath;
            break;
        }
        case ItemType::Note: {
            auto *note = static_cast<TextItem *>(item);
            entry.text = note->text();
            entry.font = note->font();
            entry.color = note->textColor();
            break;
        }
        case ItemType::BlockGroup: {
            auto *group = static_cast<BlockGroupRectWidget *>(item);
            entry.group = *group->loadData();
            entry.group.headerText = group->title();
            entry.group.width = group->width();
            entry.group.height = group->height();
            entry.group.viewType = group->viewType();
            break;
        }
        default:
            continue; // contacts, coils, connectors and stand-ins are not pasted
        }
        content.items.append(entry);
    }
    return content;
}

// Pastes one block; null when the device allows no more of its type.
BaseItem *pasteBlock(EditorScene *scene, PasteSteps *steps, const ClipItem &source, QSet<QString> *usedNames)
{
    const BlockLoadData_t &record = *source.record;
    BlockNoManager *numbers = scene->blockNoManager();
    if (numbers && !numbers->canAddBlockWithType(record.blockType(), false)) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(record.blockType());
        OutputMessage::errorMessage(DeviceLimitMessage, gate ? gate->blockName : QString());
        return nullptr;
    }
    auto *command = new AddCommand(record, source.pos, scene);
    steps->push(command);
    ChildItem *copy = command->item();
    if (!record.lineDescription.isEmpty()) {
        const QString name = uniqueLineDescription(*usedNames, record.lineDescription);
        usedNames->insert(name);
        copy->setLineDescription(name);
    }
    return copy;
}

// The block of the project with that line description, the one of that number first.
BlockLoadData_t *blockWithLine(const ProjectDataTree *tree, int number, const QString &line)
{
    BlockLoadData_t *carrier = nullptr;
    for (ProjectData *model : tree->labelledModels())
        for (BlockLoadData_t *block : qAsConst(model->blocks))
            if (block->lineDescription == line) {
                if (block->blockNo() == number)
                    return block;
                if (!carrier)
                    carrier = block;
            }
    return carrier;
}

// The block each copied line label stands for in the scene's project, looked up before
// anything is pasted: the label's own record while the project holds it; for a kept
// label, the block with its number and line description when the project is the one
// it was taken from. Labels of another project stand for nothing.
QHash<const ClipItem *, BlockLoadData_t *> labelBlocks(EditorScene *scene, const ClipContent &content)
{
    QHash<const ClipItem *, BlockLoadData_t *> found;
    ProjectDataTree *tree = scene->projectTree();
    if (!tree)
        return found;
    ProjectBlocks projectBlocks(tree);
    for (const ClipItem &entry : content.items) {
        if (entry.type != ItemType::LineLabel)
            continue;
        if (entry.labelBlock) {
            if (projectBlocks.holds(entry.labelBlock))
                found.insert(&entry, entry.labelBlock);
        } else if (!entry.labelProject.isEmpty() && entry.labelProject == tree->projectFilePath) {
            if (BlockLoadData_t *block = blockWithLine(tree, entry.labelBlockNo, entry.labelLine))
                found.insert(&entry, block);
        }
    }
    return found;
}

QGraphicsItem *pasteOther(EditorScene *scene, PasteSteps *steps, const ClipItem &source, PastedEnds *ends,
                          BlockLoadData_t *labelBlock)
{
    GateClipBoard *clipboard = GateClipBoard::instance();
    switch (source.type) {
    case ItemType::PackBlock: {
        auto command = std::make_unique<AddSubRoutineCommand>(source.record->subRoutineName, source.pos, scene, false);
        if (!command->isValid()) {
            ItemCreator::reportUnreadablePack(source.record->subRoutineName);
            return nullptr;
        }
        BlockPackBlock *copy = command->item();
        steps->push(command.release());
        if (source.item)
            clipboard->addPasteMapping({static_cast<BaseItem *>(source.item), copy, nullptr, nullptr});
        ends->packs.insert(source.record->blockNo(), copy);
        return copy;
    }
    case ItemType::LineLabel: {
        auto *command = new AddLineLabelCommand(source.pos, scene, true, true);
        steps->push(command);
        LineLabelWidget *copy = command->label();
        ProjectDataTree *tree = scene->projectTree();
        ConnectionWidget *old = copy->port();
        copy->setReference(labelBlock);
        if (old && old != copy->port())
            delete old;
        copy->setLabelId(tree ? tree->requestUniqueId() : 0);
        if (source.item)
            clipboard->addPasteMapping({nullptr, nullptr, static_cast<LineLabelWidget *>(source.item), copy});
        ends->labels.insert(source.labelId, copy);
        return copy;
    }
    case ItemType::Note: {
        auto *command = new AddTextCommand(source.pos, scene, source.text);
        steps->push(command);
        command->note()->setFont(source.font);
        command->note()->setTextColor(source.color);
        return command->note();
    }
    case ItemType::BlockGroup: {
        const QPointF at = source.pos;
        const BlockGroupRectLoadData_t &group = source.group;
        auto *command = new AddBGroupRectCommand(at.x(), at.y(), at.x() + group.width, at.y() + group.height, scene,
                                                 true);
        if (!command->group()) {
            delete command;
            return nullptr;
        }
        steps->push(command);
        BlockGroupRectWidget *copy = command->group();
        copy->setViewType(group.viewType);
        copy->setColor(QColor(group.color));
        copy->setTitle(group.headerText);
        copy->setSelectable(group.selectable);
        return copy;
    }
    default:
        return nullptr;
    }
}

// Each copy goes where its source is plus the offset, on the grid as a dropped item.
void placePasted(EditorScene *scene, const QList<Pasted> &pasted, const QPointF &offset)
{
    for (const Pasted &entry : pasted) {
        QGraphicsItem *item = entry.copy;
        const QPointF target = entry.sourcePos + offset;
        if (!scene->isLadder()) {
            item->setPos(scene->snapToGrid(target));
        } else {
            // A cell that any item overlaps is taken: the item stays where it was made.
            const QRectF cell = scene->ladderGrid()->cellRectAt(target);
            if (scene->isLadderCellEmpty(cell, item))
                item->setPos(EditorScene::ladderItemPos(cell));
        }
        item->setSelected(true);
    }
}

void pushLink(EditorScene *scene, PasteSteps *steps, PortWidget *start, PortWidget *end)
{
    if (!start || !end)
        return;
    auto command = std::make_unique<AddLineCommand>(start, end, scene);
    if (command->arrow()->status() != Arrow::Ready) {
        command->undo();
        return;
    }
    steps->push(command.release());
}

// A copied link whose ends were both pasted joins their copies: blocks by number,
// packs by pack number and pin, line labels by id.
void pasteLinks(EditorScene *scene, PasteSteps *steps, const QList<ArrowLoadData_t> &links, const PastedEnds &ends)
{
    for (const ArrowLoadData_t &link : links) {
        const bool endAtPack = link.endSubBlockNo != -1;
        BaseItem *endCopy = endAtPack ? ends.packs.value(link.endSubBlockNo) : ends.blocks.value(link.endItemNo);
        if (!endCopy)
            continue;
        PortWidget *end = endCopy->inputPort(int(endAtPack ? link.endSubIndexNo : link.endIndexNo));
        if (link.startLLID != -1) {
            for (LineLabelWidget *label : ends.labels.values(link.startLLID))
                pushLink(scene, steps, label->port(), end);
            continue;
        }
        const bool startAtPack = link.startSubBlockNo != -1;
        BaseItem *startCopy = startAtPack ? ends.packs.value(link.startSubBlockNo) : ends.blocks.value(link.startItemNo);
        if (startCopy)
            pushLink(scene, steps, startCopy->outputPort(int(startAtPack ? link.startSubIndexNo : link.startIndexNo)),
                     end);
    }
}

// The selected items with every link whose two ends are among them, selected or not.
QList<QGraphicsItem *> selectionWithItsLinks(EditorScene *scene)
{
    QList<QGraphicsItem *> items = scene->selectedItems();
    QSet<const QGraphicsItem *> ends;
    for (const QGraphicsItem *item : qAsConst(items))
        if (item->type() == ItemType::Block || item->type() == ItemType::PackBlock
            || item->type() == ItemType::LineLabel)
            ends.insert(item);
    if (ends.isEmpty())
        return items;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() != ItemType::Link || item->isSelected())
            continue;
        const auto *link = static_cast<Arrow *>(item);
        // A link from a line label starts at the label, not at the block it stands for.
        const LineLabelWidget *label = startLabel(link);
        const QGraphicsItem *start = label ? static_cast<const QGraphicsItem *>(label) : link->startBlock();
        if (start && ends.contains(start) && ends.contains(link->endBlock()))
            items.append(item);
    }
    return items;
}

} // namespace

void copySelection(EditorScene *scene)
{
    const QList<QGraphicsItem *> selected = selectionWithItsLinks(scene);
    GateClipBoard *clipboard = GateClipBoard::instance();
    clipboard->setItems(selected);
    // The items may go while their diagram stays open (its scene made again).
    clipboard->keep(std::make_shared<const ClipContent>(contentOf(selected, scene)), scene);
}

bool canPaste()
{
    GateClipBoard *clipboard = GateClipBoard::instance();
    const QList<QGraphicsItem *> copied = clipboard->items();
    if (std::any_of(copied.cbegin(), copied.cend(), [](const QGraphicsItem *item) { return isPlaced(item->type()); }))
        return true;
    const std::shared_ptr<const ClipContent> kept = clipboard->kept();
    return kept && !clipboard->itemsLive() && !kept->items.isEmpty();
}

void cutSelection(EditorScene *scene, QUndoStack *stack)
{
    if (inRun(scene))
        return;
    const QList<QGraphicsItem *> selected = selectionWithItsLinks(scene);
    GateClipBoard *clipboard = GateClipBoard::instance();
    clipboard->setItems(selected);
    // The cut items go with their diagram; what was cut stays on the clipboard.
    clipboard->keep(std::make_shared<const ClipContent>(contentOf(selected, scene)));
    stack->push(new DeleteCommand(scene));
}

QString uniqueLineDescription(EditorScene *scene, const QString &description)
{
    ProjectDataTree *tree = scene->projectTree();
    return tree ? uniqueLineDescription(tree->usedLineDescriptions(), description) : description;
}

QString uniqueLineDescription(const QSet<QString> &usedNames, const QString &description)
{
    if (!usedNames.contains(description))
        return description;
    for (int n = 1;; ++n) {
        const QString candidate = description + QStringLiteral("-%1").arg(n);
        if (!usedNames.contains(candidate))
            return candidate;
    }
}

QList<QGraphicsItem *> paste(EditorScene *scene, QUndoStack *stack, std::optional<QPointF> cursor)
{
    if (inRun(scene))
        return {};
    GateClipBoard *clipboard = GateClipBoard::instance();
    // The copied items while they exist, else what was kept of them.
    const std::shared_ptr<const ClipContent> kept = clipboard->kept();
    const ClipContent live = kept && !clipboard->itemsLive() ? ClipContent() : contentOf(clipboard->items());
    const ClipContent &content = kept && !clipboard->itemsLive() ? *kept : live;
    clipboard->clearPasteState();

    QList<const ClipItem *> blocks;
    QPointF topLeft(std::numeric_limits<qreal>::max(), std::numeric_limits<qreal>::max());
    for (const ClipItem &entry : content.items) {
        if (entry.type == ItemType::Block)
            blocks.append(&entry);
        topLeft = QPointF(qMin(topLeft.x(), entry.pos.x()), qMin(topLeft.y(), entry.pos.y()));
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const ClipItem *a, const ClipItem *b) {
        return a->record->blockNo() < b->record->blockNo();
    });
    // Labels stand for the blocks they stood for, never for a copy pasted now.
    const QHash<const ClipItem *, BlockLoadData_t *> labelled = labelBlocks(scene, content);

    // One undo step for the whole paste.
    PasteSteps steps(stack);
    QList<Pasted> placed;
    PastedEnds ends;
    // The names in use, looked up once for the whole paste.
    ProjectDataTree *tree = scene->projectTree();
    QSet<QString> usedNames = tree ? tree->usedLineDescriptions() : QSet<QString>();
    for (const ClipItem *source : qAsConst(blocks))
        if (BaseItem *copy = pasteBlock(scene, &steps, *source, &usedNames)) {
            if (source->item)
                clipboard->addPasteMapping({static_cast<BaseItem *>(source->item), copy, nullptr, nullptr});
            if (!ends.blocks.contains(source->record->blockNo()))
                ends.blocks.insert(source->record->blockNo(), copy);
            clipboard->addPastedItem(copy);
            placed.append({copy, source->pos});
        }
    for (const ClipItem &entry : content.items)
        if (entry.type != ItemType::Block)
            if (QGraphicsItem *copy = pasteOther(scene, &steps, entry, &ends, labelled.value(&entry))) {
                clipboard->addPastedItem(copy);
                placed.append({copy, entry.pos});
            }

    scene->clearSelection();
    const QPointF offset = cursor && topLeft.x() < std::numeric_limits<qreal>::max() ? *cursor - topLeft
                                                                                      : DefaultOffset;
    placePasted(scene, placed, offset);
    pasteLinks(scene, &steps, content.links, ends);

    const QList<QGraphicsItem *> pasted = clipboard->pastedItems();
    for (QGraphicsItem *item : pasted) {
        switch (item->type()) {
        case ItemType::Block:
        case ItemType::PackBlock: static_cast<BaseItem *>(item)->storePosition(); break;
        case ItemType::LineLabel: static_cast<LineLabelWidget *>(item)->storePosition(); break;
        case ItemType::Note: static_cast<TextItem *>(item)->storePosition(); break;
        case ItemType::BlockGroup: static_cast<BlockGroupRectWidget *>(item)->storePosition(); break;
        default: break;
        }
    }
    clipboard->clearPasteState();
    return pasted;
}

} // namespace ClipboardActions
