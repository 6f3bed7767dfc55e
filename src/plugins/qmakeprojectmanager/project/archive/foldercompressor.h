#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Packs a folder tree into one archive file and unpacks it again. The archive is a
// QDataStream of (path, qCompress'ed contents) pairs, paths "/"-separated with a
// leading "/", optionally preceded by a version tag string.
//
// Unpacking treats the archive as outside input: every entry is checked (a relative
// path inside the target, no "..", backslash, drive or empty segment, no link on the
// way, at most MaxEntrySize bytes and MaxArchiveSize in all, intact data, no path
// twice or as file and folder). The entries are unpacked into a staging folder
// beside the target and moved into it only when all are written: a refused
// archive leaves the target as it was.
class FolderCompressor : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 MaxEntrySize = 64u * 1024u * 1024u;
    static constexpr quint64 MaxArchiveSize = 256u * 1024u * 1024u;
    static const QString VersionTag;

    explicit FolderCompressor(QObject *parent = nullptr);

    // Writes the archive of sourceFolder to archivePath; an archive that cannot be
    // completed, or would hold more than unpacking takes, leaves an existing file
    // at archivePath as it was.
    bool packFolder(const QString &sourceFolder, const QString &archivePath, bool omitTag);
    bool unpackArchive(const QString &archivePath, const QString &targetFolder, bool omitTag);
    // The same for archive bytes in memory.
    bool unpackData(const QByteArray &archive, const QString &targetFolder, bool omitTag);
    // The archive's files that targetFolder already holds, relative to it: what
    // unpacking there would replace. Empty too for an archive that cannot be read.
    QStringList filesPresentIn(const QString &archivePath, const QString &targetFolder, bool omitTag);

    // Why the last operation failed, naming the file or entry.
    QString errorString() const { return m_error; }

private:
    bool packFolderLevel(const QString &folder, const QString &prefix);
    bool unpackDevice(QIODevice *archive, const QString &targetFolder, bool omitTag);
    // Reads the archive's entries in order and hands each (its path as written,
    // relative to the target, and its packed bytes) to the visitor, which may end
    // the reading with false. False for an archive that is damaged.
    using EntryVisitor = std::function<bool(const QString &path, const QString &relative, const QByteArray &packed)>;
    bool readEntries(QIODevice *archive, bool omitTag, const EntryVisitor &visit);
    // The size a packed entry declares in its first 4 bytes.
    static quint32 declaredSize(const QByteArray &packed);
    // The contents of one entry, its 4-byte size and zlib stream, inflated to
    // exactly that size; false for anything else.
    static bool inflateEntry(const QByteArray &packed, QByteArray *data);
    // The path relative to the target, without the leading "/".
    bool checkedPath(const QString &archivePath, QString *relative);
    bool writeEntry(const QString &folder, const QString &relative, const QByteArray &data);
    bool fail(const QString &error);

    QDataStream m_stream;
    quint64 m_packedSize = 0; // of the files packed so far
    QString m_error;
};
