/*
 * Answers a directory lookup with null and an emptied top-level path, so callers see no version
 * control.
 */
#include "coreplugin/vcsmanager.h"

namespace Core {

VcsManager *VcsManager::instance()
{
    static VcsManager *manager = new VcsManager;
    return manager;
}

IVersionControl *VcsManager::findVersionControlForDirectory(const QString &, QString *topLevelDirectory)
{
    if (topLevelDirectory)
        topLevelDirectory->clear();
    return nullptr;
}

} // namespace Core
