/*
 * Drives the project window through its panel factories and checks which tabs it builds, in what
 * order and for which project. Before a test function or data row runs, init() sets up a new main
 * window, plug-in and five factories, and cleanup() takes them down again; the mime types and the
 * project manager are registered once for the whole run. A test opens an empty project file with
 * open(), which makes the window call createPanel() on the factories. It then reads the result
 * back through tabTexts() and through the widgets the factories recorded.
 */
#include "testproject.h"

#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/iprojectpanelfactory.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/propertiespanel.h>
#include <projectexplorer/session.h>

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace ProjectExplorer;

// A panel whose form reports the device's capabilities from its constructor, as the
// device configurator does.
class CapabilityForm : public QLabel
{
public:
    CapabilityForm(Project *project, bool dnp3, bool iec61850)
    {
        // Runs inside createPanel(), so the report reaches the window before the factory has
        // returned this panel. The right tabs must still end up hidden once all of them are there.
        ProjectExplorerPlugin::instance()->proWindow()->updatetabs(project, true, dnp3, iec61850);
    }
};

class TestPanelFactory : public IProjectPanelFactory
{
public:
    TestPanelFactory(const char *id, const QString &name, int priority)
        : m_id(QString::fromLatin1(id)), m_name(name), m_priority(priority)
    {
    }
    QString id() const override { return m_id; }
    QString displayName() const override { return m_name; }
    int priority() const override { return m_priority; }
    // Refuses projects by the start of their name. The default of a line break matches none of the
    // names used here, so a factory supports every project until a test changes m_refuse: with "b"
    // it takes project "a" and turns "b" away.
    bool supports(Project *project) override { return !project->displayName().startsWith(m_refuse); }
    PropertiesPanel *createPanel(Project *project) override
    {
        auto *panel = new PropertiesPanel;
        panel->setDisplayName(m_id + QStringLiteral("Panel"));
        QWidget *widget = capabilities ? new CapabilityForm(project, dnp3, iec61850) : new QLabel;
        // The project's name on the widget lets a test tell whose panel it is looking at.
        widget->setObjectName(project->displayName());
        panel->setWidget(widget);
        made.append(widget);
        return panel;
    }

    // Entries are appended and never removed, so the size counts every widget made so far. A
    // widget that has been deleted leaves a null entry, which shows that its panel is gone.
    QList<QPointer<QWidget>> made;
    bool capabilities = false;
    // Read only when capabilities is set, at the moment a panel is created.
    bool dnp3 = true;
    bool iec61850 = true;
    QString m_refuse = QStringLiteral("\n");

private:
    QString m_id;
    QString m_name;
    int m_priority;
};

class TestHostProjectWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabsByPriority();
    void capabilitiesFromAPanelConstructor_data();
    void capabilitiesFromAPanelConstructor();
    void panelsAreMadePerProject();

private:
    Project *open(const QString &name);
    QStringList tabTexts(bool visibleOnly = false) const;

    Core::MainWindow *m_window = nullptr;
    ProjectExplorerPlugin *m_explorer = nullptr;
    TestProjectManager m_manager;
    QList<TestPanelFactory *> m_factories;
    QTemporaryDir m_dir;
};

void TestHostProjectWindow::initTestCase()
{
    QString error;
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/testtypes.xml"), &error),
             qPrintable(error));
    ExtensionSystem::PluginManager::addObject(&m_manager);
}

void TestHostProjectWindow::init()
{
    m_window = new Core::MainWindow;
    // Must come before the plug-in is made, since the project window is expected to sit on this
    // main window's project page.
    Core::ICore::setMainWindow(m_window);
    m_explorer = new ProjectExplorerPlugin;
    // Registered out of order, as the plug-in's own order differs from the priorities.
    m_factories << new TestPanelFactory("ProjectExplorer.MqttTable", QStringLiteral("MQTT  Table"), 90)
                << new TestPanelFactory("ProjectExplorer.DeviceConfigurationPanel", QStringLiteral("Device Configuration"), 81)
                << new TestPanelFactory("ProjectExplorer.Dnp3MasterTable", QStringLiteral("Dnp3 Master"), 88)
                << new TestPanelFactory("ProjectExplorer.Iec61850Table", QStringLiteral("IEC61850"), 87)
                << new TestPanelFactory("ProjectExplorer.DeviceConfPanel", QStringLiteral("PLC and Expansions"), 82);
    for (TestPanelFactory *factory : qAsConst(m_factories))
        ExtensionSystem::PluginManager::addObject(factory);
}

void TestHostProjectWindow::cleanup()
{
    // The plug-in goes first, while the factories and the main window it works with still exist. A
    // factory leaves the object pool before it is deleted, so that the pool holds no dangling
    // pointer.
    delete m_explorer;
    for (TestPanelFactory *factory : qAsConst(m_factories)) {
        ExtensionSystem::PluginManager::removeObject(factory);
        delete factory;
    }
    // init() appends five new factories, so the deleted ones must not stay in the list.
    m_factories.clear();
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

// Creates the file empty, or empties an existing one, and loads it as a project. The error text is
// dropped; a failed load gives null.
Project *TestHostProjectWindow::open(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QString error;
    return ProjectExplorerPlugin::openProject(path, &error);
}

QStringList TestHostProjectWindow::tabTexts(bool visibleOnly) const
{
    QTabWidget *tabs = m_explorer->proWindow()->tabs();
    QStringList texts;
    // A hidden tab keeps its index and text, so the full list tells a hidden tab from one that was
    // not made.
    for (int i = 0; i < tabs->count(); ++i)
        if (!visibleOnly || tabs->isTabVisible(i))
            texts.append(tabs->tabText(i));
    return texts;
}

void TestHostProjectWindow::tabsByPriority()
{
    QCOMPARE(m_explorer->proWindow()->parentWidget(), m_window->projectPage());
    open(QStringLiteral("tabs.tpro"));
    // Registered with priorities 90, 81, 88, 87 and 82, the tabs must come out as 81, 82, 87, 88,
    // 90.
    QCOMPARE(tabTexts(), QStringList({"Device Configuration", "PLC and Expansions", "IEC61850", "Dnp3 Master",
                                      "MQTT  Table"}));
    QCOMPARE(m_explorer->proWindow()->tabs()->objectName(), QStringLiteral("PanelTabs"));
}

void TestHostProjectWindow::capabilitiesFromAPanelConstructor_data()
{
    QTest::addColumn<bool>("dnp3");
    QTest::addColumn<bool>("iec61850");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Device Configuration", "PLC and Expansions", "IEC61850", "Dnp3 Master", "MQTT  Table"};
    QTest::newRow("both") << true << true << all;
    // Taking one capability away drops just its own tab: four of the five stay visible, still in
    // priority order.
    QTest::newRow("no dnp3") << false << true
                             << QStringList{"Device Configuration", "PLC and Expansions", "IEC61850", "MQTT  Table"};
    QTest::newRow("no iec61850") << true << false
                                 << QStringList{"Device Configuration", "PLC and Expansions", "Dnp3 Master",
                                                "MQTT  Table"};
}

void TestHostProjectWindow::capabilitiesFromAPanelConstructor()
{
    QFETCH(bool, dnp3);
    QFETCH(bool, iec61850);
    QFETCH(QStringList, shown);
    // The last factory registered is "PLC and Expansions" with priority 82, which sorts before the
    // IEC61850 (87) and Dnp3 Master (88) tabs. Its report therefore concerns tabs that come after
    // its own.
    TestPanelFactory *configurator = m_factories.last();
    configurator->capabilities = true;
    configurator->dnp3 = dnp3;
    configurator->iec61850 = iec61850;
    open(QStringLiteral("caps.tpro"));
    // Every tab exists once; the capabilities only hide some.
    QCOMPARE(tabTexts().size(), 5);
    // The report must not make the window build its panels a second time.
    QCOMPARE(configurator->made.size(), 1);
    QCOMPARE(tabTexts(true), shown);
}

void TestHostProjectWindow::panelsAreMadePerProject()
{
    TestPanelFactory *first = m_factories.at(1);
    // The first factory registered is the MQTT one, so project "b" will do without that tab.
    m_factories.first()->m_refuse = QStringLiteral("b");
    Project *a = open(QStringLiteral("a.tpro"));
    Project *b = open(QStringLiteral("b.tpro"));
    Internal::ProjectWindow *window = m_explorer->proWindow();
    // Opening a second project adds it to the selector but leaves the first one shown, so no panel
    // has been made for b yet.
    QCOMPARE(window->currentProject(), a);
    QCOMPARE(first->made.size(), 1);
    QCOMPARE(first->made.last()->objectName(), QStringLiteral("a"));
    auto *selector = window->findChild<QComboBox *>(QStringLiteral("ProjectSelector"));
    QCOMPARE(selector->count(), 2);
    window->setCurrentProject(b);
    QCOMPARE(first->made.size(), 2);
    QVERIFY(!first->made.first()); // a's panel went with a's tabs
    QCOMPARE(first->made.last()->objectName(), QStringLiteral("b"));
    // tabTexts() includes hidden tabs here, so the refused panel has no tab at all.
    QVERIFY(!tabTexts().contains(QStringLiteral("MQTT  Table")));

    // Closing the shown project shows the next one.
    QVERIFY(ProjectExplorerPlugin::unloadProject(b));
    QCOMPARE(window->currentProject(), a);
    // Entry 1 of the list was b's widget, so this is a third one: a's panel is built anew when a
    // is shown again, not kept from the first time.
    QCOMPARE(first->made.last()->objectName(), QStringLiteral("a"));
    QVERIFY(ProjectExplorerPlugin::unloadProject(a));
    QCOMPARE(window->currentProject(), nullptr);
    QCOMPARE(window->tabs()->count(), 0);
}

QTEST_MAIN(TestHostProjectWindow)
#include "tst_host_projectwindow.moc"
