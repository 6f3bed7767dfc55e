/*
 * Checks what opening and syncing a project does with the diagrams it lists: which models are
 * loaded, kept, replaced or dropped, and what is written back to disk or told to the user. Each
 * test writes diagrams and a project file into a fresh fixture, opens the project and compares its
 * models by file name. init() also collects the lines of the Output pane and records prompts, so
 * tests can count messages. A model that the project has let go, or that a test has loaded itself,
 * is erased and deleted by the test.
 */
#include "projectfixture.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/deviceconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdeviceconfiguration.h"
#include "model/projectdatatree.h"

#include <coreplugin/messagemanager.h>
#include <userprompt/userprompt.h>

#include <QSignalSpy>

namespace {
// Reads a stored diagram whole. LF_TEST_DATA_DIR must be a string literal, as it is joined to its
// neighbours at compile time. A file that cannot be opened gives an empty array, which shows up in
// the checks of the calling test.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
} // namespace

class TestProjectSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void autosaveIsPreferred();
    void unlistedWhileOpenLeavesTheMap();
    void unkeptDiagramIsReadAgain_data();
    void unkeptDiagramIsReadAgain();
    void usedBlockPackStays();
    void unreadableDiagramIsNamed();
    void readOnlyDiagramIsRead();
    void ladderGainsInputBlocks_data();
    void ladderGainsInputBlocks();
    void oldDevicesInfoMovesIntoTheProject_data();
    void oldDevicesInfoMovesIntoTheProject();
    void checksRenumberOnce();

private:
    std::unique_ptr<ProjectFixture> m_fixture;
    // The lines written to the Output pane since init(), in the order they came.
    QStringList m_output;
    // Kept so that cleanup() can end the connection: the message manager and this object both live
    // on from test to test.
    QMetaObject::Connection m_outputConnection;
};

void TestProjectSync::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    m_output.clear();
    // Connected before a test opens its project, so messages written while opening are caught too.
    m_outputConnection = connect(Core::MessageManager::instance(), &Core::MessageManager::messageWritten, this,
                                 [this](const QString &text) { m_output.append(text); });
    UserPrompt::startRecording();
}

void TestProjectSync::cleanup()
{
    UserPrompt::stopRecording();
    // Without this, each further test would add one more connection and get each line several
    // times, which would break the checks for exactly one message.
    disconnect(m_outputConnection);
    m_fixture.reset();
}

void TestProjectSync::autosaveIsPreferred()
{
    m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    QByteArray copy = fixture("golden.kvo");
    // The changed name is the one difference between the two files, so finding it in the model
    // proves that the copy was read. The text must match the stored diagram exactly, including the
    // double space.
    copy.replace("<customBlockName>Not  1</customBlockName>", "<customBlockName>From the copy</customBlockName>");
    m_fixture->write(QStringLiteral("p/main.kvo.autosave"), copy);
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    // The model is looked up under the name of the listed diagram, not that of the copy its
    // content came from.
    ProjectData *model = project->dataOfFilename(m_fixture->path(QStringLiteral("p/main.kvo")));
    QVERIFY(model);
    bool fromCopy = false;
    for (BlockLoadData_t *block : qAsConst(model->blocks))
        fromCopy = fromCopy || block->customBlockName == QLatin1String("From the copy");
    QVERIFY(fromCopy);
    QVERIFY(project->projectTree()->synchronised);
    QCOMPARE(project->projectTree()->projectFilePath, project->projectFilePath());
}

// Two listed diagrams are dropped from the project file, one of them open in an editor. Both leave
// the project's map, but just the closed one's model is deleted.
void TestProjectSync::unlistedWhileOpenLeavesTheMap()
{
    const QString main = m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    const QString second = m_fixture->write(QStringLiteral("p/second.kvo"), fixture("golden.kvo"));
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo second.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    // QPointer turns null when its object is deleted, so the checks below can tell a deleted model
    // from one that is merely no longer listed.
    QPointer<ProjectData> openModel = project->dataOfFilename(second);
    QPointer<ProjectData> closedModel = project->dataOfFilename(main);
    QVERIFY(openModel && closedModel);
    // Stands in for an editor: the project takes a file whose name is in this list as open.
    project->openedFilesNames()->append(second);
    m_fixture->write(QStringLiteral("p/p.kvopro"), "\n");
    // Evaluates and syncs before it returns, so the results can be checked at once without waiting
    // for a signal.
    project->update();
    QVERIFY(!project->dataOfFilename(second));
    QVERIFY(openModel); // the editor keeps it
    QVERIFY(!closedModel);
    // The project no longer knows this model and there is no real editor, so the test has to
    // dispose of it.
    openModel->erase();
    delete openModel.data();
}

void TestProjectSync::unkeptDiagramIsReadAgain_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("closed") << false;
    QTest::newRow("open in an editor") << true;
}

// A model without its keep flag is read from disk again; the old one goes unless an
// editor shows it.
void TestProjectSync::unkeptDiagramIsReadAgain()
{
    QFETCH(bool, open);
    const QString main = m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    QPointer<ProjectData> old = project->dataOfFilename(main);
    QVERIFY(old);
    // This is the keep flag: the next sync reads a model without it from disk again.
    old->isSaved = false;
    if (open)
        project->openedFilesNames()->append(main);
    project->syncProjectData();
    QVERIFY(project->dataOfFilename(main));
    // This matters for the open row, where the old model still exists and a new one must have
    // taken its place. In the closed row the old pointer is already null.
    QVERIFY(project->dataOfFilename(main) != old.data());
    QCOMPARE(!old.isNull(), open);
    // Still there in the open row alone, where the project has given it up and the test must
    // delete it.
    if (old) {
        old->erase();
        delete old.data();
    }
}

// The project file lists just main.kvo, so the pack's model is there because the diagram uses it.
// A second sync must not take it for a leftover and remove it.
void TestProjectSync::usedBlockPackStays()
{
    m_fixture->write(QStringLiteral("p/main.kvo"), fixture("structure.kvo"));
    // A pack of its two connectors alone: one any diagram can place.
    m_fixture->write(QStringLiteral("p/lib/pump.skvo"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DiagramFile><ItemList>"
                     "<Item><ItemType>LibraryIOConnector</ItemType><LibConnectorType>0</LibConnectorType></Item>"
                     "<Item><ItemType>LibraryIOConnector</ItemType><LibConnectorType>1</LibConnectorType></Item>"
                     "</ItemList></DiagramFile>");
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    // One model per instance, named after it.
    QVERIFY(project->projectTree()->containsFileName(QStringLiteral("pump1")));
    project->syncProjectData();
    QVERIFY(project->projectTree()->containsFileName(QStringLiteral("pump1")));
}

void TestProjectSync::unreadableDiagramIsNamed()
{
    m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    // Cut off in the middle, with both elements left open, so it cannot be parsed. The other
    // diagram must load all the same.
    m_fixture->write(QStringLiteral("p/broken.kvo"), "<DiagramFile><ItemList>");
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo broken.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project->dataOfFilename(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(!project->dataOfFilename(m_fixture->path(QStringLiteral("p/broken.kvo"))));
    // Said once the reading is done, and not again.
    QTRY_COMPARE(m_output.filter(QStringLiteral("broken.kvo is listed in the project but cannot be read")).size(), 1);
    // Another sync meets the same broken file. Events are then processed so that a message still
    // queued would arrive before the lines are counted again.
    project->syncProjectData();
    QCoreApplication::processEvents();
    QCOMPARE(m_output.filter(QStringLiteral("broken.kvo")).size(), 1);
}

void TestProjectSync::readOnlyDiagramIsRead()
{
    const QString main = m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    // The write permission is taken away before the project is opened, so loading has to manage
    // with read access.
    QFile::setPermissions(main, QFile::ReadOwner | QFile::ReadGroup);
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project->dataOfFilename(main));
    // Made writable again before cleanup() lets the fixture go.
    QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner);
}

// The same diagram and device in two languages: the ladder project is filled up with input blocks,
// the other is not.
void TestProjectSync::ladderGainsInputBlocks_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("gains");
    QTest::newRow("ladder") << QByteArray("LADDER") << true;
    QTest::newRow("fbd") << QByteArray("FBD") << false;
}

void TestProjectSync::ladderGainsInputBlocks()
{
    QFETCH(QByteArray, language);
    QFETCH(bool, gains);
    // The project file names the device by its model, so the name is looked up from the code.
    const QString device = DeviceConfigReader::instance()->getDeviceNameByID(62);
    m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\nMAIN_DEVICE = " + device.toUtf8()
                                                        + "\nPLC_LANGUAGE = " + language + "\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    BlockNoManager *numbers = project->blockNumberManager();
    // The limit comes from the device set in the project file.
    const int digitalInputs = numbers->maxPossibleCount(28);
    // With a limit of 0, a count of 0 would equal it in either language and the comparison below
    // would prove nothing.
    QVERIFY(digitalInputs > 0);
    // One line serves both rows: the count must reach the limit for LADDER and must differ from it
    // for FBD.
    QCOMPARE(numbers->blockCountWithType(28) == digitalInputs, gains);
    if (gains)
        QVERIFY(!numbers->canAddBlockWithType(28, false));
}

void TestProjectSync::oldDevicesInfoMovesIntoTheProject_data()
{
    // The modules the project file lists and the codes of the diagram's old device list;
    // the project's device set after the sync, the codes the list keeps, and whether the
    // Output pane says the two lists of modules disagree.
    QTest::addColumn<QList<int>>("listed");
    // The first code is the CPU and the rest are modules: {62, 2008, 2010} is CPU 62 with two
    // modules.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("cpu");
    QTest::addColumn<QList<int>>("modules");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<bool>("disagree");
    QTest::newRow("known codes") << QList<int>{} << QList<int>{62, 2008, 2010} << 62 << QList<int>{2008, 2010}
                                 << QList<int>{} << false;
    // Where no CPU code is taken, 55 is expected: the device that the test's project file names
    // itself.
    QTest::newRow("a CPU no device has") << QList<int>{} << QList<int>{5} << 55 << QList<int>{} << QList<int>{5}
                                         << false;
    QTest::newRow("a module no device has") << QList<int>{} << QList<int>{62, 1003, 2008} << 62 << QList<int>{2008}
                                            << QList<int>{1003} << false;
    QTest::newRow("nothing known") << QList<int>{} << QList<int>{0, -1, 2000} << 55 << QList<int>{}
                                   << QList<int>{0, -1, 2000} << false;
    QTest::newRow("the module the project lists") << QList<int>{2008} << QList<int>{62, 2008} << 62
                                                  << QList<int>{2008} << QList<int>{} << false;
    QTest::newRow("the modules the project lists, in another order")
        << QList<int>{2010, 2008} << QList<int>{62, 2008, 2010} << 62 << QList<int>{2010, 2008} << QList<int>{}
        << false;
    // Modules are matched one for one, so a repeated code counts twice. The listed 2008 covers the
    // first of the old list and the second is added, which gives {2008, 2008}.
    QTest::newRow("one listed, two in the old list") << QList<int>{2008} << QList<int>{62, 2008, 2008} << 62
                                                     << QList<int>{2008, 2008} << QList<int>{} << true;
    QTest::newRow("two listed, one in the old list") << QList<int>{2008, 2010} << QList<int>{62, 2008} << 62
                                                     << QList<int>{2008, 2010} << QList<int>{} << true;
    // Listed modules come first and the added ones follow, hence {2010, 2008}.
    QTest::newRow("another module listed") << QList<int>{2010} << QList<int>{62, 2008} << 62
                                           << QList<int>{2010, 2008} << QList<int>{} << true;
    // Module 1003 is unknown and stays in the file, but it still counts in the comparison: the
    // list names 1003 and the project 2008, so they disagree. In the next row not even the CPU is
    // known, so nothing is compared.
    QTest::newRow("a module listed, the old list's unknown") << QList<int>{2008} << QList<int>{62, 1003} << 62
                                                             << QList<int>{2008} << QList<int>{1003} << true;
    // What an earlier import left in the file is no device list.
    QTest::newRow("a module listed, no code known") << QList<int>{2008} << QList<int>{0, 1003} << 55
                                                    << QList<int>{2008} << QList<int>{0, 1003} << false;
}

// A code the catalogue has takes its place in the device set; one it has not leaves
// the project's device as it is, is said in the Output pane and stays in the file. A
// module the project file already lists is taken as there, not added again.
void TestProjectSync::oldDevicesInfoMovesIntoTheProject()
{
    QFETCH(QList<int>, listed);
    QFETCH(QList<int>, codes);
    QFETCH(int, cpu);
    QFETCH(QList<int>, modules);
    QFETCH(QList<int>, left);
    QFETCH(bool, disagree);
    DeviceConfigReader *catalogue = DeviceConfigReader::instance();
    // Model names; a code the catalogue lacks by its number.
    const auto names = [catalogue](const QList<int> &list) {
        QStringList named;
        for (int code : list) {
            const QString name = catalogue->getDeviceNameByID(code);
            named.append(name.isEmpty() ? QString::number(code) : name);
        }
        return named;
    };
    // For {62, 2008} this builds a count of 2, then DeviceModel0 with 62 and DeviceModel1 with
    // 2008. The index is part of the element name.
    QByteArray list = "<DevicesInfo><NumberOfDevices>" + QByteArray::number(codes.size()) + "</NumberOfDevices>";
    for (int i = 0; i < codes.size(); ++i)
        list += "<DeviceModel" + QByteArray::number(i) + ">" + QByteArray::number(codes.at(i)) + "</DeviceModel"
                + QByteArray::number(i) + ">";
    QByteArray old = fixture("golden.kvo");
    old.replace("<ItemList>", list + "</DevicesInfo><ItemList>");
    const QString main = m_fixture->write(QStringLiteral("p/main.kvo"), old);
    QByteArray projectText = "KVO_FILES += main.kvo\nMAIN_DEVICE = LFC-2484.EG\n";
    // With nothing listed the variable is left out altogether, rather than written empty.
    if (!listed.isEmpty())
        projectText += "EXT_DEVICES = " + names(listed).join(QLatin1Char(' ')).toUtf8() + "\n";
    const QString projectFile = m_fixture->write(QStringLiteral("p/p.kvopro"), projectText);
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    // The import changes the project file as well as the tree, so the checks wait until the
    // evaluation has settled.
    QVERIFY(ProjectFixture::waitUntilEvaluated(project.get()));
    QCOMPARE(project->projectTree()->mainDeviceCode, cpu);
    // Lists compare in order, so this also checks that the project's own order wins over that of
    // the old list.
    QCOMPARE(project->projectTree()->extDeviceCodes, modules);
    // The block limits are the device set's.
    ProjectDeviceConfiguration devices;
    // The expected limits are worked out afresh from the expected devices, so no figures need to
    // be repeated here.
    devices.updateDeviceSpec(cpu, modules);
    for (int type : {28, 29, 30})
        QCOMPARE(project->blockNumberManager()->maxPossibleCount(type), devices.getCurrentAvailableGates().at(type));
    QFile pro(projectFile);
    QVERIFY(pro.open(QIODevice::ReadOnly));
    const QByteArray text = pro.readAll();
    // The line break in the expected text makes sure that the name ends there. The whole file is
    // passed along to be shown on failure.
    QVERIFY2(text.contains("MAIN_DEVICE = " + catalogue->getDeviceNameByID(cpu).toUtf8() + "\n"), text);
    if (modules.isEmpty())
        QVERIFY2(!text.contains("EXT_DEVICES"), text);
    else
        QVERIFY2(text.contains("EXT_DEVICES = " + names(modules).join(QLatin1Char(' ')).toUtf8() + "\n"), text);

    // The file's list keeps what was not taken, and nothing taken.
    QFile file(main);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The loader hands over a new model, which the test owns and erases before it is deleted.
    std::unique_ptr<ProjectData> reread(KvoFileProcessor::loadFileData(file.readAll()));
    QVERIFY(reread);
    QCOMPARE(reread->deviceCodes, left);
    reread->erase();
    // The diagram saved (as its editor saves it) keeps the same.
    ProjectData *model = project->dataOfFilename(main);
    QVERIFY(model);
    // Saves the model the project holds in memory. This shows that the taken codes have left the
    // model too, and would not come back with the next save.
    QVERIFY(KvoFileProcessor::saveFileData(main, model));
    // A file that is already open cannot be opened again, and the new content has to be read from
    // its start.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::unique_ptr<ProjectData> saved(KvoFileProcessor::loadFileData(file.readAll()));
    QVERIFY(saved);
    QCOMPARE(saved->deviceCodes, left);
    saved->erase();
    QStringList said;
    QStringList disagreement;
    // Sorts out the two kinds of message by a fixed part of their text, so that other output does
    // not disturb the counts.
    for (const QString &line : qAsConst(m_output)) {
        if (line.contains(QStringLiteral("not taken from the old device list")))
            said.append(line);
        if (line.contains(QStringLiteral("disagree on the expansion modules")))
            disagreement.append(line);
    }
    if (left.isEmpty()) {
        QCOMPARE(said, QStringList());
    } else {
        QStringList codesLeft;
        for (int code : left)
            codesLeft.append(QString::number(code));
        // One message names all the codes left: {0, -1, 2000} gives "0, -1, 2000". The semicolon
        // after the list in the expected text shows that no further code follows.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("main.kvo: not taken from the old device list, as no device of "
                                                      "the catalogue has the code: %1;")
                                           .arg(codesLeft.join(QLatin1String(", ")))),
                 qPrintable(said.first()));
    }
    QCOMPARE(disagreement.size(), disagree ? 1 : 0);
    if (disagree) {
        // As the message writes a list: names joined by commas, or "none" when it is empty.
        const auto commaNames = [&names](const QList<int> &list) {
            return list.isEmpty() ? QStringLiteral("none") : names(list).join(QLatin1String(", "));
        };
        // The CPU is not counted among the modules, hence the size less one and mid(1). For {62,
        // 2008, 2008} with one 2008 listed, the list names 2, the project file 1, and the project
        // ends up with 2.
        QVERIFY2(disagreement.first().contains(
                     QStringLiteral("main.kvo: the old device list and the project file disagree on the expansion "
                                    "modules: the list names %1 (%2), the project file %3 (%4). A module the project "
                                    "file lists is taken as there, so the project has %5: %6;")
                         .arg(QString::number(codes.size() - 1), commaNames(codes.mid(1)),
                              QString::number(listed.size()), commaNames(listed), QString::number(modules.size()),
                              commaNames(modules))
                         .toHtmlEscaped()),
                 qPrintable(disagreement.first()));
    }
    // At least one code was taken if fewer are left than there were. {62, 1003} leaves one of two
    // and prompts once; {0, 1003} leaves both and must not prompt.
    const bool imported = left.size() < codes.size();
    QCOMPARE(UserPrompt::recorded().size(), imported ? 1 : 0);
    if (imported)
        QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Project Configuration Imported"));
}

// Two copies of one diagram carry the same block numbers, so the project starts with clashes to
// resolve.
void TestProjectSync::checksRenumberOnce()
{
    m_fixture->write(QStringLiteral("p/main.kvo"), fixture("golden.kvo"));
    m_fixture->write(QStringLiteral("p/copy.kvo"), fixture("golden.kvo"));
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo copy.kvo\n");
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    ProjectData *model = project->dataOfFilename(m_fixture->path(QStringLiteral("p/main.kvo")));
    QVERIFY(model);
    // Taken before the checks run, and required to be above zero so that the comparison at the end
    // means something.
    const int blocks = model->blocks.size();
    QVERIFY(blocks > 0);
    // Bad numbers are renumbered once; a second pass finds none.
    project->fixBlockNoError();
    QVERIFY(project->fixBlockNoError().isEmpty());
    project->checkForCopyPasteError();
    // The checks work on a merged copy and leave the diagrams' own records alone.
    QCOMPARE(model->blocks.size(), blocks);
}

QTEST_MAIN(TestProjectSync)
#include "tst_project_sync.moc"
