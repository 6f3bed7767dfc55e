#pragma once

#include "blockdialogs/typedtextkeeping.h"

#include <QSpinBox>

// A spin box that keeps every key typed: a text that is no whole number of its range
// ("1,5", "4294967296", "12a") stays in the box, to be refused when the dialog's OK
// is clicked, instead of being cut by dropped keys or put back to the last value.
class WholeNumberSpinBox : public TypedTextKeeping<QSpinBox>
{
    Q_OBJECT
public:
    using TypedTextKeeping::TypedTextKeeping;

    QValidator::State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;
    int valueFromText(const QString &text) const override;
};
