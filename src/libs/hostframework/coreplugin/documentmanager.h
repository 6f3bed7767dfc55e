#pragma once

#include "coreplugin/idocument.h"
#include "platform/filerecords.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class PathWatcher;
class QMessageBox;
class QTimer;

namespace Core {

// Watches the files of open documents and reloads them after outside changes;
// saves documents and keeps the folders that file dialogs start in.
class DocumentManager : public QObject
{
    Q_OBJECT
public:
    static DocumentManager *instance();

    static void addDocument(IDocument *document, bool addWatcher = true);
    static bool removeDocument(IDocument *document);
    static QList<IDocument *> documents();

    // What the IDE last read from or wrote into each file: one record per file, which
    // every document and every project of the IDE renews and asks.
    static FileRecords *fileRecords();
    // The document read its file in state readFrom (taken just before the reading) and
    // holds bytes of this digest: what it shows is compared with them, not with the
    // file as it is once watched.
    static void documentRead(IDocument *document, const FileStamp &readFrom, const QByteArray &digest);

    // Changes to the file between these two calls are our own and reload nothing.
    static void expectFileChange(const QString &fileName);
    static void unexpectFileChange(const QString &fileName);

    // Saves the document; with a question, asks first (Save or Cancel). Every file is
    // looked at first (checkForChanges); a file changed since the document read or
    // saved it is not written over unasked (keep mine, take the file's, or cancel),
    // modified or not. A document that holds its file unchanged writes nothing.
    static bool saveDocument(IDocument *document, const QString &question = QString(), bool *canceled = nullptr);
    // Saves each of the documents as saveDocument does, after one look at every file;
    // those whose editor took the file's contents instead go to taken when given.
    static bool saveDocuments(const QList<IDocument *> &documents, QList<IDocument *> *taken = nullptr);
    // Asks for a new name (file dialog) and saves the document under it, once every
    // file was looked at.
    static bool saveDocumentAs(IDocument *document);
    // "Cannot save <file>: <why>", the file named once (a reason that starts with it
    // goes on after it).
    static QString saveFailureText(const QString &path, const QString &error);

    static void setLastVisitedDirectory(const QString &directory);
    static QString lastVisitedDirectory();
    static void setProjectsDirectory(const QString &directory);
    static QString projectsDirectory();
    static void setUseProjectsDirectory(bool use);
    static bool useProjectsDirectory();
    static QString fileDialogInitialDirectory();

    // Looks at every watched document's file now instead of waiting for the watcher's
    // report, and compares it with the state the document read or last saved: an
    // unmodified document is read again, the user is asked about a modified one. One box
    // at a time: false while a box is up, and the files are looked at again once it is
    // answered.
    static bool checkForChanges();
    // The same for the documents open in editors, before a command uses them (a save,
    // Build, Start, Send, Save As): those in savedNext are saved next, and their save asks
    // about a change under their edits itself.
    static bool checkOpenDocuments(const QList<IDocument *> &savedNext = QList<IDocument *>());
    // Whether a File Changed box is up.
    static bool isAsking();

signals:
    void documentReloaded(Core::IDocument *document, Core::IDocument::ChangeType type);
    void filesChangedInternally(const QStringList &files);

private:
    // What the manager knows of a watched document beyond its file's record.
    struct Held
    {
        QString path;
        // The file's record moved on past what the document holds: another document of
        // the file read other bytes from it.
        bool behind = false;
        // A later state the user kept the document's edits over, or was told of.
        bool settled = false;
        FileStamp settledAt;
        // The user kept the edits over a change: later changes are not asked about
        // while they are unsaved (their save asks).
        bool keptMine = false;
        // The paths watched for the document, and the file's state when they were put.
        QStringList watched;
        FileStamp armedAt;
    };
    enum SaveOutcome { Saved, NotSaved, Canceled };

    DocumentManager();
    // The one box of a failed save: the file and why.
    static void showSaveFailure(const QString &path, const QString &error);
    static QString normalized(const QString &path);
    // The file's record takes what a document now holds (what it read or wrote, or the
    // file in state); the other documents of the file are behind when that is other bytes.
    void renewRecord(IDocument *document, const std::function<void()> &note);
    // The document holds the file in state now (read again, or taken as it is).
    void takeState(IDocument *document, const FileStamp &state);
    // Whether the file in state now holds what the document holds: the file's record,
    // unless another document's reading left it behind.
    bool holdsFile(const Held &held, const FileStamp &now);
    void watch(IDocument *document);
    void unwatch(IDocument *document);
    // The watcher follows the document's path as pathsToWatch says; the paths are
    // watched anew when its file is another than when they were put (a file renamed
    // over it). Only this document's paths change; paths shared are counted.
    void rearm(Held &held);
    void dropWatches(Held &held);
    void addWatch(const QString &path);
    void dropWatch(const QString &path);
    // The files of these documents compared with what each holds.
    void lookAtEveryFile(const QList<IDocument *> &documents, const QList<IDocument *> &savedNext);
    void handleChange(IDocument *document, bool askIfModified);
    // A document with unsaved edits whose file changed since: keep mine, take the file's
    // or cancel.
    SaveOutcome settleBeforeSave(IDocument *document);
    // The one File Changed box up, about the document (forgotten when it went meanwhile).
    int ask(QMessageBox &box, IDocument *document);
    // Saved, no look taken at the files first.
    static bool saveLooked(IDocument *document, bool *canceled, bool *taken = nullptr);
    // The states of documents whose file was just written by us.
    void takeWrittenState(const QString &path);

    PathWatcher *m_watcher;
    QTimer *m_checkTimer;
    QSet<IDocument *> m_documents;
    QHash<IDocument *, Held> m_held;
    FileRecords *m_records;
    // How many documents watch each path.
    QHash<QString, int> m_watchCount;
    QHash<QString, int> m_expected;
    bool m_asking = false;
    bool m_lookAgain = false;
    QString m_lastVisitedDirectory;
    QString m_projectsDirectory;
    bool m_useProjectsDirectory = true;
};

} // namespace Core
