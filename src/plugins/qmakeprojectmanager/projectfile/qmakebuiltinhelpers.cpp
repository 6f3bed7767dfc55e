/*
 * Text, list, file and JSON helpers that work on their arguments and keep no state between calls.
 * Functions that refuse input return false, some with an error text, or an empty result. Long
 * walks report to callbacks, and the two kinds have opposite senses: mustStop ends a walk by
 * returning true, while countEntry, valueMade, part and line end it by returning false. Several
 * functions then return what they had so far, so a caller must know from its callback that the
 * result is incomplete.
 */
#include "qmakebuiltinhelpers.h"

#include "prodeadline.h"
#include "pronamefilter.h"
#include "propathutils.h"
#include "prowildcard.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegExp>
#include <QSet>
#include <QTextStream>

namespace QMakeBuiltinHelpers {

// Stricter than toInt(), which also takes surrounding blanks and a plus sign: here an optional
// minus and ASCII digits are all that is allowed.
bool readInt(const QString &text, int *value)
{
    const int size = text.size();
    int i = 0;
    if (i < size && text.at(i) == QLatin1Char('-'))
        ++i;
    // Refuses an empty text and a lone minus.
    if (i == size)
        return false;
    for (int j = i; j < size; ++j) {
        const ushort u = text.at(j).unicode();
        if (u < '0' || u > '9')
            return false;
    }
    bool ok = false;
    // Digits beyond the range of int, such as 2147483648, fail here. *value is written on success
    // alone, and value may be null.
    const int v = text.toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

// Unreadable text and "0" give the same result; callers that must tell them apart use readInt().
int readIntOrZero(const QString &text)
{
    int v = 0;
    return readInt(text, &v) ? v : 0;
}

// "TRUE", "1" and "-1" are true; "0", "yes" and an empty text are not.
bool isTrueValue(const QString &text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return readIntOrZero(text) != 0;
}

// The markers QString::arg could fill ("%" and a digit, or "%L" and a digit);
// without one it only warns.
static int argMarkerCount(const QString &text)
{
    // "%1 %L2 100%" counts 2: the last "%" has nothing after it. "%12" counts once.
    int count = 0;
    const int size = text.size();
    for (int i = 0; i + 1 < size; ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        int j = i + 1;
        if (text.at(j) == QLatin1Char('L'))
            ++j;
        if (j < size && text.at(j).isDigit())
            ++count;
    }
    return count;
}

QString sprintfText(const QString &format, const QStringList &arguments, int maxLength, qint64 *length)
{
    QString text = format;
    for (const QString &arg : arguments) {
        // Counted anew for every argument, since an inserted argument can bring markers of its
        // own.
        const int markers = argMarkerCount(text);
        // Arguments left over are ignored.
        if (!markers)
            break;
        // Only the lowest-numbered markers are filled; counting all of them bounds the step.
        const qint64 bound = text.size() + qint64(markers) * arg.size();
        // An upper bound, checked before the text is built: "%1-%1" with an argument of 10
        // characters gives 5 + 2 * 10 = 25, while the real result has 21. The caller sees a
        // *length above maxLength.
        if (bound > maxLength) {
            *length = bound;
            return QString();
        }
        text = text.arg(arg);
    }
    *length = text.size();
    return text;
}

bool formatNumber(const QString &number, const QStringList &options, QString *result, QString *errorText)
{
    int ibase = 10;
    int obase = 10;
    int width = 0;
    bool zeropad = false;
    bool leftalign = false;
    enum { NoSign, PadSign, AlwaysSign } sign = NoSign;
    // Options are read in order, so a later one replaces an earlier one of the same kind. An
    // unreadable base becomes 0, which is accepted for input and refused for output.
    for (const QString &opt : options) {
        if (opt.startsWith(QLatin1String("ibase="))) {
            ibase = readIntOrZero(opt.mid(6));
        } else if (opt.startsWith(QLatin1String("obase="))) {
            obase = readIntOrZero(opt.mid(6));
        } else if (opt.startsWith(QLatin1String("width="))) {
            width = readIntOrZero(opt.mid(6));
            // Limits how much padding can be allocated below. A negative width passes and simply
            // gives no padding.
            if (width > MaxFormatWidth) {
                *errorText = QStringLiteral("format_number(): width %1 is above %2.").arg(width).arg(MaxFormatWidth);
                return false;
            }
        } else if (opt == QLatin1String("zeropad")) {
            zeropad = true;
        } else if (opt == QLatin1String("padsign")) {
            sign = PadSign;
        } else if (opt == QLatin1String("alwayssign")) {
            sign = AlwaysSign;
        } else if (opt == QLatin1String("leftalign")) {
            leftalign = true;
        } else {
            *errorText = QStringLiteral("format_number(): invalid format option %1.").arg(opt);
            return false;
        }
    }
    if (number.contains(QLatin1Char('.'))) {
        *errorText = QStringLiteral("format_number(): floats are currently not supported.");
        return false;
    }
    // Bases outside 2..36 (0 reads the base from the number's prefix) would divide
    // by zero or read nothing.
    if (ibase != 0 && (ibase < 2 || ibase > 36)) {
        *errorText = QStringLiteral("format_number(): invalid input base %1.").arg(ibase);
        return false;
    }
    if (obase < 2 || obase > 36) {
        *errorText = QStringLiteral("format_number(): invalid output base %1.").arg(obase);
        return false;
    }
    bool ok = false;
    const qlonglong num = number.toLongLong(&ok, ibase);
    if (!ok) {
        *errorText = QStringLiteral("format_number(): malformed number %2 for base %1.")
                         .arg(QString::number(ibase), number);
        return false;
    }
    QString signText;
    qulonglong magnitude;
    // Sign and magnitude are kept apart so that the sign can go before zero padding and the digits
    // are formatted without a sign.
    if (num < 0) {
        signText = QStringLiteral("-");
        // Also right for the smallest 64-bit number, whose negation overflows.
        magnitude = qulonglong(0) - qulonglong(num);
    } else {
        magnitude = qulonglong(num);
        if (sign == AlwaysSign)
            signText = QStringLiteral("+");
        else if (sign == PadSign)
            signText = QStringLiteral(" ");
    }
    const QString digits = QString::number(magnitude, obase);
    // 255 with obase=16, width=6, zeropad and alwayssign has the sign "+", the digits "ff" and a
    // pad of 3, giving "+000ff". leftalign wins over zeropad.
    const int pad = width - signText.size() - digits.size();
    if (pad <= 0)
        *result = signText + digits;
    else if (leftalign)
        *result = signText + digits + QString(pad, QLatin1Char(' '));
    else if (zeropad)
        *result = signText + QString(pad, QLatin1Char('0')) + digits;
    else
        *result = QString(pad, QLatin1Char(' ')) + signText + digits;
    return true;
}

// Turns the optional start and end of a member access into a list of indexes. False is for
// arguments that cannot be read; a range outside the list is no error and gives no indexes.
bool memberIndexes(const QStringList &arguments, int count, QVector<int> *indexes, QString *errorText)
{
    indexes->clear();
    int start = 0;
    int end = 0;
    // Without arguments start and end stay 0, which asks for the first element.
    if (!arguments.isEmpty()) {
        const QString &startArg = arguments.at(0);
        if (readInt(startArg, &start)) {
            // A single number asks for one element, unless a second argument gives the end.
            end = start;
            if (arguments.size() == 2 && !readInt(arguments.at(1), &end)) {
                *errorText = QStringLiteral("member() argument 3 (end) '%2' invalid.").arg(arguments.at(1));
                return false;
            }
        } else {
            // One argument may hold a whole range, such as "1..3". Both ends are needed, as an
            // empty side does not read as a number.
            const int dots = startArg.indexOf(QLatin1String(".."));
            bool ok = arguments.size() == 1 && dots >= 0;
            if (ok)
                ok = readInt(startArg.left(dots), &start) && readInt(startArg.mid(dots + 2), &end);
            if (!ok) {
                *errorText = QStringLiteral("member() argument 2 (start) '%2' invalid.").arg(startArg);
                return false;
            }
        }
    }
    // Negative positions count from the end: with 5 elements "-2..-1" becomes 3 to 4.
    if (start < 0)
        start += count;
    if (end < 0)
        end += count;
    // An empty list always ends here, because start cannot be below a count of 0.
    if (start < 0 || start >= count || end < 0 || end >= count)
        return true;
    // Both ends are included. A start after the end runs backwards, so "3..1" gives 3, 2, 1, and
    // equal ends give one index.
    if (start < end) {
        for (int i = start; i <= end; ++i)
            indexes->append(i);
    } else {
        for (int i = start; i >= end; --i)
            indexes->append(i);
    }
    return true;
}

QString escapeExpand(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < size) {
            const QChar next = text.at(i + 1);
            // Both backslashes are kept and passed over together, so the second cannot start an
            // escape: two backslashes and an "n" come out unchanged.
            if (next == QLatin1Char('\\')) {
                out += c;
                out += next;
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (next == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
        }
        // Other characters are copied as they are, and so is a backslash at the end or before a
        // character not handled above.
        out += c;
    }
    return out;
}

QString quoteForProjectFile(const QString &value)
{
    static const char hexDigits[] = "0123456789abcdef";
    // An empty value would vanish from the written list without quotes.
    bool quote = value.isEmpty();
    bool escaping = false;
    QString out;
    out.reserve(value.size() + 2);
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x20) {
            // Neighbouring control characters share one call: "a", tab, newline, "b" becomes
            // a$$escape_expand(\\t\\n)b. The flag tells whether the call is still open.
            if (!escaping) {
                out += QLatin1String("$$escape_expand(");
                escaping = true;
            }
            if (u == '\t') {
                out += QLatin1String("\\\\t");
            } else if (u == '\n') {
                out += QLatin1String("\\\\n");
            } else if (u == '\r') {
                out += QLatin1String("\\\\r");
            } else {
                out += QLatin1String("\\\\x");
                // Two hex digits are enough, as the value is below 0x20: 0x1b gives "1b".
                out += QLatin1Char(hexDigits[u >> 4]);
                out += QLatin1Char(hexDigits[u & 15]);
            }
            continue;
        }
        // An ordinary character ends the open call before it is written itself.
        if (escaping) {
            out += QLatin1Char(')');
            escaping = false;
        }
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '$':
            out += QLatin1String("\\$");
            break;
        case '#':
            // A plain "#" would start a comment in a project file.
            out += QLatin1String("$${LITERAL_HASH}");
            break;
        case ' ':
            out += c;
            // Without quotes the blank would split the value in two.
            quote = true;
            break;
        default:
            out += c;
            break;
        }
    }
    // A value that ends in a control character still has its call open here.
    if (escaping)
        out += QLatin1Char(')');
    if (quote) {
        out.prepend(QLatin1Char('"'));
        out += QLatin1Char('"');
    }
    return out;
}

QString titleCase(const QString &text)
{
    // The rest is lowered too: "hELLO wORLD" becomes "Hello world".
    QString out = text.toLower();
    if (!out.isEmpty())
        out[0] = out.at(0).toTitleCase();
    return out;
}

QString regExpEscape(const QString &text)
{
    return QRegExp::escape(text);
}

static const QString &slashOrBackslash()
{
    static const QString pattern = QStringLiteral("[\\\\/]");
    return pattern;
}

QString baseName(const QString &path)
{
    // The last section, with both kinds of slash as separators. It is empty for a path that ends
    // in a slash.
    return path.section(QRegExp(slashOrBackslash()), -1, -1);
}

QString dirName(const QString &path)
{
    // Everything before the last separator: "a/b/c" gives "a/b", and a path without a separator
    // gives an empty text.
    return path.section(QRegExp(slashOrBackslash()), 0, -2);
}

// Reports each part as a start and a length in text, without copying. A false from the callback
// ends the walk and is passed on.
bool splitText(const QString &text, const QString &separator, const std::function<bool(int, int)> &part)
{
    const int size = text.size();
    const int length = separator.size();
    // "ab" is reported as (0,0), (0,1), (1,1) and (2,0).
    if (length == 0) {
        // An empty part, then every character alone, then an empty part.
        if (!part(0, 0))
            return false;
        for (int i = 0; i < size; ++i) {
            if (!part(i, 1))
                return false;
        }
        return part(size, 0);
    }
    // Occurrences are found left to right without overlapping: the search starts
    // afresh after each one.
    const ushort *t = text.utf16();
    const ushort *sep = separator.utf16();
    // For each prefix of the separator, the length of its longest proper prefix that is also its
    // suffix; "aab" gives 0, 1, 0. It lets the search below go on after a mismatch without
    // stepping back in the text.
    QVector<int> border(length);
    border[0] = 0;
    for (int i = 1, k = 0; i < length; ++i) {
        while (k > 0 && sep[i] != sep[k])
            k = border.at(k - 1);
        if (sep[i] == sep[k])
            ++k;
        border[i] = k;
    }
    int start = 0;
    int k = 0;
    for (int i = 0; i < size; ++i) {
        while (k > 0 && t[i] != sep[k])
            k = border.at(k - 1);
        if (t[i] == sep[k])
            ++k;
        if (k == length) {
            const int end = i + 1 - length;
            if (!part(start, end - start))
                return false;
            start = i + 1;
            // Nothing of a found separator may serve the next one: "aaa" split at "aa" gives an
            // empty part and "a".
            k = 0;
        }
    }
    // The remainder is always reported, so an empty text gives one empty part and a separator at
    // the end is followed by one.
    return part(start, size - start);
}

QString sectionOf(const QString &text, const QString &separator, int start, int end)
{
    // Section i starts after the i-th separator; an empty separator stands before
    // and after every character (the first and the last section are empty).
    const int size = text.size();
    const int sepSize = separator.size();
    // Zero means not counted: the number of sections matters for negative positions and for an
    // empty separator, and the walk is saved otherwise.
    qint64 count = 0;
    if (sepSize == 0) {
        count = qint64(size) + 2;
    } else if (start < 0 || end < 0) {
        count = 1;
        for (int at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + sepSize))
            ++count;
    }
    // Negative positions count from the end: -1 in "a:b:c" becomes -1 + 3 = 2. A start still
    // negative after this is treated as the first section.
    const qint64 first = start < 0 ? start + count : start;
    qint64 last = end < 0 ? end + count : end;
    if ((count > 0 && first >= count) || last < 0 || first > last)
        return QString();
    // Section i is the character at i - 1, between an empty section at each end. For "abc",
    // sections 1 to 2 run from 0 to 2 and give "ab".
    if (sepSize == 0) {
        last = qMin(last, count - 1);
        const auto from = [](qint64 i) { return i == 0 ? 0 : i - 1; };
        const auto to = [size](qint64 i) { return i == 0 ? 0 : qMin<qint64>(i, size); };
        return text.mid(int(from(qMax<qint64>(first, 0))), int(to(last) - from(qMax<qint64>(first, 0))));
    }
    // The sections before the first one wanted and up to the last one wanted are
    // found; the rest of the text is not looked at.
    int from = 0;
    int index = 0;
    for (; index < first; ++index) {
        const int at = text.indexOf(separator, from);
        // The text has fewer sections than the first one asked for.
        if (at < 0)
            return QString();
        from = at + sepSize;
    }
    int to = from;
    // An end past the last section takes the rest of the text. For section 1 of "a:b:c", from is
    // 2, the next separator is at 3, and "b" is returned.
    for (;; ++index) {
        const int at = text.indexOf(separator, to);
        if (at < 0) {
            to = size;
            break;
        }
        if (index == last) {
            to = at;
            break;
        }
        to = at + sepSize;
    }
    return text.mid(from, to - from);
}

namespace {

// q itself, plus a whole-value pattern when q holds special characters.
class ValueMatcher
{
public:
    // A pointer to the caller's pattern is kept, so the pattern must outlive the matcher. Text
    // without special characters never calls it: dots are compared in place, and the rest is plain
    // equality.
    ValueMatcher(const QString &q, const WholeMatch &pattern)
        : m_q(q)
    {
        if (needsRegExp(q))
            m_pattern = &pattern;
        else
            m_anyCharacterAtDots = q.contains(QLatin1Char('.'));
    }
    // Compares in place: the value's characters are not copied.
    bool matches(const ProValue &value)
    {
        if (m_anyCharacterAtDots)
            return matchesWithDots(value);
        if (m_pattern) {
            // Negative means the pattern gave up, positive is a match. Zero falls through, so a
            // value spelled exactly like q still counts.
            const int r = (*m_pattern)(value);
            if (r < 0) {
                ended = true;
                return false;
            }
            if (r > 0)
                return true;
        }
        return value == m_q;
    }

    // Callers that loop have to look at this: once it is set, a false no longer means that the
    // value differs.
    bool ended = false;

private:
    // q as a pattern of plain characters and dots, each dot matching any one character.
    bool matchesWithDots(const ProValue &value) const
    {
        const int size = m_q.size();
        // Each dot stands for exactly one character, so lengths must agree: "5.12" matches "5x12"
        // but not "512".
        if (value.size() != size)
            return false;
        const QChar *chars = value.constData();
        const QChar *pattern = m_q.constData();
        for (int i = 0; i < size; ++i) {
            if (pattern[i] != chars[i] && pattern[i] != QLatin1Char('.'))
                return false;
        }
        return true;
    }

    QString m_q;
    bool m_anyCharacterAtDots = false;
    const WholeMatch *m_pattern = nullptr; // none for a plain value or one with dots only

};

// The alternatives "a|b" as written, each without surrounding blanks.
QStringList trimmedAlternatives(const QString &alternatives)
{
    QStringList alts = alternatives.split(QLatin1Char('|'));
    for (QString &alt : alts)
        alt = alt.trimmed();
    return alts;
}

bool isOneOf(const ProValue &value, const QStringList &alternatives)
{
    for (const QString &alt : alternatives)
        if (value == alt)
            return true;
    return false;
}

} // namespace

bool needsRegExp(const QString &q)
{
    // The dot is left out on purpose: ValueMatcher handles it without a regular expression.
    static const QString special = QStringLiteral("$()*+?[\\]^{|}");
    for (const QChar c : q) {
        if (special.contains(c))
            return true;
    }
    return false;
}

bool valueListContains(const ProValueList &values, const QString &q, const WholeMatch &pattern)
{
    ValueMatcher matcher(q, pattern);
    // From the end: a value looked up was mostly added lately.
    for (int i = values.size() - 1; i >= 0 && !matcher.ended; --i)
        if (matcher.matches(values.at(i)))
            return true;
    return false;
}

bool valueListContains(const ProValueList &values, const QString &q, const QString &alternatives,
                       const WholeMatch &pattern)
{
    // The last value that is one of the alternatives decides alone. With the values debug and
    // release, and "debug|release" as alternatives, asking for debug gives false.
    ValueMatcher matcher(q, pattern);
    const QStringList alts = trimmedAlternatives(alternatives);
    for (int i = values.size() - 1; i >= 0; --i) {
        const ProValue &v = values.at(i);
        if (isOneOf(v, alts))
            return matcher.matches(v);
    }
    return false;
}

qint64 hashedValuesWork(const ProValueList &values)
{
    // A fixed share per value plus its characters; joinedLength(0) is the plain sum of the sizes.
    return HashedValueWork * values.size() + values.joinedLength(0);
}

qint64 indexedValuesWork(const ProValueList &values)
{
    return IndexedValueWork * values.size() + values.joinedLength(0);
}

qint64 valueListContainsWork(const ProValueList &values, const QString &q)
{
    // One unit per value for the visit. What a regular expression costs on top is not part of this
    // figure.
    qint64 work = values.size();
    if (needsRegExp(q))
        return work;
    for (const ProValue &v : values) {
        // Values of another length are told apart without reading their characters.
        if (v.size() == q.size())
            work += q.size();
    }
    return work;
}

bool lastAlternativeIs(const ProValueList &config, const QString &name, const QString &alternatives)
{
    const QStringList alts = trimmedAlternatives(alternatives);
    for (int i = config.size() - 1; i >= 0; --i) {
        const ProValue &v = config.at(i);
        // The search ends at the last of the alternatives whether or not it is the name, so
        // earlier ones have no say.
        if (isOneOf(v, alts))
            return v == name;
    }
    return false;
}

int compareNumbersOrText(const QString &left, const QString &right)
{
    int r = 0;
    int l = 0;
    // Both sides must be whole numbers to be compared as such: "10" is then above "9", while as
    // text it would be below.
    if (readInt(right, &r) && readInt(left, &l))
        return l < r ? -1 : (l > r ? 1 : 0);
    return left.compare(right);
}

// An unknown operator returns false and leaves *result alone, so the caller can tell it from a
// comparison that failed.
bool countMatches(int n, int m, const QString &op, bool *result)
{
    if (op == QLatin1String(">") || op == QLatin1String("greaterThan"))
        *result = n > m;
    else if (op == QLatin1String(">="))
        *result = n >= m;
    else if (op == QLatin1String("<") || op == QLatin1String("lessThan"))
        *result = n < m;
    else if (op == QLatin1String("<="))
        *result = n <= m;
    else if (op == QLatin1String("equals") || op == QLatin1String("isEqual") || op == QLatin1String("=")
             || op == QLatin1String("=="))
        *result = n == m;
    else
        return false;
    return true;
}

QString absolutePath(const QString &path, const QString &baseDirectory)
{
    return QDir::cleanPath(QDir(baseDirectory).absoluteFilePath(path));
}

QString relativePath(const QString &path, const QString &baseDirectory)
{
    const QDir base(baseDirectory);
    // Made absolute and cleaned first, so that "." and ".." steps in the path are resolved before
    // it is set against the base.
    return base.relativeFilePath(QDir::cleanPath(base.absoluteFilePath(path)));
}

QString cleanPath(const QString &path)
{
    return QDir::cleanPath(path);
}

static bool hasWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool hasWildcardName(const QString &path)
{
    // Without a slash lastIndexOf() gives -1, and mid(0) is the whole path. Wildcards in the
    // folder part do not count.
    return hasWildcard(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

bool pathOrWildcardExists(const QString &path, const std::function<bool()> &countEntry)
{
    // A path that exists as written is accepted before its name is read as a wildcard, even if it
    // contains a star.
    if (ProPathUtils::fileKind(path) != 0)
        return true;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (!hasWildcard(name))
        return false;
    // The entries of the folder ("." and ".." too, no hidden ones), matched as
    // QRegExp wildcards ignoring case ("[!...]" is a set holding "!", unlike
    // ProNameFilter); the first match ends the walk.
    const ProWildcard matcher(name, Qt::CaseInsensitive);
    if (!matcher.isValid())
        return false;
    QDirIterator it(path.left(slash + 1), QDir::AllEntries);
    while (it.hasNext()) {
        it.next();
        // Counted before matching, so a folder without a match is limited too. False can therefore
        // also mean that counting ended the walk.
        if (!countEntry())
            return false;
        if (matcher.matches(it.fileName()))
            return true;
    }
    return false;
}

namespace {

// The entries of a folder (as QDir lists them: no hidden ones, no broken links),
// each counted as it is read, so that a huge folder is not read whole first.
// In QDir's order. False when counting ended the listing.
bool listFolder(const QString &path, const std::function<bool()> &countEntry, QStringList *entries)
{
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (!countEntry())
            return false;
        entries->append(it.fileName());
    }
    // QDirIterator promises no order, so the names are sorted afterwards. When counting ends the
    // listing, the names read so far stay unsorted.
    ProNameFilter::sortAsListed(entries);
    return true;
}

} // namespace

QStringList matchingFiles(const QString &pattern, const QString &innermostDirectory, bool recursive,
                          const std::function<bool()> &countEntry, QStringList *folders)
{
    QString prefix;
    if (ProPathUtils::isRelativePath(pattern)) {
        // A file whose folder is gone has no folder to look in (an empty one would be
        // the root).
        if (innermostDirectory.isEmpty())
            return {};
        prefix = innermostDirectory;
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
    }
    QStringList dirs;
    QString namePattern = pattern;
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        dirs.append(pattern.left(slash + 1));
        namePattern = pattern.mid(slash + 1);
    } else {
        // An empty folder stands for the prefix itself.
        dirs.append(QString());
    }
    const ProWildcard matcher(namePattern);
    // Folders by their real paths: a link to a folder already walked (its own
    // folder, a parent) is listed but not walked again.
    QSet<QString> walked;
    if (recursive)
        walked.insert(QFileInfo(prefix + dirs.first()).canonicalFilePath());
    QStringList result;
    // Works by index because folders found below are appended to dirs during the loop; they are
    // visited after those already waiting.
    for (int d = 0; d < dirs.size(); ++d) {
        // A copy, not a reference: appending to dirs may move its elements.
        const QString dir = dirs.at(d);
        if (folders)
            folders->append(prefix + dir);
        QStringList entries;
        // Ending the count drops what was read of this folder and returns the matches of the
        // earlier ones.
        if (!listFolder(prefix + dir, countEntry, &entries))
            return result;
        for (const QString &entry : qAsConst(entries)) {
            const QString name = dir + entry;
            // Each entry looked at on disk again, for a folder, counts again.
            if (recursive && !countEntry())
                return result;
            if (recursive && ProPathUtils::fileKind(prefix + name) == 2) {
                const QString real = QFileInfo(prefix + name).canonicalFilePath();
                if (!walked.contains(real)) {
                    walked.insert(real);
                    dirs.append(name + QLatin1Char('/'));
                }
            }
            // Folders are matched by name like files, and in a recursive walk they are entered
            // whether or not they match.
            if (matcher.matches(entry))
                result.append(name);
        }
    }
    return result;
}

namespace {

// Filled by collectDependencies() and used up by sortDependencies(), which counts pending down to
// zero.
struct DependencyTables
{
    // By item: how many of its distinct dependencies are not taken yet (an item
    // is here once it has been visited).
    QHash<ProValue, int> pending;
    // By item: the items that depend on it, each once.
    QHash<ProValue, ProValueList> dependees;
    // Items without open dependencies; it later serves as the queue that sortDependencies() reads
    // while adding to it.
    ProValueList roots;
};

// Depth first, in the order of a recursive walk into each item's dependencies,
// but with its own stack: a dependency chain may be as long as a project likes.
bool collectDependencies(const ProValueList &items, const QString &prefix, const QStringList &suffixes,
                         DependencyTables &tables, const std::function<ProValueList(const QString &)> &lookup,
                         const std::function<bool(qint64)> &mustStop)
{
    // One level of the walk: a list of items and the position of the next one to visit.
    struct Level {
        ProValueList items;
        int next;
    };
    QVector<Level> stack;
    stack.append({items, 0});
    while (!stack.isEmpty()) {
        Level &level = stack.last();
        if (level.next >= level.items.size()) {
            stack.removeLast();
            continue;
        }
        // The item is copied and the position moved on at once, because the append to the stack at
        // the end of the loop may move the levels and leave this reference dangling.
        const ProValue item = level.items.at(level.next++);
        // Visited items are skipped. That also ends cycles: with a needing b and b needing a, the
        // second a is already in pending.
        if (tables.pending.contains(item))
            continue;
        ProValueList deps;
        const QString itemText = item.toText();
        for (const QString &suffix : suffixes) {
            const ProValueList found = lookup(prefix + itemText + suffix);
            // The cost grows with the number of values found, and is at least 1 for the look-up
            // itself.
            if (mustStop(1 + found.size()))
                return false;
            deps += found;
        }
        if (deps.isEmpty()) {
            tables.pending.insert(item, 0);
            tables.roots.append(item);
            continue;
        }
        // A dependency named twice counts once.
        int distinct = 0;
        QSet<ProValue> seen;
        for (const ProValue &dep : qAsConst(deps)) {
            // A single dependency cannot be a duplicate, so the set is left unused.
            if (deps.size() > 1) {
                if (seen.contains(dep))
                    continue;
                seen.insert(dep);
            }
            ++distinct;
            tables.dependees[dep].append(item);
        }
        // Entered before its dependencies are visited, so that a way back to this item finds it.
        tables.pending.insert(item, distinct);
        stack.append({deps, 0});
    }
    return true;
}

} // namespace

ProValueList sortDependencies(const ProValueList &items, const QString &prefix, const QStringList &suffixes,
                              bool resolve, const std::function<ProValueList(const QString &)> &lookup,
                              const std::function<bool(qint64)> &mustStop)
{
    DependencyTables tables;
    if (!collectDependencies(items, prefix, suffixes, tables, lookup, mustStop))
        return ProValueList();
    // Without resolve the dependencies still shape the order, but values that were not asked for
    // stay out of the result.
    QSet<ProValue> wanted;
    if (!resolve) {
        wanted.reserve(items.size());
        for (const ProValue &item : items) {
            if (mustStop(1))
                return ProValueList();
            wanted.insert(item);
        }
    }
    // Each value taken goes to the front of the result: collect them, then reverse.
    ProValueList result;
    // roots grows during this loop. Members of a dependency cycle never come down to zero and so
    // do not appear in the result, and neither do the items that depend on them.
    for (int i = 0; i < tables.roots.size(); ++i) {
        // Copied, since the append to roots below may move its elements.
        const ProValue item = tables.roots.at(i);
        if (resolve || wanted.contains(item))
            result.append(item);
        const ProValueList dependees = tables.dependees.value(item);
        if (mustStop(1 + dependees.size()))
            return ProValueList();
        for (const ProValue &dependee : dependees) {
            // Free once its last dependency is taken.
            if (--tables.pending[dependee] == 0)
                tables.roots.append(dependee);
        }
    }
    // Dependents come before what they depend on: if a needs b, b is taken first, and the reversed
    // result is a, b.
    std::reverse(result.begin(), result.end());
    return result;
}

namespace {

bool isJsonSpace(char c)
{
    // These four are the blanks JSON allows; isspace() would accept more.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A scan over a text asks once in every stretch of bytes or characters it goes
// through.
class ScanQuestions
{
public:
    // Keeps a reference, so the callback must live as long as the scan.
    explicit ScanQuestions(const std::function<bool(qint64)> &mustStop) : m_mustStop(mustStop) {}
    // True when the scan, at byte or character at, must stop.
    bool stopAt(int at)
    {
        // Positions must not go backwards. A text shorter than one stretch of 65536 never asks.
        if (at - m_asked < Stretch)
            return false;
        m_asked = at;
        return m_mustStop(ProDeadline::questionsFor(Stretch));
    }

private:
    static constexpr int Stretch = 1 << 16;
    const std::function<bool(qint64)> &m_mustStop;
    int m_asked = 0;
};

} // namespace

bool forEachLine(const QString &text, const std::function<bool(int, int)> &line,
                 const std::function<bool(qint64)> &mustStop)
{
    ScanQuestions questions(mustStop);
    const ushort *t = text.utf16();
    const int size = text.size();
    int start = 0;
    for (int i = 0; i < size; ++i) {
        if (questions.stopAt(i))
            return false;
        if (t[i] != '\n')
            continue;
        // A carriage return before the newline is left out if it belongs to this line. "a\r\nb"
        // gives (0,1) and (3,1).
        const int end = i > start && t[i - 1] == '\r' ? i - 1 : i;
        if (!line(start, end - start))
            return false;
        start = i + 1;
    }
    // A newline at the end closes the last line and opens no further one; an empty text has no
    // lines.
    if (start == size)
        return true;
    // The last line has at least one character here, so size - 1 lies within it.
    return line(start, (t[size - 1] == '\r' ? size - 1 : size) - start);
}

ProValueList linesToValues(const QString &text, bool singleLine, const WordSplitter &split,
                           const std::function<bool()> &valueMade, const std::function<bool(qint64)> &mustStop)
{
    ProValueList out;
    forEachLine(
        text,
        [&](int from, int length) {
            // The line is copied and trimmed before it is split.
            out += split(QString(text.constData() + from, length).trimmed());
            if (!valueMade())
                return false;
            // Each line's values are followed by a newline value, the last line's too, which keeps
            // the line structure in the flat list.
            if (!singleLine)
                out.append(ProValue(QStringLiteral("\n")));
            return true;
        },
        mustStop);
    // Also reached when a callback ended the walk, with the values made up to then.
    return out;
}

namespace {

// The longest run of U+0000 a string of the text can hold: escaped or raw; -1
// when mustStop ends the scan.
int longestNulRun(const QByteArray &json, const std::function<bool(qint64)> &mustStop)
{
    ScanQuestions questions(mustStop);
    int longest = 0;
    int run = 0;
    // Does not track where strings begin or whether the backslash is itself escaped, so the result
    // can be too high but not too low. A higher figure merely makes the marker longer.
    for (int i = 0; i < json.size();) {
        if (questions.stopAt(i))
            return -1;
        if (json.at(i) == '\0') {
            ++run;
            ++i;
        } else if (json.at(i) == '\\' && i + 6 <= json.size() && (json.at(i + 1) == 'u' || json.at(i + 1) == 'U')
                   && qstrncmp(json.constData() + i + 2, "0000", 4) == 0) {
            ++run;
            i += 6;
        } else {
            run = 0;
            ++i;
        }
        longest = qMax(longest, run);
    }
    return longest;
}

// rawStart is the bracket's position in the input and cutStart the one in the shortened text; the
// two drift apart once an inner array has been replaced.
struct OpenBracket {
    char bracket;
    int rawStart;
    int cutStart;
    // The byte before it outside blanks (0 at the start of the text).
    char previous;
    // Commas at the array's own depth, in the text left.
    QVector<int> commas;
};

// The elements of the array that ends the text left, from open.cutStart, in pieces
// of about pieceSize bytes and at most maxPieceElements elements; Stopped when
// mustStop, asked after each piece, says so.
JsonCutResult cutElements(const QByteArray &text, const OpenBracket &open, int pieceSize,
                          QVector<QByteArray> *pieces, const std::function<bool(qint64)> &mustStop)
{
    // Parsing makes a few allocations per element, however short.
    const int maxPieceElements = 1024;
    int elements = 0;
    // The opening bracket, the commas and the closing bracket enclose the elements: "[1,2]" from 0
    // has the bounds 0, 2, 4, with elements at 1 and 3.
    QVector<int> bounds {open.cutStart};
    bounds += open.commas;
    bounds.append(text.size() - 1);
    QByteArray piece;
    for (int e = 0; e + 1 < bounds.size(); ++e) {
        const int start = bounds.at(e) + 1;
        const int length = bounds.at(e + 1) - start;
        bool empty = true;
        for (int i = start; i < start + length && empty; ++i)
            empty = isJsonSpace(text.at(i));
        // "[,1]", "[1,]" and "[1,,2]" are no arrays ("[]" is short).
        if (empty)
            return JsonCutResult::Whole;
        // Every piece is an array of its own, begun here and closed when it is stored.
        piece += piece.isEmpty() ? '[' : ',';
        piece.append(text.constData() + start, length);
        // An element is never split, so one longer than pieceSize makes an oversized piece.
        if (piece.size() >= pieceSize || ++elements == maxPieceElements) {
            pieces->append(piece + ']');
            if (mustStop(ProDeadline::questionsFor(piece.size()) + elements))
                return JsonCutResult::Stopped;
            piece.clear();
            elements = 0;
        }
    }
    // The last elements, too few to reach either limit.
    if (!piece.isEmpty())
        pieces->append(piece + ']');
    return JsonCutResult::Cut;
}

} // namespace

// Copies the text into rest, replacing each long array by a string with a marker and the array's
// number, and puts its elements into pieces that can be parsed one by one. Whole means the text is
// to be parsed as it is, because it is short, has no long array or is not well formed. With Whole
// or Stopped, cut may be partly filled and must not be used.
JsonCutResult cutJsonArrays(const QByteArray &json, int pieceSize, JsonCut *cut,
                            const std::function<bool(qint64)> &mustStop)
{
    // Deeper texts are no JSON to QJsonDocument.
    const int maxDepth = 1024;
    const int size = json.size();
    if (size <= pieceSize)
        return JsonCutResult::Whole;
    const int nulRun = longestNulRun(json, mustStop);
    if (nulRun < 0)
        return JsonCutResult::Stopped;
    // One longer than any run in the input, so no string of the input can begin with the marker.
    const int markerLength = nulRun + 1;
    // The escaped form goes into the JSON text; the decoded form below is what the parsed string
    // will start with.
    const QByteArray markerText = QByteArray("\\u0000").repeated(markerLength);
    cut->marker = QString(markerLength, QChar(0));
    cut->arrays.clear();
    QByteArray &rest = cut->rest;
    rest.clear();
    rest.reserve(size);
    QVector<OpenBracket> open;
    char previous = 0;
    bool ended = false;
    bool wholeTakenOut = false;
    // Asked through strings too.
    ScanQuestions questions(mustStop);
    for (int i = 0; i < size; ++i) {
        if (questions.stopAt(i))
            return JsonCutResult::Stopped;
        const char c = json.at(i);
        // Added before anything else, so rest.size() - 1 is the position of c wherever it is
        // recorded below.
        rest += c;
        if (isJsonSpace(c))
            continue;
        // The outermost value must be an array or object, with nothing but blanks after it. It
        // also guarantees that a bracket is open when a comma arrives.
        if (ended || (open.isEmpty() && c != '[' && c != '{'))
            return JsonCutResult::Whole;
        switch (c) {
        case '"':
            // Through the string, escapes and all.
            for (++i; i < size && json.at(i) != '"'; ++i) {
                if (questions.stopAt(i))
                    return JsonCutResult::Stopped;
                rest += json.at(i);
                // The character after a backslash is copied unseen, so an escaped quote does not
                // end the string.
                if (json.at(i) == '\\' && ++i < size)
                    rest += json.at(i);
            }
            if (i >= size)
                return JsonCutResult::Whole;
            rest += '"';
            break;
        case '[':
        case '{':
            if (open.size() >= maxDepth)
                return JsonCutResult::Whole;
            open.append({c, i, rest.size() - 1, previous, {}});
            break;
        case ']':
        case '}': {
            if (open.isEmpty() || open.last().bracket != (c == ']' ? '[' : '{'))
                return JsonCutResult::Whole;
            const OpenBracket closed = open.takeLast();
            // Measured in the input, not in the shortened text, so an array made long by an inner
            // one that was already cut out is cut as well.
            if (c == ']' && i + 1 - closed.rawStart > pieceSize) {
                // Taken out only where a value goes, where a string can stand for it.
                const bool valuePlace = open.isEmpty() ? closed.previous == 0
                    : open.last().bracket == '[' ? closed.previous == '[' || closed.previous == ','
                                                 : closed.previous == ':';
                // Elsewhere the replacement could turn a broken text into a valid one: in
                // {[...]:1} the array would become a proper key.
                if (!valuePlace)
                    return JsonCutResult::Whole;
                QVector<QByteArray> pieces;
                const JsonCutResult elements = cutElements(rest, closed, pieceSize, &pieces, mustStop);
                if (elements != JsonCutResult::Cut)
                    return elements;
                // Cuts back to before the opening bracket. Commas noted for outer arrays lie
                // earlier and stay right.
                rest.truncate(closed.cutStart);
                // The number is the array's index, taken before the append. Inner arrays close
                // first and so have lower numbers than the arrays around them.
                rest += '"' + markerText + QByteArray::number(cut->arrays.size()) + '"';
                cut->arrays.append(pieces);
                wholeTakenOut = open.isEmpty();
            }
            ended = open.isEmpty();
            break;
        }
        case ',':
            // Commas of objects are not needed, since objects are never cut.
            if (open.last().bracket == '[')
                open.last().commas.append(rest.size() - 1);
            break;
        default:
            break;
        }
        previous = c;
    }
    if (!ended || cut->arrays.isEmpty())
        return JsonCutResult::Whole;
    // When the outermost array was itself taken out, rest would be a lone string; an empty rest
    // tells this case, and the last entry of arrays is the whole text.
    if (wholeTakenOut)
        rest.clear();
    return JsonCutResult::Cut;
}

// Gives the index in cut.arrays for a string put in by cutJsonArrays(), and -1 for any other text,
// including the marker without a number or with one out of range.
int jsonCutArray(const JsonCut &cut, const QString &text)
{
    const int length = cut.marker.size();
    if (text.size() <= length || !text.startsWith(cut.marker))
        return -1;
    bool ok = false;
    const int number = text.midRef(length).toInt(&ok);
    return ok && number >= 0 && number < cut.arrays.size() ? number : -1;
}

} // namespace QMakeBuiltinHelpers
