#include "qmakevfs.h"

#include "propathutils.h"

#include <QFile>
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

bool QMakeVfs::readContents(const QString &fileName, QString *contents, QString *errorText)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(fileName);
    if (it != m_entries.constEnd()) {
        if (it->isSharedWith(m_missingMarker)) {
            *errorText = QStringLiteral("No such file or directory");
            return false;
        }
        if (!it->isSharedWith(m_existingMarker)) {
            *contents = *it;
            return true;
        }
    }

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ProPathUtils::pathExists(fileName)) {
            *errorText = file.errorString();
        } else {
            m_entries.insert(fileName, m_missingMarker);
            *errorText = QStringLiteral("No such file or directory");
        }
        return false;
    }
    m_entries.insert(fileName, m_existingMarker);
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xef\xbb\xbf")) {
        *errorText = QStringLiteral("Unexpected UTF-8 BOM");
        return false;
    }
    *contents = QString::fromLocal8Bit(bytes);
    return true;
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
