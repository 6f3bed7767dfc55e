/*
 * Checks a table of device records and the two classes that read it, by comparing looked-up codes,
 * names, gate counts and sums with fixed numbers. Records are reached by numeric code through
 * getProductFeature, and DeviceConfigReader exposes a smaller map of offered models over the same
 * records. Because the same record addresses come back on each path, many checks compare pointers
 * rather than contents. ProjectDeviceConfiguration then combines one main device and its extension
 * modules into a list of limits indexed by gate type. The helpers at the top hold the expected
 * code lists and the grouping rules that several tests share.
 */
#include "model/deviceconfigreader.h"
#include "model/pproductfeature.h"
#include "model/projectdeviceconfiguration.h"

#include <QSet>
#include <QtTest>

#include <cstring>

namespace {

// The codes must stay in ascending order, because the result is compared directly with
// QMap::keys(), which is sorted. The ranges add up to 1 + 10 + 10 + 2 + 7 = 30 codes.
QList<int> offeredMainCodes()
{
    QList<int> codes {50};
    for (int c = 55; c <= 64; ++c) codes << c;
    for (int c = 75; c <= 84; ++c) codes << c;
    codes << 87 << 89;
    for (int c = 93; c <= 99; ++c) codes << c;
    return codes;
}

// Ascending like the main codes, and starting above the highest of them, so that main codes
// followed by module codes is still a sorted list. The count is 6 + 2 + 30 + 6 = 44.
QList<int> offeredModuleCodes()
{
    QList<int> codes;
    for (int c = 2008; c <= 2013; ++c) codes << c;
    codes << 2045 << 2047;
    for (int c = 2053; c <= 2082; ++c) codes << c;
    for (int c = 2084; c <= 2089; ++c) codes << c;
    return codes;
}

// Stored names begin and end with a tab. Stripping the tabs gives the form that getDeviceIdByName
// accepts.
QString plainName(const pProductFeature_t *r)
{
    return DeviceConfigReader::storedName(r).remove(QLatin1Char('\t'));
}

const QStringList kMarkers {"NV1", "NV2", "NV3", "NV4", "NV5", "NV6", "NV7", "NV8"};

// A marker counts wherever it occurs in the name, and the match is case-sensitive.
bool isMarked(const pProductFeature_t *r)
{
    const QString name = plainName(r);
    for (const QString &m : kMarkers)
        if (name.contains(m))
            return true;
    return false;
}

// Rail group of a module, by the channel counts of its record.
int moduleGroup(const pProductFeature_t *r)
{
    // The first match wins, so the two mixed cases must come before the single-channel ones. A
    // module with 8 inputs and 8 outputs would otherwise stop at the 8-input test and get group 1
    // instead of 4; likewise 4 analog inputs with 4 analog outputs would get 6 instead of 9.
    if (r->digitalOutputs == 8 && r->digitalInputs == 8) return 4;
    if (r->analogInputs == 4 && r->analogOutputs == 4) return 9;
    if (r->digitalInputs == 8) return 1;
    if (r->digitalInputs == 16) return 0;
    if (r->digitalInputs == 32) return 15;
    if (r->digitalOutputs == 32) return 16;
    if (r->digitalOutputs == 8) return 3;
    if (r->digitalOutputs == 16) return 2;
    if (r->analogInputs == 4) return 6;
    if (r->analogInputs == 8) return 5;
    if (r->analogOutputs == 4) return 8;
    if (r->analogOutputs == 8) return 7;
    if (r->relayOutputs) return 10;
    if (r->rtdInputs == 6) return 11;
    if (r->rtdInputs == 4) return 13;
    if (r->rtdInputs == 8) return 12;
    if (r->rtdInputs == 2) return 14;
    // Reached only when no channel count above matched. A gate type absent from the map reads as 0
    // and so falls through to 18.
    if (DeviceConfigReader::avalableGatesOfDevice(r).value(139) == 255) return 17;
    return 18;
}

} // namespace

// Qt Test runs the private slots in declaration order and does not treat a slot ending in _data as
// a test: it calls that slot first to fill the rows for the test of the same name.
class TestModelDevices : public QObject
{
    Q_OBJECT

private slots:
    void lookupAcrossRanges_data();
    void lookupAcrossRanges();
    void tableLayout();
    void offeredModels();
    void tellingRows();
    void configuratorRules();
    void namesWithAndWithoutTabs();
    void recordsOutsideTheMap();
    void uidByAddress();
    void gateCounts();
    void deviceConfigurationDefaults();
    void deviceConfigurationSums_data();
    void deviceConfigurationSums();
    void deviceConfigurationFailures();
};

// The rows sit on both sides of each range edge: 1 to 161 is family 5, 1000 to 1035 is family 2,
// and 2001 to 2089 is family 1.
void TestModelDevices::lookupAcrossRanges_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("family");
    QTest::newRow("0") << 0 << false << 0;
    QTest::newRow("1") << 1 << true << 5;
    QTest::newRow("161") << 161 << true << 5;
    QTest::newRow("162") << 162 << false << 0;
    QTest::newRow("999") << 999 << false << 0;
    QTest::newRow("1000") << 1000 << true << 2;
    QTest::newRow("1035") << 1035 << true << 2;
    QTest::newRow("1036") << 1036 << false << 0;
    QTest::newRow("2000") << 2000 << false << 0;
    QTest::newRow("2001") << 2001 << true << 1;
    QTest::newRow("2089") << 2089 << true << 1;
    QTest::newRow("2090") << 2090 << false << 0;
    // The code is narrowed to 16 bits, so 65591 becomes 55 and finds that record. By the same rule
    // -1 becomes 65535, which has no record.
    QTest::newRow("65536+55 wraps") << 65536 + 55 << true << 5;
    QTest::newRow("-1") << -1 << false << 0;
}

void TestModelDevices::lookupAcrossRanges()
{
    QFETCH(int, code);
    QFETCH(bool, found);
    QFETCH(int, family);
    pProductFeature_t *r = DeviceConfigReader::instance()->getDeviceFeatureByID(code);
    QCOMPARE(r != nullptr, found);
    // Both lookups must return the same address, or both null, so a reader that handed out copies
    // would fail here.
    QCOMPARE(getProductFeature(quint16(code)), r);
    if (r)
        QCOMPARE(int(r->family), family);
}

// The three code ranges are stored back to back without the gaps between them: 161 records, then
// 36, then 89. A code's index is its offset in its range plus the records before it, so 2089 is
// 2089 - 2001 + 197 = 285.
void TestModelDevices::tableLayout()
{
    const pProductFeature_t *all = ProductTable::records();
    QCOMPARE(getProductFeature(1), all);
    QCOMPARE(getProductFeature(161), all + 160);
    QCOMPARE(getProductFeature(1000), all + 161);
    QCOMPARE(getProductFeature(1035), all + 196);
    QCOMPARE(getProductFeature(2001), all + 197);
    QCOMPARE(getProductFeature(2089), all + 285);
    int longest = 0;
    QSet<QString> names;
    for (int i = 0; i < ProductTable::kRecordCount; ++i) {
        const pProductFeature_t &r = all[i];
        // The length scan stops at 64, so a name without a terminator yields 64 and fails the next
        // check instead of reading on into other fields.
        const int len = int(qstrnlen(r.name, 64));
        // At least two tabs and one character. The lower bound also keeps the index len - 1 used
        // below from going negative.
        QVERIFY2(len >= 3 && len <= 19, r.name);
        QCOMPARE(r.name[0], '\t');
        QCOMPARE(r.name[len - 1], '\t');
        for (int k = len; k < 64; ++k)
            QCOMPARE(r.name[k], '\0');
        longest = qMax(longest, len);
        names.insert(QString::fromLatin1(r.name));
        const int expectedFamily = i < 161 ? 5 : (i < 197 ? 2 : 1);
        QCOMPARE(int(r.family), expectedFamily);
        QVERIFY(r.picture <= 75);
        QVERIFY(r.variant <= 2);
        QVERIFY(r.ethernetPorts <= 2);
        QVERIFY(r.serialPorts <= 4);
        QVERIFY(r.valid <= 1);
        QCOMPARE(r.reserved[0] | r.reserved[1] | r.reserved[2], 0);
    }
    QCOMPARE(longest, 19);
    // Holds only if no two records share a name, which a lookup by name depends on.
    QCOMPARE(names.size(), ProductTable::kRecordCount);
}

void TestModelDevices::offeredModels()
{
    const QMap<int, pProductFeature_t *> map = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    const QList<int> expected = offeredMainCodes() + offeredModuleCodes();
    // Compares the exact set of offered codes, so both a missing model and an extra one fail.
    QCOMPARE(map.keys(), expected);
    QCOMPARE(offeredMainCodes().size(), 30);
    QCOMPARE(offeredModuleCodes().size(), 44);
    for (int code : offeredMainCodes()) {
        const pProductFeature_t *r = map.value(code);
        QVERIFY(r->kind == 1 || r->kind == 3);
        QVERIFY(DeviceConfigReader::isMainDevice(r));
        QCOMPARE(int(r->modbus), 1);
    }
    for (int code : offeredModuleCodes()) {
        const pProductFeature_t *r = map.value(code);
        QVERIFY(r->kind == 110 || r->kind == 200 || r->kind == 211 || r->kind == 222);
        QVERIFY(!DeviceConfigReader::isMainDevice(r));
    }
    // Records not offered have a kind that does not fit their range, or are not valid.
    for (int code = 1; code <= 161; ++code) {
        const pProductFeature_t *r = getProductFeature(quint16(code));
        if (!map.contains(code))
            QVERIFY(!r->valid || r->kind <= 3);
    }
    // Code 2001 is such a case: its record is valid but has kind 1, so it is absent from the map
    // although its code lies in the module range.
    for (int code = 2001; code <= 2089; ++code) {
        const pProductFeature_t *r = getProductFeature(quint16(code));
        if (!map.contains(code))
            QVERIFY(!r->valid || r->kind <= 3);
    }
}

void TestModelDevices::tellingRows()
{
    const pProductFeature_t *r = getProductFeature(55);
    QCOMPARE(int(r->kind), 1);
    QCOMPARE(int(r->ethernetPorts), 1);
    QCOMPARE(int(r->gsmModem), 1);
    QCOMPARE(int(r->serialPorts), 4);
    QCOMPARE(int(r->digitalInputs), 24);
    QCOMPARE(int(r->digitalOutputs), 8);
    QCOMPARE(int(r->relayOutputs), 4);
    QCOMPARE(int(r->analogInputs), 8);
    QCOMPARE(int(r->analogOutputs), 2);
    QCOMPARE(int(r->rtdInputs), 2);
    QCOMPARE(int(r->modbus), 1);
    QCOMPARE(int(r->mqtt), 1);
    QCOMPARE(int(r->tcpSockets1), 32);
    QCOMPARE(int(r->tcpSockets2), 128);
    // the same bytes read at their offsets
    const uchar *b = reinterpret_cast<const uchar *>(r);
    // Pins the binary layout apart from the field names: moving or resizing a field would break
    // these offsets. The two-byte values are assembled low byte first, so 32 is byte 32 followed
    // by byte 0.
    QCOMPARE(int(b[69]), 24);
    QCOMPARE(int(b[108] | b[109] << 8), 32);
    QCOMPARE(int(b[110] | b[111] << 8), 128);
    QCOMPARE(int(b[114]), 1);

    const pProductFeature_t *m = getProductFeature(2008);
    QCOMPARE(int(m->kind), 200);
    QCOMPARE(int(m->digitalInputs), 32);
    QCOMPARE(int(m->modbus), 1);
    // The bitwise OR is zero only when all four flags are zero.
    QCOMPARE(m->mqtt | m->iec104 | m->dnp3 | m->iec61850, 0);

    QCOMPARE(int(getProductFeature(2088)->kind), 110);
    QCOMPARE(DeviceConfigReader::avalableGatesOfDevice(getProductFeature(2088)).value(139), 255);
}

void TestModelDevices::configuratorRules()
{
    const QMap<int, pProductFeature_t *> map = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    // The name-marked CPUs are exactly these kind-1 models.
    QList<int> marked;
    for (int code : offeredMainCodes())
        if (isMarked(map.value(code)))
            marked << code;
    // The order matters as well as the content; it follows from walking the ascending main codes.
    QCOMPARE(marked, (QList<int> {81, 83, 89, 94, 95, 96, 97, 98}));
    for (int code : marked)
        QCOMPARE(int(map.value(code)->kind), 1);
    // Walks the gaps between the ranges too, where the lookup gives null, and so also covers
    // records that are not offered.
    for (int code = 1; code <= 2089; ++code) {
        const pProductFeature_t *r = getProductFeature(quint16(code));
        if (r && !marked.contains(code))
            QVERIFY2(!isMarked(r), r->name);
    }
    // Default CPU: an unmarked kind-1 model; 80 and 93 are kind 3.
    QCOMPARE(int(map.value(62)->kind), 1);
    QVERIFY(!isMarked(map.value(62)));
    QCOMPARE(int(map.value(80)->kind), 3);
    QCOMPARE(int(map.value(93)->kind), 3);

    // Every family is offered under some CPU; each rail group holds what the view expects.
    QMap<int, QList<int>> groupKinds;
    QSet<int> pictures;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        pictures.insert(it.value()->picture);
        if (DeviceConfigReader::isMainDevice(it.value()))
            continue;
        // Indexing with a new group creates an empty list first, so kinds collect in code order
        // and repeats are kept.
        groupKinds[moduleGroup(it.value())] << it.value()->kind;
        // These are the counts moduleGroup tells apart. Any other nonzero value would slip through
        // to its fallback groups.
        const int rtd = it.value()->rtdInputs;
        QVERIFY(rtd == 0 || rtd == 2 || rtd == 4 || rtd == 6 || rtd == 8);
    }
    // Equal sizes mean that no two offered models share a picture number.
    QCOMPARE(pictures.size(), map.size());
    // Takes the list by value, so sorting leaves the map untouched and the comparison does not
    // depend on code order.
    auto sorted = [](QList<int> l) { std::sort(l.begin(), l.end()); return l; };
    QCOMPARE(sorted(groupKinds.value(15)), (QList<int> {200, 222}));
    QCOMPARE(sorted(groupKinds.value(16)), (QList<int> {200, 222}));
    QCOMPARE(groupKinds.value(17), (QList<int> {110}));
    QCOMPARE(moduleGroup(getProductFeature(2088)), 17);
    // a 16-input module in families 211 and 110, an 8-input CPU, RTD and thermocouple modules
    QVERIFY(groupKinds.value(0).contains(211));
    QVERIFY(groupKinds.value(0).contains(110));
    QCOMPARE(int(map.value(50)->digitalInputs), 8);
    QCOMPARE(int(getProductFeature(2065)->rtdInputs), 6);
    QCOMPARE(int(getProductFeature(2066)->rtdInputs), 4);
    QCOMPARE(int(getProductFeature(2066)->kind), 211);
}

// The two name lookups take opposite forms: getDeviceIdByName wants the name without tabs, while
// getDeviceFeatureByName wants the stored form with them. The wrong form gives -1 or null, and so
// does a difference in case for the id lookup.
void TestModelDevices::namesWithAndWithoutTabs()
{
    DeviceConfigReader *reader = DeviceConfigReader::instance();
    QCOMPARE(reader->getDeviceIdByName(QStringLiteral("LFC-2484.EG")), 55);
    QCOMPARE(reader->getDeviceIdByName(QStringLiteral("\tLFC-2484.EG\t")), -1);
    QCOMPARE(reader->getDeviceIdByName(QStringLiteral("lfc-2484.eg")), -1);
    QCOMPARE(reader->getDeviceFeatureByName(QStringLiteral("\tLFC-2484.EG\t")), getProductFeature(55));
    QCOMPARE(reader->getDeviceFeatureByName(QStringLiteral("LFC-2484.EG")), nullptr);
    QCOMPARE(reader->getDeviceNameByID(55), QStringLiteral("LFC-2484.EG"));
    QCOMPARE(reader->getDeviceNameByID(50), QStringLiteral("LFC Mini 0806"));
    QCOMPARE(reader->getDeviceIdByName(QStringLiteral("LFC Mini 0806")), 50);
    QCOMPARE(reader->getDeviceIdByName(QStringLiteral("LFB-DALI2")), 2088);
    // panel family: found by code, never by name
    QCOMPARE(reader->getDeviceIdByName(plainName(getProductFeature(1000))), -1);
    QCOMPARE(reader->getDeviceNameByID(1000), QString());
    QCOMPARE(reader->getDeviceIdByName(QString()), -1);
}

// A lookup by code reaches the whole table, but names come only from the map of offered models.
// Code 2001 therefore yields a record and yet an empty name, just like 5000, which is past the
// last code.
void TestModelDevices::recordsOutsideTheMap()
{
    DeviceConfigReader *reader = DeviceConfigReader::instance();
    const pProductFeature_t *r = reader->getDeviceFeatureByID(2001);
    QVERIFY(r);
    QCOMPARE(int(r->valid), 1);
    QCOMPARE(int(r->kind), 1);
    QVERIFY(!reader->getGlobalDeviceFeatures().contains(2001));
    QCOMPARE(reader->getDeviceNameByID(2001), QString());
    QCOMPARE(reader->getDeviceNameByID(5000), QString());
}

void TestModelDevices::uidByAddress()
{
    DeviceConfigReader *reader = DeviceConfigReader::instance();
    QCOMPARE(reader->getUidOfDevice(getProductFeature(62)), 62);
    QCOMPARE(reader->getUidOfDevice(getProductFeature(2054)), 2054);
    // A record is identified by its address, not its contents: a byte-for-byte copy of record 62
    // gives 0, the same answer as null or a record outside the map.
    pProductFeature_t copy;
    std::memcpy(&copy, getProductFeature(62), sizeof(copy));
    QCOMPARE(reader->getUidOfDevice(&copy), 0);
    QCOMPARE(reader->getUidOfDevice(getProductFeature(1000)), 0);
    QCOMPARE(reader->getUidOfDevice(nullptr), 0);
    QCOMPARE(DeviceConfigReader::instance(), reader);
}

void TestModelDevices::gateCounts()
{
    const QMap<int, int> g55 = DeviceConfigReader::avalableGatesOfDevice(getProductFeature(55));
    // The keys are gate type numbers, the same ones that index the list in
    // ProjectDeviceConfiguration. Types the device lacks stay in the map with value 0, as 139 and
    // 140 do here.
    QCOMPARE(g55.keys(), (QList<int> {9, 10, 28, 29, 30, 31, 32, 33, 34, 45, 63, 64, 74, 75, 139, 140}));
    // The counts follow the record's channel fields: 24 digital inputs, 8 digital outputs, 8
    // analog inputs, 2 analog outputs and 4 relays. Gate 64 has 160, which equals 32 + 128, the
    // sum of the two tcpSockets fields.
    QCOMPARE(g55.value(28), 24);
    QCOMPARE(g55.value(29), 8);
    QCOMPARE(g55.value(30), 8);
    QCOMPARE(g55.value(31), 2);
    QCOMPARE(g55.value(32), 4);
    QCOMPARE(g55.value(34), 2);
    QCOMPARE(g55.value(63), 4);
    QCOMPARE(g55.value(64), 160);
    for (int t : {9, 10, 74, 75})
        QCOMPARE(g55.value(t), 255);
    QCOMPARE(g55.value(139), 0);
    QCOMPARE(g55.value(140), 0);

    const QMap<int, int> g62 = DeviceConfigReader::avalableGatesOfDevice(getProductFeature(62));
    QCOMPARE(g62.size(), 16);
    for (int t : {9, 10, 74, 75})
        QCOMPARE(g62.value(t), 0);
    // only the DALI module allows the DALI blocks
    int daliModels = 0;
    for (int code = 1; code <= 2089; ++code) {
        const pProductFeature_t *r = getProductFeature(quint16(code));
        if (r && DeviceConfigReader::avalableGatesOfDevice(r).value(140) == 255)
            ++daliModels;
    }
    QCOMPARE(daliModels, 1);
}

// Without a device, the list has one entry for each gate type from 0 to 140. Types tied to
// hardware channels, such as 28, start at 0, while 140 starts at 3000 and drops once a device is
// set.
void TestModelDevices::deviceConfigurationDefaults()
{
    ProjectDeviceConfiguration config;
    const QList<int> counts = config.getCurrentAvailableGates();
    QCOMPARE(counts.size(), 141);
    QCOMPARE(counts.at(0), 3000);
    QCOMPARE(counts.at(28), 0);
    QCOMPARE(counts.at(72), 64);
    QCOMPARE(counts.at(9), 0);
    QCOMPARE(counts.at(45), 0);
    QCOMPARE(counts.at(118), 3000);
    QCOMPARE(counts.at(140), 3000);
    QVERIFY(config.getCurrentDeviceFeatures().isEmpty());
    QVERIFY(config.getCurrentDeviceNos().isEmpty());
}

void TestModelDevices::deviceConfigurationSums_data()
{
    QTest::addColumn<int>("mainCode");
    QTest::addColumn<QList<int>>("extensions");
    QTest::addColumn<int>("gateType");
    QTest::addColumn<int>("count");
    QTest::newRow("55 inputs") << 55 << QList<int>() << 28 << 24;
    QTest::newRow("55 modem") << 55 << QList<int>() << 9 << 255;
    QTest::newRow("55 dali") << 55 << QList<int>() << 139 << 0;
    // Types 72 and 5 are not keys of the device's gate map, so they keep their defaults whatever
    // device is chosen.
    QTest::newRow("55 string refs") << 55 << QList<int>() << 72 << 64;
    QTest::newRow("55 logic") << 55 << QList<int>() << 5 << 3000;
    // A module listed twice counts twice: 24 + 32 + 32 = 88.
    QTest::newRow("55 two 32-input modules") << 55 << QList<int> {2008, 2008} << 28 << 24 + 32 + 32;
    QTest::newRow("55 outputs with modules") << 55 << QList<int> {2008, 2009} << 29 << 8 + 32;
    // The result is 255, not 3255, so the device counts replace the default of 3000 instead of
    // adding to it.
    QTest::newRow("62 dali module") << 62 << QList<int> {2088} << 140 << 255;
    QTest::newRow("62 serial module") << 62 << QList<int> {2086} << 63 << 2 + 2;
    // A module code is accepted as the main device; the update does not insist on a CPU.
    QTest::newRow("module code as main") << 2054 << QList<int>() << 28 << 16;
}

void TestModelDevices::deviceConfigurationSums()
{
    QFETCH(int, mainCode);
    QFETCH(QList<int>, extensions);
    QFETCH(int, gateType);
    QFETCH(int, count);
    ProjectDeviceConfiguration config;
    QVERIFY(config.updateDeviceSpec(mainCode, extensions));
    QCOMPARE(config.getCurrentAvailableGates().at(gateType), count);
    // The main code comes first, followed by the extensions in the order given, with duplicates
    // kept.
    QCOMPARE(config.getCurrentDeviceNos(), QList<int> {mainCode} + extensions);
    const auto features = config.getCurrentDeviceFeatures();
    QCOMPARE(features.first().second, getProductFeature(quint16(mainCode)));
}

void TestModelDevices::deviceConfigurationFailures()
{
    ProjectDeviceConfiguration config;
    // second module missing: the first one counts, the third one is not looked at
    QVERIFY(!config.updateDeviceSpec(55, {2008, 2001, 2008}));
    QCOMPARE(config.getCurrentAvailableGates().at(28), 24 + 32);
    QCOMPARE(config.getCurrentDeviceNos(), (QList<int> {55, 2008}));

    // missing main device: defaults and no features, whatever came before
    QVERIFY(!config.updateDeviceSpec(162, {2008}));
    QCOMPARE(config.getCurrentAvailableGates(), ProjectDeviceConfiguration().getCurrentAvailableGates());
    QVERIFY(config.getCurrentDeviceFeatures().isEmpty());

    // the panel family and non-offered models are not in the catalogue
    QVERIFY(!config.updateDeviceSpec(1000, {}));
    QVERIFY(config.getCurrentDeviceNos().isEmpty());
    QVERIFY(!config.updateDeviceSpec(51, {}));
    QCOMPARE(config.getCurrentAvailableGates().at(28), 0);
}

// Runs the slots under a core application without a GUI. The generated moc source is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModelDevices)
#include "tst_model_devices.moc"
