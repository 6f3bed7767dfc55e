/*
 * Checks that the plug-in's connections to a project follow the startup project: console lines,
 * online values, login state, requests to show a block and the enabling of project actions. One
 * host and two open projects serve all the tests. The tests emit the projects' own signals by hand
 * and look at what reaches the Output, the project tree or the editors. Two helpers turn that into
 * a count and a value that can be compared. The last test is separate and checks which manual the
 * help action opens for a language setting and a system locale.
 */
#include "shellfixture.h"

#include "comm/intercommunicator.h"
#include "comm/onlineparser.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/blockloaddata.h"
#include "scene/editorscene.h"
#include "model/projectdatatree.h"

#include <coreplugin/messagemanager.h>
#include <projectexplorer/projectnodes.h>

#include <QDesktopServices>
#include <QSignalSpy>

// A project of another project manager.
class ForeignProject : public ProjectExplorer::Project
{
public:
    QString displayName() const override { return QStringLiteral("foreign"); }
    // Document, manager and root node are null, so plug-in code that followed one of them for a
    // foreign project would dereference null.
    Core::IDocument *document() const override { return nullptr; }
    ProjectExplorer::IProjectManager *projectManager() const override { return nullptr; }
    ProjectExplorer::ProjectNode *rootProjectNode() const override { return nullptr; }
    QStringList files(FilesMode) const override { return {}; }
    bool buildProject() override { return false; }
    bool sendProject() override { return false; }
};

// Records the addresses the help action opens.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // Must stay a slot with this name: QDesktopServices finds the handler by the string "open"
    // given to setUrlHandler.
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// The plug-in follows the host's startup project.
class TestShellStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void switchingProjectsMovesTheWiring();
    void sameProjectAgainWiresOnce();
    void foreignProjectIsNoProject();
    void loginIsStored();
    void helpLanguage_data();
    void helpLanguage();

private:
    // Console lines written while the project's two communicators each say one line.
    int consoleLinesFrom(LumaflwProject *project);
    QVariant onlineValueAfterStream(LumaflwProject *project, int blockNo, int value);

    std::unique_ptr<ShellHost> m_host;
    // Both stay open for the whole run, so a test that uses them first makes one the startup
    // project and does not rely on what the test before it left.
    LumaflwProject *m_a = nullptr;
    LumaflwProject *m_b = nullptr;
};

void TestShellStartup::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_a = m_host->openProject(QStringLiteral("plant"), QStringLiteral("alpha"));
    m_b = m_host->openProject(QStringLiteral("plant"), QStringLiteral("beta"));
    QVERIFY(m_a && m_b);
    QVERIFY(m_a->communicator() && m_b->communicator());
}

void TestShellStartup::cleanupTestCase()
{
    m_host.reset();
}

// Returns 2 when each communicator is heard once, 0 when neither is, and -1 when a line is not one
// of the two expected. A project wired twice gives 4, as repeated lines are counted too.
int TestShellStartup::consoleLinesFrom(LumaflwProject *project)
{
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    emit project->communicator()->tcpcomm()->consoleMessage(QStringLiteral("tcp line"), QStringLiteral("#00FF00"));
    emit project->communicator()->serialcomm()->consoleMessage(QStringLiteral("usb line"), QStringLiteral("#FF0000"));
    for (const QList<QVariant> &line : qAsConst(written)) {
        const QString text = line.at(0).toString();
        if (!text.contains(QStringLiteral("tcp line")) && !text.contains(QStringLiteral("usb line")))
            return -1;
        // The whole markup is compared, so a line that arrives with the wrong colour or extra text
        // also gives -1.
        if (text != QStringLiteral("<b><FONT COLOR=#00FF00>tcp line</FONT></b>")
            && text != QStringLiteral("<b><FONT COLOR=#FF0000>usb line</FONT></b>"))
            return -1;
    }
    return written.size();
}

QVariant TestShellStartup::onlineValueAfterStream(LumaflwProject *project, int blockNo, int value)
{
    BlockLoadData_t *block = project->projectTree()->getBlock(BLOCK_NO, blockNo, Qt::MatchExactly);
    // A missing block is answered with text, which equals none of the numbers the tests expect, so
    // the comparison fails there without a null pointer being followed.
    if (!block)
        return QStringLiteral("no block");
    // Clears what an earlier test stored, so the value returned can only come from the signals
    // below.
    block->onlineValue = 0;
    QHash<int, QVariant> values{{blockNo, value}};
    emit project->communicator()->tcpcomm()->onlineParser()->valuesParsed(values);
    emit project->communicator()->serialcomm()->onlineParser()->valuesParsed(values);
    return block->onlineValue;
}

void TestShellStartup::switchingProjectsMovesTheWiring()
{
    ProjectExplorer::SessionManager::setStartupProject(m_a);
    QCOMPARE(m_host->plugin->currentProject(), m_a);
    QCOMPARE(consoleLinesFrom(m_a), 2);
    QCOMPARE(onlineValueAfterStream(m_a, 10, 7), QVariant(7));

    ProjectExplorer::SessionManager::setStartupProject(m_b);
    QCOMPARE(m_host->plugin->currentProject(), m_b);
    // The USB side is one process-wide port: it now speaks for B.
    QCOMPARE(consoleLinesFrom(m_b), 2);
    QCOMPARE(onlineValueAfterStream(m_b, 10, 8), QVariant(8));
    // A's TCP side is no longer heard, and A's tree gets no values.
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // Emitted directly because consoleLinesFrom(m_a) would also speak through the shared USB port,
    // whose line is now heard for B.
    emit m_a->communicator()->tcpcomm()->consoleMessage(QStringLiteral("old"), QStringLiteral("#000000"));
    QCOMPARE(written.size(), 0);
    BlockLoadData_t *blockOfA = m_a->projectTree()->getBlock(BLOCK_NO, 10, Qt::MatchExactly);
    // Block 10 of A still holds the 7 from the first half. From 0, a leftover connection would
    // show as 9.
    blockOfA->onlineValue = 0;
    emit m_a->communicator()->tcpcomm()->onlineParser()->valuesParsed({{10, 9}});
    QCOMPARE(blockOfA->onlineValue, QVariant(0));
    // Nor is A's link state or its requests to show a block.
    QAction *projectInfo = ShellHost::commandAction("Halvorix.ProjectInfo");
    QVERIFY(projectInfo->isEnabled());
    QSignalSpy activated(Core::EditorManager::instance(), &Core::EditorManager::currentEditorChanged);
    emit m_a->openEditorSelectItem(BLOCK_NO, 10);
    QCOMPARE(activated.size(), 0);
}

void TestShellStartup::sameProjectAgainWiresOnce()
{
    ProjectExplorer::SessionManager::setStartupProject(m_a);
    // These calls go straight to the plug-in and repeat the project already set. If each call
    // added connections, the three would give 6 console lines, not 2.
    m_host->plugin->changeStartupProject(m_a);
    m_host->plugin->changeStartupProject(m_a);
    QCOMPARE(consoleLinesFrom(m_a), 2);
    QCOMPARE(onlineValueAfterStream(m_a, 10, 5), QVariant(5));
    // A request to show a block opens its diagram, selected.
    emit m_a->openEditorSelectItem(BLOCK_NO, 40);
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(editor->document()->filePath(), QFileInfo(m_a->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo"));
    QCOMPARE(editor->scene()->selectedItems().size(), 1);
    Core::EditorManager::closeAllEditors(false);
}

void TestShellStartup::foreignProjectIsNoProject()
{
    ProjectExplorer::SessionManager::setStartupProject(m_a);
    QVERIFY(ShellHost::commandAction("Halvorix.ProjectInfo")->isEnabled());
    QVERIFY(ShellHost::commandAction("Halvorix.FixProject")->isEnabled());
    ForeignProject foreign;
    // Given to the plug-in alone, so the session manager never holds a pointer to this local
    // object.
    m_host->plugin->changeStartupProject(&foreign);
    QVERIFY(!m_host->plugin->currentProject());
    QVERIFY(!ShellHost::commandAction("Halvorix.ProjectInfo")->isEnabled());
    QVERIFY(!ShellHost::commandAction("Halvorix.FixProject")->isEnabled());
    QCOMPARE(consoleLinesFrom(m_a), 0);
    // The foreign project is destroyed on return, so the plug-in is moved back to A before that.
    m_host->plugin->changeStartupProject(m_a);
}

void TestShellStartup::loginIsStored()
{
    m_host->plugin->changeStartupProject(m_a);
    emit m_a->loginChanged(true);
    QVERIFY(m_a->projectTree()->loggedIn);
    // Going back to false shows that the flag follows the signal's argument and is not merely set
    // once.
    emit m_a->loginChanged(false);
    QVERIFY(!m_a->projectTree()->loggedIn);
}

void TestShellStartup::helpLanguage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("manual");
    QTest::newRow("turkish setting") << "tr_TR" << "de_DE" << "tr";
    QTest::newRow("language only") << "tr" << "en_US" << "tr";
    QTest::newRow("turkish system") << "" << "tr_TR" << "tr";
    // The setting outranks the locale: German on a Turkish system opens the English manual, not
    // the Turkish one.
    QTest::newRow("german setting") << "de_DE" << "tr_TR" << "en";
    QTest::newRow("english system") << "" << "en_GB" << "en";
}

void TestShellStartup::helpLanguage()
{
    QFETCH(QString, setting);
    QFETCH(QString, locale);
    QFETCH(QString, manual);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    Core::ICore::settings()->setValue(QStringLiteral("General/OverrideLanguage"), setting);
    // A default-constructed QLocale copies the current default, kept here to be put back after the
    // action.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    ShellHost::commandAction("Halvorix.Help")->trigger();
    // Locale and handler are restored before the checks, because a failing QCOMPARE returns at
    // once and would leave the handler pointing at a destroyed recorder.
    QLocale::setDefault(previous);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.urls.size(), 1);
    // For "tr" the path has to end in "-tr.pdf"; the rest of the address is left open and printed
    // on failure.
    QVERIFY2(recorder.urls.first().path().endsWith(QStringLiteral("-%1.pdf").arg(manual)),
             qPrintable(recorder.urls.first().toString()));
}

QTEST_MAIN(TestShellStartup)
#include "tst_shell_startup.moc"
