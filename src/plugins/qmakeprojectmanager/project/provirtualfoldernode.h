/*
 * Gives a virtual folder a fixed type name as its label; QmakePriFileNode::matchFolder() makes
 * these and finds them again by path and priority.
 */
#pragma once

#include <projectexplorer/projectnodes.h>

namespace QmakeProjectManager {

// A file-type folder ("Kvo", "Headers", ...) of a project-file node.
class ProVirtualFolderNode : public ProjectExplorer::VirtualFolderNode
{
    Q_OBJECT
public:
    ProVirtualFolderNode(const QString &folderPath, int priority, const QString &typeName)
        : ProjectExplorer::VirtualFolderNode(folderPath, priority), m_typeName(typeName)
    {
    }
    QString displayName() const override { return m_typeName; }
    // An empty text, so these folders show no tooltip.
    QString tooltip() const override { return QString(); }

private:
    QString m_typeName;
};

} // namespace QmakeProjectManager
