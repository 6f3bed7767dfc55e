#pragma once

#include "projectexplorer/project.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QTabWidget;

namespace ProjectExplorer {

class IProjectPanelFactory;
class Project;
class PropertiesPanel;

namespace Internal {

// The Project mode's page: a project selector and one tab per pooled panel factory
// that supports the selected project, by ascending priority. Panels are made afresh
// for every project shown.
class ProjectWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectWindow(QWidget *parent = nullptr);
    ~ProjectWindow() override;

    Project *currentProject() const { return m_project; }
    void setCurrentProject(Project *project);
    QTabWidget *tabs() const { return m_tabs; }
    // Shows or hides the tabs that depend on the device's capabilities. Safe to call
    // from a panel's constructor: it never rebuilds the tabs.
    void updatetabs(Project *project, bool flag, bool dnp3, bool iec61850);
    // Builds the tabs of the current project again.
    void refresh();

private:
    struct Capabilities
    {
        bool flag = true;
        bool dnp3 = true;
        bool iec61850 = true;
    };
    void updateSelector();
    void applyCapabilities();
    bool tabShown(const QString &panelId) const;

    QComboBox *m_selector;
    QTabWidget *m_tabs;
    QLabel *m_noProject;
    QPointer<Project> m_project;
    QList<PropertiesPanel *> m_panels;
    QStringList m_panelIds;
    QHash<Project *, Capabilities> m_capabilities;
    bool m_building = false;
};

} // namespace Internal
} // namespace ProjectExplorer
