#pragma once

#include "database/typedtextkeeping.h"

#include <QSpinBox>

// A whole-number box: its text is read as every whole-number field reads it
// (readWholeNumber), and a text that is no number of its range ("1,5", "4294967296",
// "12a") stays as typed for the dialog's OK to refuse.
class WholeSpinBox : public TypedTextKeeping<QSpinBox>
{
    Q_OBJECT
public:
    using TypedTextKeeping::TypedTextKeeping;

    QValidator::State validate(QString &text, int &position) const override;
    int valueFromText(const QString &text) const override;
    // Plain digits, as the box reads them back: no group separator, whatever the locale.
    QString textFromValue(int value) const override;
};
