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

bool QmakePriFile::save(QString *errorString, const QString &, bool)
{
    // The file is written where it is edited: in its text editor.
    if (errorString)
        *errorString = tr("a project file is saved from its text editor.");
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
