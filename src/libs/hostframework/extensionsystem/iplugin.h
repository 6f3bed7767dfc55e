#pragma once

#include <QObject>
#include <QStringList>

namespace ExtensionSystem {

class PluginSpec;

// The base of every plug-in object: the host creates it, calls initialize() in load
// order, then extensionsInitialized() in reverse load order, and deletes it at shutdown.
class IPlugin : public QObject
{
    Q_OBJECT
public:
    enum ShutdownFlag { SynchronousShutdown, AsynchronousShutdown };

    IPlugin();
    ~IPlugin() override;

    virtual bool initialize(const QStringList &arguments, QString *errorString) = 0;
    virtual void extensionsInitialized() = 0;
    virtual bool delayedInitialize() { return false; }
    virtual ShutdownFlag aboutToShutdown() { return SynchronousShutdown; }
    virtual QObject *remoteCommand(const QStringList &, const QStringList &) { return nullptr; }

    PluginSpec *pluginSpec() const;

    // Objects the plug-in deletes itself.
    void addObject(QObject *obj);
    void removeObject(QObject *obj);
    // Objects the host removes from the pool and deletes at shutdown, before the plug-in.
    void addAutoReleasedObject(QObject *obj);

signals:
    void asynchronousShutdownFinished();

private:
    friend class PluginManager;
    PluginSpec *m_spec = nullptr;
    QList<QObject *> m_autoReleasedObjects;
};

} // namespace ExtensionSystem

#define LUMAFLOW_PLUGIN_IID "org.qt-project.Qt.LumaflowPlugin"
