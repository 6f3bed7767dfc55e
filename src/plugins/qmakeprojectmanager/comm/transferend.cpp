/*
 * Builds the lines that report how a device file transfer ended and decides which progress steps
 * deserve a line. The overloads that take a TransferFailure turn it into words and hand over to
 * those that take finished text, which add the byte counts. No state is kept between calls.
 */
#include "comm/transferend.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("TransferEnd", text);
}

QString reason(TransferFailure why)
{
    switch (why) {
    case TransferFailure::DeviceSilent: return tr("the device did not answer");
    case TransferFailure::DeviceDisconnected: return tr("the device disconnected");
    case TransferFailure::ConnectionClosed: return tr("the connection was closed");
    case TransferFailure::NotConnected: return tr("the device is not connected");
    case TransferFailure::DeviceRefused: return tr("the device refused it");
    case TransferFailure::LinkBusy: return tr("the port is busy with a command or the online view");
    case TransferFailure::DataCorrupt: return tr("the device's data did not check");
    case TransferFailure::FrameRefused: return tr("the device sent a frame longer than the protocol allows");
    case TransferFailure::Cancelled: return tr("it was cancelled");
    }
    // Reached only by a value outside the enum, since the switch has a case for each enumerator.
    return QString();
}
} // namespace

QString TransferEnd::fileName(u8_t file)
{
    switch (file) {
    case DeviceFile::Parameters: return tr("device parameters");
    case DeviceFile::Log: return tr("device log");
    case DeviceFile::Image: return tr("project binary");
    case DeviceFile::Firmware: return tr("firmware file");
    case DeviceFile::ProjectArchive: return tr("project files");
    default: return tr("file %1").arg(file);
    }
}

QString TransferEnd::sendFailed(u8_t file, u32_t confirmed, u32_t total, TransferFailure why)
{
    // With these two reasons the transfer never began, so the confirmed count is left out.
    if (why == TransferFailure::NotConnected || why == TransferFailure::LinkBusy)
        return tr("Sending the %1 failed: %2; none of its %3 bytes were sent").arg(fileName(file), reason(why)).arg(total);
    return sendFailed(file, confirmed, total, reason(why));
}

QString TransferEnd::sendFailed(u8_t file, u32_t confirmed, u32_t total, const QString &why)
{
    // Each later arg() fills the lowest marker left, so confirmed must come before total.
    return tr("Sending the %1 failed: %2 after %3 of %4 bytes").arg(fileName(file), why).arg(confirmed).arg(total);
}

QString TransferEnd::refused(u8_t file, bool sending, u8_t runningFile, bool runningSends)
{
    const QString asked = sending ? tr("Sending the %1 was refused") : tr("Receiving the %1 was refused");
    const QString running = runningSends ? tr("the link is still sending the %1") : tr("the link is still receiving the %1");
    // Both halves use %1 for their own file name, so each is filled before they are joined.
    return tr("%1: %2; nothing of it was started")
        .arg(asked.arg(fileName(file)), running.arg(fileName(runningFile)));
}

bool TransferEnd::progressWorthALine(u32_t confirmed, u32_t total, u32_t chunk)
{
    // Also keeps the subtraction below from wrapping under zero, and a total of 0 from reaching
    // the division.
    if (confirmed <= chunk || confirmed >= total)
        return true;
    // The product is 64-bit because bytes * 100 passes 32 bits above about 42.9 million bytes.
    // With a total of 1048576 and a chunk of 256, 10496 gives 1 percent against 0 for 10240, so a
    // line is due; 10752 stays at 1 and gets none.
    const auto percent = [total](quint64 bytes) { return bytes * 100 / total; };
    return percent(confirmed) != percent(confirmed - chunk);
}

QString TransferEnd::receiveFailed(u8_t file, u32_t received, u32_t total, TransferFailure why)
{
    if (why == TransferFailure::NotConnected)
        return tr("Receiving the %1 failed: %2; nothing was received").arg(fileName(file), reason(why));
    return receiveFailed(file, received, total, reason(why));
}

QString TransferEnd::receiveFailed(u8_t file, u32_t received, u32_t total, const QString &why)
{
    // A total of 0 leaves no size to measure against, so both counts are dropped.
    if (total == 0)
        return tr("Receiving the %1 failed: %2 before its first bytes").arg(fileName(file), why);
    return tr("Receiving the %1 failed: %2 after %3 of %4 bytes")
        .arg(fileName(file), why)
        .arg(received)
        .arg(total);
}

QString TransferEnd::frameRefused(const QString &command, u32_t length, u32_t limit)
{
    return tr("the device sent a %1 frame of %2 bytes, longer than the %3 the protocol allows")
        .arg(command)
        .arg(length)
        .arg(limit);
}

QString TransferEnd::received(u8_t file, u32_t size)
{
    return tr("Received the %1: %2 bytes").arg(fileName(file)).arg(size);
}
