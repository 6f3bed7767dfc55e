/*
 * Runs the plug-in inside a small host made of a main window, a text editor manager and a project
 * explorer. The three are built once, the plug-in is initialised against them, and the cases then
 * look at its commands, its project opening, its panels and the tabs shown per device. These
 * objects and one temporary folder are shared by the whole run, so a project left in the host's
 * session by one case is still there for the next. User prompts are recorded while a case runs,
 * and the cases read that record in place of a dialog.
 */
#include "pravaneplugin.h"

#include "database/paneltabledata.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"
#include "project/projectpanelfactory.h"
#include "userprompt/userprompt.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/iprojectpanelfactory.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/session.h>
#include <texteditor/texteditormanager.h>

#include <QAction>
#include <QIcon>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using QmakeProjectManager::Internal::PravanePlugin;

class TestProjectPlugin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase and cleanupTestCase once around the whole run, but init and
    // cleanup around each case and around each data row. Cases run in the order declared here,
    // which matters because the host's session is shared.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void poolAndCommands();
    void projectCommandsFollowTheCurrentProject();
    void opensProjectFiles();
    void missingProgramIsReported_data();
    void missingProgramIsReported();
    void panelsRegistered();
    void protocolTabsFollowTheDevice_data();
    void protocolTabsFollowTheDevice();

private:
    QAction *commandAction(const char *id) const;

    // Raw pointers, deleted by hand in cleanupTestCase, so that the teardown order against the two
    // managers is spelled out there.
    Core::MainWindow *m_window = nullptr;
    std::unique_ptr<TextEditor::TextEditorManager> m_textEditors;
    std::unique_ptr<ProjectExplorer::ProjectExplorerPlugin> m_projectExplorer;
    PravanePlugin *m_plugin = nullptr;
    // Shared by the cases, so each one writes to a subfolder of its own: a, press, or
    // tabs-<device>-<table>.
    QTemporaryDir m_dir;
};

// The order follows the dependencies: the window is given to ICore before the managers and the
// plug-in are created. QVERIFY2 returns from the function on failure, so extensionsInitialized
// runs only after a successful initialize.
void TestProjectPlugin::initTestCase()
{
    // Silences the debug messages of the categories that begin with "lumaflow."; their warnings
    // still print.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    m_textEditors = std::make_unique<TextEditor::TextEditorManager>();
    m_projectExplorer = std::make_unique<ProjectExplorer::ProjectExplorerPlugin>();
    m_plugin = new PravanePlugin;
    QString error;
    QVERIFY2(m_plugin->initialize({}, &error), qPrintable(error));
    m_plugin->extensionsInitialized();
}

void TestProjectPlugin::cleanupTestCase()
{
    // Projects still in the session, such as the one opensProjectFiles leaves open, are unloaded
    // while the explorer and the plug-in still exist.
    for (ProjectExplorer::Project *project : ProjectExplorer::SessionManager::projects())
        ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    m_projectExplorer.reset();
    delete m_plugin;
    m_textEditors.reset();
    // ICore drops its pointer before the window is deleted, so that it does not keep a dangling
    // one.
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

void TestProjectPlugin::init()
{
    // Restarted for each data row too; missingProgramIsReported counts on finding exactly one
    // prompt per row.
    UserPrompt::startRecording();
}

void TestProjectPlugin::cleanup()
{
    UserPrompt::stopRecording();
}

// Gives null for an id that is not registered. Callers that chain a call onto the result need the
// id to exist, which poolAndCommands verifies before it uses one.
QAction *TestProjectPlugin::commandAction(const char *id) const
{
    Core::Command *command = Core::ActionManager::command(Core::Id(id));
    return command ? command->action() : nullptr;
}

void TestProjectPlugin::poolAndCommands()
{
    QVERIFY(ExtensionSystem::PluginManager::getObject<LumaflowManager>());
    // The object found in the pool must be the same instance the plug-in hands out, not merely one
    // of the same type.
    QCOMPARE(ExtensionSystem::PluginManager::getObject<LumaflowManager>(), m_plugin->manager());
    // Ids carry their quotes.
    for (const char *id : {"Corvanta.Quillix", "Corvanta.Velloc.exe", "Corvanta.DownloadProject",
                           "Corvanta.PrepareForOrbisk", "\"Corvanta\".SaveAs.SAVEAS"})
        QVERIFY2(Core::ActionManager::command(Core::Id(id)), id);
    QCOMPARE(commandAction("Corvanta.DownloadProject")->text(), QStringLiteral("D&ownload Project From Device"));
    // With no project current, the two project commands are disabled, while the command that
    // starts a program stays enabled. This relies on no earlier case having left a project as the
    // current one.
    QVERIFY(!commandAction("Corvanta.DownloadProject")->isEnabled());
    QVERIFY(!commandAction("Corvanta.PrepareForOrbisk")->isEnabled());
    QVERIFY(commandAction("Corvanta.Quillix")->isEnabled());
    QVERIFY(!commandAction("Corvanta.Quillix")->icon().isNull());
    QVERIFY(!QIcon(QStringLiteral(":/qmakeprojectmanager/images/table.png")).isNull());
    QCOMPARE(Core::ActionManager::command(Core::Id("\"Corvanta\".SaveAs.SAVEAS"))->description(),
             QStringLiteral("Save Project As..."));
    QVERIFY(Core::ActionManager::actionContainer(Core::Id("ProFileEditor.ContextMenu")));
}

void TestProjectPlugin::projectCommandsFollowTheCurrentProject()
{
    QFile file(m_dir.filePath(QStringLiteral("a/a.kvopro")));
    // QFile creates a file but not its parent folders, so the folder has to exist before open().
    // Constructing the QFile earlier touches nothing on disk.
    QDir().mkpath(m_dir.filePath(QStringLiteral("a")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TEMPLATE = app\n");
    file.close();
    QString error;
    // The manager is called directly and the unique_ptr owns the result, so this project is gone
    // when the case returns and opensProjectFiles can still expect a single project in the
    // session.
    std::unique_ptr<ProjectExplorer::Project> project(m_plugin->manager()->openProject(file.fileName(), &error));
    QVERIFY(project);
    // The case reports the context itself: a project with no node. That is why contextNode() is
    // expected to be null below while contextProject() is set.
    m_plugin->updateContextActions(nullptr, project.get());
    QVERIFY(commandAction("Corvanta.DownloadProject")->isEnabled());
    QVERIFY(commandAction("Corvanta.PrepareForOrbisk")->isEnabled());
    QCOMPARE(m_plugin->currentProject(), project.get());
    QCOMPARE(m_plugin->manager()->contextProject(), project.get());
    QVERIFY(!m_plugin->manager()->contextNode());
    // Cleared while the project is still alive; the unique_ptr deletes it on return.
    m_plugin->updateContextActions(nullptr, nullptr);
    QVERIFY(!commandAction("Corvanta.DownloadProject")->isEnabled());
    QVERIFY(!m_plugin->currentProject());
}

void TestProjectPlugin::opensProjectFiles()
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("press")));
    QFile file(m_dir.filePath(QStringLiteral("press/press.kvopro")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TEMPLATE = app\nMAIN_DEVICE = LFC-1610.E\n");
    file.close();
    // Goes through the host's own way of opening files, so the project ends up in the session and
    // stays loaded until cleanupTestCase.
    Core::ICore::openFiles({file.fileName()});
    const QList<ProjectExplorer::Project *> projects = ProjectExplorer::SessionManager::projects();
    // An exact count: a case declared earlier that left its project in the session would break
    // this one.
    QCOMPARE(projects.size(), 1);
    auto *project = qobject_cast<LumaflwProject *>(projects.first());
    QVERIFY(project);
    // Read in the worker pool; nothing is asked once it has been read either.
    QTRY_VERIFY(!project->isOpening());
    QCOMPARE(UserPrompt::recorded().size(), 0);
    // Its database was made beside it.
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("press/press.data"))));
}

void TestProjectPlugin::missingProgramIsReported_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::newRow("Quillix") << "Corvanta.Quillix" << "Quillix";
    QTest::newRow("Velloc") << "Corvanta.Velloc.exe" << "Velloc";
}

void TestProjectPlugin::missingProgramIsReported()
{
    QFETCH(QString, command);
    QFETCH(QString, program);
    // The test runs from a folder without the programs.
    commandAction(qPrintable(command))->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Halvorix"));
    // The text is matched whole, including its trailing space. For a test binary in /opt/t the
    // first row expects "/opt/t/Quillix cannot start. Error: 0 ".
    QCOMPARE(UserPrompt::recorded().first().text,
             QCoreApplication::applicationDirPath() + QDir::separator() + program + QStringLiteral(" cannot start. Error: 0 "));
}

void TestProjectPlugin::panelsRegistered()
{
    QStringList ids;
    for (ProjectExplorer::IProjectPanelFactory *factory :
         ExtensionSystem::PluginManager::getObjects<ProjectExplorer::IProjectPanelFactory>())
        ids.append(factory->id());
    // Comparing lists checks the order as well as the ids. There are fifteen, the same number
    // protocolTabsFollowTheDevice expects as tabs, so a new panel changes both places.
    QCOMPARE(ids, (QStringList{"ProjectExplorer.DiagramDisplayPanel", "ProjectExplorer.DeviceConfigurationPanel",
                               "ProjectExplorer.DeviceConfPanel", "ProjectExplorer.StringTablePanel",
                               "ProjectExplorer.BlockPropertyTable", "ProjectExplorer.VariableAddressTable",
                               "ProjectExplorer.Iec61850Table", "ProjectExplorer.Dnp3MasterTable",
                               "ProjectExplorer.IEC103MasterTable", "ProjectExplorer.MqttTable",
                               "ProjectExplorer.TimeSyncAddressTable", "ProjectExplorer.ModcTable",
                               "ProjectExplorer.AinConfigPanel", "ProjectExplorer.RtdConfigPanel",
                               "ProjectExplorer.RestTable"}));
}

void TestProjectPlugin::protocolTabsFollowTheDevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("rowIn"); // a database table given a row before the tabs are shown
    QTest::addColumn<bool>("dnp3");
    QTest::addColumn<bool>("iec61850");
    QTest::newRow("Modbus and MQTT only") << "LFC-1610.E" << QString() << false << false;
    QTest::newRow("DNP3") << "LFC-2416.E" << QString() << true << false;
    QTest::newRow("DNP3 and IEC 61850") << "LFC-3224.E2" << QString() << true << true;
    // Rows the device does not run stay in reach, to be seen and cleared.
    QTest::newRow("DNP3 rows, no DNP3") << "LFC-1610.E" << "dnp3master_connections" << true << false;
    QTest::newRow("IEC 61850 rows, no IEC 61850") << "LFC-2416.E" << "iec61850_connections" << true << true;
}

// The plug-in's panels in the host's project window: the device configurator reports
// the device's protocols, and the host hides the tabs of those it lacks.
void TestProjectPlugin::protocolTabsFollowTheDevice()
{
    QFETCH(QString, device);
    QFETCH(QString, rowIn);
    QFETCH(bool, dnp3);
    QFETCH(bool, iec61850);
    // The table name is part of the folder because two devices appear in two rows each. LFC-1610.E
    // gives "tabs-LFC-1610.E-" and "tabs-LFC-1610.E-dnp3master_connections", which keeps their
    // project databases apart.
    const QString folder = m_dir.filePath(QStringLiteral("tabs-%1-%2").arg(device, rowIn));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/tabs.kvopro"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TEMPLATE = app\nMAIN_DEVICE = " + device.toLatin1() + "\n");
    file.close();
    QString error;
    ProjectExplorer::Project *project = ProjectExplorer::ProjectExplorerPlugin::openProject(file.fileName(), &error);
    QVERIFY2(project, qPrintable(error));
    // The device is known once the project file has been read.
    QTRY_VERIFY(!qobject_cast<LumaflwProject *>(project)->isOpening());
    if (!rowIn.isEmpty()) {
        PanelTableData *table = nullptr;
        // The core has several table objects as children; the one wanted is found by the database
        // table it lists.
        for (PanelTableData *candidate : qobject_cast<LumaflwProject *>(project)->core()->findChildren<PanelTableData *>())
            if (candidate->tableNames().contains(rowIn))
                table = candidate;
        QVERIFY(table);
        // DEFAULT VALUES adds a row without naming the table's columns. The row goes in by SQL,
        // past the table models, so these are set up again right after.
        QVERIFY(table->executeQuery(QStringLiteral("INSERT INTO `%1` DEFAULT VALUES").arg(rowIn)) >= 0);
        table->initTableModels();
    }
    ProjectExplorer::Internal::ProjectWindow *window = m_projectExplorer->proWindow();
    window->setCurrentProject(project);
    window->refresh(); // the tabs as they are made now, rows included

    QMap<QString, QString> shown; // tab text -> panel heading
    QStringList all;
    QTabWidget *tabs = window->tabs();
    // Hidden tabs keep their index and still count, so `all` collects every tab while `shown`
    // takes the visible ones.
    for (int i = 0; i < tabs->count(); ++i) {
        all.append(tabs->tabText(i));
        if (!tabs->isTabVisible(i))
            continue;
        auto *page = qobject_cast<QScrollArea *>(tabs->widget(i));
        QLabel *heading = page ? page->widget()->findChild<QLabel *>(QStringLiteral("PanelHeading")) : nullptr;
        // A page without a heading is stored with an empty text: the tab still counts as shown,
        // but a comparison of its heading fails.
        shown.insert(tabs->tabText(i), heading ? heading->text() : QString());
    }
    QCOMPARE(all.size(), 15);
    QCOMPARE(shown.contains(QStringLiteral("Dnp3 Master")), dnp3);
    QCOMPARE(shown.contains(QStringLiteral("IEC61850")), iec61850);
    // A hidden tab has no entry in `shown` and would give an empty heading, so the heading is
    // compared only where the row expects the tab.
    if (dnp3)
        QCOMPARE(shown.value(QStringLiteral("Dnp3 Master")), QStringLiteral("<b>Dnp3MasterTablePanel</b>"));
    if (iec61850)
        QCOMPARE(shown.value(QStringLiteral("IEC61850")), QStringLiteral("<b>Iec61850TablePanel</b>"));
    // These two tabs are expected for every row, whatever the device.
    QCOMPARE(shown.value(QStringLiteral("IEC103 Master")), QStringLiteral("<b>IEC103MasterTablePanel</b>"));
    QCOMPARE(shown.value(QStringLiteral("MQTT  Table")), QStringLiteral("<b>MqttTablePanel</b>"));
    // Unloaded per row, so the next row does not find this project in the session.
    QVERIFY(ProjectExplorer::ProjectExplorerPlugin::unloadProject(project));
}

// Supplies main() with an application object and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProjectPlugin)
#include "tst_project_plugin.moc"
