#pragma once

#include "platform/filestamp.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What the IDE last read from or wrote into each file: the state the file was in and a
// digest of its bytes. Every read whose bytes the IDE keeps (an editor's document, a
// project's model of a diagram) and every write renews the file's record; whatever asks
// whether what the IDE holds of a file is the file as it is now asks the record. The
// IDE has one set, shared by its editors and its projects, so that what one of them
// writes is known to all.
class FileRecords
{
public:
    struct Record
    {
        FileStamp stamp;
        QByteArray digest; // empty when the bytes are not known
    };

    // The file at path held bytes of this digest, read from it while it was in state
    // before (taken just before the reading).
    void noteRead(const QString &path, const FileStamp &before, const QByteArray &digest);
    // The file at path as it is in state (just written, or taken as it is): its bytes
    // count where the file is still in that state.
    void noteState(const QString &path, const FileStamp &state);
    void noteAsItIsNow(const QString &path) { noteState(path, FileStamp::of(path)); }
    void forget(const QString &path) { m_records.remove(key(path)); }
    // The IDE renamed the file at from to to: its record goes with it.
    void noteRenamed(const QString &from, const QString &to);

    bool isKnown(const QString &path) const { return m_records.contains(key(path)); }
    Record recordOf(const QString &path) const { return m_records.value(key(path)); }
    // Whether the file at path, in state now, holds what the IDE last read or wrote
    // there: the state recorded, or a new state over the same bytes and permissions (a
    // touch, the same bytes written again), which the record then takes. False for a
    // file the IDE has no record of.
    bool holds(const QString &path, const FileStamp &now);
    bool holdsNow(const QString &path) { return holds(path, FileStamp::of(path)); }

    // The one name records give the file at path.
    static QString key(const QString &path);

private:
    QHash<QString, Record> m_records;
};
