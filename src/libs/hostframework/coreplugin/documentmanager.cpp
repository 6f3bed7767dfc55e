/*
 * Keeps open documents in step with their files: it reloads or asks when a file changes outside,
 * and checks before a save writes over such a change. Watcher reports start a short timer, whose
 * timeout passes the watched documents to handleChange and then renews their watches. Saves take a
 * similar look first, after which settleBeforeSave decides between writing, taking the file and
 * stopping. What was last read or written is recorded per path in m_records, while m_held keeps
 * the flags of each watched document. The saves here bracket their write with expectFileChange and
 * unexpectFileChange.
 */
#include "coreplugin/documentmanager.h"

#include "coreplugin/documentmodel.h"
#include "coreplugin/editormanager.h"
#include "coreplugin/icore.h"
#include "coreplugin/messagemanager.h"
#include "platform/pathwatcher.h"
#include "platform/watchedpaths.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace Core {

DocumentManager::DocumentManager()
    : m_watcher(new PathWatcher(this)), m_checkTimer(new QTimer(this)), m_records(new FileRecords)
{
    // Writers often touch a file several times in a row: look once they are done.
    m_checkTimer->setSingleShot(true);
    // Each report restarts the 200 ms: with reports at 0, 100 and 150 ms, the look comes at about
    // 350 ms.
    m_checkTimer->setInterval(200);
    connect(m_watcher, &PathWatcher::fileChanged, m_checkTimer, QOverload<>::of(&QTimer::start));
    connect(m_watcher, &PathWatcher::directoryChanged, m_checkTimer, QOverload<>::of(&QTimer::start));
    connect(m_checkTimer, &QTimer::timeout, this, [] { checkForChanges(); });
}

DocumentManager *DocumentManager::instance()
{
    // Created on first use and not deleted here, so the pointer stays valid for documents that are
    // destroyed late.
    static DocumentManager *manager = new DocumentManager;
    return manager;
}

FileRecords *DocumentManager::fileRecords()
{
    return instance()->m_records;
}

QString DocumentManager::normalized(const QString &path)
{
    return FileRecords::key(path);
}

// Runs note, which updates the record of the document's path, and then works out who else is
// affected. The record is shared by the documents on that path, so when its digest changes, the
// others no longer hold what it describes and are marked behind. Nothing happens, and note is not
// run, for a document that is not watched.
void DocumentManager::renewRecord(IDocument *document, const std::function<void()> &note)
{
    const auto held = m_held.find(document);
    if (held == m_held.end())
        return;
    const QString path = held->path;
    // Taken before note() runs, because note may replace the digest it is compared with.
    const QByteArray before = m_records->recordOf(path).digest;
    note();
    held->behind = false;
    if (m_records->recordOf(path).digest == before)
        return;
    for (auto other = m_held.begin(); other != m_held.end(); ++other)
        if (other.key() != document && other->path == path)
            other->behind = true;
}

// For an unwatched document the path comes out empty, but renewRecord then returns before the
// record is touched.
void DocumentManager::takeState(IDocument *document, const FileStamp &state)
{
    const QString path = m_held.value(document).path;
    renewRecord(document, [this, &path, &state] { m_records->noteState(path, state); });
}

// A matching record is not enough. If documents A and B share a path and A reads new contents, the
// record matches the file again, yet B still shows the old text; its behind flag makes this return
// false.
bool DocumentManager::holdsFile(const Held &held, const FileStamp &now)
{
    return !held.behind && m_records->holds(held.path, now);
}

// Registers a document once; a second call returns early, whatever addWatcher says. Without
// addWatcher the document is listed but gets no entry in m_held, so file changes are not looked at
// for it.
void DocumentManager::addDocument(IDocument *document, bool addWatcher)
{
    DocumentManager *dm = instance();
    if (!document || dm->m_documents.contains(document))
        return;
    dm->m_documents.insert(document);
    // When destroyed arrives the IDocument part is already gone, so the pointer serves as a lookup
    // key here and must not be dereferenced.
    connect(document, &QObject::destroyed, dm, [dm, document] {
        dm->m_documents.remove(document);
        dm->unwatch(document);
    });
    if (!addWatcher)
        return;
    dm->watch(document);
    // A file renamed under the document may have changed before: it is looked at.
    connect(document, &IDocument::filePathChanged, dm, [dm, document] {
        dm->watch(document);
        dm->m_checkTimer->start();
    });
}

bool DocumentManager::removeDocument(IDocument *document)
{
    DocumentManager *dm = instance();
    if (!dm->m_documents.remove(document))
        return false;
    // Both lambdas were connected with dm as their context, so this one call cuts them off before
    // the document is unwatched.
    disconnect(document, nullptr, dm, nullptr);
    dm->unwatch(document);
    return true;
}

QList<IDocument *> DocumentManager::documents()
{
    const QSet<IDocument *> &documents = instance()->m_documents;
    return QList<IDocument *>(documents.cbegin(), documents.cend());
}

// Records the stamp and digest of what a document has just read. If the document is already
// watched under this path, the others on the path may fall behind, and its own earlier answers
// about outside changes no longer apply.
void DocumentManager::documentRead(IDocument *document, const FileStamp &readFrom, const QByteArray &digest)
{
    DocumentManager *dm = instance();
    if (!document)
        return;
    const QString path = normalized(document->filePath());
    const auto note = [dm, &path, &readFrom, &digest] { dm->m_records->noteRead(path, readFrom, digest); };
    const auto held = dm->m_held.find(document);
    if (held == dm->m_held.end() || held->path != path) {
        // Watched under that path later, the document holds this record.
        note();
        return;
    }
    dm->renewRecord(document, note);
    held->settled = false;
    held->keptMine = false;
}

// Starts or restarts watching the document under its current path. A changed path drops the old
// watches first, and an empty one ends the watching. With the same path the flags are reset but
// the existing watches are kept.
void DocumentManager::watch(IDocument *document)
{
    const QString path = normalized(document->filePath());
    if (path.isEmpty()) {
        unwatch(document);
        return;
    }
    const auto old = m_held.find(document);
    if (old != m_held.end() && old->path != path)
        unwatch(document);
    Held &held = m_held[document];
    // The watches and their stamp are carried over the reset, so that rearm can compare against
    // them instead of adding the same paths a second time.
    const QStringList watched = held.watched;
    const FileStamp armedAt = held.armedAt;
    held = Held();
    held.path = path;
    held.watched = watched;
    held.armedAt = armedAt;
    // What the document holds is the file's record: what the document (or the model it
    // shows) read, or what was saved under the path. Without one, the file as it is.
    if (!m_records->isKnown(path))
        m_records->noteAsItIsNow(path);
    rearm(held);
}

void DocumentManager::unwatch(IDocument *document)
{
    const auto held = m_held.find(document);
    if (held == m_held.end())
        return;
    dropWatches(*held);
    m_held.erase(held);
}

// Counts the users of a path. Two documents on one file give a count of 2 but a single addPath;
// dropping one leaves 1, and the watch stays until the other is dropped too.
void DocumentManager::addWatch(const QString &path)
{
    if (m_watchCount[path]++ == 0)
        m_watcher->addPath(path);
}

void DocumentManager::dropWatch(const QString &path)
{
    const auto count = m_watchCount.find(path);
    if (count == m_watchCount.end())
        return;
    if (--*count > 0)
        return;
    m_watchCount.erase(count);
    m_watcher->removePath(path);
}

void DocumentManager::dropWatches(Held &held)
{
    for (const QString &path : qAsConst(held.watched))
        dropWatch(path);
    held.watched.clear();
}

// Brings the document's watches in line with what pathsToWatch asks for now: missing paths are
// added, paths no longer wanted are dropped, and those kept are watched anew if the file's stamp
// differs from the last arming.
void DocumentManager::rearm(Held &held)
{
    const QStringList wanted = pathsToWatch({held.path});
    // A file renamed over or a folder made again is another file than the one the
    // watch was put on: its paths are watched anew.
    const FileStamp now = FileStamp::of(held.path);
    const bool anew = now != held.armedAt;
    held.armedAt = now;
    for (const QString &path : wanted) {
        if (!held.watched.contains(path)) {
            addWatch(path);
        } else if (anew) {
            m_watcher->rewatch(path);
        }
    }
    for (const QString &path : qAsConst(held.watched))
        if (!wanted.contains(path))
            dropWatch(path);
    held.watched = wanted;
}

// Announces a write by the program itself, during which handleChange ignores the path. Calls are
// counted, so each needs its own unexpectFileChange; after two announcements and one release the
// path is still ignored.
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
    m_records->noteAsItIsNow(path);
    for (Held &held : m_held)
        if (held.path == path) {
            held.behind = false;
            held.settled = false;
            held.keptMine = false;
            rearm(held);
        }
}

bool DocumentManager::isAsking()
{
    return instance()->m_asking;
}

// Looks at the watched documents, or returns false without looking if a box is up; the wish is
// then kept in m_lookAgain.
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

// Looks at the opened documents before a save. Those in savedNext are about to be written, so
// handleChange leaves the question about an outside change to settleBeforeSave, and the user is
// not asked twice. False means that a box is already up and the caller should not go on saving.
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
    // Reloads and message boxes can destroy documents further down the list; guarded pointers let
    // the loop skip them.
    QList<QPointer<IDocument>> looked;
    for (IDocument *document : documents)
        looked.append(document);
    do {
        // Cleared before the pass, so that a change noticed during it brings another pass.
        m_lookAgain = false;
        for (const QPointer<IDocument> &document : qAsConst(looked))
            if (document && m_held.contains(document)) {
                handleChange(document, !savedNext.contains(document));
                // Looked up again because handleChange may have removed the entry. The watches are
                // renewed after the change is handled, since the file may have been replaced by
                // another one.
                const auto held = m_held.find(document);
                if (held != m_held.end())
                    rearm(*held);
            }
    } while (m_lookAgain);
}

// Compares the file with what the document holds and decides whether to ignore, report, ask or
// reload. A state that was already dealt with is remembered as settled and passed over until the
// stamp changes again. askIfModified is false for a document whose save comes next.
void DocumentManager::handleChange(IDocument *document, bool askIfModified)
{
    // This is a copy, since signals, reloads and boxes below can change m_held. Updates therefore
    // go through m_held[document], after a check that the entry still exists.
    const Held held = m_held.value(document);
    const QString path = held.path;
    if (m_expected.contains(path))
        return;
    const FileStamp now = FileStamp::of(path);
    // A file back to what the document holds is no change, unless the document was
    // marked as not holding it (a reading that failed): the file reads again, and is
    // taken (or asked about) as a change.
    const bool readsAgain = holdsFile(held, now);
    if (readsAgain) {
        m_held[document].settled = false;
        if (document->unreadReason().isEmpty())
            return;
    } else if (held.settled && now == held.settledAt) {
        return;
    }
    // Kept over an outside change: the edits stay the user's until saved, and the
    // save asks. A mark that the file did not read still follows the file.
    if (held.keptMine && document->isModified()) {
        if (!document->unreadReason().isEmpty()) {
            QString error;
            document->reload(&error, IDocument::FlagIgnore, IDocument::TypeContents);
        }
        return;
    }

    // A folder in the file's place is a file that does not read; one that is gone is removed.
    IDocument::ChangeType type = IDocument::TypeContents;
    // Compared with the recorded stamp: just when time, size and inode are unchanged and the
    // permissions differ is it a change of permissions, which can be handled without treating the
    // contents as new.
    const FileStamp read = m_records->recordOf(path).stamp;
    if (!now.exists)
        type = IDocument::TypeRemoved;
    else if (!readsAgain && read.exists && now.permissions != read.permissions && now.modified == read.modified
             && now.size == read.size && now.inode == read.inode)
        type = IDocument::TypePermissions;

    // Remembers the stamp seen at the start of this call, so that later looks at the same state
    // return early.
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
        // Without this the message would appear again at each look while the file is gone.
        settle();
        return;
    }
    IDocument::ReloadFlag flag = IDocument::FlagReload;
    if (type != IDocument::TypeRemoved
        && document->reloadBehavior(IDocument::TriggerExternal, type) == IDocument::BehaviorAsk) {
        // A save that follows asks about it itself; not about a file back to what the
        // edits were made over, which it writes over unasked.
        if (!askIfModified && !readsAgain)
            return;
        QMessageBox box(QMessageBox::Question, tr("File Changed"),
                        tr("The file %1 has changed outside the editor. Do you want to reload it?")
                            .arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Yes | QMessageBox::No, ICore::mainWindow());
        box.setInformativeText(tr("Yes reads the file into the editor; your unsaved changes are lost. No keeps them "
                                  "in the editor and leaves the file as it is; saving them later asks whether to "
                                  "write them over the file."));
        const int answer = ask(box, document);
        // The document may have been closed or destroyed while the box was up, so the entry is
        // tested before the document is used.
        if (!m_held.contains(document))
            return;
        // A file that changed again while the box was up is looked at again.
        if (FileStamp::of(path) != now)
            m_lookAgain = true;
        if (answer != QMessageBox::Yes) {
            flag = IDocument::FlagIgnore;
            m_held[document].keptMine = true;
        }
    }
    // Reached after a No as well: the document is then told with FlagIgnore, and keeps its text as
    // promised in the box.
    QString error;
    emit document->aboutToReload();
    const bool ok = document->reload(&error, flag, type);
    emit document->reloadFinished(ok);
    if (!m_held.contains(document))
        return;
    if (ok && flag == IDocument::FlagReload) {
        // Passes on the stamp taken before the reading. A fresh one could describe a write that
        // landed after the document had read the file.
        takeState(document, now);
        m_held[document].settled = false;
        m_held[document].keptMine = false;
    } else {
        // A refused or failed reload leaves the record alone. The state is just marked as seen, so
        // a later save can still find that the file differs.
        settle();
    }
    if (!ok && flag == IDocument::FlagReload)
        MessageManager::writeHtml(MessageManager::statusLine(
            QStringLiteral("#FF0000"),
            tr("Cannot reload %1: %2").arg(QDir::toNativeSeparators(path), error).toHtmlEscaped()));
    emit documentReloaded(document, type);
}

// Shows the box while m_asking is set, which makes looks wanted in its nested event loop wait.
// Callers must test m_held for the document afterwards, before they use it.
int DocumentManager::ask(QMessageBox &box, IDocument *document)
{
    const QPointer<IDocument> guarded(document);
    m_asking = true;
    const int answer = UserPrompt::exec(box);
    m_asking = false;
    // What changed while the box was up is looked at once it is answered.
    m_checkTimer->start();
    // The pointer is dead here and is used as a key, so that the callers' test of m_held fails.
    if (!guarded)
        m_held.remove(document);
    return answer;
}

// Decides whether a save may go on. Saved means that the caller should write now, NotSaved that
// the document took the file's contents and needs no writing, and Canceled that nothing may be
// written. A document that is not watched goes straight to Saved.
DocumentManager::SaveOutcome DocumentManager::settleBeforeSave(IDocument *document)
{
    const auto held = m_held.find(document);
    if (held == m_held.end())
        return Saved;
    const FileStamp now = FileStamp::of(held->path);
    // A file that is gone is written back (a folder in its place holds no bytes to lose:
    // the save says why it cannot write); one as it was read is written over. Any other
    // is asked about, modified or not: the document does not hold it.
    if (!now.exists || QFileInfo(held->path).isDir() || holdsFile(*held, now) || m_expected.contains(held->path))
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
    const FileStamp asked = now;
    const int answer = ask(box, document);
    if (!m_held.contains(document))
        return Canceled;
    // The record stays as it was; the save that follows brings it up to date through
    // unexpectFileChange.
    if (answer == QMessageBox::Save)
        return Saved;
    if (answer != QMessageBox::Discard) {
        // Asked about once: the watcher does not ask again about the same change.
        m_held[document].settled = true;
        m_held[document].settledAt = asked;
        return Canceled;
    }
    QString error;
    // Taken again because the file may have changed while the box was up, and before the reload so
    // that a later write is not recorded as read.
    const FileStamp taken = FileStamp::of(path);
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
    takeState(document, taken);
    m_held[document].settled = false;
    m_held[document].keptMine = false;
    emit documentReloaded(document, IDocument::TypeContents);
    return NotSaved;
}

// Builds one sentence from an error that may already begin with the file's name, so that the name
// does not appear twice. For /tmp/a.txt, the error "/tmp/a.txt: Disk full" becomes "Cannot save
// /tmp/a.txt: Disk full", and "a.txt is locked" becomes "Cannot save /tmp/a.txt: it is locked".
QString DocumentManager::saveFailureText(const QString &path, const QString &error)
{
    // A document that gives no reason still gets a sentence that ends.
    QString reason = error.trimmed().isEmpty() ? tr("the file was not written.") : error.trimmed();
    for (const QString &name : {QDir::toNativeSeparators(path), path, QFileInfo(path).fileName()}) {
        if (name.isEmpty() || !reason.startsWith(name))
            continue;
        // The name must be followed by a colon or a space: for a.txt, an error starting with
        // "a.txt.bak" is left as it is.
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

// Saves one document, after an optional question. canceled is set when the user declines, when a
// box is already up, or when the conflict with an outside change ends without a write; a write
// that fails returns false with canceled left false.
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
    // The look may show boxes and reload documents, so the document is checked again through the
    // guarded pointer before it is saved.
    if (!checkOpenDocuments({document})) {
        if (canceled)
            *canceled = true;
        return false;
    }
    return guarded && saveLooked(document, canceled);
}

// Takes one look for the whole list and then saves the documents one by one. Those that took the
// file's contents instead of being written are added to taken, if the caller passed a list.
bool DocumentManager::saveDocuments(const QList<IDocument *> &documents, QList<IDocument *> *taken)
{
    QList<QPointer<IDocument>> saved;
    for (IDocument *document : documents)
        saved.append(document);
    if (!checkOpenDocuments(documents))
        return false;
    bool ok = true;
    for (const QPointer<IDocument> &document : qAsConst(saved)) {
        bool took = false;
        // saveLooked stands before ok in the expression, so a failure does not keep the remaining
        // documents from being saved. A document destroyed in the meantime makes the result false.
        ok = document && saveLooked(document, nullptr, &took) && ok;
        if (took && document && taken)
            taken->append(document);
    }
    return ok;
}

// Expects that checkOpenDocuments has just run. A document without a path goes to saveDocumentAs;
// otherwise the conflict is settled first and the file is written after that.
bool DocumentManager::saveLooked(IDocument *document, bool *canceled, bool *taken)
{
    if (document->filePath().isEmpty())
        return saveDocumentAs(document);
    DocumentManager *dm = instance();
    // A document that holds its file as it is has nothing to write.
    const auto held = dm->m_held.find(document);
    // Being unmodified is not enough to skip the write: the file must also exist in the record,
    // still match it, and have been read without a problem. A removed file is thus written back
    // even if the text was not edited.
    if (held != dm->m_held.end() && !document->isModified() && document->unreadReason().isEmpty()
        && dm->m_records->recordOf(held->path).stamp.exists && dm->holdsFile(*held, FileStamp::of(held->path)))
        return true;
    switch (dm->settleBeforeSave(document)) {
    case Saved:
        break;
    case NotSaved:
        if (taken)
            *taken = true;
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
    // Called before the result is looked at, so that a failed save does not leave the path ignored
    // by later looks.
    unexpectFileChange(path);
    if (!ok) {
        showSaveFailure(path, error);
        return false;
    }
    document->removeAutoSaveFile();
    emit instance()->filesChangedInternally({path});
    return true;
}

// Asks for a target and writes the document there. It returns false if the document forbids it, a
// box is already up, the dialog is dismissed or the write fails; the document's path changes just
// after a successful write.
bool DocumentManager::saveDocumentAs(IDocument *document)
{
    if (!document || !document->isSaveAsAllowed())
        return false;
    // Both the look and the dialog run before the document is used again, and it can be destroyed
    // during either.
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
    // Comes after unexpectFileChange, which has recorded the target by then, so watching under the
    // new path starts from the file just written.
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
    // A path that does not exist is judged by its suffix: /home/u/new is kept as a folder, while
    // /home/u/new.txt gives /home/u. An existing folder is kept even if its name has a suffix.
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
    // Uses the same test as setLastVisitedDirectory, so a project file may be passed and its
    // folder is stored.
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

// The last visited folder comes first; the projects folder counts if it is switched on and set,
// and the home folder is the fallback, so the dialog has a starting place even before anything was
// stored.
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
