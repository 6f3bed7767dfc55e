#include "propattern.h"

#include "prolongestmatch.h"
#include "qmakebuiltinhelpers.h"

#include <algorithm>

namespace {

const qint64 Unbounded = -1;
// Parentheses inside each other; the engine refuses deeper ones anyway.
const int MaxGroupDepth = 250;
// The largest count QRegExp takes in "{n,m}".
const int MaxCount = 1024;
const qint64 WeightCeiling = qint64(1) << 40;

qint64 addWeights(qint64 a, qint64 b)
{
    return std::min(WeightCeiling, a + b);
}

qint64 timesWeight(qint64 a, qint64 b)
{
    if (a && b > WeightCeiling / a)
        return WeightCeiling;
    return std::min(WeightCeiling, a * b);
}

// QRegExp sees UTF-16 units: a character above U+FFFF is two characters to
// it, and a lone surrogate one. The engine matches characters, so every
// surrogate unit, in patterns and texts alike, stands for a character of its
// own in plane 15 (U+F0000 to U+F07FF), which texts cannot hold as such: their
// own characters there are surrogate pairs, turned unit by unit too.
uint unitCharacter(ushort unit)
{
    return 0xf0000 + (unit - 0xd800);
}

// QRegExp's word characters: letters, digits and marks (a decomposed letter stays
// one word), and the underscore.
const QString WordCharacters = QStringLiteral("\\p{L}\\p{N}\\p{M}_");

QString wordClass(bool negated)
{
    return (negated ? QStringLiteral("[^") : QStringLiteral("[")) + WordCharacters + QLatin1Char(']');
}

// "\b" and "\B" by those word characters. Where no character comes before (a
// look-ahead's start, which QRegExp matches as a text of its own), only the one after
// counts.
QString wordBoundary(bool atBoundary, bool nothingBefore)
{
    const QString word = wordClass(false);
    if (nothingBefore)
        return (atBoundary ? QStringLiteral("(?=%1)") : QStringLiteral("(?!%1)")).arg(word);
    return atBoundary ? QStringLiteral("(?:(?<=%1)(?!%1)|(?<!%1)(?=%1))").arg(word)
                      : QStringLiteral("(?:(?<=%1)(?=%1)|(?<!%1)(?!%1))").arg(word);
}

// The characters that are no word characters, as items of a class: every general
// category but letters, marks and numbers, and the connector punctuation but "_".
QString nonWordClassItems()
{
    static const QString items = [] {
        QString out = QStringLiteral("\\p{C}\\p{S}\\p{Z}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Po}");
        for (uint u = 0; u < 0x10000; ++u) {
            if (u != '_' && QChar::category(u) == QChar::Punctuation_Connector)
                out += QStringLiteral("\\x{%1}").arg(u, 0, 16);
        }
        return out;
    }();
    return items;
}

qint64 addLengths(qint64 a, qint64 b)
{
    return a == Unbounded || b == Unbounded ? Unbounded : std::min(WeightCeiling, a + b);
}

// The UTF-16 units that one function of QChar maps to each unit, for the
// units a caseless QRegExp takes for one another.
class CasePreimages
{
public:
    explicit CasePreimages(ushort (*map)(ushort))
        : m_first(0x10001, 0)
        , m_units(0x10000)
    {
        for (uint x = 0; x < 0x10000; ++x)
            ++m_first[map(ushort(x)) + 1];
        for (int i = 1; i <= 0x10000; ++i)
            m_first[i] += m_first[i - 1];
        QVector<int> next = m_first;
        for (uint x = 0; x < 0x10000; ++x)
            m_units[next[map(ushort(x))]++] = ushort(x);
    }

    // Every x with map(x) == y, in order.
    template <typename F> void forEach(ushort y, F f) const
    {
        for (int i = m_first.at(y); i < m_first.at(y + 1); ++i)
            f(m_units.at(i));
    }

private:
    QVector<int> m_first;
    QVector<ushort> m_units;
};

ushort lowerUnit(ushort u) { return QChar::toLower(u); }
ushort upperUnit(ushort u) { return QChar::toUpper(u); }
ushort foldedUnit(ushort u) { return QChar::toCaseFolded(u); }

const CasePreimages &lowerPreimages()
{
    static const CasePreimages tables(lowerUnit);
    return tables;
}

const CasePreimages &upperPreimages()
{
    static const CasePreimages tables(upperUnit);
    return tables;
}

const CasePreimages &foldPreimages()
{
    static const CasePreimages tables(foldedUnit);
    return tables;
}

// Translates QRegExp syntax into the engine's, weighing the repetitions and
// bounding what one attempt may look at.
class Translator
{
public:
    struct Part {
        qint64 maxLength = 0;   // Unbounded for no bound
        qint64 weight = 0;
        // Matches no character on any path: an anchor, a word boundary, a look-ahead,
        // or a group of nothing else.
        bool zeroWidth = true;
        // Matches a character on every path.
        bool consumes = false;
    };

    // caseless: matched as a caseless QRegExp matches, unit by unit: a
    // character matches the units whose lower case is its own, a class also
    // a unit whose lower or upper case it holds.
    Translator(const QString &pattern, bool caseless)
        : m_p(pattern)
        , m_caseless(caseless)
    {
    }

    bool translate(QString *out, qint64 *weight, qint64 *maxLength, int *captures)
    {
        const Part all = alternation();
        if (m_i != m_p.size())
            m_ok = false;   // a ")" without its "("
        if (m_ok)
            resolveBackReferences();
        *out = m_out;
        *weight = all.weight;
        *maxLength = all.maxLength;
        *captures = m_captures;
        return m_ok;
    }

    // Matches at one place may differ in length.
    bool lengthVaries() const { return m_lengthVaries; }
    // Nothing but characters; literalText() holds them.
    bool isPlain() const { return m_plain; }
    const QString &literalText() const { return m_literal; }

private:
    bool atEnd() const { return m_i >= m_p.size(); }

    QChar peek(int ahead = 0) const
    {
        return m_i + ahead < m_p.size() ? m_p.at(m_i + ahead) : QChar();
    }

    Part alternation()
    {
        // Each alternative starts where the alternation does.
        const Before before = m_before;
        Part all = sequence();
        while (m_ok && !atEnd() && peek() == QLatin1Char('|')) {
            ++m_i;
            m_out += QLatin1Char('|');
            m_lengthVaries = true;
            m_plain = false;
            m_before = before;
            const Part next = sequence();
            all.zeroWidth = all.zeroWidth && next.zeroWidth;
            all.consumes = all.consumes && next.consumes;
            all.weight = addWeights(all.weight, next.weight);
            if (all.maxLength != Unbounded)
                all.maxLength = next.maxLength == Unbounded ? Unbounded : std::max(all.maxLength, next.maxLength);
        }
        m_before = before;
        return all;
    }

    Part sequence()
    {
        Part all;
        while (m_ok && !atEnd() && peek() != QLatin1Char('|') && peek() != QLatin1Char(')')) {
            const Part next = quantified();
            all.weight = addWeights(all.weight, next.weight);
            all.maxLength = addLengths(all.maxLength, next.maxLength);
            all.zeroWidth = all.zeroWidth && next.zeroWidth;
            all.consumes = all.consumes || next.consumes;
            if (m_before == OutsideLookahead)
                continue;
            if (next.consumes)
                m_before = SomeCharacter;
            else if (!next.zeroWidth && m_before == NothingBefore)
                m_before = MaybeNothing;
        }
        return all;
    }

    Part quantified()
    {
        const int atomStart = m_out.size();
        const int capturesBefore = m_captures;
        // A repeated atom is read with what comes before its first pass; for the
        // passes after, its start is not the look-ahead's.
        Part part = atom();
        if (!m_ok || atEnd())
            return part;
        qint64 least = 0;
        qint64 most = 0;
        const QChar c = peek();
        const QString atomText = m_out.mid(atomStart);
        if (c == QLatin1Char('*')) {
            most = Unbounded;
            ++m_i;
            m_out += QLatin1Char('*');
        } else if (c == QLatin1Char('+')) {
            least = 1;
            most = Unbounded;
            ++m_i;
            m_out += QLatin1Char('+');
        } else if (c == QLatin1Char('?')) {
            most = 1;
            ++m_i;
            m_out += QLatin1Char('?');
        } else if (c == QLatin1Char('{')) {
            if (!interval(&least, &most))
                return part;
        } else {
            return part;
        }
        m_lengthVaries = true;
        m_plain = false;
        // A repeated anchor, word boundary, look-ahead or group of them is itself
        // when it must be there at least once, and nothing when it may be left out,
        // as QRegExp reads it; the engine is given it once (copies of it would
        // make a large program of a short pattern). Captures inside keep their
        // numbers.
        const bool zeroWidth = part.zeroWidth;
        if (zeroWidth) {
            m_out.truncate(atomStart);
            if (least > 0)
                m_out += atomText;
            else if (m_captures > capturesBefore)
                m_out += QStringLiteral("(?:%1){0,%2}").arg(atomText).arg(most == 0 ? 0 : 1);
        }
        // QRegExp allows one repetition per atom ("a**", "a*?" and "a{2}{3}" are errors).
        if (!atEnd()) {
            const QChar d = peek();
            if (d == QLatin1Char('*') || d == QLatin1Char('+') || d == QLatin1Char('?') || d == QLatin1Char('{')) {
                m_ok = false;
                return part;
            }
        }
        // The engine copies a counted group once per count.
        if (zeroWidth)
            part.weight = addWeights(part.weight, 1);
        else
            part.weight =
                addWeights(timesWeight(part.weight, std::max<qint64>(1, most == Unbounded ? least + 1 : most)), 1);
        part.consumes = part.consumes && least > 0;
        if (most == 0)
            part.maxLength = 0;
        else if (most == Unbounded || part.maxLength == Unbounded)
            part.maxLength = part.maxLength == 0 ? 0 : Unbounded;
        else
            part.maxLength = timesWeight(part.maxLength, most);
        return part;
    }

    // "{n}", "{n,}", "{,m}", "{n,m}" or "{,}", at most 1024 each (a larger count matches
    // nothing); "{}" is a count of zero.
    bool interval(qint64 *least, qint64 *most)
    {
        ++m_i;
        auto number = [this](qint64 *value) {
            int digits = 0;
            *value = 0;
            while (!atEnd() && peek().isDigit() && peek().unicode() < 128) {
                *value = *value * 10 + (peek().unicode() - '0');
                if (*value > MaxCount)
                    return -1;
                ++m_i;
                ++digits;
            }
            return digits;
        };
        const int first = number(least);
        if (first < 0)
            return m_ok = false;
        if (!atEnd() && peek() == QLatin1Char('}')) {
            ++m_i;
            *most = *least;
        } else if (!atEnd() && peek() == QLatin1Char(',')) {
            ++m_i;
            const int second = number(most);
            if (second < 0 || atEnd() || peek() != QLatin1Char('}'))
                return m_ok = false;
            ++m_i;
            if (!second)
                *most = Unbounded;
            else if (*most < *least)
                return m_ok = false;
        } else {
            return m_ok = false;
        }
        m_out += QStringLiteral("{%1,%2}").arg(*least).arg(*most == Unbounded ? QString() : QString::number(*most));
        return true;
    }

    Part atom()
    {
        const QChar c = peek();
        ++m_i;
        Part part;
        part.weight = 1;
        part.maxLength = 1;
        part.zeroWidth = false;
        part.consumes = true;
        switch (c.unicode()) {
        case '(':
            m_plain = false;
            return group();
        case '[':
            m_plain = false;
            characterClass();
            return part;
        case '\\':
            return escape(false);
        case '.':
        case '^':
        case '$':
            m_plain = false;
            break;
        default:
            break;
        }
        switch (c.unicode()) {
        case '.':
            m_out += QLatin1Char('.');
            return part;
        case '^':
            m_out += QLatin1Char('^');
            part.zeroWidth = true;
            part.consumes = false;
            return part;
        case '$':
            // QRegExp's "$" is the end of the text only.
            m_out += QLatin1String("\\z");
            part.zeroWidth = true;
            part.consumes = false;
            return part;
        case '*':
        case '+':
        case '?':
        case '{':
        case '}':
        case ']':
        case ')':
            m_ok = false;
            return part;
        default:
            literal(c);
            return part;
        }
    }

    Part group()
    {
        if (++m_depth > MaxGroupDepth) {
            m_ok = false;
            return Part();
        }
        bool lookahead = false;
        if (peek() == QLatin1Char('?')) {
            const QChar kind = peek(1);
            if (kind != QLatin1Char(':') && kind != QLatin1Char('=') && kind != QLatin1Char('!')) {
                m_ok = false;
                return Part();
            }
            lookahead = kind != QLatin1Char(':');
            m_out += QLatin1String("(?") + kind;
            m_i += 2;
        } else {
            ++m_captures;
            m_out += QLatin1Char('(');
        }
        // QRegExp matches a look-ahead as a text that starts there.
        const Before outer = m_before;
        if (lookahead)
            m_before = NothingBefore;
        Part inner = alternation();
        m_before = outer;
        if (!m_ok || atEnd() || peek() != QLatin1Char(')')) {
            m_ok = false;
            return inner;
        }
        ++m_i;
        --m_depth;
        m_out += QLatin1Char(')');
        inner.weight = addWeights(inner.weight, 1);
        // A look-ahead consumes nothing but looks as far as its contents may.
        if (lookahead) {
            inner.zeroWidth = true;
            inner.consumes = false;
        }
        return inner;
    }

    // The escapes QRegExp knows; any other escaped character stands for itself.
    Part escape(bool inClass)
    {
        Part part;
        part.weight = 1;
        part.maxLength = 1;
        part.zeroWidth = false;
        part.consumes = true;
        if (atEnd()) {
            m_ok = false;
            return part;
        }
        const QChar c = peek();
        ++m_i;
        switch (c.unicode()) {
        case 'a': literal(QChar(7)); break;
        case 'f': literal(QChar(12)); break;
        case 'n': literal(QChar(10)); break;
        case 'r': literal(QChar(13)); break;
        case 't': literal(QChar(9)); break;
        case 'v': literal(QChar(11)); break;
        case 'd': case 'D': case 's': case 'S':
            m_plain = false;
            m_classEscape = true;
            m_out += QLatin1Char('\\') + c;
            break;
        case 'w':
            m_plain = false;
            m_classEscape = true;
            m_out += inClass ? WordCharacters : wordClass(false);
            break;
        case 'W':
            // In a class, as the categories it holds: the class stays one item.
            m_plain = false;
            m_classEscape = true;
            m_out += inClass ? nonWordClassItems() : wordClass(true);
            break;
        case 'b': case 'B':
            // QRegExp rejects a word boundary inside a class.
            m_plain = false;
            if (inClass) {
                m_ok = false;
            } else {
                m_out += wordBoundary(c == QLatin1Char('b'), m_before == NothingBefore);
                // The look-arounds it is made of, each with its class.
                part.weight = m_before == NothingBefore ? 2 : BoundaryWeight;
                part.zeroWidth = true;
                part.consumes = false;
            }
            break;
        case 'x': {
            uint code = 0;
            int digits = 0;
            while (digits < 4 && !atEnd() && isHexDigit(peek())) {
                code = code * 16 + uint(QChar(peek()).digitValue() >= 0 ? peek().digitValue()
                                                                          : peek().toLower().unicode() - 'a' + 10);
                ++m_i;
                ++digits;
            }
            if (!digits)
                literal(c);
            else
                literal(QChar(ushort(code)));
            break;
        }
        case '0': {
            uint code = 0;
            int digits = 0;
            while (digits < 3 && !atEnd() && peek().unicode() >= '0' && peek().unicode() <= '7') {
                code = code * 8 + (peek().unicode() - '0');
                ++m_i;
                ++digits;
            }
            literal(QChar(ushort(code)));
            break;
        }
        default:
            if (c.unicode() >= '1' && c.unicode() <= '9') {
                // Nor does it take a back reference there.
                if (inClass) {
                    m_ok = false;
                    break;
                }
                m_plain = false;
                backReference(c.unicode() - '0');
                // A back reference repeats a capture of any length.
                part.maxLength = Unbounded;
                part.consumes = false;
            } else {
                literal(c);
            }
            break;
        }
        return part;
    }

    // "\N": QRegExp reads every digit and knows captures 1 to 14. A capture
    // that did not take part matches the empty text, as does one the pattern
    // does not have.
    void backReference(int number)
    {
        while (!atEnd() && peek().unicode() >= '0' && peek().unicode() <= '9') {
            if (number <= MaxBackReference)
                number = number * 10 + (peek().unicode() - '0');
            ++m_i;
        }
        if (number > MaxBackReference) {
            m_ok = false;
            return;
        }
        m_lengthVaries = true;
        m_backReferences.append({m_out.size(), number});
        m_out += backReferenceText(number);
    }

    // A caseless QRegExp repeats a capture without regard to case.
    QString backReferenceText(int number) const
    {
        return (m_caseless ? QStringLiteral("(?(%1)(?i:\\%1))") : QStringLiteral("(?(%1)\\%1)")).arg(number);
    }

    void resolveBackReferences()
    {
        for (int i = m_backReferences.size() - 1; i >= 0; --i) {
            const BackReference &ref = m_backReferences.at(i);
            if (ref.number > m_captures) {
                const int length = backReferenceText(ref.number).size();
                m_out.replace(ref.offset, length, QStringLiteral("(?:)"));
            }
        }
    }

    static bool isHexDigit(QChar c)
    {
        const ushort u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    }

    // "[...]": "]" first stands for itself; "-" between two characters makes a range.
    void characterClass()
    {
        m_inClass = true;
        m_classItems.clear();
        const int classStart = m_out.size();
        m_out += QLatin1Char('[');
        const bool negated = peek() == QLatin1Char('^');
        if (negated) {
            m_out += QLatin1Char('^');
            ++m_i;
        }
        const int itemsStart = m_out.size();
        bool first = true;
        for (;;) {
            if (atEnd()) {
                m_ok = false;
                return;
            }
            QChar c = peek();
            if (c == QLatin1Char(']') && !first) {
                ++m_i;
                break;
            }
            first = false;
            ++m_i;
            if (c == QLatin1Char('\\')) {
                const int before = m_out.size();
                m_classEscape = false;
                escape(true);
                if (!m_ok)
                    return;
                // A class escape such as \d cannot start a range.
                if (rangeFollows() && m_classEscape)
                    continue;
                if (rangeFollows()) {
                    m_out.truncate(before);
                    c = lastLiteral;
                    range(c);
                }
                continue;
            }
            if (rangeFollows()) {
                range(c);
                continue;
            }
            literal(c);
        }
        m_inClass = false;
        if (m_caseless)
            addCasePartners();
        if (m_out.size() == itemsStart) {
            // "[]" would be read as the start of a class holding "]".
            m_out.truncate(classStart);
            m_out += negated ? QStringLiteral("[\\s\\S]") : QStringLiteral("(?!)");
            return;
        }
        m_out += QLatin1Char(']');
    }

    bool rangeFollows() const
    {
        return peek() == QLatin1Char('-') && m_i + 1 < m_p.size() && peek(1) != QLatin1Char(']');
    }

    // from, then "-" and the end of the range.
    void range(QChar from)
    {
        ++m_i;   // the "-"
        QChar to = peek();
        ++m_i;
        if (to == QLatin1Char('\\')) {
            const int before = m_out.size();
            m_classEscape = false;
            escape(true);
            if (!m_ok)
                return;
            const QString item = m_out.mid(before);
            m_out.truncate(before);
            if (m_classEscape) {
                // "a-\d": the character, a dash and the class.
                literal(from);
                literal(QLatin1Char('-'));
                m_out += item;
                return;
            }
            to = lastLiteral;
        }
        // QRegExp reads "z-a" as "a-z".
        if (to < from)
            std::swap(from, to);
        classRange(from.unicode(), to.unicode());
    }

    // A range as the engine sees it: surrogate units stand for characters of
    // their own (see unitCharacter), so a range across them is split.
    void classRange(ushort from, ushort to)
    {
        if (m_inClass)
            m_classItems.append({from, to});
        auto add = [this](uint first, uint last) {
            m_out += QStringLiteral("\\x{%1}-\\x{%2}").arg(first, 0, 16).arg(last, 0, 16);
        };
        if (from < 0xd800)
            add(from, std::min<uint>(to, 0xd7ff));
        if (to >= 0xd800 && from <= 0xdfff)
            add(unitCharacter(std::max<ushort>(from, 0xd800)), unitCharacter(std::min<ushort>(to, 0xdfff)));
        if (to >= 0xe000)
            add(std::max<uint>(from, 0xe000), to);
    }

    void literal(QChar c)
    {
        lastLiteral = c;
        if (m_inClass) {
            m_classItems.append({c.unicode(), c.unicode()});
        } else {
            m_literal += c;
            if (m_caseless && !c.isSurrogate()) {
                const ushort lower = QChar::toLower(c.unicode());
                QVector<ushort> units;
                lowerPreimages().forEach(lower, [&units](ushort x) { units.append(x); });
                if (units.size() > 1) {
                    m_out += QLatin1Char('[');
                    for (ushort x : units)
                        unit(x);
                    m_out += QLatin1Char(']');
                    return;
                }
            }
        }
        unit(c.unicode());
    }

    // A class item or a character of the class, as the engine reads it.
    void unit(ushort u)
    {
        const QChar c(u);
        if (c.isSurrogate()) {
            m_out += QStringLiteral("\\x{%1}").arg(unitCharacter(u), 0, 16);
        } else if (u < 0x20 || u == 0x7f) {
            m_out += QStringLiteral("\\x{%1}").arg(u, 0, 16);
        } else if (u < 128 && !c.isLetterOrNumber()) {
            m_out += QLatin1Char('\\');
            m_out += c;
        } else {
            m_out += c;
        }
    }

public:
    // A caseless pattern of characters only is found as QString finds a text
    // without regard to case: by case folding, a surrogate pair as one character.
    QString foldedLiterals()
    {
        m_out.clear();
        const QString &text = m_literal;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                const uint code = QChar::surrogateToUcs4(c, text.at(++i));
                const uint folded = QChar::toCaseFolded(code);
                QVector<uint> partners;
                for (uint x : {code, QChar::toLower(code), QChar::toUpper(code), QChar::toTitleCase(code)}) {
                    if (QChar::requiresSurrogates(x) && QChar::toCaseFolded(x) == folded && !partners.contains(x))
                        partners.append(x);
                }
                m_out += QLatin1String("(?:");
                for (int k = 0; k < partners.size(); ++k) {
                    if (k)
                        m_out += QLatin1Char('|');
                    unit(QChar::highSurrogate(partners.at(k)));
                    unit(QChar::lowSurrogate(partners.at(k)));
                }
                m_out += QLatin1Char(')');
                continue;
            }
            QVector<ushort> units;
            if (!c.isSurrogate())
                foldPreimages().forEach(QChar::toCaseFolded(c.unicode()), [&units](ushort x) { units.append(x); });
            if (units.size() > 1) {
                m_out += QLatin1Char('[');
                for (ushort x : units)
                    unit(x);
                m_out += QLatin1Char(']');
            } else {
                unit(c.unicode());
            }
        }
        return m_out;
    }

private:
    // A caseless class also holds the units whose lower or upper case it holds.
    void addCasePartners()
    {
        QVector<ushort> partners;
        const auto add = [&partners](ushort x) { partners.append(x); };
        for (const auto &item : qAsConst(m_classItems)) {
            for (uint y = item.first; y <= item.second; ++y) {
                lowerPreimages().forEach(ushort(y), add);
                upperPreimages().forEach(ushort(y), add);
            }
        }
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        // The class's own units come again among them: the engine takes a unit twice as once.
        for (int i = 0; i < partners.size();) {
            int last = i;
            while (last + 1 < partners.size() && partners.at(last + 1) == partners.at(last) + 1)
                ++last;
            classRange(partners.at(i), partners.at(last));
            i = last + 1;
        }
    }

    struct BackReference {
        int offset;
        int number;
    };
    static const int MaxBackReference = 14;

    const QString &m_p;
    const bool m_caseless;
    bool m_plain = true;
    QString m_literal;
    bool m_inClass = false;
    QVector<QPair<ushort, ushort>> m_classItems;
    // The last escape was a class such as \d or \w.
    bool m_classEscape = false;
    // Inside a look-ahead, whether what comes before the next item since its start
    // may be nothing.
    enum Before { OutsideLookahead, NothingBefore, MaybeNothing, SomeCharacter };
    Before m_before = OutsideLookahead;
    // The weight of a word boundary: four look-arounds, each with its class.
    static const int BoundaryWeight = 8;
    int m_i = 0;
    int m_depth = 0;
    int m_captures = 0;
    bool m_ok = true;
    bool m_lengthVaries = false;
    QVector<BackReference> m_backReferences;
    QChar lastLiteral;
    QString m_out;
};

// A text as the engine matches it: each surrogate unit made the character
// unitCharacter gives, with the way back to the text's own positions.
class UnitText
{
public:
    explicit UnitText(const QString &text)
    {
        const int size = text.size();
        const QChar *chars = text.constData();
        int first = 0;
        while (first < size && !chars[first].isSurrogate())
            ++first;
        if (first == size) {
            m_subject = text;
            return;
        }
        m_subject.reserve(size + 16);
        m_subject.append(chars, first);
        m_textIndex.reserve(size + 16);
        for (int i = 0; i < first; ++i)
            m_textIndex.append(i);
        for (int i = first; i < size; ++i) {
            const ushort u = chars[i].unicode();
            m_textIndex.append(i);
            if (QChar::isSurrogate(u)) {
                const uint c = unitCharacter(u);
                m_subject.append(QChar(QChar::highSurrogate(c)));
                m_subject.append(QChar(QChar::lowSurrogate(c)));
                m_textIndex.append(i);
            } else {
                m_subject.append(chars[i]);
            }
        }
        m_textIndex.append(size);
    }

    const QString &subject() const { return m_subject; }
    bool isMapped() const { return !m_textIndex.isEmpty(); }
    // The position in the text of a position in the subject.
    int textIndex(int subjectIndex) const
    {
        return subjectIndex < 0 || m_textIndex.isEmpty() ? subjectIndex : m_textIndex.at(subjectIndex);
    }

private:
    QString m_subject;
    QVector<int> m_textIndex;   // empty: the same positions
};

// A position inside a surrogate pair cannot start a match: the next one.
int wholeCharacter(const QString &text, int index)
{
    if (index > 0 && index < text.size() && text.at(index).isLowSurrogate() && text.at(index - 1).isHighSurrogate())
        return index + 1;
    return index;
}

} // namespace

ProPattern::ProPattern(const QString &pattern, Qt::CaseSensitivity cs)
    : m_pattern(pattern)
{
    m_options = QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;
    if (pattern.size() > MaxLength) {
        m_tooLong = m_tooLarge = true;
        return;
    }
    // Case is the translation's: the engine's own caseless matching folds
    // characters that QRegExp keeps apart.
    const bool caseless = cs == Qt::CaseInsensitive;
    Translator translator(pattern, caseless);
    m_valid = translator.translate(&m_translated, &m_weight, &m_maxScan, &m_captureCount);
    if (m_valid && caseless && translator.isPlain())
        m_translated = translator.foldedLiterals();
    if (m_valid && m_weight > MaxWeight) {
        m_valid = false;
        m_tooLarge = true;
    }
    m_oneLength = !translator.lengthVaries();
}

qint64 ProPattern::compileWork() const
{
    return QMakeBuiltinHelpers::PatternCharacterWork * (m_translated.size() + std::min(m_weight, MaxWeight));
}

ProPatternEngine *ProPattern::engine(bool whole)
{
    std::unique_ptr<ProPatternEngine> &engine = m_engines[whole ? 1 : 0];
    if (!engine) {
        engine.reset(new ProPatternEngine(whole ? QStringLiteral("(?:%1)\\z").arg(m_translated) : m_translated,
                                          m_options));
        if (!engine->isValid())
            m_compileError = engine->errorString();
    }
    return engine->isValid() ? engine.get() : nullptr;
}

bool ProPattern::moreSteps(int *limit)
{
    if (*limit >= LastStepLimit) {
        m_backtracks = true;
        return false;
    }
    // The last try is allowed LastStepLimit steps, no more.
    *limit = int(std::min<qint64>(qint64(*limit) * 8, LastStepLimit));
    return true;
}

qint64 ProPattern::scanWork(qint64 size, qint64 from, qint64 to) const
{
    if (to < from)
        return 0;
    // Attempt at s may look at min(maxScan, size - s) characters, and one more.
    auto upTo = [size](qint64 first, qint64 last) {
        // sum of (size - s + 1) for s in first..last
        const qint64 count = last - first + 1;
        return count * (2 * size - first - last + 2) / 2;
    };
    if (m_maxScan == Unbounded)
        return upTo(from, to);
    // Attempts far from the end look at maxScan + 1 characters each.
    const qint64 limited = std::min(to, size - m_maxScan);
    qint64 work = 0;
    if (limited >= from)
        work += (limited - from + 1) * (m_maxScan + 1);
    if (to > limited)
        work += upTo(std::max(from, limited + 1), to);
    return work;
}

ProPattern::Outcome ProPattern::run(const QString &subject, int from, Mode mode, Budget &budget,
                                    ProPatternMatch *match)
{
    const qint64 characterWork = QMakeBuiltinHelpers::PatternCharacterWork;
    const qint64 size = subject.size();
    m_backtracks = false;
    int limit = FirstStepLimit;
    // The subject is well-formed (UnitText): it is not checked again.
    // Null: the budget is spent, or the engine cannot compile the pattern.
    auto compiled = [&](bool whole) -> ProPatternEngine * {
        if (!m_engines[whole ? 1 : 0] && (!m_compileError.isEmpty() || !budget.charge(compileWork())))
            return nullptr;
        return engine(whole);
    };
    // A match the deadline stopped, or one that needs more steps than allowed.
    auto unfinished = [&]() { return match->wasStopped() || !moreSteps(&limit); };

    if (mode != Search) {
        for (;;) {
            ProPatternEngine *re = compiled(mode == Whole);
            if (!re)
                return Refused;
            if (!budget.charge(characterWork * scanWork(size, from, from) + StepWork * limit))
                return Refused;
            re->match(subject, from, true, limit, budget.deadline, match);
            if (match->isValid())
                return match->hasMatch() ? Matched : NotMatched;
            if (unfinished())
                return Refused;
        }
    }

    from = wholeCharacter(subject, from);
    for (;;) {
        ProPatternEngine *re = compiled(false);
        if (!re)
            return Refused;
        const qint64 worst = characterWork * scanWork(size, from, size) + StepWork * limit * (size - from + 1);
        if (worst > budget.left())
            break;
        re->match(subject, from, false, limit, budget.deadline, match);
        if (match->isValid()) {
            const qint64 last = match->hasMatch() ? match->capturedStart() : size;
            budget.charge(characterWork * scanWork(size, from, last) + StepWork * limit * (last - from + 1));
            return match->hasMatch() ? Matched : NotMatched;
        }
        budget.charge(worst);
        if (unfinished())
            return Refused;
    }

    // Too long a text for one search within the budget: one attempt after the
    // other, each charged before it runs.
    for (int s = from; s <= size;) {
        ProPatternEngine *re = compiled(false);
        if (!re)
            return Refused;
        if (!budget.charge(characterWork * scanWork(size, s, s) + StepWork * limit))
            return Refused;
        re->match(subject, s, true, limit, budget.deadline, match);
        if (!match->isValid()) {
            if (unfinished())
                return Refused;
            continue;
        }
        if (match->hasMatch())
            return Matched;
        s = wholeCharacter(subject, s + 1);
    }
    return NotMatched;
}

ProPattern::Outcome ProPattern::exactMatch(const QString &text, Budget &budget)
{
    if (!m_valid)
        return NotMatched;
    ProPatternMatch match;
    return run(UnitText(text).subject(), 0, Whole, budget, &match);
}

ProPattern::Outcome ProPattern::search(const QString &text, int from, Budget &budget, int *start, int *length)
{
    if (!m_valid)
        return NotMatched;
    const UnitText unitText(text);
    int subjectFrom = from;
    if (unitText.isMapped()) {
        subjectFrom = 0;
        while (subjectFrom < unitText.subject().size() && unitText.textIndex(subjectFrom) < from)
            ++subjectFrom;
    }
    ProPatternMatch match;
    const Outcome outcome = run(unitText.subject(), subjectFrom, Search, budget, &match);
    if (outcome == Matched) {
        *start = unitText.textIndex(match.capturedStart());
        *length = unitText.textIndex(match.capturedEnd()) - *start;
    }
    return outcome;
}

ProPattern::Outcome ProPattern::lengthen(const QString &subject, bool mapped, bool withCaptures, Budget &budget,
                                         Extent *found)
{
    const int start = found->bounds.at(0);
    const int end = found->bounds.at(1);
    // Where no match can be longer, only the captures may be another path's.
    const bool longestKnown =
        end == subject.size() || (!mapped && m_maxScan != Unbounded && end - start >= m_maxScan);
    if (m_oneLength || (longestKnown && !withCaptures))
        return Matched;
    if (!m_longest) {
        if (!budget.charge(compileWork()))
            return Refused;
        m_longest = std::make_shared<ProLongestMatch>(m_translated, false);
    }
    if (!m_longest->isValid())
        return Matched;
    const qint64 characterWork = QMakeBuiltinHelpers::PatternCharacterWork;
    // One pass over what an attempt may look at, path by path where the
    // pattern asks for it; more steps as a search is given them.
    for (int limit = FirstStepLimit;;) {
        if (!budget.charge(characterWork * scanWork(subject.size(), start, start) + StepWork * limit))
            return Refused;
        int longest = end;
        QVector<int> captures;
        qint64 work = budget.left() / ItemWork;
        const ProLongestMatch::Result result =
            longestKnown ? m_longest->capturesAt(subject, start, end, limit, budget.deadline, &captures)
                         : m_longest->longest(subject, start, limit, budget.deadline, &work, &longest,
                                              withCaptures ? &captures : nullptr);
        if (longestKnown)
            work = 0;
        if (!budget.charge(ItemWork * work))
            return Refused;
        switch (result) {
        case ProLongestMatch::Found:
            found->bounds[1] = longest;
            if (withCaptures && captures.size() == 2 * m_captureCount) {
                found->bounds.resize(2);
                found->bounds += captures;
            }
            return Matched;
        case ProLongestMatch::Stopped:
            return Refused;
        case ProLongestMatch::Spent:
            budget.charge(budget.left() + 1);
            return Refused;
        case ProLongestMatch::MoreSteps:
            if (!moreSteps(&limit))
                return Refused;
            break;
        default:
            return Matched;
        }
    }
}

ProPattern::Outcome ProPattern::replace(const QString &text, const QString &after, int maxLength, Budget &budget,
                                        QString *out)
{
    if (!m_valid) {
        *out = text;
        return NotMatched;
    }
    const UnitText unitText(text);
    QString subject = unitText.subject();
    const int size = subject.size();
    // "\N" with N a capture (two digits when that is one), else as written.
    auto captureAt = [this, &after](int i, int *used) {
        if (after.at(i) != QLatin1Char('\\') || i + 1 >= after.size())
            return 0;
        int number = after.at(i + 1).digitValue();
        if (number <= 0 || number > m_captureCount)
            return 0;
        *used = 2;
        if (i + 2 < after.size()) {
            const int second = after.at(i + 2).digitValue();
            if (second >= 0 && number * 10 + second <= m_captureCount) {
                number = number * 10 + second;
                *used = 3;
            }
        }
        return number;
    };
    // With a capture in the replacement QRegExp replaces in place: each search
    // after a replacement sees the text replaced so far. Only a word boundary
    // at the search's start looks back, so the subject keeps its own text and
    // the character before that start is made the one the replaced text has.
    bool inPlace = false;
    for (int i = 0, used = 0; i < after.size() && !inPlace; ++i)
        inPlace = captureAt(i, &used) > 0;
    const bool withCaptures = inPlace;
    // The character before the next search in the replaced text: the
    // subject's own (OwnCharacter), none (NoCharacter), or a text unit.
    enum { OwnCharacter = -1, NoCharacter = -2 };
    int before = OwnCharacter;
    QString result;
    QString piece;
    int copied = 0;
    int index = 0;
    bool replaced = false;
    while (index <= size) {
        if (inPlace && before != OwnCharacter && index > 0) {
            const QChar c(ushort(before == NoCharacter ? 0 : before));
            // A surrogate unit stands for a character that is no word character, as a blank is.
            subject[index - 1] = before == NoCharacter || c.isSurrogate() ? QChar(QLatin1Char(' ')) : c;
        }
        ProPatternMatch match;
        const Outcome outcome = run(subject, index, Search, budget, &match);
        if (outcome == Refused)
            return Refused;
        if (outcome == NotMatched)
            break;
        Extent found;
        found.bounds.reserve(2 * (m_captureCount + 1));
        for (int i = 0; i <= m_captureCount; ++i)
            found.bounds << match.capturedStart(i) << match.capturedEnd(i);
        if (lengthen(subject, unitText.isMapped(), withCaptures, budget, &found) == Refused)
            return Refused;
        replaced = true;
        const int start = found.bounds.at(0);
        const int end = found.bounds.at(1);
        const int textStart = unitText.textIndex(start);
        result += text.midRef(copied, textStart - copied);
        piece.clear();
        const int afterSize = after.size();
        for (int i = 0; i < afterSize; ++i) {
            int used = 0;
            const int number = captureAt(i, &used);
            if (!number) {
                piece += after.at(i);
                continue;
            }
            const int from = found.bounds.at(2 * number);
            if (from >= 0) {
                const int textFrom = unitText.textIndex(from);
                piece += text.midRef(textFrom, unitText.textIndex(found.bounds.at(2 * number + 1)) - textFrom);
            }
            i += used - 1;
            if (qint64(result.size()) + piece.size() > maxLength)
                return TooLong;
        }
        result += piece;
        copied = unitText.textIndex(end);
        if (qint64(result.size()) + (text.size() - copied) > maxLength)
            return TooLong;
        if (end == start) {
            // The character after an empty match is the text's own.
            before = OwnCharacter;
            index = end + 1;
        } else {
            if (!piece.isEmpty())
                before = piece.at(piece.size() - 1).unicode();
            else if (start > index)
                before = text.at(textStart - 1).unicode();
            index = end;
        }
    }
    if (!replaced) {
        *out = text;
        return NotMatched;
    }
    result += text.midRef(copied);
    *out = result;
    return Matched;
}
