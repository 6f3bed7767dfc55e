#pragma once

#include "mmsclient/iedclienterror.h"
#include "mmsclient/isotransport.h"
#include "mmsclient/mmspdu.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;

// One MMS association over ISO-on-TCP, driven from the caller's thread. Each
// operation waits in a local event loop that takes no user input and ends with
// the reply, the loss of the connection or the operation's time-out. After a
// time-out, a lost connection or a malformed reply the connection is dropped and
// every later request fails at once.
class MmsConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int ProposedPduSize = 65000;

    explicit MmsConnection(QObject *parent = nullptr);
    ~MmsConnection() override;

    // Time-outs in milliseconds: connecting with the association, one request, closing.
    void setTimeouts(int connectMs, int requestMs, int closeMs);
    int requestTimeout() const { return m_requestMs; }

    IedClientError open(const QString &host, quint16 port);
    // Sends a confirmed service request and waits for its response; reply holds
    // the decoded response on success.
    IedClientError request(const QByteArray &service, MmsPdu::Message *reply);
    // Concludes and releases the association, then closes the socket; bounded by
    // the close time-out. Safe in any state.
    void close();
    bool isOpen() const { return m_state == State::Associated; }
    // Drops the connection at once (a reply that could not be understood).
    void abort() { dropConnection(); }
    // The largest MMS PDU both sides accept.
    int pduSize() const { return m_pduSize; }

signals:
    void progressed();

private:
    enum class State { Closed, Connecting, Associated, Closing, Broken };
    enum class EventKind { TransportConfirm, SessionAccept, SessionRefuse, Mms, Acse, Released, Lost };

    struct Event
    {
        EventKind kind;
        QByteArray payload;
    };

    void onReadyRead();
    void handleTsdu(const QByteArray &tsdu);
    void dropConnection();
    bool sendTsdu(const QByteArray &tsdu);
    // Runs the event loop until done() holds or the time is up.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs);
    // Takes the first queued event that the filter accepts (Lost is always taken).
    bool takeEvent(const std::function<bool(const Event &)> &accept, Event *event);
    IedClientError associate(int timeoutMs);

    QTcpSocket *m_socket = nullptr;
    IsoTransport m_transport;
    QList<Event> m_events;
    State m_state = State::Closed;
    bool m_malformed = false;
    quint8 m_tpduSizeCode = IsoTransport::DefaultSizeCode;
    int m_pduSize = ProposedPduSize;
    quint32 m_nextInvokeId = 1;
    int m_connectMs = 10000;
    int m_requestMs = 5000;
    int m_closeMs = 2000;
};
