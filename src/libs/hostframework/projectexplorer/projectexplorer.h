#pragma once

#include "projectexplorer/projectwindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

namespace ProjectExplorer {

class Node;
class Project;

namespace Internal {
class ProjectFileFactory;
class ProjectFileWizardExtension;
class ProjectTreeWidgetFactory;
} // namespace Internal

// The host's project services: opening and closing projects, the Build and Run
// commands, the current node of the project tree and its context menu, and the
// project window of the Project mode. Made once, after the main window.
class ProjectExplorerPlugin : public QObject
{
    Q_OBJECT
public:
    ProjectExplorerPlugin();
    ~ProjectExplorerPlugin() override;

    static ProjectExplorerPlugin *instance();

    // Opens the project with the pooled manager for its mime type; an open project
    // is returned as it is. On failure null, with the reason in errorString.
    static Project *openProject(const QString &fileName, QString *errorString);
    // Asks about the project's unsaved documents, then closes it; false when cancelled.
    static bool unloadProject(Project *project);
    // Saves every modified document without asking.
    static bool saveModifiedFiles();

    Node *currentNode() const { return m_currentNode; }
    Project *currentProject() const;
    void setCurrentNode(Node *node);
    void requestProjectModeUpdate(Project *project);
    Internal::ProjectWindow *proWindow() const { return m_projectWindow; }

    // The tree's context menu for the node: what its project node supports.
    QMenu *createContextMenu(Node *node, QWidget *parent);
    // The node that "Add New..." was asked on, for the wizard's project page.
    Node *addNewContext() const { return m_addNewContext; }

    QAction *buildAction() const { return m_buildAction; }
    QAction *runAction() const { return m_runAction; }

    void buildStartupProject();
    void runStartupProject();

signals:
    void currentNodeChanged(ProjectExplorer::Node *node, ProjectExplorer::Project *project);

private:
    void emitCurrentNode();
    void nodesAboutToBeRemoved(const QList<Node *> &stale);
    void addNewFile(Node *node);
    void addExistingFiles(Node *node, bool directory);
    void removeFile(Node *node, bool erase);
    void renameFile(Node *node);

    Node *m_currentNode = nullptr;
    Node *m_addNewContext = nullptr;
    QAction *m_buildAction;
    QAction *m_runAction;
    QAction *m_closeProjectAction;
    QPointer<Internal::ProjectWindow> m_projectWindow;
    Internal::ProjectFileFactory *m_projectFileFactory;
    Internal::ProjectTreeWidgetFactory *m_treeFactory;
    Internal::ProjectFileWizardExtension *m_wizardExtension;
};

} // namespace ProjectExplorer
