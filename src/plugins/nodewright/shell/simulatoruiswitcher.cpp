/*
 * Builds the Simulation page around a main window of its own.
 */
#include "shell/simulatoruiswitcher.h"

SimulatorUiSwitcher::SimulatorUiSwitcher(Core::IMode *mode, QObject *parent)
    : ModeUiSwitcher(mode, QByteArrayLiteral("Simulation"), parent)
{
    build(new SimuMainWindow(this), false);
}
