/*
 * Writes small projects through a ProjectFixture, opens them as LumaflwProject and compares the
 * node tree, the file lists, the model's signals and the messages with what the project text
 * should give. Two helpers find a folder node by its shown name and list the plain file names in a
 * folder. The last two tests also replace the clock that ProDeadline reads, one to learn which
 * thread asks for the time, the other to make time run out after a known number of looks. Their
 * clocks keep state in namespace-level atomics, so a test resets that state and installs its clock
 * before it opens the project, and takes the clock away again afterwards.
 */
#include "projectfixture.h"

#include "project/core/lumaflwprojectcore.h"
#include "project/provirtualfoldernode.h"
#include "projectfile/prodeadline.h"

#include <coreplugin/messagemanager.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/session.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

using namespace ProjectExplorer;
using namespace QmakeProjectManager;

namespace {

// Whether a deadline was started or asked on the GUI thread while the clock watched.
std::atomic<bool> clockReadOnTheGuiThread {false};

// Stands still (nothing runs out) and notes the GUI thread.
qint64 watchingClock()
{
    // The application object lives in the GUI thread, so comparing with its thread tells a look
    // from there apart from a worker's look. The flag is only raised here; a single look keeps it
    // set until a test clears it.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        clockReadOnTheGuiThread = true;
    return 0;
}

// Moves on a millisecond at each look: a deadline passes after 2,000 looks.
std::atomic<qint64> clockLooks {0};

qint64 steppingClock()
{
    // The value is in nanoseconds: the first look gives 1,000,000 (1 ms) and the 2,000th gives
    // 2,000,000,000 (2 s). The atomic increment gives each look its own value, even when two
    // threads ask at once.
    return ++clockLooks * 1000000;
}

} // namespace

class TestProjectTreeContents : public QObject
{
    Q_OBJECT

private slots:
    void kvoFolderWithSubFolder();
    void singleFolderChainsJoin();
    void broughtInFolderIsNamedFromTheProject();
    void otherFilesByKind();
    void resourcesWithoutFileNodes();
    void projectFileNodeOnce();
    void addingOneDiagramAddsOneNode();
    void filesAreLookedUpInTheWorker_data();
    void filesAreLookedUpInTheWorker();
    void lookingUpPastTheDeadlineFailsTheEvaluation();
private:
    static FolderNode *child(FolderNode *folder, const QString &name);
    static QStringList fileNames(FolderNode *folder);
};

// Searches the direct subfolders only and returns the first whose shown name matches, or null when
// there is none. The name is the displayed one, so a joined chain has to be asked for as a whole.
FolderNode *TestProjectTreeContents::child(FolderNode *folder, const QString &name)
{
    for (FolderNode *sub : folder->subFolderNodes())
        if (sub->displayName() == name)
            return sub;
    return nullptr;
}

// Takes the files directly in the folder, not those of its subfolders, and drops their paths.
// Sorting makes a comparison independent of the order of the nodes; a file that appears twice
// stays in the list twice.
QStringList TestProjectTreeContents::fileNames(FolderNode *folder)
{
    QStringList names;
    for (FileNode *file : folder->fileNodes())
        names.append(QFileInfo(file->path()).fileName());
    names.sort();
    return names;
}

void TestProjectTreeContents::kvoFolderWithSubFolder()
{
    ProjectFixture fixture;
    // One diagram lies beside the project file and two share a folder, so the tree has to show
    // main.kvo directly under Kvo and the other two one level down.
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo sub/a.kvo sub/b.kvo\n");
    for (const char *file : {"p/main.kvo", "p/sub/a.kvo", "p/sub/b.kvo"})
        fixture.write(QString::fromLatin1(file));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    FolderNode *kvo = child(root, QStringLiteral("Kvo"));
    QVERIFY(kvo);
    QCOMPARE(kvo->nodeType(), VirtualFolderNodeType);
    QVERIFY(qobject_cast<ProVirtualFolderNode *>(kvo));
    // The node type and the cast checked above are what make this unchecked cast valid, since a
    // failing check leaves the test before it gets here.
    QCOMPARE(static_cast<VirtualFolderNode *>(kvo)->priority(), -5);
    QCOMPARE(fileNames(kvo), QStringList({"main.kvo"}));
    QCOMPARE(kvo->fileNodes().first()->fileType(), KvoFileType);
    FolderNode *sub = child(kvo, QStringLiteral("sub"));
    QVERIFY(sub);
    // Only the top folder is a virtual one; a folder below it that exists on disk is a plain
    // folder node.
    QCOMPARE(sub->nodeType(), FolderNodeType);
    QCOMPARE(fileNames(sub), QStringList({"a.kvo", "b.kvo"}));
}

void TestProjectTreeContents::singleFolderChainsJoin()
{
    ProjectFixture fixture;
    // The folders x and x/y hold no files and just one subfolder each, so the three levels are
    // expected as a single node. Its name is the whole chain x/y/z and its path is that of the
    // deepest folder.
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += x/y/z/deep.kvo\n");
    fixture.write(QStringLiteral("p/x/y/z/deep.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    FolderNode *kvo = child(project->rootQmakeProjectNode(), QStringLiteral("Kvo"));
    QCOMPARE(kvo->subFolderNodes().size(), 1);
    FolderNode *chain = kvo->subFolderNodes().first();
    QCOMPARE(chain->displayName(), QStringLiteral("x/y/z"));
    QCOMPARE(chain->path(), fixture.path(QStringLiteral("p/x/y/z")));
    QCOMPARE(fileNames(chain), QStringList({"deep.kvo"}));
}

// A diagram of another folder, listed in the project: its folder is shown as the
// project reaches it, not by its absolute path.
void TestProjectTreeContents::broughtInFolderIsNamedFromTheProject()
{
    ProjectFixture fixture;
    // The project file lies in p, so ../other leads to a folder beside p and outside the project's
    // own folder.
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo ../other/page.kvo\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    fixture.write(QStringLiteral("other/page.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    FolderNode *kvo = child(project->rootQmakeProjectNode(), QStringLiteral("Kvo"));
    QVERIFY(kvo);
    QCOMPARE(fileNames(kvo), QStringList({"main.kvo"}));
    QCOMPARE(kvo->subFolderNodes().size(), 1);
    FolderNode *other = kvo->subFolderNodes().first();
    QCOMPARE(other->displayName(), QStringLiteral("../other"));
    // Only the shown name is relative; the node's path stays the full one.
    QCOMPARE(other->path(), fixture.path(QStringLiteral("other")));
    QCOMPARE(fileNames(other), QStringList({"page.kvo"}));
}

void TestProjectTreeContents::otherFilesByKind()
{
    ProjectFixture fixture;
    // Both files come from the same variable, and the file's kind decides the folder: a.qml goes
    // to QML, b.txt to Other files.
    fixture.write(QStringLiteral("p/p.kvopro"), "OTHER_FILES += a.qml b.txt\n");
    fixture.write(QStringLiteral("p/a.qml"));
    fixture.write(QStringLiteral("p/b.txt"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QCOMPARE(fileNames(child(root, QStringLiteral("QML"))), QStringList({"a.qml"}));
    QCOMPARE(fileNames(child(root, QStringLiteral("Other files"))), QStringList({"b.txt"}));
    QStringList names;
    for (FolderNode *folder : root->subFolderNodes())
        names.append(folder->displayName());
    // This list is compared unsorted, so it fixes the order of the folders too. It also shows that
    // a kind without files, such as diagrams here, gets no folder.
    QCOMPARE(names, QStringList({"QML", "Other files"}));
}

void TestProjectTreeContents::resourcesWithoutFileNodes()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "RESOURCES += r.qrc\n");
    fixture.write(QStringLiteral("p/r.qrc"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    FolderNode *resources = child(project->rootQmakeProjectNode(), QStringLiteral("Resources"));
    QVERIFY(resources);
    // The folder itself is there because RESOURCES names a file, yet r.qrc gets no file node in
    // it.
    QVERIFY(resources->fileNodes().isEmpty());
}

void TestProjectTreeContents::projectFileNodeOnce()
{
    ProjectFixture fixture;
    const QString file = fixture.write(QStringLiteral("p/p.kvopro"), "\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    // The file has not changed between these updates. If each evaluation added its own node for
    // the project file, the opening and two updates would leave three instead of one.
    project->update();
    project->update();
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    QCOMPARE(root->fileNodes().size(), 1);
    QCOMPARE(root->fileNodes().first()->path(), file);
    QCOMPARE(root->fileNodes().first()->fileType(), ProjectFileType);
    QVERIFY(project->files(Project::AllFiles).contains(file));
}

void TestProjectTreeContents::addingOneDiagramAddsOneNode()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += a.kvo b.kvo\n");
    fixture.write(QStringLiteral("p/a.kvo"));
    fixture.write(QStringLiteral("p/b.kvo"));
    fixture.write(QStringLiteral("p/c.kvo"));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    // Declared after the project, so the model and then the session are destroyed before the
    // project whose root node they show.
    SessionNode session;
    session.addProjectNode(project->rootQmakeProjectNode());
    ProjectExplorer::Internal::FlatModel model(&session);
    // Checks the model's consistency whenever it signals a change and reports a violation as a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Show every folder, so that every change reaches the model.
    std::function<void(const QModelIndex &)> expand = [&](const QModelIndex &parent) {
        for (int row = 0; row < model.rowCount(parent); ++row)
            expand(model.index(row, 0, parent));
    };
    expand(QModelIndex());
    // The spies are created after the folders were shown, so rows that appeared during that first
    // pass are not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy fileList(project.get(), &Project::fileListChanged);

    // c.kvo was already written before the project was opened; the project file's text is the only
    // thing that changes here.
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += a.kvo b.kvo c.kvo\n");
    project->update();
    QCOMPARE(inserted.count(), 1);
    // The signal carries the parent, the first row and the last row. For a single new row both
    // numbers are equal, for example 2 and 2, and the difference is 0.
    QCOMPARE(inserted.first().at(2).toInt() - inserted.first().at(1).toInt(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(fileList.count(), 1);
    QCOMPARE(project->kvoFiles().size(), 3);

    // The same file again: no change, no new file list.
    project->update();
    // The spies keep counting over the whole test, so a count that is still 1 means this second
    // update signalled nothing.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(fileList.count(), 1);
    // The root node belongs to the project, so it is taken out of the session while both still
    // exist.
    session.removeProjectNode(project->rootQmakeProjectNode());
}

// The macro and the moc include can stand before the remaining test functions, because the class
// is fully declared above and its members are found when linking.
QTEST_MAIN(TestProjectTreeContents)
#include "tst_project_treecontents.moc"

void TestProjectTreeContents::filesAreLookedUpInTheWorker_data()
{
    QTest::addColumn<bool>("subdirs");
    QTest::newRow("diagrams, an include file's files, folders, what is installed") << false;
    QTest::newRow("sub-projects") << true;
}

// The files and folders the variables name (wildcards listed from folders included)
// and the sub-projects are looked up with the evaluation in the worker pool, under
// its deadline: the GUI thread only takes the lists, however long they are.
void TestProjectTreeContents::filesAreLookedUpInTheWorker()
{
    QFETCH(bool, subdirs);
    ProjectFixture fixture;
    if (subdirs) {
        // The folder one exists with its project file and gone does not, so a single run covers a
        // sub-project that is found and one that is missing.
        fixture.write(QStringLiteral("p/p.kvopro"), "TEMPLATE = subdirs\nSUBDIRS = one gone\n");
        fixture.write(QStringLiteral("p/one/one.pro"), "KVO_FILES += a.kvo\n");
        fixture.write(QStringLiteral("p/one/a.kvo"));
    } else {
        fixture.write(QStringLiteral("p/p.kvopro"),
                      "KVO_FILES += main.kvo pages/*.kvo far.kvo\nVPATH_KVO_FILES = elsewhere\ninclude(extra.pri)\n"
                      "docs.path = /opt/docs\ndocs.files = doc/*.txt\nINSTALLS += docs\n");
        fixture.write(QStringLiteral("p/extra.pri"), "OTHER_FILES += notes/*.txt\n");
        for (const char *file : {"p/main.kvo", "p/pages/a.kvo", "p/pages/b.kvo", "p/elsewhere/far.kvo",
                                 "p/notes/n.txt", "p/doc/d.txt"})
            fixture.write(QString::fromLatin1(file));
    }
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // The flag outlives a test row, so it is cleared before the clock that can raise it is
    // installed.
    clockReadOnTheGuiThread = false;
    // Has to come before the opening, which starts the evaluation; looks made earlier would go
    // unnoticed.
    ProDeadline::setThreadClock(watchingClock);
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    // The clock stays in place until the evaluation has ended, so that taking over the results is
    // watched as well.
    QVERIFY(ProjectFixture::waitUntilEvaluated(project.get()));
    ProDeadline::setThreadClock(nullptr);
    QVERIFY(!clockReadOnTheGuiThread);

    QmakeProFileNode *root = project->rootQmakeProjectNode();
    if (subdirs) {
        QStringList subProjects;
        for (ProjectNode *node : root->subProjectNodes())
            subProjects.append(node->path());
        // The list holds one entry: the missing sub-project gets no node.
        QCOMPARE(subProjects, QStringList(fixture.path(QStringLiteral("p/one/one.pro"))));
        QStringList lines;
        for (const QList<QVariant> &arguments : qAsConst(written))
            lines.append(arguments.first().toString());
        // Comparing the filtered lines with a list of one also proves that the message was written
        // just once.
        QCOMPARE(lines.filter(QStringLiteral("Could not find .pro file")),
                 QStringList(QStringLiteral("Could not find .pro file for sub dir 'gone' in 'gone'")));
        return;
    }
    QStringList diagrams = project->kvoFiles();
    diagrams.sort();
    QCOMPARE(diagrams, QStringList({fixture.path(QStringLiteral("p/elsewhere/far.kvo")),
                                    fixture.path(QStringLiteral("p/main.kvo")),
                                    fixture.path(QStringLiteral("p/pages/a.kvo")),
                                    fixture.path(QStringLiteral("p/pages/b.kvo"))}));
    QCOMPARE(root->installsList().items.size(), 1);
    QCOMPARE(root->installsList().items.first().files, QStringList(fixture.path(QStringLiteral("p/doc/d.txt"))));
    FolderNode *extra = nullptr;
    // An include file appears among the sub-project nodes, with its own files below it rather than
    // below the root.
    for (ProjectNode *node : root->subProjectNodes())
        if (QFileInfo(node->path()).fileName() == QLatin1String("extra.pri"))
            extra = node;
    QVERIFY(extra);
    FolderNode *other = child(extra, QStringLiteral("Other files"));
    QVERIFY(other);
    QCOMPARE(fileNames(child(other, QStringLiteral("notes"))), QStringList({"n.txt"}));
}

// Looking up the files of 131,072 values asks the deadline at each value; past it
// the evaluation fails as any that takes too long: it says where, and nothing is
// taken from it.
void TestProjectTreeContents::lookingUpPastTheDeadlineFailsTheEvaluation()
{
    ProjectFixture fixture;
    // L starts with one value and doubles in each of the 17 rounds: 2, 4, 8 and so on up to
    // 131,072. That is far more than the 2,000 looks the clock allows.
    fixture.write(QStringLiteral("p/p.kvopro"), "L = gone.kvo\nfor(i, 1..17): L += $$L\nKVO_FILES += main.kvo $$L\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    clockLooks = 0;
    ProDeadline::setThreadClock(steppingClock);
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    ProDeadline::setThreadClock(nullptr);
    QVERIFY(project);
    // Shows that the evaluation is over when the opening returns, so its messages can be read
    // without waiting.
    QVERIFY(!project->isOpening());
    QStringList lines;
    for (const QList<QVariant> &arguments : qAsConst(written))
        lines.append(arguments.first().toString());
    // The 3 is the line of the KVO_FILES assignment in the project text above.
    const QString stop = QStringLiteral("%1(3): Evaluation too long (more than 2 s), stopped while looking for the "
                                        "files of KVO_FILES.")
                             .arg(project->projectFilePath());
    QVERIFY2(lines.count(stop) == 1, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(int(project->core()->projectFileState()), int(LumaflwProjectCore::ProjectFileUnreadable));
    // Even main.kvo, which exists and stands first in the list, is not taken over from the failed
    // evaluation.
    QVERIFY(project->kvoFiles().isEmpty());
}
