#pragma once

#include <QIntValidator>

class DialogFormBuilder;
class QLineEdit;

// Number fields whose typed text their validator does not accept: OK keeps the
// dialog open with them marked, rather than storing a value cut to the record.
namespace FieldCheck {

// Marks every enabled field the user edited whose text its validator does not
// accept and clears the mark of every other field; the first marked field, or null.
QLineEdit *markRefused(const DialogFormBuilder &builder);
// Whether the field carries the mark.
bool isMarked(const QLineEdit *edit);

// A whole-number validator that lets every digit typed through: a number beyond
// the range stays in the field to be refused with the range named, instead of
// its last keys being dropped into a number the user did not type.
class WholeNumberValidator : public QIntValidator
{
public:
    using QIntValidator::QIntValidator;
    State validate(QString &text, int &position) const override;
};

} // namespace FieldCheck
