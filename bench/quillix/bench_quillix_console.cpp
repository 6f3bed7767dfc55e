// The console under a full 115200-baud stream: one 1 KB piece of received text
// written to a console that already holds 1, 5 or 20 MB; target: under 2 ms each.

#include "quillix/mainwindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

static void BM_WriteConsolePiece(benchmark::State &state)
{
    QTemporaryDir home;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    MainWindow window;
    window.show();
    const QString piece = QString(1022, QLatin1Char('x')) + QStringLiteral("\r\n");
    const qint64 content = state.range(0) * 1024 * 1024;
    for (qint64 written = 0; written < content; written += piece.size())
        window.writeConsole(piece, true);
    for (auto _ : state)
        window.writeConsole(piece, true);
    state.SetLabel("target: under 2 ms per 1 KB piece");
}
BENCHMARK(BM_WriteConsolePiece)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
