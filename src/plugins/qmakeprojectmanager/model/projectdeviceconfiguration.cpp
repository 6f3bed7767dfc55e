/*
 * Works out how many blocks of each fbd type a chosen set of devices may use. The constructor
 * takes the catalogue once and fills in starting counts; updateDeviceSpec then starts over from
 * those counts, looks up the main device and adds what each extension module brings. The getters
 * return the devices and counts that the last call left behind.
 */
#include "model/projectdeviceconfiguration.h"

#include "model/deviceconfigreader.h"
#include "records/fbdcommondef.h"

ProjectDeviceConfiguration::ProjectDeviceConfiguration(QObject *parent)
    : QObject(parent)
{
    m_catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    init_CurAvailableGates();
}

void ProjectDeviceConfiguration::init_CurAvailableGates()
{
    m_availableGates.clear();
    m_availableGates.reserve(kGateTypeCount);
    for (int i = 0; i < kGateTypeCount; ++i)
        m_availableGates.append(kDefaultCount);
    updateSpecialGates();
}

void ProjectDeviceConfiguration::updateSpecialGates()
{
    // These writes index the list by type, so init_CurAvailableGates must have filled all 141
    // entries (0 to 140) first.
    static const int zeroTypes[] = {9, 10, 28, 29, 30, 31, 32, 33, 34, 45, 74, 75};
    for (int type : zeroTypes)
        m_availableGates[type] = 0;
    // No device runs a type the engine never loads.
    for (int type = 0; type < kGateTypeCount; ++type)
        if (!fbdTypeRunnable(type))
            m_availableGates[type] = 0;
    // Set after the loop, so type 72 gets 64 whatever fbdTypeRunnable says of it.
    m_availableGates[72] = 64;
}

bool ProjectDeviceConfiguration::updateDeviceSpec(int mainDeviceCode, const QList<int> &extensionCodes)
{
    init_CurAvailableGates();
    m_currentDeviceFeatures.clear();

    DeviceConfigReader *reader = DeviceConfigReader::instance();
    pProductFeature_t *mainRecord = nullptr;
    for (auto it = m_catalogue.cbegin(); it != m_catalogue.cend(); ++it) {
        // The main device is matched by its uid, while the extension codes below are matched by
        // catalogue key.
        if (reader->getUidOfDevice(it.value()) == mainDeviceCode) {
            mainRecord = it.value();
            break;
        }
    }
    if (!mainRecord)
        return false;

    m_currentDeviceFeatures.append(qMakePair(mainDeviceCode, mainRecord));
    const QMap<int, int> mainGates = DeviceConfigReader::avalableGatesOfDevice(mainRecord);
    // The main device's counts replace the starting ones; a type it does not list keeps its
    // starting count.
    for (auto g = mainGates.cbegin(); g != mainGates.cend(); ++g)
        m_availableGates[g.key()] = g.value();

    for (int code : extensionCodes) {
        QList<pProductFeature_t *> found;
        for (auto it = m_catalogue.cbegin(); it != m_catalogue.cend(); ++it) {
            if (it.key() == code) {
                m_currentDeviceFeatures.append(qMakePair(code, it.value()));
                found.append(it.value());
            }
        }
        // An unknown code ends the update, but the devices and counts gathered so far stay in
        // place.
        if (found.isEmpty())
            return false;
        for (pProductFeature_t *module : qAsConst(found)) {
            const QMap<int, int> gates = DeviceConfigReader::avalableGatesOfDevice(module);
            // Module counts add up: 16 from the main device and 8 from a module give 24, and the
            // same code listed twice gives 32.
            for (auto g = gates.cbegin(); g != gates.cend(); ++g)
                m_availableGates[g.key()] += g.value();
        }
    }
    return true;
}

QList<int> ProjectDeviceConfiguration::getCurrentAvailableGates() const
{
    return m_availableGates;
}

QList<QPair<int, pProductFeature_t *>> ProjectDeviceConfiguration::getCurrentDeviceFeatures() const
{
    return m_currentDeviceFeatures;
}

QList<int> ProjectDeviceConfiguration::getCurrentDeviceNos()
{
    m_currentDeviceNos.clear();
    for (const auto &f : qAsConst(m_currentDeviceFeatures))
        m_currentDeviceNos.append(f.first);
    return m_currentDeviceNos;
}
