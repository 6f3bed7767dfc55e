#pragma once

#include "coreplugin/idocument.h"
#include "platform/filestamp.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QFileSystemWatcher;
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

    // Changes to the file between these two calls are our own and reload nothing.
    static void expectFileChange(const QString &fileName);
    static void unexpectFileChange(const QString &fileName);

    // Saves the document; with a question, asks first (Save or Cancel). Every file is
    // looked at first (checkForChanges); a file changed since the document read or
    // saved it is not written over unasked (keep mine, take the file's, or cancel).
    static bool saveDocument(IDocument *document, const QString &question = QString(), bool *canceled = nullptr);
    // Saves each of the documents as saveDocument does, after one look at every file.
    static bool saveDocuments(const QList<IDocument *> &documents);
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
    // The file as the parsed-file cache tells its states apart, and its permissions.
    struct FileState
    {
        FileStamp stamp;
        QFile::Permissions permissions;
        bool exists() const { return stamp.exists; }
        bool operator==(const FileState &o) const { return stamp == o.stamp && permissions == o.permissions; }
        bool operator!=(const FileState &o) const { return !(*this == o); }
    };
    // What the manager knows of a watched document's file.
    struct Held
    {
        QString path;
        // The state the document read or last saved.
        FileState read;
        // A later state the user kept the document's edits over, or was told of.
        bool settled = false;
        FileState settledAt;
    };
    enum SaveOutcome { Saved, NotSaved, Canceled };

    DocumentManager();
    // The one box of a failed save: the file and why.
    static void showSaveFailure(const QString &path, const QString &error);
    static QString normalized(const QString &path);
    static FileState stateOf(const QString &path);
    void watch(IDocument *document);
    void unwatch(IDocument *document);
    // The watcher follows each watched document's path as pathsToWatch says.
    void rearm();
    // The files of these documents compared with what each holds.
    void lookAtEveryFile(const QList<IDocument *> &documents, const QList<IDocument *> &savedNext);
    void handleChange(IDocument *document, bool askIfModified);
    // A document with unsaved edits whose file changed since: keep mine, take the file's
    // or cancel.
    SaveOutcome settleBeforeSave(IDocument *document);
    // The one File Changed box up, about the document (forgotten when it went meanwhile).
    int ask(QMessageBox &box, IDocument *document);
    // Saved, no look taken at the files first.
    static bool saveLooked(IDocument *document, bool *canceled);
    // The states of documents whose file was just written by us.
    void takeWrittenState(const QString &path);

    QFileSystemWatcher *m_watcher;
    QTimer *m_checkTimer;
    QList<QPointer<IDocument>> m_documents;
    QHash<IDocument *, Held> m_held;
    QHash<QString, int> m_expected;
    bool m_asking = false;
    bool m_lookAgain = false;
    QString m_lastVisitedDirectory;
    QString m_projectsDirectory;
    bool m_useProjectsDirectory = true;
};

} // namespace Core
