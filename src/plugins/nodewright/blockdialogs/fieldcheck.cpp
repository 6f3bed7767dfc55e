/*
 * Checks the text fields of a block dialog and explains in words what a refused field takes.
 * markRefused walks the builder's fields, editsOf opens up composite widgets, refuses judges each
 * line edit, and setMark shows the result on it. The explanation comes from reasonOf, which uses
 * the spin box's range or the validator, and captionOf names the field in front of it. The
 * validators here answer Intermediate where they do not accept, so unsuitable text can be typed
 * and is caught by this check later.
 */
#include "blockdialogs/fieldcheck.h"

#include "blockdialogs/dialogformbuilder.h"

#include "records/floattext.h"
#include "records/ipv4address.h"
#include "records/wholenumbertext.h"
#include "userprompt/valuerefusal.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>

#include <cmath>
#include <limits>

namespace FieldCheck {
namespace {

// The mark is kept as a dynamic property on the edit itself, so no separate list of marked fields
// has to be maintained.
const char MarkProperty[] = "refusedInput";

// The float nearest a bound on its inner side, as a text that reads back as it.
QString realBoundText(double bound, bool upper)
{
    float value = float(bound);
    // Rounding to float can land outside the bound. For an upper bound of 0.1 the nearest float is
    // about 0.1000000015, so one step down gives about 0.0999999940, a value the field does
    // accept.
    if (upper ? double(value) > bound : double(value) < bound)
        value = std::nextafter(value, upper ? -std::numeric_limits<float>::infinity()
                                            : std::numeric_limits<float>::infinity());
    return floatText(value);
}

QString wholeRangeText(qint64 least, qint64 most)
{
    return QCoreApplication::translate("FieldCheck", "Enter a whole number from %1 to %2.").arg(least).arg(most);
}

QString realRangeText(double least, double most)
{
    return QCoreApplication::translate("FieldCheck", "Enter a number from %1 to %2.")
        .arg(realBoundText(least, false), realBoundText(most, true));
}

// The more specific kinds are asked first. ExplainedValidator has no Q_OBJECT macro, hence the
// dynamic_cast. A null validator fails each cast and gets the general sentence.
QString rangeText(const QValidator *validator)
{
    if (auto *explained = dynamic_cast<const ExplainedValidator *>(validator))
        return explained->reason();
    if (qobject_cast<const IP4Validator *>(validator))
        return IP4Validator::reason();
    if (auto *whole = qobject_cast<const QIntValidator *>(validator))
        return wholeRangeText(whole->bottom(), whole->top());
    if (auto *real = qobject_cast<const QDoubleValidator *>(validator))
        return realRangeText(real->bottom(), real->top());
    return QCoreApplication::translate("FieldCheck", "This value is not accepted here.");
}

// The spin box whose text the field is, or null.
QAbstractSpinBox *spinBoxOf(const QLineEdit *edit)
{
    // Qt makes a spin box's line edit a direct child of the box, so the parent tells the two cases
    // apart.
    return qobject_cast<QAbstractSpinBox *>(edit->parentWidget());
}

// A disabled field is never refused. A spin box is judged by its own acceptance, edited or not; a
// plain edit is judged only if it has a validator and the user changed it, since setText clears
// the modified flag.
bool refuses(const QLineEdit *edit)
{
    if (!edit->isEnabled())
        return false;
    if (const QAbstractSpinBox *box = spinBoxOf(edit))
        return !box->isReadOnly() && !box->hasAcceptableInput();
    const QValidator *validator = edit->validator();
    if (!validator || !edit->isModified())
        return false;
    // validate() may change its argument, so it works on a copy and the field keeps what was
    // typed.
    QString text = edit->text();
    int position = 0;
    return validator->validate(text, position) != QValidator::Acceptable;
}

// The text fields of a registered field: itself, or the fields inside a composite
// widget that is shown.
QList<QLineEdit *> editsOf(QWidget *widget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return {edit};
    QList<QLineEdit *> edits;
    if (!widget)
        return edits;
    // Visibility is asked relative to the composite, so fields it hides itself are skipped, while
    // a page that is not on show does not matter.
    for (QLineEdit *edit : widget->findChildren<QLineEdit *>())
        if (edit->isVisibleTo(widget))
            edits.append(edit);
    return edits;
}

// The label beside a composite widget's inner field, as the form lays them out.
QString innerLabel(QLineEdit *edit)
{
    // The grid holds the spin box, not the line edit inside it, so the box is what has to be
    // looked up.
    QWidget *field = spinBoxOf(edit) ? static_cast<QWidget *>(spinBoxOf(edit)) : edit;
    QWidget *holder = field->parentWidget();
    auto *grid = holder ? qobject_cast<QGridLayout *>(holder->layout()) : nullptr;
    const int index = grid ? grid->indexOf(field) : -1;
    if (index < 0)
        return QString();
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    QLayoutItem *before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    auto *label = before ? qobject_cast<QLabel *>(before->widget()) : nullptr;
    return label ? label->text().trimmed() : QString();
}

// The registered caption suffices when the edit is the field itself or its spin box. For an inner
// edit the two names are joined, "Period" and "Start" giving "Period, Start", or whichever is not
// empty is used.
QString captionOf(const DialogFormBuilder::FormField &field, QLineEdit *edit)
{
    if (edit == field.widget || spinBoxOf(edit) == field.widget)
        return field.caption;
    const QString inner = innerLabel(edit);
    if (inner.isEmpty() || field.caption.isEmpty())
        return inner.isEmpty() ? field.caption : inner;
    return QCoreApplication::translate("FieldCheck", "%1, %2").arg(field.caption, inner);
}

} // namespace

QLineEdit *markRefused(const DialogFormBuilder &builder, QStringList *reasons)
{
    QLineEdit *first = nullptr;
    for (const DialogFormBuilder::FormField &field : builder.fields()) {
        // The walk goes on after the first refusal, so that old marks are cleared and each refused
        // field adds its reason.
        for (QLineEdit *edit : editsOf(field.widget)) {
            const bool refused = refuses(edit);
            setMark(edit, refused);
            if (!refused)
                continue;
            if (!first)
                first = edit;
            if (!reasons)
                continue;
            const QString range = reasonOf(edit);
            const QString caption = captionOf(field, edit);
            reasons->append(caption.isEmpty() ? range
                                              : QCoreApplication::translate("FieldCheck", "%1: %2").arg(caption, range));
        }
    }
    return first;
}

void showRefusal(QWidget *dialog, const QStringList &reasons)
{
    showValueRefusal(dialog, reasons);
}

QString reason(const QValidator *validator)
{
    return rangeText(validator);
}

// Spin boxes are described by their range, other fields by their validator. For number fields, a
// fault found in the text goes in front of the range.
QString reasonOf(const QLineEdit *edit)
{
    const QAbstractSpinBox *box = spinBoxOf(edit);
    const QValidator *validator = edit->validator();
    QString range;
    bool whole = true;
    if (auto *wholeBox = qobject_cast<const QSpinBox *>(box)) {
        range = wholeRangeText(wholeBox->minimum(), wholeBox->maximum());
    } else if (auto *real = qobject_cast<const QDoubleSpinBox *>(box)) {
        range = realRangeText(real->minimum(), real->maximum());
        whole = false;
    } else {
        range = rangeText(validator);
        whole = !qobject_cast<const QDoubleValidator *>(validator);
        if (!box && !qobject_cast<const QIntValidator *>(validator) && whole)
            return range; // not a number field
    }
    // What in the text is wrong, where it is something the user may not see at once.
    const QString fault = numberTextFault(edit->text(), whole);
    return fault.isEmpty() ? range : QCoreApplication::translate("FieldCheck", "%1 %2").arg(fault, range);
}

void setMark(QLineEdit *edit, bool on)
{
    if (isMarked(edit) == on)
        return;
    edit->setProperty(MarkProperty, on);
    // Clearing a mark empties the style sheet and tooltip, so a checked field cannot keep ones of
    // its own there.
    edit->setStyleSheet(on ? QStringLiteral("QLineEdit { border: 2px solid red; }") : QString());
    edit->setToolTip(on ? reasonOf(edit) : QString());
}

bool isMarked(const QLineEdit *edit)
{
    return edit && edit->property(MarkProperty).toBool();
}

// Invalid would make the line edit drop the keystroke, so "12" in a range of 0 to 10 is
// Intermediate and stays visible. The value is compared as a float, which is why realBoundText
// names floats inside the bounds.
QValidator::State RealNumberValidator::validate(QString &text, int &) const
{
    float value = 0;
    return readRealNumber(text, &value) && double(value) >= bottom() && double(value) <= top() ? Acceptable
                                                                                                 : Intermediate;
}

ByteTextValidator::ByteTextValidator(int length, QObject *parent)
    : ExplainedValidator(parent)
    , m_length(length)
{
}

// With a length of 4, "abcd" and an empty text pass and "abcde" does not; "é" (U+00E9) fits in one
// byte, "€" (U+20AC) does not.
QValidator::State ByteTextValidator::validate(QString &text, int &) const
{
    if (text.size() > m_length)
        return Intermediate;
    for (const QChar c : qAsConst(text))
        if (c.unicode() > 0xFF)
            return Intermediate;
    return Acceptable;
}

QString ByteTextValidator::reason() const
{
    if (m_length == 1)
        return QCoreApplication::translate("FieldCheck", "Enter one character of one byte (Latin-1), or nothing.");
    return QCoreApplication::translate("FieldCheck", "Enter at most %1 characters of one byte each (Latin-1).")
        .arg(m_length);
}

} // namespace FieldCheck
