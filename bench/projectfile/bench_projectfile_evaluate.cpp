// Evaluating a typical project file (the new-project file plus 200 diagram
// entries); target: under 2 ms per evaluation.
#include "projectfile/profile.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/profileglobals.h"
#include "projectfile/qmakehandler.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

class SilentHandler : public QMakeHandler
{
public:
    void message(int, const QString &, const QString &, int) override {}
    void fileMessage(const QString &) override {}
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}
};

QString typicalProjectText()
{
    const QString t = QStringLiteral(" Project created by Halvorix 2026-01-01T10:00:00");
    const QString d(t.size(), QLatin1Char('-'));
    QString text;
    text += QLatin1Char('#') + d + QLatin1String("\n#\n#") + t + QLatin1String("\n#\n#") + d + QLatin1String("\n\n");
    text += QLatin1String("KVO_FILES += main.kvo\nMAIN_DEVICE = KV-200\n\nEXT_DEVICES += KV-EX8 KV-EX16 \n"
                          "BG_COLOR = BEBEBE\nGATE_COLOR = CEFFA0\nSHOW_BLOCKNO = 1\nSHOW_BLOCKIO = 0\n"
                          "SHOW_MBUSREGADR = 1\nSHOW_BLOCKNAME = 0\nDEVICE_IP = 192.168.2.200\nDEVICE_PORT = 502\n"
                          "DEVICE_ARCH = ARM\nPLC_LANGUAGE = FBD\n\n");
    text += QLatin1String("KVO_FILES += \\\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("    diagrams/page_%1.kvo%2\n").arg(i).arg(i < 199 ? QStringLiteral(" \\") : QString());
    return text;
}

// A generated 10,000-line file: assignments, scopes with else, user and built-in
// functions, for loops, contains and count (1,000 contains calls).
QString largeProjectText()
{
    QString text;
    text += QLatin1String("defineReplace(tagged) {\n    return(tag_$$1)\n}\n"
                          "defineTest(known) {\n    contains(NAMES, $$1): return(true)\n    return(false)\n}\n");
    int lines = 8;
    int block = 0;
    while (lines < 10000) {
        const QString n = QString::number(block);
        text += QStringLiteral("NAMES += name_%1 other_%1\n").arg(n);
        text += QStringLiteral("VALUE_%1 = $$tagged(%1) $$upper(v%1)\n").arg(n);
        text += QStringLiteral("contains(NAMES, name_%1) {\n    HIT += %1\n} else {\n    MISS += %1\n}\n").arg(n);
        text += QStringLiteral("known(other_%1): COUNTED += %1\n").arg(n);
        text += QStringLiteral("count(HIT, %1, >): BIG = 1\n").arg(block / 2);
        text += QStringLiteral("for(x, VALUE_%1): LAST = $$x\n").arg(n);
        lines += 10;
        ++block;
    }
    return text;
}

// 2,000 contains calls over a 2,000-value list.
QString containsHeavyText()
{
    QString text = QStringLiteral("BIG =");
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral(" value_%1").arg(i);
    text += QLatin1Char('\n');
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("contains(BIG, value_%1): FOUND = %1\n").arg((i * 7919) % 4000);
    return text;
}

void evaluateRepeatedly(benchmark::State &state, const QString &text)
{
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    ProFile *pro = parser.parseText(text, QStringLiteral("/bench/large.kvopro"));
    for (auto _ : state) {
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        evaluator.evaluateProFile(pro);
        benchmark::DoNotOptimize(evaluator.variableValues(QStringLiteral("LAST")).size());
    }
    pro->deref();
}

} // namespace

static void BM_EvaluateLargeProjectFile(benchmark::State &state)
{
    evaluateRepeatedly(state, largeProjectText());
    state.SetLabel("target: under 25 ms for 10,000 lines with 1,000 contains calls");
}
BENCHMARK(BM_EvaluateLargeProjectFile)->Unit(benchmark::kMillisecond);

static void BM_ContainsOverLongList(benchmark::State &state)
{
    evaluateRepeatedly(state, containsHeavyText());
    state.SetLabel("target: under 40 ms for 2,000 contains calls over 2,000 values");
}
BENCHMARK(BM_ContainsOverLongList)->Unit(benchmark::kMillisecond);

static void BM_EvaluateTypicalProjectFile(benchmark::State &state)
{
    const QString text = typicalProjectText();
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    ProFile *pro = parser.parseText(text, QStringLiteral("/bench/project.kvopro"));
    for (auto _ : state) {
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        evaluator.evaluateProFile(pro);
        benchmark::DoNotOptimize(evaluator.variableValues(QStringLiteral("KVO_FILES")).size());
    }
    pro->deref();
    state.SetLabel("target: under 2 ms per evaluation (parsed file from the cache)");
}
BENCHMARK(BM_EvaluateTypicalProjectFile)->Unit(benchmark::kMicrosecond);

static void BM_ParseAndEvaluateTypicalProjectFile(benchmark::State &state)
{
    const QString text = typicalProjectText();
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    for (auto _ : state) {
        ProFile *pro = parser.parseText(text, QStringLiteral("/bench/project.kvopro"));
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        evaluator.evaluateProFile(pro);
        benchmark::DoNotOptimize(evaluator.variableValues(QStringLiteral("KVO_FILES")).size());
        pro->deref();
    }
    state.SetLabel("target: under 2 ms, parsing included");
}
BENCHMARK(BM_ParseAndEvaluateTypicalProjectFile)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
