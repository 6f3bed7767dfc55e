/*
 * Turns text into escaped UTF-8 for XML output and undoes the "_xHHHH_" form when text is read
 * back. Both appendEscaped overloads pass their characters to appendEscapedChars, which copies
 * plain runs through appendUtf8 and breaks a run only where an entity or a hex escape has to go.
 * Writer and reader share isEscapeAt, so the sequences guarded on output are just the ones
 * decodeEscapes would turn into characters.
 */
#include "xlsx/xmltext.h"

#include <algorithm>

namespace QXlsx {

namespace {

bool isHex(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// "_xHHHH_" starting at position i.
bool isEscapeAt(const QChar *s, int size, int i)
{
    // The form is seven characters long, so the length test comes first and keeps the index reads
    // in range: with size 7 only i = 0 gets past it.
    if (i + 7 > size || s[i] != QLatin1Char('_') || s[i + 1] != QLatin1Char('x') || s[i + 6] != QLatin1Char('_'))
        return false;
    return isHex(s[i + 2]) && isHex(s[i + 3]) && isHex(s[i + 4]) && isHex(s[i + 5]);
}

bool isXmlChar(ushort u)
{
    // Judges one UTF-16 unit. Surrogates pass this test, so the caller has to treat them
    // separately.
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
}

void appendHexEscape(QByteArray &out, ushort u)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append("_x");
    out.append(digits[(u >> 12) & 0xF]);
    out.append(digits[(u >> 8) & 0xF]);
    out.append(digits[(u >> 4) & 0xF]);
    out.append(digits[u & 0xF]);
    out.append('_');
}

// Characters as UTF-8; the text holds no lone surrogates.
void appendUtf8(QByteArray &out, const QChar *s, int size)
{
    int at = out.size();
    // Three bytes a unit is the upper bound: a single unit needs at most three, a surrogate pair
    // four for its two. The final resize drops the rest.
    out.resize(at + 3 * size);
    char *d = out.data();
    for (int i = 0; i < size; ++i) {
        uint u = s[i].unicode();
        if (u < 0x80) {
            d[at++] = char(u);
        } else if (u < 0x800) {
            d[at++] = char(0xC0 | (u >> 6));
            d[at++] = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < size) {
            // D83D DE00 joins to 0x1F600 and is written as F0 9F 98 80.
            u = QChar::surrogateToUcs4(ushort(u), s[++i].unicode());
            d[at++] = char(0xF0 | (u >> 18));
            d[at++] = char(0x80 | ((u >> 12) & 0x3F));
            d[at++] = char(0x80 | ((u >> 6) & 0x3F));
            d[at++] = char(0x80 | (u & 0x3F));
        } else {
            d[at++] = char(0xE0 | (u >> 12));
            d[at++] = char(0x80 | ((u >> 6) & 0x3F));
            d[at++] = char(0x80 | (u & 0x3F));
        }
    }
    out.resize(at);
}

void appendEscapedChars(QByteArray &out, const QChar *s, int size, bool attribute)
{
    // Start of the run not yet written. Each replacement flushes up to its own position first and
    // then moves this past itself, or text would be lost or written twice.
    int plainStart = 0;
    auto flush = [&](int end) {
        if (end > plainStart)
            appendUtf8(out, s + plainStart, end - plainStart);
    };
    for (int i = 0; i < size; ++i) {
        const ushort u = s[i].unicode();
        const char *entity = nullptr;
        switch (u) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = attribute ? "&quot;" : nullptr; break;
        // A parser turns a raw tab or line break in an attribute into a blank; the character
        // reference keeps it.
        case '\t': entity = attribute ? "&#9;" : nullptr; break;
        case '\n': entity = attribute ? "&#10;" : nullptr; break;
        case '\r': entity = "&#13;"; break;
        default: break;
        }
        if (entity) {
            flush(i);
            out.append(entity);
            plainStart = i + 1;
            continue;
        }
        const bool surrogatePair = QChar::isHighSurrogate(u) && i + 1 < size && s[i + 1].isLowSurrogate();
        // Both halves stay in the plain run; taken singly, each would be escaped below as a lone
        // surrogate.
        if (surrogatePair) {
            ++i;
            continue;
        }
        if (!isXmlChar(u) || QChar::isSurrogate(u)) {
            flush(i);
            appendHexEscape(out, u);
            plainStart = i + 1;
        } else if (u == '_' && isEscapeAt(s, size, i)) {
            // A literal "_xHHHH_" keeps its meaning by escaping the underscore.
            flush(i);
            // "_x0041_" goes out as "_x005F_x0041_"; decoding gives "_" and then finds no escape
            // in "x0041_".
            out.append("_x005F_");
            plainStart = i + 1;
        }
    }
    flush(size);
}

} // namespace

void XmlText::appendEscaped(QByteArray &out, const QString &text, bool attribute)
{
    appendEscapedChars(out, text.constData(), text.size(), attribute);
}

void XmlText::appendEscaped(QByteArray &out, const QStringRef &text, bool attribute)
{
    appendEscapedChars(out, text.constData(), text.size(), attribute);
}

void XmlText::appendInteger(QByteArray &out, qint64 value)
{
    char digits[24];
    int n = 0;
    // Negated as unsigned, because the magnitude of the smallest qint64 does not fit a signed one.
    quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
    // Runs at least once, so that 0 gives a digit.
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (value < 0)
        digits[n++] = '-';
    std::reverse(digits, digits + n);
    out.append(digits, n);
}

QString XmlText::decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    result.reserve(text.size());
    const QChar *s = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        if (isEscapeAt(s, size, i)) {
            result.append(QChar(ushort(QString::fromRawData(s + i + 2, 4).toUInt(nullptr, 16))));
            // Together with the loop's own step this passes all seven characters.
            i += 6;
        } else {
            result.append(s[i]);
        }
    }
    return result;
}

bool XmlText::needsPreserve(const QString &text)
{
    return !text.isEmpty() && (text.at(0).isSpace() || text.at(text.size() - 1).isSpace());
}

} // namespace QXlsx
