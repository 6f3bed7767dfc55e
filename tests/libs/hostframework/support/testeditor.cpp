/*
 * Supplies a text document, an editor showing it and a factory for such editors, with counters and
 * switches a test can read or set. Opening goes from the editor to its document, which reads the
 * file, and the text is then copied into the plain text widget. Later edits and reloads here
 * change the document's text, not the widget's. The failure switch and the count of live editors
 * are shared by all editors.
 */
#include "testeditor.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

bool TestEditor::failNextOpen = false;
int TestEditor::liveEditors = 0;

bool TestDocument::openFile(const QString &fileName, QString *errorString)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorString = file.errorString();
        return false;
    }
    m_text = QString::fromUtf8(file.readAll());
    setFilePath(fileName);
    m_modified = false;
    return true;
}

bool TestDocument::save(QString *errorString, const QString &fileName, bool autoSave)
{
    const QString target = fileName.isEmpty() ? filePath() : fileName;
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_text.toUtf8()) < 0 || !file.commit()) {
        *errorString = file.errorString();
        return false;
    }
    // An automatic save writes the file, but the document stays modified, and neither the counter
    // nor the signal reacts.
    if (autoSave)
        return true;
    ++saves;
    m_modified = false;
    emit changed();
    return true;
}

bool TestDocument::reload(QString *errorString, ReloadFlag flag, ChangeType type)
{
    // An ignored change is not counted; a reload that then fails to open the file is.
    if (flag == FlagIgnore)
        return true;
    ++reloads;
    reloadTypes.append(type);
    return openFile(filePath(), errorString);
}

void TestDocument::edit(const QString &text)
{
    m_text = text;
    // Only the step from unmodified to modified is signalled: two edits in a row emit changed
    // once.
    const bool wasModified = m_modified;
    m_modified = true;
    if (!wasModified)
        emit changed();
}

TestEditor::TestEditor(Core::Id context)
    : m_document(new TestDocument(this))
{
    ++liveEditors;
    setContext(Core::Context(context));
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("TestEditorText"));
    setWidget(edit);
}

TestEditor::~TestEditor()
{
    --liveEditors;
}

QPlainTextEdit *TestEditor::textEdit() const
{
    // The cast relies on the constructor having set a QPlainTextEdit as the widget.
    return static_cast<QPlainTextEdit *>(widget());
}

bool TestEditor::open(QString *errorString, const QString &fileName, const QString &)
{
    // Works once: the switch resets itself, and the document is left untouched.
    if (failNextOpen) {
        failNextOpen = false;
        *errorString = QStringLiteral("refused by the test");
        return false;
    }
    if (!m_document->openFile(fileName, errorString))
        return false;
    textEdit()->setPlainText(m_document->text());
    return true;
}

TestEditorFactory::TestEditorFactory(Core::Id id, const QStringList &mimeTypes, Core::Id context)
    : m_context(context)
{
    setId(id);
    setDisplayName(id.toString());
    setMimeTypes(mimeTypes);
}

Core::IEditor *TestEditorFactory::createEditor()
{
    ++created;
    auto *editor = new TestEditor(m_context);
    editor->setId(id());
    editors.append(editor);
    return editor;
}
