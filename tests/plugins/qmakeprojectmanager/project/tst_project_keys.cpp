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
    std::vector<std::unique_ptr<ProjectExplorer::PropertiesPanel>> panels;
    for (const ProjectExplorer::Internal::ProjectPanelDescriptor &descriptor :
         ProjectExplorer::Internal::ProjectPanelFactory::descriptors())
        if (QByteArray(descriptor.id) == "ProjectExplorer.DeviceConfigurationPanel"
            || QByteArray(descriptor.id) == "ProjectExplorer.DiagramDisplayPanel")
            panels.emplace_back(ProjectExplorer::Internal::ProjectPanelFactory(descriptor).createPanel(m_project.get()));
    QCOMPARE(panels.size(), size_t(2));
    ConnectionForm *link = nullptr;
    ProjectExplorer::Internal::dOptions *display = nullptr;
    for (const auto &panel : panels) {
        link = link ? link : panel->widget()->findChild<ConnectionForm *>();
        display = display ? display : panel->widget()->findChild<ProjectExplorer::Internal::dOptions *>();
    }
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

QTEST_MAIN(TestProjectKeys)
#include "tst_project_keys.moc"
