/*
 * Shows a text note on a scene, with optional SVG paper, a resize grip, a delete mark and a
 * context menu. The text lives in one QTextDocument, which paint draws directly and a QTextEdit
 * shares while the note is edited in place. Size, position, colour, font and paper are written to
 * the note's record as they change; typed text reaches it in endEditing or when text() is called.
 * The note's own menu actions, resizing and edits that changed the text emit the scene's modified
 * signal, while plain setters such as setText do not.
 */
#include "scene/textitem.h"

#include "scene/editorscene.h"
#include "scene/itemdecorations.h"

#include "model/textitemloaddata.h"
#include "userprompt/userprompt.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidgetAction>

namespace {
// Space kept free on each side of the text: a 200 by 200 note leaves 160 by 160 for it, both
// painted and in the editor.
constexpr qreal TextMargin = 20;
} // namespace

// Working state that is not saved; whatever has to last goes into the record.
struct TextItem::Private
{
    // A guarded pointer, because the note may outlive its scene; users test it before each access.
    QPointer<EditorScene> scene;
    QTextDocument document;
    QSizeF minimumSize{100, 40};
    // True while the pointer is over the grip. mousePressEvent takes it as the sign to resize
    // instead of move.
    bool resizeCursor = false;
    // The mouse position of the last resize step that was accepted.
    QPointF lastScenePos;
    bool resizing = false;
    // Besides the hover marks this guards editing: a press while the pointer is over the note does
    // not end it.
    bool hovered = false;
    bool editing = false;
    // Both pointers clear themselves, since deleting the proxy also deletes the editor embedded in
    // it.
    QPointer<QTextEdit> editor;
    QPointer<QGraphicsProxyWidget> proxy;
    QSvgRenderer *renderer = nullptr;
    QSlider *sizeSlider = nullptr;
    // The two actions stay null until the menu is first built, so code that sets their check marks
    // has to test them.
    QAction *boldAction = nullptr;
    QAction *paperAction = nullptr;
};

TextItem::TextItem(TextItemLoadData_t *record, EditorScene *scene)
    : m_record(record)
    , d(std::make_unique<Private>())
{
    d->scene = scene;
    setUp();
}

TextItem::TextItem(EditorScene *scene)
    : m_record(new TextItemLoadData_t)
    , m_ownsRecord(true)
    , d(std::make_unique<Private>())
{
    d->scene = scene;
    // The defaults go into the record before setUp, which builds the document, the font and the
    // rectangle from it.
    m_record->itemText = tr("Double click and type your note here..");
    m_record->textColor = QColor(Qt::black).name();
    m_record->svgElement = QStringLiteral("green-notes");
    m_record->textSize = QApplication::font().pointSize();
    m_record->isBold = false;
    m_record->drawPaper = true;
    m_record->width = 200;
    m_record->height = 200;
    setUp();
}

TextItem::~TextItem()
{
    // The scene shows and hides its notes by list.
    if (d->scene)
        d->scene->notes().removeAll(this);
    // A note can be deleted in the middle of an edit, with its application-wide filter still
    // installed.
    if (d->editing)
        qApp->removeEventFilter(this);
    // The editor inside the proxy shows the note's document, so it has to go while that document
    // exists; d is released only after this body.
    delete d->proxy;
    // The menu was created without a parent, so nothing else deletes it.
    delete m_menu;
    if (m_ownsRecord)
        delete m_record;
}

TextItemLoadData_t *TextItem::takeRecord()
{
    // The note goes on reading and writing the record after this, so the new owner must keep it
    // alive as long as the note.
    m_ownsRecord = false;
    return m_record;
}

void TextItem::setUp()
{
    ItemDecorations::initArt();
    // As QObject parent the scene deletes the note with itself.
    setParent(d->scene);
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Arial"));
    font.setStyleHint(QFont::Decorative, QFont::PreferDefault);
    // A record with size 0 or less keeps the application's font size, as QFont accepts only sizes
    // above 0.
    if (m_record->textSize > 0)
        font.setPointSize(m_record->textSize);
    font.setBold(m_record->isBold);
    d->document.setDefaultFont(font);
    setRect(-100, -100, m_record->width, m_record->height);
    d->document.setPlainText(m_record->itemText);
    // Brings the colour into one spelling: "red" becomes "#ff0000", and a name QColor cannot read
    // becomes "#000000".
    m_record->textColor = QColor(m_record->textColor).name();
    setAcceptHoverEvents(true);
    // The application-wide filter that ends in-place editing is installed only
    // while editing, so notes cost nothing to the rest of the program.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsScenePositionChanges);
    // Connected after the text is loaded, so filling the document does not count as a change of
    // the note.
    connect(&d->document, &QTextDocument::contentsChanged, this, &TextItem::noteTextChanged);
    if (d->scene)
        connect(this, &TextItem::deleteMe, d->scene, &EditorScene::deleteMe);
}

QMenu *TextItem::menu() const
{
    // Built on the first request and then kept, so a note whose menu is never opened does not pay
    // for one.
    if (!m_menu)
        buildMenus();
    return m_menu;
}

void TextItem::buildMenus() const
{
    // The method is const because menu() is, but the connections need a receiver that can be
    // changed.
    auto *self = const_cast<TextItem *>(this);
    m_menu = new QMenu;
    d->boldAction = m_menu->addAction(tr("Bold"));
    d->boldAction->setCheckable(true);
    d->boldAction->setChecked(m_record->isBold);
    // triggered comes only from the user's choice, not from setChecked, so the setters can move
    // the check mark without calling the slot again.
    connect(d->boldAction, &QAction::triggered, self, &TextItem::on_boldActionTriggered);
    d->paperAction = m_menu->addAction(tr("Draw Paper"));
    d->paperAction->setCheckable(true);
    d->paperAction->setChecked(paperShown());
    connect(d->paperAction, &QAction::triggered, self, &TextItem::on_actionDrawPaperTriggered);

    QMenu *sizeMenu = m_menu->addMenu(QIcon(QStringLiteral(":/images/font-size.png")), tr("Font Size"));
    d->sizeSlider = new QSlider(Qt::Horizontal);
    d->sizeSlider->setRange(8, 40);
    // Set before the connection below, so building the menu does not change the note's font size.
    d->sizeSlider->setValue(12);
    auto *sliderAction = new QWidgetAction(sizeMenu);
    // The action takes ownership of the slider, which therefore goes with the menu.
    sliderAction->setDefaultWidget(d->sizeSlider);
    sizeMenu->addAction(sliderAction);
    connect(d->sizeSlider, &QSlider::valueChanged, self, &TextItem::on_actionFontSize);

    const QIcon colours(QStringLiteral(":/images/colors.png"));
    QMenu *textMenu = m_menu->addMenu(colours, tr("Text Color"));
    const auto add = [self](QMenu *menu, const char *icon, const QString &text, void (TextItem::*slot)()) {
        QAction *action = menu->addAction(QIcon(QLatin1String(icon)), text);
        connect(action, &QAction::triggered, self, slot);
    };
    add(textMenu, ":/images/kirmizi.png", tr("Red"), &TextItem::on_actionSetColorRed);
    add(textMenu, ":/images/blue.png", tr("Blue"), &TextItem::on_actionSetColorBlue);
    add(textMenu, ":/images/green.png", tr("Green"), &TextItem::on_actionSetColorGreen);
    add(textMenu, ":/images/black.png", tr("Black"), &TextItem::on_actionSetColorBlack);
    add(textMenu, ":/images/white.png", tr("White"), &TextItem::on_actionSetColorWhite);

    QMenu *paperMenu = m_menu->addMenu(colours, tr("Bg Color"));
    add(paperMenu, ":/images/sari.png", tr("Yellow"), &TextItem::on_actionSetBgColorYellow);
    add(paperMenu, ":/images/turuncu.png", tr("Orange"), &TextItem::on_actionSetBgColorOrange);
    add(paperMenu, ":/images/kirmizi.png", tr("Red"), &TextItem::on_actionSetBgColorRed);
    add(paperMenu, ":/images/pembe.png", tr("Pink"), &TextItem::on_actionSetBgColorPink);
    add(paperMenu, ":/images/blue.png", tr("Blue"), &TextItem::on_actionSetBgColorBlue);
    add(paperMenu, ":/images/green.png", tr("Green"), &TextItem::on_actionSetBgColorGreen);
    add(paperMenu, ":/images/white.png", tr("White"), &TextItem::on_actionSetBgColorWhite);
    add(paperMenu, ":/images/black.png", tr("Black"), &TextItem::on_actionSetBgColorBlack);

    // The scene's actions are only listed here, not owned, so they survive this menu. They are
    // read once: an action added to the scene's menu later does not appear.
    if (d->scene && d->scene->itemMenu())
        m_menu->addActions(d->scene->itemMenu()->actions());

    // Built and connected, but in no menu.
    auto *larger = new QAction(QIcon(QStringLiteral(":/images/font-size-more.png")), tr("Larger"), m_menu);
    connect(larger, &QAction::triggered, self, &TextItem::on_actionIncreaseSize);
    auto *smaller = new QAction(QIcon(QStringLiteral(":/images/font-size-less.png")), tr("Smaller"), m_menu);
    connect(smaller, &QAction::triggered, self, &TextItem::on_actionDecreaseSize);
}

QFont TextItem::font() const
{
    return d->document.defaultFont();
}

QString TextItem::text() const
{
    // Reading also brings the record up to date, which matters during an edit, when typed text is
    // so far only in the document.
    m_record->itemText = d->document.toPlainText();
    return m_record->itemText;
}

QColor TextItem::textColor() const
{
    return QColor(m_record->textColor);
}

void TextItem::setFont(const QFont &font)
{
    // A font sized in pixels reports a point size of -1; the record then keeps its former size.
    d->document.setDefaultFont(font);
    // What the diagram file keeps of a font: its size and weight.
    if (font.pointSize() > 0)
        m_record->textSize = font.pointSize();
    m_record->isBold = font.bold();
    if (d->boldAction)
        d->boldAction->setChecked(font.bold());
    update();
}

void TextItem::setTextColor(const QColor &colour)
{
    m_record->textColor = colour.name();
    update();
}

void TextItem::setText(const QString &text)
{
    d->document.setPlainText(text);
    // Kept equal to the document, as endEditing compares the two to find out whether the user
    // changed anything.
    m_record->itemText = text;
    update();
}

void TextItem::setSvgElement(const QString &element)
{
    m_record->svgElement = element;
}

void TextItem::setSvgRenderer(QSvgRenderer *renderer)
{
    // The renderer is borrowed: the note does not delete it, and paint uses the plain pointer, so
    // it must stay alive while it is set here.
    d->renderer = renderer;
}

void TextItem::setDrawPaper(bool draw)
{
    m_record->drawPaper = draw;
}

bool TextItem::paperShown() const
{
    // A note whose file chose no paper shows none until the user draws one.
    return m_record->drawPaper && !m_record->svgElement.isEmpty();
}

void TextItem::storePosition()
{
    // The conversion cuts off the fraction towards zero: 12.9 is stored as 12 and -12.9 as -12.
    m_record->itemPosX = qint32(pos().x());
    m_record->itemPosY = qint32(pos().y());
}

bool TextItem::isEditing() const
{
    return d->editing;
}

QRectF TextItem::textRect() const
{
    return rect().adjusted(TextMargin, TextMargin, -TextMargin, -TextMargin);
}

QRectF TextItem::gripRect() const
{
    return ItemDecorations::gripSquare(rect());
}

QRectF TextItem::deleteRect() const
{
    return ItemDecorations::deleteSquare(rect());
}

void TextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    // Without a valid renderer or a known element just the text is drawn. The base class's paint
    // is not called, so there is no outline or selection frame either.
    if (d->renderer && d->renderer->isValid() && paperShown() && d->renderer->elementExists(m_record->svgElement))
        d->renderer->render(painter, m_record->svgElement, r);
    // During an edit the embedded editor shows the text; drawing it here as well would double it.
    if (!d->editing) {
        const QRectF t = textRect();
        // Set at each paint, so the lines wrap anew after the note was resized.
        d->document.setTextWidth(t.width());
        painter->save();
        const QColor colour(m_record->textColor);
        painter->setPen(colour);
        painter->setBrush(colour);
        // The layout draws from the origin, so the painter is moved to the text's corner; restore
        // takes that back before the hover marks are drawn.
        painter->translate(t.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout takes the text colour from this palette rather than from the painter's pen.
        context.palette.setColor(QPalette::Text, colour);
        d->document.documentLayout()->draw(painter, context);
        painter->restore();
    }
    if (d->hovered)
        ItemDecorations::paintHoverMarks(painter, r);
}

void TextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // With two or more items selected the scene's common menu opens instead of the note's own, so
    // an action is offered for the whole selection.
    QMenu *menu = scene() && scene()->selectedItems().size() >= 2 && d->scene ? d->scene->itemMenu() : this->menu();
    if (menu)
        menu->popup(event->screenPos());
    event->accept();
}

void TextItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    d->hovered = true;
    // The pointer can enter right on the grip, so the cursor is settled at once and not only at
    // the next move.
    hoverMoveEvent(event);
    update();
}

void TextItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    d->resizeCursor = ItemDecorations::setResizeCursor(this, gripRect().contains(event->pos()), d->resizeCursor);
}

void TextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    d->resizeCursor = ItemDecorations::setResizeCursor(this, false, d->resizeCursor);
    d->hovered = false;
    update();
}

void TextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The press is kept from the base class, which would otherwise begin to move the note while it
    // is being resized.
    if (event->button() == Qt::LeftButton && d->resizeCursor) {
        d->resizing = true;
        d->lastScenePos = event->scenePos();
        return;
    }
    if (deleteRect().contains(event->pos())) {
        QMessageBox box(QMessageBox::Question, tr("Delete Note Confirmation"),
                        tr("Are you sure you want to delete this note?"), QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        // The note does not delete itself; it asks the scene through the signal connected in
        // setUp.
        if (UserPrompt::exec(box) == QMessageBox::Yes)
            emit deleteMe(this);
        event->accept();
        return;
    }
    QGraphicsRectItem::mousePressEvent(event);
}

void TextItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!d->resizing) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // Only the bottom right corner follows the mouse. From a 200 by 200 note at (0, 0), a move of
    // (20, 10) gives 220 by 210; the rectangle then starts at (-110, -105) and the position
    // becomes (10, 5), so the top left corner stays at (-100, -100).
    QRectF next = rect().translated(pos());
    next.setBottomRight(next.bottomRight() + (event->scenePos() - d->lastScenePos));
    // lastScenePos is left as it was, so when the mouse comes back the corner is in step with it
    // again.
    if (next.width() < d->minimumSize.width() || next.height() < d->minimumSize.height())
        return;
    const QSizeF size = next.size().expandedTo(d->minimumSize);
    m_record->width = qint32(size.width());
    m_record->height = qint32(size.height());
    prepareGeometryChange();
    setRect(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    // itemChange may clamp this position to the scene, so storePosition reads the position that
    // resulted and not the one asked for.
    setPos(next.center());
    storePosition();
    update();
    emit noteRectChanged();
    if (d->scene)
        emit d->scene->modified();
    d->lastScenePos = event->scenePos();
}

void TextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class never saw the press that began the resizing, so it is not given the release.
    if (d->resizing) {
        d->resizing = false;
        return;
    }
    QGraphicsRectItem::mouseReleaseEvent(event);
}

void TextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    if (d->editing || !scene())
        return;
    auto *editor = new QTextEdit;
    // The record holds plain text, so pasted formatting would be lost at the end of the edit.
    editor->setAcceptRichText(false);
    editor->setDocument(&d->document);
    editor->selectAll();
    // The viewport is left unfilled so that the paper painted by the note shows behind the text.
    editor->viewport()->setAutoFillBackground(false);
    editor->viewport()->setAttribute(Qt::WA_NoSystemBackground);
    editor->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    editor->setFrameShape(QFrame::NoFrame);
    d->editor = editor;
    // The proxy owns the editor from here on; as a child item it moves with the note.
    d->proxy = scene()->addWidget(editor);
    d->proxy->setParentItem(this);
    const QRectF t = textRect();
    d->proxy->setPos(t.topLeft());
    d->proxy->resize(t.size());
    d->proxy->show();
    editor->setFocus(Qt::MouseFocusReason);
    if (d->scene)
        d->scene->setTextEditing(true);
    d->editing = true;
    qApp->installEventFilter(this);
}

void TextItem::endEditing()
{
    qApp->removeEventFilter(this);
    // The editor shares the note's document: detach it so deleting the editor
    // leaves the document alone.
    if (d->editor)
        d->editor->setDocument(new QTextDocument(d->editor));
    delete d->proxy;
    d->proxy = nullptr;
    d->editor = nullptr;
    if (d->scene)
        d->scene->setTextEditing(false);
    d->editing = false;
    // The record still holds the text from before the edit, unless text() was called meanwhile, so
    // comparing the two shows whether anything was typed.
    const QString edited = d->document.toPlainText();
    const bool changed = edited != m_record->itemText;
    m_record->itemText = edited;
    update();
    // Emitted after the record is updated, so a listener that saves at once gets the new text.
    if (changed && d->scene)
        emit d->scene->modified();
}

bool TextItem::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere in the program arrives here, on a widget or on a graphics scene; one
    // outside the note and its editor ends the edit.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::GraphicsSceneMousePress) {
        const bool own = watched == d->editor || (d->editor && watched == d->editor->viewport()) || watched == this;
        if (d->editing && !own && !d->hovered)
            endEditing();
    }
    // The press is passed on, so the click that ends the edit still acts on what it hit.
    return false;
}

QVariant TextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && scene()) {
        const QPointF p = value.toPointF();
        const QPointF clamped = ItemDecorations::clampedToScene(scene(), p);
        if (clamped != p) {
            // This calls itemChange again with the clamped position, which stops as soon as a
            // position equals its clamped value.
            setPos(clamped);
            storePosition();
            return clamped;
        }
        storePosition();
    }
    return QGraphicsRectItem::itemChange(change, value);
}

void TextItem::setPointSize(int size)
{
    // Each call marks the diagram as modified, so dragging the size slider does so at every step.
    QFont font = d->document.defaultFont();
    font.setPointSize(size);
    d->document.setDefaultFont(font);
    m_record->textSize = font.pointSize();
    update();
    if (d->scene)
        emit d->scene->modified();
}

void TextItem::on_actionIncreaseSize()
{
    setPointSize(d->document.defaultFont().pointSize() + 2);
}

void TextItem::on_actionDecreaseSize()
{
    // A font of 2 points would reach 0 here and is left as it is.
    const int size = d->document.defaultFont().pointSize() - 2;
    if (size > 0)
        setPointSize(size);
}

void TextItem::on_actionFontSize(int size)
{
    setPointSize(size);
}

void TextItem::setTextColorName(const QColor &colour)
{
    // The setter alone does not report a change; the menu's colours do.
    setTextColor(colour);
    if (d->scene)
        emit d->scene->modified();
}

void TextItem::on_actionSetColorRed() { setTextColorName(Qt::red); }
void TextItem::on_actionSetColorBlue() { setTextColorName(Qt::blue); }
void TextItem::on_actionSetColorGreen() { setTextColorName(Qt::green); }
void TextItem::on_actionSetColorBlack() { setTextColorName(Qt::black); }
void TextItem::on_actionSetColorWhite() { setTextColorName(Qt::white); }

void TextItem::on_boldActionTriggered(bool bold)
{
    // defaultFont returns a copy, so the new weight takes effect only when the font is set back.
    QFont font = d->document.defaultFont();
    font.setBold(bold);
    d->document.setDefaultFont(font);
    if (d->boldAction)
        d->boldAction->setChecked(bold);
    m_record->isBold = bold;
    update();
    if (d->scene)
        emit d->scene->modified();
}

void TextItem::on_actionDrawPaperTriggered(bool draw)
{
    // Paper drawn on a note without one is the scene's note paper.
    if (draw && m_record->svgElement.isEmpty())
        m_record->svgElement = d->scene ? d->scene->notesElementId() : QStringLiteral("yellow-notes");
    // Switching the paper off keeps the element's name, so switching it on again brings back the
    // same paper.
    m_record->drawPaper = draw;
    if (d->paperAction)
        d->paperAction->setChecked(draw);
    if (d->scene)
        emit d->scene->modified();
}

// drawPaper is left alone: a colour chosen while the paper is hidden shows only after the paper is
// switched on.
void TextItem::setPaper(const QString &element)
{
    // The new paper shows at the next repaint.
    m_record->svgElement = element;
    if (d->scene)
        emit d->scene->modified();
}

// Each name must be an element of the renderer's SVG; for one it lacks, paint draws the note
// without paper.
void TextItem::on_actionSetBgColorRed() { setPaper(QStringLiteral("red-notes")); }
void TextItem::on_actionSetBgColorBlue() { setPaper(QStringLiteral("blue-notes")); }
void TextItem::on_actionSetBgColorGreen() { setPaper(QStringLiteral("green-notes")); }
void TextItem::on_actionSetBgColorBlack() { setPaper(QStringLiteral("black-notes")); }
void TextItem::on_actionSetBgColorWhite() { setPaper(QStringLiteral("white-notes")); }
void TextItem::on_actionSetBgColorYellow() { setPaper(QStringLiteral("yellow-notes")); }
void TextItem::on_actionSetBgColorOrange() { setPaper(QStringLiteral("orange-notes")); }
void TextItem::on_actionSetBgColorPink() { setPaper(QStringLiteral("pink-notes")); }
