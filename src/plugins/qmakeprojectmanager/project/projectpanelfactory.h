#pragma once

#include <projectexplorer/iprojectpanelfactory.h>

#include <QWidget>

#include <functional>

class LumaflwProject;

namespace ProjectExplorer {
namespace Internal {

// What tells one project panel from another: its row of the panel table and the form
// it hosts. Texts are kept untranslated with their translation contexts.
struct ProjectPanelDescriptor
{
    const char *id;
    const char *nameContext;
    const char *name;
    int priority;
    const char *headingContext;
    const char *heading;
    const char *icon;
    // Builds the hosted form for the project (null for a project of another type).
    std::function<QWidget *(LumaflwProject *project, QWidget *parent)> makeForm;
};

// The panel widget: a details widget always open, holding the form.
class ProjectPanelWidget : public QWidget
{
    Q_OBJECT
public:
    ProjectPanelWidget(const ProjectPanelDescriptor &descriptor, QObject *project, QWidget *parent = nullptr);

    QWidget *form() const { return m_form; }

private:
    QWidget *m_form = nullptr;
};

// One factory class for every project panel, made from its descriptor.
class ProjectPanelFactory : public IProjectPanelFactory
{
    Q_OBJECT
public:
    explicit ProjectPanelFactory(const ProjectPanelDescriptor &descriptor, QObject *parent = nullptr);

    QString id() const override;
    QString displayName() const override;
    int priority() const override;
    bool supports(Project *project) override;
    PropertiesPanel *createPanel(Project *project) override;

    // The panels whose forms exist, in registration order.
    static QList<ProjectPanelDescriptor> descriptors();

private:
    ProjectPanelDescriptor m_descriptor;
};

} // namespace Internal
} // namespace ProjectExplorer
