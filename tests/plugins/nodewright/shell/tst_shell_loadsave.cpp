/*
 * Opens, reloads and saves diagrams through the host's editor and checks what the user and the
 * project see of it: progress dialog, prompts, messages, scene and file. The tests share one host,
 * built once for the whole run, while prompt recording starts anew around every test and open
 * editors are closed after it. A typical test writes an altered copy of a fixture through the
 * host, opens it, and compares the scene with the loaded model or with the bytes on disk. Tests
 * that open a project must close their editors and unload it themselves, in that order. Two tests
 * drive the widget or the dialog directly, without a diagram.
 */
#include "shellfixture.h"

#include "scene/baseitem.h"
#include "document/diagramfile.h"
#include "scene/editorscene.h"
#include "shell/progressingdialog.h"

#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "model/sceneloaddata.h"

#include <coreplugin/messagemanager.h>

#include <QProgressBar>
#include <QSignalSpy>
#include <QUndoStack>

namespace {

// The plant diagram with its item count set.
QByteArray plantCounting(int items)
{
    QByteArray bytes = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    // Only the stated count changes, the items stay as they are, so the tests using this show that
    // the dialog goes by the number in the file. If the fixture's count were not 10, nothing would
    // be replaced and both rows would load the same bytes.
    bytes.replace("<ItemCount>10</ItemCount>", "<ItemCount>" + QByteArray::number(items) + "</ItemCount>");
    return bytes;
}

} // namespace

// Loading a diagram into the editor, its progress, saving, and the error focus.
class TestShellLoadSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void progressDialogShownFrom50_data();
    void progressDialogShownFrom50();
    void progressSteps();
    void progressDialogFinishes();
    void ladderLeavesPhysicalIoOut();
    void brokenLinkIsKept();
    void manyBrokenLinksAskOnce();
    void absurdSceneIsCut();
    void reloadKeepsTheProjectDiagram();
    void autoSaveUsesThePlainName();
    void failedSaveKeepsTheFile();
    void focusOnItem();

private:
    std::unique_ptr<ShellHost> m_host;
};

void TestShellLoadSave::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellLoadSave::cleanupTestCase()
{
    // Released here, after the last cleanup() has closed the editors, instead of waiting for the
    // destructor of the test object.
    m_host.reset();
}

void TestShellLoadSave::init()
{
    // Starts before the test body, so prompts raised while a diagram opens are caught.
    // manyBrokenLinksAskOnce expects exactly one entry and so relies on beginning with an empty
    // record.
    UserPrompt::startRecording();
}

void TestShellLoadSave::cleanup()
{
    // QtTest calls this after a failed test too, so a test that returns early leaves no editor
    // open for the next. Passing false skips the question about unsaved changes, and closing comes
    // before the recording stops.
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

void TestShellLoadSave::progressDialogShownFrom50_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    // The two counts lie directly on either side of the limit.
    QTest::newRow("49") << 49 << false;
    QTest::newRow("50") << 50 << true;
}

void TestShellLoadSave::progressDialogShownFrom50()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    // The count is part of the file name, so the two rows open different files.
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("count/%1.kvo").arg(count), plantCounting(count)));
    QVERIFY(editor);
    ProgressingDialog *dialog = editor->editorWidget()->mainWidget()->progressDialog();
    QCOMPARE(dialog->isVisible(), shown);
    if (shown) {
        // Loading is over, yet the dialog is still up because it closes with a delay. Text and
        // value are therefore read first, and QTRY_VERIFY then runs the event loop until the
        // dialog hides.
        QCOMPARE(dialog->labelText(), QStringLiteral("Loading Finished."));
        QCOMPARE(dialog->progress(), 100);
        QTRY_VERIFY(!dialog->isVisible());
    } else {
        // The dialog keeps its starting text: finishing a small load must not write to it either.
        QCOMPARE(dialog->labelText(), QStringLiteral("Loading.."));
    }
}

void TestShellLoadSave::progressSteps()
{
    MainWidget widget;
    ProgressingDialog *dialog = widget.progressDialog();
    QCOMPARE(dialog->progress(), 15);
    QList<int> changedAt;
    widget.showLoadProgress(250, 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->progress(), 0);
    // The spy is attached after the first call has set the bar from 15 back to 0, so that jump is
    // not counted as a step.
    QSignalSpy values(dialog->findChild<QProgressBar *>(QStringLiteral("loadingBar")), &QProgressBar::valueChanged);
    // The bar is expected to move on every third item only. Of 250 items, item 3 is 1.2 percent
    // and item 5 exactly 2 percent, so a bar updated on every item would already move at 5, while
    // the list expects 6. After item 30 it shows 30 * 100 / 250 = 12.
    for (int done = 2; done <= 30; ++done) {
        const int before = values.size();
        widget.showLoadProgress(250, done);
        if (values.size() != before)
            changedAt.append(done);
    }
    QCOMPARE(changedAt, (QList<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
    QCOMPARE(dialog->progress(), 12);
    // A done count of -1 marks the end of the load.
    widget.showLoadProgress(250, -1);
    QCOMPARE(dialog->labelText(), QStringLiteral("Loading Finished."));
    // Closed by hand, since the check below would otherwise find it still open from the large
    // load.
    dialog->close();
    // Small diagrams never show it.
    widget.showLoadProgress(49, 3);
    QVERIFY(!dialog->isVisible());
}

void TestShellLoadSave::progressDialogFinishes()
{
    ProgressingDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading"));
    QCOMPARE(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    dialog.show();
    // A second finish() restarts the wait. At the check, 300 + 400 = 700 ms have passed since the
    // first call, more than the 600 ms delay, but only 400 ms since the second, which leaves a
    // margin of 200 ms.
    dialog.finish();
    QTest::qWait(300);
    dialog.finish();
    QTest::qWait(400);
    // 600 ms after the second call, not the first.
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.isVisible());
}

void TestShellLoadSave::ladderLeavesPhysicalIoOut()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("io"));
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    ProjectData *data = editor->diagramFile()->projectData();
    bool modelHoldsIo = false;
    // Types 28 to 34, both included, must occur in the model. Without this check the scene loop
    // below would also pass for a fixture that has none of them.
    for (BlockLoadData_t *block : *data->getBlocks())
        modelHoldsIo = modelHoldsIo || (block->blockType() >= 28 && block->blockType() <= 34);
    QVERIFY(modelHoldsIo);
    for (BaseItem *item : scene->blockItems())
        QVERIFY(item->blockType() < 28 || item->blockType() > 34);
    // Shows that the scene did receive ladder items, so the loop above did not pass merely because
    // the scene was empty.
    QVERIFY(!scene->contactCoilItems().isEmpty());
    // The editor has to go before its project does; cleanup() runs only after the body and would
    // be too late for that.
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellLoadSave::brokenLinkIsKept()
{
    QByteArray bytes = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    bytes.replace("<EndItemBlockNo>40</EndItemBlockNo>", "<EndItemBlockNo>999</EndItemBlockNo>");
    const QString path = m_host->write(QStringLiteral("broken/main.kvo"), bytes);
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    // Kept as the file holds it: a save writes it back.
    QCOMPARE(editor->diagramFile()->projectData()->arrows.size(), 3);
    QString error;
    // The file already holds 999 before this save over the same path, so finding it afterwards
    // shows that saving did not drop or renumber the broken link.
    QVERIFY(editor->document()->save(&error, path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("<EndItemBlockNo>999</EndItemBlockNo>"));
}

// A diagram with hundreds of links to blocks it does not hold opens after one box.
void TestShellLoadSave::manyBrokenLinksAskOnce()
{
    QByteArray links;
    // The links start at block 10 and end at 1000 to 1299, so no two of them share an end.
    for (int i = 0; i < 300; ++i)
        links += "        <Item>\n            <ItemType>Arrow</ItemType>\n"
                 "            <StartLineLabelId>-1</StartLineLabelId>\n"
                 "            <StartItemBlockNo>10</StartItemBlockNo>\n"
                 "            <EndItemBlockNo>" + QByteArray::number(1000 + i) + "</EndItemBlockNo>\n"
                 "            <InpConnectPoint>0</InpConnectPoint>\n"
                 "            <OutConnectPoint>0</OutConnectPoint>\n        </Item>\n";
    QByteArray bytes = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    bytes.replace("    </ItemList>", links + "    </ItemList>");
    Nodewright *editor = ShellHost::openDiagram(m_host->write(QStringLiteral("damaged/main.kvo"), bytes));
    QVERIFY(editor);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Line Insert Error. Error Code: 17"));
    // With 300 broken links, "290 more" means that the one box lists ten of them.
    QVERIFY(UserPrompt::recorded().first().informativeText.endsWith(
        QStringLiteral("... and 290 more links the diagram cannot draw, kept in the diagram.")));
    // The fixture's own 3 links plus the 300 added.
    QCOMPARE(editor->diagramFile()->projectData()->arrows.size(), 303);
}

void TestShellLoadSave::absurdSceneIsCut()
{
    QByteArray bytes = ShellHost::fixture(QStringLiteral("rungs/main.kvo"));
    bytes.replace("<SceneRectHeight>1200</SceneRectHeight>", "<SceneRectHeight>1000000000</SceneRectHeight>");
    // Must be set before the diagram is opened. It also acts as a check, since QtTest fails the
    // test if the announced warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("scene of 1700 x 1000000000 is cut")));
    Nodewright *editor = ShellHost::openDiagram(m_host->write(QStringLiteral("absurd/main.kvo"), bytes));
    QVERIFY(editor);
    QCOMPARE(editor->scene()->sceneRect(), QRectF(0, 0, 1700, 20000));
}

void TestShellLoadSave::reloadKeepsTheProjectDiagram()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("reload"));
    const QString path = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QCOMPARE(editor->scene()->blockItems().size(), 5);
    QString error;
    QVERIFY(editor->document()->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypeContents));
    // A reload that added to the scene instead of replacing its content would give 10 here.
    QCOMPARE(editor->scene()->blockItems().size(), 5);
    // Looked up by path in the project tree, not through the editor, to show that the project
    // still holds the diagram's blocks after the reload.
    QCOMPARE(project->projectTree()->getData(path)->getBlocks()->size(), 5);
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellLoadSave::autoSaveUsesThePlainName()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("autosave"));
    const QString path = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(path);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    // Attached after opening, so only messages from the two saves count: none for the autosave,
    // one for the plain save.
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(widget->save(path + QStringLiteral(".autosave"), true));
    QVERIFY(QFile::exists(path + QStringLiteral(".autosave")));
    QCOMPARE(written.size(), 0);
    QVERIFY(widget->save(path, false));
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().at(0).toString(), QStringLiteral("<b><FONT COLOR=#0000FF> > The file is saved.</FONT></b>"));
    QCOMPARE(widget->fileName(), path);
    QFile::remove(path + QStringLiteral(".autosave"));
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellLoadSave::failedSaveKeepsTheFile()
{
    const QString path = m_host->write(QStringLiteral("fail/main.kvo"), ShellHost::fixture(QStringLiteral("plant/main.kvo")));
    Nodewright *editor = ShellHost::openDiagram(path);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    // A folder stands where the file should go.
    const QString blocked = m_host->write(QStringLiteral("fail/blocker"), "x") + QStringLiteral("/main.kvo");
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(!widget->save(blocked, false));
    // A failed save must not take over the new name, or the next plain save would go to the
    // blocked path.
    QCOMPARE(widget->fileName(), path);
    QCOMPARE(written.size(), 1);
    const QString line = written.first().at(0).toString();
    // The message is HTML, so the path is looked for in its escaped form.
    QVERIFY2(line.contains(QStringLiteral("#FF0000")) && line.contains(blocked.toHtmlEscaped()), qPrintable(line));
    QVERIFY(!line.contains(QStringLiteral("The file is saved.")));
}

void TestShellLoadSave::focusOnItem()
{
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("focus/main.kvo"), ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    MainWidget *widget = editor->editorWidget()->mainWidget();
    EditorScene *scene = widget->scene();
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    widget->focusOnItem(10);
    // The whole list is compared, so a second selected item would fail the test as well.
    QCOMPARE(scene->selectedItems(), (QList<QGraphicsItem *>{scene->findBlockItem(0, 10, 0)}));
    widget->focusOnItem(4242);
    QVERIFY(scene->selectedItems().isEmpty());
    // One message for each of the two calls: the number is reported whether or not a block has it.
    // An unknown number also clears the earlier selection.
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.last().at(0).toString(),
             QStringLiteral("<b><FONT COLOR=#FF0000> > fbd_get_error_block() =4242</FONT></b>"));
}

QTEST_MAIN(TestShellLoadSave)
#include "tst_shell_loadsave.moc"
