/*
 * Creates the actions an editor kind asks for, registers them under shared command ids in that
 * kind's context, and keeps their enabled state in step with the current editor. When triggered,
 * an action looks up the current widget afresh and does nothing if there is none.
 */
#include "texteditor/texteditoractionhandler.h"

#include "coreplugin/actionmanager.h"
#include "coreplugin/editormanager.h"
#include "texteditor/basetexteditor.h"
#include "texteditor/basetexteditorwidget.h"
#include "texteditor/texteditorconstants.h"

#include <QAction>

namespace TextEditor {

TextEditorActionHandler::TextEditorActionHandler(QObject *parent, Core::Id contextId, uint optionalActions)
    : QObject(parent)
{
    const Core::Context context(contextId);
    // The options are bit flags: 18, which is 2 | 16, creates both actions, while the default of 0
    // creates neither.
    if (optionalActions & UnCommentSelection) {
        m_unComment = new QAction(tr("Toggle Comment &Selection"), this);
        Core::ActionManager::registerAction(m_unComment, Core::Id(Constants::UN_COMMENT_SELECTION), context);
        connect(m_unComment, &QAction::triggered, this, [] {
            if (BaseTextEditorWidget *widget = currentWidget())
                widget->unCommentSelection();
        });
    }
    if (optionalActions & JumpToFileUnderCursor) {
        m_jumpToFile = new QAction(tr("Jump To File Under Cursor"), this);
        Core::ActionManager::registerAction(m_jumpToFile, Core::Id(Constants::JUMP_TO_FILE_UNDER_CURSOR), context);
        connect(m_jumpToFile, &QAction::triggered, this, [] {
            if (BaseTextEditorWidget *widget = currentWidget())
                widget->jumpToFileUnderCursor();
        });
    }
    if (Core::EditorManager *manager = Core::EditorManager::instance())
        connect(manager, &Core::EditorManager::currentEditorChanged, this, &TextEditorActionHandler::updateActions);
    // Sets the first state by hand, since the signal reports only later editor changes.
    updateActions();
}

BaseTextEditorWidget *TextEditorActionHandler::currentWidget()
{
    // The cast gives null when there is no current editor or it is not a text editor, and callers
    // rely on that.
    auto *editor = qobject_cast<BaseTextEditor *>(Core::EditorManager::currentEditor());
    return editor ? editor->editorWidget() : nullptr;
}

void TextEditorActionHandler::updateActions()
{
    const bool enabled = currentWidget();
    // An action that was not requested stays null.
    if (m_unComment)
        m_unComment->setEnabled(enabled);
    if (m_jumpToFile)
        m_jumpToFile->setEnabled(enabled);
}

} // namespace TextEditor
