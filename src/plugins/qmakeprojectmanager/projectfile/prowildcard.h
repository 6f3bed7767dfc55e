#pragma once

#include <QString>
#include <QVector>

class ProDeadline;

// A wildcard as QRegExp's Wildcard mode reads it ("*" any run, "?" any one
// character, "[...]" a set, "[^...]" its complement; outside a set a backslash
// stands for itself and makes the next character plain), matched against whole texts without backtracking: the parts between
// stars are found leftmost one after the other. A part of plain characters is
// found in time linear in the text; one with "?" or sets costs at most the text's
// length times its own, and asks the deadline meanwhile.
class ProWildcard
{
public:
    explicit ProWildcard(const QString &pattern, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // False for a set left open: such a pattern matches nothing.
    bool isValid() const { return m_valid; }
    // False also when the deadline (if given) passed meanwhile: the caller asks it.
    bool matches(const QString &text, ProDeadline *deadline = nullptr) const;

private:
    struct Item {
        enum Kind { Literal, Any, Set } kind;
        ushort unit;   // Literal: the character; Set: index into m_sets
    };
    struct CharSet {
        bool negated = false;
        QVector<QPair<ushort, ushort>> ranges;
    };
    using Part = QVector<Item>;

    bool itemMatches(const Item &item, ushort unit) const;
    bool partMatchesAt(const Part &part, const ushort *text, int at) const;
    // The leftmost place in [from, end) where the part starts and fits before end; -1: none.
    int findPart(int index, const ushort *text, int from, int end, ProDeadline *deadline) const;
    ushort folded(ushort unit) const;

    bool m_valid = true;
    bool m_caseless = false;
    // The parts between stars; with no star, the one part must cover the text.
    QVector<Part> m_parts;
    bool m_hasStar = false;
    int m_minimumLength = 0;
    QVector<CharSet> m_sets;
    // Per part: for one of plain characters, the length of the longest proper
    // prefix that is also a suffix of each of its prefixes; empty otherwise.
    QVector<QVector<int>> m_borders;
};
