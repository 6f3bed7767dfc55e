/*
 * Copies diagrams from outside a project's folder into it, together with the block packs they
 * place, and can take those copies back. The calls run in order: bringIn makes the copies and
 * returns the paths to add, chosenFile maps such a path back to its source, and finish, told which
 * paths were not added, removes what is left over and returns the messages. Between these calls
 * the lists of copies, copied packs and failures hold the state that finish reads and then clears.
 */
#include "project/core/diagramimport.h"

#include "model/blockloaddata.h"
#include "model/blockpackpath.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "project/core/lumaflwprojectcore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The folder is kept absolute and cleaned because bringIn compares it as a text prefix with paths
// cleaned the same way.
DiagramImport::DiagramImport(const QString &projectFilePath, const QString &packFolder)
    : m_folder(QDir::cleanPath(QFileInfo(projectFilePath).absolutePath()))
    , m_libDir(packFolder)
{
}

QStringList DiagramImport::bringIn(const QStringList &files)
{
    QStringList toAdd;
    for (const QString &file : files) {
        const QFileInfo source(file);
        const QString path = QDir::cleanPath(source.absoluteFilePath());
        // The slash added to the folder keeps a sibling out: with /a/proj, the file /a/proj2/x.kvo
        // counts as outside. Files with another suffix pass through unchanged wherever they are.
        if (source.suffix() != QLatin1String("kvo") || path.startsWith(m_folder + QLatin1Char('/'))) {
            toAdd.append(file);
            continue;
        }
        // Another project's diagram stays as it is: the project gets its own copy.
        QString target = m_folder + QLatin1Char('/') + source.fileName();
        // An existing file is not overwritten: if main.kvo and main-1.kvo exist, the copy becomes
        // main-2.kvo.
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = m_folder + QLatin1Char('/') + source.completeBaseName() + QLatin1Char('-') + QString::number(n)
                     + QLatin1String(".kvo");
        if (!QFile::copy(path, target)) {
            m_failures.append(LumaflwProjectCore::coloured(
                QStringLiteral("#FF0000"), tr("%1 cannot be copied into the project folder; it is not added.")
                                               .arg(QDir::toNativeSeparators(path))
                                               .toHtmlEscaped()));
            continue;
        }
        // QFile::copy carries the source's permissions over, so a read-only source would give a
        // copy that bringPacksAlong could not save with new pack names.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        Copy copy{path, target, {}, {}};
        copy.lines.append(LumaflwProjectCore::coloured(
            QStringLiteral("#0000FF"), tr("%1 is outside the project folder: it is added as a copy, %2.")
                                           .arg(QDir::toNativeSeparators(path), QFileInfo(target).fileName())
                                           .toHtmlEscaped()));
        // Must run before the append, which stores the record by value: the packs and lines added
        // here would otherwise be missing from it.
        bringPacksAlong(copy);
        m_copies.append(copy);
        toAdd.append(target);
    }
    return toAdd;
}

void DiagramImport::bringPacksAlong(Copy &copy)
{
    // The packs it places come along: under their own name when "lib" lacks them,
    // under a free one when "lib" holds another pack of that name.
    QFile copied(copy.target);
    // A copy that cannot be opened or loaded still stays in the project, only without its packs.
    ProjectData *model = copied.open(QIODevice::ReadOnly) ? KvoFileProcessor::loadFileData(copied.readAll()) : nullptr;
    copied.close();
    if (!model)
        return;
    const QString sourceLib = QFileInfo(copy.source).absolutePath() + QLatin1String("/lib");
    QStringList packs;
    // A diagram can place the same pack several times; each name is handled once.
    for (const BlockLoadData_t *pack : qAsConst(model->blockPacks))
        if (!packs.contains(pack->subRoutineName))
            packs.append(pack->subRoutineName);
    QHash<QString, QString> renamed;
    for (const QString &pack : qAsConst(packs)) {
        const QString held = blockPackPath(m_libDir, pack);
        const QString from = blockPackPath(sourceLib, pack);
        // With no pack beside the source diagram, the project's own pack, if there is one, is what
        // the copy places.
        if (from.isEmpty()) {
            if (!held.isEmpty())
                copy.packs.insert(held);
            continue;
        }
        QString to = m_libDir + QLatin1Char('/') + QFileInfo(from).fileName();
        if (!held.isEmpty()) {
            QFile ours(held);
            QFile theirs(from);
            // The project's pack is used when the bytes match, and also when either file cannot be
            // opened, since no difference can then be shown.
            if (!ours.open(QIODevice::ReadOnly) || !theirs.open(QIODevice::ReadOnly) || ours.readAll() == theirs.readAll()) {
                copy.packs.insert(held);
                continue;
            }
            const QFileInfo name(from);
            for (int n = 1; QFileInfo::exists(to); ++n)
                to = m_libDir + QLatin1Char('/') + name.completeBaseName() + QLatin1Char('-') + QString::number(n)
                     + QLatin1String(".skvo");
        }
        if (!m_libMade && !QFileInfo(m_libDir).isDir())
            m_libMade = QDir().mkpath(m_libDir);
        if (QFileInfo::exists(to) || !QFile::copy(from, to))
            continue;
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
        m_packsCopied.append(to);
        copy.packs.insert(to);
        if (held.isEmpty()) {
            copy.lines.append(LumaflwProjectCore::coloured(
                QStringLiteral("#0000FF"), tr("The block pack %1 it uses is copied into the project's lib folder.")
                                               .arg(QFileInfo(from).fileName())
                                               .toHtmlEscaped()));
            continue;
        }
        // Collected here and applied after the loop, so that the diagram is saved once at most.
        renamed.insert(pack, QFileInfo(to).fileName());
        copy.lines.append(LumaflwProjectCore::coloured(
            QStringLiteral("#0000FF"), tr("The block pack %1 it uses differs from the project's %2: it is copied "
                                          "into the project's lib folder as %3, and %4 places that copy.")
                                           .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(held),
                                                QFileInfo(to).fileName(), QFileInfo(copy.target).fileName())
                                           .toHtmlEscaped()));
    }
    if (!renamed.isEmpty()) {
        // Every instance of a renamed pack has to change, or some would still place the project's
        // different pack.
        for (BlockLoadData_t *pack : qAsConst(model->blockPacks))
            if (renamed.contains(pack->subRoutineName))
                pack->subRoutineName = renamed.value(pack->subRoutineName);
        QString error;
        if (!KvoFileProcessor::saveFileData(copy.target, model, nullptr, &error))
            copy.lines.append(LumaflwProjectCore::coloured(
                QStringLiteral("#FF0000"), tr("%1 cannot be saved with its block packs' new names: %2")
                                               .arg(QFileInfo(copy.target).fileName(), error)
                                               .toHtmlEscaped()));
    }
    model->erase();
    delete model;
}

QString DiagramImport::chosenFile(const QString &file) const
{
    // Paths that bringIn passed through unchanged match no copy and come back as they are.
    for (const Copy &copy : m_copies)
        if (copy.target == file)
            return copy.source;
    return file;
}

QStringList DiagramImport::finish(const QStringList &notAdded)
{
    QStringList lines = m_failures;
    QSet<QString> packsKept;
    // The packs of all staying copies are gathered before any pack is removed, because two copies
    // can share one: it goes only when no staying copy places it.
    for (const Copy &copy : qAsConst(m_copies))
        if (!notAdded.contains(copy.target)) {
            lines += copy.lines;
            packsKept += copy.packs;
        }
    for (const Copy &copy : qAsConst(m_copies))
        if (notAdded.contains(copy.target))
            QFile::remove(copy.target);
    // Only packs this import copied are candidates, so those already in the project's folder are
    // left alone.
    for (const QString &pack : qAsConst(m_packsCopied))
        if (!packsKept.contains(pack))
            QFile::remove(pack);
    // A "lib" folder made for packs that went again goes too (only while empty).
    if (m_libMade)
        QDir().rmdir(m_libDir);
    // Clearing the state lets the same object serve another import without repeating messages or
    // removing files that were accepted earlier.
    m_libMade = false;
    m_copies.clear();
    m_packsCopied.clear();
    m_failures.clear();
    return lines;
}
