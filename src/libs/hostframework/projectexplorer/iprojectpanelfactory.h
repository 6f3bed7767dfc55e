#pragma once

#include <QObject>
#include <QString>

namespace ProjectExplorer {

class Project;
class PropertiesPanel;

// Makes one tab of the project window for a project.
class IProjectPanelFactory : public QObject
{
    Q_OBJECT
public:
    explicit IProjectPanelFactory(QObject *parent = nullptr) : QObject(parent) {}

    virtual QString id() const = 0;
    virtual QString displayName() const = 0;
    // Tabs are ordered by priority, lowest first.
    virtual int priority() const = 0;
    virtual bool supports(Project *project) = 0;
    // A new panel, owned by the caller.
    virtual PropertiesPanel *createPanel(Project *project) = 0;
};

} // namespace ProjectExplorer
