#pragma once

#include <QDoubleSpinBox>

// A box for a single-precision value: it spans every finite float, shows a value
// with every digit it needs (the shortest text that reads back as the same float)
// and reads a text as the files read it. A value given with setStoredValue is kept
// bit for bit while the text stays as shown, even one the box cannot show.
class RealSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit RealSpinBox(QWidget *parent = nullptr);

    void setStoredValue(float value);
    // The stored value while the text is untouched, else the value shown.
    float storedValue() const;

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &position) const override;

private:
    bool m_keepsStored = false;
    float m_stored = 0.0f;
    QString m_shown;
};
