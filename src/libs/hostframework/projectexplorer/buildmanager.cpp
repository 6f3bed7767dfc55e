/*
 * Relays a build's result as a signal from one shared object, which is created on first use.
 */
#include "projectexplorer/buildmanager.h"

namespace ProjectExplorer {

BuildManager *BuildManager::instance()
{
    static BuildManager *manager = new BuildManager;
    return manager;
}

void BuildManager::reportBuildFinished(bool success)
{
    emit instance()->buildQueueFinished(success);
}

} // namespace ProjectExplorer
