#include "sceneedit/clipboardactions.h"

#include "sceneedit/addblockcommands.h"
#include "sceneedit/additemcommands.h"
#include "sceneedit/deletecommand.h"
#include "sceneedit/gateclipboard.h"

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

#include <QUndoStack>

#include <algorithm>
#include <limits>
#include <memory>

namespace ClipboardActions {
namespace {

const QPointF DefaultOffset(20, 40);
constexpr int DeviceLimitMessage = 4;
constexpr int PackMissingMessage = 13;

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

// Pastes one block; null when the device allows no more of its type.
BaseItem *pasteBlock(EditorScene *scene, PasteSteps *steps, BaseItem *source, QSet<QString> *usedNames)
{
    BlockNoManager *numbers = scene->blockNoManager();
    if (numbers && !numbers->canAddBlockWithType(source->blockType(), false)) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(source->blockType());
        OutputMessage::errorMessage(DeviceLimitMessage, gate ? gate->blockName : QString());
        return nullptr;
    }
    auto *command = new AddCommand(source, scene);
    steps->push(command);
    ChildItem *copy = command->item();
    if (!source->lineDescription().isEmpty()) {
        const QString name = uniqueLineDescription(*usedNames, source->lineDescription());
        usedNames->insert(name);
        copy->setLineDescription(name);
    }
    return copy;
}

QGraphicsItem *pasteOther(EditorScene *scene, PasteSteps *steps, QGraphicsItem *item)
{
    GateClipBoard *clipboard = GateClipBoard::instance();
    switch (item->type()) {
    case ItemType::PackBlock: {
        auto *source = static_cast<BlockPackBlock *>(item);
        auto command = std::make_unique<AddSubRoutineCommand>(source->loadData()->subRoutineName, source->pos(), scene,
                                                              false);
        if (!command->isValid()) {
            OutputMessage::errorMessage(PackMissingMessage);
            return nullptr;
        }
        BlockPackBlock *copy = command->item();
        steps->push(command.release());
        return copy;
    }
    case ItemType::LineLabel: {
        auto *source = static_cast<LineLabelWidget *>(item);
        auto *command = new AddLineLabelCommand(source->pos(), scene, true, true);
        steps->push(command);
        LineLabelWidget *copy = command->label();
        BlockLoadData_t *block = source->referencedBlock();
        ProjectDataTree *tree = scene->projectTree();
        const bool sameProject = block && tree && tree->getAllBlocks().contains(block);
        ConnectionWidget *old = copy->port();
        copy->setReference(sameProject ? block : nullptr);
        if (old && old != copy->port())
            delete old;
        copy->setLabelId(tree ? tree->requestUniqueId() : 0);
        clipboard->addPasteMapping({nullptr, nullptr, source, copy});
        return copy;
    }
    case ItemType::Note: {
        auto *source = static_cast<TextItem *>(item);
        auto *command = new AddTextCommand(source->pos(), scene, source->text());
        steps->push(command);
        command->note()->setFont(source->font());
        command->note()->setTextColor(source->textColor());
        return command->note();
    }
    case ItemType::BlockGroup: {
        auto *source = static_cast<BlockGroupRectWidget *>(item);
        const QPointF at = source->pos();
        auto *command = new AddBGroupRectCommand(at.x(), at.y(), at.x() + source->width(), at.y() + source->height(),
                                                 scene, true);
        if (!command->group()) {
            delete command;
            return nullptr;
        }
        steps->push(command);
        BlockGroupRectWidget *copy = command->group();
        copy->setViewType(source->viewType());
        copy->setColor(QColor(source->loadData()->color));
        copy->setTitle(source->title());
        copy->setSelectable(source->loadData()->selectable);
        return copy;
    }
    default:
        return nullptr; // links come later; contacts, coils and connectors are not pasted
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

void pasteLinks(EditorScene *scene, PasteSteps *steps, const QList<Arrow *> &links, const QList<QGraphicsItem *> &copied)
{
    GateClipBoard *clipboard = GateClipBoard::instance();
    for (Arrow *link : links) {
        BaseItem *endCopy = clipboard->pastedBlockFor(link->endBlock());
        if (!endCopy || !link->startPort() || !link->endPort())
            continue;
        PortWidget *end = endCopy->inputPort(link->inputConnectPoint());
        if (link->startPort()->portClass() == PortWidget::LineLabelPort) {
            // The label whose port starts the link, or the labels with the link's start id.
            QGraphicsItem *owner = link->startPort()->parentItem();
            LineLabelWidget *copy = owner && owner->type() == ItemType::LineLabel
                                        ? clipboard->pastedLineLabelFor(static_cast<LineLabelWidget *>(owner))
                                        : nullptr;
            const QList<LineLabelWidget *> copies =
                copy ? QList<LineLabelWidget *>{copy} : clipboard->pastedLineLabelsWithId(link->loadData()->startLLID);
            for (LineLabelWidget *label : copies)
                pushLink(scene, steps, label->port(), end);
            continue;
        }
        BaseItem *start = link->startBlock();
        if (!start || !copied.contains(start) || !copied.contains(link->endBlock()))
            continue;
        if (BaseItem *startCopy = clipboard->pastedBlockFor(start))
            pushLink(scene, steps, startCopy->outputPort(link->outputConnectPoint()), end);
    }
}

} // namespace

void copySelection(EditorScene *scene)
{
    GateClipBoard::instance()->setItems(scene->selectedItems());
}

bool canPaste()
{
    const QList<QGraphicsItem *> copied = GateClipBoard::instance()->items();
    return std::any_of(copied.cbegin(), copied.cend(), [](const QGraphicsItem *item) { return isPlaced(item->type()); });
}

void cutSelection(EditorScene *scene, QUndoStack *stack)
{
    if (inRun(scene))
        return;
    GateClipBoard::instance()->setItems(scene->selectedItems());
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
    const QList<QGraphicsItem *> copied = clipboard->items();
    clipboard->clearPasteState();

    QList<BaseItem *> blocks;
    QList<Arrow *> links;
    QPointF topLeft(std::numeric_limits<qreal>::max(), std::numeric_limits<qreal>::max());
    for (QGraphicsItem *item : copied) {
        if (item->type() == ItemType::Block)
            blocks.append(static_cast<BaseItem *>(item));
        else if (item->type() == ItemType::Link)
            links.append(static_cast<Arrow *>(item));
        if (isPlaced(item->type()))
            topLeft = QPointF(qMin(topLeft.x(), item->pos().x()), qMin(topLeft.y(), item->pos().y()));
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const BaseItem *a, const BaseItem *b) { return a->blockNo() < b->blockNo(); });

    // One undo step for the whole paste.
    PasteSteps steps(stack);
    QList<Pasted> placed;
    // The names in use, looked up once for the whole paste.
    ProjectDataTree *tree = scene->projectTree();
    QSet<QString> usedNames = tree ? tree->usedLineDescriptions() : QSet<QString>();
    for (BaseItem *source : qAsConst(blocks))
        if (BaseItem *copy = pasteBlock(scene, &steps, source, &usedNames)) {
            clipboard->addPasteMapping({source, copy, nullptr, nullptr});
            clipboard->addPastedItem(copy);
            placed.append({copy, source->pos()});
        }
    for (QGraphicsItem *item : copied)
        if (item->type() != ItemType::Block)
            if (QGraphicsItem *copy = pasteOther(scene, &steps, item)) {
                clipboard->addPastedItem(copy);
                placed.append({copy, item->pos()});
            }

    scene->clearSelection();
    const QPointF offset = cursor && topLeft.x() < std::numeric_limits<qreal>::max() ? *cursor - topLeft
                                                                                      : DefaultOffset;
    placePasted(scene, placed, offset);
    pasteLinks(scene, &steps, links, copied);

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
