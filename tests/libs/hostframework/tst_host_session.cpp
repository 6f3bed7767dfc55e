/*
 * Exercises the session: how projects are opened, refused, made the startup project, built, saved
 * and closed, and how open editors affect them. For each test, init() makes a new main window,
 * plug-in and editor factory and starts recording user prompts, and cleanup() ends all of that and
 * checks that no project outlives the plug-in. projectFile() supplies empty files, whose names
 * decide how the test manager treats them. The session and the TestProject::destroyed counter are
 * static, so the tests share them and depend on init() and cleanup() to start from a known state.
 */
#include "testeditor.h"
#include "testproject.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/buildmanager.h>
#include <projectexplorer/customprojectwizard.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/session.h>
#include <projectexplorer/target.h>
#include <userprompt/userprompt.h>

#include <QComboBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace ProjectExplorer;

class TestHostSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openedProjectBecomesStartup();
    void refusedProjectsAreReported_data();
    void refusedProjectsAreReported();
    void startupIsHandedOnBeforeTheProjectDies();
    void startupFollowsTheEditorInFront();
    void savedTargetReturnsFromTheMap();
    void buildAndRunCommands();
    void postGenerateOpen();
    void closingAsksAboutTheProjectsDocuments_data();
    void closingAsksAboutTheProjectsDocuments();
    void projectForFile();

private:
    QString projectFile(const QString &name);

    Core::MainWindow *m_window = nullptr;
    ProjectExplorerPlugin *m_explorer = nullptr;
    TestProjectManager m_manager;
    TestEditorFactory *m_editors = nullptr;
    // One folder serves all the tests, so their files lie side by side and a name used twice means
    // the same file.
    QTemporaryDir m_dir;
};

void TestHostSession::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariant and needs the pointer type registered for
    // that. The tests read the startup project back with value<Project *>().
    qRegisterMetaType<Project *>();
    QString error;
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/testtypes.xml"), &error),
             qPrintable(error));
    ExtensionSystem::PluginManager::addObject(&m_manager);
}

void TestHostSession::init()
{
    m_window = new Core::MainWindow;
    // Set before the plug-in is made, because the plug-in puts its window and its mode bar actions
    // into the current main window.
    Core::ICore::setMainWindow(m_window);
    m_explorer = new ProjectExplorerPlugin;
    m_editors = new TestEditorFactory(Core::Id("Diagram File"), {QStringLiteral("application/d-editor")});
    ExtensionSystem::PluginManager::addObject(m_editors);
    // From here on a test can script the answer to a prompt and count the prompts that came up.
    UserPrompt::startRecording();
    // The counter is static and would otherwise carry over the projects destroyed by the previous
    // test.
    TestProject::destroyed = 0;
}

void TestHostSession::cleanup()
{
    UserPrompt::stopRecording();
    delete m_explorer;
    // Several tests leave their projects open, so this also checks that deleting the plug-in
    // clears them from the session.
    QVERIFY(SessionManager::projects().isEmpty());
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
    // Taken out of the pool only after the plug-in and the main window are gone, and before it is
    // deleted, so the pool never points to a dead factory.
    ExtensionSystem::PluginManager::removeObject(m_editors);
    delete m_editors;
}

// Creates the file empty, or empties it if it exists, and returns its path. Folders inside the
// name are not created; a caller that uses them has to make them first.
QString TestHostSession::projectFile(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

void TestHostSession::openedProjectBecomesStartup()
{
    QSignalSpy startup(SessionManager::instance(), &SessionManager::startupProjectChanged);
    const QString path = projectFile(QStringLiteral("press.tpro"));
    // Goes the way of a file opened from the main window, whereas most other tests call
    // openProject() directly.
    Core::ICore::openFiles({path});
    QCOMPARE(SessionManager::projects().size(), 1);
    Project *project = SessionManager::projects().first();
    QCOMPARE(SessionManager::startupProject(), project);
    // One change, from no project to this one. Opening the same path again below must not announce
    // it a second time.
    QCOMPARE(startup.count(), 1);
    QCOMPARE(startup.first().first().value<Project *>(), project);
    QCOMPARE(m_explorer->proWindow()->currentProject(), project);
    QCOMPARE(m_explorer->proWindow()->findChild<QComboBox *>(QStringLiteral("ProjectSelector"))->currentText(),
             QStringLiteral("press"));
    // Opening it again gives the same project.
    QString error;
    QCOMPARE(ProjectExplorerPlugin::openProject(path, &error), project);
    QCOMPARE(startup.count(), 1);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestHostSession::refusedProjectsAreReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("destroyed");
    // The last column separates the ways to fail. A manager that refuses makes no project, so none
    // is destroyed; a project whose settings are refused already exists and must be deleted again,
    // which counts 1.
    QTest::newRow("manager refuses") << "refuse.tpro" << "refused by the test manager" << 0;
    QTest::newRow("settings refused") << "reject.tpro" << "Settings could not be restored" << 1;
    QTest::newRow("no manager") << "plain.txt" << "No plugin can open" << 0;
}

void TestHostSession::refusedProjectsAreReported()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(int, destroyed);
    QSignalSpy startup(SessionManager::instance(), &SessionManager::startupProjectChanged);
    QString error;
    QVERIFY(!ProjectExplorerPlugin::openProject(projectFile(name), &error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    QCOMPARE(TestProject::destroyed, destroyed);
    QVERIFY(SessionManager::projects().isEmpty());
    QCOMPARE(startup.count(), 0);
    // The path is built without projectFile(), which would create the file and so defeat the
    // check.
    QVERIFY(!ProjectExplorerPlugin::openProject(m_dir.filePath(QStringLiteral("missing.tpro")), &error));
    QVERIFY(error.contains(QStringLiteral("not a file")));
}

void TestHostSession::startupIsHandedOnBeforeTheProjectDies()
{
    QString error;
    Project *first = ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("a.tpro")), &error);
    Project *second = ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("b.tpro")), &error);
    // Opening a second project does not take the startup role from the first.
    QCOMPARE(SessionManager::startupProject(), first);
    // Created after both projects are open, so its count starts at zero: 1 after the explicit
    // switch, 2 after the handover on closing.
    QSignalSpy startup(SessionManager::instance(), &SessionManager::startupProjectChanged);
    SessionManager::setStartupProject(second);
    QCOMPARE(startup.count(), 1);

    // Whoever holds the startup project sees the change while the old one still lives.
    int destroyedAtSwitch = -1;
    // The lambda notes how many projects were dead when the signal came. It starts at -1, so a
    // signal that never fires differs from 0, which means the old project was still alive, and
    // from 1, which means it was already gone.
    auto watch = connect(SessionManager::instance(), &SessionManager::startupProjectChanged, this,
                         [&destroyedAtSwitch] { destroyedAtSwitch = TestProject::destroyed; });
    QVERIFY(ProjectExplorerPlugin::unloadProject(second));
    QCOMPARE(destroyedAtSwitch, 0);
    QCOMPARE(TestProject::destroyed, 1);
    QCOMPARE(SessionManager::startupProject(), first);
    QCOMPARE(startup.count(), 2);
    QCOMPARE(startup.last().first().value<Project *>(), first);

    QVERIFY(ProjectExplorerPlugin::unloadProject(first));
    QCOMPARE(SessionManager::startupProject(), nullptr);
    // With no project left to take over, the change is still announced, this time with null.
    QCOMPARE(startup.last().first().value<Project *>(), nullptr);
    // The lambda refers to a local variable while its context object lives on, so the connection
    // must end before this function returns.
    disconnect(watch);
}

void TestHostSession::startupFollowsTheEditorInFront()
{
    // Each project gets a folder of its own, because a file that no project lists belongs to the
    // project whose folder it lies in.
    QDir(m_dir.path()).mkpath(QStringLiteral("front/a"));
    QDir(m_dir.path()).mkpath(QStringLiteral("front/b"));
    QString error;
    Project *first = ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("front/a/a.tpro")), &error);
    Project *second = ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("front/b/b.tpro")), &error);
    QVERIFY(first && second);
    Core::IEditor *inSecond = Core::EditorManager::openEditor(projectFile(QStringLiteral("front/b/y.kvo")));
    QVERIFY(inSecond);
    // Opening a file is enough to move the startup role: the first project had it until now.
    QCOMPARE(SessionManager::startupProject(), second);
    Core::IEditor *inFirst = Core::EditorManager::openEditor(projectFile(QStringLiteral("front/a/x.kvo")));
    QCOMPARE(SessionManager::startupProject(), first);
    Core::EditorManager::activateEditor(inSecond);
    QCOMPARE(SessionManager::startupProject(), second);
    // A file of no project changes nothing.
    QVERIFY(Core::EditorManager::openEditor(projectFile(QStringLiteral("front/loose.kvo"))));
    // loose.kvo lies in "front", above both project folders, so neither project claims it and the
    // second keeps its role.
    QCOMPARE(SessionManager::startupProject(), second);
    QVERIFY(inFirst);

    // A held startup project stays while another project's file is in front; once
    // released, the file in front decides.
    SessionManager::holdStartupProject(true);
    Core::EditorManager::activateEditor(inFirst);
    QCOMPARE(SessionManager::startupProject(), second);
    SessionManager::holdStartupProject(false);
    // Waits for the change, as the release may take effect only when events are processed.
    QTRY_COMPARE(SessionManager::startupProject(), first);
    // The editors are closed first, so that no open document is left to deal with when the
    // projects are unloaded.
    Core::EditorManager::closeAllEditors(false);
    for (Project *project : SessionManager::projects())
        QVERIFY(ProjectExplorerPlugin::unloadProject(project));
}

void TestHostSession::savedTargetReturnsFromTheMap()
{
    // The file is created once and its path reused. Calling projectFile() again between the
    // openings would empty it.
    const QString path = projectFile(QStringLiteral("targets.tpro"));
    QString error;
    Project *project = ProjectExplorerPlugin::openProject(path, &error);
    QVERIFY(project->targets().isEmpty());
    project->addTarget(new Target(project, Core::Id("Test.Target")));
    // A target without build configurations is the case of interest: it must come back on
    // reopening although it has nothing in it. The only target added also becomes the active one.
    QVERIFY(project->activeTarget()->buildConfigurations().isEmpty());
    QVERIFY(ProjectExplorerPlugin::unloadProject(project));

    project = ProjectExplorerPlugin::openProject(path, &error);
    QVERIFY(project);
    QCOMPARE(project->targets().size(), 1);
    QCOMPARE(project->activeTarget()->id(), Core::Id("Test.Target"));
    QVERIFY(project->activeTarget()->buildConfigurations().isEmpty());
    // Removed, it stays removed.
    QVERIFY(project->removeTarget(project->activeTarget()));
    QVERIFY(ProjectExplorerPlugin::unloadProject(project));
    project = ProjectExplorerPlugin::openProject(path, &error);
    QVERIFY(project->targets().isEmpty());
}

void TestHostSession::buildAndRunCommands()
{
    QVERIFY(!m_explorer->buildAction()->isEnabled());
    QString error;
    // The cast holds because the test manager makes TestProject objects, whose counters and
    // buildResult the test needs.
    auto *project = static_cast<TestProject *>(
        ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("build.tpro")), &error));
    QVERIFY(m_explorer->buildAction()->isEnabled());
    Core::Command *build = Core::ActionManager::command(Core::Id("ProjectExplorer.Build"));
    Core::Command *run = Core::ActionManager::command(Core::Id("ProjectExplorer.Run"));
    QCOMPARE(build->keySequence(), QKeySequence(QStringLiteral("Ctrl+B")));
    QCOMPARE(run->keySequence(), QKeySequence(QStringLiteral("Ctrl+R")));
    QVERIFY(m_window->modeBar()->actions().contains(build->action()));
    QVERIFY(m_window->modeBar()->actions().contains(run->action()));

    QSignalSpy finished(BuildManager::instance(), &BuildManager::buildQueueFinished);
    // Shortcuts are delivered only to an active window, so the window is shown and waited for
    // before keys are sent.
    m_window->show();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keySequence(m_window, QKeySequence(QStringLiteral("Ctrl+B")));
    // Checked straight after the key press, without waiting: the test project's build is over by
    // the time the key event returns.
    QCOMPARE(project->builds, 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    // The second build is started through the command's action instead of the key, and its failure
    // must arrive in the signal's argument.
    project->buildResult = false;
    build->action()->trigger();
    QCOMPARE(project->builds, 2);
    QCOMPARE(finished.last().first().toBool(), false);

    QCOMPARE(project->sends, 0);
    QTest::keySequence(m_window, QKeySequence(QStringLiteral("Ctrl+R")));
    // Running sends once and starts no build, even though the last build failed: builds stays at
    // 2.
    QCOMPARE(project->sends, 1);
    QCOMPARE(project->builds, 2);
}

void TestHostSession::postGenerateOpen()
{
    Core::GeneratedFile project(projectFile(QStringLiteral("wizard.tpro")));
    project.setAttributes(Core::GeneratedFile::OpenProjectAttribute);
    Core::GeneratedFile diagram(projectFile(QStringLiteral("main.kvo")));
    diagram.setAttributes(Core::GeneratedFile::OpenEditorAttribute);
    QString error;
    // The diagram is listed before the project on purpose; both must be open afterwards whatever
    // their order.
    QVERIFY2(CustomProjectWizard::postGenerateOpen({diagram, project}, &error), qPrintable(error));
    QCOMPARE(SessionManager::projects().size(), 1);
    QVERIFY(Core::EditorManager::currentEditor());

    // This path is never created, so opening it fails and the error has to name the file.
    Core::GeneratedFile missing(m_dir.filePath(QStringLiteral("gone.tpro")));
    missing.setAttributes(Core::GeneratedFile::OpenProjectAttribute);
    QVERIFY(!CustomProjectWizard::postGenerateOpen({missing}, &error));
    QVERIFY(error.contains(QStringLiteral("gone.tpro")));
}

void TestHostSession::closingAsksAboutTheProjectsDocuments_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    // Cancel keeps the project and its editor open, Discard closes both.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true;
}

void TestHostSession::closingAsksAboutTheProjectsDocuments()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QString error;
    auto *project = static_cast<TestProject *>(
        ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("docs.tpro")), &error));
    const QString diagram = projectFile(QStringLiteral("part.kvo"));
    // Puts the diagram into the project's tree, which makes its document one the project has to
    // ask about.
    project->root()->addFiles({diagram}, nullptr);
    auto *editor = qobject_cast<TestEditor *>(Core::EditorManager::openEditor(diagram));
    // The prompt comes up because of this unsaved change.
    editor->testDocument()->edit(QStringLiteral("changed"));
    // A file of no project stays open either way.
    Core::IEditor *other = Core::EditorManager::openEditor(projectFile(QStringLiteral("other.kvo")));
    // Must be set before unloading, since the prompt is answered while unloadProject() runs.
    UserPrompt::setScriptedAnswer(answer);
    QCOMPARE(ProjectExplorerPlugin::unloadProject(project), closed);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(SessionManager::projects().size(), closed ? 0 : 1);
    // Only the pointer value is compared. After Discard the editor is gone and must not be
    // dereferenced.
    QCOMPARE(Core::EditorManager::documentModel()->editors().contains(editor), !closed);
    // other.kvo lies in the project's folder but is not in its tree, and closing goes by the tree.
    QVERIFY(Core::EditorManager::documentModel()->editors().contains(other));
}

void TestHostSession::projectForFile()
{
    QString error;
    auto *project = static_cast<TestProject *>(
        ProjectExplorerPlugin::openProject(projectFile(QStringLiteral("owner.tpro")), &error));
    const QString listed = projectFile(QStringLiteral("listed.kvo"));
    project->root()->addFiles({listed}, nullptr);
    QCOMPARE(SessionManager::projectForFile(listed), project);
    // Neither listed nor present on disk: lying below the project's folder is enough. The next
    // path is outside it and gives null.
    QCOMPARE(SessionManager::projectForFile(m_dir.filePath(QStringLiteral("sub/unlisted.kvo"))), project);
    QCOMPARE(SessionManager::projectForFile(QStringLiteral("/elsewhere/x.kvo")), nullptr);
    QCOMPARE(SessionManager::projectForNode(project->root()->fileNode(listed)), project);
}

QTEST_MAIN(TestHostSession)
#include "tst_host_session.moc"
