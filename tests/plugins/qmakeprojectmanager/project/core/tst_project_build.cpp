/*
 * Tests the project build from end to end on real files. A test writes a project file and its
 * diagrams into a temporary folder, creates a LumaflwProjectCore on the project file, syncs the
 * diagrams into it and calls buildImage(). It then compares three results: the image file on disk,
 * the device and simulation images the core holds, and the lines it sent through outputLine. The
 * core, the folder and the collected lines are shared members, renewed for each test row. The
 * signal has to be connected before the sync, because the sync itself reports renumbered blocks.
 */
#include "../../compiler/compilefixture.h"
#include "../../compiler/imageframes.h"
#include "immutablefile.h"

#include "compiler/kvocompiler.h"
#include "model/kvofileprocessor.h"
#include "project/core/lumaflwprojectcore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Creates missing parent folders first, so callers can name nested paths such as
// press/lib/pump.skvo directly. WriteOnly truncates, so an existing file is replaced whole, and
// the QFile destructor flushes and closes it before a caller reads the path back.
void write(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

// A file that cannot be opened reads as an empty array, so a comparison with expected non-empty
// bytes fails instead of stopping the test.
QByteArray read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A diagram of AND gates with those numbers and placed block packs with those
// instance names (pack name and local number).
QByteArray diagramHolding(const QList<int> &numbers, const QStringList &packs)
{
    ProjectData diagram;
    for (int number : numbers)
        diagram.addBlock(CompileFixture::makeBlock(5, number));
    // The gates go through the real saver into memory; the packs are spliced into that XML
    // afterwards as text.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("d.kvo"), &diagram, &buffer);
    diagram.erase();
    QByteArray items;
    // Pack numbers start at 35000 in each diagram and go up by 8, so two packs get 35000 and
    // 35008. Two diagrams that each hold a pack therefore clash at 35000, which some rows below
    // depend on.
    for (int i = 0; i < packs.size(); ++i) {
        const QString name = packs.at(i);
        // The name is split at its last character: "pump1" gives LocalBlockNo 1 and SubRoutineName
        // pump.skvo. An instance number must therefore be a single digit.
        items += QStringLiteral("<Item><ItemType>BlockPackBlock</ItemType><BlockType>39321</BlockType>"
                                "<FunctionNo>%1</FunctionNo><LocalBlockNo>%2</LocalBlockNo>"
                                "<SubRoutineName>%3.skvo</SubRoutineName><ItemPosX>700</ItemPosX>"
                                "<ItemPosY>400</ItemPosY></Item>")
                     .arg(35000 + 8 * i)
                     .arg(name.right(1), name.left(name.size() - 1))
                     .toUtf8();
    }
    // replace() edits in place, so it works on a copy of the buffer's bytes. With no packs, items
    // is empty and the XML comes out unchanged.
    return QByteArray(buffer.data()).replace("</ItemList>", items + "</ItemList>");
}

} // namespace

class TestProjectBuild : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again for each row of
    // its data, so rows cannot see each other's files or lines.
    void init();
    void cleanup();
    void imageBesideTheProjectFile_data();
    void imageBesideTheProjectFile();
    void formatFollowsTheDevice_data();
    void formatFollowsTheDevice();
    void failedCompileWritesNothing();
    void unwritableImageIsReported();
    void errorsNameDiagramAndBlock();
    void clashingNumbersAreMendedBeforeTheBuild_data();
    void clashingNumbersAreMendedBeforeTheBuild();
    void renumberedDiagramIsSavedOrRefused_data();
    void renumberedDiagramIsSavedOrRefused();
    void numberALabelNamesIsNotGivenToAClashingBlock();

private:
    // Sets up a project with the single diagram main.kvo. The returned pointer is borrowed: m_core
    // owns the object, and it dies when m_core is reset or replaced.
    LumaflwProjectCore *open(const QString &projectFile, const QByteArray &diagram, bool ladder = false);

    // Declared before m_core, so that even without cleanup() the core is destroyed before the
    // folder its project lives in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
    // The lines received from outputLine, in order. Tests clear it between steps so that a count
    // covers one step only.
    QStringList m_output;
};

void TestProjectBuild::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_output.clear();
}

void TestProjectBuild::cleanup()
{
    // The core goes first, while the folder holding its project file still exists.
    m_core.reset();
    m_dir.reset();
}

LumaflwProjectCore *TestProjectBuild::open(const QString &projectFile, const QByteArray &diagram, bool ladder)
{
    const QString path = m_dir->filePath(projectFile);
    // The project file lists main.kvo by bare name, so the diagram has to lie in the same folder
    // as the project file.
    const QString diagramPath = QFileInfo(path).absolutePath() + QStringLiteral("/main.kvo");
    write(path, "KVO_FILES += main.kvo\n");
    write(diagramPath, diagram);
    m_core = std::make_unique<LumaflwProjectCore>(path);
    // Connected before the sync below, so lines sent during the sync are collected too.
    connect(m_core.get(), &LumaflwProjectCore::outputLine, this, [this](const QString &line) { m_output.append(line); });
    m_core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
    if (ladder)
        m_core->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    m_core->syncProjectData({diagramPath}, {}, nullptr);
    return m_core.get();
}

void TestProjectBuild::imageBesideTheProjectFile_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("image");
    QTest::newRow("press") << "work/press/press.kvopro" << "work/press/press.bin";
    // The suffix text also occurs in the base name: replacing "kvopro" wherever it appears would
    // spoil the name, so only the ending may change.
    QTest::newRow("suffix inside the name") << "work/kvopro_a.kvopro" << "work/kvopro_a.bin";
    // Only the last suffix is dropped. Cutting at the first dot would give press.bin instead of
    // press.old.bin.
    QTest::newRow("dots in the name") << "work/press.old.kvopro" << "work/press.old.bin";
}

void TestProjectBuild::imageBesideTheProjectFile()
{
    QFETCH(QString, projectFile);
    QFETCH(QString, image);
    LumaflwProjectCore *core = open(projectFile, CompileFixture::oneRungDiagram());
    const QString imagePath = m_dir->filePath(image);
    QCOMPARE(core->projectBinaryPath(), imagePath);
    QVERIFY(core->buildImage());
    QVERIFY(!core->deviceImage().isEmpty());
    QVERIFY(!core->simImage().isEmpty());
    // The file must hold the device image byte for byte, not the simulation image.
    QCOMPARE(read(imagePath), core->deviceImage());
    // Comparing the whole list also proves that neither the sync nor the build said anything else.
    QCOMPARE(m_output, QStringList{"<b><FONT COLOR=#0000FF> > Output created at: " + imagePath + "</FONT></b>"});
}

void TestProjectBuild::formatFollowsTheDevice_data()
{
    QTest::addColumn<int>("firmwareMajor");
    QTest::addColumn<int>("contactsLeft");
    // Format 18 keeps the ladder elements; format 17 turns them into gates.
    QTest::newRow("no device yet") << 0 << 2;
    // Gives the same count as the row with major 0: until a device is known, the build uses the
    // newer format.
    QTest::newRow("major 18") << 18 << 2;
    QTest::newRow("major 17") << 17 << 0;
}

void TestProjectBuild::formatFollowsTheDevice()
{
    QFETCH(int, firmwareMajor);
    QFETCH(int, contactsLeft);
    LumaflwProjectCore *core = open(QStringLiteral("press/press.kvopro"), CompileFixture::oneRungDiagram(), true);
    // Set after the sync and before the build, so the format follows the version known at build
    // time.
    core->setFirmwareMajor(quint8(firmwareMajor));
    QVERIFY(core->buildImage());
    // Frames are counted in the file read back from disk, so the check covers what was written and
    // not just what the core holds.
    QCOMPARE(framesOfType(readFrames(read(core->projectBinaryPath())), 134).size(), contactsLeft);
}

void TestProjectBuild::failedCompileWritesNothing()
{
    LumaflwProjectCore *core = open(QStringLiteral("press/press.kvopro"), CompileFixture::oneRungDiagram());
    // A successful build comes first so that the core holds both images; finding them empty later
    // shows that the failed build dropped them.
    QVERIFY(core->buildImage());
    // Marker text replaces the real image. Had the file kept its old contents, a rewrite with
    // identical bytes would go unnoticed.
    write(core->projectBinaryPath(), "the last good image");
    // A device whose format nothing builds.
    core->setFirmwareMajor(16);
    // Drops the "Output created" line of the first build, so the one line counted below belongs to
    // the failed build.
    m_output.clear();
    QVERIFY(!core->buildImage());
    QCOMPARE(read(core->projectBinaryPath()), QByteArray("the last good image"));
    QVERIFY(core->deviceImage().isEmpty());
    QVERIFY(core->simImage().isEmpty());
    QCOMPARE(m_output.size(), 1);
    QVERIFY(m_output.first().contains(QStringLiteral("#FF0000")));
    // The line says why.
    QVERIFY2(m_output.first().contains(QStringLiteral("Build failed (image format 16): the device takes image format "
                                                      "16, and images are built in formats 17 and 18 only; nothing "
                                                      "was written.")),
             qPrintable(m_output.first()));
}

void TestProjectBuild::unwritableImageIsReported()
{
    // This diagram builds in the tests above, so the refusal here comes from writing the file and
    // not from compiling.
    LumaflwProjectCore *core = open(QStringLiteral("press/press.kvopro"), CompileFixture::oneRungDiagram());
    // A folder where the image should go cannot be written, not even by root.
    QDir().mkpath(core->projectBinaryPath());
    QVERIFY(!core->buildImage());
    // Both images must be empty although the diagram compiles: the core may not offer an image
    // that never reached the disk.
    QVERIFY(core->deviceImage().isEmpty());
    QVERIFY(core->simImage().isEmpty());
    QCOMPARE(m_output.size(), 1);
    QVERIFY(m_output.first().contains(QStringLiteral("cannot be written")));
}

void TestProjectBuild::errorsNameDiagramAndBlock()
{
    LumaflwProjectCore *core = open(QStringLiteral("press/press.kvopro"), CompileFixture::tooWideRungDiagram(), true);
    // Format 17 turns ladder elements into gates, and that is where the element with 17
    // predecessors is refused.
    core->setFirmwareMajor(17);
    QVERIFY(!core->buildImage());
    QVERIFY(!QFile::exists(core->projectBinaryPath()));
    // One line for the problem, naming diagram and element, then one summary line that points back
    // to it.
    QCOMPARE(m_output.size(), 2);
    QVERIFY2(m_output.first().contains(QStringLiteral("main.kvo: Ladder element 101 has 17 predecessors")),
             qPrintable(m_output.first()));
    QVERIFY(m_output.first().contains(QStringLiteral("#FF0000")));
    QVERIFY2(m_output.last().contains(QStringLiteral("Build failed (image format 17): the problem listed above; "
                                                     "nothing was written.")),
             qPrintable(m_output.last()));
}

void TestProjectBuild::clashingNumbersAreMendedBeforeTheBuild_data()
{
    // A row fills at most one of change and refusal. With both empty, the project must build with
    // its files untouched.
    QTest::addColumn<QList<int>>("mainNumbers");
    QTest::addColumn<QList<int>>("secondNumbers");
    QTest::addColumn<QStringList>("mainPacks");
    QTest::addColumn<QStringList>("secondPacks");
    QTest::addColumn<QString>("change");  // told of second.kvo
    QTest::addColumn<QString>("refusal"); // a clash no renumbering mends
    QTest::newRow("no clash") << QList<int>{10, 11} << QList<int>{12} << QStringList() << QStringList() << QString()
                              << QString();
    // main.kvo comes first and keeps its 10; the 10 in second.kvo has to move. The expected text
    // stops before the new number, so the row does not fix which free number is chosen.
    QTest::newRow("a number in both diagrams") << QList<int>{10, 11} << QList<int>{12, 10} << QStringList()
                                               << QStringList() << "block 10 becomes " << QString();
    QTest::newRow("a number twice in one diagram") << QList<int>{10, 11} << QList<int>{12, 12} << QStringList()
                                                   << QStringList() << "block 12 becomes " << QString();
    // Each diagram numbers its first pack 35000.
    QTest::newRow("a pack instance in both diagrams")
        << QList<int>{10} << QList<int>{11} << QStringList{"pump0", "pump1"} << QStringList{"pump1"}
        << "pack pump1 (35000) becomes pump2 (35016)" << QString();
    // The names pump0 and pump1 differ, so only the number changes: 35000 is taken by main.kvo and
    // the next step of 8 gives 35008. In the row above the name clashes as well, and main.kvo
    // already holds 35000 and 35008, hence pump2 at 35016.
    QTest::newRow("a pack number in both diagrams") << QList<int>{10} << QList<int>{11} << QStringList{"pump0"}
                                                    << QStringList{"pump1"} << "pack pump1 (35000) becomes pump1 (35008)"
                                                    << QString();
    // main.kvo keeps its numbers.
    QTest::newRow("a number twice in main.kvo") << QList<int>{10, 10} << QList<int>{11} << QStringList()
                                                << QStringList() << QString()
                                                << "Block number 10 is used twice in main.kvo.";
}

// A project whose diagrams, as saved, give one number or one pack instance to two
// blocks: the sync gives the later one a free number or name and says so, and the build
// saves that diagram before it compiles, so the project read again builds the same
// image. Two blocks at one number in main.kvo are not built: the compiler would wire
// links to the wrong block.
void TestProjectBuild::clashingNumbersAreMendedBeforeTheBuild()
{
    QFETCH(QList<int>, mainNumbers);
    QFETCH(QList<int>, secondNumbers);
    QFETCH(QStringList, mainPacks);
    QFETCH(QStringList, secondPacks);
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    const QString projectPath = m_dir->filePath(QStringLiteral("press/press.kvopro"));
    const QString main = m_dir->filePath(QStringLiteral("press/main.kvo"));
    const QString second = m_dir->filePath(QStringLiteral("press/second.kvo"));
    write(projectPath, "KVO_FILES += main.kvo second.kvo\n");
    write(main, diagramHolding(mainNumbers, mainPacks));
    write(second, diagramHolding(secondNumbers, secondPacks));
    // Taken before the project is opened, to tell later whether the sync or the build touched the
    // file.
    const QByteArray secondBytes = read(second);
    // The pack's file is there: only the clash stands in the way.
    // A pack has its two connectors, or no diagram could place it.
    const QByteArray connectors("<Item><ItemType>LibraryIOConnector</ItemType><LibConnectorType>0</LibConnectorType>"
                                "</Item><Item><ItemType>LibraryIOConnector</ItemType>"
                                "<LibConnectorType>1</LibConnectorType></Item>");
    // Written under the name that the placed packs carry in SubRoutineName, pump.skvo.
    write(m_dir->filePath(QStringLiteral("press/lib/pump.skvo")),
          diagramHolding({100}, {}).replace("</ItemList>", connectors + "</ItemList>"));
    m_core = std::make_unique<LumaflwProjectCore>(projectPath);
    connect(m_core.get(), &LumaflwProjectCore::outputLine, this, [this](const QString &line) { m_output.append(line); });
    // main.kvo is passed first, so second.kvo counts as the later diagram and is the one
    // renumbered.
    m_core->syncProjectData({main, second}, {}, nullptr);
    write(m_core->projectBinaryPath(), "the last good image");

    const QStringList told = m_output.filter(QStringLiteral("second.kvo: numbers that clashed in the project were changed: "));
    QCOMPARE(told.size(), change.isEmpty() ? 0 : 1);
    // first() is reached only when a change is expected, and the line above has then already
    // proved that there is exactly one entry.
    QVERIFY(change.isEmpty() || told.first().contains(change));
    // The sync renumbers in memory only; the file keeps its old bytes until the build saves it.
    QCOMPARE(read(second), secondBytes);
    // From here on the lines counted are those of the build alone.
    m_output.clear();
    QCOMPARE(m_core->buildImage(), refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QCOMPARE(read(m_core->projectBinaryPath()), QByteArray("the last good image"));
        QVERIFY(m_core->deviceImage().isEmpty());
        QCOMPARE(m_output.size(), 2);
        QVERIFY2(m_output.first().contains(refusal), qPrintable(m_output.first()));
        QVERIFY(m_output.first().contains(QStringLiteral("#FF0000")));
        QVERIFY(m_output.last().contains(QStringLiteral("Build failed")));
        // Syncing again must not lift the refusal: the same files still hold the same clash.
        m_core->syncProjectData({main, second}, {}, nullptr);
        QVERIFY(!m_core->buildImage());
        return;
    }
    QCOMPARE(m_output.filter(QStringLiteral("second.kvo saved with its new numbers.")).size(), change.isEmpty() ? 0 : 1);
    // The file changes exactly when a renumbering was expected; without a clash it must stay
    // identical to the last byte.
    QCOMPARE(read(second) == secondBytes, change.isEmpty());
    // Kept as a copy, because the core it comes from is replaced below.
    const QByteArray image = m_core->deviceImage();
    QCOMPARE(read(m_core->projectBinaryPath()), image);

    // The files hold the new numbers: read again, the project changes nothing and
    // builds the same image.
    m_output.clear();
    m_core = std::make_unique<LumaflwProjectCore>(projectPath);
    connect(m_core.get(), &LumaflwProjectCore::outputLine, this, [this](const QString &line) { m_output.append(line); });
    m_core->syncProjectData({main, second}, {}, nullptr);
    QVERIFY(m_core->buildImage());
    QCOMPARE(m_core->deviceImage(), image);
    // The single line is the report of the created image: no renumbering and no save happened this
    // time.
    QCOMPARE(m_output.size(), 1);
}

void TestProjectBuild::renumberedDiagramIsSavedOrRefused_data()
{
    // The fourth combination, a writable diagram inside the project folder, is covered by the
    // renumbering rows of the previous test.
    QTest::addColumn<bool>("outside");
    QTest::addColumn<bool>("unwritable");
    QTest::newRow("in the project folder, unwritable") << false << true;
    QTest::newRow("outside the project folder") << true << false;
    QTest::newRow("outside the project folder, unwritable") << true << true;
}

// A closed diagram that the sync renumbered is saved by the Build before it compiles;
// one outside the project folder is named with its folder. Where that save fails the
// image would hold numbers the file does not: nothing is built or written.
void TestProjectBuild::renumberedDiagramIsSavedOrRefused()
{
    QFETCH(bool, outside);
    QFETCH(bool, unwritable);
    const QString projectPath = m_dir->filePath(QStringLiteral("press/press.kvopro"));
    const QString main = m_dir->filePath(QStringLiteral("press/main.kvo"));
    const QString second = m_dir->filePath(outside ? QStringLiteral("shared/second.kvo") : QStringLiteral("press/second.kvo"));
    // The outside diagram is listed by a path relative to the project folder, which leads to
    // shared/ next to press/.
    write(projectPath, outside ? "KVO_FILES += main.kvo ../shared/second.kvo\n" : "KVO_FILES += main.kvo second.kvo\n");
    write(main, diagramHolding({10, 11}, {}));
    write(second, diagramHolding({12, 10}, {}));
    const QByteArray secondBytes = read(second);
    // Made only after second.kvo has been written and read, since the file could not be filled
    // once immutable. The object is local, so it is destroyed before cleanup() removes the folder.
    ImmutableFile immutable(second);
    // Writable rows give the protection up at once. Unwritable rows need it in force and are
    // skipped where it could not be set, since the save would then succeed.
    if (!unwritable)
        immutable.release();
    else if (!immutable.isSet())
        QSKIP("the file system here cannot make a file immutable");
    m_core = std::make_unique<LumaflwProjectCore>(projectPath);
    connect(m_core.get(), &LumaflwProjectCore::outputLine, this, [this](const QString &line) { m_output.append(line); });
    m_core->syncProjectData({main, second}, {}, nullptr);
    write(m_core->projectBinaryPath(), "the last good image");
    // The name expected in the messages: the bare file name inside the project folder, the full
    // path with native separators outside it.
    const QString name = outside ? QDir::toNativeSeparators(second) : QStringLiteral("second.kvo");
    m_output.clear();
    QCOMPARE(m_core->buildImage(), !unwritable);
    // All lines joined, so that a failing check prints the complete output.
    const QString lines = m_output.join(QLatin1Char('\n'));
    if (!unwritable) {
        QVERIFY2(m_output.filter(name + QStringLiteral(" saved with its new numbers.")).size() == 1, qPrintable(lines));
        QVERIFY(read(second) != secondBytes);
        return;
    }
    // After a refused save both files are as before: the diagram with its old numbers and the
    // image with the marker text.
    QCOMPARE(read(second), secondBytes);
    QCOMPARE(read(m_core->projectBinaryPath()), QByteArray("the last good image"));
    QVERIFY(m_core->deviceImage().isEmpty());
    const QStringList said = m_output.filter(name + QStringLiteral(" cannot be saved with its new numbers: "));
    QVERIFY2(said.size() == 1 && said.first().contains(QStringLiteral("#FF0000")), qPrintable(lines));
    QVERIFY2(m_output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(lines));
    // No firmware version was set here, so the format named is the default, 18. Only the start and
    // end of the line are checked, because the reason between them differs from case to case.
    QVERIFY2(m_output.last().contains(QStringLiteral("Build failed (image format 18): ")) && m_output.last().contains(
                 QStringLiteral("; nothing was written.")),
             qPrintable(lines));
}

// main.kvo's line label names block 0, which the project no longer has (its block was
// deleted and the diagram saved), and feeds AND 11; second.kvo repeats main.kvo's 10.
// The sync gives the clashing block a free number, not the label's 0: the label stands
// for no block, and Build refuses it rather than feed AND 11 from the renumbered block.
void TestProjectBuild::numberALabelNamesIsNotGivenToAClashingBlock()
{
    const QString projectPath = m_dir->filePath(QStringLiteral("press/press.kvopro"));
    const QString main = m_dir->filePath(QStringLiteral("press/main.kvo"));
    const QString second = m_dir->filePath(QStringLiteral("press/second.kvo"));
    write(projectPath, "KVO_FILES += main.kvo second.kvo\n");
    // Label 1 stands at 300, 300 and names block 0. The arrow starts at that label, repeats 0 as
    // its start block and ends at block 11.
    const QByteArray label("<Item><ItemType>LineLabelWidget</ItemType><LineLabelId>1</LineLabelId>"
                           "<ParentBitemFuncNo>0</ParentBitemFuncNo><ItemPosX>300</ItemPosX><ItemPosY>300</ItemPosY>"
                           "</Item><Item><ItemType>Arrow</ItemType><StartLineLabelId>1</StartLineLabelId>"
                           "<StartItemBlockNo>0</StartItemBlockNo><EndItemBlockNo>11</EndItemBlockNo>"
                           "<InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>");
    write(main, diagramHolding({10, 11}, {}).replace("</ItemList>", label + "</ItemList>"));
    write(second, diagramHolding({12, 10}, {}));
    m_core = std::make_unique<LumaflwProjectCore>(projectPath);
    connect(m_core.get(), &LumaflwProjectCore::outputLine, this, [this](const QString &line) { m_output.append(line); });
    m_core->syncProjectData({main, second}, {}, nullptr);
    QCOMPARE(m_output.filter(QStringLiteral("second.kvo: numbers that clashed in the project were changed: ")).size(), 1);
    // Among the blocks only 10, 11 and 12 are taken, so a search that looked at blocks alone could
    // hand out 0 and silently bind the label to the renumbered block.
    QVERIFY(!m_core->projectTree()->getBlock(0));
    // Two blocks from each diagram, 10 and 11 plus 12 and the renumbered one; the label and the
    // arrow are not blocks.
    QCOMPARE(m_core->projectTree()->getAllBlocks().size(), 4);

    m_output.clear();
    QVERIFY(!m_core->buildImage());
    const QString lines = m_output.join(QLatin1Char('\n'));
    // The message gives the label's position and the block it feeds, since the label has no block
    // of its own by which to find it.
    QVERIFY2(lines.contains(QStringLiteral("main.kvo: the line label at 300, 300 feeding block 11 stands for no "
                                           "block; it is not built until it is bound or deleted.")),
             qPrintable(lines));
    QVERIFY2(m_output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(lines));
}

// Supplies main(). The .moc include below it is needed because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestProjectBuild)
#include "tst_project_build.moc"
