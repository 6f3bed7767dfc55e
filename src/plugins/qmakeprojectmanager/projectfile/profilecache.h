#pragma once

#include "platform/filestamp.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

class ProFile;

// Parsed blocks by file name; a null entry remembers a failed read. An entry
// serves only while its file is as it was when it was read: a file changed,
// replaced, created or removed since is read again.
class ProFileCache
{
public:
    ProFileCache();
    ~ProFileCache();

    void discardFile(const QString &fileName);
    void discardFiles(const QString &prefix);

    using Stamp = FileStamp;
    static Stamp stampOf(const QString &fileName) { return FileStamp::of(fileName); }

private:
    friend class QMakeParser;

    struct Entry {
        ProFile *pro = nullptr;   // null: the read failed (or is still running)
        bool pending = false;     // a parser is reading the file right now
        const ProFile *reader = nullptr;   // the block that parser fills
        Stamp stamp;              // the file as it was before it was read
        QString readError;        // why a failed read failed
    };

    // Shared by the readers of every evaluation thread and the GUI thread: all
    // access to the entries goes through this lock (the parser takes it too, but
    // not while it reads and tokenizes a file).
    QMutex m_mutex;
    QWaitCondition m_readDone;
    QHash<QString, Entry> m_entries;
};
