#include "../../compiler/compilefixture.h"
#include "../../compiler/imageframes.h"
#include "modelproject.h"
#include "tablesetrows.h"

#include "compiler/kvocompiler.h"
#include "database/tabledata.h"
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
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

namespace {

// Where block numbering starts each value kind.
const int KindBase[] = {0, 3000, 5000, 6000, 35000};

QString modelName(int code)
{
    return DeviceConfigReader::instance()->getDeviceNameByID(code);
}

// The block types of the gate catalogue whose blocks sit on a channel of the device.
QList<int> channelTypes()
{
    QList<int> types;
    for (int type = 0; type < FbdTypeCount; ++type)
        if (GateConfigReader::instance()->getGenericGateDataByFbdtype(type) && BlockNoManager::channelType(type) >= 0)
            types.append(type);
    return types;
}

QList<int> countsOf(int model)
{
    ProjectDeviceConfiguration devices;
    devices.updateDeviceSpec(model, {});
    return devices.getCurrentAvailableGates();
}

// The project's table objects, wherever the project hangs them.
QList<TableData *> tableObjects(LumaflwProjectCore *core)
{
    QList<TableData *> tables = core->findChildren<TableData *>();
    for (TableData *table : core->projectTree()->findChildren<TableData *>())
        if (!tables.contains(table))
            tables << table;
    return tables;
}

// The table object of the project that keeps these database tables.
TableData *tableObject(LumaflwProjectCore *core, const QStringList &names)
{
    for (TableData *table : tableObjects(core))
        if (table->tableNames() == names)
            return table;
    return nullptr;
}

// One row per CPU model of the catalogue.
void modelRows()
{
    QTest::addColumn<int>("model");
    for (int model : CompileFixture::catalogueCpus())
        QTest::newRow(qPrintable(QStringLiteral("%1 (%2)").arg(modelName(model)).arg(model))) << model;
}

BlockLoadData_t *blockOn(int type, int channel)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    BlockLoadData_t *block = CompileFixture::makeBlock(type, KindBase[gate->outputType]);
    block->localBlockNo = channel;
    return block;
}

// Every section the image places is one the model runs, and the engine loads the image.
QString imageFaults(const QByteArray &image, int model)
{
    QStringList faults;
    const pProductFeature_t *record = DeviceConfigReader::instance()->getGlobalDeviceFeatures().value(model);
    for (ImageSection section : KvoCompiler::imageSections())
        if (KvoCompiler::sectionStart(image, section) && !KvoCompiler::deviceHasSection(section, record))
            faults << QStringLiteral("section %1 is placed for a model without it").arg(int(section));
    const int loaded = NetLoadsNetworks();
    if (loaded != FbdLoaded)
        faults << QStringLiteral("the engine refuses the image: %1 (%2)")
                      .arg(QString::fromLatin1(fbd_load_result_text(loaded)))
                      .arg(loaded);
    return faults.join(QLatin1String("; "));
}

} // namespace

// Build against the device model, over the whole catalogue: a block on the model's last
// channel and one past it, a row in every configuration table on every model, and the
// block memory to its end and one past. Build either refuses with a line saying what to
// change, or writes an image whose channels and sections the model has, which the engine
// loads.
class TestProjectBuildFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void channelsAtTheModelsLastAndOnePast_data();
    void channelsAtTheModelsLastAndOnePast();
    void everyTableOnEveryModel_data();
    void everyTableOnEveryModel();
    void channelOfARemovedModuleIsRefused();
    void blockMemoryToItsEndAndOnePast_data();
    void blockMemoryToItsEndAndOnePast();
    void startAndSendSayWhyBuildRefused();
};

void TestProjectBuildFit::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.info=false"));
    QVERIFY(!CompileFixture::catalogueCpus().isEmpty());
    QVERIFY(!channelTypes().isEmpty());
}

void TestProjectBuildFit::init()
{
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
}

void TestProjectBuildFit::cleanup()
{
    UserPrompt::stopRecording();
}

void TestProjectBuildFit::channelsAtTheModelsLastAndOnePast_data()
{
    modelRows();
}

void TestProjectBuildFit::channelsAtTheModelsLastAndOnePast()
{
    QFETCH(int, model);
    const QList<int> counts = countsOf(model);
    ModelProject project(model);
    for (int type : channelTypes()) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
        const int count = counts.value(BlockNoManager::channelType(type));
        const int number = KindBase[gate->outputType];
        // The last channel the model has builds, and the block's record is on it.
        if (count > 0) {
            const QString which = QStringLiteral("%1 (%2) on channel %3").arg(gate->blockName).arg(type).arg(count - 1);
            project.setBlocks({blockOn(type, count - 1)});
            QStringList output;
            QVERIFY2(project.build(&output), qPrintable(which + QLatin1String(": ") + output.join(QLatin1Char('\n'))));
            const QByteArray image = project.core()->deviceImage();
            const Frame frame = readFrames(image).value(number);
            QCOMPARE(frame.type, type);
            const int offset = BlockNoManager::localNoOffset(gate->category);
            QVERIFY2(offset >= 0, qPrintable(which));
            QVERIFY2(frame.word(offset) == count - 1, qPrintable(which + QStringLiteral(": record channel %1").arg(frame.word(offset))));
            const QString faults = imageFaults(project.core()->simImage(), model);
            QVERIFY2(faults.isEmpty(), qPrintable(which + QLatin1String(": ") + faults));
        }
        // One past it is refused, naming the block, its channel and the model's count.
        const QString which = QStringLiteral("%1 (%2) on channel %3").arg(gate->blockName).arg(type).arg(count);
        project.setBlocks({blockOn(type, count)});
        UserPrompt::clearRecorded();
        QStringList output;
        QVERIFY2(!project.build(&output), qPrintable(which));
        QVERIFY(project.core()->deviceImage().isEmpty());
        if (count == 0) {
            // A model without the channel takes no such block at all: the count refusal.
            QVERIFY2(output.first().contains(QStringLiteral("block count is 0 for this device")), qPrintable(which));
            continue;
        }
        const QString line = QStringLiteral("> main.kvo: Block %1 (%2) is on channel %3, but the device set has %3 "
                                            "such channels (0 to %4). Choose a channel below %3 in the block's dialog, "
                                            "or a device set that has channel %3.")
                                 .arg(number)
                                 .arg(gate->blockName)
                                 .arg(count)
                                 .arg(count - 1);
        QVERIFY2(output.size() == 2 && output.first() == line,
                 qPrintable(which + QLatin1String(":\n") + output.join(QLatin1Char('\n'))));
        QVERIFY(UserPrompt::recorded().isEmpty());
    }
}

void TestProjectBuildFit::everyTableOnEveryModel_data()
{
    modelRows();
}

// Each configuration table of the project, in turn, holds a valid row in every one of
// its database tables, written as an earlier session would have left it: a model
// without the table's protocol refuses it naming the tab, every other model builds it.
void TestProjectBuildFit::everyTableOnEveryModel()
{
    QFETCH(int, model);
    const pProductFeature_t *record = DeviceConfigReader::instance()->getGlobalDeviceFeatures().value(model);
    ModelProject project(model);
    QSet<QString> tableSets;
    for (TableData *table : tableObjects(project.core()))
        tableSets.insert(table->tableNames().join(QLatin1Char(',')));
    QVERIFY(tableSets.size() > 1);
    QSet<int> placedSomewhere;
    for (const QString &set : qAsConst(tableSets)) {
        const QStringList names = set.split(QLatin1Char(','));
        // Rows in the database, read by the project as it opens.
        TableData *owner = tableObject(project.core(), names);
        QVERIFY(owner);
        TableSetRows::fillValidRows(owner);
        project.reopen(model);
        project.setBlocks({});
        QList<ImageSection> placed;
        QList<ImageSection> lacking;
        for (ImageSection section : KvoCompiler::imageSections()) {
            if (!KvoCompiler::sectionPlaced(section, project.core()->projectTree()))
                continue;
            placed << section;
            if (!KvoCompiler::deviceHasSection(section, record))
                lacking << section;
        }
        for (ImageSection section : qAsConst(placed))
            placedSomewhere.insert(int(section));
        const QString which = QStringLiteral("rows in %1").arg(set);
        QStringList output;
        const bool built = project.build(&output);
        if (!lacking.isEmpty()) {
            QVERIFY2(!built, qPrintable(which));
            int named = 0;
            for (const QString &line : qAsConst(output))
                named += line.contains(QStringLiteral("but the device %1 has no").arg(modelName(model)))
                         && line.contains(QLatin1String("Clear the rows in the"));
            QVERIFY2(named == lacking.size(), qPrintable(which + QLatin1String(":\n") + output.join(QLatin1Char('\n'))));
        } else {
            // A model that runs the protocol builds the valid row.
            QVERIFY2(built, qPrintable(which + QLatin1String(":\n") + output.join(QLatin1Char('\n'))));
            const QString faults = imageFaults(project.core()->deviceImage(), model);
            QVERIFY2(faults.isEmpty(), qPrintable(which + QLatin1String(": ") + faults));
            const QString simFaults = imageFaults(project.core()->simImage(), model);
            QVERIFY2(simFaults.isEmpty(), qPrintable(which + QLatin1String(": ") + simFaults));
        }
        // The rows go again for the next table.
        owner = tableObject(project.core(), names);
        QVERIFY(owner);
        for (const QString &name : names)
            QVERIFY(owner->executeQuery(QStringLiteral("DELETE FROM `%1`").arg(name)) >= 0);
        project.reopen(model);
    }
    // Every section of a protocol some model lacks was placed by some table's row.
    for (ImageSection section : KvoCompiler::imageSections())
        if (!KvoCompiler::deviceHasSection(section, nullptr))
            QVERIFY2(placedSomewhere.contains(int(section)), qPrintable(QString::number(int(section))));
}

// A Digital Output on the first channel an expansion module adds builds with the module;
// once the module is removed from the device set, Build refuses it naming the CPU's count.
void TestProjectBuildFit::channelOfARemovedModuleIsRefused()
{
    const int cpu = CompileFixture::DefaultCpu;
    const int outputs = countsOf(cpu).value(29);
    int module = 0;
    const QMap<int, pProductFeature_t *> catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    for (auto it = catalogue.cbegin(); it != catalogue.cend() && !module; ++it)
        if (!DeviceConfigReader::isMainDevice(it.value()) && it.value()->digitalOutputs > 0)
            module = it.key();
    QVERIFY(module);
    QStringList output;
    {
        ModelProject withModule(cpu, {module});
        withModule.setBlocks({blockOn(29, outputs)});
        QVERIFY2(withModule.build(&output), qPrintable(output.join(QLatin1Char('\n'))));
        QVERIFY(imageFaults(withModule.core()->simImage(), cpu).isEmpty());
    }
    ModelProject without(cpu);
    without.setBlocks({blockOn(29, outputs)});
    QVERIFY(!without.build(&output));
    QVERIFY2(output.first().endsWith(QStringLiteral("is on channel %1, but the device set has %1 such channels (0 to %2). "
                                                    "Choose a channel below %1 in the block's dialog, or a device set "
                                                    "that has channel %1.")
                                         .arg(outputs)
                                         .arg(outputs - 1)),
             qPrintable(output.join(QLatin1Char('\n'))));
}

void TestProjectBuildFit::blockMemoryToItsEndAndOnePast_data()
{
    QTest::addColumn<int>("gates");
    QTest::addColumn<bool>("builds");
    const int size = vFbdCommonDefTable[5].recordSize;
    const int fit = ProjectDataTree::BlockMemoryBytes / size;
    QTest::newRow("as many AND gates as fit") << fit << true;
    QTest::newRow("one more") << fit + 1 << false;
}

// One measure of the device's block memory: the tree's, which the memory bar shows; Build
// refuses past it, naming both figures.
void TestProjectBuildFit::blockMemoryToItsEndAndOnePast()
{
    QFETCH(int, gates);
    QFETCH(bool, builds);
    ModelProject project(CompileFixture::DefaultCpu);
    QList<BlockLoadData_t *> blocks;
    for (int i = 0; i < gates; ++i)
        blocks << CompileFixture::makeBlock(5, i);
    project.setBlocks(blocks);
    const int used = project.core()->projectTree()->usedBlockMemory();
    QCOMPARE(used, gates * int(vFbdCommonDefTable[5].recordSize));
    QStringList output;
    QCOMPARE(project.build(&output), builds);
    if (builds) {
        QVERIFY(imageFaults(project.core()->simImage(), CompileFixture::DefaultCpu).isEmpty());
        return;
    }
    QCOMPARE(output.size(), 2);
    QCOMPARE(output.first(), QStringLiteral("> The blocks take %1 bytes of block memory; the device has 13814 bytes. "
                                            "Remove blocks until they take at most 13814 bytes (the memory bar shows "
                                            "the share).")
                                 .arg(used));
}

// The lines of a refused Build are what Start's and Send's box says.
void TestProjectBuildFit::startAndSendSayWhyBuildRefused()
{
    ModelProject project(CompileFixture::DefaultCpu);
    project.setBlocks({blockOn(28, 99)});
    QStringList output;
    QVERIFY(!project.build(&output));
    QCOMPARE(project.core()->buildProblems().size(), 1);
    UserPrompt::clearRecorded();
    project.core()->showBuildFailed();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.endsWith(QLatin1String("Error Code: 19")));
    QVERIFY2(UserPrompt::recorded().first().informativeText.endsWith(
                 QLatin1Char('\n') + project.core()->buildProblems().first()),
             qPrintable(UserPrompt::recorded().first().informativeText));
    QVERIFY(project.core()->buildProblems().first().contains(QLatin1String("is on channel 99")));
    // A build that writes its image leaves nothing to say.
    project.setBlocks({blockOn(28, 0)});
    QVERIFY(project.build(&output));
    QVERIFY(project.core()->buildProblems().isEmpty());
}

QTEST_MAIN(TestProjectBuildFit)
#include "tst_project_buildfit.moc"
