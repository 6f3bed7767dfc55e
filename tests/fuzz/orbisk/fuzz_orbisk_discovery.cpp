// Replies to Orbisk's device discovery, as they come from the network: each is
// checked, and the accepted ones are listed once per serial and address, each
// row naming the address that sent it.

#include "orbisk/coreapp.h"

#include <QApplication>
#include <QHostAddress>
#include <QSet>
#include <QStandardItemModel>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "%s\n", what);
        abort();
    }
}

} // namespace

// The input is a run of replies, each the sender's IPv4 address (4 bytes), the
// reply's length (1 byte) and the reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    std::unique_ptr<CoreApp> owner = std::make_unique<CoreApp>(nullptr);
    CoreApp &core = *owner;
    QSet<quint64> listed;
    size_t at = 0;
    while (at + 5 <= size) {
        const quint32 from = quint32(data[at]) << 24 | quint32(data[at + 1]) << 16 | quint32(data[at + 2]) << 8 | data[at + 3];
        const size_t length = qMin<size_t>(data[at + 4], size - at - 5);
        const QByteArray datagram(reinterpret_cast<const char *>(data + at + 5), int(length));
        at += 5 + length;
        const QHostAddress sender(from);
        CoreApp::DiscoveredDevice device;
        if (!CoreApp::parseReply(datagram, sender, &device))
            continue;
        require(datagram.size() >= CoreApp::ReplySize && datagram.startsWith("QZKX"), "a reply without its header was taken");
        require(device.address == from, "a reply names another address than its sender's");
        const quint64 key = quint64(device.serial) << 32 | device.address;
        const bool fresh = !listed.contains(key);
        listed.insert(key);
        core.addDevice(device);
        const QStandardItemModel *rows = core.discoveredDevices();
        require(rows->rowCount() == listed.size(), "a device is listed twice or not at all");
        if (fresh)
            require(rows->item(rows->rowCount() - 1, 1)->text() == sender.toString(), "a row names another address");
    }
    // The controller hands its popup to the event loop for deletion.
    owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
