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

    // Saves the document; with a question, asks first (Save or Cancel).
    static bool saveDocument(IDocument *document, const QString &question = QString(), bool *canceled = nullptr);
    // Asks for a new name (file dialog) and saves the document under it.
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

    // Looks at the watched files now instead of waiting for the watcher's report.
    static void checkForChanges();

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

    DocumentManager();
    // The one box of a failed save: the file and why.
    static void showSaveFailure(const QString &path, const QString &error);
    static QString normalized(const QString &path);
    static FileState stateOf(const QString &path);
    void watch(IDocument *document);
    void unwatch(IDocument *document, const QString &path);
    void fileChanged(const QString &path);
    void folderChanged(const QString &folder);
    void handleChange(const QString &path);
    // A file that is not there is watched through its folder, so that its coming
    // (a creation, or a rename onto it) is seen; the folder is let go when no
    // watched file in it is missing.
    void followFolderOf(const QString &path);

    QFileSystemWatcher *m_watcher;
    QTimer *m_checkTimer;
    QList<QPointer<IDocument>> m_documents;
    QHash<IDocument *, QString> m_watchedPath;
    QHash<QString, FileState> m_states;
    QHash<QString, int> m_expected;
    QSet<QString> m_changedPaths;
    QString m_lastVisitedDirectory;
    QString m_projectsDirectory;
    bool m_useProjectsDirectory = true;
};

} // namespace Core

