#pragma once

#include <projectexplorer/iprojectmanager.h>

#include <QList>

#include <functional>

namespace Core {
class IDocument;
}
namespace ProjectExplorer {
class FileNode;
class Node;
class Project;
} // namespace ProjectExplorer

class LumaflwProject;

namespace QmakeProjectManager {
namespace Internal {
class PravanePlugin;
}
} // namespace QmakeProjectManager

// Opens "*.kvopro" files as projects, keeps the open ones and relays their events to
// the diagram editor.
class LumaflowManager : public ProjectExplorer::IProjectManager
{
    Q_OBJECT
public:
    explicit LumaflowManager(QmakeProjectManager::Internal::PravanePlugin *plugin = nullptr);
    ~LumaflowManager() override;

    QString mimeType() const override;
    ProjectExplorer::Project *openProject(const QString &fileName, QString *errorString) override;

    void registerProject(LumaflwProject *project);
    void unregisterProject(LumaflwProject *project);
    QList<LumaflwProject *> projects() const { return m_projects; }
    // A project file was rewritten: every open project re-reads what it holds of it.
    void notifyChanged(const QString &name);
    // The same for a file saved from its editor, whose keys are then read too.
    void notifySaved(const QString &name);

    void setContextNode(ProjectExplorer::Node *node) { m_contextNode = node; }
    ProjectExplorer::Node *contextNode() const { return m_contextNode; }
    void setContextProject(ProjectExplorer::Project *project) { m_contextProject = project; }
    ProjectExplorer::Project *contextProject() const { return m_contextProject; }
    void setContextFile(ProjectExplorer::FileNode *file) { m_contextFile = file; }
    ProjectExplorer::FileNode *contextFile() const { return m_contextFile; }

signals:
    void projectRegistered(LumaflwProject *project);
    void projectUnregistered(LumaflwProject *project);
    void openedDocumentDetected(LumaflwProject *project, Core::IDocument *document);

private:
    // Over a copy: a project that unregisters meanwhile is still visited, one that is
    // deleted meanwhile is not.
    void forEachProject(const std::function<void(LumaflwProject *)> &visit);

    QList<LumaflwProject *> m_projects;
    QmakeProjectManager::Internal::PravanePlugin *m_plugin;
    ProjectExplorer::Node *m_contextNode = nullptr;
    ProjectExplorer::Project *m_contextProject = nullptr;
    ProjectExplorer::FileNode *m_contextFile = nullptr;
};
