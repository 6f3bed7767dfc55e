/*
 * Looks up the two mode switchers in the plugin manager's object pool and checks them against what
 * the mode manager, the plugin's widgets and their own main windows show. The host and its current
 * mode are shared by all tests, so the tests that activate Simulation go back to Edit mode at
 * their end.
 */
#include "shellfixture.h"

#include "shell/modeuiswitcher.h"
#include "shell/onlineuiswitcher.h"
#include "shell/simulatoruiswitcher.h"

#include <coreplugin/editormanagerplaceholder.h>
#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <utils/styledbar.h>

#include <QDockWidget>
#include <QMenu>

// The Simulation and Online View modes and their pages.
class TestShellModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registered();
    void dockFollowsTheMode();
    void closedDockReturns();
    void popupMenu();
    void pages();

private:
    std::unique_ptr<ShellHost> m_host;
    // Both switchers are borrowed from the object pool and are not deleted here.
    SimulatorUiSwitcher *m_simulation = nullptr;
    OnlineUISwitcher *m_online = nullptr;
};

void TestShellModes::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    // A dock counts as visible only when its window is, so the isVisible() checks need the window
    // shown.
    m_host->window->show();
    m_simulation = ExtensionSystem::PluginManager::getObject<SimulatorUiSwitcher>();
    m_online = ExtensionSystem::PluginManager::getObject<OnlineUISwitcher>();
    QVERIFY(m_simulation && m_online);
}

void TestShellModes::cleanupTestCase()
{
    m_host.reset();
}

void TestShellModes::registered()
{
    Core::IMode *simulation = Core::ModeManager::mode(Core::Id("Simulation"));
    Core::IMode *online = Core::ModeManager::mode(Core::Id("Online View"));
    QVERIFY(simulation && online);
    QCOMPARE(simulation->displayName(), QStringLiteral("Simulation"));
    // The mode manager puts higher priorities first, so 73 places Simulation before Online View at
    // 72.
    QCOMPARE(simulation->priority(), 73);
    QCOMPARE(online->displayName(), QStringLiteral("Online View"));
    QCOMPARE(online->priority(), 72);
    QVERIFY(online->isEnabled());
    QCOMPARE(simulation->widget(), m_simulation->modeWidget());
    QCOMPARE(online->widget(), m_online->modeWidget());
}

void TestShellModes::dockFollowsTheMode()
{
    QDockWidget *dock = m_simulation->modeDock().dock;
    QVERIFY(dock);
    QVERIFY(m_simulation->modeDock().visibleByDefault);
    QCOMPARE(dock->widget(), m_host->plugin->simulationWidget());
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    QVERIFY(m_simulation->isInMode());
    QVERIFY(!m_online->isInMode());
    QVERIFY(dock->isVisible());
    QVERIFY(dock->toggleViewAction()->isVisible());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    QVERIFY(!m_simulation->isInMode());
    // Outside the mode the whole page is hidden, and isVisible() would be false for any dock on
    // it. Asking relative to the main window shows that the dock itself was hidden.
    QVERIFY(!dock->isVisibleTo(m_simulation->mainWindow()));
    QVERIFY(!dock->toggleViewAction()->isVisible());
}

void TestShellModes::closedDockReturns()
{
    QDockWidget *dock = m_simulation->modeDock().dock;
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    // Closes the dock while its mode is active, as its close button does; the change to Edit and
    // back below must bring it back, so a close lasts only until the mode is entered again.
    dock->close();
    QVERIFY(!dock->isVisible());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    Core::ModeManager::activateMode(Core::Id("Simulation"));
    QVERIFY(dock->isVisible());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellModes::popupMenu()
{
    // The caller owns the menu that createPopupMenu() returns; the actions in it belong to the
    // docks and outlive it.
    std::unique_ptr<QMenu> menu(m_simulation->mainWindow()->createPopupMenu());
    const QList<QAction *> actions = menu->actions();
    // The size is compared first because a mismatch ends the test before at() could go past the
    // end.
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0), m_simulation->modeDock().dock->toggleViewAction());
    QVERIFY(actions.at(1)->isSeparator());
    std::unique_ptr<QMenu> onlineMenu(m_online->mainWindow()->createPopupMenu());
    QCOMPARE(onlineMenu->actions().size(), 2);
    QCOMPARE(onlineMenu->actions().at(0), m_online->modeDock().dock->toggleViewAction());
    QCOMPARE(m_online->modeDock().dock->widget(), m_host->plugin->onlineWidget());
}

void TestShellModes::pages()
{
    // Every mode shows the one editor area.
    for (const char *id : {"Simulation", "Online View"})
        QVERIFY(Core::EditorManagerPlaceHolder::modeHasPlaceHolder(Core::ModeManager::mode(Core::Id(id))));
    // Only the Online View page has the tool bar strip, so the search on the Simulation page has
    // to come back empty.
    QVERIFY(!m_simulation->mainWindow()->findChild<Utils::StyledBar *>(QStringLiteral("modeToolBarStrip")));
    auto *strip = m_online->mainWindow()->findChild<Utils::StyledBar *>(QStringLiteral("modeToolBarStrip"));
    QVERIFY(strip);
    QVERIFY(strip->property("topBorder").toBool());
    // The spy has to be connected before the signal is sent. The count is read with no event loop
    // in between, so the dock must be arranged directly within the emit, and exactly once.
    QSignalSpy arranged(m_simulation, &ModeUiSwitcher::dockArranged);
    emit m_simulation->mainWindow()->resetLayout();
    QCOMPARE(arranged.size(), 1);
}

QTEST_MAIN(TestShellModes)
#include "tst_shell_modes.moc"
