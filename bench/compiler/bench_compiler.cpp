// Compiling a 5,000-block, 8,000-link project in both image formats.
// Prints the time per compile and blocks per second.

#include "compilefixture.h"

#include "compiler/kvocompiler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr int DiagramCount = 5;
constexpr int BlocksPerDiagram = 1000;

// Logic gates numbered from 0 and word registers from 3000, spread over five
// diagrams; each gate is fed by the two blocks before it (8,000 links in all).
struct LargeProject
{
    CompileFixture project;

    LargeProject()
    {
        int logic = 0;
        int word = 3000;
        int links = 0;
        for (int d = 0; d < DiagramCount; ++d) {
            const QString name = d == 0 ? QStringLiteral("main.kvo") : QStringLiteral("page%1.kvo").arg(d);
            for (int i = 0; i < BlocksPerDiagram; ++i) {
                if (i % 5 == 4) {
                    project.addBlock(name, 11, word, 10 * i, 20 * d)->lcdMenuDurum = (i % 50 == 4) ? 1 : 0;
                    word += 1;
                } else {
                    project.addBlock(name, 5, logic, 10 * i, 20 * d);
                    if (logic >= 2 && links < 8000) {
                        project.link(name, logic - 1, 0, logic, 0);
                        project.link(name, logic - 2, 0, logic, 1);
                        links += 2;
                    }
                    logic += 1;
                }
            }
        }
        project.initNumbers();
    }
};

void compileLarge(benchmark::State &state)
{
    static LargeProject large;
    const int format = int(state.range(0));
    for (auto _ : state) {
        const bool ok = KvoCompiler::instance()->compileProject(&large.project, quint8(format));
        benchmark::DoNotOptimize(ok);
    }
    state.counters["blocks_per_s"] = benchmark::Counter(double(DiagramCount * BlocksPerDiagram),
                                                        benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(compileLarge)->Arg(18)->Arg(17)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
