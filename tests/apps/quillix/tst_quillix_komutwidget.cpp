// A command row: the texts it builds, its modes, tooltips and hover help.

#include "quillix/helplabel.h"
#include "quillix/komutwidget.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

// Drives a single command row through its child widgets, found by object name, and checks the text
// that its sendCommand signal carries. Each test builds a fresh row, gives it a command name and
// clicks Write or Read as a user would, so a disabled button shows up as a missing signal. The
// data slots supply the modes, parameters and expected texts. The other tests cover the hiding of
// secret parameters on screen, the description turned into help text, and the tooltip shown on
// hover.
class TestKomutWidget : public QObject
{
    Q_OBJECT

private slots:
    void buttonsSendCommandText_data();
    void buttonsSendCommandText();
    void secretParameterIsNotShown_data();
    void secretParameterIsNotShown();
    void descriptionBecomesTooltips();
    void hoveringTheNameShowsHelp();
};

void TestKomutWidget::buttonsSendCommandText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("shownParameter");
    QTest::addColumn<QString>("written");  // empty: Write disabled
    QTest::addColumn<QString>("read");     // empty: Read disabled

    QTest::newRow("read and write") << 0 << "192.168.2.1" << "192.168.2.1" << "AT+LOCALIP=192.168.2.1" << "AT+LOCALIP=?";
    // Mode 7 expects the same as mode 0: a value that is neither 1 nor 2 leaves both buttons
    // working.
    QTest::newRow("unknown mode is both") << 7 << "192.168.2.1" << "192.168.2.1" << "AT+LOCALIP=192.168.2.1"
                                          << "AT+LOCALIP=?";
    // The default value is given here too, yet the line must show "?" in its place.
    QTest::newRow("read only") << 1 << "192.168.2.1" << "?" << "" << "AT+LOCALIP=?";
    QTest::newRow("write only") << 2 << "192.168.2.1" << "192.168.2.1" << "AT+LOCALIP=192.168.2.1" << "";
    // An empty parameter does not disable Write: the command goes out with nothing after its "=".
    QTest::newRow("empty parameter") << 0 << "" << "" << "AT+LOCALIP=" << "AT+LOCALIP=?";
}

void TestKomutWidget::buttonsSendCommandText()
{
    QFETCH(int, mode);
    QFETCH(QString, defaultValue);
    QFETCH(QString, shownParameter);
    QFETCH(QString, written);
    QFETCH(QString, read);

    KomutWidget row;
    row.setCommandName("AT+LOCALIP");
    row.setDescription("Local address");
    row.setDefaultValue(defaultValue);
    row.setReadWrite(mode);
    row.show();
    auto *line = row.findChild<QLineEdit *>("commandParamLine");
    auto *writeButton = row.findChild<QToolButton *>("write");
    auto *readButton = row.findChild<QToolButton *>("read");
    QCOMPARE(line->text(), shownParameter);
    QCOMPARE(line->isEnabled(), mode != 1);
    QCOMPARE(writeButton->isEnabled(), !written.isEmpty());
    QCOMPARE(readButton->isEnabled(), !read.isEmpty());

    QSignalSpy sent(&row, &KomutWidget::sendCommand);
    // Both buttons are clicked in every mode. A disabled button ignores the click, so mode 1
    // leaves only the read text and mode 2 only the written one.
    QTest::mouseClick(writeButton, Qt::LeftButton);
    QTest::mouseClick(readButton, Qt::LeftButton);
    QStringList expected;
    if (!written.isEmpty())
        expected << written;
    if (!read.isEmpty())
        expected << read;
    QStringList texts;
    for (const QList<QVariant> &arguments : sent)
        texts << arguments.at(0).toString();
    // Comparing the whole list also catches a signal sent twice or in the wrong order.
    QCOMPARE(texts, expected);
}

void TestKomutWidget::secretParameterIsNotShown_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("secret");
    QTest::newRow("password") << "AT+PASSWORD" << true;
    // This row and the next show that neither letter case nor blanks in the name keep a secret
    // command from being recognised.
    QTest::newRow("wifi, lower case") << "at+wifipssw" << true;
    QTest::newRow("login with blanks") << "AT + LOGIN " << true;
    QTest::newRow("other") << "AT+LOCALIP" << false;
}

void TestKomutWidget::secretParameterIsNotShown()
{
    QFETCH(QString, command);
    QFETCH(bool, secret);
    KomutWidget row;
    row.setCommandName(command);
    row.setDefaultValue("hunter2");
    row.show();
    auto *line = row.findChild<QLineEdit *>("commandParamLine");
    // displayText() is what the line paints, while text() would return the real value even when
    // masked. The comparison works both ways: a secret must be hidden and an ordinary parameter
    // must stay readable.
    QCOMPARE(line->displayText() == QLatin1String("hunter2"), !secret);
    QSignalSpy sent(&row, &KomutWidget::sendCommand);
    QTest::mouseClick(row.findChild<QToolButton *>("write"), Qt::LeftButton);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().at(0).toString(), command + "=hunter2"); // the device gets it whole
}

void TestKomutWidget::descriptionBecomesTooltips()
{
    KomutWidget row;
    row.setCommandName("AT+CSQ");
    row.setDescription(QString());
    auto *label = row.findChild<HelpLabel *>("commandName");
    QCOMPARE(label->text(), QStringLiteral("AT+CSQ"));
    QCOMPARE(label->help(), QStringLiteral("<p>Description:</span><p> "));
    QCOMPARE(row.findChild<QLineEdit *>("commandParamLine")->toolTip(), QStringLiteral("<p>Description:</span><p> "));

    // Typing a parameter and reading ignores the typed text.
    row.findChild<QLineEdit *>("commandParamLine")->setText("5");
    QSignalSpy sent(&row, &KomutWidget::sendCommand);
    QTest::mouseClick(row.findChild<QToolButton *>("read"), Qt::LeftButton);
    QCOMPARE(sent.takeFirst().at(0).toString(), QStringLiteral("AT+CSQ=?"));
}

void TestKomutWidget::hoveringTheNameShowsHelp()
{
    KomutWidget row;
    row.setCommandName("AT+CSQ");
    row.setDescription("Signal from 1 to 31");
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto *label = row.findChild<HelpLabel *>("commandName");
    QTest::mouseMove(label, QPoint(3, 3));
    // Polled for up to two seconds, because the tooltip can only appear once events have been
    // processed.
    QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    QCOMPARE(QToolTip::text(), QStringLiteral("<p>Description:</span><p> Signal from 1 to 31"));
}

QTEST_MAIN(TestKomutWidget)
#include "tst_quillix_komutwidget.moc"
