#pragma once

#include "blockdialogs/typedtextkeeping.h"

#include <QDoubleSpinBox>

// A spin box of a 32-bit float: it shows the float whole (the shortest text that
// reads back as the same float) and takes every float its range holds, typed with
// any number of digits. Like the whole-number box it keeps every key typed: a text
// that is no such number stays in the box, to be refused when the dialog's OK is
// clicked.
class RealNumberSpinBox : public TypedTextKeeping<QDoubleSpinBox>
{
    Q_OBJECT
public:
    explicit RealNumberSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
};
