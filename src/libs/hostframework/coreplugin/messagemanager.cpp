#include "coreplugin/messagemanager.h"

#include "coreplugin/outputpane.h"

namespace Core {

MessageManager *MessageManager::instance()
{
    static MessageManager *manager = new MessageManager;
    return manager;
}

void MessageManager::setOutputPane(OutputPane *pane)
{
    m_pane = pane;
    if (!m_pane)
        return;
    for (const auto &line : qAsConst(m_pending)) {
        if (line.second)
            m_pane->appendHtml(line.first, false);
        else
            m_pane->appendText(line.first, false);
    }
    m_pending.clear();
}

void MessageManager::write(const QString &text, PrintToOutputPaneFlags flags)
{
    MessageManager *mm = instance();
    if (mm->m_pane)
        mm->m_pane->appendText(text, flags & (ModeSwitch | WithFocus | Flash));
    else
        mm->m_pending.append({text, false});
    emit mm->messageWritten(text, false);
}

void MessageManager::writeHtml(const QString &html, PrintToOutputPaneFlags flags)
{
    MessageManager *mm = instance();
    if (mm->m_pane)
        mm->m_pane->appendHtml(html, flags & (ModeSwitch | WithFocus | Flash));
    else
        mm->m_pending.append({html, true});
    emit mm->messageWritten(html, true);
}

QString MessageManager::statusLine(const QString &color, const QString &text)
{
    return QStringLiteral("<b><FONT COLOR=%1> > %2</FONT></b>").arg(color, text);
}

} // namespace Core
