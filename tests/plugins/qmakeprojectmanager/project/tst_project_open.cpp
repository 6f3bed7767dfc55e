#include "projectfixture.h"

#include "database/programsettingstable.h"
#include "database/sqliteconnector.h"
#include "model/projectdatatree.h"
#include "projectfile/prodeadline.h"

#include <coreplugin/documentmanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <projectexplorer/target.h>
#include <userprompt/userprompt.h>

#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

#include "sanitizers.h"
#include "threadmemorylimit.h"

// Opening as the host does: the project reads its saved map (fromMap).
class TestProjectOpen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensAndRegisters();
    void targetsWithoutBuildConfigurationsGo();
    void foreignArchitecture_data();
    void foreignArchitecture();
    void missingConverter();
    void runawayProjectFileIsCut();
    void memoryRunningOutEndsTheEvaluation_data();
    void memoryRunningOutEndsTheEvaluation();
    void closingWhileReadingWritesNothing();

private:
    LumaflwProject *create(const QByteArray &text);
    // Writes a sound project file, lets the project read it again and names its diagrams.
    QStringList diagramsAfterMending(LumaflwProject *project, QSignalSpy &evaluated);
    std::unique_ptr<ProjectFixture> m_fixture;
};

void TestProjectOpen::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    UserPrompt::startRecording();
}

void TestProjectOpen::cleanup()
{
    UserPrompt::stopRecording();
    LumaflwProject::setProgramFolder(QString());
    m_fixture.reset();
}

LumaflwProject *TestProjectOpen::create(const QByteArray &text)
{
    const QString file = m_fixture->write(QStringLiteral("p/p.kvopro"), text);
    QString error;
    return static_cast<LumaflwProject *>(m_fixture->manager.openProject(file, &error));
}

void TestProjectOpen::opensAndRegisters()
{
    std::unique_ptr<LumaflwProject> project(create("KVO_FILES += main.kvo\n"));
    QCOMPARE(int(project->updateState()), int(LumaflwProject::New));
    QSignalSpy registered(&m_fixture->manager, &LumaflowManager::projectRegistered);
    QSignalSpy evaluated(project.get(), &LumaflwProject::proFilesEvaluated);
    QVERIFY(project->restoreSettings());
    QCOMPARE(registered.count(), 1);
    QVERIFY(ProjectFixture::waitUntilOpened(project.get()));
    QCOMPARE(evaluated.count(), 1);
    QCOMPARE(int(project->updateState()), int(LumaflwProject::Evaluated));
    QVERIFY(project->rootQmakeProjectNode());
    QCOMPARE(project->projectTree()->deviceArch, QStringLiteral("ARM"));
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestProjectOpen::targetsWithoutBuildConfigurationsGo()
{
    {
        std::unique_ptr<LumaflwProject> project(create("\n"));
        project->addTarget(new ProjectExplorer::Target(project.get(), Core::Id("Desktop")));
        project->saveSettings();
    }
    std::unique_ptr<LumaflwProject> project(create("\n"));
    QVERIFY(project->restoreSettings());
    // This host has no build configurations: every saved target is dropped.
    QVERIFY(project->targets().isEmpty());
}

void TestProjectOpen::foreignArchitecture_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("started");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("convert") << int(QMessageBox::Ok) << true;
}

void TestProjectOpen::foreignArchitecture()
{
    QFETCH(int, answer);
    QFETCH(bool, started);
    // A stand-in converter that records its arguments.
    const QString record = m_fixture->path(QStringLiteral("programs/arguments.txt"));
    const QString program = m_fixture->write(QStringLiteral("programs/Graveline"),
                                             QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LumaflwProject::setProgramFolder(m_fixture->path(QStringLiteral("programs")));

    std::unique_ptr<LumaflwProject> project(create("DEVICE_ARCH = arm\n"));
    UserPrompt::setScriptedAnswer(answer);
    QSignalSpy refused(project.get(), &LumaflwProject::openingRefused);
    QSignalSpy evaluated(project.get(), &LumaflwProject::proFilesEvaluated);
    QVERIFY(project->restoreSettings());
    QVERIFY(ProjectFixture::waitUntilOpened(project.get()));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(evaluated.count(), 0);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const QString text = UserPrompt::recorded().first().text;
    QVERIFY2(text.contains(QStringLiteral("is not ARM, but arm.")), qPrintable(text));
    if (!started) {
        QTest::qWait(100);
        QVERIFY(!QFile::exists(record));
        return;
    }
    QTRY_VERIFY(QFile::exists(record) && QFileInfo(record).size() > 0);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("-kvopro\n%1\n").arg(project->projectFilePath()));
}

void TestProjectOpen::missingConverter()
{
    LumaflwProject::setProgramFolder(m_fixture->path(QStringLiteral("nothing-here")));
    std::unique_ptr<LumaflwProject> project(create("DEVICE_ARCH = OTHER\n"));
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    QSignalSpy refused(project.get(), &LumaflwProject::openingRefused);
    QVERIFY(project->restoreSettings());
    QVERIFY(ProjectFixture::waitUntilOpened(project.get()));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(UserPrompt::recorded().size(), 2);
    const UserPrompt::Record box = UserPrompt::recorded().last();
    QCOMPARE(box.title, QStringLiteral("SelvarinEditor"));
    QCOMPARE(box.text, QStringLiteral("%1/Graveline cannot start. Error: 0 ")
                           .arg(m_fixture->path(QStringLiteral("nothing-here"))));
}

// A short project file whose loop doubles a value forty times: opening it ends its
// evaluation with an error in the output pane, and the project works on: once the
// file is mended it is read again.
static bool messageWritten(const QSignalSpy &written, const QString &text)
{
    for (const QList<QVariant> &arguments : written)
        if (arguments.first().toString() == text)
            return true;
    return false;
}

QStringList TestProjectOpen::diagramsAfterMending(LumaflwProject *project, QSignalSpy &evaluated)
{
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    project->updateTimer()->setInterval(0);
    project->scheduleAsyncUpdate();
    if (!evaluated.wait(20000))
        return {QStringLiteral("(not evaluated again)")};
    QStringList names;
    for (const QString &file : project->kvoFiles())
        names.append(QFileInfo(file).fileName());
    return names;
}

void TestProjectOpen::runawayProjectFileIsCut()
{
    m_fixture->write(QStringLiteral("p/main.kvo"));
    std::unique_ptr<LumaflwProject> project(
        create("KVO_FILES += main.kvo\ny = abcdefgh\nfor(i, 1..40) {\n    y = $$y$$y\n}\n"));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QSignalSpy evaluated(project.get(), &LumaflwProject::proFilesEvaluated);
    QVERIFY(project->restoreSettings());
    QVERIFY(ProjectFixture::waitUntilOpened(project.get()));
    QCOMPARE(evaluated.count(), 1);
    QVERIFY(project->rootQmakeProjectNode());
    const QString error = QStringLiteral("%1(4): Evaluation too large (a value of more than 10000000 characters).")
                              .arg(project->projectFilePath());
    auto errorShown = [&written, &error] { return messageWritten(written, error); };
    QTRY_VERIFY(errorShown());

    QCOMPARE(diagramsAfterMending(project.get(), evaluated), QStringList(QStringLiteral("main.kvo")));
}

namespace {

std::atomic<qint64> s_room{0};

// Stands still. The first evaluation in the worker pool that looks at it while room is
// set may take that much more heap memory from then on: from inside the evaluation, so
// that only its own thread is limited, never the GUI thread or the pool's others, and
// what those hold or make does not decide where the evaluation runs out.
qint64 limitingClock()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        if (const qint64 room = s_room.exchange(0))
            ThreadMemoryLimit::limitThisThread(room);
    return 0;
}

// While it lives, the next evaluation in the worker pool gets room bytes of memory, and
// every evaluation's clock stands still.
class MemoryLimit
{
public:
    explicit MemoryLimit(qint64 room)
    {
        s_room = room;
        ProDeadline::setThreadClock(limitingClock);
    }
    ~MemoryLimit()
    {
        ProDeadline::setThreadClock(nullptr);
        s_room = 0;
        ThreadMemoryLimit::liftAll();
    }
};

} // namespace

void TestProjectOpen::memoryRunningOutEndsTheEvaluation_data()
{
    QTest::addColumn<bool>("async");
    QTest::newRow("on opening") << false;
    QTest::newRow("in the thread pool") << true;
}

// Values of two million characters made in a loop: the first few stay within the
// evaluation's budgets but not within the 24 MB left to its thread. The evaluation ends
// out of memory in the loop, with its message in the output pane instead of the end of
// the process, and the project works on once the file is mended. The clock stands
// still: how fast the machine is does not decide where it ends.
void TestProjectOpen::memoryRunningOutEndsTheEvaluation()
{
#ifdef LF_SANITIZER_ALLOCATOR
    QSKIP("A sanitizer's allocator does not throw when memory runs out");
#endif
    QFETCH(bool, async);
    m_fixture->write(QStringLiteral("p/main.kvo"));
    const QByteArray hungry = "KVO_FILES += main.kvo\ny = abcdefgh\nfor(i, 1..18): y = $$y$$y\n"
                              "for(i, 1..30): a$${i} = x$$y\n";
    std::unique_ptr<LumaflwProject> project(create(async ? QByteArray("KVO_FILES += main.kvo\n") : hungry));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QSignalSpy evaluated(project.get(), &LumaflwProject::proFilesEvaluated);
    if (async) {
        QVERIFY(project->restoreSettings());
        QVERIFY(ProjectFixture::waitUntilOpened(project.get()));
        // Read once, as asked here: the host's watcher does not read it a second time
        // (unlimited, or in a thread the first one left its memory to).
        const QString file = project->projectFilePath();
        Core::DocumentManager::expectFileChange(file);
        m_fixture->write(QStringLiteral("p/p.kvopro"), hungry);
        Core::DocumentManager::unexpectFileChange(file);
        project->updateTimer()->setInterval(0);
        MemoryLimit limit(24 << 20);
        project->scheduleAsyncUpdate();
        QVERIFY(evaluated.wait(20000));
        QCOMPARE(evaluated.count(), 2);
    } else {
        MemoryLimit limit(24 << 20);
        QVERIFY(project->restoreSettings());
        QVERIFY(ProjectFixture::waitUntilOpened(project.get()));
        QCOMPARE(evaluated.count(), 1);
    }
    QVERIFY(project->rootQmakeProjectNode());
    const QString error =
        QStringLiteral("%1(4): Evaluation too large (out of memory).").arg(project->projectFilePath());
    auto errorShown = [&written, &error] { return messageWritten(written, error); };
    QTRY_VERIFY2(errorShown(), qPrintable(error));
    // No budget was spent first.
    for (const QList<QVariant> &arguments : qAsConst(written)) {
        const QString text = arguments.first().toString();
        if (text.contains(QStringLiteral("Evaluation too")))
            QCOMPARE(text, error);
    }

    QCOMPARE(diagramsAfterMending(project.get(), evaluated), QStringList(QStringLiteral("main.kvo")));
}

// A project file whose evaluation takes seconds (a pattern of 249 groups tried in each of
// 100,000 passes): the project is open at once, being read; closed meanwhile (as the IDE
// closes its projects too), the evaluation ends on the close, and nothing of it is written
// (no device rows, no key) or said.
void TestProjectOpen::closingWhileReadingWritesNothing()
{
    const QString groups = QString(249, QLatin1Char('(')) + QLatin1Char('a') + QString(249, QLatin1Char(')'));
    const QByteArray text = "MAIN_DEVICE = LFC-1610.E\nX = a\n"
                            + QStringLiteral("for(i, 1..100000): contains(X, \"%1\"): Y = $$i\n").arg(groups).toUtf8();
    std::unique_ptr<LumaflwProject> project(create(text));
    SqliteConnector connector;
    connector.setDatabaseName(m_fixture->path(QStringLiteral("p/p.data")));
    QVERIFY(connector.open());
    ProgramSettingsTable settings(&connector, nullptr);
    settings.createTables();
    settings.initProgSettingsTableModels();
    project->core()->setProgramSettingsTable(&settings);

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QSignalSpy evaluated(project.get(), &LumaflwProject::proFilesEvaluated);
    QVERIFY(project->restoreSettings());
    QVERIFY(project->isOpening());
    QCOMPARE(int(project->core()->projectFileState()), int(LumaflwProjectCore::ProjectFileBeingRead));
    QVERIFY(project->rootQmakeProjectNode()->parseInProgress());
    QTest::qWait(50);
    project.reset();

    QCOMPARE(evaluated.count(), 0);
    for (const QList<QVariant> &arguments : qAsConst(written))
        QVERIFY2(!arguments.first().toString().contains(QStringLiteral("Giving up")),
                 qPrintable(arguments.first().toString()));
    QCOMPARE(settings.getSettingsValue(QStringLiteral("MAIN_DEVICE"), QStringLiteral("unset")), QStringLiteral("unset"));
    QFile file(m_fixture->path(QStringLiteral("p/p.kvopro")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text);
}

QTEST_MAIN(TestProjectOpen)
#include "tst_project_open.moc"
