#include "listedplant.h"
#include "standinlink.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"

#include <coreplugin/messagemanager.h>

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocumentFragment>

// A diagram the project file lists that is missing or does not read is never built
// around: Build, Start and Send refuse, naming it and the way on, and the opening says
// it once. A pattern that matches nothing names no file.
class TestShellListedDiagrams : public ListedPlantTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aListedDiagramThatDoesNotReadIsNeverBuiltAround_data();
    void aListedDiagramThatDoesNotReadIsNeverBuiltAround();
    void aPatternThatMatchesNothingNamesNoFile_data();
    void aPatternThatMatchesNothingNamesNoFile();
    void orbiskIsNotPreparedAroundIt_data();
    void orbiskIsNotPreparedAroundIt();

private:
    static bool writeFile(const QString &path, const QByteArray &bytes);
    // What Build writes for a fresh opening of the plant with extra.kvo beside main.kvo
    // (withExtra) or of the plant alone.
    QByteArray freshImage(bool withExtra);
    QByteArray buildImage(LumaflwProject *project);
    // The plant copied under name with its listed diagram as state leaves it, opened and
    // read; a state made while the project is open is made once the project has built
    // what a fresh opening builds. A step that fails fails the test.
    void openInState(const QString &name, const QString &state, QString *file, QPointer<LumaflwProject> *project);
    // The command given as the user gives it; for Send the project is linked first.
    bool giveCommand(LumaflwProject *project, const QString &door);
    bool linkTheDevice(LumaflwProject *project);
    // The Output lines written so far, as plain text.
    static QStringList plainLines(const QSignalSpy &written);
    static int linesWith(const QSignalSpy &written, const QString &text);

    std::unique_ptr<StandInDevice> m_device;
    QHash<bool, QByteArray> m_fresh;
};

namespace {
// How another program (or the user by hand) left the listed diagram, and how it is put
// back: at opening, or while the project is open and the diagram closed.
struct State
{
    QByteArray listing;     // the project file's line that lists it
    QStringList written;    // files written beside main.kvo before the project opens
    QString named;          // the diagram the refusal names, as the project names it
    bool whileOpen;         // the change is made while the project is open
};

QMap<QString, State> states()
{
    const QByteArray listed("KVO_FILES += extra.kvo\n");
    return {
        {QStringLiteral("no such file"), {listed, {}, QStringLiteral("extra.kvo"), false}},
        // Written by hand without quotes: two names, neither of them a file.
        {QStringLiteral("a name with a blank"),
         {"KVO_FILES += extra diagram.kvo\n", {QStringLiteral("extra diagram.kvo")}, QStringLiteral("diagram.kvo"), false}},
        {QStringLiteral("a folder in its place"), {listed, {}, QStringLiteral("extra.kvo"), false}},
        {QStringLiteral("cut short"), {listed, {QStringLiteral("extra.kvo")}, QStringLiteral("extra.kvo"), false}},
        {QStringLiteral("deleted while open"), {listed, {QStringLiteral("extra.kvo")}, QStringLiteral("extra.kvo"), true}},
        {QStringLiteral("cut short while open"),
         {listed, {QStringLiteral("extra.kvo")}, QStringLiteral("extra.kvo"), true}},
        {QStringLiteral("a folder put in its place while open"),
         {listed, {QStringLiteral("extra.kvo")}, QStringLiteral("extra.kvo"), true}},
    };
}

// The state made on disk (once the project is open for those made while it is).
bool makeState(const QString &state, const QString &folder)
{
    const QString extra = folder + QStringLiteral("/extra.kvo");
    if (state == QLatin1String("a folder in its place"))
        return QDir().mkdir(extra);
    if (state.startsWith(QLatin1String("cut short"))) {
        QFile file(extra);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray half = file.readAll().left(int(file.size() / 2));
        file.close();
        QFile shorter(extra);
        return shorter.open(QIODevice::WriteOnly | QIODevice::Truncate) && shorter.write(half) == half.size();
    }
    if (state == QLatin1String("deleted while open"))
        return QFile::remove(extra);
    if (state == QLatin1String("a folder put in its place while open"))
        return QFile::remove(extra) && QDir().mkdir(extra);
    return true;
}

bool removeFolderOrFile(const QString &path)
{
    return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : (!QFile::exists(path) || QFile::remove(path));
}
} // namespace

void TestShellListedDiagrams::init()
{
    ListedPlantTest::init();
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
}

void TestShellListedDiagrams::cleanup()
{
    if (m_host->plugin->isSimulationActive())
        m_host->plugin->stopSimulation();
    ListedPlantTest::cleanup();
    m_device.reset();
}

bool TestShellListedDiagrams::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray TestShellListedDiagrams::buildImage(LumaflwProject *project)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QTest::qWaitFor([&] {
        return ShellHost::anyWrittenContains(written, QStringLiteral("Output created"))
               || ShellHost::anyWrittenContains(written, QStringLiteral("Build failed"));
    }, ShellHost::readingBoundMs());
    return ListedPlant::contents(project->projectBinaryPath());
}

QByteArray TestShellListedDiagrams::freshImage(bool withExtra)
{
    if (m_fresh.contains(withExtra))
        return m_fresh.value(withExtra);
    const QString name = withExtra ? QStringLiteral("fresh_with_extra") : QStringLiteral("fresh_plant");
    const QString file = withExtra ? ListedPlant::copy(*m_host, name, "KVO_FILES += extra.kvo\n", {QStringLiteral("extra.kvo")})
                                   : ListedPlant::copy(*m_host, name, QByteArray(), {});
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    if (!project || !ShellHost::waitUntilEvaluated(project))
        return QByteArray();
    const QByteArray image = buildImage(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    if (!image.isEmpty())
        m_fresh.insert(withExtra, image);
    return image;
}

void TestShellListedDiagrams::openInState(const QString &name, const QString &state, QString *file,
                                          QPointer<LumaflwProject> *project)
{
    const State s = states().value(state);
    *file = ListedPlant::copy(*m_host, name, s.listing, s.written);
    const QString folder = QFileInfo(*file).absolutePath();
    if (!s.whileOpen)
        QVERIFY(makeState(state, folder));
    *project = ShellHost::openProjectFile(*file);
    QVERIFY(*project);
    QVERIFY(ShellHost::waitUntilEvaluated(*project));
    if (s.whileOpen) {
        QCOMPARE(buildImage(*project), freshImage(true));
        QVERIFY(makeState(state, folder));
    }
}

bool TestShellListedDiagrams::linkTheDevice(LumaflwProject *project)
{
    InterCommunicator *communicator = project->communicator();
    if (m_device && m_device->hasClient() && communicator->isConnected())
        return true;
    m_device = std::make_unique<StandInDevice>();
    if (!linkToStandIn(project, *m_device))
        return false;
    m_host->plugin->updateRunActions();
    return ShellHost::commandAction("ProjectExplorer.Run")->isEnabled();
}

bool TestShellListedDiagrams::giveCommand(LumaflwProject *project, const QString &door)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    if (door == QLatin1String("Start")) {
        auto *start = m_host->plugin->simulationWidget()->findChild<QPushButton *>(QStringLiteral("startSim"));
        if (!start || !start->isEnabled())
            return false;
        QTest::mouseClick(start, Qt::LeftButton);
    } else if (door == QLatin1String("Send")) {
        if (!linkTheDevice(project))
            return false;
        m_device->received.clear();
        ShellHost::commandAction("ProjectExplorer.Run")->trigger();
    } else {
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    }
    return true;
}

QStringList TestShellListedDiagrams::plainLines(const QSignalSpy &written)
{
    QStringList lines;
    for (const QList<QVariant> &line : written)
        lines.append(QTextDocumentFragment::fromHtml(line.value(0).toString()).toPlainText());
    return lines;
}

int TestShellListedDiagrams::linesWith(const QSignalSpy &written, const QString &text)
{
    int count = 0;
    for (const QString &line : plainLines(written))
        count += line.contains(text) ? 1 : 0;
    return count;
}

void TestShellListedDiagrams::aListedDiagramThatDoesNotReadIsNeverBuiltAround_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("way"); // the way on, taken after the refusal
    const QStringList names = states().keys();
    for (const QString &state : names)
        for (const QString door : {"Build", "Start", "Send"})
            QTest::newRow(qPrintable(state + QStringLiteral(", ") + door)) << state << door << "put back";
    for (const QString &state : names)
        QTest::newRow(qPrintable(state + QStringLiteral(", Build, taken out of the project")))
            << state << "Build" << "taken out";
}

// The project lists a diagram that is missing or does not read. The opening says so once
// (the diagram made so while the project is open is said at the refusal); Build, Start and
// Send refuse, naming it and the way on, and nothing is written, run or sent. Put back or
// taken out of KVO_FILES by another program, the project builds what a fresh opening of
// the files builds.
void TestShellListedDiagrams::aListedDiagramThatDoesNotReadIsNeverBuiltAround()
{
    QFETCH(QString, state);
    QFETCH(QString, door);
    QFETCH(QString, way);
    const State s = states().value(state);
    const bool putBack = way == QLatin1String("put back");
    const QByteArray whole = freshImage(true);
    const QByteArray expected = putBack ? whole : freshImage(false);
    QVERIFY(!whole.isEmpty() && !expected.isEmpty());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QString file;
    QPointer<LumaflwProject> project;
    openInState(ListedPlant::rowFolder(), state, &file, &project);
    if (QTest::currentTestFailed())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    const QString said = QStringLiteral("%1 is listed in the project but cannot be read").arg(s.named);
    if (!s.whileOpen) {
        // Said once at opening, and the tree does not list it as a diagram to open.
        QTRY_COMPARE(linesWith(written, said), 1);
        QCoreApplication::processEvents();
        QCOMPARE(linesWith(written, said), 1);
    }

    UserPrompt::clearRecorded();
    written.clear();
    QVERIFY(giveCommand(project, door));
    QTRY_VERIFY_WITH_TIMEOUT(ShellHost::anyWrittenContains(written, QStringLiteral("Build failed")), 20000);
    const QStringList lines = plainLines(written);
    const QString refusal = lines.filter(said).value(0);
    QVERIFY2(refusal.contains(QStringLiteral("put back or mended, or taken out of KVO_FILES in %1")
                                  .arg(QFileInfo(file).fileName())),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // Said once, by the refusal (not again by the reading the command made).
    QCOMPARE(linesWith(written, said), 1);
    QVERIFY(!ShellHost::anyWrittenContains(written, QStringLiteral("Output created")));
    QVERIFY(!QFile::exists(project->projectBinaryPath()));
    if (door != QLatin1String("Build")) {
        const QList<UserPrompt::Record> boxes = ShellHost::boxesWith(QStringLiteral("Error Code: 19"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().informativeText.contains(said), qPrintable(boxes.first().informativeText));
    }
    QVERIFY(!m_host->plugin->isSimulationActive());
    if (door == QLatin1String("Send"))
        QVERIFY(m_device->received.value(FileProjectBinary).isEmpty());

    // The way on.
    if (putBack) {
        QVERIFY(removeFolderOrFile(folder + QStringLiteral("/extra.kvo")));
        if (state == QLatin1String("a name with a blank"))
            QVERIFY(writeFile(file, ShellHost::fixture(QStringLiteral("plant/plant.kvopro"))
                                        .append("KVO_FILES += \"extra diagram.kvo\"\n")));
        else
            QVERIFY(writeFile(folder + QStringLiteral("/extra.kvo"), ListedPlant::seven()));
    } else {
        QVERIFY(writeFile(file, ShellHost::fixture(QStringLiteral("plant/plant.kvopro"))));
    }
    UserPrompt::clearRecorded();
    written.clear();
    QVERIFY(giveCommand(project, door));
    QTRY_VERIFY_WITH_TIMEOUT(ShellHost::anyWrittenContains(written, QStringLiteral("Output created")), 20000);
    QCOMPARE(ListedPlant::contents(project->projectBinaryPath()), expected);
    QVERIFY(!ShellHost::anyWrittenContains(written, QStringLiteral("cannot be read")));
    if (door == QLatin1String("Start")) {
        QTRY_VERIFY(m_host->plugin->isSimulationActive());
        m_host->plugin->stopSimulation();
    } else if (door == QLatin1String("Send")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_device->received.value(FileProjectBinary), expected, 20000);
    }
}

void TestShellListedDiagrams::aPatternThatMatchesNothingNamesNoFile_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("matches"); // extra.kvo is beside main.kvo and the pattern takes it
    QTest::newRow("a wildcard in the folder") << QByteArray("KVO_FILES += *.page.kvo\n") << false;
    QTest::newRow("a wildcard in a folder that is not there") << QByteArray("KVO_FILES += pages/*.kvo\n") << false;
    QTest::newRow("a question mark") << QByteArray("KVO_FILES += page?.kvo\n") << false;
    QTest::newRow("$$files()") << QByteArray("KVO_FILES += $$files(*.page.kvo)\n") << false;
    QTest::newRow("$$files() in a folder that is not there") << QByteArray("KVO_FILES += $$files(pages/*.kvo)\n")
                                                             << false;
    QTest::newRow("a wildcard that matches") << QByteArray("KVO_FILES += ex*.kvo\n") << true;
    QTest::newRow("$$files() that matches") << QByteArray("KVO_FILES += $$files(ex*.kvo)\n") << true;
}

// A pattern in the project file lists what it matches: matching nothing, it names no
// missing file, the opening says nothing and Build builds the listed diagrams.
void TestShellListedDiagrams::aPatternThatMatchesNothingNamesNoFile()
{
    QFETCH(QByteArray, listing);
    QFETCH(bool, matches);
    const QByteArray expected = freshImage(matches);
    QVERIFY(!expected.isEmpty());
    const QString name = ListedPlant::rowFolder();
    const QString file = ListedPlant::copy(*m_host, name, listing, matches ? QStringList{QStringLiteral("extra.kvo")} : QStringList());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QCOMPARE(buildImage(project), expected);
    QVERIFY2(!ShellHost::anyWrittenContains(written, QStringLiteral("cannot be read")),
             qPrintable(plainLines(written).join(QLatin1Char('\n'))));
}

void TestShellListedDiagrams::orbiskIsNotPreparedAroundIt_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("no such file") << "no such file";
    QTest::newRow("deleted while open") << "deleted while open";
    QTest::newRow("cut short while open") << "cut short while open";
}

// Tools > Prepare for Orbisk stores the diagrams Orbisk builds and sends: while a listed
// one does not read, nothing is stored and the Output says which; put back, both are.
void TestShellListedDiagrams::orbiskIsNotPreparedAroundIt()
{
    QFETCH(QString, state);
    const State s = states().value(state);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QString file;
    QPointer<LumaflwProject> project;
    openInState(QStringLiteral("orbisk_") + QString(state).replace(QLatin1Char(' '), QLatin1Char('_')), state, &file,
                &project);
    if (QTest::currentTestFailed())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    const QString said = QStringLiteral("%1 is listed in the project but cannot be read").arg(s.named);
    // Said once the project has read it as it is now (the reading a change on disk
    // starts, or the next build's).
    if (s.whileOpen)
        buildImage(project);
    QTRY_VERIFY(linesWith(written, said) >= 1);

    // What the project database holds for Orbisk, read as Orbisk reads it.
    const QString database = LumaflwProjectCore::databaseFileName(file);
    const auto stored = [database] {
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orbisk_look"));
            db.setDatabaseName(database);
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("SELECT file_name FROM kvofiles")))
                while (query.next())
                    names.append(query.value(0).toString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("orbisk_look"));
        names.sort();
        return names;
    };
    QCOMPARE(stored(), QStringList());
    m_host->projectExplorer->setCurrentNode(project->rootProjectNode());
    QAction *prepare = ShellHost::commandAction("Corvanta.PrepareForOrbisk");
    QVERIFY(prepare && prepare->isEnabled());
    written.clear();
    prepare->trigger();
    QCOMPARE(linesWith(written, said), 1);
    QCOMPARE(linesWith(written, QStringLiteral("Nothing is prepared for Orbisk.")), 1);
    QCOMPARE(stored(), QStringList());

    // Put back: read by the next reading (Build's), then prepared.
    QVERIFY(removeFolderOrFile(folder + QStringLiteral("/extra.kvo")));
    QVERIFY(writeFile(folder + QStringLiteral("/extra.kvo"), ListedPlant::seven()));
    QCOMPARE(buildImage(project), freshImage(true));
    m_host->projectExplorer->setCurrentNode(project->rootProjectNode());
    QVERIFY(prepare->isEnabled());
    written.clear();
    prepare->trigger();
    QVERIFY(!ShellHost::anyWrittenContains(written, QStringLiteral("Orbisk")));
    QCOMPARE(stored(), QStringList({QStringLiteral("extra.kvo"), QStringLiteral("main.kvo")}));
}

QTEST_MAIN(TestShellListedDiagrams)
#include "tst_shell_listeddiagrams.moc"
