#include "proaskedpaths.h"

#include "propathutils.h"
#include "qmakebuiltinhelpers.h"

#include <QSet>

void ProAskedPaths::note(const Asked &asked)
{
    if (asked.path.isEmpty() || asked.path.startsWith(QLatin1Char(':')))
        return;
    QHash<QString, int> &table = asked.question == Read ? m_read : asked.question == Kind ? m_kind : m_match;
    if (table.contains(asked.path))
        return;
    table.insert(asked.path, m_asked.size());
    m_asked.append(asked);
}

void ProAskedPaths::noteRead(const QString &fileName, const ProFileCache::Stamp &stamp)
{
    Asked asked;
    asked.path = fileName;
    asked.question = Read;
    asked.stamp = stamp;
    note(asked);
}

void ProAskedPaths::noteKind(const QString &path, int kind)
{
    Asked asked;
    asked.path = path;
    asked.question = Kind;
    asked.answer = kind;
    note(asked);
}

void ProAskedPaths::noteMatch(const QString &path, bool matched)
{
    Asked asked;
    asked.path = path;
    asked.question = Match;
    asked.answer = matched ? 1 : 0;
    note(asked);
}

void ProAskedPaths::add(const ProAskedPaths &other)
{
    for (const Asked &asked : other.m_asked)
        note(asked);
}

bool ProAskedPaths::holds(const Asked &asked)
{
    switch (asked.question) {
    case Read:
        return ProFileCache::stampOf(asked.path) == asked.stamp;
    case Kind:
        return ProPathUtils::fileKind(asked.path) == asked.answer;
    case Match:
        return QMakeBuiltinHelpers::pathOrWildcardExists(asked.path, [] { return true; }) == (asked.answer != 0);
    }
    return false;
}

QString ProAskedPaths::firstChanged() const
{
    for (const Asked &asked : m_asked)
        if (!holds(asked))
            return asked.path;
    return QString();
}

QStringList ProAskedPaths::paths() const
{
    QStringList result;
    QSet<QString> seen;
    for (const Asked &asked : m_asked)
        if (!seen.contains(asked.path)) {
            seen.insert(asked.path);
            result.append(asked.path);
        }
    return result;
}
