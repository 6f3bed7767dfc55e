#include "coreplugin/documentmanager.h"

#include "coreplugin/documentmodel.h"
#include "coreplugin/editormanager.h"
#include "coreplugin/icore.h"
#include "coreplugin/messagemanager.h"
#include "platform/watchedpaths.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace Core {

DocumentManager::DocumentManager()
    : m_watcher(new QFileSystemWatcher(this)), m_checkTimer(new QTimer(this))
{
    // Writers often touch a file several times in a row: look once they are done.
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(200);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_checkTimer, QOverload<>::of(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_checkTimer, QOverload<>::of(&QTimer::start));
    connect(m_checkTimer, &QTimer::timeout, this, [] { checkForChanges(); });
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
    const QFileInfo info(path);
    // A folder where the file was holds no file of the document's.
    if (info.isDir())
        return state;
    state.stamp = FileStamp::of(path);
    if (state.exists())
        state.permissions = info.permissions();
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
        if (dm->m_held.remove(document))
            dm->rearm();
    });
    if (!addWatcher)
        return;
    dm->watch(document);
    connect(document, &IDocument::filePathChanged, dm, [dm, document] { dm->watch(document); });
}

bool DocumentManager::removeDocument(IDocument *document)
{
    DocumentManager *dm = instance();
    if (!dm->m_documents.removeAll(document))
        return false;
    disconnect(document, nullptr, dm, nullptr);
    dm->unwatch(document);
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
    if (path.isEmpty()) {
        unwatch(document);
        return;
    }
    // What the document holds is the file as it is now: just read, or saved under it.
    Held held;
    held.path = path;
    held.read = stateOf(path);
    m_held.insert(document, held);
    rearm();
}

void DocumentManager::unwatch(IDocument *document)
{
    if (m_held.remove(document))
        rearm();
}

void DocumentManager::rearm()
{
    // Watched anew each time: a file renamed over or a folder made again is another
    // file than the one the watch was put on.
    QStringList paths;
    for (const Held &held : qAsConst(m_held))
        paths.append(held.path);
    const QStringList wanted = pathsToWatch(paths);
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!wanted.isEmpty())
        m_watcher->addPaths(wanted);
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
    dm->takeWrittenState(path);
}

void DocumentManager::takeWrittenState(const QString &path)
{
    // What we wrote is the state we know; the watcher's late report then matches it.
    bool any = false;
    for (Held &held : m_held)
        if (held.path == path) {
            held.read = stateOf(path);
            held.settled = false;
            any = true;
        }
    if (any)
        rearm();
}

bool DocumentManager::isAsking()
{
    return instance()->m_asking;
}

bool DocumentManager::checkForChanges()
{
    DocumentManager *dm = instance();
    if (dm->m_asking) {
        dm->m_lookAgain = true;
        return false;
    }
    dm->lookAtEveryFile(dm->m_held.keys(), {});
    return true;
}

bool DocumentManager::checkOpenDocuments(const QList<IDocument *> &savedNext)
{
    DocumentManager *dm = instance();
    if (dm->m_asking) {
        dm->m_lookAgain = true;
        return false;
    }
    QList<IDocument *> open;
    if (DocumentModel *model = EditorManager::documentModel())
        open = model->openedDocuments();
    dm->lookAtEveryFile(open, savedNext);
    return true;
}

void DocumentManager::lookAtEveryFile(const QList<IDocument *> &documents, const QList<IDocument *> &savedNext)
{
    // One box at a time: a look wanted while one is up is taken once it is answered.
    if (m_asking) {
        m_lookAgain = true;
        return;
    }
    QList<QPointer<IDocument>> looked;
    for (IDocument *document : documents)
        looked.append(document);
    do {
        m_lookAgain = false;
        for (const QPointer<IDocument> &document : qAsConst(looked))
            if (document && m_held.contains(document))
                handleChange(document, !savedNext.contains(document));
        rearm();
    } while (m_lookAgain);
}

void DocumentManager::handleChange(IDocument *document, bool askIfModified)
{
    const Held held = m_held.value(document);
    const QString path = held.path;
    if (m_expected.contains(path))
        return;
    const FileState now = stateOf(path);
    if (now == held.read) {
        m_held[document].settled = false;
        return;
    }
    if (held.settled && now == held.settledAt)
        return;

    IDocument::ChangeType type = IDocument::TypeContents;
    if (!now.exists())
        type = IDocument::TypeRemoved;
    else if (held.read.exists() && now.permissions != held.read.permissions
             && now.stamp.modified == held.read.stamp.modified && now.stamp.size == held.read.stamp.size
             && now.stamp.inode == held.read.stamp.inode)
        type = IDocument::TypePermissions;

    const auto settle = [this, document, now] {
        if (m_held.contains(document)) {
            m_held[document].settled = true;
            m_held[document].settledAt = now;
        }
    };
    if (type == IDocument::TypeRemoved && !document->reloadsOnRemoval()) {
        // The editor keeps the text: saving it again writes the file back.
        MessageManager::writeHtml(MessageManager::statusLine(
            QStringLiteral("#CC3300"),
            tr("The file %1 was removed outside the editor.").arg(QDir::toNativeSeparators(path).toHtmlEscaped())));
        settle();
        return;
    }
    IDocument::ReloadFlag flag = IDocument::FlagReload;
    if (type != IDocument::TypeRemoved
        && document->reloadBehavior(IDocument::TriggerExternal, type) == IDocument::BehaviorAsk) {
        // A save that follows asks about it itself.
        if (!askIfModified)
            return;
        QMessageBox box(QMessageBox::Question, tr("File Changed"),
                        tr("The file %1 has changed outside the editor. Do you want to reload it?")
                            .arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Yes | QMessageBox::No, ICore::mainWindow());
        box.setInformativeText(tr("Yes reads the file into the editor; your unsaved changes are lost. No keeps them "
                                  "in the editor and leaves the file as it is; saving them later asks whether to "
                                  "write them over the file."));
        const int answer = ask(box, document);
        if (!m_held.contains(document))
            return;
        // A file that changed again while the box was up is looked at again.
        if (stateOf(path) != now)
            m_lookAgain = true;
        if (answer != QMessageBox::Yes)
            flag = IDocument::FlagIgnore;
    }
    QString error;
    emit document->aboutToReload();
    const bool ok = document->reload(&error, flag, type);
    emit document->reloadFinished(ok);
    if (!m_held.contains(document))
        return;
    if (ok && flag == IDocument::FlagReload) {
        m_held[document].read = now;
        m_held[document].settled = false;
    } else {
        settle();
    }
    if (!ok && flag == IDocument::FlagReload)
        MessageManager::writeHtml(MessageManager::statusLine(
            QStringLiteral("#FF0000"),
            tr("Cannot reload %1: %2").arg(QDir::toNativeSeparators(path), error).toHtmlEscaped()));
    emit documentReloaded(document, type);
}

int DocumentManager::ask(QMessageBox &box, IDocument *document)
{
    const QPointer<IDocument> guarded(document);
    m_asking = true;
    const int answer = UserPrompt::exec(box);
    m_asking = false;
    // What changed while the box was up is looked at once it is answered.
    m_checkTimer->start();
    if (!guarded)
        m_held.remove(document);
    return answer;
}

DocumentManager::SaveOutcome DocumentManager::settleBeforeSave(IDocument *document)
{
    const auto held = m_held.constFind(document);
    if (held == m_held.cend() || !document->isModified())
        return Saved;
    const FileState now = stateOf(held->path);
    // A file that is gone is written back; one as it was read is written over.
    if (!now.exists() || now == held->read || m_expected.contains(held->path))
        return Saved;
    const QString path = held->path;
    QMessageBox box(QMessageBox::Question, tr("File Changed"),
                    tr("The file %1 has changed on disk since it was read into the editor.")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, ICore::mainWindow());
    box.button(QMessageBox::Save)->setText(tr("Keep Mine"));
    box.button(QMessageBox::Discard)->setText(tr("Take the File's"));
    box.setInformativeText(tr("Keep Mine writes your version over the file and the outside change is lost. Take "
                              "the File's reads the file into the editor and your unsaved changes are lost. "
                              "Cancel writes nothing."));
    const FileState asked = now;
    const int answer = ask(box, document);
    if (!m_held.contains(document))
        return Canceled;
    if (answer == QMessageBox::Save)
        return Saved;
    if (answer != QMessageBox::Discard) {
        // Asked about once: the watcher does not ask again about the same change.
        m_held[document].settled = true;
        m_held[document].settledAt = asked;
        return Canceled;
    }
    QString error;
    const FileState taken = stateOf(path);
    emit document->aboutToReload();
    const bool ok = document->reload(&error, IDocument::FlagReload, IDocument::TypeContents);
    emit document->reloadFinished(ok);
    if (!m_held.contains(document))
        return NotSaved;
    if (!ok) {
        MessageManager::writeHtml(MessageManager::statusLine(
            QStringLiteral("#FF0000"),
            tr("Cannot reload %1: %2").arg(QDir::toNativeSeparators(path), error).toHtmlEscaped()));
        return Canceled;
    }
    m_held[document].read = taken;
    m_held[document].settled = false;
    emit documentReloaded(document, IDocument::TypeContents);
    return NotSaved;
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
    const QPointer<IDocument> guarded(document);
    if (!checkOpenDocuments({document})) {
        if (canceled)
            *canceled = true;
        return false;
    }
    return guarded && saveLooked(document, canceled);
}

bool DocumentManager::saveDocuments(const QList<IDocument *> &documents)
{
    QList<QPointer<IDocument>> saved;
    for (IDocument *document : documents)
        saved.append(document);
    if (!checkOpenDocuments(documents))
        return false;
    bool ok = true;
    for (const QPointer<IDocument> &document : qAsConst(saved))
        ok = document && saveLooked(document, nullptr) && ok;
    return ok;
}

bool DocumentManager::saveLooked(IDocument *document, bool *canceled)
{
    if (document->filePath().isEmpty())
        return saveDocumentAs(document);
    switch (instance()->settleBeforeSave(document)) {
    case Saved:
        break;
    case NotSaved:
        return true;
    case Canceled:
        if (canceled)
            *canceled = true;
        return false;
    }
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
    const QPointer<IDocument> guarded(document);
    if (!checkOpenDocuments() || !guarded)
        return false;
    QFileDialog dialog(ICore::mainWindow(), tr("Save File As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(document->filePath().isEmpty() ? fileDialogInitialDirectory()
                                                        : QFileInfo(document->filePath()).absolutePath());
    if (!document->filePath().isEmpty())
        dialog.selectFile(QFileInfo(document->filePath()).fileName());
    if (UserPrompt::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !guarded)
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
