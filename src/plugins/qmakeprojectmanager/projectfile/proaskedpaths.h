#pragma once

#include "profilecache.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// What a reading asked the file system, each with the answer it had: a file it
// read (its stamp just before the read), a path it asked the kind of (missing,
// file or folder), a wildcard it looked for in a folder (whether a name matched),
// a pattern it listed the names of ($$files(): the names, each folder walked).
// The reading is the files' as long as every question still gets its answer.
// The first answer to a question stands; built-in files (":") are not asked.
class ProAskedPaths
{
public:
    void noteRead(const QString &fileName, const ProFileCache::Stamp &stamp);
    bool hasRead(const QString &fileName) const;
    // kind as ProPathUtils::fileKind gives it.
    void noteKind(const QString &path, int kind);
    // path's last part is a wildcard; matched as exists() answers it.
    void noteMatch(const QString &path, bool matched);
    // pattern as files() takes it, relative to base; names as matchingFiles gave them.
    void noteListing(const QString &pattern, const QString &base, bool recursive, const QStringList &names,
                     const QStringList &folders);
    void add(const ProAskedPaths &other);

    // The first path whose answer is not the one noted; empty while every one holds.
    QString firstChanged() const;
    // Every path asked about, each once, in the order first asked.
    QStringList paths() const;
    bool isEmpty() const { return m_asked.isEmpty(); }

private:
    enum Question { Read, Kind, Match, Listing };
    // What a listing asked: the pattern, the folder it is relative to, whether it went
    // down into subfolders.
    struct ListingAsked {
        QString pattern;
        QString base;
        bool recursive = false;
    };
    struct Asked {
        QString path;                // Listing: the first folder walked
        Question question;
        ProFileCache::Stamp stamp;   // Read
        int answer;                  // Kind: the kind; Match: 1 for a match
        ListingAsked listing;        // Listing
        QStringList names;           // Listing: the names found
    };
    void note(const Asked &asked);
    static bool holds(const Asked &asked);
    static QString keyOf(const Asked &asked);

    QVector<Asked> m_asked;
    // Positions in m_asked, by what was asked, one table per question.
    QHash<QString, int> m_tables[4];
};
