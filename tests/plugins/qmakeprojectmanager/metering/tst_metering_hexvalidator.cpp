// The command field's hex formatting: digits kept in upper-case pairs, the cursor
// kept after the same digits; a text with any other character kept as typed.

#include "metering/hexstringvalidator.h"

#include <QLineEdit>
#include <QtTest>

// Checks HexStringValidator by direct calls to fixup() and validate() and by keys typed into a
// QLineEdit. The _data slots supply rows that the slot of the same name fetches. Both direct calls
// change their arguments in place, so the tests compare the variables they passed in.
class TestMeteringHexValidator : public QObject
{
    Q_OBJECT

private slots:
    void fixup_data();
    void fixup();
    void validate_data();
    void validate();
    void typing_data();
    void typing();
};

void TestMeteringHexValidator::fixup_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("pairs") << "a1b2c" << "A1 B2 C";
    QTest::newRow("pasted with a prefix and a comma") << "0x1f, 0x20" << "0x1f, 0x20";
    QTest::newRow("no digits") << "ghz, " << "ghz, ";
    QTest::newRow("already grouped") << "A1 B2" << "A1 B2";
    // The blanks typed are dropped before grouping: a, 1 and b remain and become "A1 B".
    QTest::newRow("blanks anywhere") << " a 1  b" << "A1 B";
}

void TestMeteringHexValidator::fixup()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    HexStringValidator validator;
    validator.fixup(input);
    QCOMPARE(input, output);
}

void TestMeteringHexValidator::validate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("taken"); // else kept as typed for OK to refuse
    QTest::newRow("empty") << "" << 0 << "" << 0 << true;
    // Three digits stand before the cursor, and regrouping puts a blank after the second, so the
    // cursor goes from 3 to 4, still behind the F.
    QTest::newRow("f after the first pair") << "A1f B2" << 3 << "A1 FB 2" << 4 << true;
    QTest::newRow("third digit moves past the blank") << "A1B" << 3 << "A1 B" << 4 << true;
    QTest::newRow("after a pair, past its blank") << "A1 B2 C" << 6 << "A1 B2 C" << 6 << true;
    // The trailing blank is dropped as no digit follows it, so the cursor falls back from 6 to the
    // text's end at 5.
    QTest::newRow("blank typed") << "A1 B2 " << 6 << "A1 B2" << 5 << true;
    QTest::newRow("letter outside a-f") << "A1 B2g" << 6 << "A1 B2g" << 6 << false;
    QTest::newRow("pasted with a prefix and a comma") << "0x1f, 0x20" << 10 << "0x1f, 0x20" << 10 << false;
    QTest::newRow("cursor at the start") << "a1" << 0 << "A1" << 0 << true;
    QTest::newRow("blanks before the cursor do not count") << "A1 B2 C3" << 3 << "A1 B2 C3" << 3 << true;
}

void TestMeteringHexValidator::validate()
{
    QFETCH(QString, input);
    QFETCH(int, position);
    QFETCH(QString, output);
    QFETCH(int, cursor);
    QFETCH(bool, taken);
    HexStringValidator validator;
    // Refused text must be Intermediate, not Invalid: QLineEdit discards a keystroke that makes
    // its text Invalid, and the user's typing would vanish.
    QCOMPARE(validator.validate(input, position), taken ? QValidator::Acceptable : QValidator::Intermediate);
    QCOMPARE(input, output);
    QCOMPARE(position, cursor);
}

void TestMeteringHexValidator::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a1b2c") << "a1b2c" << "A1 B2 C";
    // The blank is removed as soon as it is typed, so the g lands directly after "A1".
    QTest::newRow("a blank groups nothing, a g stays") << "a1 g" << "A1g";
    QTest::newRow("a comma stays") << "1,000" << "1,000";
}

void TestMeteringHexValidator::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QLineEdit field;
    // setValidator() takes no ownership; the field as parent deletes the validator.
    field.setValidator(new HexStringValidator(&field));
    QTest::keyClicks(&field, keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.cursorPosition(), shown.size());
}

QTEST_MAIN(TestMeteringHexValidator)
#include "tst_metering_hexvalidator.moc"
