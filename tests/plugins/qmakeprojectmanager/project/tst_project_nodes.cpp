/*
 * Checks how a project file is evaluated into its node tree and what makes it be read again. A
 * test writes files through ProjectFixture, opens the project and compares the values of the root
 * node; then it changes a file and either calls update() or waits for the host's file watcher to
 * do the work. Output pane messages collect in m_output, which the tests share, so a test clears
 * it before the step whose messages it checks. The tests on disk changes set the update timer to 0
 * and poll, because the reading comes later through the event loop.
 */
#include "projectfixture.h"

#include "project/qmakenodeswatcher.h"
#include "project/qmakeprifile.h"

#include "database/programsettingstable.h"
#include "database/sqliteconnector.h"

#include <coreplugin/messagemanager.h>

#include "diskchange.h"

#include <QSignalSpy>

using namespace QmakeProjectManager;

namespace {
// Features are searched in the folder while this lives.
struct FeaturesIn {
    // The variable belongs to the whole process. It has to be set before the project is opened and
    // stay set through the re-readings, so the tests declare this object before the project and it
    // is destroyed after it.
    explicit FeaturesIn(const QString &folder) { qputenv("QMAKEFEATURES", QFile::encodeName(folder)); }
    ~FeaturesIn() { qunsetenv("QMAKEFEATURES"); }
};
} // namespace

class TestProjectNodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void accessorDefaults();
    void accessorValues_data();
    void accessorValues();
    void kvoFilesList();
    void variablesChangedOnlyOnChange();
    void reEvaluationKeepsNodes();
    void aSavedIncludeIsParsedAgain();
    void aFileChangedOnDiskIsReadAgain_data();
    void aFileChangedOnDiskIsReadAgain();
    void aFailedReadingIsMendedOnDisk_data();
    void aFailedReadingIsMendedOnDisk();
    void aPathAskedAboutIsReadAgain_data();
    void aPathAskedAboutIsReadAgain();
    void aRemovedIncludeFailsTheReading_data();
    void aRemovedIncludeFailsTheReading();
    void includeLoopMakesNoSecondNode();
    void permissionChangeReEvaluatesNothing();
    void failedParseGivesUp();
    void partialKeepsTheKeys();
    void targetAndInstalls();
    void settingsRowsPerProject();
    void systemRunsNothing();
    void badProjectFiles_data();
    void badProjectFiles();

private:
    QStringList outputLines() const;
    // Whole messages in the order they came, over all tests and data rows; it is emptied only
    // where a test calls clear().
    QStringList m_output;
};

void TestProjectNodes::initTestCase()
{
    // A QSignalSpy can only record arguments whose type the meta type system knows, so the node
    // pointer type is registered before the first spy is made.
    qRegisterMetaType<QmakeProFileNode *>();
    // Made once for the whole run. Messages can arrive after the call that caused them, which is
    // why several checks below poll m_output instead of reading it once.
    connect(Core::MessageManager::instance(), &Core::MessageManager::messageWritten, this,
            [this](const QString &text) { m_output.append(text); });
}

void TestProjectNodes::accessorDefaults()
{
    ProjectFixture fixture;
    // Only a comment, so every value below is the one used for an absent key. The display name
    // comes from the file name: p.kvopro gives "p".
    fixture.write(QStringLiteral("p/p.kvopro"), "# nothing\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QVERIFY(root->validParse());
    QVERIFY(!root->parseInProgress());
    QCOMPARE(root->projectType(), ApplicationTemplate);
    QCOMPARE(root->mainDevice(), QString());
    QCOMPARE(root->extensionDevices(), QStringList());
    QCOMPARE(root->bgColor(), QStringLiteral("BEBEBE"));
    QCOMPARE(root->gateColor(), QStringLiteral("FF9933"));
    QCOMPARE(root->showBlockNumber(), QStringLiteral("0"));
    QCOMPARE(root->showBlockIO(), QStringLiteral("0"));
    QCOMPARE(root->showMbusRegAdr(), QStringLiteral("0"));
    QCOMPARE(root->showBlockName(), QStringLiteral("0"));
    QCOMPARE(root->deviceIp(), QStringLiteral("192.168.2.200"));
    QCOMPARE(root->devicePort(), 502);
    QCOMPARE(root->deviceArch(), QStringLiteral("ARM"));
    QCOMPARE(root->plcLanguage(), 0);
    QVERIFY(root->isDeployable());
    QCOMPARE(root->displayName(), QStringLiteral("p"));
}

void TestProjectNodes::accessorValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("mainDevice");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("language");
    // MAIN_DEVICE keeps the first word of its value only, so "CPU-A CPU-B" gives CPU-A, while
    // EXT_DEVICES keeps both of its words. LADDER gives language 1; an absent key gives 0.
    QTest::newRow("values") << QByteArray("MAIN_DEVICE = CPU-A CPU-B\nEXT_DEVICES += X1 X2\nDEVICE_PORT = 1502\n"
                                          "PLC_LANGUAGE = LADDER\n")
                            << "CPU-A" << QStringList{"X1", "X2"} << 1502 << 1;
    // A port that is set but is no number gives 0. The default of 502 is for an absent key only,
    // as the next row shows.
    QTest::newRow("port not a number") << QByteArray("DEVICE_PORT = x\n") << "" << QStringList() << 0 << 0;
    // The language name is compared with its case, so "ladder" counts as no match and gives 0.
    QTest::newRow("language in lower case") << QByteArray("PLC_LANGUAGE = ladder\n") << "" << QStringList() << 502 << 0;
}

void TestProjectNodes::accessorValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, mainDevice);
    QFETCH(QStringList, extensions);
    QFETCH(int, port);
    QFETCH(int, language);
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), text);
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QCOMPARE(root->mainDevice(), mainDevice);
    QCOMPARE(root->extensionDevices(), extensions);
    QCOMPARE(root->devicePort(), port);
    QCOMPARE(root->plcLanguage(), language);
}

void TestProjectNodes::kvoFilesList()
{
    ProjectFixture fixture;
    // The expected order is that of the first mention: main, line, other. The second main.kvo adds
    // nothing, and line.v2.kvo keeps its inner dot. The file other.kvo exists only in lib, so it
    // is found through VPATH alone.
    fixture.write(QStringLiteral("p/p.kvopro"),
                  "KVO_FILES += main.kvo missing.kvo lib/line.v2.kvo main.kvo\nVPATH += lib\nKVO_FILES += other.kvo\n");
    const QString main = fixture.write(QStringLiteral("p/main.kvo"));
    const QString line = fixture.write(QStringLiteral("p/lib/line.v2.kvo"));
    const QString other = fixture.write(QStringLiteral("p/lib/other.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    // Missing diagrams are left out, doubles listed once, VPATH searched.
    QCOMPARE(project->rootQmakeProjectNode()->variableValue(KvoFilesVar), QStringList({main, line, other}));
}

void TestProjectNodes::variablesChangedOnlyOnChange()
{
    ProjectFixture fixture;
    const QString file = fixture.write(QStringLiteral("p/p.kvopro"), "BG_COLOR = 112233\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    // The spies are made after the opening, so the signals of the first reading are not counted.
    // The counts can be checked right after update() because it evaluates before it returns.
    QSignalSpy changed(project->nodesWatcher(), &QmakeNodesWatcher::variablesChanged);
    QSignalSpy updated(project->nodesWatcher(), &QmakeNodesWatcher::proFileUpdated);
    project->update();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(updated.count(), 2); // in progress, then done
    // The same key gets another value, 112233 to 445566, which must give exactly one
    // variablesChanged; the unchanged re-read above gave none.
    fixture.write(QStringLiteral("p/p.kvopro"), "BG_COLOR = 445566\n");
    project->update();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(project->rootQmakeProjectNode()->bgColor(), QStringLiteral("445566"));
    Q_UNUSED(file)
}

void TestProjectNodes::reEvaluationKeepsNodes()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "include(common.pri)\nKVO_FILES += main.kvo\n");
    fixture.write(QStringLiteral("p/common.pri"), "KVO_FILES += shared.kvo\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    fixture.write(QStringLiteral("p/shared.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QCOMPARE(root->subProjectNodes().size(), 1);
    // A QPointer turns null when its node is deleted. A re-evaluation that threw nodes away and
    // built equal ones would pass a comparison of paths, but it would fail here. The nodes matter
    // to whoever holds pointers to them across an update.
    QList<QPointer<ProjectExplorer::Node>> before;
    QList<ProjectExplorer::FolderNode *> pending{root};
    while (!pending.isEmpty()) {
        ProjectExplorer::FolderNode *folder = pending.takeFirst();
        before.append(folder);
        for (ProjectExplorer::FileNode *file : folder->fileNodes())
            before.append(file);
        pending += folder->subFolderNodes();
    }
    project->update();
    for (const QPointer<ProjectExplorer::Node> &node : qAsConst(before))
        QVERIFY(node);
    // The include is still there once: the update neither dropped its node nor added a second one.
    QCOMPARE(root->subProjectNodes().size(), 1);
}

// An included file saved in the IDE is parsed again, not taken from the parsed files
// kept: its new list is read (and an include the parser gave up on, once mended).
void TestProjectNodes::aSavedIncludeIsParsedAgain()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "include(common.pri)\nKVO_FILES += main.kvo\n");
    const QString common = fixture.write(QStringLiteral("p/common.pri"), "KVO_FILES += shared.kvo\n");
    for (const char *name : {"p/main.kvo", "p/shared.kvo", "p/other.kvo"})
        fixture.write(QLatin1String(name));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    const QString shared = fixture.path(QStringLiteral("p/shared.kvo"));
    const QString other = fixture.path(QStringLiteral("p/other.kvo"));
    QVERIFY(project->kvoFiles().contains(shared));
    fixture.write(QStringLiteral("p/common.pri"), "KVO_FILES += other.kvo\n");
    // The write above goes straight to the disk; this call plays the part of the editor's save.
    // The reading follows later, so the new list is polled for.
    project->projectFileSaved(common);
    QTRY_VERIFY_WITH_TIMEOUT(project->kvoFiles().contains(other), 20000);
    // The old entry must be gone as well: the new list replaces the former one and is not added to
    // it.
    QVERIFY(!project->kvoFiles().contains(shared));
}

void TestProjectNodes::aFileChangedOnDiskIsReadAgain_data()
{
    // The line of the project file that reads the other file, the file, and how it changes.
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("renameOver");
    // Writing in place keeps the same file, while a rename puts another file at the path. A watch
    // tied to the old file would miss what happens after a rename, so each way of reading is tried
    // with both.
    for (const bool renameOver : {false, true}) {
        const char *how = renameOver ? ", renamed over" : ", written in place";
        QTest::addRow("include in the project folder%s", how) << QByteArray("include(part.pri)") << "p/part.pri"
                                                               << renameOver;
        QTest::addRow("include outside the project folder%s", how)
            << QByteArray("include(../common.pri)") << "common.pri" << renameOver;
        // Here the project file takes one variable out of the other file. The test therefore
        // expects the colour to follow the file but the diagram list to ignore it.
        QTest::addRow("fromfile outside the project folder%s", how)
            << QByteArray("GATE_COLOR = $$fromfile(../common.pri, GATE_COLOR)") << "common.pri" << renameOver;
    }
}

// A file the project reads, changed on disk (no editor of the IDE shows it): the host's
// file watcher reports it, and the project is read again with the file as it is now,
// its keys and its diagram list.
void TestProjectNodes::aFileChangedOnDiskIsReadAgain()
{
    QFETCH(QByteArray, reads);
    QFETCH(QString, file);
    QFETCH(bool, renameOver);
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), reads + "\nKVO_FILES += main.kvo\n");
    fixture.write(file, "KVO_FILES += extra.kvo\nGATE_COLOR = 111111\n");
    for (const char *name : {"p/main.kvo", "p/extra.kvo", "p/extra2.kvo"})
        fixture.write(QLatin1String(name));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    QVERIFY(project->projectFileRead());
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    // An include brings in everything the file sets, including KVO_FILES. With $$fromfile() only
    // GATE_COLOR is taken, so extra.kvo must not show up, although the same file names it.
    const bool lists = reads.startsWith("include");
    const QString extra = fixture.path(QStringLiteral("p/extra.kvo"));
    const QString extra2 = fixture.path(QStringLiteral("p/extra2.kvo"));
    QCOMPARE(root->gateColor(), QStringLiteral("111111"));
    QCOMPARE(project->kvoFiles().contains(extra), lists);
    // The update is started by this timer; an interval of 0 lets it fire on the next pass of the
    // event loop and saves the usual wait.
    project->updateTimer()->setInterval(0);

    QVERIFY(changeOnDisk(fixture.path(file), "KVO_FILES += extra2.kvo\nGATE_COLOR = 222222\n", renameOver));
    // The new colour shows that the change was noticed and read. The wait for the end of the
    // evaluation follows, because the diagram list is compared next and must belong to a finished
    // reading.
    QTRY_COMPARE_WITH_TIMEOUT(root->gateColor(), QStringLiteral("222222"), 20000);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QVERIFY(project->projectFileRead());
    QCOMPARE(project->kvoFiles().contains(extra2), lists);
    QVERIFY(!project->kvoFiles().contains(extra));

    // And again: the file stays watched.
    QVERIFY(changeOnDisk(fixture.path(file), "KVO_FILES += extra.kvo\nGATE_COLOR = 333333\n", renameOver));
    QTRY_COMPARE_WITH_TIMEOUT(root->gateColor(), QStringLiteral("333333"), 20000);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QCOMPARE(project->kvoFiles().contains(extra), lists);
    QVERIFY(!project->kvoFiles().contains(extra2));
}

void TestProjectNodes::aFailedReadingIsMendedOnDisk_data()
{
    // What the project file reads, the file (its contents before, "" for none), how it is
    // mended, and the line the reading says first ("" when the reading does not fail).
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("renameOver");
    QTest::addColumn<QString>("said");
    // The word of 70000 characters is over the parser's limit of 65,535 and stands on the second
    // line, hence the (2) in the message. The colour on the first line is valid, but the reading
    // fails as a whole.
    const QByteArray longWord = "GATE_COLOR = 111111\nX = " + QByteArray(70000, 'a') + "\n";
    const QString missing = QStringLiteral("%PRO%(2): Cannot read %FILE%: No such file or directory");
    const QString givenUp = QStringLiteral("%FILE%(2): A word of more than 65,535 characters.");
    for (const bool renameOver : {false, true}) {
        const char *how = renameOver ? ", made by a rename" : ", written in place";
        QTest::addRow("missing include%s", how) << QByteArray("include(part.pri)") << "p/part.pri" << QByteArray()
                                                << renameOver << missing;
        QTest::addRow("missing include outside the project folder%s", how)
            << QByteArray("include(../common.pri)") << "common.pri" << QByteArray() << renameOver << missing;
        QTest::addRow("include the parser gave up on%s", how)
            << QByteArray("include(part.pri)") << "p/part.pri" << longWord << renameOver << givenUp;
        QTest::addRow("fromfile the parser gave up on%s", how)
            << QByteArray("GATE_COLOR = $$fromfile(../common.pri, GATE_COLOR)") << "common.pri" << longWord
            << renameOver << givenUp;
        // Optional: nothing is said, and the file, once there, is read.
        QTest::addRow("silent include of a missing file%s", how)
            << QByteArray("include(part.pri, , true)") << "p/part.pri" << QByteArray() << renameOver << QString();
        // A feature is looked up by name in the feature folders, so the message gives the name
        // "part" and no path. The folder feat is missing as well until the change creates the
        // file.
        QTest::addRow("load() of a missing feature%s", how)
            << QByteArray("load(part)") << "feat/part.prf" << QByteArray() << renameOver
            << QStringLiteral("%PRO%(2): Cannot find feature part");
    }
}

// A reading that fails on a file the project file reads: the Output pane names the
// file (and the line that reads a missing one), the reading gives up naming it, and
// once it is mended on disk the project is read again, whole, without a reopen.
void TestProjectNodes::aFailedReadingIsMendedOnDisk()
{
    QFETCH(QByteArray, reads);
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(bool, renameOver);
    QFETCH(QString, said);
    ProjectFixture fixture;
    const QString pro = fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n" + reads + "\n");
    // An empty value stands for a file that does not exist yet; otherwise the file is there but
    // holds the overlong word.
    if (!before.isEmpty())
        fixture.write(file, before);
    for (const char *name : {"p/main.kvo", "p/extra.kvo"})
        fixture.write(QLatin1String(name));
    const QString path = fixture.path(file);
    // A feature is named by its file name: it has no path until it is found.
    const bool feature = file.endsWith(QLatin1String(".prf"));
    // For the feature row this is "part.prf"; for the others it is the full path. Both
    // failedFile() and the "Giving up" message are compared with it.
    const QString failedAt = feature ? QFileInfo(file).fileName() : path;
    const FeaturesIn features(fixture.path(QStringLiteral("feat")));
    said.replace(QStringLiteral("%PRO%"), pro).replace(QStringLiteral("%FILE%"), path);
    // Picks out the messages about reading files, as others may land in m_output too. It looks at
    // m_output at the time of the call, so after the clear() below it reports on the second
    // reading only.
    const auto readingLines = [this] {
        QStringList lines;
        for (const QString &line : qAsConst(m_output))
            if (line.contains(QLatin1String("Cannot read")) || line.contains(QLatin1String("Cannot find feature"))
                || line.contains(QLatin1String("gave up"))
                || line.contains(QLatin1String("65,535")) || line.contains(QLatin1String("Error while parsing")))
                lines.append(line);
        return lines;
    };
    m_output.clear();
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    // Only the silent include has nothing to say: a missing optional file is no failure, and the
    // project counts as read.
    if (said.isEmpty()) {
        QVERIFY(project->projectFileRead());
        QVERIFY(readingLines().isEmpty());
    } else {
        // The whole message has to match, not a part of it. It is polled for because it may arrive
        // after the opening; the full output is printed if it never comes.
        QTRY_VERIFY2(m_output.contains(said), qPrintable(m_output.join(QLatin1Char('\n'))));
        QVERIFY(!project->projectFileRead());
        QCOMPARE(root->failedFile(), failedAt);
        // One failure gives one such message. A list of two equal lines would fail this
        // comparison.
        QCOMPARE(m_output.filter(QStringLiteral("Error while parsing file")),
                 QStringList(QStringLiteral("Error while parsing file %1. Giving up.").arg(failedAt)));
    }
    const bool lists = reads.startsWith("include");
    const QString extra = fixture.path(QStringLiteral("p/extra.kvo"));
    // While the reading is failed or the file is missing, its diagrams must not be listed; this
    // also makes the check after the mending mean something.
    QVERIFY(!project->kvoFiles().contains(extra));
    project->updateTimer()->setInterval(0);

    // Cleared before the change, so that the last check proves that the mended reading brought no
    // complaint of its own.
    m_output.clear();
    QVERIFY(changeOnDisk(fixture.path(file), "KVO_FILES += extra.kvo\nGATE_COLOR = 123456\n", renameOver));
    QTRY_COMPARE_WITH_TIMEOUT(root->gateColor(), QStringLiteral("123456"), 20000);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QVERIFY(project->projectFileRead());
    // A good reading has to take back the earlier failure: the name of the failed file is emptied,
    // not left over.
    QVERIFY(root->failedFile().isEmpty());
    QCOMPARE(project->kvoFiles().contains(extra), lists);
    QVERIFY2(readingLines().isEmpty(), qPrintable(readingLines().join(QLatin1Char('\n'))));
}

void TestProjectNodes::aPathAskedAboutIsReadAgain_data()
{
    // What the project file reads (features are searched in feat/), the file, its
    // contents before (none: missing) and after, and how it changes.
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("how");
    // Both texts are 20 bytes long and differ only in the digits. In the rows that keep the old
    // time, neither size nor time gives the change away.
    const QByteArray first = "GATE_COLOR = 111111\n";
    const QByteArray second = "GATE_COLOR = 222222\n";
    // The file is missing at first, so the condition is false and nothing is included. The reading
    // still asked about the path, and that has to be enough for it to be watched.
    QTest::newRow("exists() before an include, the file made")
        << QByteArray("exists(local.pri): include(local.pri)") << "p/local.pri" << QByteArray() << second
        << "written in place";
    // Even the folder is missing here, so there is nothing at the path or in its folder to watch
    // until both are made.
    QTest::newRow("exists() before an include, the folder and the file made")
        << QByteArray("exists(sub/local.pri): include(sub/local.pri)") << "p/sub/local.pri" << QByteArray() << second
        << "written in place";
    QTest::newRow("exists() outside the project folder, the file made by a rename")
        << QByteArray("exists(../local.pri): include(../local.pri)") << "local.pri" << QByteArray() << second
        << "renamed over";
    // The failed include is part of a condition, so it must not fail the whole reading as a plain
    // include of a missing file does. The path is still to be watched.
    QTest::newRow("!include() of a missing file, the file made")
        << QByteArray("!include(local.pri): message(no local settings)") << "p/local.pri" << QByteArray() << second
        << "written in place";
    QTest::newRow("$$cat(), written in place") << QByteArray("GATE_COLOR = $$cat(dev.txt)") << "p/dev.txt"
                                               << QByteArray("111111\n") << QByteArray("222222\n")
                                               << "written in place";
    QTest::newRow("$$cat() outside the project folder, renamed over")
        << QByteArray("GATE_COLOR = $$cat(../dev.txt)") << "dev.txt" << QByteArray("111111\n")
        << QByteArray("222222\n") << "renamed over";
    QTest::newRow("load(), the feature written in place")
        << QByteArray("load(local)") << "feat/local.prf" << first << second << "written in place";
    QTest::newRow("!load() of a missing feature, its folder and the feature made")
        << QByteArray("!load(local): message(no local feature)") << "feat/local.prf" << QByteArray() << second
        << "written in place";
    // Two places times two kinds of change give four rows. Whether the path contains ".." decides
    // both the location of the file and the wording of the row name.
    for (const char *reads : {"include(part.pri)", "include(../part.pri)"}) {
        const QString file = QByteArray(reads).contains("..") ? QStringLiteral("part.pri") : QStringLiteral("p/part.pri");
        const char *where = QByteArray(reads).contains("..") ? "outside the project folder" : "in the project folder";
        QTest::addRow("include %s, written keeping its time", where)
            << QByteArray(reads) << file << first << second << "old time kept";
        QTest::addRow("include %s through a link, the link retargeted", where)
            << QByteArray(reads) << file << first << second << "link retargeted";
    }
    // The contents are left empty here because the test fills them in: the project file needs its
    // own KVO_FILES line besides the colour.
    QTest::newRow("the project file written keeping its time")
        << QByteArray() << "p/p.kvopro" << QByteArray() << QByteArray() << "old time kept";
}

// A path the reading asked about changes on disk as a checkout, a copy or an editor
// changes it: a file tested with exists() and made later (its folder too), a file read
// with $$cat() or load(), a change that keeps the size and the time, a link pointed
// elsewhere. The host's file watcher reports it and the project is read again.
void TestProjectNodes::aPathAskedAboutIsReadAgain()
{
    QFETCH(QByteArray, reads);
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, how);
    ProjectFixture fixture;
    const FeaturesIn features(fixture.path(QStringLiteral("feat")));
    const QString path = fixture.path(file);
    // In this row the changed file and the project file are one, so before and after become
    // complete project files and there is no separate reading line.
    const bool ownFile = file == QLatin1String("p/p.kvopro");
    if (ownFile) {
        before = "KVO_FILES += main.kvo\nGATE_COLOR = 111111\n";
        after = "KVO_FILES += main.kvo\nGATE_COLOR = 222222\n";
    }
    fixture.write(QStringLiteral("p/p.kvopro"), ownFile ? before : "KVO_FILES += main.kvo\n" + reads + "\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    // The path itself becomes a link to a.pri, and b.pri with the new text lies next to it from
    // the start. Only the link changes later; neither of the two files does.
    if (how == QLatin1String("link retargeted")) {
        const QString folder = QFileInfo(path).absolutePath();
        // The fixture takes paths relative to its own folder, so the absolute folder of the link
        // is turned back into a relative one.
        fixture.write(QDir(fixture.path()).relativeFilePath(folder + QStringLiteral("/a.pri")), before);
        fixture.write(QDir(fixture.path()).relativeFilePath(folder + QStringLiteral("/b.pri")), after);
        // The target is relative and is resolved from the folder that holds the link, so a bare
        // file name is enough.
        QVERIFY(::symlink("a.pri", QFile::encodeName(path).constData()) == 0);
    } else if (!before.isNull()) {
        fixture.write(file, before);
    }
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QVERIFY(project->projectFileRead());
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    // With no file yet, the default colour FF9933 applies, and the reading still counts as good.
    // That gives a known start: the wait below can end only when the file's 222222 has been read.
    QCOMPARE(root->gateColor(), before.isNull() ? QStringLiteral("FF9933") : QStringLiteral("111111"));
    project->updateTimer()->setInterval(0);

    QVERIFY(changeAs(how, path, after, QStringLiteral("b.pri")));
    QTRY_COMPARE_WITH_TIMEOUT(root->gateColor(), QStringLiteral("222222"), 20000);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QVERIFY(project->projectFileRead());
}

void TestProjectNodes::aRemovedIncludeFailsTheReading_data()
{
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<QString>("file");
    QTest::newRow("include in the project folder") << QByteArray("include(part.pri)") << "p/part.pri";
    QTest::newRow("include outside the project folder") << QByteArray("include(../common.pri)") << "common.pri";
}

// An include removed on disk (a checkout of another branch): the project is read again
// and fails, naming the line that includes it; put back, it is read whole again.
void TestProjectNodes::aRemovedIncludeFailsTheReading()
{
    QFETCH(QByteArray, reads);
    QFETCH(QString, file);
    ProjectFixture fixture;
    const QString pro = fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n" + reads + "\n");
    const QString path = fixture.write(file, "GATE_COLOR = 111111\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    QVERIFY(project->projectFileRead());
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QCOMPARE(root->gateColor(), QStringLiteral("111111"));
    project->updateTimer()->setInterval(0);

    m_output.clear();
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(root->failedFile(), path, 20000);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QVERIFY(!project->projectFileRead());
    QTRY_VERIFY(m_output.contains(QStringLiteral("%1(2): Cannot read %2: No such file or directory").arg(pro, path)));
    // The loss of an include is reported as a failed reading only, without a further message about
    // a file removed outside the editor.
    QVERIFY(m_output.filter(QStringLiteral("removed outside the editor")).isEmpty());

    // The file comes back by a rename, as another file at the same path, so the path must have
    // stayed watched while nothing was there.
    QVERIFY(changeOnDisk(path, "GATE_COLOR = 222222\n", true));
    QTRY_COMPARE_WITH_TIMEOUT(root->gateColor(), QStringLiteral("222222"), 20000);
    QVERIFY(fixture.waitUntilEvaluated(project.get()));
    QVERIFY(project->projectFileRead());
}

void TestProjectNodes::includeLoopMakesNoSecondNode()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "include(a.pri)\n");
    // The trace: p.kvopro includes a.pri, which sets DONE and includes b.pri. That includes a.pri
    // again, where DONE now contains "a" and the block is skipped, and then p.kvopro, which is
    // already being read.
    fixture.write(QStringLiteral("p/a.pri"), "!contains(DONE, a) { DONE += a\n include(b.pri) }\n");
    fixture.write(QStringLiteral("p/b.pri"), "include(a.pri)\ninclude(p.kvopro)\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QStringList paths;
    // Although b.pri is included by a.pri, it is listed directly under the root. The names are
    // sorted because the order of the nodes is not what is tested.
    for (ProjectExplorer::ProjectNode *node : project->rootQmakeProjectNode()->subProjectNodes())
        paths.append(QFileInfo(node->path()).fileName());
    paths.sort();
    QCOMPARE(paths, QStringList({"a.pri", "b.pri"}));
}

void TestProjectNodes::permissionChangeReEvaluatesNothing()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakePriFile *document = project->rootQmakeProjectNode()->document();
    QString error;
    // A change of permissions leaves the text as it was, so the state stays Evaluated.
    QVERIFY(document->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypePermissions));
    QCOMPARE(project->updateState(), LumaflwProject::Evaluated);
    QVERIFY(document->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypeContents));
    // A change of contents only schedules the update. The state is checked before the event loop
    // can run it, and the node already reports a parse in progress, so its values must be treated
    // as out of date from here on.
    QCOMPARE(project->updateState(), LumaflwProject::PartialUpdatePending);
    QVERIFY(project->rootQmakeProjectNode()->parseInProgress());
}

void TestProjectNodes::failedParseGivesUp()
{
    ProjectFixture fixture;
    const QString file = fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    // Makes sure there is something to lose, so that the empty tree after the failure means it was
    // cleared.
    QVERIFY(!root->subFolderNodes().isEmpty());
    QSignalSpy typeChanged(project->nodesWatcher(), &QmakeNodesWatcher::projectTypeChanged);
    // The open quote is a syntax error. Unlike error() in partialKeepsTheKeys, it leaves no parsed
    // file to evaluate at all.
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\nX = \"unterminated\n");
    m_output.clear();
    project->update();
    QCOMPARE(m_output.filter(QStringLiteral("Error while parsing file %1. Giving up.").arg(file)).size(), 1);
    QCOMPARE(root->projectType(), InvalidProject);
    QCOMPARE(typeChanged.count(), 1);
    // The valid KVO_FILES line before the broken one does not help: the failure empties the tree
    // and makes the type InvalidProject.
    QVERIFY(root->subFolderNodes().isEmpty());
    QVERIFY(root->fileNodes().isEmpty());
    QVERIFY(!root->validParse());
    // The file is still broken, so the type stays InvalidProject. The signal reports a change of
    // type and not each failure, which keeps the count at 1.
    project->update();
    QCOMPARE(typeChanged.count(), 1);
}

void TestProjectNodes::partialKeepsTheKeys()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "GATE_COLOR = 123456\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QCOMPARE(root->gateColor(), QStringLiteral("123456"));
    // error() stops the exact evaluation; the cumulative one goes on.
    fixture.write(QStringLiteral("p/p.kvopro"), "GATE_COLOR = 654321\nerror(stop here)\n");
    project->update();
    QVERIFY(!root->validParse());
    // The new colour is assigned before the error(), yet the old one stays. The keys are taken
    // over only from an exact evaluation that ran to its end, so a half-read file cannot mix old
    // and new settings.
    QCOMPARE(root->gateColor(), QStringLiteral("123456"));
}

void TestProjectNodes::targetAndInstalls()
{
    ProjectFixture fixture;
    // The path has two words and the last one, "second", is used; MAIN_DEVICE, by contrast, keeps
    // its first.
    fixture.write(QStringLiteral("p/p.kvopro"), "doc.path = first second\ndoc.files = readme.txt\nINSTALLS += doc\n");
    const QString readme = fixture.write(QStringLiteral("p/readme.txt"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    const TargetInformation info = root->targetInformation();
    QVERIFY(info.valid);
    // No TARGET is set, so the name comes from the project file. The two folders below stay empty
    // for want of a setting, and the information is valid all the same.
    QCOMPARE(info.target, QStringLiteral("p"));
    QVERIFY(info.destDir.isEmpty());
    QVERIFY(info.buildDir.isEmpty());
    QCOMPARE(root->installsList().items.size(), 1);
    QCOMPARE(root->installsList().items.first().path, QStringLiteral("second"));
    QCOMPARE(root->installsList().items.first().files, QStringList({readme}));
}

void TestProjectNodes::settingsRowsPerProject()
{
    // Two open projects: each evaluation writes its device rows into its own database.
    ProjectFixture fixture;
    fixture.write(QStringLiteral("a/a.kvopro"), "MAIN_DEVICE = CPU-A\nEXT_DEVICES += X1 X2\n");
    fixture.write(QStringLiteral("b/b.kvopro"), "MAIN_DEVICE = CPU-B\n");
    // The table works on the connector it was given, so it is declared after it: members are
    // destroyed in reverse order, and the table goes first.
    struct Database
    {
        SqliteConnector connector;
        std::unique_ptr<ProgramSettingsTable> settings;
    };
    Database databases[2];
    QList<LumaflwProject *> projects;
    const char *names[] = {"a/a", "b/b"};
    for (int i = 0; i < 2; ++i) {
        databases[i].connector.setDatabaseName(fixture.path(QString::fromLatin1(names[i]) + QStringLiteral(".data")));
        QVERIFY(databases[i].connector.open());
        databases[i].settings.reset(new ProgramSettingsTable(&databases[i].connector, nullptr));
        databases[i].settings->createTables();
        databases[i].settings->initProgSettingsTableModels();
        QString error;
        // The fixture's open() is not used here, because the table has to be handed over between
        // opening the project and evaluating its root node. Set any later, it would miss the rows
        // that the first evaluation writes.
        auto *project = static_cast<LumaflwProject *>(
            fixture.manager.openProject(fixture.path(QString::fromLatin1(names[i]) + QStringLiteral(".kvopro")), &error));
        project->core()->setProgramSettingsTable(databases[i].settings.get());
        project->openRootNode();
        QVERIFY(ProjectFixture::waitUntilOpened(project));
        projects.append(project);
    }
    // Opening wrote each project's codes into its own table (unknown names are -1).
    QCOMPARE(databases[0].settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QString()), QStringLiteral("-1 -1 "));
    // The fallback "unset" tells a stored empty value from a missing row. An empty result means
    // that the row was written, with no devices in it.
    QCOMPARE(databases[1].settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QStringLiteral("unset")), QString());
    // A node evaluation alone leaves the rows to the project: no names go in.
    fixture.write(QStringLiteral("a/a.kvopro"), "MAIN_DEVICE = LFC-1610.E\n");
    // Only the node is updated, so the rows still hold the codes from the opening, although the
    // file now names another main device and no extensions.
    projects.first()->rootQmakeProjectNode()->update();
    QCOMPARE(databases[0].settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("-1"));
    QCOMPARE(databases[0].settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QString()), QStringLiteral("-1 -1 "));
    // The project's device update writes the codes, into its own project's table only.
    projects.first()->update();
    // Now the rows follow the file: the known name gets its code, and the row of the extensions
    // goes from "-1 -1 " to empty, since the key is gone from the file.
    QCOMPARE(databases[0].settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("62"));
    QCOMPARE(databases[0].settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QStringLiteral("unset")), QString());
    // The other project was open all the time, and its rows are as the opening left them.
    QCOMPARE(databases[1].settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("-1"));
    QCOMPARE(databases[1].settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QStringLiteral("unset")), QString());
    // Done before the databases go out of scope, as each project was given a bare pointer to its
    // table.
    qDeleteAll(projects);
}

void TestProjectNodes::systemRunsNothing()
{
    ProjectFixture fixture;
    const QString marker = fixture.path(QStringLiteral("p/created"));
    // Both forms are tried, the function that returns the output and the plain statement. Either
    // of them would create the marker file if the command were run.
    fixture.write(QStringLiteral("p/p.kvopro"),
                  QStringLiteral("X = $$system(touch %1)\nsystem(touch %1)\n").arg(marker).toUtf8());
    m_output.clear();
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    // Gives anything that was only queued a chance to happen before the marker is looked for.
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(marker));
    QVERIFY2(!m_output.filter(QStringLiteral("system() is disabled")).isEmpty(), qPrintable(m_output.join('\n')));
}

void TestProjectNodes::badProjectFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("messages");
    QByteArray binary;
    // Since 131 is odd, the values run through all 256 bytes before they repeat, 16 times over in
    // 4096 bytes. Zero bytes, quotes and line ends are thus included, and each run gets the same
    // data.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) % 256));
    QTest::newRow("binary") << binary << true;
    // The reading has to end in spite of the endless include. The file a.kvo is never written, so
    // the diagram list is empty here as well.
    QTest::newRow("self including") << QByteArray("include(p.kvopro)\nKVO_FILES += a.kvo\n") << true;
    // Mostly comment: the size, not a huge value list, is what is tried here.
    QByteArray large("KVO_FILES += missing.kvo\n");
    // A line is 1025 bytes with its line end: 2 for the sign and the space, 1022 letters and 1.
    // The loop stops at the first size that reaches 50 MB, at most 1024 bytes above it.
    const QByteArray line = QByteArray("# ") + QByteArray(1022, 'x') + '\n';
    while (large.size() < 50 * 1024 * 1024)
        large += line;
    QTest::newRow("50 MB") << large << false;
}

void TestProjectNodes::badProjectFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, messages);
    m_output.clear();
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), contents);
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    // Whatever the contents, the opening has to come to an end and still give a project with a
    // root node, not a null pointer or a parse that hangs.
    QVERIFY(!project->rootQmakeProjectNode()->parseInProgress());
    QVERIFY(project->rootQmakeProjectNode()->variableValue(KvoFilesVar).isEmpty());
    // The large file is valid and owes no message, so only the two broken ones are required to say
    // something.
    if (messages)
        QTRY_VERIFY(!m_output.isEmpty());
}

QTEST_MAIN(TestProjectNodes)
#include "tst_project_nodes.moc"
