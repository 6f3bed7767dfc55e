/*
 * Talks to the device over m_client in frames of four magic bytes, a 16-bit length, a command byte
 * and the payload, low byte first. send_command builds a frame; recv collects the stream, cuts it
 * into frames and hands each valid one to process_command, which signals the answer or feeds a
 * file transfer. A file goes out chunk by chunk, each waiting for its acknowledgement, and comes
 * in either pushed by the device or asked for part by part. Timers ask again and at last report
 * failure. Modbus replies share the stream, told apart by their id.
 */
#include "comm/appprotocol.h"

#include "comm/commclient.h"
#include "comm/commlog.h"
#include "comm/crc16modbus.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// recv tests the halves apart: the last two bytes mark something as a frame, the first two tell
// whether it is intact.
const u8_t kMagic[4] = {0x51, 0x5A, 0x4B, 0x58};
constexpr int kHeaderSize = 6;    // magic + length
// Lets a receiver read a little past a short payload and find zeros, as process_command does with
// payload[0] of an empty one.
constexpr int kPayloadPad = 4;    // zero bytes kept behind every dispatched payload

// Low byte first: 0x34 0x12 reads as 0x1234.
u16_t getU16(const u8_t *p)
{
    return static_cast<u16_t>(p[0] | (p[1] << 8));
}

void putU32(QByteArray &out, u32_t value)
{
    u8_t b[4];
    AppProtocol::app_append_u32(b, value);
    out.append(reinterpret_cast<const char *>(b), 4);
}

} // namespace

// With a server given, the client is dropped, and send_command then does nothing.
AppProtocol::AppProtocol(CommServer *server, CommClient *client, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_client(server ? nullptr : client)
{
    registerCommMetaTypes();
    m_uploadTimer = new QTimer(this);
    m_requestTimer = new QTimer(this);
    m_interPartTimer = new QTimer(this);
    m_checkedPartTimer = new QTimer(this);
    for (QTimer *t : {m_uploadTimer, m_requestTimer, m_interPartTimer, m_checkedPartTimer})
        t->setSingleShot(true);
    // Must follow the creation of the timers, whose intervals it sets.
    setTimings(Timings());
    connect(m_uploadTimer, &QTimer::timeout, this, &AppProtocol::onUploadTimeout);
    connect(m_requestTimer, &QTimer::timeout, this, &AppProtocol::retryGet_file);
    connect(m_interPartTimer, &QTimer::timeout, this, &AppProtocol::retryGet_file);
    connect(m_checkedPartTimer, &QTimer::timeout, this, &AppProtocol::onCheckedPartTimeout);
}

AppProtocol::~AppProtocol() = default;

// A checked part waits as long as the first answer to a pushed-file request; both use requestMs.
void AppProtocol::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_uploadTimer->setInterval(timings.uploadMs);
    m_requestTimer->setInterval(timings.requestMs);
    m_interPartTimer->setInterval(timings.interPartMs);
    m_checkedPartTimer->setInterval(timings.requestMs);
}

// Serves the debug log; an unknown command gives an empty text.
QLatin1String AppProtocol::enumName_PlcTcpCommand(u8_t command)
{
    switch (command) {
    case 0: return QLatin1String("E_APPPROTOCOL_SET_MODBUS_TUNELING");
    case 1: return QLatin1String("E_APPPROTOCOL_RESET_DEVICE");
    case 2: return QLatin1String("E_APPPROTOCOL_FILE_CLEAR");
    case 3: return QLatin1String("E_APPPROTOCOL_FILE_SENDTODEVICE");
    case 4: return QLatin1String("E_APPPROTOCOL_FILE_SENDTOSERVER");
    case 5: return QLatin1String("E_APPPROTOCOL_FILE_GETSIZE");
    case 6: return QLatin1String("E_APPPROTOCOL_GET_SECRET");
    case 7: return QLatin1String("E_APPPROTOCOL_RESTORE_DEFAULTS");
    case 8: return QLatin1String("E_APPPROTOCOL_SET_READONLY");
    case 9: return QLatin1String("E_APPPROTOCOL_ALARM_MESSAGE");
    case 10: return QLatin1String("E_APPPROTOCOL_SET_TIME");
    case 11: return QLatin1String("E_APPPROTOCOL_GET_GPRS_STATUS");
    case 12: return QLatin1String("E_APPPROTOCOL_GET_TIME");
    case 13: return QLatin1String("E_APPPROTOCOL_GET_PLCPARAMETERS");
    case 14: return QLatin1String("E_APPPROTOCOL_SET_PLCPARAMETERS");
    case 15: return QLatin1String("E_APPPROTOCOL_SET_FBD");
    case 16: return QLatin1String("E_APPPROTOCOL_GET_FBD");
    case 17: return QLatin1String("E_APPPROTOCOL_SET_FBDONLINE");
    case 18: return QLatin1String("E_APPPROTOCOL_SET_ONLINE");
    case 19: return QLatin1String("E_APPPROTOCOL_SEND_ONLINE");
    case 20: return QLatin1String("E_APPPROTOCOL_SEND_LOGIN");
    case 21: return QLatin1String("E_APPPROTOCOL_FORCE_CSQUPDATE");
    case 22: return QLatin1String("E_APPPROTOCOL_FILE_GETDATA");
    case 64: return QLatin1String("E_APPPROTOCOL_GET_NEWER_LOGS");
    case 128: return QLatin1String("E_APPPROTOCOL_EXCEPTION");
    default: return QLatin1String("");
    }
}

// Writes the low byte first and returns the four bytes written, so a caller can advance its
// offset.
u16_t AppProtocol::app_append_u32(u8_t *out, u32_t value)
{
    out[0] = static_cast<u8_t>(value);
    out[1] = static_cast<u8_t>(value >> 8);
    out[2] = static_cast<u8_t>(value >> 16);
    out[3] = static_cast<u8_t>(value >> 24);
    return 4;
}

u32_t AppProtocol::app_get_u32(const u8_t *in)
{
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return static_cast<u32_t>(in[0]) | (static_cast<u32_t>(in[1]) << 8)
            | (static_cast<u32_t>(in[2]) << 16) | (static_cast<u32_t>(in[3]) << 24);
}

// Signals on each call, even when the state stays the same.
void AppProtocol::setTransferState(TransferState state)
{
    m_transferState = state;
    emit transferStateChanged(state);
}

// Sends one framed command, or nothing when there is no client or the payload is too long; the
// caller is not told. A running transfer learns of it through its timer.
void AppProtocol::send_command(u8_t command, const void *payload, u16_t length)
{
    if (!m_client)
        return;
    if (length > kMaxPayload) {
        qCWarning(lfComm) << "send_command: payload too long" << length;
        return;
    }
    // Also lifts a Failed state, in which process_command would drop the answer. The field is set
    // directly, so no signal goes out.
    m_transferState = TransferRunning;
    switch (command) {
    // The phase says what the link is busy with: 1 a short command, 2 sending a file, 3 a pushed
    // file, 4 a checked one. Commands not listed leave it as it was.
    case 2: case 5: case 9: case 10: case 11: case 13: case 14: case 15: case 16:
        m_phase = 1;
        break;
    case 3: m_phase = 2; break;
    case 4: m_phase = 3; break;
    case 22: m_phase = 4; break;
    default: break;
    }
    QByteArray frame;
    frame.reserve(kHeaderSize + 1 + length);
    frame.append(reinterpret_cast<const char *>(kMagic), 4);
    // The length counts the command byte too: a 9-byte payload gives 10, and the frame is 16 bytes
    // long.
    const u16_t l = static_cast<u16_t>(length + 1);
    frame.append(static_cast<char>(l & 0xFF));
    frame.append(static_cast<char>(l >> 8));
    frame.append(static_cast<char>(command));
    if (length)
        frame.append(static_cast<const char *>(payload), length);
    qCDebug(lfComm) << "<< send_command: " << enumName_PlcTcpCommand(command);
    m_client->sendBufferData(frame.constData(), frame.size());
}

// Sends the bytes as they are, without magic or command; the Modbus requests use it.
void AppProtocol::send(const u8_t *data, int length)
{
    if (!m_client) {
        emit infoMessage(QStringLiteral("modem is not connected"));
        return;
    }
    m_client->sendBufferData(reinterpret_cast<const char *>(data), length);
}

void AppProtocol::recv(const u8_t *data, int length)
{
    // Stored before the re-entry test, so bytes that arrive during a nested call are not lost: the
    // outer loop reads the buffer size afresh on each pass.
    if (length > 0)
        m_rx.append(reinterpret_cast<const char *>(data), length);
    if (m_inRecv)
        return; // a slot ran the event loop; the outer pass takes these bytes
    m_inRecv = true;

    // Offset of the first byte not yet dealt with; the buffer itself is cut once, after the loop.
    int i = 0;
    while (m_rx.size() - i >= kHeaderSize) {
        const u8_t *b = reinterpret_cast<const u8_t *>(m_rx.constData()) + i;
        const int held = m_rx.size() - i;
        const int l = getU16(b + 4);
        if (b[2] == kMagic[2] && b[3] == kMagic[3]) {
            // The limit is looked up only when the magic is intact and the command byte has
            // arrived; -1 means no bound. An acknowledgement announcing a length of 7 has a 6-byte
            // payload, over its limit of 5, and is refused before the rest arrives.
            const int limit = held > kHeaderSize && b[0] == kMagic[0] && b[1] == kMagic[1] && l > 0
                    ? payloadLimit(b[6]) : -1;
            if (limit >= 0 && l - 1 > limit) {
                // Longer than this command may be: waiting for it would swallow what follows.
                refuseFrame(b[6], u32_t(l - 1), u32_t(limit));
                i = resyncPosition(i + 1);
                continue;
            }
            if (held < kHeaderSize + l) {
                if (b[0] == kMagic[0] && b[1] == kMagic[1])
                    break; // wait for the rest of the frame
                // Not a frame and not complete: look for the next magic.
                i = resyncPosition(i + 1);
                continue;
            }
            if (l == 0) {
                i += kHeaderSize; // a frame without a command byte
                continue;
            }
            if (b[0] != kMagic[0] || b[1] != kMagic[1]) {
                i += kHeaderSize + l; // damaged magic: skip the frame
                continue;
            }
            const u8_t command = b[6];
            const u16_t payloadLength = static_cast<u16_t>(l - 1);
            // Dispatch a copy: receivers may run the event loop and more bytes may arrive.
            // One byte of lookahead (the next byte held, or 0) follows the payload.
            QByteArray payload(reinterpret_cast<const char *>(b + 7), payloadLength);
            const int next = i + kHeaderSize + l;
            payload.append(next < m_rx.size() ? m_rx.at(next) : char(0));
            payload.append(QByteArray(kPayloadPad, char(0)));
            i = next;
            process_command(command, reinterpret_cast<u8_t *>(payload.data()), payloadLength);
            continue;
        }
        // A Modbus reply has zeros in bytes 2 and 3 and starts with the id of the request still
        // waiting. Its length counts from byte 6: unit, function, then the data.
        if (b[2] == 0 && b[3] == 0 && m_pendingModbusId >= 0 && getU16(b) == m_pendingModbusId) {
            if (held < kHeaderSize + l)
                break;
            QByteArray reply(reinterpret_cast<const char *>(b), kHeaderSize + l);
            i += kHeaderSize + l;
            const u8_t *r = reinterpret_cast<const u8_t *>(reply.constData());
            // Function 3 is a register read and is passed on; other replies just end the wait. The
            // count is capped by what the reply holds: with l = 7 and a count byte of 10, 4 bytes
            // are reported. The data lies in a local copy, so receivers must copy it before they
            // return.
            if (l >= 3 && r[7] == 3) {
                const u8_t count = static_cast<u8_t>(std::min<int>(r[8], l - 3));
                emit modbus_rtu_response(r[6], static_cast<u16_t>(m_pendingModbusStart),
                                         const_cast<u8_t *>(r + 9), count);
            }
            m_pendingModbusId = -1;
            m_pendingModbusStart = -1;
            continue;
        }
        // Neither a frame nor the awaited Modbus reply: resynchronise on the next magic.
        i = resyncPosition(i + 1);
    }
    // A slot may have emptied m_rx through linkClosed, which leaves i past its end; hence the cap.
    m_rx.remove(0, std::min(i, m_rx.size()));
    m_inRecv = false;
}

int AppProtocol::payloadLimit(u8_t command) const
{
    constexpr int kChunkRecord = 13; // file, three 32-bit fields
    switch (command) {
    case E_APPPROTOCOL_FILE_SENDTODEVICE: return 5; // acknowledgement: file, position
    case E_APPPROTOCOL_FILE_GETDATA: // a checked part: what was asked for, at most
        // The bound follows the last request: 13 bytes of record plus the length asked for, but at
        // least one full chunk, and no more than 0xFFFF data bytes.
        return kChunkRecord + int(std::min<u32_t>(std::max<u32_t>(m_checkedAsk, kChunkSize), 0xFFFF));
    default: return -1; // a pushed chunk is 9 + n bytes with no bound of its own
    }
}

// Notes a frame that is too long and lets the transfer it belongs to know. A refused
// acknowledgement only marks the send, which goes on resending; a refused checked part ends its
// receive at once and is told through that failure instead of frameRefused.
void AppProtocol::refuseFrame(u8_t command, u32_t length, u32_t limit)
{
    m_lastRefusal = Refusal{command, length, limit};
    if (command == E_APPPROTOCOL_FILE_SENDTODEVICE && m_sendActive)
        m_sendRefused = true; // a send that fails now fails on this, not on silence
    // The part a checked receive waits for came too long: the receive ends, saying so.
    if (command == E_APPPROTOCOL_FILE_GETDATA && m_checked.running) {
        m_phase = 0;
        failReceive(m_checked, TransferFailure::FrameRefused);
        return;
    }
    emit frameRefused(command, length, limit);
}

// Finds the next place at or after from where a frame may start. Callers pass i + 1, so each
// search moves on and the loop in recv cannot stand still.
int AppProtocol::resyncPosition(int from) const
{
    const int next = m_rx.indexOf(QByteArray::fromRawData(reinterpret_cast<const char *>(kMagic), 4), from);
    if (next >= 0)
        return next;
    // Keep a tail that may be the start of a magic completed by the next read.
    const int size = m_rx.size();
    // The longest tail is tried first. If the buffer ends in the first two magic bytes, size - 2
    // is returned and those two stay for the next read.
    for (int keep = 3; keep > 0; --keep) {
        const int at = size - keep;
        if (at >= from && std::memcmp(m_rx.constData() + at, kMagic, static_cast<size_t>(keep)) == 0)
            return at;
    }
    return size;
}

// Routes one frame by its command. The payload lives only until this returns, so receivers must
// copy what they keep.
void AppProtocol::process_command(u8_t command, u8_t *payload, u16_t length)
{
    // After a failed transfer late answers are dropped, until the next send_command sets the state
    // to running again.
    if (m_transferState == TransferFailed) {
        qCDebug(lfComm) << ":: Transfer Timed Out     ";
        return;
    }
    qCDebug(lfComm) << ">> ProcCmd     :" << enumName_PlcTcpCommand(command) << "DataLen:" << length;
    switch (command) {
    case 2: case 5: case 9: case 10: case 11: case 12: case 20:
        qCDebug(lfComm) << "Login Response: " << payload[0];
        emit on_command_response(command, payload);
        m_phase = 0;
        break;
    case 13: case 14: case 15: case 16: case 17: case 18: case 19:
        emit on_commandplc_response(command, payload, length);
        break;
    case 3:
        // The minimum lengths here and below cover the fixed fields the handlers read without a
        // check of their own: 5 for an acknowledgement, 9 for a pushed chunk, 13 for a checked
        // part.
        if (length >= 5)
            handleAcknowledge(payload[0], app_get_u32(payload + 1), true);
        break;
    case 4:
        if (length >= 9)
            handlePushedChunk(payload, length);
        break;
    case 22:
        if (length >= 13)
            handleCheckedPart(payload, length);
        break;
    default:
        break;
    }
}

// ---- Sending a file ----

int AppProtocol::send_file(u8_t file, const u8_t *data, u32_t size)
{
    if (!data) {
        qCDebug(lfComm) << "send_file: NULL return";
        return 0;
    }
    if (m_sendActive) {
        qCDebug(lfComm) << "send_file: a send is running; ignored";
        return -1;
    }
    if (!m_client || !m_client->isConnected()) {
        // Nothing goes out on a link that is not up, now or on a later one.
        emit on_file_send_failed(file, 0, size, TransferFailure::NotConnected);
        return 0;
    }
    m_sendFileNo = file;
    m_phase = 2;
    // A deep copy, so the caller may free its buffer while chunks are still going out.
    m_sendBytes = QByteArray(reinterpret_cast<const char *>(data), int(size));
    m_sendPos = 0;
    m_sendAcked = 0;
    m_sendTotal = size;
    m_sendActive = true;
    m_silenceSaid = false;
    m_resendCount = 0;
    m_lastChunk.clear();
    // Acts as if the device had confirmed position 0, which sends the first chunk. With size 0
    // that position is already the end, so an empty file is reported as sent without a frame.
    handleAcknowledge(file, 0, false);
    return 0;
}

// Moves the send on by the position the device reports. The total ends the send, m_sendPos brings
// the next chunk, and another value repeats the last one. With 1000 of 2500 bytes out, 1000
// continues, 500 resends and 2500 completes.
void AppProtocol::handleAcknowledge(u8_t file, u32_t position, bool fromDevice)
{
    if (fromDevice)
        emit infoMessage(QStringLiteral("Reply  %1 , %2  ").arg(position).arg(m_sendPos));
    // A repeated or late acknowledgement may still arrive after the send has ended.
    if (!m_sendActive) {
        qCDebug(lfComm) << "acknowledgement without a running send ignored";
        return;
    }
    if (file != m_sendFileNo) {
        // An acknowledgement counts only for the file in transfer.
        setTransferState(TransferProtocolMismatch);
        emit infoMessage(QStringLiteral("Protocol Error  %1, %2; %3 != %4  ")
                         .arg(QStringLiteral("SENDTODEVICE"), QStringLiteral("vSendFileNo != file_no"))
                         .arg(m_sendFileNo).arg(file));
        return;
    }
    // Progress is what the device holds, not what went out.
    if (position == m_sendTotal || (m_sendFileNo == 4 && position > m_sendTotal)) {
        // Stopped before the signals, so a slot of on_file_sent can start the next file; send_file
        // refuses while m_sendActive is set.
        stopSending();
        m_sendAcked = m_sendTotal;
        if (fromDevice)
            emit on_file_sent_progress(m_sendAcked, m_sendTotal);
        setTransferState(TransferCompleted);
        emit on_file_sent(m_sendFileNo);
        return;
    }
    if (position == m_sendPos) {
        if (fromDevice) {
            m_sendAcked = position;
            m_silenceSaid = false;
            m_sendRefused = false;
            emit on_file_sent_progress(m_sendAcked, m_sendTotal);
        }
        on_send_progress();
        return;
    }
    emit infoMessage(QStringLiteral("Protocol Error  %1, %2; %3 != %4 ")
                     .arg(QStringLiteral("SENDTODEVICE"), QStringLiteral("vSendFilePos != file_size"))
                     .arg(m_sendPos).arg(position));
    // These are passing states: resendDataPart below goes on to set Resending or Failed.
    if (position == 0)
        setTransferState(TransferProtocolMismatch);
    else if (position == 1)
        setTransferState(TransferNoProblem);
    resendDataPart();
}

void AppProtocol::on_send_progress()
{
    if (m_sendPos >= m_sendTotal) {
        on_send_finished();
        return;
    }
    const u32_t n = std::min<u32_t>(kChunkSize, m_sendTotal - m_sendPos);
    const char *chunkData = m_sendBytes.constData() + m_sendPos;
    // Chunk layout: file, position, bytes left after this chunk, CRC, data. If the chunk size were
    // 1000, the last chunk of a 2500-byte file would carry position 2000, 0 left and 500 bytes.
    QByteArray chunk;
    chunk.reserve(13 + static_cast<int>(n));
    chunk.append(static_cast<char>(m_sendFileNo));
    putU32(chunk, m_sendPos);
    putU32(chunk, m_sendTotal - m_sendPos - n);
    putU32(chunk, crc16Modbus(chunkData, static_cast<u16_t>(n)));
    chunk.append(chunkData, static_cast<int>(n));
    // Kept whole so that a resend repeats exactly the same bytes.
    m_lastChunk = chunk;
    // Moves when the chunk goes out, not when it is confirmed; the acknowledgement expected next
    // is therefore equal to m_sendPos.
    m_sendPos += n;
    m_lastChunkLength = static_cast<int>(n);
    send_command(E_APPPROTOCOL_FILE_SENDTODEVICE, m_lastChunk.constData(), static_cast<u16_t>(m_lastChunk.size()));
    setTransferState(TransferRunning);
    // The last chunk too: a device that never confirms it is resent to like any other.
    m_uploadTimer->start();
    // The count belongs to one chunk: each new one gets the full number of resends.
    m_resendCount = 0;
}

void AppProtocol::on_send_finished()
{
    stopSending();
    m_sendTotal = 0;
    m_sendPos = 0;
    m_phase = 0;
    emit on_file_sent(m_sendFileNo);
    m_sendFileNo = 0xFF;
}

// Ends a send without a signal. File number, acknowledged bytes and total stay, because callers
// report them afterwards; m_sendRefused is cleared, so a reason must be worked out before the
// call.
void AppProtocol::stopSending()
{
    m_uploadTimer->stop();
    m_sendActive = false;
    m_resendCount = 0;
    m_silenceSaid = false;
    m_sendRefused = false;
    m_sendBytes.clear();
    m_lastChunk.clear();
}

void AppProtocol::onUploadTimeout()
{
    if (!m_sendActive)
        return;
    // Resent as often as the rule says; the silence itself is told once, and not when
    // the device did answer, with a frame that was refused.
    if (!m_silenceSaid && !m_sendRefused) {
        m_silenceSaid = true;
        emit on_file_send_unanswered(m_sendFileNo, m_sendAcked, m_sendTotal);
    }
    resendDataPart();
}

void AppProtocol::resendDataPart()
{
    if (!m_sendActive || m_lastChunk.isEmpty())
        return;
    ++m_resendCount;
    emit infoMessage(QStringLiteral("Resending %1 th times;  vSendFilePos:%2 , PrevSendLen:%3    ")
                     .arg(m_resendCount).arg(m_sendPos).arg(m_lastChunkLength));
    m_uploadTimer->start();
    send_command(E_APPPROTOCOL_FILE_SENDTODEVICE, m_lastChunk.constData(), static_cast<u16_t>(m_lastChunk.size()));
    // Tested after sending: with a resendLimit of 3, resends 1 to 3 leave the send running, and
    // the fourth goes out and ends it.
    if (m_resendCount > m_timings.resendLimit) {
        const TransferFailure reason = m_sendRefused ? TransferFailure::FrameRefused : TransferFailure::DeviceSilent;
        stopSending();
        setTransferState(TransferFailed);
        emit on_file_send_failed(m_sendFileNo, m_sendAcked, m_sendTotal, reason);
    } else {
        setTransferState(TransferResending);
    }
}

void AppProtocol::stopSend()
{
    const u8_t zero = 0;
    send_command(E_APPPROTOCOL_FILE_GETSIZE, &zero, 1);
    if (m_phase != 0)
        emit infoMessage(QStringLiteral("Transfer Cancelled"));
    // What is cancelled is the transfer running: a file pushed beside it (the parameters
    // read as the link came up) is still waited for, and asked again if need be.
    const bool besides = m_sendActive || m_checked.running;
    // Both calls are silent when nothing is running, so cancelling an idle link reports no
    // failure.
    failSend(TransferFailure::Cancelled);
    failReceive(m_checked, TransferFailure::Cancelled);
    if (!besides)
        failReceive(m_pushed, TransferFailure::Cancelled);
}

void AppProtocol::failSend(TransferFailure reason)
{
    // Read first, because stopSending clears the flag that decides whether there is a failure to
    // report.
    const bool sending = m_sendActive;
    stopSending();
    if (sending)
        emit on_file_send_failed(m_sendFileNo, m_sendAcked, m_sendTotal, reason);
}

void AppProtocol::stopTimers(const Receive &receive)
{
    // Receives are told apart by address, so pass m_pushed or m_checked itself; a copy would be
    // taken for the checked one.
    if (&receive == &m_pushed) {
        m_requestTimer->stop();
        m_interPartTimer->stop();
    } else {
        m_checkedPartTimer->stop();
    }
}

void AppProtocol::failReceive(Receive &receive, TransferFailure reason)
{
    stopTimers(receive);
    // The receive is reset before the signal, so a slot may start a new one at once without its
    // state being wiped; the signal is filled from the copy.
    const Receive ended = receive;
    receive = Receive();
    if (ended.running)
        emit on_file_recv_failed(ended.file, u32_t(ended.buffer.size()), ended.total, reason);
}

// ---- Receiving a pushed file ----

int AppProtocol::get_file(u8_t file)
{
    // One pushed file at a time: another asked for ends the one still arriving.
    if (m_pushed.file != file)
        failReceive(m_pushed, TransferFailure::Cancelled);
    // When the same file is asked for again, it starts over without a failure signal.
    m_pushed = Receive();
    m_pushed.file = file;
    m_pushed.running = true;
    m_archiveHeaderSeen = 0;
    m_unknownDataCount = 0;
    send_command(E_APPPROTOCOL_FILE_SENDTOSERVER, &file, 1);
    m_requestTimer->start();
    return m_phase;
}

// Called when either timer of a pushed receive runs out: no first chunk, or none after the last
// one. It asks for the whole file again; bytes already held are cleared when a chunk at position 0
// arrives.
void AppProtocol::retryGet_file()
{
    if (!m_pushed.running)
        return;
    // Asked again as often as a checked part; then the receive fails like any other.
    if (++m_pushed.retries > m_timings.checkedRetryLimit) {
        m_phase = 0;
        failReceive(m_pushed, TransferFailure::DeviceSilent);
        return;
    }
    emit infoMessage(QStringLiteral("File receive timeout. Retrying..."));
    m_archiveHeaderSeen = 0;
    m_unknownDataCount = 0;
    send_command(E_APPPROTOCOL_FILE_SENDTOSERVER, &m_pushed.file, 1);
    m_requestTimer->start();
}

void AppProtocol::clearWaitTimer()
{
    // Noted before the timers stop. A wait between parts is resumed on the request timer, which
    // leads to the same retry.
    const bool waiting = m_requestTimer->isActive() || m_interPartTimer->isActive();
    m_requestTimer->stop();
    m_interPartTimer->stop();
    // Other bytes from the device do not answer a request: a file still asked for is
    // asked again, and at last given up, counting from now.
    if (waiting && m_pushed.running)
        m_requestTimer->start();
}

void AppProtocol::linkClosed(TransferFailure reason)
{
    // Nothing of the old link is carried into the next one: no partial frame, no
    // receive, no chunk to resend.
    m_rx.clear();
    m_phase = 0;
    // Each of the three reports a failure just for a transfer that was running. The checked and
    // pushed receives are reset in either case.
    failSend(reason);
    failReceive(m_checked, reason);
    failReceive(m_pushed, reason);
}

void AppProtocol::detachClient()
{
    // Transfers are ended before the client is forgotten. From then on send_command does nothing
    // and send_file reports NotConnected.
    linkClosed(TransferFailure::ConnectionClosed);
    m_client = nullptr;
}

int AppProtocol::delete_file(u8_t file)
{
    send_command(E_APPPROTOCOL_FILE_CLEAR, &file, 1);
    // The phase is no verdict on the deletion; the device's answer comes through
    // on_command_response.
    return m_phase;
}

void AppProtocol::abandonPushedReceive(const QString &reason)
{
    m_interPartTimer->stop();
    const u8_t zero = 0;
    send_command(E_APPPROTOCOL_FILE_GETSIZE, &zero, 1);
    // Must come after send_command, which has just set the phase to 1.
    m_phase = 0;
    emit infoMessage(reason);
    setTransferState(TransferProtocolMismatch);
    failReceive(m_pushed, TransferFailure::DataCorrupt);
}

// Takes one chunk: file, position p, bytes still to come r, then n bytes of data. Chunks must join
// without gap or overlap; position 0 starts the file over, and r = 0 ends it.
void AppProtocol::handlePushedChunk(const u8_t *payload, u16_t length)
{
    const u8_t file = payload[0];
    Receive &in = m_pushed;
    if (!in.running || file != in.file) {
        // Only the file asked for is taken; what nothing asked for goes nowhere.
        qCDebug(lfComm) << "pushed chunk of file" << file << "not asked for; ignored";
        return;
    }
    in.retries = 0;
    m_phase = 3;
    const u32_t p = app_get_u32(payload + 1);
    const u32_t r = app_get_u32(payload + 5);
    const u32_t n = static_cast<u32_t>(length - 9);
    const char *data = reinterpret_cast<const char *>(payload + 9);
    const u8_t zero = 0;

    // This pair of values stands for an empty file: the receive completes with size 0.
    if (p == 0xFFFFFFFFu && r == 0) {
        in.buffer.clear();
        in.total = 0;
        on_recv_file(in);
        return;
    }
    if (p == 0) {
        // Added in 64 bits, as the sum can pass 32: n = 1 with r = 0xFFFFFFFF would wrap to 0
        // instead of being turned down.
        const quint64 total = quint64(n) + r;
        if (total > 0xFFFFFFFFull) {
            abandonPushedReceive(QStringLiteral("Receive Error: file %1 announces %2 bytes").arg(file).arg(total));
            return;
        }
        in.buffer.clear();
        in.total = static_cast<u32_t>(total);
        qCDebug(lfComm) << ">> TotalFileSize to Receive :" << in.total << ",   FileNo to Receive :" << file;
    }
    // Data for a file whose beginning has not been seen cannot be placed. It is dropped, and
    // FILE_GETSIZE goes out for the first three such chunks at most.
    if (in.total == 0 && quint64(p) + n > 0) {
        qCDebug(lfComm) << "UNKNOWN DATA....";
        if (m_unknownDataCount < 3)
            send_command(E_APPPROTOCOL_FILE_GETSIZE, &zero, 1);
        ++m_unknownDataCount;
        return;
    }
    const u32_t held = static_cast<u32_t>(in.buffer.size());
    // A repeated or skipped chunk ends the receive as corrupt; there is no reordering.
    if (p != held || p > in.total) {
        abandonPushedReceive(QStringLiteral("Receive Error: file %1 chunk at %2, expected %3 of %4")
                             .arg(file).arg(p).arg(held).arg(in.total));
        return;
    }
    // Only the part up to the total is kept, and the file is complete: with a total of 100, a
    // 20-byte chunk at 90 adds 10 bytes.
    if (quint64(p) + n > in.total) {
        in.buffer.append(data, static_cast<int>(in.total - p));
        emit on_file_recv_progress(file, in.total, in.total);
        qCDebug(lfComm) << "GETFILE COMPLETED...";
        send_command(E_APPPROTOCOL_FILE_GETSIZE, &zero, 1);
        on_recv_file(in);
        return;
    }
    in.buffer.append(data, static_cast<int>(n));
    emit on_file_recv_progress(file, p + n, in.total);
    // An archive carries its own length in its first four bytes, not counting a 20-byte header:
    // 980 there makes the total 1000, replacing the announced one. It is read once, at the first
    // chunk starting at 20 or later, when the header is surely held.
    if (p >= 20 && file == DeviceFile::ProjectArchive && !m_archiveHeaderSeen) {
        const quint64 total = quint64(app_get_u32(reinterpret_cast<const u8_t *>(in.buffer.constData()))) + 20;
        m_archiveHeaderSeen = 1;
        if (total < quint64(in.buffer.size()) || total > 0xFFFFFFFFull) {
            abandonPushedReceive(QStringLiteral("Receive Error: archive header length %1 does not fit").arg(total - 20));
            return;
        }
        in.total = static_cast<u32_t>(total);
    }
    if (r == 0) {
        qCDebug(lfComm) << "GETFILE COMPLETED...";
        send_command(E_APPPROTOCOL_FILE_GETSIZE, &zero, 1);
        on_recv_file(in);
    } else {
        m_interPartTimer->start();
    }
}

void AppProtocol::on_recv_file(Receive &receive)
{
    // Ends only the receive the file answers; the other goes on.
    stopTimers(receive);
    receive.running = false;
    // The smaller of the two, so the size never exceeds the bytes held, even if the device ended
    // early.
    const u32_t size = std::min<u32_t>(receive.total, static_cast<u32_t>(receive.buffer.size()));
    receive.total = 0;
    m_phase = 0;
    // The buffer still belongs to the receive; a slot must copy it before asking for another file,
    // which resets it.
    emit on_file_recv(receive.file, &receive.buffer, size);
}

// ---- Receiving in checked parts ----

int AppProtocol::get_safe_file(u8_t file, u32_t position, u32_t length)
{
    // Position 0 or another file starts with an empty buffer. A later position in the same file
    // keeps the bytes and the retry count, so the read goes on where it stood.
    if (position == 0 || m_checked.file != file) {
        if (m_checked.file != file)
            failReceive(m_checked, TransferFailure::Cancelled);
        m_checked = Receive();
        m_checked.file = file;
    }
    m_checked.running = true;
    requestCheckedPart(position, length);
    return m_phase;
}

void AppProtocol::requestCheckedPart(u32_t position, u32_t length)
{
    // payloadLimit uses this to judge how long the answer may be, so it must match the request
    // sent here.
    m_checkedAsk = length;
    u8_t request[9];
    request[0] = m_checked.file;
    app_append_u32(request + 1, position);
    app_append_u32(request + 5, length);
    send_command(E_APPPROTOCOL_FILE_GETDATA, request, 9);
    m_checkedPartTimer->start();
}

void AppProtocol::onCheckedPartTimeout()
{
    if (!m_checked.running)
        return;
    // Asked again, as often as a part that does not check.
    const u32_t held = static_cast<u32_t>(m_checked.buffer.size());
    const u32_t total = m_checked.total;
    // Asks for what is missing, one chunk at most. While the total is unknown (0), it asks for a
    // full chunk from the start.
    const u32_t want = total > held ? std::min<u32_t>(kChunkSize, total - held) : kChunkSize;
    if (countCheckedRetry(TransferFailure::DeviceSilent))
        requestCheckedPart(total ? held : 0, want);
}

// Counts one more failed try, whether from silence, a bad sum or a misplaced part. On true the
// caller asks again; on false the receive has been ended, reported and reset, so the caller must
// leave it alone.
bool AppProtocol::countCheckedRetry(TransferFailure reason)
{
    if (++m_checked.retries <= m_timings.checkedRetryLimit)
        return true;
    m_phase = 0;
    emit infoMessage(QStringLiteral("Checked receive of file %1 failed").arg(m_checked.file));
    setTransferState(TransferFailed);
    failReceive(m_checked, reason);
    return false;
}

void AppProtocol::handleCheckedPart(const u8_t *payload, u16_t length)
{
    const u8_t file = payload[0];
    Receive &in = m_checked;
    if (!in.running || file != in.file) {
        qCDebug(lfComm) << "checked part of file" << file << "not asked for; ignored";
        return;
    }
    const u32_t p = app_get_u32(payload + 1);
    const u32_t total = app_get_u32(payload + 5);
    const u32_t sum = app_get_u32(payload + 9);
    const int n = length - 13;
    const u8_t *data = payload + 13;
    // The check is a plain sum of the data bytes, not the CRC used for sending.
    u32_t actual = 0;
    for (int k = 0; k < n; ++k)
        actual += data[k];

    if (actual != sum) {
        if (countCheckedRetry(TransferFailure::DataCorrupt))
            requestCheckedPart(p, static_cast<u32_t>(length - 9));
        return;
    }
    if (p == 0) {
        in.buffer.clear();
        // The total is taken from the part at position 0; later parts do not change it.
        in.total = total;
    }
    const u32_t held = static_cast<u32_t>(in.buffer.size());
    // Trims data beyond the end: with 2400 of 2500 bytes held, a 200-byte part adds 100. The inner
    // min keeps the subtraction from wrapping below zero.
    const u32_t take = std::min<u32_t>(static_cast<u32_t>(n), in.total - std::min(held, in.total));
    if (p != held || (take == 0 && held < in.total)) {
        // A part out of place or without data: ask again where the file stands.
        if (countCheckedRetry(TransferFailure::DataCorrupt)) {
            const u32_t want = in.total > held ? std::min<u32_t>(kChunkSize, in.total - held) : kChunkSize;
            requestCheckedPart(in.total ? held : 0, want);
        }
        return;
    }
    in.retries = 0;
    in.buffer.append(reinterpret_cast<const char *>(data), static_cast<int>(take));
    m_phase = 4;
    emit on_file_recv_progress(file, p, total);
    // An empty file ends here at its first part, since 0 bytes held already reach a total of 0.
    if (static_cast<u32_t>(in.buffer.size()) >= in.total) {
        qCDebug(lfComm) << "GETFILESAFE COMPLETED...";
        on_recv_file(in);
        return;
    }
    const u32_t next = static_cast<u32_t>(in.buffer.size());
    requestCheckedPart(next, std::min<u32_t>(kChunkSize, in.total - next));
}

// ---- Modbus tunnel ----

int AppProtocol::send_modbus_read_request(u8_t unit, u16_t start, u16_t count)
{
    const u16_t id = m_nextModbusId++;
    // The fields go low byte first, as recv reads them, unlike standard Modbus TCP. The length 6
    // covers unit, function 3, start and count.
    const u8_t req[12] = {u8_t(id), u8_t(id >> 8), 0, 0, 6, 0, unit, 3,
                          u8_t(start), u8_t(start >> 8), u8_t(count), u8_t(count >> 8)};
    // Set before sending, so the reply is recognised however soon it comes. There is one waiting
    // slot: a new request replaces the one before, whose reply is then no longer matched.
    m_pendingModbusId = id;
    m_pendingModbusStart = start;
    send(req, sizeof(req));
    return 0;
}

int AppProtocol::send_modbus_write_request(u8_t unit, u16_t start, u16_t count, const u8_t *registers)
{
    const u16_t id = m_nextModbusId++;
    const int bytes = 2 * count;
    // Seven bytes from unit to byte count, plus the data: 2 registers give 4 data bytes, a length
    // of 11 and 17 bytes in all. The byte count is a single byte, so count must not exceed 127.
    const u16_t mbapLength = static_cast<u16_t>(bytes + 7);
    QByteArray req;
    const u8_t head[13] = {u8_t(id), u8_t(id >> 8), 0, 0, u8_t(mbapLength), u8_t(mbapLength >> 8), unit, 16,
                           u8_t(start), u8_t(start >> 8), u8_t(count), u8_t(count >> 8), u8_t(bytes)};
    req.append(reinterpret_cast<const char *>(head), 13);
    // The registers are copied as they lie in memory; the caller sets their byte order.
    if (bytes && registers)
        req.append(reinterpret_cast<const char *>(registers), bytes);
    m_pendingModbusId = id;
    m_pendingModbusStart = start;
    // The reply to a write clears the waiting id in recv but raises no signal.
    send(reinterpret_cast<const u8_t *>(req.constData()), req.size());
    return 0;
}
