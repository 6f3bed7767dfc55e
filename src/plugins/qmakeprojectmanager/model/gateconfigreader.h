#pragma once

#include "model/genericgatedata.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QDomElement;

// The gate catalogue, read once per process from ":/gateTypes.xml".
class GateConfigReader : public QObject
{
    Q_OBJECT

public:
    static GateConfigReader *instance();

    // The catalogue in order; callers neither change nor free it.
    QList<GenericGateData *> *getAllAvailableGates();
    // First gate of that fbd type, or null.
    GenericGateData *getGenericGateDataByFbdtype(int fbdType) const;

    // Reading of one catalogue element; used by the reader and its tests.
    static GenericGateData *gateFromElement(const QDomElement &gate);
    static QStringList formWidgetDescription(const QDomElement &widget);

    static constexpr int PinNameCount = 14;

private:
    GateConfigReader();

    void readAvailableGatesFile();
    void addContactCoilData();
    static QString trString(const QString &text);

    QList<GenericGateData *> m_gates;
};
