#pragma once

#include <QList>
#include <QObject>

namespace Core {

class IDocument;
class IEditor;

// The open documents, each with the editors that show it, in opening order.
class DocumentModel : public QObject
{
    Q_OBJECT
public:
    explicit DocumentModel(QObject *parent = nullptr) : QObject(parent) {}

    // Paths are compared as absolute, cleaned paths.
    IDocument *documentForFilePath(const QString &filePath) const;
    QList<IEditor *> editorsForDocument(IDocument *document) const;
    QList<IEditor *> editorsForFilePath(const QString &filePath) const;
    QList<IDocument *> openedDocuments() const;
    QList<IEditor *> editors() const;
    int documentCount() const { return m_entries.size(); }

    void addEditor(IEditor *editor);
    // Returns true when the editor was the document's last one.
    bool removeEditor(IEditor *editor);

signals:
    void documentsChanged();

private:
    struct Entry
    {
        IDocument *document;
        QList<IEditor *> editors;
    };
    QList<Entry> m_entries;
};

} // namespace Core
