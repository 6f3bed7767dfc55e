#pragma once

#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QString>

// The only way the parser reads files and the evaluator tests or "writes" them:
// remembers which files exist or are missing and keeps the contents of files
// written during a session in memory.
class QMakeVfs
{
public:
    QMakeVfs();

    bool fileExists(const QString &fileName);
    // maxBytes (negative: no limit) bounds what is read: a longer file is not
    // read, and *tooLarge (when given) says so.
    bool readContents(const QString &fileName, QString *contents, QString *errorText, qint64 maxBytes = -1,
                      bool *tooLarge = nullptr);
    bool writeContents(const QString &fileName, QIODevice::OpenMode mode, const QString &contents, QString *errorText);
    void forgetExistence();
    void dropContents();
    // Forgets the text written to the file (its existence too, looked up again).
    void dropWrittenContents(const QString &fileName);

    enum ReadStatus { ReadDone, ReadFailed, ReadTooLarge };
    // The bytes of a regular file on disk, read piece by piece and never more
    // than maxBytes (negative: no limit). A device, a pipe or a socket is not
    // read: it may never end, or block the opening thread.
    static ReadStatus readDiskFile(const QString &fileName, qint64 maxBytes, QByteArray *bytes, QString *errorText);

private:
    bool isMarker(const QString &entry) const;

    // One project's readers share this object across the GUI thread and the
    // evaluation thread pool: every operation holds this lock.
    QMutex m_mutex;
    QHash<QString, QString> m_entries;
    // Compared by identity of the stored string, never by text.
    const QString m_missingMarker;
    const QString m_existingMarker;
};
