// Orbisk's window and its discovery.
//   BM_ListReplies:     1,000 distinct discovery replies, each arriving twice, listed (target < 50 ms)
//   BM_BindForms:       the thirteen tabs bound to a project of 5,000 blocks (target < 300 ms)
//   BM_FillAdjustable:  "Register Values" filled over 30,000 blocks, 100 adjustable (target < 30 ms)

#include "largedata.h"

#include "orbisk/adjustableblocksform.h"
#include "orbisk/coreapp.h"
#include "orbisk/lumaflowmanager.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include <QApplication>
#include <QHostAddress>
#include <QStandardItemModel>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

// Builds one reply by hand. The length at offset 4 leaves out the first six bytes, and the fields
// of the body are written as offsets from byte 7. The numbers are little-endian except the
// address, which is big-endian. The last field written ends at byte 31, so ReplySize must not be
// smaller.
QByteArray reply(quint16 serial, quint32 address)
{
    QByteArray d(CoreApp::ReplySize, '\0');
    auto *b = reinterpret_cast<uchar *>(d.data());
    memcpy(b, "QZKX", 4);
    qToLittleEndian(quint16(d.size() - 6), b + 4);
    b[6] = 13;
    qToLittleEndian(serial, b + 7);
    b[7 + 4] = 30;
    b[7 + 5] = 17;
    qToLittleEndian(quint16(502), b + 7 + 16);
    qToBigEndian(address, b + 7 + 20);
    return d;
}

void BM_ListReplies(benchmark::State &state)
{
    QList<QPair<QByteArray, QHostAddress>> replies;
    for (int i = 0; i < 1000; ++i) {
        // Adding to the 32-bit form carries from one octet into the next, so 1,000 addresses in a
        // row stay distinct beyond the first 256.
        const quint32 address = QHostAddress(QStringLiteral("10.99.0.0")).toIPv4Address() + quint32(i);
        replies.append({reply(quint16(i), address), QHostAddress(address)});
    }
    for (auto _ : state) {
        state.PauseTiming();
        CoreApp app(nullptr);
        // Replaces the list of network entries with an empty one, and has to do so before
        // discovery starts, so that the machine's own interfaces play no part.
        app.setAddressEntries([] { return QList<QNetworkAddressEntry>(); });
        app.startDiscovery();
        state.ResumeTiming();
        // The second pass brings only known devices. It costs time but must add no row, which the
        // count of 1,000 below confirms.
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &r : qAsConst(replies)) {
                CoreApp::DiscoveredDevice device;
                // Reading the reply is timed along with listing it; one that is refused is not
                // added.
                if (CoreApp::parseReply(r.first, r.second, &device))
                    app.addDevice(device);
            }
        state.PauseTiming();
        if (app.discoveredDevices()->rowCount() != 1000)
            state.SkipWithError("not every device listed once");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListReplies)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BindForms(benchmark::State &state)
{
    LargeData first(5, 1000, 0, QStringLiteral("first"));
    LargeData second(5, 1000, 0, QStringLiteral("second"));
    MainWindow window(QStringList{QStringLiteral("Orbisk"), first.dataFile}, nullptr);
    Orbisk::LumaflowManager manager;
    // Two projects of equal size, so that each pass can change to another one; binding the same
    // project again might be less work.
    std::unique_ptr<Orbisk::LumaflwProject> projects[2]{
        std::unique_ptr<Orbisk::LumaflwProject>(manager.openProject(first.dataFile)),
        std::unique_ptr<Orbisk::LumaflwProject>(manager.openProject(second.dataFile))};
    int turn = 0;
    for (auto _ : state)
        window.bindForms(projects[turn++ % 2].get());
    // The projects were declared after the window and are destroyed before it, so the forms are
    // released from them first.
    window.bindForms(nullptr);
}
BENCHMARK(BM_BindForms)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_FillAdjustable(benchmark::State &state)
{
    // 30 diagrams of 1,000 blocks give the 30,000 blocks that the form has to look through.
    LargeData data(30, 1000, 300);
    Orbisk::LumaflowManager manager;
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    AdjustableBlocksForm form;
    for (auto _ : state) {
        form.setProject(project.get());
        state.PauseTiming();
        // A lower limit and not an exact count; the number of rows found is reported in the "rows"
        // counter.
        if (form.model()->rowCount() < 90)
            state.SkipWithError("the adjustable blocks were not listed");
        state.ResumeTiming();
    }
    state.counters["rows"] = form.model()->rowCount();
}
BENCHMARK(BM_FillAdjustable)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which settles on its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Ends the process here, without the destructors of app and of static objects.
    std::_Exit(0);
}
