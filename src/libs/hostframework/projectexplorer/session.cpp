/*
 * Holds the open projects, the startup project and the root of the project tree in one object made
 * on first use. The static functions work on that instance, and those that change it announce the
 * change by signals. Adding and removing keep the project list and the tree in step, and
 * removeProject also deletes the project. Two lookups lead from a file name or a tree node back to
 * a project.
 */
#include "projectexplorer/session.h"

#include "projectexplorer/project.h"
#include "projectexplorer/projectnodes.h"

#include <QDir>
#include <QFileInfo>

namespace ProjectExplorer {

SessionManager::SessionManager()
    : m_sessionNode(new SessionNode)
{
    m_sessionNode->setParent(this);
}

SessionManager *SessionManager::instance()
{
    static SessionManager *manager = new SessionManager;
    return manager;
}

QList<Project *> SessionManager::projects()
{
    return instance()->m_projects;
}

Project *SessionManager::startupProject()
{
    return instance()->m_startupProject;
}

SessionNode *SessionManager::sessionNode()
{
    return instance()->m_sessionNode;
}

void SessionManager::setStartupProject(Project *project)
{
    SessionManager *sm = instance();
    // Null clears the startup role, while a project that is not open is ignored.
    if (project && !sm->m_projects.contains(project))
        return;
    if (sm->m_startupProject == project)
        return;
    sm->m_startupProject = project;
    emit sm->startupProjectChanged(project);
}

void SessionManager::holdStartupProject(bool hold)
{
    SessionManager *sm = instance();
    if (sm->m_startupHeld == hold)
        return;
    sm->m_startupHeld = hold;
    emit sm->startupProjectHeldChanged(hold);
}

bool SessionManager::isStartupProjectHeld()
{
    return instance()->m_startupHeld;
}

void SessionManager::addProject(Project *project)
{
    SessionManager *sm = instance();
    if (!project || sm->m_projects.contains(project))
        return;
    sm->m_projects.append(project);
    if (ProjectNode *root = project->rootProjectNode())
        sm->m_sessionNode->addProjectNode(root);
    emit sm->projectAdded(project);
    // Done after projectAdded, so listeners already know the project when startupProjectChanged
    // names it.
    if (!sm->m_startupProject)
        setStartupProject(project);
}

void SessionManager::removeProject(Project *project)
{
    SessionManager *sm = instance();
    if (!project || !sm->m_projects.contains(project))
        return;
    // Whoever follows the startup project lets go of it before it dies.
    if (sm->m_startupProject == project) {
        Project *next = nullptr;
        // The first other project in list order takes over: with A, B, C open and A as startup it
        // is B, and with A alone it is null.
        for (Project *other : qAsConst(sm->m_projects))
            if (other != project) {
                next = other;
                break;
            }
        setStartupProject(next);
    }
    // Listeners can still use the project here, as it is listed and in the tree. By projectRemoved
    // it is deleted, so that pointer may be compared but not followed.
    emit sm->aboutToRemoveProject(project);
    project->saveSettings();
    if (ProjectNode *root = project->rootProjectNode())
        sm->m_sessionNode->removeProjectNode(root);
    sm->m_projects.removeOne(project);
    delete project;
    emit sm->projectRemoved(project);
}

Project *SessionManager::projectForFile(const QString &fileName)
{
    // Paths are compared as text, so relative names are made absolute and "." and ".." are folded
    // first.
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QList<Project *> all = projects();
    for (Project *project : all) {
        if (QDir::cleanPath(project->projectFilePath()) == path)
            return project;
        for (const QString &file : project->files(Project::AllFiles))
            if (QDir::cleanPath(QFileInfo(file).absoluteFilePath()) == path)
                return project;
    }
    Project *best = nullptr;
    int bestLength = -1;
    for (Project *project : all) {
        // The slash keeps /work/app from claiming /work/app2/main.c. Among nested folders the
        // longest match wins, so /work/app/lib beats /work/app.
        const QString folder = QDir::cleanPath(project->projectDirectory()) + QLatin1Char('/');
        if (path.startsWith(folder) && folder.length() > bestLength) {
            best = project;
            bestLength = folder.length();
        }
    }
    return best;
}

Project *SessionManager::projectForNode(Node *node)
{
    if (!node)
        return nullptr;
    // Climb to the project node just below the session.
    Node *top = node->projectNode();
    // The parent folder of a sub-project belongs to the project above it, so each step climbs one
    // project.
    while (top && top->parentFolderNode() && top->parentFolderNode()->nodeType() != SessionNodeType)
        top = top->parentFolderNode()->projectNode();
    for (Project *project : projects())
        if (project->rootProjectNode() == top)
            return project;
    return nullptr;
}

} // namespace ProjectExplorer
