#pragma once

#include "coreplugin/id.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace Core {
class IDocument;
}

namespace ProjectExplorer {

class IProjectManager;
class Kit;
class KitMatcher;
class ProjectImporter;
class ProjectNode;
class Target;

// An open project: its document, its tree of nodes and its targets. Subclasses
// build and send; the host calls them from its Build and Run commands.
class Project : public QObject
{
    Q_OBJECT
public:
    enum FilesMode { AllFiles = 0, ExcludeGeneratedFiles = 1 };

    Project();
    ~Project() override;

    virtual QString displayName() const = 0;
    virtual Core::IDocument *document() const = 0;
    virtual IProjectManager *projectManager() const = 0;
    virtual bool supportsKit(Kit *kit, QString *errorMessage = nullptr) const;
    virtual ProjectNode *rootProjectNode() const = 0;
    virtual QStringList files(FilesMode fileMode) const = 0;
    virtual bool buildProject() = 0;
    // Builds now or, when the project cannot be built yet, once it can; done gets the
    // result (it is not called when the project goes first). The Build command comes here.
    virtual void requestBuild(const std::function<void(bool built)> &done)
    {
        const bool built = buildProject();
        if (done)
            done(built);
    }
    virtual bool sendProject() = 0;
    virtual QString generatedUiHeader(const QString &formFile) const;
    virtual QVariantMap toMap() const;
    virtual bool needsConfiguration() const { return false; }
    virtual void configureAsExampleProject(const QStringList &platforms) { Q_UNUSED(platforms) }
    virtual bool supportsNoTargetPanel() const { return false; }
    virtual ProjectImporter *createProjectImporter() const { return nullptr; }
    virtual KitMatcher *createRequiredKitMatcher() const { return nullptr; }
    virtual KitMatcher *createPreferredKitMatcher() const { return nullptr; }
    virtual bool needsSpecialDeployment() const { return false; }

    Core::Id id() const { return m_id; }
    Core::Context projectContext() const { return m_projectContext; }
    Core::Context projectLanguages() const { return m_projectLanguages; }
    QString projectFilePath() const;
    QString projectDirectory() const;

    QList<Target *> targets() const { return m_targets; }
    Target *activeTarget() const { return m_activeTarget; }
    void addTarget(Target *target);
    bool removeTarget(Target *target);
    void setActiveTarget(Target *target);

    // Reads the project's saved map from the host settings and applies it (fromMap).
    bool restoreSettings();
    // Writes toMap() to the host settings under the project file's path.
    void saveSettings();

signals:
    void fileListChanged();
    void displayNameChanged();
    void activeTargetChanged(ProjectExplorer::Target *target);
    void addedTarget(ProjectExplorer::Target *target);
    void aboutToRemoveTarget(ProjectExplorer::Target *target);
    void removedTarget(ProjectExplorer::Target *target);

protected:
    // Restores the targets of the map; false refuses the project.
    virtual bool fromMap(const QVariantMap &map);
    virtual bool setupTarget(Target *target) { Q_UNUSED(target) return true; }

    void setId(Core::Id id) { m_id = id; }
    void setProjectContext(const Core::Context &context) { m_projectContext = context; }
    void setProjectLanguages(const Core::Context &languages) { m_projectLanguages = languages; }

private:
    Core::Id m_id;
    Core::Context m_projectContext;
    Core::Context m_projectLanguages;
    QList<Target *> m_targets;
    Target *m_activeTarget = nullptr;
};

} // namespace ProjectExplorer
