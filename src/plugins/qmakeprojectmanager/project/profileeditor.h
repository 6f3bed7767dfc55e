#pragma once

#include <texteditor/basehoverhandler.h>
#include <texteditor/basetextdocument.h>
#include <texteditor/basetexteditor.h>
#include <texteditor/basetexteditorwidget.h>
#include <texteditor/keywords.h>
#include <texteditor/syntaxhighlighter.h>
#include <coreplugin/ieditorfactory.h>
#include <utils/uncommentselection.h>

class LumaflowManager;

namespace Pravane {
namespace Internal {

class ProFileCompletionAssistProvider;

// The project file as a text document; it is never autosaved.
class ProFileDocument : public TextEditor::BaseTextDocument
{
    Q_OBJECT
public:
    ProFileDocument();
    QString defaultPath() const override;
    QString suggestedFileName() const override;
    bool shouldAutoSave() const override { return false; }
};

class ProFileEditor : public TextEditor::BaseTextEditor
{
    Q_OBJECT
public:
    explicit ProFileEditor(TextEditor::BaseTextEditorWidget *widget);
    bool isTemporary() const override { return true; }
    Core::IEditor *duplicate() override;
    TextEditor::CompletionAssistProvider *completionAssistProvider() override;
};

// The widget: "#" comments, file names under the cursor as links, the editor's own
// context menu.
class ProFileEditorWidget : public TextEditor::BaseTextEditorWidget
{
    Q_OBJECT
public:
    explicit ProFileEditorWidget(QWidget *parent = nullptr);
    explicit ProFileEditorWidget(ProFileEditorWidget *other);

    void unCommentSelection() override;
    TextEditor::Link findLinkAt(const QTextCursor &cursor, bool resolveTarget = true) override;
    TextEditor::BaseTextEditor *duplicateEditor() override;

protected:
    TextEditor::BaseTextEditor *createEditor() override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Utils::CommentDefinition m_commentDefinition;
};

class ProFileEditorFactory : public Core::IEditorFactory
{
    Q_OBJECT
public:
    explicit ProFileEditorFactory(LumaflowManager *manager = nullptr);
    Core::IEditor *createEditor() override;

private:
    LumaflowManager *m_manager;
};

// Keys in format 0, functions in format 1, comments in format 2, blanks in format 3.
class ProFileHighlighter : public TextEditor::SyntaxHighlighter
{
    Q_OBJECT
public:
    ProFileHighlighter();
    const TextEditor::Keywords &keywords() const { return m_keywords; }

protected:
    void highlightBlock(const QString &text) override;

private:
    TextEditor::Keywords m_keywords;
};

class ProFileHighlighterFactory : public TextEditor::IHighlighterFactory
{
    Q_OBJECT
public:
    ProFileHighlighterFactory();
    TextEditor::SyntaxHighlighter *createHighlighter() const override { return new ProFileHighlighter; }
};

// Help for the word under the mouse: a project key or function of the qmake manual.
class ProFileHoverHandler : public TextEditor::BaseHoverHandler
{
    Q_OBJECT
public:
    explicit ProFileHoverHandler(QObject *parent = nullptr);
    bool acceptEditor(Core::IEditor *editor) override;

signals:
    void creatorHelpRequested(const QUrl &url);

protected:
    void identifyMatch(TextEditor::BaseTextEditor *editor, int pos) override;

private:
    enum ManualKind { VariableManual, FunctionManual, UnknownManual };
    void identifyDocFragment(ManualKind kind, const QString &keyword);

    QString m_docFragment;
    ManualKind m_manualKind = UnknownManual;
    TextEditor::Keywords m_keywords;
};

// The keyword lists of the pooled completion provider (empty without one).
TextEditor::Keywords projectFileKeywords();

} // namespace Internal
} // namespace Pravane
