#pragma once

#include "mmsclient/isotransport.h"
#include "testiedmodel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

class QTcpServer;
class QTcpSocket;

// An MMS server on 127.0.0.1 for the client tests: it speaks the whole stack
// with the library's own encoders and serves a TestIedModel. Its hooks make it
// misbehave the ways a real server or network may.
class TestMmsServer : public QObject
{
    Q_OBJECT
public:
    explicit TestMmsServer(const TestIedModel *model, QObject *parent = nullptr);
    ~TestMmsServer() override;

    bool listen();
    quint16 port() const;

    // Hooks.
    int delayMs = 0;               // answer requests this much later
    bool silent = false;           // never answer confirmed requests
    bool dropOnRequest = false;    // close the connection when a request arrives
    int splitAt = 0;               // write answers in two pieces, split after this many bytes
    bool mergeFrames = false;      // put an extra TPKT (an unconfirmed PDU) before each answer, in one write
    bool wrongInvokeId = false;    // answer with another invoke id
    int errorClass = -1;           // answer with this service error class instead
    bool rejectRequests = false;   // answer with a reject PDU
    bool refuseAssociation = false;
    int pageSize = 0;              // names per GetNameList page; 0 for all
    int pduSize = 65000;           // the server's largest PDU; larger answers become errors
    int failService = -1;          // when set, errorClass and rejectRequests touch this service only
    QByteArray rawAnswer;          // when set, sent as the MMS PDU of every answer
    std::function<void()> onRequest; // called as each confirmed request arrives

    int requestCount = 0;          // MMS requests seen: initiate, confirmed, conclude
    QList<int> services;           // the service of every confirmed request

private:
    struct Client
    {
        QPointer<QTcpSocket> socket;
        IsoTransport transport;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleTsdu(QTcpSocket *socket, const QByteArray &tsdu);
    QByteArray serve(int service, const QByteArray &pdu, quint32 invokeId);
    void sendTsdu(QTcpSocket *socket, const QByteArray &tsdu);
    void write(QTcpSocket *socket, const QByteArray &bytes);

    const TestIedModel *m_model;
    QTcpServer *m_server;
    QList<Client *> m_clients;
};
