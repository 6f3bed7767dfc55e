// Writing 10,000 rows of 10 columns into a template and saving (target < 300 ms),
// and reading them back (target < 200 ms). The reading is also timed through the
// XML reader alone (the same workbook with a comment among its cells, which the
// plain cell scan leaves to it) and the speed-up over it printed.
#include "xlsx/document.h"
#include "xlsx/zippackage.h"
#include "xlsx/zipwriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// With columns this fixes the flat layout of values(): the cell at row r, column c is element r *
// columns + c, 100,000 in all. Writer and reader both rely on these two numbers.
constexpr int rows = 10000;
constexpr int columns = 10;

// Four text columns (distinct texts) and six number columns, as the exports write them.
const QVector<QVariant> &values()
{
    // Built on the first call and kept for the rest of the run, so later calls only return a
    // reference.
    static QVector<QVariant> table = [] {
        QVector<QVariant> v;
        v.reserve(rows * columns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // For r = 300, column 2 holds Ind300, column 5 Pump 300, column 7 Level 0, column
                // 4 the number 75 and column 0 the number 300. Column 7 repeats after 100 rows;
                // the other text columns differ on each row.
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
    // Created on first use and shared by both benchmarks. As a static it is removed at normal
    // exit, which is why main returns instead of leaving abruptly.
    static QTemporaryDir dir;
    return dir;
}

QString outputPath()
{
    return tempDir().filePath(QStringLiteral("bench.xlsx"));
}

bool writeWorkbook()
{
    // The template is opened afresh on each call, so loading it is part of the measured write.
    QXlsx::Document doc(QStringLiteral(LF_XLSX_TEMPLATE));
    if (!doc.selectSheet(QStringLiteral("DataObjects")))
        return false;
    const QVector<QVariant> &v = values();
    for (int r = 0; r < rows; ++r) {
        // Sheet rows and columns count from 1, and row 1 is left as the template has it: r = 0, c
        // = 0 goes to row 2, column 1. readAll uses the same offsets.
        for (int c = 0; c < columns; ++c)
            doc.write(r + 2, c + 1, v.at(r * columns + c));
    }
    // The workbook is saved with another sheet selected, so a reader has to select DataObjects
    // itself, as readAll does.
    doc.selectSheet(QStringLiteral("Connections"));
    return doc.saveAs(outputPath());
}

void BM_WriteRowsIntoTemplateAndSave(benchmark::State &state)
{
    // Builds the table before the loop, so that generating the texts is not counted in the first
    // pass.
    values();
    for (auto _ : state) {
        if (!writeWorkbook())
            state.SkipWithError("saving failed");
    }
}
BENCHMARK(BM_WriteRowsIntoTemplateAndSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The saved workbook with a comment before the end of the data sheet's cells.
bool writeXmlReaderCopy(const QString &path)
{
    // Copies the saved package entry by entry and changes one sheet, so both files hold the same
    // cells. It needs the output of writeWorkbook and returns false if that cannot be read.
    QXlsx::ZipPackage package;
    QFile saved(outputPath());
    if (!saved.open(QIODevice::ReadOnly) || !package.open(saved.readAll()))
        return false;
    QXlsx::ZipWriter writer;
    const QStringList names = package.entryNames();
    for (int i = 0; i < names.size(); ++i) {
        QByteArray data;
        if (!package.read(names.at(i), &data))
            return false;
        // The entry name is fixed and must be that of the DataObjects sheet. Otherwise the comment
        // would not land among the cells being read, and the two timings would no longer compare
        // different readers.
        if (names.at(i) == QLatin1String("xl/worksheets/sheet2.xml"))
            data.replace("</sheetData>", "<!-- XML reader --></sheetData>");
        writer.addData(names.at(i), data);
    }
    QByteArray bytes;
    QFile out(path);
    return writer.finish(&bytes) && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Milliseconds to open the workbook and read every cell.
double readAll(const QString &path, bool *complete)
{
    QElapsedTimer timer;
    // Started before the document is constructed, so opening and parsing count as well as the cell
    // reads.
    timer.start();
    QXlsx::Document doc(path);
    doc.selectSheet(QStringLiteral("DataObjects"));
    int filled = 0;
    for (int r = 0; r < rows; ++r) {
        // Each valid cell adds 1, so complete requires all 100,000; a read that loses cells is not
        // accepted as a fast one.
        for (int c = 0; c < columns; ++c)
            filled += doc.read(r + 2, c + 1).isValid();
    }
    *complete = filled == rows * columns;
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ReadRowsBack(benchmark::State &state)
{
    const QString xmlReaderPath = tempDir().filePath(QStringLiteral("xmlreader.xlsx"));
    // The order matters, since the copy is made from the file just saved. Writing it here lets
    // this benchmark run without the write benchmark.
    if (!writeWorkbook() || !writeXmlReaderCopy(xmlReaderPath)) {
        state.SkipWithError("saving failed");
        return;
    }
    double ms = 0;
    double xmlReaderMs = 0;
    for (auto _ : state) {
        bool complete = false;
        const double once = readAll(outputPath(), &complete);
        // Manual time is given in seconds, so 150 ms is passed as 0.15. Only this first read makes
        // up the reported time.
        state.SetIterationTime(once / 1e3);
        ms += once;
        state.PauseTiming();
        bool alsoComplete = false;
        xmlReaderMs += readAll(xmlReaderPath, &alsoComplete);
        state.ResumeTiming();
        if (!complete || !alsoComplete)
            state.SkipWithError("cells missing");
    }
    state.counters["xml_reader_ms"] = xmlReaderMs / double(state.iterations());
    // A ratio of the two totals over the same number of passes: 600 ms against 150 ms gives 4, and
    // a value above 1 means the plain scan was faster.
    state.counters["speedup"] = xmlReaderMs / ms;
}
BENCHMARK(BM_ReadRowsBack)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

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
