#pragma once

#include <QObject>
#include <QString>

namespace Core {

// A file the host keeps open for an editor: saving, reloading and the modified state.
class IDocument : public QObject
{
    Q_OBJECT
public:
    enum ChangeTrigger { TriggerInternal, TriggerExternal };
    enum ChangeType { TypeContents, TypePermissions, TypeRemoved };
    enum ReloadBehavior { BehaviorAsk, BehaviorSilent };
    enum ReloadFlag { FlagReload, FlagIgnore };

    explicit IDocument(QObject *parent = nullptr);
    ~IDocument() override;

    // Saves under fileName, or under the document's own path when it is empty. An
    // autosave writes the copy and changes neither the path nor the modified state.
    virtual bool save(QString *errorString, const QString &fileName = QString(), bool autoSave = false) = 0;
    virtual bool setContents(const QByteArray &contents);

    QString filePath() const { return m_filePath; }
    virtual void setFilePath(const QString &filePath);
    QString displayName() const;
    void setDisplayName(const QString &name);

    virtual QString defaultPath() const = 0;
    virtual QString suggestedFileName() const = 0;
    virtual QString mimeType() const = 0;
    virtual bool shouldAutoSave() const { return false; }
    virtual bool isModified() const = 0;
    virtual bool isSaveAsAllowed() const = 0;
    virtual bool isFileReadOnly() const;

    virtual ReloadBehavior reloadBehavior(ChangeTrigger trigger, ChangeType type) const;
    virtual bool reload(QString *errorString, ReloadFlag flag, ChangeType type) = 0;
    // A document no editor shows follows its file's removal through reload (TypeRemoved);
    // an editor's keeps its text, and the user is told.
    virtual bool reloadsOnRemoval() const { return false; }
    // Why the file no longer reads into the document (its last reload failed): the editor
    // still shows what it read before, which the file does not hold. Empty while the
    // document holds its file.
    virtual QString unreadReason() const { return QString(); }

    // Writes the autosave copy under fileName and remembers it.
    bool autoSave(QString *errorString, const QString &fileName);
    QString autoSaveName() const { return m_autoSaveName; }
    void removeAutoSaveFile();

signals:
    void changed();
    void aboutToReload();
    void reloadFinished(bool success);
    void filePathChanged(const QString &oldName, const QString &newName);

private:
    QString m_filePath;
    QString m_displayName;
    QString m_autoSaveName;
};

} // namespace Core
