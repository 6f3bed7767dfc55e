#pragma once

#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// The only way the parser reads files and the evaluator tests or "writes" them:
// remembers which files exist or are missing and keeps the contents of files
// written during a session in memory.
class QMakeVfs
{
public:
    QMakeVfs();

    enum ReadStatus { ReadDone, ReadFailed, ReadTooLarge, ReadStopped };
    // Asked between the pieces of a long read with the work done since the last
    // question (see ProDeadline::passed); true ends the read.
    using StopQuestion = std::function<bool(qint64 work)>;

    bool fileExists(const QString &fileName);
    // maxBytes (negative: no limit) bounds what is read: a longer file is not
    // read. *status (when given) says why nothing was read. A long file is read
    // and decoded in pieces, mustStop (when given) asked between them.
    bool readContents(const QString &fileName, QString *contents, QString *errorText, qint64 maxBytes = -1,
                      ReadStatus *status = nullptr, const StopQuestion &mustStop = {});
    bool writeContents(const QString &fileName, QIODevice::OpenMode mode, const QString &contents, QString *errorText);
    void forgetExistence();
    void dropContents();
    // Forgets the text written to the file (its existence too, looked up again).
    void dropWrittenContents(const QString &fileName);

    // The bytes of a regular file on disk, read piece by piece and never more
    // than maxBytes (negative: no limit), mustStop asked between pieces. A
    // device, a pipe or a socket is not read: it may never end, or block the
    // opening thread.
    static ReadStatus readDiskFile(const QString &fileName, qint64 maxBytes, QByteArray *bytes, QString *errorText,
                                   const StopQuestion &mustStop = {});
    // A file's bytes are read and decoded in pieces of about this size.
    static constexpr int ReadPiece = 1 << 20;

    enum Decoding {
        // As QString::fromLocal8Bit: how files are parsed.
        AsLocal8Bit,
        // As a QTextStream reads a file: a byte order mark picks the codec and is
        // dropped, and an incomplete sequence at the end is dropped.
        AsTextStream
    };
    // Decodes bytes piece by piece, mustStop asked between pieces; false (and
    // *text empty) when it said stop.
    static bool decode(const QByteArray &bytes, Decoding decoding, QString *text,
                       const StopQuestion &mustStop = {});

private:
    bool isMarker(const QString &entry) const;
    // Puts the texts appended to a written file after its text (called locked).
    void joinAppended(const QString &fileName, QString *entry);

    // One project's readers share this object across the GUI thread and the
    // evaluation thread pool: every operation holds this lock.
    QMutex m_mutex;
    QHash<QString, QString> m_entries;
    // Texts appended to a written file since it was last read, in order.
    QHash<QString, QStringList> m_appended;
    // Compared by identity of the stored string, never by text.
    const QString m_missingMarker;
    const QString m_existingMarker;
};
