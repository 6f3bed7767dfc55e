/*
 * Drives the value dialog as a user would: setKind() picks a field group, a number is typed or set
 * in the field, and value(), the dialog result and the field limits are compared. Groups and
 * fields are found by object name, so the names in the form are part of what is fixed here. The
 * tests build their own dialogs on the stack and share nothing but the default locale, which one
 * of them changes and puts back. The slots ending in _data feed rows to the test of the same name.
 */
#include "blockdialogs/valuesetdialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <limits>

class TestBlockDialogsValueSet : public QObject
{
    Q_OBJECT

private slots:
    void shownField_data();
    void shownField();
    void untouchedGivesIntZero_data();
    void untouchedGivesIntZero();
    void longLimit();
    void leastLongIsTaken_data();
    void leastLongIsTaken();
    void floatLimits();
    void binaryHasSteps();
    void lastEditedFieldWins();
    void cancelRejects();
};

void TestBlockDialogsValueSet::shownField_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("group");
    QTest::newRow("logic") << 0 << "groupBox_binary";
    QTest::newRow("word") << 1 << "groupBox_word";
    QTest::newRow("analog") << 2 << "groupBox_float";
    QTest::newRow("long") << 3 << "groupBox_long";
    // Kinds 4 and -1 have no field; the null string makes the test expect an empty list of visible
    // boxes.
    QTest::newRow("sub-routine") << 4 << QString();
    QTest::newRow("none") << -1 << QString();
}

void TestBlockDialogsValueSet::shownField()
{
    QFETCH(int, kind);
    QFETCH(QString, group);
    ValueSetDialog dialog;
    dialog.setKind(kind);
    dialog.show();
    QStringList visible;
    // isVisible() on a child is true only while the dialog itself is shown, so show() has to come
    // before this loop.
    for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
        if (box->isVisible())
            visible.append(box->objectName());
    QCOMPARE(visible, group.isEmpty() ? QStringList() : QStringList{group});
    // Compact, but never shorter than the shown field and the buttons need.
    QCOMPARE(dialog.maximumHeight(), qMax(100, dialog.minimumSizeHint().height()));
    QVERIFY(dialog.height() <= dialog.maximumHeight());
    const QWidget *buttons = dialog.findChild<QDialogButtonBox *>();
    // QRect::bottom() is top + height - 1, so buttons that end on the last pixel row still pass.
    QVERIFY(buttons->geometry().bottom() < dialog.height());
}

void TestBlockDialogsValueSet::untouchedGivesIntZero_data()
{
    QTest::addColumn<int>("kind");
    for (int kind : {0, 1, 2, 3, 4, -1})
        QTest::newRow(qPrintable(QString::number(kind))) << kind;
}

void TestBlockDialogsValueSet::untouchedGivesIntZero()
{
    QFETCH(int, kind);
    ValueSetDialog dialog;
    dialog.setKind(kind);
    dialog.show();
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The type is checked apart from the number, since toInt() would also give 0 for a double 0.0
    // or an invalid QVariant. The float kind too gives an Int here, though its edited value is a
    // Double.
    QCOMPARE(dialog.value().type(), QVariant::Int);
    QCOMPARE(dialog.value().toInt(), 0);
}

void TestBlockDialogsValueSet::longLimit()
{
    // A long register holds a signed 32-bit value: every one of them is taken whole.
    ValueSetDialog dialog;
    dialog.setKind(3);
    dialog.show();
    auto *field = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_long"));
    QCOMPARE(field->minimum(), std::numeric_limits<qint32>::min());
    QCOMPARE(field->maximum(), std::numeric_limits<qint32>::max());
    // With the old text selected, the first key replaces it; otherwise the digits would join what
    // already stands there.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("2147483647"));
    // Read with no Enter and no change of focus: the value has to follow the keys as they come.
    QCOMPARE(dialog.value(), QVariant(2147483647));
    // One more key stays as typed, to be refused; the value does not change.
    QTest::keyClicks(field, QStringLiteral("5"));
    QCOMPARE(field->text(), QStringLiteral("21474836475"));
    QCOMPARE(dialog.value(), QVariant(2147483647));
}

void TestBlockDialogsValueSet::leastLongIsTaken_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    // With separators 1000000 would read 1,000,000 here and 1.000.000 in the German row, neither
    // of which equals the plain digits compared below.
    QTest::newRow("English, group separators") << "en_US";
    QTest::newRow("German, group separators") << "de_DE";
}

// Every value the range names is taken, its least too: the box writes its own text
// without group separators, so that it takes it back.
void TestBlockDialogsValueSet::leastLongIsTaken()
{
    QFETCH(QString, locale);
    const QLocale before;
    // Widgets take the default locale when they are built, so it is changed for the dialog's
    // constructor alone and put back before a check can leave the test early.
    QLocale::setDefault(QLocale(locale));
    ValueSetDialog dialog;
    QLocale::setDefault(before);
    dialog.setKind(3);
    dialog.show();
    auto *field = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_long"));
    // Each value goes in twice, first as keys, then by setValue(), after which the text is the
    // box's own. The setValue(0) between them makes the second one a real change, so the box has
    // to write its text anew.
    for (const int value : {std::numeric_limits<qint32>::min(), -1000, 1000000, std::numeric_limits<qint32>::max()}) {
        field->selectAll();
        QTest::keyClicks(field, QString::number(value));
        QCOMPARE(dialog.value(), QVariant(value));
        QVERIFY2(field->hasAcceptableInput(), qPrintable(field->text()));
        field->setValue(0);
        field->setValue(value);
        QCOMPARE(field->text(), QString::number(value));
        QVERIFY(field->hasAcceptableInput());
    }
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestBlockDialogsValueSet::floatLimits()
{
    // Every float, with every digit it has.
    ValueSetDialog dialog;
    dialog.setKind(2);
    dialog.show();
    auto *field = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_float"));
    QCOMPARE(field->maximum(), double(std::numeric_limits<float>::max()));
    // The lowest float is minus the greatest; numeric_limits<float>::min() is the smallest
    // positive normal number and would not do as a lower limit.
    QCOMPARE(field->minimum(), -double(std::numeric_limits<float>::max()));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("12.3456"));
    QCOMPARE(dialog.value().type(), QVariant::Double);
    // Four decimals get through only if the box allows more than Qt's default of two. The double
    // is narrowed first, because 12.3456f and the double 12.3456 are different numbers.
    QCOMPARE(dialog.value().toFloat(), 12.3456f);
}

void TestBlockDialogsValueSet::binaryHasSteps()
{
    ValueSetDialog dialog;
    // No setKind() or show() comes before this: limits and buttons are settled once the dialog is
    // built.
    auto *binary = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_binary"));
    QCOMPARE(binary->maximum(), 1);
    QCOMPARE(binary->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_word"))->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_word"))->maximum(), 65535);
}

void TestBlockDialogsValueSet::lastEditedFieldWins()
{
    ValueSetDialog dialog;
    dialog.setKind(1);
    auto *word = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_word"));
    // The dialog is not shown and OK is not clicked, so value() has to follow the field's change
    // alone.
    word->setValue(1234);
    QCOMPARE(dialog.value(), QVariant(1234));
    // Back to 0 stores 0 again.
    word->setValue(0);
    QCOMPARE(dialog.value(), QVariant(0));
}

void TestBlockDialogsValueSet::cancelRejects()
{
    ValueSetDialog dialog;
    dialog.setKind(0);
    dialog.show();
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestBlockDialogsValueSet)
#include "tst_blockdialogs_valueset.moc"
