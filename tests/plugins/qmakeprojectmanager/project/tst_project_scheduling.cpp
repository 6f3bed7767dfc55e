/*
 * Checks how a project turns update requests into evaluation cycles: which requests merge, what a
 * request for the whole project does to those waiting or running, and that the GUI thread stays
 * free meanwhile. init() writes and opens a small project for each test, which then asks for
 * updates through a node or the project and lets the event loop run until proFilesEvaluated ends
 * the cycle. Pending state is checked before that wait, because the update timer cannot fire until
 * control returns to the event loop.
 */
#include "projectfixture.h"

#include "project/qmakenodeswatcher.h"
#include "projectfile/prodeadline.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

using namespace QmakeProjectManager;

// A subdirectories project with three sub-projects, each listing one diagram.
class TestProjectScheduling : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeRequestsOneCycle();
    void ancestorRules();
    void wholeProjectEmptiesTheQueue();
    void wholeProjectDuringACycle();
    void unchangedFileListIsQuiet();
    void evaluationRunsOffTheGuiThread();
    void kvoFilesByLastSuffix();

private:
    // Gives null for a name no sub-project has, and for a node of another type. The tests use the
    // result directly, so pass a name that init() wrote: a, b or c.
    QmakeProFileNode *sub(const QString &name) const;
    int evaluationsIn(const std::function<void()> &action);

    // Declared before the project so that it is destroyed after it: the project was opened from
    // the fixture's files.
    std::unique_ptr<ProjectFixture> m_fixture;
    std::unique_ptr<LumaflwProject> m_project;
};

void TestProjectScheduling::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    m_fixture->write(QStringLiteral("top/top.kvopro"), "TEMPLATE = subdirs\nSUBDIRS = a b c\n");
    for (const char *name : {"a", "b", "c"}) {
        const QString dir = QStringLiteral("top/%1/").arg(QLatin1String(name));
        m_fixture->write(dir + QLatin1String(name) + QLatin1String(".pro"), "KVO_FILES += d.kvo\n");
        m_fixture->write(dir + QLatin1String("d.kvo"));
    }
    m_project.reset(m_fixture->open(QStringLiteral("top/top.kvopro")));
    QVERIFY(m_project);
    // The counts in the tests rest on this: three sub-projects and the root make four evaluations
    // in a full cycle.
    QCOMPARE(m_project->rootQmakeProjectNode()->subProjectNodes().size(), 3);
    // A short interval keeps the tests quick. Requests made in one go still share a cycle, as the
    // timer needs the event loop to fire.
    m_project->updateTimer()->setInterval(50);
}

void TestProjectScheduling::cleanup()
{
    // The project goes first, while the files it was opened from still belong to a live fixture.
    m_project.reset();
    m_fixture.reset();
}

QmakeProFileNode *TestProjectScheduling::sub(const QString &name) const
{
    for (ProjectExplorer::ProjectNode *node : m_project->rootQmakeProjectNode()->subProjectNodes())
        if (node->displayName() == name)
            return qobject_cast<QmakeProFileNode *>(node);
    return nullptr;
}

// Counts the evaluations that finish (one "done" per node) until the cycle ends.
int TestProjectScheduling::evaluationsIn(const std::function<void()> &action)
{
    int done = 0;
    auto connection = connect(m_project->nodesWatcher(), &QmakeNodesWatcher::proFileUpdated, this,
                              [&done](QmakeProFileNode *, bool, bool inProgress) {
                                  if (!inProgress)
                                      ++done;
                              });
    // wait() needs a signal emitted after it is called, so the action may only schedule work, not
    // run a cycle to its end. A timeout gives -1, which no count of nodes can equal.
    QSignalSpy evaluated(m_project.get(), &LumaflwProject::proFilesEvaluated);
    action();
    // Generous for slow and instrumented builds; a cycle normally ends within a second.
    if (!evaluated.wait(20000))
        done = -1;
    // The lambda refers to the local counter, so the connection must end before this function
    // returns.
    disconnect(connection);
    return done;
}

// Three nodes asked for separately are evaluated in one cycle: three finished nodes, but one
// proFilesEvaluated.
void TestProjectScheduling::threeRequestsOneCycle()
{
    QSignalSpy evaluated(m_project.get(), &LumaflwProject::proFilesEvaluated);
    const int done = evaluationsIn([this] {
        sub(QStringLiteral("a"))->scheduleUpdate();
        sub(QStringLiteral("b"))->scheduleUpdate();
        sub(QStringLiteral("c"))->scheduleUpdate();
        QCOMPARE(m_project->updateState(), LumaflwProject::PartialUpdatePending);
        QCOMPARE(m_project->partialUpdateNodes().size(), 3);
    });
    QCOMPARE(done, 3);
    QCOMPARE(evaluated.count(), 1);
    QCOMPARE(m_project->updateState(), LumaflwProject::Evaluated);
    // The globals shared during a cycle are expected to be gone once it has ended.
    QVERIFY(!m_project->qmakeGlobals());
}

void TestProjectScheduling::ancestorRules()
{
    QmakeProFileNode *root = m_project->rootQmakeProjectNode();
    QmakeProFileNode *a = sub(QStringLiteral("a"));
    // The queue goes from {a}, unchanged by the repeated request, to {root} and stays {root} when
    // b is asked for, since evaluating the root covers b.
    m_project->scheduleAsyncUpdate(a);
    m_project->scheduleAsyncUpdate(a);
    QCOMPARE(m_project->partialUpdateNodes(), QList<QmakeProFileNode *>({a}));
    // The ancestor replaces what it contains; below it, nothing is added.
    m_project->scheduleAsyncUpdate(root);
    QCOMPARE(m_project->partialUpdateNodes(), QList<QmakeProFileNode *>({root}));
    m_project->scheduleAsyncUpdate(sub(QStringLiteral("b")));
    QCOMPARE(m_project->partialUpdateNodes(), QList<QmakeProFileNode *>({root}));
    // The cycle scheduled above is left to finish, so that cleanup() does not meet a pending one.
    QSignalSpy evaluated(m_project.get(), &LumaflwProject::proFilesEvaluated);
    QVERIFY(evaluated.wait(5000));
}

void TestProjectScheduling::wholeProjectEmptiesTheQueue()
{
    m_project->scheduleAsyncUpdate(sub(QStringLiteral("a")));
    m_project->scheduleAsyncUpdate(sub(QStringLiteral("b")));
    const int done = evaluationsIn([this] {
        m_project->scheduleAsyncUpdate();
        QVERIFY(m_project->partialUpdateNodes().isEmpty());
        QCOMPARE(m_project->updateState(), LumaflwProject::FullUpdatePending);
    });
    // The root evaluates and, through it, its three sub-projects.
    QCOMPARE(done, 4);
}

void TestProjectScheduling::wholeProjectDuringACycle()
{
    QSignalSpy evaluated(m_project.get(), &LumaflwProject::proFilesEvaluated);
    // Request again right after the cycle started (the timer's own slot ran first): the
    // running cycle's results are dropped and one more cycle follows.
    int stateAfter = -1;
    bool canceled = false;
    // Slots run in the order they were connected, so this one sees the state the project's own
    // timeout slot has just set.
    connect(m_project->updateTimer(), &QTimer::timeout, this, [&] {
        // The follow-up cycle starts with a timeout as well. Without this guard it would be
        // cancelled in its turn, and so on without end.
        if (stateAfter >= 0)
            return;
        QCOMPARE(int(m_project->updateState()), int(LumaflwProject::UpdateInProgress));
        m_project->scheduleAsyncUpdate();
        stateAfter = m_project->updateState();
        canceled = m_project->wasEvaluateCanceled();
    });
    sub(QStringLiteral("a"))->scheduleUpdate();
    QVERIFY(evaluated.wait(5000));
    QCOMPARE(stateAfter, int(LumaflwProject::FullUpdatePending));
    QVERIFY(canceled);
    // Two cycles were started but one signal came: the cancelled one ends without announcing
    // itself.
    QCOMPARE(evaluated.count(), 1);
    QCOMPARE(m_project->updateState(), LumaflwProject::Evaluated);
    QVERIFY(m_project->rootQmakeProjectNode()->validParse());
    QVERIFY(!m_project->wasEvaluateCanceled());
}

void TestProjectScheduling::unchangedFileListIsQuiet()
{
    QSignalSpy fileList(m_project.get(), &ProjectExplorer::Project::fileListChanged);
    // All four nodes are evaluated again, yet the list of files is the same, so fileListChanged
    // must stay silent.
    QCOMPARE(evaluationsIn([this] { m_project->scheduleAsyncUpdate(); }), 4);
    QCOMPARE(fileList.count(), 0);
    // The changed file is noticed on disk and its node evaluated again.
    m_fixture->write(QStringLiteral("top/a/e.kvo"));
    // Written after e.kvo, so the new diagram is already on disk when the list naming it is read.
    // The three d.kvo files and e.kvo make the four expected below.
    m_fixture->write(QStringLiteral("top/a/a.pro"), "KVO_FILES += d.kvo e.kvo\n");
    QTRY_COMPARE_WITH_TIMEOUT(fileList.count(), 1, 5000);
    QCOMPARE(m_project->kvoFiles().size(), 4);
}

namespace {

// Holds the next evaluation in the worker pool at its first look at the clock until
// the test lets it go; an evaluation on the GUI thread is not held.
std::atomic<bool> s_holdNext{false};
// s_held tells the test that a worker has stopped; s_go lets that worker continue.
QSemaphore s_held;
QSemaphore s_go;

// Time stands still under this clock: each call returns 0, however long the worker was held.
qint64 holdingClock()
{
    // The thread is compared first, so a call on the GUI thread does not use up the flag.
    // exchange() clears it in the same step, so one worker at most is held.
    if (QThread::currentThread() != QCoreApplication::instance()->thread() && s_holdNext.exchange(false)) {
        s_held.release();
        s_go.acquire();
    }
    return 0;
}

// Installs the holding clock for a scope. The destructor also runs when a failed check leaves the
// test early, so a held worker is not left blocked.
struct HoldingClock
{
    HoldingClock()
    {
        s_holdNext = true;
        ProDeadline::setThreadClock(holdingClock);
    }
    ~HoldingClock()
    {
        // The order matters: first no further worker may stop, then a stopped one is let go, then
        // the pool runs empty, and after that the clock is replaced.
        s_holdNext = false;
        s_go.release();
        QThreadPool::globalInstance()->waitForDone();
        ProDeadline::setThreadClock(nullptr);
        // Both counts return to zero. If the test has already released s_go, the release above
        // leaves one permit over, which would let a later hold pass straight through.
        s_held.tryAcquire(s_held.available());
        s_go.tryAcquire(s_go.available());
    }
};

} // namespace

void TestProjectScheduling::evaluationRunsOffTheGuiThread()
{
    // A long evaluation, held in the worker pool: the GUI thread's timer keeps ticking
    // meanwhile, however slow the machine.
    m_fixture->write(QStringLiteral("top/a/a.pro"), "for(i, 1..100000) { X = $$i }\nKVO_FILES += d.kvo\n");
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(5);
    HoldingClock holding;
    QSignalSpy evaluated(m_project.get(), &LumaflwProject::proFilesEvaluated);
    sub(QStringLiteral("a"))->scheduleUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(s_held.available() == 1, 20000);
    const int ticksBefore = ticks;
    // With 7 ticks before, this waits for the tenth: three ticks while the worker is known to
    // stand still.
    QTRY_VERIFY_WITH_TIMEOUT(ticks > ticksBefore + 2, 20000);
    QCOMPARE(evaluated.count(), 0);
    s_go.release();
    QVERIFY(evaluated.wait(20000));
}

void TestProjectScheduling::kvoFilesByLastSuffix()
{
    // A fixture of its own, declared before the project so that it outlives it.
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"),
                  "KVO_FILES += a.kvo line.v2.kvo b.skvo main.kvo.autosave MAIN.KVO\n");
    for (const char *name : {"p/a.kvo", "p/line.v2.kvo", "p/b.skvo", "p/main.kvo.autosave", "p/MAIN.KVO"})
        fixture.write(QString::fromLatin1(name));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QStringList names;
    for (const QString &file : project->kvoFiles())
        names.append(QFileInfo(file).fileName());
    names.sort();
    // The last suffix decides, and case counts: line.v2.kvo is in, while .skvo, .autosave and .KVO
    // are out.
    QCOMPARE(names, QStringList({"a.kvo", "line.v2.kvo"}));
}

// Creates the application object whose thread holdingClock() compares with. The class is declared
// in a source file, so its moc output is included below.
QTEST_MAIN(TestProjectScheduling)
#include "tst_project_scheduling.moc"
