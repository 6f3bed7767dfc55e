/*
 * Wraps one accepted socket and re-emits its data and its disconnect as signals that carry the
 * wrapper itself, so one receiver can tell several connections apart.
 */
#include "comm/mcommthread.h"

#include <QTcpSocket>
#include <QTimer>

mCommThread::mCommThread(QTcpSocket *socket, const QByteArray &modemId, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_modemId(modemId)
    , m_timer(new QTimer(this))
{
    m_socket->setParent(this);
    m_timer->setSingleShot(true);
    // Announce the connection once the server has connected to our signals.
    connect(m_timer, &QTimer::timeout, this, [this] { emit modem_connected(this); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray data = m_socket->readAll();
        if (!data.isEmpty())
            emit modem_recv_data(this, data.constData(), data.size());
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit modem_disconnected(this); });
    // Even a zero delay fires only from the event loop, so the creator can finish connecting after
    // the constructor returns.
    m_timer->start(0);
}

mCommThread::~mCommThread() = default;

void mCommThread::send(const char *data, int length)
{
    m_socket->write(data, length);
}
