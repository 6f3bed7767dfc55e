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
const auto kOnce = Qt::UniqueConnection;
}

InterCommunicator::InterCommunicator(QObject *parent)
    : QObject(parent)
    , m_tcp(new TcpCommunicator(this))
    , m_serial(SerialCommunicator::instance())
{
    registerCommMetaTypes();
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

    // The USB port is one for the whole process: what it answers or ends belongs to the
    // facade that asked for it, and the others keep out of it.
    connect(m_serial, &SerialCommunicator::messageReceived, this, [this](PlcSerialCommand command, const QVariant &value) {
        if (ownsSerialExchange())
            onComMessageReceived(command, value);
    });
    // Queued: the port announces itself from inside its open, and usbConnected waits
    // with the event loop running; it must not run inside the open.
    connect(m_serial, &SerialCommunicator::portOpened, this, &InterCommunicator::usbConnected,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(m_serial, &SerialCommunicator::hasChanged, this, &InterCommunicator::onSerialStateChanged, kOnce);
    connect(m_serial, &SerialCommunicator::portClosed, this, &InterCommunicator::usbDisconnected);
    connect(m_serial, &SerialCommunicator::onFileRecv, this, [this](u8_t file, QByteArray *buffer, u32_t size) {
        if (ownsSerialExchange())
            emit onFileRecv(file, buffer, size);
    });
    connect(m_serial, &SerialCommunicator::sendCompleted, this, [this](u8_t file) {
        if (ownsSerialExchange())
            emitSendCompleted(file);
    });
    connect(m_serial, &SerialCommunicator::transferFailed, this, [this](u8_t file, const QString &text) {
        if (ownsSerialExchange())
            emit transferFailed(file, text);
    });
    connect(m_serial, &SerialCommunicator::sendProgress, this, [this](u8_t file, u32_t offset, u32_t total) {
        if (ownsSerialExchange())
            emit sendProgress(file, offset, total);
    });
    connect(m_serial, &SerialCommunicator::receiveProgress, this, [this](u32_t received, u32_t total) {
        if (ownsSerialExchange())
            emit receiveProgress(received, total);
    });
    // Every facade on the port follows what holds it.
    connect(m_serial, &SerialCommunicator::holdChanged, this, &InterCommunicator::onSerialHoldChanged);

    // Every end of a transfer, however it ends, may free the link.
    connect(this, &InterCommunicator::sendCompleted, this, &InterCommunicator::noteTransfer);
    connect(this, &InterCommunicator::transferFailed, this, &InterCommunicator::noteTransfer);
    connect(this, &InterCommunicator::onFileRecv, this, &InterCommunicator::noteTransfer);
    connect(this, &InterCommunicator::stateChanged, this, &InterCommunicator::noteTransfer);
}

InterCommunicator::~InterCommunicator()
{
    m_tcp->disconnect(this);
    if (!m_serial)
        return;
    // A USB transfer asked for here ends with this side, in its one line.
    if (m_serial->transferRunning() && ownsSerialExchange())
        m_serial->cancelTransfer();
    m_serial->disconnect(this);
}

bool InterCommunicator::ownsSerialExchange() const
{
    return m_serial && m_serial->requester() == this;
}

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
        m_tcp->connectToServer();
        m_endAsked = false;
        setLinkState(false, CommConnecting);
    } else if (m_interface == ComSerial) {
        m_endAsked = false;
        // The side that opens the port reads the device once it is up.
        m_connectAsked = true;
        if (m_serial->openport(portName, QSerialPort::Baud115200)) {
            connect(m_serial, &SerialCommunicator::portClosed, this, &InterCommunicator::usbDisconnected, kOnce);
            setLinkState(true, CommConnected);
        } else {
            m_connectAsked = false;
            m_serial->closeport();
            setLinkState(false, CommDisconnected);
        }
    } else {
        return;
    }
    emit stateChanged(m_state);
}

void InterCommunicator::disconnectFromdevice()
{
    m_endAsked = true;
    m_readPending = false;
    if (m_interface == ComTcp) {
        m_tcp->disconnectSocket();
    } else if (m_interface == ComSerial) {
        m_serial->closeport();
        setLinkState(false, CommDisconnected);
        emit stateChanged(CommDisconnected);
        disconnect(m_serial, &SerialCommunicator::portClosed, this, &InterCommunicator::usbDisconnected);
    }
}

void InterCommunicator::abortDeviceConnection()
{
    m_endAsked = true;
    m_readPending = false;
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
    if (m_interface == ComTcp) {
        m_tcp->cancelFileTransfer();
    } else if (m_interface == ComSerial) {
        // Another project's transfer on the shared port is not this one's to end; one
        // whose asker is gone is anyone's.
        if (ownsSerialExchange() || !m_serial->requester())
            m_serial->cancelTransfer();
    }
    noteTransfer();
}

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

bool InterCommunicator::getFile(u8_t file)
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return false;
    if (refuseWhileBusy(file, false) || refuseWithoutLink(file))
        return false;
    if (m_interface == ComTcp)
        m_tcp->getFile(file);
    else
        m_serial->getFile(file, this);
    noteTransfer();
    return true;
}

bool InterCommunicator::getSafeFile(u8_t file)
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return false;
    if (refuseWhileBusy(file, false) || refuseWithoutLink(file))
        return false;
    if (m_interface == ComTcp)
        m_tcp->getSafeFile(file);
    else
        m_serial->getFile(file, this);
    noteTransfer();
    return true;
}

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

LinkHold InterCommunicator::linkHold() const
{
    if (m_interface == ComSerial)
        return m_serial ? m_serial->hold() : LinkHold();
    LinkHold hold;
    if (transferRunning(&hold.file, &hold.sending))
        hold.kind = LinkHold::Transfer;
    return hold;
}

LinkHold InterCommunicator::holdAgainst(LinkUse use) const
{
    const LinkHold hold = linkHold();
    if (hold.kind == LinkHold::None)
        return hold;
    bool shared = false;
    if (m_interface == ComTcp) {
        // Frames keep a command apart from a transfer's bytes; only what ends or
        // crowds the transfer waits for it.
        shared = use == LinkUse::Answered || use == LinkUse::Plain;
    } else if (use == LinkUse::Plain || use == LinkUse::Reset) {
        // Over the one USB stream a command without an answer goes beside the online
        // view or a command's answer, never into a transfer's bytes.
        shared = hold.kind == LinkHold::OnlineView || hold.kind == LinkHold::Reply;
    }
    return shared ? LinkHold() : hold;
}

InterCommunicator::LinkUse InterCommunicator::useOf(PlcCommand command, const QVariant &first) const
{
    switch (command) {
    case PlcCmdReset:
        return LinkUse::Reset;
    case PlcCmdOnline:
        return first.toInt() != 0 ? LinkUse::OnlineView : LinkUse::Plain;
    case PlcCmdLogin:
    case PlcCmdPassword:
        return LinkUse::Answered;
    default:
        return LinkUse::Plain;
    }
}

bool InterCommunicator::refuseWhileBusy(LinkUse use, const QString &what)
{
    const LinkHold hold = holdAgainst(use);
    if (hold.kind == LinkHold::None)
        return false;
    sayFailure(TransferEnd::refusedUse(what, hold));
    return true;
}

bool InterCommunicator::refuseWhileBusy(u8_t file, bool sending)
{
    const LinkHold hold = holdAgainst(LinkUse::Transfer);
    if (hold.kind == LinkHold::None)
        return false;
    const QString text = TransferEnd::refusedUse(
        (sending ? tr("Sending the %1") : tr("Receiving the %1")).arg(TransferEnd::fileName(file)), hold);
    sayFailure(text);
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
    m_transferNoted = running;
    emit transferRunningChanged(running);
}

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
    if (decidedOn == connection())
        return true;
    if (m_interface == ComTcp)
        m_tcp->refuseSend(file, size);
    else if (m_serial)
        m_serial->refuseSend(file, size, this);
    return false;
}

bool InterCommunicator::sendFile(u8_t file, const u8_t *data, u32_t size, const QPointer<QObject> &decidedOn)
{
    if (refuseWhileBusy(file, true))
        return false;
    return mayStillSend(decidedOn, file, size) && sendFile(file, data, size);
}

bool InterCommunicator::sendFile(u8_t file, const u8_t *data, u32_t size)
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return false;
    if (refuseWhileBusy(file, true))
        return false;
    if (m_interface == ComTcp)
        m_tcp->sendFile(file, data, size);
    else
        m_serial->sendFile(file, data, size, this);
    noteTransfer();
    return transferRunning();
}

ErorTypesX InterCommunicator::sendFile(int size, const char *data, FileSendType type, const QPointer<QObject> &decidedOn)
{
    if (refuseWhileBusy(u8_t(type), true))
        return ErrSerialBusy;
    if (mayStillSend(decidedOn, u8_t(type), u32_t(size)))
        return sendFile(size, data, type);
    return m_interface == ComSerial ? ErrSerialPortClosed : ErrNone;
}

ErorTypesX InterCommunicator::sendFile(int size, const char *data, FileSendType type)
{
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
        if (!m_serial->isOpen()) {
            m_serial->refuseSend(file, u32_t(size), this);
            return ErrSerialPortClosed;
        }
        m_serial->sendFile(file, bytes, static_cast<u32_t>(size), this);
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

namespace {
// A command as the line that refuses it names it.
QString commandUse(PlcCommand command, const QVariant &first)
{
    switch (command) {
    case PlcCmdReset: return InterCommunicator::tr("The device reset");
    case PlcCmdSetBlockValue: return InterCommunicator::tr("Setting block %1").arg(first.toUInt());
    case PlcCmdBlockOnline: return InterCommunicator::tr("The online flag of block %1").arg(first.toUInt());
    case PlcCmdOnline:
        return first.toInt() != 0 ? InterCommunicator::tr("Starting the online view")
                                  : InterCommunicator::tr("Stopping the online view");
    case PlcCmdLogin: return InterCommunicator::tr("The login");
    case PlcCmdLogout: return InterCommunicator::tr("The logout");
    case PlcCmdPassword: return InterCommunicator::tr("The password change");
    case PlcCmdSignalQuality: return InterCommunicator::tr("The signal quality request");
    }
    return InterCommunicator::tr("The command %1").arg(int(command));
}
} // namespace

void InterCommunicator::sendCommand(PlcCommand command, const QVariant &first, const QVariant &second)
{
    const bool tcp = m_interface == ComTcp;
    if (!tcp && m_interface != ComSerial)
        return;
    // What a link has no word for writes nothing there, so nothing there waits for it.
    const bool known = command == PlcCmdReset || command == PlcCmdSetBlockValue || command == PlcCmdBlockOnline
                       || command == PlcCmdOnline || command == PlcCmdLogin || command == PlcCmdLogout
                       || (command == PlcCmdPassword && !tcp) || (command == PlcCmdSignalQuality && tcp);
    if (!known || refuseWhileBusy(useOf(command, first), commandUse(command, first)))
        return;
    switch (command) {
    case PlcCmdReset:
        m_endAsked = true;
        if (tcp)
            m_tcp->resetDevice();
        else
            m_serial->sendCommand(SerialReset);
        emit linkLost(tr("The device was reset."));
        emit loginChanged(false);
        break;
    case PlcCmdSetBlockValue:
        writeBlockValue(static_cast<int>(first.toUInt()), second);
        break;
    case PlcCmdBlockOnline:
        if (tcp)
            m_tcp->set_fbdonline(first.toUInt(), static_cast<u8_t>(second.toUInt()));
        else
            m_serial->sendCommand(SerialFbdOnline, first.toUInt(), second.toBool() ? 1u : 0u);
        break;
    case PlcCmdOnline:
        // Over USB too the port follows the view it starts: the stream that comes is read
        // as the view's, not taken for the answers of what is asked next.
        if (first.toInt() != 0)
            tcp ? void(m_tcp->startOnline(first.toInt())) : void(m_serial->startOnline(first.toInt()));
        else
            tcp ? m_tcp->stopOnline() : m_serial->stopOnline();
        break;
    case PlcCmdLogin:
        if (tcp)
            m_tcp->send_login(first.toUInt());
        else
            m_serial->sendCommand(SerialLogin, first, QVariant(), this);
        break;
    case PlcCmdLogout:
        if (tcp)
            m_tcp->send_logout();
        else
            m_serial->sendCommand(SerialLogin, QStringLiteral("p"));
        break;
    case PlcCmdPassword:
        if (!tcp)
            m_serial->sendCommand(SerialPassword, first.toUInt(), second.toUInt(), this);
        break;
    case PlcCmdSignalQuality:
        if (tcp)
            m_tcp->requestCSQ();
        break;
    default:
        break;
    }
}

void InterCommunicator::setBlockValue(int blockNo, const QVariant &value)
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return;
    if (refuseWhileBusy(LinkUse::Plain, commandUse(PlcCmdSetBlockValue, blockNo)))
        return;
    writeBlockValue(blockNo, value);
}

void InterCommunicator::writeBlockValue(int blockNo, const QVariant &value)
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
        m_serial->sendString(QStringLiteral("AT+FBD=%1,%2").arg(blockNo).arg(text) + QStringLiteral("\r\n"));
    }
}

void InterCommunicator::enableOnlineForBlock(int blockNo, bool on)
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return;
    if (refuseWhileBusy(LinkUse::Plain, commandUse(PlcCmdBlockOnline, blockNo)))
        return;
    if (m_interface == ComTcp)
        m_tcp->set_fbdonline(static_cast<u32_t>(blockNo), on ? 1 : 0);
    else
        m_serial->sendString(QStringLiteral("AT+FBDONLINE=%1,%2").arg(blockNo).arg(on ? 1 : 0) + QStringLiteral("\r\n"));
}

bool InterCommunicator::startOnlineView(int periodMs)
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return false;
    if (refuseWhileBusy(LinkUse::OnlineView, commandUse(PlcCmdOnline, periodMs)))
        return false;
    return m_interface == ComTcp ? m_tcp->startOnline(periodMs) : m_serial->startOnline(periodMs);
}

void InterCommunicator::stopOnlineView()
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return;
    if (refuseWhileBusy(LinkUse::Plain, commandUse(PlcCmdOnline, 0)))
        return;
    if (m_interface == ComTcp)
        m_tcp->stopOnline();
    else
        m_serial->stopOnline();
}

void InterCommunicator::queryDeviceInfo()
{
    if (m_interface != ComSerial)
        return;
    if (refuseWhileBusy(LinkUse::Answered, tr("The device information request")))
        return;
    m_serial->sendCommand(SerialVersion, QVariant(), QVariant(), this);
}

void InterCommunicator::resetDevice()
{
    if (m_interface != ComTcp && m_interface != ComSerial)
        return;
    if (refuseWhileBusy(LinkUse::Reset, commandUse(PlcCmdReset, QVariant())))
        return;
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
    readDeviceAfterConnect();
}

void InterCommunicator::readDeviceAfterConnect()
{
    stopOnlineView();
    getFile(DeviceFile::Parameters);
}

void InterCommunicator::usbConnected(const QString &)
{
    if (!m_serial->isOpen())
        return; // closed again before this queued call ran
    // The port is the process's: the facade that opened it reads the device, once the
    // device is free to answer (it may still be dropping an upload cut short).
    m_readPending = m_connectAsked;
    m_connectAsked = false;
    onSerialHoldChanged();
    setLinkState(true, CommConnected);
    emit stateChanged(CommConnected);
    emit connected();
}

void InterCommunicator::onSerialHoldChanged()
{
    if (m_readPending && m_interface == ComSerial && m_serial->isOpen()
        && m_serial->hold().kind != LinkHold::CutUpload) {
        m_readPending = false;
        readDeviceAfterConnect();
    }
    noteTransfer();
}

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
    m_readPending = false;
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
    case QAbstractSocket::ConnectedState:
        break;
    }
}

void InterCommunicator::onSerialStateChanged(const QStringList &list)
{
    if (list.isEmpty() && m_connected && m_interface == ComSerial) {
        linkDown();
        emit stateChanged(CommDisconnected);
    }
}

void InterCommunicator::onComMessageReceived(PlcSerialCommand command, const QVariant &value)
{
    if (command == SerialLogin)
        emit cmdReplyReceived(PlcCmdLogin, value);
    else if (command == SerialPassword)
        emit cmdReplyReceived(PlcCmdPassword, value);
}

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
    if (transferRunning(&holding) && holding != file)
        return;
    emit receiveProgress(received, total);
}

void InterCommunicator::emitSendCompleted(u8_t file)
{
    emit sendCompleted(file);
}

SerialCommunicator *InterCommunicator::serialcomm() const
{
    return m_serial;
}
