/*
 * Takes a file wizard from its dialog to files on disk. runWizard builds the dialog, lets
 * extensions add pages unless the kind is ProjectWizard, and after acceptance collects the
 * generated files, settles overwriting, writes them and hands them to the extensions and then to
 * postGenerateFiles. The order matters: promptOverwrite and prepareFiles can still stop the run
 * because nothing is written yet, and what will be new is noted before writing, since afterwards
 * it could not be told from what was there.
 */
#include "coreplugin/basefilewizard.h"

#include "coreplugin/editormanager.h"
#include "coreplugin/icore.h"
#include "coreplugin/ifilewizardextension.h"
#include "extensionsystem/pluginmanager.h"
#include "coreplugin/mimedatabase.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QSaveFile>
#include <QWizard>

#include <memory>
#include <vector>

namespace Core {

BaseFileWizard::BaseFileWizard(QObject *parent)
    : IWizard(parent)
{
}

// The extension may come with or without its dot: "main" with "cpp" or ".cpp" gives "main.cpp",
// and "main.cpp" with "cpp" stays as it is. An empty path gives the bare name, otherwise "/tmp"
// leads to "/tmp/main.cpp".
QString BaseFileWizard::buildFileName(const QString &path, const QString &baseName, const QString &extension)
{
    QString name = baseName;
    if (!extension.isEmpty() && !baseName.endsWith(QLatin1Char('.') + extension)) {
        if (!extension.startsWith(QLatin1Char('.')))
            name += QLatin1Char('.');
        name += extension;
    }
    if (path.isEmpty())
        return name;
    return QDir(path).filePath(name);
}

QString BaseFileWizard::preferredSuffix(const QString &mimeType)
{
    return MimeDatabase::preferredSuffixForType(mimeType);
}

namespace {
void showWizardError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QObject::tr("File Generation Failure"), text, QMessageBox::Ok, parent);
    UserPrompt::exec(box);
}
} // namespace

void BaseFileWizard::runWizard(const QString &path, QWidget *parent, const QString &platform,
                               const QVariantMap &variables)
{
    std::unique_ptr<QWizard> wizard(createWizardDialog(parent, WizardDialogParameters(path, platform, variables)));
    if (!wizard)
        return;
    const QList<IFileWizardExtension *> extensions = ExtensionSystem::PluginManager::getObjects<IFileWizardExtension>();
    // Stays -1 when no extension adds a page; only the first page added triggers the preview
    // below.
    int firstExtensionPage = -1;
    if (kind() != ProjectWizard)
        for (IFileWizardExtension *extension : extensions)
            for (QWizardPage *page : extension->extensionPages(this)) {
                const int id = wizard->addPage(page);
                if (firstExtensionPage < 0)
                    firstExtensionPage = id;
            }
    // The extensions see where the files go (the folder may have changed since).
    QWizard *dialog = wizard.get();
    QObject::connect(dialog, &QWizard::currentIdChanged, dialog, [this, dialog, firstExtensionPage, extensions](int id) {
        // QWizard uses -1 for no current page, so without the first test that would match a
        // firstExtensionPage of -1.
        if (id < 0 || id != firstExtensionPage)
            return;
        QString ignored;
        // This is a preview whose error is dropped. generateFiles runs again after acceptance, so
        // it can run several times in one run, each time the page is shown.
        const GeneratedFiles files = generateFiles(dialog, &ignored);
        for (IFileWizardExtension *extension : extensions)
            extension->firstExtensionPageShown(files);
    });
    if (UserPrompt::exec(*wizard) != QDialog::Accepted)
        return;
    QString error;
    GeneratedFiles files = generateFiles(wizard.get(), &error);
    // An empty list without an error text ends the run silently.
    if (files.isEmpty()) {
        if (!error.isEmpty())
            showWizardError(parent, error);
        return;
    }
    switch (promptOverwrite(&files, &error)) {
    case OverwriteCanceled:
        return;
    case OverwriteError:
        showWizardError(parent, error);
        return;
    case OverwriteOk:
        break;
    }
    // Whatever an extension must ask is asked before anything is written.
    if (kind() != ProjectWizard)
        for (IFileWizardExtension *extension : extensions)
            if (!extension->prepareFiles(files))
                return;
    // What this run makes anew (folders outermost first, then files), so that files the
    // project refused leave nothing behind.
    QStringList made;
    // For /w/a/b/x.h and /w/a/b/x.cpp with only /w present, made becomes /w/a, /w/a/b, x.h, x.cpp.
    // Nothing is created during this loop, so the second file finds the same folders missing again
    // and the contains test keeps them from being listed twice.
    for (const GeneratedFile &file : qAsConst(files)) {
        QStringList missing;
        for (QFileInfo folder(QFileInfo(file.path()).absolutePath()); !folder.exists();
             folder = QFileInfo(folder.absolutePath()))
            missing.prepend(folder.absoluteFilePath());
        for (const QString &folder : qAsConst(missing))
            if (!made.contains(folder))
                made.append(folder);
        if (!QFileInfo::exists(file.path()))
            made.append(file.path());
    }
    if (!writeFiles(files, &error)) {
        showWizardError(parent, error);
        return;
    }
    if (kind() != ProjectWizard)
        for (IFileWizardExtension *extension : extensions) {
            // Cleared for each extension, so a message left by an earlier one is not shown with
            // this failure.
            error.clear();
            if (extension->processFiles(files, &error))
                continue;
            QStringList kept;
            for (const GeneratedFile &file : qAsConst(files))
                if (!made.contains(file.path()))
                    kept.append(QDir::toNativeSeparators(file.path()));
            // Backwards, so files go before the folder that holds them and inner folders before
            // outer ones. Entries are not marked as file or folder: what QFile::remove refuses is
            // tried as a folder, and rmdir takes only empty ones, so a folder that has gained
            // other content stays.
            for (int i = made.size() - 1; i >= 0; --i)
                if (!QFile::remove(made.at(i)))
                    QDir().rmdir(made.at(i));
            if (!error.isEmpty())
                error += QLatin1Char('\n');
            error += kept.isEmpty() ? tr("The new files were removed again.")
                                    : tr("Written over, and kept outside the project: %1").arg(kept.join(QStringLiteral(", ")));
            showWizardError(parent, error);
            return;
        }
    error.clear();
    // A failure here is only reported; the files are written and processed by now and stay.
    if (!postGenerateFiles(wizard.get(), files, &error) && !error.isEmpty())
        showWizardError(parent, error);
}

BaseFileWizard::OverwriteResult BaseFileWizard::promptOverwrite(GeneratedFiles *files, QString *errorMessage) const
{
    QStringList existing;
    for (const GeneratedFile &file : qAsConst(*files)) {
        const QFileInfo info(file.path());
        // A folder in the way is an error even for a file marked to keep what exists, and it ends
        // the check before any question is asked.
        if (info.isDir()) {
            if (errorMessage)
                *errorMessage = tr("%1 is a folder, not a file.").arg(QDir::toNativeSeparators(file.path()));
            return OverwriteError;
        }
        // Files marked to be kept are not asked about, because writeFiles skips them when they
        // exist.
        if (info.exists() && !(file.attributes() & GeneratedFile::KeepExistingFileAttribute))
            existing.append(QDir::toNativeSeparators(file.path()));
    }
    if (existing.isEmpty())
        return OverwriteOk;
    QMessageBox box(QMessageBox::Question, tr("Existing Files"),
                    tr("The following files already exist:\n%1\nDo you want to overwrite them?")
                        .arg(existing.join(QLatin1Char('\n'))),
                    QMessageBox::Yes | QMessageBox::No, ICore::mainWindow());
    // One answer covers the whole list: anything but Yes cancels the run, including the files that
    // do not exist yet.
    return UserPrompt::exec(box) == QMessageBox::Yes ? OverwriteOk : OverwriteCanceled;
}

bool BaseFileWizard::writeFiles(const GeneratedFiles &files, QString *errorMessage)
{
    // Every file is written to its temporary first; only when all succeed are they
    // put in place, so a failure leaves no partial set behind.
    QStringList createdFolders;
    auto fail = [&](const QString &text) {
        if (errorMessage)
            *errorMessage = text;
        for (int i = createdFolders.size() - 1; i >= 0; --i)
            QDir().rmdir(createdFolders.at(i));
        return false;
    };
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const GeneratedFile &file : files) {
        if (file.attributes() & GeneratedFile::KeepExistingFileAttribute && QFileInfo::exists(file.path()))
            continue;
        // Missing folders are made (and removed again on failure), outermost first.
        QStringList missing;
        for (QFileInfo folder(QFileInfo(file.path()).absolutePath()); !folder.exists();
             folder = QFileInfo(folder.absolutePath()))
            missing.prepend(folder.absoluteFilePath());
        // mkdir makes a single level, so each parent must exist first. Folders made for an earlier
        // file are found existing by the next one. They are needed before the open below, as
        // QSaveFile puts its temporary beside the target.
        for (const QString &folder : qAsConst(missing)) {
            if (!QDir().mkdir(folder))
                return fail(tr("Cannot create folder %1.").arg(QDir::toNativeSeparators(folder)));
            createdFolders.append(folder);
        }
        auto saveFile = std::make_unique<QSaveFile>(file.path());
        const QByteArray bytes = file.binaryContents();
        // A short write counts as a failure too, so a truncated file is never queued for commit.
        if (!saveFile->open(QIODevice::WriteOnly) || saveFile->write(bytes) != bytes.size())
            return fail(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(file.path()), saveFile->errorString()));
        pending.push_back(std::move(saveFile));
    }
    QStringList committed;
    for (auto &saveFile : pending) {
        // Must be read before commit, after which the file exists in either case. Only files that
        // were new are listed for removal if a later commit fails; deleting an overwritten one
        // would not bring its old content back.
        const bool existed = QFileInfo::exists(saveFile->fileName());
        if (!saveFile->commit()) {
            for (const QString &done : qAsConst(committed))
                QFile::remove(done);
            return fail(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(saveFile->fileName()),
                                                      saveFile->errorString()));
        }
        if (!existed)
            committed.append(saveFile->fileName());
    }
    return true;
}

bool BaseFileWizard::postGenerateFiles(const QWizard *, const GeneratedFiles &files, QString *errorMessage)
{
    return postGenerateOpenEditors(files, errorMessage);
}

// Opens the marked files in list order and stops at the first failure; editors opened before it
// stay open.
bool BaseFileWizard::postGenerateOpenEditors(const GeneratedFiles &files, QString *errorMessage)
{
    for (const GeneratedFile &file : files) {
        if (!(file.attributes() & GeneratedFile::OpenEditorAttribute))
            continue;
        if (!EditorManager::openEditor(file.path(), file.editorId())) {
            if (errorMessage)
                *errorMessage = tr("Failed to open an editor for \"%1\".").arg(QDir::toNativeSeparators(file.path()));
            return false;
        }
    }
    return true;
}

} // namespace Core
