// Orbisk's stand-alone project.
//   BM_OpenProject:     opening a data file of 30 diagrams with 1,000 blocks each (target < 1 s)
//   BM_ResyncUnchanged: synchronising that project again with nothing changed (target < 50 ms)

#include "orbiskfixture.h"

#include "orbisk/lumaflowmanager.h"
#include "orbisk/lumaflwproject.h"

#include "model/kvofileprocessor.h"
#include "model/projectdata.h"

#include <QApplication>
#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

// A diagram of NOT gates in chains of ten, numbered from first.
QByteArray diagramOf(int blocks, int first)
{
    ProjectData diagram;
    for (int i = 0; i < blocks; ++i) {
        diagram.addBlock(CompileFixture::makeBlock(1, (first + i) % 3000, 100 * (i % 10), 100 * (i / 10)));
        if (i % 10)
            diagram.forceAddArrow((first + i - 1) % 3000, 0, (first + i) % 3000, 0);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("d.kvo"), &diagram, &buffer);
    diagram.erase();
    return buffer.data();
}

// The fixture's data file with 30 diagrams of 1,000 blocks in place of its one.
struct LargeData : OrbiskData
{
    LargeData()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(dataFile);
            db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral("DELETE FROM kvofiles"));
            query.prepare(QStringLiteral("INSERT INTO kvofiles(file_name, file_data) VALUES (?, ?)"));
            for (int i = 0; i < 30; ++i) {
                query.addBindValue(QStringLiteral("d%1.kvo").arg(i));
                query.addBindValue(QString::fromUtf8(diagramOf(1000, i * 90)));
                query.exec();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }
};

void BM_OpenProject(benchmark::State &state)
{
    LargeData data;
    Orbisk::LumaflowManager manager;
    for (auto _ : state) {
        std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
        state.PauseTiming();
        if (!project || project->projectTree()->getData()->size() != 30)
            state.SkipWithError("the project did not open whole");
        project.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResyncUnchanged(benchmark::State &state)
{
    LargeData data;
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    for (auto _ : state)
        project->syncProjectData();
}
BENCHMARK(BM_ResyncUnchanged)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
