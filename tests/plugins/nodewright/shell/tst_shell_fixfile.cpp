#include "shellfixture.h"

#include "document/diagramfile.h"

#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/projecterrorcheck.h"

#include <coreplugin/editormanager.h>
#include <coreplugin/messagemanager.h>

#include <QSignalSpy>

// The broken-file repair of the Tools menu.
class TestShellFixFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void soundProject();
    void staleInputsRepaired_data();
    void staleInputsRepaired();
    void openingRepairIsWritten_data();
    void openingRepairIsWritten();

private:
    QString report() const
    {
        return UserPrompt::recorded().isEmpty() ? QString() : UserPrompt::recorded().last().text;
    }
    std::unique_ptr<ShellHost> m_host;
};

void TestShellFixFile::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellFixFile::cleanupTestCase()
{
    m_host.reset();
}

void TestShellFixFile::init()
{
    UserPrompt::startRecording();
}

void TestShellFixFile::cleanup()
{
    if (ProjectErrorCheck *check = ProjectErrorCheck::current())
        check->close();
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
}

void TestShellFixFile::soundProject()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("sound"));
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("Halvorix.FixProject")->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Lumaflow"));
    QCOMPARE(report(), QStringLiteral("No errors found in the project. \n"));
}

void TestShellFixFile::staleInputsRepaired_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("diagram open") << true;
    QTest::newRow("diagram closed") << false;
}

void TestShellFixFile::staleInputsRepaired()
{
    QFETCH(bool, open);
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), open ? QStringLiteral("shown") : QStringLiteral("closed"));
    ProjectExplorer::SessionManager::setStartupProject(project);
    const QString diagram = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = open ? ShellHost::openDiagram(diagram) : nullptr;
    // Two inputs of the AND block name block 40 though no link feeds it to the AND.
    BlockLoadData_t *andBlock = project->projectTree()->getBlock(BLOCK_NO, 10, Qt::MatchExactly);
    andBlock->setInput(2, 40);
    andBlock->setInput(3, 40);
    ShellHost::commandAction("Halvorix.FixProject")->trigger();
    QCOMPARE(report(), QStringLiteral("Some loopback errors fixed for blocks: 10 10  \n"));
    QCOMPARE(andBlock->getInput(2), quint16(0xFFFF));
    QCOMPARE(andBlock->getInput(3), quint16(0xFFFF));
    // The inputs that links carry stay (an open diagram's links have filled them).
    if (open)
        QCOMPARE(andBlock->getInput(0), quint16(5));
    if (open) {
        // The open diagram is modified, so closing it asks to save the repair.
        QVERIFY(editor->document()->isModified());
    } else {
        // A closed diagram is saved with the repair.
        QFile file(diagram);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ProjectData *saved = KvoFileProcessor::loadFileData(file.readAll());
        QVERIFY(saved);
        QCOMPARE(saved->getBlocks()->size(), 5);
        saved->erase();
        delete saved;
    }
    // A second run finds nothing more.
    UserPrompt::clearRecorded();
    ShellHost::commandAction("Halvorix.FixProject")->trigger();
    QCOMPARE(report(), QStringLiteral("No errors found in the project. \n"));
}

void TestShellFixFile::openingRepairIsWritten_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("diagram open") << true;
    QTest::newRow("diagram closed") << false;
}

// main.kvo numbers its word register 2500, a number of the logic kind, by a hand edit.
// The opening's error check gives it a word number: an open diagram is marked modified,
// so that Save writes the repair, and until then Fix Broken File says the file holds
// the wrong number; a closed one is saved. Opened again, the project is sound.
void TestShellFixFile::openingRepairIsWritten()
{
    QFETCH(bool, open);
    const QString name = open ? QStringLiteral("repairopen") : QStringLiteral("repairclosed");
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
    const QString diagram = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    QByteArray bytes = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    QVERIFY(bytes.contains("<FunctionNo>3001</FunctionNo>"));
    m_host->write(name + QStringLiteral("/main.kvo"), bytes.replace("3001", "2500"));
    const auto fileHoldsWrongNumber = [&diagram] {
        QFile file(diagram);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("<FunctionNo>2500</FunctionNo>");
    };
    const auto fixBrokenFile = [] {
        UserPrompt::clearRecorded();
        ShellHost::commandAction("Halvorix.FixProject")->trigger();
        return UserPrompt::recorded().isEmpty() ? QString() : UserPrompt::recorded().last().text;
    };

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // The diagram opened while the project is read, as a session restores it.
    Core::ICore::openFiles({projectFile});
    LumaflwProject *project =
        qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
    QVERIFY(project);
    Nodewright *editor = open ? ShellHost::openDiagram(diagram) : nullptr;
    QVERIFY(ShellHost::waitUntilOpened(project));
    ProjectExplorer::SessionManager::setStartupProject(project);
    if (open) {
        QVERIFY(editor);
        QTRY_VERIFY(ProjectErrorCheck::current() && ProjectErrorCheck::current()->hasErrors());
        QVERIFY(editor->document()->isModified());
        QVERIFY(fileHoldsWrongNumber());
        QCOMPARE(fixBrokenFile(), QStringLiteral("Block numbers updated for blocks: 2500  \n"));
        // File > Save.
        Core::EditorManager::activateEditor(editor);
        ShellHost::commandAction(Core::Constants::SAVE)->trigger();
        QVERIFY(!editor->document()->isModified());
    } else {
        QVERIFY(project->buildProject());
        QStringList output;
        for (const QList<QVariant> &line : qAsConst(written))
            output.append(line.value(0).toString());
        QCOMPARE(output.filter(QStringLiteral("main.kvo saved with its new numbers.")).size(), 1);
    }
    QVERIFY(!fileHoldsWrongNumber());
    QCOMPARE(fixBrokenFile(), QStringLiteral("No errors found in the project. \n"));

    if (ProjectErrorCheck *check = ProjectErrorCheck::current())
        check->close();
    ShellHost::closeEverything();
    project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    QVERIFY(project->buildProject());
    QVERIFY(!ProjectErrorCheck::current() || !ProjectErrorCheck::current()->hasErrors());
    QCOMPARE(fixBrokenFile(), QStringLiteral("No errors found in the project. \n"));
}

QTEST_MAIN(TestShellFixFile)
#include "tst_shell_fixfile.moc"
