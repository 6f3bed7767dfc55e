#pragma once

#include <QDialog>
#include <QVariant>

namespace Ui {
class ValueSetDialog;
}

// Asks for a value to force on a block's output while simulating or watching online:
// one field of the output's kind (0 logic, 1 word, 2 analog, 3 long). The value is
// that of the field edited last, the int 0 until one is. Each field spans its record's
// kind (a bit, a word, every float, a signed 32-bit long) and keeps every key typed; OK
// refuses a text the shown field cannot take rather than send a value not typed.
class ValueSetDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ValueSetDialog(QWidget *parent = nullptr);
    ~ValueSetDialog() override;

    void setKind(int kind);
    int kind() const { return m_kind; }
    QVariant value() const { return m_value; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_spinBox_binary_valueChanged(int value);
    void on_spinBox_word_valueChanged(int value);
    void on_spinBox_long_valueChanged(int value);
    void on_doubleSpinBox_float_valueChanged(double value);

private:
    // Compact, yet never shorter than the shown field and the buttons need.
    void fitHeight();

    Ui::ValueSetDialog *m_form;
    int m_kind = -1;
    QVariant m_value = QVariant(0);
};
