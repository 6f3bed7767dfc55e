/*
 * Checks the widget around one diagram: which actions, buttons and menus it offers, how scene
 * modes move cursor and buttons, and when editing or saving is locked. Some tests build a bare
 * widget; those that depend on the host's commands, its modes or a project open a real editor
 * through a host shared by the whole run. The two button groups are told apart only by being
 * exclusive or not, and their numeric ids tie buttons to scene modes and commands. Every test
 * begins in the host's Edit mode and ends with its editors closed.
 */
#include "shellfixture.h"

#include "scene/baseitem.h"
#include "document/diagramfile.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "sceneedit/gateclipboard.h"

#include <coreplugin/modemanager.h>

#include <QButtonGroup>
#include <QMenu>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace {

// Ends with the closing list tag because it is swapped in for that tag: the connector becomes the
// last item and the list stays closed. The item count stated in the file is left as it was.
const QByteArray LibConnectorItem = R"(        <Item>
            <ItemType>LibraryIOConnector</ItemType>
            <ItemPosX>400</ItemPosX>
            <ItemPosY>80</ItemPosY>
            <LibConnectorType>0</LibConnectorType>
            <Connection0 name="In0" isConnected="0"/>
        </Item>
    </ItemList>)";

QStringList toolTips(const QToolBar *toolBar)
{
    QStringList tips;
    for (QAction *action : toolBar->actions()) {
        // Tested first, because QToolBar has a widget for separators too, which would otherwise
        // end up as "spacer".
        if (action->isSeparator()) {
            tips.append(QStringLiteral("|"));
            continue;
        }
        QWidget *widget = toolBar->widgetForAction(action);
        if (qobject_cast<QProgressBar *>(widget))
            tips.append(QStringLiteral("memory"));
        else if (auto *button = qobject_cast<QToolButton *>(widget))
            tips.append(button->toolTip());
        else
            tips.append(QStringLiteral("spacer"));
    }
    return tips;
}

// Texts are returned raw, with any "&" for the keyboard mnemonic, so "&Undo" and "Undo" count as
// different entries.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Returns the first exclusive group among the widget's children at any depth. The tests use the
// result without a null check, so the widget must keep one exclusive group for the modes and one
// other group for the commands; a third group could make either lookup return the wrong one.
QButtonGroup *modeGroup(MainWidget *widget)
{
    for (QButtonGroup *group : widget->findChildren<QButtonGroup *>())
        if (group->exclusive())
            return group;
    return nullptr;
}

QButtonGroup *commandGroup(MainWidget *widget)
{
    for (QButtonGroup *group : widget->findChildren<QButtonGroup *>())
        if (!group->exclusive())
            return group;
    return nullptr;
}

} // namespace

// The main widget of one diagram: actions, tool bar, menus, modes, locks.
class TestShellMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void actions_data();
    void actions();
    void toolBarAndMenus();
    void ladderButtons_data();
    void ladderButtons();
    void modeCursors_data();
    void modeCursors();
    void editingLock_data();
    void editingLock();
    void saveAndLabelState_data();
    void saveAndLabelState();
    void onlyTheCurrentEditorSetsHostSave();
    void reloadDoesNotDoubleCommands();
    void destroyedWidgetGetsNoTicks();

private:
    // Opens a diagram from the "loose" folder, with no project opened for it. The extension in the
    // name matters: saveAndLabelState expects different states for .kvo and .skvo.
    Nodewright *openLoose(const QString &name, const QByteArray &contents);
    std::unique_ptr<ShellHost> m_host;
};

void TestShellMainWidget::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellMainWidget::cleanupTestCase()
{
    m_host.reset();
}

void TestShellMainWidget::init()
{
    UserPrompt::startRecording();
    // Set before every test because a failed check in editingLock returns early and can leave the
    // host in another mode, which would lock the widgets of later tests.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellMainWidget::cleanup()
{
    // Closed without asking about changes, which tests such as the paste in
    // reloadDoesNotDoubleCommands leave behind, and while prompts are still being recorded.
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

Nodewright *TestShellMainWidget::openLoose(const QString &name, const QByteArray &contents)
{
    return ShellHost::openDiagram(m_host->write(QStringLiteral("loose/") + name, contents));
}

void TestShellMainWidget::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("save") << "saveAction" << "Save Diagram" << "Saves current diagram" << "Ctrl+S" << false;
    QTest::newRow("save as") << "saveAsAction" << "Save Diagram As.." << "Saves the diagram in a different name"
                             << "Ctrl+Shift+S" << false;
    QTest::newRow("exit") << "exitAction" << "Exit" << "Exits the application" << "Ctrl+Q" << false;
    QTest::newRow("delete") << "deleteAction" << "Delete" << "Removes the selected object" << "" << true;
    QTest::newRow("properties") << "propertiesAction" << "Object Properties" << "Object Properties" << "" << true;
    QTest::newRow("zoom in") << "actionZoomin" << "Zoom In" << "Zoom In" << "Shift+Up" << false;
    QTest::newRow("zoom out") << "actionZoomout" << "Zoom Out" << "Zoom Out" << "Shift+Down" << false;
    QTest::newRow("select all") << "selectAllAction" << "Select All" << "Select All" << "Ctrl+A" << false;
    QTest::newRow("copy") << "copyAction" << "Copy" << "Copy" << "Ctrl+C" << true;
    QTest::newRow("paste") << "pasteAction" << "Paste" << "Paste" << "Ctrl+V" << true;
    QTest::newRow("cut") << "cutAction" << "Cut" << "Cut" << "Ctrl+X" << true;
    // The blanks inside the brackets belong to the action's tool tip. The tool bar button for the
    // same command says "(Ctrl+H)" without them, as toolBarAndMenus expects.
    QTest::newRow("line label") << "actionHatEtiketi" << "Add Line Label" << "Add Line Label ( Ctrl+H )"
                                << "Ctrl+H" << false;
    // The text has two blanks before "BlockPack" and the tool tip one; the comparison is exact, so
    // both must stay as they are.
    QTest::newRow("pack") << "actionSaveAsSubroutine" << "Save As  BlockPack" << "Save As BlockPack" << "" << false;
    QTest::newRow("lib ios") << "actionLibIOs" << "Subroutine I/O s" << "Subroutine I/O s" << "" << false;
    QTest::newRow("find") << "actionFind" << "Find" << "Find" << "" << true;
    QTest::newRow("zoom 1:1") << "actionZoomNorm" << "Zoom 1:1" << "Zoom 1:1" << "" << true;
    QTest::newRow("align") << "actionAlignHorizontal" << "AlignHorizontal" << "AlignHorizontal" << "" << true;
    QTest::newRow("print preview") << "printPreviewAction" << "Print Preview" << "Print Preview" << "" << false;
}

void TestShellMainWidget::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, shortcut);
    QFETCH(bool, hasIcon);
    MainWidget widget;
    QCOMPARE(widget.objectName(), QStringLiteral("MainWidget"));
    // Counts only direct children, leaving out actions that belong to the tool bar or the menus.
    // As a lower bound it lets new actions be added without touching this test.
    QCOMPARE(widget.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly).size() >= 33, true);
    auto *action = widget.findChild<QAction *>(name);
    // Puts the missing action's name in the failure message and stops before the pointer is used.
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), text);
    QCOMPARE(action->toolTip(), toolTip);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    QCOMPARE(!action->icon().isNull(), hasIcon);
    // An action may sit in no widget, or first of all in a menu. The tool bar holds separate
    // buttons that trigger the actions, so an action placed there directly would fail here.
    QVERIFY(action->associatedWidgets().isEmpty() || qobject_cast<QMenu *>(action->associatedWidgets().first()));
}

void TestShellMainWidget::toolBarAndMenus()
{
    MainWidget widget;
    QCOMPARE(toolTips(widget.toolBar()),
             (QStringList{"Object Move Mode", "Objects Connect Mode", "Objects Add Mode", "Text Add Mode",
                          "Add Line Label (Ctrl+H)", "Group Blocks", "Subroutine I/O s", "Add Contact", "Add Coil", "Add Inverted Contact",
                          "Add Inverted Coil", "|", "Save", "Save As..", "Diagram Settings", "|", "Zoom In",
                          "Zoom Out", "Reset Zoom", "Find", "|", "memory", "spacer"}));
    QButtonGroup *modes = modeGroup(&widget);
    QCOMPARE(modes->checkedId(), 3);
    QList<int> ids;
    for (QAbstractButton *button : modes->buttons())
        ids.append(modes->id(button));
    // Ids come in the order in which the buttons joined the group, which is also their order on
    // the tool bar: move is 3, connect 1, add 0, text 2. Scene modes use the same numbers, so
    // changing an id here changes the mode that its button selects.
    QCOMPARE(ids, (QList<int>{3, 1, 0, 2, 5, 6, 7, 10, 11, 12, 13}));
    QButtonGroup *commands = commandGroup(&widget);
    ids.clear();
    for (QAbstractButton *button : commands->buttons())
        ids.append(commands->id(button));
    // These ids overlap with those of the mode group but mean something else: 3 is Save here and
    // Move there. A button must therefore be fetched from the right group.
    QCOMPARE(ids, (QList<int>{3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(commands->button(9)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(modes->button(5)->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    auto *memory = widget.findChild<QProgressBar *>(QStringLiteral("memoryBar"));
    QCOMPARE(memory->value(), 0);
    QCOMPARE(memory->maximum(), 13814);
    QCOMPARE(widget.toolBar()->iconSize(), QSize(30, 30));
    QVERIFY(!widget.toolBar()->isMovable());

    QCOMPARE(widget.objectMenu()->title(), QStringLiteral("Object"));
    QCOMPARE(menuTexts(widget.objectMenu()), (QStringList{"Object Properties", "|", "Cut", "Copy", "Delete", "|",
                                                          "AlignHorizontal", "Align Vertical"}));
    QCOMPARE(widget.objectMenu()->defaultAction()->objectName(), QStringLiteral("propertiesAction"));
    // A bare widget's menu ends with the separator. In an opened editor Undo and Redo are there as
    // well, which reloadDoesNotDoubleCommands counts.
    QCOMPARE(menuTexts(widget.backgroundMenu()), (QStringList{"Paste", "Select All", "|"}));

    // Buttons trigger their actions.
    QSignalSpy zoomIn(widget.findChild<QAction *>(QStringLiteral("actionZoomin")), &QAction::triggered);
    // Follows the path from button to action; a count of exactly one also rules out a doubled
    // connection.
    commands->button(6)->click();
    QCOMPARE(zoomIn.size(), 1);
    QSignalSpy label(widget.findChild<QAction *>(QStringLiteral("actionHatEtiketi")), &QAction::triggered);
    // A mode button does two things with one click: it triggers its action and switches the scene
    // to the mode of its id.
    modes->button(5)->click();
    QCOMPARE(label.size(), 1);
    QCOMPARE(widget.scene()->mode(), 5);
}

void TestShellMainWidget::ladderButtons_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("shown");
    QTest::newRow("function blocks") << "plant" << false;
    QTest::newRow("ladder") << "rungs" << true;
}

void TestShellMainWidget::ladderButtons()
{
    QFETCH(QString, fixture);
    QFETCH(bool, shown);
    // The fixture's name is part of the second argument, so the two rows do not share one.
    LumaflwProject *project = m_host->openProject(fixture, fixture + QStringLiteral("ladder"));
    QVERIFY(project);
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    QButtonGroup *modes = modeGroup(widget);
    for (int id : {3, 1, 0, 2, 5, 6, 10, 11, 12, 13}) {
        // A widget in a QToolBar is shown and hidden through the action that the tool bar made for
        // it, not on the widget itself. The inner loop finds that action by comparing widgets, and
        // it stays null if the button is not on the bar.
        QAction *action = nullptr;
        for (QAction *candidate : widget->toolBar()->actions())
            if (widget->toolBar()->widgetForAction(candidate) == modes->button(id))
                action = candidate;
        QVERIFY(action);
        // Ids below 10 must be visible in both rows, the four ladder buttons only for "rungs". For
        // id 6 the expectation is true either way; for id 11 it equals the row's value.
        QCOMPARE(action->isVisible(), id < 10 || shown);
    }
    // Editors go first, so that none is open on the project's diagram when it is unloaded.
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellMainWidget::modeCursors_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("cursor");
    // The button expected to be down afterwards. Modes 7, 8 and 9 leave the earlier choice in
    // place, so those rows expect 2, the button clicked beforehand; mode 4 has no button of its
    // own and brings back 3, the move button.
    QTest::addColumn<int>("checked");
    QTest::newRow("insert item") << 0 << ":/images/ins_cursor.png" << 0;
    QTest::newRow("insert line") << 1 << ":/images/link_cursor.png" << 1;
    QTest::newRow("add text") << 2 << ":/images/text_cursor.png" << 2;
    QTest::newRow("move") << 3 << "" << 3;
    QTest::newRow("selection") << 4 << "" << 3;
    QTest::newRow("line label") << 5 << ":/images/lineLabelCursor.png" << 5;
    QTest::newRow("group") << 6 << ":/images/groupBlocksCursor.png" << 6;
    QTest::newRow("lib io keeps") << 7 << ":/images/libIOCursor.png" << 2;
    QTest::newRow("pack keeps") << 8 << ":/images/subRoutineCursor.png" << 2;
    QTest::newRow("label init keeps") << 9 << ":/images/lineLabelCursor.png" << 2;
    QTest::newRow("contact") << 10 << ":/images/lineLabelCursor.png" << 10;
    QTest::newRow("coil") << 11 << ":/images/lineLabelCursor.png" << 11;
    QTest::newRow("inverted contact") << 12 << ":/images/lineLabelCursor.png" << 12;
    QTest::newRow("inverted coil") << 13 << ":/images/lineLabelCursor.png" << 13;
}

void TestShellMainWidget::modeCursors()
{
    QFETCH(int, mode);
    QFETCH(QString, cursor);
    QFETCH(int, checked);
    MainWidget widget;
    // The text button was chosen before.
    modeGroup(&widget)->button(2)->click();
    QCOMPARE(widget.scene()->mode(), 2);
    widget.scene()->setMode(mode);
    // Read from the viewport, since that is the widget of a graphics view that lies under the
    // mouse.
    const QCursor shown = widget.view()->viewport()->cursor();
    if (cursor.isEmpty()) {
        QCOMPARE(shown.shape(), Qt::ArrowCursor);
    } else {
        QCOMPARE(shown.shape(), Qt::BitmapCursor);
        // Compared as images, because QPixmap has no comparison of its content.
        QCOMPARE(shown.pixmap().toImage(), QPixmap(cursor).toImage());
        // The tip is the top left corner. QCursor would put it in the middle of the pixmap if no
        // hot spot were given.
        QCOMPARE(shown.hotSpot(), QPoint(0, 0));
    }
    QCOMPARE(modeGroup(&widget)->checkedId(), checked);
}

void TestShellMainWidget::editingLock_data()
{
    QTest::addColumn<QString>("hostMode");
    QTest::addColumn<int>("runState");
    QTest::addColumn<bool>("locked");
    // Editing is free only when the host is in Edit and the run state is 5; changing either one is
    // enough to lock it.
    QTest::newRow("edit, editing") << "Edit" << 5 << false;
    QTest::newRow("edit, simulation") << "Edit" << 0 << true;
    QTest::newRow("edit, online") << "Edit" << 2 << true;
    QTest::newRow("project, editing") << "Project" << 5 << true;
    QTest::newRow("project, simulation") << "Project" << 0 << true;
}

void TestShellMainWidget::editingLock()
{
    QFETCH(QString, hostMode);
    QFETCH(int, runState);
    QFETCH(bool, locked);
    Nodewright *editor = openLoose(QStringLiteral("lock.kvo"), ShellHost::fixture("plant/main.kvo"));
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    // Locked means that the tool bar is off and no block can be moved. The state is read anew at
    // every call. With no blocks in the scene the second half would hold by itself, so the fixture
    // needs some.
    auto isLocked = [widget] {
        const bool toolBarOff = !widget->toolBar()->isEnabled();
        bool frozen = true;
        for (QGraphicsItem *item : widget->scene()->blockItems())
            frozen = frozen && !(item->flags() & QGraphicsItem::ItemIsMovable);
        return toolBarOff && frozen;
    };
    widget->setRunMode(runState);
    // The byte array is a temporary, but it lives until the end of this statement, long enough for
    // the Id to be made from its characters.
    Core::ModeManager::activateMode(Core::Id(hostMode.toUtf8().constData()));
    QCOMPARE(isLocked(), locked);
    // The run state has to reach the scene even in rows where the host's mode alone would lock the
    // widget.
    QCOMPARE(widget->scene()->runState(), runState);
    // Back in Edit with the run stopped, editing is free again.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    widget->setRunMode(5);
    QVERIFY(!isLocked());
    // Checked separately, because isLocked() is already false when just one of its two halves is
    // free.
    QVERIFY(widget->toolBar()->isEnabled());
}

void TestShellMainWidget::saveAndLabelState_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("connectors");
    QTest::addColumn<bool>("saveEnabled");
    QTest::addColumn<bool>("saveAllEnabled");
    QTest::addColumn<bool>("lineLabelEnabled");
    // Library connectors keep a .kvo diagram from being saved, while a .skvo pack that has them
    // can still be saved. Save All is off in both rows with connectors, even where Save is on.
    // Line labels are on only for a .kvo without connectors.
    QTest::newRow("diagram") << "d.kvo" << false << true << true << true;
    QTest::newRow("diagram with connectors") << "c.kvo" << true << false << false << false;
    QTest::newRow("pack") << "p.skvo" << false << true << true << false;
    QTest::newRow("pack with connectors") << "q.skvo" << true << true << false << false;
}

void TestShellMainWidget::saveAndLabelState()
{
    QFETCH(QString, file);
    QFETCH(bool, connectors);
    QFETCH(bool, saveEnabled);
    QFETCH(bool, saveAllEnabled);
    QFETCH(bool, lineLabelEnabled);
    QByteArray contents = ShellHost::fixture("plant/main.kvo");
    if (connectors)
        contents.replace("    </ItemList>", LibConnectorItem);
    Nodewright *editor = openLoose(file, contents);
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    // Confirms that the added item was really loaded as a connector; otherwise the states below
    // would be tested on the wrong scene.
    QCOMPARE(widget->scene()->hasLibIOConnectors(), connectors);
    widget->updateActions();
    QCOMPARE(ShellHost::commandAction(Core::Constants::SAVE)->isEnabled(), saveEnabled);
    QCOMPARE(ShellHost::commandAction(Core::Constants::SAVEAS)->isEnabled(), saveEnabled);
    QCOMPARE(ShellHost::commandAction(Core::Constants::SAVEALL)->isEnabled(), saveAllEnabled);
    // The widget's own Save and Save As buttons must agree with the host's commands checked above.
    QCOMPARE(commandGroup(widget)->button(3)->isEnabled(), saveEnabled);
    QCOMPARE(commandGroup(widget)->button(4)->isEnabled(), saveEnabled);
    QCOMPARE(modeGroup(widget)->button(5)->isEnabled(), lineLabelEnabled);
}

void TestShellMainWidget::onlyTheCurrentEditorSetsHostSave()
{
    QByteArray withConnectors = ShellHost::fixture("plant/main.kvo");
    withConnectors.replace("    </ItemList>", LibConnectorItem);
    // Opened first so that the next editor becomes the current one and this one stays behind it.
    Nodewright *blocked = openLoose(QStringLiteral("blocked.kvo"), withConnectors);
    Nodewright *plain = openLoose(QStringLiteral("plain.kvo"), ShellHost::fixture("plant/main.kvo"));
    QCOMPARE(Core::EditorManager::currentEditor(), plain);
    QVERIFY(ShellHost::commandAction(Core::Constants::SAVE)->isEnabled());
    // A clipboard change refreshes every widget; the one behind leaves the host's Save alone.
    GateClipBoard::instance()->setItems({});
    emit GateClipBoard::instance()->clipboardEvent();
    // Called directly on the widget behind, whose own diagram may not be saved. If it wrote its
    // state to the host, Save would now be off for the plain diagram.
    blocked->editorWidget()->mainWidget()->updateActions();
    QVERIFY(ShellHost::commandAction(Core::Constants::SAVE)->isEnabled());
    QVERIFY(ShellHost::commandAction(Core::Constants::SAVEALL)->isEnabled());
    Core::EditorManager::activateEditor(blocked);
    // Coming to the front is what applies the blocked diagram's state to the host's Save.
    QVERIFY(!ShellHost::commandAction(Core::Constants::SAVE)->isEnabled());
}

void TestShellMainWidget::reloadDoesNotDoubleCommands()
{
    const QString path = m_host->write(QStringLiteral("loose/reload.kvo"), ShellHost::fixture("plant/main.kvo"));
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QString error;
    // Loads the same file a second time into the open editor. The checks that follow look for
    // anything set up twice: blocks, menu entries or connections.
    QVERIFY(editor->document()->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypeContents));
    MainWidget *widget = editor->editorWidget()->mainWidget();
    EditorScene *scene = widget->scene();
    QCOMPARE(scene->blockItems().size(), 5);
    const QStringList background = menuTexts(widget->backgroundMenu());
    // Both spellings are added up, since the entry may carry a mnemonic. For Redo, filter()
    // matches part of the text and so covers both forms by itself.
    QCOMPARE(background.count(QStringLiteral("&Undo")) + background.count(QStringLiteral("Undo")), 1);
    QCOMPARE(background.filter(QStringLiteral("Redo")).size(), 1);

    // Copy works on the selection, so it is cleared first to leave block 10 as the only one
    // copied.
    scene->clearSelection();
    scene->findBlockItem(0, 10, 0)->setSelected(true);
    widget->findChild<QAction *>(QStringLiteral("copyAction"))->trigger();
    QAction *paste = widget->findChild<QAction *>(QStringLiteral("pasteAction"));
    QVERIFY(paste->isEnabled());
    paste->trigger();
    // One paste adds one block to the five. A paste action connected twice would give seven.
    QCOMPARE(scene->blockItems().size(), 6);
    // The host's Undo follows this widget's stack; one step takes the paste back.
    QVERIFY(widget->undoAction()->isEnabled());
    // A single step must take the whole paste back to five blocks.
    widget->undoAction()->trigger();
    QCOMPARE(scene->blockItems().size(), 5);
}

void TestShellMainWidget::destroyedWidgetGetsNoTicks()
{
    // The clock is reached through the plugin and only borrowed here: the test starts and stops it
    // but must not delete it.
    QTimer *clock = m_host->plugin->clock();
    auto kept = std::make_unique<MainWidget>();
    auto gone = std::make_unique<MainWidget>();
    // The signal of the surviving scene serves as proof that ticks arrive. QGraphicsScene emits it
    // from the event loop, so it needs the waiting check below.
    QSignalSpy changed(kept->scene(), &QGraphicsScene::changed);
    // Destroyed before the clock starts, so every tick of this run comes after it is gone. A
    // connection left over from it would then reach freed memory.
    gone.reset();
    clock->start(5);
    QTRY_VERIFY(!changed.isEmpty());
    // Stopped while the other widget still exists, and so that the shared clock does not keep
    // ticking into whatever runs next.
    clock->stop();
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestShellMainWidget)
#include "tst_shell_mainwidget.moc"
