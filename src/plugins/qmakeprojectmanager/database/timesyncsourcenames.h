#pragma once

#include <QStringList>

// The names of the time-sync source kinds; a name's position is the resourceType
// the rows carry (0 RTC, 1 GPS, 2 NTP).
QStringList timeSyncSourceNames();
