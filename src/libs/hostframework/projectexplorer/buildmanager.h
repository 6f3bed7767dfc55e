#pragma once

#include <QObject>

namespace ProjectExplorer {

// Tells when a build ends; the Build command runs the startup project's build.
class BuildManager : public QObject
{
    Q_OBJECT
public:
    static BuildManager *instance();
    static void reportBuildFinished(bool success);

signals:
    void buildQueueFinished(bool success);

private:
    BuildManager() = default;
};

} // namespace ProjectExplorer
