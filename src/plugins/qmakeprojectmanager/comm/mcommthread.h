/*
 * Declares the object that owns one accepted socket and reports its start, data and end through
 * signals naming the connection.
 */
#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;
class QTimer;

// One connection accepted by the modem-port server (a plain object, not a thread).
class mCommThread : public QObject
{
    Q_OBJECT
public:
    mCommThread(QTcpSocket *socket, const QByteArray &modemId, QObject *parent = nullptr);
    ~mCommThread() override;

    QTcpSocket *socket() const { return m_socket; }
    QByteArray modemId() const { return m_modemId; }
    void send(const char *data, int length);

signals:
    void modem_connected(mCommThread *connection);
    void modem_disconnected(mCommThread *connection);
    // data points into a buffer that lives only while the signal is emitted, so a receiver must
    // copy what it keeps.
    void modem_recv_data(mCommThread *connection, const char *data, int length);

private:
    QTcpSocket *m_socket = nullptr;
    QByteArray m_modemId;
    int m_value = 0;
    QTimer *m_timer = nullptr;
};
