/*
 * Records what was asked of the file system with the answers, and asks again later to see whether
 * they still hold. The public note functions pass their question to note(), which drops repeats by
 * means of m_tables and keeps the rest in m_asked in the order asked. firstChanged() puts them
 * again through holds(), and paths() lists what to watch.
 */
#include "proaskedpaths.h"

#include "propathutils.h"
#include "qmakebuiltinhelpers.h"

#include <QSet>

// One folder can be listed with several patterns, so a listing's key joins base, pattern and
// recursion flag instead of using the path.
QString ProAskedPaths::keyOf(const Asked &asked)
{
    if (asked.question != Listing)
        return asked.path;
    return asked.listing.base + QLatin1Char('\n') + asked.listing.pattern
           + (asked.listing.recursive ? QLatin1String("\n1") : QLatin1String("\n0"));
}

void ProAskedPaths::note(const Asked &asked)
{
    if (asked.path.isEmpty() || asked.path.startsWith(QLatin1Char(':')))
        return;
    QHash<QString, int> &table = m_tables[asked.question];
    const QString key = keyOf(asked);
    if (table.contains(key))
        return;
    // The size before the append is the new entry's position, so the insert has to come first.
    table.insert(key, m_asked.size());
    m_asked.append(asked);
}

void ProAskedPaths::noteRead(const QString &fileName, const ProFileCache::Stamp &stamp)
{
    note({fileName, Read, stamp, 0, {}, {}});
}

bool ProAskedPaths::hasRead(const QString &fileName) const
{
    return m_tables[Read].contains(fileName);
}

void ProAskedPaths::noteKind(const QString &path, int kind)
{
    note({path, Kind, ProFileCache::Stamp(), kind, {}, {}});
}

void ProAskedPaths::noteMatch(const QString &path, bool matched)
{
    note({path, Match, ProFileCache::Stamp(), matched ? 1 : 0, {}, {}});
}

void ProAskedPaths::noteListing(const QString &pattern, const QString &base, bool recursive, const QStringList &names,
                                const QStringList &folders)
{
    // Without a folder there is no path to report or watch, so such a listing is not recorded.
    if (folders.isEmpty())
        return;
    note({folders.first(), Listing, ProFileCache::Stamp(), 0, {pattern, base, recursive}, names});
    // Each folder walked is watched: a name made in it changes the listing.
    for (const QString &folder : folders)
        noteKind(folder, ProPathUtils::fileKind(folder));
}

// Where both hold the same question, the answer already here stays.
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
    // The comparison includes the order of the names, not just which ones are there.
    case Listing:
        return QMakeBuiltinHelpers::matchingFiles(asked.listing.pattern, asked.listing.base, asked.listing.recursive,
                                                  [] { return true; })
               == asked.names;
    }
    return false;
}

QString ProAskedPaths::firstChanged() const
{
    for (const Asked &asked : m_asked)
        if (!holds(asked))
            return asked.path;
    // Empty can only mean that every answer holds, as note() takes no empty path.
    return QString();
}

// A path can be noted under several questions: a listing's first folder is also noted as a Kind.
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
