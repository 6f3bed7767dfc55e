#include "nodewrightplugin.h"

#include "scene/conductorrouting.h"

#include "model/eventlogger.h"

namespace Nodewright {
namespace Internal {

namespace {
NodewrightPlugin *s_instance = nullptr;
}

NodewrightPlugin::NodewrightPlugin()
{
    s_instance = this;
}

NodewrightPlugin::~NodewrightPlugin()
{
    if (s_instance == this)
        s_instance = nullptr;
}

NodewrightPlugin *NodewrightPlugin::instance()
{
    return s_instance;
}

bool NodewrightPlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    Q_UNUSED(errorString)
    EventLogger::init();
    // The diagram writer reads the drawn paths of links through the editor.
    ConductorRouting::registerRouteReader();
    return true;
}

void NodewrightPlugin::extensionsInitialized()
{
}

} // namespace Internal
} // namespace Nodewright
