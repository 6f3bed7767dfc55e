// Decoding a Read reply of 100 components (target: under 20 µs) and one Read
// round trip to the test server on loopback (target: median under 1 ms).

#include "mmsclient/iedconnection.h"
#include "mmsclient/mmspdu.h"
#include "testiedmodel.h"
#include "testmmsserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Cycles through five kinds of value, 20 of each, so the decoder does not meet one kind only. The
// components sit in a single structure, which makes the reply one result with 100 parts.
QByteArray readReplyOf100()
{
    std::vector<MmsValue> components;
    for (int i = 0; i < 100; ++i) {
        switch (i % 5) {
        case 0: components.push_back(MmsValue::floatingPoint(i * 0.5, false)); break;
        // Runs from 993 at i = 1 to 95993 at i = 96, so the numbers are not all of one size.
        case 1: components.push_back(MmsValue::integer(i * 1000 - 7)); break;
        case 2: components.push_back(MmsValue::bitString(QByteArray::fromHex("8000"), 13)); break;
        case 3: components.push_back(MmsValue::utcTime(1700000000u + i, 0x400000, 0x0A)); break;
        // Here i is 4, 9, 14 and so on, so the lowest bit gives false and true in turn.
        default: components.push_back(MmsValue::boolean(i & 1)); break;
        }
    }
    return MmsPdu::confirmedResponse(7, MmsPdu::readResponse({MmsValue::structure(components)}));
}

} // namespace

static void BM_DecodeReadReplyOf100Components(benchmark::State &state)
{
    const QByteArray pdu = readReplyOf100();
    for (auto _ : state) {
        MmsPdu::Message m;
        std::vector<MmsValue> results;
        // The second step works on the message filled by the first and is skipped if that fails.
        // Message and result list are new in each pass, so their creation and release are part of
        // the time.
        const bool ok = MmsPdu::decode(pdu, &m) && MmsPdu::decodeReadResponse(m, &results);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel("target: under 20 us per reply");
}
BENCHMARK(BM_DecodeReadReplyOf100Components)->Unit(benchmark::kMicrosecond);

static void BM_ReadRoundTripOnLoopback(benchmark::State &state)
{
    TestIedModel model;
    QString error;
    // LF_MMS_FIXTURE has to be defined by the build as a string literal, the path of the model
    // file.
    if (!model.load(QStringLiteral(LF_MMS_FIXTURE), &error)) {
        state.SkipWithError("fixture not readable");
        return;
    }
    // The server keeps to the model by pointer, so the model is declared ahead of it and outlives
    // it. The connection comes last and is destroyed first.
    TestMmsServer server(&model);
    server.listen();
    IedConnection connection;
    // The port is asked for after listen(). Without an association there is nothing to measure, so
    // the benchmark ends here with an error instead of timing failed reads.
    if (connection.connect(QStringLiteral("127.0.0.1"), server.port()) != IED_ERROR_OK) {
        state.SkipWithError("no association");
        return;
    }
    const QString reference = QStringLiteral("TEMPLATEPROT/MMXU1.TotW.mag.f");
    for (auto _ : state) {
        IedClientError e = IED_ERROR_OK;
        std::unique_ptr<MmsValue> value = connection.readObject(&e, reference, IEC61850_FC_MX);
        benchmark::DoNotOptimize(value.get());
    }
    connection.close();
    state.SetLabel("target: median under 1 ms");
}
// The target is a median, which needs several repetitions; of the five, only the summary figures
// are printed.
BENCHMARK(BM_ReadRoundTripOnLoopback)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
