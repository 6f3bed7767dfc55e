// Device discovery: where sweeps go, which replies count, one row per device, the
// double-click that connects. Datagrams are not sent here.

#include "orbiskfixture.h"

#include "comm/standindevice.h"

#include "orbisk/coreapp.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtEndian>

namespace {

QNetworkAddressEntry entry(const QString &ip, int prefix, bool withBroadcast = true)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    e.setPrefixLength(prefix);
    if (withBroadcast && QHostAddress(ip).protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 mask = prefix ? ~quint32(0) << (32 - prefix) : 0;
        e.setBroadcast(QHostAddress(QHostAddress(ip).toIPv4Address() | ~mask));
    }
    return e;
}

QByteArray reply(quint16 serial, const QString &address, quint16 port, int major, int minor, int size = 43,
                 const QByteArray &magic = "QZKX", int command = 13)
{
    QByteArray d(size, '\0');
    auto *b = reinterpret_cast<uchar *>(d.data());
    if (size >= 7) {
        memcpy(b, magic.constData(), 4);
        qToLittleEndian(quint16(size - 6), b + 4);
        b[6] = uchar(command);
    }
    if (size >= 43) {
        qToLittleEndian(serial, b + 7);
        b[7 + 4] = uchar(minor);
        b[7 + 5] = uchar(major);
        qToLittleEndian(port, b + 7 + 16);
        qToBigEndian(QHostAddress(address).toIPv4Address(), b + 7 + 20);
    }
    return d;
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
};

void TestOrbiskDiscovery::discoveryPage()
{
    OrbiskData data;
    MainWindow window({QStringLiteral("Orbisk"), data.dataFile}, nullptr);
    window.controller()->setAddressEntries([] { return QList<QNetworkAddressEntry>(); });
    window.findChild<QRadioButton *>(QStringLiteral("radioButton_discoverTCP"))->click();
    QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_modeTCP"))->currentIndex(), 1);
    auto *search = window.findChild<QPushButton *>(QStringLiteral("pushButton_discoverDevices"));
    QCOMPARE(search->text(), QStringLiteral("Search Network for \nCorvanta Devices"));
    auto *label = window.findChild<QLabel *>(QStringLiteral("label_discovering"));
    search->click();
    QVERIFY(!search->isEnabled());
    QVERIFY(label->movie() && label->movie()->isValid());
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
    QTest::newRow("loopback") << QList<QNetworkAddressEntry>{entry("127.0.0.1", 8)} << QStringList();
    QTest::newRow("no broadcast") << QList<QNetworkAddressEntry>{entry("10.9.9.9", 24, false)} << QStringList();
    QTest::newRow("IPv6") << QList<QNetworkAddressEntry>{entry("fe80::1", 64)} << QStringList();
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
    QCOMPARE(found, expected);
}

void TestOrbiskDiscovery::replies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a device") << reply(7, "10.99.0.1", 502, 17, 30) << "10.99.0.1" << true;
    QTest::newRow("mapped sender") << reply(7, "10.99.0.1", 502, 17, 30) << "::ffff:10.99.0.1" << true;
    QTest::newRow("42 bytes") << reply(7, "10.99.0.1", 502, 17, 30, 42) << "10.99.0.1" << false;
    QTest::newRow("bad magic") << reply(7, "10.99.0.1", 502, 17, 30, 43, "QZKY") << "10.99.0.1" << false;
    QTest::newRow("wrong command") << reply(7, "10.99.0.1", 502, 17, 30, 43, "QZKX", 12) << "10.99.0.1" << false;
    QTest::newRow("another sender") << reply(7, "10.99.0.1", 502, 17, 30) << "10.99.0.9" << false;
    QByteArray badLength = reply(7, "10.99.0.1", 502, 17, 30);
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
    app.addDevice(device);
    app.addDevice(device);
    QVERIFY(CoreApp::parseReply(reply(7, "10.99.0.2", 503, 15, 8), QHostAddress("10.99.0.2"), &device));
    app.addDevice(device);
    QStandardItemModel *rows = app.discoveredDevices();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->item(0, 0)->text(), QStringLiteral("7"));
    QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("10.99.0.2"));
    QCOMPARE(rows->item(1, 2)->text(), QStringLiteral("503"));
    QCOMPARE(rows->item(0, 3)->text(), QStringLiteral("15.08"));
    QVERIFY(!rows->item(0, 0)->isEditable());
    // Four sweeps, then the discovery ends once.
    for (int sweep = 1; sweep < CoreApp::Sweeps; ++sweep)
        emit app.discoveryTimer()->timeout({});
    QCOMPARE(finished.size(), 1);
    QVERIFY(!app.isDiscovering());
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

QTEST_MAIN(TestOrbiskDiscovery)
#include "tst_orbisk_discovery.moc"
