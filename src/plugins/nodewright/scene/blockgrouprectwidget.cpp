/*
 * Draws a titled, coloured frame on a diagram and lets the user move, resize, restyle and delete
 * it. Both constructors end in setUp(), which runs the dialog before the constructor returns
 * unless the group is already accepted. The record keeps the values that outlive the item, while
 * m_rect and m_color drive the drawing, so a change of size or colour has to reach both. The
 * dialog is built on first use, so code that touches m_form either checks it or calls dialog()
 * first. Hovering decides whether the next left press resizes or moves the frame.
 */
#include "scene/blockgrouprectwidget.h"

#include "scene/dialogstylesheet.h"
#include "scene/editorscene.h"
#include "scene/itemdecorations.h"
#include "ui_blockgroupdialog.h"

#include "model/blockgrouprectloaddata.h"
#include "userprompt/userprompt.h"

#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QRegExpValidator>

// The record stays the caller's: m_ownsRecord keeps its default of false, so the destructor leaves
// it alone until adoptRecord() is called. The stored position goes into m_rect only; nothing here
// calls setPos().
BlockGroupRectWidget::BlockGroupRectWidget(BlockGroupRectLoadData_t *record, EditorScene *scene, bool accepted)
    : m_scene(scene)
    , m_rect(record->itemPosX, record->itemPosY, record->width, record->height)
    , m_color(record->color)
    , m_record(record)
    , m_accepted(accepted)
{
    setUp();
}

BlockGroupRectWidget::BlockGroupRectWidget(const QRect &rect, EditorScene *scene, bool accepted)
    : m_scene(scene)
    , m_rect(rect)
    , m_color(Qt::red)
    , m_record(new BlockGroupRectLoadData_t)
    , m_ownsRecord(true)
    , m_accepted(accepted)
{
    // The record must carry the size before setUp(), because that may run the dialog. The position
    // is written later, by storePosition().
    m_record->width = rect.width();
    m_record->height = rect.height();
    m_record->selectable = true;
    m_record->viewType = false;
    setUp();
}

BlockGroupRectWidget::~BlockGroupRectWidget()
{
    // The dialog has no parent widget, so nothing else would delete it. Deleting null is harmless
    // when it was never opened.
    delete m_dialog;
    if (m_ownsRecord)
        delete m_record;
}

BlockGroupRectLoadData_t *BlockGroupRectWidget::takeRecord()
{
    // After this the destructor no longer deletes the record, but the item goes on reading and
    // writing it, so the new owner must keep it alive as long as the item.
    m_ownsRecord = false;
    return m_record;
}

void BlockGroupRectWidget::setUp()
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsScenePositionChanges | ItemSendsGeometryChanges);
    setZValue(-2000);
    m_titleFont = QFont(QStringLiteral("Arial"));
    m_titleFont.setBold(true);
    m_titleFont.setPixelSize(15);
    m_chosenColor = m_color;
    // The scene may be null here; the delete mark then emits a signal that this connection does
    // not carry anywhere.
    if (m_scene)
        connect(this, &BlockGroupRectWidget::deleteMe, m_scene, &EditorScene::deleteMe);
    setAcceptHoverEvents(true);
    // A loaded or pasted group opens without its dialog; a new one asks at once.
    if (!m_accepted)
        UserPrompt::exec(*dialog());
}

BDialog *BlockGroupRectWidget::dialog()
{
    if (!m_dialog)
        makeDialog();
    return m_dialog;
}

void BlockGroupRectWidget::makeDialog()
{
    m_dialog = new BDialog;
    m_form = std::make_unique<Ui::BlockGroupDialog>();
    m_form->setupUi(m_dialog);
    m_dialog->setStyleSheet(QLatin1String(DialogStyleSheet) + QLatin1String(ToolButtonStyleRules));
    m_dialog->setModal(true);
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &BlockGroupRectWidget::on_buttonBox_accepted);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &BlockGroupRectWidget::on_buttonBox_rejected);
    connect(m_form->chooseColor, &QPushButton::clicked, this, &BlockGroupRectWidget::on_chooseColor_clicked);
    // The pattern admits no sign but does admit an empty field, which toInt() reads as 0 and
    // on_buttonBox_accepted() raises to 50.
    const QRegExp digits(QStringLiteral("^[0-9]*$"));
    m_form->widthLineEdit->setValidator(new QRegExpValidator(digits, m_dialog));
    m_form->heightLineEdit->setValidator(new QRegExpValidator(digits, m_dialog));
    fillDialog();
}

QString BlockGroupRectWidget::title() const
{
    return m_record->headerText;
}

int BlockGroupRectWidget::width() const
{
    return m_record->width;
}

int BlockGroupRectWidget::height() const
{
    return m_record->height;
}

bool BlockGroupRectWidget::viewType() const
{
    return m_record->viewType;
}

void BlockGroupRectWidget::showColour(const QColor &colour)
{
    // Before the dialog is first made there is no label to colour; fillDialog() shows the current
    // colour once it exists.
    if (!m_form)
        return;
    m_form->bcolorLabel->setText(colour.name());
    m_form->bcolorLabel->setPalette(QPalette(colour));
    m_form->bcolorLabel->setAutoFillBackground(true);
}

void BlockGroupRectWidget::setColor(const QColor &colour)
{
    m_color = colour;
    m_record->color = colour.name();
    showColour(colour);
}

void BlockGroupRectWidget::setTitle(const QString &title)
{
    m_record->headerText = title;
    if (m_form)
        m_form->headerLineEdit->setText(title);
}

void BlockGroupRectWidget::applySelectable(bool selectable)
{
    // Only moving and selecting are switched off. ItemSendsGeometryChanges stays set in both
    // cases, so a setPos() from code still reaches itemChange() and the record.
    if (selectable)
        setFlags(flags() | ItemIsMovable | ItemIsSelectable | ItemSendsScenePositionChanges);
    else
        setFlags(flags() & ~(ItemIsMovable | ItemIsSelectable));
}

void BlockGroupRectWidget::setSelectable(bool selectable)
{
    m_record->selectable = selectable;
    applySelectable(selectable);
    if (m_form)
        m_form->selectableCheck->setChecked(selectable);
}

void BlockGroupRectWidget::setViewType(bool outlineOnly)
{
    m_record->viewType = outlineOnly;
    if (!m_form)
        return;
    m_form->viewType1->setChecked(outlineOnly);
    m_form->viewType2->setChecked(!outlineOnly);
}

void BlockGroupRectWidget::storePosition()
{
    // The conversion truncates toward zero: 12.9 is stored as 12 and -0.5 as 0.
    m_record->itemPosX = qint32(pos().x());
    m_record->itemPosY = qint32(pos().y());
}

void BlockGroupRectWidget::fillDialog()
{
    if (!m_form)
        return;
    // Width and height come from m_rect, the size being drawn, and the other fields from the
    // record. Running this before each reopening drops text left over from a cancelled edit.
    showColour(m_color);
    m_form->viewType1->setChecked(m_record->viewType);
    m_form->viewType2->setChecked(!m_record->viewType);
    m_form->headerLineEdit->setText(m_record->headerText);
    m_form->selectableCheck->setChecked(m_record->selectable);
    m_form->heightLineEdit->setText(QString::number(m_rect.height()));
    m_form->widthLineEdit->setText(QString::number(m_rect.width()));
}

void BlockGroupRectWidget::on_buttonBox_accepted()
{
    // The slot is public, so it may run before the dialog exists; this call guarantees m_form for
    // the lines below.
    dialog();
    m_color = m_chosenColor;
    const int enteredWidth = m_form->widthLineEdit->text().toInt();
    const int enteredHeight = m_form->heightLineEdit->text().toInt();
    // Must come before m_rect changes, because boundingRect() is computed from it and the scene's
    // index would otherwise go stale.
    prepareGeometryChange();
    // The smallest size accepted here is 50: an entry of 49, an empty field or a number too large
    // for int (read as 0) all give 50. The resize drag has its own minimum, 100 by 100.
    m_rect.setWidth(enteredWidth > 49 ? enteredWidth : 50);
    m_rect.setHeight(enteredHeight > 49 ? enteredHeight : 50);
    m_record->viewType = m_form->viewType1->isChecked();
    m_record->headerText = m_form->headerLineEdit->text();
    m_record->width = m_rect.width();
    m_record->height = m_rect.height();
    m_record->color = m_color.name();
    m_record->selectable = m_form->selectableCheck->isChecked();
    applySelectable(m_record->selectable);
    m_accepted = true;
    if (m_scene)
        emit m_scene->modified();
    m_resizing = false;
    storePosition();
    update();
}

void BlockGroupRectWidget::on_buttonBox_rejected()
{
    // A group accepted earlier survives a cancelled edit. For a new one the deletion is deferred,
    // since the dialog may be running inside the constructor and an immediate delete would destroy
    // an object still being built.
    if (!m_accepted)
        deleteLater();
}

void BlockGroupRectWidget::on_chooseColor_clicked()
{
    // An invalid colour means that the chooser was cancelled. A valid one waits in m_chosenColor
    // and reaches m_color and the record only when the dialog is accepted.
    const QColor picked = UserPrompt::getColor(m_color);
    if (!picked.isValid())
        return;
    m_chosenColor = picked;
    showColour(picked);
}

void BlockGroupRectWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    dialog();
    fillDialog();
    UserPrompt::exec(*m_dialog);
}

void BlockGroupRectWidget::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (m_scene && m_scene->backgroundMenu())
        m_scene->backgroundMenu()->popup(event->screenPos());
    event->accept();
}

QRectF BlockGroupRectWidget::boundingRect() const
{
    // Local coordinates start at 0,0; the x and y of m_rect play no part, as the item's place is
    // its pos().
    return QRectF(0, 0, m_rect.width(), m_rect.height());
}

void BlockGroupRectWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF b = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(QPen(m_color, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (m_record->viewType) {
        painter->setBrush(Qt::NoBrush);
    } else {
        painter->setBrush(QBrush(m_color, Qt::SolidPattern));
        painter->setOpacity(0.3);
    }
    // The frame starts 20 below the top so that the title tab rises above it: a group 200 high
    // gets a frame from 20 to 200.
    painter->drawRect(QRect(int(b.x()), int(b.y() + 20), int(b.width()), int(b.height() - 20)));
    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(b);
    }
    painter->setOpacity(0.8);
    painter->setBrush(QBrush(m_color, Qt::SolidPattern));
    // The tab uses the title width measured by the previous paint, as drawText() fills m_titleRect
    // only further down. A title 80 wide gives a tab 100 wide, capped at the group's width.
    painter->drawRoundedRect(QRectF(b.x() + 10, b.y(), qMin(qreal(m_rect.width()), m_titleRect.width() + 20), 25), 10, 10,
                             Qt::AbsoluteSize);
    painter->setPen(Qt::black);
    painter->setFont(m_titleFont);
    const QString &title = m_record->headerText;
    painter->drawText(QRectF(b.x() + 20, b.y() + 2, qMin(m_rect.width(), 20 * title.size()), 30), 0, title,
                      &m_titleRect);
    // A changed title width asks for one more paint, so the tab catches up with the text. Without
    // the comparison each paint would schedule another.
    if (m_titleRect.width() != m_lastTitleRect.width()) {
        m_lastTitleRect = m_titleRect;
        update();
    }
    if (m_hovered && m_record->selectable)
        ItemDecorations::paintHoverMarks(painter, b);
}

void BlockGroupRectWidget::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_hovered = true;
    hoverMoveEvent(event);
    update();
}

void BlockGroupRectWidget::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    m_resizeCursor = ItemDecorations::setResizeCursor(
        this, ItemDecorations::gripSquare(boundingRect()).contains(event->pos()), m_resizeCursor);
}

void BlockGroupRectWidget::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_resizeCursor = ItemDecorations::setResizeCursor(this, false, m_resizeCursor);
    m_hovered = false;
    update();
}

void BlockGroupRectWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // m_resizeCursor is true while the pointer is over the grip. Returning without the base
    // handler keeps the drag from also moving the item.
    if (event->button() == Qt::LeftButton && m_resizeCursor) {
        m_resizing = true;
        m_lastScenePos = event->scenePos();
        return;
    }
    if (ItemDecorations::deleteSquare(boundingRect()).contains(event->pos())) {
        emit deleteMe(this);
        event->accept();
        return;
    }
    QGraphicsObject::mousePressEvent(event);
}

void BlockGroupRectWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    QRectF next = boundingRect();
    // The top left corner stays put and the bottom right one follows the pointer.
    next.setBottomRight(next.bottomRight() + (event->scenePos() - m_lastScenePos));
    // A step below the minimum is dropped without updating m_lastScenePos, so the edge waits for
    // the pointer. At width 120, moving 30 left would give 90 and is ignored; coming back 20
    // leaves a net 10 and gives 110.
    if (next.width() < m_minimumSize.width() || next.height() < m_minimumSize.height())
        return;
    const QSizeF size = next.size().expandedTo(m_minimumSize);
    prepareGeometryChange();
    m_rect.setSize(QSize(qRound(size.width()), qRound(size.height())));
    m_record->width = m_rect.width();
    m_record->height = m_rect.height();
    if (m_scene)
        emit m_scene->modified();
    update();
    m_lastScenePos = event->scenePos();
}

void BlockGroupRectWidget::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The press that began the resize skipped the base handler, so its release does too.
    if (m_resizing) {
        m_resizing = false;
        return;
    }
    QGraphicsObject::mouseReleaseEvent(event);
}

QVariant BlockGroupRectWidget::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Runs only inside a scene, so a position set before the item is added is not stored here. The
    // setPos() below re-enters this method with the clamped point.
    if (change == ItemPositionHasChanged && scene()) {
        const QPointF p = value.toPointF();
        const QPointF clamped = ItemDecorations::clampedToScene(scene(), p);
        if (clamped != p) {
            setPos(clamped);
            storePosition();
            return clamped;
        }
        storePosition();
    }
    return QGraphicsObject::itemChange(change, value);
}
