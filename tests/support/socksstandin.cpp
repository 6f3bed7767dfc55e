/*
 * Answers SOCKS5 clients on a loopback port, notes where they want to go and either joins them to
 * a local server or refuses. Each accepted socket gets a Client record whose stage moves from
 * greeting to request, then to carrying or done, as bytes collect in its buffer. Once the local
 * connection stands, bytes are passed both ways, and the end of one side closes the other.
 * carryOn() must name a target before it is dialled, because the lookup happens when the request
 * arrives.
 */
#include "socksstandin.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

struct SocksStandIn::Client
{
    // Guarded pointers, because the signal handlers hold the record and may run after one of the
    // two sockets is deleted.
    QPointer<QTcpSocket> socket;
    QPointer<QTcpSocket> peer;
    QByteArray buffer;
    enum { Greeting, Request, Carrying, Done } stage = Greeting;
};

SocksStandIn::SocksStandIn(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SocksStandIn::onNewConnection);
}

SocksStandIn::~SocksStandIn()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // The record goes last: deleting a connected socket can still run its disconnected handler,
    // which reads the record.
    for (Client *client : qAsConst(m_clients)) {
        delete client->peer;
        delete client->socket;
        delete client;
    }
}

bool SocksStandIn::start()
{
    // Port 0 lets the system choose a free one, so serverPort() is known only after listen()
    // succeeds.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
    return true;
}

void SocksStandIn::carryOn(const QString &address, quint16 port, quint16 localPort)
{
    m_carried.insert(QStringLiteral("%1 port %2").arg(address).arg(port), localPort);
}

void SocksStandIn::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The stand-in's own sockets dial the local servers directly.
        socket->setProxy(QNetworkProxy::NoProxy);
        auto *client = new Client;
        client->socket = socket;
        m_clients.append(client);
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { onReadyRead(client); });
        connect(socket, &QTcpSocket::disconnected, this, [client] {
            if (client->peer)
                client->peer->disconnectFromHost();
        });
    }
}

void SocksStandIn::onReadyRead(Client *client)
{
    QTcpSocket *socket = client->socket;
    if (!socket)
        return;
    client->buffer += socket->readAll();
    if (client->stage == Client::Greeting) {
        // The second byte counts the methods offered, one byte each: 05 01 00 is complete at 2 + 1
        // = 3 bytes. Until then the bytes stay buffered for the next readyRead.
        if (client->buffer.size() < 2 || client->buffer.size() < 2 + quint8(client->buffer.at(1)))
            return;
        client->buffer.remove(0, 2 + quint8(client->buffer.at(1)));
        socket->write(QByteArray("\x05\x00", 2)); // no authentication
        client->stage = Client::Request;
    }
    // Tested afresh rather than as an else, since the request may already sit in the buffer behind
    // the greeting.
    if (client->stage == Client::Request) {
        const QByteArray &b = client->buffer;
        if (b.size() < 5)
            return;
        const quint8 type = quint8(b.at(3));
        // Type 1 is IPv4 and 4 is IPv6; otherwise a length byte precedes the name. "abc" takes 1 +
        // 3 = 4 bytes, so the whole request is 4 + 4 + 2 = 10.
        const int addressSize = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(b.at(4));
        if (b.size() < 4 + addressSize + 2)
            return;
        QString address;
        if (type == 1)
            address = QHostAddress(qFromBigEndian<quint32>(b.constData() + 4)).toString();
        else if (type == 4)
            address = QHostAddress(reinterpret_cast<const quint8 *>(b.constData() + 4)).toString();
        else
            address = QStringLiteral("name ") + QString::fromLatin1(b.mid(5, addressSize - 1));
        // Read before the remove() below, because b refers to the same buffer.
        const quint16 port = qFromBigEndian<quint16>(b.constData() + 4 + addressSize);
        client->buffer.remove(0, 4 + addressSize + 2);
        const QString dial = QStringLiteral("%1 port %2").arg(address).arg(port);
        // Noted before the lookup, so refused dials are listed too.
        dials << QStringLiteral("dial ") + dial;
        // The explicit length keeps the zero bytes, at which a plain C string would end. The
        // second byte is the reply code: 5 refuses, 0 grants.
        static const QByteArray refused("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10);
        static const QByteArray granted("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
        if (!m_carried.contains(dial)) {
            socket->write(refused);
            socket->disconnectFromHost();
            client->stage = Client::Done;
            return;
        }
        auto *peer = new QTcpSocket(this);
        peer->setProxy(QNetworkProxy::NoProxy);
        client->peer = peer;
        client->stage = Client::Carrying;
        // The grant has to precede any carried data. Bytes the client sent early waited in the
        // buffer and go out now.
        connect(peer, &QTcpSocket::connected, this, [client] {
            if (client->socket)
                client->socket->write(granted);
            if (!client->buffer.isEmpty() && client->peer)
                client->peer->write(client->buffer);
            client->buffer.clear();
        });
        connect(peer, &QTcpSocket::readyRead, this, [client] {
            if (client->socket && client->peer)
                client->socket->write(client->peer->readAll());
        });
        connect(peer, &QTcpSocket::disconnected, this, [client] {
            if (client->socket)
                client->socket->disconnectFromHost();
        });
        connect(peer, &QAbstractSocket::errorOccurred, this, [client](QAbstractSocket::SocketError) {
            // Only an unconnected peer leads to a refusal, so the reply is not mixed into a stream
            // being carried.
            if (client->socket && client->peer && client->peer->state() != QAbstractSocket::ConnectedState) {
                client->socket->write(refused);
                client->socket->disconnectFromHost();
            }
        });
        peer->connectToHost(QHostAddress::LocalHost, m_carried.value(dial));
        return;
    }
    // While the peer is still connecting, the data stays buffered for the connected handler above.
    if (client->stage == Client::Carrying && client->peer
        && client->peer->state() == QAbstractSocket::ConnectedState) {
        client->peer->write(client->buffer);
        client->buffer.clear();
    }
}
