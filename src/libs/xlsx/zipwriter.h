#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct zip;
struct zip_source;

namespace QXlsx {

class ZipPackage;

// Builds a new zip archive in memory: entries copied unchanged from another
// archive (compressed data as it is) and entries given as bytes.
class ZipWriter
{
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    bool addCopy(const ZipPackage &from, qint64 index, const QString &name);
    bool addData(const QString &name, const QByteArray &data);
    // Closes the archive and gives its bytes; false when anything failed.
    bool finish(QByteArray *out);

private:
    zip_source *m_buffer = nullptr;
    zip *m_archive = nullptr;
    QList<QByteArray> m_keep;
    bool m_ok = true;
};

} // namespace QXlsx
