/*
 * Writes the files of a folder tree one after another into a single archive stream and restores
 * them from it. Packing recurses through the folders with the shared m_stream, which has a device
 * only while packFolder runs. Both unpacking calls end in unpackDevice, which runs readEntries
 * twice: once to check paths and sizes, once to inflate into a StagedFolder that is then
 * committed. readEntries does the parsing and hands each entry to a callback, and filesPresentIn
 * uses it the same way. The omitTag argument must be the same for packing and reading, since it
 * decides whether the first string is taken as the tag or as a path.
 */
#include "project/archive/foldercompressor.h"

#include "project/archive/stagedfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <zlib.h>

const QString FolderCompressor::VersionTag = QStringLiteral("zanexp_version_9.00.66.55");

namespace {
// QDataStream writes this length for a null QString or QByteArray; reading refuses it, as an entry
// needs both a path and contents.
constexpr quint32 NullLength = 0xFFFFFFFFu;
constexpr quint32 MaxPathBytes = 2 * 4096; // UTF-16 code units
// zlib never grows data by more than this.
constexpr quint32 MaxPackedSize = FolderCompressor::MaxEntrySize + FolderCompressor::MaxEntrySize / 1000 + 64;
} // namespace

FolderCompressor::FolderCompressor(QObject *parent)
    : QObject(parent)
{
}

// Returns false so that a caller, or a visitor lambda, can record the message and give up in one
// statement.
bool FolderCompressor::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool FolderCompressor::packFolder(const QString &sourceFolder, const QString &archivePath, bool omitTag)
{
    m_error.clear();
    if (!QFileInfo(sourceFolder).isDir())
        return fail(tr("The folder %1 does not exist.").arg(sourceFolder));
    QSaveFile archive(archivePath);
    if (!archive.open(QIODevice::WriteOnly))
        return fail(tr("Cannot write %1: %2").arg(archivePath, archive.errorString()));
    m_stream.setDevice(&archive);
    if (!omitTag)
        m_stream << VersionTag;
    // The sum runs across the whole recursion, so it is reset here and not in packFolderLevel.
    m_packedSize = 0;
    const bool packed = packFolderLevel(sourceFolder, QString());
    // The stream is a member and the archive a local: without this the stream would keep a pointer
    // to a destroyed device.
    m_stream.setDevice(nullptr);
    if (!packed) {
        archive.cancelWriting();
        return false;
    }
    if (!archive.commit())
        return fail(tr("Cannot write %1: %2").arg(archivePath, archive.errorString()));
    return true;
}

// Writes the sub-folders first, then the files of this level. The prefix is the folder's path
// inside the archive: empty at the top, "/img" for the folder img, so its file a.png is stored as
// "/img/a.png". Only files make entries, so an empty folder leaves no trace in the archive.
bool FolderCompressor::packFolderLevel(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    if (!dir.exists())
        return fail(tr("The folder %1 does not exist.").arg(folder));
    // Links are not followed: only what lies in the folder itself is packed.
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, order);
    for (const QString &name : folders) {
        if (!packFolderLevel(dir.absoluteFilePath(name), prefix + QLatin1Char('/') + name))
            return false;
    }
    const QStringList files = dir.entryList(QDir::Files | QDir::NoSymLinks, order);
    for (const QString &name : files) {
        QFile file(dir.absoluteFilePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return fail(tr("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        // An archive is packed only when it can be unpacked again.
        if (file.size() > MaxEntrySize)
            return fail(tr("%1 is larger than %2 bytes, more than an archive may hold.").arg(file.fileName()).arg(MaxEntrySize));
        // Counted before the file is read, so one that breaks a limit is not loaded. Four files of
        // exactly 64 MiB reach the 256 MiB limit and pass; one more byte is refused.
        m_packedSize += quint64(file.size());
        if (m_packedSize > MaxArchiveSize)
            return fail(tr("The files of %1 are more than %2 bytes, more than an archive may hold.")
                            .arg(QDir::toNativeSeparators(folder))
                            .arg(MaxArchiveSize));
        m_stream << QString(prefix + QLatin1Char('/') + name);
        m_stream << qCompress(file.readAll());
        // readAll() returns what it got even when reading breaks off, so the error is looked at
        // afterwards. The short entry is already in the stream by then, but false makes packFolder
        // drop the whole archive.
        if (file.error() != QFileDevice::NoError)
            return fail(tr("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    }
    return m_stream.status() == QDataStream::Ok || fail(tr("Cannot write the archive."));
}

bool FolderCompressor::unpackArchive(const QString &archivePath, const QString &targetFolder, bool omitTag)
{
    m_error.clear();
    QFile archive(archivePath);
    if (!archive.exists())
        return fail(tr("The archive %1 does not exist.").arg(archivePath));
    if (!archive.open(QIODevice::ReadOnly))
        return fail(tr("Cannot read %1: %2").arg(archivePath, archive.errorString()));
    return unpackDevice(&archive, targetFolder, omitTag);
}

bool FolderCompressor::unpackData(const QByteArray &archive, const QString &targetFolder, bool omitTag)
{
    m_error.clear();
    // QBuffer wants a pointer to a non-const array. The copy shares its bytes with the argument,
    // and reading does not detach it.
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return unpackDevice(&buffer, targetFolder, omitTag);
}

// Goes by the paths alone; the packed bytes are ignored and nothing is inflated. The names come in
// archive order, and those found before a damaged entry stay in the list.
QStringList FolderCompressor::filesPresentIn(const QString &archivePath, const QString &targetFolder, bool omitTag)
{
    m_error.clear();
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return {};
    const QDir target(targetFolder);
    QStringList present;
    readEntries(&archive, omitTag, [&](const QString &, const QString &relative, const QByteArray &) {
        if (QFileInfo(target.filePath(relative)).isFile())
            present << relative;
        return true;
    });
    return present;
}

bool FolderCompressor::unpackDevice(QIODevice *archive, const QString &targetFolder, bool omitTag)
{
    // First every entry's path and size is checked, nothing inflated; then the
    // entries are inflated one at a time into a staging folder, which the target
    // sees only once all are written.
    QSet<QString> files;
    // The parent folders of the files accepted so far. With the set of files it finds a clash in
    // either order of the entries.
    QSet<QString> folders;
    quint64 total = 0;
    const bool checked = readEntries(archive, omitTag, [&](const QString &path, const QString &relative,
                                                            const QByteArray &packed) {
        if (files.contains(relative))
            return fail(tr("The archive holds %1 twice.").arg(path));
        if (folders.contains(relative))
            return fail(tr("The archive holds %1 both as a file and as a folder.").arg(path));
        // Visits each parent of the file: "a/b/c.txt" gives "a", then "a/b". If "a/b" came earlier
        // as a file, the archive is refused here; if it comes later as a file, the lookup in
        // folders above refuses it.
        for (int slash = relative.indexOf(QLatin1Char('/')); slash >= 0;
             slash = relative.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString folder = relative.left(slash);
            if (files.contains(folder))
                return fail(tr("The archive holds %1 both as a file and as a folder.").arg(QLatin1Char('/') + folder));
            folders.insert(folder);
        }
        files.insert(relative);
        const quint32 declared = declaredSize(packed);
        if (declared > MaxEntrySize)
            return fail(tr("The archive entry %1 is larger than %2 bytes.").arg(path).arg(MaxEntrySize));
        // Cannot overflow: an entry adds at most MaxEntrySize, and the reading ends as soon as the
        // sum passes MaxArchiveSize.
        total += declared;
        if (total > MaxArchiveSize)
            return fail(tr("The archive unpacks to more than %1 bytes.").arg(MaxArchiveSize));
        return true;
    });
    // The second pass reads the same entries from the start, so the device must be one that can
    // seek.
    if (!checked || !archive->seek(0))
        return false;

    StagedFolder staged(targetFolder);
    if (!staged.open())
        return fail(staged.errorString());
    // A return from here on without a commit leaves the removal of the staging folder to the
    // destructor of staged.
    const bool written = readEntries(archive, omitTag, [&](const QString &path, const QString &relative,
                                                            const QByteArray &packed) {
        QByteArray data;
        if (!inflateEntry(packed, &data))
            return fail(tr("The archive entry %1 is damaged.").arg(path));
        return writeEntry(staged.path(), relative, data);
    });
    if (!written)
        return false;
    if (!staged.commit())
        return fail(staged.errorString());
    return true;
}

// Parses the layout QDataStream writes: a 32-bit big-endian byte count before each string or byte
// array, strings as big-endian UTF-16. The stream is used for the counts only; the bodies are read
// straight from the device, which works because both share one read position. That way a body is
// allocated only after its length has been checked.
bool FolderCompressor::readEntries(QIODevice *archive, bool omitTag, const EntryVisitor &visit)
{
    QDataStream in(archive);
    const qint64 size = archive->size();
    // Lengths are checked against what is left before anything is allocated.
    auto readLength = [&](quint32 limit, quint32 *length) {
        in >> *length;
        if (in.status() != QDataStream::Ok)
            return false;
        // The position is already past the length field, so this is what remains for the body.
        // With 10 bytes left, a length of 12 is refused before any buffer is made for it.
        const qint64 left = size - archive->pos();
        return *length != NullLength && *length <= limit && qint64(*length) <= left;
    };
    auto readString = [&](QString *text) {
        quint32 length = 0;
        // The length counts bytes, two to a UTF-16 code unit, so an odd one cannot be a string.
        if (!readLength(MaxPathBytes, &length) || length % 2)
            return false;
        const QByteArray bytes = archive->read(length);
        text->resize(int(length / 2));
        for (int i = 0; i < text->size(); ++i)
            (*text)[i] = QChar(qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + 2 * i));
        return bytes.size() == int(length);
    };

    if (!omitTag) {
        QString tag;
        if (!readString(&tag))
            return fail(tr("The archive has no version tag."));
    }
    // The end of the data is accepted only between entries; an archive cut inside one fails in a
    // read below. count is the number of entries the visitor has accepted.
    for (int count = 0; !in.atEnd(); ++count) {
        QString path;
        if (!readString(&path))
            return fail(tr("The archive is damaged after %1 entries.").arg(count));
        QString relative;
        if (!checkedPath(path, &relative))
            return false;
        quint32 length = 0;
        // At least 4 bytes are needed because declaredSize reads that many without looking at the
        // length; visitors rely on this.
        if (!readLength(MaxPackedSize, &length) || length < 4)
            return fail(tr("The archive entry %1 is damaged or too large.").arg(path));
        const QByteArray packed = archive->read(length);
        if (packed.size() != int(length))
            return fail(tr("The archive entry %1 is damaged.").arg(path));
        // A visitor that ends the reading sets the error itself, so none is set here.
        if (!visit(path, relative, packed))
            return false;
    }
    return true;
}

// packed must hold at least 4 bytes. qCompress stores the size big-endian: the bytes 00 00 01 00
// declare 256.
quint32 FolderCompressor::declaredSize(const QByteArray &packed)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(packed.constData()));
}

bool FolderCompressor::inflateEntry(const QByteArray &packed, QByteArray *data)
{
    // The zlib stream after the 4-byte size must give exactly the declared size:
    // nothing is inflated beyond it.
    const quint32 declared = declaredSize(packed);
    if (declared > MaxEntrySize)
        return false;
    // For empty input qCompress writes the 4 size bytes and no zlib stream, so anything after them
    // is refused. data is left untouched and must come in empty.
    if (declared == 0)
        return packed.size() == 4;
    data->resize(int(declared));
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib takes a non-const input pointer but does not write through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + 4));
    stream.avail_in = uInt(packed.size() - 4);
    stream.next_out = reinterpret_cast<Bytef *>(data->data());
    stream.avail_out = uInt(declared);
    // Z_FINISH asks for everything in one call, and avail_out keeps zlib inside the buffer. With
    // 100 bytes declared, a stream of 120 stops before Z_STREAM_END, one of 90 fails on total_out,
    // and bytes after the end of the stream show in avail_in.
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == declared && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

// Sets *relative only on success. The result is joined to a folder with a "/" in writeEntry, so it
// must not be able to climb out or name a drive.
bool FolderCompressor::checkedPath(const QString &archivePath, QString *relative)
{
    const auto refuse = [&] { return fail(tr("The archive entry %1 would leave the target folder.").arg(archivePath)); };
    if (!archivePath.startsWith(QLatin1Char('/')) || archivePath.contains(QLatin1Char('\\')))
        return refuse();
    const QString rest = archivePath.mid(1);
    const QStringList segments = rest.split(QLatin1Char('/'));
    // An empty segment comes from "//", from a trailing "/" or from the path "/" alone. Refusing
    // "." and ".." also leaves one spelling for a path, which the duplicate check in unpackDevice
    // compares as text.
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char(':')) || segment.contains(QChar(0)))
            return refuse();
    }
    // A name the file system cannot hold as it is (a lone surrogate) would be
    // stored under another name, perhaps that of another entry.
    if (QFile::decodeName(QFile::encodeName(rest)) != rest)
        return fail(tr("The archive entry %1 has a name that cannot be stored.").arg(archivePath));
    *relative = rest;
    return true;
}

// relative must have passed checkedPath, as it is appended to the folder unchecked.
bool FolderCompressor::writeEntry(const QString &folder, const QString &relative, const QByteArray &data)
{
    const QString path = folder + QLatin1Char('/') + relative;
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(tr("Cannot create the folder for %1.").arg(relative));
    QFile file(path);
    // flush() brings out a failure of the buffered write, such as a full disk, while it can still
    // be reported; closing the file would not return it.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        return fail(tr("Cannot write %1: %2").arg(relative, file.errorString()));
    return true;
}
