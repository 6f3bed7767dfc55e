#include "profile.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

// Blocks are shared between the GUI thread and the evaluation threads through the
// parsed-file cache, so every reference count change goes through this one lock.
static QMutex &refCountMutex()
{
    static QMutex mutex;
    return mutex;
}

ProFile::ProFile(const QString &fileName)
    : m_fileName(fileName)
{
    if (!fileName.startsWith(QLatin1Char('('))) {
        const int slash = fileName.lastIndexOf(QLatin1Char('/'));
        const QString dir = slash < 0 ? fileName : fileName.left(slash);
        m_directoryName = QDir(dir).canonicalPath();
    }
}

void ProFile::ref()
{
    QMutexLocker lock(&refCountMutex());
    ++m_refCount;
}

void ProFile::deref()
{
    bool last;
    {
        QMutexLocker lock(&refCountMutex());
        last = --m_refCount == 0;
    }
    if (last)
        delete this;
}

int ProFile::refCount() const
{
    QMutexLocker lock(&refCountMutex());
    return m_refCount;
}
