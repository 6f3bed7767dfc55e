#include "scene/arrow.h"

#include "scene/baraportwidget.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/conductorrouting.h"
#include "scene/conductorsegment.h"
#include "scene/connectionwidget.h"
#include "scene/contactcoilwidget.h"
#include "scene/editorscene.h"
#include "scene/libraryioconnector.h"
#include "scene/simulatedvalue.h"

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/eventlogger.h"

#include <algorithm>

#include <QAction>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {
constexpr quint16 BusbarNumber = 0xFFFE;
constexpr quint16 FreeInput = 0xFFFF;
constexpr double GrabDistance = 5;
constexpr double ShapeWidth = 5;
constexpr double NearWidth = 60.1;

bool within(double value, double centre)
{
    return value >= centre - GrabDistance && value < centre + GrabDistance;
}

QPen &sharedPen()
{
    static QPen pen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    return pen;
}
} // namespace

Arrow::Arrow(ArrowLoadData_t *record, EditorScene *scene, QGraphicsItem *parent)
    : QGraphicsPathItem(parent)
    , m_editorScene(scene)
    , m_record(record)
{
    // The link builds its own chain; the stored route is restored by the loader.
    m_record->arrowItem = nullptr;
    m_status = connectLoaded();
    if (m_status != Ready)
        return;
    // A line label's links come from the number it names, its block there or not.
    if (m_record->startLLID != -1)
        m_record->startItemNo = m_startPort->blockNo();
    else if (m_record->startItemNo != BusbarNumber)
        m_record->startItemNo = m_startPort->number() - int(m_record->startIndexNo);
    setupLink();
}

Arrow::Arrow(PortWidget *startPort, PortWidget *endPort, QGraphicsItem *parent)
    : QGraphicsPathItem(parent)
    , m_editorScene(startPort->editorScene())
    , m_startPort(startPort)
    , m_endPort(endPort)
    , m_record(new ArrowLoadData_t)
    , m_ownsRecord(true)
{
    m_record->startLLID = startPort->lineLabelId();
    writeEnds();
    m_record->hasRoute = false;
    setupLink();
}

namespace {
// The connection of the pack's connector that a pack pin stands for.
qint32 packConnection(const ConnectionWidget *pin, bool input)
{
    const auto *pack = dynamic_cast<const BlockPackBlock *>(pin->packItem());
    return pack ? pack->pinConnection(input, pin->packIndex()) : -1;
}
} // namespace

void Arrow::writeEnds()
{
    m_record->startItemNo = m_startPort->blockNo();
    m_record->startIndexNo = quint32(m_startPort->index());
    m_record->endItemNo = m_endPort->blockNo();
    m_record->endIndexNo = quint32(m_endPort->index());
    // Each end at a block pack names the pack and its pin, whatever the other end is:
    // the pack's inner blocks are not in the diagram.
    if (auto *start = qobject_cast<ConnectionWidget *>(m_startPort)) {
        if (start->packItem()) {
            m_record->startSubBlockNo = start->packItem()->blockNo();
            m_record->startSubIndexNo = quint32(start->packIndex());
            m_record->startSubConnection = packConnection(start, false);
        }
    }
    if (auto *end = qobject_cast<ConnectionWidget *>(m_endPort)) {
        if (end->packItem()) {
            m_record->endSubBlockNo = end->packItem()->blockNo();
            m_record->endSubIndexNo = quint32(end->packIndex());
            m_record->endSubConnection = packConnection(end, true);
        }
    }
}

Arrow::~Arrow()
{
    delete m_menu;
    ConductorRouting::deleteChain(m_record->arrowItem);
    m_record->arrowItem = nullptr;
    if (m_ownsRecord)
        delete m_record;
}

QMenu *Arrow::menu() const
{
    if (!m_menu) {
        m_menu = new QMenu(QStringLiteral("Connection Menu"));
        QAction *reset = m_menu->addAction(tr("Reset Line"));
        connect(reset, &QAction::triggered, const_cast<Arrow *>(this), &Arrow::resetConductors);
    }
    return m_menu;
}

ArrowLoadData_t *Arrow::takeRecord()
{
    m_ownsRecord = false;
    return m_record;
}

BaseItem *Arrow::endOfRecord(const ArrowLoadData_t *record, EditorScene *scene, PortWidget **port)
{
    *port = nullptr;
    BaseItem *end = record->endSubBlockNo == -1
                        ? scene->blockItemWithNumber(record->endItemNo,
                                                     {ItemType::ContactCoil, ItemType::Block, ItemType::LibraryConnector})
                        : scene->blockItemWithNumber(record->endSubBlockNo, {ItemType::PackBlock});
    if (end)
        *port = end->inputPort(int(record->endSubBlockNo == -1 ? record->endIndexNo : record->endSubIndexNo));
    return end;
}

QGraphicsItem *Arrow::startOfRecord(const ArrowLoadData_t *record, EditorScene *scene, PortWidget **port)
{
    *port = nullptr;
    if (record->startLLID != -1) {
        *port = scene->lineLabelPort(record->startLLID);
        return *port ? (*port)->parentItem() : nullptr;
    }
    // Contacts and coils first, then blocks, then pack connectors; packs on their own.
    BaseItem *start = nullptr;
    if (record->startSubBlockNo != -1)
        start = scene->blockItemWithNumber(record->startSubBlockNo, {ItemType::PackBlock});
    else if (record->startItemNo != BusbarNumber)
        start = scene->blockItemWithNumber(record->startItemNo,
                                           {ItemType::ContactCoil, ItemType::Block, ItemType::LibraryConnector});
    if (start)
        *port = start->outputPort(int(record->startSubBlockNo != -1 ? record->startSubIndexNo : record->startIndexNo));
    return start;
}

int Arrow::connectLoaded()
{
    if (!m_editorScene)
        return PortMissing;
    const bool fromRail =
        m_record->startLLID == -1 && m_record->startSubBlockNo == -1 && m_record->startItemNo == BusbarNumber;
    if (!startOfRecord(m_record, m_editorScene, &m_startPort) && !fromRail && m_record->startLLID == -1)
        return StartBlockMissing;

    BaseItem *end = endOfRecord(m_record, m_editorScene, &m_endPort);
    if (!end)
        return EndBlockMissing;

    if (fromRail)
        m_startPort = m_editorScene->getNearestBara(end->pos());
    return m_startPort && m_endPort ? Ready : PortMissing;
}

void Arrow::setupLink()
{
    m_startItem = m_startPort ? qgraphicsitem_cast<BaseItem *>(m_startPort->ownerItem()) : nullptr;
    if (!m_startItem && m_startPort)
        m_startItem = dynamic_cast<BaseItem *>(m_startPort->ownerItem());
    m_endItem = m_endPort ? dynamic_cast<BaseItem *>(m_endPort->ownerItem()) : nullptr;
    setFlag(ItemIsSelectable, true);
    setPen(QPen(Qt::blue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    if (endIsContactCoil())
        static_cast<ContactCoilWidget *>(m_endItem)->setSource(sourceValue());
    else if ((m_status = mayLink(m_startPort, m_endPort)) == Ready)
        commit();
    setZValue(9);
    m_savedZ = 9;
    // No quadrant has a saved shape yet: an absent profile reads as an empty one.
    generateDefaultPath(anchorOf(m_startPort), m_startPort->facing(), anchorOf(m_endPort), m_endPort->facing());
    setAcceptHoverEvents(true);
}

namespace {
bool hasAttachedLink(const PortWidget *port)
{
    const QList<Arrow *> links = port->arrows();
    return std::any_of(links.cbegin(), links.cend(), [](const Arrow *link) { return !link->isDetached(); });
}
} // namespace

Arrow::Status Arrow::mayLink(const PortWidget *start, const PortWidget *end)
{
    // A pack's input connection stands for one input of one gate.
    const bool fromConnection = start && start->portClass() == PortWidget::PackConnectorPort
                             && start->direction() == PortWidget::Output;
    if (fromConnection && end->portClass() == PortWidget::PackConnectorPort)
        return ConnectorsJoined;
    if (fromConnection && hasAttachedLink(start))
        return ConnectionGiven;
    const QGraphicsItem *owner = end->ownerItem();
    if (owner && owner->type() == ItemType::ContactCoil)
        return Ready;
    // A link from a pack's connector gives its input no number: its links tell too.
    return hasAttachedLink(end) || end->portValue() != FreeInput ? InputFed : Ready;
}

QPointF Arrow::anchorOf(const PortWidget *port) const
{
    return port->anchor();
}

int Arrow::sourceValue() const
{
    return qobject_cast<BaraPortWidget *>(m_startPort) ? int(BusbarNumber) : m_startPort->portValue();
}

bool Arrow::endIsContactCoil() const
{
    return m_endItem && m_endItem->type() == ItemType::ContactCoil;
}

BaseItem *Arrow::startBlock() const
{
    if (!m_startPort)
        return nullptr;
    if (m_startPort->portClass() == PortWidget::PackBlockPort)
        if (auto *port = qobject_cast<ConnectionWidget *>(m_startPort))
            return port->packItem();
    return m_startItem;
}

BaseItem *Arrow::endBlock() const
{
    if (!m_endPort)
        return nullptr;
    if (m_endPort->portClass() == PortWidget::PackBlockPort)
        if (auto *port = qobject_cast<ConnectionWidget *>(m_endPort))
            return port->packItem();
    return m_endItem;
}

int Arrow::outputConnectPoint() const
{
    return int(m_record->startIndexNo);
}

int Arrow::inputConnectPoint() const
{
    return int(m_record->endIndexNo);
}

void Arrow::setStartPort(PortWidget *port)
{
    m_startPort = port;
    m_startItem = port ? dynamic_cast<BaseItem *>(port->ownerItem()) : nullptr;
    m_record->startItemNo = port ? port->blockNo() : -1;
    m_record->startIndexNo = port ? quint32(port->index()) : 0;
}

void Arrow::moveStart(PortWidget *port)
{
    if (!port || port == m_startPort)
        return;
    PortWidget *old = m_startPort;
    const bool attached = !m_detached && old && m_endPort;
    if (attached) {
        old->removePeer(m_endPort);
        m_endPort->removePeer(old);
        old->removeArrow(this);
        if (endIsContactCoil())
            dropContactCoilSource();
    }
    setStartPort(port);
    if (attached) {
        port->addPeer(m_endPort);
        m_endPort->addPeer(port);
        if (!port->arrows().contains(this))
            port->addArrow(this);
        commit();
    }
    updatePath();
}

void Arrow::attach()
{
    m_startPort->addPeer(m_endPort);
    m_endPort->addPeer(m_startPort);
    m_startPort->addArrow(this);
    m_endPort->addArrow(this);
    if (m_startItem && m_startPort->portClass() != PortWidget::LineLabelPort)
        m_startItem->addArrow(this);
    if (m_endItem)
        m_endItem->addArrow(this);
    commit();
    m_detached = false;
    refreshConnectedFlags();
}

void Arrow::refreshConnectedFlags() const
{
    // A block pack's connectors tell which of their pins are linked.
    for (BaseItem *item : {m_startItem, m_endItem})
        if (item && item->type() == ItemType::LibraryConnector)
            static_cast<LibraryIOConnector *>(item)->updateConnected();
}

void Arrow::commit()
{
    if (endIsContactCoil())
        static_cast<ContactCoilWidget *>(m_endItem)->setSource(sourceValue());
    else
        m_endPort->assignNumber(m_startPort->portValue());
    m_committed = true;
}

void Arrow::dropContactCoilSource()
{
    const int source = sourceValue();
    for (Arrow *other : m_endPort->arrows())
        if (other != this && !other->isDetached() && other->startPort() && other->sourceValue() == source)
            return;
    static_cast<ContactCoilWidget *>(m_endItem)->removeSource(source);
}

void Arrow::release()
{
    if (m_committed && !endIsContactCoil())
        m_endPort->assignNumber(FreeInput);
    if (endIsContactCoil())
        dropContactCoilSource();
}

void Arrow::detach()
{
    if (m_detached || !m_startPort || !m_endPort)
        return;
    m_startPort->removePeer(m_endPort);
    m_endPort->removePeer(m_startPort);
    m_startPort->removeArrow(this);
    m_endPort->removeArrow(this);
    if (m_startItem)
        m_startItem->removeArrow(this);
    if (m_endItem)
        m_endItem->removeArrow(this);
    release();
    m_detached = true;
    refreshConnectedFlags();
}

int Arrow::quadrant() const
{
    return ConductorRouting::quadrant(anchorOf(m_startPort), anchorOf(m_endPort));
}

void Arrow::updatePath(const QRectF &rect)
{
    if (!m_startPort || !m_endPort)
        return;
    const QPointF start = anchorOf(m_startPort);
    const QPointF end = anchorOf(m_endPort);
    if (m_record->arrowItem && !m_profiles.value(quadrant()).isNull())
        applyProfile(start, m_startPort->facing(), end, m_endPort->facing());
    else
        generateDefaultPath(start, m_startPort->facing(), end, m_endPort->facing());
    update(rect);
}

void Arrow::generateDefaultPath(const QPointF &startAnchor, int startFacing, const QPointF &endAnchor, int endFacing)
{
    segmentsFromPoints(ConductorRouting::defaultRoute(mapFromScene(startAnchor), startFacing,
                                                      mapFromScene(endAnchor), endFacing));
    rebuildPath();
}

void Arrow::applyProfile(const QPointF &startAnchor, int, const QPointF &endAnchor, int)
{
    segmentsFromPoints(
        ConductorRouting::profiledRoute(m_profiles.value(quadrant()), mapFromScene(startAnchor), mapFromScene(endAnchor)));
    rebuildPath();
}

void Arrow::saveProfile()
{
    m_profiles[quadrant()] = ConductorProfile::fromSegments(m_record->arrowItem, m_startPort->facing(), m_endPort->facing());
}

void Arrow::segmentsFromPoints(const QList<QPointF> &points)
{
    ConductorRouting::deleteChain(m_record->arrowItem);
    m_record->arrowItem = ConductorRouting::segmentsFromPoints(points);
}

void Arrow::rebuildPath()
{
    prepareGeometryChange();
    setPath(ConductorRouting::painterPath(m_record->arrowItem));
}

QList<QPointF> Arrow::pathPoints() const
{
    return ConductorRouting::pathPoints(m_record->arrowItem);
}

void Arrow::resetConductors()
{
    for (int q = 0; q < 4; ++q)
        m_profiles[q] = ConductorProfile();
    m_record->hasRoute = false;
    if (m_startPort && m_endPort)
        generateDefaultPath(anchorOf(m_startPort), m_startPort->facing(), anchorOf(m_endPort), m_endPort->facing());
}

QList<QPointF> Arrow::junctions() const
{
    QList<Arrow *> others;
    for (PortWidget *port : {m_startPort, m_endPort})
        if (port)
            for (Arrow *link : port->arrows())
                if (link != this && !others.contains(link))
                    others.append(link);
    const QList<ConductorRouting::Bend> ownBends = ConductorRouting::bends(m_record->arrowItem);
    if (others.isEmpty() || ownBends.isEmpty())
        return {};
    QList<QPointF> result;
    const QList<QPointF> points = pathPoints();
    for (int i = 1; i + 1 < points.size(); ++i) {
        const QPointF p = points.at(i);
        int bendType = -1;
        for (const ConductorRouting::Bend &bend : ownBends)
            if (bend.point == p)
                bendType = bend.type;
        if (bendType < 0)
            continue;
        const QPointF inScene = mapToScene(p);
        for (const Arrow *other : qAsConst(others)) {
            const QPointF there = other->mapFromScene(inScene);
            bool onOther = false;
            for (const ConductorSegment *s = other->loadData()->arrowItem; s && !onOther; s = s->next())
                onOther = there.x() >= qMin(s->point1.x(), s->point2.x()) && there.x() <= qMax(s->point1.x(), s->point2.x())
                          && there.y() >= qMin(s->point1.y(), s->point2.y())
                          && there.y() <= qMax(s->point1.y(), s->point2.y());
            if (!onOther)
                continue;
            bool likeBend = false;
            for (const ConductorRouting::Bend &bend : ConductorRouting::bends(other->loadData()->arrowItem))
                likeBend = likeBend || (bend.point == there && bend.type == bendType);
            if (!likeBend) {
                result.append(p);
                break;
            }
        }
    }
    return result;
}

QPainterPath Arrow::outline(double width) const
{
    return ConductorRouting::outline(pathPoints(), width);
}

QPainterPath Arrow::hitArea() const
{
    return outline(hitWidth());
}

bool Arrow::isNear(const QPointF &point) const
{
    return outline(NearWidth).contains(point);
}

void Arrow::setHighlight(int highlight)
{
    m_highlight = highlight;
    update();
}

QRectF Arrow::boundingRect() const
{
    return QGraphicsPathItem::boundingRect().adjusted(-11, -11, 11, 11);
}

QPainterPath Arrow::shape() const
{
    return outline(ShapeWidth);
}

void Arrow::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    QColor colour = m_highlight == 1 ? QColor(69, 137, 255)
                    : m_highlight == 2 ? QColor(255, 69, 0)
                    : isSelected() ? QColor(Qt::red)
                                   : QColor(Qt::black);
    QPen pen = sharedPen();
    const int state = m_editorScene ? m_editorScene->runState() : RunState::Editing;
    // A live wire is drawn 2 wide at 0 and 3 wide when set.
    if (state == RunState::Simulation || state == RunState::Online)
        pen.setWidth(2);
    if (state == RunState::Simulation && m_startPort) {
        if (simulatedBlockValue(m_startPort->portValue()).toInt() != 0) {
            colour = Qt::red;
            pen.setWidth(3);
        }
    } else if (const BlockLoadData_t *source = state == RunState::Online && m_startPort ? m_startPort->sourceBlock()
                                                                                          : nullptr) {
        if (source->onlineValue.toFloat() > 0) {
            colour = Qt::red;
            pen.setWidth(3);
        }
    }
    pen.setColor(colour);
    pen.setStyle(Qt::SolidLine);
    pen.setJoinStyle(Qt::SvgMiterJoin);
    if (option && option->levelOfDetailFromTransform(painter->worldTransform()) < 1)
        pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path());

    const QList<QPointF> points = pathPoints();
    if (isSelected()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::darkGreen));
        for (int i = 2; i <= points.size() - 2; ++i) {
            const QPointF middle = (points.at(i - 1) + points.at(i)) / 2;
            painter->drawRect(QRectF(middle - QPointF(m_handleSize, m_handleSize), QSizeF(2 * m_handleSize, 2 * m_handleSize)));
        }
    }
    const QList<QPointF> dots = junctions();
    if (!dots.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(colour));
        painter->setBrush(colour);
        for (const QPointF &dot : dots)
            painter->drawEllipse(dot, 1, 1);
    }
}

void Arrow::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    setSelected(true);
    menu()->popup(event->screenPos());
}

void Arrow::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_handleSize = 4.0;
    if (isSelected())
        update();
}

void Arrow::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_handleSize = 2.0;
    if (isSelected())
        update();
}

void Arrow::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->pos();
        m_movingPoint = m_movingSegment = false;
        m_grabbedSegment = nullptr;
        for (ConductorSegment *s = m_record->arrowItem; s && s->hasNext(); s = s->next()) {
            if (within(m_pressPos.x(), s->point2.x()) && within(m_pressPos.y(), s->point2.y())) {
                m_movingPoint = true;
                break;
            }
            if (within(m_pressPos.x(), s->middle().x()) && within(m_pressPos.y(), s->middle().y())) {
                m_movingSegment = true;
                m_grabbedSegment = s;
                break;
            }
        }
    }
    QGraphicsPathItem::mousePressEvent(event);
    if (event->modifiers() & Qt::ControlModifier)
        setSelected(!isSelected());
}

void Arrow::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton && m_movingSegment && m_grabbedSegment) {
        QPointF position = event->pos();
        if (event->modifiers() != Qt::ShiftModifier)
            position = QPointF(qRound(position.x() / 10) * 10, qRound(position.y() / 10) * 10);
        m_grabbedSegment->moveX(position.x() - m_grabbedSegment->middle().x());
        m_grabbedSegment->moveY(position.y() - m_grabbedSegment->middle().y());
        m_record->hasRoute = true;
        m_profileChanged = true;
        rebuildPath();
    }
    QGraphicsPathItem::mouseMoveEvent(event);
}

void Arrow::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_profileChanged) {
        saveProfile();
        m_profileChanged = false;
    }
    m_movingPoint = m_movingSegment = false;
    m_grabbedSegment = nullptr;
    if (!(event->modifiers() & Qt::ControlModifier))
        QGraphicsPathItem::mouseReleaseEvent(event);
}

QVariant Arrow::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        if (value.toBool()) {
            m_savedZ = zValue();
            setZValue(qAbs(m_savedZ) + 10000);
        } else {
            setZValue(m_savedZ);
        }
    }
    return QGraphicsPathItem::itemChange(change, value);
}
