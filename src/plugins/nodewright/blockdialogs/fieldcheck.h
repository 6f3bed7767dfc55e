#pragma once

#include <QIntValidator>

class DialogFormBuilder;
class QLineEdit;
class QStringList;
class QWidget;

// Number fields whose typed text their validator does not accept: OK keeps the
// dialog open with them marked, rather than storing a value cut to the record.
namespace FieldCheck {

// Marks every enabled field the user edited whose text its validator does not
// accept and clears the mark of every other field; the first marked field, or null.
// With reasons given, a line for each marked field: its caption and what it takes.
QLineEdit *markRefused(const DialogFormBuilder &builder, QStringList *reasons = nullptr);
// Whether the field carries the mark.
bool isMarked(const QLineEdit *edit);
// Tells the user in a warning box over the dialog why OK stored nothing.
void showRefusal(QWidget *dialog, const QStringList &reasons);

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
