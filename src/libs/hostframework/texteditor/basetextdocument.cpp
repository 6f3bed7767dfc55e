/*
 * Loads, saves and reloads UTF-8 text held in one QTextDocument, whose modified flag serves as the
 * document's own. Opening and reloading both go through readFile, and a failed read returns before
 * the held text is touched. Saving encodes the text as the editor holds it, so its line ends are
 * written as line feeds.
 */
#include "texteditor/basetextdocument.h"

#include "texteditor/syntaxhighlighter.h"

#include "coreplugin/documentmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextDocumentLayout>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>

namespace TextEditor {

BaseTextDocument::BaseTextDocument(QObject *parent)
    : Core::IDocument(parent), m_document(new QTextDocument(this))
{
    // QPlainTextEdit only accepts a document that has this kind of layout, so it must be in place
    // before a widget shows the text.
    m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
    connect(m_document, &QTextDocument::modificationChanged, this, &Core::IDocument::changed);
}

BaseTextDocument::~BaseTextDocument()
{
    // The highlighter goes first, while the text document it works on still exists. If it is
    // already gone, the QPointer is null and the delete does nothing.
    delete m_highlighter.data();
}

QString BaseTextDocument::plainText() const
{
    return m_document->toPlainText();
}

void BaseTextDocument::setSyntaxHighlighter(SyntaxHighlighter *highlighter)
{
    // Without this check, setting the same highlighter again would delete it and then go on using
    // the dead pointer.
    if (m_highlighter == highlighter)
        return;
    delete m_highlighter.data();
    m_highlighter = highlighter;
    if (highlighter) {
        highlighter->setParent(this);
        highlighter->setDocument(m_document);
    }
}

bool BaseTextDocument::readFile(const QString &fileName, QString *text, QString *errorString,
                                QByteArray *digest) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorString)
            *errorString = tr("Cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The digest covers the raw bytes, before decoding and the line end change, so it describes
    // the file as it is on disk.
    if (digest)
        *digest = FileStamp::digestOf(bytes);
    *text = QString::fromUtf8(bytes);
    // Line ends are kept as line feeds inside the editor.
    text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return true;
}

bool BaseTextDocument::open(QString *errorString, const QString &fileName, const QString &realFileName)
{
    QString text;
    const QString source = realFileName.isEmpty() ? fileName : realFileName;
    // Stamped before the read, so that a write arriving during the read is not taken for part of
    // what was read.
    const FileStamp readFrom = FileStamp::of(source);
    QByteArray digest;
    if (!readFile(source, &text, errorString, &digest))
        return false;
    m_document->setPlainText(text);
    // Text taken from another file counts as unsaved: opening a.txt with b.txt as the real file
    // leaves a.txt modified, and documentRead is not called for it.
    m_document->setModified(source != fileName);
    setFilePath(QFileInfo(fileName).absoluteFilePath());
    if (source == fileName)
        Core::DocumentManager::documentRead(this, readFrom, digest);
    return true;
}

bool BaseTextDocument::save(QString *errorString, const QString &fileName, bool autoSave)
{
    const QString target = fileName.isEmpty() ? filePath() : fileName;
    QSaveFile file(target);
    const QByteArray bytes = m_document->toPlainText().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of these steps leaves the old file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorString)
            *errorString =
                tr("%1 could not be written (%2).").arg(QDir::toNativeSeparators(target), file.errorString());
        return false;
    }
    // An autosave writes a copy only; the file path and the modified flag must stay as they are,
    // since the user's own file is still unsaved.
    if (autoSave)
        return true;
    if (QFileInfo(target).absoluteFilePath() != filePath())
        setFilePath(QFileInfo(target).absoluteFilePath());
    m_document->setModified(false);
    emit changed();
    return true;
}

bool BaseTextDocument::setContents(const QByteArray &contents)
{
    m_document->setPlainText(QString::fromUtf8(contents));
    m_document->setModified(false);
    return true;
}

bool BaseTextDocument::isModified() const
{
    return m_document->isModified();
}

bool BaseTextDocument::reload(QString *errorString, ReloadFlag flag, ChangeType type)
{
    if (flag == FlagIgnore)
        return true;
    if (type == TypePermissions) {
        emit changed();
        return true;
    }
    QString text;
    if (!readFile(filePath(), &text, errorString))
        return false;
    // The text is replaced in one undoable step; the cursor of each view stays near.
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    m_document->setModified(false);
    emit changed();
    return true;
}

} // namespace TextEditor
