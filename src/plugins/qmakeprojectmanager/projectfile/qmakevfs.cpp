#include "qmakevfs.h"

#include "propathutils.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextCodec>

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

QMakeVfs::ReadStatus QMakeVfs::readDiskFile(const QString &fileName, qint64 maxBytes, QByteArray *bytes,
                                            QString *errorText)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        *errorText = QStringLiteral("Not a regular file");
        return ReadFailed;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = file.errorString();
        return ReadFailed;
    }
    // The path may have been replaced between the look and the opening.
    if (file.isSequential()) {
        *errorText = QStringLiteral("Not a regular file");
        return ReadFailed;
    }
    const qint64 piece = 1 << 16;
    bytes->clear();
    for (;;) {
        const qint64 room = maxBytes < 0 ? piece : qMin(piece, maxBytes - bytes->size() + 1);
        const QByteArray read = file.read(room);
        if (read.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                *errorText = file.errorString();
                return ReadFailed;
            }
            return ReadDone;
        }
        bytes->append(read);
        if (maxBytes >= 0 && bytes->size() > maxBytes) {
            bytes->clear();
            *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
            return ReadTooLarge;
        }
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

void QMakeVfs::dropContents()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}
