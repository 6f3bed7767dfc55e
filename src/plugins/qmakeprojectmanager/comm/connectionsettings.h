#pragma once

#include <QByteArray>
#include <QString>

// Where and how the TCP link reaches a device.
struct ConnectionSettings
{
    QString host;
    QString deviceName;     // prefix of stored device logs
    QByteArray modemId;
    quint8 flag0 = 0;
    int port = 0;
    int modemServerPort = 0;
    quint8 flag1 = 0;
};
