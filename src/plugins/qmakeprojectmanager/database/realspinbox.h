#pragma once

#include "database/typedtextkeeping.h"

#include <QDoubleSpinBox>

// A box for a single-precision value: it spans every finite float unless given a
// range, shows a value with every digit it needs (the shortest text that reads back
// as the same float) and takes every float its range holds, read as every real field
// reads it (readRealNumber) and typed with any number of digits. A value given with
// setStoredValue is kept bit for bit while the text stays as shown, even one the box
// cannot show. A text that is no such float stays as typed for the dialog's OK to
// refuse.
class RealSpinBox : public TypedTextKeeping<QDoubleSpinBox>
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
