#pragma once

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

    // What tells one state of a file on disk from another: a write changes its
    // time (and mostly its size), a rename over it its inode, a change of its
    // permissions its status time. A file that is not on disk (a resource, a file
    // only written in memory) has one state.
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 statusChanged = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Stamp &o) const
        {
            return exists == o.exists && size == o.size && modified == o.modified
                && statusChanged == o.statusChanged && inode == o.inode && device == o.device;
        }
        bool operator!=(const Stamp &o) const { return !(*this == o); }
    };
    static Stamp stampOf(const QString &fileName);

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
