#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A name filter as QDir reads one: the wildcard becomes Qt's own expression for it
// ("[!...]" and "[^...]" negate, a backslash stands for itself), matched ignoring
// case against whole names. That expression is mostly a row of one-character items,
// each maybe repeated; the row is matched by walking all its places at once, so the
// cost is the name's length times the row's, never a backtracking search. Whether
// one character fits one item is asked of that item's own expression, once per
// character. Where Qt copies the wildcard's characters into its expression as they
// are (in a set it reads to another end than the engine does), they may be
// quantifiers, groups or anchors: such an expression is matched as it stands.
class ProNameFilter
{
public:
    // askToGoOn: asked as expressions are made and as names are compared (null:
    // never); a no stops the work, and the filter matches nothing from then on.
    explicit ProNameFilter(const QString &wildcard, const std::function<bool()> &askToGoOn = {});

    // False for a wildcard whose expression does not compile: it matches nothing.
    bool isValid() const { return m_valid; }
    bool matches(const QString &name) const;
    // True once askToGoOn said no.
    bool stopped() const { return m_stopped; }

    // The entries QDir::entryList gives for the folder with this one name filter and
    // its default filters and sorting: no hidden entries but "." and "..", names in
    // the order of their lower case, names equal so left in the order its sort
    // leaves them. countEntry is called for each entry read and as the filter and
    // the sort work; when it says false the listing ends there (false).
    static bool listDirectory(const QString &path, const QString &nameFilter,
                              const std::function<bool()> &countEntry, QStringList *entries);
    // Names read from a folder, in the order read, put in the order QDir gives them:
    // by their lower case; names equal so as its sort leaves them.
    static void sortAsListed(QStringList *names);

private:
    struct Item {
        int expression;   // index into m_expressions
        bool repeated;    // any number of such characters
    };

    enum Reading { Row, NotARow, Broken };
    Reading parse(const QString &body);
    int expressionFor(const QString &oneCharacter);
    bool fits(const Item &item, uint character) const;
    bool goOn() const;
    void nextStep() const;

    std::function<bool()> m_goOn;
    bool m_valid = false;
    mutable bool m_stopped = false;
    QVector<Item> m_items;
    // The expression itself, for one that is not a row.
    QRegularExpression m_whole;
    bool m_asWhole = false;
    QVector<QRegularExpression> m_expressions;
    QHash<QString, int> m_expressionIndex;
    // Per expression: the characters asked so far and the answers.
    mutable QVector<QHash<uint, bool>> m_answers;
    // Per place of the row: the step that last reached it.
    mutable QVector<quint32> m_marks;
    mutable quint32 m_step = 0;
};
