/*
 * Runs the TCP link to one device and feeds an AppProtocol with what arrives on it. Outgoing bytes
 * enter through sendBufferData; incoming ones go from the socket through onNewData to the
 * protocol's recv. Socket state changes pass through onStateChanged, which first ends the
 * protocol's running work and then tells listeners. The flag m_closingHere, set by each call that
 * ends or restarts the link and cleared on connection, decides which reason the protocol is given.
 */
#include "comm/commclient.h"

#include "comm/appprotocol.h"
#include "comm/commlog.h"
#include "comm/connectionsettings.h"

#include <QHostAddress>
#include <QMetaEnum>
#include <QTcpSocket>

CommClient::CommClient(ConnectionSettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    m_socket = new QTcpSocket(this);
    m_protocol = new AppProtocol(nullptr, this);
    emit info(QStringLiteral("CommClient"));
    connect(m_socket, &QTcpSocket::connected, this, &CommClient::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &CommClient::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &CommClient::onClientConnectError);
    connect(m_socket, &QAbstractSocket::stateChanged, this, &CommClient::onStateChanged);
    connect(m_socket, &QIODevice::readyRead, this, &CommClient::onNewData);
}

CommClient::~CommClient()
{
    // The socket may still be inside one of its own signals.
    m_socket->disconnect(this);
    m_protocol->detachClient();
    m_protocol->deleteLater();
    // Taken out of the child list first, since the QObject base would otherwise delete the socket
    // at once, perhaps while it is still emitting the signal that led here.
    m_socket->setParent(nullptr);
    m_socket->deleteLater();
}

void CommClient::start_connection_to_server()
{
    // Set before abort(), whose state change runs onStateChanged directly, so the old link ends as
    // ConnectionClosed. The flag stays set until onConnected, so a failed attempt is reported the
    // same way.
    m_closingHere = true;
    m_socket->abort();
    emit info(QStringLiteral("Connecting server device"));
    m_socket->connectToHost(m_settings->host, static_cast<quint16>(m_settings->port),
                            QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void CommClient::disconnectServer()
{
    m_closingHere = true;
    m_socket->disconnectFromHost();
}

void CommClient::abortConnection()
{
    m_closingHere = true;
    m_socket->abort();
}

bool CommClient::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void CommClient::sendBufferData(const char *data, int length)
{
    // Bytes for a closed link would go nowhere.
    if (!m_socket || m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    qCDebug(lfComm) << "<< sendBufferData";
    m_socket->write(data, length);
}

void CommClient::onConnected()
{
    m_closingHere = false;
    // Each frame goes out as it is written: the device answers frame by frame, and
    // holding a small frame back for an acknowledgement the device delays stalls both.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    qCDebug(lfComm) << QStringLiteral("Connected to device , peer adress: %1 : %2")
                       .arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    emit connected();
}

void CommClient::onDisconnected()
{
    emit info(QStringLiteral("Disconnected from device"));
    emit disconnected();
}

void CommClient::onClientConnectError(QAbstractSocket::SocketError socketError)
{
    const QMetaEnum e = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    // The text is the enum key itself, for example ConnectionRefusedError.
    emit error(QString::fromLatin1(e.valueToKey(socketError)));
}

void CommClient::onStateChanged(QAbstractSocket::SocketState state)
{
    // What ran over the link ends with it, before anyone hears that the link went.
    if (state == QAbstractSocket::ClosingState || state == QAbstractSocket::UnconnectedState)
        m_protocol->linkClosed(m_closingHere ? TransferFailure::ConnectionClosed : TransferFailure::DeviceDisconnected);
    emit stateChanged(state);
    // Indexed by the number of the SocketState: 0 is unconnected, 3 connected, 6 closing.
    static const char *const names[] = {"Socket Unconnected", "Socket HostLookingup", "Socket Connecting",
                                        "Socket Connected", "Socket Bounding", "Socket Listening",
                                        "Socket Closing"};
    const int s = static_cast<int>(state);
    emit info(s >= 0 && s <= 6 ? QString::fromLatin1(names[s]) : QString());
}

void CommClient::onNewData()
{
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    // TCP keeps no message bounds, so one call may carry part of a frame or several.
    m_protocol->recv(reinterpret_cast<const u8_t *>(data.constData()), data.size());
    m_protocol->clearWaitTimer();
}
