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

} // namespace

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
