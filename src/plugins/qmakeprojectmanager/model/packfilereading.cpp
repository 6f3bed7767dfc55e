#include "model/packfilereading.h"

#include <QFile>

QByteArray PackFileReading::bytes(const QString &path)
{
    const auto read = m_bytes.constFind(path);
    if (read != m_bytes.cend())
        return read.value();
    // The state first: a write after it is a change the next look sees.
    m_stamps.insert(path, FileStamp::of(path));
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_bytes.insert(path, bytes);
    return bytes;
}
