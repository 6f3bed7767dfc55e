// Writing 10,000 rows of 10 columns into a template and saving (target < 300 ms),
// and reading them back (target < 200 ms).
#include "xlsx/document.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int rows = 10000;
constexpr int columns = 10;

// Four text columns (distinct texts) and six number columns, as the exports write them.
const QVector<QVariant> &values()
{
    static QVector<QVariant> table = [] {
        QVector<QVariant> v;
        v.reserve(rows * columns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                switch (c) {
                case 2: v.append(QStringLiteral("IED1LD0/GGIO1$ST$Ind%1$stVal").arg(r)); break;
                case 5: v.append(QStringLiteral("Pump %1").arg(r)); break;
                case 7: v.append(QStringLiteral("Level %1").arg(r % 100)); break;
                case 9: v.append(QStringLiteral("192.168.%1.%2").arg(r / 256).arg(r % 256)); break;
                case 4: v.append(r * 0.25); break;
                default: v.append(r + c); break;
                }
            }
        }
        return v;
    }();
    return table;
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString outputPath()
{
    return tempDir().filePath(QStringLiteral("bench.xlsx"));
}

bool writeWorkbook()
{
    QXlsx::Document doc(QStringLiteral(LF_XLSX_TEMPLATE));
    if (!doc.selectSheet(QStringLiteral("DataObjects")))
        return false;
    const QVector<QVariant> &v = values();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            doc.write(r + 2, c + 1, v.at(r * columns + c));
    }
    doc.selectSheet(QStringLiteral("Connections"));
    return doc.saveAs(outputPath());
}

void BM_WriteRowsIntoTemplateAndSave(benchmark::State &state)
{
    values();
    for (auto _ : state) {
        if (!writeWorkbook())
            state.SkipWithError("saving failed");
    }
}
BENCHMARK(BM_WriteRowsIntoTemplateAndSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadRowsBack(benchmark::State &state)
{
    if (!writeWorkbook()) {
        state.SkipWithError("saving failed");
        return;
    }
    for (auto _ : state) {
        QXlsx::Document doc(outputPath());
        doc.selectSheet(QStringLiteral("DataObjects"));
        int filled = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                filled += doc.read(r + 2, c + 1).isValid();
        }
        if (filled != rows * columns)
            state.SkipWithError("cells missing");
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(BM_ReadRowsBack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    std::printf("xlsx: %d rows x %d columns; targets: write into template and save < 300 ms, read back < 200 ms\n",
                rows, columns);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
