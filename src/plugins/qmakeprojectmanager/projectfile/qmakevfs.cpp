#include "qmakevfs.h"

#include "propathutils.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextCodec>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QMakeVfs::QMakeVfs()
    : m_missingMarker(QString::fromLatin1("missing"))
    , m_existingMarker(QString::fromLatin1("existing"))
{
}

bool QMakeVfs::isMarker(const QString &entry) const
{
    return entry.isSharedWith(m_missingMarker) || entry.isSharedWith(m_existingMarker);
}

bool QMakeVfs::fileExists(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(fileName);
    if (it != m_entries.constEnd())
        return !it->isSharedWith(m_missingMarker);
    const int kind = ProPathUtils::fileKind(fileName);
    const bool exists = kind == 1 || kind == 2;
    m_entries.insert(fileName, exists ? m_existingMarker : m_missingMarker);
    return exists;
}

bool QMakeVfs::readContents(const QString &fileName, QString *contents, QString *errorText, qint64 maxBytes,
                            bool *tooLarge)
{
    QMutexLocker lock(&m_mutex);
    if (tooLarge)
        *tooLarge = false;
    const auto it = m_entries.constFind(fileName);
    if (it != m_entries.constEnd()) {
        if (it->isSharedWith(m_missingMarker)) {
            *errorText = QStringLiteral("No such file or directory");
            return false;
        }
        if (!it->isSharedWith(m_existingMarker)) {
            if (maxBytes >= 0 && it->size() > maxBytes) {
                if (tooLarge)
                    *tooLarge = true;
                *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
                return false;
            }
            *contents = *it;
            return true;
        }
    }

    QByteArray bytes;
    const ReadStatus status = readDiskFile(fileName, maxBytes, &bytes, errorText);
    if (tooLarge)
        *tooLarge = status == ReadTooLarge;
    if (status != ReadDone) {
        if (!ProPathUtils::pathExists(fileName)) {
            m_entries.insert(fileName, m_missingMarker);
            *errorText = QStringLiteral("No such file or directory");
        }
        return false;
    }
    m_entries.insert(fileName, m_existingMarker);
    if (bytes.startsWith("\xef\xbb\xbf")) {
        *errorText = QStringLiteral("Unexpected UTF-8 BOM");
        return false;
    }
    *contents = QString::fromLocal8Bit(bytes);
    return true;
}

// The built-in feature files.
static QMakeVfs::ReadStatus readResource(const QString &fileName, qint64 maxBytes, QByteArray *bytes,
                                        QString *errorText)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = file.errorString();
        return QMakeVfs::ReadFailed;
    }
    if (maxBytes >= 0 && file.size() > maxBytes) {
        *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
        return QMakeVfs::ReadTooLarge;
    }
    *bytes = file.readAll();
    return QMakeVfs::ReadDone;
}

QMakeVfs::ReadStatus QMakeVfs::readDiskFile(const QString &fileName, qint64 maxBytes, QByteArray *bytes,
                                            QString *errorText)
{
    // A device is not even opened when the path shows it.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        *errorText = QStringLiteral("Not a regular file");
        return ReadFailed;
    }
    if (fileName.startsWith(QLatin1Char(':')))
        return readResource(fileName, maxBytes, bytes, errorText);
    // Opened without blocking (a pipe that replaced the file meanwhile would
    // wait for a writer), then the opened file itself is looked at.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *errorText = qt_error_string(errno);
        return ReadFailed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *errorText = qt_error_string(errno);
        return ReadFailed;
    }
    if (S_ISDIR(st.st_mode)) {
        *errorText = QStringLiteral("file to open is a directory");
        return ReadFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        *errorText = QStringLiteral("Not a regular file");
        return ReadFailed;
    }
    bytes->clear();
    auto tooLarge = [&] {
        bytes->clear();
        *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
        return ReadTooLarge;
    };
    // Refused before reading when its size says so; it may still grow meanwhile.
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return tooLarge();
    const qint64 piece = 1 << 16;
    for (;;) {
        const qint64 room = maxBytes < 0 ? piece : qMin(piece, maxBytes - bytes->size() + 1);
        const int before = bytes->size();
        bytes->resize(before + int(room));
        ssize_t got;
        do {
            got = ::read(fd, bytes->data() + before, size_t(room));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            *errorText = qt_error_string(errno);
            bytes->clear();
            return ReadFailed;
        }
        bytes->resize(before + int(got));
        if (got == 0)
            return ReadDone;
        if (maxBytes >= 0 && bytes->size() > maxBytes)
            return tooLarge();
    }
}

bool QMakeVfs::writeContents(const QString &fileName, QIODevice::OpenMode mode, const QString &contents, QString *errorText)
{
    Q_UNUSED(errorText)
    QMutexLocker lock(&m_mutex);
    QString &entry = m_entries[fileName];
    if (mode & QIODevice::Append) {
        if (isMarker(entry))
            entry = contents;
        else
            entry += contents;
    } else {
        entry = contents;
    }
    return true;
}

void QMakeVfs::forgetExistence()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (isMarker(*it))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void QMakeVfs::dropWrittenContents(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(fileName);
    if (it != m_entries.end() && !isMarker(*it))
        m_entries.erase(it);
}

void QMakeVfs::dropContents()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}
