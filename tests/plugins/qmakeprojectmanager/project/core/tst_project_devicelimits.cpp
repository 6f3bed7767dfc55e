#include "../../compiler/compilefixture.h"
#include "modelproject.h"

#include "engine/fbdengine.h"
#include "model/blocknomanager.h"
#include "model/category.h"
#include "model/deviceconfigreader.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/pproductfeature.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "model/projectdeviceconfiguration.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/fbdcommondef.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

namespace {
constexpr int DefaultCpu = 62;

// Where block numbering puts each value kind, and how many numbers it has.
struct Kind
{
    int base;
    int room;
};
const Kind Kinds[] = {{0, 3000}, {3000, 2000}, {5000, 1000}, {6000, 328}, {35000, 100}};

// The limits of every type on a device set of the catalogue.
QList<int> limitsOf(const QList<int> &set)
{
    ProjectDeviceConfiguration devices;
    devices.updateDeviceSpec(set.first(), set.mid(1));
    return devices.getCurrentAvailableGates();
}

// The types of the gate catalogue a function block diagram holds: every one but the
// ladder contact or coil, which reaches an image converted into gates.
QList<int> catalogueTypes()
{
    QList<int> types;
    for (int type = 0; type < FbdTypeCount; ++type)
        if (type != FbdContactCoilType && GateConfigReader::instance()->getGenericGateDataByFbdtype(type))
            types.append(type);
    return types;
}

// The plain type a locked type's count and limit go with.
int plainTwin(int type)
{
    static const QMap<int, int> twins{{118, 28}, {119, 30}, {120, 34}, {121, 29}, {122, 31}, {123, 32}};
    return twins.value(type, type);
}
} // namespace

// Every device model of the catalogue, and every block type a diagram holds: a project of
// as many blocks of the type as the model takes builds an image the engine loads; one
// more is refused by Build with the line that names the block, the limit and the count.
class TestProjectDeviceLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyModelTakesEachTypeToItsLimit_data();
    void everyModelTakesEachTypeToItsLimit();

};

void TestProjectDeviceLimits::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.info=false"));
}

void TestProjectDeviceLimits::init()
{
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
}

void TestProjectDeviceLimits::cleanup()
{
    UserPrompt::stopRecording();
}

// A diagram of `count` blocks of the type built on the project; the Output lines of the
// build, as the pane shows them.
static bool buildBlocks(ModelProject &project, int type, int count, QStringList *output)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    const int run = gate->outputType == Category::SUBROUTINE_IO ? 8 : qMax(1, int(vFbdCommonDefTable[type].outputCount));
    QList<BlockLoadData_t *> blocks;
    for (int i = 0; i < count; ++i) {
        BlockLoadData_t *block = CompileFixture::makeBlock(type, Kinds[gate->outputType].base + run * i);
        block->localBlockNo = i;
        blocks << block;
    }
    project.setBlocks(blocks);
    return project.build(output);
}

void TestProjectDeviceLimits::everyModelTakesEachTypeToItsLimit_data()
{
    QTest::addColumn<QList<int>>("set");
    QTest::addColumn<QList<int>>("types");
    // Each CPU alone, each expansion module beside the default CPU; sets whose limits are
    // alike are one row, named by all their models.
    const QMap<int, pProductFeature_t *> catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    QList<QList<int>> limits;
    QList<QList<int>> sets;
    QList<QStringList> names;
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
        const QList<int> set = DeviceConfigReader::isMainDevice(it.value()) ? QList<int>{it.key()}
                                                                            : QList<int>{DefaultCpu, it.key()};
        const QList<int> these = limitsOf(set);
        const int known = limits.indexOf(these);
        if (known >= 0) {
            names[known].append(QString::number(it.key()));
            continue;
        }
        limits.append(these);
        sets.append(set);
        names.append({QString::number(it.key())});
    }
    // The types some device set gives a limit of its own, with their locked twins; the
    // others take the common limit on every set, and are tried on the default CPU.
    const QList<int> all = catalogueTypes();
    QList<int> deviceTypes;
    QList<int> commonTypes;
    for (int type : all) {
        bool own = false;
        for (const QList<int> &these : qAsConst(limits))
            own = own || these.value(plainTwin(type)) != ProjectDeviceConfiguration::kDefaultCount;
        (own ? deviceTypes : commonTypes).append(type);
    }
    for (int i = 0; i < sets.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("models %1").arg(names.at(i).join(QLatin1String(", "))))) << sets.at(i)
                                                                                                       << deviceTypes;
    QTest::newRow("common limits, LFC-1610.E") << QList<int>{DefaultCpu} << commonTypes;
}

void TestProjectDeviceLimits::everyModelTakesEachTypeToItsLimit()
{
    QFETCH(QList<int>, set);
    QFETCH(QList<int>, types);
    const QList<int> limits = limitsOf(set);
    ModelProject project(set.first(), set.mid(1));
    for (int type : types) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
        const int kind = gate->outputType;
        QVERIFY2(kind >= 0 && kind < 5, qPrintable(QStringLiteral("type %1 has no value kind").arg(type)));
        const int run = kind == Category::SUBROUTINE_IO ? 8 : qMax(1, int(vFbdCommonDefTable[type].outputCount));
        // As many as the device set takes, or as its value kind has numbers for, or as
        // the device's block memory holds.
        const int limit = limits.value(plainTwin(type));
        const int room = Kinds[kind].room / run;
        const int size = vFbdCommonDefTable[type].recordSize;
        const int memoryFit = size ? ProjectDataTree::BlockMemoryBytes / size : room;
        const int at = qMin(qMin(limit, room), memoryFit);
        const QString which = QStringLiteral("type %1 (%2), %3 blocks").arg(type).arg(gate->blockName).arg(at);
        QStringList output;
        UserPrompt::clearRecorded();
        QVERIFY2(buildBlocks(project, type, at, &output), qPrintable(which + QLatin1String(": ") + output.join(QLatin1Char('\n'))));
        const int loaded = NetLoadsNetworks();
        QVERIFY2(loaded == FbdLoaded, qPrintable(QStringLiteral("%1: the engine refuses the image: %2 (%3)")
                                                     .arg(which, QString::fromLatin1(fbd_load_result_text(loaded)))
                                                     .arg(loaded)));
        QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(which));
        if (at < qMin(limit, room)) {
            // One more than the block memory holds.
            output.clear();
            QVERIFY2(!buildBlocks(project, type, at + 1, &output), qPrintable(which));
            QVERIFY2(output.size() == 2 && output.first().startsWith(QStringLiteral("> The blocks take %1 bytes of block "
                                                                                  "memory; the device has 13814 bytes.")
                                                                        .arg((at + 1) * size)),
                     qPrintable(which + QLatin1String(": ") + output.join(QLatin1Char('\n'))));
        }
        if (room <= limit)
            continue; // one more has no number of its kind: the editor adds none
        // One more than the device set takes.
        output.clear();
        QVERIFY2(!buildBlocks(project, type, limit + 1, &output), qPrintable(which));
        const GenericGateData *counted = GateConfigReader::instance()->getGenericGateDataByFbdtype(plainTwin(type));
        const QString line = QStringLiteral("> Max available %1 block count is %2 for this device. There are %3 blocks "
                                            "added to the project at the moment")
                                 .arg(counted->blockName)
                                 .arg(limit)
                                 .arg(limit + 1);
        QVERIFY2(output.size() == 2 && output.first() == line,
                 qPrintable(which + QLatin1String(": ") + output.join(QLatin1Char('\n'))));
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QVERIFY(UserPrompt::recorded().first().text.endsWith(QLatin1String("Error Code: 18")));
    }
}

QTEST_MAIN(TestProjectDeviceLimits)
#include "tst_project_devicelimits.moc"
