/*
 * Keeps a stamp and a content digest for each file under a cleaned absolute path, so relative and
 * absolute spellings share one record. The note functions write records; holds compares a fresh
 * stamp with the record and reads the file only when the stamps differ but size and permissions
 * agree.
 */
#include "filerecords.h"

#include <QDir>
#include <QFileInfo>

QString FileRecords::key(const QString &path)
{
    // Links are not resolved: a link and its target have separate records.
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void FileRecords::noteRead(const QString &path, const FileStamp &before, const QByteArray &digest)
{
    if (!path.isEmpty())
        m_records.insert(key(path), {before, digest});
}

void FileRecords::noteState(const QString &path, const FileStamp &state)
{
    noteRead(path, state, FileStamp::digestOfFile(path, state));
}

void FileRecords::noteRenamed(const QString &from, const QString &to)
{
    const auto record = m_records.constFind(key(from));
    if (record == m_records.cend()) {
        // With no record for the source, an old record of the target would describe bytes that the
        // rename replaced.
        forget(to);
        return;
    }
    m_records.insert(key(to), *record);
    m_records.remove(key(from));
}

bool FileRecords::holds(const QString &path, const FileStamp &now)
{
    const auto record = m_records.find(key(path));
    if (record == m_records.end())
        return false;
    if (record->stamp == now)
        return true;
    // The stamp moved but the size and permissions did not: the bytes tell.
    if (!now.exists || !record->stamp.exists || record->digest.isEmpty() || now.size != record->stamp.size
        || now.permissions != record->stamp.permissions || FileStamp::digestOfFile(path, now) != record->digest)
        return false;
    // Taking the new stamp spares the next call from reading the file again.
    record->stamp = now;
    return true;
}
