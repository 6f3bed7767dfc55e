#pragma once

#include <QIntValidator>

// A whole number of the range, read by `readWholeNumber`. It lets every key through: a
// number beyond the range, a thousands separator or a typo stays in the field to be
// refused with the range named, instead of keys being dropped into a number the user
// did not type.
class WholeNumberValidator : public QIntValidator
{
    Q_OBJECT
public:
    using QIntValidator::QIntValidator;
    State validate(QString &text, int &position) const override;
    // A text it does not take stays as typed when the field is left or Enter pressed.
    void fixup(QString &text) const override;
};
