/*
 * Opens project files on behalf of the general document opening: the path goes to the plugin's
 * openProject and the project's document comes back. The mime types are those the pooled managers
 * had when updateMimeTypes last ran.
 */
#include "projectexplorer/projectfilefactory.h"

#include "coreplugin/icore.h"
#include "extensionsystem/pluginmanager.h"
#include "projectexplorer/iprojectmanager.h"
#include "projectexplorer/project.h"
#include "projectexplorer/projectexplorer.h"
#include "userprompt/userprompt.h"

#include <QMainWindow>
#include <QMessageBox>

namespace ProjectExplorer {
namespace Internal {

ProjectFileFactory::ProjectFileFactory()
{
    setId(Core::Id("ProjectExplorer.ProjectFileFactory"));
    setDisplayName(tr("Project File Factory"));
    updateMimeTypes();
}

void ProjectFileFactory::updateMimeTypes()
{
    // Built anew at each call, so a manager pooled later counts only after another call.
    QStringList types;
    for (IProjectManager *manager : ExtensionSystem::PluginManager::getObjects<IProjectManager>())
        types.append(manager->mimeType());
    setMimeTypes(types);
}

Core::IDocument *ProjectFileFactory::open(const QString &fileName)
{
    QString error;
    Project *project = ProjectExplorerPlugin::openProject(fileName, &error);
    // The reason is shown here, since the caller gets nothing but null.
    if (!project) {
        QMessageBox box(QMessageBox::Critical, tr("Failed to Open Project"), error, QMessageBox::Ok,
                        Core::ICore::mainWindow());
        UserPrompt::exec(box);
        return nullptr;
    }
    return project->document();
}

} // namespace Internal
} // namespace ProjectExplorer
