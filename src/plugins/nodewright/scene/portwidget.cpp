/*
 * Implements the pins that links attach to: they light up under the mouse, start and accept link
 * drags, and read or write the number in their owner's slot. Where that number lives depends on
 * the port: in a block's record, in the port itself for a line label, or as a constant for a
 * busbar. A drop pairs the port carried in the drag's mime data with the one under the mouse and
 * announces the pair by signals; the link itself is not created here. Links registered by addArrow
 * are re-routed through updateArrows.
 */
#include "scene/portwidget.h"

#include "scene/arrow.h"
#include "scene/baraportwidget.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "scene/linelabelwidget.h"
#include "scene/mymimedata.h"

#include "model/blockloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdatatree.h"
#include "model/outputmessage.h"

#include <QDrag>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int ConnectionErrorCode = 8;
}

PortWidget::PortWidget(BlockLoadData_t *block, EditorScene *scene, const QPointF &position, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_block(block)
    , m_editorScene(scene)
{
    init(position);
}

// A port made without a block starts as a line label's; a different class has to be set
// afterwards.
PortWidget::PortWidget(EditorScene *scene, const QPointF &position, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_editorScene(scene)
    , m_portClass(LineLabelPort)
{
    init(position);
}

void PortWidget::init(const QPointF &position)
{
    m_position = position;
    m_pen = QPen(Qt::red, 2);
    setPos(position);
    // Graphics items get neither hover events nor drops unless they ask, and both the highlight
    // and the linking depend on them.
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
}

QRectF PortWidget::boundingRect() const
{
    // The small rectangle lies around the item's origin, where links attach; the one of shape 2
    // begins at the origin, so anchorOffset moves its attachment point inside.
    return m_shape == 2 ? QRectF(0, 0, 30, 180) : QRectF(-7.5, -5.5, 14, 10);
}

void PortWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_hovered)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->drawRect(boundingRect());
}

void PortWidget::setName(const QString &name)
{
    m_name = name;
    setToolTip(name);
}

void PortWidget::addPeer(PortWidget *peer)
{
    m_peers.append(peer);
    m_hasPeers = true;
}

void PortWidget::removePeer(PortWidget *peer)
{
    // removeOne drops a single entry, so a peer added twice is still listed after one removal and
    // the flag stays set.
    m_peers.removeOne(peer);
    if (m_peers.isEmpty())
        m_hasPeers = false;
}

const LLabelLoadData_t *PortWidget::labelRecord() const
{
    // The class alone does not prove the parent's type, since the constructor accepts any parent;
    // the type test is what permits the static_cast.
    const QGraphicsItem *owner = m_portClass == LineLabelPort ? parentItem() : nullptr;
    return owner && owner->type() == ItemType::LineLabel ? static_cast<const LineLabelWidget *>(owner)->loadData()
                                                         : nullptr;
}

int PortWidget::blockNo() const
{
    // The own block comes first, then the label's number, then the busbar's; -1 means that the
    // port has no number to offer.
    if (m_block)
        return m_block->blockNo();
    // A line label's links come from the number it names, with its block there or not.
    if (const LLabelLoadData_t *label = labelRecord())
        return label->parentBlockNo;
    return m_portClass == BusbarPort ? BusbarNumber : -1;
}

BlockLoadData_t *PortWidget::sourceBlock() const
{
    if (m_block)
        return m_block;
    // The result is looked up on each call and not stored, because the label can come to name
    // another block. A negative number or 0xFFFF names none and is not looked up.
    const LLabelLoadData_t *label = labelRecord();
    ProjectDataTree *tree = label && m_editorScene ? m_editorScene->projectTree() : nullptr;
    return tree && label->parentBlockNo >= 0 && label->parentBlockNo != 0xFFFF ? tree->getBlock(label->parentBlockNo)
                                                                               : nullptr;
}

QGraphicsItem *PortWidget::ownerItem() const
{
    return m_block ? m_block->getBaseItem() : nullptr;
}

QPointF PortWidget::anchorOffset() const
{
    // For shape 2 the point is (15, 30): half the width of 30, and 30 down from the top.
    return m_shape == 2 ? QPointF(boundingRect().width() / 2, 30) : QPointF(0, 0);
}

int PortWidget::portValue() const
{
    if (m_portClass == LineLabelPort)
        return m_number;
    if (m_portClass == BusbarPort)
        return BusbarNumber;
    if (!m_block)
        return 0xFFFF;
    return m_direction == Input ? m_block->getInput(m_index) : m_block->getOutput(m_index);
}

void PortWidget::assignNumber(int value)
{
    // A line label's port keeps the number in m_number, where portValue reads it. Having no block
    // it then leaves at the next test, as does a busbar's port, whose value is fixed.
    if (m_portClass == LineLabelPort)
        m_number = value;
    if (!m_block)
        return;
    // The record writes only slots its category has.
    if (m_direction == Output)
        m_block->setOutput(m_index, quint16(value));
    else
        m_block->setInput(m_index, quint16(value));
}

void PortWidget::addArrow(Arrow *arrow)
{
    // Duplicates are not filtered here; removeArrow clears every entry of the link at once.
    m_links.append(arrow);
}

void PortWidget::removeArrow(Arrow *arrow)
{
    m_links.removeAll(arrow);
}

void PortWidget::updateArrows()
{
    for (Arrow *link : qAsConst(m_links)) {
        // A link from a busbar may have to change its start port when the block moves. The nearest
        // busbar is sought from the position in the block's record, so that position must be
        // stored before this is called. If none is found the link keeps its start.
        const bool fromBusbar = link->loadData() && link->loadData()->startItemNo == BusbarNumber;
        if (fromBusbar && m_portClass != BusbarPort && m_block && m_editorScene) {
            if (BaraPortWidget *busbar = m_editorScene->getNearestBara(QPointF(m_block->itemPosX, m_block->itemPosY)))
                link->setStartPort(busbar);
        }
        // The path comes last, as it has to run from the start port chosen just above.
        link->updatePath();
    }
}

void PortWidget::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = true;
    if (m_editorScene) {
        // The former mode is kept for hoverLeaveEvent, which puts it back; hovering therefore
        // changes the mode only for as long as it lasts.
        m_savedMode = m_editorScene->mode();
        m_editorScene->setMode(EditMode::InsertLine);
    }
    update();
}

void PortWidget::hoverMoveEvent(QGraphicsSceneHoverEvent *)
{
}

void PortWidget::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    if (m_editorScene)
        m_editorScene->setMode(m_savedMode);
    update();
}

void PortWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The port keeps the press, so the moves that follow come here and start a drag.
    event->accept();
}

void PortWidget::markHovered(bool hovered)
{
    m_hovered = hovered;
    update();
}

void PortWidget::startDrag(QGraphicsSceneMouseEvent *event)
{
    auto *data = new MyMimeData;
    data->setSourcePort(this);
    const QImage picture(QStringLiteral(":/images/connect.png"));
    data->setImageData(picture);
    auto *drag = new QDrag(event->widget());
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(picture));
    drag->setHotSpot(QPoint(5, 5));
    // exec returns only when the drag has ended, so the drop has been handled by then.
    drag->exec(Qt::MoveAction);
}

void PortWidget::handleDrop(QGraphicsSceneDragDropEvent *event, bool acceptsAnyClass)
{
    // Links cannot be added while the diagram is simulated or online.
    if (!m_editorScene || m_editorScene->runState() == RunState::Simulation
        || m_editorScene->runState() == RunState::Online) {
        event->ignore();
        return;
    }
    m_hovered = false;
    // Unless the caller accepts every class, a drop on a line label's or a busbar's port ends
    // here.
    if (!acceptsAnyClass && m_portClass != BlockPort && m_portClass != PackBlockPort
        && m_portClass != PackConnectorPort) {
        event->ignore();
        return;
    }
    if (QGraphicsLineItem *line = m_editorScene->linkLine())
        m_editorScene->removeItem(line);
    // The cast gives null for a drag that did not start at a port, such as text or a file, and the
    // drop is then ignored.
    const auto *data = qobject_cast<const MyMimeData *>(event->mimeData());
    PortWidget *source = data ? data->sourcePort() : nullptr;
    if (!source) {
        event->ignore();
        return;
    }
    update();
    // Two inputs or two outputs cannot be joined; the user gets an error message instead of a
    // link.
    if (source->direction() == m_direction) {
        OutputMessage::errorMessage(ConnectionErrorCode, QString());
        return;
    }
    if (source == this)
        return;
    // Listeners expect the output first. A drag from an input to an output is turned round: start
    // becomes this port and end the one the drag began at.
    PortWidget *start = source;
    PortWidget *end = this;
    if (source->direction() == Input && m_direction == Output)
        std::swap(start, end);
    emit lineInserted(start, end);
    // The scene hears it directly: thousands of ports need no connection each.
    emit m_editorScene->lineInserted(start, end);
    emit connectionCreated();
    m_editorScene->setMode(EditMode::MoveItem);
}
