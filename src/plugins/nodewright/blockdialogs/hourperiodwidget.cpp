/*
 * Wraps the form with the two time fields and the all-day box, and converts times to and from a
 * decimal number.
 */
#include "blockdialogs/hourperiodwidget.h"
#include "ui_hourperiodwidget.h"

HourPeriodWidget::HourPeriodWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::HourPeriodWidget)
{
    m_form->setupUi(this);
}

HourPeriodWidget::~HourPeriodWidget()
{
    delete m_form;
}

quint16 HourPeriodWidget::encodeTime(const QTime &time)
{
    return quint16(time.hour() * 100 + time.minute());
}

QTime HourPeriodWidget::decodeTime(quint16 value)
{
    // 745 gives 07:45. The remainders keep any number a valid time: 2460 wraps to 00:00.
    return QTime(value / 100 % 24, value % 100 % 60);
}

QTimeEdit *HourPeriodWidget::startTimeEdit() const
{
    return m_form->startTime;
}

QTimeEdit *HourPeriodWidget::endTimeEdit() const
{
    return m_form->endTime;
}

QCheckBox *HourPeriodWidget::allDayBox() const
{
    return m_form->allDayCBox;
}
