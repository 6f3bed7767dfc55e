#pragma once

#include <coreplugin/idocument.h>
#include <projectexplorer/iprojectmanager.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectnodes.h>

// A project type for host tests: the project file's folder is the root node, files
// are added as file nodes below it, and every call is counted.
class TestProjectNode : public ProjectExplorer::ProjectNode
{
    Q_OBJECT
public:
    explicit TestProjectNode(const QString &path, int addPriority = 100);

    QList<ProjectExplorer::ProjectAction> supportedActions(ProjectExplorer::Node *node) const override;
    bool prepareFileChange() override
    {
        ++prepared;
        return ready;
    }
    bool addFiles(const QStringList &filePaths, QStringList *notAdded) override;
    bool removeFiles(const QStringList &filePaths, QStringList *notRemoved) override;
    bool deleteFiles(const QStringList &filePaths) override;
    bool renameFile(const QString &filePath, const QString &newFilePath) override;
    ProjectExplorer::AddNewInformation addNewInformation(const QStringList &files,
                                                         ProjectExplorer::Node *context) const override;

    ProjectExplorer::FileNode *fileNode(const QString &path) const;
    // A folder node below the root with the given name, made when missing.
    ProjectExplorer::FolderNode *folder(const QString &name);

    QStringList deleted;
    QList<QPair<QString, QString>> renamed;
    // What prepareFileChange answers, and how often it was asked.
    bool ready = true;
    int prepared = 0;

private:
    int m_addPriority;
};

class TestProjectDocument : public Core::IDocument
{
    Q_OBJECT
public:
    explicit TestProjectDocument(QObject *parent) : Core::IDocument(parent) {}
    bool save(QString *, const QString &, bool) override { return false; }
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return QStringLiteral("application/x-testproject"); }
    bool isModified() const override { return false; }
    bool isSaveAsAllowed() const override { return false; }
    bool reload(QString *, ReloadFlag, ChangeType) override { return true; }
};

class TestProjectManager;

class TestProject : public ProjectExplorer::Project
{
    Q_OBJECT
public:
    TestProject(TestProjectManager *manager, const QString &fileName);
    ~TestProject() override;

    QString displayName() const override;
    Core::IDocument *document() const override { return m_document; }
    ProjectExplorer::IProjectManager *projectManager() const override;
    ProjectExplorer::ProjectNode *rootProjectNode() const override { return m_root; }
    QStringList files(FilesMode mode) const override;
    bool buildProject() override;
    bool sendProject() override;
    TestProjectNode *root() const { return m_root; }

    static int destroyed;
    int builds = 0;
    int sends = 0;
    bool buildResult = true;

protected:
    bool fromMap(const QVariantMap &map) override;

private:
    TestProjectManager *m_manager;
    TestProjectDocument *m_document;
    TestProjectNode *m_root;
};

// Opens "*.tpro" files; a file whose name holds "refuse" is refused, one whose name
// holds "reject" is made but refuses its settings.
class TestProjectManager : public ProjectExplorer::IProjectManager
{
    Q_OBJECT
public:
    QString mimeType() const override { return QStringLiteral("application/x-testproject"); }
    ProjectExplorer::Project *openProject(const QString &fileName, QString *errorString) override;
};
