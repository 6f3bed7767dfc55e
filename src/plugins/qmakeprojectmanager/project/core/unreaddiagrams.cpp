/*
 * Keeps the outcome of the last project reading and words it for the user. setUnread replaces the
 * whole list, lines gives a line for each entry, and takeUnsaid gives those whose reason is not
 * yet in m_said, then records them there. Both take their wording from line, so a first report and
 * a later refusal read alike.
 */
#include "project/core/unreaddiagrams.h"

#include "project/core/lumaflwprojectcore.h"

#include <QFileInfo>

QString UnreadDiagrams::reasonFor(const QString &path, const QString &error)
{
    const QFileInfo file(path);
    // exists() follows links, so a link whose target is gone also answers false. The isSymLink()
    // test lets it through to the next check, which can name that target.
    if (!file.exists() && !file.isSymLink())
        return tr("there is no such file");
    if (file.isSymLink() && !file.exists())
        return tr("it is a link to %1, where there is no file").arg(file.symLinkTarget());
    if (file.isDir())
        return tr("a folder is in its place");
    QString why = error.trimmed();
    // line sets the reason inside a sentence with its own full stop, so "Cannot open.." becomes
    // "Cannot open".
    while (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    return why.isEmpty() ? tr("it does not read") : why;
}

void UnreadDiagrams::setUnread(const QVector<QPair<QString, QString>> &unread)
{
    m_unread = unread;
    // One that read, or fails otherwise now, is news when it next fails.
    QHash<QString, QString> said;
    // Keeps a record just when file and reason both match; a file back with a new reason is
    // reported again.
    for (const auto &entry : unread)
        if (m_said.value(entry.first) == entry.second)
            said.insert(entry.first, entry.second);
    m_said = said;
}

QStringList UnreadDiagrams::files() const
{
    QStringList names;
    for (const auto &entry : m_unread)
        names.append(entry.first);
    return names;
}

QString UnreadDiagrams::line(const QString &projectFilePath, const QPair<QString, QString> &unread) const
{
    return tr("%1 is listed in the project but cannot be read: %2. Nothing is built, simulated or sent until it is "
              "put back or mended, or taken out of KVO_FILES in %3.")
        .arg(LumaflwProjectCore::diagramName(projectFilePath, unread.first), unread.second,
             QFileInfo(projectFilePath).fileName());
}

QStringList UnreadDiagrams::lines(const QString &projectFilePath) const
{
    QStringList all;
    for (const auto &entry : m_unread)
        all.append(line(projectFilePath, entry));
    return all;
}

QStringList UnreadDiagrams::takeUnsaid(const QString &projectFilePath)
{
    QStringList unsaid;
    for (const auto &entry : qAsConst(m_unread)) {
        if (m_said.value(entry.first) == entry.second)
            continue;
        m_said.insert(entry.first, entry.second);
        unsaid.append(line(projectFilePath, entry));
    }
    return unsaid;
}
