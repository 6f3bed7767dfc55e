#pragma once

#include "shell/modeuiswitcher.h"

// The Simulation mode's main window.
class SimuMainWindow : public ModeMainWindow
{
    Q_OBJECT
public:
    using ModeMainWindow::ModeMainWindow;
};

// The page of the Simulation mode: editors without a tool-bar strip.
class SimulatorUiSwitcher : public ModeUiSwitcher
{
    Q_OBJECT
public:
    SimulatorUiSwitcher(Core::IMode *mode, QObject *parent = nullptr);
};
