#include "blockdialogs/fieldcheck.h"

#include "blockdialogs/dialogformbuilder.h"

#include "records/ipv4address.h"
#include "userprompt/userprompt.h"
#include "userprompt/valuerefusal.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QValidator>

namespace FieldCheck {
namespace {

const char MarkProperty[] = "refusedInput";

QString rangeText(const QValidator *validator)
{
    if (auto *explained = dynamic_cast<const ExplainedValidator *>(validator))
        return explained->reason();
    if (auto *whole = qobject_cast<const QIntValidator *>(validator))
        return QCoreApplication::translate("FieldCheck", "Enter a whole number from %1 to %2.")
            .arg(whole->bottom())
            .arg(whole->top());
    if (auto *real = qobject_cast<const QDoubleValidator *>(validator))
        return QCoreApplication::translate("FieldCheck", "Enter a number from %1 to %2.")
            .arg(real->bottom())
            .arg(real->top());
    return QCoreApplication::translate("FieldCheck", "This value is not accepted here.");
}

void setMark(QLineEdit *edit, bool on)
{
    if (isMarked(edit) == on)
        return;
    edit->setProperty(MarkProperty, on);
    edit->setStyleSheet(on ? QStringLiteral("QLineEdit { border: 2px solid red; }") : QString());
    edit->setToolTip(on ? rangeText(edit->validator()) : QString());
}

bool refuses(const QLineEdit *edit)
{
    const QValidator *validator = edit->validator();
    if (!validator || !edit->isEnabled() || !edit->isModified())
        return false;
    QString text = edit->text();
    int position = 0;
    return validator->validate(text, position) != QValidator::Acceptable;
}

} // namespace

QLineEdit *markRefused(const DialogFormBuilder &builder, QStringList *reasons)
{
    QLineEdit *first = nullptr;
    for (const DialogFormBuilder::FormField &field : builder.fields()) {
        auto *edit = qobject_cast<QLineEdit *>(field.widget);
        if (!edit)
            continue;
        const bool refused = refuses(edit);
        setMark(edit, refused);
        if (!refused)
            continue;
        if (!first)
            first = edit;
        if (!reasons)
            continue;
        const QString range = rangeText(edit->validator());
        reasons->append(field.caption.isEmpty()
                            ? range
                            : QCoreApplication::translate("FieldCheck", "%1: %2").arg(field.caption, range));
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

bool isMarked(const QLineEdit *edit)
{
    return edit && edit->property(MarkProperty).toBool();
}

QValidator::State WholeNumberValidator::validate(QString &text, int &position) const
{
    const State state = QIntValidator::validate(text, position);
    if (state != Invalid)
        return state;
    static const QRegularExpression Number(QStringLiteral("^[+-]?[0-9]+$"));
    return Number.match(text).hasMatch() ? Intermediate : Invalid;
}

QValidator::State Ipv4Validator::validate(QString &text, int &) const
{
    if (text.isEmpty() || (Ipv4Address::isEntryPrefix(text) && Ipv4Address::isValid(text)))
        return Acceptable;
    return Intermediate;
}

QString Ipv4Validator::reason() const
{
    return QCoreApplication::translate("FieldCheck", "Enter an IPv4 address such as 192.168.1.10, or leave the field empty.");
}

ByteTextValidator::ByteTextValidator(int length, QObject *parent)
    : ExplainedValidator(parent)
    , m_length(length)
{
}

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
