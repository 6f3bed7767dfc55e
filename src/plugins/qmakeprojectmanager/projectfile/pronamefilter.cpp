#include "pronamefilter.h"

#include <QDirIterator>

#include <algorithm>

namespace {
// Places walked between two questions.
const int StepsPerQuestion = 4096;

QRegularExpression wholeExpression(const QString &text)
{
    return QRegularExpression(QStringLiteral("\\A(?:") + text + QStringLiteral(")\\z"),
                              QRegularExpression::CaseInsensitiveOption);
}

// The length of the character at i: two units for a surrogate pair.
int characterLength(const QString &text, int i)
{
    return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}
} // namespace

ProNameFilter::ProNameFilter(const QString &wildcard, const std::function<bool()> &askToGoOn)
    : m_goOn(askToGoOn)
{
    const QString expression = QRegularExpression::wildcardToRegularExpression(wildcard);
    const QString head = QStringLiteral("\\A(?:");
    const QString tail = QStringLiteral(")\\z");
    // What does not compile matches nothing, as in QDir. Qt writes every wildcard
    // without "/" in this form.
    const QRegularExpression whole(expression, QRegularExpression::CaseInsensitiveOption);
    if (!goOn() || !whole.isValid() || !expression.startsWith(head) || !expression.endsWith(tail))
        return;
    switch (parse(expression.mid(head.size(), expression.size() - head.size() - tail.size()))) {
    case Row:
        m_valid = true;
        break;
    case NotARow:
        m_items.clear();
        m_whole = whole;
        m_asWhole = m_valid = true;
        break;
    case Broken:
        m_items.clear();
        break;
    }
    m_answers.resize(m_expressions.size());
    m_marks.fill(0, m_items.size() + 1);
}

bool ProNameFilter::goOn() const
{
    if (m_stopped)
        return false;
    if (m_goOn && !m_goOn())
        m_stopped = true;
    return !m_stopped;
}

// The expression is read as PCRE reads it: an escaped character, a set (up to the
// first "]" with which it compiles: one right after the opening is a member, one
// in "[:alpha:]" a part of it), or a plain character; a star after any of them
// repeats it. Any other quantifier, a group, an alternative or an anchor (copied
// as the wildcard had it) makes it no row.
ProNameFilter::Reading ProNameFilter::parse(const QString &body)
{
    static const QString notInARow = QStringLiteral("?+{()|^$*");
    const int size = body.size();
    for (int i = 0; i < size;) {
        QString item;
        if (notInARow.contains(body.at(i)))
            return NotARow;
        if (body.at(i) == QLatin1Char('\\')) {
            if (i + 1 >= size)
                return Broken;
            item = body.mid(i, 1 + characterLength(body, i + 1));
        } else if (body.at(i) == QLatin1Char('[')) {
            for (int j = i + 1; j < size && item.isEmpty(); ++j) {
                if (body.at(j) == QLatin1Char('\\')) {
                    ++j;
                } else if (body.at(j) == QLatin1Char(']')) {
                    const QString candidate = body.mid(i, j + 1 - i);
                    if (expressionFor(candidate) >= 0)
                        item = candidate;
                    else if (m_stopped)
                        return Broken;
                }
            }
            if (item.isEmpty())
                return Broken;
        } else {
            item = body.mid(i, characterLength(body, i));
        }
        i += item.size();
        const bool repeated = i < size && body.at(i) == QLatin1Char('*');
        if (repeated)
            ++i;
        if (i < size && QStringLiteral("?+{*").contains(body.at(i)))
            return NotARow;
        const int expression = expressionFor(item);
        if (expression < 0)
            return Broken;
        m_items.append({expression, repeated});
    }
    return Row;
}

int ProNameFilter::expressionFor(const QString &oneCharacter)
{
    const auto known = m_expressionIndex.constFind(oneCharacter);
    if (known != m_expressionIndex.constEnd())
        return known.value();
    if (!goOn())
        return -1;
    QRegularExpression expression = wholeExpression(oneCharacter);
    if (!expression.isValid())
        return -1;
    m_expressions.append(expression);
    m_expressionIndex.insert(oneCharacter, m_expressions.size() - 1);
    return m_expressions.size() - 1;
}

bool ProNameFilter::fits(const Item &item, uint character) const
{
    QHash<uint, bool> &answers = m_answers[item.expression];
    const auto known = answers.constFind(character);
    if (known != answers.constEnd())
        return known.value();
    const bool fit = m_expressions.at(item.expression).match(QString::fromUcs4(&character, 1)).hasMatch();
    answers.insert(character, fit);
    return fit;
}

bool ProNameFilter::matches(const QString &name) const
{
    if (!m_valid || m_stopped)
        return false;
    // A name is short: the engine's own limits hold one match, as in QDir.
    if (m_asWhole)
        return m_whole.match(name).hasMatch();
    const int itemCount = m_items.size();
    // The places (items still to match) reachable after the characters read so far;
    // a repeated item may also be passed over. A place is marked with the step that
    // reached it, so no place is taken twice in one step.
    QVector<int> places;
    QVector<int> next;
    const auto reach = [this, itemCount](QVector<int> &set, int place) {
        while (m_marks[place] != m_step) {
            m_marks[place] = m_step;
            set.append(place);
            if (place == itemCount || !m_items.at(place).repeated)
                break;
            ++place;
        }
    };
    nextStep();
    reach(places, 0);
    int steps = 0;
    const QVector<uint> characters = name.toUcs4();
    for (const uint character : characters) {
        nextStep();
        next.clear();
        for (const int place : qAsConst(places)) {
            if (place == itemCount)
                continue;
            const Item &item = m_items.at(place);
            if (fits(item, character))
                reach(next, item.repeated ? place : place + 1);
        }
        steps += places.size();
        if (steps >= StepsPerQuestion) {
            if (!goOn())
                return false;
            steps = 0;
        }
        places.swap(next);
        if (places.isEmpty())
            return false;
    }
    return m_marks[itemCount] == m_step;
}

void ProNameFilter::nextStep() const
{
    if (++m_step == 0) {
        m_marks.fill(0);
        m_step = 1;
    }
}

bool ProNameFilter::listDirectory(const QString &path, const QString &nameFilter,
                                  const std::function<bool()> &countEntry, QStringList *entries)
{
    const ProNameFilter filter(nameFilter, countEntry);
    if (filter.stopped())
        return false;
    if (!filter.isValid()) {
        entries->clear();
        return true;
    }
    QStringList found;
    QDirIterator it(path, QDir::AllEntries);
    while (it.hasNext()) {
        it.next();
        if (!countEntry())
            return false;
        const QString name = it.fileName();
        if (filter.matches(name))
            found.append(name);
        else if (filter.stopped())
            return false;
    }
    // The sort compares some twenty times per entry: charged as half an entry read.
    for (int i = 0; i < found.size(); i += 2) {
        if (!countEntry())
            return false;
    }
    sortAsListed(&found);
    *entries = found;
    return true;
}

void ProNameFilter::sortAsListed(QStringList *names)
{
    struct Entry {
        QString key;
        QString name;
    };
    QVector<Entry> keyed;
    keyed.reserve(names->size());
    for (const QString &name : qAsConst(*names))
        keyed.append({name.toLower(), name});
    // Unstable, by the key alone, on the entries in the order read: as QDir sorts.
    std::sort(keyed.begin(), keyed.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    for (int i = 0; i < keyed.size(); ++i)
        (*names)[i] = keyed.at(i).name;
}
