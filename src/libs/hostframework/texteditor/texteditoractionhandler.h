#pragma once

#include "coreplugin/id.h"

#include <QObject>

class QAction;

namespace TextEditor {

class BaseTextEditorWidget;

// Registers the text-editor commands an editor kind offers, in that kind's context;
// each acts on the current editor's widget.
class TextEditorActionHandler : public QObject
{
    Q_OBJECT
public:
    enum OptionalActions {
        None = 0,
        Format = 1,
        UnCommentSelection = 2,
        UnCollapseAll = 4,
        FollowSymbolUnderCursor = 8,
        JumpToFileUnderCursor = 16
    };

    TextEditorActionHandler(QObject *parent, Core::Id contextId, uint optionalActions = None);

    QAction *unCommentSelectionAction() const { return m_unComment; }
    QAction *jumpToFileAction() const { return m_jumpToFile; }

private:
    static BaseTextEditorWidget *currentWidget();
    void updateActions();

    QAction *m_unComment = nullptr;
    QAction *m_jumpToFile = nullptr;
};

} // namespace TextEditor
