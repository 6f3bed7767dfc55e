// Large diagrams in the editor.
//   BM_BuildScene:  opening a diagram of 5,000 blocks and 8,000 links (target < 2 s)
//   BM_Tick:        one clock tick over 3 open editors of 2,000 items each, repaint
//                   included (target < 30 ms)
//   BM_Paste:       pasting 1,000 blocks, each with a line description and linked to
//                   the next (target < 1 s)
//   BM_TiledPdf:    printing a 4961 x 3508 diagram of 2,000 items to a PDF cut into
//                   pages (target < 3 s)

#include "shellfixture.h"

#include "shell/diagramprintdialog.h"

#include "scene/baseitem.h"
#include "scene/editorscene.h"

#include "model/projectdata.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace {

ShellHost *s_host = nullptr;

// A diagram of AND blocks in a grid; each feeds the next one's first input and,
// while links remain, the one after that on its second input.
QByteArray diagram(int blocks, int links, bool describe)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n<DiagramVersion>18.0.04</DiagramVersion>\n<ItemList>\n";
    for (int i = 0; i < blocks; ++i) {
        xml += "<Item><ItemType>BaseItem</ItemType><BlockType>5</BlockType><BlockCategory>2</BlockCategory>"
               "<Options>0</Options><FunctionNo>" + QByteArray::number(i + 1) + "</FunctionNo><LocalBlockNo>-1</LocalBlockNo>"
               "<LineDescription>" + (describe ? "L" + QByteArray::number(i) : QByteArray()) + "</LineDescription>"
               "<ItemPosX>" + QByteArray::number(40 + (i % 50) * 120) + "</ItemPosX><ItemPosY>"
               + QByteArray::number(40 + (i / 50) * 160) + "</ItemPosY></Item>\n";
    }
    int made = 0;
    for (int step = 1; step <= 2 && made < links; ++step)
        for (int i = 0; i + step < blocks && made < links; ++i, ++made)
            xml += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>"
                   + QByteArray::number(i + 1) + "</StartItemBlockNo><EndItemBlockNo>" + QByteArray::number(i + 1 + step)
                   + "</EndItemBlockNo><InpConnectPoint>" + QByteArray::number(step - 1)
                   + "</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>\n";
    xml += "</ItemList>\n<Scene><SceneRectWidth>7000</SceneRectWidth><SceneRectHeight>17000</SceneRectHeight>"
           "<ItemCount>" + QByteArray::number(blocks + links) + "</ItemCount></Scene>\n</DiagramFile>\n";
    return xml;
}

void BM_BuildScene(benchmark::State &state)
{
    const QString path = s_host->write(QStringLiteral("big/build.kvo"), diagram(5000, 8000, false));
    for (auto _ : state) {
        Nodewright *editor = ShellHost::openDiagram(path);
        benchmark::DoNotOptimize(editor);
        state.PauseTiming();
        if (!editor || editor->scene()->blockItems().size() != 5000
            || editor->diagramFile()->projectData()->arrows.size() != 8000)
            state.SkipWithError("the diagram did not load whole");
        Core::EditorManager::closeAllEditors(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Tick(benchmark::State &state)
{
    QList<Nodewright *> editors;
    for (int i = 0; i < 3; ++i)
        editors << ShellHost::openDiagram(
            s_host->write(QStringLiteral("big/tick%1.kvo").arg(i), diagram(800, 1200, false)));
    s_host->window->resize(1600, 1000);
    s_host->window->show();
    for (auto _ : state) {
        // What the clock's tick runs in every editor, then the repaint.
        for (Nodewright *editor : qAsConst(editors))
            editor->editorWidget()->mainWidget()->updateAllBlocks();
        QApplication::processEvents();
    }
    Core::EditorManager::closeAllEditors(false);
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMillisecond);

void BM_Paste(benchmark::State &state)
{
    Nodewright *editor = ShellHost::openDiagram(
        s_host->write(QStringLiteral("big/paste.kvo"), diagram(1000, 999, true)));
    MainWidget *widget = editor->editorWidget()->mainWidget();
    widget->selectAll();
    widget->findChild<QAction *>(QStringLiteral("copyAction"))->trigger();
    QAction *paste = widget->findChild<QAction *>(QStringLiteral("pasteAction"));
    for (auto _ : state) {
        paste->trigger();
        state.PauseTiming();
        widget->editorData().undoStack->undo();
        state.ResumeTiming();
    }
    Core::EditorManager::closeAllEditors(false);
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TiledPdf(benchmark::State &state)
{
    Nodewright *editor = ShellHost::openDiagram(
        s_host->write(QStringLiteral("big/print.kvo"), diagram(1200, 800, true)));
    editor->scene()->setSceneRect(0, 0, 4961, 3508);
    DiagramPrintDialog job(editor->scene());
    job.jobPrinter()->setOutputFormat(QPrinter::PdfFormat);
    job.jobPrinter()->setOutputFileName(s_host->dir.filePath(QStringLiteral("big/print.pdf")));
    for (auto _ : state)
        job.print(editor->scene(), false);
    Core::EditorManager::closeAllEditors(false);
}
BENCHMARK(BM_TiledPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellHost host;
    s_host = &host;
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
