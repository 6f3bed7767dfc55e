/*
 * Implements the parts of a document that do not depend on its format: path and name, the
 * read-only check, the default answer to file changes and the autosave copy. The setters return
 * early when the value is the same, so their signals mean a real change. autoSave() writes through
 * the subclass's save() and remembers the copy, which removeAutoSaveFile() later deletes.
 */
#include "coreplugin/idocument.h"

#include "coreplugin/documentmanager.h"

#include <QFile>
#include <QFileInfo>

namespace Core {

IDocument::IDocument(QObject *parent)
    : QObject(parent)
{
}

IDocument::~IDocument() = default;

bool IDocument::setContents(const QByteArray &)
{
    return false;
}

void IDocument::setFilePath(const QString &filePath)
{
    if (m_filePath == filePath)
        return;
    const QString old = m_filePath;
    m_filePath = filePath;
    // The new path is already stored, so receivers may call filePath(); the old one travels in the
    // signal.
    emit filePathChanged(old, filePath);
    emit changed();
}

QString IDocument::displayName() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    return QFileInfo(m_filePath).fileName();
}

void IDocument::setDisplayName(const QString &name)
{
    if (m_displayName == name)
        return;
    m_displayName = name;
    emit changed();
}

bool IDocument::isFileReadOnly() const
{
    if (m_filePath.isEmpty())
        return false;
    const QFileInfo info(m_filePath);
    // A file that does not exist does not count as read-only.
    return info.exists() && !info.isWritable();
}

IDocument::ReloadBehavior IDocument::reloadBehavior(ChangeTrigger trigger, ChangeType type) const
{
    // Permissions never touch the text; unchanged contents reload quietly after our own writes.
    if (type == TypePermissions)
        return BehaviorSilent;
    // Unsaved edits, an outside change of the contents and a removed file all fall through to the
    // question.
    if (type == TypeContents && trigger == TriggerInternal && !isModified())
        return BehaviorSilent;
    return BehaviorAsk;
}

bool IDocument::autoSave(QString *errorString, const QString &fileName)
{
    if (!save(errorString, fileName, true))
        return false;
    // Reached only after a successful write; a failed one leaves the name of the earlier copy in
    // place.
    DocumentManager::fileRecords()->noteAsItIsNow(fileName);
    m_autoSaveName = fileName;
    return true;
}

void IDocument::removeAutoSaveFile()
{
    if (m_autoSaveName.isEmpty())
        return;
    QFile::remove(m_autoSaveName);
    m_autoSaveName.clear();
}

} // namespace Core
