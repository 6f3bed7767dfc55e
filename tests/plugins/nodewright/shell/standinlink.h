#pragma once

#include "shellfixture.h"
#include "standindevice.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"

#include <QSignalSpy>

// The project linked to the stand-in device over loopback TCP, with the link's waits
// short, and the device taken as one the project fits; false when the link does not
// come up.
inline bool linkToStandIn(LumaflwProject *project, StandInDevice &device)
{
    InterCommunicator *communicator = project->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = device.port();
    communicator->tcpcomm()->setStopOnlineWaitMs(10);
    communicator->tcpcomm()->setResetWaitMs(10);
    project->core()->deviceLink()->setSecondLength(1);
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice();
    if (!QTest::qWaitFor([&] { return up.count() == 1 && device.hasClient(); }, 5000))
        return false;
    project->projectTree()->versionCompatible = true;
    project->projectTree()->deviceCompatible = true;
    return true;
}
