// The terminal's serial link, against a device stand-in over a pseudo-terminal pair.

#include "atdevicestandin.h"
#include "quillix/secretcommand.h"
#include "quillix/sphandler.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects the handler's messages: received text joined, status and echo lines apart.
struct Console
{
    // Each portMessage goes one of two ways: with `write` true its text is appended to `received`
    // and counted as a piece; with false it becomes an entry of `lines`. Build the Console before
    // calling openPort, or the line that reports the opening is missed.
    explicit Console(SpHandler *handler)
    {
        QObject::connect(handler, &SpHandler::portMessage, &guard, [this](const QString &text, bool write) {
            if (write) {
                received += text;
                ++pieces;
            } else {
                lines << text;
            }
        });
    }

    // The context object of the connection. The handler is a singleton and outlives every test, so
    // the lambda, which holds `this`, must be disconnected when the Console goes; destroying this
    // object does that.
    QObject guard;
    QString received;
    // Messages of received text so far, which tells bytes passed on together from bytes passed on
    // apart when `received` is the same for both.
    int pieces = 0;
    QStringList lines;
};

// Returns what openPort returns, so callers wrap it in QVERIFY. The opening is also reported
// through portMessage.
bool openOn(AtDeviceStandIn &device)
{
    return SpHandler::instance()->openPort(device.pcPort(), BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF);
}

} // namespace

// Each test gets a device of its own from init(), but the handler is the one SpHandler::instance()
// shared by all tests, so a port left open would carry over into the next test.
class TestSpHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendsCommandAndShowsReply_data();
    void sendsCommandAndShowsReply();
    void secretParametersAreEchoedHidden_data();
    void secretParametersAreEchoedHidden();
    void repeatedSecretsAreHidden_data();
    void repeatedSecretsAreHidden();
    void bytesBetweenPollsMakeOneMessage();
    void heldStartOfACommandIsShownAtClose();
    void letterSplitAcrossReadsStaysWhole();
    void reopeningClosesTheOldPort();
    void failedOpenIsReported();
    void closingAClosedPortStillReports();

private:
    AtDeviceStandIn *device = nullptr;
};

void TestSpHandler::init()
{
    device = new AtDeviceStandIn(this);
    // The pseudo-terminal pair needs socat. Without it the test is skipped, not failed.
    if (!device->start())
        QSKIP("socat is not available");
}

void TestSpHandler::cleanup()
{
    // QtTest calls cleanup() after a failed test too, so the shared handler is closed here and not
    // at the end of each test. The port is closed while the device behind it still exists.
    SpHandler::instance()->closePort();
    delete device;
    device = nullptr;
}

void TestSpHandler::sendsCommandAndShowsReply_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("inPieces");
    QTest::addColumn<QString>("reply");

    QTest::newRow("whole reply") << QStringLiteral("AT+VERSION=?") << false << QStringLiteral("VERSION=17.30\r\n");
    QTest::newRow("reply in pieces") << QStringLiteral("AT+VERSION=?") << true << QStringLiteral("VERSION=17.30\r\n");
    // Three of the letters take two bytes each in UTF-8: the command has 21 characters but is sent
    // as 24 bytes, and the CR LF makes 26.
    QTest::newRow("turkish letters") << QStringLiteral("AT+DEVNAME=Şalter Güç") << false << QStringLiteral("ERROR\r\n");
}

void TestSpHandler::sendsCommandAndShowsReply()
{
    QFETCH(QString, command);
    QFETCH(bool, inPieces);
    QFETCH(QString, reply);
    device->inPieces = inPieces;
    SpHandler *handler = SpHandler::instance();
    Console console(handler);

    QVERIFY(openOn(*device));
    // Compares the whole list, so an extra status line on opening fails the test as well.
    QCOMPARE(console.lines, QStringList{QStringLiteral("Port %1 opened").arg(device->pcPort())});

    handler->sendTextCommand(command);
    // Checked straight after the call with no wait: the echo has to be emitted inside
    // sendTextCommand. The reply below needs the event loop to run.
    QCOMPARE(console.lines.last(), QStringLiteral(">>  ") + command);
    QVERIFY(QTest::qWaitFor([&] { return console.received == reply; }, 3000));
    // The handler sends the text as UTF-8 and ends it with CR LF itself; "AT+VERSION=?" is 12
    // characters and arrives as 14 bytes.
    QCOMPARE(device->raw, command.toUtf8() + "\r\n");
    if (inPieces)
        QCOMPARE(console.pieces, 2); // passed on as found, never joined into lines
}

// Everything after the first `=` turns into four asterisks, whatever its length, and the text up
// to and including the `=` keeps its case, blanks and tabs. A lone `?` or nothing after the `=` is
// no secret and is echoed unchanged.
void TestSpHandler::secretParametersAreEchoedHidden_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("echo");

    QTest::newRow("login") << QStringLiteral("AT+LOGIN=admin") << QStringLiteral("AT+LOGIN=****");
    QTest::newRow("password") << QStringLiteral("AT+PASSWORD=hunter2") << QStringLiteral("AT+PASSWORD=****");
    // The value holds an `=` of its own. Cutting at the last one would show "a=" of the secret.
    QTest::newRow("wifi") << QStringLiteral("AT+WIFIPSSW=a=b") << QStringLiteral("AT+WIFIPSSW=****");
    QTest::newRow("gprs lower case") << QStringLiteral("at+gprsPssw=x") << QStringLiteral("at+gprsPssw=****");
    QTest::newRow("blank before =") << QStringLiteral("AT+PASSWORD =4321") << QStringLiteral("AT+PASSWORD =****");
    // The blank after the `=` goes with the secret, while those before it stay.
    QTest::newRow("blanks and case") << QStringLiteral(" at + Login = admin") << QStringLiteral(" at + Login =****");
    QTest::newRow("tab in the word") << QStringLiteral("AT+WIFI\tPSSW=abc") << QStringLiteral("AT+WIFI\tPSSW=****");
    QTest::newRow("query") << QStringLiteral("AT+PASSWORD=?") << QStringLiteral("AT+PASSWORD=?");
    QTest::newRow("query with blanks") << QStringLiteral("AT+PASSWORD = ?") << QStringLiteral("AT+PASSWORD = ?");
    QTest::newRow("no parameter") << QStringLiteral("AT+LOGIN=") << QStringLiteral("AT+LOGIN=");
    QTest::newRow("other command") << QStringLiteral("AT+LOCALIP=1.2.3.4") << QStringLiteral("AT+LOCALIP=1.2.3.4");
}

void TestSpHandler::secretParametersAreEchoedHidden()
{
    QFETCH(QString, command);
    QFETCH(QString, echo);
    SpHandler *handler = SpHandler::instance();
    Console console(handler);
    QVERIFY(openOn(*device));

    handler->sendTextCommand(command);
    QCOMPARE(console.lines.last(), QStringLiteral(">>  ") + echo);
    // The predicate and the echo must agree: carriesSecret is true exactly for the rows whose echo
    // differs from the command, so the query, empty and LOCALIP rows expect false.
    QCOMPARE(SecretCommand::carriesSecret(command), echo != command);
    // The device gets the command whole.
    QVERIFY(QTest::qWaitFor([&] { return device->raw.size() >= command.toUtf8().size() + 2; }, 3000));
    // Hiding touches the echo only. The blanks, the tab and the secret itself must reach the
    // device unchanged, followed by CR LF.
    QCOMPARE(device->raw, command.toUtf8() + "\r\n");
}

void TestSpHandler::repeatedSecretsAreHidden_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("inPieces");
    QTest::addColumn<QString>("shown");
    // The device repeats the line; in pieces the secret is cut in two.
    QTest::newRow("echo") << QStringLiteral("AT+PASSWORD=hunter2") << QByteArray("AT+PASSWORD=hunter2\r\nOK\r\n")
                          << false << QStringLiteral("AT+PASSWORD=****\r\nOK\r\n");
    QTest::newRow("echo in pieces") << QStringLiteral("AT+PASSWORD=hunter2")
                                    << QByteArray("AT+PASSWORD=hunter2\r\nOK\r\n") << true
                                    << QStringLiteral("AT+PASSWORD=****\r\nOK\r\n");
    // A lone CR and a lone LF each end a line here, so hiding has to stop at either one and start
    // afresh after it. The query on the third line stays as it is.
    QTest::newRow("two on a line each") << QStringLiteral("AT+LOGIN=admin")
                                        << QByteArray("at+login=admin\rAT+WIFIPSSW=abc\nAT+PASSWORD=?\r\n") << false
                                        << QStringLiteral("at+login=****\rAT+WIFIPSSW=****\nAT+PASSWORD=?\r\n");
    QTest::newRow("echo with a blank") << QStringLiteral("AT+PASSWORD =4321")
                                       << QByteArray("AT+PASSWORD =4321\r\nOK\r\n") << false
                                       << QStringLiteral("AT+PASSWORD =****\r\nOK\r\n");
    // Ordinary text cut in two must come through unchanged, with nothing held back for good.
    QTest::newRow("other text") << QStringLiteral("AT+VERSION=?") << QByteArray("VERSION=17.30\r\n") << true
                                << QStringLiteral("VERSION=17.30\r\n");
}

void TestSpHandler::repeatedSecretsAreHidden()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, reply);
    QFETCH(bool, inPieces);
    QFETCH(QString, shown);
    device->replies.insert(command, reply);
    device->inPieces = inPieces;
    SpHandler *handler = SpHandler::instance();
    Console console(handler);
    QVERIFY(openOn(*device));
    handler->sendTextCommand(command);
    // `received` only ever grows, so a secret shown even for a moment keeps it from ever equalling
    // `shown`. The wait then runs out and the text that did arrive is printed.
    QVERIFY2(QTest::qWaitFor([&] { return console.received == shown; }, 3000), qPrintable(console.received));
}

void TestSpHandler::bytesBetweenPollsMakeOneMessage()
{
    Console console(SpHandler::instance());
    QVERIFY(openOn(*device));
    // The event loop does not run between the two writes, so both are waiting when the handler
    // next polls and have to come out as a single message.
    device->write("PLC");
    device->write("STATUS=RUN\r\n");
    QVERIFY(QTest::qWaitFor([&] { return console.received == QLatin1String("PLCSTATUS=RUN\r\n"); }, 3000));
    QCOMPARE(console.pieces, 1);
}

// What may be the start of a secret command waits for the next piece; when the port
// closes instead, it is shown as it came.
void TestSpHandler::heldStartOfACommandIsShownAtClose()
{
    Console console(SpHandler::instance());
    QVERIFY(openOn(*device));
    // "AT+LOG" could still become AT+LOGIN, so only the finished line before it may be shown at
    // this point.
    device->write("PLCSTATUS=RUN\r\nAT+LOG");
    QVERIFY(QTest::qWaitFor([&] { return console.received == QLatin1String("PLCSTATUS=RUN\r\n"); }, 10000));
    // "AT+LOGS" can no longer become a secret command, so the held text is released together with
    // the rest of its line, as the second piece.
    device->write("S=12\r\n");
    QVERIFY(QTest::qWaitFor([&] { return console.received.endsWith(QLatin1String("\r\n")) && console.pieces == 2; }, 10000));
    QCOMPARE(console.received, QStringLiteral("PLCSTATUS=RUN\r\nAT+LOGS=12\r\n"));
    // Blanks and lower case do not matter in recognising a command, so "AT + pass" may still
    // become AT+PASSWORD and is held too.
    device->write("OK\r\nAT + pass");
    QVERIFY(QTest::qWaitFor([&] { return console.received.endsWith(QLatin1String("OK\r\n")); }, 10000));
    // Releasing the held text is part of closePort itself: the comparison follows at once, without
    // a wait. The "Port Closed." line is the last status line.
    SpHandler::instance()->closePort();
    QCOMPARE(console.received, QStringLiteral("PLCSTATUS=RUN\r\nAT+LOGS=12\r\nOK\r\nAT + pass"));
    QCOMPARE(console.lines.last(), QStringLiteral("Port Closed."));
}

void TestSpHandler::letterSplitAcrossReadsStaysWhole()
{
    Console console(SpHandler::instance());
    QVERIFY(openOn(*device));
    const QByteArray letter = QStringLiteral("ğ").toUtf8();
    // Makes sure the letter really is two bytes, or the split below would test nothing.
    QCOMPARE(letter.size(), 2);
    device->write("AD=" + letter.left(1));
    // The first piece arrives while the second byte of the letter is still missing. Decoding each
    // read on its own would turn the two halves into replacement characters.
    QVERIFY(QTest::qWaitFor([&] { return console.pieces == 1; }, 3000));
    QTest::qWait(250); // two polls with half a letter waiting
    device->write(letter.mid(1) + "\r\n");
    QVERIFY(QTest::qWaitFor([&] { return console.received.endsWith(QLatin1String("\r\n")); }, 3000));
    QCOMPARE(console.received, QStringLiteral("AD=ğ\r\n"));
}

void TestSpHandler::reopeningClosesTheOldPort()
{
    AtDeviceStandIn second;
    QVERIFY(second.start());
    SpHandler *handler = SpHandler::instance();
    QVERIFY(openOn(*device));
    QVERIFY(openOn(second));
    handler->sendTextCommand(QStringLiteral("AT+VERSION=?"));
    QVERIFY(QTest::qWaitFor([&] { return !second.raw.isEmpty(); }, 3000));
    // Leaves time for a stray copy of the command to reach the first device before its input is
    // checked to be empty.
    QTest::qWait(100);
    QVERIFY(device->raw.isEmpty());
}

void TestSpHandler::failedOpenIsReported()
{
    Console console(SpHandler::instance());
    const QString name = QStringLiteral("/nonexistent/ttyLF7");
    // cleanup() of the test before left the port closed, so this failed open must give exactly one
    // status line, with no "Port Closed." ahead of it.
    QVERIFY(!SpHandler::instance()->openPort(name, BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF));
    QCOMPARE(console.lines, QStringList{QStringLiteral("Port %1 not opened").arg(name)});
}

// Closing needs no open port: two calls give two lines, which is also why cleanup() may close
// again after a test that closed the port itself.
void TestSpHandler::closingAClosedPortStillReports()
{
    Console console(SpHandler::instance());
    SpHandler::instance()->closePort();
    SpHandler::instance()->closePort();
    QCOMPARE(console.lines, QStringList({QStringLiteral("Port Closed."), QStringLiteral("Port Closed.")}));
}

QTEST_MAIN(TestSpHandler)
#include "tst_quillix_sphandler.moc"
