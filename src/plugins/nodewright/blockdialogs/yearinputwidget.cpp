#include "blockdialogs/yearinputwidget.h"
#include "ui_yearinputwidget.h"

YearInputWidget::YearInputWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::YearInputWidget)
{
    m_form->setupUi(this);
    // Each calendar and its date edit follow each other.
    const auto link = [this](QCalendarWidget *calendar, QDateEdit *edit) {
        connect(calendar, &QCalendarWidget::clicked, edit, &QDateEdit::setDate);
        connect(edit, &QDateEdit::dateChanged, calendar, &QCalendarWidget::setSelectedDate);
    };
    link(m_form->openDate, m_form->openDateEdit);
    link(m_form->closeDate, m_form->closeDateEdit);
}

YearInputWidget::~YearInputWidget()
{
    delete m_form;
}

quint32 YearInputWidget::encodeDate(const QDate &date)
{
    return quint32(QDate(1970, 1, 1).daysTo(date) * 86400);
}

QDate YearInputWidget::decodeDate(quint32 seconds)
{
    return QDate(1970, 1, 1).addDays(seconds / 86400);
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
