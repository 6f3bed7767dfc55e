#include "pressproject.h"
#include "../../comm/serialstandin.h"
#include "../../comm/standindevice.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "comm/tcploginvalue.h"
#include "model/deviceconfigreader.h"
#include "model/outputmessage.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "project/core/projectdevicelink.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
// A parameter record with this product code matches the project's own device, so the link takes it
// as compatible.
constexpr int Cpu = CompileFixture::DefaultCpu;

// Builds a parameter file of zeros with just the fields these tests vary. Product 99 with version
// 18.2 gives 0x63 0x00 at bytes 22 and 23, 18 at byte 25 and 2 at byte 26. With the default
// keepsArchives the core reports that project files are supported.
QByteArray parameterRecord(int product, int major, int minor, quint32 loginValue, bool keepsArchives = true)
{
    QByteArray record(ProjectDeviceLink::ParameterRecordSize, '\0');
    uchar *bytes = reinterpret_cast<uchar *>(record.data());
    bytes[6] = keepsArchives ? 8 : 0;
    qToLittleEndian(quint16(product), bytes + 22);
    bytes[25] = uchar(major);
    bytes[26] = uchar(minor);
    // Zero means that the device wants no login; another value makes firmware from 15.04 on ask
    // for one.
    qToLittleEndian(loginValue, bytes + 64);
    return record;
}

// Another product of the catalogue than the project's CPU.
int otherProduct()
{
    // The search stops short of 0xFFFF, the code that shortParameterFileIsIgnored() uses as one
    // the catalogue does not hold.
    for (int code = 1; code < 0xFFFF; ++code)
        if (code != Cpu && getProductFeature(quint16(code)))
            return code;
    // The caller checks for a positive code, so a catalogue without a second product fails the
    // test there.
    return -1;
}

// Creates the parent folders first, so a test can write straight into a folder that does not exist
// yet. An existing file is replaced, and the contents are on disk when the function returns, since
// the destructor closes the file.
void write(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

// A file that cannot be opened reads as an empty array; use QFile::exists() to tell a missing file
// from an empty one.
QByteArray read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Names each recorded prompt by its dialog class, or by its title where the record has no class. A
// finished download thus reads as "QFileDialog", then "Lumaflow", the title of the message box.
QStringList recordedTitles()
{
    QStringList titles;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        titles.append(record.dialogClass.isEmpty() ? record.title : record.dialogClass);
    return titles;
}
} // namespace

// QtTest runs init() and cleanup() around each test function and around each data row, so the
// members hold the state of one row and nothing carries over between rows.
class TestProjectDeviceLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void archiveEnvelope();
    void envelopeMustHoldItsArchive_data();
    void envelopeMustHoldItsArchive();
    void parameterFile_data();
    void parameterFile();
    void otherDeviceIsNamed();
    void shortParameterFileIsIgnored();
    void lostLinkEndsTheLogin();
    void loginReply_data();
    void loginReply();
    void passwordReply();
    void sendWithoutLinkReportsTheCode();
    void endToEndOverTcp();
    void downloadCutOffWritesNothing_data();
    void downloadCutOffWritesNothing();
    void downloadAsksBeforeReplacing_data();
    void downloadAsksBeforeReplacing();
    void cancelledDownloadAsksNoMore();
    void blockPacksTravelWithTheProject();
    void tcpLoginSendsTheMixedValue();
    void sendOverUsb();
    void parametersInOneFrameLogIn();
    void downloadBesideTheParameterRead();

private:
    // Plays a file arriving from the device, without a link: 0 is the parameter file, 4 the
    // envelope with the project archive.
    void receive(u8_t file, const QByteArray &bytes);
    // The project's link up to the stand-in over TCP, its parameters read.
    bool connectTcp(StandInDevice &device);
    // The project's own files packed as the device keeps them.
    QByteArray projectEnvelope();

    // Declared ahead of m_core, so that the folder outlives the core that works in it when the
    // members are destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
    // The Output lines the core has sent since init() connected to it.
    QStringList m_output;
};

// The folder comes first because the project is opened inside it.
void TestProjectDeviceLink::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_core = openPressProject(*m_dir);
    m_output.clear();
    // Connected after the project is open, so lines sent while opening are not collected, and a
    // test can count on the exact number of lines its own steps add.
    connect(m_core.get(), &LumaflwProjectCore::outputLine, this, [this](const QString &line) { m_output.append(line); });
    UserPrompt::startRecording();
}

// Takes things down in the reverse order of init(): the core goes before the folder that holds its
// files.
void TestProjectDeviceLink::cleanup()
{
    UserPrompt::stopRecording();
    m_core.reset();
    m_dir.reset();
    // Objects that were handed to deleteLater() are destroyed now; otherwise they would live on
    // into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The serial communicator is a shared instance, not owned by the core, so its state has to be
    // dropped separately.
    SerialCommunicator::resetInstance();
}

// Emits the communicator's own signal, so the bytes take the same way into the project as a file
// from a real link.
void TestProjectDeviceLink::receive(u8_t file, const QByteArray &bytes)
{
    // A separate array, because the fill after the signal must not reach the caller's bytes. A
    // receiver that made its own copy keeps the right contents; one that kept the pointer would
    // find 0xEE bytes.
    QByteArray buffer = bytes;
    emit m_core->communicator()->onFileRecv(file, &buffer, u32_t(buffer.size()));
    // The communicator's buffer is gone before the reply is handled.
    buffer.fill('\xEE');
    // Lets the event loop run, since the reply is handled after the signal has returned.
    QTest::qWait(5);
}

// The envelope is a header of 20 bytes, the archive, and a tail of zeros. The tail is as long as
// the remainder of header plus archive divided by 256: 1020 % 256 = 252, so 1272 bytes in all. It
// does not round the size up to a multiple of 256.
void TestProjectDeviceLink::archiveEnvelope()
{
    const QByteArray archive(1000, 'a');
    const QByteArray envelope = ProjectDeviceLink::archiveEnvelope(archive, 0x11223344u);
    QCOMPARE(envelope.size(), 20 + 1000 + 252);
    // The header in order: the archive length 1000 (0x3E8) and the second argument, both as 32
    // bits little-endian, then 18 as 16 bits, a byte of 4, and nine zeros.
    QCOMPARE(envelope.left(20).toHex(), QByteArray("e8030000" "44332211" "1200" "04" "000000000000000000"));
    QCOMPARE(envelope.mid(20, 1000), archive);
    QCOMPARE(envelope.mid(1020), QByteArray(252, '\0'));
    QByteArray back;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(envelope, &back));
    QCOMPARE(back, archive);
}

void TestProjectDeviceLink::envelopeMustHoldItsArchive_data()
{
    QTest::addColumn<QByteArray>("envelope");
    // One byte less than the header of 20.
    QTest::newRow("header cut") << QByteArray(19, '\0');
    // The header and 100 bytes of archive need 120 bytes; 119 leaves the archive one byte short.
    QTest::newRow("archive cut") << ProjectDeviceLink::archiveEnvelope(QByteArray(100, 'a'), 0).left(119);
    // The length field reads 0xFFFFFFFF with only 40 bytes behind it. A check that added the 20
    // header bytes in 32 bits would wrap round to 19 and let it through.
    QTest::newRow("length too large") << (QByteArray("\xff\xff\xff\xff", 4) + QByteArray(40, '\0'));
}

void TestProjectDeviceLink::envelopeMustHoldItsArchive()
{
    QFETCH(QByteArray, envelope);
    QByteArray archive;
    QVERIFY(!ProjectDeviceLink::archiveFromEnvelope(envelope, &archive));
    // Received from the device: nothing is unpacked, the download is reported as failed.
    UserPrompt::setScriptedPath(m_dir->filePath("out"));
    receive(4, envelope);
    QVERIFY(!QFile::exists(m_dir->filePath("out")));
    // The error box is the sole prompt. No QFileDialog comes before it, so the envelope is checked
    // before a folder is asked for.
    QCOMPARE(recordedTitles(), QStringList{"Lumaflow"});
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Project Download Error"));
}

// The rows keep two thresholds apart: a major version under 17 brings the firmware warning, while
// the login question depends on the login value and on 15.04.
void TestProjectDeviceLink::parameterFile_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<quint32>("loginValue");
    QTest::addColumn<bool>("alreadyLoggedIn");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("17.30 without login") << 17 << 30 << 0u << false << true << QStringList();
    QTest::newRow("17.30 with login") << 17 << 30 << 77u << false << false << QStringList{"LoginPromptDialog"};
    // A project that is already logged in is not asked again, although the device has a login
    // value.
    QTest::newRow("17.30 logged in before") << 17 << 30 << 77u << true << true << QStringList();
    // 1504 is the first firmware that asks; older ones are logged in at once.
    QTest::newRow("15.04 with login") << 15 << 4 << 77u << false << false
                                      << QStringList{"Incompatible Firmware", "LoginPromptDialog"};
    // 15.03 counts as 1503, one below the threshold, so the login value 77 is passed over and only
    // the warning is shown.
    QTest::newRow("15.03 with login") << 15 << 3 << 77u << false << true << QStringList{"Incompatible Firmware"};
}

void TestProjectDeviceLink::parameterFile()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(quint32, loginValue);
    QFETCH(bool, alreadyLoggedIn);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, shown);
    ProjectDataTree *tree = m_core->projectTree();
    // Has to be set before the record arrives, since the link decides by it whether to ask.
    tree->loggedIn = alreadyLoggedIn;
    QSignalSpy logins(m_core.get(), &LumaflwProjectCore::loginChanged);
    QSignalSpy parameters(m_core->deviceLink(), &ProjectDeviceLink::plcParametersChanged);
    receive(0, parameterRecord(Cpu, major, minor, loginValue));
    // The order counts too: the firmware warning comes before the login prompt.
    QCOMPARE(recordedTitles(), shown);
    QCOMPARE(tree->loggedIn, loggedIn);
    // The signal also comes when the project was logged in before, so listeners hear of each
    // record that leaves it logged in. While a login is still awaited there is none.
    QCOMPARE(logins.count(), loggedIn ? 1 : 0);
    // The parameters are announced whether or not a login is still due.
    QCOMPARE(parameters.count(), 1);
    QCOMPARE(tree->versionCompatible, major >= 17);
    QVERIFY(tree->deviceCompatible);
    QCOMPARE(int(m_core->firmwareMajor()), major);
    QVERIFY(m_core->projectFilesSupported());
}

// A record from another product gives one prompt, about the device, and leaves the project logged
// as incompatible in both respects, although version 18.0 would pass on its own device.
void TestProjectDeviceLink::otherDeviceIsNamed()
{
    const int other = otherProduct();
    QVERIFY(other > 0);
    receive(0, parameterRecord(other, 18, 0, 0));
    QCOMPARE(recordedTitles(), QStringList{"Incompatible Device Configuration"});
    const QString text = UserPrompt::recorded().first().text;
    // The project's device is named first, the connected one second.
    const QString names = QStringLiteral("<%1 =! %2>")
                              .arg(DeviceConfigReader::instance()->getDeviceNameByID(Cpu),
                                   DeviceConfigReader::instance()->getDeviceNameByID(other));
    QVERIFY2(text.endsWith(names), qPrintable(text));
    QVERIFY(!m_core->projectTree()->deviceCompatible);
    QVERIFY(!m_core->projectTree()->versionCompatible);
}

// Two kinds of unusable record: one that is cut short is reported in the Output, one with an
// unknown product is dropped silently. Neither changes the firmware version or the login.
void TestProjectDeviceLink::shortParameterFileIsIgnored()
{
    // The product, version and login value end at byte 67 and are still there in 100 bytes, so it
    // is the length alone that makes the link refuse the record.
    receive(0, parameterRecord(Cpu, 17, 30, 0).left(100));
    QCOMPARE(m_output.size(), 1);
    QVERIFY(m_output.first().contains(QStringLiteral("#FF0000")));
    QCOMPARE(int(m_core->firmwareMajor()), 0);
    QVERIFY(!m_core->projectTree()->loggedIn);
    // A product the catalogue does not hold is ignored without a word.
    receive(0, parameterRecord(0xFFFF, 17, 30, 0));
    QCOMPARE(m_output.size(), 1);
    QCOMPARE(int(m_core->firmwareMajor()), 0);
}

// The communicator's loginChanged(false) must clear the tree's flag. Left set, it would suppress
// the prompt on the next connection, as in the "logged in before" row of parameterFile_data().
void TestProjectDeviceLink::lostLinkEndsTheLogin()
{
    receive(0, parameterRecord(Cpu, 17, 30, 0));
    QVERIFY(m_core->projectTree()->loggedIn);
    emit m_core->communicator()->loginChanged(false);
    QVERIFY(!m_core->projectTree()->loggedIn);
    // Reconnected to a device that wants a login: it is asked for again.
    receive(0, parameterRecord(Cpu, 17, 30, 5));
    QCOMPARE(recordedTitles(), QStringList{"LoginPromptDialog"});
}

// A reply is accepted when it contains "OK" in capitals, wherever that stands in the text.
void TestProjectDeviceLink::loginReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("inside") << "login OK." << true;
    QTest::newRow("lower case") << "ok" << false;
    QTest::newRow("refused") << "ERR" << false;
}

void TestProjectDeviceLink::loginReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    QSignalSpy logins(m_core.get(), &LumaflwProjectCore::loginChanged);
    emit m_core->communicator()->cmdReplyReceived(PlcCmdLogin, reply);
    QTest::qWait(5);
    QCOMPARE(m_core->projectTree()->loggedIn, accepted);
    // The signal comes on a refusal as well, carrying false, so a listener learns the outcome
    // either way.
    QCOMPARE(logins.count(), 1);
    QCOMPARE(logins.first().first().toBool(), accepted);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, accepted ? QStringLiteral("Logged In") : QStringLiteral("Login rejected"));
}

// Both replies are emitted before the event loop runs, so this also checks that they are handled
// one by one and in order.
void TestProjectDeviceLink::passwordReply()
{
    emit m_core->communicator()->cmdReplyReceived(PlcCmdPassword, QStringLiteral("OK"));
    emit m_core->communicator()->cmdReplyReceived(PlcCmdPassword, QStringLiteral("NO"));
    QTest::qWait(5);
    QCOMPARE(recordedTitles(), (QStringList{"Password", "Password"}));
    QCOMPARE(UserPrompt::recorded().at(0).text, QStringLiteral("Password updated succesfully..."));
    QCOMPARE(UserPrompt::recorded().at(1).text, QStringLiteral("Cannot change password !"));
}

// sendProject() builds before it sends, so a failing build shows in its return value and needs no
// device. There is one prompt, which carries the code.
void TestProjectDeviceLink::sendWithoutLinkReportsTheCode()
{
    // A folder where the image goes: the build fails, code 19, nothing sent.
    QDir().mkpath(m_core->projectBinaryPath());
    QVERIFY(!m_core->deviceLink()->sendProject());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, OutputMessage::errorTitle(19) + QStringLiteral(". Error Code: 19"));
}

// One project makes the whole round trip: sent to the device, then fetched into another folder
// from the same bytes the device received, and compared with the original files.
void TestProjectDeviceLink::endToEndOverTcp()
{
    StandInDevice device;
    InterCommunicator *link = m_core->communicator();
    // Connecting fetches the parameter file: no login needed, archives kept.
    QVERIFY(connectTcp(device));
    QVERIFY(m_core->projectFilesSupported());

    // Send: the image, Yes to the project files, the archive, Yes to the reboot.
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    // True means that the send has begun; the transfer itself goes on in the event loop.
    QVERIFY(m_core->deviceLink()->sendProject());
    // Command 1 ends the send, after both questions are answered. The checks below rely on the
    // image and the archive being with the device by then.
    QTRY_VERIFY_WITH_TIMEOUT(!device.framesWith(1).isEmpty(), 10000);
    // File 2 is the image. The same bytes have to be in the project's binary file on disk.
    QCOMPARE(device.received.value(2), m_core->deviceImage());
    QCOMPARE(read(m_core->projectBinaryPath()), m_core->deviceImage());
    const QStringList asked{UserPrompt::recorded().at(0).text, UserPrompt::recorded().at(1).text};
    QVERIFY(asked.at(0).contains(QStringLiteral("Download the project files to the device?")));
    QVERIFY(asked.at(1).contains(QStringLiteral("Reboot the device ?")));

    const QByteArray envelope = device.received.value(4);
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(envelope, &archive));
    QCOMPARE(envelope.size(), 20 + archive.size() + (20 + archive.size()) % 256);
    QCOMPARE(qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(envelope.constData()) + 8), quint16(18));
    QCOMPARE(int(envelope.at(10)), 4);
    QTemporaryDir unpacked;
    FolderCompressor compressor;
    QVERIFY(compressor.unpackData(archive, unpacked.path(), true));
    // The list is exact: a further file packed with the project has to be added here.
    QCOMPARE(QDir(unpacked.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"main.kvo", "press.data", "press.kvopro"}));
    QCOMPARE(read(unpacked.filePath("main.kvo")), read(m_dir->filePath("press/main.kvo")));

    // Download: the device's archive is read by checked parts and unpacked where chosen.
    link->connectToDevice();
    QTRY_VERIFY(link->isConnected() && device.hasClient());
    UserPrompt::clearRecorded();
    device.files[4] = envelope;
    const QString target = m_dir->filePath("fetched");
    QDir().mkpath(target);
    UserPrompt::setScriptedPath(target);
    m_core->deviceLink()->downloadProjectFromDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!UserPrompt::recorded().isEmpty(), 10000);
    // Command 22 carries the download's requests, one for each part of the file.
    QVERIFY(!device.framesWith(22).isEmpty());
    QCOMPARE(recordedTitles(), (QStringList{"QFileDialog", "Lumaflow"}));
    QCOMPARE(UserPrompt::recorded().last().text, QStringLiteral("Project Downloaded Succesfully"));
    QCOMPARE(read(target + "/main.kvo"), read(m_dir->filePath("press/main.kvo")));
    QCOMPARE(read(target + "/press.kvopro"), read(m_dir->filePath("press/press.kvopro")));
    // The archive itself stays beside the unpacked files as project.zip.
    QCOMPARE(read(target + "/project.zip"), archive);
}

bool TestProjectDeviceLink::connectTcp(StandInDevice &device)
{
    InterCommunicator *link = m_core->communicator();
    link->setComInterface(ComTcp);
    link->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    link->tcpcomm()->connection()->port = device.port();
    link->tcpcomm()->setStopOnlineWaitMs(10);
    link->tcpcomm()->setResetWaitMs(10);
    device.files[0] = parameterRecord(Cpu, 18, 2, 0);
    link->connectToDevice();
    return QTest::qWaitFor([&] { return m_core->projectTree()->loggedIn && device.hasClient(); }, 5000);
}

// Gives an empty array if the archive cannot be made or read back.
QByteArray TestProjectDeviceLink::projectEnvelope()
{
    ProjectArchiver *archiver = m_core->archiver();
    QByteArray archive;
    if (!archiver->createProjectZip() || !archiver->readProjectZipFile(&archive))
        return QByteArray();
    // Removed so that a test can tell whether a download has left an archive behind;
    // downloadCutOffWritesNothing() checks that this path is empty.
    QFile::remove(archiver->archiveFilePath());
    return ProjectDeviceLink::archiveEnvelope(archive, 0);
}

void TestProjectDeviceLink::downloadCutOffWritesNothing_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("line");
    // The size of the envelope is not known until the project is packed, so the test fills in %1.
    QTest::newRow("device closes mid-way") << "device closes mid-way"
                                           << "Receiving the project files failed: the device disconnected after 512 of %1 bytes";
    QTest::newRow("device closes before the first part")
        << "device closes before the first part"
        << "Receiving the project files failed: the device disconnected before its first bytes";
}

// A download the device breaks off is one failure line in the Output and in the
// transfer dialog; no folder is asked for and nothing is written.
void TestProjectDeviceLink::downloadCutOffWritesNothing()
{
    QFETCH(QString, cut);
    QFETCH(QString, line);
    StandInDevice device;
    QVERIFY(connectTcp(device));
    const QByteArray envelope = projectEnvelope();
    // With 512 bytes or fewer the device would have served the whole file before closing, and
    // nothing would be cut off.
    QVERIFY(envelope.size() > 512);
    device.files[4] = envelope;
    if (cut == QLatin1String("device closes mid-way"))
        device.closeAfterServing = 512;
    else
        device.answerRequests = false;
    // The line of the second row has no %1 and comes back unchanged.
    line = line.arg(envelope.size());
    const QString target = m_dir->filePath("fetched");
    QDir().mkpath(target);
    UserPrompt::setScriptedPath(target);
    UserPrompt::clearRecorded();
    QSignalSpy console(m_core->communicator()->tcpcomm(), &TcpCommunicator::consoleMessage);
    m_core->deviceLink()->downloadProjectFromDevice();
    // In this row the device answers nothing, so the test waits for the first request and closes
    // the connection itself. Closing sooner would not break off a download that is under way.
    if (cut != QLatin1String("device closes mid-way")) {
        QTRY_COMPARE(device.framesWith(22).size(), 1);
        device.closeClient();
    }
    QTRY_VERIFY(!m_core->communicator()->isConnected());
    QStringList lines;
    for (const QList<QVariant> &args : qAsConst(console))
        lines << args.at(0).toString();
    // One line and no more may speak of failure; the console puts "> " before the text that the
    // dialog shows plain.
    QCOMPARE(lines.filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + line});
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label_state"))->text(), line);
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->text(), QStringLiteral("Close"));
    // Gives a belated folder prompt or file the time to appear before the checks that there is
    // none.
    QTest::qWait(20);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QVERIFY(!QFile::exists(m_core->archiver()->archiveFilePath()));
    // After a failure the dialog stays open until it is closed, so the test does that itself.
    dialog->closeAndDelete();
}

void TestProjectDeviceLink::downloadAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No keeps the folder") << int(QMessageBox::No);
    QTest::newRow("Yes replaces") << int(QMessageBox::Yes);
}

// The chosen folder already holds a file of the downloaded project: it is replaced
// only after the user's yes.
void TestProjectDeviceLink::downloadAsksBeforeReplacing()
{
    QFETCH(int, answer);
    StandInDevice device;
    QVERIFY(connectTcp(device));
    device.files[4] = projectEnvelope();
    const QString target = m_dir->filePath("fetched");
    // Three cases in one folder: a file that the download also holds, one it knows nothing of, and
    // the archive of an earlier download.
    write(target + "/main.kvo", "mine");
    write(target + "/notes.txt", "kept");
    write(target + "/project.zip", "an earlier download's");
    UserPrompt::setScriptedPath(target);
    UserPrompt::setScriptedAnswer(answer);
    UserPrompt::clearRecorded();
    m_core->deviceLink()->downloadProjectFromDevice();
    // The first prompt is the folder dialog, the second the question. The wait after it leaves
    // time for a third, which has to come after Yes and must not after No.
    QTRY_VERIFY_WITH_TIMEOUT(UserPrompt::recorded().size() >= 2, 10000);
    QTest::qWait(20);
    const UserPrompt::Record asked = UserPrompt::recorded().at(1);
    QCOMPARE(asked.title, QStringLiteral("Lumaflow"));
    // Only main.kvo is named. The older project.zip is not part of the question, though Yes
    // replaces it too.
    QCOMPARE(asked.text, QStringLiteral("%1 already holds files of the downloaded project:\n\nmain.kvo\n\nReplace them?")
                             .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(read(target + "/notes.txt"), QByteArray("kept"));
    // No leaves the folder just as it was: the archive is not written either.
    if (answer == QMessageBox::No) {
        QCOMPARE(UserPrompt::recorded().size(), 2);
        QCOMPARE(read(target + "/main.kvo"), QByteArray("mine"));
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), (QStringList{"main.kvo", "notes.txt", "project.zip"}));
        QCOMPARE(read(target + "/project.zip"), QByteArray("an earlier download's"));
        QVERIFY(m_output.last().contains(QStringLiteral("The downloaded project was not extracted")));
    } else {
        QCOMPARE(UserPrompt::recorded().last().text, QStringLiteral("Project Downloaded Succesfully"));
        QCOMPARE(read(target + "/main.kvo"), read(m_dir->filePath("press/main.kvo")));
        // The archive beside the files is the one just downloaded.
        QByteArray archive;
        QVERIFY(ProjectDeviceLink::archiveFromEnvelope(device.files[4], &archive));
        QCOMPARE(read(target + "/project.zip"), archive);
    }
}

// The transfer dialog's Cancel ends a download with one line; a part the device sends
// late is not asked about again.
void TestProjectDeviceLink::cancelledDownloadAsksNoMore()
{
    StandInDevice device;
    QVERIFY(connectTcp(device));
    const QByteArray envelope = projectEnvelope();
    device.files[4] = envelope;
    // The device serves two parts of 256 bytes and then falls silent.
    device.silentAfterServing = 512;
    QSignalSpy console(m_core->communicator()->tcpcomm(), &TcpCommunicator::consoleMessage);
    m_core->deviceLink()->downloadProjectFromDevice();
    // The requests are for offsets 0, 256 and 512; the third one stays open, which is the state
    // the cancel has to deal with.
    QTRY_COMPARE(device.framesWith(22).size(), 3);
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel")), Qt::LeftButton);
    // The cancel reaches the device as one frame with command 5.
    QTRY_COMPARE(device.framesWith(5).size(), 1);
    QStringList lines;
    for (const QList<QVariant> &args : qAsConst(console))
        lines << args.at(0).toString();
    QCOMPARE(lines.filter(QStringLiteral("failed")),
             QStringList{QStringLiteral("> Receiving the project files failed: it was cancelled after 512 of %1 bytes")
                             .arg(envelope.size())});
    // The part asked for before the cancel arrives late.
    const QByteArray late = envelope.mid(512, 256);
    // The part's checksum is the plain sum of its bytes. The cast makes a byte of 0xFF add 255
    // where char is signed; without it the byte would subtract 1.
    quint32 sum = 0;
    for (char c : late)
        sum += quint8(c);
    // The frame holds the file number 4 in one byte, then the offset, the total size and the
    // checksum as 32 bits each, then the data. It is a valid part, so it is dropped because of the
    // cancel and not because of its contents.
    device.sendFrame(22, QByteArray(1, char(4)) + StandInDevice::u32le(512) + StandInDevice::u32le(quint32(envelope.size()))
                             + StandInDevice::u32le(sum) + late);
    QTest::qWait(50);
    // Still three: a download that had gone on would now ask for offset 768.
    QCOMPARE(device.framesWith(22).size(), 3);
    QVERIFY(UserPrompt::recorded().isEmpty());
    // Cancelling ends the transfer, not the connection.
    QVERIFY(m_core->communicator()->isConnected());
}

// A project whose diagram uses a block pack: its files go to the device with the
// pack, come back from it, and open with the pack in place.
void TestProjectDeviceLink::blockPacksTravelWithTheProject()
{
    const QString fixtures = QStringLiteral(LF_TEST_DATA_DIR "/../fixtures/");
    write(m_dir->filePath("packs/packs.kvopro"), "KVO_FILES += main.kvo\n");
    // Its gates are of types this version knows: the project is sent.
    write(m_dir->filePath("packs/main.kvo"),
          read(fixtures + "structure.kvo").replace("<BlockType>200</BlockType>", "<BlockType>5</BlockType>"));
    // A pack of its two connectors alone: one any diagram can place.
    const QByteArray pack = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DiagramFile><ItemList>"
                            "<Item><ItemType>LibraryIOConnector</ItemType><LibConnectorType>0</LibConnectorType></Item>"
                            "<Item><ItemType>LibraryIOConnector</ItemType><LibConnectorType>1</LibConnectorType></Item>"
                            "</ItemList></DiagramFile>";
    write(m_dir->filePath("packs/lib/pump.skvo"), pack);
    LumaflwProjectCore core(m_dir->filePath("packs/packs.kvopro"));
    core.syncProjectData({m_dir->filePath("packs/main.kvo")}, {}, nullptr);
    // A CPU with a GSM modem (the diagram holds a call block) in place of the device
    // list the diagram brought.
    const int gsmCpu = 99;
    core.updateDeviceList({DeviceConfigReader::instance()->getDeviceNameByID(gsmCpu)}, {});
    // pump1 is the diagram's instance of the pack lib/pump.skvo. Without it in the tree the rest
    // of the test would prove nothing about packs.
    QVERIFY(core.projectTree()->containsFileName(QStringLiteral("pump1")));
    core.deviceLink()->setSecondLength(1);
    QStringList output;
    connect(&core, &LumaflwProjectCore::outputLine, this, [&output](const QString &line) { output.append(line); });

    StandInDevice device;
    InterCommunicator *link = core.communicator();
    link->setComInterface(ComTcp);
    link->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    link->tcpcomm()->connection()->port = device.port();
    link->tcpcomm()->setStopOnlineWaitMs(10);
    link->tcpcomm()->setResetWaitMs(10);
    device.files[0] = parameterRecord(gsmCpu, 18, 2, 0);
    link->connectToDevice();
    QTRY_VERIFY(core.projectTree()->loggedIn);

    // Send, Yes to the project files: the archive reaches the device.
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    QVERIFY(core.deviceLink()->sendProject());
    const auto errors = [&output] { return output.filter(QStringLiteral("#FF0000"), Qt::CaseInsensitive); };
    // An error line ends the wait as well, so a failed build is reported at once with its text and
    // not as a bare timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!device.framesWith(1).isEmpty() || !errors().isEmpty(), 10000);
    QVERIFY2(errors().isEmpty(), qPrintable(errors().join(QLatin1Char('\n'))));
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(device.received.value(4), &archive));

    // Downloaded into another folder.
    link->connectToDevice();
    QTRY_VERIFY(link->isConnected() && device.hasClient());
    UserPrompt::clearRecorded();
    device.files[4] = device.received.value(4);
    const QString target = m_dir->filePath("fetched");
    QDir().mkpath(target);
    UserPrompt::setScriptedPath(target);
    core.deviceLink()->downloadProjectFromDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!UserPrompt::recorded().isEmpty()
                                 && UserPrompt::recorded().last().text == QStringLiteral("Project Downloaded Succesfully"),
                             10000);
    // The pack comes back into its lib folder, so the archive keeps subfolders.
    QCOMPARE(read(target + "/lib/pump.skvo"), pack);
    // The instance is a name in the project tree, not a file, and must not turn up as one.
    QVERIFY(!QFile::exists(target + "/pump1"));

    // Opened from there: the pack's instance is in the tree again.
    LumaflwProjectCore fetched(target + "/packs.kvopro");
    // Only main.kvo is passed in; the pack has to be found from the diagram that uses it.
    fetched.syncProjectData({target + "/main.kvo"}, {}, nullptr);
    QVERIFY(fetched.projectTree()->containsFileName(QStringLiteral("pump1")));
    QVERIFY(fetched.projectTree()->getData(QStringLiteral("pump1")));
}

// Sets the link up itself, since connectTcp() serves a login value of 0 and waits for a login
// without a prompt.
void TestProjectDeviceLink::tcpLoginSendsTheMixedValue()
{
    StandInDevice device;
    InterCommunicator *link = m_core->communicator();
    link->setComInterface(ComTcp);
    link->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    link->tcpcomm()->connection()->port = device.port();
    link->tcpcomm()->setStopOnlineWaitMs(10);
    device.files[0] = parameterRecord(Cpu, 17, 30, 77);
    // Stands in for the user. It has to be in place before connecting, as the prompt opens once
    // the parameters have arrived.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_loginPwd"))->setText(QStringLiteral("1234"));
        return int(QDialog::Accepted);
    });
    link->connectToDevice();
    QTRY_VERIFY(!device.framesWith(20).isEmpty());
    const QList<StandInDevice::Frame> logins = device.framesWith(20);
    QCOMPARE(logins.size(), 1);
    // The payload begins with a 32-bit value computed from the typed password 1234 and the
    // device's login value 77.
    QCOMPARE(StandInDevice::getU32(logins.first().payload, 0), TcpLoginValue::compute(1234, 77));
    // The device accepts it.
    QTRY_VERIFY(m_core->projectTree()->loggedIn);
}

// The same send over the USB link, through a pseudo-terminal pair.
void TestProjectDeviceLink::sendOverUsb()
{
    SerialStandIn::useAnsweringTimings();
    SerialStandIn device;
    QVERIFY(device.start());
    device.files.insert(0, parameterRecord(Cpu, 18, 2, 0));
    InterCommunicator *link = m_core->communicator();
    link->setComInterface(ComSerial);
    link->connectToDevice(device.pcPort());
    QTRY_VERIFY_WITH_TIMEOUT(m_core->projectTree()->loggedIn, 10000);

    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    QVERIFY(m_core->deviceLink()->sendProject());
    // The reset command is the last step over USB, as command 1 is over TCP, so both files have
    // been uploaded by then.
    QTRY_VERIFY_WITH_TIMEOUT(device.commands.contains(QStringLiteral("AT+RESET=1")), 15000);
    QCOMPARE(device.uploaded.value(2), m_core->deviceImage());
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(device.uploaded.value(4), &archive));
    // The archive that was sent is still on disk after the send and must be the same, byte for
    // byte.
    QCOMPARE(archive, read(m_core->archiver()->archiveFilePath()));
    link->disconnectFromdevice();
}

// A device that pushes its parameter record in one frame is read at the first request
// and logs in.
void TestProjectDeviceLink::parametersInOneFrameLogIn()
{
    StandInDevice device;
    device.pushChunkSize = ProjectDeviceLink::ParameterRecordSize;
    QSignalSpy console(m_core->communicator()->tcpcomm(), &TcpCommunicator::consoleMessage);
    QVERIFY(connectTcp(device));
    // Command 4 asks for the parameters. A single request shows that the one large frame was
    // accepted and the read not repeated.
    QCOMPARE(device.framesWith(4).size(), 1);
    QStringList lines;
    for (const QList<QVariant> &args : qAsConst(console))
        lines << args.at(0).toString();
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("refused|failed"))), QStringList());
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// The device answers the parameter read of a new connection while the project is
// downloaded: the download goes on to its end and its dialog shows its own progress
// alone; the parameters are taken too.
void TestProjectDeviceLink::downloadBesideTheParameterRead()
{
    StandInDevice device;
    QVERIFY(connectTcp(device));
    const QByteArray envelope = projectEnvelope();
    device.files[4] = envelope;
    // Connected again; the device holds its parameters back.
    device.pushChunksBeforeHold = 0;
    InterCommunicator *link = m_core->communicator();
    link->connectToDevice();
    // The count includes the request of connectTcp(), so the second is that of the new connection.
    // It is now open and unanswered.
    QTRY_VERIFY(link->isConnected() && device.framesWith(4).size() == 2);
    // Reconnecting has ended the login, so a login later on can only come from the parameters held
    // back here.
    QVERIFY(!m_core->projectTree()->loggedIn);
    bool released = false;
    connect(&device, &StandInDevice::frameReceived, this, [&](quint8 command) {
        // The first part request of the download releases the parameters, once, so that the two
        // transfers overlap.
        if (command == 22 && !released) {
            released = true;
            device.releasePushes();
        }
    });
    const QString target = m_dir->filePath("fetched");
    QDir().mkpath(target);
    UserPrompt::setScriptedPath(target);
    UserPrompt::clearRecorded();
    QSignalSpy console(link->tcpcomm(), &TcpCommunicator::consoleMessage);
    m_core->deviceLink()->downloadProjectFromDevice();
    // A guarded pointer, because the dialog may be deleted while progress signals are still coming
    // in.
    QPointer<SendingProgressDialog> dialog = SendingProgressDialog::instance();
    QStringList shown;
    connect(link, &InterCommunicator::receiveProgress, this, [&] {
        if (dialog)
            shown << dialog->findChild<QLabel *>(QStringLiteral("label_state"))->text();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!UserPrompt::recorded().isEmpty()
                                 && UserPrompt::recorded().last().text == QStringLiteral("Project Downloaded Succesfully"),
                             10000);
    QCOMPARE(recordedTitles(), (QStringList{"QFileDialog", "Lumaflow"}));
    QCOMPARE(read(target + "/main.kvo"), read(m_dir->filePath("press/main.kvo")));
    QTRY_VERIFY(m_core->projectTree()->loggedIn);
    QVERIFY(released);
    QVERIFY(!shown.isEmpty());
    // The total in the text is that of the envelope in each state seen, so progress of the
    // parameter read did not get into the dialog.
    for (const QString &text : qAsConst(shown))
        QVERIFY2(text.endsWith(QStringLiteral(" of %1 bytes").arg(envelope.size())), qPrintable(text));
    QStringList lines;
    for (const QList<QVariant> &args : qAsConst(console))
        lines << args.at(0).toString();
    // The project files account for the one "Received" line; the parameter read beside them adds
    // none.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("refused|failed|Received"))),
             QStringList{QStringLiteral("> Received the project files: %1 bytes").arg(envelope.size())});
}

QTEST_MAIN(TestProjectDeviceLink)
#include "tst_project_devicelink.moc"
