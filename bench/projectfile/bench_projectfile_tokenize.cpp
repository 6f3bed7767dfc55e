// Tokenizing a 10,000-line project file; target: under 10 ms per file.
#include "projectfile/profile.h"
#include "projectfile/qmakeparser.h"

#include <benchmark/benchmark.h>

#include <QString>

// Times the parser on generated project text. makeProjectText() repeats one 11-line group that
// mixes continued lists, nested scopes, quoted values and expansions, and the benchmark builds
// that text once, before the loop, so only parsing and releasing the result are timed.
static QString makeProjectText(int lines)
{
    QString text;
    text.reserve(lines * 40);
    int n = 0;
    while (n < lines) {
        text += QStringLiteral("# diagram group %1\n").arg(n);
        text += QStringLiteral("KVO_FILES += \\\n    diagrams/page_%1.kvo \\\n    diagrams/page_%1_b.kvo\n").arg(n);
        text += QStringLiteral("win32:CONFIG(debug, debug|release): DEFINES += DEBUG_%1 \"LABEL=$${TARGET}_%1\"\n").arg(n);
        text += QStringLiteral("MAIN_DEVICE = $$[QT_HOST_DATA/get] $$(HOME) $$join(EXT_DEVICES, \", \")\n");
        text += QStringLiteral("!isEmpty(DEVICE_IP) {\n    DEVICE_PORT = 502\n} else {\n    DEVICE_PORT = 0\n}\n");
        // Must equal the lines appended above: 1 + 3 + 1 + 1 + 5 = 11. For 10,000 lines the loop
        // runs 910 times and yields 10,010.
        n += 11;   // lines per group
    }
    return text;
}

static void BM_Tokenize10000Lines(benchmark::State &state)
{
    const QString text = makeProjectText(10000);
    QMakeParser parser(nullptr, nullptr, nullptr);
    for (auto _ : state) {
        ProFile *pro = parser.parseText(text, QStringLiteral("bench.kvopro"));
        benchmark::DoNotOptimize(pro->tokens().size());
        // Gives the reference back on each pass, so results do not pile up over the run.
        pro->deref();
    }
    state.counters["lines"] = 10000;
    state.SetLabel("target: under 10 ms per 10,000-line file");
}
BENCHMARK(BM_Tokenize10000Lines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
