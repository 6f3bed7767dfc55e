#include "project/qmakeprifile.h"

#include "project/lumaflwproject.h"
#include "project/qmakeprifilenode.h"
#include "project/qmakeprofilenode.h"

namespace QmakeProjectManager {

QmakePriFile::QmakePriFile(QmakePriFileNode *node)
    : Core::IDocument(node), m_node(node)
{
    setFilePath(node->path());
}

bool QmakePriFile::save(QString *, const QString &, bool)
{
    return false;
}

bool QmakePriFile::reload(QString *, ReloadFlag, ChangeType type)
{
    // A change of permissions alone leaves the contents as they were.
    if (type == TypePermissions)
        return true;
    if (QmakeProFileNode *root = m_node->proFileNode()) {
        root->setParseInProgressRecursive(true);
        if (root->project())
            root->project()->scheduleAsyncUpdate(root);
    }
    return true;
}

} // namespace QmakeProjectManager
