/*
 * Leaves both its width and its painting to the editor, which is its parent and keeps the line
 * layout.
 */
#include "blockdialogs/linenumberarea.h"

#include "blockdialogs/widgetmacroinput.h"

LineNumberArea::LineNumberArea(WidgetMacroInput *editor)
    : QWidget(editor)
    , m_editor(editor)
{
}

QSize LineNumberArea::sizeHint() const
{
    return QSize(m_editor->numberAreaWidth(), 0);
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    m_editor->paintNumberArea(event);
}
