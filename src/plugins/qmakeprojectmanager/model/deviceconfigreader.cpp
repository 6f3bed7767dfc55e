/*
 * Builds, once per run, a map from product code to the records of the device table that may be
 * offered, and answers lookups by code, name or record from it. A record enters the map when it is
 * valid and its kind suits the range its code lies in. The records are pointers handed out by
 * getProductFeature and are not copied. The name lookups walk the map in ascending code order, so
 * of two records with one name the lower code wins.
 */
#include "model/deviceconfigreader.h"

namespace {
const int kDaliModuleCode = 2088;
}

DeviceConfigReader::DeviceConfigReader()
    : QObject(nullptr)
{
    readAvailableDevicesFile();
}

DeviceConfigReader *DeviceConfigReader::instance()
{
    // Built on the first call and kept until the program ends; C++ makes this initialisation
    // happen once even if threads race for it.
    static DeviceConfigReader *reader = new DeviceConfigReader;
    return reader;
}

void DeviceConfigReader::readAvailableDevicesFile()
{
    m_devices.clear();
    // The two ranges accept different kinds: up to 161 those that isMainDevice also tests for,
    // from 2001 the four others. A new product code outside both ranges stays unlisted until a
    // bound is moved.
    for (int code = 1; code <= 161; ++code) {
        pProductFeature_t *r = getProductFeature(quint16(code));
        if (r && r->valid && (r->kind == 1 || r->kind == 3))
            m_devices.insert(code, r);
    }
    for (int code = 2001; code <= 2089; ++code) {
        pProductFeature_t *r = getProductFeature(quint16(code));
        if (r && r->valid && (r->kind == 110 || r->kind == 200 || r->kind == 211 || r->kind == 222))
            m_devices.insert(code, r);
    }
}

QString DeviceConfigReader::storedName(const pProductFeature_t *record)
{
    // The length is capped at the size of the array, so a name that fills it without a closing
    // zero is not read past its end.
    return QString::fromLatin1(record->name, int(qstrnlen(record->name, sizeof(record->name))));
}

pProductFeature_t *DeviceConfigReader::getDeviceFeatureByID(int code) const
{
    // Asks the device table, not m_devices, so it can also return a record the filter left out.
    // The cast keeps the low 16 bits: 65537 would ask for code 1.
    return getProductFeature(quint16(code));
}

pProductFeature_t *DeviceConfigReader::getDeviceFeatureByName(const QString &name) const
{
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        // Tabs count here, while getDeviceIdByName and getDeviceNameByID strip them; a stripped
        // name does not find a record whose stored name holds a tab.
        if (storedName(it.value()) == name)
            return it.value();
    }
    return nullptr;
}

int DeviceConfigReader::getDeviceIdByName(const QString &name) const
{
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (storedName(it.value()).remove(QLatin1Char('\t')) == name)
            return it.key();
    }
    return -1;
}

QString DeviceConfigReader::getDeviceNameByID(int code) const
{
    const pProductFeature_t *r = m_devices.value(code, nullptr);
    if (!r)
        return QString();
    return storedName(r).remove(QLatin1Char('\t'));
}

int DeviceConfigReader::getUidOfDevice(const pProductFeature_t *record) const
{
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        // Compares addresses, so a copy of a record is not found. The 0 for that case cannot be a
        // real key, as codes start at 1.
        if (it.value() == record)
            return it.key();
    }
    return 0;
}

QMap<int, pProductFeature_t *> DeviceConfigReader::getGlobalDeviceFeatures() const
{
    return m_devices;
}

bool DeviceConfigReader::isMainDevice(const pProductFeature_t *record)
{
    return record->kind == 1 || record->kind == 3;
}

QMap<int, int> DeviceConfigReader::avalableGatesOfDevice(const pProductFeature_t *record)
{
    QMap<int, int> gates;
    gates.insert(28, record->digitalInputs);
    gates.insert(29, record->digitalOutputs);
    gates.insert(30, record->analogInputs);
    gates.insert(31, record->analogOutputs);
    gates.insert(32, record->relayOutputs);
    gates.insert(33, record->fastCounters);
    gates.insert(34, record->rtdInputs);
    gates.insert(45, record->pwmOutputs);
    gates.insert(63, record->serialPorts);
    gates.insert(64, int(record->tcpSockets1) + int(record->tcpSockets2));
    const int modem = record->gsmModem ? 255 : 0;
    gates.insert(9, modem);
    gates.insert(10, modem);
    gates.insert(74, modem);
    gates.insert(75, modem);

    int dali = 0;
    if (const pProductFeature_t *daliModule = getProductFeature(kDaliModuleCode)) {
        const QString daliName = storedName(daliModule).remove(QLatin1Char('\t'));
        // A record qualifies when its name contains the module's name, not only when it equals it.
        // The empty test is needed because every string contains the empty one.
        if (!daliName.isEmpty() && storedName(record).contains(daliName))
            dali = 255;
    }
    gates.insert(139, dali);
    gates.insert(140, dali);
    return gates;
}
