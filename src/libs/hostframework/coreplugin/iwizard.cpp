/*
 * Fetches the wizards from the plugin manager's object pool and sorts them for the caller.
 */
#include "coreplugin/iwizard.h"

#include "extensionsystem/pluginmanager.h"

#include <algorithm>

namespace Core {

QList<IWizard *> IWizard::allWizards()
{
    QList<IWizard *> wizards = ExtensionSystem::PluginManager::getObjects<IWizard>();
    // Stable, so wizards of one category keep the pool's order.
    std::stable_sort(wizards.begin(), wizards.end(), [](IWizard *a, IWizard *b) {
        return a->category() < b->category();
    });
    return wizards;
}

} // namespace Core
