/*
 * Converts between A1-style text and one-based row and column numbers. Column letters count in
 * base 26 with digits 1 to 26 and no zero, in parsing as in writing, so both directions must
 * change together.
 */
#include "xlsx/cellreference.h"

#include "xlsx/xmltext.h"

namespace QXlsx {

bool CellReference::parseColumn(const QStringRef &text, int *column)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    int value = 0;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        int digit;
        if (u >= 'A' && u <= 'Z')
            digit = u - 'A' + 1;
        else if (u >= 'a' && u <= 'z')
            digit = u - 'a' + 1;
        else
            return false;
        // AB gives 1 * 26 + 2 = 28. Three letters reach at most 18278, so the sum cannot overflow
        // before the range check.
        value = value * 26 + digit;
    }
    if (value > maxColumn)
        return false;
    *column = value;
    return true;
}

bool CellReference::parse(const QStringRef &text, int *row, int *column)
{
    int letters = 0;
    while (letters < text.size()) {
        const ushort u = text.at(letters).unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            break;
        ++letters;
    }
    const int digits = text.size() - letters;
    // Seven digits cover maxRow and keep r within int.
    if (letters == 0 || digits == 0 || digits > 7)
        return false;
    int col = 0;
    if (!parseColumn(text.left(letters), &col))
        return false;
    int r = 0;
    for (int i = letters; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return false;
        r = r * 10 + (u - '0');
    }
    if (!isValid(r, col))
        return false;
    *row = r;
    *column = col;
    return true;
}

void CellReference::append(QByteArray &out, int row, int column)
{
    char letters[4];
    int n = 0;
    while (column > 0 && n < 4) {
        // Subtracting 1 first lets 26 come out as Z. For 28 the remainder is 1 (B) and 1 is left,
        // which gives A; letters arrive last first, so the loop below reverses them.
        const int rem = (column - 1) % 26;
        letters[n++] = char('A' + rem);
        column = (column - 1) / 26;
    }
    while (n > 0)
        out.append(letters[--n]);
    XmlText::appendInteger(out, row);
}

QByteArray CellReference::toByteArray(int row, int column)
{
    QByteArray out;
    append(out, row, column);
    return out;
}

} // namespace QXlsx
