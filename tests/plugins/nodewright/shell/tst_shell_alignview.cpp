/*
 * Drives the diagram editor as a user would, by triggering its named actions and working the
 * settings dialog, then compares item positions, zoom, sheet size and undo count with fixed
 * numbers. One host with both plug-ins serves the whole run, so each test puts its own files in
 * the scratch folder and its editors are closed afterwards. The alignment and zoom tests open a
 * loose copy of one diagram. The tests that apply settings to a diagram open a ladder project
 * instead, because they also check the rungs and busbars that follow the sheet height.
 */
#include "shellfixture.h"

#include "blockdialogs/childitem.h"
#include "scene/baragrid.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/baraportwidget.h"
#include "shell/currentdoptionsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>

// Alignment, zoom and the Diagram Settings dialog.
class TestShellAlignView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase and cleanupTestCase once, and init and cleanup around each test
    // function and each of its data rows. A slot ending in _data fills the table for the function
    // of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void alignHorizontally();
    void alignVertically();
    void overlappingBlocksSideBySide();
    void alignIgnoresOtherItems();
    void zoomStops();
    void settingsDialog_data();
    void settingsDialog();
    void settingsApplied();
    void settingsKeepTheBounds_data();
    void settingsKeepTheBounds();
    void smallerSheetTakesItsBusbars();

private:
    // Null when the file does not open as a diagram.
    MainWidget *open(const QString &name);
    QList<BaseItem *> threeBlocks(MainWidget *widget, const QList<QPointF> &positions);
    // Shared by all tests, so whatever a test leaves open in it is still there for the next one.
    std::unique_ptr<ShellHost> m_host;
};

void TestShellAlignView::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellAlignView::cleanupTestCase()
{
    // The host's destructor closes the editors and unloads the projects before it takes down the
    // plug-ins and, last, the window.
    m_host.reset();
}

void TestShellAlignView::init()
{
    UserPrompt::startRecording();
}

void TestShellAlignView::cleanup()
{
    // A failed check returns from the test function at once, so closing here also covers a test
    // that stopped halfway. It comes before the recording stops, so that a box raised by closing
    // still falls within it.
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

MainWidget *TestShellAlignView::open(const QString &name)
{
    // Writing the fixture's bytes to a new file leaves the fixture itself untouched, and a
    // different name in each test gives each its own document.
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("align/") + name, ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    return editor ? editor->editorWidget()->mainWidget() : nullptr;
}

QList<BaseItem *> TestShellAlignView::threeBlocks(MainWidget *widget, const QList<QPointF> &positions)
{
    // One block is made per position, in the same order, so blocks.at(i) belongs to
    // positions.at(i). The overlap test passes just two.
    QList<BaseItem *> blocks;
    for (const QPointF &pos : positions) {
        // The insertion point does not matter, as the block is then moved straight to the position
        // the test's numbers rely on.
        BaseItem *block = widget->itemInserted(1, QPointF(0, 0));
        block->setPos(pos);
        blocks.append(block);
    }
    // Inserting selects the new block alone; the selection is made afterwards.
    widget->scene()->clearSelection();
    for (BaseItem *block : qAsConst(blocks))
        block->setSelected(true);
    return blocks;
}

void TestShellAlignView::alignHorizontally()
{
    MainWidget *widget = open(QStringLiteral("h.kvo"));
    const QList<BaseItem *> blocks =
        threeBlocks(widget, {QPointF(300, 700), QPointF(100, 620), QPointF(200, 800)});
    // The count is taken after the blocks are inserted, so the difference checked below comes from
    // the alignment alone.
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    widget->findChild<QAction *>(QStringLiteral("actionAlignHorizontal"))->trigger();
    // The whole alignment has to be one command, so that the single undo further down puts all
    // three blocks back.
    QCOMPARE(stack->count(), commands + 1);
    // The blocks line up on the smallest y: of 700, 620 and 800 that is 620. Their x values 300,
    // 100 and 200 lie far enough apart to stay as they were.
    for (BaseItem *block : blocks)
        QCOMPARE(block->y(), 620.0);
    QCOMPARE(blocks.at(1)->x(), 100.0);
    QCOMPARE(blocks.at(2)->x(), 200.0);
    QCOMPARE(blocks.at(0)->x(), 300.0);
    stack->undo();
    QCOMPARE(blocks.at(0)->pos(), QPointF(300, 700));
    QCOMPARE(blocks.at(1)->pos(), QPointF(100, 620));
    QCOMPARE(blocks.at(2)->pos(), QPointF(200, 800));
}

void TestShellAlignView::alignVertically()
{
    MainWidget *widget = open(QStringLiteral("v.kvo"));
    const QList<BaseItem *> blocks =
        threeBlocks(widget, {QPointF(700, 500), QPointF(640, 300), QPointF(900, 400)});
    widget->findChild<QAction *>(QStringLiteral("actionAlignVertical"))->trigger();
    // The mirror case: the smallest x of 700, 640 and 900 is taken by all, and each block keeps
    // its y.
    for (BaseItem *block : blocks)
        QCOMPARE(block->x(), 640.0);
    QCOMPARE(blocks.at(1)->y(), 300.0);
    QCOMPARE(blocks.at(2)->y(), 400.0);
    QCOMPARE(blocks.at(0)->y(), 500.0);
}

void TestShellAlignView::overlappingBlocksSideBySide()
{
    MainWidget *widget = open(QStringLiteral("overlap.kvo"));
    const QList<BaseItem *> blocks = threeBlocks(widget, {QPointF(600, 600), QPointF(610, 605)});
    widget->findChild<QAction *>(QStringLiteral("actionAlignHorizontal"))->trigger();
    // Both take the smaller y, 600, where they would overlap, being only 10 apart in x. The left
    // one stays and the right one moves to its right edge, at 600 plus its width. Edges that
    // merely touch must not count as a collision.
    QCOMPARE(blocks.at(0)->pos(), QPointF(600, 600));
    QCOMPARE(blocks.at(1)->pos(), QPointF(600 + blocks.at(0)->boundingRect().width(), 600));
    QVERIFY(!blocks.at(1)->collidesWithItem(blocks.at(0)));
}

void TestShellAlignView::alignIgnoresOtherItems()
{
    MainWidget *widget = open(QStringLiteral("ignore.kvo"));
    EditorScene *scene = widget->scene();
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    scene->clearSelection();
    widget->findChild<QAction *>(QStringLiteral("actionAlignHorizontal"))->trigger();
    // With nothing selected no command may be pushed, or the user would get an undo step that
    // changes nothing.
    QCOMPARE(stack->count(), commands);
    // Labels and links in the selection stay where they are.
    QGraphicsItem *label = scene->lineLabelItems().first();
    const QPointF labelPos = label->pos();
    label->setSelected(true);
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Link)
            item->setSelected(true);
    widget->findChild<QAction *>(QStringLiteral("actionAlignVertical"))->trigger();
    // Still compared with the count from the start, so neither of the two alignments may have
    // added a command.
    QCOMPARE(stack->count(), commands);
    QCOMPARE(label->pos(), labelPos);
}

void TestShellAlignView::zoomStops()
{
    MainWidget *widget = open(QStringLiteral("zoom.kvo"));
    DiagramView *view = widget->view();
    // Sets a known start, since the steps below are counted from 1.0.
    widget->findChild<QAction *>(QStringLiteral("actionZoomNorm"))->trigger();
    QCOMPARE(view->zoom(), 1.0);
    view->zoomIn(34);
    // 34 steps of 0.02 add 0.68 to 1.0. The tolerance allows for rounding in the floating-point
    // result.
    QVERIFY(qAbs(view->zoom() - 1.68) < 1e-9);
    widget->findChild<QAction *>(QStringLiteral("actionZoomin"))->trigger();
    widget->findChild<QAction *>(QStringLiteral("actionZoomin"))->trigger();
    // The zoom stops at 1.7: from 1.68, two more steps in must not go past it.
    QCOMPARE(view->zoom(), 1.7);
    widget->findChild<QAction *>(QStringLiteral("actionZoomout"))->trigger();
    QVERIFY(view->zoom() < 1.7);
    widget->findChild<QAction *>(QStringLiteral("actionZoomNorm"))->trigger();
    QCOMPARE(view->zoom(), 1.0);
}

void TestShellAlignView::settingsDialog_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedHeight");
    // The sheets are upright, at 300 dots to the inch: A4 is 210 mm wide, and 210 / 25.4 * 300
    // gives 2480.
    QTest::newRow("A5") << "Standart" << "A5" << "" << true << 1748 << 2480;
    QTest::newRow("A4") << "Standart" << "A4" << "" << true << 2480 << 3508;
    QTest::newRow("A6") << "Standart" << "A6" << "" << true << 1240 << 1748;
    QTest::newRow("A3") << "Standart" << "A3" << "" << true << 3508 << 4961;
    // Only the width is typed, so the height stays at the 1200 the dialog was given.
    QTest::newRow("custom") << "Custom" << "" << "2000" << true << 2000 << 1200;
    // The dialog itself passes on 0 for text that is no number. Keeping the old size in that case
    // happens when the settings are applied, as settingsKeepTheBounds checks.
    QTest::newRow("not a number") << "Custom" << "" << "abc" << true << 0 << 1200;
    QTest::newRow("cancel") << "Standart" << "A5" << "" << false << 1700 << 1200;
}

void TestShellAlignView::settingsDialog()
{
    QFETCH(QString, mode);
    QFETCH(QString, sheet);
    QFETCH(QString, width);
    QFETCH(bool, accept);
    QFETCH(int, expectedWidth);
    QFETCH(int, expectedHeight);
    CurrentDoptionsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Diagram Settings"));
    QVERIFY(dialog.isModal());
    // The dialog works on the caller's array: it shows these two numbers, and OK writes the new
    // ones back into it. Cancel must leave them alone, even after a sheet was picked.
    int record[2] = {1700, 1200};
    dialog.setSceneSize(record);
    auto *pWidth = dialog.findChild<QLineEdit *>(QStringLiteral("pWidth"));
    auto *pHeight = dialog.findChild<QLineEdit *>(QStringLiteral("pHeight"));
    QCOMPARE(pWidth->text(), QStringLiteral("1700"));
    QCOMPARE(pHeight->text(), QStringLiteral("1200"));
    QSignalSpy changed(&dialog, &CurrentDoptionsDialog::settingsChanged);
    auto *modeBox = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_2"));
    // QComboBox emits activated only for a choice made by the user, not when its index is set from
    // code, so the signal is raised by name here. This does not change the entry the box shows.
    QMetaObject::invokeMethod(modeBox, "activated", Q_ARG(QString, mode));
    QCOMPARE(pWidth->isEnabled(), mode == QLatin1String("Custom"));
    QCOMPARE(pHeight->isEnabled(), mode == QLatin1String("Custom"));
    if (!sheet.isEmpty())
        QMetaObject::invokeMethod(dialog.findChild<QComboBox *>(QStringLiteral("comboBox")), "activated",
                                  Q_ARG(QString, sheet));
    if (!width.isEmpty())
        pWidth->setText(width);
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QCOMPARE(changed.size(), accept ? 1 : 0);
    QCOMPARE(record[0], expectedWidth);
    QCOMPARE(record[1], expectedHeight);
}

void TestShellAlignView::settingsApplied()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("sheet"));
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    EditorScene *scene = widget->scene();
    // Copied as a number, because the grid's rows change with the sheet.
    const int rowsBefore = scene->ladderGrid()->rows.size();
    QSignalSpy modified(widget, &MainWidget::modified);
    widget->findChild<QAction *>(QStringLiteral("actionAyarlar"))->trigger();
    CurrentDoptionsDialog *dialog = widget->settingsDialog();
    // The action returns with the dialog still open, so the dialog does not block and the test can
    // go on to work in it.
    QVERIFY(dialog->isVisible());
    QMetaObject::invokeMethod(dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2")), "activated",
                              Q_ARG(QString, QStringLiteral("Standart")));
    QMetaObject::invokeMethod(dialog->findChild<QComboBox *>(QStringLiteral("comboBox")), "activated",
                              Q_ARG(QString, QStringLiteral("A4")));
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(scene->sceneRect(), QRectF(0, 0, 2480, 3508));
    // Width and height change together, yet the diagram reports the change once.
    QCOMPARE(modified.size(), 1);
    // The rungs now reach down the whole new height.
    QVERIFY(scene->ladderGrid()->rows.size() > rowsBefore);
    // 3508 - 180 is 3328, so less than one rung's height may stay empty at the bottom.
    QVERIFY(scene->ladderGrid()->rows.last().bottom() > 3508 - 180);
    // Opening again shows the new size.
    widget->findChild<QAction *>(QStringLiteral("actionAyarlar"))->trigger();
    // The same dialog object is used again, so it has to be refilled from the scene each time it
    // is shown.
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("pWidth"))->text(), QStringLiteral("2480"));
    dialog->close();
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellAlignView::settingsKeepTheBounds_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QRectF>("expected");
    // A side above 20000 is cut to 20000. Uncut, this height would ask for 50000000 / 180 = 277777
    // rungs.
    QTest::newRow("huge height") << "1700" << "50000000" << QRectF(0, 0, 1700, 20000);
    QTest::newRow("huge width") << "25000" << "1200" << QRectF(0, 0, 20000, 1200);
    // Zero, a negative number or text that is no number leaves that side at its old value, while
    // the other side is still applied.
    QTest::newRow("zero") << "0" << "1500" << QRectF(0, 0, 1700, 1500);
    QTest::newRow("negative") << "2000" << "-5" << QRectF(0, 0, 2000, 1200);
    QTest::newRow("not a number") << "abc" << "1200" << QRectF(0, 0, 1700, 1200);
}

void TestShellAlignView::settingsKeepTheBounds()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QRectF, expected);
    // Each row uses the same project folder, and QFile::copy does not overwrite, so later rows
    // open the files the first one made. They still start at the old size because no row saves its
    // change.
    LumaflwProject *project = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("bounds"));
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    EditorScene *scene = widget->scene();
    QCOMPARE(scene->sceneRect(), QRectF(0, 0, 1700, 1200));
    widget->findChild<QAction *>(QStringLiteral("actionAyarlar"))->trigger();
    CurrentDoptionsDialog *dialog = widget->settingsDialog();
    QMetaObject::invokeMethod(dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2")), "activated",
                              Q_ARG(QString, QStringLiteral("Custom")));
    dialog->findChild<QLineEdit *>(QStringLiteral("pWidth"))->setText(width);
    dialog->findChild<QLineEdit *>(QStringLiteral("pHeight"))->setText(height);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(scene->sceneRect(), expected);
    // One rung row, and one busbar, per 180 of height.
    QCOMPARE(scene->ladderGrid()->rows.size(), int(expected.height()) / 180);
    // The division drops a part of a rung: 1200 gives 6, 1500 gives 8 and 20000 gives 111.
    QCOMPARE(scene->ladderGrid()->busbarPorts.size(), int(expected.height()) / 180);
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

// A smaller sheet leaves no busbar below its last rung; the busbar of a rung that is
// cut off keeps its link and comes back with the rung.
void TestShellAlignView::smallerSheetTakesItsBusbars()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("ladder2"), QStringLiteral("smaller"));
    const QString path = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    EditorScene *scene = widget->scene();
    // Asks the scene rather than the grid, so a busbar that still exists but was taken out of the
    // scene is not counted.
    const auto inScene = [scene](int type) {
        QList<QGraphicsItem *> items;
        for (QGraphicsItem *item : scene->items())
            if (item->type() == type)
                items.append(item);
        return items;
    };
    const auto busbarsInScene = [&] { return inScene(ItemType::BusbarPort); };
    // Just the height is typed; the width keeps the value the dialog was filled with.
    const auto setHeight = [widget](const QString &height) {
        widget->findChild<QAction *>(QStringLiteral("actionAyarlar"))->trigger();
        CurrentDoptionsDialog *dialog = widget->settingsDialog();
        QMetaObject::invokeMethod(dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2")), "activated",
                                  Q_ARG(QString, QStringLiteral("Custom")));
        dialog->findChild<QLineEdit *>(QStringLiteral("pHeight"))->setText(height);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
    QCOMPARE(busbarsInScene().size(), 6);
    // The rail and its link are remembered as objects, to show later that the same ones come back
    // and not new ones.
    BaraPortWidget *secondRail = scene->ladderGrid()->busbarPorts.at(1);
    QCOMPARE(secondRail->arrows().size(), 1);
    Arrow *secondRung = secondRail->arrows().first();

    setHeight(QStringLiteral("200"));
    // 200 / 180 leaves one whole rung, so five of the six busbars must go.
    QCOMPARE(scene->ladderGrid()->rows.size(), 1);
    QCOMPARE(busbarsInScene(), QList<QGraphicsItem *>{scene->ladderGrid()->busbarPorts.first()});
    QCOMPARE(scene->ladderGrid()->busbarPorts.size(), 1);
    // The second rail is out of the scene here but must stay alive, because its link still starts
    // at it.
    QCOMPARE(secondRung->startPort(), static_cast<PortWidget *>(secondRail));
    QCOMPARE(inScene(ItemType::Link).size(), 4);

    setHeight(QStringLiteral("1200"));
    QCOMPARE(busbarsInScene().size(), 6);
    // A newly made busbar would fail here: the link would still hang on the old one, outside the
    // scene.
    QCOMPARE(scene->ladderGrid()->busbarPorts.at(1), secondRail);
    QCOMPARE(secondRail->scene(), static_cast<QGraphicsScene *>(scene));
    QCOMPARE(secondRail->arrows(), QList<Arrow *>{secondRung});

    // Nothing of the rungs is lost on the way.
    QString error;
    QVERIFY2(editor->document()->save(&error), qPrintable(error));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Searches the raw text of the file, so the check also depends on the element being written in
    // exactly this form.
    QCOMPARE(saved.readAll().count("<StartItemBlockNo>65534</StartItemBlockNo>"), 2);
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

// Creates the QApplication that the widgets need before the tests run. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestShellAlignView)
#include "tst_shell_alignview.moc"
