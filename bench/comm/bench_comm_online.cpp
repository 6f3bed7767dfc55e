// Parsing online deliveries of 2,000 records (about 10 KB) per packet.
#include "comm/onlineparser.h"

#include <QByteArray>

#include <chrono>
#include <cstring>

#include <benchmark/benchmark.h>

// Builds synthetic deliveries and times two ways of parsing the same bytes in one run. packet()
// frames 1,000 three-byte and 1,000 six-byte records between four 0xFF and four 0xFE bytes, 9,008
// bytes in all. The benchmark joins several packets, feeds them to OnlineParser and counts the
// values its signal delivers. It then runs freshTablesPerDelivery() over the same delivery as the
// yardstick, and the quotient of the two times becomes a counter. Both readers depend on the
// layout made by packet(), so a change there affects both.
static QByteArray packet()
{
    QByteArray p(4, char(0xFF));
    // Block numbers go out low byte first: 5000 is 0x1388 and becomes 88 13.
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

// The reference: a new table per packet, one node per record (the parser before
// it reused the table of a packet repeating the last one's blocks).
static int freshTablesPerDelivery(const QByteArray &delivery)
{
    int records = 0;
    const uchar *p = reinterpret_cast<const uchar *>(delivery.constData());
    int pos = 0;
    while (pos + 4 <= delivery.size()) {
        pos = delivery.indexOf(QByteArray(4, char(0xFF)), pos);
        if (pos < 0)
            break;
        pos += 4;
        const int end = delivery.indexOf(QByteArray(4, char(0xFE)), pos);
        if (end < 0)
            break;
        QHash<int, QVariant> values;
        // Three bytes is the smallest record, so this is an upper bound that avoids growing the
        // table: 9,000 payload bytes reserve 3,000 places for 2,000 records.
        values.reserve((end - pos) / 3);
        while (pos + 2 <= end) {
            const int block = p[pos] | (p[pos + 1] << 8);
            pos += 2;
            // The block number alone decides the value's width: one byte below 3000, two bytes
            // from 3000 to 4999, a four-byte float from 5000. packet() uses 0 to 999 and 5000 to
            // 5999, so the middle case is not exercised here.
            if (block < 3000) {
                values.insert(block, QVariant(p[pos] != 0));
                pos += 1;
            } else if (block < 5000) {
                values.insert(block, QVariant::fromValue<ushort>(ushort(p[pos] | (p[pos + 1] << 8))));
                pos += 2;
            } else {
                float f;
                std::memcpy(&f, p + pos, 4);
                values.insert(block, QVariant(f));
                pos += 4;
            }
        }
        // A block that occurs twice in a packet counts once, because insert() replaces the earlier
        // value.
        records += values.size();
        benchmark::DoNotOptimize(values);
        pos = end + 4;
    }
    return records;
}

// range(0): packets per delivery (1 = one 2,000-record packet of about 9 KB).
static void BM_ParseDelivery(benchmark::State &state)
{
    QByteArray delivery;
    for (int i = 0; i < state.range(0); ++i)
        delivery += packet();
    // One byte follows the last packet. With one packet the reference loop then stops at pos 9008,
    // since 9012 exceeds the 9,009 bytes.
    delivery.append('x');
    OnlineParser parser;
    int emitted = 0;
    QObject::connect(&parser, &OnlineParser::valuesParsed, [&](const QHash<int, QVariant> &v) { emitted += v.size(); });
    const auto loopStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        parser.appendBinaryData(delivery.constData(), delivery.size());
        parser.parseNextMessage();
        parser.resetParser();
    }
    const double parseUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - loopStart).count()
            / double(state.iterations());
    // Values emitted per round; with Arg(4) it reads 8,000 if each record was delivered.
    state.counters["records"] = double(emitted) / double(state.iterations());
    // The same deliveries with a new table per packet, for the ratio (target: 5 x).
    const int rounds = 2000 / int(state.range(0));
    // The round count shrinks as deliveries grow (2000, 1000, 500, 250), so each argument parses
    // 2,000 packets in total for the reference.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        benchmark::DoNotOptimize(freshTablesPerDelivery(delivery));
    const double referenceUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
    state.counters["fresh_table_us"] = referenceUs;
    state.counters["x_faster"] = referenceUs / parseUs;
    state.counters["bytes"] = delivery.size();
    // The byte count is the N against which the linear fit below is made.
    state.SetComplexityN(delivery.size());
}
BENCHMARK(BM_ParseDelivery)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
