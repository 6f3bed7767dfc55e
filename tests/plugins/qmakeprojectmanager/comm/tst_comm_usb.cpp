/*
 * Drives the real SerialCommunicator against a SerialStandIn, which plays the device at the other
 * end of the port and records what arrives in raw, commands, pieceSizes and uploaded. A test first
 * sets the device's behaviour and the timings, then starts a command or transfer, and lets the
 * event loop run until the spied signals or the device's records show the result. Outcomes are
 * checked on both sides: the signals and console lines the program sees, and the exact bytes the
 * device got. Time-outs that must not interfere are pushed beyond the test's length, while those
 * under test are made short or fired by hand. The communicator and the port list are singletons,
 * so both are reset after each test to keep state from leaking into the next.
 */
#include "comm/commandmask.h"
#include "comm/commwait.h"
#include "comm/myserialportinfo.h"
#include "comm/onlineparser.h"
#include "comm/serialcommunicator.h"
#include "comm/serialport.h"
#include "serialstandin.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

namespace {

// Longer than any wait of the test (milliseconds).
constexpr int NeverWithinTheTest = 600000;

// Byte i is (7 * i + 3) modulo 256, so the data starts 3, 10, 17 and wraps from 255 at index 36 to
// 6 at index 37. Neighbouring bytes always differ, which makes a lost or doubled byte show up when
// a transfer is compared. The sequence repeats after 256 bytes.
QByteArray pattern(int size)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + 3) & 0xFF);
    return b;
}

// Takes the first argument of each recorded emission, in order. For consoleMessage that is the
// text; the colour is the second argument and is read from the spy itself where it matters.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

QtMessageHandler g_previous = nullptr;
QStringList g_log;
// Message handler that keeps the text and passes nothing on to the previous handler, so log output
// is swallowed for as long as this is installed.
void capture(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_log << msg;
    Q_UNUSED(type)
    Q_UNUSED(ctx)
}

} // namespace

// Qt Test runs init and cleanup around each row of a data-driven test, not just once per function,
// so a row starts with a new device and a freshly opened port. Slots ending in _data fill the
// table for the slot of the same name.
class TestCommUsb : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. QSignalSpy can only record arguments whose types the
    // meta-type system knows, so the registration has to come before a spy is made.
    void initTestCase() { registerCommMetaTypes(); }
    void init();
    void cleanup();

    void commandTexts_data();
    void commandTexts();
    void replies_data();
    void replies();
    void replyWithoutLineEndTakenAfterTimer();
    void logoutAnswerIsDiscarded();

    void upload600();
    void uploadCompletedOnlyAtTheDevicesWord();
    void uploadEndsWithOneFailureLine_data();
    void uploadEndsWithOneFailureLine();
    void uploadOnAClosedPortFailsAtOnce();
    void uploadEmptyFile();
    void download300();
    void downloadPartInPieces();
    void downloadArchiveHeaderShrinksSize();
    void downloadZeroSizeSendsNoReset();
    void downloadEndsWithItsOwnLine_data();
    void downloadEndsWithItsOwnLine();
    void downloadStalledPartIsPoked();
    void downloadCutByTheLinkFails_data();
    void downloadCutByTheLinkFails();
    void silentDownloadEndsAfterItsPokes_data();
    void silentDownloadEndsAfterItsPokes();
    void pokeAnswersAreNotFileData_data();
    void pokeAnswersAreNotFileData();
    void uploadProgressLinesFollowTheWholePercent();
    void unansweredCommandEndsInOneLine_data();
    void unansweredCommandEndsInOneLine();
    void commandsWithoutAnswerLeaveTheOnlineView();
    void cutUploadIsWaitedOut_data();
    void cutUploadIsWaitedOut();
    void cancelEndsTheTransfer_data();
    void cancelEndsTheTransfer();
    void uploadOwnsItsBytes();

    void onlineView();
    void progressText_data();
    void progressText();

    void openFailure();
    void closeWithLoginSendsLogout();
    void unplugClosesPort();
    void delayedCloseEndsOnlyItsConnection();
    void portListSeam();
    void waitsKeepEventLoopAndIdle();
    void secretsAreMasked_data();
    void secretsAreMasked();
    void diagnosticsNeverShowSecrets();

private:
    // Owned by the test: created in init and deleted in cleanup. A test that deletes it earlier
    // must set it to null, or cleanup deletes it a second time.
    SerialStandIn *m_dev = nullptr;
    // Not owned: it points at the singleton fetched in init and is stale once cleanup has called
    // resetInstance.
    SerialCommunicator *m_sc = nullptr;
};

// The device must be running before the port is opened, because pcPort names the end the program
// connects to. The timings are chosen before openport since opening itself waits for openSettleMs.
void TestCommUsb::init()
{
    m_dev = new SerialStandIn;
    QVERIFY(m_dev->start());
    m_sc = SerialCommunicator::instance();
    SerialStandIn::useAnsweringTimings();
    QVERIFY(m_sc->openport(m_dev->pcPort()));
}

// The communicator is dropped before the device, so that deleting the device is not met as an
// unplugging by a live connection. The extra ports are static and would otherwise reach into the
// next test. m_dev may already be null here, which delete accepts.
void TestCommUsb::cleanup()
{
    SerialCommunicator::resetInstance();
    MySerialPortInfo::resetInstance();
    MySerialPortInfo::setExtraPorts({});
    delete m_dev;
    m_dev = nullptr;
}

// The state column is what getSerialState returns directly after sending: 4 for commands that wait
// for a reply, 3 for the file read and default rows, 0 where the link stays idle. Command 12
// appears twice because its argument decides the case: the text p is a logout and leaves 0, a
// number is a login and leaves 4. A row with empty wire expects nothing to be written.
void TestCommUsb::commandTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("state");
    QTest::newRow("version") << 0 << QVariant() << QVariant() << QByteArray("AT+VERSION=?\n\r") << 4;
    QTest::newRow("local ip") << 3 << QVariant() << QVariant() << QByteArray("AT+LOCALIP=?\n\r") << 4;
    QTest::newRow("gateway") << 4 << QVariant() << QVariant() << QByteArray("AT+GATEWAY=?\n\r") << 4;
    QTest::newRow("netmask") << 5 << QVariant() << QVariant() << QByteArray("AT+NETMASK=?\n\r") << 4;
    QTest::newRow("mac") << 6 << QVariant() << QVariant() << QByteArray("AT+MAC=?\n\r") << 4;
    QTest::newRow("product") << 7 << QVariant() << QVariant() << QByteArray("AT+PRODUCTNO=?\n\r") << 4;
    QTest::newRow("reset") << 8 << QVariant() << QVariant() << QByteArray("AT+RESET=1\n\r") << 0;
    QTest::newRow("file read") << 9 << QVariant("1,?") << QVariant() << QByteArray("AT+FILEREAD=1,?\n\r") << 3;
    QTest::newRow("file write") << 10 << QVariant(2) << QVariant() << QByteArray("AT+FILEWRITE=2\n\r") << 4;
    QTest::newRow("default") << 11 << QVariant() << QVariant() << QByteArray("AT+DEFAULT=1\n\r") << 3;
    QTest::newRow("logout") << 12 << QVariant("p") << QVariant() << QByteArray("AT+LOGIN=p\n\r") << 0;
    QTest::newRow("login") << 12 << QVariant(1234u) << QVariant() << QByteArray("AT+LOGIN=1234\n\r") << 4;
    QTest::newRow("online") << 13 << QVariant(500) << QVariant() << QByteArray("AT+ONLINE=500\n\r") << 0;
    QTest::newRow("fbd online") << 14 << QVariant(1000u) << QVariant(1u) << QByteArray("AT+FBDONLINE=1000,1\n\r") << 0;
    QTest::newRow("password") << 15 << QVariant(12u) << QVariant(34u) << QByteArray("AT+PASSWORD=12,34\n\r") << 4;
    QTest::newRow("no text") << 1 << QVariant() << QVariant() << QByteArray() << 0;
}

void TestCommUsb::commandTexts()
{
    QFETCH(int, command);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QByteArray, wire);
    QFETCH(int, state);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    // The state is compared without waiting, so sendCommand has to set it before it returns, not
    // when the bytes have gone out.
    m_sc->sendCommand(PlcSerialCommand(command), first, second);
    QCOMPARE(m_sc->getSerialState(), state);
    if (wire.isEmpty()) {
        // The absence of a write cannot be waited for, so the test gives a wrong one 50 ms to
        // arrive before it looks.
        QTest::qWait(50);
        QCOMPARE(m_dev->raw, QByteArray());
    } else {
        // The whole record is compared, not its end: this also shows that opening the port in init
        // wrote nothing to the device.
        QTRY_COMPARE(m_dev->raw, wire);
    }
    // Command 8 is the reset, which also announces the reboot to the user in red.
    if (command == 8)
        QCOMPARE(console.at(0), (QList<QVariant>{QStringLiteral("> The device will reboot. Please wait for a while."), QStringLiteral("#FF0000")}));
}

// A splitAt above zero cuts the reply in two. At 12 the device first sends PRODUCTNO=12 and then
// 34 with the line end, so a parser that took the first piece would report 12 instead of 1234. At
// 9 the version arrives as VERSION=1 and then the rest. The product number is expected as a number
// without its line end, the text replies with it.
void TestCommUsb::replies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<QVariant>("expected"); // invalid: nothing emitted
    QTest::newRow("product number") << 7 << QByteArray("PRODUCTNO=1234\n\r") << -1 << QVariant(1234);
    QTest::newRow("product number in two pieces") << 7 << QByteArray("PRODUCTNO=1234\n\r") << 12 << QVariant(1234);
    QTest::newRow("product not a number") << 7 << QByteArray("PRODUCTNO=x\n\r") << -1 << QVariant();
    QTest::newRow("version keeps the line end") << 0 << QByteArray("VERSION=17.30\n\r") << -1 << QVariant(QStringLiteral("17.30\n\r"));
    QTest::newRow("version in two pieces") << 0 << QByteArray("VERSION=17.30\n\r") << 9 << QVariant(QStringLiteral("17.30\n\r"));
    QTest::newRow("login") << 12 << QByteArray("LOGIN=OK\n\r") << -1 << QVariant(QStringLiteral("OK\n\r"));
    QTest::newRow("other prefix") << 6 << QByteArray("VERSION=1\n\r") << -1 << QVariant();
}

void TestCommUsb::replies()
{
    QFETCH(int, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, splitAt);
    QFETCH(QVariant, expected);
    QSignalSpy msg(m_sc, &SerialCommunicator::messageReceived);
    // The argument matters for the login row: a number makes command 12 a login whose answer is
    // reported, whereas the text p would make it a logout whose answer is dropped.
    m_sc->sendCommand(PlcSerialCommand(command), QVariant(5u));
    // The reply is written only after the device has read the command, so it cannot arrive before
    // the communicator is waiting for it.
    QTRY_VERIFY(!m_dev->commands.isEmpty());
    if (splitAt > 0)
        m_dev->writeInPieces(reply, splitAt, 60);
    else
        m_dev->write(reply);
    // For a reply that does not parse or carries another command's prefix, two things must hold
    // after the wait: nothing was emitted, and the link is idle again rather than stuck on the
    // unusable answer.
    if (!expected.isValid()) {
        QTest::qWait(250);
        QCOMPARE(msg.count(), 0);
        QCOMPARE(m_sc->getSerialState(), 0);
        return;
    }
    QTRY_COMPARE(msg.count(), 1);
    QCOMPARE(msg.at(0).at(0).value<PlcSerialCommand>(), PlcSerialCommand(command));
    QCOMPARE(msg.at(0).at(1), expected);
    QCOMPARE(m_sc->getSerialState(), 0);
}

// A reply that lacks its line end is held back until the reply time has run out and is then
// delivered as it stands. With 500 ms set, the check after 30 ms falls well before that moment,
// and the second one waits for it.
void TestCommUsb::replyWithoutLineEndTakenAfterTimer()
{
    SerialCommunicator::Timings t = m_sc->timings();
    t.replyMs = 500;
    m_sc->setTimings(t);
    QSignalSpy msg(m_sc, &SerialCommunicator::messageReceived);
    m_sc->sendCommand(SerialMac);
    QTRY_VERIFY(!m_dev->commands.isEmpty());
    m_dev->write("MAC=00:11");
    QTest::qWait(30);
    QCOMPARE(msg.count(), 0);
    QTRY_COMPARE(msg.count(), 1);
    QCOMPARE(msg.at(0).at(1).toString(), QStringLiteral("00:11"));
}

// The text p makes this a logout, after which the state is already idle. A LOGIN=OK that arrives
// then belongs to no waiting command and must not be reported as a login.
void TestCommUsb::logoutAnswerIsDiscarded()
{
    QSignalSpy msg(m_sc, &SerialCommunicator::messageReceived);
    m_sc->sendCommand(SerialLogin, QStringLiteral("p"));
    QTRY_VERIFY(!m_dev->commands.isEmpty());
    m_dev->write("LOGIN=OK\n\r");
    QTest::qWait(150);
    QCOMPARE(msg.count(), 0);
}

// Follows a whole upload: 600 bytes go out as pieces of 256, 256 and 88. The device's first plus
// answers the command and asks for piece one; a later plus confirms the piece before it, and the
// final dot confirms the last one.
void TestCommUsb::upload600()
{
    const QByteArray file = pattern(600);
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy finished(m_sc, &SerialCommunicator::finished);
    QSignalSpy progress(m_sc, &SerialCommunicator::sendProgress);
    QSignalSpy advance(m_sc, &SerialCommunicator::advance);
    QSignalSpy info(m_sc, &SerialCommunicator::progressInfo);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<u8_t>(), u8_t(2));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_dev->commands.first(), QStringLiteral("AT+FILEWRITE=2,600"));
    QVERIFY(m_dev->raw.startsWith("AT+FILEWRITE=2,600\n\r"));
    // The device's view of the split: two full pieces and the remainder, 600 - 2 * 256 = 88.
    QCOMPARE(m_dev->pieceSizes, (QList<int>{256, 256, 88}));
    QCOMPARE(m_dev->uploaded.value(2), file);
    // Progress is what the device confirmed: each "+" confirms the piece before it.
    QList<u32_t> offsets;
    for (const auto &p : progress) {
        QCOMPARE(p.at(2).value<u32_t>(), u32_t(600));
        offsets << p.at(1).value<u32_t>();
    }
    // Three confirmations for three pieces. The offsets are running totals, so 256 + 256 + 88 ends
    // exactly at the file size.
    QCOMPARE(offsets, (QList<u32_t>{256, 512, 600}));
    QList<int> percents;
    for (const auto &a : advance)
        percents << a.at(0).toInt();
    // The percentages are rounded down: 256 of 600 is 42.6 and gives 42, 512 of 600 is 85.3 and
    // gives 85. The leading 0 is emitted at the start, before anything is confirmed.
    QCOMPARE(percents, (QList<int>{0, 42, 85, 100}));
    QCOMPARE(info.last().at(0).toString(), QStringLiteral("<b><FONT COLOR=#0B610B>% 100</FONT></b>"));
    // Compares the complete list, so an extra, missing or reordered line fails as well. The last
    // piece has its own wording, so there is no third line saying bytes were sent.
    QCOMPARE(texts(console), (QStringList{QStringLiteral("> Started Loading File...: 2"),
                                          QStringLiteral("> 256 of 600 bytes of the file sent"),
                                          QStringLiteral("> 512 of 600 bytes of the file sent"),
                                          QStringLiteral("> 600 of 600 bytes transfer completed"),
                                          QStringLiteral("> Completed \u2713"),
                                          QStringLiteral("> File transfer is succesful.")}));
    QCOMPARE(m_sc->getSerialState(), 0);
}

// The last piece out is not the end: only the device's "." completes the file.
void TestCommUsb::uploadCompletedOnlyAtTheDevicesWord()
{
    SerialCommunicator::Timings t = m_sc->timings();
    // The device will stay silent on purpose, so the silence time must not end the upload while
    // the test looks at the state in between.
    t.uploadSilenceMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    m_dev->silentAfterPiece = 3;
    const QByteArray file = pattern(600);
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    QSignalSpy progress(m_sc, &SerialCommunicator::sendProgress);
    QSignalSpy advance(m_sc, &SerialCommunicator::advance);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_COMPARE(m_dev->uploaded.value(2), file);
    // Step 3 means that there is nothing left to write and the device's dot is awaited. All 600
    // bytes are with the device here, yet progress stays at 512 and 85 percent because the last
    // piece is unconfirmed.
    QCOMPARE(m_sc->uploadStep(), 3);
    QCOMPARE(done.count(), 0);
    QCOMPARE(progress.last().at(1).value<u32_t>(), u32_t(512));
    QCOMPARE(advance.last().at(0).toInt(), 85);
    QVERIFY(!texts(console).contains(QStringLiteral("> 600 of 600 bytes transfer completed")));
    m_dev->write(".");
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(progress.last().at(1).value<u32_t>(), u32_t(600));
    QCOMPARE(advance.last().at(0).toInt(), 100);
    QVERIFY(texts(console).contains(QStringLiteral("> 600 of 600 bytes transfer completed")));
}

// The byte count in the line is what was confirmed, which is one piece behind what the device
// took: after 2 pieces it is 256, after 3 it is 512. With 0 or 1 pieces it is 0, and this also
// holds when a single piece is the whole file.
void TestCommUsb::uploadEndsWithOneFailureLine_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("end");  // "refused", "silent", "unplugged", "closed here"
    QTest::addColumn<int>("pieces");   // pieces the device takes before it ends the upload
    QTest::addColumn<QString>("line");
    QTest::newRow("refused after the first piece") << 600 << "refused" << 1
                                                   << "Sending the project binary failed: the device refused it after 0 of 600 bytes";
    QTest::newRow("refused after the second piece") << 600 << "refused" << 2
                                                    << "Sending the project binary failed: the device refused it after 256 of 600 bytes";
    QTest::newRow("refused the last piece") << 600 << "refused" << 3
                                            << "Sending the project binary failed: the device refused it after 512 of 600 bytes";
    QTest::newRow("silent from the start") << 600 << "silent" << 0
                                           << "Sending the project binary failed: the device did not answer after 0 of 600 bytes";
    QTest::newRow("silent after the second piece") << 600 << "silent" << 2
                                                   << "Sending the project binary failed: the device did not answer after 256 of 600 bytes";
    QTest::newRow("silent after the last piece") << 600 << "silent" << 3
                                                 << "Sending the project binary failed: the device did not answer after 512 of 600 bytes";
    QTest::newRow("one piece, silent from the start") << 100 << "silent" << 0
                                                      << "Sending the project binary failed: the device did not answer after 0 of 100 bytes";
    QTest::newRow("one piece, silent after it") << 100 << "silent" << 1
                                                << "Sending the project binary failed: the device did not answer after 0 of 100 bytes";
    QTest::newRow("256 bytes, silent after them") << 256 << "silent" << 1
                                                  << "Sending the project binary failed: the device did not answer after 0 of 256 bytes";
    QTest::newRow("unplugged after the second piece") << 600 << "unplugged" << 2
                                                      << "Sending the project binary failed: the device disconnected after 256 of 600 bytes";
    QTest::newRow("one piece, unplugged after it") << 100 << "unplugged" << 1
                                                   << "Sending the project binary failed: the device disconnected after 0 of 100 bytes";
    QTest::newRow("port closed here after the second piece") << 600 << "closed here" << 2
                                                             << "Sending the project binary failed: the connection was closed after 256 of 600 bytes";
}

// Every end but the device's "." is a failure: one red line naming what the device
// confirmed, one transferFailed, no completion, and the link free for the next command.
void TestCommUsb::uploadEndsWithOneFailureLine()
{
    QFETCH(int, size);
    QFETCH(QString, end);
    QFETCH(int, pieces);
    QFETCH(QString, line);
    // The silence is driven by the test; no answer can be taken for it however late it comes.
    SerialCommunicator::Timings t = m_sc->timings();
    t.uploadSilenceMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    // Exactly one switch is set per row. The rows closed here use the silent device too, so that
    // the upload stands still at a known piece when the port is closed.
    if (end == QLatin1String("refused"))
        m_dev->minusAtPiece = pieces;
    else if (end == QLatin1String("unplugged"))
        m_dev->unplugAfterPiece = pieces;
    else
        m_dev->silentAfterPiece = pieces;
    const QByteArray file = pattern(size);
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy finished(m_sc, &SerialCommunicator::finished);
    QSignalSpy advance(m_sc, &SerialCommunicator::advance);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(size));
    // With pieces at 0 the count would match before the device had even read the command. The -1
    // prevents this: the sum is -1 until the command has arrived and 0 afterwards, so the wait
    // really covers it.
    QTRY_COMPARE(m_dev->pieceSizes.size() + (m_dev->commands.isEmpty() ? -1 : 0), pieces);
    if (end == QLatin1String("silent")) {
        // The device says nothing more; the silence time runs out.
        QTRY_VERIFY(m_sc->commandTimer()->isActive());
        // Confirms that the running timer is the silence timer set above. It is then fired by
        // calling onTimeout directly, which spares the test its 600 seconds.
        QCOMPARE(m_sc->commandTimer()->interval(), NeverWithinTheTest);
        QCOMPARE(failed.count(), 0);
        m_sc->onTimeout();
    } else if (end == QLatin1String("closed here")) {
        QTRY_VERIFY(m_sc->commandTimer()->isActive());
        // The upload is waiting for an answer at this point, so the close meets a transfer in
        // progress and has to report it as failed.
        m_sc->closeport();
    }
    // A refusal or an unplugging arrives through the event loop, so the failure is waited for.
    // From then on the counts must stay at one.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<u8_t>(), u8_t(2));
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(done.count(), 0);
    QCOMPARE(m_sc->getSerialState(), 0);
    QCOMPARE(m_sc->uploadStep(), 0);
    // A timer left running would fire into whatever command is sent next and end that one for a
    // time-out that was not its own.
    QVERIFY(!m_sc->commandTimer()->isActive());
    QVERIFY(advance.last().at(0).toInt() < 100);
    const QStringList lines = texts(console);
    // Filtering for the word failed and comparing with a list of one proves both the wording and
    // that the failure is said once. The line's index then finds its colour.
    QCOMPARE(lines.filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + line});
    QCOMPARE(console.at(lines.indexOf(QStringLiteral("> ") + line)).at(1).toString(), QStringLiteral("#FF0000"));
    QVERIFY(!lines.contains(QStringLiteral("> Completed \u2713")));
    QVERIFY(lines.filter(QStringLiteral("transfer completed")).isEmpty());
    // Nothing more is said or written for this upload.
    const QByteArray written = m_dev->raw;
    // Gives a late second failure or a stray write time to happen before the unchanged counts are
    // checked.
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(m_dev->raw, written);
    // These rows alone still have an open port and a device that ended the upload by its own
    // answer, so a command can follow directly.
    if (end == QLatin1String("refused")) {
        // The link takes the next command.
        m_dev->replies.insert(QStringLiteral("MAC"), "MAC=00:11\n\r");
        QSignalSpy reply(m_sc, &SerialCommunicator::messageReceived);
        m_sc->sendCommand(SerialMac);
        QTRY_COMPARE(reply.count(), 1);
    }
}

// An upload over a port that is not open fails at once, and the link is not left busy.
void TestCommUsb::uploadOnAClosedPortFailsAtOnce()
{
    // Closed before the spies are made, so that they record only what sendFile causes.
    m_sc->closeport();
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy finished(m_sc, &SerialCommunicator::finished);
    const QByteArray file = pattern(100);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 100);
    // Checked without waiting: the failure is emitted inside sendFile, before it returns. A caller
    // must be ready for transferFailed during the call.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(),
             QStringLiteral("Sending the project binary failed: the device is not connected; none of its 100 bytes were sent"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_sc->getSerialState(), 0);
}

void TestCommUsb::uploadEmptyFile()
{
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    QSignalSpy advance(m_sc, &SerialCommunicator::advance);
    // Gives sendFile a valid address to receive although its size is 0 and there is nothing to
    // read there.
    const u8_t nothing = 0;
    m_sc->sendFile(2, &nothing, 0);
    QTRY_VERIFY(!m_dev->commands.isEmpty());
    QCOMPARE(m_dev->commands.first(), QStringLiteral("AT+FILEWRITE=2,0"));
    QTRY_COMPARE(m_sc->uploadStep(), 3); // the "+" came; nothing left to write
    m_dev->write(".");
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(advance.first().at(0).toInt(), 0);
    // With a size of 0 no percentage can be computed from the bytes, yet the display must still go
    // from 0 to 100. The dot is written by hand because there is no piece the device could answer.
    QCOMPARE(advance.last().at(0).toInt(), 100);
}

void TestCommUsb::download300()
{
    // A device that answers every request is never poked, however slowly the machine runs.
    SerialCommunicator::Timings t = m_sc->timings();
    t.commandMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    const QByteArray file = pattern(300);
    m_dev->files.insert(1, file);
    QByteArray got;
    u32_t size = 0;
    // The bytes are copied while the signal is being handled, so the test does not depend on how
    // long the sender keeps the array behind the pointer. The size is set last, since it is what
    // the wait below looks at.
    connect(m_sc, &SerialCommunicator::onFileRecv, this, [&](u8_t, QByteArray *b, u32_t n) {
        got = *b;
        size = n;
    });
    QSignalSpy progress(m_sc, &SerialCommunicator::receiveProgress);
    m_sc->getFile(1);
    QTRY_COMPARE(size, u32_t(300));
    QCOMPARE(got, file);
    // The protocol in three requests: the question mark asks for the size, then each part is asked
    // for by file, offset and length. The second part starts at 256 and asks for the remaining 300
    // - 256 = 44 bytes, not for a full 256.
    QCOMPARE(m_dev->commands, (QStringList{"AT+FILEREAD=1,?", "AT+FILEREAD=1,0,256", "AT+FILEREAD=1,256,44"}));
    QCOMPARE(progress.last().at(0).value<u32_t>(), u32_t(300));
    QCOMPARE(m_sc->getSerialState(), 0);
    // The sub-state is 1 while the size is awaited, 2 while a part is awaited, and 3 once the file
    // is complete.
    QCOMPARE(m_sc->readSubState(), 3);
}

// The device's answers are cut after 7 bytes and continued 30 ms later. A part therefore has to be
// collected over several reads until its full length is there; a single read does not mean a whole
// part.
void TestCommUsb::downloadPartInPieces()
{
    const QByteArray file = pattern(200);
    m_dev->files.insert(0, file);
    m_dev->replySplitAt = 7;
    m_dev->replySplitDelayMs = 30;
    QByteArray got;
    connect(m_sc, &SerialCommunicator::onFileRecv, this, [&](u8_t, QByteArray *b, u32_t n) { got = b->left(int(n)); });
    m_sc->getFile(0);
    QTRY_COMPARE(got, file);
}

void TestCommUsb::downloadArchiveHeaderShrinksSize()
{
    // The header announces 100 archive bytes (120 with the header) but the
    // device reports 600: the download stops at 120 bytes. The device answers every
    // request, so the poke of a stalled part must never come, however late an answer.
    SerialCommunicator::Timings t = m_sc->timings();
    t.commandMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    QByteArray file = pattern(600);
    // The header's first four bytes are a length with the lowest byte first: 100, 0, 0, 0 reads as
    // 100. The header itself takes 20 bytes, which gives the 120 expected below.
    file[0] = 100;
    file[1] = file[2] = file[3] = 0;
    m_dev->files.insert(4, file);
    QByteArray got;
    u32_t size = 0;
    connect(m_sc, &SerialCommunicator::onFileRecv, this, [&](u8_t, QByteArray *b, u32_t n) {
        got = *b;
        size = n;
    });
    m_sc->getFile(4);
    QTRY_COMPARE(size, u32_t(120));
    QCOMPARE(got, file.left(120));
    QTest::qWait(50);
    // The first part already brought 256 bytes, more than the 120 that are wanted. Subtracting
    // would leave -136, so the end must be recognised before another request is formed. The two
    // commands are the size request and that one part.
    QCOMPARE(m_dev->commands.size(), 2); // no part of negative size was asked for
}

// A size of 0 completes the download at once: the file is handed on with 0 bytes, no part is
// requested, and the device's settings are left alone because no AT+DEFAULT is sent.
void TestCommUsb::downloadZeroSizeSendsNoReset()
{
    m_dev->reportZeroSize = true;
    QSignalSpy recv(m_sc, &SerialCommunicator::onFileRecv);
    m_sc->getFile(0);
    QTRY_COMPARE(recv.count(), 1);
    QCOMPARE(recv.at(0).at(2).value<u32_t>(), u32_t(0));
    QTest::qWait(50);
    QCOMPARE(m_dev->commands, QStringList{"AT+FILEREAD=0,?"});
    QVERIFY(!m_dev->raw.contains("DEFAULT"));
    QCOMPARE(m_sc->getSerialState(), 0);
}

// Which line appears depends on the file number: 1 is named the device log, 4 the project files,
// and 0 is received without a line. The count in the line is what was kept, so the archive of 600
// bytes reports 120 after its header has shortened it.
void TestCommUsb::downloadEndsWithItsOwnLine_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("device log, two parts")
        << 1 << pattern(300) << QStringList{"> Received the device log: 300 bytes"};
    QByteArray archive = pattern(600);
    archive[0] = 100; // its header: 100 archive bytes after 20 of header
    archive[1] = archive[2] = archive[3] = 0;
    QTest::newRow("project files, ended by their header")
        << 4 << archive << QStringList{"> Received the project files: 120 bytes"};
    QTest::newRow("empty file") << 1 << QByteArray() << QStringList{"> Received the device log: 0 bytes"};
    // Read as every link comes up, beside whatever runs: no line.
    QTest::newRow("device parameters") << 0 << pattern(324) << QStringList();
}

// A download that brings its whole file ends with one line, as over TCP; none of its
// pieces has a line of its own.
void TestCommUsb::downloadEndsWithItsOwnLine()
{
    QFETCH(int, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    SerialCommunicator::Timings t = m_sc->timings();
    t.commandMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    m_dev->files.insert(file, bytes);
    QSignalSpy received(m_sc, &SerialCommunicator::onFileRecv);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->getFile(u8_t(file));
    // The console is compared only after the file was handed on, so the closing line must be out
    // by then. For the silent file the empty list also proves that no per-part line was printed.
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(texts(console), lines);
}

// When a requested part does not come within commandMs, the communicator writes a request for one
// byte of file 4 to get the device going again. Two of them must appear, which shows that the poke
// repeats and is not a single attempt.
void TestCommUsb::downloadStalledPartIsPoked()
{
    SerialCommunicator::Timings t = m_sc->timings();
    t.commandMs = 100;
    m_sc->setTimings(t);
    m_dev->files.insert(1, pattern(300));
    m_dev->answerParts = false;
    m_sc->getFile(1);
    QTRY_VERIFY(m_dev->commands.count(QStringLiteral("AT+FILEREAD=4,0,1")) >= 2);
    // The size and the first part are requested before any poke, and the poke does not take the
    // place of either.
    QCOMPARE(m_dev->commands.mid(0, 2), (QStringList{"AT+FILEREAD=1,?", "AT+FILEREAD=1,0,256"}));
}

void TestCommUsb::downloadCutByTheLinkFails_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<bool>("sizeKnown");
    QTest::newRow("unplugged before the size") << true << false;
    QTest::newRow("unplugged in a part") << true << true;
    QTest::newRow("closed here in a part") << false << true;
}

// A download the link's end cuts off is one failure line; no file is handed on.
void TestCommUsb::downloadCutByTheLinkFails()
{
    // The two switches choose where the download stands when the link ends. Without a size answer
    // it is still in sub-state 1 and no total is known, so the line says before its first bytes;
    // with it the line can say 0 of 300.
    QFETCH(bool, unplugged);
    QFETCH(bool, sizeKnown);
    SerialCommunicator::Timings t = m_sc->timings();
    t.commandMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    m_dev->files.insert(4, pattern(300));
    m_dev->answerParts = false;
    m_dev->answerSize = sizeKnown;
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy received(m_sc, &SerialCommunicator::onFileRecv);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->getFile(4);
    // Waits until the device has the request the row is about, so the link is cut at that point of
    // the exchange and not somewhere before it.
    QTRY_VERIFY(m_dev->commands.contains(sizeKnown ? QStringLiteral("AT+FILEREAD=4,0,256") : QStringLiteral("AT+FILEREAD=4,?")));
    QCOMPARE(m_sc->readSubState(), sizeKnown ? 2 : 1);
    if (unplugged)
        m_dev->unplug();
    else
        m_sc->closeport();
    QTRY_COMPARE(failed.count(), 1);
    const QString line = QStringLiteral("Receiving the project files failed: %1 %2")
                             .arg(unplugged ? QStringLiteral("the device disconnected")
                                            : QStringLiteral("the connection was closed"),
                                  sizeKnown ? QStringLiteral("after 0 of 300 bytes") : QStringLiteral("before its first bytes"));
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QCOMPARE(texts(console).filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + line});
    QCOMPARE(received.count(), 0);
    QCOMPARE(m_sc->getSerialState(), 0);
}

void TestCommUsb::silentDownloadEndsAfterItsPokes_data()
{
    QTest::addColumn<bool>("sizeKnown");
    QTest::addColumn<QString>("line");
    QTest::newRow("silent after the size")
        << true << "Receiving the device log failed: the device did not answer after 0 of 300 bytes";
    QTest::newRow("silent from the start")
        << false << "Receiving the device log failed: the device did not answer before its first bytes";
}

// A download from a device that stops answering ends after the pokes the rule allows,
// in one line; the port is free again and the next download arrives whole.
void TestCommUsb::silentDownloadEndsAfterItsPokes()
{
    QFETCH(bool, sizeKnown);
    QFETCH(QString, line);
    SerialCommunicator::Timings t = m_sc->timings();
    // Short enough that three unanswered pokes pass quickly; with a limit of 3 the download gives
    // up after roughly a handful of these periods.
    t.commandMs = 20;
    t.downloadPokeLimit = 3;
    m_sc->setTimings(t);
    m_dev->files.insert(1, pattern(300));
    m_dev->answerParts = false;
    m_dev->answerSize = sizeKnown;
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy received(m_sc, &SerialCommunicator::onFileRecv);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->getFile(1);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QCOMPARE(texts(console).filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + line});
    QCOMPARE(m_sc->getSerialState(), int(SerialIdle));
    QVERIFY(!m_sc->transferRunning());
    QCOMPARE(received.count(), 0);

    // The short time has done its work. From here the device answers, and a slow machine must not
    // cause a poke that would disturb the count below.
    t.commandMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    m_dev->answerParts = true;
    m_dev->answerSize = true;
    m_sc->getFile(1);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(failed.count(), 1);
    // The device has read everything written before the file it served: the pokes the
    // rule allows, and none after the failure.
    const int next = m_dev->commands.indexOf(QStringLiteral("AT+FILEREAD=1,?"), 1);
    QVERIFY(next > 0);
    // Pokes are for stalled parts: with the size known, exactly the 3 allowed were sent. While the
    // size itself is still missing none is sent, and the download ends without them.
    QCOMPARE(m_dev->commands.mid(0, next).count(QStringLiteral("AT+FILEREAD=4,0,1")), sizeKnown ? 3 : 0);
}

void TestCommUsb::pokeAnswersAreNotFileData_data()
{
    QTest::addColumn<int>("cutTo");   // the first part loses all but these bytes; -1: no part ever comes
    QTest::addColumn<int>("size");
    QTest::newRow("pokes answered, no part ever") << -1 << 300;
    QTest::newRow("first part cut to nothing") << 0 << 600;
    QTest::newRow("first part cut to 100 bytes") << 100 << 600;
    QTest::newRow("last part cut to 1 byte") << 1 << 300;
    QTest::newRow("last part cut to 40 bytes") << 40 << 300;
}

// A stalled part is poked; the one byte the device answers a poke with is not file
// data, and only pokes that bring no part count towards the end.
void TestCommUsb::pokeAnswersAreNotFileData()
{
    QFETCH(int, cutTo);
    QFETCH(int, size);
    SerialCommunicator::Timings t = m_sc->timings();
    t.commandMs = 300;
    // A part cut on the line is asked for again; how often it is poked before depends
    // on the machine, not the outcome.
    t.downloadPokeLimit = cutTo < 0 ? 3 : 1000;
    m_sc->setTimings(t);
    QByteArray file(size, 0);
    // The file holds letters only, so the # that answers a poke cannot be mistaken for file data.
    // If such a byte slipped in, the comparison with the original would fail on it.
    for (int i = 0; i < size; ++i)
        file[i] = char('a' + i % 26);
    m_dev->files.insert(1, file);
    m_dev->files.insert(4, QByteArray("#"));  // what a poke reads: byte 0 of file 4
    // File 1 gets no parts while file 4 is still served, so the pokes are answered and the part
    // never comes. The download must still end after 3 of them: an answered poke is not progress.
    if (cutTo < 0) {
        m_dev->partsNotServed.insert(1);
    } else if (size > 256) {
        m_dev->cutNextPartTo = cutTo;
    } else {
        // The part asked for after the first one.
        connect(m_dev, &SerialStandIn::commandReceived, this, [this, cutTo](const QString &line) {
            if (line == QLatin1String("AT+FILEREAD=1,0,256"))
                m_dev->cutNextPartTo = cutTo;
        });
    }
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy received(m_sc, &SerialCommunicator::onFileRecv);
    QByteArray got;
    connect(m_sc, &SerialCommunicator::onFileRecv, this, [&got](u8_t, QByteArray *bytes, u32_t) { got = *bytes; });
    m_sc->getFile(1);
    if (cutTo < 0) {
        // Stalls of 300 ms add up, and a slow machine may need many of them, so the default wait
        // is replaced by a minute.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(failed.at(0).at(1).toString(),
                 QStringLiteral("Receiving the device log failed: the device did not answer after 0 of 300 bytes"));
        QCOMPARE(received.count(), 0);
        QCOMPARE(m_sc->getSerialState(), int(SerialIdle));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 60000);
    // Whatever was lost on the line was requested again: the result has to be identical to the
    // source, with no gap and no poke byte in it.
    QCOMPARE(got, file);
    QCOMPARE(received.at(0).at(2).value<u32_t>(), u32_t(size));
    QVERIFY(m_dev->commands.contains(QStringLiteral("AT+FILEREAD=4,0,1")));
    QCOMPARE(failed.count(), 0);
}

// A megabyte is a hundred Output lines over USB as over TCP, not one per piece.
void TestCommUsb::uploadProgressLinesFollowTheWholePercent()
{
    // 102417 bytes make 400 full pieces and one of 17. One piece is just under a quarter of a
    // percent, so several confirmations share the same whole percent.
    const QByteArray file = pattern(256 * 400 + 17);
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    QSignalSpy progress(m_sc, &SerialCommunicator::sendProgress);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(file.size()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
    QCOMPARE(m_dev->uploaded.value(2), file);
    QCOMPARE(progress.count(), 401); // every confirmation still moves the dialog
    const QStringList lines = texts(console).filter(QStringLiteral(" bytes of the file sent"));
    // A line is printed when the whole percent changes. Pieces 1 to 4 reach 1024 of 102417 bytes
    // and are still at 0 percent; the fifth reaches 1. The values 0 to 99 allow at most 100 lines,
    // and the last confirmation has the completion line instead.
    QVERIFY2(lines.size() <= 100 && lines.size() >= 90, qPrintable(QString::number(lines.size())));
    QCOMPARE(lines.first(), QStringLiteral("> 256 of %1 bytes of the file sent").arg(file.size()));
    QCOMPARE(texts(console).filter(QStringLiteral("transfer completed")),
             QStringList{QStringLiteral("> %1 of %1 bytes transfer completed").arg(file.size())});
}

void TestCommUsb::unansweredCommandEndsInOneLine_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("end");   // "silent" or "unplugged"
    QTest::addColumn<QString>("line");
    QTest::newRow("login, silent") << int(SerialLogin) << "silent" << "The login failed: the device did not answer";
    QTest::newRow("password, silent") << int(SerialPassword) << "silent"
                                      << "The password change failed: the device did not answer";
    QTest::newRow("device information, silent") << int(SerialVersion) << "silent"
                                                << "The device information request failed: the device did not answer";
    QTest::newRow("login, unplugged") << int(SerialLogin) << "unplugged"
                                      << "The login failed: the device disconnected";
}

// A command whose answer never comes ends after the command time in one line, and the
// port is free again: it does not hold every later transfer off.
void TestCommUsb::unansweredCommandEndsInOneLine()
{
    QFETCH(int, command);
    QFETCH(QString, end);
    QFETCH(QString, line);
    SerialCommunicator::Timings t = m_sc->timings();
    // In the silent rows the reply time is what is being tested. For an unplugged device it is put
    // out of reach, so the failure can only come from the lost connection.
    t.replyMs = end == QLatin1String("silent") ? 100 : NeverWithinTheTest;
    m_sc->setTimings(t);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    QSignalSpy answers(m_sc, &SerialCommunicator::messageReceived);
    m_sc->sendCommand(PlcSerialCommand(command), 1234u, 5678u);
    // The hold is in place as soon as sendCommand returns, so another part of the program that
    // asks before the answer comes sees the port as taken.
    QCOMPARE(m_sc->hold().kind, LinkHold::Reply);
    QTRY_VERIFY(!m_dev->commands.isEmpty());
    if (end == QLatin1String("unplugged"))
        m_dev->unplug();
    // Waits until the filtered list equals exactly one line; both no line and a second one fail
    // the comparison.
    QTRY_COMPARE(texts(console).filter(QStringLiteral(" failed: ")), QStringList{QStringLiteral("> ") + line});
    QCOMPARE(answers.count(), 0);
    // This is what lets later transfers start: once the failure is said, the hold is gone, also
    // when the device never said a word.
    QCOMPARE(m_sc->hold().kind, LinkHold::None);
    // After an unplugging there is no connection left to send a file over, so those rows end here.
    if (end != QLatin1String("silent"))
        return;
    // The next transfer goes through.
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    const QByteArray file = pattern(300);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(file.size()));
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(m_dev->uploaded.value(2), file);
}

// A block's online flag given while the online view runs goes out beside it, and the
// view goes on reading the stream.
void TestCommUsb::commandsWithoutAnswerLeaveTheOnlineView()
{
    QList<QHash<int, QVariant>> values;
    connect(m_sc->onlineParser(), &OnlineParser::valuesParsed, this,
            [&](const QHash<int, QVariant> &v) { values << v; });
    QVERIFY(m_sc->startOnline(500));
    // Both commands leave no reply to wait for, so they must not replace the online state. If they
    // did, the values below would no longer be given to the online parser.
    m_sc->sendCommand(SerialFbdOnline, 16u, 1u);
    m_sc->sendCommand(SerialOnline, 500);
    QCOMPARE(m_sc->getSerialState(), int(SerialOnlineView));
    QTRY_VERIFY(m_dev->commands.contains(QStringLiteral("AT+FBDONLINE=16,1")));
    // One frame of the stream: four FF bytes open it and four FE bytes close it. Between them 10
    // 00 is the number 16 with its low byte first, and 01 is its value, read as true.
    m_dev->write(QByteArray(4, char(0xFF)) + QByteArray::fromHex("100001") + QByteArray(4, char(0xFE)) + "x");
    QTRY_COMPARE(values.size(), 1);
    QCOMPARE(values.first().value(16), QVariant(true));
}

void TestCommUsb::cutUploadIsWaitedOut_data()
{
    QTest::addColumn<QString>("cut");
    QTest::newRow("cancelled") << "cancelled";
    QTest::newRow("port closed here") << "closed here";
}

// An upload cut short on this side leaves the device inside it until its own time-out:
// nothing is written to it before then, and the next upload, once that has passed, starts
// on a device that takes it from its first byte.
void TestCommUsb::cutUploadIsWaitedOut()
{
    QFETCH(QString, cut);
    SerialStandIn::useAnsweringTimings();
    // 900 bytes need four pieces. The device takes two and then says nothing, so it is in the
    // middle of the upload when this side ends it.
    m_dev->silentAfterPiece = 2;
    const QByteArray first = pattern(900);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(first.constData()), u32_t(first.size()));
    QTRY_COMPARE(m_dev->pieceSizes.size(), 2);
    QVERIFY(m_dev->insideUpload());
    if (cut == QLatin1String("cancelled")) {
        m_sc->cancelTransfer();
    } else {
        m_sc->closeport();
        // The hold must survive a close and a new opening: the device on the other end is still
        // inside the old upload, whatever happens to the port here.
        QVERIFY(m_sc->openport(m_dev->pcPort()));
    }
    const LinkHold hold = m_sc->hold();
    QCOMPARE(hold.kind, LinkHold::CutUpload);
    QCOMPARE(hold.file, u8_t(2));
    // The remaining time is given in whole seconds and rounded up, which is what adding 999 before
    // dividing does: 1 ms left still counts as 1 second. It is therefore at least 1 while the hold
    // lasts.
    QVERIFY(hold.secondsLeft >= 1 && hold.secondsLeft <= (SerialStandIn::PcWaitsForTheDropMs + 999) / 1000);
    const int written = m_dev->raw.size();
    // Not even the logout of a port closed now, nor the online view's start.
    m_sc->setLoginActive(true);
    m_sc->closeport();
    QVERIFY(m_sc->openport(m_dev->pcPort()));
    m_sc->setLoginActive(false);
    // startOnline reports the refusal by its return value and writes nothing; the unchanged byte
    // count further down confirms it.
    QCOMPARE(m_sc->startOnline(500), false);
    // The device drops the upload by itself; the port stays unwritten until it may have.
    QTRY_COMPARE_WITH_TIMEOUT(m_dev->uploadsDropped, 1, 30000);
    // The hold is expected to end by itself, without a call from here, after the device has
    // dropped the upload.
    QTRY_COMPARE_WITH_TIMEOUT(m_sc->hold().kind, LinkHold::None, 30000);
    // Taken after the hold has ended: from the cut until now not one byte has reached the device.
    QCOMPARE(m_dev->raw.size(), written);
    // Minus one switches the silence off, so the next upload is answered to its end.
    m_dev->silentAfterPiece = -1;
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    const QByteArray next = pattern(300);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(next.constData()), u32_t(next.size()));
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(m_dev->uploaded.value(2), next);
}

void TestCommUsb::cancelEndsTheTransfer_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("line");
    QTest::newRow("upload") << true << "Sending the project binary failed: it was cancelled after 256 of 600 bytes";
    QTest::newRow("download") << false << "Receiving the device log failed: it was cancelled after 256 of 600 bytes";
}

// Cancel ends a USB transfer as it ends a TCP one: one line naming what the device
// confirmed; nothing more of it is written and the port is free.
void TestCommUsb::cancelEndsTheTransfer()
{
    QFETCH(bool, upload);
    QFETCH(QString, line);
    SerialCommunicator::Timings t = m_sc->timings();
    // Both transfers are stopped midway by the device, and neither time-out may end them before
    // the cancel does.
    t.commandMs = NeverWithinTheTest;
    t.uploadSilenceMs = NeverWithinTheTest;
    m_sc->setTimings(t);
    QSignalSpy failed(m_sc, &SerialCommunicator::transferFailed);
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    const QByteArray file = pattern(600);
    if (upload) {
        // Two pieces taken and one confirmed, which is the 256 of the expected line. The download
        // reaches the same figure with its first part received and the second one requested.
        m_dev->silentAfterPiece = 2;
        m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(file.size()));
        QTRY_COMPARE(m_dev->pieceSizes.size(), 2);
    } else {
        m_dev->files.insert(1, file);
        connect(m_dev, &SerialStandIn::commandReceived, this, [this](const QString &command) {
            if (command == QLatin1String("AT+FILEREAD=1,0,256"))
                m_dev->answerParts = false; // the first part only
        });
        m_sc->getFile(1);
        QTRY_VERIFY(m_dev->commands.contains(QStringLiteral("AT+FILEREAD=1,256,256")));
        QTRY_COMPARE(m_sc->readSubState(), 2);
    }
    QVERIFY(m_sc->transferRunning());
    // Read before the cancel, so a write made by cancelTransfer itself is caught as well.
    const int written = m_dev->raw.size();
    m_sc->cancelTransfer();
    // The failure is emitted within cancelTransfer, so the caller can rely on the transfer being
    // over when the call returns.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QVERIFY(!m_sc->transferRunning());
    QCOMPARE(done.count(), 0);
    // Nothing more of it goes out, even when the device answers late.
    QSignalSpy read(m_sc, &SerialCommunicator::receivedDatastr);
    // Exactly what would normally carry the transfer on: a plus asks for the next piece, and 256
    // bytes complete the open part and would lead to the next request.
    m_dev->write(upload ? "+" : QByteArray(256, 'x'));
    // Waits until the late answer has really been read; without this the following checks could
    // pass simply because nothing had arrived yet.
    QTRY_VERIFY(!read.isEmpty());
    QCOMPARE(m_dev->raw.size(), written);
    QCOMPARE(failed.count(), 1);
}

// The upload keeps its own copy: the caller's bytes may change or go while it runs.
void TestCommUsb::uploadOwnsItsBytes()
{
    const QByteArray file = pattern(700);
    // Built from pointer and length to get separate storage. A plain copy of the QByteArray would
    // share its data, and fill would then detach and leave the shared bytes unchanged.
    QByteArray callers(file.constData(), file.size()); // the caller's own bytes
    QSignalSpy done(m_sc, &SerialCommunicator::sendCompleted);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(callers.constData()), u32_t(callers.size()));
    // sendFile has returned with most of the file still to send. If it had kept only the pointer,
    // the later pieces would arrive as EE bytes.
    callers.fill('\xEE'); // changed in place while the transfer runs
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(m_dev->uploaded.value(2), file);
}

// Takes the view through start, one received frame and stop. A second start while it runs is
// refused and writes nothing, as the single ONLINE=500 in the later comparison shows.
void TestCommUsb::onlineView()
{
    QList<QHash<int, QVariant>> values;
    connect(m_sc->onlineParser(), &OnlineParser::valuesParsed, this,
            [&](const QHash<int, QVariant> &v) { values << v; });
    QVERIFY(m_sc->startOnline(500));
    QCOMPARE(m_sc->getSerialState(), 1);
    QTRY_COMPARE(m_dev->raw, QByteArray("AT+ONLINE=500\n\r"));
    QVERIFY(!m_sc->startOnline(500));
    m_dev->write(QByteArray(4, char(0xFF)) + QByteArray::fromHex("100001") + QByteArray(4, char(0xFE)) + "x");
    QTRY_COMPARE(values.size(), 1);
    QCOMPARE(values.first().value(16), QVariant(true));
    m_sc->stopOnline();
    QCOMPARE(m_sc->getSerialState(), 0);
    // Stopping writes the ONLINE=0 command three times in a row, while the state is idle as soon
    // as stopOnline returns.
    QTRY_COMPARE(m_dev->raw, QByteArray("AT+ONLINE=500\n\r") + QByteArray("AT+ONLINE=0\n\r").repeated(3));

    // Not while an upload runs.
    m_dev->silentUpload = true;
    const QByteArray file = pattern(10);
    m_sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 10);
    QVERIFY(!m_sc->startOnline(500));
}

// The number is filled up with dots to three characters, so 7 gets two, 43 gets one and 100 none.
void TestCommUsb::progressText_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("7") << 7 << QStringLiteral("<b><FONT COLOR=#0B610B>% 7..</FONT></b>");
    QTest::newRow("43") << 43 << QStringLiteral("<b><FONT COLOR=#0B610B>% 43.</FONT></b>");
    QTest::newRow("100") << 100 << QStringLiteral("<b><FONT COLOR=#0B610B>% 100</FONT></b>");
}

void TestCommUsb::progressText()
{
    QFETCH(int, percent);
    QFETCH(QString, text);
    QSignalSpy info(m_sc, &SerialCommunicator::progressInfo);
    m_sc->printProgress(percent);
    QCOMPARE(info.at(0).at(0).toString(), text);
}

void TestCommUsb::openFailure()
{
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    const QString missing = QDir::temp().filePath(QStringLiteral("lumaflow-no-such-port"));
    QVERIFY(!m_sc->openport(missing));
    QCOMPARE(console.count(), 2);
    QCOMPARE(console.at(0).at(0).toString(), QStringLiteral("> Seri Port %1  not opened").arg(missing));
    QCOMPARE(console.at(1).at(0).toString(), QStringLiteral("> %1").arg(m_sc->port()->lastError()));
    QCOMPARE(console.at(1).at(1).toString(), QStringLiteral("#CC3300"));
}

void TestCommUsb::closeWithLoginSendsLogout()
{
    m_sc->setLoginActive(true);
    QSignalSpy closed(m_sc, &SerialCommunicator::portClosed);
    QSignalSpy console(m_sc, &SerialCommunicator::consoleMessage);
    m_sc->closeport();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_sc->isOpen());
    QCOMPARE(console.last().at(0).toString(), QStringLiteral("Port Closed."));
    // The logout has to be on its way before the port closes; the device receives it even though
    // this side already reports the port as closed.
    QTRY_COMPARE(m_dev->raw, QByteArray("AT+LOGIN=p\n\r"));
    // Closing a closed port emits nothing.
    m_sc->port()->closePort();
    QCOMPARE(closed.count(), 1);
}

void TestCommUsb::unplugClosesPort()
{
    QSignalSpy closed(m_sc, &SerialCommunicator::portClosed);
    // A command is left waiting for its reply, so the loss of the device has to clear a busy state
    // and not just an idle port.
    m_sc->sendCommand(SerialVersion);
    QCOMPARE(m_sc->getSerialState(), 4);
    delete m_dev; // socat goes away: the device is unplugged
    // Keeps cleanup from deleting the device again.
    m_dev = nullptr;
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!m_sc->isOpen());
    QCOMPARE(m_sc->getSerialState(), 0);
}

// A reset closes its port a little later; a port closed sooner and opened again is a new
// connection, which that close must not end.
void TestCommUsb::delayedCloseEndsOnlyItsConnection()
{
    QSignalSpy closed(m_sc, &SerialCommunicator::portClosed);
    m_sc->sendCommand(SerialReset);
    // Schedules a close in one second. The port is closed and reopened within that second, so the
    // pending close must recognise that the connection it was meant for is gone.
    m_sc->laggyClosePort(1);
    m_sc->closeport();
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_sc->openport(m_dev->pcPort()));
    QTest::qWait(1500); // past the second the reset's close waited for
    // Still the one signal from closeport; a second would mean the delayed close had hit the new
    // connection.
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_sc->isOpen());
}

void TestCommUsb::portListSeam()
{
    // The list is rebuilt with the ports given next, so the old instance has to go before
    // setExtraPorts and the new instance call.
    MySerialPortInfo::resetInstance();
    QTemporaryDir dir;
    const QString extra = dir.filePath(QStringLiteral("ttyFAKE0"));
    MySerialPortInfo::setExtraPorts({m_dev->pcPort(), extra});
    MySerialPortInfo *w = MySerialPortInfo::instance();
    QVERIFY(w->devicesAvailable().contains(m_dev->pcPort()));
    // An extra port is listed only while its path exists. This file has not been created yet, so
    // it plays a device that is not plugged in.
    QVERIFY(!w->devicesAvailable().contains(extra));
    QSignalSpy changed(w, &MySerialPortInfo::hasChanged);
    w->setPollInterval(20);
    // About four polls at 20 ms each, enough to show that polling alone emits nothing.
    QTest::qWait(80);
    QCOMPARE(changed.count(), 0); // unchanged list: nothing
    QFile f(extra);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An empty file is enough to make the path exist, which is what plugging in looks like to the
    // list.
    f.close();
    QTRY_COMPARE(changed.count(), 1);
    const QStringList list = changed.at(0).at(0).toStringList();
    QVERIFY(list.contains(extra));
    QStringList sorted = list;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(list, sorted);
    // Removing the file is the unplugging: a shorter list counts as a change too.
    QFile::remove(extra);
    QTRY_COMPARE(changed.count(), 2);
    QVERIFY(!w->devicesAvailable().contains(extra));
}

// A wait must do two things at once: let timers and other events run, and use hardly any processor
// time. The ticks prove the first and std::clock, which counts the process's own processor time,
// the second; a busy loop of 300 ms would exceed the 100 ms allowed.
void TestCommUsb::waitsKeepEventLoopAndIdle()
{
    int ticks = 0;
    QTimer t;
    connect(&t, &QTimer::timeout, this, [&] { ++ticks; });
    t.start(10);
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu0 = std::clock();
    CommWait::wait(300);
    const double cpuMs = double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC;
    // 10 ms below the requested time, as timers may fire slightly early. The tick limit is also
    // generous: about 30 would fit into the wait and 10 are asked for.
    QVERIFY(wall.elapsed() >= 290);
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY2(cpuMs < 100, qPrintable(QString::number(cpuMs)));

    // Opening the port waits the same way.
    SerialCommunicator::Timings timings = m_sc->timings();
    timings.openSettleMs = 200;
    m_sc->setTimings(timings);
    ticks = 0;
    QSignalSpy opened(m_sc, &SerialCommunicator::portOpened);
    const std::clock_t cpu1 = std::clock();
    QVERIFY(m_sc->openport(m_dev->pcPort())); // already open: closed and opened again
    QCOMPARE(opened.count(), 1);
    // The settling time of 200 ms leaves room for about 20 ticks of the timer that is still
    // running; 5 suffice on a busy machine.
    QVERIFY(ticks >= 5);
    QVERIFY(double(std::clock() - cpu1) * 1000.0 / CLOCKS_PER_SEC < 100);
}

// The whole argument is replaced by three asterisks, so the two numbers of a password change
// become one mask and their count and length are hidden. The line end stays, and a command without
// a secret passes unchanged.
void TestCommUsb::secretsAreMasked_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("login") << "AT+LOGIN=123456\n\r" << "AT+LOGIN=***\n\r";
    QTest::newRow("password") << "AT+PASSWORD=11,22\n\r" << "AT+PASSWORD=***\n\r";
    QTest::newRow("other") << "AT+ONLINE=500\n\r" << "AT+ONLINE=500\n\r";
}

void TestCommUsb::secretsAreMasked()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(CommandMask::mask(in), out);
}

// Switches the communication log on, sends secrets by command and also directly through the port,
// and searches the log text for them. Both layers can write log lines, so both are exercised.
void TestCommUsb::diagnosticsNeverShowSecrets()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.comm.debug=true"));
    g_log.clear();
    g_previous = qInstallMessageHandler(capture);
    m_sc->sendCommand(SerialLogin, 987654u);
    m_sc->sendCommand(SerialPassword, 987654u, 555777u);
    m_sc->port()->sendString(QStringLiteral("AT+LOGIN=987654\n\r"));
    // The handler is put back before the first check, because a failing QVERIFY leaves the
    // function at once and would otherwise leave the capture installed for the tests that follow.
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.comm.debug=false"));
    // Without a captured line the loop below would pass without having checked anything.
    QVERIFY(!g_log.isEmpty());
    for (const QString &line : qAsConst(g_log)) {
        QVERIFY2(!line.contains(QLatin1String("987654")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("555777")), qPrintable(line));
    }
    QTRY_VERIFY(m_dev->raw.contains("AT+LOGIN=987654\n\r")); // the device still gets it
}

// Creates the main function with a QCoreApplication, which supplies the event loop the waits need
// without requiring a display.
QTEST_GUILESS_MAIN(TestCommUsb)
#include "tst_comm_usb.moc"
