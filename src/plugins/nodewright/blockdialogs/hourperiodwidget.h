#pragma once

#include <QTime>
#include <QWidget>

class QCheckBox;
class QTimeEdit;

namespace Ui {
class HourPeriodWidget;
}

// A start and end time in minutes, or the whole day.
class HourPeriodWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint16 AllDayStart = 0;
    static constexpr quint16 AllDayEnd = 0xFFFF;

    explicit HourPeriodWidget(QWidget *parent = nullptr);
    ~HourPeriodWidget() override;

    QTimeEdit *startTimeEdit() const;
    QTimeEdit *endTimeEdit() const;
    QCheckBox *allDayBox() const;

    // hour x 100 + minute
    static quint16 encodeTime(const QTime &time);
    static QTime decodeTime(quint16 value);

private:
    Ui::HourPeriodWidget *m_form;
};
