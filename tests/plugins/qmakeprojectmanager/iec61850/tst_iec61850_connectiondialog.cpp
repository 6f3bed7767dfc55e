// The IEC 61850 connection dialog: its fields, the block chooser and its buttons.

#include "iec61850/newiec61850connectiondialog.h"

#include "labelledproject.h"

#include "database/itemcombobox.h"
#include "userprompt/userprompt.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QValidator>
#include <QtTest>

namespace {

// findChild() gives null unless a child has both this object name and type T, so the names used
// here must match those the dialog sets.
template <typename T>
T *field(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

} // namespace

// The cases fill widgets found by object name, click a button and read the outcome from getRow(),
// result() or the addRow signal. The project is declared before the dialog because the dialog is
// given a pointer to its tree and has to be destroyed first.
class TestIec61850ConnectionDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other cases. The spy in addAndContinue() keeps the row as a QVariant,
    // which needs the type to be registered.
    void initTestCase() { qRegisterMetaType<pIEC61850_ConnectionRow_t>(); }
    void newConnection_data();
    void newConnection();
    void addressValidator_data();
    void addressValidator();
    void pastedAddressIsTrimmed_data();
    void pastedAddressIsTrimmed();
    void editing_data();
    void editing();
    void okFollowsTheName();
    void addAndContinue();
};

// An empty "chosen" leaves the chooser alone, and 65535 is the command stored while it stands on
// NULL. With two blocks labelled PUMP the name after the colons decides: WREG1 is block 3001 + 1 =
// 3002, not the first match 3001.
void TestIec61850ConnectionDialog::newConnection_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<quint32>("command");
    QTest::newRow("no line labels: only NULL") << QStringList() << QString() << quint32(65535);
    QTest::newRow("untouched chooser") << QStringList{"PUMP"} << QString() << quint32(65535);
    QTest::newRow("a chosen label") << QStringList{"FAN", "PUMP"} << "PUMP :: WREG1" << quint32(3002);
    QTest::newRow("duplicate labels take the chosen block") << QStringList{"PUMP", "PUMP"} << "PUMP :: WREG1"
                                                          << quint32(3002);
}

void TestIec61850ConnectionDialog::newConnection()
{
    QFETCH(QStringList, labels);
    QFETCH(QString, chosen);
    QFETCH(quint32, command);
    LabelledProject project(labels);
    NewIEC61850ConnectionDialog dialog(&project.tree);
    auto *chooser = field<ItemComboBox>(dialog, "widget_concmdBlock");
    QCOMPARE(chooser->currentText(), QStringLiteral("NULL"));
    if (!chosen.isEmpty())
        chooser->setCurrentText(chosen);
    field<QLineEdit>(dialog, "lineEdit_conname")->setText(QStringLiteral("IED1"));
    field<QLineEdit>(dialog, "lineEdit_ipAdr")->setText(QStringLiteral("10.0.0.1"));
    // click() does nothing on a disabled button, so the name has to be filled in before this.
    field<QPushButton>(dialog, "pushButton_ok")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pIEC61850_ConnectionRow_t row = dialog.getRow();
    QCOMPARE(row.connect_command, command);
    // Port and interface are not touched in this case, so 0 is what a fresh dialog stores for
    // them.
    QCOMPARE(row.port_number, quint16(0));
    QCOMPARE(row.interface_type, quint8(0));
    QCOMPARE(row.ip_address, QStringLiteral("10.0.0.1"));
    QCOMPARE(row.con_name, QStringLiteral("IED1"));
}

void TestIec61850ConnectionDialog::addressValidator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("leading zeros read as decimal") << "192.168.001.010" << "192.168.1.10";
    QTest::newRow("a leading zero before 8") << "192.168.1.08" << "192.168.1.8";
    QTest::newRow("zero octets") << "0.0.0.0" << "0.0.0.0";
    QTest::newRow("256") << "256" << QString();
    QTest::newRow("an octet beyond 255") << "10.0.0.256" << QString();
    QTest::newRow("a letter") << "10.a.0.1" << QString();
    QTest::newRow("partial") << "192.168" << QString();
    QTest::newRow("five parts") << "1.2.3.4.5" << QString();
    // A connection names its server: Build refuses an empty address, and so does OK.
    QTest::newRow("empty") << "" << QString();
}

// Every key typed stays in the field; OK stores the address typed, leading zeros read
// as decimal, or refuses the text naming the rule, the dialog left open.
void TestIec61850ConnectionDialog::addressValidator()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    LabelledProject project({});
    NewIEC61850ConnectionDialog dialog(&project.tree);
    field<QLineEdit>(dialog, "lineEdit_conname")->setText(QStringLiteral("IED1"));
    auto *address = field<QLineEdit>(dialog, "lineEdit_ipAdr");
    // Typed keys pass through a line edit's validator, which setText() would bypass. Equal text
    // afterwards shows that no key was dropped.
    QTest::keyClicks(address, typed);
    QCOMPARE(address->text(), typed);
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    field<QPushButton>(dialog, "pushButton_ok")->click();
    // The records are copied and recording is stopped before the comparisons, because a failing
    // QCOMPARE returns from the function at once and would leave recording on.
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    if (stored.isEmpty()) {
        // result() also reads Rejected on a dialog that was never closed, so this shows that OK
        // did not accept the text.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.size(), 1);
        // The message starts with the field's name and quotes the text as typed; an empty field
        // gets its own wording, as there is nothing to quote.
        QVERIFY2(boxes.first().informativeText.startsWith(
                     typed.isEmpty() ? QStringLiteral("IP Address: enter an IPv4 address")
                                     : QStringLiteral("IP Address: \"%1\"").arg(typed)),
                 qPrintable(boxes.first().informativeText));
        return;
    }
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getRow().ip_address, stored);
}

// A pasted address comes with blanks or a line break around it: they are no part of it.
void TestIec61850ConnectionDialog::pastedAddressIsTrimmed_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::newRow("a blank before") << " 10.0.0.5";
    QTest::newRow("a line break after") << "10.0.0.5\n";
    QTest::newRow("both, Windows line break") << "  10.0.0.5 \r\n";
}

void TestIec61850ConnectionDialog::pastedAddressIsTrimmed()
{
    QFETCH(QString, pasted);
    LabelledProject project({});
    NewIEC61850ConnectionDialog dialog(&project.tree);
    field<QLineEdit>(dialog, "lineEdit_conname")->setText(QStringLiteral("IED1"));
    auto *address = field<QLineEdit>(dialog, "lineEdit_ipAdr");
    QGuiApplication::clipboard()->setText(pasted);
    address->setFocus();
    QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
    // The field still holds the blanks and line break at this point, compared with what the
    // clipboard gives back. They are gone in the row that OK stores, so the trimming belongs to
    // confirming, not to pasting.
    QCOMPARE(address->text(), QGuiApplication::clipboard()->text());
    field<QPushButton>(dialog, "pushButton_ok")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getRow().ip_address, QStringLiteral("10.0.0.5"));
}

// The project in editing() has FAN as 3001, PUMP as 3002 and a block 3003 with an empty label.
// Block 3999 does not exist and 3003 has no label to offer, so both show NULL, and confirming
// replaces the stored number with 65535.
void TestIec61850ConnectionDialog::editing_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint32>("kept");
    QTest::newRow("a labelled block") << quint32(3002) << "PUMP :: WREG1" << quint32(3002);
    QTest::newRow("no block") << quint32(65535) << "NULL" << quint32(65535);
    QTest::newRow("a deleted block") << quint32(3999) << "NULL" << quint32(65535);
    QTest::newRow("a block without label") << quint32(3003) << "NULL" << quint32(65535);
}

void TestIec61850ConnectionDialog::editing()
{
    QFETCH(quint32, stored);
    QFETCH(QString, shown);
    QFETCH(quint32, kept);
    LabelledProject project({"FAN", "PUMP", ""});
    NewIEC61850ConnectionDialog dialog(&project.tree);
    dialog.setButtonPage(1);
    pIEC61850_ConnectionRow_t row;
    row.con_id = 7;
    row.con_name = QStringLiteral("IED7");
    row.ip_address = QStringLiteral("192.168.2.1");
    row.port_number = 102;
    row.interface_type = 1;
    row.connect_command = stored;
    dialog.setRow(row);
    QCOMPARE(field<ItemComboBox>(dialog, "widget_concmdBlock")->currentText(), shown);
    QCOMPARE(field<QComboBox>(dialog, "comboBox_interfaceType")->currentText(), QStringLiteral("Eth1"));
    // Nothing is typed in this case: setRow() alone has to enable OK, since it brings a name.
    QVERIFY(field<QPushButton>(dialog, "pushButton_ok")->isEnabled());
    field<QPushButton>(dialog, "pushButton_ok")->click();
    QCOMPARE(dialog.getRow().connect_command, kept);
    // The id is not entered in a widget here. It has to pass from setRow() to getRow() unchanged,
    // so that the edited row still stands for the same connection.
    QCOMPARE(dialog.getRow().con_id, 7);
    QCOMPARE(dialog.getRow().port_number, quint16(102));
}

// Whether a row can be confirmed follows the name's text at each change, in both directions: one
// character enables OK and clearing the field disables it again. The missing address plays no part
// in this; it is refused later, on the click.
void TestIec61850ConnectionDialog::okFollowsTheName()
{
    LabelledProject project({});
    NewIEC61850ConnectionDialog dialog(&project.tree);
    QCOMPARE(field<QStackedWidget>(dialog, "stackedWidget_butonContainer")->currentIndex(), 1);
    auto *ok = field<QPushButton>(dialog, "pushButton_ok");
    auto *name = field<QLineEdit>(dialog, "lineEdit_conname");
    QVERIFY(!ok->isEnabled());
    name->setText(QStringLiteral("I"));
    QVERIFY(ok->isEnabled());
    name->clear();
    QVERIFY(!ok->isEnabled());
    QVERIFY(!field<QPushButton>(dialog, "pushButton_add")->isEnabled());
    field<QPushButton>(dialog, "pushButton_cancel")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestIec61850ConnectionDialog::addAndContinue()
{
    LabelledProject project({"PUMP"});
    NewIEC61850ConnectionDialog dialog(&project.tree);
    dialog.setButtonPage(0);
    // A spy records emissions from its construction on, so it has to exist before the click.
    QSignalSpy rows(&dialog, &NewIEC61850ConnectionDialog::addRow);
    field<QLineEdit>(dialog, "lineEdit_conname")->setText(QStringLiteral("IED1"));
    field<QLineEdit>(dialog, "lineEdit_ipAdr")->setText(QStringLiteral("10.0.0.1"));
    field<QSpinBox>(dialog, "spinBox_port")->setValue(102);
    field<QPushButton>(dialog, "pushButton_addAndCont")->click();
    QCOMPARE(rows.count(), 1);
    // The spy holds its own copy of the row, so the name is still in it although the dialog clears
    // the field after adding.
    const auto row = rows.first().first().value<pIEC61850_ConnectionRow_t>();
    QCOMPARE(row.con_name, QStringLiteral("IED1"));
    QCOMPARE(row.port_number, quint16(102));
    // Adding clears the name but keeps the address for the next connection. With the name gone the
    // button is disabled again, so a second click could not add a nameless row.
    QVERIFY(field<QLineEdit>(dialog, "lineEdit_conname")->text().isEmpty());
    QCOMPARE(field<QLineEdit>(dialog, "lineEdit_ipAdr")->text(), QStringLiteral("10.0.0.1"));
    QVERIFY(!field<QPushButton>(dialog, "pushButton_addAndCont")->isEnabled());
    QVERIFY(dialog.getRow().con_name.isEmpty());
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestIec61850ConnectionDialog)
#include "tst_iec61850_connectiondialog.moc"
