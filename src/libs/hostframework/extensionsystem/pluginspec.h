/*
 * Keeps the record of one plug-in, readable by anyone through getters but written only by
 * PluginManager, its friend.
 */
#pragma once

#include <QList>
#include <QString>

namespace ExtensionSystem {

class IPlugin;

// One entry of a plug-in's dependency list; the name must match the other plug-in's name exactly.
struct PluginDependency
{
    QString name;
    QString version;
};

// What the host knows of one plug-in file: its metadata, its state and, once loaded,
// its plug-in object.
class PluginSpec
{
public:
    // Listed in the order a healthy plug-in passes through them. A failed one stays at the last
    // state it reached until shutdown, so ask hasError() to learn of a failure.
    enum State { Invalid, Read, Resolved, Loaded, Initialized, Running, Stopped, Deleted };

    QString name() const { return m_name; }
    QString version() const { return m_version; }
    QString category() const { return m_category; }
    QString description() const { return m_description; }
    QString url() const { return m_url; }
    QString vendor() const { return m_vendor; }
    QString filePath() const { return m_filePath; }
    QList<PluginDependency> dependencies() const { return m_dependencies; }
    QList<PluginSpec *> dependencySpecs() const { return m_dependencySpecs; }
    State state() const { return m_state; }
    bool hasError() const { return !m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }
    IPlugin *plugin() const { return m_plugin; }

private:
    friend class PluginManager;
    QString m_name;
    QString m_version;
    QString m_category;
    QString m_description;
    QString m_url;
    QString m_vendor;
    QString m_filePath;
    QString m_errorString;
    QList<PluginDependency> m_dependencies;
    // Pointers to specs the manager owns, filled in by resolveDependencies().
    QList<PluginSpec *> m_dependencySpecs;
    State m_state = Invalid;
    IPlugin *m_plugin = nullptr;
};

} // namespace ExtensionSystem
