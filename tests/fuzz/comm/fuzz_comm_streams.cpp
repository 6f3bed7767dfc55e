// Bytes from a device: the application protocol's frames arrive in read sizes
// taken from the input itself, and the online value stream goes through its parser.

#include "comm/appprotocol.h"
#include "comm/commtypes.h"
#include "comm/onlineparser.h"

#include <QCoreApplication>
#include <QLoggingCategory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*=false"));
        registerCommMetaTypes();
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    if (size < 1 || size > 64 * 1024)
        return 0;
    // The first byte sets the read sizes.
    const int step = 1 + data[0] % 97;
    AppProtocol protocol(nullptr, nullptr);
    for (size_t at = 1; at < size; at += size_t(step)) {
        const int n = int(qMin<size_t>(size_t(step), size - at));
        protocol.recv(reinterpret_cast<const u8_t *>(data + at), n);
    }
    OnlineParser parser;
    for (size_t at = 1; at < size; at += size_t(step)) {
        const int n = int(qMin<size_t>(size_t(step), size - at));
        parser.appendBinaryData(reinterpret_cast<const char *>(data + at), n);
        parser.parseNextMessage();
    }
    return 0;
}
