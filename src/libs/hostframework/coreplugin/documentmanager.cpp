#include "coreplugin/documentmanager.h"

#include "coreplugin/icore.h"
#include "coreplugin/messagemanager.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

namespace Core {

DocumentManager::DocumentManager()
    : m_watcher(new QFileSystemWatcher(this)), m_checkTimer(new QTimer(this))
{
    // Writers often touch a file several times in a row: look once they are done.
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(200);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &DocumentManager::fileChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DocumentManager::folderChanged);
    connect(m_checkTimer, &QTimer::timeout, this, &DocumentManager::checkForChanges);
}

DocumentManager *DocumentManager::instance()
{
    static DocumentManager *manager = new DocumentManager;
    return manager;
}

QString DocumentManager::normalized(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

DocumentManager::FileState DocumentManager::stateOf(const QString &path)
{
    FileState state;
    state.stamp = FileStamp::of(path);
    if (state.exists())
        state.permissions = QFileInfo(path).permissions();
    return state;
}

void DocumentManager::addDocument(IDocument *document, bool addWatcher)
{
    DocumentManager *dm = instance();
    if (!document || dm->m_documents.contains(document))
        return;
    dm->m_documents.append(document);
    connect(document, &QObject::destroyed, dm, [dm, document] {
        dm->m_documents.removeAll(nullptr);
        dm->m_watchedPath.remove(document);
    });
    if (!addWatcher)
        return;
    dm->watch(document);
    connect(document, &IDocument::filePathChanged, dm, [dm, document](const QString &oldName, const QString &) {
        dm->unwatch(document, normalized(oldName));
        dm->watch(document);
    });
}

bool DocumentManager::removeDocument(IDocument *document)
{
    DocumentManager *dm = instance();
    if (!dm->m_documents.removeAll(document))
        return false;
    disconnect(document, nullptr, dm, nullptr);
    dm->unwatch(document, dm->m_watchedPath.value(document));
    return true;
}

QList<IDocument *> DocumentManager::documents()
{
    QList<IDocument *> result;
    for (const QPointer<IDocument> &document : qAsConst(instance()->m_documents))
        if (document)
            result.append(document);
    return result;
}

void DocumentManager::watch(IDocument *document)
{
    const QString path = normalized(document->filePath());
    if (path.isEmpty())
        return;
    m_watchedPath.insert(document, path);
    m_states.insert(path, stateOf(path));
    if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    followFolderOf(path);
}

void DocumentManager::followFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    bool missing = false;
    for (auto it = m_states.constBegin(); it != m_states.constEnd() && !missing; ++it)
        missing = !it.value().exists() && QFileInfo(it.key()).absolutePath() == folder;
    const bool followed = m_watcher->directories().contains(folder);
    if (missing && !followed && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    else if (!missing && followed)
        m_watcher->removePath(folder);
}

void DocumentManager::folderChanged(const QString &folder)
{
    // The missing files of the folder are looked at.
    for (auto it = m_states.constBegin(); it != m_states.constEnd(); ++it)
        if (!it.value().exists() && QFileInfo(it.key()).absolutePath() == folder)
            m_changedPaths.insert(it.key());
    m_checkTimer->start();
}

void DocumentManager::unwatch(IDocument *document, const QString &path)
{
    m_watchedPath.remove(document);
    if (path.isEmpty())
        return;
    for (const QString &other : qAsConst(m_watchedPath))
        if (other == path)
            return;
    if (m_watcher->files().contains(path))
        m_watcher->removePath(path);
    m_states.remove(path);
    followFolderOf(path);
}

void DocumentManager::expectFileChange(const QString &fileName)
{
    const QString path = normalized(fileName);
    if (!path.isEmpty())
        ++instance()->m_expected[path];
}

void DocumentManager::unexpectFileChange(const QString &fileName)
{
    DocumentManager *dm = instance();
    const QString path = normalized(fileName);
    if (path.isEmpty())
        return;
    if (--dm->m_expected[path] <= 0)
        dm->m_expected.remove(path);
    // What we wrote is the state we know; the watcher's late report then matches it.
    if (dm->m_states.contains(path)) {
        dm->m_states.insert(path, stateOf(path));
        if (QFileInfo::exists(path) && !dm->m_watcher->files().contains(path))
            dm->m_watcher->addPath(path);
        dm->followFolderOf(path);
    }
}

void DocumentManager::fileChanged(const QString &path)
{
    m_changedPaths.insert(path);
    m_checkTimer->start();
}

void DocumentManager::checkForChanges()
{
    DocumentManager *dm = instance();
    QSet<QString> paths = dm->m_changedPaths;
    dm->m_changedPaths.clear();
    // Without a report, look at every watched file.
    if (paths.isEmpty())
        for (const QString &path : qAsConst(dm->m_watchedPath))
            paths.insert(path);
    for (const QString &path : qAsConst(paths))
        dm->handleChange(path);
}

void DocumentManager::handleChange(const QString &path)
{
    if (!m_states.contains(path))
        return;
    const FileState now = stateOf(path);
    const FileState before = m_states.value(path);
    // A file replaced by a rename loses its watch: watch the new one.
    if (now.exists() && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    if (now == before)
        return;
    m_states.insert(path, now);
    if (now.exists() != before.exists())
        followFolderOf(path);
    if (m_expected.contains(path))
        return;

    IDocument::ChangeType type = IDocument::TypeContents;
    if (!now.exists())
        type = IDocument::TypeRemoved;
    else if (before.exists() && now.permissions != before.permissions && now.stamp.modified == before.stamp.modified
             && now.stamp.size == before.stamp.size && now.stamp.inode == before.stamp.inode)
        type = IDocument::TypePermissions;

    QList<IDocument *> affected;
    for (auto it = m_watchedPath.constBegin(); it != m_watchedPath.constEnd(); ++it)
        if (it.value() == path)
            affected.append(it.key());

    for (IDocument *document : qAsConst(affected)) {
        if (type == IDocument::TypeRemoved && !document->reloadsOnRemoval()) {
            // The editor keeps the text: saving it again writes the file back.
            MessageManager::writeHtml(MessageManager::statusLine(
                QStringLiteral("#CC3300"),
                tr("The file %1 was removed outside the editor.").arg(QDir::toNativeSeparators(path).toHtmlEscaped())));
            continue;
        }
        IDocument::ReloadFlag flag = IDocument::FlagReload;
        if (type != IDocument::TypeRemoved
            && document->reloadBehavior(IDocument::TriggerExternal, type) == IDocument::BehaviorAsk) {
            QMessageBox box(QMessageBox::Question, tr("File Changed"),
                            tr("The file %1 has changed outside the editor. Do you want to reload it?")
                                .arg(QDir::toNativeSeparators(path)),
                            QMessageBox::Yes | QMessageBox::No, ICore::mainWindow());
            if (UserPrompt::exec(box) != QMessageBox::Yes)
                flag = IDocument::FlagIgnore;
        }
        QString error;
        emit document->aboutToReload();
        const bool ok = document->reload(&error, flag, type);
        emit document->reloadFinished(ok);
        if (!ok && flag == IDocument::FlagReload)
            MessageManager::writeHtml(MessageManager::statusLine(
                QStringLiteral("#FF0000"),
                tr("Cannot reload %1: %2").arg(QDir::toNativeSeparators(path), error).toHtmlEscaped()));
        emit documentReloaded(document, type);
    }
}

QString DocumentManager::saveFailureText(const QString &path, const QString &error)
{
    // A document that gives no reason still gets a sentence that ends.
    QString reason = error.trimmed().isEmpty() ? tr("the file was not written.") : error.trimmed();
    for (const QString &name : {QDir::toNativeSeparators(path), path, QFileInfo(path).fileName()}) {
        if (name.isEmpty() || !reason.startsWith(name))
            continue;
        const QString rest = reason.mid(name.size());
        if (rest.startsWith(QLatin1Char(':'))) {
            reason = rest.mid(1).trimmed();
            break;
        }
        if (rest.startsWith(QLatin1Char(' '))) {
            reason = tr("it") + rest;
            break;
        }
    }
    return tr("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

void DocumentManager::showSaveFailure(const QString &path, const QString &error)
{
    QMessageBox box(QMessageBox::Critical, tr("File Error"), saveFailureText(path, error), QMessageBox::Ok,
                    ICore::mainWindow());
    UserPrompt::exec(box);
}

bool DocumentManager::saveDocument(IDocument *document, const QString &question, bool *canceled)
{
    if (canceled)
        *canceled = false;
    if (!document)
        return false;
    if (!question.isEmpty()) {
        QMessageBox box(QMessageBox::Question, tr("Save Changes"), question,
                        QMessageBox::Save | QMessageBox::Cancel, ICore::mainWindow());
        if (UserPrompt::exec(box) != QMessageBox::Save) {
            if (canceled)
                *canceled = true;
            return false;
        }
    }
    if (document->filePath().isEmpty())
        return saveDocumentAs(document);
    const QString path = document->filePath();
    QString error;
    expectFileChange(path);
    const bool ok = document->save(&error, QString(), false);
    unexpectFileChange(path);
    if (!ok) {
        showSaveFailure(path, error);
        return false;
    }
    document->removeAutoSaveFile();
    emit instance()->filesChangedInternally({path});
    return true;
}

bool DocumentManager::saveDocumentAs(IDocument *document)
{
    if (!document || !document->isSaveAsAllowed())
        return false;
    QFileDialog dialog(ICore::mainWindow(), tr("Save File As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(document->filePath().isEmpty() ? fileDialogInitialDirectory()
                                                        : QFileInfo(document->filePath()).absolutePath());
    if (!document->filePath().isEmpty())
        dialog.selectFile(QFileInfo(document->filePath()).fileName());
    if (UserPrompt::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString target = dialog.selectedFiles().first();
    QString error;
    expectFileChange(target);
    const bool ok = document->save(&error, target, false);
    unexpectFileChange(target);
    if (!ok) {
        showSaveFailure(target, error);
        return false;
    }
    if (document->filePath() != target)
        document->setFilePath(target);
    document->removeAutoSaveFile();
    setLastVisitedDirectory(QFileInfo(target).absolutePath());
    return true;
}

void DocumentManager::setLastVisitedDirectory(const QString &directory)
{
    // Callers sometimes hand over a file: its folder is meant.
    const QFileInfo info(directory);
    instance()->m_lastVisitedDirectory = info.isDir() || (!info.exists() && info.suffix().isEmpty())
                                             ? directory
                                             : info.absolutePath();
}

QString DocumentManager::lastVisitedDirectory()
{
    return instance()->m_lastVisitedDirectory;
}

void DocumentManager::setProjectsDirectory(const QString &directory)
{
    const QFileInfo info(directory);
    instance()->m_projectsDirectory = info.isDir() || (!info.exists() && info.suffix().isEmpty())
                                          ? directory
                                          : info.absolutePath();
}

QString DocumentManager::projectsDirectory()
{
    return instance()->m_projectsDirectory;
}

void DocumentManager::setUseProjectsDirectory(bool use)
{
    instance()->m_useProjectsDirectory = use;
}

bool DocumentManager::useProjectsDirectory()
{
    return instance()->m_useProjectsDirectory;
}

QString DocumentManager::fileDialogInitialDirectory()
{
    DocumentManager *dm = instance();
    if (!dm->m_lastVisitedDirectory.isEmpty())
        return dm->m_lastVisitedDirectory;
    if (dm->m_useProjectsDirectory && !dm->m_projectsDirectory.isEmpty())
        return dm->m_projectsDirectory;
    return QDir::homePath();
}

} // namespace Core
