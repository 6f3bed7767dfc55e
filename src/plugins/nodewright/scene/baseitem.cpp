/*
 * Keeps a diagram block in step with its record: texts, position and the input and output slots
 * are read and written through m_block, which starts as a blank record and can be replaced by
 * setRecord(). createPorts() settles the slot counts, clears the connections and then lays out the
 * port widgets, whose links follow the block. Scene changes register and unregister the item, and
 * reported moves are stored in the record. The editor's run state decides which context menu
 * opens.
 */
#include "scene/baseitem.h"

#include "scene/arrow.h"
#include "scene/connectionwidget.h"
#include "scene/editorscene.h"
#include "scene/keptlinkitem.h"

#include "compiler/kvocompiler.h"
#include "model/blockloaddata.h"
#include "records/fbdcommondef.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHash>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>

namespace {
constexpr int StringCategory = 38;
constexpr int IoCategory = 12;
constexpr int IoLockedCategory = 62;
constexpr int SmsReceiverType = 9;
constexpr int CustomGateType = 105;
constexpr int PidType = 35;
constexpr int BitMergeType = 62;
constexpr int ContactCoilType = 134;
constexpr double SmallestPointSize = 1.0;
} // namespace

BaseItem::BaseItem(EditorScene *scene, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_editorScene(scene)
    , m_itemMenu(scene ? scene->itemMenu() : nullptr)
    , m_block(new BlockLoadData_t)
{
    m_block->lcdMenuDurum = 0;
    m_block->localBlockNo = -1;
    m_block->contactCoilType = 0;
    m_block->baseItem = this;
    m_titleFont.setPointSize(11);
    m_outline << QPointF(0, 0) << QPointF(99, 0) << QPointF(99, 49) << QPointF(0, 49) << QPointF(0, 0);
    // Without ItemSendsScenePositionChanges, itemChange() would not hear of moves, so the record's
    // position and the links would stay behind.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsScenePositionChanges);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    m_setValueAction = new QAction(tr("SetValue"), this);
    m_onlineViewAction = new QAction(tr("Enable/Disable Online View "), this);
    m_onlineViewAction->setCheckable(true);
    updateBounds();
}

BaseItem::~BaseItem()
{
    // Done here because once this destructor has finished, itemChange() of this class can no
    // longer run to unregister the item.
    if (auto *current = qobject_cast<EditorScene *>(scene()))
        current->unregisterBlockItem(this);
    // The menus have no parent, so the item must dispose of them. Their actions are children of
    // the item and go with it.
    if (m_onlineMenu)
        m_onlineMenu->deleteLater();
    if (m_simulationMenu)
        m_simulationMenu->deleteLater();
    // A record that the item does not own can outlive it, so its back pointer is cleared, but only
    // while it still names this item.
    if (m_block && m_block->baseItem == this)
        m_block->baseItem = nullptr;
    if (m_ownsRecord)
        delete m_block;
}

// Pictures are cached for the life of the program under path and size, for example "path@40x30",
// or the path alone when no valid size is given. A picture that fails to load is cached as null
// too, so it is not tried again. Scaling ignores the aspect ratio.
QPixmap BaseItem::sharedPicture(const QString &path, const QSize &size)
{
    static QHash<QString, QPixmap> pictures;
    const QString key = size.isValid() ? QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height()) : path;
    const auto found = pictures.constFind(key);
    if (found != pictures.constEnd())
        return *found;
    QPixmap picture(path);
    if (!picture.isNull() && size.isValid())
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pictures.insert(key, picture);
    return picture;
}

QMenu *BaseItem::onlineMenu() const
{
    if (!m_onlineMenu) {
        m_onlineMenu = new QMenu;
        m_onlineMenu->addAction(m_setValueAction);
        m_onlineMenu->addAction(m_onlineViewAction);
    }
    return m_onlineMenu;
}

QMenu *BaseItem::simulationMenu() const
{
    if (!m_simulationMenu) {
        m_simulationMenu = new QMenu;
        m_simulationMenu->addAction(m_setValueAction);
    }
    return m_simulationMenu;
}

// Takes ownership of the record, which must not be null. Passing the current record changes
// nothing, which also keeps it from being deleted while in use. Slot counts and port widgets are
// left as they are; createPorts() sets those.
void BaseItem::setRecord(BlockLoadData_t *record)
{
    if (record == m_block)
        return;
    if (m_ownsRecord)
        delete m_block;
    m_ownsRecord = true;
    m_block = record;
    m_block->baseItem = this;
    m_block->init();
    // Fetched again after init(), since the old values belong to the previous record.
    m_inputs = m_block->inputs;
    m_outputs = m_block->outputs;
}

FBlock_t *BaseItem::fblock() const
{
    return m_block->fblock;
}

int BaseItem::blockType() const
{
    return m_block->blockType();
}

int BaseItem::blockNo() const
{
    return m_block->blockNo();
}

int BaseItem::gateType() const
{
    // Only the low byte counts: a category of 0x0126 gives 0x26, which is 38.
    return m_block->blockCategory & 0xFF;
}

quint8 BaseItem::optionByte() const
{
    return m_block->fblock ? quint8(m_block->fblock->options & 0xFF) : 0;
}

void BaseItem::setOptionByte(quint8 value)
{
    if (m_block->fblock)
        m_block->fblock->options = quint16((m_block->fblock->options & 0xFF00) | value);
}

bool BaseItem::getBit(int n) const
{
    return m_block->getBit(n);
}

void BaseItem::setBit(int n, bool on)
{
    m_block->setBit(n, on);
}

quint16 BaseItem::getInput(int index) const
{
    // The limit is the slot count, not the number of port widgets. Out of range reads as 0xFFFF,
    // the same value clearConnections() writes to an empty slot.
    return index >= 0 && index < m_inputCount ? m_block->getInput(index) : quint16(0xFFFF);
}

quint16 BaseItem::getOutput(int index) const
{
    return index >= 0 && index < m_outputCount ? m_block->getOutput(index) : quint16(0xFFFF);
}

void BaseItem::setInput(int index, quint16 value)
{
    // Without an fblock the write is dropped and no signal is sent. Otherwise the signal goes out
    // even when the value is unchanged.
    if (!m_block->fblock || index < 0 || index >= m_inputCount)
        return;
    m_block->setInput(index, value);
    emit inputIsSet(index, value);
}

void BaseItem::setOutput(int index, quint16 value)
{
    if (index < 0 || index >= m_outputCount)
        return;
    m_block->setOutput(index, value);
    emit outputIsSet(index, value);
}

PortWidget *BaseItem::inputPort(int index) const
{
    return index >= 0 && index < m_inputPorts.size() ? m_inputPorts.at(index) : nullptr;
}

PortWidget *BaseItem::outputPort(int index) const
{
    return index >= 0 && index < m_outputPorts.size() ? m_outputPorts.at(index) : nullptr;
}

QString BaseItem::blockText() const
{
    return m_block->blockText;
}

void BaseItem::setBlockText(const QString &text)
{
    m_block->blockText = text;
}

QString BaseItem::customBlockName() const
{
    return m_block->customBlockName;
}

void BaseItem::setCustomBlockName(const QString &name)
{
    // A name given here is the file's item name too: cleared, it clears what was read.
    m_block->customBlockName = name;
    m_block->itemName = name;
}

QString BaseItem::notes() const
{
    return m_block->notes;
}

void BaseItem::setNotes(const QString &notes)
{
    m_block->notes = notes;
}

QString BaseItem::lineDescription() const
{
    return m_block->lineDescription;
}

void BaseItem::setLineDescription(const QString &text)
{
    m_block->lineDescription = text;
    int longest = 0;
    // The room is reserved for the longest word, not the whole text: "Motor start" has words of
    // five letters and gets 4 * 5 = 20 units. Ladder diagrams reserve none.
    for (const QString &word : text.split(QLatin1Char(' ')))
        longest = qMax(longest, word.size());
    m_lineDescriptionWidth = m_editorScene && m_editorScene->isLadder() ? 0 : 4 * longest;
    // Must come before the bounds change, so that the scene can still find and repaint the old
    // area.
    prepareGeometryChange();
    updateBounds();
}

int BaseItem::lcdMenuState() const
{
    return m_block->lcdMenuDurum;
}

void BaseItem::setLcdMenuState(int state)
{
    m_block->lcdMenuDurum = state;
}

int BaseItem::localBlockNo() const
{
    return m_block->localBlockNo;
}

void BaseItem::updateBounds()
{
    // Leaves 20 units at either side of the body, 5 above and 20 below. The line description adds
    // its room on the right only.
    m_bounds = QRectF(m_body.left() - 20, m_body.top() - 5, m_body.width() + m_lineDescriptionWidth + 40,
                      m_body.height() + 25);
}

void BaseItem::showDialog()
{
    emit shown();
}

void BaseItem::addArrow(Arrow *arrow)
{
    m_links.append(arrow);
}

void BaseItem::removeArrow(Arrow *arrow)
{
    if (!m_links.contains(arrow))
        return;
    arrow->release();
    m_links.removeAll(arrow);
}

QList<Arrow *> BaseItem::detachArrows()
{
    // Works on a copy, so the loop and the returned list do not depend on changes to m_links.
    // Links taken out of the scene here belong to the caller, as removeItem() hands them over.
    const QList<Arrow *> detached = m_links;
    for (Arrow *arrow : detached) {
        arrow->detach();
        if (arrow->scene())
            arrow->scene()->removeItem(arrow);
    }
    return detached;
}

void BaseItem::renumberOutputPorts()
{
    for (int i = 0; i < m_outputPorts.size(); ++i)
        m_outputPorts.at(i)->setNumber(blockNo() + i);
    emit updateBlockDialog();
}

void BaseItem::storePosition()
{
    // The cast drops the fraction, so 12.7 is stored as 12 while the item itself stays at 12.7.
    m_block->itemPosX = int(pos().x());
    m_block->itemPosY = int(pos().y());
    for (PortWidget *port : qAsConst(m_inputPorts))
        port->updateArrows();
    for (PortWidget *port : qAsConst(m_outputPorts))
        port->updateArrows();
}

void BaseItem::clearConnections()
{
    // The values to keep are read first, because the loops below overwrite every slot with 0xFFFF,
    // and are put back afterwards. All writes pass through setInput() and setOutput(), so
    // listeners hear of a kept slot twice: once cleared, once restored.
    const int type = blockType();
    // Slots that hold parameters rather than connections keep their values.
    QList<QPair<int, quint16>> keptInputs;
    QList<QPair<int, quint16>> keptOutputs;
    const auto keepInput = [&](int index) { keptInputs.append({index, m_block->getInput(index)}); };
    if (m_block->blockCategory == StringCategory)
        keepInput(3);
    if (type == SmsReceiverType) {
        keepInput(2);
        keepInput(3);
    }
    if (type == CustomGateType)
        keptOutputs.append({1, m_block->getOutput(1)});
    if (m_block->blockCategory == IoCategory || m_block->blockCategory == IoLockedCategory)
        keepInput(1);

    for (int i = 0; i < m_inputCount; ++i)
        setInput(i, 0xFFFF);
    for (int i = 0; i < m_outputCount; ++i)
        setOutput(i, 0xFFFF);
    for (const auto &kept : qAsConst(keptInputs))
        if (kept.first < m_inputCount)
            setInput(kept.first, kept.second);
    for (const auto &kept : qAsConst(keptOutputs))
        if (kept.first < m_outputCount)
            setOutput(kept.first, kept.second);
}

// Call this once per item, after the record has its type and category: the body grows and ports
// are appended on each call. Connections are cleared on the way, so they have to be written
// afterwards.
void BaseItem::createPorts()
{
    const int type = blockType();
    const bool known = type >= 0 && type < FbdTypeCount;
    m_tableInputs = known ? vFbdCommonDefTable[type].inputCount : 0;
    m_tableOutputs = known ? vFbdCommonDefTable[type].outputCount : 0;
    // Two pairs of counts are kept. The compiler's counts, or the table's when it has none, limit
    // the slots; the table's counts decide how many ports are drawn.
    if (!KvoCompiler::getBlockIOCount(m_block->blockCategory, m_inputCount, m_outputCount)) {
        m_inputCount = m_tableInputs;
        m_outputCount = m_tableOutputs;
    }
    m_block->init();
    m_inputs = m_block->inputs;
    m_outputs = m_block->outputs;

    // Needs the counts and the initialised record from above, since it loops over the slots.
    clearConnections();

    if (!m_picturePath.isEmpty())
        m_picture = sharedPicture(m_picturePath);

    const int pitch = type == PidType || type == BitMergeType ? 10 : 20;
    const int most = qMax(int(m_tableInputs), int(m_tableOutputs));
    // The body has room for two pins as it is. Five inputs at a pitch of 20 add 3 * 20 = 60 to the
    // height, with pins at 10, 30, 50, 70 and 90.
    if (most > 2)
        m_body.setHeight(m_body.height() + (most - 2) * pitch);
    prepareGeometryChange();
    updateBounds();

    const auto addPort = [this](QList<PortWidget *> &ports, QList<QPointF> &positions, const QPointF &position,
                                int direction, int index) {
        positions.append(position);
        auto *port = new ConnectionWidget(m_block, m_editorScene, position, this);
        port->setDirection(direction);
        port->setIndex(index);
        ports.append(port);
        return port;
    };

    // Gets one port on each side whatever the table says, and returns before the ladder test
    // below, so it has an output port in a ladder diagram too.
    if (type == ContactCoilType) {
        addPort(m_inputPorts, m_inputPinPositions, QPointF(-5, 20), PortWidget::Input, 0);
        addPort(m_outputPorts, m_outputPinPositions, QPointF(m_body.right() + 12, 20), PortWidget::Output, 0)
            ->assignNumber(blockNo());
        return;
    }
    for (int i = 0; i < m_tableInputs; ++i) {
        const QPointF position = m_tableInputs == 1 ? QPointF(-5, 20)
                                 : pitch == 10      ? QPointF(-5, 10 * i + 5)
                                                    : QPointF(-5, 20 * i + 10);
        addPort(m_inputPorts, m_inputPinPositions, position, PortWidget::Input, i);
    }
    // Other blocks in a ladder diagram get no output ports, so outputPort() returns null there and
    // renumberOutputPorts() has nothing to number.
    if (m_editorScene && m_editorScene->isLadder())
        return;
    for (int j = 0; j < m_tableOutputs; ++j) {
        const QPointF position = m_tableOutputs == 1 ? QPointF(m_body.right() + 12, 20)
                                                     : QPointF(m_body.right() + 12, 20 * j + 10);
        addPort(m_outputPorts, m_outputPinPositions, position, PortWidget::Output, j)->assignNumber(blockNo() + j);
    }
}

void BaseItem::fitTitleFont()
{
    // Fitting runs once; a later change of the block's width does not alter the fonts.
    if (m_titleFontFitted)
        return;
    m_titleFontFitted = true;
    m_titleFont.setBold(true);
    m_smallFont.setBold(false);
    // A font that cannot shrink far enough stops at 1 pt. The room a line
    // description reserves beside the block does not widen the block.
    const qreal width = boundingRect().width() - m_lineDescriptionWidth;
    // The bold sample text must fit in half the width. The size falls a point at a time, and the
    // small font ends two points below it: a title of 9 gives 7.
    while (QFontMetricsF(m_titleFont).horizontalAdvance(QStringLiteral("ANDG")) > width / 2
           && m_titleFont.pointSizeF() > SmallestPointSize)
        m_titleFont.setPointSizeF(qMax(SmallestPointSize, m_titleFont.pointSizeF() - 1));
    m_smallFont.setPointSizeF(qMax(SmallestPointSize, m_titleFont.pointSizeF() - 2));
}

void BaseItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // An item without an editor scene is treated as being edited.
    const int state = m_editorScene ? m_editorScene->runState() : RunState::Editing;
    if (state == RunState::Online) {
        onlineMenu()->popup(event->screenPos());
        return;
    }
    if (state == RunState::Simulation) {
        simulationMenu()->popup(event->screenPos());
        return;
    }
    if (!m_itemMenu)
        return;
    // value(0) gives null for an empty menu, hence the checks below.
    QAction *first = m_itemMenu->actions().value(0);
    if (!isSelected()) {
        if (scene())
            scene()->clearSelection();
        setSelected(true);
        if (first)
            first->setEnabled(true);
    } else if (first) {
        // The first action is for a single item: with three blocks selected it is disabled. The
        // menu comes from the scene, so the state is set anew at each opening.
        first->setEnabled(!scene() || scene()->selectedItems().size() <= 1);
    }
    m_itemMenu->popup(event->screenPos());
}

QVariant BaseItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change arrives before the move, while scene() is still the old scene. The later one
    // carries the new scene as its value, which is null when the item was only removed.
    if (change == ItemSceneChange) {
        if (auto *current = qobject_cast<EditorScene *>(scene()))
            current->unregisterBlockItem(this);
    } else if (change == ItemSceneHasChanged) {
        if (auto *joined = qobject_cast<EditorScene *>(value.value<QGraphicsScene *>()))
            joined->registerBlockItem(this);
    } else if (change == ItemScenePositionHasChanged) {
        // Every move (drag, arrow key, undo, alignment) is written and the links follow.
        storePosition();
        if (auto *current = qobject_cast<EditorScene *>(scene()); current && !current->keptLinkItems().isEmpty())
            KeptLinkItem::follow(current->keptLinkItems());
    }
    return QGraphicsObject::itemChange(change, value);
}

void BaseItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    emit shown();
}
