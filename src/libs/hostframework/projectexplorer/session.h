#pragma once

#include <QList>
#include <QObject>

namespace ProjectExplorer {

class Node;
class Project;
class SessionNode;

// The open projects; the first one opened is the startup project until another is chosen.
class SessionManager : public QObject
{
    Q_OBJECT
public:
    static SessionManager *instance();

    static QList<Project *> projects();
    static bool hasProjects() { return !projects().isEmpty(); }
    static Project *startupProject();
    static void setStartupProject(Project *project);
    // While held (a run of the startup project is going on), the startup project does
    // not follow the editor in front and the tree offers no other one.
    static void holdStartupProject(bool hold);
    static bool isStartupProjectHeld();
    static void addProject(Project *project);
    // Hands the startup role on first, then removes and deletes the project.
    static void removeProject(Project *project);
    // The project that lists the file, else the one whose folder holds it (deepest first).
    static Project *projectForFile(const QString &fileName);
    static Project *projectForNode(Node *node);
    static SessionNode *sessionNode();

signals:
    void startupProjectChanged(ProjectExplorer::Project *project);
    void startupProjectHeldChanged(bool held);
    void projectAdded(ProjectExplorer::Project *project);
    void aboutToRemoveProject(ProjectExplorer::Project *project);
    void projectRemoved(ProjectExplorer::Project *project);

private:
    SessionManager();
    QList<Project *> m_projects;
    Project *m_startupProject = nullptr;
    bool m_startupHeld = false;
    SessionNode *m_sessionNode;
};

} // namespace ProjectExplorer
