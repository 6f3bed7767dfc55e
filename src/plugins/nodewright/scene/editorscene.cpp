/*
 * Holds a diagram's items and turns mouse, key and drag events into edits. m_mode decides what a
 * left press means: insert modes emit a signal for others to create the item, MoveItem records
 * start positions, and the release snaps the items and emits itemMoved with both lists. Block
 * items register themselves in sets that the finders search, and two lookup caches are rebuilt
 * when they miss. Ladder diagrams place items in the cells of m_ladderGrid, others on a 10-unit
 * grid. Project data, language and block numbers are read through the current document, which may
 * be absent.
 */
#include "scene/editorscene.h"
#include "scene/portwidget.h"

#include "scene/baraportwidget.h"
#include "scene/baseitem.h"
#include "scene/itemdecorations.h"
#include "scene/itemtypes.h"
#include "scene/keptlinkitem.h"
#include "scene/linelabelwidget.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/projectdatatree.h"
#include "model/sceneloaddata.h"

#include <QDir>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainterPath>
#include <QMenu>
#include <QSvgRenderer>

#include <cmath>
#include <functional>

namespace {
// Links follow their ends: a move or a step takes only the items they join.
bool isDrawnLink(const QGraphicsItem *item)
{
    return item->type() == ItemType::Link || item->type() == KeptLinkItem::Type;
}
} // namespace

namespace {

// Indexed by the mode number in setMode(), so the order here has to match the values of EditMode.
const char *const ModeNames[] = {"Insert Item", "Insert Line", "Add Text", "Move Item", "Secim", "InsertLineLabel",
                                 "InsertBlockGroup", "InsertLibIO", "InsertSubRoutineBlocks", "InsertLineLabel_Init",
                                 "InsertContact", "InsertCoil", "InsertInvertedContact", "InsertInvertedCoil"};
constexpr int ModeCount = int(sizeof ModeNames / sizeof *ModeNames);

QPoint toIntegers(const QPointF &point)
{
    // Rounds to the nearest integer: (12.6, 3.2) becomes (13, 3). snapToGrid() truncates instead.
    return point.toPoint();
}

} // namespace

EditorScene::EditorScene(QMenu *itemMenu, QMenu *backgroundMenu, EditorShell *mainWidget, QObject *parent)
    : QGraphicsScene(parent)
    , m_itemMenu(itemMenu)
    , m_backgroundMenu(backgroundMenu)
    , m_mainWidget(mainWidget)
{
}

// Without this call the base destructor would delete the items after this class's sets and caches
// are gone, and an item calling back would reach destroyed members.
EditorScene::~EditorScene()
{
    // Items leave while the scene is still whole.
    clear();
}

void EditorScene::registerBlockItem(BaseItem *item)
{
    // The type is read once, here. An item registered while its base constructor is still running
    // would report the base's type and miss the two special sets.
    m_baseItems.insert(item);
    if (item->type() == ItemType::LibraryConnector)
        m_connectorItems.insert(item);
    if (item->type() == ItemType::MissingPack)
        m_missingPacks.insert(item);
}

void EditorScene::unregisterBlockItem(BaseItem *item)
{
    // All three sets are tried without asking for the type, so this also works from a base
    // destructor, where type() no longer reaches the derived class.
    m_baseItems.remove(item);
    m_connectorItems.remove(item);
    m_missingPacks.remove(item);
}

void EditorScene::clear()
{
    // QGraphicsScene::clear() would delete the line too and leave m_linkLine dangling.
    removeLinkLine();
    m_lineLabelSource = nullptr;
    m_pressPositions.clear();
    m_notes.clear();
    // Ports of rows the grid lost are outside the scene and go with it all the same.
    qDeleteAll(m_offGridBusbars);
    m_offGridBusbars.clear();
    m_ladderGrid.busbarPorts.clear();
    // Both caches hold pointers to items that are deleted just below.
    m_itemsByNumber.clear();
    m_labelPorts.clear();
    QGraphicsScene::clear();
    m_baseItems.clear();
    m_connectorItems.clear();
    m_missingPacks.clear();
    m_keptLinkItems.clear();
}

void EditorScene::setLineLabelSource(BaseItem *item)
{
    m_lineLabelSource = item;
}

BaseItem *EditorScene::lineLabelSource() const
{
    return m_lineLabelSource;
}

void EditorScene::setMode(int mode)
{
    // A number outside the table is still stored as the mode, but no name is emitted for it.
    m_mode = mode;
    if (mode >= 0 && mode < ModeCount)
        emit currentMode(QLatin1String(ModeNames[mode]));
}

void EditorScene::switchMode(int mode)
{
    setMode(mode);
}

void EditorScene::setDocument(SceneDocument *document)
{
    m_document = document;
    m_documentObject = document ? document->documentObject() : nullptr;
}

ProjectData *EditorScene::projectData() const
{
    return document() ? document()->projectData() : nullptr;
}

ProjectDataTree *EditorScene::projectTree() const
{
    return document() ? document()->projectTree() : nullptr;
}

QString EditorScene::diagramPath() const
{
    return document() ? QDir::cleanPath(document()->diagramPath()) : QString();
}

QString EditorScene::projectFile() const
{
    const ProjectDataTree *tree = projectTree();
    // A block pack numbers its blocks on its own, as a diagram outside a project does.
    const QString project = tree && document() && document()->projectBlockNumbers() ? tree->projectFilePath
                                                                                     : QString();
    return project.isEmpty() ? diagramPath() : QDir::cleanPath(project);
}

BlockNoManager *EditorScene::blockNoManager()
{
    if (SceneDocument *current = document())
        if (BlockNoManager *numbers = current->projectBlockNumbers())
            return numbers;
    // Created on first need and owned by the scene. The document's numbers are asked for at every
    // call, so they take over as soon as a document supplies them.
    if (!m_privateBlockNoManager)
        m_privateBlockNoManager = new BlockNoManager(this);
    return m_privateBlockNoManager;
}

bool EditorScene::isLadder() const
{
    const ProjectDataTree *tree = projectTree();
    return tree && tree->plcLanguage == ProjectDataTree::LadderLanguage;
}

QPointF EditorScene::snapToGrid(const QPointF &point) const
{
    // Ladder positions are left alone here, since placeOnLadder() fits items to cells. Elsewhere
    // (27.9, -13.2) becomes (20, -10).
    if (isLadder())
        return point;
    // Truncated, then to a multiple of 10 toward zero.
    const int x = int(point.x()) / 10 * 10;
    const int y = int(point.y()) / 10 * 10;
    return QPointF(x, y);
}

namespace {
// The shift that brings the span [low, high] inside [from, to]; a span wider than that
// keeps its start inside.
qreal shiftInside(qreal low, qreal high, qreal from, qreal to)
{
    // The start is tested last and therefore wins. A span 90..130 in 0..100 gets -30 and ends at
    // 60..100. A span -20..150 first gets -50, which would put its start at -70, so the shift
    // becomes 20 and the start lands on 0.
    qreal shift = 0;
    if (high > to)
        shift = to - high;
    if (low + shift < from)
        shift = from - low;
    return shift;
}
} // namespace

QPointF EditorScene::nearestOnCanvas(const QGraphicsItem *item, const QPointF &wanted) const
{
    const QRectF canvas = sceneRect();
    // The item's rectangle joined with that of its children is moved to where it would lie at the
    // wanted position, without moving the item. This takes positions as scene coordinates, which
    // holds for items without a parent.
    const QRectF whole = (item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect()))
                             .translated(wanted - item->pos());
    return wanted
           + QPointF(shiftInside(whole.left(), whole.right(), canvas.left(), canvas.right()),
                     shiftInside(whole.top(), whole.bottom(), canvas.top(), canvas.bottom()));
}

void EditorScene::keepDraggedOnCanvas(bool onGrid)
{
    QList<QGraphicsItem *> dragged;
    QPointF shift;
    // All items get one common shift, the largest needed on each axis, so their layout is kept. If
    // one item needs -5 in x and another -12, both move by -12.
    for (QGraphicsItem *item : selectedItems()) {
        if (isDrawnLink(item) || !(item->flags() & QGraphicsItem::ItemIsMovable))
            continue;
        dragged.append(item);
        const QPointF needed = nearestOnCanvas(item, item->pos()) - item->pos();
        if (qAbs(needed.x()) > qAbs(shift.x()))
            shift.setX(needed.x());
        if (qAbs(needed.y()) > qAbs(shift.y()))
            shift.setY(needed.y());
    }
    if (shift.isNull())
        return;
    if (onGrid) {
        // Rounds away from zero to whole grid steps: -12 becomes -20. Rounding to the nearest step
        // would give -10 and leave the item 2 units outside.
        const auto wholeSteps = [](qreal length) {
            return std::copysign(std::ceil(std::abs(length) / 10) * 10, length);
        };
        shift = QPointF(wholeSteps(shift.x()), wholeSteps(shift.y()));
    }
    for (QGraphicsItem *item : qAsConst(dragged))
        item->setPos(item->pos() + shift);
}

template <typename T>
QList<T *> EditorScene::itemsOfType(int type) const
{
    // Items come topmost first, an order findBlockItem() depends on. The cast is unchecked, so T
    // has to be a class that items of this type number really have.
    QList<T *> result;
    for (QGraphicsItem *item : items(Qt::DescendingOrder))
        if (item->type() == type)
            result.append(static_cast<T *>(item));
    return result;
}

QList<BaseItem *> EditorScene::blockItems() const
{
    return itemsOfType<BaseItem>(ItemType::Block);
}

QList<BaseItem *> EditorScene::contactCoilItems() const
{
    return itemsOfType<BaseItem>(ItemType::ContactCoil);
}

QList<QGraphicsItem *> EditorScene::lineLabelItems() const
{
    return itemsOfType(ItemType::LineLabel);
}

QList<QGraphicsItem *> EditorScene::libIoConnectorItems() const
{
    QList<QGraphicsItem *> connectors;
    // Walks the registered items instead of the whole scene, so the result has no stacking order.
    // The scene test leaves out items that were removed from the scene but still exist.
    for (BaseItem *item : m_connectorItems)
        if (item->scene() == this)
            connectors.append(item);
    return connectors;
}

QList<QGraphicsItem *> EditorScene::packBlockItems() const
{
    return itemsOfType(ItemType::PackBlock);
}

QList<BaseItem *> EditorScene::missingPackItems() const
{
    QList<BaseItem *> packs;
    for (BaseItem *item : m_missingPacks)
        if (item->scene() == this)
            packs.append(item);
    return packs;
}

bool EditorScene::hasLibIOConnectors() const
{
    for (BaseItem *item : m_connectorItems)
        if (item->scene() == this)
            return true;
    return false;
}

namespace {
bool blockMatches(const BaseItem *item, int property, const QVariant &value, int matchFlag)
{
    // Property 0 compares the block number, 1 the register address and 3 the line description. For
    // descriptions flag 0 asks for equal text including case and flag 1 for contained text in any
    // case; other properties or flags match nothing.
    switch (property) {
    case 0:
        return item->blockNo() == value.toInt();
    case 1:
        return BlockNoManager::blocknoToRegAddress(quint16(item->blockNo())) == value.toInt();
    case 3:
        if (matchFlag == 0)
            return item->loadData()->lineDescription == value.toString();
        return matchFlag == 1 && item->loadData()->lineDescription.contains(value.toString(), Qt::CaseInsensitive);
    default:
        return false;
    }
}
} // namespace

QList<QGraphicsItem *> EditorScene::selectionInOrder() const
{
    const QList<QGraphicsItem *> chosen = selectedItems();
    if (chosen.size() < 2)
        return chosen;
    // selectedItems() promises no order, so the scene is walked from bottom to top and the
    // selected items are picked out. Selections of fewer than two items skip that walk.
    QList<QGraphicsItem *> ordered;
    ordered.reserve(chosen.size());
    for (QGraphicsItem *item : items(Qt::AscendingOrder))
        if (item->isSelected())
            ordered.append(item);
    return ordered;
}

BaseItem *EditorScene::findBlockItem(int property, const QVariant &value, int matchFlag) const
{
    QList<BaseItem *> matches;
    for (BaseItem *item : m_baseItems)
        if (item->type() == ItemType::Block && blockMatches(item, property, value, matchFlag))
            matches.append(item);
    // The stacking order is worked out only when several items match; value(0) gives null for an
    // empty list.
    if (matches.size() <= 1)
        return matches.value(0);
    // Several match: the one on top wins.
    for (BaseItem *item : blockItems())
        if (matches.contains(item))
            return item;
    return nullptr;
}

BaseItem *EditorScene::blockItemWithNumber(int number, std::initializer_list<int> itemTypes) const
{
    // Numbers are compared by their low 16 bits, so -1 and 65535 share a key.
    const int key = number & 0xFFFF;
    const auto lookUp = [&]() -> BaseItem * {
        const QList<BaseItem *> candidates = m_itemsByNumber.value(key);
        // Cached pointers may be stale: membership in m_baseItems is tested first, before the item
        // is touched, and that order must stay. Then type, scene and number are checked again,
        // since they may have changed after the cache was built. Types listed earlier in itemTypes
        // win over later ones.
        for (int type : itemTypes)
            for (BaseItem *item : candidates)
                if (m_baseItems.contains(item) && item->type() == type && item->scene() == this
                    && (item->blockNo() & 0xFFFF) == key)
                    return item;
        return nullptr;
    };
    if (BaseItem *hit = lookUp())
        return hit;
    // A miss rebuilds the whole index and looks once more, so new and renumbered items are found
    // without anyone updating the cache. A number that no item has costs this rebuild at each
    // call.
    m_itemsByNumber.clear();
    for (BaseItem *item : m_baseItems)
        m_itemsByNumber[item->blockNo() & 0xFFFF].append(item);
    return lookUp();
}

PortWidget *EditorScene::lineLabelPort(int labelId) const
{
    const auto lookUp = [&]() -> PortWidget * {
        // A cached port counts only while it is in this scene and still carries the wanted id;
        // otherwise the map is rebuilt below.
        PortWidget *port = m_labelPorts.value(labelId);
        return port && port->scene() == this && port->portClass() == PortWidget::LineLabelPort
                       && port->lineLabelId() == labelId
                   ? port
                   : nullptr;
    };
    if (PortWidget *hit = lookUp())
        return hit;
    m_labelPorts.clear();
    // items() lists the topmost item first and later duplicates are skipped, so of several ports
    // with one id the topmost is kept.
    for (QGraphicsItem *item : items()) {
        auto *port = dynamic_cast<PortWidget *>(item);
        if (port && port->portClass() == PortWidget::LineLabelPort && !m_labelPorts.contains(port->lineLabelId()))
            m_labelPorts.insert(port->lineLabelId(), port);
    }
    return lookUp();
}

LineLabelWidget *EditorScene::findLineLabel(int id) const
{
    for (QGraphicsItem *item : lineLabelItems()) {
        auto *label = static_cast<LineLabelWidget *>(item);
        if (label->loadData()->lineLabelId == id)
            return label;
    }
    return nullptr;
}

void EditorScene::validateLineLabels()
{
    for (QGraphicsItem *item : lineLabelItems())
        static_cast<LineLabelWidget *>(item)->recheckReference();
}

void EditorScene::noteLineLabel(LineLabelWidget *label)
{
    // The key only tells labels apart. refreshLabelsNaming() works with the value and drops the
    // entry once that is null.
    m_lineLabels.insert(label, label);
}

void EditorScene::projectBlockChanged(int number)
{
    // Most blocks are named by no label: the labels are asked first.
    const ProjectDataTree *tree = projectTree();
    if (!tree || !tree->labelNamesNumberIn(number, 1))
        return;
    refreshLabelsNaming([number](int named) { return named == number; });
}

void EditorScene::projectDiagramsChanged()
{
    refreshLabelsNaming([](int) { return true; });
}

void EditorScene::refreshLabelsNaming(const std::function<bool(int)> &names)
{
    // erase() already returns the following entry, so the iterator is advanced by hand only for
    // entries that stay.
    for (auto it = m_lineLabels.begin(); it != m_lineLabels.end();) {
        LineLabelWidget *label = it.value();
        if (!label) {
            it = m_lineLabels.erase(it);
            continue;
        }
        ++it;
        if (label->scene() == this && names(label->loadData()->parentBlockNo))
            m_labelsToRefresh.append(label);
    }
    // Once the change under way is over: a delete or paste of many blocks asks once.
    if (m_labelsToRefresh.isEmpty() || m_refreshQueued)
        return;
    // Further changes before the queued call runs only add to m_labelsToRefresh; one call then
    // serves them all.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is reset and the list copied and emptied before any label is refreshed. If
            // a refresh reports another change, that starts a new round instead of altering the
            // list being walked.
            m_refreshQueued = false;
            const QList<QPointer<LineLabelWidget>> labels = m_labelsToRefresh;
            m_labelsToRefresh.clear();
            QSet<const LineLabelWidget *> refreshed;
            // Several changes may have listed the same label, and labels may have been deleted or
            // removed from the scene since, so each one is checked again and refreshed once.
            for (const QPointer<LineLabelWidget> &label : labels)
                if (label && label->scene() == this && !refreshed.contains(label)) {
                    refreshed.insert(label);
                    label->refreshBinding();
                }
        },
        Qt::QueuedConnection);
}

void EditorScene::editorLostFocus(QGraphicsItem *)
{
}

void EditorScene::updateOptions()
{
    const ProjectDataTree *tree = projectTree();
    if (!tree)
        return;
    m_blockColor = QColor(tree->gateColor);
    // One black dot per 10 x 10 cell on the background colour.
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(QColor(tree->bgColor));
    tile.setPixelColor(9, 9, Qt::black);
    setBackgroundBrush(QBrush(tile));
    m_showBlockNo = tree->showBlockNo;
    m_showModbusAddress = tree->showMbusRegAdr;
    m_showBlockName = tree->showBlockName;
    m_showIoNumbers = tree->showBlockIO;
    if (const ProjectData *data = projectData())
        if (data->scene)
            setSceneRect(0, 0, data->scene->sceneRectWidth, data->scene->sceneRectHeight);
}

void EditorScene::createBaraObjects()
{
    // The grid is built from the scene rectangle, so updateOptions() or another call has to set
    // that first; otherwise Qt's own rectangle, which grows with the items, would be used.
    m_ladderGrid.build(sceneRect());
    if (!isLadder())
        return;
    // One port per row. The port of a row the grid loses leaves the scene but is
    // kept, with its links, for the row to come back: links and undo commands may
    // still name it.
    QList<BaraPortWidget *> &ports = m_ladderGrid.busbarPorts;
    const int rowCount = m_ladderGrid.rows.size();
    // Ports leave from the end and are put at the front of the kept list, so that list stays in
    // row order. Going from 5 rows to 3 stores row 4 and then row 3 before it; growing again takes
    // row 3 first. removeItem() hands ownership to this class, and clear() deletes whatever is
    // still kept.
    while (ports.size() > rowCount) {
        BaraPortWidget *port = ports.takeLast();
        removeItem(port);
        m_offGridBusbars.prepend(port);
    }
    while (ports.size() < rowCount) {
        const int row = ports.size();
        BaraPortWidget *port = m_offGridBusbars.isEmpty()
                                   ? new BaraPortWidget(row, this, m_ladderGrid.rows.at(row).topLeft())
                                   : m_offGridBusbars.takeFirst();
        addItem(port);
        ports.append(port);
    }
}

BaraPortWidget *EditorScene::getNearestBara(const QPointF &pos)
{
    const int row = m_ladderGrid.rowAt(pos.y());
    // A position outside the rows, or a row that has no port yet, gives null.
    return row >= 0 && row < m_ladderGrid.busbarPorts.size() ? m_ladderGrid.busbarPorts.at(row) : nullptr;
}

bool EditorScene::isFreeCell(const QRectF &cell, const QGraphicsItem *ignored) const
{
    for (QGraphicsItem *item : items(cell, Qt::IntersectsItemShape)) {
        if (item == ignored)
            continue;
        // Only blocks and contacts or coils occupy a cell here; links, labels and ports may cross
        // it. isLadderCellEmpty() is stricter and lets no other item in.
        if (item->type() == ItemType::Block || item->type() == ItemType::ContactCoil)
            return false;
    }
    return true;
}

bool EditorScene::isLadderCellFree(const QPointF &point) const
{
    return isFreeCell(m_ladderGrid.cellRectAt(QPointF(toIntegers(point))), nullptr);
}

bool EditorScene::isLadderCellFreeFor(QGraphicsItem *item) const
{
    return isFreeCell(m_ladderGrid.cellRectAt(QPointF(toIntegers(item->pos()))), item);
}

bool EditorScene::isLadderCellEmpty(const QRectF &cell, const QGraphicsItem *ignored) const
{
    QPainterPath area;
    area.addRect(cell);
    // The ignored item's children are passed over as well, or an item's own ports would make its
    // cell look taken.
    for (QGraphicsItem *item : items(area, Qt::IntersectsItemShape))
        if (!ignored || (item != ignored && !ignored->isAncestorOf(item)))
            return false;
    return true;
}

QPointF EditorScene::ladderItemPos(const QRectF &cell)
{
    return cell.topLeft() + BaraGrid::ItemOffset;
}

void EditorScene::placeOnLadder(QGraphicsItem *item, int index)
{
    const QRectF cell = m_ladderGrid.cellRectAt(QPointF(toIntegers(item->pos())));
    // In a selection of several items this is asked one after another, so items placed earlier
    // already count at their new cells and those still waiting at the spot where they were
    // dropped.
    if (isLadderCellFreeFor(item)) {
        item->setPos(ladderItemPos(cell));
        if (auto *block = dynamic_cast<BaseItem *>(item))
            if (block->loadData()->ccInputs.contains(0xFFFE))
                block->storePosition();
        return;
    }
    // The cell is taken, so the item returns to where the press found it. The index must be the
    // item's place in m_pressPositions; without an entry there the item stays where it was
    // dropped.
    if (index < m_pressPositions.size())
        item->setPos(m_pressPositions.at(index));
}

void EditorScene::showNotes()
{
    // Notes are taken to switch together: the first one already visible ends the loop, and those
    // after it are left as they are.
    for (QGraphicsItem *note : qAsConst(m_notes)) {
        if (note->isVisible())
            break;
        note->setVisible(true);
    }
}

void EditorScene::hideNotes()
{
    for (QGraphicsItem *note : qAsConst(m_notes)) {
        if (!note->isVisible())
            break;
        note->setVisible(false);
    }
}

void EditorScene::loadNotesSvg()
{
    ItemDecorations::initArt();
    if (!m_notesRenderer)
        m_notesRenderer = new QSvgRenderer(this);
    QFile file(m_notesSvgPath);
    // A file that cannot be opened leaves the renderer with whatever it held before.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    if (m_notesCompressed)
        bytes = qUncompress(bytes);
    m_notesRenderer->load(bytes);
    // Limiting the view box to one element makes the renderer fill its target with that element's
    // area instead of the whole drawing. It has to follow load(), which sets the view box from the
    // file.
    if (!m_notesElementId.isEmpty())
        m_notesRenderer->setViewBox(m_notesRenderer->boundsOnElement(m_notesElementId));
}

void EditorScene::makeLinkLine(const QPointF &end)
{
    // The old pointer is overwritten, so callers run removeLinkLine() first; an earlier line would
    // otherwise stay in the scene.
    m_linkLine = new QGraphicsLineItem(QLineF(m_linkStart, end));
    m_linkLine->setPen(QPen(QBrush(m_linkColor), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    addItem(m_linkLine);
}

void EditorScene::removeLinkLine()
{
    if (!m_linkLine)
        return;
    removeItem(m_linkLine);
    delete m_linkLine;
    m_linkLine = nullptr;
}

void EditorScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressPoint = toIntegers(snapToGrid(event->scenePos()));
    m_dragPoint = m_pressPoint;
    m_dragged = false;
    // Other buttons are accepted but not passed on, so a right press neither inserts anything nor
    // changes the selection.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_pressScenePos = event->scenePos();
    const QPointF position = event->scenePos();
    switch (m_mode) {
    case EditMode::InsertItem:
        // The signal goes out before the base handler runs, so an item that a directly connected
        // receiver adds at once can already take this press.
        emit itemInserted(m_itemType, position);
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::AddText:
        emit textInserted(position, QString());
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::InsertLineLabel:
        emit lineLabelInserted(position);
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::InsertLibIO:
        emit libIOBlocksInserted(position);
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::InsertSubRoutineBlocks:
        emit subRoutineBlockInserted(position);
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::InsertLineLabelInit:
        emit lineLabelInserted_Init(m_lineLabelSource, position);
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::InsertContact:
    case EditMode::InsertCoil:
    case EditMode::InsertInvertedContact:
    case EditMode::InsertInvertedCoil:
        emit contactCoilInserted(position, m_mode);
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::InsertLine:
        // A link line starts only on an item; a press on empty canvas draws none.
        if (itemAt(position, QTransform())) {
            m_linkStart = position;
            removeLinkLine();
            makeLinkLine(m_linkStart);
        }
        QGraphicsScene::mousePressEvent(event);
        break;
    case EditMode::MoveItem: {
        QGraphicsItem *under = itemAt(position, QTransform());
        if (under && (under->flags() & QGraphicsItem::ItemIsSelectable)) {
            // The base handler updates the selection, so it must run before the start positions
            // are collected.
            QGraphicsScene::mousePressEvent(event);
            // Every moved item keeps its start, so the move can be undone as a whole.
            m_pressPositions.clear();
            for (QGraphicsItem *item : selectedItems()) {
                // Drawn links are skipped here just as in mouseReleaseEvent(), so entry i belongs
                // to the i-th moved item there. Both loops must keep the same filter.
                if (!isDrawnLink(item))
                    m_pressPositions.append(item->pos());
                item->update();
            }
        } else {
            // A press on empty canvas or on an item that cannot be selected changes to Selection
            // only until the release, which sets MoveItem again.
            setMode(EditMode::Selection);
        }
        break;
    }
    case EditMode::Selection:
        QGraphicsScene::mousePressEvent(event);
        break;
    default:
        break;
    }
    m_buttonDown = true;
}

void EditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    switch (m_mode) {
    case EditMode::InsertLine:
    case EditMode::Selection:
        QGraphicsScene::mouseMoveEvent(event);
        update();
        break;
    case EditMode::MoveItem: {
        const QGraphicsItem *under = itemAt(event->scenePos(), QTransform());
        // An item showing the diagonal size cursor under the mouse is being resized, so its
        // movement is neither counted as a drag nor held on the canvas.
        const bool resizing = under && under->hasCursor() && under->cursor().shape() == Qt::SizeFDiagCursor;
        const bool dragging = !resizing && !selectedItems().isEmpty() && event->buttons() != Qt::NoButton;
        if (dragging)
            m_dragPoint = toIntegers(snapToGrid(event->scenePos()));
        QGraphicsScene::mouseMoveEvent(event);
        // The base handler has just moved the items, so they can now be pushed back onto the
        // canvas. The grid is left out until the release, which keeps the drag smooth.
        if (dragging && mouseGrabberItem()) {
            m_dragged = true;
            keepDraggedOnCanvas(false);
        }
        update();
        break;
    }
    default:
        update();
        break;
    }
}

void EditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_mode == EditMode::InsertItem || m_mode == EditMode::InsertLineLabel) {
        // Holding Ctrl keeps the insert mode for further items; keyReleaseEvent() ends it when
        // Ctrl goes up.
        if (!(event->modifiers() & Qt::ControlModifier))
            setMode(EditMode::MoveItem);
    } else if (m_mode == EditMode::Selection) {
        setMode(EditMode::MoveItem);
    } else if (m_mode == EditMode::MoveItem && event->button() == Qt::LeftButton && mouseGrabberItem()) {
        // The grabbed item moved with the mouse: the drop is on it, no look-up needed.
        QList<QGraphicsItem *> moved;
        for (QGraphicsItem *item : selectedItems()) {
            if (isDrawnLink(item))
                continue;
            moved.append(item);
            // The index is the item's place among the moved items, counted without drawn links
            // like m_pressPositions.
            if (isLadder())
                placeOnLadder(item, moved.size() - 1);
            else
                item->setPos(snapToGrid(QPointF(toIntegers(item->pos()))));
        }
        // Only after a real drag, so that a plain click does not shift an item that already lay
        // outside. It follows the snapping and moves by whole steps, so the items stay on the
        // grid.
        if (m_dragged && !isLadder())
            keepDraggedOnCanvas(true);
        // A plain click on an item comes here too, so the old and current positions may be equal.
        if (!moved.isEmpty())
            emit itemMoved(moved, m_pressPositions);
    } else if (m_mode == EditMode::InsertBlockGroup) {
        emit blockGroupWidInserted(QPointF(m_pressPoint), event->scenePos());
    }
    removeLinkLine();
    m_buttonDown = false;
    m_dragged = false;
    // The base handler comes last because it releases the mouse grabber that the MoveItem branch
    // tests.
    QGraphicsScene::mouseReleaseEvent(event);
}

void EditorScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    // A line begun by a press keeps its start and only its end follows. Any other drag gets a new
    // line at the point of entry, which dragMoveEvent() leaves alone while no button press is
    // recorded.
    if (m_linkLine && m_buttonDown)
        m_linkLine->setLine(QLineF(m_linkLine->line().p1(), event->scenePos()));
    else {
        removeLinkLine();
        makeLinkLine(event->scenePos());
    }
    QGraphicsScene::dragEnterEvent(event);
}

void EditorScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    if (m_linkLine && m_buttonDown)
        m_linkLine->setLine(QLineF(m_linkLine->line().p1(), event->scenePos()));
    QGraphicsScene::dragMoveEvent(event);
}

void EditorScene::dragLeaveEvent(QGraphicsSceneDragDropEvent *event)
{
    removeLinkLine();
    event->ignore();
}

void EditorScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    removeLinkLine();
    QGraphicsScene::dropEvent(event);
}

void EditorScene::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    // While a text is edited, the arrows have to reach it to move its cursor.
    if (!arrow || m_textEditing) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    QList<QGraphicsItem *> moved;
    QList<QPointF> before;
    const QPointF step = key == Qt::Key_Left ? QPointF(-10, 0)
                         : key == Qt::Key_Up ? QPointF(0, -10)
                         : key == Qt::Key_Right ? QPointF(10, 0)
                                                : QPointF(0, 10);
    for (QGraphicsItem *item : selectedItems()) {
        if (isDrawnLink(item))
            continue;
        moved.append(item);
        before.append(item->pos());
    }
    // The selection stops at the canvas's edge: no step takes any part of an item further
    // past an edge. One that is out may come back.
    for (int i = 0; i < moved.size(); ++i) {
        const QGraphicsItem *item = moved.at(i);
        const QPointF to = before.at(i) + step;
        // The distances outside before and after the step are compared. With the edge at 500, an
        // item ending at 495 goes from 0 to 5 outside, so the step is refused; one 30 outside that
        // steps back to 20 may move. One refused item stops the whole selection, and nothing has
        // moved yet because setPos() comes in a later loop.
        const QPointF outNow = nearestOnCanvas(item, before.at(i)) - before.at(i);
        const QPointF outAfter = nearestOnCanvas(item, to) - to;
        if (qAbs(outAfter.x()) > qAbs(outNow.x()) || qAbs(outAfter.y()) > qAbs(outNow.y())) {
            event->accept();
            return;
        }
    }
    for (QGraphicsItem *item : qAsConst(moved))
        item->setPos(item->pos() + step);
    // With nothing but links selected, or nothing at all, the key is left to the base class.
    if (moved.isEmpty())
        QGraphicsScene::keyPressEvent(event);
    else
        emit itemMoved(moved, before);
}

void EditorScene::keyReleaseEvent(QKeyEvent *event)
{
    // Applies in whatever mode the scene is, so letting go of Ctrl also ends the other insert
    // modes.
    if (event->key() == Qt::Key_Control)
        setMode(EditMode::MoveItem);
}

void EditorScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    m_contextMenuPos = event->scenePos();
    // An item under the pointer gets the event itself; the background menu is for empty canvas and
    // stays closed while simulating or online.
    if (itemAt(QPointF(toIntegers(m_contextMenuPos)), QTransform())) {
        QGraphicsScene::contextMenuEvent(event);
        return;
    }
    if (m_runState != RunState::Simulation && m_runState != RunState::Online && m_backgroundMenu)
        m_backgroundMenu->popup(event->screenPos());
}
