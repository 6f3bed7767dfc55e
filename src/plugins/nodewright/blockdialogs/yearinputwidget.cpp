/*
 * Lets the user pick two dates and converts dates to and from signed 32-bit seconds. The same day
 * limit bounds the encoder and the widgets, so a date picked here survives encoding and decoding
 * unchanged.
 */
#include "blockdialogs/yearinputwidget.h"
#include "ui_yearinputwidget.h"

#include <limits>

YearInputWidget::YearInputWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::YearInputWidget)
{
    m_form->setupUi(this);
    // Each calendar and its date edit follow each other.
    const auto link = [this](QCalendarWidget *calendar, QDateEdit *edit) {
        // No loop arises: clicked comes from the user's click, not from setSelectedDate.
        connect(calendar, &QCalendarWidget::clicked, edit, &QDateEdit::setDate);
        connect(edit, &QDateEdit::dateChanged, calendar, &QCalendarWidget::setSelectedDate);
    };
    link(m_form->openDate, m_form->openDateEdit);
    link(m_form->closeDate, m_form->closeDateEdit);
    for (QCalendarWidget *calendar : {m_form->openDate, m_form->closeDate})
        calendar->setDateRange(earliestDate(), latestDate());
    for (QDateEdit *edit : {m_form->openDateEdit, m_form->closeDateEdit})
        edit->setDateRange(earliestDate(), latestDate());
}

YearInputWidget::~YearInputWidget()
{
    delete m_form;
}

namespace {
constexpr qint64 SecondsPerDay = 86400;
const QDate Epoch(1970, 1, 1);
// The most whole days on either side of 1970-01-01 that 32 signed bits of seconds hold.
constexpr qint64 DaysEachWay = std::numeric_limits<qint32>::max() / SecondsPerDay;
} // namespace

// A date out of range is clamped to the nearest limit, and an invalid one gives 0, as daysTo
// returns 0 for it. 1970-01-02 gives 86400.
qint32 YearInputWidget::encodeDate(const QDate &date)
{
    const qint64 days = qBound(-DaysEachWay, Epoch.daysTo(date), DaysEachWay);
    return qint32(days * SecondsPerDay);
}

// Rounds down to the day's start: -1 and -86400 both give 1969-12-31, -86401 gives 1969-12-30.
// Plain division would turn -1 into 1970-01-01. Widening before the negation keeps the lowest
// 32-bit value from overflowing.
QDate YearInputWidget::decodeDate(qint32 seconds)
{
    // Whole days, counted down for a time before 1970.
    const qint64 days = seconds >= 0 ? seconds / SecondsPerDay : -((-qint64(seconds) + SecondsPerDay - 1) / SecondsPerDay);
    return Epoch.addDays(days);
}

QDate YearInputWidget::earliestDate()
{
    return Epoch.addDays(-DaysEachWay);
}

// 2147483647 / 86400 is 24855 whole days, so the range runs from 1901-12-14 to 2038-01-19.
QDate YearInputWidget::latestDate()
{
    return Epoch.addDays(DaysEachWay);
}

QCalendarWidget *YearInputWidget::openCalendar() const
{
    return m_form->openDate;
}

QDateEdit *YearInputWidget::openDateEdit() const
{
    return m_form->openDateEdit;
}

QCalendarWidget *YearInputWidget::closeCalendar() const
{
    return m_form->closeDate;
}

QDateEdit *YearInputWidget::closeDateEdit() const
{
    return m_form->closeDateEdit;
}
