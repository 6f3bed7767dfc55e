#pragma once

#include <QString>

// File-system questions, path arithmetic and argument quoting of the project-file
// evaluator. Paths use "/" inside the evaluator.
namespace ProPathUtils {

int fileKind(const QString &path);   // 0 missing, 1 file, 2 directory
bool pathExists(const QString &path);
bool isRelativePath(const QString &path);
QString namePart(const QString &path);
QString directoryPart(const QString &path);
QString resolvePath(const QString &baseDirectory, const QString &fileName);
bool hasSpecialChars(const QString &text, const uchar (&set)[16]);
QString quoteForUnixShell(const QString &argument);
QString quoteForWindowsShell(const QString &argument);

} // namespace ProPathUtils
