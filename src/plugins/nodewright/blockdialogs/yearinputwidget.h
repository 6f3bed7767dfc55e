#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QDateEdit;

namespace Ui {
class YearInputWidget;
}

// An open and a close date, each picked on a calendar and shown in a date edit.
class YearInputWidget : public QWidget
{
    Q_OBJECT
public:
    explicit YearInputWidget(QWidget *parent = nullptr);
    ~YearInputWidget() override;

    QCalendarWidget *openCalendar() const;
    QDateEdit *openDateEdit() const;
    QCalendarWidget *closeCalendar() const;
    QDateEdit *closeDateEdit() const;

    // Days since 1970-01-01 times 86400, a signed 32-bit number: the dates it holds
    // run from earliestDate to latestDate, and the calendars take no other.
    static qint32 encodeDate(const QDate &date);
    static QDate decodeDate(qint32 seconds);
    static QDate earliestDate();
    static QDate latestDate();

private:
    Ui::YearInputWidget *m_form;
};
