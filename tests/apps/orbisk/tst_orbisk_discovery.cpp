// Device discovery: where sweeps go, which replies count, one row per device, the
// double-click that connects. Datagrams are sent only inside a network namespace of
// the test's own, whose one interface is the loopback.

#include "orbiskfixture.h"

#include "comm/standindevice.h"

#include "orbisk/coreapp.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sched.h>

namespace {

// Builds an interface address from fixed values, so that broadcastTargets() can be tried on
// subnets this machine does not have. The broadcast is set by hand because neither setIp() nor
// setPrefixLength() derives it; for IPv6, or with withBroadcast false, it stays null.
QNetworkAddressEntry entry(const QString &ip, int prefix, bool withBroadcast = true)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    e.setPrefixLength(prefix);
    if (withBroadcast && QHostAddress(ip).protocol() == QAbstractSocket::IPv4Protocol) {
        // Shifting a 32-bit value by 32 is undefined in C++, so prefix 0 takes the zero mask
        // directly. A /24 shifts by 8 and gives 0xFFFFFF00, whose complement turns the last octet
        // into 255; a /16 does the same to the last two.
        const quint32 mask = prefix ? ~quint32(0) << (32 - prefix) : 0;
        e.setBroadcast(QHostAddress(QHostAddress(ip).toIPv4Address() | ~mask));
    }
    return e;
}

// Builds a reply from a 7-byte header and a 36-byte payload. The defaults make a well-formed one,
// and the trailing parameters let a caller spoil a single property. Below 43 bytes the payload
// stays zero, while the header still matches the shorter size.
QByteArray reply(quint16 serial, const QString &address, quint16 port, int major, int minor, int size = 43,
                 const QByteArray &magic = "QZKX", int command = 13)
{
    QByteArray d(size, '\0');
    auto *b = reinterpret_cast<uchar *>(d.data());
    if (size >= 7) {
        memcpy(b, magic.constData(), 4);
        // The length counts what follows the first six bytes, the command byte included: 43 bytes
        // in all are written as 37.
        qToLittleEndian(quint16(size - 6), b + 4);
        b[6] = uchar(command);
    }
    if (size >= 43) {
        qToLittleEndian(serial, b + 7);
        // The minor number comes before the major: 17.30 is stored as 30 at offset 11 and 17 at
        // offset 12.
        b[7 + 4] = uchar(minor);
        b[7 + 5] = uchar(major);
        qToLittleEndian(port, b + 7 + 16);
        // The address alone is big-endian; the length, serial and port are little-endian.
        qToBigEndian(QHostAddress(address).toIPv4Address(), b + 7 + 20);
    }
    return d;
}

// Why the private network could not be made; empty when the test runs inside it.
QString privateNetworkProblem = QStringLiteral("not tried");

// Must run on the main thread before any other thread exists: the namespace is the
// calling thread's.
QString enterPrivateNetwork()
{
    // Looked for before the namespace is entered, because without the tool the new loopback could
    // not be brought up and the process would be left with a dead network.
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("no ip command");
    // The kernel may refuse this to an unprivileged process. The reason is kept as text for the
    // skip message, so errno is read at once, before another call can change it.
    if (::unshare(CLONE_NEWNET) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

// The loopback up, with 10.99.0.1/24 (and its broadcast) and 10.99.0.2 on it.
QString configureLoopback()
{
    // "brd +" makes ip work the broadcast address out from the prefix. Only the first address asks
    // for it.
    const QList<QStringList> commands{{"link", "set", "lo", "up"},
                                      {"addr", "add", "10.99.0.1/24", "brd", "+", "dev", "lo"},
                                      {"addr", "add", "10.99.0.2/24", "dev", "lo"}};
    // execute() waits for the command to end and returns a negative number when it could not start
    // or crashed, so comparing with 0 catches those cases as well as a failing exit code.
    for (const QStringList &arguments : commands)
        if (QProcess::execute(QStringLiteral("ip"), arguments) != 0)
            return QStringLiteral("ip %1 failed").arg(arguments.join(QLatin1Char(' ')));
    return QString();
}

// Devices on 10.99.0.1 and 10.99.0.2 answering discovery requests on port 8020; the
// first request also gets the replies that must be dropped.
class Responder : public QObject
{
public:
    explicit Responder(quint16 devicePort)
        : m_devicePort(devicePort)
    {
        // Bound to any address, because on Linux a socket bound to one host address does not
        // receive datagrams sent to the subnet's broadcast address.
        m_listener.bind(QHostAddress::AnyIPv4, CoreApp::RequestPort);
        // Each device answers from a socket bound to its own address, since a reply counts only
        // when its sender is the address written inside it. Port 0 lets the system pick a free
        // one.
        m_first.bind(QHostAddress(QStringLiteral("10.99.0.1")), 0);
        m_second.bind(QHostAddress(QStringLiteral("10.99.0.2")), 0);
        connect(&m_listener, &QUdpSocket::readyRead, this, &Responder::answer);
    }

    // Kept in order of arrival. The tests count them, and answer() uses the size to recognise the
    // first one.
    QList<QNetworkDatagram> requests;

    void send(QUdpSocket &from, const QByteArray &datagram, const QHostAddress &to)
    {
        from.writeDatagram(datagram, to, CoreApp::ReplyPort);
    }
    QUdpSocket &first() { return m_first; }

private:
    void answer()
    {
        // readyRead is not emitted again while a datagram is left unread, so the queue is emptied
        // in one go.
        while (m_listener.hasPendingDatagrams()) {
            const QNetworkDatagram request = m_listener.receiveDatagram();
            requests << request;
            const QHostAddress to = request.senderAddress();
            // The request has already been appended, so a size of 1 means this is the first.
            if (requests.size() == 1) {
                // These three are each wrong in one way only: a byte short, another last magic
                // letter, command 12 instead of 13. Serial 5 is used nowhere else, so accepting
                // one of them would show as an extra row.
                send(m_first, reply(5, "10.99.0.1", m_devicePort, 17, 30, 42), to);
                send(m_first, reply(5, "10.99.0.1", m_devicePort, 17, 30, 43, "QZKY"), to);
                send(m_first, reply(5, "10.99.0.1", m_devicePort, 17, 30, 43, "QZKX", 12), to);
                // A reply naming another device than its sender.
                send(m_first, reply(6, "10.99.0.3", m_devicePort, 17, 30), to);
            }
            // Both devices carry serial 7 and differ in address only, and they answer every
            // request. The list must therefore keep them apart and still not grow with each sweep.
            send(m_first, reply(7, "10.99.0.1", m_devicePort, 17, 30), to);
            send(m_second, reply(7, "10.99.0.2", m_devicePort, 17, 30), to);
        }
    }

    quint16 m_devicePort;
    QUdpSocket m_listener;
    QUdpSocket m_first;
    QUdpSocket m_second;
};

// Reads a row's cells in column order. The row must be filled in all columns, as item() returns
// null for a cell that was never set.
QStringList rowTexts(QStandardItemModel *rows, int row)
{
    QStringList texts;
    for (int column = 0; column < rows->columnCount(); ++column)
        texts << rows->item(row, column)->text();
    return texts;
}

} // namespace

class TestOrbiskDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void targets_data();
    void targets();
    void replies_data();
    void replies();
    void rows();
    void doubleClickConnects();
    void discoveryPage();
    void sweepsOnTheNetwork();
    void doubleClickMidSweep();
    void parameterReplyOnTheLinkListsTheDevice();

private:
    // Skips unless this process is in its own network, with the loopback alone.
    static bool inPrivateNetwork();
};

// Both conditions are needed: the setup reported no problem, and the interfaces seen right now are
// a single loopback. The second looks at the actual state instead of relying on the recorded text.
bool TestOrbiskDiscovery::inPrivateNetwork()
{
    if (!privateNetworkProblem.isEmpty())
        return false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return interfaces.size() == 1 && interfaces.first().flags().testFlag(QNetworkInterface::IsLoopBack);
}

void TestOrbiskDiscovery::sweepsOnTheNetwork()
{
    // QSKIP returns from the function it stands in, so it has to be here and not inside
    // inPrivateNetwork().
    if (!inPrivateNetwork())
        QSKIP(qPrintable(QStringLiteral("network namespaces not allowed here: UDP discovery not tested (%1)")
                             .arg(privateNetworkProblem)));
    StandInDevice device(nullptr, QHostAddress(QStringLiteral("10.99.0.1")));
    // Made before the discovery starts, so that the listener is already bound when the first sweep
    // goes out.
    Responder responder(device.port());
    CoreApp app(nullptr);
    app.setSweepInterval(150);
    QSignalSpy finished(&app, &CoreApp::discoveryFinished);
    app.startDiscovery();
    QTRY_COMPARE(finished.size(), 1);
    // Long enough for two more intervals of 150, so a timer left running would show up as a second
    // finish or as more requests than Sweeps.
    QTest::qWait(400);
    QCOMPARE(finished.size(), 1);

    // Four sweeps, each one request to the loopback network's own broadcast address.
    QTRY_COMPARE(responder.requests.size(), CoreApp::Sweeps);
    for (const QNetworkDatagram &request : qAsConst(responder.requests)) {
        QCOMPARE(request.data(), QByteArray("\xEE\xDD\xCC\xAA", 4));
        QCOMPARE(request.destinationAddress(), QHostAddress(QStringLiteral("10.99.0.255")));
    }

    // One row per serial and address; the dropped replies list nothing.
    QStandardItemModel *rows = app.discoveredDevices();
    QCOMPARE(rows->rowCount(), 2);
    QStringList listed{rowTexts(rows, 0).join(QLatin1Char(' ')), rowTexts(rows, 1).join(QLatin1Char(' '))};
    // The two devices answer from separate sockets, so the order of their rows is not fixed;
    // sorting takes it out of the comparison.
    listed.sort();
    const QString port = QString::number(device.port());
    QCOMPARE(listed, QStringList({QStringLiteral("7 10.99.0.1 %1 17.30").arg(port),
                                  QStringLiteral("7 10.99.0.2 %1 17.30").arg(port)}));

    // A reply after the discovery ended is not listed.
    responder.send(responder.first(), reply(8, "10.99.0.1", device.port(), 17, 30),
                   QHostAddress(QStringLiteral("10.99.0.1")));
    // The late reply is well-formed and has the unused serial 8, so only its lateness can keep it
    // out. Without the wait the count would be read before the datagram had arrived.
    QTest::qWait(100);
    QCOMPARE(rows->rowCount(), 2);
}

// Connecting from a row while the discovery is still running must end it early, with a single
// request sent.
void TestOrbiskDiscovery::doubleClickMidSweep()
{
    if (!inPrivateNetwork())
        QSKIP(qPrintable(QStringLiteral("network namespaces not allowed here: UDP discovery not tested (%1)")
                             .arg(privateNetworkProblem)));
    OrbiskData data;
    MainWindow window({QStringLiteral("Orbisk"), data.dataFile}, nullptr);
    StandInDevice device(nullptr, QHostAddress(QStringLiteral("10.99.0.1")));
    Responder responder(device.port());
    CoreApp *app = window.controller();
    // The long interval keeps the second sweep out of the test's lifetime, so the discovery is
    // still running at the double-click and the request count must be 1.
    app->setSweepInterval(60000);
    QSignalSpy finished(app, &CoreApp::discoveryFinished);
    window.findChild<QRadioButton *>(QStringLiteral("radioButton_discoverTCP"))->click();
    window.findChild<QPushButton *>(QStringLiteral("pushButton_discoverDevices"))->click();
    QTreeView *view = window.discoveryView();
    QTRY_COMPARE(view->model()->rowCount(), 2);
    QVERIFY(app->isDiscovering());
    const int row = view->model()->index(0, 1).data().toString() == QLatin1String("10.99.0.1") ? 0 : 1;
    // Column 3 is used here and column 0 in doubleClickConnects(), since the row decides what is
    // dialled and not the cell. The signal is handled during the emit, so the end of the discovery
    // is checked without waiting.
    emit view->doubleClicked(view->model()->index(row, 3));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!app->isDiscovering());
    QTRY_VERIFY(device.hasClient());
    QCOMPARE(responder.requests.size(), 1);
    // Locals are destroyed in reverse order, so the device would go before the window. Closing the
    // link first keeps it from breaking under a live window.
    window.project()->communicator()->disconnectFromdevice();
}

void TestOrbiskDiscovery::discoveryPage()
{
    OrbiskData data;
    MainWindow window({QStringLiteral("Orbisk"), data.dataFile}, nullptr);
    // With no address entries there is no broadcast target, so the page's states can be tested on
    // any machine without sending a datagram. This must be set before the search is clicked.
    window.controller()->setAddressEntries([] { return QList<QNetworkAddressEntry>(); });
    window.findChild<QRadioButton *>(QStringLiteral("radioButton_discoverTCP"))->click();
    QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_modeTCP"))->currentIndex(), 1);
    auto *search = window.findChild<QPushButton *>(QStringLiteral("pushButton_discoverDevices"));
    QCOMPARE(search->text(), QStringLiteral("Search Network for \nCorvanta Devices"));
    auto *label = window.findChild<QLabel *>(QStringLiteral("label_discovering"));
    search->click();
    QVERIFY(!search->isEnabled());
    // isValid() is false when the animation cannot be read, so this also covers the animation
    // itself and not just that a movie was set.
    QVERIFY(label->movie() && label->movie()->isValid());
    // Counts from 1 because the click has already made the first sweep: three ticks complete the
    // four. The braces build the private argument of QTimer's signal, which lets the test fire
    // ticks without waiting.
    for (int sweep = 1; sweep < CoreApp::Sweeps; ++sweep)
        emit window.controller()->discoveryTimer()->timeout({});
    QVERIFY(search->isEnabled());
    QVERIFY(!label->movie());
    QCOMPARE(label->text(), QStringLiteral("Discovery Completed..."));
    window.findChild<QRadioButton *>(QStringLiteral("radioButton_manualTCP"))->click();
    QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_modeTCP"))->currentIndex(), 0);
}

void TestOrbiskDiscovery::targets_data()
{
    QTest::addColumn<QList<QNetworkAddressEntry>>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two /24 subnets") << QList<QNetworkAddressEntry>{entry("192.168.2.15", 24), entry("10.0.0.7", 24)}
                                     << QStringList{"192.168.2.255", "10.0.0.255"};
    QTest::newRow("a /16 subnet") << QList<QNetworkAddressEntry>{entry("10.1.2.3", 16)} << QStringList{"10.1.255.255"};
    // This entry does have a broadcast address, so it is left out for being a loopback address.
    // The sweep tests send through the loopback interface using other addresses, so the choice has
    // to go by address and not by interface.
    QTest::newRow("loopback") << QList<QNetworkAddressEntry>{entry("127.0.0.1", 8)} << QStringList();
    QTest::newRow("no broadcast") << QList<QNetworkAddressEntry>{entry("10.9.9.9", 24, false)} << QStringList();
    QTest::newRow("IPv6") << QList<QNetworkAddressEntry>{entry("fe80::1", 64)} << QStringList();
    // Both addresses lie in one subnet and share its broadcast address; without merging them, each
    // sweep would ask every device there twice.
    QTest::newRow("each once") << QList<QNetworkAddressEntry>{entry("10.0.0.7", 24), entry("10.0.0.8", 24)}
                               << QStringList{"10.0.0.255"};
}

void TestOrbiskDiscovery::targets()
{
    QFETCH(QList<QNetworkAddressEntry>, entries);
    QFETCH(QStringList, expected);
    QStringList found;
    for (const QHostAddress &address : CoreApp::broadcastTargets(entries))
        found << address.toString();
    // The lists are compared in order, so the targets must come in the order of the entries.
    QCOMPARE(found, expected);
}

// The first two rows are accepted. Each of the others departs from the first in a single property,
// so a refusal points to one check.
void TestOrbiskDiscovery::replies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a device") << reply(7, "10.99.0.1", 502, 17, 30) << "10.99.0.1" << true;
    // A dual-stack socket reports an IPv4 sender in this IPv6 form, which must count as the same
    // address as the plain one in the reply.
    QTest::newRow("mapped sender") << reply(7, "10.99.0.1", 502, 17, 30) << "::ffff:10.99.0.1" << true;
    QTest::newRow("42 bytes") << reply(7, "10.99.0.1", 502, 17, 30, 42) << "10.99.0.1" << false;
    QTest::newRow("bad magic") << reply(7, "10.99.0.1", 502, 17, 30, 43, "QZKY") << "10.99.0.1" << false;
    QTest::newRow("wrong command") << reply(7, "10.99.0.1", 502, 17, 30, 43, "QZKX", 12) << "10.99.0.1" << false;
    QTest::newRow("another sender") << reply(7, "10.99.0.1", 502, 17, 30) << "10.99.0.9" << false;
    QByteArray badLength = reply(7, "10.99.0.1", 502, 17, 30);
    // Byte 4 is the low byte of the length: 37 becomes 99 while the datagram still has 43 bytes.
    badLength[4] = char(99);
    QTest::newRow("length that does not fit") << badLength << "10.99.0.1" << false;
}

void TestOrbiskDiscovery::replies()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, sender);
    QFETCH(bool, accepted);
    CoreApp::DiscoveredDevice device;
    QCOMPARE(CoreApp::parseReply(datagram, QHostAddress(sender), &device), accepted);
    // The fields are read only after acceptance; nothing is required of them when the reply is
    // refused.
    if (accepted) {
        QCOMPARE(int(device.serial), 7);
        QCOMPARE(QHostAddress(device.address).toString(), QStringLiteral("10.99.0.1"));
        QCOMPARE(int(device.port), 502);
        QCOMPARE(int(device.firmwareMajor), 17);
        QCOMPARE(int(device.firmwareMinor), 30);
    }
}

void TestOrbiskDiscovery::rows()
{
    CoreApp app(nullptr);
    app.setAddressEntries([] { return QList<QNetworkAddressEntry>(); });
    QSignalSpy finished(&app, &CoreApp::discoveryFinished);
    app.startDiscovery();
    QCOMPARE(app.discoveredDevices()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Firmware Version"));
    CoreApp::DiscoveredDevice device;
    QVERIFY(CoreApp::parseReply(reply(7, "10.99.0.1", 502, 15, 8), QHostAddress("10.99.0.1"), &device));
    // The second call repeats serial and address and must add nothing. The next device has the
    // same serial at another address and gets its own row.
    app.addDevice(device);
    app.addDevice(device);
    QVERIFY(CoreApp::parseReply(reply(7, "10.99.0.2", 503, 15, 8), QHostAddress("10.99.0.2"), &device));
    app.addDevice(device);
    QStandardItemModel *rows = app.discoveredDevices();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->item(0, 0)->text(), QStringLiteral("7"));
    QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("10.99.0.2"));
    QCOMPARE(rows->item(1, 2)->text(), QStringLiteral("503"));
    // The minor number is padded to two digits, so 8 reads "15.08" and cannot be taken for 15.80.
    QCOMPARE(rows->item(0, 3)->text(), QStringLiteral("15.08"));
    QVERIFY(!rows->item(0, 0)->isEditable());
    // Four sweeps, then the discovery ends once.
    for (int sweep = 1; sweep < CoreApp::Sweeps; ++sweep)
        emit app.discoveryTimer()->timeout({});
    QCOMPARE(finished.size(), 1);
    QVERIFY(!app.isDiscovering());
    // Ending the discovery keeps the rows, so a device can still be picked afterwards.
    QCOMPARE(rows->rowCount(), 2);
}

void TestOrbiskDiscovery::doubleClickConnects()
{
    OrbiskData data;
    MainWindow window({QStringLiteral("Orbisk"), data.dataFile}, nullptr);
    StandInDevice device;
    CoreApp *app = window.controller();
    app->setAddressEntries([] { return QList<QNetworkAddressEntry>(); });
    QSignalSpy finished(app, &CoreApp::discoveryFinished);
    app->startDiscovery();
    CoreApp::DiscoveredDevice found;
    QVERIFY(CoreApp::parseReply(reply(9, "127.0.0.1", device.port(), 17, 30), QHostAddress::LocalHost, &found));
    app->addDevice(found);
    QTreeView *view = window.discoveryView();
    emit view->doubleClicked(view->model()->index(0, 0));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!app->isDiscovering());
    QTRY_VERIFY(device.hasClient());
    window.project()->communicator()->disconnectFromdevice();
}

// A device's own parameter reply on an open TCP link lists it too.
void TestOrbiskDiscovery::parameterReplyOnTheLinkListsTheDevice()
{
    OrbiskData data;
    MainWindow window({QStringLiteral("Orbisk"), data.dataFile}, nullptr);
    StandInDevice device;
    window.connectTcp(QStringLiteral("127.0.0.1"), device.port());
    // The two ends learn of the connection separately: the device must have a client to send to,
    // and the window's side must be connected, before a frame is sent.
    QTRY_VERIFY(device.hasClient());
    QTRY_VERIFY(window.project()->communicator()->isConnected());
    // The reply's payload: serial at 0, firmware minor and major at 4 and 5, listen
    // port at 16, the address (in network order) at 20; 36 bytes in all.
    QByteArray payload(36, '\0');
    auto *bytes = reinterpret_cast<uchar *>(payload.data());
    // These are the offsets of reply() without its 7 header bytes: the port at 16 here is at 23 in
    // the datagram.
    qToLittleEndian(quint16(9), bytes);
    bytes[4] = 30;
    bytes[5] = 17;
    qToLittleEndian(quint16(1502), bytes + 16);
    qToBigEndian(QHostAddress(QStringLiteral("10.20.30.40")).toIPv4Address(), bytes + 20);
    // Command 13 is also that of the discovery reply. The address in the payload is not the one
    // the link was dialled to, so over TCP the listed address comes from the payload and need not
    // match the peer.
    device.sendFrame(13, payload);
    QStandardItemModel *rows = window.controller()->discoveredDevices();
    // No discovery was started in this test, so a row can be added outside one.
    QTRY_COMPARE(rows->rowCount(), 1);
    QCOMPARE(rowTexts(rows, 0), QStringList({"9", "10.20.30.40", "1502", "17.30"}));
    // The same device again is not listed twice.
    device.sendFrame(13, payload);
    // A frame with another command, sent after the repeat, must not add a row either.
    device.sendFrame(12, QByteArray(4, '\0'));
    QTest::qWait(100);
    QCOMPARE(rows->rowCount(), 1);
    window.project()->communicator()->disconnectFromdevice();
}

// Written out instead of QTEST_MAIN because the namespace has to be entered before QApplication is
// constructed.
int main(int argc, char *argv[])
{
    privateNetworkProblem = enterPrivateNetwork();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Run only once the namespace was entered; otherwise the commands would change the loopback of
    // the machine itself.
    if (privateNetworkProblem.isEmpty())
        privateNetworkProblem = configureLoopback();
    TestOrbiskDiscovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_orbisk_discovery.moc"
