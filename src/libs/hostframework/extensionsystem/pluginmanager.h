#pragma once

#include "aggregation/aggregate.h"
#include "extensionsystem/pluginspec.h"

#include <QObject>
#include <QReadWriteLock>
#include <QStringList>

class QPluginLoader;

namespace ExtensionSystem {

class IPlugin;

// Finds the plug-ins in the plug-in folders, loads them in dependency order and keeps
// the object pool through which plug-ins find each other's objects.
class PluginManager : public QObject
{
    Q_OBJECT
public:
    static PluginManager *instance();

    PluginManager();
    ~PluginManager() override;

    // Object pool. Objects that belong to an aggregate are found through any component.
    static void addObject(QObject *obj);
    static void removeObject(QObject *obj);
    static QList<QObject *> allObjects();
    static QReadWriteLock *listLock();

    template <typename T>
    static T *getObject()
    {
        QReadLocker lock(listLock());
        for (QObject *obj : allObjects())
            if (T *result = Aggregation::query<T>(obj))
                return result;
        return nullptr;
    }

    template <typename T>
    static QList<T *> getObjects()
    {
        QReadLocker lock(listLock());
        QList<T *> results;
        for (QObject *obj : allObjects())
            if (T *result = Aggregation::query<T>(obj))
                results.append(result);
        return results;
    }

    // Plug-ins.
    static void setPluginPaths(const QStringList &paths);
    static QStringList pluginPaths();
    static void setArguments(const QStringList &arguments);
    // Reads every plug-in in the folders, resolves dependencies, loads and initialises
    // those that can run. Problems are kept as messages (loadErrors), never fatal.
    static void loadPlugins();
    // The plug-ins in load order (dependencies first); plug-ins that failed are included.
    static QList<PluginSpec *> plugins();
    static QList<PluginSpec *> loadQueue();
    static PluginSpec *specForPlugin(const QString &name);
    static QStringList loadErrors();
    // Calls aboutToShutdown and deletes plug-ins and their auto-released objects in
    // reverse load order.
    static void shutdown();

signals:
    void objectAdded(QObject *obj);
    void aboutToRemoveObject(QObject *obj);
    void pluginsChanged();
    void errorReported(const QString &message);

private:
    void readPluginFile(const QString &filePath);
    void resolveDependencies();
    void reportError(PluginSpec *spec, const QString &message);
    QList<PluginSpec *> computeLoadQueue() const;

    QStringList m_pluginPaths;
    QStringList m_arguments;
    QList<PluginSpec *> m_specs;
    QList<PluginSpec *> m_loadQueue;
    QList<QPluginLoader *> m_loaders;
    QList<QObject *> m_objects;
    QStringList m_errors;
    QReadWriteLock m_lock{QReadWriteLock::Recursive};
};

} // namespace ExtensionSystem
