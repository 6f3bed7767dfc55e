/*
 * Checks how the mode bar, the mode manager and the shared editor area and Output pane follow the
 * current mode. Each test starts from a fresh, shown window that has the Edit and Project modes;
 * it can add modes through the object pool, switch by id or button click, and then read back the
 * current mode, the bar order or the parent of a shared widget. Modes listed in m_modes are taken
 * out of the pool and deleted by cleanup() before the window goes. A test that deletes its mode
 * itself keeps it out of that list.
 */
#include <coreplugin/editormanager.h>
#include <coreplugin/editormanagerplaceholder.h>
#include <coreplugin/icore.h>
#include <coreplugin/imode.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/outputpane.h>
#include <coreplugin/outputpaneplaceholder.h>
#include <extensionsystem/pluginmanager.h>
#include <utils/minisplitter.h>

#include <QAction>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// A mode as the editor plug-in makes it: its page shows the editor area and Output pane.
class PluginMode : public Core::IMode
{
public:
    PluginMode(const char *id, int priority)
    {
        setId(Core::Id(id));
        setDisplayName(QString::fromLatin1(id));
        setPriority(priority);
        auto *page = new Utils::MiniSplitter(Qt::Vertical);
        page->addWidget(new Core::EditorManagerPlaceHolder(this));
        page->addWidget(new Core::OutputPanePlaceHolder(this, page));
        setWidget(page);
    }
    // The page goes with its mode, and its child widgets go with the page. A shared widget still
    // parented there would be destroyed too, so take the mode out of the pool before deleting it.
    ~PluginMode() override { delete widget(); }
};

class TestHostModes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modesAreOrderedByPriority();
    void oneSignalPerSwitch();
    void disabledModeRefuses();
    void removedModeGivesWay();
    void titledActionShowsItsHeading();
    void actionsBelowModesByPriority();
    void sharedWidgetsMoveWithTheMode();
    void sharedWidgetsOutliveAModePage();

private:
    QStringList barOrder() const;
    QToolButton *button(const QString &objectName) const;

    Core::MainWindow *m_window = nullptr;
    QList<PluginMode *> m_modes;
};

void TestHostModes::init()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    // isVisible() is true just for widgets whose ancestors are shown, so the visibility check on
    // the editor area needs this.
    m_window->show();
}

void TestHostModes::cleanup()
{
    // Out of the pool before the delete, so the pool is not left with a pointer to a dead mode,
    // and while the window is still there to react to the removal.
    for (PluginMode *mode : qAsConst(m_modes)) {
        ExtensionSystem::PluginManager::removeObject(mode);
        delete mode;
    }
    // QtTest runs the test functions on one object, so a list left filled would be deleted again
    // after the next test.
    m_modes.clear();
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
    m_window = nullptr;
}

// Takes the object names of the buttons from first to last, without separators. Buttons of plain
// actions would be listed too, so it suits tests that add modes alone.
QStringList TestHostModes::barOrder() const
{
    QStringList names;
    for (QAction *action : m_window->modeBar()->actions())
        if (!action->isSeparator())
            names.append(m_window->modeBar()->widgetForAction(action)->objectName());
    return names;
}

// Gives null when no button has this name. The callers dereference the result at once, so the mode
// must already be in the bar.
QToolButton *TestHostModes::button(const QString &objectName) const
{
    return m_window->modeBar()->findChild<QToolButton *>(objectName);
}

void TestHostModes::modesAreOrderedByPriority()
{
    // Added late, through the object pool, in the wrong order.
    m_modes << new PluginMode("Online View", 72) << new PluginMode("Simulation", 73);
    for (PluginMode *mode : qAsConst(m_modes))
        ExtensionSystem::PluginManager::addObject(mode);
    QStringList ids;
    for (Core::IMode *mode : Core::ModeManager::modes())
        ids.append(mode->id().toString());
    // Higher numbers come first: 73 lands ahead of 72 although it was added second.
    const QStringList expected{"Edit", "Project", "Simulation", "Online View"};
    QCOMPARE(ids, expected);
    QCOMPARE(barOrder(), expected);
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id("Edit"));
}

void TestHostModes::oneSignalPerSwitch()
{
    QSignalSpy changed(Core::ModeManager::instance(), &Core::ModeManager::currentModeChanged);
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    QCOMPARE(changed.count(), 1);
    // Argument 0 is the new mode, argument 1 the one it replaced.
    QCOMPARE(changed.last().at(0).value<Core::IMode *>(), m_window->projectMode());
    QCOMPARE(changed.last().at(1).value<Core::IMode *>(), m_window->editMode());
    // Activating the current mode again is no switch, so the count stays at 1.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    QCOMPARE(changed.count(), 1);
    button(QStringLiteral("Edit"))->click();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(Core::ModeManager::currentMode(), m_window->editMode());
    QVERIFY(button(QStringLiteral("Edit"))->isChecked());
    QVERIFY(!button(QStringLiteral("Project"))->isChecked());
    Core::ModeManager::activateMode(Core::Id("No Such Mode"));
    QCOMPARE(changed.count(), 2);
}

void TestHostModes::disabledModeRefuses()
{
    auto *mode = new PluginMode("Simulation", 73);
    m_modes << mode;
    ExtensionSystem::PluginManager::addObject(mode);
    mode->setEnabled(false);
    QVERIFY(!button(QStringLiteral("Simulation"))->isEnabled());
    // Created after the mode was added and disabled, so it counts the refused activation alone.
    QSignalSpy changed(Core::ModeManager::instance(), &Core::ModeManager::currentModeChanged);
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Core::ModeManager::currentMode(), m_window->editMode());
    mode->setEnabled(true);
    QVERIFY(button(QStringLiteral("Simulation"))->isEnabled());
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    QCOMPARE(Core::ModeManager::currentMode(), mode);
}

void TestHostModes::removedModeGivesWay()
{
    // Not put in m_modes, because the test deletes the mode itself and cleanup() would delete it a
    // second time.
    auto *mode = new PluginMode("Simulation", 73);
    ExtensionSystem::PluginManager::addObject(mode);
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    ExtensionSystem::PluginManager::removeObject(mode);
    delete mode;
    QCOMPARE(Core::ModeManager::currentMode(), m_window->editMode());
    QCOMPARE(barOrder(), QStringList({"Edit", "Project"}));
}

void TestHostModes::titledActionShowsItsHeading()
{
    auto *connect = new QAction(QStringLiteral("Connect/Disconnect Device"), m_window);
    // With titledAction set the button shows the heading, otherwise the action's own text. Setting
    // a property must be enough to update the button, as no call to the mode manager follows.
    connect->setProperty("titledAction", true);
    connect->setProperty("heading", QStringLiteral("Disconnected"));
    Core::ModeManager::addAction(connect, 50);
    auto buttonOf = [this](QAction *action) {
        return qobject_cast<QToolButton *>(m_window->modeBar()->widgetForAction(action));
    };
    QCOMPARE(buttonOf(connect)->text(), QStringLiteral("Disconnected"));
    connect->setProperty("heading", QStringLiteral("Connected"));
    QCOMPARE(buttonOf(connect)->text(), QStringLiteral("Connected"));
    // A change of the action (its icon follows the state) keeps the heading.
    connect->setIcon(QIcon(QPixmap(8, 8)));
    QCOMPARE(buttonOf(connect)->text(), QStringLiteral("Connected"));
    connect->setProperty("titledAction", false);
    QCOMPARE(buttonOf(connect)->text(), QStringLiteral("Connect/Disconnect Device"));
}

void TestHostModes::actionsBelowModesByPriority()
{
    auto *send = new QAction(QStringLiteral("Send"), m_window);
    auto *connect = new QAction(QStringLiteral("Connect"), m_window);
    Core::ModeManager::addAction(connect, 50);
    Core::ModeManager::addAction(send, 90);
    QList<QAction *> actions = m_window->modeBar()->actions();
    // The two actions end the bar, right after the separator. With Edit, Project, separator, send,
    // connect the last index is 4, so the separator is at 2 and mid(3) gives 90 before 50, not the
    // order of adding.
    const int separator = actions.indexOf(actions.last()) - 2;
    QVERIFY(actions.at(separator)->isSeparator());
    QCOMPARE(actions.mid(separator + 1), QList<QAction *>({send, connect}));
    delete send;
    QCOMPARE(m_window->modeBar()->actions().last(), connect);
}

void TestHostModes::sharedWidgetsMoveWithTheMode()
{
    auto *mode = new PluginMode("Simulation", 73);
    m_modes << mode;
    ExtensionSystem::PluginManager::addObject(mode);
    QTabWidget *area = Core::EditorManager::editorArea();
    Core::OutputPane *pane = m_window->outputPane();
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(area->parentWidget())->mode(), m_window->editMode());

    Core::ModeManager::activateMode(Core::Id("Simulation"));
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(area->parentWidget())->mode(), mode);
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(pane->parentWidget())->mode(), mode);
    QVERIFY(area->isVisible());

    // The Project page has an Output pane and no editor area: the area stays put.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(pane->parentWidget())->mode(), m_window->projectMode());
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(area->parentWidget())->mode(), mode);

    // At this point the area sits on the Simulation page and the pane on the Project page, so Edit
    // has to gather them from two places.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(area->parentWidget())->mode(), m_window->editMode());
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(pane->parentWidget())->mode(), m_window->editMode());
}

void TestHostModes::sharedWidgetsOutliveAModePage()
{
    auto *mode = new PluginMode("Simulation", 73);
    ExtensionSystem::PluginManager::addObject(mode);
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    // A QPointer turns null when its object is destroyed, so these two tell whether the widgets
    // survived the page.
    QPointer<QTabWidget> area = Core::EditorManager::editorArea();
    QPointer<Core::OutputPane> pane = m_window->outputPane();
    // Removing the current mode makes Edit current, which must take the shared widgets off the
    // page; otherwise the next line would delete them along with their parent.
    ExtensionSystem::PluginManager::removeObject(mode);
    delete mode;
    QVERIFY(area);
    QVERIFY(pane);
    QCOMPARE(Core::ModeManager::currentMode(), m_window->editMode());
    QCOMPARE(qobject_cast<Core::ModePlaceHolder *>(area->parentWidget())->mode(), m_window->editMode());
}

QTEST_MAIN(TestHostModes)
#include "tst_host_modes.moc"
