#include "compileandload.h"
#include "compilefixture.h"

#include "compiler/kvocompiler.h"
#include "model/kvofileprocessor.h"

#include <QFile>
#include <QtTest>

// A small project kept as diagram files beside the test (an FBD page, a page with a
// macro, a ladder rung), with a register map and a string table, compiled in both
// image formats and compared with the images checked in beside it.
//
// Set LF_WRITE_GOLDEN=1 to rewrite the diagrams and images from the code below after
// a deliberate format change; every byte of a rewritten image must be checked again.
namespace {

const QString goldenDir = QStringLiteral(LF_TEST_DATA_DIR "/golden/");
const QStringList diagramFiles = {QStringLiteral("main.kvo"), QStringLiteral("pump.kvo"), QStringLiteral("rung.kvo")};

bool writingGolden()
{
    return qEnvironmentVariableIntValue("LF_WRITE_GOLDEN") == 1;
}

// In a ladder project only the first block of a grid cell is looked at, so the
// function blocks stand left of the grid (x below 100), as the I/O blocks do.
void buildDiagrams(CompileFixture &project)
{
    const QString main = QStringLiteral("main.kvo");
    BlockLoadData_t *start = project.addBlock(main, 28, 5, 0, 40);
    start->lineDescription = QStringLiteral("Start");
    start->lcdMenuDurum = 1;
    project.addBlock(main, 28, 6, 0, 120);
    BlockLoadData_t *gate = project.addBlock(main, 5, 10, 20, 80);
    gate->setBit(12, true);
    project.addBlock(main, 29, 40, 40, 80)->lineDescription = QStringLiteral("Motor");
    BlockLoadData_t *level = project.addBlock(main, 11, 3001, 60, 200);
    level->lineDescription = QStringLiteral("Level");
    level->setBit(11, true);
    project.link(main, 5, 0, 10, 0);
    project.link(main, 6, 0, 10, 1);
    project.link(main, 10, 0, 40, 0);

    const QString pump = QStringLiteral("pump.kvo");
    BlockLoadData_t *macro = project.addBlock(pump, 100, 3010, 80, 60);
    macro->blockText = QStringLiteral("v0 = v1 + 1;");
    macro->lineDescription = QStringLiteral("Pump");
    macro->lcdMenuDurum = 2;

    const QString rung = QStringLiteral("rung.kvo");
    project.addBlock(rung, 29, 41, 0, 0);
    BlockLoadData_t *contact = project.addContactCoil(rung, 100, 3, 5, {0xFFFE}, 125, 10);
    contact->lineDescription = QStringLiteral("Not start");
    project.addContactCoil(rung, 101, 2, 41, {100}, 225, 10);
    project.link(rung, 0xFFFE, 0, 100, 0);
    project.link(rung, 100, 0, 101, 0);
}

bool loadDiagrams(CompileFixture &project)
{
    for (const QString &name : diagramFiles) {
        QFile file(goldenDir + name);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        ProjectData *model = KvoFileProcessor::loadFileData(file.readAll());
        if (!model)
            return false;
        project.projectTree()->insertKvoData(name, model);
    }
    return true;
}

void addTables(CompileFixture &project)
{
    pVarAddressTableRow_t row;
    row.alias = QStringLiteral("level");
    row.line_label_name = QStringLiteral("Level");
    row.line_label = 3001;
    row.protocol_type = 0;
    row.start_address = 40001;
    row.points_count = 1;
    row.object_type = 6;
    row.variable_type = 1;
    QVERIFY(project.registers()->addAdrRow(row) > 0);
    const QStringList texts = {QStringLiteral("Hello"), QString(), QStringLiteral("Line HEX{0D0A}end")};
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY(project.registers()->updateStringDatabaseColumn(1, texts.at(i), i));
    project.registers()->initVarTableModels();
}

} // namespace

class TestCompilerGolden : public QObject
{
    Q_OBJECT

private slots:
    void images_data();
    void images();
};

void TestCompilerGolden::images_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 18") << 18;
    QTest::newRow("format 17") << 17;
}

void TestCompilerGolden::images()
{
    QFETCH(int, format);
    CompileFixture project;
    project.projectTree()->plcLanguage = 1;
    project.projectTree()->extDeviceCodes = {2056};
    if (writingGolden()) {
        buildDiagrams(project);
        for (const QString &name : diagramFiles)
            QVERIFY(KvoFileProcessor::saveFileData(goldenDir + name, project.diagram(name)));
        project.projectTree()->selfDestruct();
    }
    QVERIFY(loadDiagrams(project));
    addTables(project);
    project.initNumbers();

    QVERIFY(compileAndLoad(&project, format));
    const QByteArray image = KvoCompiler::instance()->compiledBinary();
    const QString expectedPath = goldenDir + QStringLiteral("expected%1.bin").arg(format);
    if (writingGolden()) {
        QFile out(expectedPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(image);
    }
    QFile expected(expectedPath);
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QByteArray bytes = expected.readAll();
    QCOMPARE(image.size(), bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        if (image.at(i) != bytes.at(i))
            QFAIL(qPrintable(QStringLiteral("first difference at byte %1").arg(i)));
}

QTEST_MAIN(TestCompilerGolden)
#include "tst_compiler_golden.moc"
