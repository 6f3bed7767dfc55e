/*
 * Keeps one parse cache behind a single manager, both made on first use; discarding files does
 * nothing while there is no cache.
 */
#include "project/profilecachemanager.h"

#include "projectfile/profilecache.h"

namespace {
ProFileCacheManager *s_instance = nullptr;
}

ProFileCacheManager::ProFileCacheManager(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
}

ProFileCacheManager::~ProFileCacheManager()
{
    // A manager built later has taken over the pointer, so only the current one may reset it.
    if (s_instance == this)
        s_instance = nullptr;
    delete m_cache;
}

ProFileCacheManager *ProFileCacheManager::instance()
{
    if (!s_instance)
        new ProFileCacheManager;
    return s_instance;
}

ProFileCache *ProFileCacheManager::cache()
{
    if (!m_cache)
        m_cache = new ProFileCache;
    return m_cache;
}

void ProFileCacheManager::discardFile(const QString &fileName)
{
    if (m_cache)
        m_cache->discardFile(fileName);
}

void ProFileCacheManager::discardFiles(const QString &prefix)
{
    if (m_cache)
        m_cache->discardFiles(prefix);
}

void ProFileCacheManager::clear()
{
    // Pointers handed out by cache() dangle from here on, so no reader may still be using one.
    delete m_cache;
    m_cache = nullptr;
}
