/*
 * Gives callers one interface to a device reached over TCP or a serial port, with m_interface
 * choosing where each request goes. Requests pass the busy and link checks before they reach
 * TcpCommunicator or SerialCommunicator, and the signals of both come back through slots that
 * translate them into common states and replies. Link state lives in m_connected and m_state,
 * which are set before stateChanged goes out. The flag m_endAsked separates an end that was asked
 * for from a lost link, and noteTransfer turns the start and end of transfers into
 * transferRunningChanged.
 */
#include "comm/intercommunicator.h"

#include "comm/appprotocol.h"
#include "comm/commclient.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "comm/transferend.h"
#include "records/floattext.h"

#include <QtEndian>

#include <cstring>

namespace {
constexpr u32_t kBlockValueKind = 57;
// Refuses a second identical connection, so a connect that may run again does not make its slot
// run twice per signal.
const auto kOnce = Qt::UniqueConnection;
}

InterCommunicator::InterCommunicator(QObject *parent)
    : QObject(parent)
    , m_tcp(new TcpCommunicator(this))
    , m_serial(SerialCommunicator::instance())
{
    registerCommMetaTypes();
    // The port may have been opened before this object existed; its portOpened signal would then
    // have been missed.
    m_connected = m_serial->isOpen();
    m_state = m_connected ? CommConnected : CommDisconnected;

    connect(m_tcp, &TcpCommunicator::stateChanged, this, &InterCommunicator::onTcpStateChanged, kOnce);
    connect(m_tcp, &TcpCommunicator::connected, this, &InterCommunicator::tcpConnected);
    connect(m_tcp, &TcpCommunicator::sendProgress, this, &InterCommunicator::sendProgress, kOnce);
    connect(m_tcp, &TcpCommunicator::onTransferError, this, &InterCommunicator::onComTransferError, kOnce);
    connect(m_tcp, &TcpCommunicator::sendCompleted, this, &InterCommunicator::emitSendCompleted);
    connect(m_tcp, &TcpCommunicator::onFileRecv, this, &InterCommunicator::onFileRecv);
    connect(m_tcp, &TcpCommunicator::onFileRecvProgress, this, &InterCommunicator::tcpReceiveProgress);
    connect(m_tcp, &TcpCommunicator::messageReceived, this, &InterCommunicator::onTcpMessageReceived);
    connect(m_tcp, &TcpCommunicator::transferFailed, this, &InterCommunicator::transferFailed);

    // Both links are wired here whichever one m_interface selects, so signals of the link not
    // selected arrive too.
    connect(m_serial, &SerialCommunicator::messageReceived, this, &InterCommunicator::onComMessageReceived);
    // Queued: the port announces itself from inside its open, and usbConnected waits
    // with the event loop running; it must not run inside the open.
    connect(m_serial, &SerialCommunicator::portOpened, this, &InterCommunicator::usbConnected,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(m_serial, &SerialCommunicator::hasChanged, this, &InterCommunicator::onSerialStateChanged, kOnce);
    connect(m_serial, &SerialCommunicator::portClosed, this, &InterCommunicator::usbDisconnected);
    connect(m_serial, &SerialCommunicator::onFileRecv, this, &InterCommunicator::onFileRecv);
    connect(m_serial, &SerialCommunicator::sendCompleted, this, &InterCommunicator::emitSendCompleted);
    connect(m_serial, &SerialCommunicator::transferFailed, this, &InterCommunicator::transferFailed);
    connect(m_serial, &SerialCommunicator::sendProgress, this, &InterCommunicator::sendProgress);
    connect(m_serial, &SerialCommunicator::receiveProgress, this, &InterCommunicator::receiveProgress);

    // Every end of a transfer, however it ends, may free the link.
    connect(this, &InterCommunicator::sendCompleted, this, &InterCommunicator::noteTransfer);
    // Slots run in the order they were connected, so noteTransfer runs before directly connected
    // slots that users of this object add later.
    connect(this, &InterCommunicator::transferFailed, this, &InterCommunicator::noteTransfer);
    connect(this, &InterCommunicator::onFileRecv, this, &InterCommunicator::noteTransfer);
    connect(this, &InterCommunicator::stateChanged, this, &InterCommunicator::noteTransfer);
}

InterCommunicator::~InterCommunicator()
{
    // Neither communicator may call back into a half destroyed object. The serial one is held by a
    // guarded pointer and may already be gone.
    m_tcp->disconnect(this);
    if (m_serial)
        m_serial->disconnect(this);
}

// Only stores the values. Callers emit stateChanged afterwards, so that listeners asking back see
// the new state.
void InterCommunicator::setLinkState(bool connected, CommunicatorState state)
{
    m_connected = connected;
    m_state = state;
}

void InterCommunicator::connectToDevice(const QString &portName)
{
    if (m_interface == ComTcp) {
        // The link up until now ends here, asked for.
        m_endAsked = true;
        // A disconnect reported from inside this call finds m_endAsked set, and linkDown keeps
        // quiet about it. The flag is cleared right after, so that a later drop of the new link is
        // told as lost. The connecting state is set last, because such a disconnect would
        // overwrite it.
        m_tcp->connectToServer();
        m_endAsked = false;
        setLinkState(false, CommConnecting);
    } else if (m_interface == ComSerial) {
        m_endAsked = false;
        if (m_serial->openport(portName, QSerialPort::Baud115200)) {
            // Puts back the connection that disconnectFromdevice removes. If it is still in place,
            // kOnce keeps it single.
            connect(m_serial, &SerialCommunicator::portClosed, this, &InterCommunicator::usbDisconnected, kOnce);
            setLinkState(true, CommConnected);
        } else {
            m_serial->closeport();
            setLinkState(false, CommDisconnected);
        }
    } else {
        return;
    }
    emit stateChanged(m_state);
}

// Over TCP the new state follows from the socket's own state changes; the serial branch sets and
// announces it here. The flag comes first, since closing may report back before the call returns.
void InterCommunicator::disconnectFromdevice()
{
    m_endAsked = true;
    if (m_interface == ComTcp) {
        m_tcp->disconnectSocket();
    } else if (m_interface == ComSerial) {
        m_serial->closeport();
        setLinkState(false, CommDisconnected);
        emit stateChanged(CommDisconnected);
        // Removed only after closeport, so a portClosed sent during the close still reaches
        // usbDisconnected.
        disconnect(m_serial, &SerialCommunicator::portClosed, this, &InterCommunicator::usbDisconnected);
    }
}

void InterCommunicator::abortDeviceConnection()
{
    m_endAsked = true;
    if (m_interface == ComTcp) {
        m_tcp->abortSocket();
    } else if (m_interface == ComSerial) {
        m_serial->closeport();
        setLinkState(false, CommDisconnected);
        emit stateChanged(CommDisconnected);
    }
}

void InterCommunicator::cancelFileTransfer()
{
    if (m_interface == ComTcp)
        m_tcp->cancelFileTransfer();
    else if (m_interface == ComSerial)
        m_serial->cancelTransfer();
    // Cancelling need not end in one of the signals that lead to noteTransfer, so the state is
    // checked here as well.
    noteTransfer();
}

// Returns true when the request was refused, after logging the reason and emitting transferFailed;
// the caller then just returns. Any interface other than TCP is judged by the serial port.
bool InterCommunicator::refuseWithoutLink(u8_t file)
{
    const bool up = m_interface == ComTcp ? m_tcp->commClient() && m_tcp->commClient()->isConnected()
                                          : m_serial && m_serial->isOpen();
    if (up)
        return false;
    const QString text = TransferEnd::receiveFailed(file, 0, 0, TransferFailure::NotConnected);
    sayFailure(text);
    emit transferFailed(file, text);
    return true;
}

void InterCommunicator::getFile(u8_t file)
{
    // The busy check comes first and ends the test, so a request is refused with one reason, not
    // two.
    if (refuseWhileBusy(file, false) || refuseWithoutLink(file))
        return;
    if (m_interface == ComTcp)
        m_tcp->getFile(file);
    else if (m_interface == ComSerial)
        m_serial->getFile(file);
    noteTransfer();
}

// Only TCP has a separate safe read; on the serial port this is the same request as getFile.
void InterCommunicator::getSafeFile(u8_t file)
{
    if (refuseWhileBusy(file, false) || refuseWithoutLink(file))
        return;
    if (m_interface == ComTcp)
        m_tcp->getSafeFile(file);
    else if (m_interface == ComSerial)
        m_serial->getFile(file);
    noteTransfer();
}

// Tells which file holds the selected link and in which direction. The out parameters may be null
// and, over TCP, are written only when the result is true. A send wins over a receive going on
// beside it.
bool InterCommunicator::transferRunning(u8_t *file, bool *sending) const
{
    if (m_interface == ComSerial)
        return m_serial && m_serial->transferRunning(file, sending);
    if (m_interface != ComTcp)
        return false;
    const AppProtocol *protocol = m_tcp->protocol();
    if (!protocol)
        return false;
    // The device parameters read as a link comes up travel beside a transfer over TCP.
    u8_t receiving = 0xFF;
    // 0xFF means no receive. With the parameters (0) as checked file and the log (1) as pushed
    // one, the first is passed over and the log is reported.
    for (const u8_t asked : {protocol->checkedReceiveFile(), protocol->pushedReceiveFile()}) {
        if (asked != 0xFF && asked != DeviceFile::Parameters) {
            receiving = asked;
            break;
        }
    }
    if (!protocol->sendRunning() && receiving == 0xFF)
        return false;
    if (file)
        *file = protocol->sendRunning() ? protocol->sentFileNo() : receiving;
    if (sending)
        *sending = protocol->sendRunning();
    return true;
}

bool InterCommunicator::refuseWhileBusy(u8_t file, bool sending)
{
    u8_t running = 0;
    bool runningSends = false;
    if (!transferRunning(&running, &runningSends))
        return false;
    const QString text = TransferEnd::refused(file, sending, running, runningSends);
    sayFailure(text);
    // A refusal has its own signal: the transfer already running is untouched, and noteTransfer
    // need not look again.
    emit transferRefused(file, text);
    return true;
}

void InterCommunicator::sayFailure(const QString &text)
{
    if (m_interface == ComTcp)
        m_tcp->sayFailure(text);
    else if (m_serial)
        m_serial->sayFailure(text);
}

void InterCommunicator::noteTransfer()
{
    const bool running = transferRunning();
    if (running == m_transferNoted)
        return;
    // Stored before the signal goes out, so a listener that starts or cancels a transfer compares
    // against the new value and gets its own change reported.
    m_transferNoted = running;
    emit transferRunningChanged(running);
}

// Identifies the link a decision was made on, to be handed back later to a sendFile with
// decidedOn. The guarded pointer turns null if that object is destroyed, so it cannot match a
// successor at the same address.
QPointer<QObject> InterCommunicator::connection() const
{
    if (m_interface == ComTcp)
        return static_cast<QObject *>(m_tcp->commClient());
    if (m_interface == ComSerial && m_serial && m_serial->isOpen())
        return static_cast<QObject *>(m_serial.data());
    return nullptr;
}

bool InterCommunicator::mayStillSend(const QPointer<QObject> &decidedOn, u8_t file, u32_t size)
{
    // Over serial, two null pointers match as well: the port was closed then and is closed now.
    // The checked sendFile that follows refuses such a send itself.
    if (decidedOn == connection())
        return true;
    if (m_interface == ComTcp)
        m_tcp->refuseSend(file, size);
    else if (m_serial)
        m_serial->refuseSend(file, size);
    return false;
}

void InterCommunicator::sendFile(u8_t file, const u8_t *data, u32_t size, const QPointer<QObject> &decidedOn)
{
    // Checked before the connection is compared, so that a running transfer is named as the reason
    // even if the link changed too.
    if (refuseWhileBusy(file, true))
        return;
    if (mayStillSend(decidedOn, file, size))
        sendFile(file, data, size);
}

void InterCommunicator::sendFile(u8_t file, const u8_t *data, u32_t size)
{
    if (refuseWhileBusy(file, true))
        return;
    if (m_interface == ComTcp)
        m_tcp->sendFile(file, data, size);
    else if (m_interface == ComSerial)
        m_serial->sendFile(file, data, size);
    noteTransfer();
}

ErorTypesX InterCommunicator::sendFile(int size, const char *data, FileSendType type, const QPointer<QObject> &decidedOn)
{
    if (refuseWhileBusy(u8_t(type), true))
        return ErrSerialBusy;
    if (mayStillSend(decidedOn, u8_t(type), u32_t(size)))
        return sendFile(size, data, type);
    // The TCP refusal is told through refuseSend alone; the result stays ErrNone.
    return m_interface == ComSerial ? ErrSerialPortClosed : ErrNone;
}

ErorTypesX InterCommunicator::sendFile(int size, const char *data, FileSendType type)
{
    // The send type doubles as the device file number: FileProjectBinary is 2, as is
    // DeviceFile::Image, and the archive is 4 in both.
    const u8_t file = static_cast<u8_t>(type);
    const u8_t *bytes = reinterpret_cast<const u8_t *>(data);
    if (refuseWhileBusy(file, true))
        return ErrSerialBusy;
    // Every refusal below is said in one line by the link it was meant for.
    if (m_interface == ComTcp) {
        AppProtocol *protocol = m_tcp->protocol();
        if (!protocol) {
            m_tcp->refuseSend(file, u32_t(size));
            return ErrNoTcpProtocol;
        }
        protocol->send_file(file, bytes, static_cast<u32_t>(size));
    } else if (m_interface == ComSerial) {
        if (m_serial->getSerialState() != SerialIdle) {
            // A command's answer or the online view holds the port.
            m_serial->refuseSend(file, u32_t(size), TransferFailure::LinkBusy);
            return ErrSerialBusy;
        }
        if (!m_serial->isOpen()) {
            m_serial->refuseSend(file, u32_t(size));
            return ErrSerialPortClosed;
        }
        m_serial->sendFile(file, bytes, static_cast<u32_t>(size));
    }
    noteTransfer();
    return ErrNone;
}

ErorTypesX InterCommunicator::sendProjectBinary(int size, const char *data)
{
    return sendFile(size, data, FileProjectBinary);
}

ErorTypesX InterCommunicator::sendProjectSource(int size, const char *data)
{
    return sendFile(size, data, FileProjectArchive);
}

// The meaning of the two values depends on the command. Past the interface check, every branch
// that is not TCP is serial. A password change over TCP, a signal quality request over serial and
// unknown commands do nothing.
void InterCommunicator::sendCommand(PlcCommand command, const QVariant &first, const QVariant &second)
{
    const bool tcp = m_interface == ComTcp;
    if (!tcp && m_interface != ComSerial)
        return;
    switch (command) {
    case PlcCmdReset:
        // The reset is announced below as linkLost. With the flag set, the drop that follows is
        // not reported as a second loss.
        m_endAsked = true;
        if (tcp)
            m_tcp->resetDevice();
        else
            m_serial->sendCommand(SerialReset);
        emit linkLost(tr("The device was reset."));
        emit loginChanged(false);
        break;
    case PlcCmdSetBlockValue:
        setBlockValue(static_cast<int>(first.toUInt()), second);
        break;
    case PlcCmdBlockOnline:
        if (tcp)
            m_tcp->set_fbdonline(first.toUInt(), static_cast<u8_t>(second.toUInt()));
        else
            m_serial->sendCommand(SerialFbdOnline, first.toUInt(), second.toBool() ? 1u : 0u);
        break;
    case PlcCmdOnline:
        if (tcp) {
            // Zero stops the online view over TCP; the serial command carries the value as it is,
            // zero included.
            if (first.toInt() != 0)
                m_tcp->startOnline(first.toInt());
            else
                m_tcp->stopOnline();
        } else {
            m_serial->sendCommand(SerialOnline, first);
        }
        break;
    case PlcCmdLogin:
        if (tcp)
            m_tcp->send_login(first.toUInt());
        else
            m_serial->sendCommand(SerialLogin, first);
        break;
    case PlcCmdLogout:
        if (tcp)
            m_tcp->send_logout();
        else
            m_serial->sendCommand(SerialLogin, QStringLiteral("p"));
        break;
    case PlcCmdPassword:
        if (!tcp)
            m_serial->sendCommand(SerialPassword, first.toUInt(), second.toUInt());
        break;
    case PlcCmdSignalQuality:
        if (tcp)
            m_tcp->requestCSQ();
        break;
    default:
        break;
    }
}

// The block number decides how the value is coded: below 3000 logic, 3000 to 4999 word, 5000 to
// 5999 float, 6000 to 6328 long. Logic, word and higher numbers all go out as unsigned integers.
void InterCommunicator::setBlockValue(int blockNo, const QVariant &value)
{
    enum Kind { Logic, Word, Float, Long, Other };
    Kind kind = Other;
    if (blockNo < 3000)
        kind = Logic;
    else if (blockNo < 5000)
        kind = Word;
    else if (blockNo < 6000)
        kind = Float;
    else if (blockNo <= 6328)
        kind = Long;

    if (m_interface == ComTcp) {
        u32_t raw;
        if (kind == Float) {
            const float f = value.toFloat();
            // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3F800000, and
            // after the swap a little-endian host holds the bytes 3F 80 00 00. A cast would give
            // 1.
            std::memcpy(&raw, &f, 4);
        } else if (kind == Long) {
            raw = static_cast<u32_t>(value.toLongLong());
        } else {
            raw = value.toUInt();
        }
        const u32_t swapped = qbswap(raw); // travels most significant byte first
        m_tcp->set_fbd(kBlockValueKind, static_cast<u32_t>(blockNo), &swapped);
    } else if (m_interface == ComSerial) {
        QString text;
        if (kind == Float)
            text = floatText(value.toFloat());
        else if (kind == Long)
            text = QString::number(value.toLongLong());
        else
            text = QString::number(value.toUInt());
        // Setting block 3001 to 12 sends "AT+FBD=3001,12" and a line end.
        m_serial->sendString(QStringLiteral("AT+FBD=%1,%2").arg(blockNo).arg(text) + QStringLiteral("\r\n"));
    }
}

void InterCommunicator::enableOnlineForBlock(int blockNo, bool on)
{
    if (m_interface == ComTcp)
        m_tcp->set_fbdonline(static_cast<u32_t>(blockNo), on ? 1 : 0);
    else if (m_interface == ComSerial)
        m_serial->sendString(QStringLiteral("AT+FBDONLINE=%1,%2").arg(blockNo).arg(on ? 1 : 0) + QStringLiteral("\r\n"));
}

void InterCommunicator::stopOnlineView()
{
    if (m_interface == ComTcp)
        m_tcp->stopOnline();
    else if (m_interface == ComSerial)
        m_serial->stopOnline();
}

void InterCommunicator::queryDeviceInfo()
{
    if (m_interface == ComSerial)
        m_serial->sendCommand(SerialVersion);
}

// Unlike PlcCmdReset, this also closes the serial port, after the reset command was handed over.
// linkLost is emitted here because m_endAsked silences linkDown.
void InterCommunicator::resetDevice()
{
    m_endAsked = true;
    if (m_interface == ComTcp) {
        m_tcp->resetDevice();
    } else if (m_interface == ComSerial) {
        m_serial->sendCommand(SerialReset);
        m_serial->laggyClosePort(2);
    } else {
        return;
    }
    emit linkLost(tr("The device was reset."));
    emit loginChanged(false);
}

// Told to both links, so the setting holds after a change of interface.
void InterCommunicator::setLoginActive(bool active)
{
    m_loginActive = active;
    m_tcp->setLoginActive(active);
    m_serial->setLoginActive(active);
}

void InterCommunicator::tcpConnected()
{
    setLinkState(true, CommConnected);
    emit stateChanged(CommConnected);
    emit connected();
    stopOnlineView();
    // Asked for last: a transfer started by a slot of the signals above makes this read be refused
    // as busy.
    getFile(DeviceFile::Parameters);
}

// After connectToDevice has opened the port, this announces CommConnected a second time;
// connected() comes only from here for serial.
void InterCommunicator::usbConnected(const QString &)
{
    if (!m_serial->isOpen())
        return; // closed again before this queued call ran
    stopOnlineView();
    getFile(DeviceFile::Parameters);
    setLinkState(true, CommConnected);
    emit stateChanged(CommConnected);
    emit connected();
}

// A TCP close can report Closing and then Unconnected. The first call clears m_connected, so the
// second finds wasUp false and linkLost goes out once.
void InterCommunicator::linkDown()
{
    const bool wasUp = m_connected;
    setLinkState(false, CommDisconnected);
    if (wasUp && !m_endAsked)
        emit linkLost(tr("The connection to the device was lost."));
}

void InterCommunicator::tcpDisconnected()
{
    linkDown();
    emit stateChanged(CommDisconnected);
    emit disconnected();
    emit loginChanged(false);
}

void InterCommunicator::usbDisconnected()
{
    tcpDisconnected();
}

void InterCommunicator::onTcpStateChanged(QAbstractSocket::SocketState st)
{
    switch (st) {
    case QAbstractSocket::UnconnectedState:
        tcpDisconnected();
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::BoundState:
        setLinkState(false, CommConnecting);
        emit stateChanged(CommConnecting);
        break;
    case QAbstractSocket::ListeningState:
    case QAbstractSocket::ClosingState:
        linkDown();
        emit stateChanged(CommDisconnected);
        emit disconnected();
        emit loginChanged(false);
        break;
    // Left to tcpConnected, which TcpCommunicator's connected signal starts; handling it here too
    // would announce the link twice.
    case QAbstractSocket::ConnectedState:
        break;
    }
}

// An empty list while the serial link counts as up means the link is gone. A portClosed that
// follows finds m_connected cleared and adds no second linkLost.
void InterCommunicator::onSerialStateChanged(const QStringList &list)
{
    if (list.isEmpty() && m_connected && m_interface == ComSerial) {
        linkDown();
        emit stateChanged(CommDisconnected);
    }
}

// Only login and password replies have a neutral command; other serial messages end here.
void InterCommunicator::onComMessageReceived(PlcSerialCommand command, const QVariant &value)
{
    if (command == SerialLogin)
        emit cmdReplyReceived(PlcCmdLogin, value);
    else if (command == SerialPassword)
        emit cmdReplyReceived(PlcCmdPassword, value);
}

// The TCP side passes on login and signal quality replies, and drops the rest.
void InterCommunicator::onTcpMessageReceived(PlcTcpCommand command, const QVariant &value)
{
    if (command == E_APPPROTOCOL_SEND_LOGIN)
        emit cmdReplyReceived(PlcCmdLogin, value);
    else if (command == E_APPPROTOCOL_FORCE_CSQUPDATE)
        emit cmdReplyReceived(PlcCmdSignalQuality, value);
}

void InterCommunicator::tcpReceiveProgress(u8_t file, u32_t received, u32_t total)
{
    // The progress of the transfer that holds the link; a receive beside it is not
    // told as its progress.
    u8_t holding = 0;
    // While the log (1) is being read, progress of the parameters (0) is dropped. Parameters read
    // alone over TCP do not count as a running transfer, so their progress passes.
    if (transferRunning(&holding) && holding != file)
        return;
    emit receiveProgress(received, total);
}

void InterCommunicator::emitSendCompleted(u8_t file)
{
    emit sendCompleted(file);
}

// Null once the communicator has been destroyed, so callers should check.
SerialCommunicator *InterCommunicator::serialcomm() const
{
    return m_serial;
}
