#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace QXlsx {

// A zip archive read from memory. Entries are read by name into memory (never
// extracted to disk), each capped at maxEntrySize() bytes once decompressed.
class ZipPackage
{
public:
    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool open(const QByteArray &data);
    bool isOpen() const { return m_archive != nullptr; }

    // Entry names in archive order.
    QStringList entryNames() const { return m_names; }
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    qint64 indexOf(const QString &name) const;
    bool read(const QString &name, QByteArray *out) const;

    zip *archive() const { return m_archive; }

    static qint64 maxEntrySize();
    static void setMaxEntrySize(qint64 bytes);

private:
    void close();

    QByteArray m_data;
    zip *m_archive = nullptr;
    QStringList m_names;
};

} // namespace QXlsx
