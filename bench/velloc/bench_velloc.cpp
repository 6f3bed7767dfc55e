// Velloc's SCL loader and workbook export.
//   BM_SelectLargeScd:    "SCL Select" of a 20 MB SCD: parse and list its IEDs (target < 3 s, peak RSS < 800 MB)
//   BM_Load2000Objects:   "Load" of an IED of 2,000 data objects into the three trees (target < 2 s)
//   BM_Export20000Rows:   the workbook written from 20,000 table rows (target < 1 s)

#include "velloc/iec61850workbook.h"
#include "velloc/sclloader.h"
#include "velloc/tablewidgetadapter.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// An SCD of `ieds` IEDs, each of `nodes` logical nodes with their instance values, a
// dataset and a report, over node types of `objects` data objects with plain and
// structured attributes.
QByteArray scd(int ieds, int nodes, int objects)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<SCL><Communication><SubNetwork>";
    // The address carries into its third part after 250 IEDs, which keeps each one distinct and in
    // range: IED 300 ends in 1.50.
    for (int i = 0; i < ieds; ++i)
        out += "<ConnectedAP iedName=\"IED" + QByteArray::number(i) + "\"><Address><P type=\"IP\">10.0."
               + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250)
               + "</P></Address></ConnectedAP>";
    out += "</SubNetwork></Communication>\n<Substation name=\"S1\"><VoltageLevel name=\"E1\"><Bay name=\"Q1\">";
    for (int i = 0; i < ieds; ++i)
        out += "<ConductingEquipment name=\"QA" + QByteArray::number(i) + "\" type=\"CBR\"><LNode iedName=\"IED"
               + QByteArray::number(i) + "\" ldInst=\"LD0\" lnClass=\"XCBR\" lnInst=\"1\"/></ConductingEquipment>";
    out += "</Bay></VoltageLevel></Substation>\n";
    // With 720 IEDs of 20 nodes this loop writes 14,400 logical nodes and, at six DOI elements
    // each, 86,400 instance entries, which make up the bulk of the file.
    for (int i = 0; i < ieds; ++i) {
        out += "<IED name=\"IED" + QByteArray::number(i) + "\"><AccessPoint><Server><LDevice inst=\"LD0\">";
        for (int n = 0; n < nodes; ++n) {
            const QByteArray inst = QByteArray::number(n + 1);
            // Nodes cycle through the ten types T0 to T9 defined at the end, so n = 23 uses T3.
            // Changing the 10 here means changing the template loop as well, or nodes would name a
            // type that does not exist.
            out += "<LN lnClass=\"GGIO\" lnType=\"T" + QByteArray::number(n % 10) + "\" inst=\"" + inst
                   + "\" prefix=\"\"><DataSet name=\"ds" + inst + "\">";
            // Both member forms occur: Ind0 and Ind2 name a whole data object, while Ind1 and Ind3
            // name its stVal attribute alone.
            for (int m = 0; m < 4; ++m)
                out += "<FCDA ldInst=\"LD0\" lnClass=\"GGIO\" lnInst=\"" + inst + "\" doName=\"Ind"
                       + QByteArray::number(m) + "\"" + (m % 2 ? QByteArray(" daName=\"stVal\"") : QByteArray())
                       + " fc=\"ST\"/>";
            out += "</DataSet><ReportControl name=\"rcb" + inst + "\" datSet=\"ds" + inst
                   + "\" buffered=\"true\"><RptEnabled max=\"2\"/></ReportControl>";
            // Ind0 to Ind5 are given values here, so objects must be at least 6 for each name to
            // exist in the node type; the callers pass 10 and 20.
            for (int d = 0; d < 6; ++d)
                out += "<DOI name=\"Ind" + QByteArray::number(d) + "\" desc=\"Indication " + QByteArray::number(d)
                       + "\"><DAI name=\"ctlModel\" valKind=\"RO\"><Val>status-only</Val></DAI>"
                         "<DAI name=\"d\"><Val>Breaker position input</Val></DAI></DOI>";
            out += "</LN>";
        }
        out += "</LDevice></Server></AccessPoint></IED>\n";
    }
    out += "<DataTypeTemplates>";
    // The types differ only in their id. Each lists the same objects, and these all share the one
    // DOType SPS.
    for (int t = 0; t < 10; ++t) {
        out += "<LNodeType id=\"T" + QByteArray::number(t) + "\" lnClass=\"GGIO\">";
        for (int o = 0; o < objects; ++o)
            out += "<DO name=\"Ind" + QByteArray::number(o) + "\" type=\"SPS\"/>";
        out += "</LNodeType>";
    }
    // The origin attribute refers to the DAType Orig, which adds a nested level below the plain
    // attributes.
    out += "<DOType id=\"SPS\"><DA name=\"stVal\" bType=\"BOOLEAN\" fc=\"ST\"/><DA name=\"q\" bType=\"Quality\" "
           "fc=\"ST\"/><DA name=\"origin\" bType=\"Struct\" type=\"Orig\" fc=\"ST\"/></DOType>"
           "<DAType id=\"Orig\"><BDA name=\"orCat\" bType=\"Enum\"/><BDA name=\"orIdent\" bType=\"Octet64\"/></DAType>"
           "</DataTypeTemplates></SCL>\n";
    return out;
}

// Returns the full path inside dir. The local QFile closes on return, so the contents are flushed
// before the caller opens the path, and dir must stay alive while the path is in use.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return file.fileName();
}

void BM_SelectLargeScd(benchmark::State &state)
{
    QTemporaryDir dir;
    QString path;
    double megabytes = 0;
    {
        // The inner scope frees the generated text before the loader runs, so it is not held in
        // memory beside the parsed document.
        const QByteArray contents = scd(720, 20, 10);
        path = writeFile(dir, QStringLiteral("large.scd"), contents);
        megabytes = double(contents.size()) / (1024 * 1024);
    }
    for (auto _ : state) {
        // A new loader for each pass means no parsed state is reused; its destruction is part of
        // the measured time.
        SclLoader loader;
        // The name count is checked as well as the result of open, so a parse that stops part-way
        // does not pass as a fast one.
        if (!loader.open(path) || loader.iedNames().size() != 720)
            state.SkipWithError("the file did not parse");
    }
    rusage usage{};
    // On Linux ru_maxrss is in kilobytes, hence the division by 1024. It is the highest value
    // since the process started, so anything that ran earlier counts too, including the generation
    // of the text above.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["MB"] = megabytes;
    state.counters["peakRssMB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_SelectLargeScd)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Load2000Objects(benchmark::State &state)
{
    QTemporaryDir dir;
    // Three IEDs of 100 nodes with 20 objects each: IED1, loaded below, has a neighbour on either
    // side and holds 100 * 20 = 2,000 data objects.
    const QString path = writeFile(dir, QStringLiteral("ied.scd"), scd(3, 100, 20));
    SclLoader loader;
    // Parsed once outside the loop, so that only filling the three models is measured.
    loader.open(path);
    for (auto _ : state) {
        QStandardItemModel data, datasets, reports;
        loader.load(QStringLiteral("IED1"), &data, &datasets, &reports);
        state.PauseTiming();
        // One top-level row with 100 children matches the single logical device LD0 and its nodes.
        // The row count is tested first, so item(0) is read only when there is a row.
        if (data.rowCount() != 1 || data.item(0)->rowCount() != 100)
            state.SkipWithError("the IED did not load");
        state.ResumeTiming();
    }
    // Worked out from the arguments passed to scd above, not counted in the models; change the two
    // together.
    state.counters["dataObjects"] = 100 * 20;
}
BENCHMARK(BM_Load2000Objects)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export20000Rows(benchmark::State &state)
{
    QTemporaryDir dir;
    // The widgets are declared before the adapters that point to them, so they are destroyed after
    // them.
    QTableWidget objects, reports, datasets, members;
    TableWidgetAdapter objectTable(&objects, QStringLiteral("green"));
    TableWidgetAdapter reportTable(&reports, QStringLiteral("grey"));
    TableWidgetAdapter datasetTable(&datasets, QStringLiteral("blue"));
    TableWidgetAdapter memberTable(&members, QStringLiteral("blue"));
    objectTable.setColumnCount(8);
    objects.setRowCount(20000);
    // Four of the eight columns are filled, 80,000 cells in all. Twenty rows share a node number:
    // row 45, column 3 reads IED1LD0/GGIO2.Ind3.stVal.
    for (int row = 0; row < 20000; ++row)
        for (int column : {0, 3, 4, 5})
            objectTable.setCellText(row, column, QStringLiteral("IED1LD0/GGIO%1.Ind%2.stVal").arg(row / 20).arg(column));
    // The sources hold the adapters by address. Only the object table was given rows, so the time
    // measured is mainly that of its cells.
    Iec61850WorkbookSources sources{&objectTable, &reportTable, &datasetTable, &memberTable,
                                    {{QStringLiteral("IED1"), QStringLiteral("10.0.0.1"), QStringLiteral("102")}}, 0};
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    // Each pass writes to the same path, so later passes meet the file left by the one before.
    for (auto _ : state)
        if (!writeIec61850Workbook(sources, path))
            state.SkipWithError("the workbook was not saved");
}
BENCHMARK(BM_Export20000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Leaves without running destructors for the application object or statics; the temporary
    // folders are already gone, since each belongs to a benchmark function that has returned.
    std::_Exit(0);
}
