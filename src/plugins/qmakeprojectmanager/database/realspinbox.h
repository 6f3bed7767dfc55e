#pragma once

#include <QDoubleSpinBox>

// A box for a single-precision value: it spans every finite float, shows a value
// with every digit it needs (the shortest text that reads back as the same float)
// and reads a text as the files read it. A value given with setStoredValue is kept
// bit for bit while the text stays as shown, even one the box cannot show. Like the
// whole-number box it keeps every key: a text that is no float stays as typed for the
// dialog's OK to refuse (TableFieldCheck::accepted).
class RealSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit RealSpinBox(QWidget *parent = nullptr);

    void setStoredValue(float value);
    // The stored value while the text is untouched, else the value shown.
    float storedValue() const;

    // Whether the box's text is a finite float; a box whose text was never written yet
    // holds its value.
    bool holdsANumber() const;

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_keepsStored = false;
    float m_stored = 0.0f;
    QString m_shown;
};
