#pragma once

#include "coreplugin/id.h"
#include "projectexplorer/buildconfiguration.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace ProjectExplorer {

class Project;

// A file to deploy and where it goes.
class DeployableFile
{
public:
    DeployableFile(const QString &localFilePath = QString(), const QString &remoteDir = QString())
        : localFilePath(localFilePath), remoteDirectory(remoteDir)
    {
    }
    QString localFilePath;
    QString remoteDirectory;
};

class DeploymentData
{
public:
    void addFile(const DeployableFile &file) { m_files.append(file); }
    QList<DeployableFile> allFiles() const { return m_files; }

private:
    QList<DeployableFile> m_files;
};

class BuildTargetInfo
{
public:
    BuildTargetInfo(const QString &name = QString(), const QString &projectFilePath = QString())
        : targetName(name), projectFilePath(projectFilePath)
    {
    }
    QString targetName;
    QString projectFilePath;
};

class BuildTargetInfoList
{
public:
    QList<BuildTargetInfo> list;
};

// One build target of a project. This host builds and sends without kits or build
// configurations; a target only keeps its id and what the project hands it.
class Target : public QObject
{
    Q_OBJECT
public:
    Target(Project *project, Core::Id id);

    Project *project() const { return m_project; }
    Core::Id id() const { return m_id; }
    QString displayName() const { return m_id.toString(); }
    QList<BuildConfiguration *> buildConfigurations() const { return {}; }
    BuildConfiguration *activeBuildConfiguration() const { return nullptr; }

    void setDeploymentData(const DeploymentData &data) { m_deploymentData = data; }
    DeploymentData deploymentData() const { return m_deploymentData; }
    void setApplicationTargets(const BuildTargetInfoList &targets) { m_applicationTargets = targets; }
    BuildTargetInfoList applicationTargets() const { return m_applicationTargets; }
    // Deploy and run configurations do not exist here.
    void updateDefaultDeployConfigurations() {}
    void updateDefaultRunConfigurations() {}

    QVariantMap toMap() const;
    bool fromMap(const QVariantMap &map);

signals:
    void activeBuildConfigurationChanged(ProjectExplorer::BuildConfiguration *configuration);

private:
    Project *m_project;
    Core::Id m_id;
    DeploymentData m_deploymentData;
    BuildTargetInfoList m_applicationTargets;
};

} // namespace ProjectExplorer
