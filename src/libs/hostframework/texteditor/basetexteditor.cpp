/*
 * Adapts a BaseTextEditorWidget to the editor interface, mostly by reading the widget's text
 * cursor or by changing a copy of it and setting it back. The widget is held through a QPointer,
 * so once it is gone, queries about it give null, zero, -1 or empty values and edits do nothing.
 * Text positions count from 0, while line numbers count from 1.
 */
#include "texteditor/basetexteditor.h"

#include "extensionsystem/pluginmanager.h"
#include "texteditor/basetextdocument.h"
#include "texteditor/basetexteditorwidget.h"
#include "texteditor/codeassist.h"
#include "texteditor/texteditorconstants.h"

#include <QDataStream>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace TextEditor {

BaseTextEditor::BaseTextEditor(BaseTextEditorWidget *editorWidget)
    : m_widget(editorWidget)
{
    setWidget(editorWidget);
    setContext(Core::Context(Core::Id(Constants::C_TEXTEDITOR)));
}

BaseTextEditor::~BaseTextEditor() = default;

BaseTextDocument *BaseTextEditor::textDocument() const
{
    return m_widget ? m_widget->baseTextDocument() : nullptr;
}

Core::IDocument *BaseTextEditor::document()
{
    return textDocument();
}

bool BaseTextEditor::open(QString *errorString, const QString &fileName, const QString &realFileName)
{
    return m_widget && m_widget->open(errorString, fileName, realFileName);
}

Core::IEditor *BaseTextEditor::duplicate()
{
    return m_widget ? m_widget->duplicateEditor() : nullptr;
}

QByteArray BaseTextEditor::saveState() const
{
    QByteArray state;
    QDataStream stream(&state, QIODevice::WriteOnly);
    // The layout is a version, then line, column and scroll value, each a qint32. restoreState
    // must read the same order and types, and a changed layout needs a new version number.
    stream << qint32(1) << qint32(currentLine()) << qint32(currentColumn())
           << qint32(m_widget ? m_widget->verticalScrollBar()->value() : 0);
    return state;
}

bool BaseTextEditor::restoreState(const QByteArray &state)
{
    QDataStream stream(state);
    qint32 version = 0, line = 0, column = 0, scroll = 0;
    stream >> version >> line >> column >> scroll;
    // An empty or cut-off state sets the stream to ReadPastEnd, so it is refused here before the
    // cursor moves.
    if (stream.status() != QDataStream::Ok || version != 1 || !m_widget)
        return false;
    gotoLine(line, column);
    // The scroll value has to come after gotoLine, which centres the cursor and would otherwise
    // undo it.
    m_widget->verticalScrollBar()->setValue(scroll);
    return true;
}

int BaseTextEditor::currentLine() const
{
    return m_widget ? m_widget->textCursor().blockNumber() + 1 : 0;
}

int BaseTextEditor::currentColumn() const
{
    return m_widget ? m_widget->textCursor().positionInBlock() + 1 : 0;
}

void BaseTextEditor::gotoLine(int line, int column)
{
    if (!m_widget)
        return;
    // A line of 0 or less goes to the first line; one past the end gives an invalid block and the
    // cursor stays put.
    const QTextBlock block = m_widget->document()->findBlockByNumber(qMax(0, line - 1));
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // A block's length includes its separator, so length - 1 is the end of its text. In "abc" the
    // length is 4: column 9 ends at offset 3, and column 0 at offset 0.
    cursor.setPosition(block.position() + qBound(0, column - 1, block.length() - 1));
    m_widget->setTextCursor(cursor);
    m_widget->centerCursor();
}

CompletionAssistProvider *BaseTextEditor::completionAssistProvider()
{
    // The first supporting provider in pool order wins, so later ones for the same id are not
    // asked.
    for (CompletionAssistProvider *provider : ExtensionSystem::PluginManager::getObjects<CompletionAssistProvider>())
        if (provider->supportsEditor(id()))
            return provider;
    return nullptr;
}

int BaseTextEditor::position(PositionOperation operation, int at) const
{
    if (!m_widget)
        return -1;
    QTextCursor cursor = m_widget->textCursor();
    // This moves a local copy, so the visible cursor stays. It also drops the copy's selection,
    // which means Anchor with an explicit position gives -1.
    if (at != -1)
        cursor.setPosition(at);
    switch (operation) {
    case Current:
        return cursor.position();
    case EndOfLine:
        cursor.movePosition(QTextCursor::EndOfLine);
        return cursor.position();
    case StartOfLine:
        cursor.movePosition(QTextCursor::StartOfLine);
        return cursor.position();
    case Anchor:
        return cursor.hasSelection() ? cursor.anchor() : -1;
    case EndOfDoc:
        cursor.movePosition(QTextCursor::End);
        return cursor.position();
    }
    return -1;
}

void BaseTextEditor::convertPosition(int pos, int *line, int *column) const
{
    const QTextBlock block = m_widget ? m_widget->document()->findBlock(pos) : QTextBlock();
    if (!block.isValid()) {
        *line = -1;
        *column = -1;
        return;
    }
    *line = block.blockNumber() + 1;
    *column = pos - block.position();
}

QString BaseTextEditor::textAt(int pos, int length) const
{
    return m_widget ? m_widget->document()->toPlainText().mid(pos, length) : QString();
}

QChar BaseTextEditor::characterAt(int pos) const
{
    return m_widget ? m_widget->document()->characterAt(pos) : QChar();
}

void BaseTextEditor::setCursorPosition(int pos)
{
    if (!m_widget)
        return;
    QTextCursor cursor = m_widget->textCursor();
    // characterCount includes the final block separator: "abc" counts 4, so the last position
    // allowed is 3.
    cursor.setPosition(qBound(0, pos, m_widget->document()->characterCount() - 1));
    m_widget->setTextCursor(cursor);
}

void BaseTextEditor::insert(const QString &text)
{
    if (m_widget)
        m_widget->insertPlainText(text);
}

void BaseTextEditor::replace(int length, const QString &text)
{
    if (!m_widget)
        return;
    QTextCursor cursor = m_widget->textCursor();
    // With no selection and the cursor at 5, a length of 3 selects 5 to 8, and insertText then
    // replaces that span. With a selection, its anchor is kept, so the span starts there instead.
    cursor.setPosition(cursor.position() + length, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    m_widget->setTextCursor(cursor);
}

void BaseTextEditor::select(int toPos)
{
    if (!m_widget)
        return;
    QTextCursor cursor = m_widget->textCursor();
    // The anchor stays where it was, so repeated calls resize the same selection.
    cursor.setPosition(toPos, QTextCursor::KeepAnchor);
    m_widget->setTextCursor(cursor);
}

} // namespace TextEditor
