/*
 * Builds, labels and paints a ladder contact or coil whose state lives in its BlockLoadData_t
 * record: the kind, the number of the block it refers to and its list of sources. Both
 * constructors fill in the record before init() creates the ports and the geometry. The referenced
 * block is kept as a number and looked up in the project tree by reference() at each use. paint()
 * draws the symbol, the reference text and, while online or simulating, a box with the text of
 * valueText(). A double click opens the dialog that changes the reference.
 */
#include "scene/contactcoilwidget.h"

#include "scene/editorscene.h"

#include "engine/fbdengine.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"
#include "pickers/contactcoildialog.h"
#include "userprompt/userprompt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {
constexpr int BasicCategory = 2;
constexpr int LogicIo = 0;

bool isInverted(int kind)
{
    return kind == ContactCoilWidget::InvertedContact || kind == ContactCoilWidget::InvertedCoil;
}
} // namespace

ContactCoilWidget::ContactCoilWidget(BlockLoadData_t *record, EditorScene *scene)
    : BaseItem(scene)
{
    // The record must be attached first, because kind() and the other getters read it through
    // loadData().
    setRecord(record);
    record->blockCategory = BasicCategory;
    record->outputType = LogicIo;
    m_blockName = tr("ContactCoil");
    record->setBlockType(FbdType);
    record->init();
    init();
}

ContactCoilWidget::ContactCoilWidget(int kind, EditorScene *scene)
    : BaseItem(scene)
{
    BlockLoadData_t *record = loadData();
    record->contactCoilType = kind;
    record->blockCategory = BasicCategory;
    record->outputType = LogicIo;
    m_blockName = tr("ContactCoil");
    record->setBlockType(FbdType);
    record->init();
    init();
    ProjectDataTree *tree = scene ? scene->projectTree() : nullptr;
    // isContact() reads the record, so contactCoilType has to be set by now. With no scene, tree
    // or matching label the number becomes -1, which reference() treats as no reference.
    const QString wanted = isContact() ? QStringLiteral("DI0") : QStringLiteral("DQ0");
    const BlockLoadData_t *first = tree ? tree->getBlock(LINE_LABEL, wanted, Qt::MatchContains) : nullptr;
    record->ccBlockNumber = first ? first->blockNo() : -1;
}

BlockLoadData_t *ContactCoilWidget::reference() const
{
    ProjectDataTree *tree = m_editorScene ? m_editorScene->projectTree() : nullptr;
    const int number = loadData()->ccBlockNumber;
    return tree && number >= 0 ? tree->getBlock(number) : nullptr;
}

void ContactCoilWidget::init()
{
    createPorts();
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setBold(true);
    m_font.setPixelSize(11);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsScenePositionChanges);
    m_body = QRect(5, 0, 40, 40);
    // With the body at (5, 0) and 40 x 40 in size this gives (-15, -5, 80, 65): room for the leads
    // at the sides, the value box above and text below.
    m_bounds = QRectF(m_body.left() - 20, m_body.top() - 5, m_body.width() + 40, m_body.height() + 25);
    m_textBounds = QRectF();
}

int ContactCoilWidget::kind() const
{
    return loadData()->contactCoilType;
}

bool ContactCoilWidget::isContact() const
{
    return kind() == Contact || kind() == InvertedContact;
}

void ContactCoilWidget::setSource(int value)
{
    // A source is listed once, however often links report it.
    if (!loadData()->ccInputs.contains(value))
        loadData()->ccInputs.append(value);
}

void ContactCoilWidget::removeSource(int value)
{
    loadData()->ccInputs.removeAll(value);
}

QString ContactCoilWidget::referenceText() const
{
    const BlockLoadData_t *referenced = reference();
    if (!referenced)
        return QStringLiteral(">");
    // A referenced block 7 with the description "Motor" gives "> Motor" and, on a second line, ">
    // B: 7".
    return QStringLiteral("> %1").arg(referenced->lineDescription)
           + QStringLiteral("\n> B: %1").arg(referenced->blockNo());
}

QString ContactCoilWidget::shownValue(const QString &engineValue, int kind)
{
    if (!isInverted(kind))
        return engineValue;
    // For inverted kinds "2.5" becomes "0" and "0" becomes "1". Text that is no number converts to
    // 0 and so also shows "1".
    return engineValue.toDouble() > 0 ? QStringLiteral("0") : QStringLiteral("1");
}

QString ContactCoilWidget::valueText(int runState) const
{
    // The online value is reduced to 1 or 0 by its sign alone; the kind plays no part here, unlike
    // in the simulation branch.
    if (runState == RunState::Online)
        return loadData()->onlineValue.toDouble() > 0 ? QStringLiteral("1") : QStringLiteral("0");
    if (runState == RunState::Simulation) {
        // The zeroed buffer reads as an empty string when there is no reference, so the engine is
        // not asked for a block number of -1 turned into 65535.
        char text[100] = {};
        if (loadData()->ccBlockNumber >= 0)
            fbd_get_blockvalue(quint16(loadData()->ccBlockNumber), text);
        return shownValue(QString::fromLatin1(text), kind());
    }
    return QString();
}

void ContactCoilWidget::chooseReference()
{
    ProjectDataTree *tree = m_editorScene ? m_editorScene->projectTree() : nullptr;
    ContactCoilDialog dialog(tree, kind());
    dialog.setWindowTitle(isContact() ? tr("Select Contacts") : tr("Select Coils"));
    // The dialog lives on the stack; the QPointer becomes null by itself when the dialog is
    // destroyed at the end of this method.
    m_dialog = &dialog;
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    const QString label = dialog.selectedIndex().data(Qt::DisplayRole).toString();
    // The dialog hands back only a label, so the block is found again by its exact text. A label
    // without a block clears the reference to -1.
    BlockLoadData_t *chosen = tree ? tree->getBlock(LINE_LABEL, label, Qt::MatchExactly) : nullptr;
    const int number = chosen ? chosen->blockNo() : -1;
    const bool changed = number != loadData()->ccBlockNumber;
    loadData()->ccBlockNumber = number;
    update();
    // A new reference is a change of the diagram.
    if (changed && m_editorScene)
        emit m_editorScene->modified();
}

void ContactCoilWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    chooseReference();
}

void ContactCoilWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRect body = m_body;
    // For the 40 x 40 body these are l = 15, r = 35, m = 20, t = 8 and b = 32, the corners of the
    // symbol inside the body.
    const int l = body.x() + 10;
    const int r = body.width() - 5;
    const int m = body.height() / 2;
    const double t = 0.2 * body.height();
    const double b = 0.8 * body.height();
    painter->setFont(m_font);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    painter->setBrush(QColor(isSelected() ? QStringLiteral("#007eba") : QStringLiteral("#029CE4")));
    painter->setPen(QPen(Qt::darkGray, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawRoundedRect(body, 25, 25, Qt::RelativeSize);

    painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(QPointF(l, m), QPointF(body.x() - 10, m));
    painter->drawEllipse(QPointF(body.x() - 10, m), 2, 2);
    if (isContact()) {
        painter->drawLine(QPointF(r, m), QPointF(body.width() + 15, m));
        painter->drawEllipse(QPointF(body.width() + 15, m), 2, 2);
        painter->drawLine(QPointF(l, t), QPointF(l, b));
        painter->drawLine(QPointF(r, t), QPointF(r, b));
    } else {
        // Qt counts arc angles in sixteenths of a degree. The ellipse shifted left shows only its
        // right side, reaching x = 35, and the one shifted right only its left side, reaching x =
        // 15; together they form the coil's "( )".
        painter->drawArc(QRectF(body).translated(-10, 0), 45 * 16, -90 * 16);
        painter->drawArc(QRectF(body).translated(10, 0), 135 * 16, 90 * 16);
    }
    if (isInverted(kind())) {
        painter->setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(QPointF(r, t), QPointF(l, b));
    }

    painter->setPen(QPen(Qt::black, 1));
    if (const BlockLoadData_t *referenced = reference()) {
        painter->drawText(QRectF(5, body.height(), 80, 13), Qt::AlignLeft, QStringLiteral("B: %1").arg(blockNo()));
        // The text rectangle gets 10 pixels a character plus five spare characters: a description
        // of 6 characters gives 11, so 110 pixels.
        m_textWidth = referenced->lineDescription.size() + 5;
        painter->drawText(QRectF(0, body.height() + 15, 10 * m_textWidth, 26), Qt::AlignLeft, referenceText(),
                          &m_textBounds);
    } else {
        m_textWidth = 5;
        painter->drawText(QRectF(0, body.height(), 50, 13), Qt::AlignLeft, referenceText(), &m_textBounds);
    }
    // The new bounds are stored before the repaint is asked for, so the next paint finds equal
    // widths and the repainting ends.
    if (m_textBounds.width() != m_lastTextBounds.width()) {
        m_lastTextBounds = m_textBounds;
        update();
    }

    const int state = m_editorScene ? m_editorScene->runState() : RunState::Editing;
    if (state == RunState::Online || state == RunState::Simulation) {
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QLinearGradient gradient(QPointF(25, 25), QPointF(0, 0));
        gradient.setColorAt(0, QColor(QStringLiteral("#F1ECFF")));
        gradient.setColorAt(1, Qt::white);
        painter->setBrush(gradient);
        // With this body the box starts at (25, -5) and is 25 x 15, overlapping the body's top
        // right corner.
        const QRectF box(body.x() + body.width() - 20, body.y() - 5, 25, 15);
        painter->drawRect(box);
        painter->drawText(QPointF(box.x() + 5, box.y() + 10), valueText(state));
        if (state == RunState::Online) {
            const int toggle = loadData()->onlineToggle;
            const QColor marker = toggle == 1 ? QColor(Qt::red) : toggle == 2 ? QColor(Qt::blue) : QColor(Qt::gray);
            painter->setPen(marker);
            painter->setBrush(marker);
            painter->drawRect(QRectF(box.topLeft(), QSizeF(4, 4)));
        }
    }

    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(boundingRect());
    }
}
