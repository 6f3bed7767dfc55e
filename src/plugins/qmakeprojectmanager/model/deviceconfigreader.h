#pragma once

#include "model/pproductfeature.h"

#include <QMap>
#include <QObject>
#include <QString>

// The catalogue of the device models that may be chosen: offered CPU units and
// extension modules by product code, and the block counts a model allows.
class DeviceConfigReader : public QObject
{
public:
    static DeviceConfigReader *instance();

    pProductFeature_t *getDeviceFeatureByID(int code) const;
    pProductFeature_t *getDeviceFeatureByName(const QString &name) const;
    int getDeviceIdByName(const QString &name) const;
    QString getDeviceNameByID(int code) const;
    int getUidOfDevice(const pProductFeature_t *record) const;
    QMap<int, pProductFeature_t *> getGlobalDeviceFeatures() const;

    static bool isMainDevice(const pProductFeature_t *record);
    static QMap<int, int> avalableGatesOfDevice(const pProductFeature_t *record);

    // The record's model name as stored (tabs included), read as Latin-1.
    static QString storedName(const pProductFeature_t *record);

private:
    DeviceConfigReader();
    void readAvailableDevicesFile();

    QMap<int, pProductFeature_t *> m_devices;
};
