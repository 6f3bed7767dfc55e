/*
 * Opens project files and passes file events on to the open projects. openProject only creates a
 * LumaflwProject; the project registers itself when it opens its root node and unregisters in its
 * destructor, so projects() lists those in between. Saves reported by the document manager reach
 * each project through notifySaved.
 */
#include "project/lumaflowmanager.h"

#include "project/lumaflwproject.h"

#include <coreplugin/documentmanager.h>

#include <QFileInfo>
#include <QPointer>

LumaflowManager::LumaflowManager(QmakeProjectManager::Internal::PravanePlugin *plugin)
    : m_plugin(plugin)
{
    // A project file saved from its editor is read again at once.
    connect(Core::DocumentManager::instance(), &Core::DocumentManager::filesChangedInternally, this,
            [this](const QStringList &files) {
                for (const QString &file : files)
                    notifySaved(file);
            });
}

LumaflowManager::~LumaflowManager() = default;

QString LumaflowManager::mimeType() const
{
    return QStringLiteral("application/vnd.qt.qmakeprofile");
}

ProjectExplorer::Project *LumaflowManager::openProject(const QString &fileName, QString *errorString)
{
    // A folder or a missing path is refused here, before a project object exists.
    if (QFileInfo(fileName).isFile())
        return new LumaflwProject(this, fileName);
    if (errorString)
        *errorString = tr("Failed opening project '%1': Project is not a file").arg(fileName);
    return nullptr;
}

void LumaflowManager::registerProject(LumaflwProject *project)
{
    // The list changes before the signal, here and in unregisterProject, so a receiver that calls
    // projects() sees the new state.
    m_projects.append(project);
    emit projectRegistered(project);
}

void LumaflowManager::unregisterProject(LumaflwProject *project)
{
    m_projects.removeOne(project);
    emit projectUnregistered(project);
}

void LumaflowManager::notifyChanged(const QString &name)
{
    forEachProject([&name](LumaflwProject *project) { project->notifyChanged(name); });
}

void LumaflowManager::notifySaved(const QString &name)
{
    forEachProject([&name](LumaflwProject *project) { project->projectFileSaved(name); });
}

void LumaflowManager::forEachProject(const std::function<void(LumaflwProject *)> &visit)
{
    QList<QPointer<LumaflwProject>> projects;
    for (LumaflwProject *project : qAsConst(m_projects))
        projects.append(project);
    for (const QPointer<LumaflwProject> &project : qAsConst(projects))
        if (project)
            visit(project);
}
