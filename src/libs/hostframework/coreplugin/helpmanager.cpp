/*
 * Serves one help manager, created on first use, whose file lookups return no data.
 */
#include "coreplugin/helpmanager.h"

namespace Core {

HelpManager *HelpManager::instance()
{
    static HelpManager *manager = new HelpManager;
    return manager;
}

QByteArray HelpManager::fileData(const QUrl &)
{
    return QByteArray();
}

} // namespace Core
