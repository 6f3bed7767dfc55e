/*
 * Holds a period the caller sets beforehand and reads back afterwards; an edit counts once Ok has
 * accepted the field.
 */
#pragma once

#include <QDialog>

class WholeSpinBox;

// "Set Period": a report's period, 0 to 65535.
class PeriodSelectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PeriodSelectDialog(QWidget *parent = nullptr);

    void setPeriod(int period);
    int period() const { return m_period; }

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    WholeSpinBox *m_spinBox;
    int m_period = 0;
};
