// Converting a 10 MB diagram of the older architecture; target: under 1 s.

#include "graveline/kvofileprocessor.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Builds a synthetic diagram in memory and times its conversion into a file in a temporary
// directory. The XML is generated once before the loop, so generating it costs no measured time,
// while writing the target belongs to the conversion call and does. Every iteration converts the
// same bytes to the same path.
QByteArray largeDiagram(int targetBytes)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n    <DiagramVersion>17.0.01</DiagramVersion>\n"
                     "    <ItemList>\n";
    // The size is tested before each item and arrow pair, so the result ends up slightly above
    // targetBytes instead of being cut inside an element.
    for (int i = 0; xml.size() < targetBytes; ++i) {
        // Block numbers run from 1000 to 1699 and then repeat: i = 699 gives 1699, i = 700 gives
        // 1000 again.
        const int number = 1000 + i % 700;
        xml += "        <Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>5</BlockType>\n"
               "            <FunctionNo>" + QByteArray::number(number) + "</FunctionNo>\n"
               "            <Notes>some notes about this block, kept as they are</Notes>\n"
               "            <ItemPosX>" + QByteArray::number(i * 3) + "</ItemPosX>\n        </Item>\n"
               "        <Item>\n            <ItemType>Arrow</ItemType>\n            <StartItemBlockNo>"
               + QByteArray::number(number) + "</StartItemBlockNo>\n            <EndItemBlockNo>"
               + QByteArray::number(number + 1) + "</EndItemBlockNo>\n        </Item>\n";
    }
    xml += "    </ItemList>\n</DiagramFile>\n";
    return xml;
}

} // namespace

static void BM_ConvertTenMegabyteDiagram(benchmark::State &state)
{
    const QByteArray diagram = largeDiagram(10 * 1024 * 1024);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("converted.kvo"));
    for (auto _ : state)
        benchmark::DoNotOptimize(KvoFileProcessor::convertFile(diagram, target));
    // Reports the real input size, which is a little over 10 because of the last pair and the
    // closing tags.
    state.counters["MB"] = double(diagram.size()) / (1024 * 1024);
    state.SetLabel("target: under 1 s for a 10 MB diagram");
}
BENCHMARK(BM_ConvertTenMegabyteDiagram)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
