#pragma once

#include <QtGlobal>

// The dialogs' animations live in a static library: register them before use.
inline void initDeviceDialogResources()
{
    Q_INIT_RESOURCE(devicedialogs);
}
