/*
 * Reads and writes whole files with translated error texts, and finds the folder a list of paths
 * has in common. Writing goes through a QSaveFile: the constructor opens it, write calls add data,
 * and finalize commits or discards the result. The first error sticks, so a caller may write
 * several times and check only at finalize.
 */
#include "utils/fileutils.h"

#include "userprompt/userprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>

namespace Utils {

namespace {
void showFileError(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    UserPrompt::exec(box);
}
} // namespace

bool FileReader::fetch(const QString &fileName, QIODevice::OpenMode mode, QString *errorString)
{
    // Cleared up front so that a reused reader shows no data or error from an earlier file.
    m_data.clear();
    m_errorString.clear();
    QFile file(fileName);
    // ReadOnly is added here, so callers pass just extra flags such as QIODevice::Text.
    if (!file.open(QIODevice::ReadOnly | mode)) {
        m_errorString = QCoreApplication::translate("Utils::FileUtils", "Cannot open %1 for reading: %2")
                            .arg(QDir::toNativeSeparators(fileName), file.errorString());
        if (errorString)
            *errorString = m_errorString;
        return false;
    }
    m_data = file.readAll();
    // readAll has no error return of its own, so the file's error state is checked; m_data may
    // then hold a partial read.
    if (file.error() != QFile::NoError) {
        m_errorString = QCoreApplication::translate("Utils::FileUtils", "Cannot read %1: %2")
                            .arg(QDir::toNativeSeparators(fileName), file.errorString());
        if (errorString)
            *errorString = m_errorString;
        return false;
    }
    return true;
}

bool FileReader::fetch(const QString &fileName, QIODevice::OpenMode mode, QWidget *parent)
{
    // Two arguments select the QString overload, which leaves its text in m_errorString for the
    // box.
    if (fetch(fileName, mode))
        return true;
    if (parent)
        showFileError(parent, QCoreApplication::translate("Utils::FileUtils", "File Error"), m_errorString);
    return false;
}

FileSaver::FileSaver(const QString &fileName, QIODevice::OpenMode mode)
    : m_file(new QSaveFile(fileName)), m_fileName(fileName)
{
    // The constructor cannot return a failure, so it sets the flag that write and finalize test
    // first.
    if (!m_file->open(QIODevice::WriteOnly | mode)) {
        m_hasError = true;
        m_errorString = QCoreApplication::translate("Utils::FileUtils", "Cannot open %1 for writing: %2")
                            .arg(QDir::toNativeSeparators(fileName), m_file->errorString());
    }
}

FileSaver::~FileSaver()
{
    // Still open means finalize has not committed, so the pending data is dropped and the target
    // keeps its old content.
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

bool FileSaver::write(const char *data, int length)
{
    if (m_hasError)
        return false;
    // A short write counts as a failure too, not just a result of -1.
    if (m_file->write(data, length) != length) {
        m_hasError = true;
        m_errorString = QCoreApplication::translate("Utils::FileUtils", "Cannot write file %1: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), m_file->errorString());
    }
    return !m_hasError;
}

bool FileSaver::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool FileSaver::setResult(bool ok)
{
    // An earlier, more exact error text is kept, and passing true never clears an error.
    if (!ok && !m_hasError) {
        m_hasError = true;
        m_errorString = QCoreApplication::translate("Utils::FileUtils", "Cannot write file %1. Disk full?")
                            .arg(QDir::toNativeSeparators(m_fileName));
    }
    return ok;
}

bool FileSaver::finalize()
{
    if (m_hasError) {
        // The file is not open if the constructor failed, and then there is nothing to cancel.
        if (m_file->isOpen())
            m_file->cancelWriting();
        return false;
    }
    // The commit replaces the target and closes the file, so finalize can succeed only once per
    // saver.
    if (!m_file->commit()) {
        m_hasError = true;
        m_errorString = QCoreApplication::translate("Utils::FileUtils", "Cannot write file %1: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), m_file->errorString());
        return false;
    }
    return true;
}

bool FileSaver::finalize(QString *errorString)
{
    if (finalize())
        return true;
    if (errorString)
        *errorString = m_errorString;
    return false;
}

bool FileSaver::finalize(QWidget *parent)
{
    if (finalize())
        return true;
    showFileError(parent, QCoreApplication::translate("Utils::FileUtils", "File Error"), m_errorString);
    return false;
}

// With "/a/bc/x" and "/a/bd/y" the shared text is "/a/b"; its last separator is at 2, which gives
// "/a".
QString commonPath(const QStringList &paths)
{
    if (paths.isEmpty())
        return QString();
    // The longest shared text, then cut back to the last folder separator in it.
    QString common = QDir::fromNativeSeparators(paths.first());
    for (int i = 1; i < paths.size(); ++i) {
        const QString path = QDir::fromNativeSeparators(paths.at(i));
        int shared = 0;
        while (shared < common.size() && shared < path.size() && common.at(shared) == path.at(shared))
            ++shared;
        common.truncate(shared);
    }
    // A single path counts as a folder itself: "/a/b" becomes "/a/b/", and the cut below gives
    // "/a/b" back.
    if (paths.size() == 1 && !common.endsWith(QLatin1Char('/')))
        common += QLatin1Char('/');
    const int separator = common.lastIndexOf(QLatin1Char('/'));
    // No separator in the shared text means no common folder, as with "x/a" and "y/a".
    if (separator < 0)
        return QString();
    // A separator at 0 is the root, which would otherwise be cut to an empty string.
    return separator == 0 ? QStringLiteral("/") : common.left(separator);
}

} // namespace Utils
