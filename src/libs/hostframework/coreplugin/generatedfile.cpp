/*
 * Writes a generated file to disk: first its folder, then its bytes through a QSaveFile, with a
 * translated message for the caller on failure.
 */
#include "coreplugin/generatedfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Core {

bool GeneratedFile::write(QString *errorMessage) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (errorMessage)
            *errorMessage = QCoreApplication::translate("Core::GeneratedFile", "Cannot create folder %1.")
                                .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QSaveFile file(m_path);
    // The order matters: only commit() replaces the target, so a failed open or a short write
    // stops before it and the QSaveFile drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_contents) != m_contents.size() || !file.commit()) {
        if (errorMessage)
            *errorMessage = QCoreApplication::translate("Core::GeneratedFile", "Cannot write %1: %2")
                                .arg(QDir::toNativeSeparators(m_path), file.errorString());
        return false;
    }
    return true;
}

} // namespace Core
