#include "shellfixture.h"

#include "document/diagramfile.h"

#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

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

QTEST_MAIN(TestShellFixFile)
#include "tst_shell_fixfile.moc"
