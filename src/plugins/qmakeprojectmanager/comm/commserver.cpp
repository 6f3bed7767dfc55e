/*
 * Accepts modem connections on the configured port and feeds the bytes of each one into a single
 * shared AppProtocol. Every accepted socket is wrapped in an mCommThread, whose signals drive the
 * slots here. The connection that last reported itself connected becomes m_current, the one target
 * of modem_send_buffer.
 */
#include "comm/commserver.h"

#include "comm/appprotocol.h"
#include "comm/connectionsettings.h"
#include "comm/mcommthread.h"

#include <QTcpServer>
#include <QTcpSocket>

CommServer::CommServer(ConnectionSettings *settings, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_protocol(new AppProtocol(this, nullptr, this))
    , m_settings(settings)
{
    connect(m_server, &QTcpServer::newConnection, this, &CommServer::new_aa_conneciton);
}

CommServer::~CommServer() = default;

bool CommServer::start_server_on_modem_port()
{
    return m_server->listen(QHostAddress::Any, static_cast<quint16>(m_settings->modemServerPort));
}

void CommServer::stopServer()
{
    m_server->close();
}

quint16 CommServer::serverPort() const
{
    return m_server->serverPort();
}

void CommServer::new_aa_conneciton()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new mCommThread(socket, m_settings->modemId, this);
        connect(connection, &mCommThread::modem_connected, this, &CommServer::on_modem_connected);
        connect(connection, &mCommThread::modem_disconnected, this, &CommServer::on_modem_disconnected);
        connect(connection, &mCommThread::modem_recv_data, this, &CommServer::on_modem_recv_data);
    }
}

void CommServer::on_modem_connected(mCommThread *connection)
{
    m_current = connection;
}

void CommServer::on_modem_disconnected(mCommThread *connection)
{
    // An older connection may end after a newer one took over; the newer one must then stay
    // current.
    if (connection == m_current)
        m_current = nullptr;
    connection->deleteLater();
}

void CommServer::on_modem_recv_data(mCommThread *, const char *data, int length)
{
    m_protocol->recv(reinterpret_cast<const u8_t *>(data), length);
}

void CommServer::modem_send_buffer(const char *data, int length)
{
    // Without a current connection the bytes are dropped.
    if (m_current)
        m_current->send(data, length);
}
