// The device connection panel.
//   BM_BindForm:        building and binding the form to a project (target < 50 ms)
//   BM_ShowParameters:  filling the form from a parameter file with every section (target < 2 ms)
//   BM_SaveNatRules:    saving 16 port-forwarding rules (target < 10 ms)

#include "model/plcparameterdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/connectionform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// A project core whose device parameters come from a byte buffer built in memory, so the forms
// have sections to show with no device connected.
struct Project
{
    Project()
    {
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("p.kvopro")));
        // A device with two Ethernet ports, GSM, LCD and WiFi sections.
        QByteArray file(324 + 136 + 16 + 52 + 172, '\0');
        // Stores 99 as the bytes 99 and 0 at offsets 22 and 23, whatever the byte order of the
        // host.
        qToLittleEndian(quint16(99), reinterpret_cast<uchar *>(file.data()) + 22);
        file[25] = 18;
        core->projectTree()->plcParameters.parse(file.constData(), file.size());
    }
    // Declared before core, so it is destroyed after it: the folder still exists while the core
    // shuts down.
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;
};

void BM_BindForm(benchmark::State &state)
{
    Project project;
    for (auto _ : state) {
        // The form lives for one pass, so its destruction is timed along with its construction.
        ConnectionForm form(project.core.get());
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(BM_BindForm)->Unit(benchmark::kMillisecond);

void BM_ShowParameters(benchmark::State &state)
{
    Project project;
    ConnectionForm form(project.core.get());
    // One form is refilled on each pass; building it stays outside the measurement.
    for (auto _ : state)
        form.onParamsReceived();
}
BENCHMARK(BM_ShowParameters)->Unit(benchmark::kMicrosecond);

void BM_SaveNatRules(benchmark::State &state)
{
    Project project;
    ConnectionForm form(project.core.get());
    // Found by object name: a rename in the form must be repeated here, since findChild returns
    // null for an unknown name.
    auto *grid = qobject_cast<QGridLayout *>(form.findChild<QWidget *>(QStringLiteral("widget_NAT_settings"))->layout());
    // Rows count from 1 and the edits sit in columns 1 to 3. Row 1 gets 8001, a host ending in 1,
    // and 81; row 2 gets 8002, 2 and 82, so no two rules are equal.
    for (int row = 1; row <= ConnectionForm::NatRowCount; ++row) {
        qobject_cast<QLineEdit *>(grid->itemAtPosition(row, 1)->widget())->setText(QString::number(8000 + row));
        qobject_cast<QLineEdit *>(grid->itemAtPosition(row, 2)->widget())->setText(QStringLiteral("10.0.0.%1").arg(row));
        qobject_cast<QLineEdit *>(grid->itemAtPosition(row, 3)->widget())->setText(QString::number(80 + row));
    }
    for (auto _ : state)
        form.on_pushButton_saveNAT_clicked();
}
BENCHMARK(BM_SaveNatRules)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
