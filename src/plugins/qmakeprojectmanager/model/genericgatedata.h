#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One gate type of the gate catalogue.
struct GenericGateData
{
    int category = -1;   // Category::BlockCategory; -1 for an unknown name
    int fbdType = 0;     // catalogue key
    int outputType = -1; // Category::IOType; -1 for an unknown name
    QString name;
    QString blockSymbol;
    QString iconFile;    // picture is ":/images/" + iconFile
    QString blockName;   // translated
    QString shortName;   // translated
    QStringList inputNames;  // always 14 entries for a catalogue gate
    QStringList outputNames; // always 14 entries for a catalogue gate
    QList<QStringList> formWidgets;
    bool active = true;
};
