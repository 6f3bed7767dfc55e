#include "proaskedpaths.h"

#include "propathutils.h"
#include "qmakebuiltinhelpers.h"

#include <QSet>

void ProAskedPaths::note(const QString &path, Question question, const ProFileCache::Stamp &stamp, int answer)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')))
        return;
    QHash<QString, int> &table = question == Read ? m_read : question == Kind ? m_kind : m_match;
    if (table.contains(path))
        return;
    table.insert(path, m_asked.size());
    m_asked.append({path, question, stamp, answer});
}

void ProAskedPaths::noteRead(const QString &fileName, const ProFileCache::Stamp &stamp)
{
    note(fileName, Read, stamp, 0);
}

void ProAskedPaths::noteKind(const QString &path, int kind)
{
    note(path, Kind, ProFileCache::Stamp(), kind);
}

void ProAskedPaths::noteMatch(const QString &path, bool matched)
{
    note(path, Match, ProFileCache::Stamp(), matched ? 1 : 0);
}

void ProAskedPaths::add(const ProAskedPaths &other)
{
    for (const Asked &asked : other.m_asked)
        note(asked.path, asked.question, asked.stamp, asked.answer);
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
