/*
 * Answers path questions and quotes command arguments; only fileKind, and pathExists through it,
 * asks the file system. resolvePath uses isRelativePath to decide whether the base directory goes
 * in front. Both quoting functions fill a bit set of ASCII characters with fillSet, test the
 * argument with hasSpecialChars and return it unchanged when no character is in the set.
 */
#include "propathutils.h"

#include "platform/fileattributes.h"

#include <QDir>

namespace ProPathUtils {

int fileKind(const QString &path)
{
    switch (FileAttributes::query(path)) {
    case FileAttributes::Missing:
        return 0;
    case FileAttributes::Directory:
        return 2;
    default:
        return 1;
    }
}

bool pathExists(const QString &path)
{
    return fileKind(path) != 0;
}

bool isRelativePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return false;
    // Keeps at(2) below in range. A drive is absolute only with a slash after it: "C:/x" is, "C:"
    // and "C:x" are not.
    if (path.size() <= 2)
        return true;
    if (path.at(1) == QLatin1Char(':') && path.at(0).isLetter()
        && (path.at(2) == QLatin1Char('/') || path.at(2) == QLatin1Char('\\')))
        return false;
    return true;
}

QString namePart(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the whole path is the name and directoryPart is
    // empty.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString directoryPart(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString resolvePath(const QString &baseDirectory, const QString &fileName)
{
    // An empty name must not resolve to the base directory itself.
    if (fileName.isEmpty())
        return QString();
    if (!isRelativePath(fileName))
        return QDir::cleanPath(fileName);
    return QDir::cleanPath(baseDirectory + QLatin1Char('/') + fileName);
}

bool hasSpecialChars(const QString &text, const uchar (&set)[16])
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // One bit per character: '&' is 38, so byte 4, bit 6. The range check keeps the index
        // inside the 16 bytes.
        if (u < 128 && (set[u >> 3] & (1 << (u & 7))))
            return true;
    }
    return false;
}

static void fillSet(uchar (&set)[16], const char *chars)
{
    // Callers pass the array uninitialised.
    for (int i = 0; i < 16; ++i)
        set[i] = 0;
    for (int c = 0; c <= 32; ++c)
        set[c >> 3] |= uchar(1 << (c & 7));
    for (const char *p = chars; *p; ++p)
        set[uchar(*p) >> 3] |= uchar(1 << (uchar(*p) & 7));
}

QString quoteForUnixShell(const QString &argument)
{
    if (argument.isEmpty())
        return QStringLiteral("\"\"");
    uchar set[16];
    fillSet(set, "!\"#$&'()*;<>?[\\]`{|}~");
    if (!hasSpecialChars(argument, set))
        return argument;
    QString out = argument;
    // Single quotes allow no escapes inside, so each one closes the string, adds an escaped quote
    // and reopens it.
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString quoteForWindowsShell(const QString &argument)
{
    if (argument.isEmpty())
        return QStringLiteral("\"\"");
    uchar set[16];
    fillSet(set, "\"&(),;<=>^|");
    if (!hasSpecialChars(argument, set))
        return argument;
    // A double quote and the backslashes right before it become: a quote, the
    // backslashes twice, a backslash, a circumflex and two quotes.
    QString out;
    out.reserve(argument.size() * 2 + 2);
    int pos = 0;
    while (pos < argument.size()) {
        int end = pos;
        while (end < argument.size() && argument.at(end) == QLatin1Char('\\'))
            ++end;
        if (end < argument.size() && argument.at(end) == QLatin1Char('"')) {
            const QString run = argument.mid(pos, end - pos);
            out += QLatin1Char('"') + run + run + QLatin1String("\\^\"\"");
            pos = end + 1;
        } else if (end > pos) {
            // Backslashes not followed by a quote are literal and stay single.
            out += argument.mid(pos, end - pos);
            pos = end;
        } else {
            out += argument.at(pos);
            ++pos;
        }
    }
    int i = out.size();
    while (i > 0 && out.at(i - 1) == QLatin1Char('\\'))
        --i;
    out.insert(i, QLatin1Char('"'));
    out.prepend(QLatin1Char('"'));
    return out;
}

} // namespace ProPathUtils
