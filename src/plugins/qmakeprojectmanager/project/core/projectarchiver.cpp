/*
 * Copies a project's files for three uses: a renamed copy of the whole folder, a zip archive in a
 * temporary folder, and diagram texts written as rows of a database table. The folder copy lists
 * its problems and carries on, while staging for the archive stops at the first failure and keeps
 * the reason in m_error. createProjectZip has to succeed before readProjectZipFile can return a
 * freshly packed archive; writeProjectZipFile puts bytes from elsewhere into that same file.
 */
#include "project/core/projectarchiver.h"

#include "database/kvofilestabledata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdatatree.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>

ProjectArchiver::ProjectArchiver(LumaflwProjectCore *project)
    : QObject(project)
    , m_project(project)
{
}

// Defined here, where QTemporaryDir is a complete type: the header only forward-declares it, and
// std::unique_ptr needs the full type to delete it. Destroying the archiver also removes the
// temporary folder with the archive in it.
ProjectArchiver::~ProjectArchiver() = default;

QString ProjectArchiver::workFolder() const
{
    // The member is mutable so that const methods such as archiveFilePath can create the folder on
    // the first call. Later calls return the same path, which keeps archive reads and writes on
    // one file.
    if (!m_temporary)
        m_temporary = std::make_unique<QTemporaryDir>();
    return m_temporary->path();
}

QString ProjectArchiver::archiveFilePath() const
{
    return workFolder() + QLatin1String("/project.zip");
}

void ProjectArchiver::saveProjectAs(const BeforeCopy &beforeCopy)
{
    const QString chosen = UserPrompt::getSaveFileName(tr("Save Project As"), m_project->projectFilePath(),
                                                       tr("Project (*.kvopro)"));
    if (chosen.isEmpty())
        return;
    QString holds;
    if (beforeCopy && !beforeCopy(&holds)) {
        // Stopped by something other than the user's own Cancel: said why.
        if (!holds.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, tr("Lumaflow"), tr("The project was not copied."),
                            QMessageBox::Ok);
            box.setInformativeText(holds);
            UserPrompt::exec(box);
        }
        return;
    }
    QStringList problems;
    const bool copied = saveProjectAs(chosen, &problems);
    if (copied && problems.isEmpty()) {
        QMessageBox box(QMessageBox::Information, tr("Lumaflow"), tr("Project saved..."), QMessageBox::Ok);
        box.setInformativeText(holds);
        UserPrompt::exec(box);
        return;
    }
    const QString text = copied ? tr("The project was copied, but not all of its files:") : tr("The project was not copied.");
    QMessageBox box(QMessageBox::Warning, tr("Lumaflow"), text + QLatin1Char('\n') + problems.join(QLatin1Char('\n')),
                    QMessageBox::Ok);
    // The text from beforeCopy describes what the copy contains, so it is shown only when there is
    // a copy.
    if (copied)
        box.setInformativeText(holds);
    UserPrompt::exec(box);
}

// The new project gets a folder named after its file: choosing /copies/line2.kvopro for
// /work/plant/plant.kvopro copies /work/plant into /copies/line2, then renames plant.bin,
// plant.data and plant.kvopro there to line2 with the same suffixes. True means the copy ran, so
// callers must also look at problems.
bool ProjectArchiver::saveProjectAs(const QString &newProjectFile, QStringList *problems)
{
    const QFileInfo oldFile(m_project->projectFilePath());
    const QString oldFolder = QDir::cleanPath(oldFile.absolutePath());
    const QString oldBase = oldFile.completeBaseName();
    const QFileInfo newFile(newProjectFile);
    const QString newBase = newFile.completeBaseName();
    const QString target = QDir::cleanPath(newFile.absolutePath() + QLatin1Char('/') + newBase);
    // A target inside the project folder would be copied into itself without end.
    if (target == oldFolder || target.startsWith(oldFolder + QLatin1Char('/'))) {
        problems->append(tr("%1 lies inside the project folder %2.").arg(target, oldFolder));
        return false;
    }
    if (!QDir().mkpath(target)) {
        problems->append(tr("Cannot create the folder %1.").arg(target));
        return false;
    }
    copyPath(oldFolder, target, problems);
    for (const char *suffix : {".bin", ".data", ".kvopro"}) {
        const QString from = target + QLatin1Char('/') + oldBase + QLatin1String(suffix);
        const QString to = target + QLatin1Char('/') + newBase + QLatin1String(suffix);
        if (from == to || !QFile::exists(from))
            continue;
        // QFile::rename does not overwrite: a line2.bin already in the target stays, and the
        // copied file keeps its old name.
        if (!QFile::rename(from, to))
            problems->append(tr("%1 was not renamed to %2.").arg(from, to));
    }
    return true;
}

// Subfolders are created and filled before the files of the same level are copied. A missing
// source folder returns without an entry in notCopied, and hidden entries are left out because the
// filters lack QDir::Hidden.
void ProjectArchiver::copyPath(const QString &source, const QString &destination, QStringList *notCopied)
{
    const QDir dir(source);
    if (!dir.exists())
        return;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString to = destination + QLatin1Char('/') + name;
        QDir().mkpath(to);
        copyPath(source + QLatin1Char('/') + name, to, notCopied);
    }
    for (const QString &name : dir.entryList(QDir::Files)) {
        const QString to = destination + QLatin1Char('/') + name;
        if (!QFile::copy(source + QLatin1Char('/') + name, to))
            notCopied->append(QFile::exists(to) ? tr("%1 already exists and was kept.").arg(to)
                                                : tr("%1 could not be copied.").arg(to));
    }
}

// Collects the source paths first, then copies them one at a time. folder must already exist,
// since only its lib subfolder is created here. After a failure the files copied so far stay
// there, so the caller has to discard them.
bool ProjectArchiver::copyKvoFiles(const QString &folder)
{
    m_error.clear();
    QStringList sources;
    if (ProjectDataTree *tree = m_project->projectTree()) {
        const QHash<QString, ProjectData *> diagrams = *tree->getData();
        for (auto it = diagrams.cbegin(); it != diagrams.cend(); ++it)
            // A block-pack instance is named after its block, not a file: its pack goes with lib/.
            if (!tree->isUsingBlockpack(it.key()))
                sources.append(it.key());
    }
    sources.append(m_project->projectFilePath());
    sources.append(LumaflwProjectCore::databaseFileName(m_project->projectFilePath()));

    QHash<QString, QString> takenBy;
    for (const QString &source : qAsConst(sources)) {
        const QString name = QFileInfo(source).fileName();
        // Diagrams of different folders with one name would overwrite each other.
        if (takenBy.contains(name)) {
            m_error = tr("%1 and %2 have the same name; the project archive can hold only one.")
                          .arg(takenBy.value(name), source);
            return false;
        }
        takenBy.insert(name, source);
        if (!copyInto(source, folder))
            return false;
    }

    // The block packs, in lib/ as the project reads them.
    const QDir lib(m_project->packFolder());
    const QStringList packs = lib.entryList({QStringLiteral("*.skvo")}, QDir::Files, QDir::Name);
    if (packs.isEmpty())
        return true;
    const QString packFolder = folder + QLatin1String("/lib");
    if (!QDir().mkpath(packFolder)) {
        m_error = tr("Cannot create the folder %1.").arg(packFolder);
        return false;
    }
    for (const QString &pack : packs)
        if (!copyInto(lib.filePath(pack), packFolder))
            return false;
    return true;
}

bool ProjectArchiver::copyInto(const QString &source, const QString &folder)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        m_error = tr("Cannot read %1: %2").arg(source, input.errorString());
        return false;
    }
    input.close();
    const QString to = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    // QFile::copy does not replace an existing file, so the old one has to go first. The result of
    // remove is not needed: if the file is still there, the copy fails and is reported.
    QFile::remove(to);
    if (!QFile::copy(source, to)) {
        m_error = tr("Cannot copy %1 to %2.").arg(source, folder);
        return false;
    }
    return true;
}

bool ProjectArchiver::createProjectZip()
{
    // The staging folder lies next to project.zip, not around it, so the archive is not packed
    // into itself. Leftovers of an earlier run are cleared because they would be packed too.
    QDir staging(workFolder() + QLatin1String("/tmp"));
    staging.removeRecursively();
    if (!QDir().mkpath(staging.path())) {
        m_error = tr("Cannot create the folder %1.").arg(staging.path());
        return false;
    }
    bool packed = m_project->stageProjectFiles(staging.path(), &m_error);
    if (packed) {
        FolderCompressor compressor;
        packed = compressor.packFolder(staging.path(), archiveFilePath(), true);
        if (!packed)
            m_error = compressor.errorString();
    }
    staging.removeRecursively();
    // Keeps readProjectZipFile from handing out a partial archive, or one from an earlier run,
    // after packing failed.
    if (!packed)
        QFile::remove(archiveFilePath());
    return packed;
}

bool ProjectArchiver::readProjectZipFile(QByteArray *out) const
{
    QFile file(archiveFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *out = file.readAll();
    // readAll returns whatever it got before an error, so the error state decides. After false,
    // out may hold part of the file.
    return file.error() == QFileDevice::NoError;
}

bool ProjectArchiver::writeProjectZipFile(const QByteArray &bytes) const
{
    // QSaveFile writes to a temporary file and puts it in place at commit. The chain reaches
    // commit only after a complete write, so a failure leaves the previous archive as it was.
    QSaveFile file(archiveFilePath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void ProjectArchiver::saveIntoSqliteDb()
{
    ProjectDataTree *tree = m_project->projectTree();
    if (!tree || !tree->diagramFilesTable)
        return;
    // Orbisk builds what is stored here: a listed diagram that does not read is not left out.
    const UnreadDiagrams &unread = m_project->unreadDiagrams();
    if (!unread.isEmpty()) {
        QStringList lines = unread.lines(m_project->projectFilePath());
        lines.append(tr("Nothing is prepared for Orbisk."));
        for (const QString &line : qAsConst(lines))
            emit m_project->outputLine(LumaflwProjectCore::coloured(QStringLiteral("#FF0000"), line.toHtmlEscaped()));
        return;
    }
    const QHash<QString, ProjectData *> diagrams = *tree->getData();
    for (auto it = diagrams.cbegin(); it != diagrams.cend(); ++it) {
        if (!it.value())
            break;
        const QString name = QFileInfo(it.key()).fileName();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A diagram that cannot be written as text is skipped without updating its row, and the
        // loop goes on.
        if (!KvoFileProcessor::saveFileData(name, it.value(), &buffer))
            continue;
        pKvoFilesTableRow_t row;
        row.file_name = name;
        row.file_data = QString::fromUtf8(bytes);
        tree->diagramFilesTable->updateFileRow(row);
    }
}
