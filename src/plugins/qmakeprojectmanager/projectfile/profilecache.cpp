/*
 * Gives up parsed blocks: one by file name, a group by prefix, or the whole cache on destruction.
 * Removals happen under the mutex and return the reference the entry holds, so a block still in
 * use elsewhere stays alive.
 */
#include "profilecache.h"

#include "profile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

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
            // erase() returns the next entry, so the iterator is advanced in the other branch
            // only.
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

