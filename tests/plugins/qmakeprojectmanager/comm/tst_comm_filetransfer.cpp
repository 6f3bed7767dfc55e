#include "comm/appprotocol.h"
#include "comm/commclient.h"
#include "comm/connectionsettings.h"
#include "comm/crc16modbus.h"
#include "comm/tcpcommunicator.h"
#include "standindevice.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Fills the array from a seeded generator, so the same size and seed give the same bytes on every
// run and a failing comparison can be reproduced. The upper bound of bounded() is exclusive, which
// makes the values 0 to 255.
QByteArray pattern(int size, quint32 seed = 1)
{
    QByteArray b(size, 0);
    QRandomGenerator g(seed);
    for (int i = 0; i < size; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// Holds one device and one communicator that talk to each other. The device is declared first, so
// it is constructed before the communicator and destroyed after it: the port exists when the
// constructor body reads it, and the communicator goes away while its peer still stands.
struct Rig
{
    StandInDevice device;
    TcpCommunicator comm;
    Rig()
    {
        comm.connection()->host = QStringLiteral("127.0.0.1");
        comm.connection()->port = device.port();
        // Timers that a test does not exercise never fire: a slow acknowledgement
        // on a loaded machine must not turn into a resend or a repeated request.
        timers(kNever, kNever, kNever);
        comm.setStopOnlineWaitMs(10);
        comm.setResetWaitMs(10);
    }
    // Ten minutes in milliseconds, far beyond the longest wait in these tests (30 seconds), so a
    // timer given this value cannot expire while a test runs.
    static constexpr int kNever = 600000;
    // Replaces the whole set of timings: an argument left out goes back to its default here, not
    // to its previous value. For example, timers(10) makes uploads resend after 10 ms and puts the
    // request timer back to kNever. Tests also call this while a transfer runs, to hurry or to
    // stop the timer already in use.
    void timers(int uploadMs, int requestMs = kNever, int interPartMs = kNever, int resendLimit = 100)
    {
        AppProtocol::Timings t;
        t.uploadMs = uploadMs;
        t.requestMs = requestMs;
        t.interPartMs = interPartMs;
        t.resendLimit = resendLimit;
        t.checkedRetryLimit = 3;
        comm.setProtocolTimings(t);
    }
    bool open()
    {
        // The spy is new on each call, so a second open() on the same Rig counts only the new
        // connection. It has to exist before connectToServer(), or the signal could be missed.
        QSignalSpy up(&comm, &TcpCommunicator::connected);
        comm.connectToServer();
        // Waits for both ends, because the client side can report a connection before the device
        // has accepted it, and a test that sends from the device at once needs the client to be
        // there. Gives false after five seconds, which is why callers wrap it in QVERIFY.
        return QTest::qWaitFor([&] { return up.count() == 1 && device.hasClient(); }, 5000);
    }
    AppProtocol *protocol() const { return comm.protocol(); }
};

// Takes the first argument of each recorded console message, the text, in the order emitted. The
// second argument, the colour, is dropped; tests that care about it read the spy directly.
QStringList lines(const QSignalSpy &console)
{
    QStringList out;
    for (const QList<QVariant> &args : console)
        out << args.at(0).toString();
    return out;
}

// Turns the recorded transfer states into plain ints in order of emission, so a test can look for
// one state or compare a whole sequence.
QList<int> states(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<TransferState>();
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared here, and calls a slot whose name ends in
// _data first to supply the rows for its test. A new test must be declared under private slots, or
// it compiles but is not run.
class TestCommFileTransfer : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. QSignalSpy stores signal arguments as QVariant, so the
    // argument types have to be known to Qt's meta-type system before a spy records them.
    void initTestCase() { registerCommMetaTypes(); }

    void chunking_data();
    void chunking();
    void nullDataStartsNothing();
    void lostAcknowledgementIsResent();
    void acknowledgementOfPositionOneResends();
    void acknowledgementOfOtherFile();
    void archiveAcknowledgedBeyondTotal();
    void resendsExhausted();
    void progressWording_data();
    void progressWording();
    void cancelSendsGetSize();
    void megabyteArrivesIntact();
    void progressFollowsAcknowledgements();
    void linkEndMidTransferIsOneFailure_data();
    void linkEndMidTransferIsOneFailure();
    void silentDeviceIsSaidOnceThenFails();
    void sendOnALinkThatIsNotUpFailsAtOnce_data();
    void sendOnALinkThatIsNotUpFailsAtOnce();
    void shortFileToASilentDeviceFails_data();
    void shortFileToASilentDeviceFails();
    void acknowledgementOfAnotherFileCompletesNothing();
    void overlongFrameIsRefusedAndSaid();
    void everyCommandAtItsLongestAndOnePast_data();
    void everyCommandAtItsLongestAndOnePast();
    void pushedFileInOneFrame_data();
    void pushedFileInOneFrame();
    void overlongCheckedPartEndsTheReceive_data();
    void overlongCheckedPartEndsTheReceive();
    void sendFailingAfterRefusedAcknowledgementsSaysSo();
    void sendOwnsItsBytes();
    void fileNotAskedForIsNotTaken();
    void parameterReadOfASilentDeviceEnds();
    void receiveCutOffIsOneFailure_data();
    void receiveCutOffIsOneFailure();

    void pushedFile_data();
    void pushedFile();
    void pushedEmptyFile();
    void pushedArchiveTotalFromHeader();
    void pushedChunkOutOfPlaceCancels();
    void pushedChunkBeyondTotalIsCut();
    void unknownChunksAnsweredThreeTimes();
    void silentDeviceIsAskedAgain();

    void checkedFile();
    void checkedBadSumIsRequestedAgain();
    void checkedBadSumRetriesAreCapped();
    void checkedTooManyBytesStopAtTotal();
};

// The rows sit around the 256-byte chunk size: nothing, exactly one chunk, one byte more, and a
// short tail. 600 splits into 256 + 256 + 88.
void TestCommFileTransfer::chunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunks");
    QTest::newRow("0") << 0 << QList<int>{};
    QTest::newRow("256") << 256 << QList<int>{256};
    QTest::newRow("257") << 257 << QList<int>{256, 1};
    QTest::newRow("600") << 600 << QList<int>{256, 256, 88};
}

// Checks the layout of every sent chunk: one byte of file number, then three 32-bit values for
// position, bytes left after this chunk and checksum, then the data from offset 13. An empty file
// sends no chunk at all and still has to be reported as completed.
void TestCommFileTransfer::chunking()
{
    QFETCH(int, size);
    QFETCH(QList<int>, chunks);
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(size);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(size));
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<u8_t>(), u8_t(2));
    QCOMPARE(states(state).last(), int(TransferCompleted));
    const QList<StandInDevice::Frame> sent = rig.device.framesWith(3);
    QCOMPARE(sent.size(), chunks.size());
    quint32 pos = 0;
    // For 600 bytes the loop expects positions 0, 256 and 512 with 344, 88 and 0 bytes left. The
    // last chunk is therefore the one whose remaining count is 0.
    for (int i = 0; i < chunks.size(); ++i) {
        const QByteArray &p = sent.at(i).payload;
        QCOMPARE(p.size(), 13 + chunks.at(i));
        QCOMPARE(quint8(p[0]), quint8(2));
        QCOMPARE(StandInDevice::getU32(p, 1), pos);
        QCOMPARE(StandInDevice::getU32(p, 5), quint32(size) - pos - quint32(chunks.at(i)));
        const QByteArray data = file.mid(int(pos), chunks.at(i));
        // The checksum covers this chunk's data only, not the record before it or the file so far.
        // The 16-bit CRC travels in a 32-bit field, hence the widening before the comparison.
        QCOMPARE(StandInDevice::getU32(p, 9), quint32(crc16Modbus(data.constData(), u16_t(data.size()))));
        QCOMPARE(p.mid(13), data);
        pos += quint32(chunks.at(i));
    }
    QCOMPARE(rig.device.received.value(2), file);
}

// A null pointer is refused with a return of 0 even though a length of 100 is given. This differs
// from the empty file in chunking(), where the send does complete: here neither a frame nor a
// completion may appear.
void TestCommFileTransfer::nullDataStartsNothing()
{
    Rig rig;
    QVERIFY(rig.open());
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    QCOMPARE(rig.protocol()->send_file(2, nullptr, 100), 0);
    QTest::qWait(30);
    QCOMPARE(done.count(), 0);
    QCOMPARE(rig.device.frames.size(), 0);
}

void TestCommFileTransfer::lostAcknowledgementIsResent()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(600);
    rig.device.dropAcks = 1; // the first chunk's acknowledgement is lost
    rig.timers(10);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    QSignalSpy info(&rig.comm, &TcpCommunicator::protocolInfo);
    // One resend by the timer; the timer it restarts then waits for good.
    connect(&rig.comm, &TcpCommunicator::protocolInfo, this, [&](const QString &text) {
        if (text.startsWith(QLatin1String("Resending")))
            rig.timers(Rig::kNever);
    });
    rig.comm.sendFile(3, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.device.received.value(3), file);
    // Three chunks for 600 bytes plus the one resend. A second expiry of the 10 ms timer would
    // make it five, which is why the handler above sets the timer back as soon as the first resend
    // is announced.
    QCOMPARE(rig.device.framesWith(3).size(), 4);
    // The position in the text is already 256 although nothing was confirmed: it counts the chunk
    // just sent, and so is the position the device is expected to acknowledge.
    QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("Resending 1 th times;  vSendFilePos:256 , PrevSendLen:256    "));
}

// Acknowledging position 1 when 256 is expected makes the sender repeat the chunk at once. The
// upload timer stays at kNever here, so the fourth frame can only come from the acknowledgement
// itself.
void TestCommFileTransfer::acknowledgementOfPositionOneResends()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(600);
    rig.device.ackPositions = {1};
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    QSignalSpy info(&rig.comm, &TcpCommunicator::protocolInfo);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_COMPARE(done.count(), 1);
    const QList<StandInDevice::Frame> sent = rig.device.framesWith(3);
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent.at(1).payload, sent.at(0).payload); // the first chunk again
    const QList<int> s = states(state);
    // Only the first three states are compared, because the rest of the transfer adds more after
    // the resend.
    QCOMPARE(s.mid(0, 3), (QList<int>{TransferRunning, TransferNoProblem, TransferResending}));
    QVERIFY(info.count() >= 2);
    QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("Reply  1 , 256  "));
    QCOMPARE(info.at(1).at(0).toString(), QStringLiteral("Protocol Error  SENDTODEVICE, vSendFilePos != file_size; 256 != 1 "));
    QCOMPARE(rig.device.received.value(2), file);
}

// An acknowledgement that names file 7 while file 2 is being sent is reported as a mismatch but
// triggers no resend. The transfer stays alive and depends on the upload timer to move on.
void TestCommFileTransfer::acknowledgementOfOtherFile()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(600);
    rig.device.dropAcks = 1000000;
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    QSignalSpy info(&rig.comm, &TcpCommunicator::protocolInfo);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    // The first chunk must have reached the device before the foreign acknowledgement goes out,
    // otherwise it could arrive while no chunk is waiting to be confirmed.
    QTRY_COMPARE(rig.device.framesWith(3).size(), 1);
    // An acknowledgement is five bytes: the file number, then the confirmed position as a 32-bit
    // little-endian value. The position 256 is the expected one, so the file number alone causes
    // the mismatch.
    rig.device.sendFrame(3, QByteArray(1, char(7)) + StandInDevice::u32le(256));
    QTRY_VERIFY(states(state).contains(TransferProtocolMismatch));
    QVERIFY(info.contains(QList<QVariant>{QStringLiteral("Protocol Error  SENDTODEVICE, vSendFileNo != file_no; 2 != 7  ")}));
    QCOMPARE(rig.device.framesWith(3).size(), 1); // nothing resent at once
    // Acknowledgements have to be switched on again before the timer is shortened, so that the
    // resend that follows is answered.
    rig.device.dropAcks = 0;
    rig.timers(10); // the running upload timer now expires soon
    QTRY_COMPARE(done.count(), 1); // the upload timer carries on
}

// For a 600-byte archive the device confirms position 5000. The sender takes a position past the
// end as the end: it completes after the first chunk and sends neither of the other two.
void TestCommFileTransfer::archiveAcknowledgedBeyondTotal()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(600);
    rig.device.ackPositions = {5000};
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(4, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.device.framesWith(3).size(), 1);
}

// The default limit of 100 lets 101 resends go out before the transfer fails, giving 102 chunk
// frames with the first sending. The wait is raised to ten seconds because 101 expiries of 10 ms
// already take about a second.
void TestCommFileTransfer::resendsExhausted()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(600);
    rig.device.dropAcks = 1000000;
    rig.timers(10);
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_VERIFY_WITH_TIMEOUT(states(state).contains(TransferFailed), 10000);
    QTRY_COMPARE(rig.device.framesWith(3).size(), 1 + 101); // the 101st resend is still sent
    QCOMPARE(rig.protocol()->transferState(), TransferFailed);
    QTest::qWait(50);
    QCOMPARE(rig.device.framesWith(3).size(), 102); // no timer left

    // Frames are ignored until the PC sends again.
    QSignalSpy login(&rig.comm, &TcpCommunicator::messageReceived);
    rig.device.dropAcks = 0;
    // This acknowledgement would complete the 600-byte file if the transfer were still running,
    // and the frame after it is a login reply. Neither may raise a signal until send_login() puts
    // the protocol back to work, so the single login counted at the end is the reply to that call.
    rig.device.sendFrame(3, QByteArray(1, char(2)) + StandInDevice::u32le(600));
    rig.device.sendFrame(20, QByteArray::fromHex("0001"));
    QTest::qWait(50);
    QCOMPARE(done.count(), 0);
    QCOMPARE(login.count(), 0);
    rig.comm.send_login(1);
    QTRY_COMPARE(login.count(), 1);
}

// The wording depends on the file number. The parameters row has an empty string, which the test
// reads as no progress and no console output at all.
void TestCommFileTransfer::progressWording_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("image") << 2 << QStringLiteral("> 256 of 600 bytes of project binary file sent");
    QTest::newRow("firmware") << 3 << QStringLiteral("> 256 of 600 bytes of firmware file sent");
    QTest::newRow("archive") << 4 << QStringLiteral("> 256 of 600 bytes of project files sent");
    QTest::newRow("parameters") << 0 << QString();
}

void TestCommFileTransfer::progressWording()
{
    QFETCH(int, file);
    QFETCH(QString, firstLine);
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray data = pattern(600);
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy progress(&rig.comm, &TcpCommunicator::sendProgress);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(u8_t(file), reinterpret_cast<const u8_t *>(data.constData()), 600);
    QTRY_COMPARE(done.count(), 1);
    if (firstLine.isEmpty()) {
        QCOMPARE(progress.count(), 0);
        QCOMPARE(console.count(), 0);
        return;
    }
    // One progress signal per confirmed chunk, so three for 600 bytes. The second argument is the
    // confirmed position and ends at the full size.
    QCOMPARE(progress.count(), 3);
    QCOMPARE(progress.at(2).at(1).value<u32_t>(), u32_t(600));
    QCOMPARE(console.at(0).at(0).toString(), firstLine);
    QCOMPARE(console.at(0).at(1).toString(), QStringLiteral("#0000FF"));
    if (file == 2)
        QCOMPARE(console.last().at(0).toString(), QStringLiteral("> Project file sent."));
}

// Cancelling sends a command 5 frame with a single zero byte. With acknowledgements dropped and a
// 10 ms timer, resends are under way at that moment, so the test also shows that the cancel stops
// the timer.
void TestCommFileTransfer::cancelSendsGetSize()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(2000);
    rig.device.dropAcks = 1000000;
    rig.timers(10);
    QSignalSpy info(&rig.comm, &TcpCommunicator::protocolInfo);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 2000);
    QTRY_VERIFY(rig.device.framesWith(3).size() >= 1);
    rig.comm.cancelFileTransfer();
    QTRY_COMPARE(rig.device.framesWith(5).size(), 1);
    QCOMPARE(rig.device.framesWith(5).at(0).payload, QByteArray(1, 0));
    QVERIFY(info.contains(QList<QVariant>{QStringLiteral("Transfer Cancelled")}));
    // TCP keeps the order, so once the cancel frame has arrived every chunk sent before it has
    // been counted. The 60 ms pause then covers six resend periods.
    const int chunks = rig.device.framesWith(3).size();
    QTest::qWait(60);
    QCOMPARE(rig.device.framesWith(3).size(), chunks); // no resends after a cancel
}

// 1024 * 1024 bytes make 4096 chunks, each waiting for its acknowledgement. Positions run past
// 65535, so a position cut to 16 bits anywhere on the way would spoil the received file.
void TestCommFileTransfer::megabyteArrivesIntact()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(1024 * 1024, 7);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(4, reinterpret_cast<const u8_t *>(file.constData()), u32_t(file.size()));
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 30000);
    QVERIFY(rig.device.received.value(4) == file);
}

// Progress is what the device confirmed: a chunk that went out and was not
// acknowledged moves nothing.
void TestCommFileTransfer::progressFollowsAcknowledgements()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(600);
    rig.device.dropAcks = 1;
    QSignalSpy progress(&rig.comm, &TcpCommunicator::sendProgress);
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    QTRY_COMPARE(rig.device.framesWith(3).size(), 1);
    // Lets signals that are already queued be delivered, so that the zero count below is not
    // merely the result of looking too early.
    QCoreApplication::processEvents();
    QCOMPARE(progress.count(), 0);
    QVERIFY(console.isEmpty());
    // The device confirms the first chunk late; the rest goes as usual.
    rig.device.sendFrame(3, QByteArray(1, char(2)) + StandInDevice::u32le(256));
    QTRY_COMPARE(done.count(), 1);
    QList<u32_t> confirmed;
    for (const QList<QVariant> &args : progress)
        confirmed << args.at(1).value<u32_t>();
    QCOMPARE(confirmed, (QList<u32_t>{256, 512, 600}));
    QCOMPARE(lines(console), (QStringList{"> 256 of 600 bytes of project binary file sent",
                                          "> 512 of 600 bytes of project binary file sent",
                                          "> 600 of 600 bytes of project binary file sent", "> Project file sent."}));
}

// The rows end the link from either side. 681 bytes split into 256 + 256 + 169, so the link ends
// while the second chunk is unconfirmed. The line names the side that closed: the device
// disconnected, or the connection was closed here.
void TestCommFileTransfer::linkEndMidTransferIsOneFailure_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("line");
    QTest::newRow("device closes")
        << "device closes" << "Sending the project binary failed: the device disconnected after 256 of 681 bytes";
    QTest::newRow("aborted here")
        << "aborted here" << "Sending the project binary failed: the connection was closed after 256 of 681 bytes";
    QTest::newRow("disconnected here")
        << "disconnected here" << "Sending the project binary failed: the connection was closed after 256 of 681 bytes";
}

// A link that ends while the device holds 256 of 681 bytes: one failure line, no
// completion; the transfer belongs to that link, so the next one carries nothing of it.
void TestCommFileTransfer::linkEndMidTransferIsOneFailure()
{
    QFETCH(QString, end);
    QFETCH(QString, line);
    Rig rig;
    // Resends run often and never run out: any left would reach the next link.
    rig.timers(10, Rig::kNever, Rig::kNever, 1000000);
    QVERIFY(rig.open());
    const QByteArray file = pattern(681);
    // With closeAfterAcking the device ends the link itself after confirming 256 bytes. Otherwise
    // it only falls silent, which holds the transfer at that point until the test closes the link
    // from this side.
    if (end == QLatin1String("device closes"))
        rig.device.closeAfterAcking = 256;
    else
        rig.device.silentAfterAcking = 256;
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    QSignalSpy progress(&rig.comm, &TcpCommunicator::sendProgress);
    const auto failures = [&console] { return lines(console).filter(QStringLiteral("failed")); };
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 681);
    // The first confirmation has to arrive before the link is cut, otherwise the failure line
    // would not say 256 of 681 bytes.
    QTRY_COMPARE(progress.count(), 1);
    if (end == QLatin1String("aborted here"))
        rig.comm.abortSocket();
    else if (end == QLatin1String("disconnected here"))
        rig.comm.disconnectSocket();
    QTRY_VERIFY(!rig.device.hasClient());
    QTRY_COMPARE(failures(), QStringList{QStringLiteral("> ") + line});
    const int failureAt = lines(console).indexOf(QStringLiteral("> ") + line);
    QCOMPARE(console.at(failureAt).at(1).toString(), QStringLiteral("#FF0000"));
    QCOMPARE(progress.last().at(1).value<u32_t>(), u32_t(256));
    QVERIFY(!lines(console).contains(QStringLiteral("> 681 of 681 bytes of project binary file sent")));
    QCOMPARE(done.count(), 0);
    // Only the beginning is compared, because the device may also have received the second chunk
    // without confirming it. The sender's count of 256 covers confirmed bytes, not received ones.
    QVERIFY(rig.device.received.value(2).startsWith(file.left(256)));

    // The next link: connected, logged in, and no chunk of the old transfer on it.
    const int before = rig.device.frames.size();
    rig.device.silentAfterAcking = -1;
    QVERIFY(rig.open());
    QSignalSpy login(&rig.comm, &TcpCommunicator::messageReceived);
    rig.comm.send_login(1);
    QTRY_COMPARE(login.count(), 1);
    QTest::qWait(100); // ten resend periods of the old transfer
    const QList<StandInDevice::Frame> after = rig.device.frames.mid(before);
    for (const StandInDevice::Frame &frame : after)
        QVERIFY2(frame.command != 3, "a chunk of the old transfer went over the new link");
    QCOMPARE(failures().size(), 1);
    QCOMPARE(done.count(), 0);
}

// A device that stops answering: resent by the rule, said once, and one failure line
// when the resends run out.
void TestCommFileTransfer::silentDeviceIsSaidOnceThenFails()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(681);
    rig.device.silentAfterAcking = 256;
    rig.timers(10, Rig::kNever, Rig::kNever, 5);
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 681);
    QTRY_VERIFY_WITH_TIMEOUT(states(state).contains(TransferFailed), 10000);
    // Two first sendings, the confirmed chunk and the one left unanswered, plus 5 + 1 resends,
    // make eight frames. The failure comes with the expiry after the last permitted resend.
    QTRY_COMPARE(rig.device.framesWith(3).size(), 2 + 6); // the 6th resend is still sent
    // Compares the complete console output, so a warning repeated with every resend would fail the
    // test as much as a missing line would.
    QCOMPARE(lines(console),
             (QStringList{"> 256 of 681 bytes of project binary file sent",
                          "> The device does not answer after 256 of 681 bytes of the project binary; resending",
                          "> Sending the project binary failed: the device did not answer after 256 of 681 bytes"}));
    QTest::qWait(50);
    QCOMPARE(rig.device.framesWith(3).size(), 8); // nothing after the failure
    QCOMPARE(console.count(), 3);
}

void TestCommFileTransfer::sendOnALinkThatIsNotUpFailsAtOnce_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("the device closed it") << "the device closed it";
    QTest::newRow("aborted here") << "aborted here";
    QTest::newRow("never connected") << "never connected";
}

// The link went before the send: nothing goes out, one line says so at once, and
// the next link carries nothing of the send.
void TestCommFileTransfer::sendOnALinkThatIsNotUpFailsAtOnce()
{
    QFETCH(QString, link);
    Rig rig;
    // Unconfirmed chunks are resent often and without end: any left would reach the next link.
    rig.timers(10, Rig::kNever, Rig::kNever, 1000000);
    if (link != QLatin1String("never connected")) {
        QVERIFY(rig.open());
        if (link == QLatin1String("aborted here"))
            rig.comm.abortSocket();
        else
            rig.device.closeClient();
        QTRY_VERIFY(!rig.device.hasClient());
        // The communicator must have noticed the end of the link too. If it still counted itself
        // connected, the send would start as a normal transfer and not take the path tested here.
        QTRY_VERIFY(!rig.comm.commClient()->isConnected());
    }
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy failed(&rig.comm, &TcpCommunicator::transferFailed);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    const QByteArray file = pattern(600);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 600);
    const QString line =
        QStringLiteral("Sending the project binary failed: the device is not connected; none of its 600 bytes were sent");
    // Compared without waiting: the failure is emitted inside sendFile(), before any event loop
    // runs. The spies therefore have to be created before that call.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QCOMPARE(lines(console), QStringList{QStringLiteral("> ") + line});

    const int before = rig.device.frames.size();
    QVERIFY(rig.open());
    QSignalSpy login(&rig.comm, &TcpCommunicator::messageReceived);
    rig.comm.send_login(1);
    QTRY_COMPARE(login.count(), 1);
    QTest::qWait(100); // ten resend periods
    for (const StandInDevice::Frame &frame : rig.device.frames.mid(before))
        QVERIFY2(frame.command != 3, "a chunk of the send went over the next link");
    QVERIFY(rig.device.framesWith(3).isEmpty());
    QCOMPARE(done.count(), 0);
    QCOMPARE(failed.count(), 1);
}

// 1 and 256 bytes give a file of a single chunk, the second one filled exactly. 257 gives a full
// chunk that is confirmed and a last chunk of one byte that is not.
void TestCommFileTransfer::shortFileToASilentDeviceFails_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("256 bytes") << 256;
    QTest::newRow("257 bytes, the last chunk") << 257;
}

// A file of one chunk (or the last chunk of any file) is resent and fails by the same
// silence rule as every other chunk.
void TestCommFileTransfer::shortFileToASilentDeviceFails()
{
    QFETCH(int, size);
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(size);
    // For 257 bytes the first chunk is confirmed and the silence starts at the last one. For the
    // shorter files dropAcks withholds the confirmation of the only chunk, so zero bytes are
    // confirmed at failure.
    rig.device.silentAfterAcking = size > 256 ? 256 : 0;
    if (size <= 256)
        rig.device.dropAcks = 1000000;
    rig.timers(10, Rig::kNever, Rig::kNever, 3);
    QSignalSpy failed(&rig.comm, &TcpCommunicator::transferFailed);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(size));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    const u32_t confirmed = size > 256 ? 256 : 0;
    QCOMPARE(failed.at(0).at(1).toString(),
             QStringLiteral("Sending the project binary failed: the device did not answer after %1 of %2 bytes")
                 .arg(confirmed)
                 .arg(size));
    const int chunks = size > 256 ? 2 : 1;
    // With a limit of 3 there are four resends: 1 + 4 = 5 frames for a one-chunk file, 2 + 4 = 6
    // for 257 bytes. The pause after it makes sure that the count stays there.
    QTRY_COMPARE(rig.device.framesWith(3).size(), chunks + 4); // the 4th resend is still sent
    QTest::qWait(50);
    QCOMPARE(rig.device.framesWith(3).size(), chunks + 4);
    QCOMPARE(done.count(), 0);
}

// An acknowledgement that names another file, at the sent file's size, completes
// nothing: the device holds 256 of 728 bytes.
void TestCommFileTransfer::acknowledgementOfAnotherFileCompletesNothing()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(728);
    rig.device.dropAcks = 1;
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    QSignalSpy progress(&rig.comm, &TcpCommunicator::sendProgress);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 728);
    QTRY_COMPARE(rig.device.framesWith(3).size(), 1);
    // 728 is the full size of the file being sent. If the position were looked at before the file
    // number, this frame would complete the transfer with 472 bytes still to go.
    rig.device.sendFrame(3, QByteArray(1, char(7)) + StandInDevice::u32le(728));
    QTRY_VERIFY(states(state).contains(TransferProtocolMismatch));
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);
    QCOMPARE(progress.count(), 0);
    // The device's own acknowledgement goes on with the file.
    rig.device.sendFrame(3, QByteArray(1, char(2)) + StandInDevice::u32le(256));
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.device.received.value(2), file);
}

// A frame announcing 65,535 bytes is not waited for: the acknowledgements after it
// are taken, and a line says what was refused.
void TestCommFileTransfer::overlongFrameIsRefusedAndSaid()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(728);
    rig.device.dropAcks = 1;
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 728);
    QTRY_COMPARE(rig.device.framesWith(3).size(), 1);
    // The length field counts the command byte as well as the payload, so the announced 65535 is
    // reported as 65534 bytes. Only the seven header bytes are sent; a reader that waited for the
    // rest would swallow the valid acknowledgement that follows, and with the timers at kNever the
    // send would hang.
    rig.device.sendRaw(QByteArray("QZKX\xff\xff\x03", 7) + StandInDevice::frame(3, QByteArray(1, char(2))
                                                                                 + StandInDevice::u32le(256)));
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.device.received.value(2), file);
    QVERIFY(lines(console).contains(QStringLiteral(
        "> The device sent a FILE_SENDTODEVICE frame of 65534 bytes, longer than the 5 the protocol allows; it was "
        "refused")));
    QVERIFY(lines(console).filter(QStringLiteral("failed")).isEmpty());
}

// Three rows stop the receive after two parts of 256 bytes, hence 512 of 1000. In the last row no
// part has arrived, the total is not yet known, and the line has no numbers.
void TestCommFileTransfer::receiveCutOffIsOneFailure_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("line");
    QTest::newRow("device closes")
        << "device closes" << "Receiving the project files failed: the device disconnected after 512 of 1000 bytes";
    QTest::newRow("device falls silent")
        << "device falls silent" << "Receiving the project files failed: the device did not answer after 512 of 1000 bytes";
    QTest::newRow("closed here")
        << "closed here" << "Receiving the project files failed: the connection was closed after 512 of 1000 bytes";
    QTest::newRow("before the first part")
        << "before the first part" << "Receiving the project files failed: the device disconnected before its first bytes";
}

// A checked receive that ends early is one failure line; nothing of it is handed on.
void TestCommFileTransfer::receiveCutOffIsOneFailure()
{
    QFETCH(QString, cut);
    QFETCH(QString, line);
    Rig rig;
    QVERIFY(rig.open());
    rig.device.files.insert(4, pattern(1000, 3));
    if (cut == QLatin1String("device closes"))
        rig.device.closeAfterServing = 512;
    else if (cut == QLatin1String("before the first part"))
        rig.device.answerRequests = false;
    else
        rig.device.silentAfterServing = 512;
    // Only the silent device needs a running request timer, since its failure comes from requests
    // that run out. In the other rows the timer stays at kNever, so the end of the link is the
    // only possible cause of the failure.
    if (cut == QLatin1String("device falls silent"))
        rig.timers(Rig::kNever, 10);
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy failed(&rig.comm, &TcpCommunicator::transferFailed);
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    QSignalSpy progress(&rig.comm, &TcpCommunicator::onFileRecvProgress);
    rig.comm.getSafeFile(4);
    if (cut == QLatin1String("closed here")) {
        QTRY_COMPARE(progress.count(), 2);
        rig.comm.disconnectSocket();
    } else if (cut == QLatin1String("before the first part")) {
        // The request must have reached the device before the link is closed, which proves that a
        // receive is running and can fail.
        QTRY_COMPARE(rig.device.framesWith(22).size(), 1);
        rig.device.closeClient();
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.at(0).at(0).value<u8_t>(), u8_t(4));
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QCOMPARE(lines(console).filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + line});
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(recv.count(), 0);
}

void TestCommFileTransfer::pushedFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("splitAt");
    QTest::newRow("one chunk") << 100 << -1;
    QTest::newRow("several chunks") << 1000 << -1;
    QTest::newRow("frames split across reads") << 1000 << 11;
}

// A plain receive: one request naming the file, after which the device sends the chunks by itself.
// With splitAt set, frames arrive in pieces and have to be put together across reads.
void TestCommFileTransfer::pushedFile()
{
    QFETCH(int, size);
    QFETCH(int, splitAt);
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(size, 3);
    rig.device.files.insert(1, file);
    rig.device.splitAt = splitAt;
    QByteArray got;
    u32_t gotSize = 0;
    // Starts at a number that no request uses, so the wait below ends only when the signal for
    // file 1 has arrived.
    u8_t gotNo = 0xEE;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this, [&](u8_t no, QByteArray *buf, u32_t n) {
        gotNo = no;
        got = *buf;
        gotSize = n;
    });
    QTemporaryDir dir;
    rig.comm.setStoreDirectory(dir.path());
    rig.comm.getFile(1);
    QTRY_COMPARE_WITH_TIMEOUT(gotNo, u8_t(1), 10000);
    QCOMPARE(gotSize, u32_t(size));
    // The buffer handed over may be longer than the file. The size argument says how much of it
    // counts, so only that many bytes are compared.
    QCOMPARE(got.left(int(gotSize)), file);
    QCOMPARE(rig.device.framesWith(4).at(0).payload, QByteArray(1, 1));
    QTRY_COMPARE(rig.device.framesWith(5).size(), 1); // end of receive
    QTRY_COMPARE(rig.protocol()->state(), 0);
}

// The device has no content for file 0. The receive must still finish, with one signal carrying a
// size of 0, and not wait for a first byte.
void TestCommFileTransfer::pushedEmptyFile()
{
    Rig rig;
    QVERIFY(rig.open());
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    rig.comm.getFile(0);
    QTRY_COMPARE(recv.count(), 1);
    QCOMPARE(recv.at(0).at(0).value<u8_t>(), u8_t(0));
    QCOMPARE(recv.at(0).at(2).value<u32_t>(), u32_t(0));
}

// For file 4 the total comes from the first four bytes of the data and not from what the device
// announces. With 1000 in the header, 1020 bytes are handed on, the stated length plus 20, and the
// last 80 of the 1100 are dropped.
void TestCommFileTransfer::pushedArchiveTotalFromHeader()
{
    Rig rig;
    QVERIFY(rig.open());
    // Header says 1000 archive bytes; the device announces 100 more.
    QByteArray file = StandInDevice::u32le(1000) + pattern(1096, 5);
    QCOMPARE(file.size(), 1100);
    rig.device.files.insert(4, file);
    QByteArray got;
    u32_t gotSize = 0;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this, [&](u8_t, QByteArray *buf, u32_t n) {
        got = buf->left(int(n));
        gotSize = n;
    });
    rig.comm.getFile(4);
    QTRY_COMPARE(gotSize, u32_t(1020));
    QCOMPARE(got, file.left(1020));
}

// The second chunk of three is left out, so the next position does not follow on the bytes held.
// The receive reports a mismatch, sends one cancel frame and hands on nothing, not even the part
// that arrived in order.
void TestCommFileTransfer::pushedChunkOutOfPlaceCancels()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.files.insert(0, pattern(600));
    rig.device.skipSecondChunk = true;
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    rig.comm.getFile(0);
    QTRY_VERIFY(states(state).contains(TransferProtocolMismatch));
    QTRY_COMPARE(rig.device.framesWith(5).size(), 1);
    QCOMPARE(rig.device.framesWith(5).at(0).payload, QByteArray(1, 0));
    QTest::qWait(50);
    QCOMPARE(recv.count(), 0);
}

void TestCommFileTransfer::pushedChunkBeyondTotalIsCut()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.answerRequests = false;
    QByteArray got;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this,
            [&](u8_t, QByteArray *buf, u32_t n) { got = buf->left(int(n)); });
    rig.comm.getFile(1);
    QTRY_COMPARE(rig.device.framesWith(4).size(), 1);
    const QByteArray one = StandInDevice::u32le(0);
    // A pushed chunk carries file number, position and the bytes left after it, then the data.
    // Position 0 with four bytes here and four left fixes the total at 8.
    rig.device.sendFrame(4, QByteArray(1, 1) + StandInDevice::u32le(0) + StandInDevice::u32le(4) + "abcd");
    // Ten bytes arrive where four are left. Those past the total of 8 are discarded, and the file
    // still counts as received.
    rig.device.sendFrame(4, QByteArray(1, 1) + StandInDevice::u32le(4) + StandInDevice::u32le(0) + "efghXXXXXX");
    QTRY_COMPARE(got, QByteArray("abcdefgh"));
    QTRY_COMPARE(rig.device.framesWith(5).size(), 1);
}

// Five chunks arrive at positions 512, 522 and so on, although nothing from position 0 was
// received. Only three of them are answered with a command 5 frame, so a device that keeps sending
// misplaced chunks does not draw replies without end.
void TestCommFileTransfer::unknownChunksAnsweredThreeTimes()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.answerRequests = false;
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    rig.comm.getFile(1);
    QTRY_COMPARE(rig.device.framesWith(4).size(), 1);
    for (int i = 0; i < 5; ++i)
        rig.device.sendFrame(4, QByteArray(1, 1) + StandInDevice::u32le(512 + 10 * quint32(i)) + StandInDevice::u32le(10) + "0123456789");
    QTest::qWait(60);
    QCOMPARE(rig.device.framesWith(5).size(), 3);
    QCOMPARE(recv.count(), 0);
}

void TestCommFileTransfer::silentDeviceIsAskedAgain()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.answerRequests = false;
    rig.timers(Rig::kNever, 30);
    QSignalSpy info(&rig.comm, &TcpCommunicator::protocolInfo);
    rig.comm.getFile(0);
    // Three requests mean that the 30 ms timer expired at least twice and was restarted after the
    // first retry. The limit on retries is covered by parameterReadOfASilentDeviceEnds().
    QTRY_VERIFY(rig.device.framesWith(4).size() >= 3);
    QVERIFY(info.contains(QList<QVariant>{QStringLiteral("File receive timeout. Retrying...")}));
}

// In a checked receive this side asks for each part by file number, position and length. The first
// request is for 256 bytes because the size is not yet known; the second asks only for the 44 that
// remain of 300.
void TestCommFileTransfer::checkedFile()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(300, 9);
    rig.device.files.insert(0, file);
    QByteArray got;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this,
            [&](u8_t, QByteArray *buf, u32_t n) { got = buf->left(int(n)); });
    rig.comm.getSafeFile(0);
    QTRY_COMPARE(got, file);
    const QList<StandInDevice::Frame> req = rig.device.framesWith(22);
    QCOMPARE(req.size(), 2);
    QCOMPARE(req.at(0).payload, QByteArray(1, 0) + StandInDevice::u32le(0) + StandInDevice::u32le(256));
    QCOMPARE(req.at(1).payload, QByteArray(1, 0) + StandInDevice::u32le(256) + StandInDevice::u32le(44));
}

void TestCommFileTransfer::checkedBadSumIsRequestedAgain()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(300, 9);
    rig.device.files.insert(0, file);
    rig.device.corruptSums = 1;
    QByteArray got;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this,
            [&](u8_t, QByteArray *buf, u32_t n) { got = buf->left(int(n)); });
    rig.comm.getSafeFile(0);
    QTRY_COMPARE(got, file);
    const QList<StandInDevice::Frame> req = rig.device.framesWith(22);
    QCOMPARE(req.size(), 3);
    // After the bad checksum the second request starts at position 0 again, since nothing of the
    // refused part was kept. It asks for 260 bytes, not the 256 of a first request, so the two can
    // be told apart. The third request fetches the rest.
    QCOMPARE(StandInDevice::getU32(req.at(1).payload, 1), 0u);
    QCOMPARE(StandInDevice::getU32(req.at(1).payload, 5), 260u);
}

// Every part arrives with a bad checksum. Rig sets checkedRetryLimit to 3, so the receive fails
// after four requests and the pause confirms that no fifth follows.
void TestCommFileTransfer::checkedBadSumRetriesAreCapped()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.files.insert(0, pattern(300, 9));
    rig.device.corruptSums = 1000;
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    QSignalSpy state(&rig.comm, &TcpCommunicator::onTransferError);
    rig.comm.getSafeFile(0);
    QTRY_VERIFY(states(state).contains(TransferFailed));
    QTest::qWait(50);
    QCOMPARE(rig.device.framesWith(22).size(), 1 + 3); // the first request and three retries
    QCOMPARE(recv.count(), 0);
}

void TestCommFileTransfer::checkedTooManyBytesStopAtTotal()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.answerRequests = false;
    QByteArray got;
    u32_t gotSize = 0;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this, [&](u8_t, QByteArray *buf, u32_t n) {
        got = *buf;
        gotSize = n;
    });
    rig.comm.getSafeFile(0);
    QTRY_COMPARE(rig.device.framesWith(22).size(), 1);
    const QByteArray data("0123456789ABCDEF");
    quint32 sum = 0;
    // Checked parts use a plain sum of the bytes, unlike the CRC of sent chunks. The cast matters
    // where char is signed: without it, bytes above 127 would be added as negative numbers.
    for (char c : data)
        sum += quint8(c);
    // The record gives 10 while 16 bytes follow it. The sum covers all 16, so the part passes the
    // check and the receive has to limit itself to the 10 bytes stated.
    rig.device.sendFrame(22, QByteArray(1, 0) + StandInDevice::u32le(0) + StandInDevice::u32le(10)
                         + StandInDevice::u32le(sum) + data);
    QTRY_COMPARE(gotSize, u32_t(10));
    QCOMPARE(got, data.left(10));
    QTest::qWait(30);
    QCOMPARE(rig.device.framesWith(22).size(), 1); // nothing more requested
}

namespace {
// Every command a device's frame may carry: the named ones and two without a name.
QList<int> everyCommand()
{
    QList<int> commands;
    for (int c = 0; c <= 23; ++c)
        commands << c;
    return commands << 64 << 128 << 255;
}

// The most payload a device's frame of the command may carry: an acknowledgement is a
// file and a position, a checked part its 13-byte record and the 256 bytes asked for;
// anything else (a pushed chunk is 9 + n bytes) what the 16-bit length field holds, less
// the command byte.
int longestPayload(int command)
{
    switch (command) {
    case 3: return 5;
    case 22: return 13 + 256;
    default: return 65535 - 1;
    }
}

// Commands whose frames reach the protocol's reply signals.
bool isReply(int command)
{
    return QList<int>{2, 5, 9, 10, 11, 12, 20}.contains(command);
}
// These commands are reported through on_commandplc_response, which also carries the payload
// length. The test can therefore check that the whole payload arrived and not only that a reply
// did.
bool isPlcReply(int command)
{
    return command >= 13 && command <= 19;
}
} // namespace

// Two rows for each of the 27 commands, at the limit and one byte past it, and three fixed
// lengths. A new command with a limit of its own needs a case in longestPayload(), or its rows
// expect 65534.
void TestCommFileTransfer::everyCommandAtItsLongestAndOnePast_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("payload");
    for (const int command : everyCommand()) {
        // Cuts the common prefix off the name, leaving for example FILE_GETDATA. A command without
        // a name gives an empty string, and its number then serves as the row label.
        const QString name = QString(AppProtocol::enumName_PlcTcpCommand(u8_t(command))).mid(int(qstrlen("E_APPPROTOCOL_")));
        const QString label = name.isEmpty() ? QString::number(command) : name;
        QTest::newRow(qPrintable(label + QStringLiteral(", longest"))) << command << longestPayload(command);
        QTest::newRow(qPrintable(label + QStringLiteral(", one past"))) << command << longestPayload(command) + 1;
    }
    // Lengths met before: an online packet of 693 bytes, an acknowledgement and a checked
    // part announcing all the field holds.
    QTest::newRow("SEND_ONLINE, 693 bytes") << 19 << 693;
    QTest::newRow("FILE_SENDTODEVICE, 65534 bytes") << 3 << 65534;
    QTest::newRow("FILE_GETDATA, 65534 bytes") << 22 << 65534;
}

// Each frame of the device is read up to the longest its command and its 16-bit length
// field allow, and refused, in one line, only past that: the frame after it is read in
// any case. One past the field's own limit is a length the field wraps to 0.
void TestCommFileTransfer::everyCommandAtItsLongestAndOnePast()
{
    QFETCH(int, command);
    QFETCH(int, payload);
    Rig rig;
    QVERIFY(rig.open());
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy marker(&rig.comm, &TcpCommunicator::messageReceived);
    int replies = 0;
    QList<int> plcLengths;
    connect(rig.protocol(), &AppProtocol::on_command_response, this, [&](u8_t c) { replies += c == command; });
    connect(rig.protocol(), &AppProtocol::on_commandplc_response, this, [&](u8_t c, u8_t *, u16_t length) {
        if (c == command)
            plcLengths << length;
    });
    // The frame as the device writes it: the length field holds payload + 1, in 16 bits.
    QByteArray frame("QZKX");
    // For a payload of 65535 the sum is 65536, which becomes 0 in 16 bits. The frame then
    // announces no length at all while 65535 filler bytes follow it, and the reader has to find
    // the next frame after them.
    const quint16 field = quint16(payload + 1);
    frame.append(char(field & 0xFF)).append(char(field >> 8)).append(char(command));
    frame.append(QByteArray(payload, char(0x11)));
    // Then a login reply, read in any case.
    rig.device.sendRaw(frame + StandInDevice::frame(20, QByteArray("\x00\x01", 2)));
    // Waiting for this login reply shows that the tested frame has been dealt with, as it was sent
    // earlier on the same stream. It also fails the test if a bad length made the reader lose its
    // place.
    QTRY_VERIFY(std::any_of(marker.cbegin(), marker.cend(), [](const QList<QVariant> &args) {
        return args.at(0).value<PlcTcpCommand>() == E_APPPROTOCOL_SEND_LOGIN && args.at(1).toString() == QLatin1String("OK");
    }));
    const bool taken = payload <= longestPayload(command);
    const bool fieldHoldsIt = payload <= 65534;
    const QStringList refusals = lines(console).filter(QStringLiteral("refused"));
    // No refusal is expected for a frame within the limit, nor for a length that the field cannot
    // express. That leaves commands 3 and 22: an acknowledgement of 6 bytes, for instance, is
    // refused as longer than 5.
    if (taken || !fieldHoldsIt) {
        QCOMPARE(refusals, QStringList());
    } else {
        const QString name = QString(AppProtocol::enumName_PlcTcpCommand(u8_t(command))).mid(int(qstrlen("E_APPPROTOCOL_")));
        QCOMPARE(refusals, QStringList{QStringLiteral("> The device sent a %1 frame of %2 bytes, longer than the %3 the "
                                                      "protocol allows; it was refused")
                                           .arg(name)
                                           .arg(payload)
                                           .arg(longestPayload(command))});
    }
    // Taken whole by what handles it, or not at all.
    if (isReply(command))
        QCOMPARE(replies, (taken ? 1 : 0) + (command == 20 ? 1 : 0));
    if (isPlcReply(command))
        QCOMPARE(plcLengths, taken ? QList<int>{payload} : QList<int>());
}

// A device pushes a file in one frame of any length its length field holds: the
// 324-byte parameter record, or the most one frame carries. It is taken at the first
// request, with no line but the file's own.
void TestCommFileTransfer::pushedFileInOneFrame_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("size");
    QTest::newRow("parameter record") << 0 << 324;
    QTest::newRow("parameter record and a WiFi section") << 0 << 324 + 172;
    QTest::newRow("log, the longest one frame carries") << 1 << 65534 - 9;
}

void TestCommFileTransfer::pushedFileInOneFrame()
{
    QFETCH(int, file);
    QFETCH(int, size);
    Rig rig;
    QVERIFY(rig.open());
    QTemporaryDir dir;
    rig.comm.setStoreDirectory(dir.path());
    const QByteArray content = pattern(size, 12);
    rig.device.files.insert(quint8(file), content);
    rig.device.pushChunkSize = size;
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QByteArray got;
    connect(&rig.comm, &TcpCommunicator::onFileRecv, this,
            [&](u8_t no, QByteArray *buf, u32_t n) { got = no == file ? buf->left(int(n)) : QByteArray("other"); });
    rig.comm.getFile(u8_t(file));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), size, 10000);
    QCOMPARE(got, content);
    // Command 4 frames recorded by the device are requests from this side. Exactly one means that
    // the long frame was accepted the first time and not asked for again.
    QCOMPARE(rig.device.framesWith(4).size(), 1);
    QCOMPARE(lines(console).filter(QStringLiteral("refused")), QStringList());
    QCOMPARE(lines(console).filter(QStringLiteral("failed")), QStringList());
    QVERIFY(!rig.protocol()->receiveRunning());
}

// A checked part longer than asked for is refused; the receive waiting for it ends at
// once with one line that says what the device sent, and asks no more.
void TestCommFileTransfer::overlongCheckedPartEndsTheReceive_data()
{
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QString>("line");
    QTest::newRow("first part") << 0
                                << "Receiving the project files failed: the device sent a FILE_GETDATA frame of 270 bytes, "
                                   "longer than the 269 the protocol allows before its first bytes";
    QTest::newRow("third part") << 512
                                << "Receiving the project files failed: the device sent a FILE_GETDATA frame of 270 bytes, "
                                   "longer than the 269 the protocol allows after 512 of 1000 bytes";
}

void TestCommFileTransfer::overlongCheckedPartEndsTheReceive()
{
    QFETCH(int, cutAt);
    QFETCH(QString, line);
    Rig rig;
    QVERIFY(rig.open());
    rig.device.files.insert(4, pattern(1000, 3));
    rig.device.longPartsFrom = cutAt;
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy failed(&rig.comm, &TcpCommunicator::transferFailed);
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    rig.comm.getSafeFile(4);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), line);
    // Looks for both words at once: the failure line already says what was sent, so a separate
    // refusal line beside it would be one too many.
    QCOMPARE(lines(console).filter(QRegularExpression(QStringLiteral("refused|failed"))), QStringList{"> " + line});
    QTest::qWait(100);
    // One request for each part taken plus the one answered too long: 0 / 256 + 1 = 1 and 512 /
    // 256 + 1 = 3. The request timer is at kNever, so only the refusal itself can have ended the
    // receive.
    QCOMPARE(rig.device.framesWith(22).size(), cutAt / 256 + 1);
    QCOMPARE(recv.count(), 0);
    QVERIFY(!rig.protocol()->receiveRunning());
}

// A device that acknowledges 256 bytes, then every chunk with an acknowledgement a byte too
// long: each is refused in a line, and the send that fails says what the device sent,
// not that it was silent.
void TestCommFileTransfer::sendFailingAfterRefusedAcknowledgementsSaysSo()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(681);
    rig.device.longAcksFrom = 512;
    // A refused acknowledgement confirms nothing, so the second chunk is resent every 50 ms until
    // the limit of 5 is used up, and the failure comes from there.
    rig.timers(50, Rig::kNever, Rig::kNever, 5);
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QSignalSpy failed(&rig.comm, &TcpCommunicator::transferFailed);
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), 681);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    const QString line = QStringLiteral("Sending the project binary failed: the device sent a FILE_SENDTODEVICE frame of 6 "
                                        "bytes, longer than the 5 the protocol allows after 256 of 681 bytes");
    QCOMPARE(failed.at(0).at(1).toString(), line);
    QTest::qWait(50);
    const QStringList said = lines(console);
    QCOMPARE(said.filter(QStringLiteral("failed")), QStringList{"> " + line});
    QCOMPARE(said.filter(QStringLiteral("does not answer")), QStringList());
    const QStringList refused = said.filter(QStringLiteral("refused"));
    // The number of refusals is left open, since it depends on how many resends were answered
    // before the send gave up. What counts is that there is at least one and that all have the
    // same text.
    QVERIFY(!refused.isEmpty());
    for (const QString &each : refused)
        QCOMPARE(each, QStringLiteral("> The device sent a FILE_SENDTODEVICE frame of 6 bytes, longer than the 5 the "
                                      "protocol allows; it was refused"));
}

// The send keeps its own copy: the caller's bytes may change or go while it runs.
void TestCommFileTransfer::sendOwnsItsBytes()
{
    Rig rig;
    QVERIFY(rig.open());
    const QByteArray file = pattern(1000, 4);
    // Built from pointer and size to force a real copy. A plain QByteArray copy would share its
    // data with file, and fill() would then detach to new memory and leave the bytes that
    // sendFile() was given unchanged.
    QByteArray callers(file.constData(), file.size()); // the caller's own bytes
    rig.device.coalesce = true;
    rig.comm.sendFile(2, reinterpret_cast<const u8_t *>(callers.constData()), u32_t(callers.size()));
    // Only chunks read from the caller's memory after this point would show the new value. The
    // device's output is held back meanwhile, so most of the 1000 bytes are still to be sent when
    // the buffer changes.
    callers.fill('\xEE'); // changed in place while the transfer runs
    QSignalSpy done(&rig.comm, &TcpCommunicator::sendCompleted);
    rig.device.coalesce = false;
    rig.device.flushHeld();
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.device.received.value(2), file);
}

// A file the device pushes when none was asked for is not taken (nor written anywhere).
void TestCommFileTransfer::fileNotAskedForIsNotTaken()
{
    Rig rig;
    QVERIFY(rig.open());
    QTemporaryDir dir;
    rig.comm.setStoreDirectory(dir.path());
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    const QByteArray log = pattern(300, 2);
    // The two chunks form a complete and correct file: 256 bytes with 44 left, then the last 44.
    // The missing request is thus the only reason for not taking it.
    rig.device.sendFrame(4, QByteArray(1, 1) + StandInDevice::u32le(0) + StandInDevice::u32le(44) + log.left(256));
    rig.device.sendFrame(4, QByteArray(1, 1) + StandInDevice::u32le(256) + StandInDevice::u32le(0) + log.mid(256));
    bool marker = false;
    connect(rig.protocol(), &AppProtocol::on_commandplc_response, this, [&](u8_t c) { marker = marker || c == 18; });
    // Sent after the pushed chunks on the same stream, so its signal shows that they have been
    // read. Without it, the zero count below could simply mean that they had not arrived yet.
    rig.device.sendFrame(18, StandInDevice::u32le(0));
    QTRY_VERIFY(marker); // the pushed frames before it were read
    QCOMPARE(recv.count(), 0);
    // Then the file asked for: it alone arrives.
    rig.device.files.insert(0, pattern(40, 6));
    rig.comm.getFile(0);
    QTRY_COMPARE(recv.count(), 1);
    QCOMPARE(recv.at(0).at(0).value<u8_t>(), u8_t(0));
    // The store directory stays empty after both the file that was not asked for and the parameter
    // file that was.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// The parameter file asked of a device that does not answer is asked again as often as
// any receive, then fails with one line.
void TestCommFileTransfer::parameterReadOfASilentDeviceEnds()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.answerRequests = false;
    rig.timers(Rig::kNever, 20);
    QSignalSpy failed(&rig.comm, &TcpCommunicator::transferFailed);
    rig.comm.getFile(0);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(),
             QStringLiteral("Receiving the device parameters failed: the device did not answer before its first bytes"));
    const int asked = rig.device.framesWith(4).size();
    // checkedRetryLimit caps the plain receive too: one request and three repeats make four. The
    // limit is read from the protocol, so the count follows if Rig sets another value.
    QCOMPARE(asked, 1 + rig.protocol()->timings().checkedRetryLimit);
    QVERIFY(!rig.protocol()->receiveRunning());
}

// Provides main() with a QCoreApplication, whose event loop the sockets and timers need, and no
// GUI. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestCommFileTransfer)
#include "tst_comm_filetransfer.moc"
