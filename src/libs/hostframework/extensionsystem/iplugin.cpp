#include "extensionsystem/iplugin.h"

#include "extensionsystem/pluginmanager.h"

namespace ExtensionSystem {

IPlugin::IPlugin() = default;

IPlugin::~IPlugin()
{
    // Objects not released by the manager (a plug-in deleted outside shutdown) go now.
    for (QObject *obj : qAsConst(m_autoReleasedObjects)) {
        PluginManager::removeObject(obj);
        delete obj;
    }
    m_autoReleasedObjects.clear();
}

PluginSpec *IPlugin::pluginSpec() const
{
    return m_spec;
}

void IPlugin::addObject(QObject *obj)
{
    PluginManager::addObject(obj);
}

void IPlugin::removeObject(QObject *obj)
{
    PluginManager::removeObject(obj);
}

void IPlugin::addAutoReleasedObject(QObject *obj)
{
    m_autoReleasedObjects.prepend(obj);
    PluginManager::addObject(obj);
}

} // namespace ExtensionSystem
