/*
 * Opens a zip archive held in memory with libzip and reads its entries by name. open keeps the
 * bytes, the archive handle and the name list together, and close drops all three. read finds the
 * entry through indexOf and unpacks it in chunks, up to a size cap that all packages share.
 */
#include "xlsx/zippackage.h"

#include <QSet>

#include <zip.h>

namespace QXlsx {

namespace {
qint64 s_maxEntrySize = 256ll * 1024 * 1024;
}

ZipPackage::ZipPackage() = default;

ZipPackage::~ZipPackage()
{
    close();
}

qint64 ZipPackage::maxEntrySize()
{
    return s_maxEntrySize;
}

void ZipPackage::setMaxEntrySize(qint64 bytes)
{
    s_maxEntrySize = bytes;
}

void ZipPackage::close()
{
    // The archive reads from m_data, so it has to go before the bytes are cleared.
    if (m_archive)
        zip_discard(m_archive);
    m_archive = nullptr;
    m_names.clear();
    m_data.clear();
}

bool ZipPackage::open(const QByteArray &data)
{
    close();
    if (data.isEmpty())
        return false;
    m_data = data;
    zip_error_t error;
    zip_error_init(&error);
    // The source only points at the bytes (its free flag is 0); m_data keeps them alive as long as
    // the archive.
    zip_source_t *source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        m_data.clear();
        return false;
    }
    m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!m_archive) {
        // libzip takes the source over only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        m_data.clear();
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString entry = name ? QString::fromUtf8(name) : QString();
        // A part listed twice: a save would copy the later, unpatched one over the
        // edited part. Such a package is refused.
        if (seen.contains(entry)) {
            close();
            return false;
        }
        seen.insert(entry);
        m_names.append(entry);
    }
    return true;
}

qint64 ZipPackage::indexOf(const QString &name) const
{
    if (!m_archive || name.isEmpty())
        return -1;
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = zip_name_locate(m_archive, utf8.constData(), ZIP_FL_ENC_GUESS);
    // Ignoring case is the fallback, so an exact match wins over a name that differs only in case.
    if (index < 0)
        index = zip_name_locate(m_archive, utf8.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return index;
}

bool ZipPackage::read(const QString &name, QByteArray *out) const
{
    out->clear();
    const qint64 index = indexOf(name);
    if (index < 0)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &st) != 0)
        return false;
    // A declared size over the cap is refused before memory is reserved for it.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(s_maxEntrySize))
        return false;
    zip_file_t *file = zip_fopen_index(m_archive, zip_uint64_t(index), 0);
    if (!file)
        return false;
    // The declared size is only a hint: read in chunks and stop at the cap.
    QByteArray result;
    if (st.valid & ZIP_STAT_SIZE)
        result.reserve(int(st.size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Tested before the append, so result never grows past the cap even when the declared size
        // was smaller.
        if (result.size() + n > s_maxEntrySize) {
            ok = false;
            break;
        }
        result.append(buffer, int(n));
    }
    zip_fclose(file);
    if (!ok)
        return false;
    *out = result;
    return true;
}

} // namespace QXlsx
