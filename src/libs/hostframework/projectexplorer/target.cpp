/*
 * Writes a target's id to a settings map and reads it back.
 */
#include "projectexplorer/target.h"

namespace ProjectExplorer {

namespace {
const char kIdKey[] = "ProjectExplorer.ProjectConfiguration.Id";
const char kBuildConfigurationCountKey[] = "ProjectExplorer.Target.BuildConfigurationCount";
} // namespace

Target::Target(Project *project, Core::Id id)
    : m_project(project), m_id(id)
{
}

QVariantMap Target::toMap() const
{
    QVariantMap map;
    map.insert(QLatin1String(kIdKey), m_id.toString());
    // Matches buildConfigurations(), which returns an empty list.
    map.insert(QLatin1String(kBuildConfigurationCountKey), 0);
    return map;
}

bool Target::fromMap(const QVariantMap &map)
{
    const QString id = map.value(QLatin1String(kIdKey)).toString();
    // A map without an id is refused before anything changes, so the target keeps the id it had.
    if (id.isEmpty())
        return false;
    m_id = Core::Id::fromString(id);
    return true;
}

} // namespace ProjectExplorer
