#include "project/archive/foldercompressor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

const QString FolderCompressor::VersionTag = QStringLiteral("zanexp_version_9.00.66.55");

namespace {
constexpr quint32 NullLength = 0xFFFFFFFFu;
constexpr quint32 MaxPathBytes = 2 * 4096; // UTF-16 code units
} // namespace

FolderCompressor::FolderCompressor(QObject *parent)
    : QObject(parent)
{
}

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
    const bool packed = packFolderLevel(sourceFolder, QString());
    m_stream.setDevice(nullptr);
    if (!packed) {
        archive.cancelWriting();
        return false;
    }
    if (!archive.commit())
        return fail(tr("Cannot write %1: %2").arg(archivePath, archive.errorString()));
    return true;
}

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
        m_stream << QString(prefix + QLatin1Char('/') + name);
        m_stream << qCompress(file.readAll());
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
    return unpackData(archive.readAll(), targetFolder, omitTag);
}

bool FolderCompressor::unpackData(const QByteArray &archive, const QString &targetFolder, bool omitTag)
{
    m_error.clear();
    QDataStream in(archive);
    QList<Entry> entries;
    if (!readEntries(in, archive.size(), omitTag, &entries))
        return false;
    if (!QDir().mkpath(targetFolder))
        return fail(tr("Cannot create the folder %1.").arg(targetFolder));
    for (const Entry &entry : qAsConst(entries)) {
        if (!writeEntry(targetFolder, entry))
            return false;
    }
    return true;
}

bool FolderCompressor::readEntries(QDataStream &in, qint64 size, bool omitTag, QList<Entry> *entries)
{
    // Lengths are checked against what is left before anything is allocated.
    auto readLength = [&](quint32 limit, quint32 *length) {
        in >> *length;
        if (in.status() != QDataStream::Ok)
            return false;
        const qint64 left = size - in.device()->pos();
        return *length != NullLength && *length <= limit && qint64(*length) <= left;
    };
    auto readString = [&](QString *text) {
        quint32 length = 0;
        if (!readLength(MaxPathBytes, &length) || length % 2)
            return false;
        const QByteArray bytes = in.device()->read(length);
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
    QSet<QString> seen;
    while (!in.atEnd()) {
        QString path;
        if (!readString(&path))
            return fail(tr("The archive is damaged after %1 entries.").arg(entries->size()));
        Entry entry;
        if (!checkedPath(path, &entry.path))
            return false;
        if (seen.contains(entry.path))
            return fail(tr("The archive holds %1 twice.").arg(path));
        seen.insert(entry.path);
        quint32 length = 0;
        if (!readLength(MaxEntrySize + 4, &length) || length < 4)
            return fail(tr("The archive entry %1 is damaged or too large.").arg(path));
        const QByteArray packed = in.device()->read(length);
        const quint32 expected = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(packed.constData()));
        if (expected > MaxEntrySize)
            return fail(tr("The archive entry %1 is larger than %2 bytes.").arg(path).arg(MaxEntrySize));
        if (expected > 0) {
            entry.data = qUncompress(packed);
            if (entry.data.size() != int(expected))
                return fail(tr("The archive entry %1 is damaged.").arg(path));
        } else if (packed.size() != 4) {
            return fail(tr("The archive entry %1 is damaged.").arg(path));
        }
        entries->append(entry);
    }
    return true;
}

bool FolderCompressor::checkedPath(const QString &archivePath, QString *relative)
{
    const auto refuse = [&] { return fail(tr("The archive entry %1 would leave the target folder.").arg(archivePath)); };
    if (!archivePath.startsWith(QLatin1Char('/')) || archivePath.contains(QLatin1Char('\\')))
        return refuse();
    const QString rest = archivePath.mid(1);
    const QStringList segments = rest.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char(':')) || segment.contains(QChar(0)))
            return refuse();
    }
    *relative = rest;
    return true;
}

bool FolderCompressor::writeEntry(const QString &targetFolder, const Entry &entry)
{
    // No link on the way may lead the file out of the target.
    const QStringList segments = entry.path.split(QLatin1Char('/'));
    QString at = QDir(targetFolder).absolutePath();
    for (int i = 0; i < segments.size(); ++i) {
        at += QLatin1Char('/') + segments.at(i);
        const QFileInfo info(at);
        if (info.isSymLink())
            return fail(tr("Cannot write %1: %2 is a link.").arg(entry.path, at));
        if (i + 1 < segments.size()) {
            if (info.exists() ? !info.isDir() : !QDir().mkdir(at))
                return fail(tr("Cannot create the folder %1.").arg(at));
        }
    }
    QSaveFile file(at);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.data) != entry.data.size() || !file.commit())
        return fail(tr("Cannot write %1: %2").arg(at, file.errorString()));
    return true;
}
