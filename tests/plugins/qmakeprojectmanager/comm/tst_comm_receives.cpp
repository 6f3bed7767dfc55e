// A receive over TCP is matched to the request it answers: the parameters read as the
// link comes up and a download run side by side, each taking only its own file, and
// what the device pushes unasked is neither handed on nor written.

#include "comm/appprotocol.h"
#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "standindevice.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + seed) & 0xFF);
    return b;
}

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// The facade set to reach the stand-in over TCP.
TcpCommunicator *aimAt(InterCommunicator &facade, const StandInDevice &device)
{
    facade.setComInterface(ComTcp);
    TcpCommunicator *tcp = facade.tcpcomm();
    tcp->connection()->host = QStringLiteral("127.0.0.1");
    tcp->connection()->port = device.port();
    tcp->setStopOnlineWaitMs(10);
    return tcp;
}

// What the stand-in does in each row, besides answering what it is asked.
const QStringList &scenes()
{
    static const QStringList list{"download alone",
                                  "parameters answered during a download",
                                  "parameters still being pushed when a download starts",
                                  "log pushed unasked during a download",
                                  "log pushed unasked during the parameter read"};
    return list;
}

} // namespace

class TestCommReceives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerCommMetaTypes(); }
    void cleanup() { SerialCommunicator::resetInstance(); }
    void receiveTakesOnlyWhatItAskedFor_data();
    void receiveTakesOnlyWhatItAskedFor();
    void cancelledDownloadLeavesTheParameterRead();
};

void TestCommReceives::receiveTakesOnlyWhatItAskedFor_data()
{
    QTest::addColumn<QString>("scene");
    for (const QString &scene : scenes())
        QTest::newRow(qPrintable(scene)) << scene;
}

// Each row: the files asked for arrive whole, once, each to its own request; the
// download's progress is its own and it ends with its own line; nothing fails; nothing
// the device pushed unasked is handed on or written.
void TestCommReceives::receiveTakesOnlyWhatItAskedFor()
{
    QFETCH(QString, scene);
    const bool download = !scene.contains(QLatin1String("parameter read"));
    const bool paramsHeld = scene.startsWith(QLatin1String("parameters")) || !download;

    StandInDevice device;
    InterCommunicator facade;
    TcpCommunicator *tcp = aimAt(facade, device);
    QTemporaryDir store;
    tcp->setStoreDirectory(store.path());

    // Parameters longer than one chunk where they are still arriving when the download starts.
    const QByteArray parameters = pattern(scene.contains(QLatin1String("still")) ? 600 : 324, 1);
    const QByteArray archive = pattern(1000, 2);
    device.files.insert(DeviceFile::Parameters, parameters);
    device.files.insert(DeviceFile::ProjectArchive, archive);
    device.files.insert(DeviceFile::Log, pattern(300, 3));
    if (paramsHeld)
        device.pushChunksBeforeHold = scene.contains(QLatin1String("still")) ? 1 : 0;

    QSignalSpy console(tcp, &TcpCommunicator::consoleMessage);
    QSignalSpy failed(&facade, &InterCommunicator::transferFailed);
    QSignalSpy progress(&facade, &InterCommunicator::receiveProgress);
    QSignalSpy paramProgress(tcp, &TcpCommunicator::onFileRecvProgress);
    QHash<u8_t, QList<QByteArray>> arrived;
    connect(&facade, &InterCommunicator::onFileRecv, this,
            [&](u8_t file, QByteArray *buffer, u32_t size) { arrived[file] << buffer->left(int(size)); });

    // Connecting asks for the parameters.
    facade.connectToDevice();
    QTRY_VERIFY(facade.isConnected() && device.hasClient() && !device.framesWith(4).isEmpty());
    if (scene == QLatin1String("log pushed unasked during the parameter read")) {
        device.push(DeviceFile::Log);
        device.releasePushes();
    } else if (scene.contains(QLatin1String("still"))) {
        // The first chunk has arrived.
        QTRY_VERIFY(!paramProgress.isEmpty());
    } else if (!paramsHeld) {
        QTRY_COMPARE(arrived.value(DeviceFile::Parameters).size(), 1);
    }

    if (download) {
        // The device does its part once it served the download's first part.
        bool once = false;
        connect(&device, &StandInDevice::frameReceived, this, [&](quint8 command) {
            if (command != E_APPPROTOCOL_FILE_GETDATA || once)
                return;
            once = true;
            if (scene.contains(QLatin1String("log pushed")))
                device.push(DeviceFile::Log);
            else
                device.releasePushes();
        });
        progress.clear();
        facade.getSafeFile(DeviceFile::ProjectArchive);
        QVERIFY(facade.transferRunning());
        QTRY_COMPARE_WITH_TIMEOUT(arrived.value(DeviceFile::ProjectArchive).size(), 1, 10000);
        QCOMPARE(arrived.value(DeviceFile::ProjectArchive).first(), archive);
        // Its progress alone was told as the transfer's.
        QVERIFY(!progress.isEmpty());
        for (const QList<QVariant> &args : qAsConst(progress))
            QCOMPARE(args.at(1).value<u32_t>(), u32_t(archive.size()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(arrived.value(DeviceFile::Parameters).size(), 1, 10000);
    QCOMPARE(arrived.value(DeviceFile::Parameters).first(), parameters);
    QTRY_VERIFY(!facade.transferRunning() && !tcp->protocol()->receiveRunning());

    // A frame after all of them is read, and nothing more arrived meanwhile.
    QSignalSpy login(tcp, &TcpCommunicator::messageReceived);
    device.sendFrame(E_APPPROTOCOL_SEND_LOGIN, QByteArray("\x00\x01", 2));
    QTRY_COMPARE(login.count(), 1);
    QCOMPARE(arrived.keys().size(), download ? 2 : 1);
    QCOMPARE(arrived.value(DeviceFile::ProjectArchive).size(), download ? 1 : 0);
    QCOMPARE(arrived.value(DeviceFile::Parameters).size(), 1);
    QCOMPARE(failed.count(), 0);
    const QStringList lines = texts(console);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("failed|refused|Error"))), QStringList());
    QCOMPARE(lines.filter(QStringLiteral("Received")),
             download ? QStringList{QStringLiteral("> Received the project files: 1000 bytes")} : QStringList());
    // What nothing asked for is not written.
    QCOMPARE(QDir(store.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    facade.disconnectFromdevice();
}

// Cancel ends the download, in one line; the parameters read beside it are still
// waited for, asked again, and taken.
void TestCommReceives::cancelledDownloadLeavesTheParameterRead()
{
    StandInDevice device;
    InterCommunicator facade;
    TcpCommunicator *tcp = aimAt(facade, device);
    const QByteArray parameters = pattern(324, 1);
    device.files.insert(DeviceFile::Parameters, parameters);
    device.files.insert(DeviceFile::ProjectArchive, pattern(1000, 2));
    device.pushChunksBeforeHold = 0;
    QSignalSpy failed(&facade, &InterCommunicator::transferFailed);
    QList<QPair<u8_t, QByteArray>> arrived;
    connect(&facade, &InterCommunicator::onFileRecv, this,
            [&](u8_t file, QByteArray *buffer, u32_t size) { arrived.append({file, buffer->left(int(size))}); });
    facade.connectToDevice();
    QTRY_VERIFY(facade.isConnected() && device.hasClient() && !device.framesWith(4).isEmpty());

    device.coalesce = true;
    facade.getSafeFile(DeviceFile::ProjectArchive);
    QVERIFY(facade.transferRunning());
    facade.cancelFileTransfer();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(),
             QStringLiteral("Receiving the project files failed: it was cancelled before its first bytes"));
    QVERIFY(!facade.transferRunning());
    QVERIFY(tcp->protocol()->receiveRunning());

    // The device lets go of what it held (the cancel ended its pushing too); asked
    // again, it answers.
    device.pushChunksBeforeHold = -1;
    device.coalesce = false;
    device.flushHeld();
    AppProtocol::Timings timings;
    timings.requestMs = 200;
    timings.checkedRetryLimit = 1000; // asked until it answers, however slow the machine
    tcp->setProtocolTimings(timings);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);
    QCOMPARE(arrived.first(), qMakePair(u8_t(DeviceFile::Parameters), parameters));
    QCOMPARE(failed.count(), 1);
    facade.disconnectFromdevice();
}

QTEST_GUILESS_MAIN(TestCommReceives)
#include "tst_comm_receives.moc"
