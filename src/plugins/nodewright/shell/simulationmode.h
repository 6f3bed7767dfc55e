#pragma once

#include <coreplugin/imode.h>

// The host mode in which the project's image runs in the PC engine.
class SimulationMode : public Core::IMode
{
    Q_OBJECT
public:
    explicit SimulationMode(QObject *parent = nullptr);
};
