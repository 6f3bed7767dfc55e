#pragma once

#include <QDoubleValidator>
#include <QIntValidator>
#include <QValidator>

#include "project/dialogs/ip4validator.h"
#include "project/dialogs/wholenumbervalidator.h"

class DialogFormBuilder;
class QLineEdit;
class QStringList;
class QWidget;

// Fields whose typed text their record cannot take as it is: OK keeps the dialog open
// with them marked, rather than storing a value the user did not type.
namespace FieldCheck {

// Marks every enabled field the user edited whose text it does not take, the inner
// fields of composite widgets and the spin boxes among them, and clears the mark of
// every other field; the first marked field, or null. With reasons given, a line for
// each marked field: its caption and what it takes.
QLineEdit *markRefused(const DialogFormBuilder &builder, QStringList *reasons = nullptr);
// Whether the field carries the mark.
bool isMarked(const QLineEdit *edit);
// Marks the field, or clears its mark.
void setMark(QLineEdit *edit, bool on);
// Tells the user in a warning box over the dialog why OK stored nothing.
void showRefusal(QWidget *dialog, const QStringList &reasons);
// What a field with this validator takes, as the refusal names it.
QString reason(const QValidator *validator);
// What a field takes, as the refusal names it: a spin box's text by the box's range.
QString reasonOf(const QLineEdit *edit);

// A validator of a field whose refusal names what it takes in words of its own.
// Like the number ones, it lets every key through: a text it does not take
// stays in the field to be refused when OK is clicked.
class ExplainedValidator : public QValidator
{
public:
    using QValidator::QValidator;
    virtual QString reason() const = 0;
};

// A dotted IPv4 address, or nothing (kept as 0.0.0.0): the one IPv4 field rule.
using Ipv4Validator = ::IP4Validator;

// A text of at most `length` characters of one byte each (Latin-1).
class ByteTextValidator : public ExplainedValidator
{
public:
    ByteTextValidator(int length, QObject *parent);
    State validate(QString &text, int &position) const override;
    QString reason() const override;
    int length() const { return m_length; }

private:
    int m_length;
};

// A whole number of the range, letting every key through.
using WholeNumberValidator = ::WholeNumberValidator;

// A real number of the range, read by `readRealNumber`, letting every key through.
class RealNumberValidator : public QDoubleValidator
{
public:
    using QDoubleValidator::QDoubleValidator;
    State validate(QString &text, int &position) const override;
};

} // namespace FieldCheck
