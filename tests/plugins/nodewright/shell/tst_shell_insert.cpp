/*
 * Drives a real diagram editor inside a test host and checks what inserting blocks, links, labels,
 * contacts and block packs does to the diagram. One project is opened for the whole run; a test
 * opens its main diagram, calls an insert method of the main widget, then compares the undo stack,
 * the recorded message boxes and often the scene mode with what they were. A refused insert must
 * leave the undo count unchanged, an accepted one adds one command. Boxes are recorded from init()
 * to cleanup(), so a test that goes on after a box clears the record first. The last tests cover
 * the bar that shows memory use.
 */
#include "shellfixture.h"

#include "scene/arrow.h"
#include "scene/baragrid.h"
#include "scene/baseitem.h"
#include "scene/contactcoilwidget.h"
#include "scene/blockpackfilesreader.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/linelabelwidget.h"
#include "scene/portwidget.h"
#include "shell/myprogressbar.h"

#include "blockdialogs/childitem.h"
#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdatatree.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QUndoStack>

namespace {

// The code of the one recorded error box, or -1.
int recordedErrorCode()
{
    // Anything but exactly one box gives -1, so comparing the result with a code also proves that
    // no second box came up.
    if (UserPrompt::recorded().size() != 1)
        return -1;
    const QString text = UserPrompt::recorded().first().text;
    // The marker is 12 characters long, hence the 12 added below: in "Error Code: 4" it starts at
    // 0 and the number is read from position 12. The number must end the text, since toInt() gives
    // 0 when other characters follow it.
    const int at = text.lastIndexOf(QLatin1String("Error Code: "));
    return at < 0 ? -1 : text.mid(at + 12).toInt();
}

// Accepts the next dialog with its OK button.
void acceptDialogs()
{
    // The handler stays installed until cleanup() removes it. Clicking the button runs whatever
    // the dialog has connected to OK; returning Accepted alone would skip that.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->click();
        return int(QDialog::Accepted);
    });
}

} // namespace

// Every way an item enters a diagram through the editor, and what refuses it.
class TestShellInsert : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared here. initTestCase() and
    // cleanupTestCase() run once, while init() and cleanup() run around every test and, where
    // there is a _data slot, around every row of it.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void blockAtDeviceLimit();
    void secondConnectorPair();
    void blockPacks();
    void packOpensInItsEditor();
    void linkToAFedInput();
    void whileSimulating_data();
    void whileSimulating();
    void ladderCells();
    void boundLineLabel();
    void memoryBar_data();
    void memoryBar();
    void memoryBarSumsTheProject();

private:
    MainWidget *openPlant();
    std::unique_ptr<ShellHost> m_host;
    // Set once in initTestCase() and shared by the tests, which take the project's folder from it.
    // ladderCells() opens and unloads a project of its own and leaves this one alone.
    LumaflwProject *m_plant = nullptr;
};

void TestShellInsert::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    QVERIFY(m_plant);
}

void TestShellInsert::cleanupTestCase()
{
    m_host.reset();
}

void TestShellInsert::init()
{
    UserPrompt::startRecording();
}

void TestShellInsert::cleanup()
{
    // The editors are closed without asking about unsaved changes, so the inserts of one test are
    // dropped before the next opens the diagram. Recording stops last and therefore still covers
    // the closing.
    UserPrompt::setDialogHandler(nullptr);
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

// Opens main.kvo from the folder of the project file and returns its main widget, or null if no
// editor came up.
MainWidget *TestShellInsert::openPlant()
{
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(m_plant->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    return editor ? editor->editorWidget()->mainWidget() : nullptr;
}

void TestShellInsert::blockAtDeviceLimit()
{
    MainWidget *widget = openPlant();
    QVERIFY(widget);
    BlockNoManager *numbers = widget->scene()->blockNoManager();
    int refused = -1;
    // Finds the first type the device allows zero of; the loop ends as soon as refused is set. A
    // count of 0 is not enough, the type must also be one that ChildItem knows. The search keeps
    // the test independent of which type that is.
    for (int type = 0; type < 141 && refused < 0; ++type)
        if (numbers->maxPossibleCount(type) == 0 && ChildItem::isKnownType(type))
            refused = type;
    QVERIFY(refused >= 0);
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    // Moves the scene off mode 3, so that finding 3 below proves the refused insert set it.
    widget->scene()->setMode(0);
    QVERIFY(!widget->itemInserted(refused, QPointF(100, 100)));
    QCOMPARE(stack->count(), commands);
    QCOMPARE(recordedErrorCode(), 4);
    // The box must name the block that was refused, so the end of its detail text is compared with
    // the name in the gate configuration.
    QVERIFY(UserPrompt::recorded().first().informativeText.endsWith(
        GateConfigReader::instance()->getGenericGateDataByFbdtype(refused)->blockName));
    QCOMPARE(widget->scene()->mode(), 3);

    // An allowed type is added, once, as one undo step.
    UserPrompt::clearRecorded();
    QVERIFY(widget->itemInserted(1, QPointF(600, 600)));
    QCOMPARE(stack->count(), commands + 1);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestShellInsert::secondConnectorPair()
{
    MainWidget *widget = openPlant();
    QUndoStack *stack = widget->editorData().undoStack;
    // The first pair is accepted but still raises one box, a warning without an error code, which
    // is why the box's text is checked here and not a number.
    widget->libIOBlocksInserted(QPointF(300, 300));
    QVERIFY(widget->scene()->hasLibIOConnectors());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    // The escape is the dotless i of the Turkish word for "warning"; it keeps the source file
    // plain ASCII.
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Uyar\u0131"));
    // Counted after the first pair, so that only the second can change it. The record is cleared
    // for the same reason: with the warning still in it, recordedErrorCode() would see two boxes
    // and return -1.
    const int commands = stack->count();
    UserPrompt::clearRecorded();
    widget->libIOBlocksInserted(QPointF(500, 300));
    QCOMPARE(stack->count(), commands);
    QCOMPARE(recordedErrorCode(), 12);
    QCOMPARE(widget->scene()->mode(), 3);
}

void TestShellInsert::blockPacks()
{
    MainWidget *widget = openPlant();
    const QString lib = QFileInfo(m_plant->projectFilePath()).absolutePath() + QStringLiteral("/lib");
    QDir().mkpath(lib);
    QFile broken(lib + QStringLiteral("/broken.skvo"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Neither element is closed, so the file exists but is not well-formed XML.
    broken.write("<DiagramFile><ItemList>");
    // Closing flushes the text to disk before the pack reader is pointed at the folder.
    broken.close();
    BlockPackFilesReader::instance()->setLibDir(lib);
    BlockPackFilesReader::instance()->packFiles();
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    // No such pack: nothing, silently.
    QVERIFY(!widget->subRoutineBlockInserted(QStringLiteral("missing.skvo"), QPointF(100, 100)));
    QVERIFY(UserPrompt::recorded().isEmpty());
    // An unreadable pack: box 13, nothing pushed.
    QVERIFY(!widget->subRoutineBlockInserted(QStringLiteral("broken.skvo"), QPointF(100, 100)));
    // The missing pack left no box, so this single one belongs to the broken pack. The undo count
    // was taken before both attempts and covers them together.
    QCOMPARE(recordedErrorCode(), 13);
    QCOMPARE(stack->count(), commands);
    QCOMPARE(widget->scene()->mode(), 3);
}

void TestShellInsert::packOpensInItsEditor()
{
    MainWidget *widget = openPlant();
    const QString folder = QFileInfo(m_plant->projectFilePath()).absolutePath();
    const QString pack = folder + QStringLiteral("/lib/opened.skvo");
    QDir().mkpath(folder + QStringLiteral("/lib"));
    // QFile::copy() does not overwrite, so a pack left by an earlier run would make the copy fail.
    QFile::remove(pack);
    // The pack has the same content as the main diagram but another path. That path is what tells
    // the new editor from the one openPlant() opened.
    QVERIFY(QFile::copy(folder + QStringLiteral("/main.kvo"), pack));
    // A pack double-clicked on the diagram opens in an editor of its own.
    emit widget->scene()->packEditorRequested(pack);
    Core::IEditor *current = Core::EditorManager::currentEditor();
    QVERIFY(current);
    QCOMPARE(current->document()->filePath(), pack);
}

void TestShellInsert::linkToAFedInput()
{
    MainWidget *widget = openPlant();
    EditorScene *scene = widget->scene();
    // The AND block's first input is fed by block 5 already.
    BaseItem *source = scene->findBlockItem(0, 6, 0);
    BaseItem *andBlock = scene->findBlockItem(0, 10, 0);
    QVERIFY(source && andBlock);
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    // Counts every item of the scene, not just links, so any item left behind by the refused link
    // would show up too.
    const int links = scene->items().count();
    widget->lineInserted(source->outputPort(0), andBlock->inputPort(0));
    QCOMPARE(stack->count(), commands);
    QCOMPARE(recordedErrorCode(), 1);
    QCOMPARE(scene->items().count(), links);
    // A free input takes the link.
    UserPrompt::clearRecorded();
    // Same source and same target block as before, only another input, so the earlier refusal can
    // only have come from input 0 being taken.
    widget->lineInserted(source->outputPort(0), andBlock->inputPort(2));
    QCOMPARE(stack->count(), commands + 1);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestShellInsert::whileSimulating_data()
{
    // "kind" picks the insert method in whileSimulating(), and "allowed" says whether it must add
    // an undo command. Notes and groups are allowed, while blocks, labels, links and connectors
    // are not.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("block") << "block" << false;
    QTest::newRow("line label") << "label" << false;
    QTest::newRow("link") << "link" << false;
    QTest::newRow("connectors") << "connectors" << false;
    QTest::newRow("note") << "note" << true;
    QTest::newRow("group") << "group" << true;
}

void TestShellInsert::whileSimulating()
{
    QFETCH(QString, kind);
    QFETCH(bool, allowed);
    MainWidget *widget = openPlant();
    EditorScene *scene = widget->scene();
    // Run mode 0 is set before the insert and mode 5 after the check, so the insert itself happens
    // wholly in mode 0.
    widget->setRunMode(0);
    // A dialog raised by an insert is answered with OK, so an allowed kind is not lost to a
    // cancelled dialog.
    acceptDialogs();
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    if (kind == QLatin1String("block"))
        widget->itemInserted(1, QPointF(700, 700));
    else if (kind == QLatin1String("label"))
        widget->lineLabelInserted(QPointF(700, 700));
    else if (kind == QLatin1String("link"))
        widget->lineInserted(scene->findBlockItem(0, 6, 0)->outputPort(0),
                             scene->findBlockItem(0, 10, 0)->inputPort(2));
    else if (kind == QLatin1String("connectors"))
        widget->libIOBlocksInserted(QPointF(700, 700));
    else if (kind == QLatin1String("note"))
        widget->textInserted(QPointF(700, 700), QStringLiteral("note"));
    else
        widget->blockGroupWidInserted(QPointF(700, 700), QPointF(900, 800));
    // The undo count is the one measure common to all kinds: it grows by 1 for an allowed row and
    // by 0 for a refused one.
    QCOMPARE(stack->count(), commands + (allowed ? 1 : 0));
    widget->setRunMode(5);
}

void TestShellInsert::ladderCells()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("cells"));
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    EditorScene *scene = widget->scene();
    // A cell of the first rung that only a link crosses, and a cell that holds a contact.
    QRectF linkOnly;
    QRectF occupied;
    const BaraGrid *grid = scene->ladderGrid();
    // Probes ten points at x = 20, 120, up to 920 along y = 50 and stops early once both kinds of
    // cell are found. Searching the drawn scene avoids fixed cell positions in the test.
    for (qreal x = 20; x < 1000 && (linkOnly.isNull() || occupied.isNull()); x += 100) {
        const QRectF cell = grid->cellRectAt(QPointF(x, 50));
        QPainterPath path;
        path.addRect(cell);
        const QList<QGraphicsItem *> inside = scene->items(path, Qt::IntersectsItemShape);
        // Starts false for an empty cell; otherwise a cell with nothing in it would pass as one
        // crossed by a link.
        bool onlyLinks = !inside.isEmpty();
        bool holdsContact = false;
        for (QGraphicsItem *item : inside) {
            onlyLinks = onlyLinks && item->type() == ItemType::Link;
            holdsContact = holdsContact || item->type() == ItemType::ContactCoil;
        }
        if (onlyLinks && linkOnly.isNull())
            linkOnly = cell;
        if (holdsContact && occupied.isNull())
            occupied = cell;
    }
    QVERIFY(!linkOnly.isNull());
    QVERIFY(!occupied.isNull());
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    // A block is refused in both cells, while a contact is refused only where another one already
    // sits. The undo count taken before the three calls must still hold after them.
    QVERIFY(!widget->itemInserted(1, linkOnly.center()));
    QVERIFY(!widget->itemInserted(1, occupied.center()));
    QVERIFY(!widget->contactCoilInserted(occupied.center(), 10));
    QCOMPARE(stack->count(), commands);
    ContactCoilWidget *contact = widget->contactCoilInserted(linkOnly.center(), 10);
    QVERIFY(contact);
    // The contact is placed by its cell rather than at the exact point passed in, so the expected
    // position is worked out from the cell's rectangle.
    QCOMPARE(contact->pos(), EditorScene::ladderItemPos(linkOnly));
    QCOMPARE(stack->count(), commands + 1);
    QCOMPARE(scene->mode(), 3);
    // The editor is closed before its project is unloaded, so no open diagram is left on a project
    // that is gone. The later call in cleanup() then has nothing left to close.
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellInsert::boundLineLabel()
{
    MainWidget *widget = openPlant();
    EditorScene *scene = widget->scene();
    BaseItem *motor = scene->findBlockItem(0, 40, 0);
    const int firstFree = scene->projectTree()->requestUniqueId();
    LineLabelWidget *label = widget->lineLabelInserted_init(motor, QPointF(800, 100));
    QVERIFY(label);
    QCOMPARE(label->referencedBlock(), motor->loadData());
    // A new id, which no other label of the project carries.
    QVERIFY(label->loadData()->lineLabelId >= firstFree);
    for (QGraphicsItem *item : scene->lineLabelItems())
        if (item != label)
            QVERIFY(static_cast<LineLabelWidget *>(item)->loadData()->lineLabelId != label->loadData()->lineLabelId);
    QCOMPARE(scene->mode(), 3);
    // Without a block to refer to, no label is made.
    QVERIFY(!widget->lineLabelInserted_init(nullptr, QPointF(800, 200)));
    // Names in use are not free.
    QVERIFY(!widget->isLineLabelNameFree(QStringLiteral("Motor")));
    QVERIFY(widget->isLineLabelNameFree(QStringLiteral("Pump")));
}

void TestShellInsert::memoryBar_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("colour");
    // The pairs sit on both sides of a colour change: 4603 and 4604 bytes both show 33 but differ
    // in colour, as 9209 and 9210 do at 66. The colour therefore cannot be chosen from the rounded
    // percentage. The 20000 row checks that the value stops at 100.
    QTest::newRow("green") << 4603 << 33 << "#4CF000";
    QTest::newRow("yellow") << 4604 << 33 << "#F5F000";
    QTest::newRow("yellow top") << 9209 << 66 << "#F5F000";
    QTest::newRow("red") << 9210 << 66 << "#FF0000";
    QTest::newRow("over budget") << 20000 << 100 << "#FF0000";
    QTest::newRow("empty") << 0 << 0 << "#4CF000";
}

void TestShellInsert::memoryBar()
{
    QFETCH(int, bytes);
    QFETCH(int, value);
    QFETCH(QString, colour);
    myProgressBar bar;
    bar.showUsage(bytes);
    QCOMPARE(bar.value(), value);
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.text(), QStringLiteral("Used Memory:   %") + QString::number(value));
    // Matching "stop: 0 " together with the colour pins the first stop of the gradient; the colour
    // alone could match elsewhere in the style sheet.
    QVERIFY2(bar.styleSheet().contains(QStringLiteral("stop: 0 ") + colour), qPrintable(bar.styleSheet()));
}

void TestShellInsert::memoryBarSumsTheProject()
{
    MainWidget *widget = openPlant();
    const int before = widget->memoryBar()->value();
    // Enough blocks of a large record anywhere in the project move the bar.
    for (int i = 0; i < 40; ++i)
        widget->itemInserted(1, QPointF(100 + 10 * i, 900));
    // The bar follows once the inserts have returned to the event loop.
    QTRY_VERIFY(widget->memoryBar()->value() > before);
    const int withBlocks = widget->memoryBar()->value();
    // A second diagram of the same project shows the same sum.
    const QString second = QFileInfo(m_plant->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    QCOMPARE(ShellHost::openDiagram(second)->editorWidget()->mainWidget()->memoryBar()->value(), withBlocks);
}

QTEST_MAIN(TestShellInsert)
#include "tst_shell_insert.moc"
