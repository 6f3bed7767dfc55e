#pragma once

#include <extensionsystem/iplugin.h>

class LumaflowManager;
class LumaflwProject;
class QAction;

namespace ProjectExplorer {
class Node;
class Project;
class ProjectExplorerPlugin;
} // namespace ProjectExplorer

namespace Pravane {
namespace Internal {
class ProFileEditorFactory;
}
} // namespace Pravane

namespace QmakeProjectManager {
namespace Internal {

// The project manager plug-in's entry object: registers the project type, the
// project-file editor, the project panels and the menu commands.
class PravanePlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.LumaflowPlugin" FILE "Pravane.json")

public:
    PravanePlugin();
    ~PravanePlugin() override;

    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;

    LumaflowManager *manager() const { return m_manager; }
    LumaflwProject *currentProject() const { return m_currentProject; }

public slots:
    void updateContextActions(ProjectExplorer::Node *node, ProjectExplorer::Project *project);
    void startQuillix();
    void startOrbisk();
    void start61850Browser();
    void downloadProjectFromDevice();
    void prepareForOrbisk();
    void saveProjectAs();

private:
    void startProgram(const QString &fileName);
    // The device form shows its CPU's panel tabs and lists the panels through the host.
    void connectDeviceFormToHost();

    ProjectExplorer::ProjectExplorerPlugin *m_projectExplorer = nullptr;
    Pravane::Internal::ProFileEditorFactory *m_proFileEditorFactory = nullptr;
    LumaflowManager *m_manager = nullptr;
    LumaflwProject *m_currentProject = nullptr;
    QAction *m_saveProjectAsAction = nullptr;
    QAction *m_quillixAction = nullptr;
    QAction *m_browserAction = nullptr;
    QAction *m_downloadProjectAction = nullptr;
    QAction *m_prepareForOrbiskAction = nullptr;
};

} // namespace Internal
} // namespace QmakeProjectManager
