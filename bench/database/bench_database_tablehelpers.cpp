// The table helpers.
//   BM_SelectorKeystroke:  one keystroke in the line-label selector over 20,000 labels
//                          re-filters the list (target < 15 ms)
//   BM_SwitchParent:       a DataFilterModel switched to another parent over 100,000
//                          child rows (target < 40 ms)
//   BM_OpenVarAddressDialog: the variable address dialog opened on a project of
//                          20,000 labelled blocks (target < 150 ms)

#include "database/datafiltermodel.h"
#include "database/itemselector.h"
#include "database/newvaraddressdialog.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStringListModel>

namespace {

void BM_SelectorKeystroke(benchmark::State &state)
{
    QStringList labels;
    // Every seventh label ends in "valve", 2,858 of the 20,000; the others end in "pump".
    for (int i = 0; i < 20000; ++i)
        labels.append(QStringLiteral("Label%1_%2").arg(i).arg(i % 7 ? QStringLiteral("pump") : QStringLiteral("valve")));
    QStringListModel model(labels);
    ItemSelector selector;
    selector.setModel(&model);
    // Found by object name; findChild() returns null if the selector has no line edit called this,
    // and the loop would then use a null pointer.
    auto *edit = selector.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    bool longer = false;
    for (auto _ : state) {
        // Typing one more letter, then taking it back.
        edit->setText(longer ? QStringLiteral("valv") : QStringLiteral("valve"));
        // The text has to change in each round, since a line edit sends no textChanged signal when
        // it is set to what it already holds. Both texts occur in the same labels, so the rounds
        // stay comparable.
        longer = !longer;
        benchmark::DoNotOptimize(selector.filterModel()->rowCount());
    }
}
BENCHMARK(BM_SelectorKeystroke)->Unit(benchmark::kMillisecond);

void BM_SwitchParent(benchmark::State &state)
{
    QStandardItemModel model;
    model.setColumnCount(3);
    // The second column holds i % 100, which gives each of the values 0 to 99 exactly 1,000 rows.
    for (int i = 0; i < 100000; ++i)
        model.appendRow({new QStandardItem(QString::number(i)), new QStandardItem(QString::number(i % 100)),
                         new QStandardItem(QStringLiteral("child"))});
    DataFilterModel filter;
    filter.setSourceModel(&model);
    int parent = 0;
    for (auto _ : state) {
        // Moves to another parent in each round and starts again at 0 after 99.
        filter.setParentId(parent++ % 100);
        filter.setFilterFixedString(QString());
        // Asking for the row count inside the loop brings in filtering that a proxy model may put
        // off until its rows are needed.
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(BM_SwitchParent)->Unit(benchmark::kMillisecond);

// Times the construction and destruction of the dialog, which is not shown. The tree with blocks
// 3000 to 22999 is built once and shared by all rounds.
void BM_OpenVarAddressDialog(benchmark::State &state)
{
    ProjectDataTree tree;
    auto *diagram = new ProjectData;
    tree.insertKvoData(QStringLiteral("main.kvo"), diagram);
    for (int i = 0; i < 20000; ++i) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = 2;
        block->setBlockNo(3000 + i);
        block->lineDescription = QStringLiteral("LABEL_%1").arg(i);
        block->customBlockName = QStringLiteral("block %1").arg(i);
        diagram->addBlock(block);
    }
    for (auto _ : state) {
        NewVarAddressDialog dialog(&tree);
        benchmark::DoNotOptimize(dialog.row());
    }
    // Runs after the loop, when no dialog holding a pointer to the tree is left.
    tree.selfDestruct();
}
BENCHMARK(BM_OpenVarAddressDialog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Lets the widgets work without a display; it must come before QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
