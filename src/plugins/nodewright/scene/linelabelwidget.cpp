/*
 * Shows a line label: a tag that stands for a block elsewhere in the project and feeds that
 * block's number into the links starting at its port. The label's record holds the block number
 * and the last known line description; heldBlock() looks the block up by number whenever it is
 * needed. Choosing another block replaces the port, moves the links to the new one and deletes the
 * old port later, while refreshBinding() keeps the port and only brings its number, name and links
 * up to date. Before the number changes, the label must leave the old block item's list.
 */
#include "scene/linelabelwidget.h"
#include "ui_linelabeldialog.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/connectionwidget.h"
#include "scene/dialogstylesheet.h"
#include "scene/editorscene.h"
#include "scene/ldialog.h"
#include "scene/simulatedvalue.h"

#include "model/blockloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdatatree.h"
#include "userprompt/userprompt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionGraphicsItem>

namespace {
// Only marked for translation here; noReference() translates it at each call. The result is also
// compared with the text chosen in the dialog, so both must come from that function.
const char NoReferenceText[] = QT_TRANSLATE_NOOP("LineLabelWidget", "No Reference");

QString noReference()
{
    return LineLabelWidget::tr(NoReferenceText);
}

QString entryOf(const BlockLoadData_t *block)
{
    return block->lineDescription + QStringLiteral(" :: ") + block->shownName();
}
} // namespace

// commonSetUp() comes first because it clears m_placed, which setReference() then sets. The number
// in the record is kept even if no block has it at the moment.
LineLabelWidget::LineLabelWidget(LLabelLoadData_t *record, EditorScene *scene, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_scene(scene)
    , m_record(record)
{
    commonSetUp();
    // Bound to the block its number names, or shown without one until a block has it.
    setReference(heldBlock());
    m_port->setLineLabelId(record->lineLabelId);
}

// Makes a label with a record of its own and a fresh id, or id 0 without a project tree. With
// defer set there is no port yet and the label counts as not placed, so closing its dialog deletes
// it; setReference() ends that state.
LineLabelWidget::LineLabelWidget(EditorScene *scene, QGraphicsItem *parent, bool defer)
    : QGraphicsObject(parent)
    , m_scene(scene)
    , m_record(new LLabelLoadData_t)
    , m_ownsRecord(true)
{
    ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr;
    m_record->lineLabelId = tree ? tree->requestUniqueId() : 0;
    m_record->parentBlockNo = NoBlock;
    commonSetUp();
    if (!defer)
        setReference(nullptr);
}

LineLabelWidget::~LineLabelWidget()
{
    // This has to come before the record is deleted, since both the lookup and unregisterFrom()
    // read the number in it. Otherwise the block's item would keep a pointer to a dead label.
    if (BlockLoadData_t *block = heldBlock())
        unregisterFrom(block);
    delete m_dialog;
    delete m_form;
    if (m_ownsRecord)
        delete m_record;
}

void LineLabelWidget::commonSetUp()
{
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setWeight(75);
    m_font.setPixelSize(10);
    m_placed = false;
    const int w = m_tagWidth;
    // An arrow-shaped tag with its tip at (w - 15, 20), where setReference() puts the port. For a
    // width of 100 the tip and the port are both at (85, 20).
    m_outline << QPointF(w - 20, 15) << QPointF(-15, 15) << QPointF(-15, 25) << QPointF(w - 20, 25)
              << QPointF(w - 15, 20) << QPointF(w - 20, 15);
    m_textRect = QRectF();
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsScenePositionChanges);
}

// An empty text never matches, so blocks without a line description cannot be found by accident.
BlockLoadData_t *LineLabelWidget::blockByLineDescription(const QString &text) const
{
    ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr;
    return tree && !text.isEmpty() ? tree->getBlock(LINE_LABEL, text, Qt::MatchExactly) : nullptr;
}

void LineLabelWidget::registerWith(BlockLoadData_t *block)
{
    if (BaseItem *item = block->getBaseItem())
        item->lineLabels().append(this);
}

void LineLabelWidget::unregisterFrom(BlockLoadData_t *block)
{
    // The record may be gone with a dropped diagram: its item is asked through the tree.
    ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr;
    // The block is recognised by the number still in the record, so callers must unregister before
    // they write a new parentBlockNo; afterwards this would return without removing the label.
    if (!tree || tree->getBlock(m_record->parentBlockNo) != block)
        return;
    if (BaseItem *item = block->getBaseItem())
        item->lineLabels().removeAll(this);
}

void LineLabelWidget::markModified()
{
    if (m_scene)
        emit m_scene->modified();
}

// Record and port carry the same id and are changed together. A deferred label has no port yet and
// gets the id when setReference() makes one.
void LineLabelWidget::setLabelId(int id)
{
    m_record->lineLabelId = id;
    if (m_port)
        m_port->setLineLabelId(id);
}

QString LineLabelWidget::text() const
{
    const BlockLoadData_t *block = heldBlock();
    return block ? entryOf(block) : noReference();
}

void LineLabelWidget::showOnPort(ConnectionWidget *port, const BlockLoadData_t *block) const
{
    port->setNumber(block ? block->blockNo() : NoBlock);
    port->setName(block ? block->lineDescription : noReference());
}

// Makes a new port each time and does not touch the old one: the caller has to keep the old
// pointer, move its links with relinkPort() and delete it. With a null block the number in the
// record stays, so clearing it is up to the caller. With skip the label is not entered in the
// block item's list.
ConnectionWidget *LineLabelWidget::setReference(BlockLoadData_t *block, bool skip)
{
    // The port holds no record: the label asks the project for its block by number.
    auto *port = new ConnectionWidget(m_scene, QPointF(m_tagWidth - 15, 20), this);
    port->setDirection(PortWidget::Output);
    port->setIndex(0);
    port->setPortClass(PortWidget::LineLabelPort);
    port->setLineLabelId(m_record->lineLabelId);
    if (block) {
        m_record->parentBlockNo = block->blockNo();
        m_record->lastLineDescription = block->lineDescription;
        if (!skip)
            registerWith(block);
    }
    showOnPort(port, block ? block : heldBlock());
    m_placed = true;
    m_port = port;
    return port;
}

// Works on a copy of the link list, so moving a link off the old port cannot disturb the loop.
// Links that do not start at the old port are left alone.
void LineLabelWidget::relinkPort(PortWidget *oldPort, PortWidget *newPort)
{
    if (!oldPort || !newPort || oldPort == newPort)
        return;
    // Only the old port's own links move: no walk over the scene.
    const QList<Arrow *> links = oldPort->arrows();
    if (scene())
        scene()->clearSelection();
    for (Arrow *link : links)
        if (link->startPort() == oldPort)
            link->moveStart(newPort);
}

// The line description is remembered before the number is dropped, because restoreReference() can
// find the block again by it. Unregistering also needs the old number, so NoBlock is written only
// after that.
void LineLabelWidget::removeReference()
{
    if (BlockLoadData_t *block = heldBlock()) {
        m_record->lastLineDescription = block->lineDescription;
        unregisterFrom(block);
    }
    m_record->parentBlockNo = NoBlock;
    ConnectionWidget *old = m_port;
    setReference(nullptr);
    relinkPort(old, m_port);
    // The links are on the new port by now. Deletion waits for the event loop, so code still
    // running on the old port can finish.
    if (old)
        old->deleteLater();
    update();
    markModified();
}

// The number is tried first and the remembered line description second. If label number 12 is gone
// but a block with the same description is now 15, the label is bound to 15.
void LineLabelWidget::restoreReference()
{
    if (heldBlock()) {
        refreshBinding();
        return;
    }
    // Put back under another number: found by its Line Definition; else the label keeps
    // naming the number it named.
    BlockLoadData_t *block = blockByLineDescription(m_record->lastLineDescription);
    if (!block) {
        refreshBinding();
        return;
    }
    rebind(block, true);
}

// Null means no reference. Otherwise the label leaves its present block while the record still
// holds that block's number, and rebind() then enters it with the new one.
void LineLabelWidget::bindTo(BlockLoadData_t *block)
{
    if (!block) {
        removeReference();
        return;
    }
    if (BlockLoadData_t *held = heldBlock())
        unregisterFrom(held);
    rebind(block, false);
}

// Sets the number whether or not a block has it now. The port is kept, and the label is not
// entered in the new block item's list here.
void LineLabelWidget::nameNumber(int number)
{
    if (BlockLoadData_t *held = heldBlock())
        unregisterFrom(held);
    m_record->parentBlockNo = number;
    refreshBinding();
    markModified();
}

QString LineLabelWidget::rememberedLine() const
{
    return m_record->lastLineDescription;
}

void LineLabelWidget::setRememberedLine(const QString &line)
{
    m_record->lastLineDescription = line;
}

// Expects that the label has already left its former block's list. The order matters: the new port
// must exist before the links can move, and the old one may go only after they have.
void LineLabelWidget::rebind(BlockLoadData_t *block, bool skip)
{
    ConnectionWidget *old = m_port;
    setReference(block, skip);
    // The label keeps its id, so the links that name it still find it when loaded.
    m_record->parentBlockNo = block->blockNo();
    m_port->setLineLabelId(m_record->lineLabelId);
    relinkPort(old, m_port);
    if (old)
        old->deleteLater();
    update();
    markModified();
}

void LineLabelWidget::recheckReference()
{
    // The label stands for the block its number names, whatever its Line Definition is
    // called now; a record gone with a dropped diagram is never read.
    refreshBinding();
}

// Brings the port and the records of its outgoing links in line with the block, without a new
// port. The port gets the number of a block that exists, else NoBlock, while the link records are
// checked against the number the label names, even if no block has it.
void LineLabelWidget::refreshBinding()
{
    const BlockLoadData_t *block = heldBlock();
    // An empty description does not overwrite the remembered one, which would leave
    // restoreReference() nothing to search for.
    if (block && !block->lineDescription.isEmpty())
        m_record->lastLineDescription = block->lineDescription;
    update();
    if (!m_port)
        return;
    const int fed = block ? block->blockNo() : NoBlock;
    const QString name = block ? block->lineDescription : noReference();
    QList<Arrow *> outgoing;
    bool startsNamed = true;
    for (Arrow *link : m_port->arrows())
        if (link->startPort() == m_port) {
            outgoing.append(link);
            // The port alone is not enough to tell: it may already show 12 while a link's record
            // still says 7, and then the links must be written again.
            startsNamed = startsNamed && link->loadData()->startItemNo == m_record->parentBlockNo;
        }
    // Nothing differs, so the links are not detached and attached for no reason.
    if (m_port->number() == fed && m_port->name() == name && startsNamed)
        return;
    // The links let go of what they fed and take the number the port feeds now; their
    // records name the number the label names.
    for (Arrow *link : qAsConst(outgoing))
        link->detach();
    // The port changes only after every link has detached, so each lets go under the old number
    // and attaches under the new one.
    showOnPort(m_port, block);
    for (Arrow *link : qAsConst(outgoing)) {
        link->writeEnds();
        link->attach();
        link->update();
    }
}

// Takes the links off their ports and out of the scene but does not delete them; the caller gets
// them back, for instance to delete them or keep them. The list is a copy, so detaching does not
// disturb the loop.
QList<Arrow *> LineLabelWidget::detachLinks()
{
    const QList<Arrow *> links = m_port ? m_port->arrows() : QList<Arrow *>();
    for (Arrow *link : links) {
        link->detach();
        if (link->scene())
            link->scene()->removeItem(link);
    }
    return links;
}

// Positions are stored as whole units, cut towards zero. The links are redrawn here too, as
// itemChange() calls this after each move.
void LineLabelWidget::storePosition()
{
    m_record->itemPosX = int(pos().x());
    m_record->itemPosY = int(pos().y());
    if (m_port)
        m_port->updateArrows();
}

// Builds the dialog afresh, so the list shows the blocks available now. The entry for no reference
// comes first, and the item model belongs to the dialog and goes with it.
void LineLabelWidget::allocAll()
{
    delete m_dialog;
    delete m_form;
    m_form = new Ui::LineLabelDialog;
    m_dialog = new LDialog;
    m_dialog->setModal(true);
    m_form->setupUi(m_dialog);
    m_dialog->setStyleSheet(QLatin1String(DialogStyleSheet));
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &LineLabelWidget::on_buttonBox_accepted);
    connect(m_dialog, &LDialog::aboutToClose, this, &LineLabelWidget::deallocDialog);
    auto *model = new QStandardItemModel(m_dialog);
    model->appendRow(new QStandardItem(noReference()));
    if (ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr)
        for (const QString &entry : tree->getavailableLLlist())
            model->appendRow(new QStandardItem(entry));
    m_form->widgetLineLabels->setModel(model);
    // The block may have been renamed since it was chosen.
    m_form->widgetLineLabels->setText(text());
}

// Gives up both the dialog and the label, whether placed or not.
void LineLabelWidget::deallocAll()
{
    if (m_dialog)
        m_dialog->deleteLater();
    deleteLater();
}

void LineLabelWidget::deallocDialog()
{
    if (m_dialog)
        m_dialog->deleteLater();
    // A label that never got a port was only waiting for its dialog, so it goes when the dialog
    // closes.
    if (!m_placed)
        deleteLater();
}

void LineLabelWidget::rejectedState()
{
    deallocDialog();
}

void LineLabelWidget::on_buttonBox_accepted()
{
    if (!m_form)
        return;
    const QString chosen = m_form->widgetLineLabels->currentText();
    // The entry already shown was accepted again: nothing is rebound and the diagram is not marked
    // as modified.
    if (chosen == text())
        return;
    if (chosen == noReference()) {
        removeReference();
        return;
    }
    BlockLoadData_t *block = blockByLineDescription(chosen);
    // If no block is found for the entry, bindTo() gets null and removes the reference.
    bindTo(block);
    if (block && m_dialog)
        m_dialog->deleteLater();
}

void LineLabelWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    allocAll();
    UserPrompt::exec(*m_dialog);
}

QVariant LineLabelWidget::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene()) {
        const QRectF area = scene()->sceneRect();
        QPointF position = value.toPointF();
        // Holds the label's origin inside the scene: with a scene from 0 to 1000, an x of -30
        // becomes 0. Only the origin is checked, so the tag itself may reach over the edge.
        if (!area.contains(position)) {
            position.setX(qBound(area.left(), position.x(), area.right()));
            position.setY(qBound(area.top(), position.y(), area.bottom()));
            return position;
        }
    } else if (change == ItemPositionHasChanged) {
        // Keeps the record and the links in step with each move, not just with the end of a drag.
        storePosition();
    } else if (change == ItemSceneHasChanged) {
        // On removal from a scene this is null, and nothing is noted.
        if (auto *now = qobject_cast<EditorScene *>(scene()))
            now->noteLineLabel(this);
    }
    return QGraphicsObject::itemChange(change, value);
}

// The text width is known only after paint() has measured it; until then, and for short texts, the
// tag width plus 10 is used. For a tag width of 100, a text of 80 gives 110 and a text of 130
// gives 130.
QRectF LineLabelWidget::boundingRect() const
{
    const double width = m_textRect.width() > m_tagWidth ? m_textRect.width() : m_tagWidth + 10;
    return QRectF(-20, 7, width, 20);
}

BlockLoadData_t *LineLabelWidget::heldBlock() const
{
    // No pointer is kept: a record of another diagram may go with a cut, a delete or its
    // diagram, so the project is asked by number each time.
    ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr;
    const int number = m_record->parentBlockNo;
    // Negative numbers and NoBlock are not looked up; null then means that the label has no block
    // to show.
    return tree && number >= 0 && number != NoBlock ? tree->getBlock(number) : nullptr;
}

// The kind tells paint() how to draw the box: 0 bit, 1 word, 2 float, 3 long. It stays -1, meaning
// no box, without a block or outside the online and simulation states.
QString LineLabelWidget::valueText(int runState, int *kind) const
{
    *kind = -1;
    const BlockLoadData_t *block = heldBlock();
    if (!block)
        return QString();
    if (runState == RunState::Online) {
        const QVariant value = block->onlineValue;
        switch (int(value.userType())) {
        case QVariant::Bool:
            *kind = 0;
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QVariant::Double:
        case QMetaType::Float:
            *kind = 2;
            // Six significant digits keep the text short: 3.14159265 is shown as 3.14159, and
            // 1234567 as 1.23457e+06.
            return QString::number(value.toDouble(), 'g', 6);
        case QVariant::LongLong:
        case QVariant::ULongLong:
            *kind = 3;
            return QString::number(value.toLongLong());
        // Other types are shown as whole numbers. A value not set yet also lands here and is shown
        // as 0.
        default:
            *kind = 1;
            return QString::number(value.toLongLong());
        }
    }
    // A negative output type counts as 0 and is drawn as a bit.
    if (runState == RunState::Simulation) {
        // The value's kind is that of the block's output: bit, word, float or long.
        *kind = qMax(0, block->outputType);
        return simulatedBlockValue(block->blockNo());
    }
    return QString();
}

void LineLabelWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setFont(m_font);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const BlockLoadData_t *block = heldBlock();
    // Red shows that no block has the label's number; the selection colour below hides this while
    // the label is selected.
    QColor fill = block ? QColor(QStringLiteral("#CCFF33")) : QColor(Qt::red);
    if (isSelected())
        fill = QColor(255, 153, 51);
    painter->setBrush(fill);
    painter->drawPolygon(m_outline, Qt::OddEvenFill);
    painter->drawEllipse(QPointF(m_tagWidth - 20, 20), 2, 2);

    const QString text = QLatin1Char('>') + (block ? block->lineDescription : (m_port ? m_port->name() : QString()));
    // Allows 10 units for each character and 5 characters to spare: ">AB" has 3, which makes 8 and
    // a rectangle 80 wide. The width really used comes back in the last argument of drawText().
    m_textLength = text.size() + 5;
    QRectF used;
    painter->drawText(QRectF(-20, 0, 10 * m_textLength, 13), 0, text, &used);
    m_textRect = used;
    // boundingRect() depends on the width measured here, so the scene is told when it changes and
    // one more paint is asked for. Storing the width first stops this from repeating while the
    // text stays the same.
    if (m_textRect.width() != m_lastTextRect.width()) {
        m_lastTextRect = m_textRect;
        prepareGeometryChange();
        update();
    }

    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(boundingRect());
    }

    const int state = m_scene ? m_scene->runState() : RunState::Editing;
    int kind = -1;
    const QString value = valueText(state, &kind);
    if (kind < 0)
        return;
    const QRectF bounds = boundingRect();
    // The box sits at the right end, slightly above the tag: bounds of (-20, 7, 110, 20) put it at
    // (70, 2).
    const QRect box(int(bounds.x() + bounds.width() - 20), int(bounds.y() - 5), 25, 15);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient gradient(QPointF(0, 0), QPointF(25, 25));
    gradient.setColorAt(0, QColor(QStringLiteral("#F1ECFF")));
    gradient.setColorAt(1, Qt::white);
    painter->setBrush(gradient);
    const int n = value.size();
    // Each kind widens the box with the length n of the text. A word of 5 digits gets 25 + 20 = 45
    // units; a float of 6 characters starts 10 further left and gets 65. Kind 4 is drawn like a
    // word, but only in simulation; a kind not listed draws nothing.
    if (kind == 0) {
        painter->drawRect(box);
        painter->drawText(QPointF(box.x() + 5, box.y() + 10), value);
    } else if (kind == 1 || (kind == 4 && state == RunState::Simulation)) {
        painter->drawRect(box.adjusted(0, 0, 4 * n, 0));
        painter->drawText(box.adjusted(5, 0, 20, 0), Qt::AlignLeft, value);
    } else if (kind == 2) {
        painter->drawRect(box.adjusted(-10, 0, 5 * n, 0));
        painter->drawText(box.adjusted(-5, 0, 30, 0), Qt::AlignLeft, value);
    } else if (kind == 3) {
        painter->drawRect(box.adjusted(-10, 0, 5 * n, 0));
        painter->drawText(box.adjusted(-5, 0, 20, 0), Qt::AlignLeft, value);
    }
}
