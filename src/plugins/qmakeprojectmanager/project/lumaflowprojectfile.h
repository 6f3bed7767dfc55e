#pragma once

#include <coreplugin/idocument.h>

namespace Pravane {
namespace Internal {

// The host's document of a project file; the file itself is edited and saved in its
// text editor, never through this document.
class LumaflowProjectFile : public Core::IDocument
{
    Q_OBJECT
public:
    LumaflowProjectFile(const QString &mimeType, QObject *parent);

    bool save(QString *errorString, const QString &, bool) override
    {
        if (errorString)
            *errorString = tr("a project file is saved from its text editor.");
        return false;
    }
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return m_mimeType; }
    bool isModified() const override { return false; }
    bool isSaveAsAllowed() const override { return false; }
    ReloadBehavior reloadBehavior(ChangeTrigger, ChangeType) const override { return BehaviorSilent; }
    bool reload(QString *, ReloadFlag, ChangeType) override { return true; }

private:
    QString m_mimeType;
};

} // namespace Internal
} // namespace Pravane
