#pragma once

#include <extensionsystem/iplugin.h>

namespace Nodewright {
namespace Internal {

// The diagram editor plug-in's entry object.
class NodewrightPlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.LumaflowPlugin" FILE "Nodewright.json")

public:
    NodewrightPlugin();
    ~NodewrightPlugin() override;

    static NodewrightPlugin *instance();

    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;
};

} // namespace Internal
} // namespace Nodewright
