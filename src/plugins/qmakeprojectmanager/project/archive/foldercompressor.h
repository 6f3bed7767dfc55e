#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QObject>
#include <QString>

// Packs a folder tree into one archive file and unpacks it again. The archive is a
// QDataStream of (path, qCompress'ed contents) pairs, paths "/"-separated with a
// leading "/", optionally preceded by a version tag string.
//
// Unpacking treats the archive as outside input: every entry is checked (a relative
// path inside the target, no "..", backslash, drive or empty segment, no link on the
// way, at most MaxEntrySize bytes, intact data, no path twice) before any file is
// written; a bad archive writes nothing.
class FolderCompressor : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 MaxEntrySize = 256u * 1024u * 1024u;
    static const QString VersionTag;

    explicit FolderCompressor(QObject *parent = nullptr);

    // Writes the archive of sourceFolder to archivePath; an archive that cannot be
    // completed leaves an existing file at archivePath as it was.
    bool packFolder(const QString &sourceFolder, const QString &archivePath, bool omitTag);
    bool unpackArchive(const QString &archivePath, const QString &targetFolder, bool omitTag);
    // The same for archive bytes in memory.
    bool unpackData(const QByteArray &archive, const QString &targetFolder, bool omitTag);

    // Why the last operation failed, naming the file or entry.
    QString errorString() const { return m_error; }

private:
    struct Entry
    {
        QString path;      // relative to the target, without the leading "/"
        QByteArray data;   // uncompressed
    };

    bool packFolderLevel(const QString &folder, const QString &prefix);
    bool readEntries(QDataStream &in, qint64 size, bool omitTag, QList<Entry> *entries);
    bool checkedPath(const QString &archivePath, QString *relative);
    bool writeEntry(const QString &targetFolder, const Entry &entry);
    bool fail(const QString &error);

    QDataStream m_stream;
    QString m_error;
};
