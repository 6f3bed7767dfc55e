#pragma once

#include <extensionsystem/iplugin.h>

namespace QmakeProjectManager {
namespace Internal {

// The project manager plug-in's entry object.
class PravanePlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.LumaflowPlugin" FILE "Pravane.json")

public:
    PravanePlugin();
    ~PravanePlugin() override;

    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;
};

} // namespace Internal
} // namespace QmakeProjectManager
