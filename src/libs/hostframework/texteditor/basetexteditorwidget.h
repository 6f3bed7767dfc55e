#pragma once

#include "coreplugin/id.h"
#include "texteditor/codeassist.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QSharedPointer>

class QListWidget;

namespace TextEditor {

class BaseTextDocument;
class BaseTextEditor;

// A place a text points at: the span of the link text and the file it names.
struct Link
{
    bool hasValidTarget() const { return !targetFileName.isEmpty(); }
    bool hasValidLinkText() const { return linkTextStart != linkTextEnd; }

    int linkTextStart = -1;
    int linkTextEnd = -1;
    QString targetFileName;
    int targetLine = 0;
    int targetColumn = 0;
};

// The widget of a text editor. Duplicates share one document. Links under the cursor
// open with F2 or Ctrl+click, hovering asks the pooled hover handlers, and completion
// pops up after three word characters or on Ctrl+Space.
class BaseTextEditorWidget : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit BaseTextEditorWidget(QWidget *parent = nullptr);
    // The widget takes the document over (shared with its duplicates).
    BaseTextEditorWidget(BaseTextDocument *document, QWidget *parent);
    // A duplicate: shares the other widget's document.
    explicit BaseTextEditorWidget(BaseTextEditorWidget *other);
    ~BaseTextEditorWidget() override;

    BaseTextEditor *editor() const;
    BaseTextDocument *baseTextDocument() const { return m_document.data(); }
    bool open(QString *errorString, const QString &fileName, const QString &realFileName);
    // A new editor on a duplicate of this widget; subclasses make their own kind.
    virtual BaseTextEditor *duplicateEditor();

    virtual void unCommentSelection() {}
    void jumpToFileUnderCursor();
    bool openLink(const Link &link);
    virtual Link findLinkAt(const QTextCursor &cursor, bool resolveTarget = true);
    // The tooltip of an extra selection at the position, if any.
    QString extraSelectionTooltip(int pos) const;

    void invokeAssist(AssistReason reason);
    QListWidget *completionPopup() const { return m_popup; }

protected:
    virtual BaseTextEditor *createEditor();
    void showDefaultContextMenu(QContextMenuEvent *event, Core::Id menuContextId);

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void init();
    bool handlePopupKey(QKeyEvent *event);
    void acceptCompletion();
    void hidePopup();

    QSharedPointer<BaseTextDocument> m_document;
    mutable QPointer<BaseTextEditor> m_editor;
    QListWidget *m_popup = nullptr;
    int m_completionStart = -1;
    AssistReason m_completionReason = IdleEditor;
};

} // namespace TextEditor
