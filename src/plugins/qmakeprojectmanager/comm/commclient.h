/*
 * Declares the TCP client: callers start, close or abort the link, and the private slots turn the
 * socket's signals into the ones declared here. The objects handed out by protocol() and socket()
 * are released by the destructor, so callers must neither delete them nor keep them longer.
 */
#pragma once

#include <QAbstractSocket>
#include <QObject>

class AppProtocol;
class QTcpSocket;
struct ConnectionSettings;

// The TCP connection to one device and the protocol endpoint that speaks over it.
class CommClient : public QObject
{
    Q_OBJECT
public:
    explicit CommClient(ConnectionSettings *settings, QObject *parent = nullptr);
    ~CommClient() override;

    void start_connection_to_server();
    void disconnectServer();
    void abortConnection();
    bool isConnected() const;
    void sendBufferData(const char *data, int length);

    AppProtocol *protocol() const { return m_protocol; }
    QTcpSocket *socket() const { return m_socket; }

signals:
    void info(const QString &text);
    void error(const QString &text);
    void connected();
    void disconnected();
    void stateChanged(QAbstractSocket::SocketState state);

private slots:
    void onConnected();
    void onDisconnected();
    void onClientConnectError(QAbstractSocket::SocketError socketError);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onNewData();

private:
    AppProtocol *m_protocol = nullptr;
    QTcpSocket *m_socket = nullptr;
    // Borrowed, and read anew at each connection start, so it must outlive this object and changes
    // apply from the next start.
    ConnectionSettings *m_settings = nullptr;
    bool m_closingHere = false; // this side asked for the link to end
};
