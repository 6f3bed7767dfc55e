// Compiling a 5,000-block, 8,000-link project in both image formats.
// Prints the time per compile and blocks per second, and the speed-up over the
// former compile, which wrote the block description file through QSettings
// (target: 3 x). That figure is measured in the same run: the compile, minus
// the description file written here, plus the same keys written through QSettings.

#include "compilefixture.h"

#include "compiler/blockdescriptionfile.h"
#include "compiler/kvocompiler.h"
#include "records/fblock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>

#include <vector>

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
                // Every fifth block is a word register, so each diagram has 800 gates and 200
                // registers, and the project 4,000 and 1,000.
                if (i % 5 == 4) {
                    // 20 registers per diagram get the value 1, at i = 4, 54, 104 and so on.
                    project.addBlock(name, 11, word, 10 * i, 20 * d)->lcdMenuDurum = (i % 50 == 4) ? 1 : 0;
                    word += 1;
                } else {
                    project.addBlock(name, 5, logic, 10 * i, 20 * d);
                    // Gates 0 and 1 have no two predecessors and stay unfed. Numbering runs on
                    // across diagrams, so gate 800, the first on page1.kvo, is fed by gates 799
                    // and 798, which lie in main.kvo.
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

// What both description writers need for one block, held in memory so that reading it back is not
// part of either writer's time.
struct DescribedBlock
{
    FBlock_t head;
    QString line;
};

// The blocks as the compile just described them, read back from its file.
std::vector<DescribedBlock> describedBlocks(const QString &path)
{
    std::vector<DescribedBlock> blocks;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("BLOKLAR/0"));
    for (const QString &number : ini.childGroups()) {
        ini.beginGroup(number);
        // Turns the "T" flags of the file back into option bits; writeQSettingsDescription() makes
        // the reverse step with its flag lambda. The two must agree for both writers to store the
        // same content.
        quint16 options = 0;
        if (ini.value(QStringLiteral("Log")).toString() == QLatin1String("T"))
            options |= 1u << FBlockOptLogged;
        if (ini.value(QStringLiteral("Kalicilik")).toString() == QLatin1String("T"))
            options |= 1u << FBlockOptRetentive;
        blocks.push_back({{quint16(ini.value(QStringLiteral("Type")).toUInt()), quint16(number.toUInt()), options},
                          ini.value(QStringLiteral("Hatismi")).toString()});
        ini.endGroup();
    }
    return blocks;
}

// The span runs from constructing the file object to the end of close(), so opening and finishing
// the file are both counted.
qint64 writeOwnDescription(const QString &path, const std::vector<DescribedBlock> &blocks)
{
    QElapsedTimer timer;
    timer.start();
    BlockDescriptionFile description(path);
    for (const DescribedBlock &block : blocks)
        description.addBlock(&block.head, block.line);
    description.close();
    return timer.nsecsElapsed();
}

// The same keys and values written the former way.
qint64 writeQSettingsDescription(const QString &path, const std::vector<DescribedBlock> &blocks)
{
    QElapsedTimer timer;
    timer.start();
    QSettings ini(path, QSettings::IniFormat);
    // The path is the same in each round, so the keys of the previous round are dropped first.
    ini.clear();
    ini.setValue(QStringLiteral("GENEL/DiagramVer"), QStringLiteral("18.0.04"));
    ini.beginGroup(QStringLiteral("BLOKLAR"));
    for (const DescribedBlock &block : blocks) {
        // Inside the BLOKLAR group, block 3000 gets keys such as 0/3000/Type, the layout that
        // describedBlocks() reads.
        const QString key = QStringLiteral("0/%1/").arg(block.head.blockNo);
        const auto flag = [&block](int bit) {
            return (block.head.options >> bit) & 1u ? QStringLiteral("T") : QStringLiteral("F");
        };
        ini.setValue(key + QStringLiteral("Type"), QString::number(block.head.fbdType));
        ini.setValue(key + QStringLiteral("Hatismi"), block.line);
        ini.setValue(key + QStringLiteral("Log"), flag(FBlockOptLogged));
        ini.setValue(key + QStringLiteral("Kalicilik"), flag(FBlockOptRetentive));
        ini.setValue(key + QStringLiteral("Erisim"), QStringLiteral("r"));
    }
    ini.endGroup();
    // QSettings may hold changes back and write them later; sync() brings the file write into the
    // measured span.
    ini.sync();
    return timer.nsecsElapsed();
}

void compileLarge(benchmark::State &state)
{
    // Built on the first call and then shared by both formats and by repeated calls, so its
    // construction stays out of the times.
    static LargeProject large;
    const int format = int(state.range(0));
    KvoCompiler *compiler = KvoCompiler::instance();
    // This compile runs before the loop because describedBlocks() needs the file it leaves behind.
    // It also takes first-run costs out of the measured rounds.
    compiler->compileProject(&large.project, quint8(format));
    const QString folder = large.project.folder();
    const std::vector<DescribedBlock> blocks = describedBlocks(BlockDescriptionFile::pathForProject(
        large.project.projectFilePath()));
    qint64 compileNs = 0;
    qint64 formerNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = compiler->compileProject(&large.project, quint8(format));
        const qint64 ns = timer.nsecsElapsed();
        benchmark::DoNotOptimize(ok);
        // The benchmark uses manual time, so the compile's own nanoseconds, given in seconds, are
        // what is reported. The two description writes below do not enter it.
        state.SetIterationTime(double(ns) / 1e9);
        state.PauseTiming();
        compileNs += ns;
        // Swaps one writer's time for the other's. If a compile takes 10 ms, of which writing the
        // description takes 1 ms, and QSettings needs 25 ms, the former time is 10 - 1 + 25 = 34
        // ms and the speed-up 3.4.
        formerNs += ns - writeOwnDescription(folder + QStringLiteral("/ownpro"), blocks)
            + writeQSettingsDescription(folder + QStringLiteral("/formerpro"), blocks);
        state.ResumeTiming();
    }
    // The block count is per compile; the flag multiplies it by the number of rounds before
    // dividing by the time.
    state.counters["blocks_per_s"] = benchmark::Counter(double(DiagramCount * BlocksPerDiagram),
                                                        benchmark::Counter::kIsIterationInvariantRate);
    state.counters["former_ms"] = double(formerNs) / 1e6 / double(state.iterations());
    // A ratio of sums over the rounds, so a slow round weighs more than it would in a mean of
    // ratios.
    state.counters["speedup"] = double(formerNs) / double(compileNs);
    state.SetLabel("target: speedup >= 3, under 20 ms");
}

} // namespace

// The argument is handed to compileProject() as the image format.
BENCHMARK(compileLarge)->Arg(18)->Arg(17)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
