/*
 * Carries lines to the Output pane from whichever thread writes them. write() and writeHtml()
 * first call queuedToOwnThread(), which posts the call again if it came from another thread. On
 * the manager's own thread the line goes to the pane, or into m_pending until setOutputPane()
 * supplies one.
 */
#include "coreplugin/messagemanager.h"

#include "coreplugin/outputpane.h"

#include <QCoreApplication>
#include <QThread>

namespace Core {

MessageManager *MessageManager::instance()
{
    static MessageManager *manager = [] {
        auto *m = new MessageManager;
        // The pane is a widget: the manager lives where the GUI does, whoever asks first.
        if (QCoreApplication::instance())
            m->moveToThread(QCoreApplication::instance()->thread());
        return m;
    }();
    return manager;
}

void MessageManager::setOutputPane(OutputPane *pane)
{
    // Null detaches the pane, and lines collect in m_pending again.
    m_pane = pane;
    if (!m_pane)
        return;
    // Replayed with false whatever flags they were written with, and without a second
    // messageWritten().
    for (const auto &line : qAsConst(m_pending)) {
        if (line.second)
            m_pane->appendHtml(line.first, false);
        else
            m_pane->appendText(line.first, false);
    }
    m_pending.clear();
}

bool MessageManager::queuedToOwnThread(const QString &text, bool isHtml, PrintToOutputPaneFlags flags)
{
    MessageManager *mm = instance();
    if (QThread::currentThread() == mm->thread())
        return false;
    // The text is captured by value because the caller may be gone by then. The posted call enters
    // write() or writeHtml() again, where the threads now match.
    QMetaObject::invokeMethod(
        mm, [text, isHtml, flags] { isHtml ? writeHtml(text, flags) : write(text, flags); }, Qt::QueuedConnection);
    return true;
}

void MessageManager::write(const QString &text, PrintToOutputPaneFlags flags)
{
    if (queuedToOwnThread(text, false, flags))
        return;
    MessageManager *mm = instance();
    // Any of the three flags turns the second argument true; Silent or EnsureSizeHint alone does
    // not.
    if (mm->m_pane)
        mm->m_pane->appendText(text, flags & (ModeSwitch | WithFocus | Flash));
    else
        mm->m_pending.append({text, false});
    emit mm->messageWritten(text, false);
}

void MessageManager::writeHtml(const QString &html, PrintToOutputPaneFlags flags)
{
    if (queuedToOwnThread(html, true, flags))
        return;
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
