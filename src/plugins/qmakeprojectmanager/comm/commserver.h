#pragma once

#include <QObject>

class AppProtocol;
class QTcpServer;
class mCommThread;
struct ConnectionSettings;

// Listening side of the application protocol on the modem-server port. Its
// protocol endpoint has no client, so nothing it would send goes out.
class CommServer : public QObject
{
    Q_OBJECT
public:
    explicit CommServer(ConnectionSettings *settings, QObject *parent = nullptr);
    ~CommServer() override;

    bool start_server_on_modem_port();
    void stopServer();
    quint16 serverPort() const;
    AppProtocol *protocol() const { return m_protocol; }
    mCommThread *currentConnection() const { return m_current; }
    void modem_send_buffer(const char *data, int length);

private slots:
    void new_aa_conneciton();
    void on_modem_connected(mCommThread *connection);
    void on_modem_disconnected(mCommThread *connection);
    void on_modem_recv_data(mCommThread *connection, const char *data, int length);

private:
    QTcpServer *m_server = nullptr;
    AppProtocol *m_protocol = nullptr;
    mCommThread *m_current = nullptr;
    ConnectionSettings *m_settings = nullptr;
};
