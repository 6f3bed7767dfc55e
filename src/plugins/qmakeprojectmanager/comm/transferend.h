#pragma once

#include "comm/commtypes.h"

#include <QMetaType>
#include <QString>

// Why a transfer with the device ended before the device confirmed all of it.
enum class TransferFailure : int {
    DeviceSilent,       // the device stopped answering
    DeviceDisconnected, // the device closed the link
    ConnectionClosed,   // this side closed the link
    NotConnected,       // the link the transfer was meant for is not up
    DeviceRefused,      // the device answered that it does not take the file
    LinkBusy,           // the link answers a command or shows the online view
    DataCorrupt,        // what the device sent did not check, again and again
    FrameRefused,       // the device sent a frame longer than its command allows
    Cancelled           // the user cancelled it
};
Q_DECLARE_METATYPE(TransferFailure)

// How a file transfer with the device ends, on every link: progress is what the
// device confirmed, done is its last confirmation, and every other end is the one
// line worded here.
namespace TransferEnd {
// What a device file is called in the lines about it.
QString fileName(u8_t file);
QString sendFailed(u8_t file, u32_t confirmed, u32_t total, TransferFailure why);
QString sendFailed(u8_t file, u32_t confirmed, u32_t total, const QString &why);
QString receiveFailed(u8_t file, u32_t received, u32_t total, TransferFailure why);
// The same, with the reason said in full (what the device sent).
QString receiveFailed(u8_t file, u32_t received, u32_t total, const QString &why);
// What a refused frame was: "the device sent a FILE_GETDATA frame of 300 bytes, longer
// than the 269 the protocol allows".
QString frameRefused(const QString &command, u32_t length, u32_t limit);
// The line a receive that brought its whole file ends with.
QString received(u8_t file, u32_t size);
// A transfer asked for while another holds the link: nothing of either is touched.
QString refused(u8_t file, bool sending, u8_t runningFile, bool runningSends);
// Whether a line about progress is written for confirmed of total bytes, the
// confirmation before it being chunk bytes back: at the first and the last, and
// whenever the whole percent moves (a megabyte is a hundred lines, not four thousand).
bool progressWorthALine(u32_t confirmed, u32_t total, u32_t chunk);
} // namespace TransferEnd
