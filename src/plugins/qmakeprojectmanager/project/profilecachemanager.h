#pragma once

#include <QObject>

class ProFileCache;

// Owns the one parse cache that every project-file reader shares.
class ProFileCacheManager : public QObject
{
    Q_OBJECT
public:
    explicit ProFileCacheManager(QObject *parent = nullptr);
    ~ProFileCacheManager() override;

    static ProFileCacheManager *instance();
    // The cache, made when missing.
    ProFileCache *cache();
    void discardFile(const QString &fileName);
    void discardFiles(const QString &prefix);

public slots:
    // Drops the cache; the next reader makes a new one.
    void clear();

private:
    ProFileCache *m_cache = nullptr;
};
