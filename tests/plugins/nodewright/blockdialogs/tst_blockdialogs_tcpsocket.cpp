/*
 * Checks the form that edits a TCP socket block's stored fields: two ports and a 32-bit value. A
 * non-zero listen port opens the form as a server, zero as a client, and only the chosen half is
 * enabled. The 32-bit value is the server's address in client mode, but in server mode it is the
 * index of a filter entry, with 0xFFFFFFFF for none. The tests load a record with fill, work the
 * child widgets found by object name, and take the result from read, which starts from an earlier
 * record.
 */
#include "blockdialogs/widgettcpscoket.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using Fields = WidgetTcpScoket::Fields;
// Lets the struct travel through addColumn and QFETCH. The macro has to stand at global scope,
// ahead of the first use of the type as test data.
Q_DECLARE_METATYPE(Fields)

namespace {
// Both ports have the same type, so swapping them would still compile: the listen port comes
// first.
Fields fields(quint16 listenPort, quint16 serverPort, quint32 serverIp)
{
    Fields f;
    f.listenPort = listenPort;
    f.serverPort = serverPort;
    f.serverIp = serverIp;
    return f;
}

// The form's widgets by their object names, as the parameter dialog reaches them.
struct Form
{
    // The pointers are borrowed from the widget and must not outlive it. findChild matches both
    // type and name and gives null otherwise, so a renamed child in the form has to be renamed
    // here too.
    explicit Form(WidgetTcpScoket *widget)
        : tcpsocket_gbox(widget->findChild<QGroupBox *>(QStringLiteral("tcpsocket_gbox")))
        , client_gbox(widget->findChild<QGroupBox *>(QStringLiteral("client_gbox")))
        , server_gbox(widget->findChild<QGroupBox *>(QStringLiteral("server_gbox")))
        , clientButton(widget->findChild<QRadioButton *>(QStringLiteral("clientButton")))
        , serverButton(widget->findChild<QRadioButton *>(QStringLiteral("serverButton")))
        , serverport_area(widget->findChild<QSpinBox *>(QStringLiteral("serverport_area")))
        , listenport_area(widget->findChild<QSpinBox *>(QStringLiteral("listenport_area")))
        , serverip_area(widget->findChild<QLineEdit *>(QStringLiteral("serverip_area")))
        , comboBox_ipfilter_area(widget->findChild<QComboBox *>(QStringLiteral("comboBox_ipfilter_area")))
    {
    }
    QGroupBox *tcpsocket_gbox;
    QGroupBox *client_gbox;
    QGroupBox *server_gbox;
    QRadioButton *clientButton;
    QRadioButton *serverButton;
    QSpinBox *serverport_area;
    QSpinBox *listenport_area;
    QLineEdit *serverip_area;
    QComboBox *comboBox_ipfilter_area;
};
} // namespace

class TestBlockDialogsTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    void opens_data();
    void opens();
    void accepted_data();
    void accepted();
    void leadingZerosReadAsDecimal();
    void addressTyping_data();
    void addressTyping();
    void togglingKeepsValues();
    void modeButtonsStayReadableWhenShort();
};

void TestBlockDialogsTcpSocket::opens_data()
{
    QTest::addColumn<Fields>("stored");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("new block") << fields(0, 0, 0) << false << "0.0.0.0" << 0;
    // The listen port 502 alone makes this a server. 0xFFFFFFFF means no filter, which the combo
    // box shows as index -1.
    QTest::newRow("server on 502") << fields(502, 0, 0xFFFFFFFF) << true << QString() << 502;
    // The address is packed with its first octet in the top byte: C0 A8 01 0A is 192.168.1.10.
    QTest::newRow("client") << fields(0, 8000, 0xC0A8010A) << false << "192.168.1.10" << 8000;
}

void TestBlockDialogsTcpSocket::opens()
{
    QFETCH(Fields, stored);
    QFETCH(bool, server);
    QFETCH(QString, address);
    QFETCH(int, port);
    WidgetTcpScoket widget(QStringLiteral("Tcp Socket"));
    // With one entry in the list, an index of -1 after fill means that no filter is chosen, not
    // that there was nothing to choose.
    widget.setFilterEntries({QStringLiteral("x")});
    widget.fill(stored);
    Form form(&widget);
    QCOMPARE(form.tcpsocket_gbox->title(), QStringLiteral("Tcp Socket"));
    QCOMPARE(form.serverButton->isChecked(), server);
    QCOMPARE(form.server_gbox->isEnabled(), server);
    QCOMPARE(form.client_gbox->isEnabled(), !server);
    // Only the enabled half is compared; the address column is unused for a server row.
    if (server) {
        QCOMPARE(form.listenport_area->value(), port);
        QCOMPARE(form.comboBox_ipfilter_area->currentIndex(), -1);
    } else {
        QCOMPARE(form.serverport_area->value(), port);
        QCOMPARE(form.serverip_area->text(), address);
    }
}

void TestBlockDialogsTcpSocket::accepted_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("listenPort");
    QTest::addColumn<Fields>("expected");
    const QStringList table{"a", "b", "Office PLC", "c", "10.0.0.7"};
    QTest::newRow("client address") << false << table << -1 << "192.168.1.10" << 1 << fields(0, 8000, 0xC0A8010A);
    // An empty address is valid and stored as 0, which reads back as 0.0.0.0.
    QTest::newRow("client, no address") << false << table << -1 << "" << 1 << fields(0, 8000, 0);
    QTest::newRow("filter without address") << true << table << 2 << "" << 502 << fields(502, 77, 0xFFFFFFFF);
    QTest::newRow("filter with address") << true << table << 4 << "" << 502 << fields(502, 77, 4);
    QTest::newRow("empty table") << true << QStringList() << -1 << "" << 502 << fields(502, 77, 0xFFFFFFFF);
    // A server cannot listen on port 0, or it would reopen as a client.
    QTest::newRow("listen port 0") << true << table << 4 << "" << 0 << fields(1, 77, 4);
}

void TestBlockDialogsTcpSocket::accepted()
{
    QFETCH(bool, server);
    QFETCH(QStringList, table);
    QFETCH(int, filter);
    QFETCH(QString, address);
    QFETCH(int, listenPort);
    QFETCH(Fields, expected);
    WidgetTcpScoket widget(QStringLiteral("Tcp Socket"));
    widget.setFilterEntries(table);
    widget.fill(fields(0, 0, 0));
    Form form(&widget);
    if (server) {
        // The form was filled as a client, so the click switches the mode the way a user would,
        // before the server half is edited.
        form.serverButton->click();
        form.listenport_area->setValue(listenPort);
        form.comboBox_ipfilter_area->setCurrentIndex(filter);
    } else {
        form.serverport_area->setValue(8000);
        form.serverip_area->setText(address);
    }
    // The base record holds values unlike any input, to show what read keeps. A server keeps the
    // base's 77 as server port and replaces 9 and 5; a client sets the listen port to 0 even
    // though the base has 9.
    const Fields read = widget.read(fields(9, 77, 5));
    QCOMPARE(read.listenPort, expected.listenPort);
    QCOMPARE(read.serverPort, server ? quint16(77) : expected.serverPort);
    QCOMPARE(read.serverIp, expected.serverIp);
    if (!server)
        QCOMPARE(WidgetTcpScoket::addressText(read.serverIp), address.isEmpty() ? QStringLiteral("0.0.0.0") : address);
}

// An address pasted with leading zeros is read as decimal, never as octal.
void TestBlockDialogsTcpSocket::leadingZerosReadAsDecimal()
{
    WidgetTcpScoket widget(QStringLiteral("Tcp Socket"));
    widget.fill(fields(0, 0, 0));
    Form form(&widget);
    form.serverport_area->setValue(8000);
    // Read as octal, 010 would be 8 and the result 0xC0A80108; as decimal it is 10, or 0x0A.
    form.serverip_area->setText(QStringLiteral("192.168.001.010"));
    QCOMPARE(widget.read(fields(9, 77, 5)).serverIp, quint32(0xC0A8010A));
}

void TestBlockDialogsTcpSocket::addressTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("acceptable");
    // Every key stays: what the field cannot take is refused when the dialog's OK is clicked.
    QTest::newRow("256 kept, not taken") << "256.1.1.1" << "256.1.1.1" << false;
    QTest::newRow("255 accepted") << "10.0.0.255" << "10.0.0.255" << true;
    // The validator's verdict and the text are separate: the fourth digit stays visible while the
    // input stops being acceptable.
    QTest::newRow("four digits kept, not taken") << "10.0.0.2555" << "10.0.0.2555" << false;
    QTest::newRow("three octets, not taken") << "10.0.0" << "10.0.0" << false;
    QTest::newRow("empty, taken as 0.0.0.0") << "" << "" << true;
}

void TestBlockDialogsTcpSocket::addressTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, acceptable);
    WidgetTcpScoket widget(QStringLiteral("Tcp Socket"));
    widget.show();
    // The form is not filled first, because the row that types nothing expects the address field
    // to start empty.
    QTest::keyClicks(Form(&widget).serverip_area, typed);
    QCOMPARE(Form(&widget).serverip_area->text(), shown);
    QCOMPARE(Form(&widget).serverip_area->hasAcceptableInput(), acceptable);
}

void TestBlockDialogsTcpSocket::togglingKeepsValues()
{
    WidgetTcpScoket widget(QStringLiteral("Tcp Socket"));
    widget.fill(fields(502, 0, 0xFFFFFFFF));
    Form form(&widget);
    form.clientButton->click();
    QVERIFY(form.client_gbox->isEnabled());
    QVERIFY(!form.server_gbox->isEnabled());
    // The server half is now disabled but still holds its port, so switching back below brings 502
    // into the record again.
    QCOMPARE(form.listenport_area->value(), 502);
    form.serverButton->click();
    QVERIFY(form.server_gbox->isEnabled());
    QCOMPARE(widget.read(Fields()).listenPort, quint16(502));
}

// A tall block dialog is shortened to fit the screen: the mode buttons keep their height.
void TestBlockDialogsTcpSocket::modeButtonsStayReadableWhenShort()
{
    QWidget dialog;
    // Padding and border add 6 px to the height of each line edit, which then competes with the
    // mode buttons for the little space there is.
    dialog.setStyleSheet(QStringLiteral("QLineEdit { padding: 1px; border: 2px solid gray; border-radius: 6px; }"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *widget = new WidgetTcpScoket(QStringLiteral("Tcp Socket"), &dialog);
    layout->addWidget(widget);
    dialog.show();
    dialog.resize(dialog.width(), 1); // as short as the layout lets it be
    // Applies the new geometry at once; otherwise the heights below could be those from before the
    // resize.
    layout->activate();
    const Form form(widget);
    // minimumSizeHint is the least height at which a button's text and indicator fit. On failure
    // the message gives both heights in pixels.
    for (QRadioButton *button : {form.clientButton, form.serverButton})
        QVERIFY2(button->height() >= button->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("%1 px of %2").arg(button->height()).arg(button->minimumSizeHint().height())));
}

QTEST_MAIN(TestBlockDialogsTcpSocket)
#include "tst_blockdialogs_tcpsocket.moc"
