#pragma once

#include "model/keptelement.h"

#include <QList>
#include <QStringList>

class ConductorSegment;

// One link of a diagram.
struct ArrowLoadData_t
{
    // 0 block to block; 1 block to block-pack output connector; 2 line label to
    // block; 3 line label to block-pack output connector; 4 block-pack input
    // connector to block; 5 block-pack input connector to output connector.
    qint32 connectionKind = 0;
    qint32 startLLID = -1;
    qint32 startSubBlockNo = -1;
    quint32 startSubIndexNo = 0;
    qint32 endSubBlockNo = -1;
    quint32 endSubIndexNo = 0;
    // The connection of the pack's connector that a pack end was made to (-1: not
    // known, the end is bound by its pin index). The pin index follows it.
    qint32 startSubConnection = -1;
    qint32 endSubConnection = -1;
    // A pack end whose connection element names no connection 0 to 7 (a hand edit: "8",
    // a word, nothing, the element twice) has UnreadableConnection, and the texts the
    // file gave, which are said and written back as they were.
    QStringList startSubConnectionTexts;
    QStringList endSubConnectionTexts;
    qint32 startItemNo = -1;
    quint32 startIndexNo = 0;
    qint32 endItemNo = -1;
    quint32 endIndexNo = 0;
    bool hasRoute = false;
    ConductorSegment *arrowItem = nullptr; // first drawn segment; owned by the editor
    QList<double> routeDx;
    QList<double> routeDy;
    // What the file held in the item that this version does not read.
    KeptElements keptElements;

    // The pin index of a pack end whose connection the pack no longer gives.
    static constexpr quint32 GonePin = 0xFFFF;
    static constexpr qint32 UnreadableConnection = -2;

    // The texts a file gave for an unreadable connection, as they are said: "8", or
    // "0", "1" for an element given twice.
    static QString quoted(const QStringList &texts)
    {
        QStringList quoted;
        for (const QString &text : texts)
            quoted.append(QLatin1Char('"') + text + QLatin1Char('"'));
        return quoted.join(QLatin1String(", "));
    }
};
