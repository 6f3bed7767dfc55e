/*
 * Compiles a wildcard into parts separated by stars and matches whole texts against them. The
 * constructor folds case, collects sets in m_sets, sums the minimum length and prepares a fallback
 * table for parts of plain characters. matches() pins the first part to the start and the last to
 * the end, then has findPart() place the middle ones from left to right. Items refer to sets by
 * index, and a pattern found invalid while parsing matches nothing.
 */
#include "prowildcard.h"

#include "prodeadline.h"

#include <utility>

namespace {
// Character comparisons between two questions to the deadline.
const qint64 ComparisonsPerQuestion = 4096;
}

ProWildcard::ProWildcard(const QString &pattern, Qt::CaseSensitivity cs)
    : m_caseless(cs == Qt::CaseInsensitive)
{
    const int size = pattern.size();
    const ushort *p = pattern.utf16();
    // There is a part from the start, so last() is valid and the first part is what stands before
    // the first star.
    m_parts.append(Part());
    for (int i = 0; i < size;) {
        const ushort c = p[i++];
        // "a**b" gives the parts "a" and "b", and "*" alone gives two empty ones. Parts between
        // the first and the last are therefore never empty.
        if (c == '*') {
            m_hasStar = true;
            // Stars next to each other are one.
            if (!m_parts.last().isEmpty() || m_parts.size() == 1)
                m_parts.append(Part());
            continue;
        }
        if (c == '\\') {
            // The backslash stays, and makes the next character plain; one before
            // a letter or digit starts an escape of the expression syntax, which
            // nothing matches here.
            m_parts.last().append({Item::Literal, folded(c)});
            // A backslash at the very end stands for itself alone.
            if (i < size) {
                const ushort next = p[i++];
                if (QChar(next).isLetterOrNumber()) {
                    m_valid = false;
                    return;
                }
                m_parts.last().append({Item::Literal, folded(next)});
            }
        } else if (c == '?') {
            m_parts.last().append({Item::Any, 0});
        } else if (c == '[') {
            CharSet set;
            if (i < size && p[i] == '^') {
                set.negated = true;
                ++i;
            }
            // A "]" right after the opening is one of the set.
            bool first = true;
            bool closed = false;
            while (i < size) {
                ushort from = p[i++];
                if (from == ']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                ushort to = from;
                // A "-" right before the closing bracket is a member, not a range: "[a-]" holds
                // "a" and "-".
                if (i + 1 < size && p[i] == '-' && p[i + 1] != ']') {
                    to = p[i + 1];
                    i += 2;
                    // Ends in reverse order are accepted: "[z-a]" is read as "[a-z]".
                    if (to < from)
                        std::swap(from, to);
                }
                set.ranges.append(qMakePair(folded(from), folded(to)));
            }
            if (!closed) {
                m_valid = false;
                return;
            }
            // The index is taken before the set is appended, so it is the one the set gets.
            m_parts.last().append({Item::Set, ushort(m_sets.size())});
            m_sets.append(set);
        } else {
            m_parts.last().append({Item::Literal, folded(c)});
        }
    }
    // A trailing star leaves an empty last part: the text may end anywhere.
    for (const Part &part : qAsConst(m_parts))
        m_minimumLength += part.size();
    m_borders.resize(m_parts.size());
    for (int p = 0; p < m_parts.size(); ++p) {
        const Part &part = m_parts.at(p);
        // An empty part, or one with "?" or a set, keeps an empty border, which sends findPart()
        // to its position-by-position search.
        bool plain = !part.isEmpty();
        for (const Item &item : part)
            plain = plain && item.kind == Item::Literal;
        if (!plain)
            continue;
        QVector<int> &border = m_borders[p];
        border.resize(part.size());
        border[0] = 0;
        int k = 0;
        // For "abab" the borders are 0, 0, 1, 2: after a mismatch behind "aba", the search goes on
        // with the 1 character "a" already matched.
        for (int i = 1; i < part.size(); ++i) {
            while (k > 0 && part.at(i).unit != part.at(k).unit)
                k = border.at(k - 1);
            if (part.at(i).unit == part.at(k).unit)
                ++k;
            border[i] = k;
        }
    }
}

// Pattern and text go through the same folding, one UTF-16 unit at a time, so text lengths never
// change.
ushort ProWildcard::folded(ushort unit) const
{
    return m_caseless ? QChar(unit).toLower().unicode() : unit;
}

bool ProWildcard::itemMatches(const Item &item, ushort unit) const
{
    switch (item.kind) {
    case Item::Any:
        return true;
    case Item::Literal:
        return folded(unit) == item.unit;
    case Item::Set: {
        const CharSet &set = m_sets.at(item.unit);
        const ushort u = folded(unit);
        bool in = false;
        for (const auto &range : set.ranges) {
            if ((u >= range.first && u <= range.second) || (unit >= range.first && unit <= range.second)) {
                in = true;
                break;
            }
        }
        // A negated set turns the answer round.
        return in != set.negated;
    }
    }
    return false;
}

// The caller makes sure that the whole part fits into the text from at on.
bool ProWildcard::partMatchesAt(const Part &part, const ushort *text, int at) const
{
    for (int k = 0; k < part.size(); ++k) {
        if (!itemMatches(part.at(k), text[at + k]))
            return false;
    }
    return true;
}

int ProWildcard::findPart(int index, const ushort *text, int from, int end, ProDeadline *deadline) const
{
    const Part &part = m_parts.at(index);
    const int length = part.size();
    const QVector<int> &border = m_borders.at(index);
    qint64 compared = 0;
    if (!border.isEmpty()) {
        // Plain characters: each text character is looked at a bounded number of times.
        int k = 0;
        for (int i = from; i < end; ++i) {
            const ushort u = folded(text[i]);
            while (k > 0 && u != part.at(k).unit) {
                k = border.at(k - 1);
                ++compared;
            }
            if (u == part.at(k).unit)
                ++k;
            // Returning here keeps k below the part's length, so part.at(k) stays in range. With
            // length 3 and the last character at 5 the start is 3.
            if (k == length)
                return i + 1 - length;
            // The deadline is asked after a batch of comparisons, not for each one. A passed
            // deadline gives -1, the same as no match.
            if (++compared >= ComparisonsPerQuestion) {
                if (deadline && deadline->passed(compared / ProDeadline::WorkPerQuestion))
                    return -1;
                compared = 0;
            }
        }
        return -1;
    }
    // With "?" or sets a mismatch says nothing about later places, so each start is tried in turn.
    for (int at = from; at + length <= end; ++at) {
        int k = 0;
        while (k < length && itemMatches(part.at(k), text[at + k]))
            ++k;
        if (k == length)
            return at;
        // The comparison that failed counts too, so progress is made even when k is 0.
        compared += k + 1;
        if (compared >= ComparisonsPerQuestion) {
            if (deadline && deadline->passed(compared / ProDeadline::WorkPerQuestion))
                return -1;
            compared = 0;
        }
    }
    return -1;
}

bool ProWildcard::matches(const QString &text, ProDeadline *deadline) const
{
    if (!m_valid)
        return false;
    const int size = text.size();
    const ushort *t = text.utf16();
    if (!m_hasStar)
        return size == m_parts.first().size() && partMatchesAt(m_parts.first(), t, 0);
    // Keeps the head and the tail from overlapping, and tailStart from being negative: "a*a" needs
    // 2 characters and does not match "a".
    if (size < m_minimumLength)
        return false;
    // The first part holds the start, the last one the end; those between are
    // taken leftmost, in order, in what remains.
    const Part &head = m_parts.first();
    const Part &tail = m_parts.last();
    const int tailStart = size - tail.size();
    if (!partMatchesAt(head, t, 0) || !partMatchesAt(tail, t, tailStart))
        return false;
    // The leftmost place leaves the most room for later parts. "a*b*c" on "abbc" takes the head at
    // 0, "b" at 1 and the tail at 3.
    int pos = head.size();
    for (int p = 1; p + 1 < m_parts.size(); ++p) {
        const int at = findPart(p, t, pos, tailStart, deadline);
        if (at < 0)
            return false;
        pos = at + m_parts.at(p).size();
    }
    return true;
}
