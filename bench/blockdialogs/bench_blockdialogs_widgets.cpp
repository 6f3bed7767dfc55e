// The block dialogs' input widgets.
//   BM_HighlightMacro:      highlighting a 16 KB macro (target < 20 ms)
//   BM_Keystroke:           one typed character re-highlights (target < 1 ms)
//   BM_PaintNumbers:        repainting the numbers of 500 lines (target < 2 ms)
//   BM_PlotUpdate:          the calibration chart follows a value change (target < 5 ms)

#include "blockdialogs/highlighter.h"
#include "blockdialogs/linenumberarea.h"
#include "blockdialogs/widgetequation.h"
#include "blockdialogs/widgetmacroinput.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Repeats five sample lines until the text reaches the wanted size, then cuts it to exactly that
// size. The third line opens a block comment that closes in the fourth, so highlighting state has
// to carry from one line to the next. One cycle is 93 characters with its line ends; 16,384
// characters give 176 cycles (880 lines) and a partial line.
QString macroText(int bytes)
{
    const QString lines[] = {
        QStringLiteral("IF $1 > 10 b 20 // limit"),
        QStringLiteral("$2 = abs($3 - $4) * 2"),
        QStringLiteral("/* the second"),
        QStringLiteral("   stage */ E"),
        QStringLiteral("$5 = \"text\" + [1]"),
    };
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += lines[i % 5] + QLatin1Char('\n');
    text.truncate(bytes);
    return text;
}

void BM_HighlightMacro(benchmark::State &state)
{
    QTextDocument document;
    document.setPlainText(macroText(16 * 1024));
    Highlighter highlighter(&document);
    for (auto _ : state)
        highlighter.rehighlight();
}
BENCHMARK(BM_HighlightMacro)->Unit(benchmark::kMillisecond);

// Each round makes two edits, an insertion and its removal, so the text keeps its length and the
// reported time covers both.
void BM_Keystroke(benchmark::State &state)
{
    WidgetMacroInput editor;
    editor.setPlainText(macroText(16 * 1024));
    QApplication::processEvents();
    // 200 % 5 is 0, so the cursor sits at the start of an "IF" line, well inside the 880 lines.
    QTextCursor cursor(editor.document()->findBlockByNumber(200));
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        cursor.deletePreviousChar();
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

void BM_PaintNumbers(benchmark::State &state)
{
    WidgetMacroInput editor;
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines.append(i % 4 ? QStringLiteral("$%1 = 1").arg(i) : QString());
    editor.setPlainText(lines.join(QLatin1Char('\n')));
    // The height is 500 font heights, so about all the lines are in view and their numbers get
    // painted.
    editor.resize(400, 500 * editor.fontMetrics().height());
    editor.show();
    QApplication::processEvents();
    // The size is read after show() and the event round, once the layout has settled.
    QPixmap target(editor.numberArea()->size());
    for (auto _ : state)
        editor.numberArea()->render(&target);
}
BENCHMARK(BM_PaintNumbers)->Unit(benchmark::kMillisecond);

void BM_PlotUpdate(benchmark::State &state)
{
    WidgetEquation equation;
    equation.resize(500, 400);
    equation.show();
    QApplication::processEvents();
    double slope = 1.0;
    for (auto _ : state) {
        // The slope runs 1.5, 2.0 and so on to 50.5, then back to 1.0. It has to differ each time,
        // because a spin box sends no change signal for the value it already holds. No events are
        // processed in the loop, so work left to the event loop is not in the time.
        slope = slope > 50 ? 1.0 : slope + 0.5;
        equation.slopeBox()->setValue(slope);
    }
}
BENCHMARK(BM_PlotUpdate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
