/*
 * Carries the TCP side of the device link: requests become command payloads or file transfers on
 * the current client's protocol, and what the protocol reports becomes console lines and signals.
 * connectToServer builds a new client for each link and wires it here, and retireClient takes it
 * down, so m_client may be null and is tested before use. Commands funnel through send_command,
 * while failed transfers end in failTransfer. The online parser and the settings belong to this
 * object and outlast the clients. Waits keep the event loop running, so state may change before
 * they return.
 */
#include "comm/tcpcommunicator.h"

#include "comm/commclient.h"
#include "comm/commlog.h"
#include "comm/commwait.h"
#include "comm/connectionsettings.h"
#include "comm/onlineparser.h"
#include "comm/transferend.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QSettings>
#include <QtEndian>

#include <cstring>

namespace {
// Console colours: blue for the normal course of things, red for failures and refusals.
const QString kBlue = QStringLiteral("#0000FF");
const QString kRed = QStringLiteral("#FF0000");
} // namespace

TcpCommunicator::TcpCommunicator(QObject *parent)
    : QObject(parent)
    , m_settings(new ConnectionSettings)
    , m_parser(new OnlineParser(this))
{
    registerCommMetaTypes();
}

TcpCommunicator::~TcpCommunicator()
{
    // Unlike retireClient, the protocol is not told that the link closed, and the connections are
    // cut first, so nothing the client still signals arrives here during destruction.
    if (m_client) {
        dropClientConnections();
        m_client->deleteLater();
        m_client = nullptr;
    }
    delete m_settings;
}

// The order matters. The protocol hears of the closing while its signals are still wired, so a
// transfer that fails because of it can still report through the handlers below. Only then is the
// link closed and the wiring cut. With no client this does nothing, so it may be called twice.
void TcpCommunicator::retireClient(bool graceful)
{
    if (!m_client)
        return;
    m_client->protocol()->linkClosed(TransferFailure::ConnectionClosed);
    if (graceful)
        m_client->disconnectServer();
    else
        m_client->abortConnection();
    dropClientConnections();
    // Deleted later, not now, because this may run from a slot that one of the client's own
    // signals called.
    m_client->deleteLater();
    m_client = nullptr;
}

// Null while there is no client, and a pointer obtained here dies with its client: ask again after
// a reconnect instead of keeping it.
AppProtocol *TcpCommunicator::protocol() const
{
    return m_client ? m_client->protocol() : nullptr;
}

QString TcpCommunicator::storeDirectory() const
{
    // Without a configured directory, files go to the process's current working directory.
    return m_storeDir.isEmpty() ? QDir::currentPath() : m_storeDir;
}

void TcpCommunicator::setProtocolTimings(const AppProtocol::Timings &timings)
{
    // Kept as well as applied, because connectToServer hands the stored timings to each later
    // client.
    m_timings = timings;
    if (m_client)
        m_client->protocol()->setTimings(timings);
}

// The values are copied into the existing object, so the pointer a client received when it was
// made stays valid.
void TcpCommunicator::setConnection(const ConnectionSettings &settings)
{
    *m_settings = settings;
}

void TcpCommunicator::connectToServer()
{
    // Each connection has its own client: nothing of an earlier link reaches it.
    retireClient(true);
    {
        m_client = new CommClient(m_settings);
        AppProtocol *p = m_client->protocol();
        p->setTimings(m_timings);
        // The handles are collected so that dropClientConnections can cut exactly these. A
        // connection added without going into this list would survive the client's retirement
        // until its deletion.
        auto &c = m_clientConnections;
        c << connect(m_client, &CommClient::info, this, &TcpCommunicator::info);
        c << connect(m_client, &CommClient::info, this, &TcpCommunicator::writeOutput);
        c << connect(m_client, &CommClient::error, this, &TcpCommunicator::error);
        // Errors go out twice, as the error signal and as a console line. The line comes from
        // writeOutput, so it is blue like an info line.
        c << connect(m_client, &CommClient::error, this, &TcpCommunicator::writeOutput);
        c << connect(m_client, &CommClient::connected, this, &TcpCommunicator::connected);
        c << connect(m_client, &CommClient::disconnected, this, &TcpCommunicator::disconnected);
        c << connect(m_client, &CommClient::stateChanged, this, &TcpCommunicator::stateChanged);
        c << connect(p, &AppProtocol::on_command_response, this, &TcpCommunicator::onProtocol_command_response);
        // Slots run in the order they were connected, so a received log is stored before
        // onFileRecv passes the buffer on.
        c << connect(p, &AppProtocol::on_file_recv, this, &TcpCommunicator::onProtocol_file_recv);
        c << connect(p, &AppProtocol::on_file_recv, this, &TcpCommunicator::onFileRecv);
        c << connect(p, &AppProtocol::on_file_recv_progress, this, &TcpCommunicator::onProtocol_file_recv_progress);
        c << connect(p, &AppProtocol::on_file_recv_progress, this, &TcpCommunicator::onFileRecvProgress);
        c << connect(p, &AppProtocol::on_file_sent, this, &TcpCommunicator::onProtocol_file_send);
        c << connect(p, &AppProtocol::on_file_sent_progress, this, &TcpCommunicator::onProtocol_file_send_progress);
        c << connect(p, &AppProtocol::on_file_send_unanswered, this, &TcpCommunicator::onProtocol_file_send_unanswered);
        c << connect(p, &AppProtocol::on_file_send_failed, this, &TcpCommunicator::onProtocol_file_send_failed);
        c << connect(p, &AppProtocol::on_file_recv_failed, this, &TcpCommunicator::onProtocol_file_recv_failed);
        c << connect(p, &AppProtocol::frameRefused, this, &TcpCommunicator::onProtocol_frame_refused);
        c << connect(p, &AppProtocol::modbus_rtu_response, this, &TcpCommunicator::onProtocol_modbus_rtu_response);
        c << connect(p, &AppProtocol::on_commandplc_response, this, &TcpCommunicator::onProtocol_commandplc_response);
        c << connect(p, &AppProtocol::transferStateChanged, this, &TcpCommunicator::onTransferError);
        c << connect(p, &AppProtocol::infoMessage, this, &TcpCommunicator::protocolInfo);
    }
    // Started only after the timings are set and the signals wired, so nothing reported early in
    // the connection is missed.
    m_client->start_connection_to_server();
}

void TcpCommunicator::dropClientConnections()
{
    for (const QMetaObject::Connection &c : qAsConst(m_clientConnections))
        disconnect(c);
    m_clientConnections.clear();
}

void TcpCommunicator::disconnectSocket()
{
    // The logout has to go before retireClient, since send_command needs the client.
    if (m_loginActive && m_client)
        send_logout();
    retireClient(true);
}

// Unlike disconnectSocket, the client is kept and stays wired, so its signals still arrive after
// the abort. It is replaced at the next connectToServer.
void TcpCommunicator::abortSocket()
{
    if (!m_client)
        return;
    if (m_loginActive)
        send_logout();
    m_client->abortConnection();
}

void TcpCommunicator::sendU32Command(u8_t command, u32_t value)
{
    u8_t payload[4];
    app_append_u32(payload, value);
    send_command(command, payload, 4);
}

// Without a client the command is dropped silently, and the caller gets no sign of it.
void TcpCommunicator::send_command(u8_t command, const void *payload, u16_t length)
{
    if (m_client)
        m_client->protocol()->send_command(command, payload, length);
}

void TcpCommunicator::send_login(u32_t value)
{
    sendU32Command(E_APPPROTOCOL_SEND_LOGIN, value);
}

void TcpCommunicator::send_logout()
{
    // A logout is the login command with the fixed value 112, so send_login(112) would send the
    // same payload.
    sendU32Command(E_APPPROTOCOL_SEND_LOGIN, 112);
}

// True means the command was handed to a connected client, not that the device has answered it.
bool TcpCommunicator::startOnline(int periodMs)
{
    if (!m_client || !m_client->isConnected())
        return false; // a link that went is not told to start
    emit consoleMessage(QStringLiteral("> Starting online viewing on TCP"), kBlue);
    sendU32Command(E_APPPROTOCOL_SET_ONLINE, static_cast<u32_t>(periodMs));
    return true;
}

void TcpCommunicator::set_online(u32_t periodMs)
{
    sendU32Command(E_APPPROTOCOL_SET_ONLINE, periodMs);
}

// A period of 0 ends the online view. The call returns only after the wait, during which other
// slots can run, so callers should not count on the client being the same afterwards.
void TcpCommunicator::stopOnline()
{
    sendU32Command(E_APPPROTOCOL_SET_ONLINE, 0);
    m_parser->resetParser();
    CommWait::wait(m_stopOnlineWaitMs);
}

// Nine bytes: the kind at 0, the block at 1 to 4, the value at 5 to 8. A null value is sent as 0.
// Only the low byte of kind goes out, so 300 would arrive as 44.
void TcpCommunicator::set_fbd(u32_t kind, u32_t block, const u32_t *value)
{
    u8_t payload[9];
    payload[0] = static_cast<u8_t>(kind);
    app_append_u32(payload + 1, block);
    app_append_u32(payload + 5, value ? *value : 0);
    send_command(E_APPPROTOCOL_SET_FBD, payload, 9);
}

void TcpCommunicator::set_fbdonline(u32_t block, u8_t flag)
{
    // The flag goes first and the block after it, the reverse of the parameter order.
    u8_t payload[5];
    payload[0] = flag;
    app_append_u32(payload + 1, block);
    send_command(E_APPPROTOCOL_SET_FBDONLINE, payload, 5);
}

void TcpCommunicator::get_fbd(u32_t kind, u32_t block)
{
    u8_t payload[5];
    payload[0] = static_cast<u8_t>(kind);
    app_append_u32(payload + 1, block);
    send_command(E_APPPROTOCOL_GET_FBD, payload, 5);
}

void TcpCommunicator::requestCSQ()
{
    const u8_t any = 1;
    send_command(E_APPPROTOCOL_FORCE_CSQUPDATE, &any, 1);
}

void TcpCommunicator::resetDevice()
{
    const u8_t any = 1;
    send_command(E_APPPROTOCOL_RESET_DEVICE, &any, 1);
    // The pause lets the command go out before the link is closed. The link may go by itself
    // meanwhile; disconnectSocket copes with a missing client.
    CommWait::wait(m_resetWaitMs);
    disconnectSocket();
}

void TcpCommunicator::getFile(u8_t file)
{
    if (m_client)
        m_client->protocol()->get_file(file);
}

void TcpCommunicator::getSafeFile(u8_t file)
{
    if (m_client)
        m_client->protocol()->get_safe_file(file, 0, AppProtocol::kChunkSize);
}

// The parameters are asked for as a file, so they arrive through the file receive signals and not
// as a command's answer.
void TcpCommunicator::get_plc_parameter(u32_t)
{
    getFile(DeviceFile::Parameters);
}

// With no client the send still ends in a failure line and transferFailed, so a waiting caller
// learns of it. Null data without a client ends without either.
void TcpCommunicator::sendFile(u8_t file, const u8_t *data, u32_t size)
{
    if (m_client)
        m_client->protocol()->send_file(file, data, size);
    else if (data)
        refuseSend(file, size);
}

void TcpCommunicator::refuseSend(u8_t file, u32_t size)
{
    // Nothing was sent, so the confirmed count is 0 of size.
    failTransfer(file, TransferEnd::sendFailed(file, 0, size, TransferFailure::NotConnected));
}

void TcpCommunicator::cancelFileTransfer()
{
    if (m_client)
        m_client->protocol()->stopSend();
}

void TcpCommunicator::set_plc_parameter(u32_t v0, u32_t v1, u32_t v2, u32_t v3, u32_t v4, u32_t v5, u32_t v6,
                                        const u8_t *block64, const u8_t *block32a, const u8_t *block32b,
                                        u32_t, u32_t, u32_t, u32_t)
{
    // 156 is seven values of 4 bytes (28), then blocks of 64, 32 and 32, starting at 28, 92 and
    // 124. The buffer starts zeroed, so a block passed as null goes out as zeros. Blocks that are
    // given must hold their full length.
    u8_t payload[156] = {};
    const u32_t values[7] = {v0, v1, v2, v3, v4, v5, v6};
    for (int i = 0; i < 7; ++i)
        app_append_u32(payload + 4 * i, values[i]);
    if (block64)
        std::memcpy(payload + 28, block64, 64);
    if (block32a)
        std::memcpy(payload + 92, block32a, 32);
    if (block32b)
        std::memcpy(payload + 124, block32b, 32);
    send_command(E_APPPROTOCOL_SET_PLCPARAMETERS, payload, sizeof(payload));
}

float TcpCommunicator::app_get_float(const u8_t *in)
{
    const u32_t raw = app_get_u32(in);
    float f;
    // Copies the bits instead of converting the number: 0x3F800000 gives 1.0, not 1065353216.
    std::memcpy(&f, &raw, 4);
    return f;
}

void TcpCommunicator::writeOutput(const QString &text)
{
    emit consoleMessage(QStringLiteral("> %1").arg(text), kBlue);
}

// No length comes with data, so the protocol must supply the bytes read here: the first for a file
// size answer, the second for a login answer.
void TcpCommunicator::onProtocol_command_response(u8_t command, u8_t *data)
{
    if (command == E_APPPROTOCOL_FILE_GETSIZE) {
        if (data[0] == 1) {
            const u8_t status = 100;
            send_command(E_APPPROTOCOL_GET_GPRS_STATUS, &status, 1);
        }
    } else if (command == E_APPPROTOCOL_SEND_LOGIN) {
        emit messageReceived(E_APPPROTOCOL_SEND_LOGIN,
                             data[1] == 1 ? QStringLiteral("OK") : QStringLiteral("ERROR"));
    }
}

void TcpCommunicator::onProtocol_commandplc_response(u8_t command, u8_t *data, u16_t len)
{
    if (command == E_APPPROTOCOL_GET_PLCPARAMETERS || command == E_APPPROTOCOL_SET_PLCPARAMETERS) {
        // The last field read is bytes 32 to 35, so anything shorter than 36 would be read past
        // its end.
        if (len < 36)
            return;
        pSettingsType0_t rec;
        // The fields are placed by byte offset, so the code depends on the exact layout of
        // pSettingsType0_t: moving, adding or resizing a member there means changing these offsets
        // too.
        char *r = reinterpret_cast<char *>(&rec);
        std::memcpy(r + 14, data, 2);
        // These two bytes are stored in reverse order: 5 goes to the lower offset, 4 to the
        // higher.
        r[25] = static_cast<char>(data[5]);
        r[26] = static_cast<char>(data[4]);
        r[27] = static_cast<char>(data[8]);
        std::memcpy(r + 56, data + 12, 4);
        rec.configPort = qFromLittleEndian<quint16>(data + 16);
        std::memcpy(r + 40, data + 20, 4);
        std::memcpy(r + 32, data + 24, 4);
        std::memcpy(r + 48, data + 28, 4);
        std::memcpy(r + 44, data + 32, 4);
        // Reverses the four bytes of each address, whatever the host's byte order: 10, 1, 168, 192
        // becomes 192, 168, 1, 10. It must come after the copies above.
        rec.ipEth0 = qbswap(rec.ipEth0);
        rec.netmaskEth0 = qbswap(rec.netmaskEth0);
        rec.gatewayEth0 = qbswap(rec.gatewayEth0);
        emit paramsReceived(rec);
    } else if (command == E_APPPROTOCOL_SEND_ONLINE) {
        // The payload plus the one byte that follows it lets the parser see a
        // packet's end marker followed by a byte.
        m_parser->appendBinaryData(reinterpret_cast<const char *>(data), len + 1);
        m_parser->parseNextMessage();
    }
}

void TcpCommunicator::onProtocol_file_recv(u8_t file, QByteArray *buffer, u32_t size)
{
    // A file asked for (the protocol takes no other) ends with its own line; the
    // parameters read beside whatever runs go to the project without one.
    if (file != DeviceFile::Parameters)
        emit consoleMessage(QStringLiteral("> ") + TransferEnd::received(file, size), kBlue);
    // Only the log is stored here; other files reach their users through the onFileRecv signal.
    if (file != DeviceFile::Log)
        return;
    QSettings settings(QDir(storeDirectory()).filePath(QStringLiteral("corvanta.ini")), QSettings::IniFormat);
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = m_settings->deviceName + QStringLiteral("_log_")
            + now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".log");
    if (size != 0 && buffer) {
        QSaveFile out(QDir(storeDirectory()).filePath(name));
        // Takes the smaller of the reported size and what the buffer holds: 500 reported with 480
        // present writes 480.
        const int length = static_cast<int>(qMin<u32_t>(size, static_cast<u32_t>(buffer->size())));
        // QSaveFile puts the file in place only at commit, so a failed write leaves no partial log
        // under the final name.
        if (!out.open(QIODevice::WriteOnly) || out.write(buffer->constData(), length) != length || !out.commit())
            emit consoleMessage(QStringLiteral("> Device log could not be saved: %1").arg(out.fileName()), kRed);
    }
    // Each named device has its own group; without a name the time is stored at the top level.
    if (!m_settings->deviceName.isEmpty())
        settings.beginGroup(m_settings->deviceName);
    settings.setValue(QStringLiteral("LogUploadTime"), now.toSecsSinceEpoch());
    if (!m_settings->deviceName.isEmpty())
        settings.endGroup();
    settings.sync();
}

void TcpCommunicator::onProtocol_file_recv_progress(u8_t, u32_t, u32_t)
{
}

void TcpCommunicator::onProtocol_file_send(u8_t file)
{
    emit sendCompleted(file);
    // Tested after the signal, because a listener may have dropped the client by then.
    if (m_client && m_client->protocol()->sentFileNo() == DeviceFile::Image)
        emit consoleMessage(QStringLiteral("> Project file sent."), kBlue);
}

void TcpCommunicator::onProtocol_file_send_progress(u32_t sent, u32_t total)
{
    if (!m_client)
        return;
    // The progress signal carries no file number, so the protocol is asked which file it is
    // sending.
    const u8_t file = m_client->protocol()->sentFileNo();
    QString text;
    switch (file) {
    case DeviceFile::Image: text = QStringLiteral("> %1 of %2 bytes of project binary file sent"); break;
    case DeviceFile::Firmware: text = QStringLiteral("> %1 of %2 bytes of firmware file sent"); break;
    case DeviceFile::ProjectArchive: text = QStringLiteral("> %1 of %2 bytes of project files sent"); break;
    // Other files give neither a line nor a sendProgress signal.
    default: return;
    }
    // Only the console is thinned out; sendProgress goes out for every report.
    if (TransferEnd::progressWorthALine(sent, total, AppProtocol::kChunkSize))
        emit consoleMessage(text.arg(sent).arg(total), kBlue);
    emit sendProgress(file, sent, total);
}

// Not an end of the transfer: it goes on, so the line is blue and transferFailed is not emitted.
void TcpCommunicator::onProtocol_file_send_unanswered(u8_t file, u32_t acknowledged, u32_t total)
{
    emit consoleMessage(QStringLiteral("> The device does not answer after %1 of %2 bytes of the %3; resending")
                            .arg(acknowledged).arg(total).arg(TransferEnd::fileName(file)),
                        kBlue);
}

void TcpCommunicator::sayFailure(const QString &text)
{
    emit consoleMessage(QStringLiteral("> ") + text, kRed);
}

// The line is written before the signal, so it stands above whatever listeners print. The signal
// carries the text without the "> " prefix.
void TcpCommunicator::failTransfer(u8_t file, const QString &text)
{
    sayFailure(text);
    emit transferFailed(file, text);
}

namespace {
// The refused frame as said to the user, its command named without the prefix.
QString refusedFrame(const AppProtocol::Refusal &refusal)
{
    // Cuts the common prefix by its length, so E_APPPROTOCOL_SET_FBD is shown as SET_FBD.
    return TransferEnd::frameRefused(AppProtocol::enumName_PlcTcpCommand(refusal.command).mid(int(qstrlen("E_APPPROTOCOL_"))),
                                     refusal.length, refusal.limit);
}
} // namespace

// The details of a refused frame live in the client's protocol, so without a client the general
// reason is used instead.
void TcpCommunicator::onProtocol_file_send_failed(u8_t file, u32_t acknowledged, u32_t total, TransferFailure reason)
{
    // A send ended by what the device sent says what that was.
    if (reason == TransferFailure::FrameRefused && m_client)
        failTransfer(file, TransferEnd::sendFailed(file, acknowledged, total, refusedFrame(m_client->protocol()->lastRefusal())));
    else
        failTransfer(file, TransferEnd::sendFailed(file, acknowledged, total, reason));
}

void TcpCommunicator::onProtocol_file_recv_failed(u8_t file, u32_t received, u32_t total, TransferFailure reason)
{
    // A receive ended by what the device sent says what that was.
    if (reason == TransferFailure::FrameRefused && m_client)
        failTransfer(file, TransferEnd::receiveFailed(file, received, total, refusedFrame(m_client->protocol()->lastRefusal())));
    else
        failTransfer(file, TransferEnd::receiveFailed(file, received, total, reason));
}

// Reports the frame itself with a line only; a transfer that it ends is reported by the two
// handlers above.
void TcpCommunicator::onProtocol_frame_refused(u8_t command, u32_t payloadLength, u32_t limit)
{
    QString text = refusedFrame(AppProtocol::Refusal{command, payloadLength, limit});
    // The phrase is worded for the middle of a failure line; here it opens the sentence, so its
    // first letter is raised.
    text[0] = text.at(0).toUpper();
    emit consoleMessage(QStringLiteral("> %1; it was refused").arg(text), kRed);
}

void TcpCommunicator::onProtocol_modbus_rtu_response(u8_t, u16_t, u8_t *, u8_t)
{
}
