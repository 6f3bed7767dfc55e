#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;

namespace Ui {
class DaysSelectWidget;
}

// Day boxes Monday (bit 0) to Sunday (bit 6) and "All Days" (mask 127).
class DaysSelectWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint8 AllDays = 127;

    explicit DaysSelectWidget(QWidget *parent = nullptr);
    ~DaysSelectWidget() override;

    QCheckBox *dayBox(int i) const;
    QGroupBox *daysGroupBox() const;

    // The block's day mask from the boxes, and the boxes from a mask.
    quint8 mask() const;
    void setMask(quint8 mask);

private:
    Ui::DaysSelectWidget *m_form;
};
