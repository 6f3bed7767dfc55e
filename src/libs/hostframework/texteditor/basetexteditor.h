#pragma once

#include "coreplugin/ieditor.h"
#include "texteditor/basetexteditorwidget.h"

#include <QPointer>

class QTextDocument;

namespace TextEditor {

class BaseTextDocument;
class BaseTextEditorWidget;
class CompletionAssistProvider;

// The host's text editor: an editor over a BaseTextEditorWidget, with the position
// and insertion calls that code editing text through an editor uses.
class BaseTextEditor : public Core::IEditor
{
    Q_OBJECT
public:
    enum PositionOperation { Current = 1, EndOfLine = 2, StartOfLine = 3, Anchor = 4, EndOfDoc = 5 };

    explicit BaseTextEditor(BaseTextEditorWidget *editorWidget);
    ~BaseTextEditor() override;

    BaseTextEditorWidget *editorWidget() const { return m_widget; }
    BaseTextDocument *textDocument() const;

    bool open(QString *errorString, const QString &fileName, const QString &realFileName) override;
    Core::IDocument *document() override;
    bool duplicateSupported() const override { return true; }
    Core::IEditor *duplicate() override;
    QByteArray saveState() const override;
    bool restoreState(const QByteArray &state) override;
    int currentLine() const override;
    int currentColumn() const override;
    void gotoLine(int line, int column = 0) override;
    // An editor that is not kept in the editor history when closed.
    virtual bool isTemporary() const { return false; }
    // The completion for this editor; by default the pooled one that supports its id.
    virtual CompletionAssistProvider *completionAssistProvider();

    int position(PositionOperation operation = Current, int at = -1) const;
    void convertPosition(int pos, int *line, int *column) const;
    QString textAt(int pos, int length) const;
    QChar characterAt(int pos) const;
    void setCursorPosition(int pos);
    void insert(const QString &text);
    void replace(int length, const QString &text);
    void select(int toPos);

private:
    QPointer<BaseTextEditorWidget> m_widget;
};

} // namespace TextEditor
