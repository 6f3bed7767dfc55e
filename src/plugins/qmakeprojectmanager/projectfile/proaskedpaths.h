#pragma once

#include "profilecache.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// What a reading asked the file system, each with the answer it had: a file it
// read (its stamp just before the read), a path it asked the kind of (missing,
// file or folder), a wildcard it looked for in a folder (whether a name matched).
// The reading is the files' as long as every question still gets its answer.
// The first answer to a question stands; built-in files (":") are not asked.
class ProAskedPaths
{
public:
    void noteRead(const QString &fileName, const ProFileCache::Stamp &stamp);
    bool hasRead(const QString &fileName) const { return m_read.contains(fileName); }
    // kind as ProPathUtils::fileKind gives it.
    void noteKind(const QString &path, int kind);
    // path's last part is a wildcard; matched as exists() answers it.
    void noteMatch(const QString &path, bool matched);
    void add(const ProAskedPaths &other);

    // The first path whose answer is not the one noted; empty while every one holds.
    QString firstChanged() const;
    // Every path asked about, each once, in the order first asked.
    QStringList paths() const;
    bool isEmpty() const { return m_asked.isEmpty(); }

private:
    enum Question { Read, Kind, Match };
    struct Asked {
        QString path;
        Question question;
        ProFileCache::Stamp stamp;   // Read
        int answer;                  // Kind: the kind; Match: 1 for a match
    };
    void note(const QString &path, Question question, const ProFileCache::Stamp &stamp, int answer);
    static bool holds(const Asked &asked);

    QVector<Asked> m_asked;
    // Positions in m_asked, by path, one table per question.
    QHash<QString, int> m_read;
    QHash<QString, int> m_kind;
    QHash<QString, int> m_match;
};
