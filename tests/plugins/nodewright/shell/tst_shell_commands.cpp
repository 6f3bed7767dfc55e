/*
 * Drives the host window with simulated clicks and keys and checks that the Edit commands and the
 * Delete key act on the diagram in front and leave other open diagrams alone. One host window
 * serves the whole run; before each test it is made active again, and after it everything opened
 * is closed. A test opens a project copy, brings a diagram up through the project tree, acts on
 * it, then compares block counts, selection and the position in that diagram's undo stack. Each
 * diagram has its own stack, so a command that reaches the wrong one shows up as a changed count
 * or index.
 */
#include "shellfixture.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/portwidget.h"
#include "scene/textitem.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"

#include "document/diagramfile.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/navigationwidget.h>
#include <coreplugin/outputpane.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/projecttreewidget.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

namespace {

// Used as the message of failed checks, because a command served by the wrong widget is mostly a
// question of where the focus was. A null focus widget gives a fixed text.
QString describeFocus()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? QStringLiteral("%1 (%2)").arg(focus->metaObject()->className(), focus->objectName())
                 : QStringLiteral("no focus");
}

// The command's action runs in the editor's widget.
bool servedBy(const char *id, Core::IEditor *editor)
{
    Core::Command *command = Core::ActionManager::command(Core::Id(id));
    QAction *action = command ? command->activeAction() : nullptr;
    // Climbs from the active action through its QObject parents until it meets the editor's
    // widget. With no command or no active action the loop body never runs and the answer is
    // false.
    for (QObject *object = action; object; object = object->parent())
        if (object == editor->widget())
            return true;
    return false;
}

// Returned by value, so checkOnlyInFront can keep it and compare it with the selection after
// Select All.
QList<QGraphicsItem *> selected(Nodewright *editor)
{
    return editor->scene()->selectedItems();
}

} // namespace

// The host's Edit commands and the editor's keys act on the diagram in front, the way
// the user brings it there: tab clicks, the project tree, the Output pane.
class TestShellCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void editCommandsFollowTheDiagramInFront();
    void deleteKeyRemovesTheSelection_data();
    void deleteKeyRemovesTheSelection();
    void deleteKeyEditsANoteBeingTyped();
    void editKeysActOnce();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    QTabBar *tabBar() const { return Core::EditorManager::editorArea()->tabBar(); }
    // A copy of the plant project with a second diagram, a copy of the first.
    QString openPairProject(const QString &name);
    // Null when the tree or the file's entry is not found, or when the editor in front afterwards
    // is not a Nodewright, so callers check the result before use.
    Nodewright *openFromTree(const QString &fileName);
    void clickTab(Core::IEditor *editor);
    void closeTab(Core::IEditor *editor);
    // The insert tool of the editor's tool bar, then a click on the canvas.
    void addBlock(Nodewright *editor, const QPointF &scenePos);
    void click(Nodewright *editor, const QPointF &scenePos);
    // The Edit menu's command and the keys, with the focus where the user left it.
    void triggerCommand(const char *id);
    // Fails when no widget has the focus; it never gives the focus to anything itself.
    void pressKeys(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The Edit commands serve front; Select All, Edit > Undo and Ctrl+Z leave other as it is.
    void checkOnlyInFront(Nodewright *front, Nodewright *other);

    // Created in initTestCase and shared by the tests, which keep apart by giving their project
    // copies different names.
    std::unique_ptr<ShellHost> m_host;
};

void TestShellCommands::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_host->window->resize(1400, 900);
    // The tests click at widget coordinates and addBlock demands a visible tool button, so the
    // window has to be really on screen before the first test.
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
}

void TestShellCommands::cleanupTestCase()
{
    m_host.reset();
}

void TestShellCommands::init()
{
    // Stopped in cleanup only after closeEverything, so prompts raised while the editors close
    // still fall inside the recording.
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    // Keys reach the window the user works in (a loading box may have taken it).
    m_host->window->activateWindow();
    // The window system may be slow to honour activateWindow, so Qt is told directly as well and
    // the next line waits. Without an active window there is no focus widget and pressKeys would
    // fail.
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
}

void TestShellCommands::cleanup()
{
    // Runs after a failed test too, so the next one does not start with this one's editors open.
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
}

QString TestShellCommands::openPairProject(const QString &name)
{
    // The project is completed on disk first and opened only then: copy it, add the second
    // diagram, list that diagram in the project file. An empty string returned from any step means
    // failure, which the caller tests for.
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    m_host->write(name + QStringLiteral("/second.kvo"), ShellHost::fixture(QStringLiteral("plant/main.kvo")));
    QFile projectFile(file);
    if (!projectFile.open(QIODevice::Append))
        return QString();
    projectFile.write("KVO_FILES += second.kvo\n");
    // Closing flushes the buffered line, so the project opened below is read with second.kvo in
    // it.
    projectFile.close();
    // second.kvo repeats main.kvo's numbers: Build saves it renumbered, so it opens unmodified.
    LumaflwProject *project = ShellHost::openProjectFile(file);
    if (!project)
        return QString();
    // Build is triggered as a global command with no project argument, so the project is made the
    // startup project beforehand.
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    return QFileInfo(file).absolutePath();
}

Nodewright *TestShellCommands::openFromTree(const QString &fileName)
{
    QTreeView *tree = m_host->projectTree();
    if (!tree)
        return nullptr;
    // Searches the whole tree from its first top-level row and stops at the first entry whose
    // shown text equals the file name exactly.
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, fileName, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return nullptr;
    // A row under a collapsed parent has an empty visual rectangle, so the ancestors are expanded
    // and the row scrolled into view before its centre is taken as the click point.
    for (QModelIndex parent = found.first().parent(); parent.isValid(); parent = parent.parent())
        tree->expand(parent);
    tree->scrollTo(found.first());
    const QPoint at = tree->visualRect(found.first()).center();
    // The double click follows a single click on the same spot, as a user's hand makes it. The
    // events go to the viewport, which is the widget that receives the mouse in an item view.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
}

void TestShellCommands::clickTab(Core::IEditor *editor)
{
    // The index is looked up on each call because closing and reopening diagrams shifts the tabs.
    const int index = Core::EditorManager::editorArea()->indexOf(editor->widget());
    QVERIFY(index >= 0);
    QTest::mouseClick(tabBar(), Qt::LeftButton, Qt::NoModifier, tabBar()->tabRect(index).center());
    QCOMPARE(Core::EditorManager::currentEditor(), editor);
}

void TestShellCommands::closeTab(Core::IEditor *editor)
{
    const int index = Core::EditorManager::editorArea()->indexOf(editor->widget());
    QVERIFY(index >= 0);
    QWidget *button = tabBar()->tabButton(index, QTabBar::RightSide);
    // The style decides on which side of the tab the close button sits, so both sides are tried.
    if (!button)
        button = tabBar()->tabButton(index, QTabBar::LeftSide);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestShellCommands::click(Nodewright *editor, const QPointF &scenePos)
{
    // Turns the scene point into viewport pixels with the view's current scroll and scale. Nothing
    // is scrolled here, so the point has to lie in the visible part of the canvas.
    DiagramView *view = mainOf(editor)->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePos));
}

void TestShellCommands::addBlock(Nodewright *editor, const QPointF &scenePos)
{
    QToolButton *insert = nullptr;
    // The button is recognised by its tool tip, so changing that text in the tool bar breaks this
    // lookup.
    for (QToolButton *button : mainOf(editor)->toolBar()->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Objects Add Mode"))
            insert = button;
    QVERIFY(insert && insert->isVisible());
    const int before = editor->scene()->blockItems().size();
    QTest::mouseClick(insert, Qt::LeftButton);
    click(editor, scenePos);
    // One click on the canvas must place exactly one block; this also proves the tool was armed
    // and the point was free to take it.
    QCOMPARE(editor->scene()->blockItems().size(), before + 1);
}

void TestShellCommands::triggerCommand(const char *id)
{
    QAction *action = ShellHost::commandAction(id);
    QVERIFY(action);
    // Being registered is not enough: the action has to be an entry of the Edit menu. Triggering a
    // disabled action does nothing, which checkOnlyInFront relies on for Undo with an empty stack.
    QVERIFY(m_host->window->editMenu()->actions().contains(action));
    action->trigger();
}

void TestShellCommands::pressKeys(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no focus");
    // QTest offers the key to the shortcut map before it delivers it to the widget, so menu
    // shortcuts take part as they do with a real keyboard.
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

void TestShellCommands::checkOnlyInFront(Nodewright *front, Nodewright *other)
{
    // Records both diagrams first, then checks in turn who serves the commands, how Undo looks,
    // what Select All selects and, if front has nothing to undo, that Undo changes neither
    // diagram.
    QCOMPARE(Core::EditorManager::currentEditor(), front);
    const int frontBlocks = front->scene()->blockItems().size();
    const int otherBlocks = other->scene()->blockItems().size();
    const int frontIndex = front->diagramFile()->undoStack()->index();
    const int otherIndex = other->diagramFile()->undoStack()->index();
    const QList<QGraphicsItem *> otherSelection = selected(other);
    for (const char *id : {Core::Constants::UNDO, Core::Constants::REDO, Core::Constants::CUT, Core::Constants::COPY,
                           Core::Constants::PASTE, Core::Constants::SELECTALL})
        QVERIFY2(servedBy(id, front), qPrintable(QStringLiteral("%1 with the focus on %2").arg(id, describeFocus())));
    QAction *undo = ShellHost::commandAction(Core::Constants::UNDO);
    QCOMPARE(undo->isEnabled(), front->diagramFile()->undoStack()->canUndo());
    // With nothing to undo in front, the label must not still show the step of the other diagram,
    // where blocks were added.
    if (!front->diagramFile()->undoStack()->canUndo())
        QVERIFY2(!undo->text().contains(QStringLiteral("Add Block")), qPrintable(undo->text()));

    triggerCommand(Core::Constants::SELECTALL);
    for (BaseItem *block : front->scene()->blockItems())
        QVERIFY(block->isSelected());
    QCOMPARE(selected(other), otherSelection);
    // Leaves front without a selection, so a later step does not act on all its blocks.
    front->scene()->clearSelection();

    // With steps of its own, front would rightly change on Undo, so the rest applies only to an
    // empty stack.
    if (front->diagramFile()->undoStack()->canUndo())
        return;
    // Both ways to undo must do nothing here. In the first call other holds 7 blocks, two of them
    // just added; if the menu command and the key both leaked through to it, 5 would be left.
    triggerCommand(Core::Constants::UNDO);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(other->scene()->blockItems().size(), otherBlocks);
    QCOMPARE(other->diagramFile()->undoStack()->index(), otherIndex);
    QCOMPARE(front->scene()->blockItems().size(), frontBlocks);
    QCOMPARE(front->diagramFile()->undoStack()->index(), frontIndex);
}

// Two diagrams of one project: one is edited, the other closed and opened again from
// the tree; the tabs, the tree and the Output pane take the focus in turn.
void TestShellCommands::editCommandsFollowTheDiagramInFront()
{
    QVERIFY(!openPairProject(QStringLiteral("pair")).isEmpty());
    Nodewright *a = openFromTree(QStringLiteral("main.kvo"));
    QVERIFY(a);
    Nodewright *b = openFromTree(QStringLiteral("second.kvo"));
    // A different editor must come up for the second file, and both must belong to the same
    // project for the test to mean anything.
    QVERIFY(b && b != a);
    QCOMPARE(b->diagramFile()->project(), a->diagramFile()->project());

    // Two blocks placed in main.kvo.
    clickTab(a);
    addBlock(a, QPointF(800, 300));
    addBlock(a, QPointF(800, 500));
    // The plant diagram starts with 5 blocks, so two more make 7. The counts below all follow from
    // this.
    QCOMPARE(a->scene()->blockItems().size(), 7);
    // The command's own text begins with a space and a comma, as in the Delete checks further
    // down; after "&Undo" and a space that gives two spaces before the comma.
    QCOMPARE(ShellHost::commandAction(Core::Constants::UNDO)->text(), QStringLiteral("&Undo  ,Add Block"));

    // second.kvo closed from its tab and opened again from the tree.
    closeTab(b);
    // The old pointer is only compared here, not dereferenced, since the editor is closed; it gets
    // a new value on the next line.
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(b));
    b = openFromTree(QStringLiteral("second.kvo"));
    QVERIFY(b && b != a);
    checkOnlyInFront(b, a);
    // Same check again after switching by tabs, because an editor just opened and one brought back
    // by its tab take the focus in different ways.
    clickTab(a);
    clickTab(b);
    checkOnlyInFront(b, a);

    // main.kvo's tab: its own Undo, once per Ctrl+Z.
    clickTab(a);
    QAction *undo = ShellHost::commandAction(Core::Constants::UNDO);
    QVERIFY2(undo->isEnabled(), qPrintable(describeFocus()));
    QCOMPARE(undo->text(), QStringLiteral("&Undo  ,Add Block"));
    // 7 blocks become 6. A key handled twice, by the menu shortcut and by the canvas, would leave
    // 5.
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(a->scene()->blockItems().size(), 6);
    triggerCommand(Core::Constants::UNDO);
    QCOMPARE(a->scene()->blockItems().size(), 5);
    triggerCommand(Core::Constants::REDO);
    QCOMPARE(a->scene()->blockItems().size(), 6);
    // The undo and redo steps on main.kvo must not have touched the second diagram, neither its 5
    // blocks nor its modified state.
    QCOMPARE(b->scene()->blockItems().size(), 5);
    QVERIFY(!b->document()->isModified());

    // The focus in the project tree, then a click on the tab in front.
    QTreeView *tree = m_host->projectTree();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(tree->model()->index(0, 0)).center());
    // Waits with a timeout, since the focus may arrive only after further events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    QCOMPARE(Core::EditorManager::currentEditor(), a);
    // This tab is already current, so no tab change happens; the click alone has to bring the
    // commands back to the diagram. Undo then takes 6 blocks to 5.
    clickTab(a);
    QVERIFY2(servedBy(Core::Constants::UNDO, a), qPrintable(describeFocus()));
    triggerCommand(Core::Constants::UNDO);
    QCOMPARE(a->scene()->blockItems().size(), 5);

    // The focus in the Output pane, then main.kvo brought to the front by the host.
    Core::OutputPane *output = m_host->window->outputPane();
    QVERIFY(output->isVisible());
    QTest::mouseClick(output->editor()->viewport(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), output->editor());
    // Here the editor is activated by a call instead of a tab click, while it is already the
    // current one and the focus sits in the Output pane. Redo takes 5 blocks back to 6.
    Core::EditorManager::activateEditor(a);
    triggerCommand(Core::Constants::REDO);
    QCOMPARE(a->scene()->blockItems().size(), 6);
    clickTab(b);
    checkOnlyInFront(b, a);

    // second.kvo closed while in front: main.kvo takes the commands back.
    closeTab(b);
    // No click follows the closing: the remaining editor must become current and take the keyboard
    // by itself, so Ctrl+Z takes its 6 blocks to 5.
    QCOMPARE(Core::EditorManager::currentEditor(), a);
    QVERIFY2(servedBy(Core::Constants::UNDO, a), qPrintable(describeFocus()));
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(a->scene()->blockItems().size(), 5);
}

void TestShellCommands::deleteKeyRemovesTheSelection_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a block") << int(ItemType::Block);
    QTest::newRow("a link") << int(ItemType::Link);
    QTest::newRow("a block pack") << int(ItemType::PackBlock);
}

// The Delete key through the shortcut map, with the item selected by a click; Ctrl+Z
// brings it back, one step per key.
void TestShellCommands::deleteKeyRemovesTheSelection()
{
    QFETCH(int, kind);
    // The kind's number goes into the name, so each row works on a project copy of its own.
    const QString name = QStringLiteral("delete%1").arg(kind);
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), name);
    QVERIFY(project);
    // Written before the sidebar is created, under the file name that the pack row later looks up
    // in the sidebar's list.
    m_host->write(name + QStringLiteral("/lib/inverter.skvo"),
                  ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    Nodewright *editor = openFromTree(QStringLiteral("main.kvo"));
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    QUndoStack *stack = editor->diagramFile()->undoStack();

    QGraphicsItem *target = nullptr;
    QPointF clickAt;
    switch (kind) {
    case ItemType::Block:
        target = scene->findBlockItem(0, 10, 0);
        QVERIFY(target);
        clickAt = target->sceneBoundingRect().center();
        break;
    case ItemType::Link:
        for (QGraphicsItem *item : scene->items())
            if (item->type() == ItemType::Link && static_cast<Arrow *>(item)->endPort()->blockNo() == 40)
                target = item;
        QVERIFY(target);
        // Takes a point 30 percent along the line and converts it from item to scene coordinates.
        // The centre of the bounding rectangle would not do, because a bent line need not pass
        // through it.
        clickAt = target->mapToScene(static_cast<Arrow *>(target)->path().pointAtPercent(0.3));
        break;
    case ItemType::PackBlock: {
        // The test owns this sidebar, and it lives until the end of the case, so it is still there
        // when the pack is placed.
        std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
            ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
        const QList<QListWidgetItem *> found =
            sidebar->listWidget()->findItems(QStringLiteral("inverter.skvo"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // The sidebar is never shown, so the press is sent as the list's signal instead of a mouse
        // event. The next click on the canvas then places the pack.
        emit sidebar->listWidget()->itemPressed(found.first());
        click(editor, QPointF(800, 400));
        QCOMPARE(scene->packBlockItems().size(), 1);
        target = scene->packBlockItems().first();
        clickAt = target->sceneBoundingRect().center();
        break;
    }
    }
    // Taken after the pack row has placed its item, so that step is not counted with the deletion.
    // Stack entries count from zero, so the new command is found at this number.
    const int count = stack->count();
    click(editor, clickAt);
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{target});

    pressKeys(Qt::Key_Delete);
    // After the deletion the pointer serves only for comparison; the undo below must bring back
    // the very same item, not a new one like it.
    QVERIFY2(!scene->items().contains(target), qPrintable(describeFocus()));
    QCOMPARE(stack->count(), count + 1);
    QCOMPARE(stack->text(count), QStringLiteral(" ,Delete"));
    QVERIFY(editor->document()->isModified());

    // One Ctrl+Z puts it back and leaves what came before.
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(scene->items().contains(target));
    // Undo moves the index back but keeps the command for redo, so the index is compared here and
    // not the count.
    QCOMPARE(stack->index(), count);
}

// While a note's text is typed, Delete removes a character and leaves the note.
void TestShellCommands::deleteKeyEditsANoteBeingTyped()
{
    QVERIFY(m_host->openProject(QStringLiteral("plant"), QStringLiteral("note")));
    Nodewright *editor = openFromTree(QStringLiteral("main.kvo"));
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    TextItem *note = nullptr;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Note)
            note = static_cast<TextItem *>(item);
    QVERIFY(note);
    DiagramView *view = mainOf(editor)->view();
    const QPoint at = view->mapFromScene(note->sceneBoundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The double click on the selected note opens its text for typing; without that state Delete
    // would be aimed at the item itself.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(scene->isTextEditing());
    // Puts the cursor before the first character, so Delete takes exactly that one and the rest of
    // the text remains.
    pressKeys(Qt::Key_Home, Qt::ControlModifier);
    pressKeys(Qt::Key_Delete);
    QVERIFY(scene->items().contains(note));
    QCOMPARE(note->text(), QStringLiteral("ump station"));
}

// Each key of the Edit commands acts once in the diagram with the keyboard.
void TestShellCommands::editKeysActOnce()
{
    QVERIFY(m_host->openProject(QStringLiteral("plant"), QStringLiteral("keys")));
    Nodewright *editor = openFromTree(QStringLiteral("main.kvo"));
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    QUndoStack *stack = editor->diagramFile()->undoStack();
    BaseItem *gate = scene->findBlockItem(0, 10, 0);
    QVERIFY(gate);
    click(editor, gate->sceneBoundingRect().center());
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{gate});
    const int blocks = scene->blockItems().size();

    pressKeys(Qt::Key_C, Qt::ControlModifier);
    pressKeys(Qt::Key_V, Qt::ControlModifier);
    // A paste handled twice would add two blocks, so the exact count is what shows that the key
    // acted once.
    QCOMPARE(scene->blockItems().size(), blocks + 1);
    const int pasted = stack->index();
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stack->index(), pasted - 1);
    QCOMPARE(scene->blockItems().size(), blocks);
    // The redo keys differ between platforms, so the first standard binding is asked for and split
    // into key and modifiers. For Ctrl+Y the value is 0x04000059: without the modifier bits 0x59
    // is left, which is Y, and the mask keeps 0x04000000, which is Ctrl.
    const int redo = QKeySequence(QKeySequence::Redo)[0];
    pressKeys(redo & ~Qt::KeyboardModifierMask, Qt::KeyboardModifiers(redo & Qt::KeyboardModifierMask));
    QCOMPARE(stack->index(), pasted);
    QCOMPARE(scene->blockItems().size(), blocks + 1);

    pressKeys(Qt::Key_A, Qt::ControlModifier);
    for (BaseItem *block : scene->blockItems())
        QVERIFY(block->isSelected());
    // Read after the redo has put the stack back at its top, so the cut appends to it and discards
    // nothing.
    const int commands = stack->count();
    pressKeys(Qt::Key_X, Qt::ControlModifier);
    QVERIFY(scene->blockItems().isEmpty());
    // Cutting all the blocks is a single step, however many there were, and carries the same label
    // as a deletion.
    QCOMPARE(stack->count(), commands + 1);
    QCOMPARE(stack->text(commands), QStringLiteral(" ,Delete"));
}

QTEST_MAIN(TestShellCommands)
#include "tst_shell_commands.moc"
