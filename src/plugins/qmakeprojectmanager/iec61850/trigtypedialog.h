#pragma once

#include <QDialog>

class QCheckBox;

namespace Ui {
class TrigTypeDialog;
}

// The trigger options of an IEC 61850 report control block as five check boxes and
// back: data change 1, quality change 2, data update 4, integrity 8, GI 16.
class TrigTypeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TrigTypeDialog(QWidget *parent = nullptr);
    ~TrigTypeDialog() override;

    void setTrigType(int mask);
    quint8 trigType() const { return m_mask; }

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    QList<QCheckBox *> boxes() const;

    Ui::TrigTypeDialog *m_form;
    quint8 m_mask = 0;
};
