/*
 * Adds three signals to the tree-change notifications of its base: a node's template kind changed,
 * its kept variables changed, or its project file was updated, with the outcome.
 */
#pragma once

#include "project/projectvaluetypes.h"

#include <projectexplorer/nodeswatcher.h>

namespace QmakeProjectManager {

class QmakeProFileNode;

// The project-file nodes' own notifications, on top of the tree changes.
class QmakeNodesWatcher : public ProjectExplorer::NodesWatcher
{
    Q_OBJECT
public:
    explicit QmakeNodesWatcher(QObject *parent = nullptr) : ProjectExplorer::NodesWatcher(parent) {}

signals:
    // The argument types carry their full namespace because Qt matches signal signatures by their
    // spelled text in string-based connections.
    void projectTypeChanged(QmakeProjectManager::QmakeProFileNode *projectNode,
                            QmakeProjectManager::QmakeProjectType oldType,
                            QmakeProjectManager::QmakeProjectType newType);
    void variablesChanged(QmakeProjectManager::QmakeProFileNode *projectNode,
                          const QHash<QmakeProjectManager::QmakeVariable, QStringList> &oldValues,
                          const QHash<QmakeProjectManager::QmakeVariable, QStringList> &newValues);
    void proFileUpdated(QmakeProjectManager::QmakeProFileNode *projectNode, bool success, bool parseInProgress);
};

} // namespace QmakeProjectManager
