/*
 * Reads typed or pasted text as a 64-bit whole number and, for a text that is none, words the
 * reason. readWholeNumber and numberTextFault both drop the line breaks at the ends first, so they
 * judge the same characters, but neither calls the other: numberTextFault does not test whether
 * the text is a number. Its messages quote the text as typed, line breaks included.
 */
#include "records/wholenumbertext.h"

#include <QCoreApplication>

namespace {
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Whether three digits follow the separator at `index`, as in "1.000".
bool isGroupAfter(const QString &text, int index)
{
    int digits = 0;
    while (index + 1 + digits < text.size() && text.at(index + 1 + digits).isDigit())
        ++digits;
    // The whole run is counted, so "1.0000" is no group, while "1.000.000" has one after each
    // point.
    return digits == 3;
}
} // namespace

QString withoutLineBreaks(const QString &text)
{
    int first = 0;
    int last = text.size();
    while (first < last && isLineBreak(text.at(first)))
        ++first;
    while (last > first && isLineBreak(text.at(last - 1)))
        --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

bool readWholeNumber(const QString &typed, qint64 *value)
{
    const QString text = withoutLineBreaks(typed);
    const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // The largest qint64, 9223372036854775807, has 19 digits; leading zeros count towards the
    // limit too.
    if (text.size() <= start || text.size() > start + 19)
        return false;
    // toLongLong() alone would let a plus sign or blanks at the ends pass, and isDigit() would
    // take digits of other scripts.
    for (int i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Nineteen digits can still overflow, as 9999999999999999999 does; ok is then false.
    const qint64 number = text.toLongLong(&ok, 10);
    if (ok)
        *value = number;
    return ok;
}

QString numberTextFault(const QString &typed, bool whole)
{
    const QString text = withoutLineBreaks(typed);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            return QCoreApplication::translate("NumberText", "\"%1\" holds a blank; write the number without it.")
                .arg(typed);
        // A point is a fault only before a group of three: "1.5" passes here even for a whole
        // number.
        const bool separator = c == QLatin1Char(',') || c == QLatin1Char('\'') || c == QChar(0x2019)
                               || c == QChar(0x066C) || (whole && c == QLatin1Char('.') && isGroupAfter(text, i));
        if (separator)
            return whole ? QCoreApplication::translate("NumberText",
                                                       "\"%1\" holds a separator (\"%2\"); write the digits together.")
                               .arg(typed, c)
                         : QCoreApplication::translate("NumberText", "\"%1\" holds a separator (\"%2\"); write the "
                                                                     "digits together, the decimals after a point.")
                               .arg(typed, c);
    }
    if (text.startsWith(QLatin1Char('+')))
        return QCoreApplication::translate("NumberText", "\"%1\" starts with a plus sign; write the number without it.")
            .arg(typed);
    return QString();
}
