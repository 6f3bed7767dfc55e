/*
 * Collects new files in a temporary folder and brings them into a target folder by renames that
 * can be undone. open() must succeed before path() is filled and commit() is called. The temporary
 * folder has two parts: "entries" for what is staged and "replaced" for target files that have to
 * make way. commit() lets plan() work out the renames without touching the disk, then carries them
 * out. The destructor deletes the temporary folder in either case, and the parent folders open()
 * made when nothing was committed.
 */
#include "project/archive/stagedfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

// Made absolute at once, so a later change of the working directory does not move the target.
StagedFolder::StagedFolder(const QString &target)
    : m_target(QDir::cleanPath(QDir(target).absolutePath()))
{
}

StagedFolder::~StagedFolder()
{
    // The staging folder may lie in one of the created parents, and rmdir removes only empty
    // folders, so it goes first. The parents then follow from the innermost outwards.
    m_staging.reset();
    if (m_committed)
        return;
    for (auto it = m_createdParents.crbegin(); it != m_createdParents.crend(); ++it)
        QDir().rmdir(*it);
}

bool StagedFolder::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool StagedFolder::open()
{
    const QFileInfo target(m_target);
    const QString parent = target.absolutePath();
    QStringList missing;
    // Climbs to the nearest folder that exists. For the target /a/b/c/d with only /a present,
    // missing becomes /a/b, /a/b/c, which is the order they must be created in.
    for (QString folder = parent; !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString up = QFileInfo(folder).absolutePath();
        // A root folder is its own parent; without this the climb would not end when the root does
        // not exist.
        if (up == folder)
            break;
        folder = up;
    }
    for (const QString &folder : qAsConst(missing)) {
        if (!QDir().mkdir(folder))
            return fail(tr("Cannot create the folder %1.").arg(folder));
        // Noted one by one, so that the destructor also removes the first ones when a later one
        // cannot be created.
        m_createdParents.append(folder);
    }
    // In a folder that exists, which may be one the user may write to and its parent
    // not (a home folder); else beside it. Either way on the target's file system.
    const QString staging = target.isDir() ? m_target + QStringLiteral("/.unpack-XXXXXX")
                                           : parent + QStringLiteral("/.") + target.fileName()
                                                 + QStringLiteral(".unpack-XXXXXX");
    m_staging = std::make_unique<QTemporaryDir>(staging);
    if (!m_staging->isValid() || !QDir(m_staging->path()).mkdir(QStringLiteral("entries"))
        || !QDir(m_staging->path()).mkdir(QStringLiteral("replaced")))
        return fail(tr("Cannot create a temporary folder beside %1: %2").arg(m_target, m_staging->errorString()));
    return true;
}

QString StagedFolder::path() const
{
    return m_staging ? m_staging->path() + QStringLiteral("/entries") : QString();
}

// Used for messages, so that a refused folder is reported by a file the archive really holds.
QString StagedFolder::firstFileBelow(const QString &relative) const
{
    QDirIterator files(path() + QLatin1Char('/') + relative, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? files.next().mid(path().size() + 1) : relative;
}

// A staged folder the target lacks is moved whole by one rename; one it already has is entered and
// merged. With a/x.txt and b/y.txt staged and only a in the target, the moves are a/x.txt and b.
bool StagedFolder::plan(const QString &relative, QList<Move> *moves)
{
    const QDir folder(relative.isEmpty() ? path() : path() + QLatin1Char('/') + relative);
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString entry = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        const QString from = path() + QLatin1Char('/') + entry;
        const QString to = m_target + QLatin1Char('/') + entry;
        // exists() follows links and is false for a broken one, so the link test has to come
        // before it.
        const QFileInfo there(to);
        // No link in the target may lead an entry elsewhere.
        if (there.isSymLink())
            return fail(tr("Cannot write %1: %2 is a link.").arg(firstFileBelow(entry), to));
        if (QFileInfo(from).isDir()) {
            if (!there.exists())
                moves->append({from, to});
            else if (!there.isDir())
                return fail(tr("Cannot create the folder %1.").arg(to));
            else if (!plan(entry, moves))
                return false;
        } else {
            if (there.exists() && !there.isFile())
                return fail(tr("Cannot write %1: %2 is not a file.").arg(entry, to));
            moves->append({from, to});
        }
    }
    return true;
}

bool StagedFolder::commit()
{
    if (!m_staging)
        return fail(tr("Nothing was unpacked."));
    const QFileInfo target(m_target);
    // A broken link counts as not existing, hence the second test; it is then refused below
    // because it is not a folder.
    if (!target.exists() && !target.isSymLink()) {
        if (!QDir().rename(path(), m_target))
            return fail(tr("Cannot move the unpacked files to %1.").arg(m_target));
        m_committed = true;
        return true;
    }
    if (!target.isDir())
        return fail(tr("Cannot create the folder %1.").arg(m_target));

    // The plan is complete before the first rename, so an entry in the way is refused with nothing
    // moved.
    QList<Move> moves;
    if (!plan(QString(), &moves))
        return false;
    // Each step is a rename within one file system; the steps taken are undone
    // when a later one fails. A file that is replaced waits in the staging folder.
    QList<Move> done;
    const QString replaced = m_staging->path() + QStringLiteral("/replaced/");
    auto step = [&](const QString &from, const QString &to) {
        if (!QDir().rename(from, to))
            return false;
        done.append({from, to});
        return true;
    };
    for (const Move &move : qAsConst(moves)) {
        // QDir::rename does not overwrite a file, so the old one is moved aside first. The count
        // of steps done gives it a free name: with two replacements in a row the old files become
        // "0" and "2".
        const bool replacing = QFileInfo::exists(move.to);
        if ((replacing && !step(move.to, replaced + QString::number(done.size()))) || !step(move.from, move.to)) {
            // Backwards, so that a new file has left its place before the old one returns to it.
            for (auto it = done.crbegin(); it != done.crend(); ++it)
                QDir().rename(it->to, it->from);
            return fail(tr("Cannot move the unpacked file %1 to %2.").arg(move.from.mid(path().size() + 1), move.to));
        }
    }
    // From here the created parents stay, and the replaced files are deleted with the staging
    // folder.
    m_committed = true;
    return true;
}
