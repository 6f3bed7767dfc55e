/*
 * Reads plug-in files, orders them by dependency and takes them through loading, initialising and
 * shutdown, while keeping a pool of objects that plug-ins share. loadPlugins() drives the start:
 * it reads metadata, links the specs, computes the queue, initialises forwards along it and then
 * calls extensionsInitialized() backwards. A failure is recorded on the spec and in a common list,
 * and the run goes on with the others. Paths and arguments must be set before loadPlugins();
 * shutdown() later walks the same queue in reverse.
 */
#include "extensionsystem/pluginmanager.h"

#include "extensionsystem/iplugin.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace ExtensionSystem {

namespace {
PluginManager *s_instance = nullptr;
}

PluginManager *PluginManager::instance()
{
    if (!s_instance)
        s_instance = new PluginManager;
    return s_instance;
}

PluginManager::PluginManager()
{
    // The first manager constructed becomes the shared one, so a host may create its own before
    // anything calls instance().
    if (!s_instance)
        s_instance = this;
}

PluginManager::~PluginManager()
{
    // Plug-in objects are not deleted along with their specs; that is the work of shutdown(),
    // which has to run before this.
    qDeleteAll(m_specs);
    qDeleteAll(m_loaders);
    if (s_instance == this)
        s_instance = nullptr;
}

void PluginManager::addObject(QObject *obj)
{
    PluginManager *pm = instance();
    {
        // The inner scope releases the lock before the signal. A thread that holds this lock for
        // writing cannot also take it for reading, so a slot calling getObject() would block
        // forever.
        QWriteLocker lock(&pm->m_lock);
        if (!obj || pm->m_objects.contains(obj))
            return;
        pm->m_objects.append(obj);
    }
    emit pm->objectAdded(obj);
}

void PluginManager::removeObject(QObject *obj)
{
    PluginManager *pm = instance();
    if (!obj || !pm->m_objects.contains(obj))
        return;
    // Emitted while the object is still in the pool and without the write lock, so slots can look
    // it up one last time.
    emit pm->aboutToRemoveObject(obj);
    QWriteLocker lock(&pm->m_lock);
    pm->m_objects.removeAll(obj);
}

QList<QObject *> PluginManager::allObjects()
{
    // Takes no lock itself; getObject() and getObjects() hold listLock() for reading around this
    // call.
    return instance()->m_objects;
}

QReadWriteLock *PluginManager::listLock()
{
    return &instance()->m_lock;
}

void PluginManager::setPluginPaths(const QStringList &paths)
{
    instance()->m_pluginPaths = paths;
}

QStringList PluginManager::pluginPaths()
{
    return instance()->m_pluginPaths;
}

void PluginManager::setArguments(const QStringList &arguments)
{
    instance()->m_arguments = arguments;
}

QList<PluginSpec *> PluginManager::plugins()
{
    return instance()->m_specs;
}

QList<PluginSpec *> PluginManager::loadQueue()
{
    return instance()->m_loadQueue;
}

PluginSpec *PluginManager::specForPlugin(const QString &name)
{
    for (PluginSpec *spec : instance()->m_specs)
        if (spec->name() == name)
            return spec;
    return nullptr;
}

QStringList PluginManager::loadErrors()
{
    return instance()->m_errors;
}

void PluginManager::reportError(PluginSpec *spec, const QString &message)
{
    // The text on the spec makes hasError() true, which keeps the later stages away from it. A
    // second message replaces the first on the spec, while m_errors keeps both.
    if (spec)
        spec->m_errorString = message;
    m_errors.append(message);
    emit errorReported(message);
}

void PluginManager::readPluginFile(const QString &filePath)
{
    if (!QLibrary::isLibrary(filePath))
        return;
    auto *loader = new QPluginLoader(filePath);
    // Metadata is read without running the plug-in's code, so a file refused below has had no
    // effect. Such a file gets no spec, only a message.
    const QJsonObject meta = loader->metaData();
    const QString fileName = QFileInfo(filePath).fileName();
    if (meta.isEmpty()) {
        m_errors.append(tr("Skipped %1: not a plug-in.").arg(fileName));
        emit errorReported(m_errors.last());
        delete loader;
        return;
    }
    if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(LUMAFLOW_PLUGIN_IID)) {
        m_errors.append(tr("Skipped %1: wrong interface id \"%2\".")
                            .arg(fileName, meta.value(QStringLiteral("IID")).toString()));
        emit errorReported(m_errors.last());
        delete loader;
        return;
    }
    const QJsonObject data = meta.value(QStringLiteral("MetaData")).toObject();
    const QString name = data.value(QStringLiteral("Name")).toString();
    // Dependencies may be missing, which means none, but if present they must be an array.
    if (name.isEmpty() || !data.value(QStringLiteral("Dependencies")).isUndefined()
            && !data.value(QStringLiteral("Dependencies")).isArray()) {
        m_errors.append(tr("Skipped %1: broken plug-in metadata.").arg(fileName));
        emit errorReported(m_errors.last());
        delete loader;
        return;
    }
    // The first file with a name wins. Files come in folder order and then by file name, so an
    // earlier folder takes precedence.
    if (specForPlugin(name)) {
        m_errors.append(tr("Skipped %1: a plug-in named %2 is already known.").arg(fileName, name));
        emit errorReported(m_errors.last());
        delete loader;
        return;
    }
    auto *spec = new PluginSpec;
    spec->m_name = name;
    spec->m_version = data.value(QStringLiteral("Version")).toString();
    spec->m_category = data.value(QStringLiteral("Category")).toString();
    spec->m_description = data.value(QStringLiteral("Description")).toString();
    spec->m_url = data.value(QStringLiteral("Url")).toString();
    spec->m_vendor = data.value(QStringLiteral("Vendor")).toString();
    spec->m_filePath = filePath;
    for (const QJsonValue &dep : data.value(QStringLiteral("Dependencies")).toArray()) {
        const QJsonObject d = dep.toObject();
        spec->m_dependencies.append({d.value(QStringLiteral("Name")).toString(),
                                     d.value(QStringLiteral("Version")).toString()});
    }
    spec->m_state = PluginSpec::Read;
    // Both lists grow together, so a spec and its loader share an index; loadPlugins() relies on
    // this to find the loader.
    m_specs.append(spec);
    m_loaders.append(loader);
}

void PluginManager::resolveDependencies()
{
    // Repeat until stable: a plug-in whose dependency failed fails too.
    bool changed = true;
    // The first pass turns names into spec pointers. It stops at a spec's first missing
    // dependency, so that spec gets one message and a partial list.
    for (PluginSpec *spec : qAsConst(m_specs)) {
        spec->m_dependencySpecs.clear();
        for (const PluginDependency &dep : spec->m_dependencies) {
            PluginSpec *found = specForPlugin(dep.name);
            if (!found) {
                reportError(spec, tr("Plug-in %1 is not loaded: it needs %2, which was not found.")
                                      .arg(spec->name(), dep.name));
                break;
            }
            spec->m_dependencySpecs.append(found);
        }
    }
    // If A needs B, B needs C and C has failed, with the specs in the order A, B, C, the first
    // round fails B, the second fails A and the third changes nothing. A round that repeats has
    // failed at least one more spec, so the loop ends.
    while (changed) {
        changed = false;
        for (PluginSpec *spec : qAsConst(m_specs)) {
            if (spec->hasError())
                continue;
            for (PluginSpec *dep : qAsConst(spec->m_dependencySpecs)) {
                if (dep->hasError()) {
                    reportError(spec, tr("Plug-in %1 is not loaded: its dependency %2 failed.")
                                          .arg(spec->name(), dep->name()));
                    changed = true;
                    break;
                }
            }
        }
    }
    for (PluginSpec *spec : qAsConst(m_specs))
        if (!spec->hasError())
            spec->m_state = PluginSpec::Resolved;
}

QList<PluginSpec *> PluginManager::computeLoadQueue() const
{
    QList<PluginSpec *> queue;
    QList<PluginSpec *> visiting;
    // Depth-first walk that queues a spec after its dependencies: if A needs B, visiting A queues
    // B and then A. On a cycle the specs involved stay in visiting, so a spec that reaches them
    // later is refused too and is also left out of the queue.
    std::function<bool(PluginSpec *)> visit = [&](PluginSpec *spec) {
        if (queue.contains(spec))
            return true;
        if (visiting.contains(spec))
            return false; // a cycle
        visiting.append(spec);
        for (PluginSpec *dep : spec->m_dependencySpecs)
            if (!visit(dep))
                return false;
        visiting.removeAll(spec);
        queue.append(spec);
        return true;
    };
    for (PluginSpec *spec : m_specs)
        visit(spec);
    return queue;
}

void PluginManager::loadPlugins()
{
    PluginManager *pm = instance();
    QStringList files;
    for (const QString &path : qAsConst(pm->m_pluginPaths)) {
        QDir dir(path);
        const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &entry : entries)
            files.append(dir.absoluteFilePath(entry));
    }
    for (const QString &file : qAsConst(files))
        pm->readPluginFile(file);
    pm->resolveDependencies();
    pm->m_loadQueue = pm->computeLoadQueue();
    for (PluginSpec *spec : qAsConst(pm->m_specs)) {
        // A spec without an error that is not in the queue can only have been stopped by a cycle.
        if (!spec->hasError() && !pm->m_loadQueue.contains(spec))
            pm->reportError(spec, tr("Plug-in %1 is not loaded: its dependencies form a cycle.").arg(spec->name()));
    }
    for (PluginSpec *spec : qAsConst(pm->m_loadQueue)) {
        if (spec->hasError())
            continue;
        // Check again: a dependency may have failed to load or initialise.
        bool depsOk = true;
        // Dependencies stand earlier in the queue, so their outcome is already settled. One whose
        // initialize() returned false is still Loaded and blocks this spec.
        for (PluginSpec *dep : qAsConst(spec->m_dependencySpecs))
            depsOk = depsOk && dep->m_state == PluginSpec::Initialized;
        if (!depsOk) {
            pm->reportError(spec, tr("Plug-in %1 is not loaded: a dependency could not be loaded.")
                                      .arg(spec->name()));
            continue;
        }
        QPluginLoader *loader = pm->m_loaders.at(pm->m_specs.indexOf(spec));
        // This call loads the library and creates the plug-in's root object; it returns null if
        // loading fails.
        QObject *instanceObject = loader->instance();
        auto *plugin = qobject_cast<IPlugin *>(instanceObject);
        if (!plugin) {
            pm->reportError(spec, tr("Plug-in %1 cannot be loaded: %2")
                                      .arg(spec->name(), instanceObject ? tr("not a Lumaflow plug-in")
                                                                        : loader->errorString()));
            continue;
        }
        // Set before initialize(), so that the plug-in can already use pluginSpec() there.
        plugin->m_spec = spec;
        spec->m_plugin = plugin;
        spec->m_state = PluginSpec::Loaded;
        QString error;
        // On failure the object and m_plugin stay, so shutdown() still notifies and deletes this
        // plug-in.
        if (!plugin->initialize(pm->m_arguments, &error)) {
            pm->reportError(spec, tr("Plug-in %1 failed to initialize: %2").arg(spec->name(), error));
            continue;
        }
        spec->m_state = PluginSpec::Initialized;
    }
    // Runs backwards so that dependents go first: with the queue B, A, where A needs B, A is
    // called before B. B can then pick up what A has added to the pool.
    for (int i = pm->m_loadQueue.size() - 1; i >= 0; --i) {
        PluginSpec *spec = pm->m_loadQueue.at(i);
        if (spec->m_state != PluginSpec::Initialized)
            continue;
        spec->m_plugin->extensionsInitialized();
        spec->m_state = PluginSpec::Running;
    }
    emit pm->pluginsChanged();
}

void PluginManager::shutdown()
{
    PluginManager *pm = instance();
    // Shutdown takes three full passes: notify the plug-ins, delete their auto-released objects,
    // then delete the plug-ins. Thus no plug-in is deleted while such objects of another still
    // exist.
    for (int i = pm->m_loadQueue.size() - 1; i >= 0; --i) {
        PluginSpec *spec = pm->m_loadQueue.at(i);
        if (spec->m_plugin)
            spec->m_plugin->aboutToShutdown();
    }
    for (int i = pm->m_loadQueue.size() - 1; i >= 0; --i) {
        PluginSpec *spec = pm->m_loadQueue.at(i);
        IPlugin *plugin = spec->m_plugin;
        if (!plugin)
            continue;
        // The list is copied and emptied first, because the plug-in's destructor deletes whatever
        // it still finds there. Newer objects come first, as addAutoReleasedObject() prepends.
        const QList<QObject *> released = plugin->m_autoReleasedObjects;
        plugin->m_autoReleasedObjects.clear();
        for (QObject *obj : released) {
            removeObject(obj);
            delete obj;
        }
        spec->m_state = PluginSpec::Stopped;
    }
    for (int i = pm->m_loadQueue.size() - 1; i >= 0; --i) {
        PluginSpec *spec = pm->m_loadQueue.at(i);
        if (!spec->m_plugin)
            continue;
        delete spec->m_plugin;
        // Cleared so that a second shutdown() skips this spec.
        spec->m_plugin = nullptr;
        spec->m_state = PluginSpec::Deleted;
    }
}

} // namespace ExtensionSystem
