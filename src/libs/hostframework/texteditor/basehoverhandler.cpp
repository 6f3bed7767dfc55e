/*
 * Answers hover and help queries in a fixed order: the old tooltip and help item are cleared,
 * identifyMatch may set new ones, and an empty tooltip then hides the tip.
 */
#include "texteditor/basehoverhandler.h"

#include "texteditor/basetexteditor.h"

#include <QToolTip>

namespace TextEditor {

void BaseHoverHandler::showToolTip(BaseTextEditor *editor, const QPoint &point, int pos)
{
    updateContextHelpId(editor, pos);
    if (m_toolTip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(point, m_toolTip, editor ? editor->widget() : nullptr);
}

void BaseHoverHandler::updateContextHelpId(BaseTextEditor *editor, int pos)
{
    m_toolTip.clear();
    m_lastHelpItem = HelpItem();
    identifyMatch(editor, pos);
}

} // namespace TextEditor
