#pragma once

#include "shell/modeuiswitcher.h"

// The Online View mode's main window.
class OnlineMainWindow : public ModeMainWindow
{
    Q_OBJECT
public:
    using ModeMainWindow::ModeMainWindow;
};

// The page of the Online View mode: editors beside the right pane, over a tool-bar strip.
class OnlineUISwitcher : public ModeUiSwitcher
{
    Q_OBJECT
public:
    OnlineUISwitcher(Core::IMode *mode, QObject *parent = nullptr);

public slots:
    void changeDebuggerUI(QObject *) {}
};
