#include "metering/hexstringvalidator.h"

HexStringValidator::HexStringValidator(QObject *parent)
    : QValidator(parent)
{
}

HexStringValidator::~HexStringValidator() = default;

namespace {
// Hexadecimal digits and blanks only: a text the field groups into pairs.
bool hexDigitsAndBlanks(const QString &text)
{
    for (const QChar c : text) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex && c != QLatin1Char(' '))
            return false;
    }
    return true;
}
} // namespace

void HexStringValidator::fixup(QString &input) const
{
    // Any other character stays as typed, for the dialog to refuse naming the rule.
    if (!hexDigitsAndBlanks(input))
        return;
    QString grouped;
    grouped.reserve(input.size() + input.size() / 2);
    int digits = 0;
    for (const QChar c : qAsConst(input)) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            continue;
        if (digits > 0 && digits % 2 == 0)
            grouped += QLatin1Char(' ');
        grouped += c.toUpper();
        ++digits;
    }
    input = grouped;
}

QValidator::State HexStringValidator::validate(QString &input, int &position) const
{
    if (input.isEmpty())
        return Acceptable;
    if (!hexDigitsAndBlanks(input))
        return Intermediate;
    int before = 0;
    for (int i = 0; i < position && i < input.size(); ++i)
        before += input.at(i) != QLatin1Char(' ') ? 1 : 0;
    fixup(input);
    // Just after the same count of non-blanks, past a blank that follows.
    int cursor = before == 0 ? 0 : input.size();
    for (int i = 0, seen = 0; before > 0 && i < input.size(); ++i) {
        if (input.at(i) != QLatin1Char(' ') && ++seen == before) {
            cursor = i + 1;
            break;
        }
    }
    if (cursor < input.size() && input.at(cursor) == QLatin1Char(' '))
        ++cursor;
    position = cursor;
    return Acceptable;
}
