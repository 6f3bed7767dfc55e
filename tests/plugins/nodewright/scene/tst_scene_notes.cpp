/*
 * Tests notes from the outside: synthetic mouse events go to the scene, paint calls go to a
 * recording device, and the effect is read back from the note, its load data record and the
 * scene's signals. init() builds a fresh shell, document and scene before a test, and cleanup()
 * takes them down again in an order that keeps the scene usable until its items are gone. Mouse
 * positions are scene coordinates worked out from where addNote() put the note and from its
 * default 200 by 200 rectangle. Questions to the user are recorded and answered by script.
 */
#include "paintrecorder.h"
#include "scenefixture.h"

#include "model/textitemloaddata.h"
#include "scene/textitem.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QMessageBox>
#include <QSlider>
#include <QSvgRenderer>
#include <QTextEdit>
#include <QWidgetAction>

using namespace SceneInput;

namespace {
// Counts what passes through the note's application-wide filter.
class CountingNote : public TextItem
{
public:
    using TextItem::TextItem;
    // Other events may pass while the filter is installed, so the test compares this with zero and
    // not with an exact count.
    int filtered = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ++filtered;
        return TextItem::eventFilter(watched, event);
    }
};

// With no item grabbing the mouse, QGraphicsScene turns a move without buttons into hover events
// for the items under the position.
void hover(QGraphicsScene *scene, const QPointF &pos)
{
    mouse(scene, QEvent::GraphicsSceneMouseMove, pos, Qt::NoButton);
}

// Needs a press() first: the scene delivers such moves to the item that grabbed the mouse.
void drag(QGraphicsScene *scene, const QPointF &pos)
{
    mouse(scene, QEvent::GraphicsSceneMouseMove, pos, Qt::LeftButton);
}
} // namespace

// QTest runs init() and cleanup() around each test function and around each data row, so no row
// sees the notes of the one before.
class TestSceneNotes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newNote();
    void loadedNote_data();
    void loadedNote();
    void resize();
    void clampedDrag();
    void deleteIcon_data();
    void deleteIcon();
    void inPlaceEditing();
    void filterOnlyWhileEditing();
    void menuEntries();
    void paperShowsAtTheNextRepaint();
    void textColourPainted();
    void contextMenuWithTwoSelected();

private:
    TextItem *addNote(const QPointF &at);

    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    // Taken from m_shell->scene(), so it may be used only while m_shell lives; between cleanup()
    // and the next init() it must not be touched.
    EditorScene *m_scene = nullptr;
    // Null except in contextMenuWithTwoSelected(); the other tests run the scene without a view.
    std::unique_ptr<DiagramView> m_view;
};

void TestSceneNotes::init()
{
    // QSignalSpy can store an argument only if its type is known to the meta-object system;
    // deleteIcon() reads the item back from deleteMe.
    qRegisterMetaType<QGraphicsItem *>();
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    // deleteIcon() expects exactly one recorded prompt, so prompts from earlier tests and rows
    // have to go.
    UserPrompt::clearRecorded();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    // clampedDrag() relies on these edges. Without a fixed rectangle QGraphicsScene would grow its
    // own to fit the items.
    m_scene->setSceneRect(0, 0, 2000, 2000);
    m_scene->loadNotesSvg();
}

void TestSceneNotes::cleanup()
{
    // The view goes before the scene it shows, then the items while their document still exists,
    // then the document and last the shell the scene came from.
    m_view.reset();
    m_scene->clear();
    m_document.reset();
    m_shell.reset();
    // Keeps a scripted Yes from answering a question in a later test.
    UserPrompt::setScriptedAnswer(0);
    UserPrompt::stopRecording();
}

// Returns a note owned by the scene, which deletes it in clear(). The position is set after
// addItem(), so the note already belongs to the scene when it moves.
TextItem *TestSceneNotes::addNote(const QPointF &at)
{
    auto *note = new TextItem(m_scene);
    note->setSvgRenderer(m_scene->notesRenderer());
    m_scene->addItem(note);
    note->setPos(at);
    return note;
}

void TestSceneNotes::newNote()
{
    TextItem *note = addNote({500, 500});
    // Item coordinates with the origin in the middle: a note at (500, 500) covers (400, 400) to
    // (600, 600) in the scene.
    QCOMPARE(note->rect(), QRectF(-100, -100, 200, 200));
    QCOMPARE(note->type(), QGraphicsItem::UserType + 3);
    const TextItemLoadData_t *record = note->loadData();
    QCOMPARE(record->itemText, QStringLiteral("Double click and type your note here.."));
    QCOMPARE(record->textColor, QStringLiteral("#000000"));
    QCOMPARE(record->svgElement, QStringLiteral("green-notes"));
    // The size follows the application font and is read at run time, while the family below is
    // fixed.
    QCOMPARE(record->textSize, QApplication::font().pointSize());
    QVERIFY(record->drawPaper);
    QVERIFY(!record->isBold);
    QCOMPARE(record->itemPosX, 500);
    QCOMPARE(note->font().family(), QStringLiteral("Arial"));
    // A separate default: the scene names the yellow paper although a bare TextItem starts with
    // the green one.
    QCOMPARE(m_scene->notesElementId(), QStringLiteral("yellow-notes"));
    QVERIFY(m_scene->notesRenderer()->isValid());
    // A paper whose element is not in the drawing paints nothing, as paperShowsAtTheNextRepaint()
    // shows, so the eight names are checked here.
    for (const char *paper : {"yellow-notes", "green-notes", "red-notes", "blue-notes", "white-notes", "pink-notes",
                              "orange-notes", "black-notes"})
        QVERIFY2(m_scene->notesRenderer()->elementExists(QLatin1String(paper)), paper);
}

// The second column is what the record holds after loading: a readable colour is written back in
// lower case, an unreadable one becomes black.
void TestSceneNotes::loadedNote_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a colour name") << "#FF0000" << "#ff0000";
    QTest::newRow("no colour") << "not a colour" << "#000000";
}

void TestSceneNotes::loadedNote()
{
    QFETCH(QString, colour);
    QFETCH(QString, stored);
    TextItemLoadData_t record;
    record.itemText = QStringLiteral("Pump 3 is out of service");
    record.textColor = colour;
    record.svgElement = QStringLiteral("blue-notes");
    record.textSize = 15;
    record.isBold = true;
    record.drawPaper = true;
    record.width = 300;
    record.height = 120;
    {
        // The note works on the caller's record and not on a copy, which is why the corrected
        // colour can be read from the record below.
        TextItem note(&record, m_scene);
        // A loaded size is measured from the fixed corner (-100, -100), so 300 by 120 reaches
        // (200, 20) and the origin is no longer the middle. A resize centres the rectangle again.
        QCOMPARE(note.rect(), QRectF(-100, -100, 300, 120));
        QCOMPARE(note.text(), record.itemText);
        QCOMPARE(note.font().pointSize(), 15);
        QVERIFY(note.font().bold());
        QCOMPARE(record.textColor, stored);
        QCOMPARE(note.textColor(), QColor(stored));
    }
    // The record belongs to the diagram: it outlives the note.
    QCOMPARE(record.width, 300);
}

void TestSceneNotes::resize()
{
    TextItem *note = addNote({500, 500});
    QSignalSpy changed(note, &TextItem::noteRectChanged);
    QSignalSpy modified(m_scene, &EditorScene::modified);
    // 5 inside the bottom right corner at (600, 600), where the resize grip is.
    const QPointF grip(595, 595);
    hover(m_scene, grip);
    QCOMPARE(note->cursor().shape(), Qt::SizeFDiagCursor);
    press(m_scene, grip);
    drag(m_scene, grip + QPointF(50, 20));
    // Centred on the new position.
    QCOMPARE(note->rect(), QRectF(-125, -110, 250, 220));
    // The top left corner stays at (400, 400) in the scene, so the middle moves to 400 + 250 / 2 =
    // 525 and 400 + 220 / 2 = 510.
    QCOMPARE(note->pos(), QPointF(525, 510));
    QCOMPARE(note->loadData()->width, 250);
    QCOMPARE(note->loadData()->height, 220);
    QCOMPARE(note->loadData()->itemPosX, 525);
    QCOMPARE(changed.count(), 1);
    QVERIFY(modified.count() >= 1);
    // Narrower than 100: nothing changes and the drag resumes from the last
    // accepted position.
    drag(m_scene, grip + QPointF(-120, 20));
    QCOMPARE(note->rect().size(), QSizeF(250, 220));
    // The refused move asked for 250 - 170 = 80. Counted from the accepted offset 50, this one
    // adds 10 and gives 260; counted from the refused one it would have added 180.
    drag(m_scene, grip + QPointF(60, 20));
    QCOMPARE(note->rect().size(), QSizeF(260, 220));
    // Lower than 40.
    drag(m_scene, grip + QPointF(60, -170));
    // The height would have been 220 - 190 = 30.
    QCOMPARE(note->rect().size(), QSizeF(260, 220));
    release(m_scene, grip + QPointF(60, -170));
    // Four moves, two of them accepted: a refused size emits nothing.
    QCOMPARE(changed.count(), 2);
    // After the release a drag moves the note again.
    const QPointF before = note->pos();
    // Well away from the corner, so the press takes the note itself and not its grip.
    press(m_scene, QPointF(500, 500));
    drag(m_scene, QPointF(510, 500));
    release(m_scene, QPointF(510, 500));
    QCOMPARE(note->pos(), before + QPointF(10, 0));
    QCOMPARE(note->rect().size(), QSizeF(260, 220));
}

void TestSceneNotes::clampedDrag()
{
    TextItem *note = addNote({100, 100});
    // Each axis is held to the scene rectangle by itself: -50 becomes 0 and 2500 becomes 2000, in
    // the item and in the record.
    note->setPos(-50, 2500);
    QCOMPARE(note->pos(), QPointF(0, 2000));
    QCOMPARE(note->loadData()->itemPosX, 0);
    QCOMPARE(note->loadData()->itemPosY, 2000);
    // The record holds whole numbers and drops the fraction: 300.7 is stored as 300, not 301.
    note->setPos(300.7, 400.2);
    QCOMPARE(note->loadData()->itemPosX, 300);
    QCOMPARE(note->loadData()->itemPosY, 400);
}

void TestSceneNotes::deleteIcon_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("deletions");
    QTest::newRow("No keeps the note") << int(QMessageBox::No) << 0;
    QTest::newRow("Yes deletes it once") << int(QMessageBox::Yes) << 1;
}

void TestSceneNotes::deleteIcon()
{
    QFETCH(int, answer);
    QFETCH(int, deletions);
    TextItem *note = addNote({500, 500});
    QSignalSpy deleted(m_scene, &EditorScene::deleteMe);
    UserPrompt::setScriptedAnswer(answer);
    // Item position (95, -95), inside the 12 by 12 icon whose corner is at (88, -100).
    press(m_scene, QPointF(595, 405));
    release(m_scene, QPointF(595, 405));
    QCOMPARE(deleted.count(), deletions);
    // After No the spy is empty, and first() must not be called on an empty list.
    if (deletions)
        QCOMPARE(deleted.first().first().value<QGraphicsItem *>(), note);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Delete Note Confirmation"));
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Are you sure you want to delete this note?"));
    // Even after Yes the note is still there to be read: the scene announces the wish through
    // deleteMe, and nothing connected here acts on it.
    QCOMPARE(note->pos(), QPointF(500, 500));
}

void TestSceneNotes::inPlaceEditing()
{
    TextItem *note = addNote({500, 500});
    QSignalSpy modified(m_scene, &EditorScene::modified);
    mouse(m_scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(500, 500));
    QVERIFY(note->isEditing());
    QVERIFY(m_scene->isTextEditing());
    // The editor is a widget inside a proxy item, the note's first child. The test for an empty
    // list turns a missing editor into a failed check instead of a call to first() on nothing.
    auto *editor = qobject_cast<QTextEdit *>(note->childItems().isEmpty()
                                                 ? nullptr
                                                 : qgraphicsitem_cast<QGraphicsProxyWidget *>(note->childItems().first())->widget());
    QVERIFY(editor);
    // The old text is selected on opening, so typing replaces it.
    QVERIFY(editor->textCursor().hasSelection());
    editor->setPlainText(QStringLiteral("Check valve V2"));
    // A click in the editor keeps editing; so does a second double-click.
    QMouseEvent inEditor(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, where a QTextEdit receives its mouse events, and through the
    // application, so that it passes the note's filter.
    QCoreApplication::sendEvent(editor->viewport(), &inEditor);
    mouse(m_scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(500, 500));
    QVERIFY(note->isEditing());
    // The new text is still in the editor alone; the record changes when editing ends.
    QCOMPARE(note->loadData()->itemText, QStringLiteral("Double click and type your note here.."));
    // A click elsewhere ends editing and stores the text.
    press(m_scene, QPointF(1500, 1500));
    QVERIFY(!note->isEditing());
    QVERIFY(!m_scene->isTextEditing());
    QVERIFY(note->childItems().isEmpty());
    QCOMPARE(note->loadData()->itemText, QStringLiteral("Check valve V2"));
    QCOMPARE(note->text(), QStringLiteral("Check valve V2"));
    // One edit counts as one change, however many clicks it took.
    QCOMPARE(modified.count(), 1);
}

void TestSceneNotes::filterOnlyWhileEditing()
{
    auto *note = new CountingNote(m_scene);
    m_scene->addItem(note);
    note->setPos(500, 500);
    // Has no tie to the note, so an event sent to it can reach the note only through a filter on
    // the whole application.
    QObject unrelated;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&unrelated, &event);
    QCOMPARE(note->filtered, 0);
    mouse(m_scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(500, 500));
    QCoreApplication::sendEvent(&unrelated, &event);
    QVERIFY(note->filtered > 0);
    press(m_scene, QPointF(1500, 1500));
    QVERIFY(!note->isEditing());
    // The closing click itself went through the filter, so counting starts afresh before the check
    // that the filter is gone.
    note->filtered = 0;
    QCoreApplication::sendEvent(&unrelated, &event);
    QCOMPARE(note->filtered, 0);
}

void TestSceneNotes::menuEntries()
{
    TextItem *note = addNote({500, 500});
    QStringList texts;
    for (QAction *action : note->menu()->actions())
        texts << action->text();
    // The order matters to the code below, which triggers Bold and Draw Paper by their positions 0
    // and 1.
    QCOMPARE(texts, (QStringList{"Bold", "Draw Paper", "Font Size", "Text Color", "Bg Color", "Object Properties"}));
    QSignalSpy modified(m_scene, &EditorScene::modified);
    // The slider starts at 12 whatever the note's size, and sets the size.
    auto *slider = note->menu()->findChild<QSlider *>();
    QVERIFY(slider);
    QCOMPARE(slider->value(), 12);
    QCOMPARE(slider->minimum(), 8);
    QCOMPARE(slider->maximum(), 40);
    slider->setValue(30);
    QCOMPARE(note->font().pointSize(), 30);
    QCOMPARE(note->loadData()->textSize, 30);
    // Steps are 2 points: 30 becomes 32.
    note->on_actionIncreaseSize();
    QCOMPARE(note->loadData()->textSize, 32);
    // From 2 a further step down would reach 0, so the size stays at 2.
    note->on_actionFontSize(2);
    note->on_actionDecreaseSize();
    QCOMPARE(note->loadData()->textSize, 2);
    note->menu()->actions().at(0)->trigger();
    QVERIFY(note->loadData()->isBold);
    QVERIFY(note->font().bold());
    note->menu()->actions().at(1)->trigger();
    QVERIFY(!note->loadData()->drawPaper);
    note->on_actionSetColorBlue();
    QCOMPARE(note->loadData()->textColor, QStringLiteral("#0000ff"));
    // Seven calls above, of which the decrease at size 2 changes nothing; that leaves six that
    // must report a change.
    QVERIFY(modified.count() >= 6);
}

void TestSceneNotes::paperShowsAtTheNextRepaint()
{
    TextItem *note = addNote({500, 500});
    // Paints the note by hand and collects the colours of solid fills. Text is left out, so a
    // paper colour in the list means that the paper was really drawn.
    const auto paperColours = [note] {
        PaintRecorder device;
        QPainter painter(&device);
        note->paint(&painter, nullptr, nullptr);
        painter.end();
        QStringList colours;
        for (const PaintRecorder::Operation &op : device.operations())
            if (op.kind != PaintRecorder::Text && op.brush.style() == Qt::SolidPattern)
                colours << op.brush.color().name();
        return colours;
    };
    QVERIFY(paperColours().contains(QStringLiteral("#b8f0a0")));
    note->on_actionSetBgColorPink();
    QCOMPARE(note->loadData()->svgElement, QStringLiteral("pink-notes"));
    QVERIFY(paperColours().contains(QStringLiteral("#ffc4e1")));
    // No paper when switched off, or for an element the drawing lacks.
    note->setDrawPaper(false);
    QVERIFY(!paperColours().contains(QStringLiteral("#ffc4e1")));
    note->setDrawPaper(true);
    note->setSvgElement(QStringLiteral("purple-notes"));
    QVERIFY(paperColours().isEmpty());
}

void TestSceneNotes::textColourPainted()
{
    TextItem *note = addNote({500, 500});
    note->setText(QStringLiteral("Low oil"));
    note->setTextColor(Qt::red);
    PaintRecorder device;
    QPainter painter(&device);
    note->paint(&painter, nullptr, nullptr);
    painter.end();
    const QVector<PaintRecorder::Operation> texts = device.operations(PaintRecorder::Text);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first().pen.color(), QColor(Qt::red));
    // The text may be painted in several pieces, so they are joined and their white space evened
    // out first.
    QCOMPARE(device.texts().join(QString()).simplified(), QStringLiteral("Low oil"));
    // Hovered: the grip and the delete icon as well.
    hover(m_scene, QPointF(500, 500));
    // Drops the first painting, so that the pixmap counted below comes from the hovered one.
    device.clear();
    QPainter again(&device);
    note->paint(&again, nullptr, nullptr);
    again.end();
    QCOMPARE(device.operations(PaintRecorder::Pixmap).size(), 1);
    // The icon sits in the top right corner: 100 - 12 = 88 from the left, -100 from the top.
    QCOMPARE(device.operations(PaintRecorder::Pixmap).first().bounds, QRectF(88, -100, 12, 12));
}

// With one item selected the note shows its own menu; with two, the same click on the same note
// brings up the shell's menu for items.
void TestSceneNotes::contextMenuWithTwoSelected()
{
    TextItem *note = addNote({500, 500});
    TextItem *other = addNote({900, 500});
    m_view = std::make_unique<DiagramView>(m_scene);
    m_view->show();
    const auto menuAt = [&](const QPointF &pos) {
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScenePos(pos);
        // A hand-made event carries no positions but those set here, so the item position is
        // worked out from the scene position.
        event.setPos(note->mapFromScene(pos));
        QCoreApplication::sendEvent(m_scene, &event);
    };
    note->setSelected(true);
    menuAt(QPointF(500, 500));
    QVERIFY(note->menu()->isVisible());
    // Hidden again, otherwise the later check that it stays closed would see this first opening.
    note->menu()->hide();
    other->setSelected(true);
    menuAt(QPointF(500, 500));
    QVERIFY(!note->menu()->isVisible());
    QVERIFY(m_shell->itemMenu->isVisible());
    m_shell->itemMenu->hide();
}

QTEST_MAIN(TestSceneNotes)
#include "tst_scene_notes.moc"
