#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;
class QWidget;

namespace Utils {

// Reads a whole file; on failure keeps a readable error text.
class FileReader
{
public:
    bool fetch(const QString &fileName, QIODevice::OpenMode mode = QIODevice::NotOpen, QString *errorString = nullptr);
    // As above, showing the error in a box with the given parent.
    bool fetch(const QString &fileName, QIODevice::OpenMode mode, QWidget *parent);
    const QByteArray &data() const { return m_data; }
    const QString &errorString() const { return m_errorString; }

private:
    QByteArray m_data;
    QString m_errorString;
};

// Writes a file atomically: the old file stays untouched until finalize succeeds.
class FileSaver
{
public:
    explicit FileSaver(const QString &fileName, QIODevice::OpenMode mode = QIODevice::NotOpen);
    ~FileSaver();

    QString fileName() const { return m_fileName; }
    bool hasError() const { return m_hasError; }
    QString errorString() const { return m_errorString; }

    bool write(const char *data, int length);
    bool write(const QByteArray &bytes);
    // Records an error found by the caller (for example a failed encoding).
    bool setResult(bool ok);

    bool finalize();
    bool finalize(QString *errorString);
    bool finalize(QWidget *parent);

private:
    std::unique_ptr<QSaveFile> m_file;
    QString m_fileName;
    QString m_errorString;
    bool m_hasError = false;
};

// The longest leading folder path that all the given paths share, without a trailing '/'.
QString commonPath(const QStringList &paths);

} // namespace Utils
