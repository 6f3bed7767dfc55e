#include "qmakevfs.h"

#include "prodeadline.h"
#include "propathutils.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextCodec>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QMakeVfs::QMakeVfs()
    : m_missingMarker(QString::fromLatin1("missing"))
    , m_existingMarker(QString::fromLatin1("existing"))
{
}

bool QMakeVfs::isMarker(const QString &entry) const
{
    return entry.isSharedWith(m_missingMarker) || entry.isSharedWith(m_existingMarker);
}

bool QMakeVfs::fileExists(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(fileName);
    if (it != m_entries.constEnd())
        return !it->isSharedWith(m_missingMarker);
    const int kind = ProPathUtils::fileKind(fileName);
    const bool exists = kind == 1 || kind == 2;
    m_entries.insert(fileName, exists ? m_existingMarker : m_missingMarker);
    return exists;
}

bool QMakeVfs::readContents(const QString &fileName, QString *contents, QString *errorText, qint64 maxBytes,
                            ReadStatus *status, const StopQuestion &mustStop)
{
    ReadStatus ignored;
    if (!status)
        status = &ignored;
    // The text a session wrote to the file, when there is one (called locked).
    const auto takeWritten = [&] {
        const auto it = m_entries.find(fileName);
        if (it == m_entries.end() || isMarker(*it))
            return false;
        joinAppended(fileName, &*it);
        if (maxBytes >= 0 && it->size() > maxBytes) {
            *status = ReadTooLarge;
            *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
        } else {
            *status = ReadDone;
            *contents = *it;
        }
        return true;
    };
    {
        QMutexLocker lock(&m_mutex);
        if (m_entries.value(fileName).isSharedWith(m_missingMarker)) {
            *status = ReadFailed;
            *errorText = QStringLiteral("No such file or directory");
            return false;
        }
        if (takeWritten())
            return *status == ReadDone;
    }

    // Read without the lock: a long read holds up no other reader.
    QByteArray bytes;
    *status = readDiskFile(fileName, maxBytes, &bytes, errorText, mustStop);
    if (*status == ReadStopped)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // Written meanwhile: that text is the file's now.
        if (takeWritten())
            return *status == ReadDone;
        if (*status != ReadDone) {
            if (!ProPathUtils::pathExists(fileName)) {
                m_entries.insert(fileName, m_missingMarker);
                *errorText = QStringLiteral("No such file or directory");
            }
            return false;
        }
        m_entries.insert(fileName, m_existingMarker);
    }
    if (bytes.startsWith("\xef\xbb\xbf")) {
        *status = ReadFailed;
        *errorText = QStringLiteral("Unexpected UTF-8 BOM");
        return false;
    }
    if (!decode(bytes, AsLocal8Bit, contents, mustStop)) {
        *status = ReadStopped;
        return false;
    }
    return true;
}

// The built-in feature files.
static QMakeVfs::ReadStatus readResource(const QString &fileName, qint64 maxBytes, QByteArray *bytes,
                                        QString *errorText)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = file.errorString();
        return QMakeVfs::ReadFailed;
    }
    if (maxBytes >= 0 && file.size() > maxBytes) {
        *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
        return QMakeVfs::ReadTooLarge;
    }
    *bytes = file.readAll();
    return QMakeVfs::ReadDone;
}

QMakeVfs::ReadStatus QMakeVfs::readDiskFile(const QString &fileName, qint64 maxBytes, QByteArray *bytes,
                                            QString *errorText, const StopQuestion &mustStop)
{
    // A device is not even opened when the path shows it.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        *errorText = QStringLiteral("Not a regular file");
        return ReadFailed;
    }
    if (fileName.startsWith(QLatin1Char(':')))
        return readResource(fileName, maxBytes, bytes, errorText);
    // Opened without blocking (a pipe that replaced the file meanwhile would
    // wait for a writer), then the opened file itself is looked at.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *errorText = qt_error_string(errno);
        return ReadFailed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *errorText = qt_error_string(errno);
        return ReadFailed;
    }
    if (S_ISDIR(st.st_mode)) {
        *errorText = QStringLiteral("file to open is a directory");
        return ReadFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        *errorText = QStringLiteral("Not a regular file");
        return ReadFailed;
    }
    bytes->clear();
    auto tooLarge = [&] {
        bytes->clear();
        *errorText = QStringLiteral("More than %1 bytes").arg(maxBytes);
        return ReadTooLarge;
    };
    // Refused before reading when its size says so; it may still grow meanwhile.
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return tooLarge();
    // Room for what the size says, so the pieces are not copied as it grows.
    if (st.st_size > 0 && st.st_size < qint64(1) << 30)
        bytes->reserve(int(st.st_size) + 1);
    for (;;) {
        const int before = bytes->size();
        qint64 room = ReadPiece;
        // Within the room made, while there is some: growing would copy it all.
        if (bytes->capacity() > before)
            room = qMin<qint64>(room, bytes->capacity() - before);
        if (maxBytes >= 0)
            room = qMin(room, maxBytes - before + 1);
        bytes->resize(before + int(room));
        ssize_t got;
        do {
            got = ::read(fd, bytes->data() + before, size_t(room));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            *errorText = qt_error_string(errno);
            bytes->clear();
            return ReadFailed;
        }
        bytes->resize(before + int(got));
        if (got == 0)
            return ReadDone;
        if (maxBytes >= 0 && bytes->size() > maxBytes)
            return tooLarge();
        // A full piece: more may follow.
        if (got == room && mustStop && mustStop(ProDeadline::questionsFor(got))) {
            *bytes = QByteArray();
            return ReadStopped;
        }
    }
}

bool QMakeVfs::decode(const QByteArray &bytes, Decoding decoding, QString *text, const StopQuestion &mustStop)
{
    text->clear();
    // Asked after a piece when more follows.
    const auto stopped = [&](int at, int length, int piece) {
        if (at >= length || !mustStop || !mustStop(ProDeadline::questionsFor(piece)))
            return false;
        *text = QString();
        return true;
    };
    if (decoding == AsTextStream) {
        // A text stream decodes what it reads in pieces of this size, carrying an
        // unfinished sequence over: so does this, to give the same text.
        const int streamPiece = 16384;
        QTextCodec *codec = QTextCodec::codecForUtfText(bytes.left(streamPiece), QTextCodec::codecForLocale());
        const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
        text->reserve(bytes.size());
        for (int at = 0; at < bytes.size();) {
            const int piece = qMin(streamPiece, bytes.size() - at);
            text->append(decoder->toUnicode(bytes.constData() + at, piece));
            at += piece;
            if (at % ReadPiece == 0 && stopped(at, bytes.size(), ReadPiece))
                return false;
        }
        return true;
    }
    // As QString::fromLocal8Bit(QByteArray): up to the first null byte (found
    // with memchr: a byte loop takes long over a file of the largest size read).
    const char *nul = static_cast<const char *>(std::memchr(bytes.constData(), 0, size_t(bytes.size())));
    const int length = nul ? int(nul - bytes.constData()) : bytes.size();
    QTextCodec *codec = QTextCodec::codecForLocale();
    const int mib = codec->mibEnum();
    const bool singleByte = mib == 4 || mib == 3;
    const bool utf8 = mib == 106;
    // Where a piece decoded alone gives what the whole gives there: a single-byte
    // codec anywhere; UTF-8 before a plain ASCII byte, before the first byte of a
    // sequence, or where the last four bytes started no sequence. Other codecs take
    // the whole at once.
    const auto pieceMayEndBefore = [&](int i) {
        const auto lead = [&](int k) { return uchar(bytes.at(k)) >= 0xC2 && uchar(bytes.at(k)) <= 0xF4; };
        if (singleByte || uchar(bytes.at(i)) < 0x80)
            return true;
        if (lead(i))
            return true;
        for (int k = qMax(0, i - 4); k < i; ++k)
            if (lead(k))
                return false;
        return i >= 4;
    };
    if (!(utf8 || singleByte) || length <= ReadPiece) {
        *text = codec->toUnicode(bytes.constData(), length);
        return true;
    }
    text->reserve(length);
    for (int at = 0; at < length;) {
        int end = qMin(length, at + ReadPiece);
        const int searchEnd = qMin(length, end + 64);
        while (end < searchEnd && !pieceMayEndBefore(end))
            ++end;
        if (end == searchEnd)
            end = length;
        // A byte order mark is dropped at the start of a text only: one that
        // starts a later piece is kept.
        if (utf8 && at > 0 && at + 2 < length && bytes.at(at) == '\xef' && bytes.at(at + 1) == '\xbb'
            && bytes.at(at + 2) == '\xbf')
            text->append(QChar(QChar::ByteOrderMark));
        text->append(codec->toUnicode(bytes.constData() + at, end - at));
        if (stopped(end, length, end - at))
            return false;
        at = end;
    }
    return true;
}

bool QMakeVfs::writeContents(const QString &fileName, QIODevice::OpenMode mode, const QString &contents, QString *errorText)
{
    Q_UNUSED(errorText)
    QMutexLocker lock(&m_mutex);
    QString &entry = m_entries[fileName];
    if ((mode & QIODevice::Append) && !isMarker(entry) && !entry.isEmpty()) {
        // Kept apart until the file is read: appends in a loop copy each text once,
        // not the growing whole each time it grows.
        m_appended[fileName].append(contents);
    } else {
        entry = contents;
        m_appended.remove(fileName);
    }
    return true;
}

void QMakeVfs::joinAppended(const QString &fileName, QString *entry)
{
    const auto it = m_appended.find(fileName);
    if (it == m_appended.end())
        return;
    int size = entry->size();
    for (const QString &piece : qAsConst(*it))
        size += piece.size();
    entry->reserve(size);
    for (const QString &piece : qAsConst(*it))
        entry->append(piece);
    m_appended.erase(it);
}

void QMakeVfs::forgetExistence()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (isMarker(*it))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void QMakeVfs::dropWrittenContents(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(fileName);
    if (it != m_entries.end() && !isMarker(*it))
        m_entries.erase(it);
    m_appended.remove(fileName);
}

void QMakeVfs::dropContents()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_appended.clear();
}
