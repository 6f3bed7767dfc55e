/*
 * Builds a zip archive in a memory buffer with libzip. addCopy and addData queue entries; their
 * bytes are read only when finish closes the archive, so sources must live until then. A failure
 * clears m_ok, and the calls after it return false.
 */
#include "xlsx/zipwriter.h"

#include "xlsx/zippackage.h"

#include <zip.h>

namespace QXlsx {

namespace {
// Fast deflate: the sheets written here are large and regular.
constexpr zip_uint32_t compressionLevel = 3;
}

ZipWriter::ZipWriter()
{
    zip_error_t error;
    zip_error_init(&error);
    m_buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_buffer) {
        m_archive = zip_open_from_source(m_buffer, ZIP_TRUNCATE, &error);
        if (m_archive) {
            // The archive owns the source it was opened on. This extra reference keeps the buffer
            // alive after zip_close, so finish can read it.
            zip_source_keep(m_buffer);
        } else {
            zip_source_free(m_buffer);
            m_buffer = nullptr;
        }
    }
    zip_error_fini(&error);
    m_ok = m_archive != nullptr;
}

ZipWriter::~ZipWriter()
{
    if (m_archive)
        zip_discard(m_archive);
    if (m_buffer)
        zip_source_free(m_buffer);
}

bool ZipWriter::addCopy(const ZipPackage &from, qint64 index, const QString &name)
{
    if (!m_ok || !from.archive() || index < 0)
        return m_ok = false;
    // Start 0 and length -1 take the whole entry, still compressed. The package it comes from has
    // to stay open until finish.
    zip_source_t *source = zip_source_zip(m_archive, from.archive(), zip_uint64_t(index), ZIP_FL_COMPRESSED, 0, -1);
    if (!source)
        return m_ok = false;
    const QByteArray utf8 = name.toUtf8();
    if (zip_file_add(m_archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // zip_file_add owns the source only on success.
        zip_source_free(source);
        return m_ok = false;
    }
    return true;
}

bool ZipWriter::addData(const QString &name, const QByteArray &data)
{
    if (!m_ok)
        return false;
    // The buffer source points at these bytes without copying them; m_keep holds them until
    // zip_close has read them.
    m_keep.append(data);
    const QByteArray &kept = m_keep.last();
    zip_source_t *source = zip_source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source)
        return m_ok = false;
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_file_add(m_archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return m_ok = false;
    }
    zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, compressionLevel);
    return true;
}

bool ZipWriter::finish(QByteArray *out)
{
    out->clear();
    if (!m_ok)
        return false;
    const int closed = zip_close(m_archive);
    if (closed != 0)
        return m_ok = false; // the archive stays for zip_discard in the destructor
    // zip_close has freed the archive, so the destructor must not discard it again.
    m_archive = nullptr;
    if (zip_source_open(m_buffer) != 0)
        return m_ok = false;
    bool ok = zip_source_seek(m_buffer, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(m_buffer) : -1;
    // The size has to fit the int that QByteArray takes.
    ok = ok && size >= 0 && size < INT_MAX && zip_source_seek(m_buffer, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(int(size));
        ok = zip_source_read(m_buffer, out->data(), zip_uint64_t(size)) == size;
    }
    zip_source_close(m_buffer);
    if (!ok)
        out->clear();
    return m_ok = ok;
}

} // namespace QXlsx
