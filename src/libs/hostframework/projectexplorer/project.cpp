/*
 * Keeps a project's targets and saves them through the host settings. The project owns its
 * targets, and the active one is either null or a member of m_targets. Saving goes through toMap()
 * and restoring through fromMap(), which adds the targets again with addTarget(), so listeners get
 * the usual signals.
 */
#include "projectexplorer/project.h"

#include "coreplugin/icore.h"
#include "coreplugin/idocument.h"
#include "projectexplorer/target.h"

#include <QFileInfo>
#include <QSettings>

namespace ProjectExplorer {

namespace {
const char kTargetCountKey[] = "ProjectExplorer.Project.TargetCount";
const char kTargetKey[] = "ProjectExplorer.Project.Target.";
const char kActiveTargetKey[] = "ProjectExplorer.Project.ActiveTarget";

// Settings keys cannot hold every character of a path: the path is stored hex-encoded.
QString settingsKey(const QString &path)
{
    // A path of "/a" gives the key "ProjectMaps/2f61".
    return QStringLiteral("ProjectMaps/") + QString::fromLatin1(path.toUtf8().toHex());
}
} // namespace

Project::Project() = default;

Project::~Project()
{
    qDeleteAll(m_targets);
}

bool Project::supportsKit(Kit *, QString *) const
{
    return true;
}

QString Project::generatedUiHeader(const QString &) const
{
    return QString();
}

QString Project::projectFilePath() const
{
    Core::IDocument *doc = document();
    return doc ? doc->filePath() : QString();
}

QString Project::projectDirectory() const
{
    const QString path = projectFilePath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

void Project::addTarget(Target *target)
{
    if (!target || m_targets.contains(target))
        return;
    // The target is in the list before the signal goes out and before setActiveTarget(), which
    // refuses targets it cannot find there.
    m_targets.append(target);
    emit addedTarget(target);
    // The first target added becomes the active one.
    if (!m_activeTarget)
        setActiveTarget(target);
}

bool Project::removeTarget(Target *target)
{
    if (!target || !m_targets.contains(target))
        return false;
    emit aboutToRemoveTarget(target);
    m_targets.removeOne(target);
    // The target has left the list by now, so value(0) picks another one, or null when none is
    // left.
    if (m_activeTarget == target)
        setActiveTarget(m_targets.value(0));
    emit removedTarget(target);
    // Deleted last, so the pointer is still valid for listeners of the signals above.
    delete target;
    return true;
}

void Project::setActiveTarget(Target *target)
{
    if (target == m_activeTarget || (target && !m_targets.contains(target)))
        return;
    m_activeTarget = target;
    emit activeTargetChanged(target);
}

QVariantMap Project::toMap() const
{
    QVariantMap map;
    map.insert(QLatin1String(kTargetCountKey), m_targets.size());
    // Without an active target this stores -1, which fromMap() passes over.
    map.insert(QLatin1String(kActiveTargetKey), m_targets.indexOf(m_activeTarget));
    for (int i = 0; i < m_targets.size(); ++i)
        map.insert(QLatin1String(kTargetKey) + QString::number(i), m_targets.at(i)->toMap());
    return map;
}

bool Project::fromMap(const QVariantMap &map)
{
    const int count = map.value(QLatin1String(kTargetCountKey), 0).toInt();
    for (int i = 0; i < count; ++i) {
        const QVariantMap targetMap = map.value(QLatin1String(kTargetKey) + QString::number(i)).toMap();
        auto *target = new Target(this, Core::Id());
        if (!target->fromMap(targetMap)) {
            delete target; // a broken entry is passed over
            continue;
        }
        addTarget(target);
    }
    const int active = map.value(QLatin1String(kActiveTargetKey), 0).toInt();
    if (active >= 0 && active < m_targets.size())
        setActiveTarget(m_targets.at(active));
    return true;
}

bool Project::restoreSettings()
{
    // With nothing saved the map is empty, its target count is 0, and fromMap() here still
    // succeeds.
    const QVariantMap map = Core::ICore::settings()->value(settingsKey(projectFilePath())).toMap();
    return fromMap(map);
}

void Project::saveSettings()
{
    Core::ICore::settings()->setValue(settingsKey(projectFilePath()), toMap());
}

} // namespace ProjectExplorer
