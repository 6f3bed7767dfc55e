/*
 * Plain value types for what an evaluated project file holds: its template kind, the keys kept
 * from it, install lists, target paths and a version number. They have no behaviour beyond
 * comparing, clearing and hashing.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace QmakeProjectManager {

// Template kinds of a project file node.
enum QmakeProjectType {
    InvalidProject = 0,
    ApplicationTemplate,
    LibraryTemplate,
    ScriptTemplate,
    AuxTemplate,
    SubDirsTemplate
};

// The project keys the root node keeps after a complete evaluation.
enum QmakeVariable {
    // The numbers are set by hand with gaps (1, 10, 15, 18), so they can't be looped over as a
    // range.
    DefinesVar = 1,
    UiDirVar = 10,
    ConfigVar = 15,
    Makefile = 18,
    ObjectExt = 19,
    ObjectsDir = 20,
    KvoFilesVar = 30,
    MainDeviceVar = 31,
    ExtDevicesVar = 32,
    BgColorVar = 33,
    GateColorVar = 34,
    ShowBlockNoVar = 35,
    ShowBlockIoVar = 36,
    ShowMbusRegAdrVar = 37,
    ShowBlockNameVar = 38,
    DeviceIpVar = 39,
    DevicePortVar = 40,
    DeviceArchVar = 41,
    PlcLanguageVar = 42
};

// Lets QmakeVariable be a QHash key, as in QmakeNodesWatcher::variablesChanged; equal keys hash
// alike for one seed.
inline uint qHash(QmakeVariable key, uint seed = 0)
{
    return ::qHash(int(key), seed);
}

class InstallsItem
{
public:
    InstallsItem(const QString &p, const QStringList &f) : path(p), files(f) {}
    QString path;
    QStringList files;
};

class InstallsList
{
public:
    void clear()
    {
        targetPath.clear();
        items.clear();
    }
    QString targetPath;
    QList<InstallsItem> items;
};

class TargetInformation
{
public:
    bool valid = false;
    QString target;
    QString destDir;
    QString buildDir;
    QString buildTarget;

    bool operator==(const TargetInformation &other) const
    {
        // The valid flag counts too: two objects with equal paths differ if just one is valid.
        return target == other.target && valid == other.valid && destDir == other.destDir
               && buildDir == other.buildDir && buildTarget == other.buildTarget;
    }
    bool operator!=(const TargetInformation &other) const { return !(*this == other); }
};

class ProjectVersion
{
public:
    int major = 0;
    int minor = 0;
    int patch = 0;
};

} // namespace QmakeProjectManager
