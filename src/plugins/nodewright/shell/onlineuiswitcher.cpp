/*
 * Builds the Online View page around a main window of its own.
 */
#include "shell/onlineuiswitcher.h"

OnlineUISwitcher::OnlineUISwitcher(Core::IMode *mode, QObject *parent)
    : ModeUiSwitcher(mode, QByteArrayLiteral("Online View"), parent)
{
    build(new OnlineMainWindow(this), true);
}
