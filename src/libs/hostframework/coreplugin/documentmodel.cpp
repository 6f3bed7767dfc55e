/*
 * Keeps the open documents in opening order, each with the editors that show it. An entry begins
 * with the first addEditor for its document and ends when removeEditor takes its last editor.
 * documentsChanged reports these two moments, and not a further editor on a document already open.
 * Lookups by path first find the document, then its entry.
 */
#include "coreplugin/documentmodel.h"

#include "coreplugin/idocument.h"
#include "coreplugin/ieditor.h"

#include <QDir>
#include <QFileInfo>

namespace Core {

namespace {
// An empty path stays empty, which documentForFilePath takes as no match; "a/../b.txt" becomes
// b.txt in the current directory.
QString normalized(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

IDocument *DocumentModel::documentForFilePath(const QString &filePath) const
{
    const QString wanted = normalized(filePath);
    if (wanted.isEmpty())
        return nullptr;
    // Document paths are normalized at each lookup, so a document given a new path is found under
    // it at once.
    for (const Entry &entry : m_entries)
        if (normalized(entry.document->filePath()) == wanted)
            return entry.document;
    return nullptr;
}

QList<IEditor *> DocumentModel::editorsForDocument(IDocument *document) const
{
    for (const Entry &entry : m_entries)
        if (entry.document == document)
            return entry.editors;
    return {};
}

QList<IEditor *> DocumentModel::editorsForFilePath(const QString &filePath) const
{
    return editorsForDocument(documentForFilePath(filePath));
}

QList<IDocument *> DocumentModel::openedDocuments() const
{
    QList<IDocument *> result;
    for (const Entry &entry : m_entries)
        result.append(entry.document);
    return result;
}

QList<IEditor *> DocumentModel::editors() const
{
    QList<IEditor *> result;
    for (const Entry &entry : m_entries)
        result += entry.editors;
    return result;
}

void DocumentModel::addEditor(IEditor *editor)
{
    IDocument *document = editor->document();
    for (Entry &entry : m_entries)
        if (entry.document == document) {
            if (!entry.editors.contains(editor))
                entry.editors.append(editor);
            return;
        }
    m_entries.append({document, {editor}});
    emit documentsChanged();
}

bool DocumentModel::removeEditor(IEditor *editor)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        if (!entry.editors.removeOne(editor))
            continue;
        if (!entry.editors.isEmpty())
            return false;
        // The entry goes before the signal, so listeners already see the model without this
        // document.
        m_entries.removeAt(i);
        emit documentsChanged();
        return true;
    }
    // An editor the model does not hold changes nothing.
    return false;
}

} // namespace Core
