#include "sceneedit/clipboardactions.h"

#include "sceneedit/addblockcommands.h"
#include "sceneedit/additemcommands.h"
#include "sceneedit/deletecommand.h"
#include "sceneedit/gateclipboard.h"
#include "sceneedit/itemcreator.h"

#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/baraportwidget.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/connectionwidget.h"
#include "scene/contactcoilwidget.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/itemtypes.h"
#include "scene/keptblockitem.h"
#include "scene/keptlinkitem.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/missingpackitem.h"
#include "scene/textitem.h"

#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/canvasnames.h"
#include "model/gateconfigreader.h"
#include "model/arrowloaddata.h"
#include "model/keptitemloaddata.h"
#include "model/llabelloaddata.h"
#include "model/outputmessage.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHash>
#include <QMap>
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

// The last step of a paste: each view of the scene shows the pasted items, at the paste
// and at every redo; a view that shows them all already stays where it is.
class ShowPastedItems : public QUndoCommand
{
public:
    ShowPastedItems(EditorScene *scene, const QList<QGraphicsItem *> &items) : m_scene(scene)
    {
        for (QGraphicsItem *item : items)
            m_items.append(dynamic_cast<QObject *>(item)); // every diagram item is also a QObject
    }

    void redo() override
    {
        if (!m_scene)
            return;
        QRectF area;
        for (const QPointer<QObject> &object : qAsConst(m_items)) {
            auto *item = dynamic_cast<QGraphicsItem *>(object.data());
            if (item && item->scene() == m_scene)
                area |= item->sceneBoundingRect();
        }
        if (area.isEmpty())
            return;
        for (QGraphicsView *view : m_scene->views()) {
            const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
            if (shown.contains(area))
                continue;
            // More than the view holds: from the corner where the paste began.
            const QSizeF room(qMax(0.0, shown.width() - 2 * Margin), qMax(0.0, shown.height() - 2 * Margin));
            view->ensureVisible(QRectF(area.topLeft(), area.size().boundedTo(room)), Margin, Margin);
        }
    }

private:
    static constexpr int Margin = 50;
    QPointer<EditorScene> m_scene;
    QList<QPointer<QObject>> m_items;
};

// A copy with the place of the item it was made from.
struct Pasted
{
    QGraphicsItem *copy;
    QPointF sourcePos;
};

// The copies a paste made, by the numbers and label ids their sources had, for the
// links between them; blocks also by their source's record, for the labels naming them.
struct PastedEnds
{
    QHash<int, BaseItem *> blocks;
    QHash<const BlockLoadData_t *, BaseItem *> blockOfRecord;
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

// An item of the diagram that no paste makes, named as the user knows it: a block of a
// type this version does not know (kept as its file gives it), a block pack whose file
// cannot be read or is refused, a ladder contact or coil, a block pack's connector.
// Empty for any other item.
QString unpastableItem(const QGraphicsItem *item)
{
    switch (item->type()) {
    case ItemType::KeptBlock: {
        const KeptItemLoadData_t *record = static_cast<const KeptBlockItem *>(item)->record();
        if (GateConfigReader::instance()->getGenericGateDataByFbdtype(record->blockType))
            return QObject::tr("block %1 (type %2, stored under category %3, which this version cannot build)")
                .arg(record->blockNo)
                .arg(record->blockType)
                .arg(record->category);
        return QObject::tr("block %1 (type %2, which this version does not know)")
            .arg(record->blockNo)
            .arg(record->blockType);
    }
    case ItemType::MissingPack: {
        const auto *pack = static_cast<const MissingPackItem *>(item);
        return QObject::tr("the block pack %1, whose file %2 cannot be placed")
            .arg(pack->loadData()->customBlockName, pack->loadData()->subRoutineName);
    }
    case ItemType::ContactCoil: {
        const auto *element = static_cast<const ContactCoilWidget *>(item);
        const QString kind = element->isContact() ? QObject::tr("contact") : QObject::tr("coil");
        const BlockLoadData_t *reference = element->reference();
        return reference ? QObject::tr("the %1 %2 on block %3").arg(kind).arg(element->blockNo()).arg(reference->blockNo())
                         : QObject::tr("the %1 %2").arg(kind).arg(element->blockNo());
    }
    case ItemType::LibraryConnector:
        return static_cast<const LibraryIOConnector *>(item)->connectorType() == LibraryIOConnector::InputConnector
                   ? QObject::tr("the input connector")
                   : QObject::tr("the output connector");
    default:
        return QString();
    }
}

// "a, b and c".
QString listed(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return QObject::tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
}

// Tells the user, in the Output pane, of what a copy, cut or paste did.
void notify(EditorScene *scene, const QString &text)
{
    if (EditorShell *shell = scene->mainWidget())
        shell->showNotice(text);
}

// The kind of editor a scene is shown in.
GateClipBoard::Kind kindOf(EditorScene *scene)
{
    if (QFileInfo(scene->diagramPath()).suffix() == QLatin1String("skvo"))
        return GateClipBoard::Kind::Pack;
    return scene->isLadder() ? GateClipBoard::Kind::Ladder : GateClipBoard::Kind::Diagram;
}

QString kindNamed(GateClipBoard::Kind kind)
{
    switch (kind) {
    case GateClipBoard::Kind::Ladder: return QObject::tr("a ladder diagram");
    case GateClipBoard::Kind::Pack: return QObject::tr("a block pack");
    default: return QObject::tr("an FBD diagram");
    }
}

// Why the clipboard is not pasted into the scene as a whole: the system clipboard holds
// something copied after it (in another program, or in another window of the IDE), or
// it was copied in another kind of editor. Empty when it is pasted.
QString pasteRefusal(EditorScene *scene)
{
    const GateClipBoard *clipboard = GateClipBoard::instance();
    switch (clipboard->systemHolds()) {
    case GateClipBoard::SystemHolds::OtherInstanceItems:
        if (!clipboard->hasItems())
            return QObject::tr("Nothing is pasted: the clipboard holds diagram items copied in another window of the "
                               "IDE, which only that window pastes. Open their diagram in this window and copy them "
                               "here to paste them here.");
        return QObject::tr("Nothing is pasted: the clipboard holds diagram items copied in another window of the IDE "
                           "since, which only that window pastes. Copy them again here to paste them.");
    case GateClipBoard::SystemHolds::SomethingElse:
        return QObject::tr("Nothing is pasted: something else was copied after the diagram items. Copy them again "
                           "to paste them.");
    default: break;
    }
    const GateClipBoard::Kind into = kindOf(scene);
    if (clipboard->kind() != GateClipBoard::Kind::Unknown && clipboard->kind() != into)
        return QObject::tr("Nothing is pasted: the clipboard holds items copied in %1, which %2 does not take.")
            .arg(kindNamed(clipboard->kind()), kindNamed(into));
    return QString();
}

// A line names this many items, or links, and counts the others ("… and N more"), which
// are listed together on one line after it.
constexpr int Listed = 20;

// Tells the user, in the Output pane, of the items named: "%1" in the text for one of
// them or for several; past Listed names, the others are counted in the line and named
// on a line of their own after it. Names that hold commas are joined by a separator.
void sayItems(EditorScene *scene, const QStringList &names, const char *one, const char *several,
              const QString &separator = QString())
{
    const QString named = names.size() <= Listed
        ? (separator.isEmpty() ? listed(names) : names.join(separator))
        : QObject::tr("%1 … and %2 more")
              .arg(names.mid(0, Listed).join(separator.isEmpty() ? QStringLiteral(", ") : separator))
              .arg(names.size() - Listed);
    QString line = names.size() == 1 ? QCoreApplication::translate("QObject", one).arg(names.first())
                                     : QCoreApplication::translate("QObject", several).arg(named);
    if (!line.isEmpty())
        line[0] = line.at(0).toUpper();
    notify(scene, line);
    if (names.size() > Listed)
        notify(scene, QObject::tr("The %1 more: %2.")
                          .arg(names.size() - Listed)
                          .arg(names.mid(Listed).join(QStringLiteral("; "))));
}

// The line label a link starts at, or null.
LineLabelWidget *startLabel(const Arrow *link)
{
    const PortWidget *port = link->startPort();
    if (!port || port->portClass() != PortWidget::LineLabelPort)
        return nullptr;
    QGraphicsItem *owner = port->parentItem();
    return owner && owner->type() == ItemType::LineLabel ? static_cast<LineLabelWidget *>(owner) : nullptr;
}

// The item a drawn link starts at: its line label, or the block, pack or connector of
// its start port; null at the busbar.
QGraphicsItem *linkStart(const Arrow *link)
{
    if (LineLabelWidget *label = startLabel(link))
        return label;
    return link->startBlock();
}

// A link's record as a copy names its ends: a link from a line label by the label's id.
ArrowLoadData_t copiedLinkRecord(const Arrow *link)
{
    ArrowLoadData_t record = *link->loadData();
    record.arrowItem = nullptr;
    if (const LineLabelWidget *label = startLabel(link))
        record.startLLID = label->loadData()->lineLabelId;
    return record;
}

// An item at an end of a link, as the cut's lines name it.
QString linkEndNamed(const QGraphicsItem *item)
{
    if (!item)
        return QObject::tr("the power rail");
    const QString unpastable = unpastableItem(item);
    if (!unpastable.isEmpty())
        return unpastable;
    switch (item->type()) {
    case ItemType::LineLabel: {
        const auto *label = static_cast<const LineLabelWidget *>(item);
        return label->isBound() && label->referencedBlock()
                   ? QObject::tr("the line label %1").arg(label->referencedBlock()->lineDescription)
                   : QObject::tr("a line label");
    }
    case ItemType::PackBlock:
        return QObject::tr("the block pack %1").arg(static_cast<const BaseItem *>(item)->loadData()->customBlockName);
    case ItemType::Block:
        return blockAsDrawn(*static_cast<const BaseItem *>(item)->loadData());
    default:
        return QObject::tr("an item");
    }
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
    // The copied blocks' records by those of their items, and by their numbers, for the
    // labels naming them.
    QHash<const BlockLoadData_t *, const BlockLoadData_t *> copiedRecord;
    QHash<int, const BlockLoadData_t *> copiedNumber;
    for (QGraphicsItem *item : items) {
        ClipItem entry;
        entry.type = item->type();
        entry.pos = item->pos();
        entry.item = kept ? nullptr : item;
        switch (item->type()) {
        case KeptLinkItem::Type:
            ++content.keptLinks;
            continue;
        case ItemType::Link:
            content.links.append(copiedLinkRecord(static_cast<Arrow *>(item)));
            continue;
        case ItemType::Block:
        case ItemType::PackBlock: {
            const BlockLoadData_t *record = static_cast<BaseItem *>(item)->loadData();
            const BlockLoadData_t *source = record;
            if (kept) {
                content.records.push_back(std::make_unique<BlockLoadData_t>(*record));
                record = content.records.back().get();
            }
            copiedRecord.insert(source, record);
            if (item->type() == ItemType::Block && !copiedNumber.contains(source->blockNo()))
                copiedNumber.insert(source->blockNo(), record);
            entry.record = record;
            break;
        }
        case ItemType::LineLabel: {
            auto *label = static_cast<LineLabelWidget *>(item);
            entry.labelId = label->loadData()->lineLabelId;
            const BlockLoadData_t *block = label->isBound() ? label->referencedBlock() : nullptr;
            // The item's record for now; the copied one once all are read.
            entry.labelCopied = block;
            if (block)
                entry.labelLine = block->lineDescription;
            if (!kept) {
                entry.labelBlock = label->referencedBlock();
                break;
            }
            if (!tree || tree->projectFilePath.isEmpty() || !projectBlocks.holds(block))
                break;
            entry.labelBlockNo = block->blockNo();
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
        default: {
            // Contacts, coils, connectors and stand-ins are not pasted.
            const QString name = unpastableItem(item);
            if (!name.isEmpty())
                content.leftOut.append(name);
            continue;
        }
        }
        content.items.append(entry);
    }
    for (ClipItem &entry : content.items) {
        if (entry.type != ItemType::LineLabel)
            continue;
        const BlockLoadData_t *copied = copiedRecord.value(entry.labelCopied);
        // A label cut with its block names it by number, the block out of the project.
        if (!copied && !entry.labelCopied && entry.item) {
            copied = copiedNumber.value(static_cast<LineLabelWidget *>(entry.item)->loadData()->parentBlockNo);
            if (copied)
                entry.labelLine = copied->lineDescription;
        }
        entry.labelCopied = copied;
    }
    content.leftOut.sort();
    return content;
}

// Pastes one block; null when the device allows no more of its type. Only a paste of the
// project's own cut keeps the source's number (its labels name it).
BaseItem *pasteBlock(EditorScene *scene, PasteSteps *steps, const ClipItem &source, QSet<QString> *usedNames,
                     bool ownCut)
{
    const BlockLoadData_t &record = *source.record;
    BlockNoManager *numbers = scene->blockNoManager();
    if (numbers && !numbers->canAddBlockWithType(record.blockType(), false)) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(record.blockType());
        OutputMessage::errorMessage(DeviceLimitMessage, gate ? gate->blockName : QString());
        return nullptr;
    }
    auto *command = new AddCommand(record, source.pos, scene, ownCut);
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
        // A label whose block went (a cut) names the copy pasted with it, in a project.
        if (!labelBlock && tree)
            if (BaseItem *block = ends->blockOfRecord.value(source.labelCopied))
                labelBlock = block->loadData();
        if (!labelBlock && !source.labelLine.isEmpty())
            notify(scene, QObject::tr("The pasted line label of %1 stands for no block of this project: it shows "
                                      "\"No Reference\".")
                              .arg(source.labelLine));
        copy->setReference(labelBlock);
        if (!labelBlock)
            copy->setRememberedLine(source.labelLine);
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

// Binds line labels to a pasted block, as one step of the paste; its undo leaves them
// without a block again, naming what they named before.
class BindLabels : public QUndoCommand
{
public:
    BindLabels(const QList<LineLabelWidget *> &labels, BaseItem *block) : m_block(block)
    {
        for (LineLabelWidget *label : labels)
            m_labels.append({label, label->rememberedLine(), label->loadData()->parentBlockNo});
    }

    void redo() override
    {
        if (!m_block)
            return;
        for (const Label &label : qAsConst(m_labels))
            if (label.item)
                label.item->bindTo(m_block->loadData());
    }

    void undo() override
    {
        for (const Label &label : qAsConst(m_labels))
            if (label.item) {
                label.item->nameNumber(label.number);
                label.item->setRememberedLine(label.line);
            }
    }

private:
    struct Label
    {
        QPointer<LineLabelWidget> item;
        QString line;
        int number;
    };
    QList<Label> m_labels;
    QPointer<BaseItem> m_block;
};

// The labels of the scene's project that the last cut left without the block whose
// copy is pasted now, still without a block, stand for the copy.
void bindLabelsLeftByCut(EditorScene *scene, PasteSteps *steps, int sourceNo, BaseItem *copy)
{
    ProjectDataTree *tree = scene->projectTree();
    if (!tree)
        return;
    QList<LineLabelWidget *> labels;
    for (const QPointer<LineLabelWidget> &label : GateClipBoard::instance()->labelsLeftByCut(sourceNo)) {
        const auto *labelScene = label ? qobject_cast<EditorScene *>(label->scene()) : nullptr;
        // One that does not feed the copy yet (its number may name it already).
        if (labelScene && labelScene->projectTree() == tree && label->port()
            && label->port()->number() != copy->blockNo())
            labels.append(label);
    }
    if (!labels.isEmpty())
        steps->push(new BindLabels(labels, copy));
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

// The link made as a step of the paste, or null when the rule refuses it.
Arrow *pushLink(EditorScene *scene, PasteSteps *steps, PortWidget *start, PortWidget *end)
{
    if (!start || !end)
        return nullptr;
    auto command = std::make_unique<AddLineCommand>(start, end, scene);
    if (command->arrow()->status() != Arrow::Ready) {
        command->undo();
        return nullptr;
    }
    Arrow *link = command->arrow();
    steps->push(command.release());
    return link;
}

// The pin of a pasted pack that a copied link's pack end was made to: the one of its
// connection, as the pack's file now gives its pins; null, said, when it gives none.
PortWidget *pastedPackPin(EditorScene *scene, BaseItem *copy, bool input, qint32 connection, quint32 index)
{
    auto *pack = static_cast<BlockPackBlock *>(copy);
    ProjectData *model = pack->packData();
    const int pin = model ? ProjectData::pinOf(model->packPins(input), connection, index) : -1;
    if (pin != -1)
        return input ? pack->inputPort(pin) : pack->outputPort(pin);
    const QString side = connection != -1
        ? (input ? QObject::tr("input connection %1") : QObject::tr("output connection %1")).arg(connection)
        : (input ? QObject::tr("input pin %1") : QObject::tr("output pin %1")).arg(index);
    notify(scene, QObject::tr("A pasted link to %1 of the block pack %2 is not made: %3 no longer gives it.")
                      .arg(side, pack->customBlockName(), QDir::toNativeSeparators(pack->packPath())));
    return nullptr;
}

// The copy pasted in place of a link's start or end block or pack, or null.
BaseItem *copyAt(const ArrowLoadData_t &link, bool start, const PastedEnds &ends, int *number = nullptr)
{
    const int pack = start ? link.startSubBlockNo : link.endSubBlockNo;
    const int no = pack != -1 ? pack : start ? link.startItemNo : link.endItemNo;
    if (number)
        *number = no;
    return (pack != -1 ? ends.packs : ends.blocks).value(no);
}

// The pasted copies a copied link's start is made from: a block's or pack's output, each
// pasted copy of its line label; empty when its start was not pasted.
QList<PortWidget *> pastedStarts(EditorScene *scene, const ArrowLoadData_t &link, const PastedEnds &ends)
{
    QList<PortWidget *> starts;
    if (link.startLLID != -1) {
        for (LineLabelWidget *label : ends.labels.values(link.startLLID))
            starts.append(label->port());
    } else if (BaseItem *copy = copyAt(link, true, ends)) {
        starts.append(link.startSubBlockNo != -1
                          ? pastedPackPin(scene, copy, false, link.startSubConnection, link.startSubIndexNo)
                          : copy->outputPort(int(link.startIndexNo)));
    }
    starts.removeAll(nullptr);
    return starts;
}

// The pasted copy's input a copied link ends at, or null.
PortWidget *pastedEnd(EditorScene *scene, const ArrowLoadData_t &link, const PastedEnds &ends)
{
    BaseItem *copy = copyAt(link, false, ends);
    if (!copy)
        return nullptr;
    return link.endSubBlockNo != -1 ? pastedPackPin(scene, copy, true, link.endSubConnection, link.endSubIndexNo)
                                    : copy->inputPort(int(link.endIndexNo));
}

// Whether a link's start or end was pasted.
bool hasCopy(const ArrowLoadData_t &link, bool start, const PastedEnds &ends)
{
    if (start && link.startLLID != -1)
        return ends.labels.contains(link.startLLID);
    return copyAt(link, start, ends) != nullptr;
}

// Whether the copy pasted in place of a link's end that went is that end come back: a
// block or pack under the number it had (a paste after the cut), a line label.
bool cameBack(const ArrowLoadData_t &link, bool start, const PastedEnds &ends)
{
    if (start && link.startLLID != -1)
        return ends.labels.contains(link.startLLID);
    int number = -1;
    const BaseItem *copy = copyAt(link, start, ends, &number);
    return copy && copy->blockNo() == number;
}

// A copied link whose ends were both pasted joins their copies: blocks by number,
// packs by pack number and connection, line labels by id.
void pasteLinks(EditorScene *scene, PasteSteps *steps, const QList<ArrowLoadData_t> &links, const PastedEnds &ends)
{
    for (const ArrowLoadData_t &link : links) {
        if (!hasCopy(link, true, ends) || !hasCopy(link, false, ends))
            continue;
        PortWidget *end = pastedEnd(scene, link, ends);
        if (!end)
            continue;
        for (PortWidget *start : pastedStarts(scene, link, ends))
            pushLink(scene, steps, start, end);
    }
}

// A link the diagram keeps in its model without drawing it as a link item (at a stand-in)
// put back into the model as the cut took it; the undo takes it out again.
class KeepLinkAgain : public QUndoCommand
{
public:
    KeepLinkAgain(EditorScene *scene, const ArrowLoadData_t &record)
        : m_scene(scene)
        , m_record(std::make_unique<ArrowLoadData_t>(record))
        , m_held(m_record.get())
    {
    }
    ~KeepLinkAgain() override = default;

    const ArrowLoadData_t *record() const { return m_held; }

    void redo() override
    {
        ProjectData *model = m_scene ? m_scene->projectData() : nullptr;
        if (!model || !m_record)
            return;
        model->arrows.append(m_record.release());
        KeptLinkItem::refresh(m_scene);
    }

    void undo() override
    {
        ProjectData *model = m_scene ? m_scene->projectData() : nullptr;
        if (!model || m_record || !model->arrows.removeOne(m_held))
            return;
        m_record.reset(m_held);
        KeptLinkItem::refresh(m_scene);
    }

private:
    QPointer<EditorScene> m_scene;
    std::unique_ptr<ArrowLoadData_t> m_record; // the command's while it is not in the model
    ArrowLoadData_t *m_held;
};

// The port a link the cut took ends at in the diagram it was cut from, found by what its
// record names there: the end that stayed; null when the diagram no longer has it.
PortWidget *stayingPort(EditorScene *scene, const LinkLeftByCut &left, const PortWidget *end)
{
    PortWidget *port = nullptr;
    if (!left.startStays) {
        Arrow::endOfRecord(&left.record, scene, &port);
        return port;
    }
    if (left.record.startLLID == -1 && left.record.startSubBlockNo == -1
        && left.record.startItemNo == PortWidget::BusbarNumber)
        return end && end->ownerItem() ? scene->getNearestBara(end->ownerItem()->pos()) : nullptr;
    Arrow::startOfRecord(&left.record, scene, &port);
    return port;
}

// The links the last cut took out with an end that went while the other stayed in this
// diagram are made again, once, when that end comes back with this paste; its staying
// end is found by its number in the diagram as it is now, also after it was closed and
// opened again. Every link of the cut this paste does not make, and no earlier paste
// made, is named, all in one line.
void pasteLinksLeftByCut(EditorScene *scene, PasteSteps *steps, const PastedEnds &ends)
{
    const QString diagram = scene->diagramPath();
    ProjectData *model = scene->projectData();
    QStringList notMade;
    for (LinkLeftByCut &left : GateClipBoard::instance()->linksLeftByCut()) {
        const auto *made = qobject_cast<const Arrow *>(left.made.data());
        if (left.kept ? left.madeRecord && model && model->arrows.contains(const_cast<ArrowLoadData_t *>(left.madeRecord))
                      : made && made->scene())
            continue;
        const QString &goes = left.startStays ? left.to : left.from;
        const QString &stays = left.startStays ? left.from : left.to;
        const bool goingStart = !left.startStays;
        int number = -1;
        const BaseItem *copy = goingStart && left.record.startLLID != -1 ? nullptr
                                                                          : copyAt(left.record, goingStart, ends, &number);
        QString why;
        if (!hasCopy(left.record, goingStart, ends))
            why = QObject::tr("%1 is not pasted").arg(goes);
        else if (diagram.isEmpty() || left.diagram != diagram)
            why = QObject::tr("%1 is pasted into another diagram").arg(goes);
        else if (!cameBack(left.record, goingStart, ends))
            why = QObject::tr("%1 is pasted as number %2").arg(goes).arg(copy ? copy->blockNo() : -1);
        if (why.isEmpty() && left.kept) {
            auto *command = new KeepLinkAgain(scene, left.record);
            left.madeRecord = command->record();
            steps->push(command);
            continue;
        }
        if (why.isEmpty()) {
            const QList<PortWidget *> pastedStart = left.startStays ? QList<PortWidget *>()
                                                                    : pastedStarts(scene, left.record, ends);
            PortWidget *pastedStop = left.startStays ? pastedEnd(scene, left.record, ends) : nullptr;
            PortWidget *staying = stayingPort(scene, left, pastedStop);
            PortWidget *start = left.startStays ? staying : pastedStart.value(0);
            PortWidget *end = left.startStays ? pastedStop : staying;
            left.made = pushLink(scene, steps, start, end);
            if (left.made)
                continue;
            why = !staying ? QObject::tr("%1 is no longer in this diagram as it was").arg(stays)
                           : QObject::tr("its ends can no longer be joined");
        }
        notMade.append(QObject::tr("the link from %1 to %2, as %3").arg(left.from, left.to, why));
    }
    notMade.sort();
    if (!notMade.isEmpty())
        sayItems(scene, notMade, QT_TR_NOOP("A link the cut took is not made by this paste: %1."),
                 QT_TR_NOOP("Links the cut took are not made by this paste: %1."), QStringLiteral("; "));
}

// The scene's links, drawn and kept, in the order of the diagram's model (that of its file):
// the same links come in the same order whatever is selected (a chosen link is stacked
// above the others).
QList<QGraphicsItem *> linksInModelOrder(EditorScene *scene)
{
    QList<QPair<int, QGraphicsItem *>> links;
    QHash<const ArrowLoadData_t *, int> place;
    if (const ProjectData *model = scene->projectData())
        for (int i = 0; i < model->arrows.size(); ++i)
            place.insert(model->arrows.at(i), i);
    const int unlisted = std::numeric_limits<int>::max();
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (item->type() == ItemType::Link)
            links.append({place.value(static_cast<Arrow *>(item)->loadData(), unlisted), item});
        else if (item->type() == KeptLinkItem::Type)
            links.append({place.value(static_cast<KeptLinkItem *>(item)->record(), unlisted), item});
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const QPair<int, QGraphicsItem *> &a, const QPair<int, QGraphicsItem *> &b) {
                         return a.first < b.first;
                     });
    QList<QGraphicsItem *> ordered;
    ordered.reserve(links.size());
    for (const auto &link : qAsConst(links))
        ordered.append(link.second);
    return ordered;
}

// What a copy or cut takes, however the items were chosen (a click, a rubber band, Select
// All, the keyboard): the selected items but links, and every link, drawn or kept, whose
// two ends are among them. A chosen link with an end outside (one a rubber band crossed)
// is not taken: a click on its end alone would not have taken it.
QList<QGraphicsItem *> selectionWithItsLinks(EditorScene *scene)
{
    QList<QGraphicsItem *> items;
    QSet<const QGraphicsItem *> ends;
    for (QGraphicsItem *item : scene->selectionInOrder()) {
        if (item->type() == ItemType::Link || item->type() == KeptLinkItem::Type)
            continue;
        items.append(item);
        if (item->type() == ItemType::Block || item->type() == ItemType::PackBlock
            || item->type() == ItemType::LineLabel)
            ends.insert(item);
    }
    if (ends.isEmpty())
        return items;
    // The kept links by the numbers and ids of their ends.
    QSet<int> blocks;
    QSet<int> packs;
    QSet<int> labels;
    for (QGraphicsItem *item : qAsConst(items)) {
        if (!ends.contains(item))
            continue;
        if (item->type() == ItemType::LineLabel)
            labels.insert(static_cast<LineLabelWidget *>(item)->loadData()->lineLabelId);
        else
            (item->type() == ItemType::PackBlock ? packs : blocks).insert(static_cast<BaseItem *>(item)->blockNo());
    }
    for (QGraphicsItem *item : linksInModelOrder(scene)) {
        if (item->type() == KeptLinkItem::Type) {
            const ArrowLoadData_t *record = static_cast<const KeptLinkItem *>(item)->record();
            const bool start = record->startLLID != -1        ? labels.contains(record->startLLID)
                               : record->startSubBlockNo != -1 ? packs.contains(record->startSubBlockNo)
                                                               : blocks.contains(record->startItemNo);
            const bool end = record->endSubBlockNo != -1 ? packs.contains(record->endSubBlockNo)
                                                         : blocks.contains(record->endItemNo);
            if (start && end)
                items.append(item);
            continue;
        }
        if (item->type() != ItemType::Link)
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

// A link goes with a cut only when both its ends go. The links whose ends both stay that
// were chosen, or that the cut leaves with a chosen item no paste makes (left), are said
// and left chosen no more; every link between a going item and one that stays, chosen
// or not, goes with the one and is returned, each said, to be made again when the paste
// brings it back. So the cut is the same however its items were chosen.
QList<LinkLeftByCut> linksStayingWithTheirEnds(EditorScene *scene, const QSet<const QGraphicsItem *> &left)
{
    QSet<const QGraphicsItem *> going;
    for (const QGraphicsItem *item : scene->selectedItems())
        if (isPlaced(item->type()))
            going.insert(item);
    QList<LinkLeftByCut> leftLinks;
    QStringList stay;
    // Each carried link's line, and the link as a list names it.
    QList<QPair<QString, QString>> lines;
    for (QGraphicsItem *item : linksInModelOrder(scene)) {
        if (item->type() != ItemType::Link)
            continue;
        auto *link = static_cast<Arrow *>(item);
        QGraphicsItem *start = linkStart(link);
        QGraphicsItem *end = link->endBlock();
        const bool startGoes = going.contains(start);
        const bool endGoes = going.contains(end);
        if (startGoes == endGoes) {
            if (!startGoes && (link->isSelected() || left.contains(start) || left.contains(end))) {
                stay.append(QObject::tr("the link from %1 to %2").arg(linkEndNamed(start), linkEndNamed(end)));
                link->setSelected(false);
            }
            continue;
        }
        const QGraphicsItem *stays = startGoes ? end : start;
        link->setSelected(false);
        LinkLeftByCut entry;
        entry.record = copiedLinkRecord(link);
        entry.startStays = !startGoes;
        entry.diagram = scene->diagramPath();
        entry.from = linkEndNamed(start);
        entry.to = linkEndNamed(end);
        leftLinks.append(entry);
        const QString goes = linkEndNamed(startGoes ? start : end);
        lines.append({QObject::tr("The link from %1 to %2 is not cut: %3 stays in the diagram, so the link goes with "
                                  "%4 and is made again when %4 is pasted back into this diagram.")
                          .arg(linkEndNamed(start), linkEndNamed(end), linkEndNamed(stays), goes),
                      QObject::tr("the link from %1 to %2 goes with %3").arg(linkEndNamed(start), linkEndNamed(end), goes)});
    }
    // The links the model keeps at a stand-in that stays, to a block that goes.
    QHash<int, const QGraphicsItem *> standIns;
    for (const QGraphicsItem *item : left)
        if (item->type() == ItemType::KeptBlock)
            standIns.insert(static_cast<const KeptBlockItem *>(item)->record()->blockNo, item);
    QHash<int, const QGraphicsItem *> goingBlocks;
    for (const QGraphicsItem *item : qAsConst(going))
        if (item->type() == ItemType::Block)
            goingBlocks.insert(static_cast<const BaseItem *>(item)->blockNo(), item);
    for (const KeptLinkItem *kept : standIns.isEmpty() ? QList<KeptLinkItem *>() : scene->keptLinkItems()) {
        const ArrowLoadData_t *record = kept->record();
        const bool fromBlock = record->startLLID == -1 && record->startSubBlockNo == -1;
        const bool toBlock = record->endSubBlockNo == -1;
        const QGraphicsItem *startStandIn = fromBlock ? standIns.value(record->startItemNo) : nullptr;
        const QGraphicsItem *endStandIn = toBlock ? standIns.value(record->endItemNo) : nullptr;
        const QGraphicsItem *startGoing = fromBlock ? goingBlocks.value(record->startItemNo) : nullptr;
        const QGraphicsItem *endGoing = toBlock ? goingBlocks.value(record->endItemNo) : nullptr;
        if (!(startStandIn && endGoing) && !(startGoing && endStandIn))
            continue;
        LinkLeftByCut entry;
        entry.record = *record;
        entry.record.arrowItem = nullptr;
        entry.startStays = startStandIn != nullptr;
        entry.diagram = scene->diagramPath();
        entry.kept = true;
        const QGraphicsItem *start = startStandIn ? startStandIn : startGoing;
        const QGraphicsItem *end = endStandIn ? endStandIn : endGoing;
        entry.from = linkEndNamed(start);
        entry.to = linkEndNamed(end);
        leftLinks.append(entry);
        const QString goes = linkEndNamed(startStandIn ? end : start);
        lines.append({QObject::tr("The dashed link from %1 to %2 is not cut: %3 stays in the diagram, so the link "
                                  "goes with %4 and is kept again when %4 is pasted back into this diagram.")
                          .arg(linkEndNamed(start), linkEndNamed(end), linkEndNamed(startStandIn ? start : end), goes),
                      QObject::tr("the dashed link from %1 to %2 goes with %3")
                          .arg(linkEndNamed(start), linkEndNamed(end), goes)});
    }
    stay.sort();
    if (!stay.isEmpty())
        sayItems(scene, stay, QT_TR_NOOP("%1 is not cut: both its ends stay in the diagram."),
                                QT_TR_NOOP("%1 are not cut: the ends of each stay in the diagram."));
    std::sort(lines.begin(), lines.end());
    for (int i = 0; i < qMin(int(lines.size()), Listed); ++i)
        notify(scene, lines.at(i).first);
    if (lines.size() > Listed) {
        QStringList rest;
        for (int i = Listed; i < lines.size(); ++i)
            rest.append(lines.at(i).second);
        notify(scene, QObject::tr("… and %1 more links are not cut, each for the same reason and made again when "
                                  "what goes is pasted back: %2.")
                          .arg(rest.size())
                          .arg(rest.join(QStringLiteral("; "))));
    }
    return leftLinks;
}

} // namespace

void copySelection(EditorScene *scene)
{
    const QList<QGraphicsItem *> selected = selectionWithItsLinks(scene);
    GateClipBoard *clipboard = GateClipBoard::instance();
    clipboard->setItems(selected);
    clipboard->setKind(kindOf(scene));
    // The items may go while their diagram stays open (its scene made again).
    const auto content = std::make_shared<const ClipContent>(contentOf(selected, scene));
    clipboard->keep(content, scene);
    if (!content->leftOut.isEmpty())
        sayItems(scene, content->leftOut, QT_TR_NOOP("%1 is not copied: no paste can make it."),
                                QT_TR_NOOP("%1 are not copied: no paste can make them."));
}

bool canPaste()
{
    GateClipBoard *clipboard = GateClipBoard::instance();
    const QList<QGraphicsItem *> copied = clipboard->items();
    if (std::any_of(copied.cbegin(), copied.cend(), [](const QGraphicsItem *item) { return isPlaced(item->type()); }))
        return true;
    const std::shared_ptr<const ClipContent> kept = clipboard->kept();
    if (kept && !clipboard->itemsLive() && !kept->items.isEmpty())
        return true;
    // Nothing of this window's own: the paste of another window's items says why it
    // pastes nothing.
    return clipboard->systemHolds() == GateClipBoard::SystemHolds::OtherInstanceItems;
}

bool cutSelection(EditorScene *scene, QUndoStack *stack)
{
    if (inRun(scene))
        return false;
    // A cut is a move: what no paste can make stays where it is.
    QStringList staying;
    QSet<const QGraphicsItem *> left;
    for (QGraphicsItem *item : scene->selectedItems()) {
        const QString name = unpastableItem(item);
        if (name.isEmpty())
            continue;
        staying.append(name);
        left.insert(item);
        item->setSelected(false);
    }
    staying.sort();
    if (!staying.isEmpty())
        sayItems(scene, staying, QT_TR_NOOP("%1 is not cut: no paste can make it, so it stays in the diagram."),
                                QT_TR_NOOP("%1 are not cut: no paste can make them, so they stay in the diagram."));
    QList<LinkLeftByCut> leftLinks = linksStayingWithTheirEnds(scene, left);
    // Nothing else chosen: nothing is cut, and the clipboard keeps what it held.
    if (scene->selectedItems().isEmpty())
        return false;
    const QList<QGraphicsItem *> selected = selectionWithItsLinks(scene);
    GateClipBoard *clipboard = GateClipBoard::instance();
    clipboard->setItems(selected);
    clipboard->setKind(kindOf(scene));
    clipboard->setLinksLeftByCut(leftLinks);
    clipboard->setCutFrom(scene->projectFile());
    // The cut items go with their diagram; what was cut stays on the clipboard.
    clipboard->keep(std::make_shared<const ClipContent>(contentOf(selected, scene)));
    auto *cut = new DeleteCommand(scene);
    stack->push(cut);
    // A cut and its paste move the blocks: the labels that stay name the pasted copies.
    QMap<int, QPair<const BlockLoadData_t *, QList<QPointer<LineLabelWidget>>>> byNumber;
    const QHash<BaseItem *, QList<QPointer<LineLabelWidget>>> &unbound = cut->unboundLabels();
    for (auto it = unbound.cbegin(); it != unbound.cend(); ++it)
        if (!it.value().isEmpty())
            byNumber.insert(it.key()->blockNo(), {it.key()->loadData(), it.value()});
    QHash<int, QList<QPointer<LineLabelWidget>>> leftLabels;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
        const BlockLoadData_t *block = it.value().first;
        const QList<QPointer<LineLabelWidget>> &labels = it.value().second;
        leftLabels.insert(it.key(), labels);
        const QString name = block->shownName().isEmpty()
            ? QObject::tr("block %1").arg(it.key())
            : QObject::tr("block %1 (%2)").arg(it.key()).arg(block->shownName());
        const QString line = labels.first() ? labels.first()->rememberedLine() : block->lineDescription;
        notify(scene, labels.size() == 1
                          ? QObject::tr("The line label %1 stays without %2, which is cut: it shows \"No Reference\" "
                                        "until the block is pasted or the label is bound again.")
                                .arg(line, name)
                          : QObject::tr("%1 line labels %2 stay without %3, which is cut: they show \"No Reference\" "
                                        "until the block is pasted or they are bound again.")
                                .arg(labels.size())
                                .arg(line, name));
    }
    clipboard->setLabelsLeftByCut(leftLabels);
    return true;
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
    const QString refused = pasteRefusal(scene);
    if (!refused.isEmpty()) {
        notify(scene, refused);
        return {};
    }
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
    // Labels stand for the blocks they stood for while the project holds them; a label
    // whose block went with it (a cut) names that block's copy pasted now.
    const QHash<const ClipItem *, BlockLoadData_t *> labelled = labelBlocks(scene, content);

    // One undo step for the whole paste.
    PasteSteps steps(stack);
    QList<Pasted> placed;
    PastedEnds ends;
    // The names in use, looked up once for the whole paste.
    ProjectDataTree *tree = scene->projectTree();
    QSet<QString> usedNames = tree ? tree->usedLineDescriptions() : QSet<QString>();
    const bool ownCut = clipboard->isCutFrom(scene->projectFile());
    for (const ClipItem *source : qAsConst(blocks))
        if (BaseItem *copy = pasteBlock(scene, &steps, *source, &usedNames, ownCut)) {
            if (source->item)
                clipboard->addPasteMapping({static_cast<BaseItem *>(source->item), copy, nullptr, nullptr});
            if (!ends.blocks.contains(source->record->blockNo()))
                ends.blocks.insert(source->record->blockNo(), copy);
            ends.blockOfRecord.insert(source->record, copy);
            clipboard->addPastedItem(copy);
            placed.append({copy, source->pos});
            bindLabelsLeftByCut(scene, &steps, source->record->blockNo(), copy);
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
    pasteLinksLeftByCut(scene, &steps, ends);
    // The copied items hold no kept link (it is no item of its own): the copy kept counts them.
    const int keptLinks = kept ? kept->keptLinks : content.keptLinks;
    // Likewise the stand-ins, which are no items of their own either.
    const QStringList &leftOut = kept ? kept->leftOut : content.leftOut;
    if (!leftOut.isEmpty())
        sayItems(scene, leftOut, QT_TR_NOOP("%1 is not pasted: no paste can make it."),
                                QT_TR_NOOP("%1 are not pasted: no paste can make them."));
    if (keptLinks > 0)
        notify(scene, keptLinks == 1
                          ? QObject::tr("A dashed link copied with its blocks is not pasted: its diagram keeps it "
                                        "as its file holds it, and no paste can make it.")
                          : QObject::tr("%1 dashed links copied with their blocks are not pasted: their diagram "
                                        "keeps them as its file holds them, and no paste can make them.")
                                .arg(keptLinks));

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
    if (!pasted.isEmpty())
        steps.push(new ShowPastedItems(scene, pasted));
    clipboard->clearPasteState();
    return pasted;
}

} // namespace ClipboardActions
