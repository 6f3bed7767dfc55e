#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A SOCKS5 proxy on loopback that every socket of the program goes through once it is
// the application's proxy: it notes each address and port the program dials, as the
// network stack was asked for them, and carries the connection on to a server of the
// test's where one stands for that address, else refuses it at once.
class SocksStandIn : public QObject
{
    Q_OBJECT
public:
    explicit SocksStandIn(QObject *parent = nullptr);
    ~SocksStandIn() override;

    // Listens and becomes the application's proxy; the one before comes back when the
    // stand-in goes.
    bool start();

    // Connections dialled to `address` (its text as noted) and `port` reach the local
    // server on `localPort`.
    void carryOn(const QString &address, quint16 port, quint16 localPort);

    // Each dial, in order: "dial <address> port <port>", the address dotted for an IPv4
    // one, "name <text>" for a host name the stack was to look up.
    QStringList dials;

private:
    struct Client;
    void onNewConnection();
    void onReadyRead(Client *client);

    QTcpServer m_server;
    QHash<QString, quint16> m_carried;
    QList<Client *> m_clients;
};
