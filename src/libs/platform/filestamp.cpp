/*
 * Reads a file's state from the file system and hashes its bytes. digestOfFile ties the two
 * together: it reads the bytes, then takes a fresh stamp, and gives a digest only if that stamp
 * equals the caller's.
 */
#include "filestamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

FileStamp FileStamp::of(const QString &fileName)
{
    FileStamp stamp;
    // A path starting with a colon is a Qt resource, so it keeps the default stamp, as a missing
    // file does.
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char(':')))
        return stamp;
#ifdef Q_OS_LINUX
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    // Seconds and nanoseconds joined in one count: 2 s and 5 ns give 2000000005.
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.statusChanged = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    // The mask drops the file type and keeps the permission bits: mode 0100644 gives 0644.
    stamp.permissions = quint32(st.st_mode & 07777);
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    // Scaled from milliseconds to the field's unit; inode and device stay 0 on this branch.
    stamp.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.statusChanged = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    stamp.permissions = quint32(info.permissions());
#endif
    return stamp;
}

QByteArray FileStamp::digestOf(const QByteArray &bytes)
{
    // Two 32-bit hashes of the same bytes under different seeds make eight bytes. Even empty input
    // gives eight, so an empty digest is free to mean that the bytes are not known.
    const quint32 halves[2] = {quint32(qHashBits(bytes.constData(), size_t(bytes.size()), 0x2545F491u)),
                               quint32(qHashBits(bytes.constData(), size_t(bytes.size()), 0x9E3779B9u))};
    return QByteArray(reinterpret_cast<const char *>(halves), sizeof halves);
}

QByteArray FileStamp::digestOfFile(const QString &fileName, const FileStamp &stamp)
{
    if (!stamp.exists)
        return QByteArray();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    file.close();
    // Bytes of a file that changed while they were read are no state's.
    return of(fileName) == stamp ? digestOf(bytes) : QByteArray();
}
