/*
 * Drives the login and password dialogs, and the input checks behind their fields, without a
 * device or a modal loop. The validators are called directly on tables of texts; the dialogs are
 * built on the stack and worked by simulated keys and clicks on child widgets found by object
 * name. What a dialog reports is then read through its own getters or its result code. Each test
 * makes its own widgets, so the tests share no state and can run alone or in another order.
 */
#include "project/dialogs/ip4validator.h"
#include "project/dialogs/loginpromptdialog.h"
#include "project/dialogs/magicmaclabel.h"
#include "project/dialogs/quintvalidator.h"
#include "project/dialogs/updatepassworddialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The name must be that of a QLineEdit inside the dialog: findChild() returns null for any other,
// and callers use the result directly. Renaming a widget in a dialog therefore means renaming it
// here.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}
} // namespace

// Qt Test calls each slot ending in _data before the slot of the same name, which then runs once
// for every row.
class TestProjectLoginDialogs : public QObject
{
    Q_OBJECT

private slots:
    void passwordValidator_data();
    void passwordValidator();
    void loginPassword();
    void addressValidator_data();
    void addressValidator();
    void updateButton_data();
    void updateButton();
    void disableForm();
    void passwordTexts();
    void macFieldOpensAtTheTenthClick();
    void macCountStartsAgainAfterAPause();
};

// The range is that of an unsigned 32-bit number: 4294967295 (2^32 - 1) passes and 4294967296 does
// not. Only digits count, so "+5" and " 5" are refused although QString::toUInt() would read both
// as 5. An empty text is Acceptable, so that a field can be cleared.
void TestProjectLoginDialogs::passwordValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("empty") << "" << int(QValidator::Acceptable);
    QTest::newRow("zero") << "0" << int(QValidator::Acceptable);
    QTest::newRow("largest") << "4294967295" << int(QValidator::Acceptable);
    QTest::newRow("one more") << "4294967296" << int(QValidator::Invalid);
    QTest::newRow("negative") << "-1" << int(QValidator::Invalid);
    QTest::newRow("sign") << "+5" << int(QValidator::Invalid);
    QTest::newRow("blank") << " 5" << int(QValidator::Invalid);
    QTest::newRow("letters") << "12a" << int(QValidator::Invalid);
}

void TestProjectLoginDialogs::passwordValidator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QUIntValidator validator(0, 4294967295u);
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);
}

void TestProjectLoginDialogs::loginPassword()
{
    LoginPromptDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login Device"));
    // Looked up directly because the local variable hides the helper edit().
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_loginPwd"));
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.password(), 0u);
    // The last digit would not fit in 32 bits and is refused.
    QTest::keyClicks(edit, QStringLiteral("4294967296"));
    QCOMPARE(edit->text(), QStringLiteral("429496729"));
    QCOMPARE(dialog.password(), 429496729u);
    edit->clear();
    // An empty field and a typed 0 both read as 0 here; password() cannot tell them apart.
    QCOMPARE(dialog.password(), 0u);
}

// A QLineEdit takes keys that lead to either state, but hasAcceptableInput() is true only for
// Acceptable. The rows thus split the texts that may stand as final from those that still need
// editing; an empty field is among the first.
void TestProjectLoginDialogs::addressValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Every text is kept as typed (never Invalid): what is no address stays for the
    // field's store to refuse naming the rule.
    QTest::newRow("empty") << "" << int(QValidator::Acceptable);
    QTest::newRow("address") << "192.168.1.10" << int(QValidator::Acceptable);
    QTest::newRow("edges") << "0.0.0.255" << int(QValidator::Acceptable);
    QTest::newRow("zero octets") << "0.0.0.0" << int(QValidator::Acceptable);
    // Leading zeros read as decimal.
    QTest::newRow("leading zeros") << "192.168.001.010" << int(QValidator::Acceptable);
    // 8 is no octal digit, so a reading that took the leading zero as a sign of octal would fail
    // on this row.
    QTest::newRow("leading zero, last") << "192.168.1.08" << int(QValidator::Acceptable);
    // Blanks and a line break around a pasted address are no part of it.
    QTest::newRow("a blank before") << " 10.0.0.5" << int(QValidator::Acceptable);
    QTest::newRow("a line break after") << "10.0.0.6\n" << int(QValidator::Acceptable);
    QTest::newRow("typing") << "192.168." << int(QValidator::Intermediate);
    QTest::newRow("three parts") << "10.0.0" << int(QValidator::Intermediate);
    QTest::newRow("empty part") << "10..0.1" << int(QValidator::Intermediate);
    QTest::newRow("five parts") << "1.2.3.4.5" << int(QValidator::Intermediate);
    // No further digit can mend 256, but deleting one can, so the text still counts as unfinished.
    QTest::newRow("too large") << "192.168.1.256" << int(QValidator::Intermediate);
    QTest::newRow("letters") << "192.168.a.1" << int(QValidator::Intermediate);
    QTest::newRow("sign") << "+1.2.3.4" << int(QValidator::Intermediate);
    QTest::newRow("a blank inside") << "10.0. 0.5" << int(QValidator::Intermediate);
}

void TestProjectLoginDialogs::addressValidator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    IP4Validator validator;
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);
    // Typed key by key into a field, the text stays whole.
    QLineEdit field;
    field.setValidator(&validator);
    // Every prefix passes through the validator: "10..0.1" goes by way of "10." and "10..", and
    // one Invalid among them would drop a key and make the comparison below fail. Only the outer
    // blanks are cut off first; the one inside "10.0. 0.5" is typed.
    QTest::keyClicks(&field, text.trimmed());
    QCOMPARE(field.text(), text.trimmed());
}

void TestProjectLoginDialogs::updateButton_data()
{
    QTest::addColumn<bool>("enableForm");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("change, equal") << false << "1234" << "1234" << true;
    QTest::newRow("change, different") << false << "1234" << "1235" << false;
    // A change needs a new password; enabling needs one that is not 0.
    QTest::newRow("change, both empty") << false << "" << "" << false;
    // Read as numbers, an empty text and "0" would be the same; this row and the one before show
    // that the change form judges the text.
    QTest::newRow("change to 0") << false << "0" << "0" << true;
    QTest::newRow("enable, equal") << true << "77" << "77" << true;
    QTest::newRow("enable, 0") << true << "0" << "0" << false;
    QTest::newRow("enable, empty") << true << "" << "" << false;
}

void TestProjectLoginDialogs::updateButton()
{
    QFETCH(bool, enableForm);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, enabled);
    UpdatePasswordDialog dialog;
    if (enableForm) {
        dialog.prepareForEnable();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select a password for device login"));
        QCOMPARE(button(&dialog, "pushButton_upwd")->text(), QStringLiteral("Set Password"));
    }
    // Off before anything is typed, so an enabled button at the end is the work of the keys. With
    // "1234" twice, the fields still differ at "123" and agree only at the last key.
    QVERIFY(!button(&dialog, "pushButton_upwd")->isEnabled());
    QTest::keyClicks(edit(&dialog, "lineEdit_upwdNew"), first);
    QTest::keyClicks(edit(&dialog, "lineEdit_upwdNew2"), second);
    QCOMPARE(button(&dialog, "pushButton_upwd")->isEnabled(), enabled);
}

void TestProjectLoginDialogs::disableForm()
{
    UpdatePasswordDialog dialog;
    dialog.prepareForDisable();
    // Child widgets of a window that is not shown report isVisible() as false, so the visibility
    // checks below need this.
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter current password to disable password login"));
    QCOMPARE(button(&dialog, "pushButton_upwd")->text(), QStringLiteral("Disable Password Login"));
    // Unlike the other two forms, this one has its button on from the start, with the current
    // password still empty.
    QVERIFY(button(&dialog, "pushButton_upwd")->isEnabled());
    QVERIFY(!edit(&dialog, "lineEdit_upwdNew")->isVisible());
    QVERIFY(edit(&dialog, "lineEdit_upwdCur")->isVisible());
    QTest::keyClicks(edit(&dialog, "lineEdit_upwdCur"), QStringLiteral("55"));
    QVERIFY(button(&dialog, "pushButton_upwd")->isEnabled());
    QTest::mouseClick(button(&dialog, "pushButton_upwd"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.currentPassword(), QStringLiteral("55"));
}

// Both getters return the text as typed, not a number. The new password field has the 32-bit limit
// too: the tenth digit of 4294967296 is dropped.
void TestProjectLoginDialogs::passwordTexts()
{
    UpdatePasswordDialog dialog;
    QTest::keyClicks(edit(&dialog, "lineEdit_upwdCur"), QStringLiteral("12"));
    QTest::keyClicks(edit(&dialog, "lineEdit_upwdNew"), QStringLiteral("4294967296"));
    QCOMPARE(dialog.currentPassword(), QStringLiteral("12"));
    QCOMPARE(dialog.newPassword(), QStringLiteral("429496729"));
    QCOMPARE(edit(&dialog, "lineEdit_upwdNew")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    dialog.show();
    QTest::mouseClick(button(&dialog, "pushButton_cancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestProjectLoginDialogs::macFieldOpensAtTheTenthClick()
{
    MagicMacLabel mac;
    mac.setText(QStringLiteral("00:00:1A:2B:3C:4D"));
    mac.setReadOnly(true);
    for (int i = 0; i < 9; ++i)
        QTest::mouseClick(&mac, Qt::LeftButton);
    // Nine clicks leave the field locked. The tenth unlocks it and puts ">" before the text, and
    // each click tried after that adds one more.
    QVERIFY(mac.isReadOnly());
    QTest::mouseClick(&mac, Qt::LeftButton);
    QVERIFY(!mac.isReadOnly());
    QCOMPARE(mac.text(), QStringLiteral(">00:00:1A:2B:3C:4D"));
    QTest::mouseClick(&mac, Qt::LeftButton);
    QCOMPARE(mac.text(), QStringLiteral(">>00:00:1A:2B:3C:4D"));
}

// Nine clicks, a pause, then one more: had the count survived the pause, that last click would be
// the tenth and open the field.
void TestProjectLoginDialogs::macCountStartsAgainAfterAPause()
{
    MagicMacLabel mac;
    mac.setClickInterval(30);
    mac.setReadOnly(true);
    for (int i = 0; i < 9; ++i)
        QTest::mouseClick(&mac, Qt::LeftButton);
    // Shows that the count was running, since otherwise the wait below would pass at once and
    // prove nothing.
    QVERIFY(mac.countingClicks());
    // The pause runs out by the label's own timer, however late a loaded machine lets it.
    QTRY_VERIFY(!mac.countingClicks());
    QTest::mouseClick(&mac, Qt::LeftButton);
    QVERIFY(mac.isReadOnly());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the meta-object would be missing at link time.
QTEST_MAIN(TestProjectLoginDialogs)
#include "tst_project_logindialogs.moc"
