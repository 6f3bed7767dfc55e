#pragma once

#include <QString>
#include <QStringList>

// The display and link keys of a project file as its root node answers them.
struct ProjectKeyValues
{
    QString bgColor = QStringLiteral("BEBEBE");
    QString gateColor = QStringLiteral("FF9933");
    QString showBlockNo = QStringLiteral("0");
    QString showBlockIO = QStringLiteral("0");
    QString showMbusRegAdr = QStringLiteral("0");
    QString showBlockName = QStringLiteral("0");
    QString deviceIp = QStringLiteral("192.168.2.200");
    int devicePort = 502;
    QString deviceArch = QStringLiteral("ARM");
    int plcLanguage = 0;
};
