// Velloc online.
//   BM_ConnectBrowse: "Connect" to a server of 4 devices, 100 nodes, 2,000 data objects, 40 datasets
//                     of 20 members and 40 report control blocks, over loopback (target < 3 s)

#include "testiedmodel.h"
#include "testmmsserver.h"

#include "velloc/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the server's model as text. Each of the 4 devices has an LN0 and 24 GGIO nodes, which
// gives 100 nodes, and 24 * 20 + 1 = 481 data objects, or 1,924 in all. The names used in
// datasets, nodes and templates have to agree, because they refer to one another only by text.
QByteArray generatedScl()
{
    QByteArray out = "<?xml version=\"1.0\"?><SCL><IED name=\"GEN\"><AccessPoint name=\"AP1\"><Server>";
    for (int device = 0; device < 4; ++device) {
        out += "<LDevice inst=\"LD" + QByteArray::number(device) + "\"><LN0 lnClass=\"LLN0\" lnType=\"LLN0_T\" inst=\"\">";
        for (int set = 0; set < 10; ++set) {
            out += "<DataSet name=\"ds" + QByteArray::number(set) + "\">";
            // Dataset number set takes its 20 members from GGIO node set + 1: ds0 uses node 1 and
            // ds9 node 10. That stays within the 24 nodes written below, and Ind0 to Ind19 are the
            // objects of GGIO_T.
            for (int member = 0; member < 20; ++member)
                out += "<FCDA ldInst=\"LD" + QByteArray::number(device) + "\" prefix=\"\" lnClass=\"GGIO\" lnInst=\""
                       + QByteArray::number(set + 1) + "\" doName=\"Ind" + QByteArray::number(member) + "\" fc=\"ST\"/>";
            // Each report points to the dataset of the same number in the same LN0. Odd numbers
            // are buffered and even ones are not, so both kinds are browsed, five of each per
            // device.
            out += "</DataSet><ReportControl name=\"rcb" + QByteArray::number(set) + "\" datSet=\"ds"
                   + QByteArray::number(set) + "\" buffered=\"" + (set % 2 ? "true" : "false") + "\"/>";
        }
        out += "</LN0>";
        // Counted from 1 because the dataset members above refer to these instances as set + 1.
        for (int node = 1; node <= 24; ++node)
            out += "<LN lnClass=\"GGIO\" inst=\"" + QByteArray::number(node) + "\" lnType=\"GGIO_T\"/>";
        out += "</LDevice>";
    }
    out += "</Server></AccessPoint></IED><DataTypeTemplates>"
           "<LNodeType id=\"LLN0_T\" lnClass=\"LLN0\"><DO name=\"Mod\" type=\"SPS_T\"/></LNodeType>"
           "<LNodeType id=\"GGIO_T\" lnClass=\"GGIO\">";
    for (int object = 0; object < 20; ++object)
        out += "<DO name=\"Ind" + QByteArray::number(object) + "\" type=\"SPS_T\"/>";
    // A data object has three plain attributes and a structured one with two parts, so the tree
    // goes a level deeper under origin.
    out += "</LNodeType><DOType id=\"SPS_T\" cdc=\"SPS\"><DA name=\"stVal\" fc=\"ST\" bType=\"BOOLEAN\"/>"
           "<DA name=\"q\" fc=\"ST\" bType=\"Quality\"/><DA name=\"t\" fc=\"ST\" bType=\"Timestamp\"/>"
           "<DA name=\"origin\" fc=\"ST\" bType=\"Struct\" type=\"Orig\"/></DOType>"
           "<DAType id=\"Orig\"><BDA name=\"orCat\" bType=\"INT8\"/><BDA name=\"orIdent\" bType=\"Octet64\"/></DAType>"
           "</DataTypeTemplates></SCL>";
    return out;
}

// Counts the item itself and everything below it through the first column: a leaf gives 1, a
// parent with two leaves gives 3. The item must not be null.
int countItems(const QStandardItem *item)
{
    int count = 1;
    for (int row = 0; row < item->rowCount(); ++row)
        count += countItems(item->child(row));
    return count;
}

void BM_ConnectBrowse(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.scl"));
    {
        // The scope closes the file, and so flushes it, before the model loads it by path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(generatedScl());
    }
    TestIedModel model;
    QString error;
    if (!model.load(path, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // The server is given the model's address, so the model is declared first and is destroyed
    // after it.
    TestMmsServer server(&model);
    // Listening starts before the port is read for the window's port field below.
    server.listen();
    MainWindow window;
    window.findChild<QGroupBox *>(QStringLiteral("groupBox"))->setChecked(true);
    window.findChild<QLineEdit *>(QStringLiteral("lineEdit_IP"))->setText(QStringLiteral("127.0.0.1"));
    window.findChild<QLineEdit *>(QStringLiteral("lineEdit_Port"))->setText(QString::number(server.port()));
    auto *connect = window.findChild<QPushButton *>(QStringLiteral("pushButton_3"));
    int items = 0;
    for (auto _ : state) {
        // Reset on each pass, so the count reported at the end belongs to the last connection
        // alone.
        server.requestCount = 0;
        // The models are read straight after the click, which relies on the whole browse having
        // finished when click() returns.
        connect->click();
        state.PauseTiming();
        items = 0;
        // The walk over the three trees happens while timing is paused. It starts from each
        // top-level row because countItems takes an item, not a model.
        for (QStandardItemModel *tree : {window.dataModel(), window.datasetModel(), window.reportModel()})
            for (int row = 0; row < tree->rowCount(); ++row)
                items += countItems(tree->item(row));
        // The four rows expected are the logical devices LD0 to LD3 of the generated file.
        if (window.dataModel()->rowCount() != 4)
            state.SkipWithError("the browse did not list the devices");
        state.ResumeTiming();
    }
    // Both counters describe the last pass and are not averaged over the iterations.
    state.counters["items"] = items;
    state.counters["requests"] = server.requestCount;
}
BENCHMARK(BM_ConnectBrowse)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Skips the destructors of the application object and of statics; the window and the server
    // were already destroyed when the benchmark function returned.
    std::_Exit(0);
}
