// Parsing online deliveries of 2,000 records (about 10 KB) per packet.
#include "comm/onlineparser.h"

#include <QByteArray>

#include <cstring>

#include <benchmark/benchmark.h>

static QByteArray packet()
{
    QByteArray p(4, char(0xFF));
    auto block = [&](int b) {
        p.append(char(b & 0xFF));
        p.append(char(b >> 8));
    };
    for (int i = 0; i < 1000; ++i) {
        block(i);
        p.append(char(i & 1));
    }
    for (int i = 0; i < 1000; ++i) {
        block(5000 + i);
        const float f = i * 0.5f;
        char raw[4];
        std::memcpy(raw, &f, 4);
        p.append(raw, 4);
    }
    p.append(QByteArray(4, char(0xFE)));
    return p;
}

// range(0): packets per delivery (1 = one 2,000-record packet of about 9 KB).
static void BM_ParseDelivery(benchmark::State &state)
{
    QByteArray delivery;
    for (int i = 0; i < state.range(0); ++i)
        delivery += packet();
    delivery.append('x');
    OnlineParser parser;
    int emitted = 0;
    QObject::connect(&parser, &OnlineParser::valuesParsed, [&](const QHash<int, QVariant> &v) { emitted += v.size(); });
    for (auto _ : state) {
        parser.appendBinaryData(delivery.constData(), delivery.size());
        parser.parseNextMessage();
        parser.resetParser();
    }
    state.counters["records"] = double(emitted) / double(state.iterations());
    state.counters["bytes"] = delivery.size();
    state.SetComplexityN(delivery.size());
}
BENCHMARK(BM_ParseDelivery)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
