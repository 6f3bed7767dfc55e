#pragma once

#include "projectfile/prodeadline.h"

#include <projectexplorer/projectnodes.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

class ProFile;
class ProFileReader;
class LumaflwProject;

namespace QmakeProjectManager {

class QmakePriFile;
class QmakeProFileNode;
struct FolderEntry;

// What one evaluation learned about the files its variables name. The evaluation
// fills it in the worker pool, under a deadline of its own; the GUI thread then
// reads the lists from here, so that the same list is not looked up twice (the
// exact and the cumulative side usually agree) and never on the GUI thread.
struct FileChecks
{
    QHash<QString, bool> isFile;
    // By variable values and folders: the paths and the folders that exist.
    QHash<QString, QStringList> existingPaths;
    QHash<QString, QStringList> existingDirs;
    // Runs while the worker fills the checks.
    ProDeadline deadline;
    // The sub-projects of a subdirs project, on each side, and those not deployed.
    QStringList exactSubDirs;
    QStringList cumulativeSubDirs;
    QStringList notDeployed;
    // The variable whose files were being looked for when the deadline passed.
    QString stoppedIn;
};

// The node of a project-language file (the project file or a file it includes): the
// file's own node and the files it lists, grouped in file-type folders.
class QmakePriFileNode : public ProjectExplorer::ProjectNode
{
    Q_OBJECT
public:
    QmakePriFileNode(LumaflwProject *project, QmakeProFileNode *proFileNode, const QString &filePath);
    ~QmakePriFileNode() override;

    LumaflwProject *project() const { return m_project; }
    QmakeProFileNode *proFileNode() const { return m_proFileNode; }
    QString fileDirectory() const { return m_fileDirectory; }
    QmakePriFile *document() const { return m_document; }

    // Rebuilds the file-type folders from an evaluation; a null file means that side
    // of the evaluation did not reach this file.
    void update(ProFile *exactFile, ProFileReader *exactReader, ProFile *cumulativeFile,
                ProFileReader *cumulativeReader);

    bool includedInExactParse() const { return m_includedInExactParse; }
    void setIncludedInExactParse(bool included) { m_includedInExactParse = included; }
    QList<QmakePriFileNode *> subProjectNodesExact() const;

    // Tree actions and the file operations that edit the project file's text.
    QList<ProjectExplorer::ProjectAction> supportedActions(ProjectExplorer::Node *node) const override;
    // An unsaved editor of the file saved (the user is asked), the file writable and
    // its text read: the edit the action makes can be written.
    bool prepareFileChange() override;
    bool addFiles(const QStringList &filePaths, QStringList *notAdded = nullptr) override;
    // A diagram kept outside the project folder comes in as a copy, kept only when listed.
    bool addExistingFiles(const QStringList &filePaths, QStringList *notAdded = nullptr) override;
    bool removeFiles(const QStringList &filePaths, QStringList *notRemoved = nullptr) override;
    bool deleteFiles(const QStringList &filePaths) override;
    bool renameFile(const QString &filePath, const QString &newFilePath) override;
    bool addSubProjects(const QStringList &proFilePaths) override;
    bool removeSubProjects(const QStringList &proFilePaths) override;
    // Writes a key's values; nothing is written when the text would not change.
    bool setProVariable(const QString &variable, const QStringList &values, const QString &scope, int flags);
    // Every change of the file's text: an open editor's unsaved text is saved first
    // (the user is asked) or nothing is written; false when nothing could be written.
    bool editProFile(const std::function<void(ProFile *, QStringList *)> &edit);

    enum ChangeType { AddToProFile = 0, RemoveFromProFile = 1 };
    void changeFiles(const QString &mimeType, const QStringList &filePaths, QStringList *notChanged,
                     ChangeType change);
    bool saveModifiedEditors();
    static bool ensureWriteableProFile(const QString &path);
    static QPair<ProFile *, QStringList> readProFile(const QString &path);
    static QStringList formResources(const QString &formFile);
    static QString varNameForAdding(const QString &mimeType);
    static QStringList varNamesForRemoving();

    bool showInSimpleTree() const override { return false; }
    ProjectExplorer::AddNewInformation addNewInformation(const QStringList &files,
                                                         ProjectExplorer::Node *context) const override;
    bool canAddSubProject(const QString &) const override { return false; }
    bool deploysFolder(const QString &folder) const override;
    QList<ProjectExplorer::RunConfiguration *> runConfigurationsFor(ProjectExplorer::Node *) override { return {}; }

    static QStringList varNames(ProjectExplorer::FileType type, ProFileReader *reader);
    static QStringList baseVPaths(ProFileReader *reader, const QString &projectDir, const QString &buildDir,
                                  FileChecks *checks);
    static QStringList fullVPaths(const QStringList &baseVPaths, ProFileReader *reader, const QString &qmakeVariable,
                                  const QString &projectDir, FileChecks *checks);
    static QSet<QString> filterFilesProVariables(ProjectExplorer::FileType type, const QSet<QString> &files);
    static QSet<QString> filterFilesRecursiveEnumerata(ProjectExplorer::FileType type, const QSet<QString> &files);
    static QSet<QString> recursiveEnumerate(const QString &folder);

    // The existing regular files a variable names (all of the evaluation, or only what
    // pro assigned), through the checks of the evaluation when given.
    static QStringList existingFiles(ProFileReader *reader, const QString &var, const QString &baseDir,
                                     const QStringList &searchDirs, const ProFile *pro, FileChecks *checks);
    // The existing folders a variable names, likewise.
    static QStringList existingDirs(ProFileReader *reader, const QString &var, const QString &baseDir,
                                    FileChecks *checks);
    // The existing paths (files or folders) a variable names, likewise.
    static QStringList existingPaths(ProFileReader *reader, const QString &var, const QString &baseDir,
                                     const QStringList &searchDirs, const ProFile *pro, FileChecks *checks);
    // The files of each type the variables assigned in file list, for one side of
    // the evaluation; rootDir is the project file's folder.
    static QHash<int, QSet<QString>> listedFiles(ProFile *file, ProFileReader *reader, const QString &rootDir,
                                                 FileChecks *checks);

    void watchFolders(const QSet<QString> &folders);
    bool folderChanged(const QString &changedFolder, const QSet<QString> &newFiles);

public slots:
    void scheduleUpdate();

protected:
    friend class QmakeProFileNode;
    void setProFileNode(QmakeProFileNode *node) { m_proFileNode = node; }
    void save(const QStringList &lines);
    QSet<QString> filesInSubTree();
    // Matches a folder description against a folder of the tree; keeps what matches.
    void matchFolder(FolderEntry &entry, ProjectExplorer::FolderNode *folder);
    // File-type folders for the given sets of files.
    void buildTypeFolders(FolderEntry &top, const QHash<int, QSet<QString>> &filesByType) const;

    LumaflwProject *m_project;
    QmakeProFileNode *m_proFileNode;
    QString m_filePath;
    QString m_fileDirectory;
    QmakePriFile *m_document;
    QHash<int, QSet<QString>> m_typeFiles;
    QSet<QString> m_folderFiles;
    QSet<QString> m_watchedFolderSet;
    bool m_includedInExactParse = true;
    FileChecks *m_fileChecks = nullptr; // set by the root node while it applies
};

} // namespace QmakeProjectManager
