/*
 * Checks two widgets that turn a grid of input boxes into one integer: sixteen 0/1 spin boxes
 * numbered from 1 that form a 16-bit word, and 64 check boxes numbered from 0 that form a 64-bit
 * mask. Values go in through the integer or the boxes and are read back through the other side or
 * the same one. Rows from the _data slots feed the slot of the same name. Each slot builds its own
 * widgets, so the slots share no state and can run in any order.
 */
#include "blockdialogs/widgetlogicoperationtable.h"
#include "blockdialogs/widgetscheduletable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QtTest>

class TestBlockDialogsTables : public QObject
{
    Q_OBJECT

private slots:
    void logicRowLabels();
    void logicWords_data();
    void logicWords();
    void everyWordSurvives();
    void logicSpinBoxesTakeBits();
    void scheduleMasks_data();
    void scheduleMasks();
    void randomMasksSurvive();
    void titlesAndBounds();
};

void TestBlockDialogsTables::logicRowLabels()
{
    WidgetLogicOperationTable table(QStringLiteral("Custom Gate"));
    // The label number less 7 is the row's input pattern in binary: label_15 is row 8, shown as 1
    // 0 0 0.
    QCOMPARE(table.findChild<QLabel *>(QStringLiteral("label_7"))->text(), QStringLiteral("0    0    0    0"));
    QCOMPARE(table.findChild<QLabel *>(QStringLiteral("label_8"))->text(), QStringLiteral("0    0    0    1"));
    QCOMPARE(table.findChild<QLabel *>(QStringLiteral("label_15"))->text(), QStringLiteral("1    0    0    0"));
    QCOMPARE(table.findChild<QLabel *>(QStringLiteral("label_22"))->text(), QStringLiteral("1    1    1    1"));
}

void TestBlockDialogsTables::logicWords_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QList<int>>("ones");
    QList<int> all;
    for (int n = 1; n <= 16; ++n)
        all.append(n);
    QTest::newRow("0") << 0 << QList<int>();
    QTest::newRow("0xFFFF") << 0xFFFF << all;
    // The word's two end bits, 15 and 0, belong to the two end boxes, 1 and 16.
    QTest::newRow("0x8001") << 0x8001 << QList<int>{1, 16};
}

void TestBlockDialogsTables::logicWords()
{
    QFETCH(int, word);
    QFETCH(QList<int>, ones);
    WidgetLogicOperationTable table(QStringLiteral("Custom Gate"));
    table.setWord(quint16(word));
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(table.spinBoxAt(n)->value(), ones.contains(n) ? 1 : 0);
    QCOMPARE(int(table.word()), word);
}

void TestBlockDialogsTables::everyWordSurvives()
{
    WidgetLogicOperationTable table(QStringLiteral("Custom Gate"));
    // The counter is an int because a quint16 would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (int word = 0; word <= 0xFFFF; ++word) {
        table.setWord(quint16(word));
        if (table.word() != word)
            QFAIL(qPrintable(QString::number(word)));
    }
}

void TestBlockDialogsTables::logicSpinBoxesTakeBits()
{
    WidgetLogicOperationTable table(QStringLiteral("Custom Gate"));
    QSpinBox *box = table.spinBoxAt(3);
    QCOMPARE(box->maximum(), 1);
    QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    // With the old digit selected, an accepted 2 would replace it. The maximum of 1 makes the box
    // refuse the key, so the value stays 0.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("2"));
    QCOMPARE(box->value(), 0);
}

void TestBlockDialogsTables::scheduleMasks_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<quint32>("low");
    QTest::addColumn<quint32>("high");
    QTest::newRow("none") << QList<int>() << 0u << 0u;
    QTest::newRow("0") << QList<int>{0} << 1u << 0u;
    QTest::newRow("63") << QList<int>{63} << 0u << 0x80000000u;
    // Box i is bit i, so these two neighbours fall on either side of the 32-bit split: 31 is the
    // top bit of low, 32 the bottom bit of high.
    QTest::newRow("31 and 32") << QList<int>{31, 32} << 0x80000000u << 1u;
}

void TestBlockDialogsTables::scheduleMasks()
{
    QFETCH(QList<int>, checked);
    QFETCH(quint32, low);
    QFETCH(quint32, high);
    WidgetScheduleTable table(QStringLiteral("Schedule Select Table"));
    for (int i : checked)
        table.checkBoxAt(i)->setChecked(true);
    const quint64 mask = table.mask();
    QCOMPARE(quint32(mask & 0xFFFFFFFFu), low);
    QCOMPARE(quint32(mask >> 32), high);
    // A second, untouched table shows that setMask alone restores the boxes, without help from
    // those checked above.
    WidgetScheduleTable again(QStringLiteral("x"));
    again.setMask(mask);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(again.checkBoxAt(i)->isChecked(), checked.contains(i));
}

void TestBlockDialogsTables::randomMasksSurvive()
{
    WidgetScheduleTable table(QStringLiteral("Schedule Select Table"));
    for (int round = 0; round < 200; ++round) {
        // The masks differ from run to run, so the values QCOMPARE prints are the only record of
        // one that failed.
        const quint64 mask = QRandomGenerator::global()->generate64();
        table.setMask(mask);
        QCOMPARE(table.mask(), mask);
    }
    table.setMask(~quint64(0));
    QCOMPARE(table.mask(), ~quint64(0));
}

void TestBlockDialogsTables::titlesAndBounds()
{
    WidgetLogicOperationTable logic(QStringLiteral("Custom Gate"));
    QCOMPARE(logic.findChild<QGroupBox *>(QStringLiteral("logicTable_gbox"))->title(), QStringLiteral("Custom Gate"));
    // An index just outside the range gives null, not the nearest box. The spin boxes run from 1
    // to 16, the check boxes below from 0 to 63.
    QVERIFY(!logic.spinBoxAt(0));
    QVERIFY(!logic.spinBoxAt(17));
    WidgetScheduleTable schedule(QStringLiteral("Schedule Select Table"));
    QCOMPARE(schedule.findChild<QGroupBox *>(QStringLiteral("scheduleTable_gbox"))->title(),
             QStringLiteral("Schedule Select Table"));
    QCOMPARE(schedule.checkBoxAt(63)->text(), QStringLiteral("63"));
    QVERIFY(!schedule.checkBoxAt(-1));
    QVERIFY(!schedule.checkBoxAt(64));
}

QTEST_MAIN(TestBlockDialogsTables)
#include "tst_blockdialogs_tables.moc"
