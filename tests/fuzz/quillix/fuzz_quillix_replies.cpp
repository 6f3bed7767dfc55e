// What a device writes to Quillix's serial port, in pieces of any size: the
// console receives every letter of all bytes, a letter split between two pieces
// kept whole. The device is the far end of a pseudo-terminal.

#include "quillix/sphandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextCodec>
#include <QTextDecoder>

#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Device
{
    Device()
    {
        char name[128] = {};
        int slave = -1;
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            perror("openpty");
            abort();
        }
        termios raw {};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // Kept open only to see how much waits in the terminal's queue.
        queue = slave;
        port = QString::fromLocal8Bit(name);
    }
    int waiting() const
    {
        int count = 0;
        ioctl(queue, TIOCINQ, &count);
        return count;
    }

    int master = -1;
    int queue = -1;
    QString port;
};

// Lets the handler take in what has arrived: the port's notifier and its poll.
void pump(SpHandler *handler)
{
    QCoreApplication::processEvents();
    handler->checkPort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Device device;
    if (size < 1 || size > 4096)
        return 0;

    SpHandler *handler = SpHandler::instance();
    QString received;
    QObject guard;
    QObject::connect(handler, &SpHandler::portMessage, &guard, [&](const QString &text, bool write) {
        if (write)
            received += text;
    });
    if (!handler->openPort(device.port, BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF)) {
        fprintf(stderr, "cannot open %s\n", qPrintable(device.port));
        abort();
    }
    // The first byte sets the size of the pieces.
    const int piece = 1 + data[0] % 16;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const int length = int(size - 1);
    for (int at = 0; at < length; at += piece) {
        const int n = qMin(piece, length - at);
        if (write(device.master, bytes + at, size_t(n)) != n)
            abort();
        QElapsedTimer clock;
        clock.start();
        do
            pump(handler);
        while (device.waiting() > 0 && clock.elapsed() < 1000);
    }
    const std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForName("UTF-8")->makeDecoder());
    // Where the bytes are no UTF-8, how many replacement characters stand for
    // them may depend on the pieces; every letter is there all the same.
    const auto letters = [](QString text) { return text.remove(QChar::ReplacementCharacter); };
    const QString expected = letters(decoder->toUnicode(bytes, length));
    QElapsedTimer clock;
    clock.start();
    while (letters(received) != expected && clock.elapsed() < 3000)
        pump(handler);
    handler->closePort();
    if (letters(received) != expected) {
        fprintf(stderr, "the console shows %d characters, the device sent %d\n", received.size(), expected.size());
        abort();
    }
    return 0;
}
