#pragma once

#include <QObject>
#include <QString>

namespace ProjectExplorer {

class Project;

// Opens project files of one mime type.
class IProjectManager : public QObject
{
    Q_OBJECT
public:
    explicit IProjectManager(QObject *parent = nullptr) : QObject(parent) {}
    virtual QString mimeType() const = 0;
    // The new project, or null with errorString set.
    virtual Project *openProject(const QString &fileName, QString *errorString) = 0;
};

} // namespace ProjectExplorer
