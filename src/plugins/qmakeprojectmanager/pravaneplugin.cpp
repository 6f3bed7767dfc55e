#include "pravaneplugin.h"

namespace QmakeProjectManager {
namespace Internal {

PravanePlugin::PravanePlugin() = default;

PravanePlugin::~PravanePlugin() = default;

bool PravanePlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    Q_UNUSED(errorString)
    return true;
}

void PravanePlugin::extensionsInitialized()
{
}

} // namespace Internal
} // namespace QmakeProjectManager
