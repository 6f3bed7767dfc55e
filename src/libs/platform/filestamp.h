#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What tells one state of a file on disk from another: a write changes its time
// (and mostly its size), a rename over it its inode, a change of its permissions
// or a write that puts the old time back its status time. A file that is not on
// disk (a resource, a file only written in memory) has one state.
struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    qint64 modified = 0;      // nanoseconds
    qint64 statusChanged = 0; // nanoseconds
    quint64 inode = 0;
    quint64 device = 0;
    quint32 permissions = 0; // the mode's permission bits

    // The state of the file a path names now; a link is followed to its target.
    static FileStamp of(const QString &fileName);
    // What tells the bytes of one file from other bytes of the same size, where the
    // stamp changed but the contents may not have (a touch, the same bytes written
    // again). Not for an adversary: a fast 64-bit digest.
    static QByteArray digestOf(const QByteArray &bytes);
    // The digest of the file a path names when its state is still stamp; empty when the
    // file cannot be read or changed while it was read.
    static QByteArray digestOfFile(const QString &fileName, const FileStamp &stamp);

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && size == o.size && modified == o.modified && statusChanged == o.statusChanged
            && inode == o.inode && device == o.device && permissions == o.permissions;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};
