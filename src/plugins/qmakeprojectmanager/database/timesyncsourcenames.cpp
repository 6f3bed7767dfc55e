/*
 * Names the time-sync sources in resourceType order, since QMap sorts by key.
 */
#include "database/timesyncsourcenames.h"

#include <QMap>

QStringList timeSyncSourceNames()
{
    static const QMap<int, QString> names{{0, QStringLiteral("RTC")}, {1, QStringLiteral("GPS")}, {2, QStringLiteral("NTP")}};
    return names.values();
}
