/*
 * Checks that a command's own action stands in for the right registered action while focus, mode
 * and lifetimes change. Each test gets a fresh main window from init(), adds editor-like widgets
 * as tabs and registers actions under a command. It then moves the keyboard with focus() or
 * switches the mode, which makes the host work out the context again, and reads the command's
 * active action, enabled state, text or trigger counts. The window has to be active throughout,
 * since without that no widget has the focus.
 */
#include <coreplugin/actioncontainer.h>
#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/modemanager.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Shared by all editor widgets of a test, so the id alone cannot tell which of two editors is
// meant; that has to come from the focus.
const char kEditorContext[] = "Nodewright Context";
const char kCommand[] = "Test.Undo";
} // namespace

// Two editor-like widgets, each with its own context object in one context id.
class TestHostActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostCommandsExistBeforePlugins_data();
    void hostCommandsExistBeforePlugins();
    void focusMovesTheCommand();
    void unregisterAndRegisterSwapsTheAction();
    void menusKeepTheContext();
    void destroyedActionIsDropped();
    void contextObjectDiesWithItsWidget();
    void modeContextActivatesCommands();
    void updateTextFollowsTheActiveAction();
    void checkedStateIsMirrored();
    void keysWorkWithoutAMenu();

private:
    QWidget *addEditorWidget(const QString &name);
    void focus(QWidget *widget);

    Core::MainWindow *m_window = nullptr;
    QList<QWidget *> m_editors;
};

void TestHostActions::init()
{
    // A new window for each test, so that no tab, focus or mode is left over from the one before.
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    m_window->show();
    QApplication::setActiveWindow(m_window);
    // Qt reports no focus widget while no window is active, so the tests can start only once the
    // window system has activated this one.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestHostActions::cleanup()
{
    // The list holds plain pointers to widgets that die with the window, so it is emptied first.
    m_editors.clear();
    // The host lets go of the window before the delete, so it holds no pointer to a window that is
    // being torn down.
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
    m_window = nullptr;
}

QWidget *TestHostActions::addEditorWidget(const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    auto *layout = new QVBoxLayout(widget);
    // Gives focus() an inner widget to aim at. The host then has to find the context from a child
    // of the context's widget, as in a real editor.
    layout->addWidget(new QLineEdit);
    m_window->editorArea()->addTab(widget, name);
    // A child of the widget, so the context object goes with it unless a test takes it out, as
    // contextObjectDiesWithItsWidget() does.
    auto *context = new Core::IContext(widget);
    context->setContext(Core::Context(Core::Id(kEditorContext)));
    context->setWidget(widget);
    Core::ICore::addContextObject(context);
    m_editors.append(widget);
    return widget;
}

void TestHostActions::focus(QWidget *widget)
{
    // A widget on a hidden tab cannot take the focus, so its tab comes to the front first. For a
    // widget outside the editor area indexOf() gives -1 and the step is skipped.
    if (auto *tabs = m_window->editorArea(); tabs->indexOf(widget) >= 0)
        tabs->setCurrentWidget(widget);
    // findChild() looks at children and not at the widget itself, so a line edit passed in
    // directly finds nothing and becomes the target on its own.
    QWidget *target = widget->findChild<QLineEdit *>();
    if (!target)
        target = widget;
    target->setFocus();
    // The focus may arrive with a later event, so it is polled. A failure here leaves this helper
    // only; the calling test runs on.
    QTRY_COMPARE(QApplication::focusWidget(), target);
}

void TestHostActions::hostCommandsExistBeforePlugins_data()
{
    QTest::addColumn<QByteArray>("id");
    // One row for each command, named by its id, so a failure tells which command is missing.
    for (const char *id : {Core::Constants::SAVE, Core::Constants::SAVEAS, Core::Constants::SAVEALL,
                           Core::Constants::PRINT, Core::Constants::PRINTPREVIEW, Core::Constants::UNDO,
                           Core::Constants::REDO, Core::Constants::CUT, Core::Constants::COPY,
                           Core::Constants::PASTE, Core::Constants::SELECTALL})
        QTest::newRow(id) << QByteArray(id);
}

void TestHostActions::hostCommandsExistBeforePlugins()
{
    QFETCH(QByteArray, id);
    // The quotes are part of the id. The last check of this test strips them from a copy and
    // expects the lookup to fail, so ids have to match as written.
    QVERIFY(id.startsWith("\"Corvanta\"."));
    Core::Command *command = Core::ActionManager::command(Core::Id(id));
    QVERIFY(command);
    QVERIFY(command->action());
    // Menus hold the command's own action, which follows the context.
    bool inMenu = false;
    // It is enough that one of the two menus holds the action. The pointer is compared, so another
    // action with the same text would not do.
    for (QMenu *menu : {m_window->fileMenu(), m_window->editMenu()})
        inMenu = inMenu || menu->actions().contains(command->action());
    QVERIFY(inMenu);
    for (const char *menu : {Core::Constants::M_FILE, Core::Constants::M_TOOLS, Core::Constants::M_HELP})
        QVERIFY(Core::ActionManager::actionContainer(Core::Id(menu)));
    // Without quotes it is another id.
    QVERIFY(!Core::ActionManager::command(Core::Id(QByteArray(id).replace("\"", ""))));
}

// Two actions share one command and one context id, so the focus alone decides which of them is
// shown, enabled and triggered.
void TestHostActions::focusMovesTheCommand()
{
    QWidget *first = addEditorWidget(QStringLiteral("first"));
    QWidget *second = addEditorWidget(QStringLiteral("second"));
    auto *undoFirst = new QAction(QStringLiteral("Undo first"), first);
    auto *undoSecond = new QAction(QStringLiteral("Undo second"), second);
    // Starting disabled makes the switch visible: the command's action has to turn from enabled to
    // disabled with the focus, and back when the active action itself is enabled.
    undoSecond->setEnabled(false);
    const Core::Context context{Core::Id(kEditorContext)};
    Core::Command *command = Core::ActionManager::registerAction(undoFirst, Core::Id(kCommand), context);
    // Registering under a known id returns the command that is there and adds the action to it.
    QCOMPARE(Core::ActionManager::registerAction(undoSecond, Core::Id(kCommand), context), command);
    QSignalSpy firstTriggered(undoFirst, &QAction::triggered);
    QSignalSpy secondTriggered(undoSecond, &QAction::triggered);

    focus(first);
    QCOMPARE(command->activeAction(), undoFirst);
    QVERIFY(command->action()->isEnabled());
    command->action()->trigger();
    QCOMPARE(firstTriggered.count(), 1);

    focus(second);
    QCOMPARE(command->activeAction(), undoSecond);
    QVERIFY(!command->action()->isEnabled());
    undoSecond->setEnabled(true);
    QVERIFY(command->action()->isEnabled());
    command->action()->trigger();
    QCOMPARE(secondTriggered.count(), 1);
    // Still 1 from the first trigger, so the second one reached only the editor in front.
    QCOMPARE(firstTriggered.count(), 1);

    // Outside both editors no context has the command.
    m_window->fileMenu()->setFocus();
    auto *outside = new QLineEdit(m_window->projectPage());
    // The line edit sits on the project page, which has to be showing before anything on it can
    // take the focus; so the mode is switched before focus() is called.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    focus(outside);
    // The command stays registered with both actions, but with none that fits it goes inactive and
    // its own action is disabled.
    QVERIFY(!command->isActive());
    QVERIFY(!command->action()->isEnabled());
}

// Runs the re-registration of an editor in the background and checks that it does not take the
// command from the editor in front.
void TestHostActions::unregisterAndRegisterSwapsTheAction()
{
    QWidget *first = addEditorWidget(QStringLiteral("first"));
    QWidget *second = addEditorWidget(QStringLiteral("second"));
    const Core::Context context{Core::Id(kEditorContext)};
    auto *firstAction = new QAction(QStringLiteral("first"), first);
    Core::Command *command = Core::ActionManager::registerAction(firstAction, Core::Id(kCommand), context);
    focus(first);
    QCOMPARE(command->activeAction(), firstAction);

    // What an editor does when it (re-)registers: hand over the command's own action,
    // then add its own. The editor in front keeps its action.
    auto *oldAction = new QAction(QStringLiteral("old"), second);
    auto *newAction = new QAction(QStringLiteral("new"), second);
    for (QAction *action : {oldAction, newAction}) {
        // What is handed over is the command's own action and not one that an editor registered,
        // so firstAction has to survive it. The second pass runs with firstAction and oldAction
        // both registered.
        Core::ActionManager::unregisterAction(command->action(), Core::Id(kCommand));
        Core::ActionManager::registerAction(action, Core::Id(kCommand), context);
        QCOMPARE(command->activeAction(), firstAction);
    }
    // Deleted while it is still registered, so that only newAction is left for the second editor.
    delete oldAction;
    focus(second);
    QCOMPARE(command->activeAction(), newAction);
    QSignalSpy triggered(newAction, &QAction::triggered);
    command->action()->trigger();
    QCOMPARE(triggered.count(), 1);

    // An action removed by name is gone; registering one twice lists it once.
    Core::ActionManager::registerAction(newAction, Core::Id(kCommand), context);
    // newAction was registered twice by now; had it been listed twice, one removal would leave it
    // active, as the second editor still has the focus. With it gone, the command falls back to
    // the first editor's action, which has the same context id.
    Core::ActionManager::unregisterAction(newAction, Core::Id(kCommand));
    QCOMPARE(command->activeAction(), firstAction);

    // The host's own placeholder stays under the editors' actions and keeps the text.
    Core::Command *copy = Core::ActionManager::command(Core::Id(Core::Constants::COPY));
    // The same hand-over for a command that the host made itself, whose own action is again the
    // one passed in.
    Core::ActionManager::unregisterAction(copy->action(), Core::Id(Core::Constants::COPY));
    Core::ActionManager::registerAction(new QAction(QStringLiteral("Copy"), second), Core::Id(Core::Constants::COPY),
                                        context);
    QVERIFY(copy->action()->isEnabled());
    QCOMPARE(copy->action()->text(), QStringLiteral("&Copy"));
    auto *outside = new QLineEdit(m_window->projectPage());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    focus(outside);
    // Outside the editors the placeholder takes over again. The command counts as active, unlike
    // one that only editors registered, but its action is disabled.
    QVERIFY(copy->isActive());
    QVERIFY(!copy->action()->isEnabled());
}

// Neither an open menu nor a lost focus may switch the command off, or it would be greyed out just
// when the user reaches for it in the menu.
void TestHostActions::menusKeepTheContext()
{
    QWidget *editor = addEditorWidget(QStringLiteral("editor"));
    auto *action = new QAction(QStringLiteral("act"), editor);
    Core::Command *command =
        Core::ActionManager::registerAction(action, Core::Id(kCommand), Core::Context(Core::Id(kEditorContext)));
    focus(editor);
    QVERIFY(command->isActive());

    // Alt+E gives the menu bar the keyboard: the menu still offers the editor's command.
    QTest::keyClick(m_window, Qt::Key_E, Qt::AltModifier);
    // The menu's opening is polled, and the active action is read while the menu is still showing.
    QTRY_VERIFY(m_window->editMenu()->isVisible());
    QCOMPARE(command->activeAction(), action);
    m_window->editMenu()->hide();

    // Focus leaving every window of ours keeps it too.
    QApplication::focusWidget()->clearFocus();
    QCOMPARE(QApplication::focusWidget(), nullptr);
    // No widget has the focus now, so there is nothing to work out a context from. The explicit
    // update shows that the last context is kept and not replaced by an empty one.
    Core::ICore::updateContext();
    QCOMPARE(command->activeAction(), action);
}

void TestHostActions::destroyedActionIsDropped()
{
    QWidget *editor = addEditorWidget(QStringLiteral("editor"));
    auto *global = new QAction(QStringLiteral("global"), m_window);
    // The fallback is disabled and the editor's action enabled, so the enabled state of the
    // command's action tells which of the two it follows.
    global->setEnabled(false);
    // No context is given, which makes this the action that remains when the editor's own is dead.
    Core::Command *command = Core::ActionManager::registerAction(global, Core::Id(kCommand));
    auto *local = new QAction(QStringLiteral("local"), editor);
    Core::ActionManager::registerAction(local, Core::Id(kCommand), Core::Context(Core::Id(kEditorContext)));
    focus(editor);
    QCOMPARE(command->activeAction(), local);
    QVERIFY(command->action()->isEnabled());

    // Editors never unregister their actions: the command lets go of a dead one.
    delete local;
    QCOMPARE(command->activeAction(), global);
    QVERIFY(!command->action()->isEnabled());
    // There is no result to compare: the call just must not reach the deleted action.
    command->action()->trigger();
    // The editor's id came in with the deleted action alone, so it has to leave the command's
    // context together with it.
    QVERIFY(!command->context().contains(Core::Id(kEditorContext)));
}

// A context object whose widget has died must neither stay current nor come back at the next
// update.
void TestHostActions::contextObjectDiesWithItsWidget()
{
    QWidget *editor = addEditorWidget(QStringLiteral("editor"));
    // Owned by the window and not by the editor, so the action survives and only the loss of the
    // context can make the command inactive.
    auto *action = new QAction(QStringLiteral("act"), m_window);
    Core::Command *command =
        Core::ActionManager::registerAction(action, Core::Id(kCommand), Core::Context(Core::Id(kEditorContext)));
    focus(editor);
    QVERIFY(Core::ICore::currentContextObject());
    QVERIFY(command->isActive());

    // A guarded pointer, so that the check after the delete can tell whether the object is really
    // still alive.
    QPointer<Core::IContext> context = editor->findChild<Core::IContext *>();
    // The context object is not the widget's child here: it outlives it.
    context->setParent(nullptr);
    m_editors.removeAll(editor);
    delete editor;
    QVERIFY(context);
    // The current context has to be cleared by the death of the widget itself; no update was asked
    // for yet.
    QCOMPARE(Core::ICore::currentContextObject(), nullptr);
    QVERIFY(!command->isActive());
    Core::ICore::updateContext();
    QVERIFY(!command->isActive());
    // Without a parent nothing else deletes it, so the test has to.
    delete context.data();
}

// No focus is moved here: the mode brings its own context id, which switches the command on when
// the mode is entered and off when it is left.
void TestHostActions::modeContextActivatesCommands()
{
    auto *projectAction = new QAction(QStringLiteral("project only"), m_window);
    Core::Command *command = Core::ActionManager::registerAction(
        projectAction, Core::Id("Test.ProjectOnly"), Core::Context(Core::Id(Core::Constants::C_PROJECT_MODE)));
    QVERIFY(!command->isActive());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    QCOMPARE(command->activeAction(), projectAction);
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    QVERIFY(!command->isActive());
}

// Shows both sides of the attribute: undo carries it and takes over the editor's text, copy does
// not and keeps its own.
void TestHostActions::updateTextFollowsTheActiveAction()
{
    Core::Command *undo = Core::ActionManager::command(Core::Id(Core::Constants::UNDO));
    QVERIFY(undo->hasAttribute(Core::Command::CA_UpdateText));
    QWidget *editor = addEditorWidget(QStringLiteral("editor"));
    auto *editorUndo = new QAction(QStringLiteral("&Undo Move"), editor);
    Core::ActionManager::registerAction(editorUndo, Core::Id(Core::Constants::UNDO),
                                        Core::Context(Core::Id(kEditorContext)));
    focus(editor);
    QCOMPARE(undo->action()->text(), QStringLiteral("&Undo Move"));
    // A text changed while the action is active has to come through too, without any change of
    // focus.
    editorUndo->setText(QStringLiteral("&Undo Insert"));
    QCOMPARE(undo->action()->text(), QStringLiteral("&Undo Insert"));

    // Without the attribute the menu keeps the command's first text.
    Core::Command *copy = Core::ActionManager::command(Core::Id(Core::Constants::COPY));
    auto *editorCopy = new QAction(QStringLiteral("Copy Blocks"), editor);
    Core::ActionManager::registerAction(editorCopy, Core::Id(Core::Constants::COPY),
                                        Core::Context(Core::Id(kEditorContext)));
    // The editor's action is the active one all the same, so the unchanged text below is not due
    // to a missed registration.
    QCOMPARE(copy->activeAction(), editorCopy);
    QCOMPARE(copy->action()->text(), QStringLiteral("&Copy"));
}

// The state runs both ways: triggering the command's action checks the editor's, and a change of
// the editor's comes back to the command's.
void TestHostActions::checkedStateIsMirrored()
{
    QWidget *editor = addEditorWidget(QStringLiteral("editor"));
    auto *toggle = new QAction(QStringLiteral("grid"), editor);
    // Set before the registration, so the command's action has to take over that it can be checked
    // and not only whether it is.
    toggle->setCheckable(true);
    Core::Command *command =
        Core::ActionManager::registerAction(toggle, Core::Id("Test.Toggle"), Core::Context(Core::Id(kEditorContext)));
    focus(editor);
    QVERIFY(command->action()->isCheckable());
    command->action()->trigger();
    QVERIFY(toggle->isChecked());
    QVERIFY(command->action()->isChecked());
    toggle->setChecked(false);
    QVERIFY(!command->action()->isChecked());
}

// A command's key works wherever its context is active, though no menu holds it.
void TestHostActions::keysWorkWithoutAMenu()
{
    QWidget *editor = addEditorWidget(QStringLiteral("editor"));
    auto *action = new QAction(QStringLiteral("act"), editor);
    Core::Command *command = Core::ActionManager::registerAction(action, Core::Id("Test.Keyed"),
                                                                 Core::Context(Core::Id(kEditorContext)));
    // The key is set on the command while the spy sits on the editor's action, so a press counts
    // only if it travels through the command.
    command->setDefaultKeySequence(QKeySequence(Qt::Key_F6));
    QSignalSpy triggered(action, &QAction::triggered);
    focus(editor);
    // Sent to the line edit that has the focus, as a real press would be, so the key has to work
    // from a child of the context's widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(triggered.count(), 1);

    // Outside the context the key does nothing.
    auto *outside = new QLineEdit(m_window->projectPage());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    focus(outside);
    QTest::keyClick(outside, Qt::Key_F6);
    // The count stays at 1 from the press inside the editor.
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(TestHostActions)
#include "tst_host_actions.moc"
