/*
 * Checks that project-file keys travel both ways: from the file's text to the display data, the
 * connection, the compiler and the panels, and from an edit back to the key's own line. open()
 * writes the text, attaches a settings table and waits until the project is read; a test then
 * changes a key through the project, its core, a panel or the project-file editor. The results are
 * compared with the file on disk, the editor's text and the root node, which is read after waiting
 * for the new evaluation. The largest test crosses each writer of the file with each state its
 * editor can be in, to show that text the user typed is not lost silently.
 */
#include "projectfixture.h"

#include "../compiler/compilefixture.h"
#include "../compiler/imageframes.h"
#include "../comm/standindevice.h"
#include "comm/connectionsettings.h"
#include "compiler/kvocompiler.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "database/programsettingstable.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/deviceconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/profilecompletionassistprovider.h"
#include "project/core/projectdevicelink.h"
#include "project/panels/connectionform.h"
#include "project/panels/displaypreview.h"
#include "project/panels/deviceconfigform.h"
#include "project/panels/doptions.h"
#include "project/panels/plcscene.h"
#include "project/panels/plcwidget.h"
#include "project/profileeditor.h"
#include "project/projectpanelfactory.h"
#include "userprompt/userprompt.h"

#include <QCheckBox>
#include <QLabel>
#include <QMetaEnum>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTextCursor>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtEndian>

#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/propertiespanel.h>


using namespace Pravane::Internal;

namespace {

// The Device Configuration and Display Options panels of a project, as the host makes them.
struct KeyPanels
{
    // Creates the two panels in the order the factory lists them. Which of them holds which form
    // is not assumed: both are searched, and the first match is kept.
    explicit KeyPanels(LumaflwProject *project)
    {
        // Wrapping the id in QByteArray makes == compare the characters; two plain character
        // pointers would compare addresses.
        for (const ProjectExplorer::Internal::ProjectPanelDescriptor &descriptor :
             ProjectExplorer::Internal::ProjectPanelFactory::descriptors())
            if (QByteArray(descriptor.id) == "ProjectExplorer.DeviceConfigurationPanel"
                || QByteArray(descriptor.id) == "ProjectExplorer.DiagramDisplayPanel")
                panels.emplace_back(ProjectExplorer::Internal::ProjectPanelFactory(descriptor).createPanel(project));
        for (const auto &panel : panels) {
            link = link ? link : panel->widget()->findChild<ConnectionForm *>();
            display = display ? display : panel->widget()->findChild<ProjectExplorer::Internal::dOptions *>();
        }
    }
    // Owns the panels. The two pointers below refer to widgets found inside them, so they are
    // valid only while this object lives.
    std::vector<std::unique_ptr<ProjectExplorer::PropertiesPanel>> panels;
    ConnectionForm *link = nullptr;
    ProjectExplorer::Internal::dOptions *display = nullptr;
};

} // namespace

class TestProjectKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void displayData_data();
    void displayData();
    void displayKeyWrittenWhereItStands_data();
    void displayKeyWrittenWhereItStands();
    void replacesTheKeysAssignmentOnly();
    void dataViewFlags();
    void devicesAndRows();
    void namesWithBlanks();
    void linkKeysThroughTheRootNode();
    void languageReachesTheCompiler_data();
    void languageReachesTheCompiler();
    void wildcardNamesTheDiagramsBuilt();
    void editedKeysReachBuildAndLink();
    void panelsShowSavedKeys();
    void writersKeepTheUsersText_data();
    void writersKeepTheUsersText();
    void refusedKeyKeepsTheFilesValue();
    void displayOptionKeepsTypedKeys_data();
    void displayOptionKeepsTypedKeys();
    void railEditsAnsweredCancel_data();
    void railEditsAnsweredCancel();

private:
    LumaflwProject *open(const QByteArray &text);
    QString fileText() const;
    QString editorText() const;

    Core::MainWindow *m_window = nullptr;
    ProFileEditorFactory *m_factory = nullptr;
    std::unique_ptr<ProjectFixture> m_fixture;
    // Owned here and not by the fixture, so that cleanup() can delete it before the settings table
    // and connector it works with.
    std::unique_ptr<LumaflwProject> m_project;
    // Made anew by open() and deleted by cleanup(); both stay null in a test that has not called
    // open().
    SqliteConnector *m_connector = nullptr;
    ProgramSettingsTable *m_settings = nullptr;
    QString m_file;
};

void TestProjectKeys::initTestCase()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    QString error;
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/types.xml"), &error),
             qPrintable(error));
    m_factory = new ProFileEditorFactory;
    // Registered so that opening a .kvopro file gives a ProFileEditor, the type the tests cast the
    // opened editor to.
    ExtensionSystem::PluginManager::addObject(m_factory);
}

void TestProjectKeys::cleanupTestCase()
{
    ExtensionSystem::PluginManager::removeObject(m_factory);
    delete m_factory;
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

void TestProjectKeys::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
}

void TestProjectKeys::cleanup()
{
    UserPrompt::stopRecording();
    Core::EditorManager::closeAllEditors(false);
    // The order matters: the project goes before the settings table its core was given, the table
    // before the connector it was built on, and the fixture with the files last.
    m_project.reset();
    delete m_settings;
    m_settings = nullptr;
    delete m_connector;
    m_connector = nullptr;
    m_fixture.reset();
}

// Writes the text as p.kvopro and returns the project once it has been read. Call it once per
// test, since cleanup() deletes just the last table and connector. The returned pointer stays
// owned by m_project.
LumaflwProject *TestProjectKeys::open(const QByteArray &text)
{
    m_file = m_fixture->write(QStringLiteral("p/p.kvopro"), text);
    QString error;
    m_project.reset(static_cast<LumaflwProject *>(m_fixture->manager.openProject(m_file, &error)));
    m_connector = new SqliteConnector;
    m_connector->setDatabaseName(m_fixture->path(QStringLiteral("p/p.data")));
    m_connector->open();
    m_settings = new ProgramSettingsTable(m_connector, nullptr);
    m_settings->createTables();
    m_settings->initProgSettingsTableModels();
    // The table has to be in place before the root node is opened, because reading the device keys
    // also fills rows in it, as devicesAndRows() checks.
    m_project->core()->setProgramSettingsTable(m_settings);
    m_project->openRootNode();
    // Reading goes on after openRootNode() returns; without the wait a test could see the values
    // from before the file was read.
    ProjectFixture::waitUntilOpened(m_project.get());
    return m_project.get();
}

QString TestProjectKeys::fileText() const
{
    QFile file(m_file);
    file.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(file.readAll());
}

// Gives the text of the first editor open on the project file. An empty result means either that
// no such editor is open or that its text is empty.
QString TestProjectKeys::editorText() const
{
    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::documentModel()->editorsForFilePath(m_file).value(0));
    return editor ? editor->textDocument()->plainText() : QString();
}

void TestProjectKeys::displayData_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bg");
    QTest::addColumn<QString>("gate");
    QTest::addColumn<bool>("blockNo");
    QTest::addColumn<int>("language");
    // A file without keys gives the defaults: both colours, block numbers off and the FBD
    // language.
    QTest::newRow("absent") << QByteArray("\n") << "#BEBEBE" << "#FF9933" << false << int(ProjectDataTree::FbdLanguage);
    // A flag need not be 1 to count as on, and the colour 123456 from the file gains a "#" in the
    // tree.
    QTest::newRow("two counts as on") << QByteArray("SHOW_BLOCKNO = 2\nBG_COLOR = 123456\n") << "#123456"
                                      << "#FF9933" << true << int(ProjectDataTree::FbdLanguage);
    QTest::newRow("ladder") << QByteArray("PLC_LANGUAGE = LADDER\n") << "#BEBEBE" << "#FF9933" << false
                            << int(ProjectDataTree::LadderLanguage);
    // The language value is matched by case, so "ladder" is not recognised and the default stays.
    QTest::newRow("lower-case ladder is FBD") << QByteArray("PLC_LANGUAGE = ladder\n") << "#BEBEBE" << "#FF9933"
                                              << false << int(ProjectDataTree::FbdLanguage);
}

void TestProjectKeys::displayData()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, bg);
    QFETCH(QString, gate);
    QFETCH(bool, blockNo);
    QFETCH(int, language);
    ProjectDataTree *tree = open(text)->projectTree();
    QCOMPARE(tree->bgColor, bg);
    QCOMPARE(tree->gateColor, gate);
    QCOMPARE(tree->showBlockNo, blockNo);
    QCOMPARE(tree->plcLanguage, language);
    // No row names the architecture, the address or the port, so these are the defaults for absent
    // keys.
    QCOMPARE(tree->deviceArch, QStringLiteral("ARM"));
    ConnectionSettings *settings = m_project->communicator()->tcpcomm()->connection();
    QCOMPARE(settings->host, QStringLiteral("192.168.2.200"));
    QCOMPARE(settings->port, 502);
}

namespace {
// Some flags start at 1 and others at 0, so the rows below can switch in both directions. One key
// per line lets a test work out the expected file by swapping a single line.
const QByteArray DisplayKeys = "# display\nBG_COLOR = FFFFFF\nGATE_COLOR = CEFFA0\nSHOW_BLOCKNO = 1\n"
                               "SHOW_MBUSREGADR = 1\nSHOW_BLOCKNAME = 0\nSHOW_BLOCKIO = 0\nDEVICE_ARCH = ARM\n";
} // namespace

// Each row gives the edited key and the whole line expected afterwards. The test takes the key's
// name from the line's first word and a flag's new value from its last character.
void TestProjectKeys::displayKeyWrittenWhereItStands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("line");
    QTest::newRow("background") << int(LumaflwProjectCore::ProjectKey::BgColor) << "BG_COLOR = 102030";
    QTest::newRow("block colour") << int(LumaflwProjectCore::ProjectKey::GateColor) << "GATE_COLOR = 405060";
    QTest::newRow("block number") << int(LumaflwProjectCore::ProjectKey::ShowBlockNo) << "SHOW_BLOCKNO = 0";
    QTest::newRow("register address") << int(LumaflwProjectCore::ProjectKey::ShowMbusRegAdr) << "SHOW_MBUSREGADR = 0";
    QTest::newRow("block name") << int(LumaflwProjectCore::ProjectKey::ShowBlockName) << "SHOW_BLOCKNAME = 1";
}

// A display option the panel changes is written into the project file at once, on its
// own line where it stands; every other line stays, and no editor is opened for it.
void TestProjectKeys::displayKeyWrittenWhereItStands()
{
    QFETCH(int, key);
    QFETCH(QString, line);
    open(DisplayKeys);
    LumaflwProjectCore *core = m_project->core();
    const auto edited = LumaflwProjectCore::ProjectKey(key);
    // Created after open(), so announcements made while the project was loading are not counted.
    QSignalSpy updated(m_project.get(), &LumaflwProject::optionsUpdated);
    // Colours are passed with "#" but written without it. For a flag the value comes from the
    // expected line: "SHOW_BLOCKNO = 0" ends in 0 and gives false, "SHOW_BLOCKNAME = 1" gives
    // true.
    if (edited == LumaflwProjectCore::ProjectKey::BgColor)
        QVERIFY(core->setBackgroundColour(QStringLiteral("#102030")));
    else if (edited == LumaflwProjectCore::ProjectKey::GateColor)
        QVERIFY(core->setBlockColour(QStringLiteral("#405060")));
    else
        QVERIFY(core->setDataView(edited, !line.endsWith(QLatin1Char('0'))));
    QCOMPARE(updated.count(), 1);
    QVERIFY(Core::EditorManager::documentModel()->editorsForFilePath(m_file).isEmpty());
    // Builds the expected file from the original: the line whose first word is the edited key is
    // swapped, so "BG_COLOR = FFFFFF" becomes "BG_COLOR = 102030". The final line break leaves an
    // empty last item, which join() turns back into that line break.
    QStringList expected = QString::fromLatin1(DisplayKeys).split(QLatin1Char('\n'));
    for (QString &held : expected)
        if (held.section(QLatin1Char(' '), 0, 0) == line.section(QLatin1Char(' '), 0, 0))
            held = line;
    QCOMPARE(fileText(), expected.join(QLatin1Char('\n')));
    // Read again, the file gives what the panel set.
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    const ProjectKeyValues keys = core->displayKeys();
    // The core's values and the root node's come from different places: the first were set by the
    // edit, the second were evaluated from the file just written.
    QCOMPARE(QStringList({keys.bgColor, keys.gateColor, keys.showBlockNo, keys.showMbusRegAdr, keys.showBlockName}),
             QStringList({m_project->rootQmakeProjectNode()->bgColor(), m_project->rootQmakeProjectNode()->gateColor(),
                          m_project->rootQmakeProjectNode()->showBlockNumber(),
                          m_project->rootQmakeProjectNode()->showMbusRegAdr(),
                          m_project->rootQmakeProjectNode()->showBlockName()}));
}

void TestProjectKeys::replacesTheKeysAssignmentOnly()
{
    // Apart from the assignment, the text holds three lookalikes that must stay: a file name
    // containing the key in lower case, a comment naming it, and the longer key BG_COLORS.
    open("BG_COLOR = 111111 \\\n    222222\nKVO_FILES += bg_color_demo.kvo\n# BG_COLOR was grey\nBG_COLORS = 1\n");
    m_project->projectTree()->bgColor = QStringLiteral("#ABCDEF");
    QVERIFY(m_project->addBgColor());
    // The continuation line belongs to the old assignment and goes with it; otherwise 222222 would
    // be left behind as a stray line.
    QCOMPARE(fileText(), QStringLiteral("BG_COLOR = ABCDEF\nKVO_FILES += bg_color_demo.kvo\n# BG_COLOR was grey\n"
                                        "BG_COLORS = 1\n"));
    // The tree's colour keeps its "#".
    QCOMPARE(m_project->projectTree()->bgColor, QStringLiteral("#ABCDEF"));
}

void TestProjectKeys::dataViewFlags()
{
    open("SHOW_BLOCKNO = 1\n");
    ProjectDataTree *tree = m_project->projectTree();
    // These flags are set on the tree directly, which writes nothing; addDataView() then writes
    // all four in one call.
    tree->showBlockNo = false;
    tree->showMbusRegAdr = true;
    tree->showBlockName = true;
    tree->showBlockIO = false;
    QVERIFY(m_project->addDataView());
    // The key already present is replaced where it stands, and the three missing ones are
    // appended, each after a blank line.
    QCOMPARE(fileText(), QStringLiteral("SHOW_BLOCKNO = 0\n\nSHOW_MBUSREGADR = 1\n\nSHOW_BLOCKNAME = 1\n\n"
                                        "SHOW_BLOCKIO = 0\n"));

    // An edit made through the core (a panel) writes its own key and is announced.
    QSignalSpy updated(m_project.get(), &LumaflwProject::optionsUpdated);
    QVERIFY(m_project->core()->setDataView(LumaflwProjectCore::ProjectKey::ShowBlockName, false));
    QCOMPARE(fileText(), QStringLiteral("SHOW_BLOCKNO = 0\n\nSHOW_MBUSREGADR = 1\n\nSHOW_BLOCKNAME = 0\n\n"
                                        "SHOW_BLOCKIO = 0\n"));
    QCOMPARE(updated.count(), 1);
    // The same value again is no edit.
    QVERIFY(m_project->core()->setDataView(LumaflwProjectCore::ProjectKey::ShowBlockName, false));
    // Still 1: repeating a value counts as success but is not announced again.
    QCOMPARE(updated.count(), 1);
}

void TestProjectKeys::devicesAndRows()
{
    const DeviceConfigReader *devices = DeviceConfigReader::instance();
    // The names are looked up by code, so the test does not depend on how the models are spelled.
    open(QStringLiteral("MAIN_DEVICE = %1\nEXT_DEVICES += %2 %3\n")
             .arg(devices->getDeviceNameByID(62), devices->getDeviceNameByID(2008), devices->getDeviceNameByID(2010))
             .toLocal8Bit());
    ProjectDataTree *tree = m_project->projectTree();
    QCOMPARE(tree->mainDeviceCode, 62);
    QCOMPARE(tree->extDeviceCodes, QList<int>({2008, 2010}));
    // The file names the models, while the settings rows hold their codes. Each extension code is
    // followed by a blank, hence the one at the end of "2008 2010 ".
    QCOMPARE(m_settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("62"));
    QCOMPARE(m_settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QString()), QStringLiteral("2008 2010 "));

    // Written back unchanged: the file is left as it is.
    const QDateTime modified = QFileInfo(m_file).lastModified();
    // Gives a needless rewrite a later time stamp, so that it would be noticed.
    QTest::qWait(20);
    m_project->addMainDevice();
    m_project->addExtDevices();
    QCOMPARE(QFileInfo(m_file).lastModified(), modified);

    tree->extDeviceCodes.clear();
    m_project->addExtDevices();
    // The fallback "unset" tells a cleared row from a missing one: the row must still exist and be
    // empty.
    QCOMPARE(m_settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QStringLiteral("unset")), QString());
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QVERIFY(m_project->rootQmakeProjectNode()->extensionDevices().isEmpty());
}

void TestProjectKeys::namesWithBlanks()
{
    const QString name = QStringLiteral("LFC Mini 0806");
    const int code = DeviceConfigReader::instance()->getDeviceIdByName(name);
    // Makes sure the lookup found the model; the comparisons below would mean little with an
    // invalid code.
    QVERIFY(code > 0);
    // Unquoted, as an older file may hold it: the joined values name the model.
    open(QStringLiteral("MAIN_DEVICE = %1\n").arg(name).toLocal8Bit());
    // Without quotes the blanks split the name into three values, which have to be joined again
    // before the lookup.
    QCOMPARE(m_project->projectTree()->mainDeviceCode, code);
    // Written quoted, and read back whole.
    m_project->addMainDevice();
    // The quotes keep the name a single value when the file is evaluated the next time.
    QVERIFY(fileText().contains(QStringLiteral("\"%1\"").arg(name)));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QCOMPARE(m_project->rootQmakeProjectNode()->mainDevice(), name);
    QCOMPARE(m_project->projectTree()->mainDeviceCode, code);
}

void TestProjectKeys::linkKeysThroughTheRootNode()
{
    open("DEVICE_IP = 10.0.0.1\nDEVICE_PORT = 1502\n");
    ConnectionSettings *settings = m_project->communicator()->tcpcomm()->connection();
    QCOMPARE(settings->host, QStringLiteral("10.0.0.1"));
    QCOMPARE(settings->port, 1502);
    // This is the connection's live settings object, so changing it here is what the two add calls
    // below write out.
    settings->host = QStringLiteral("10.0.0.2");
    settings->port = 503;
    m_project->addDeviceIp();
    m_project->addDevicePort();
    m_project->projectTree()->deviceArch = QStringLiteral("ARM");
    m_project->addDeviceArch();
    // The address and port are replaced on their own lines; the architecture had none and is
    // appended after a blank line.
    QCOMPARE(fileText(), QStringLiteral("DEVICE_IP = 10.0.0.2\nDEVICE_PORT = 503\n\nDEVICE_ARCH = ARM\n"));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QCOMPARE(m_project->rootQmakeProjectNode()->deviceIp(), QStringLiteral("10.0.0.2"));
}

void TestProjectKeys::languageReachesTheCompiler_data()
{
    QTest::addColumn<QByteArray>("languageLine");
    QTest::addColumn<int>("contactsLeft");
    // The column counts the contacts left in the compiled image: none once a ladder is converted
    // to gates, both of the rung's contacts in FBD.
    QTest::newRow("ladder") << QByteArray("PLC_LANGUAGE = LADDER\n") << 0;
    QTest::newRow("fbd") << QByteArray() << 2;
}

// The language key read from the project file decides whether contacts are
// converted into gates when the project compiles.
void TestProjectKeys::languageReachesTheCompiler()
{
    QFETCH(QByteArray, languageLine);
    QFETCH(int, contactsLeft);
    m_fixture->write(QStringLiteral("p/main.kvo"), CompileFixture::oneRungDiagram());
    open("KVO_FILES += main.kvo\n" + languageLine);
    // The diagram has to be loaded in the tree before the project is compiled.
    QVERIFY(m_project->projectTree()->getData(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(KvoCompiler::instance()->compileProject(m_project->core(), 17));
    const QMap<int, Frame> frames = readFrames(KvoCompiler::instance()->compiledBinary());
    // Contacts are the frames of type 134, so their number tells whether the conversion took
    // place.
    QCOMPARE(framesOfType(frames, 134).size(), contactsLeft);
    // With the contacts gone, the wiring is checked too. value() gives a default where the frame
    // or input is missing, so the comparison fails instead of reading out of range.
    if (contactsLeft == 0)
        QCOMPARE(frames.value(40).inputs.value(0), 5);
}

// A set written "[!...]" in KVO_FILES leaves out what it names, as the folder's
// listing does: the diagram that starts with "_" is neither read nor compiled.
void TestProjectKeys::wildcardNamesTheDiagramsBuilt()
{
    m_fixture->write(QStringLiteral("p/main.kvo"), CompileFixture::oneRungDiagram());
    m_fixture->write(QStringLiteral("p/_draft.kvo"), "not a diagram yet");
    open("KVO_FILES = [!_]*.kvo\n");
    // The wildcard matches both names by extension; the set [!_] drops the one that starts with
    // "_".
    QCOMPARE(m_project->kvoFiles(), QStringList(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(m_project->projectTree()->getData(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(!m_project->projectTree()->getData(m_fixture->path(QStringLiteral("p/_draft.kvo"))));
    QVERIFY(KvoCompiler::instance()->compileProject(m_project->core(), 17));
    const QMap<int, Frame> frames = readFrames(KvoCompiler::instance()->compiledBinary());
    // No language key is set, so both contacts of the one-rung diagram stay, as in the "fbd" row
    // above.
    QCOMPARE(framesOfType(frames, 134).size(), 2);
}

// Keys typed into the project-file editor and saved are what the next build and the
// next connection use, without reopening the project.
void TestProjectKeys::editedKeysReachBuildAndLink()
{
    UserPrompt::startRecording();
    // Any question that comes up while connecting or sending is answered No, so the test cannot
    // hang on a dialog.
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    StandInDevice device; // answers on 127.0.0.1 only
    QByteArray parameters(ProjectDeviceLink::ParameterRecordSize, '\0');
    uchar *record = reinterpret_cast<uchar *>(parameters.data());
    // The CPU code takes two bytes, 22 and 23, with the low byte first whatever the byte order of
    // the machine running the test.
    qToLittleEndian(quint16(CompileFixture::DefaultCpu), record + 22);
    record[25] = 17; // an image of format 17: ladder rungs are converted
    record[26] = 30;
    device.files[0] = parameters;
    m_fixture->write(QStringLiteral("p/main.kvo"), CompileFixture::oneRungDiagram());
    const QByteArray port = QByteArray::number(device.port());
    open("KVO_FILES += main.kvo\nMAIN_DEVICE = LFC-1610.E\nDEVICE_IP = 127.0.0.2\nDEVICE_PORT = " + port
         + "\nBG_COLOR = FFFFFF\n");

    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    // Replaces the whole text through the editor's document, as typing over a selection would, so
    // the document is modified and can be saved.
    QTextCursor cursor(editor->editorWidget()->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("KVO_FILES += main.kvo\nMAIN_DEVICE = LFC-1610.E\nDEVICE_IP = 127.0.0.1\n"
                                     "DEVICE_PORT = %1\nBG_COLOR = 102030\nPLC_LANGUAGE = LADDER\n")
                          .arg(device.port()));
    QVERIFY(Core::EditorManager::saveDocument(editor->document()));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    // The edited colour in the tree shows that the saved keys were taken over before the link is
    // used.
    QCOMPARE(m_project->projectTree()->bgColor, QStringLiteral("#102030"));

    InterCommunicator *link = m_project->communicator();
    link->setComInterface(ComTcp);
    link->tcpcomm()->setStopOnlineWaitMs(10);
    link->tcpcomm()->setResetWaitMs(10);
    m_project->core()->deviceLink()->setSecondLength(1);
    link->connectToDevice();
    // Connecting finishes in the event loop, so the flag is polled for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_project->projectTree()->loggedIn, 5000);

    QVERIFY(m_project->sendProject());
    // Waiting for the full size as well keeps the comparison below from running on a partly
    // received image.
    QTRY_VERIFY_WITH_TIMEOUT(!device.framesWith(3).isEmpty()
                                 && device.received.value(2).size() == m_project->core()->deviceImage().size(),
                             10000);
    const QByteArray image = device.received.value(2);
    QCOMPARE(image, m_project->core()->deviceImage());
    // The rung's contacts became gates: the language the editor set.
    QCOMPARE(framesOfType(readFrames(image), 134).size(), 0);
}

// The open Device Configuration and Display Options panels show the keys saved from
// the project-file editor; typing in the address field then starts from the new one.
void TestProjectKeys::panelsShowSavedKeys()
{
    open("KVO_FILES += main.kvo\nDEVICE_IP = 10.0.0.1\nDEVICE_PORT = 502\nBG_COLOR = FFFFFF\n");
    // The panels are made before the edit, so they have to follow the saved file and cannot simply
    // start out with the new values.
    KeyPanels panels(m_project.get());
    QCOMPARE(panels.panels.size(), size_t(2));
    ConnectionForm *link = panels.link;
    ProjectExplorer::Internal::dOptions *display = panels.display;
    QVERIFY(link && display);
    auto *address = link->findChild<QLineEdit *>(QStringLiteral("lineEdit_ServerIP"));
    auto *port = link->findChild<QSpinBox *>(QStringLiteral("spinBox_serverPort"));
    auto *background = display->findChild<QLabel *>(QStringLiteral("colorLabel"));
    QCOMPARE(address->text(), QStringLiteral("10.0.0.1"));
    // The label shows the colour in lower case and with "#", though the file holds FFFFFF.
    QCOMPARE(background->text(), QStringLiteral("#ffffff"));

    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    QTextCursor cursor(editor->editorWidget()->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("KVO_FILES += main.kvo\nDEVICE_IP = 10.0.0.7\nDEVICE_PORT = 1502\n"
                                     "BG_COLOR = 102030\n"));
    QVERIFY(Core::EditorManager::saveDocument(editor->document()));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QCOMPARE(m_project->communicator()->tcpcomm()->connection()->host, QStringLiteral("10.0.0.7"));

    QCOMPARE(address->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(port->value(), 1502);
    QCOMPARE(background->text(), QStringLiteral("#102030"));
    QCOMPARE(display->preview()->backgroundColor(), QColor(QStringLiteral("#102030")));
    // Showing them wrote nothing back.
    QVERIFY(!editor->document()->isModified());
    QVERIFY(fileText().contains(QStringLiteral("DEVICE_IP = 10.0.0.7")));

    // Typing in the field starts from the value shown, and Return writes it.
    address->end(false);
    QTest::keyClick(address, Qt::Key_Backspace);
    QTest::keyClicks(address, QStringLiteral("9"));
    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(m_project->communicator()->tcpcomm()->connection()->host, QStringLiteral("10.0.0.9"));
    QVERIFY(fileText().contains(QStringLiteral("DEVICE_IP = 10.0.0.9")));
}

namespace {

// How the project file's editor stands when a writer runs. In ChangedOnDisk the editor is open
// without edits while the file gains a line behind its back. The values go through the test table
// as int.
enum EditorState { EditorClosed, EditorOpen, EditorUnsaved, ChangedOnDisk };

// The three markers are comment lines, so they change no key, and each shows whose text has
// survived: the original file's, the user's or another program's.
const QString KeptOnDisk = QStringLiteral("# kept on disk");
const QString TypedByTheUser = QStringLiteral("# typed by the user");
const QString WrittenElsewhere = QStringLiteral("# written elsewhere");

// The panel edits that write the project file, by the key they edit.
QMap<QString, std::function<bool(LumaflwProject *)>> panelEdits()
{
    using Key = LumaflwProjectCore::ProjectKey;
    QMap<QString, std::function<bool(LumaflwProject *)>> edits;
    // Gives the enumerator's own name, such as "BgColor" for Key::BgColor, so the map's keys match
    // the names editedKeys() lists.
    const auto name = [](Key key) {
        return QString::fromLatin1(QMetaEnum::fromType<Key>().valueToKey(int(key)));
    };
    // The values differ from what the test's project file holds, or set a key it lacks, so there
    // is something to write: the port, for example, goes from 502 to 1503.
    edits.insert(name(Key::DeviceIp), [](LumaflwProject *p) { return p->core()->setDeviceAddress(QStringLiteral("10.0.0.9")); });
    edits.insert(name(Key::DevicePort), [](LumaflwProject *p) { return p->core()->setDevicePort(1503); });
    edits.insert(name(Key::MainDevice), [](LumaflwProject *p) {
        return p->core()->setMainDevice(DeviceConfigReader::instance()->getDeviceIdByName(QStringLiteral("LFC-2416.E")));
    });
    edits.insert(name(Key::ExtDevices), [](LumaflwProject *p) { return p->core()->setExtDevices({2008}); });
    edits.insert(name(Key::BgColor), [](LumaflwProject *p) { return p->core()->setBackgroundColour(QStringLiteral("#102030")); });
    edits.insert(name(Key::GateColor), [](LumaflwProject *p) { return p->core()->setBlockColour(QStringLiteral("#405060")); });
    edits.insert(name(Key::ShowBlockNo), [](LumaflwProject *p) { return p->core()->setDataView(Key::ShowBlockNo, true); });
    edits.insert(name(Key::ShowMbusRegAdr),
                 [](LumaflwProject *p) { return p->core()->setDataView(Key::ShowMbusRegAdr, true); });
    edits.insert(name(Key::ShowBlockName), [](LumaflwProject *p) { return p->core()->setDataView(Key::ShowBlockName, true); });
    return edits;
}

// Every project-file key a panel edits.
QStringList editedKeys()
{
    QStringList names;
    // Reads the names from the enum itself, so a new key gets its rows without a change here; the
    // test then demands an edit for it in panelEdits().
    const QMetaEnum keys = QMetaEnum::fromType<LumaflwProjectCore::ProjectKey>();
    for (int i = 0; i < keys.keyCount(); ++i)
        names.append(QString::fromLatin1(keys.key(i)));
    return names;
}

// Looks through all recorded prompts for the question about unsaved text, so other questions do
// not count.
bool askedAboutUnsavedText()
{
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.text.contains(QLatin1String("unsaved changes")))
            return true;
    return false;
}

} // namespace

// Every writer of the project file (each key a panel writes, the file lists of the
// tree, Save Project As) against each state of the file's editor: the user's text
// is kept or the user is asked, and afterwards the panels show what the file holds.
void TestProjectKeys::writersKeepTheUsersText_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("answer");
    const QStringList keyNames = editedKeys();
    // An empty list would drop the rows for the keys without any failure, so it is checked here.
    QVERIFY(!keyNames.isEmpty());
    const QStringList writers = keyNames
                                + QStringList{QStringLiteral("addFiles"), QStringLiteral("removeFiles"),
                                              QStringLiteral("renameFile"), QStringLiteral("saveProjectAs")};
    // Five rows per writer. Only the state with unsaved text is tried with both answers; in the
    // others no such question is expected, and the test checks that none is asked.
    for (const QString &writer : writers) {
        const QByteArray name = writer.toLatin1();
        QTest::newRow(name + " / editor closed") << writer << int(EditorClosed) << int(QMessageBox::Save);
        QTest::newRow(name + " / editor open") << writer << int(EditorOpen) << int(QMessageBox::Save);
        QTest::newRow(name + " / unsaved text, saved") << writer << int(EditorUnsaved) << int(QMessageBox::Save);
        QTest::newRow(name + " / unsaved text, kept") << writer << int(EditorUnsaved) << int(QMessageBox::Cancel);
        QTest::newRow(name + " / changed on disk") << writer << int(ChangedOnDisk) << int(QMessageBox::Save);
    }
}

void TestProjectKeys::writersKeepTheUsersText()
{
    QFETCH(QString, writer);
    QFETCH(int, state);
    QFETCH(int, answer);
    const QMap<QString, std::function<bool(LumaflwProject *)>> edits = panelEdits();
    // A key edit found in the core but not here would go untested.
    for (const QString &name : editedKeys())
        QVERIFY2(edits.contains(name), qPrintable(name));

    m_fixture->write(QStringLiteral("p/main.kvo"), CompileFixture::oneRungDiagram());
    m_fixture->write(QStringLiteral("p/extra.kvo"), CompileFixture::oneRungDiagram());
    const QString cpu = QStringLiteral("LFC-1610.E");
    open((KeptOnDisk + QStringLiteral("\nKVO_FILES += main.kvo extra.kvo\nMAIN_DEVICE = %1\nDEVICE_IP = 10.0.0.1\n"
                                     "DEVICE_PORT = 502\nBG_COLOR = FFFFFF\nSHOW_BLOCKNAME = 0\n")
                                         .arg(cpu))
             .toLocal8Bit());
    QVERIFY(m_project->projectFileRead());
    // Made before the writer runs, so the comparison at the end shows whether open panels follow
    // the file.
    KeyPanels panels(m_project.get());
    ConnectionForm *link = panels.link;
    ProjectExplorer::Internal::dOptions *display = panels.display;
    QVERIFY(link && display);

    ProFileEditor *editor = nullptr;
    if (state != EditorClosed) {
        editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
        QVERIFY(editor);
    }
    if (state == EditorUnsaved) {
        // A new cursor stands at the start of the document, so the typed lines go in front of the
        // file's first line.
        QTextCursor cursor(editor->editorWidget()->document());
        // A comment and a key, as the user types them.
        cursor.insertText(TypedByTheUser + QStringLiteral("\nSHOW_BLOCKNAME = 1\n"));
        QVERIFY(editor->document()->isModified());
    }
    if (state == ChangedOnDisk) {
        // The file object ends with this block, which closes the file and flushes the line before
        // a writer reads it.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::Append));
        file.write((WrittenElsewhere + QLatin1Char('\n')).toLocal8Bit());
    }

    // Starts after the setup, so the prompts recorded are those the writer caused.
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(answer);
    QmakeProjectManager::QmakeProFileNode *root = m_project->rootQmakeProjectNode();
    const QString copy = m_fixture->path(QStringLiteral("copy/q.kvopro"));
    if (edits.contains(writer)) {
        const bool written = edits.value(writer)(m_project.get());
        // A key edit reports true unless the user declined: with unsaved text, Save gives true and
        // Cancel gives false.
        QCOMPARE(written, state != EditorUnsaved || answer == QMessageBox::Save);
    } else if (writer == QLatin1String("addFiles")) {
        root->addFiles({m_fixture->write(QStringLiteral("p/added.kvo"), CompileFixture::oneRungDiagram())});
    } else if (writer == QLatin1String("removeFiles")) {
        root->removeFiles({m_fixture->path(QStringLiteral("p/extra.kvo"))});
    } else if (writer == QLatin1String("renameFile")) {
        root->renameFile(m_fixture->path(QStringLiteral("p/extra.kvo")), m_fixture->path(QStringLiteral("p/renamed.kvo")));
    } else if (writer == QLatin1String("saveProjectAs")) {
        // Save Project As asks for a target path, so the scripted one is set right before the
        // call.
        UserPrompt::setScriptedPath(copy);
        m_project->saveProjectAs();
    }
    // Evaluated here, before the saving further down, so that it speaks for the writer alone.
    const bool asked = askedAboutUnsavedText();

    // What the user typed stays in the editor, or the user was asked and it was saved.
    if (state == EditorUnsaved) {
        if (answer == QMessageBox::Cancel) {
            QVERIFY(editorText().contains(TypedByTheUser));
            QVERIFY(editor->document()->isModified());
            QVERIFY(!fileText().contains(TypedByTheUser));
        } else {
            // Either the typed text is still in the editor, or the user was asked and it went into
            // the file. Losing it without a question fails.
            QVERIFY(editorText().contains(TypedByTheUser) || (asked && fileText().contains(TypedByTheUser)));
        }
    } else {
        // With nothing unsaved in the editor there is nothing to ask about, even when the file
        // changed on disk.
        QVERIFY(!asked);
    }
    // What another program wrote stays in the file, or the user was asked.
    if (state == ChangedOnDisk)
        QVERIFY(fileText().contains(WrittenElsewhere) || asked);
    // The original first line has to survive in every combination, whoever wrote the file.
    QVERIFY(fileText().contains(KeptOnDisk));
    if (writer == QLatin1String("saveProjectAs") && (state != EditorUnsaved || answer == QMessageBox::Save)) {
        // The project gets a folder of its own named after the file, so the chosen copy/q.kvopro
        // ends up as copy/q/q.kvopro.
        QFile copied(m_fixture->path(QStringLiteral("copy/q/q.kvopro")));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        const QByteArray copiedText = copied.readAll();
        QVERIFY(copiedText.contains(KeptOnDisk.toLocal8Bit()));
        if (state == EditorUnsaved)
            QVERIFY(copiedText.contains(TypedByTheUser.toLocal8Bit()));
    }

    // Once the editor's text is in the file, the panels show what the file holds.
    if (Core::IDocument *document = Core::EditorManager::documentModel()->documentForFilePath(m_file))
        if (document->isModified()) {
            // The row's answer may have been Cancel; from here on a question must not keep the
            // text from being saved.
            UserPrompt::setScriptedAnswer(QMessageBox::Save);
            QVERIFY(Core::EditorManager::saveDocument(document));
        }
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QTRY_VERIFY(m_project->projectFileRead());
    // Fetched again, because the node taken before the writer ran may no longer be the current
    // one.
    root = m_project->rootQmakeProjectNode();
    const ProjectKeyValues shown = m_project->core()->displayKeys();
    QCOMPARE(shown.deviceIp, root->deviceIp());
    QCOMPARE(shown.devicePort, root->devicePort());
    QCOMPARE(shown.bgColor, root->bgColor());
    QCOMPARE(shown.gateColor, root->gateColor());
    // Compared as on or off, since toInt() turns an absent value into 0 and it then equals a
    // written 0.
    QCOMPARE(shown.showBlockName.toInt() != 0, root->showBlockName().toInt() != 0);
    QCOMPARE(m_project->projectTree()->mainDeviceCode, DeviceConfigReader::instance()->getDeviceIdByName(root->mainDevice()));
    // The root node gives names and the tree holds codes, so the names are translated first. The
    // order of the modules counts in the comparison.
    QList<int> extCodes;
    for (const QString &name : root->extensionDevices())
        extCodes.append(DeviceConfigReader::instance()->getDeviceIdByName(name));
    QCOMPARE(m_project->projectTree()->extDeviceCodes, extCodes);
    QCOMPARE(link->findChild<QLineEdit *>(QStringLiteral("lineEdit_ServerIP"))->text(), root->deviceIp());
    QCOMPARE(link->findChild<QSpinBox *>(QStringLiteral("spinBox_serverPort"))->value(), root->devicePort());
    QCOMPARE(display->findChild<QLabel *>(QStringLiteral("colorLabel"))->text(),
             QStringLiteral("#") + root->bgColor().toLower());
}

// A key the user declined to write (the editor's unsaved text kept): one question, the
// file and the editor as they were, and the link keeps the file's value.
void TestProjectKeys::refusedKeyKeepsTheFilesValue()
{
    open("DEVICE_IP = 10.0.0.1\nDEVICE_PORT = 502\n");
    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    // Goes in at the start of the document, which is why the check below can use startsWith().
    QTextCursor(editor->editorWidget()->document()).insertText(TypedByTheUser + QLatin1Char('\n'));
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    QVERIFY(!m_project->core()->setDeviceAddress(QStringLiteral("10.0.0.9")));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("There are unsaved changes for project file %1.").arg(m_file));
    // The new address must not stay in the connection when it was not written, or the link and the
    // file would disagree.
    QCOMPARE(m_project->communicator()->tcpcomm()->connection()->host, QStringLiteral("10.0.0.1"));
    QVERIFY(editor->document()->isModified());
    QVERIFY(editorText().startsWith(TypedByTheUser));
    QCOMPARE(fileText(), QStringLiteral("DEVICE_IP = 10.0.0.1\nDEVICE_PORT = 502\n"));
}

void TestProjectKeys::displayOptionKeepsTypedKeys_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("saved") << int(QMessageBox::Save);
    QTest::newRow("kept unsaved") << int(QMessageBox::Cancel);
}

// SHOW_BLOCKNAME = 1 typed into the project-file editor and not saved, then "Show Block
// Number" unticked on the Display Options panel: one question. Save writes the editor's
// text and then the one key, where it stands, and the panel shows both; Cancel leaves
// file and editor as they were, and the panel shows the file's options.
void TestProjectKeys::displayOptionKeepsTypedKeys()
{
    QFETCH(int, answer);
    open(DisplayKeys);
    KeyPanels panels(m_project.get());
    ProjectExplorer::Internal::dOptions *display = panels.display;
    QVERIFY(display);
    auto *blockName = display->findChild<QCheckBox *>(QStringLiteral("checkBox_bname"));
    auto *blockNumber = display->findChild<QCheckBox *>(QStringLiteral("checkBox_bnumber"));
    // The boxes start as the file says: block names off, block numbers on. The test moves one
    // through the editor and the other through the panel.
    QVERIFY(!blockName->isChecked());
    QVERIFY(blockNumber->isChecked());

    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    // What the user types differs from the file in this one key, so any other change in the result
    // comes from the panel's edit.
    const QString typed = QString::fromLatin1(DisplayKeys).replace(QStringLiteral("SHOW_BLOCKNAME = 0"),
                                                                   QStringLiteral("SHOW_BLOCKNAME = 1"));
    QTextCursor cursor(editor->editorWidget()->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(typed);

    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(answer);
    // Shown so that the check box is laid out and has its real height when the click position is
    // worked out.
    display->show();
    // Clicks near the left edge, on the box itself; the middle of a wide check box can lie outside
    // the area that reacts.
    QTest::mouseClick(blockNumber, Qt::LeftButton, Qt::NoModifier, QPoint(5, blockNumber->height() / 2));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    if (answer == QMessageBox::Save) {
        // Both changes are in the file, the typed name flag and the clicked number flag. The text
        // is copied first because replace() alters the string it is called on.
        QCOMPARE(fileText(), QString(typed).replace(QStringLiteral("SHOW_BLOCKNO = 1"), QStringLiteral("SHOW_BLOCKNO = 0")));
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(editorText(), fileText());
        QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
        // The panel may catch up a little after the evaluation, so the box is polled.
        QTRY_VERIFY(blockName->isChecked());
        QVERIFY(!blockNumber->isChecked());
        QVERIFY(m_project->projectTree()->showBlockName);
    } else {
        QCOMPARE(fileText(), QString::fromLatin1(DisplayKeys));
        QVERIFY(editor->document()->isModified());
        QCOMPARE(editorText(), typed);
        // The click had cleared the box; after Cancel it has to be ticked again to match the file.
        QVERIFY(blockNumber->isChecked());
        QVERIFY(m_project->projectTree()->showBlockNo);
    }
}

void TestProjectKeys::railEditsAnsweredCancel_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("module added") << "add";
    QTest::newRow("module removed") << "remove";
    QTest::newRow("CPU changed") << "cpu";
}

// The PLC and Expansions panel's edits with unsaved text in the project file's editor,
// answered Cancel: the rail, the project's devices and the file as they were.
void TestProjectKeys::railEditsAnsweredCancel()
{
    QFETCH(QString, edit);
    const DeviceConfigReader *devices = DeviceConfigReader::instance();
    const QByteArray text = QStringLiteral("MAIN_DEVICE = %1\nEXT_DEVICES += %2\n")
                                .arg(devices->getDeviceNameByID(62), devices->getDeviceNameByID(2054))
                                .toLocal8Bit();
    open(text);
    DeviceConfigForm form(m_project->core());
    // The rail starts with a single module, so an edit that slipped through would show as none or
    // two.
    QCOMPARE(form.extensionCodes(), QList<int>{2054});
    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    // Unsaved text in the editor is what makes each of the edits below raise the question.
    QTextCursor(editor->editorWidget()->document()).insertText(TypedByTheUser + QLatin1Char('\n'));

    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    // Makes the device with this code the current entry of the device tree, which the add and
    // change actions then use. The search is recursive because devices may lie below group
    // entries.
    const auto choose = [&form](int code) {
        const QModelIndexList found = form.deviceModel()->match(form.deviceModel()->index(0, 0), DeviceConfigForm::CodeRole,
                                                                code, 1, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        form.findChild<QTreeView *>(QStringLiteral("treeView_devices"))->setCurrentIndex(found.first());
    };
    if (edit == QLatin1String("add")) {
        // Adds a second module with the same code: if the edit were kept in spite of Cancel, the
        // list would read 2054, 2054.
        choose(2054);
        form.onAddExtAction();
    } else if (edit == QLatin1String("remove")) {
        // Removal works on the selection in the scene, not on the device tree, so the rail's one
        // module is selected first.
        form.scene()->modules().first()->setSelected(true);
        form.onRemoveButton_clicked();
    } else {
        // Picks a CPU other than 62, so a change that was kept would show in the form, in the tree
        // and in the file.
        choose(89);
        form.onUpdateCPUAction();
    }
    QCOMPARE(UserPrompt::recorded().size(), 1);
    // The form and the project's tree each hold the devices, so both are compared, along with the
    // file and the editor.
    QCOMPARE(form.extensionCodes(), QList<int>{2054});
    QCOMPARE(form.mainDeviceCode(), 62);
    QCOMPARE(m_project->projectTree()->mainDeviceCode, 62);
    QCOMPARE(m_project->projectTree()->extDeviceCodes, QList<int>{2054});
    QCOMPARE(fileText(), QString::fromLocal8Bit(text));
    QVERIFY(editor->document()->isModified());
    QVERIFY(editorText().startsWith(TypedByTheUser));
}

QTEST_MAIN(TestProjectKeys)
#include "tst_project_keys.moc"
