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
#include "project/panels/doptions.h"
#include "project/profileeditor.h"
#include "project/projectpanelfactory.h"
#include "userprompt/userprompt.h"

#include <QLabel>
#include <QMetaMethod>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTextCursor>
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
    explicit KeyPanels(LumaflwProject *project)
    {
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
    void lineFeedBeforeTheNewLine_data();
    void lineFeedBeforeTheNewLine();
    void removesOnlyTheKeysAssignments();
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
    void refusedKeyShowsTheFilesValue();
    void discardedDisplayEditShowsTheFilesValue();

private:
    LumaflwProject *open(const QByteArray &text);
    QString fileText() const;
    QString editorText() const;

    Core::MainWindow *m_window = nullptr;
    ProFileEditorFactory *m_factory = nullptr;
    std::unique_ptr<ProjectFixture> m_fixture;
    std::unique_ptr<LumaflwProject> m_project;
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
    m_project.reset();
    delete m_settings;
    m_settings = nullptr;
    delete m_connector;
    m_connector = nullptr;
    m_fixture.reset();
}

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
    m_project->core()->setProgramSettingsTable(m_settings);
    m_project->openRootNode();
    ProjectFixture::waitUntilOpened(m_project.get());
    return m_project.get();
}

QString TestProjectKeys::fileText() const
{
    QFile file(m_file);
    file.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(file.readAll());
}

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
    QTest::newRow("absent") << QByteArray("\n") << "#BEBEBE" << "#FF9933" << false << int(ProjectDataTree::FbdLanguage);
    QTest::newRow("two counts as on") << QByteArray("SHOW_BLOCKNO = 2\nBG_COLOR = 123456\n") << "#123456"
                                      << "#FF9933" << true << int(ProjectDataTree::FbdLanguage);
    QTest::newRow("ladder") << QByteArray("PLC_LANGUAGE = LADDER\n") << "#BEBEBE" << "#FF9933" << false
                            << int(ProjectDataTree::LadderLanguage);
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
    QCOMPARE(tree->deviceArch, QStringLiteral("ARM"));
    ConnectionSettings *settings = m_project->communicator()->tcpcomm()->connection();
    QCOMPARE(settings->host, QStringLiteral("192.168.2.200"));
    QCOMPARE(settings->port, 502);
}

void TestProjectKeys::lineFeedBeforeTheNewLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last line holds a key") << QByteArray("DEVICE_ARCH = ARM")
                                           << "DEVICE_ARCH = ARM\nBG_COLOR = 00FF00";
    QTest::newRow("ends in an empty line") << QByteArray("DEVICE_ARCH = ARM\n")
                                           << "DEVICE_ARCH = ARM\nBG_COLOR = 00FF00";
}

void TestProjectKeys::lineFeedBeforeTheNewLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    open(text)->projectTree()->bgColor = QStringLiteral("#00FF00");
    m_project->addBgColor();
    QCOMPARE(editorText(), expected);
    // Nothing reaches the file until the editor is saved.
    QCOMPARE(fileText(), QString::fromLocal8Bit(text));
    QVERIFY(Core::EditorManager::saveDocument(Core::EditorManager::documentModel()->documentForFilePath(m_file)));
    // Read again in the worker pool; until then the file is being read.
    QVERIFY(!m_project->projectFileRead());
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QVERIFY(m_project->projectFileRead());
    QCOMPARE(m_project->rootQmakeProjectNode()->bgColor(), QStringLiteral("00FF00"));
}

void TestProjectKeys::removesOnlyTheKeysAssignments()
{
    open("BG_COLOR = 111111 \\\n    222222\nKVO_FILES += bg_color_demo.kvo\n# BG_COLOR was grey\nBG_COLORS = 1\n");
    m_project->projectTree()->bgColor = QStringLiteral("#ABCDEF");
    m_project->addBgColor();
    QCOMPARE(editorText(), QStringLiteral("KVO_FILES += bg_color_demo.kvo\n# BG_COLOR was grey\nBG_COLORS = 1\n"
                                          "BG_COLOR = ABCDEF"));
    // The tree's colour keeps its "#".
    QCOMPARE(m_project->projectTree()->bgColor, QStringLiteral("#ABCDEF"));
}

void TestProjectKeys::dataViewFlags()
{
    open("SHOW_BLOCKNO = 1\n");
    ProjectDataTree *tree = m_project->projectTree();
    tree->showBlockNo = false;
    tree->showMbusRegAdr = true;
    tree->showBlockName = true;
    tree->showBlockIO = false;
    m_project->addDataView();
    QCOMPARE(editorText(), QStringLiteral("SHOW_BLOCKNO = 0\nSHOW_MBUSREGADR = 1\nSHOW_BLOCKNAME = 1\nSHOW_BLOCKIO = 0"));

    // An edit made through the core (a panel) is written the same way and announced.
    QSignalSpy updated(m_project.get(), &LumaflwProject::optionsUpdated);
    tree->showBlockName = false;
    emit m_project->core()->dataViewEdited();
    QCOMPARE(editorText(), QStringLiteral("SHOW_BLOCKNO = 0\nSHOW_MBUSREGADR = 1\nSHOW_BLOCKNAME = 0\nSHOW_BLOCKIO = 0"));
    QCOMPARE(updated.count(), 1);
}

void TestProjectKeys::devicesAndRows()
{
    const DeviceConfigReader *devices = DeviceConfigReader::instance();
    open(QStringLiteral("MAIN_DEVICE = %1\nEXT_DEVICES += %2 %3\n")
             .arg(devices->getDeviceNameByID(62), devices->getDeviceNameByID(2008), devices->getDeviceNameByID(2010))
             .toLocal8Bit());
    ProjectDataTree *tree = m_project->projectTree();
    QCOMPARE(tree->mainDeviceCode, 62);
    QCOMPARE(tree->extDeviceCodes, QList<int>({2008, 2010}));
    QCOMPARE(m_settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("62"));
    QCOMPARE(m_settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QString()), QStringLiteral("2008 2010 "));

    // Written back unchanged: the file is left as it is.
    const QDateTime modified = QFileInfo(m_file).lastModified();
    QTest::qWait(20);
    m_project->addMainDevice();
    m_project->addExtDevices();
    QCOMPARE(QFileInfo(m_file).lastModified(), modified);

    tree->extDeviceCodes.clear();
    m_project->addExtDevices();
    QCOMPARE(m_settings->getSettingsValue(QStringLiteral("EXT_DEVICES"), QStringLiteral("unset")), QString());
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QVERIFY(m_project->rootQmakeProjectNode()->extensionDevices().isEmpty());
}

void TestProjectKeys::namesWithBlanks()
{
    const QString name = QStringLiteral("LFC Mini 0806");
    const int code = DeviceConfigReader::instance()->getDeviceIdByName(name);
    QVERIFY(code > 0);
    // Unquoted, as an older file may hold it: the joined values name the model.
    open(QStringLiteral("MAIN_DEVICE = %1\n").arg(name).toLocal8Bit());
    QCOMPARE(m_project->projectTree()->mainDeviceCode, code);
    // Written quoted, and read back whole.
    m_project->addMainDevice();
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
    settings->host = QStringLiteral("10.0.0.2");
    settings->port = 503;
    m_project->addDeviceIp();
    m_project->addDevicePort();
    m_project->projectTree()->deviceArch = QStringLiteral("ARM");
    m_project->addDeviceArch();
    QCOMPARE(fileText(), QStringLiteral("DEVICE_IP = 10.0.0.2\nDEVICE_PORT = 503\n\nDEVICE_ARCH = ARM\n"));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QCOMPARE(m_project->rootQmakeProjectNode()->deviceIp(), QStringLiteral("10.0.0.2"));
}

void TestProjectKeys::languageReachesTheCompiler_data()
{
    QTest::addColumn<QByteArray>("languageLine");
    QTest::addColumn<int>("contactsLeft");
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
    QVERIFY(m_project->projectTree()->getData(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(KvoCompiler::instance()->compileProject(m_project->core(), 17));
    const QMap<int, Frame> frames = readFrames(KvoCompiler::instance()->compiledBinary());
    QCOMPARE(framesOfType(frames, 134).size(), contactsLeft);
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
    QCOMPARE(m_project->kvoFiles(), QStringList(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(m_project->projectTree()->getData(m_fixture->path(QStringLiteral("p/main.kvo"))));
    QVERIFY(!m_project->projectTree()->getData(m_fixture->path(QStringLiteral("p/_draft.kvo"))));
    QVERIFY(KvoCompiler::instance()->compileProject(m_project->core(), 17));
    const QMap<int, Frame> frames = readFrames(KvoCompiler::instance()->compiledBinary());
    QCOMPARE(framesOfType(frames, 134).size(), 2);
}

// Keys typed into the project-file editor and saved are what the next build and the
// next connection use, without reopening the project.
void TestProjectKeys::editedKeysReachBuildAndLink()
{
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    StandInDevice device; // answers on 127.0.0.1 only
    QByteArray parameters(ProjectDeviceLink::ParameterRecordSize, '\0');
    uchar *record = reinterpret_cast<uchar *>(parameters.data());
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
    QTextCursor cursor(editor->editorWidget()->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("KVO_FILES += main.kvo\nMAIN_DEVICE = LFC-1610.E\nDEVICE_IP = 127.0.0.1\n"
                                     "DEVICE_PORT = %1\nBG_COLOR = 102030\nPLC_LANGUAGE = LADDER\n")
                          .arg(device.port()));
    QVERIFY(Core::EditorManager::saveDocument(editor->document()));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QCOMPARE(m_project->projectTree()->bgColor, QStringLiteral("#102030"));

    InterCommunicator *link = m_project->communicator();
    link->setComInterface(ComTcp);
    link->tcpcomm()->setStopOnlineWaitMs(10);
    link->tcpcomm()->setResetWaitMs(10);
    m_project->core()->deviceLink()->setSecondLength(1);
    link->connectToDevice();
    QTRY_VERIFY_WITH_TIMEOUT(m_project->projectTree()->loggedIn, 5000);

    QVERIFY(m_project->sendProject());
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
    KeyPanels panels(m_project.get());
    QCOMPARE(panels.panels.size(), size_t(2));
    ConnectionForm *link = panels.link;
    ProjectExplorer::Internal::dOptions *display = panels.display;
    QVERIFY(link && display);
    auto *address = link->findChild<QLineEdit *>(QStringLiteral("lineEdit_ServerIP"));
    auto *port = link->findChild<QSpinBox *>(QStringLiteral("spinBox_serverPort"));
    auto *background = display->findChild<QLabel *>(QStringLiteral("colorLabel"));
    QCOMPARE(address->text(), QStringLiteral("10.0.0.1"));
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

    // Typing in the field writes from the value shown.
    address->end(false);
    QTest::keyClick(address, Qt::Key_Backspace);
    QTest::keyClicks(address, QStringLiteral("9"));
    QCOMPARE(m_project->communicator()->tcpcomm()->connection()->host, QStringLiteral("10.0.0.9"));
    QTRY_VERIFY(fileText().contains(QStringLiteral("DEVICE_IP = 10.0.0.9")));
}

namespace {

enum EditorState { EditorClosed, EditorOpen, EditorUnsaved, ChangedOnDisk };

const QString KeptOnDisk = QStringLiteral("# kept on disk");
const QString TypedByTheUser = QStringLiteral("# typed by the user");
const QString WrittenElsewhere = QStringLiteral("# written elsewhere");

// The panel edits that write the project file, by the core's signal that announces
// them: what the panel changes before it emits.
QMap<QString, std::function<void(LumaflwProject *)>> panelEdits()
{
    QMap<QString, std::function<void(LumaflwProject *)>> edits;
    const auto link = [](LumaflwProject *p) { return p->communicator()->tcpcomm()->connection(); };
    edits.insert(QStringLiteral("deviceAddressEdited"), [link](LumaflwProject *p) { link(p)->host = QStringLiteral("10.0.0.9"); });
    edits.insert(QStringLiteral("devicePortEdited"), [link](LumaflwProject *p) { link(p)->port = 1503; });
    edits.insert(QStringLiteral("mainDeviceEdited"), [](LumaflwProject *p) {
        p->projectTree()->mainDeviceCode = DeviceConfigReader::instance()->getDeviceIdByName(QStringLiteral("LFC-2416.E"));
    });
    edits.insert(QStringLiteral("extDevicesEdited"), [](LumaflwProject *p) { p->projectTree()->extDeviceCodes = {2008}; });
    edits.insert(QStringLiteral("backgroundColourEdited"),
                 [](LumaflwProject *p) { p->projectTree()->bgColor = QStringLiteral("#102030"); });
    edits.insert(QStringLiteral("blockColourEdited"),
                 [](LumaflwProject *p) { p->projectTree()->gateColor = QStringLiteral("#405060"); });
    edits.insert(QStringLiteral("dataViewEdited"), [](LumaflwProject *p) { p->projectTree()->showBlockName = true; });
    return edits;
}

// Every signal of the core that announces an edit of a project-file key.
QStringList keySignals()
{
    QStringList names;
    const QMetaObject &core = LumaflwProjectCore::staticMetaObject;
    for (int i = core.methodOffset(); i < core.methodCount(); ++i) {
        const QMetaMethod method = core.method(i);
        if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0
            && QByteArray(method.name()).endsWith("Edited"))
            names.append(QString::fromLatin1(method.name()));
    }
    return names;
}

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
    const QStringList signalNames = keySignals();
    QVERIFY(!signalNames.isEmpty());
    const QStringList writers = signalNames
                                + QStringList{QStringLiteral("addFiles"), QStringLiteral("removeFiles"),
                                              QStringLiteral("renameFile"), QStringLiteral("saveProjectAs")};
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
    const QMap<QString, std::function<void(LumaflwProject *)>> edits = panelEdits();
    // A key edit found in the core but not here would go untested.
    for (const QString &name : keySignals())
        QVERIFY2(edits.contains(name), qPrintable(name));

    m_fixture->write(QStringLiteral("p/main.kvo"), CompileFixture::oneRungDiagram());
    m_fixture->write(QStringLiteral("p/extra.kvo"), CompileFixture::oneRungDiagram());
    const QString cpu = QStringLiteral("LFC-1610.E");
    open((KeptOnDisk + QStringLiteral("\nKVO_FILES += main.kvo extra.kvo\nMAIN_DEVICE = %1\nDEVICE_IP = 10.0.0.1\n"
                                     "DEVICE_PORT = 502\nBG_COLOR = FFFFFF\nSHOW_BLOCKNAME = 0\n")
                                         .arg(cpu))
             .toLocal8Bit());
    QVERIFY(m_project->projectFileRead());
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
        QTextCursor cursor(editor->editorWidget()->document());
        // A comment and a key, as the user types them.
        cursor.insertText(TypedByTheUser + QStringLiteral("\nSHOW_BLOCKNAME = 1\n"));
        QVERIFY(editor->document()->isModified());
    }
    if (state == ChangedOnDisk) {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::Append));
        file.write((WrittenElsewhere + QLatin1Char('\n')).toLocal8Bit());
    }

    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(answer);
    QmakeProjectManager::QmakeProFileNode *root = m_project->rootQmakeProjectNode();
    const QString copy = m_fixture->path(QStringLiteral("copy/q.kvopro"));
    if (edits.contains(writer)) {
        // The panel shows what it edited, then the core announces it.
        edits.value(writer)(m_project.get());
        emit m_project->core()->projectKeysRead();
        QVERIFY(QMetaObject::invokeMethod(m_project->core(), writer.toLatin1().constData()));
    } else if (writer == QLatin1String("addFiles")) {
        root->addFiles({m_fixture->write(QStringLiteral("p/added.kvo"), CompileFixture::oneRungDiagram())});
    } else if (writer == QLatin1String("removeFiles")) {
        root->removeFiles({m_fixture->path(QStringLiteral("p/extra.kvo"))});
    } else if (writer == QLatin1String("renameFile")) {
        root->renameFile(m_fixture->path(QStringLiteral("p/extra.kvo")), m_fixture->path(QStringLiteral("p/renamed.kvo")));
    } else if (writer == QLatin1String("saveProjectAs")) {
        UserPrompt::setScriptedPath(copy);
        m_project->saveProjectAs();
    }
    const bool asked = askedAboutUnsavedText();

    // What the user typed stays in the editor, or the user was asked and it was saved.
    if (state == EditorUnsaved) {
        if (answer == QMessageBox::Cancel) {
            QVERIFY(editorText().contains(TypedByTheUser));
            QVERIFY(editor->document()->isModified());
            QVERIFY(!fileText().contains(TypedByTheUser));
        } else {
            QVERIFY(editorText().contains(TypedByTheUser) || (asked && fileText().contains(TypedByTheUser)));
        }
    } else {
        QVERIFY(!asked);
    }
    // What another program wrote stays in the file, or the user was asked.
    if (state == ChangedOnDisk)
        QVERIFY(fileText().contains(WrittenElsewhere) || asked);
    QVERIFY(fileText().contains(KeptOnDisk));
    if (writer == QLatin1String("saveProjectAs") && (state != EditorUnsaved || answer == QMessageBox::Save)) {
        QFile copied(m_fixture->path(QStringLiteral("copy/q/q.kvopro")));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        const QByteArray copiedText = copied.readAll();
        QVERIFY(copiedText.contains(KeptOnDisk.toLocal8Bit()));
        if (state == EditorUnsaved)
            QVERIFY(copiedText.contains(TypedByTheUser.toLocal8Bit()));
    }

    // Once the editor's text is in the file, the panels show what the file holds.
    // (A display option opens the editor itself when it is closed.)
    if (Core::IDocument *document = Core::EditorManager::documentModel()->documentForFilePath(m_file))
        if (document->isModified()) {
            UserPrompt::setScriptedAnswer(QMessageBox::Save);
            QVERIFY(Core::EditorManager::saveDocument(document));
        }
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project.get()));
    QTRY_VERIFY(m_project->projectFileRead());
    root = m_project->rootQmakeProjectNode();
    const ProjectKeyValues shown = m_project->core()->displayKeys();
    QCOMPARE(shown.deviceIp, root->deviceIp());
    QCOMPARE(shown.devicePort, root->devicePort());
    QCOMPARE(shown.bgColor, root->bgColor());
    QCOMPARE(shown.gateColor, root->gateColor());
    QCOMPARE(shown.showBlockName.toInt() != 0, root->showBlockName().toInt() != 0);
    QCOMPARE(m_project->projectTree()->mainDeviceCode, DeviceConfigReader::instance()->getDeviceIdByName(root->mainDevice()));
    QList<int> extCodes;
    for (const QString &name : root->extensionDevices())
        extCodes.append(DeviceConfigReader::instance()->getDeviceIdByName(name));
    QCOMPARE(m_project->projectTree()->extDeviceCodes, extCodes);
    QCOMPARE(link->findChild<QLineEdit *>(QStringLiteral("lineEdit_ServerIP"))->text(), root->deviceIp());
    QCOMPARE(link->findChild<QSpinBox *>(QStringLiteral("spinBox_serverPort"))->value(), root->devicePort());
    QCOMPARE(display->findChild<QLabel *>(QStringLiteral("colorLabel"))->text(),
             QStringLiteral("#") + root->bgColor().toLower());
}

// A key the user declined to write (the editor's unsaved text kept) shows the file's
// value again in its panel, and the other keys stay as edited.
void TestProjectKeys::refusedKeyShowsTheFilesValue()
{
    open("DEVICE_IP = 10.0.0.1\nDEVICE_PORT = 502\n");
    auto *editor = qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    m_project->projectTree()->showBlockName = true;
    m_project->addDataView();
    QVERIFY(editor->document()->isModified());
    QSignalSpy shown(m_project->core(), &LumaflwProjectCore::projectKeysRead);
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    m_project->communicator()->tcpcomm()->connection()->host = QStringLiteral("10.0.0.9");
    emit m_project->core()->deviceAddressEdited();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("There are unsaved changes for project file %1.").arg(m_file));
    QCOMPARE(m_project->communicator()->tcpcomm()->connection()->host, QStringLiteral("10.0.0.1"));
    QVERIFY(shown.count() >= 1);
    QVERIFY(m_project->projectTree()->showBlockName);
    QVERIFY(editorText().contains(QStringLiteral("SHOW_BLOCKNAME = 1")));
    QVERIFY(!fileText().contains(QStringLiteral("10.0.0.9")));
}

// Display options written into the editor and thrown away with it: the panels show
// the file's values again.
void TestProjectKeys::discardedDisplayEditShowsTheFilesValue()
{
    open("SHOW_BLOCKNAME = 0\nBG_COLOR = FFFFFF\n");
    m_project->projectTree()->showBlockName = true;
    m_project->projectTree()->bgColor = QStringLiteral("#102030");
    m_project->addDataView();
    m_project->addBgColor();
    QVERIFY(editorText().contains(QStringLiteral("SHOW_BLOCKNAME = 1")));
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Discard);
    QVERIFY(Core::EditorManager::closeAllEditors(true));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QTRY_VERIFY(!m_project->projectTree()->showBlockName);
    QCOMPARE(m_project->projectTree()->bgColor, QStringLiteral("#FFFFFF"));
    QVERIFY(fileText().contains(QStringLiteral("SHOW_BLOCKNAME = 0")));
}

QTEST_MAIN(TestProjectKeys)
#include "tst_project_keys.moc"
