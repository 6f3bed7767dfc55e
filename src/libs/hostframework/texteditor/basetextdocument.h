#pragma once

#include "coreplugin/idocument.h"
#include "texteditor/syntaxhighlighter.h"

#include <QPointer>

class QTextDocument;

namespace TextEditor {

class SyntaxHighlighter;

// A text file held in a QTextDocument, shared by every editor that shows it.
class BaseTextDocument : public Core::IDocument
{
    Q_OBJECT
public:
    explicit BaseTextDocument(QObject *parent = nullptr);
    ~BaseTextDocument() override;

    QTextDocument *document() const { return m_document; }
    QString plainText() const;
    void setSyntaxHighlighter(SyntaxHighlighter *highlighter);
    SyntaxHighlighter *syntaxHighlighter() const { return m_highlighter; }

    bool open(QString *errorString, const QString &fileName, const QString &realFileName);
    bool save(QString *errorString, const QString &fileName = QString(), bool autoSave = false) override;
    bool setContents(const QByteArray &contents) override;
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return m_mimeType; }
    void setMimeType(const QString &type) { m_mimeType = type; }
    // A text document keeps its autosave copy unless a kind of file says otherwise.
    bool shouldAutoSave() const override { return true; }
    bool isModified() const override;
    bool isSaveAsAllowed() const override { return true; }
    bool reload(QString *errorString, ReloadFlag flag, ChangeType type) override;

private:
    // digest, when given, takes the digest of the bytes read.
    bool readFile(const QString &fileName, QString *text, QString *errorString, QByteArray *digest = nullptr) const;

    QTextDocument *m_document;
    QPointer<SyntaxHighlighter> m_highlighter;
    QString m_mimeType;
};

} // namespace TextEditor
