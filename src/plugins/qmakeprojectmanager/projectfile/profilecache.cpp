#include "profilecache.h"

#include "profile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

ProFileCache::ProFileCache() = default;

ProFileCache::~ProFileCache()
{
    QMutexLocker lock(&m_mutex);
    for (const Entry &entry : qAsConst(m_entries))
        if (entry.pro)
            entry.pro->deref();
    m_entries.clear();
}

void ProFileCache::discardFile(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(fileName);
    if (it == m_entries.end())
        return;
    if (ProFile *pro = it->pro)
        pro->deref();
    m_entries.erase(it);
}

void ProFileCache::discardFiles(const QString &prefix)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key().startsWith(prefix)) {
            if (ProFile *pro = it->pro)
                pro->deref();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

ProFileCache::Stamp ProFileCache::stampOf(const QString &fileName)
{
    Stamp stamp;
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char(':')))
        return stamp;
#ifdef Q_OS_LINUX
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.statusChanged = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch();
    stamp.statusChanged = info.metadataChangeTime().toMSecsSinceEpoch();
#endif
    return stamp;
}
