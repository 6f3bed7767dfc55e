#include "project/qmakeprifile.h"

#include "project/lumaflwproject.h"
#include "project/qmakeprifilenode.h"
#include "project/qmakeprofilenode.h"

namespace QmakeProjectManager {

QmakePriFile::QmakePriFile(QmakePriFileNode *node, const QString &filePath)
    : Core::IDocument(node), m_node(node)
{
    setFilePath(filePath.isEmpty() ? node->path() : filePath);
}

bool QmakePriFile::save(QString *errorString, const QString &, bool)
{
    // The file is written where it is edited: in its text editor.
    if (errorString)
        *errorString = tr("a project file is saved from its text editor.");
    return false;
}

bool QmakePriFile::reload(QString *, ReloadFlag, ChangeType type)
{
    QmakeProFileNode *root = m_node->proFileNode();
    // A change of permissions alone leaves the contents as they were, unless the
    // reading failed: the file may be readable now.
    if (type == TypePermissions && (!root || root->validParse()))
        return true;
    if (root && root->project())
        root->project()->fileChangedOnDisk(root);
    return true;
}

} // namespace QmakeProjectManager
