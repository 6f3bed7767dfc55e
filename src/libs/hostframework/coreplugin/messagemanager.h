#pragma once

#include <QObject>
#include <QPair>
#include <QStringList>

namespace Core {

class OutputPane;

// Writes lines into the host's Output pane.
class MessageManager : public QObject
{
    Q_OBJECT
public:
    enum PrintToOutputPaneFlag {
        NoModeSwitch = 0,
        ModeSwitch = 1,
        WithFocus = 2,
        EnsureSizeHint = 4,
        Silent = 256,
        Flash = 512
    };
    Q_DECLARE_FLAGS(PrintToOutputPaneFlags, PrintToOutputPaneFlag)

    static MessageManager *instance();

    // Both may be called from any thread; lines from other threads are queued to
    // the GUI thread in the order they were written.
    static void write(const QString &text, PrintToOutputPaneFlags flags = NoModeSwitch);
    static void writeHtml(const QString &html, PrintToOutputPaneFlags flags = NoModeSwitch);

    // The coloured status line of the Output pane: "<b><FONT COLOR=c> > text</FONT></b>".
    static QString statusLine(const QString &color, const QString &text);

    void setOutputPane(OutputPane *pane);
    OutputPane *outputPane() const { return m_pane; }

signals:
    void messageWritten(const QString &text, bool isHtml);

private:
    MessageManager() = default;
    static bool queuedToOwnThread(const QString &text, bool isHtml, PrintToOutputPaneFlags flags);
    OutputPane *m_pane = nullptr;
    // Lines written before the pane exists, shown once it does.
    QList<QPair<QString, bool>> m_pending;
};

} // namespace Core

Q_DECLARE_OPERATORS_FOR_FLAGS(Core::MessageManager::PrintToOutputPaneFlags)
