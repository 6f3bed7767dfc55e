/*
 * Gives the Simulation mode its translated name, fixed id, icon and priority.
 */
#include "shell/simulationmode.h"

SimulationMode::SimulationMode(QObject *parent)
    : Core::IMode(parent)
{
    setDisplayName(tr("Simulation"));
    setId(Core::Id("Simulation"));
    setIcon(QIcon(QStringLiteral(":/images/SIMU_n.png")));
    setPriority(73);
}
