/*
 * Checks four small input widgets used in block dialogs: weekday boxes, an hour period, a pair of
 * linked date fields and a two-way radio choice. Most cases compare the controls with the plain
 * number that stands for them: a bit mask for days, hours times 100 plus minutes for times,
 * seconds since 1970 for dates, and an index for the radio buttons. The time and date conversions
 * are static, so those cases need no widget.
 */
#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/radioboxwidget.h"
#include "blockdialogs/yearinputwidget.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimeEdit>
#include <QtTest>

class TestBlockDialogsTimeWidgets : public QObject
{
    Q_OBJECT

private slots:
    void dayBoxes();
    void dayMask_data();
    void dayMask();
    void hourEncoding_data();
    void hourEncoding();
    void hourForm();
    void datesFollowEachOther();
    void dateEncoding();
    void radioSelection();
};

void TestBlockDialogsTimeWidgets::dayBoxes()
{
    DaysSelectWidget days;
    QCOMPARE(days.dayBox(0)->objectName(), QStringLiteral("d0"));
    QCOMPARE(days.dayBox(0)->text(), QStringLiteral("Monday"));
    // Boxes 0 to 6 are the single days, starting with Monday; box 7 is the switch for all of them,
    // and 8 is already out of range.
    QCOMPARE(days.dayBox(7)->text(), QStringLiteral("All Days"));
    QVERIFY(!days.dayBox(8));
    QVERIFY(!days.dayBox(-1));
    QCOMPARE(days.daysGroupBox()->objectName(), QStringLiteral("days_gbox"));
}

void TestBlockDialogsTimeWidgets::dayMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("read");
    QTest::newRow("monday") << 1 << 1;
    // Monday is bit 0, so 0x60 has bits 5 and 6 set: Saturday and Sunday.
    QTest::newRow("weekend") << 0x60 << 0x60;
    // 127 is the seven day bits together. The All Days box adds no bit of its own, so the mask
    // reads back as 127, not 255.
    QTest::newRow("all") << 127 << 127;
    QTest::newRow("none") << 0 << 0;
}

void TestBlockDialogsTimeWidgets::dayMask()
{
    QFETCH(int, mask);
    QFETCH(int, read);
    DaysSelectWidget days;
    days.setMask(quint8(mask));
    QCOMPARE(int(days.mask()), read);
    QCOMPARE(days.dayBox(7)->isChecked(), mask == 127);
    // All days disables the single days.
    QCOMPARE(days.dayBox(0)->isEnabled(), mask != 127);
}

void TestBlockDialogsTimeWidgets::hourEncoding_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("value");
    QTest::newRow("midnight") << QTime(0, 0) << 0;
    // 7 * 100 + 5 gives 705. Decoding has to split at the hundreds, not divide by 60.
    QTest::newRow("morning") << QTime(7, 5) << 705;
    QTest::newRow("evening") << QTime(23, 59) << 2359;
}

void TestBlockDialogsTimeWidgets::hourEncoding()
{
    QFETCH(QTime, time);
    QFETCH(int, value);
    QCOMPARE(int(HourPeriodWidget::encodeTime(time)), value);
    QCOMPARE(HourPeriodWidget::decodeTime(quint16(value)), time);
}

void TestBlockDialogsTimeWidgets::hourForm()
{
    HourPeriodWidget hours;
    QCOMPARE(hours.startTimeEdit()->objectName(), QStringLiteral("startTime"));
    QCOMPARE(hours.endTimeEdit()->objectName(), QStringLiteral("endTime"));
    QCOMPARE(hours.allDayBox()->text(), QStringLiteral("All Day"));
    // The largest encoded time is 2359, so 0xFFFF cannot be mistaken for a real end time.
    QCOMPARE(int(HourPeriodWidget::AllDayEnd), 0xFFFF);
}

void TestBlockDialogsTimeWidgets::datesFollowEachOther()
{
    YearInputWidget dates;
    dates.closeDateEdit()->setDate(QDate(2024, 2, 29));
    QCOMPARE(dates.closeCalendar()->selectedDate(), QDate(2024, 2, 29));
    // Selecting a date from code does not emit clicked, so the signal is raised by hand to stand
    // in for the user's click.
    emit dates.openCalendar()->clicked(QDate(2024, 3, 1));
    QCOMPARE(dates.openDateEdit()->date(), QDate(2024, 3, 1));
    QVERIFY(dates.openDateEdit()->isReadOnly());
}

void TestBlockDialogsTimeWidgets::dateEncoding()
{
    QCOMPARE(YearInputWidget::encodeDate(QDate(1970, 1, 1)), 0);
    // 19782 is the number of days from 1970-01-01 to this date; times 86400 it is 1709164800,
    // which still fits an int.
    QCOMPARE(YearInputWidget::encodeDate(QDate(2024, 2, 29)), 19782 * 86400);
    // An hour past midnight still decodes to the same day: the time of day is dropped.
    QCOMPARE(YearInputWidget::decodeDate(19782 * 86400 + 3600), QDate(2024, 2, 29));
}

void TestBlockDialogsTimeWidgets::radioSelection()
{
    RadioBoxWidget radio(QStringLiteral("Mode"));
    auto *first = radio.findChild<QRadioButton *>(QStringLiteral("rboption1"));
    auto *second = radio.findChild<QRadioButton *>(QStringLiteral("rboption2"));
    QCOMPARE(radio.findChild<QGroupBox *>(QStringLiteral("radiobox_gbox2"))->title(), QStringLiteral("Mode"));
    QCOMPARE(radio.selection(), 0);
    radio.setSelection(1);
    QVERIFY(second->isChecked());
    QVERIFY(!first->isChecked());
    QCOMPARE(radio.selection(), 1);
    // 2 means that neither button is checked. Qt's auto-exclusive radio buttons ignore a plain
    // request to uncheck the checked one, so this state takes more than setChecked(false).
    radio.setSelection(2);
    QVERIFY(!first->isChecked());
    QVERIFY(!second->isChecked());
    QCOMPARE(radio.selection(), 2);
    // Showing the widget lays out the buttons, so that the simulated clicks, aimed at each
    // button's centre, land on them.
    radio.show();
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(radio.selection(), 0);
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(radio.selection(), 1);
    QVERIFY(!first->isChecked());
    radio.setOptionTexts(QStringLiteral("On"), QStringLiteral("Off"));
    QCOMPARE(second->text(), QStringLiteral("Off"));
}

QTEST_MAIN(TestBlockDialogsTimeWidgets)
#include "tst_blockdialogs_timewidgets.moc"
