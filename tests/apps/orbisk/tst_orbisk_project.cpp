// The stand-alone project: opened from the data file alone, diagrams from kvofiles,
// built beside the data file, saved back into kvofiles.

#include "orbiskfixture.h"

#include "orbisk/lumaflowmanager.h"
#include "orbisk/lumaflwproject.h"

#include "comm/intercommunicator.h"
#include "database/kvofilestabledata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <QSignalSpy>
#include <QStandardItemModel>

// Opens projects on temporary SQLite data files and checks loading, syncing, building, saving and
// sending. Most slots create an OrbiskData, open its file through LumaflowManager and keep the
// project in a unique_ptr declared last, so the project is destroyed before the manager and the
// data. Diagrams come from kvofiles rows into the ProjectDataTree and go back to rows on saving,
// while a build writes its image to projectBinaryPath(). Results are read from the tree, the bytes
// on disk and the prompts collected in UserPrompt::recorded().
class TestOrbiskProject : public QObject
{
    Q_OBJECT

private slots:
    void notAFile();
    void notAProjectDatabase_data();
    void notAProjectDatabase();
    void diagramsComeFromTheDatabase();
    void syncKeepsEditsAndUnchangedDiagrams();
    void badRowsAreSkipped();
    void unmadeBlocksAreReportedOnce_data();
    void unmadeBlocksAreReportedOnce();
    void buildWritesBesideTheDataFile_data();
    void buildWritesBesideTheDataFile();
    void failedBuildWritesNothing();
    void saveFileWithName();
    void sendReportsItsCodes();
};

void TestOrbiskProject::notAFile()
{
    Orbisk::LumaflowManager manager;
    QTemporaryDir dir;
    QString error;
    // The folder exists, so the refusal is about its kind and not about a missing path; the reason
    // comes back through the error pointer.
    QVERIFY(!manager.openProject(dir.path(), &error));
    QCOMPARE(error, QStringLiteral("Failed opening project '%1': Project is not a file").arg(dir.path()));
}

void TestOrbiskProject::notAProjectDatabase_data()
{
    QTest::addColumn<bool>("sqlite");
    QTest::newRow("not SQLite") << false;
    QTest::newRow("SQLite without kvofiles") << true;
}

void TestOrbiskProject::notAProjectDatabase()
{
    QFETCH(bool, sqlite);
    OrbiskData data;
    const QString path = data.dir.filePath(QStringLiteral("other.data"));
    // One case is no database at all, the other a valid SQLite file that lacks the kvofiles table.
    // Both must end in the same prompt.
    if (sqlite)
        OrbiskData::onFile(path, QStringLiteral("CREATE TABLE other(x INTEGER)"));
    else
        OrbiskData::write(path, "plain text, no database");
    // Taken before the open and compared at the end: a refused file must keep its bytes, with no
    // table added to it.
    const QByteArray before = OrbiskData::read(path);
    Orbisk::LumaflowManager manager;
    QVERIFY(!manager.openProject(path));
    // Pending events run first, so that a prompt posted to the event loop is on record before the
    // titles are read.
    QCoreApplication::processEvents();
    QCOMPARE(OrbiskData::titles(), QStringList{QStringLiteral("Lumaflow")});
    QVERIFY(UserPrompt::recorded().first().text.startsWith(QLatin1String("Cannot open/create modbustable")));
    QCOMPARE(OrbiskData::read(path), before);
}

void TestOrbiskProject::diagramsComeFromTheDatabase()
{
    OrbiskData data;
    // A stray diagram file beside the data file is never read.
    OrbiskData::write(QFileInfo(data.dataFile).absolutePath() + QStringLiteral("/main.kvo"), "not a diagram");
    Orbisk::LumaflowManager manager;
    // openProject returns a raw pointer, and the test owns the project from here on.
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    QVERIFY(project);
    ProjectDataTree *tree = project->projectTree();
    QCOMPARE(tree->getData()->keys(), QStringList{QStringLiteral("main.kvo")});
    // The stray file has the same name as the row, so the key alone does not show which one was
    // read. Blocks in the diagram do, as the stray text holds none.
    QVERIFY(tree->getData(QStringLiteral("main.kvo"))->getBlocks()->size() > 0);
    QCOMPARE(tree->mainDeviceCode, CompileFixture::DefaultCpu);
    QVERIFY(tree->synchronised);
    QCOMPARE(tree->projectFilePath, QFileInfo(data.dataFile).absoluteFilePath());
}

void TestOrbiskProject::syncKeepsEditsAndUnchangedDiagrams()
{
    OrbiskData data;
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    ProjectDataTree *tree = project->projectTree();
    ProjectData *first = tree->getData(QStringLiteral("main.kvo"));
    QSignalSpy synched(project.get(), &Orbisk::LumaflwProject::projectSynched);
    project->syncProjectData();
    // The signal comes once per sync, even when no diagram has changed.
    QCOMPARE(synched.size(), 1);
    QCOMPARE(tree->getData(QStringLiteral("main.kvo")), first); // unchanged text: the same diagram
    // An unsaved edit survives, whatever the database says.
    first->isSaved = false;
    KvoFilesTableData *files = tree->diagramFilesTable;
    pKvoFilesTableRow_t row{0, QStringLiteral("main.kvo"), QString::fromUtf8(CompileFixture::oneRungDiagram())};
    // One added newline makes the stored text differ while the diagram stays readable, so keeping
    // the old object can be due to the unsaved edit and not to bad data.
    row.file_data += QLatin1Char('\n');
    files->updateFileRow(row);
    project->syncProjectData();
    // Compares addresses: a replaced diagram would be a new ProjectData object under the same key.
    QCOMPARE(tree->getData(QStringLiteral("main.kvo")), first);
    // Saved, a changed text replaces it.
    first->isSaved = true;
    // Changing the flag does nothing by itself; the next sync compares the texts again and now
    // takes the row.
    project->syncProjectData();
    // Just the address of the former object is used here, so the check does not depend on that
    // object still existing.
    QVERIFY(tree->getData(QStringLiteral("main.kvo")) != first);
    QCOMPARE(tree->getData()->size(), 1);
}

void TestOrbiskProject::badRowsAreSkipped()
{
    OrbiskData data;
    // Each added row has a single flaw: this one has a plain name and unreadable text, the next a
    // readable diagram under a name that leads out of the folder.
    OrbiskData::onFile(data.dataFile, QStringLiteral("INSERT INTO kvofiles(file_name, file_data) VALUES ('bad.kvo', 'no diagram')"));
    // The diagram is pasted into an SQL literal, so its single quotes have to be doubled.
    OrbiskData::onFile(data.dataFile, QStringLiteral("INSERT INTO kvofiles(file_name, file_data) VALUES ('../evil.kvo', '%1')")
                              .arg(QString::fromUtf8(CompileFixture::oneRungDiagram()).replace("'", "''")));
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    // Bad rows do not make the open fail; they are left out and the good one stays.
    QCOMPARE(project->projectTree()->getData()->keys(), QStringList{QStringLiteral("main.kvo")});
}

void TestOrbiskProject::unmadeBlocksAreReportedOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("addedBlocks");
    // Both rows of this table cause the same prompt. They differ in addedBlocks: 0 when the block
    // is dropped from the diagram, 1 when it is loaded all the same.
    QTest::newRow("category without layout: left out") << 28 << 5 << 0;
    QTest::newRow("ladder OR: loaded") << 133 << 70 << 1;
}

void TestOrbiskProject::unmadeBlocksAreReportedOnce()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(int, addedBlocks);
    OrbiskData data;
    // Diagrams are read in parallel; one of them holds the block.
    const QString plain = QString::fromUtf8(CompileFixture::oneRungDiagram());
    QString odd = plain;
    // The extra item goes in just before the closing ItemList tag, so the fixture diagram must
    // contain that tag. Its FunctionNo 12 is the block number expected in the prompt.
    odd.replace(QStringLiteral("</ItemList>"),
                QStringLiteral("<Item><ItemType>BaseItem</ItemType><BlockType>%1</BlockType>"
                               "<BlockCategory>%2</BlockCategory><FunctionNo>12</FunctionNo></Item></ItemList>")
                    .arg(type)
                    .arg(category));
    QMap<QString, QString> rows{{QStringLiteral("odd.kvo"), odd}};
    // Seven plain diagrams join odd.kvo, which makes eight rows beside the main.kvo that the data
    // file already has.
    for (int i = 0; i < 7; ++i)
        rows.insert(QStringLiteral("more%1.kvo").arg(i), plain);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // Passing both strings to one arg call fills the places in a single pass, so a percent
        // sign with a digit inside a diagram would not be taken for a place marker.
        OrbiskData::onFile(data.dataFile, QStringLiteral("INSERT INTO kvofiles(file_name, file_data) VALUES ('%1', '%2')")
                                              .arg(it.key(), QString(it.value()).replace("'", "''")));
    }
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    QVERIFY(project);
    QCoreApplication::processEvents();
    // One odd block gives one prompt, however many diagrams were read. The count relies on the
    // record being empty when the test starts.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().at(0).text,
             QStringLiteral("odd.kvo: IO Error on block :12 . Undefined category :%1").arg(category));
    ProjectDataTree *tree = project->projectTree();
    // The eight rows added above and main.kvo make 9: the odd diagram is kept even when its block
    // is not.
    QCOMPARE(tree->getData()->size(), 9);
    // main.kvo sets the expected count; the plain diagrams must match it, and odd.kvo may exceed
    // it by addedBlocks.
    const int blocks = tree->getData(QStringLiteral("main.kvo"))->getBlocks()->size();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        QCOMPARE(tree->getData(it.key())->getBlocks()->size(), blocks + (it.key() == QLatin1String("odd.kvo") ? addedBlocks : 0));
    // An unchanged text is not read again: nothing more is shown.
    project->syncProjectData();
    QCoreApplication::processEvents();
    QCOMPARE(UserPrompt::recorded().size(), 1);
}

void TestOrbiskProject::buildWritesBesideTheDataFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("image");
    QTest::newRow("plant") << "plant" << "plant.bin";
    // The file name mydata.data holds "data" twice. Cutting at the first match would spoil the
    // base name; just the suffix may change, giving mydata.bin.
    QTest::newRow("a name holding its suffix") << "mydata" << "mydata.bin";
}

void TestOrbiskProject::buildWritesBesideTheDataFile()
{
    QFETCH(QString, name);
    QFETCH(QString, image);
    OrbiskData data(name);
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    QVERIFY(project->buildProject());
    // The expected path is put together from the data file's folder instead of
    // projectBinaryPath(), so a wrong answer from the project cannot confirm itself.
    const QString path = QFileInfo(data.dataFile).absolutePath() + QLatin1Char('/') + image;
    QVERIFY(!project->deviceImage().isEmpty());
    QCOMPARE(OrbiskData::read(path), project->deviceImage());
}

void TestOrbiskProject::failedBuildWritesNothing()
{
    OrbiskData data;
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    // A good build comes first, so that both images are filled and the later checks show them
    // being cleared.
    QVERIFY(project->buildProject());
    // The image's place is taken by a folder: nothing can be written there.
    QFile::remove(project->projectBinaryPath());
    // mkpath creates a folder under the image's own name, and a folder cannot be opened for
    // writing as a file.
    QVERIFY(QDir().mkpath(project->projectBinaryPath()));
    QVERIFY(!project->buildProject());
    // The images of the earlier good build must go too, or an outdated one could be taken for the
    // result of this build.
    QVERIFY(project->deviceImage().isEmpty());
    QVERIFY(project->simImage().isEmpty());
    // The folder is still there: a failed build does not clear away what blocks its path.
    QVERIFY(QFileInfo(project->projectBinaryPath()).isDir());
    // Sending reports it as error 19.
    QVERIFY(!project->sendProject());
    QVERIFY(UserPrompt::recorded().last().text.contains(QLatin1String("19")));
}

void TestOrbiskProject::saveFileWithName()
{
    OrbiskData data;
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    ProjectDataTree *tree = project->projectTree();
    // A name that the tree does not know is refused with false, not saved as an empty row.
    QVERIFY(!project->saveFileWithName(QStringLiteral("none.kvo")));
    QVERIFY(project->saveFileWithName(QStringLiteral("main.kvo")));
    // Saving a diagram that has its row updates that row, so the count stays at 1.
    QCOMPARE(OrbiskData::onFile(data.dataFile, QStringLiteral("SELECT count(*) FROM kvofiles")).toInt(), 1);
    // A diagram the table does not hold yet gets its row.
    ProjectData *copy = KvoFileProcessor::loadFileData(CompileFixture::oneRungDiagram());
    // The insert changes the tree alone; the row appears with the save below, which takes the
    // count from 1 to 2.
    tree->insertKvoData(QStringLiteral("second.kvo"), copy);
    QVERIFY(project->saveFileWithName(QStringLiteral("second.kvo")));
    QCOMPARE(OrbiskData::onFile(data.dataFile, QStringLiteral("SELECT count(*) FROM kvofiles")).toInt(), 2);
    QVERIFY(OrbiskData::onFile(data.dataFile, QStringLiteral("SELECT file_data FROM kvofiles WHERE file_name = 'second.kvo'"))
                .toString()
                .contains(QLatin1String("<")));
    // Nothing went to disk.
    QVERIFY(!QFile::exists(QFileInfo(data.dataFile).absolutePath() + QStringLiteral("/second.kvo")));
}

void TestOrbiskProject::sendReportsItsCodes()
{
    OrbiskData data;
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    // No link: the build succeeds and the transfer says in one line why nothing was sent,
    // in no box of another subject.
    QSignalSpy failed(project->projectTree()->communicator, &InterCommunicator::transferFailed);
    // No build is asked for beforehand: sendProject makes the image itself, which is why it can be
    // compared with the file at the end.
    QVERIFY(!project->sendProject());
    QCOMPARE(UserPrompt::recorded().size(), 0);
    QCOMPARE(failed.count(), 1);
    // The text is the second argument of the signal and names the full image size, as not one byte
    // has left.
    QCOMPARE(failed.at(0).at(1).toString(),
             QStringLiteral("Sending the project binary failed: the device is not connected; none of its %1 bytes "
                            "were sent")
                 .arg(project->deviceImage().size()));
    QVERIFY(!project->deviceImage().isEmpty());
    QCOMPARE(OrbiskData::read(project->projectBinaryPath()), project->deviceImage());
}

QTEST_MAIN(TestOrbiskProject)
#include "tst_orbisk_project.moc"
