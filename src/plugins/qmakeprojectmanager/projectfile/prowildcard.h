#pragma once

#include <QString>
#include <QVector>

// A wildcard as QRegExp's Wildcard mode reads it ("*" any run, "?" any one
// character, "[...]" a set, "[^...]" its complement; outside a set a backslash
// stands for itself and makes the next character plain), matched against whole texts without backtracking: the parts between
// stars are found leftmost one after the other, so a match costs at most the
// text's length times the longest part, whatever the number of stars.
class ProWildcard
{
public:
    explicit ProWildcard(const QString &pattern, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // False for a set left open: such a pattern matches nothing.
    bool isValid() const { return m_valid; }
    bool matches(const QString &text) const;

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
    ushort folded(ushort unit) const;

    bool m_valid = true;
    bool m_caseless = false;
    // The parts between stars; with no star, the one part must cover the text.
    QVector<Part> m_parts;
    bool m_hasStar = false;
    int m_minimumLength = 0;
    QVector<CharSet> m_sets;
};
