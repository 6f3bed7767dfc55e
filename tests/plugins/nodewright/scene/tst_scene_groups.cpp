/*
 * Tests the block group rectangle: its dialog, colour choice, resizing by the grip, deletion,
 * position and painting. UserPrompt plays the user: a dialog handler fills in fields and clicks a
 * button while the group's constructor is still running, and a scripted colour answers the colour
 * dialog. These settings and the list of recorded prompts are static and outlive a test, so they
 * are reset around each one. Tests that need no creation dialog take a finished group from
 * acceptedGroup() or build one from a load record.
 */
#include "paintrecorder.h"
#include "scenefixture.h"

#include "model/blockgrouprectloaddata.h"
#include "scene/blockgrouprectwidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace SceneInput;

namespace {
// Clicks the real button, so the dialog's own accept or reject handling runs. button() returns
// null if the box has no such button.
void clickButton(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
}

// Both the type and the object name must match, otherwise findChild() returns null; the strings
// passed in have to equal the names set in the dialog.
template <typename T>
T *field(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// A move with the left button held, unlike the plain hover that gripResize() sends with
// Qt::NoButton.
void drag(QGraphicsScene *scene, const QPointF &pos)
{
    mouse(scene, QEvent::GraphicsSceneMouseMove, pos, Qt::LeftButton);
}
} // namespace

class TestSceneGroups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newGroupDialog_data();
    void newGroupDialog();
    void cancelledNewGroupIsDeletedOnce();
    void loadedGroup();
    void colourChoice();
    void gripResize();
    void notSelectable();
    void behindAndApart();
    void paint_data();
    void paint();

private:
    BlockGroupRectWidget *acceptedGroup(const QRect &rect);

    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    EditorScene *m_scene = nullptr;
};

void TestSceneGroups::init()
{
    // QSignalSpy can record a pointer of this type as a signal argument only if the meta-type
    // system knows it.
    qRegisterMetaType<QGraphicsItem *>();
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    // Several tests compare the exact number of prompts, so the list has to start empty.
    UserPrompt::clearRecorded();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    m_scene->setSceneRect(0, 0, 2000, 2000);
}

void TestSceneGroups::cleanup()
{
    // Groups go first, while the document and shell still exist, then the document before the
    // shell it was constructed with.
    m_scene->clear();
    m_document.reset();
    m_shell.reset();
    // The handler in newGroupDialog() captures local variables by reference, so it must not be
    // called after that test has returned.
    UserPrompt::setDialogHandler(nullptr);
    // An invalid colour stands for a cancelled colour dialog.
    UserPrompt::setScriptedColor(QColor());
    UserPrompt::stopRecording();
}

BlockGroupRectWidget *TestSceneGroups::acceptedGroup(const QRect &rect)
{
    // With true as the last argument the constructor opens no dialog; the tests that pass false
    // get one.
    auto *group = new BlockGroupRectWidget(rect, m_scene, true);
    // Does in code what OK does. An accepted group survives a later Cancel, which colourChoice()
    // depends on.
    group->on_buttonBox_accepted();
    m_scene->addItem(group);
    // The group's own rectangle starts at (0, 0), so its place in the scene has to come from its
    // position.
    group->setPos(rect.topLeft());
    return group;
}

void TestSceneGroups::newGroupDialog_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("size");
    QTest::newRow("as drawn") << "300" << "200" << QSize(300, 200);
    // Each side is raised to 50 on its own: 10 and 49 both become 50. Empty text ends up at 50 as
    // well, while exactly 50 is kept.
    QTest::newRow("too small") << "10" << "49" << QSize(50, 50);
    QTest::newRow("empty") << "" << "" << QSize(50, 50);
    QTest::newRow("at the limit") << "50" << "120" << QSize(50, 120);
}

void TestSceneGroups::newGroupDialog()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, size);
    QSignalSpy modified(m_scene, &EditorScene::modified);
    // Filled in by the handler and checked after the constructor. QVERIFY contains a plain return,
    // which wouldn't compile in a lambda that returns int.
    QString shownWidth;
    bool defaults = false;
    UserPrompt::setDialogHandler([&](QDialog &dialog) -> int {
        // The defaults must be read before the lines below overwrite them.
        shownWidth = field<QLineEdit>(dialog, "widthLineEdit")->text();
        defaults = field<QRadioButton>(dialog, "viewType2")->isChecked()
                   && field<QCheckBox>(dialog, "selectableCheck")->isChecked();
        field<QLineEdit>(dialog, "headerLineEdit")->setText(QStringLiteral("Pumps"));
        field<QLineEdit>(dialog, "widthLineEdit")->setText(width);
        field<QLineEdit>(dialog, "heightLineEdit")->setText(height);
        // The opposite of the default viewType2, so a true viewType() afterwards shows that the
        // choice was taken over.
        field<QRadioButton>(dialog, "viewType1")->setChecked(true);
        clickButton(dialog, QDialogButtonBox::Ok);
        return dialog.result();
    });
    // The handler runs inside this constructor. The group can live on the stack because the
    // handler accepts it; Cancel would schedule it for deletion.
    BlockGroupRectWidget group(QRect(40, 60, 300, 200), m_scene, false);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Block Group"));
    QCOMPARE(shownWidth, QStringLiteral("300"));
    QVERIFY(defaults);
    QVERIFY(group.isAccepted());
    QCOMPARE(group.boundingRect().size(), QSizeF(size));
    QCOMPARE(group.width(), size.width());
    QCOMPARE(group.height(), size.height());
    QCOMPARE(group.title(), QStringLiteral("Pumps"));
    QVERIFY(group.viewType());
    QCOMPARE(group.loadData()->color, QStringLiteral("#ff0000"));
    QVERIFY(group.loadData()->selectable);
    // One OK counts as one change, however many fields were edited.
    QCOMPARE(modified.count(), 1);
    // Digits only.
    QLineEdit *widthEdit = field<QLineEdit>(*group.dialog(), "widthLineEdit");
    widthEdit->clear();
    // Key events pass through a line edit's validator, while setText(), as used in the handler
    // above, bypasses it.
    QTest::keyClicks(widthEdit, QStringLiteral("1a2-3"));
    QCOMPARE(widthEdit->text(), QStringLiteral("123"));
}

void TestSceneGroups::cancelledNewGroupIsDeletedOnce()
{
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        clickButton(dialog, QDialogButtonBox::Cancel);
        return dialog.result();
    });
    QPointer<BlockGroupRectWidget> group = new BlockGroupRectWidget(QRect(0, 0, 200, 200), m_scene, false);
    QVERIFY(!group->isAccepted());
    // The group still exists at this point: Cancel came while its constructor was running, so the
    // deletion is deferred.
    QVERIFY(group);
    // No event loop runs here, so the deferred deletion has to be delivered by hand; the QPointer
    // then becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!group);

    // Once accepted, cancelling the dialog later keeps the group.
    BlockGroupRectWidget *kept = acceptedGroup(QRect(0, 0, 200, 200));
    QPointer<BlockGroupRectWidget> watch = kept;
    // The double click falls inside the 200 by 200 group and opens its dialog again; the handler
    // set above is still in place and presses Cancel.
    mouse(m_scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(100, 100));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch);
}

void TestSceneGroups::loadedGroup()
{
    // The group works on this record directly and keeps no separate copy of the colour, so the
    // record must outlive it. The inner block below ends the group first.
    BlockGroupRectLoadData_t record;
    record.headerText = QStringLiteral("Boiler");
    record.color = QStringLiteral("#00ff00");
    record.width = 400;
    record.height = 250;
    record.viewType = true;
    record.selectable = false;
    record.itemPosX = 100;
    record.itemPosY = 80;
    {
        BlockGroupRectWidget group(&record, m_scene, true);
        // A group built from a record asks the user nothing.
        QCOMPARE(UserPrompt::recorded().size(), 0);
        QVERIFY(group.isAccepted());
        QCOMPARE(group.boundingRect(), QRectF(0, 0, 400, 250));
        QCOMPARE(group.color(), QColor(Qt::green));
        // The loader applies the record's look and behaviour.
        group.setSelectable(record.selectable);
        QVERIFY(!(group.flags() & QGraphicsItem::ItemIsSelectable));
        QVERIFY(!(group.flags() & QGraphicsItem::ItemIsMovable));
        QVERIFY(!field<QCheckBox>(*group.dialog(), "selectableCheck")->isChecked());
        group.setViewType(false);
        // The setters update the dialog's fields too, so the dialog shows the current state
        // without a call to fillDialog().
        QVERIFY(field<QRadioButton>(*group.dialog(), "viewType2")->isChecked());
        group.setTitle(QStringLiteral("Boiler 2"));
        QCOMPARE(field<QLineEdit>(*group.dialog(), "headerLineEdit")->text(), QStringLiteral("Boiler 2"));
        group.setColor(Qt::blue);
        QCOMPARE(field<QLabel>(*group.dialog(), "bcolorLabel")->text(), QStringLiteral("#0000ff"));
    }
    QCOMPARE(record.color, QStringLiteral("#0000ff"));
}

void TestSceneGroups::colourChoice()
{
    BlockGroupRectWidget *group = acceptedGroup(QRect(0, 0, 200, 200));
    BDialog &dialog = *group->dialog();
    QLabel *label = field<QLabel>(dialog, "bcolorLabel");
    // The colour dialog cancelled, then OK: the colour stays.
    UserPrompt::setScriptedColor(QColor());
    // The slot is called directly and gets the invalid colour, as if the user had cancelled the
    // colour dialog.
    group->on_chooseColor_clicked();
    clickButton(dialog, QDialogButtonBox::Ok);
    QCOMPARE(group->color(), QColor(Qt::red));
    // A colour picked, the group dialog cancelled: it waits for the next OK.
    UserPrompt::setScriptedColor(QColor(Qt::darkCyan));
    group->on_chooseColor_clicked();
    // The picked colour appears in the label at once, but the group keeps its own until OK.
    QCOMPARE(label->text(), QColor(Qt::darkCyan).name());
    clickButton(dialog, QDialogButtonBox::Cancel);
    QCOMPARE(group->color(), QColor(Qt::red));
    // Writes the group's current red back to the label but leaves the pending pick alone, so the
    // next OK still applies dark cyan.
    group->fillDialog();
    QCOMPARE(label->text(), QStringLiteral("#ff0000"));
    clickButton(dialog, QDialogButtonBox::Ok);
    QCOMPARE(group->color(), QColor(Qt::darkCyan));
    QCOMPARE(group->loadData()->color, QColor(Qt::darkCyan).name());
    const QList<UserPrompt::Record> prompts = UserPrompt::recorded();
    // One prompt for each on_chooseColor_clicked(). The group's dialog adds none, since its
    // buttons are clicked without running it.
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts.first().dialogClass, QStringLiteral("QColorDialog"));
}

void TestSceneGroups::gripResize()
{
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        // 10 is raised to the minimum of 50, which gives a group of 50 by 200, narrower than the
        // grip itself allows.
        field<QLineEdit>(dialog, "widthLineEdit")->setText(QStringLiteral("10"));
        clickButton(dialog, QDialogButtonBox::Ok);
        return dialog.result();
    });
    auto *group = new BlockGroupRectWidget(QRect(0, 0, 200, 200), m_scene, false);
    m_scene->addItem(group);
    group->setPos(300, 300);
    QCOMPARE(group->width(), 50);
    QSignalSpy modified(m_scene, &EditorScene::modified);
    // The group covers (300, 300) to (350, 500), so this point lies 5 inside its bottom right
    // corner.
    const QPointF grip(345, 495);
    mouse(m_scene, QEvent::GraphicsSceneMouseMove, grip, Qt::NoButton);
    press(m_scene, grip);
    // 50 wide: the grip changes nothing until both sides reach 100.
    drag(m_scene, grip + QPointF(30, 10));
    // Dragging by 30 would make the group 80 wide, below 100, so the new height of 210 is refused
    // along with it.
    QCOMPARE(group->boundingRect().size(), QSizeF(50, 200));
    drag(m_scene, grip + QPointF(50.4, 10));
    // 50 + 50.4 gives 100.4, which is stored as the whole number 100; the height becomes 200 + 10
    // = 210.
    QCOMPARE(group->boundingRect().size(), QSizeF(100, 210));
    QCOMPARE(group->loadData()->width, 100);
    QCOMPARE(group->loadData()->height, 210);
    // The grip changes the size and must not drag the group along.
    QCOMPARE(group->pos(), QPointF(300, 300));
    // The refused drag emitted nothing; the single signal belongs to the one that changed the
    // size.
    QCOMPARE(modified.count(), 1);
    drag(m_scene, grip + QPointF(40, 10));
    // Back at an offset of 40 the width would be about 90, so the last valid size stays.
    QCOMPARE(group->boundingRect().size(), QSizeF(100, 210));
    release(m_scene, grip + QPointF(40, 10));
}

void TestSceneGroups::notSelectable()
{
    BlockGroupRectWidget *group = acceptedGroup(QRect(100, 100, 300, 200));
    group->setSelectable(false);
    QSignalSpy deleted(m_scene, &EditorScene::deleteMe);
    // Inside the group, which covers (100, 100) to (400, 300), and well away from its corners.
    press(m_scene, QPointF(250, 250));
    drag(m_scene, QPointF(300, 300));
    release(m_scene, QPointF(300, 300));
    QVERIFY(!group->isSelected());
    QCOMPARE(group->pos(), QPointF(100, 100));
    QCOMPARE(deleted.count(), 0);
    // The delete square still deletes, without a question, once the press reaches
    // the group: in "Move Item" the scene takes a press on an unselectable item
    // as the start of a selection band.
    m_scene->setMode(EditMode::Selection);
    // 5 inside the top right corner at (400, 100), where the delete square is.
    press(m_scene, QPointF(395, 105));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(UserPrompt::recorded().size(), 0);
}

void TestSceneGroups::behindAndApart()
{
    auto *block = new TestBlock(m_scene, 1, 5, 3001);
    m_scene->addItem(block);
    // Within the group's area of (100, 100) to (500, 400), so the two overlap.
    block->setPos(200, 200);
    BlockGroupRectWidget *group = acceptedGroup(QRect(100, 100, 400, 300));
    QCOMPARE(group->zValue(), -2000.0);
    // items() lists the topmost item first, so the last one lies underneath all others at that
    // point.
    QCOMPARE(m_scene->items(QPointF(205, 205)).last(), group);
    group->setSelected(true);
    group->setPos(150, 100);
    // Moving the group doesn't take along the blocks that lie on it.
    QCOMPARE(block->pos(), QPointF(200, 200));
    QCOMPARE(group->loadData()->itemPosX, 150);
    // Clamped into the scene.
    group->setPos(2500, -20);
    // x is cut to the scene's width of 2000 and y raised to 0. The limit applies to the top left
    // corner, so a group 400 wide can reach past the edge.
    QCOMPARE(group->pos(), QPointF(2000, 0));
    // The record receives the clamped position, not the requested one.
    QCOMPARE(group->loadData()->itemPosX, 2000);
    QCOMPARE(group->loadData()->itemPosY, 0);
}

void TestSceneGroups::paint_data()
{
    QTest::addColumn<bool>("outlineOnly");
    QTest::addColumn<bool>("selected");
    QTest::newRow("transparent background") << false << false;
    QTest::newRow("rectangle line, selected") << true << true;
}

void TestSceneGroups::paint()
{
    QFETCH(bool, outlineOnly);
    QFETCH(bool, selected);
    BlockGroupRectWidget *group = acceptedGroup(QRect(0, 0, 300, 200));
    group->setColor(Qt::darkGreen);
    group->setViewType(outlineOnly);
    group->setTitle(QStringLiteral("Feed"));
    group->setSelected(selected);
    PaintRecorder device;
    QPainter painter(&device);
    // Called directly with neither style option nor widget, so painting must not depend on them;
    // the selected state comes from the item itself.
    group->paint(&painter, nullptr, nullptr);
    // Painting has to be finished before the recorded operations are read.
    painter.end();
    const QVector<PaintRecorder::Operation> ops = device.operations();
    QVERIFY(ops.size() >= 3);
    // The body below the title tab.
    QCOMPARE(ops.first().pen.color(), QColor(Qt::darkGreen));
    QCOMPARE(ops.first().pen.width(), 4);
    // The title tab takes up the top 20 units, and the body starts below it.
    QCOMPARE(ops.first().bounds.top(), 20.0);
    QCOMPARE(ops.first().brush.style(), outlineOnly ? Qt::NoBrush : Qt::SolidPattern);
    // Counts the blue dash-dot rectangles around the whole 300 by 200 area, tab included, so a
    // selection frame that is missing or drawn twice fails.
    int frames = 0;
    for (const PaintRecorder::Operation &op : ops)
        frames += op.kind == PaintRecorder::Rects && op.pen.color() == QColor(Qt::blue)
                  && op.pen.style() == Qt::DashDotLine && op.bounds == QRectF(0, 0, 300, 200);
    QCOMPARE(frames, selected ? 1 : 0);
    // The title must be the only text drawn, and drawn once.
    QCOMPARE(device.texts(), QStringList{QStringLiteral("Feed")});
}

QTEST_MAIN(TestSceneGroups)
#include "tst_scene_groups.moc"
