#pragma once

#include <QtGlobal>

// The dialogs' animations and the login-state icons live in a static library: register them before use.
inline void initDeviceDialogResources()
{
    Q_INIT_RESOURCE(devicedialogs);
}
