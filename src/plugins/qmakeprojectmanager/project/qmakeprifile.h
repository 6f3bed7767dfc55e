#pragma once

#include <coreplugin/idocument.h>

namespace QmakeProjectManager {

class QmakePriFileNode;

// The document that makes the host watch a project or include file (by default the
// node's own, or any other file the node's reading read): a change on disk schedules
// an evaluation of the node's root node.
class QmakePriFile : public Core::IDocument
{
    Q_OBJECT
public:
    explicit QmakePriFile(QmakePriFileNode *node, const QString &filePath = QString());

    bool save(QString *errorString, const QString &fileName, bool autoSave) override;
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return QStringLiteral("application/vnd.qt.qmakeprofile"); }
    bool isModified() const override { return false; }
    bool isSaveAsAllowed() const override { return false; }
    ReloadBehavior reloadBehavior(ChangeTrigger, ChangeType) const override { return BehaviorSilent; }
    bool reload(QString *errorString, ReloadFlag flag, ChangeType type) override;
    // A file the reading read that is gone is read as gone.
    bool reloadsOnRemoval() const override { return true; }

private:
    QmakePriFileNode *m_node;
};

} // namespace QmakeProjectManager
