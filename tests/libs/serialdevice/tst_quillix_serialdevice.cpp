// The serial port and port-list layer, against a socat pseudo-terminal pair.

#include "serialdevice/qextserialport.h"
#include "serialdevice/serialdeviceenumerator.h"

#include "ptypair.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The system's list replaced by one the test controls.
class FakeSystemEnumerator : public SerialDeviceEnumerator
{
public:
    QStringList system;

protected:
    // Reads the public field at call time, so a test changes what the next poll finds just by
    // assigning to it.
    QStringList systemPorts() const override { return system; }
};

} // namespace

class TestSerialDevice : public QObject
{
    Q_OBJECT

private slots:
    void portCarriesBytesBothWays();
    void reopeningClosesTheOldPortFirst();
    void missingPortDoesNotOpen();
    void enumeratorReportsOnlyChanges();
    void emptyListAtStartIsNotReported();
};

void TestSerialDevice::portCarriesBytesBothWays()
{
    PtyPair pair;
    if (!pair.start())
        QSKIP("socat is not available");
    // The far end of the pair is a plain QSerialPort, so bytes are checked against a second,
    // independent implementation.
    QSerialPort &far = *pair.device();

    QextSerialPort port;
    port.setPortName(pair.pcDevice());
    port.setBaudRate(BAUD115200);
    port.setDataBits(DATA_8);
    port.setParity(PAR_NONE);
    port.setStopBits(STOP_1);
    port.setFlowControl(FLOW_OFF);
    port.setTimeout(0, 10);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QVERIFY(port.isOpen());
    QCOMPARE(port.baudRate(), BAUD115200);

    const QByteArray command = QByteArray("AT+VERSION=?\r\n");
    QCOMPARE(port.write(command), qint64(command.size()));
    port.flush();
    QByteArray atFar;
    // The command may arrive in several pieces, so they are collected until the full length is
    // there. Surplus bytes also end the wait and then fail the exact comparison below.
    QVERIFY(QTest::qWaitFor([&] { atFar += far.readAll(); return atFar.size() >= command.size(); }, 3000));
    QCOMPARE(atFar, command);

    QSignalSpy readyRead(&port, &QIODevice::readyRead); // a polled port never signals
    const QByteArray reply = QByteArray("VERSION=17.30\r\n");
    far.write(reply);
    far.flush();
    QByteArray received;
    QVERIFY(QTest::qWaitFor([&] {
        // Without a readyRead signal the caller has to ask for bytes itself; qWaitFor runs this
        // check repeatedly for up to three seconds.
        if (port.bytesAvailable() > 0)
            received += port.readAll();
        return received.size() >= reply.size();
    }, 3000));
    QCOMPARE(received, reply);
    QVERIFY(readyRead.isEmpty());
    QCOMPARE(port.bytesAvailable(), qint64(0));

    port.close();
    QVERIFY(!port.isOpen());
}

void TestSerialDevice::reopeningClosesTheOldPortFirst()
{
    PtyPair first;
    PtyPair second;
    if (!first.start() || !second.start())
        QSKIP("socat is not available");
    QextSerialPort port;
    port.setPortName(first.pcPort());
    QVERIFY(port.open(QIODevice::ReadWrite));
    // The name changes while the first port is still open and no close() comes between. A byte
    // arriving at the second pair's far end shows that open() really moved to the new port.
    port.setPortName(second.pcPort());
    QVERIFY(port.open(QIODevice::ReadWrite));

    QSerialPort &far = *second.device();
    port.write("x");
    port.flush();
    QVERIFY(QTest::qWaitFor([&] { return far.bytesAvailable() > 0; }, 3000));
    QCOMPARE(far.readAll(), QByteArray("x"));
}

void TestSerialDevice::missingPortDoesNotOpen()
{
    QextSerialPort port;
    port.setPortName(QStringLiteral("/nonexistent/ttyLF9"));
    QVERIFY(!port.open(QIODevice::ReadWrite));
    QVERIFY(!port.isOpen());
    QVERIFY(!port.errorString().isEmpty());
    port.close(); // closing a port that never opened is harmless
}

void TestSerialDevice::enumeratorReportsOnlyChanges()
{
    FakeSystemEnumerator enumerator;
    enumerator.system = QStringList{QStringLiteral("COM4"), QStringLiteral("COM1")};
    enumerator.setPollInterval(10);
    // COM1 stands in both lists and must be reported once; the expected list is the union, sorted.
    // The extra ports are set through a static method, so they outlast this enumerator.
    SerialDeviceEnumerator::setExtraPorts({QStringLiteral("COM3"), QStringLiteral("COM1")});
    QSignalSpy changed(&enumerator, &SerialDeviceEnumerator::hasChanged);

    enumerator.setEnabled(true);
    QCOMPARE(changed.count(), 1); // at once, not on the first poll
    // takeFirst also empties the spy, so the later counts of 0 cover only signals sent after this
    // point.
    QCOMPARE(changed.takeFirst().at(0).toStringList(),
             QStringList({QStringLiteral("COM1"), QStringLiteral("COM3"), QStringLiteral("COM4")}));

    // 50 ms leaves room for several polls at the 10 ms interval, and an unchanged list must stay
    // silent in all of them.
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);

    enumerator.system = QStringList{QStringLiteral("COM4")}; // COM1 still comes from the extra ports
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);

    // The system list already holds COM4 alone, so dropping the extra ports shrinks the union from
    // COM1, COM3, COM4 to COM4.
    SerialDeviceEnumerator::setExtraPorts({});
    QVERIFY(changed.wait(1000));
    QCOMPARE(changed.takeFirst().at(0).toStringList(), QStringList({QStringLiteral("COM4")}));

    enumerator.setEnabled(false);
    QVERIFY(!enumerator.isEnabled());
    // This would be a change if polling still ran; the silence after it shows that disabling stops
    // the reports.
    enumerator.system.clear();
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);
}

void TestSerialDevice::emptyListAtStartIsNotReported()
{
    // Clears what an earlier test function may have left in the static list; otherwise the start
    // would not be empty.
    SerialDeviceEnumerator::setExtraPorts({});
    FakeSystemEnumerator enumerator;
    enumerator.setPollInterval(10);
    QSignalSpy changed(&enumerator, &SerialDeviceEnumerator::hasChanged);
    enumerator.setEnabled(true);
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);

    enumerator.system = QStringList{QStringLiteral("ttyUSB0")};
    QVERIFY(changed.wait(1000));
    enumerator.system.clear();
    QVERIFY(changed.wait(1000)); // the ports going away is a change
    // Both signals are still in the spy, so the last one is the report of the empty list.
    QCOMPARE(changed.last().at(0).toStringList(), QStringList());
}

QTEST_GUILESS_MAIN(TestSerialDevice)
#include "tst_quillix_serialdevice.moc"
