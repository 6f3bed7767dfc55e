/*
 * Accepts loopback TCP connections and answers their MMS requests out of a TestIedModel. Received
 * bytes pass from onReadyRead through the connection's IsoTransport to handleTsdu, which unwraps
 * session, presentation and ACSE or MMS in turn. Normal answers come from serve; sendTsdu and
 * write wrap them again and put them on the socket. The public hook fields are read while a
 * message is handled, so a test can change them between requests, and they apply to every
 * connection alike. Only the transport's receive state is kept per connection.
 */
#include "testmmsserver.h"

#include "mmsclient/acseassociation.h"
#include "mmsclient/isopresentation.h"
#include "mmsclient/isosession.h"
#include "mmsclient/mmspdu.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

TestMmsServer::TestMmsServer(const TestIedModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestMmsServer::onNewConnection);
}

TestMmsServer::~TestMmsServer()
{
    // Clients stay in the list after their socket has gone, so all of them are freed here. The
    // QTcpServer is a child of this object and is deleted by Qt.
    qDeleteAll(m_clients);
}

bool TestMmsServer::listen()
{
    // Port 0 lets the system pick a free port, so port() has a useful value only after this
    // succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestMmsServer::port() const
{
    return m_server->serverPort();
}

void TestMmsServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so take them until none
    // is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *client = new Client;
        client->socket = socket;
        m_clients.append(client);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Deleting the socket clears the QPointer in its Client, which is how later code sees that
        // the connection is gone.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestMmsServer::onReadyRead(QTcpSocket *socket)
{
    Client *client = nullptr;
    // A deleted socket leaves a null QPointer, so an old Client cannot match a new socket that got
    // the same address.
    for (Client *c : qAsConst(m_clients))
        if (c->socket == socket)
            client = c;
    if (!client)
        return;
    // TCP keeps no message borders: one read may complete no TPDU or several, hence the loop.
    client->transport.append(socket->readAll());
    IsoTransport::Tpdu tpdu;
    while (client->socket && client->transport.next(&tpdu)) {
        // The confirm takes up the client's size code, or DefaultSizeCode when that is 0.
        if (tpdu.kind == IsoTransport::Kind::ConnectRequest)
            socket->write(IsoTransport::connectConfirm(tpdu.sourceRef, 2, tpdu.tpduSizeCode ? tpdu.tpduSizeCode
                                                                                            : IsoTransport::DefaultSizeCode));
        else if (tpdu.kind == IsoTransport::Kind::Data)
            handleTsdu(socket, tpdu.tsdu);
        else
            socket->disconnectFromHost();
    }
    if (client->transport.hasError() && client->socket)
        socket->abort();
}

void TestMmsServer::handleTsdu(QTcpSocket *socket, const QByteArray &tsdu)
{
    IsoSession::Spdu spdu;
    if (!IsoSession::decode(tsdu, &spdu)) {
        socket->abort();
        return;
    }
    IsoPresentation::Ppdu ppdu;
    if (spdu.kind == IsoSession::Kind::Connect) {
        AcseAssociation::Apdu aarq;
        MmsPdu::Message initiate;
        // The order matters: each decoder fills the input of the next, from ppdu.pdu to
        // aarq.userInformation.
        if (!IsoPresentation::decodeConnect(spdu.userData, &ppdu) || !AcseAssociation::decode(ppdu.pdu, &aarq)
            || !MmsPdu::decode(aarq.userInformation, &initiate) || initiate.kind != MmsPdu::Kind::InitiateRequest) {
            socket->abort();
            return;
        }
        ++requestCount;
        // A refusal still travels inside a session and presentation accept, so the client finds it
        // only in the ACSE response. When accepted, the smaller PDU size wins: 65000 here and
        // 32000 asked gives 32000.
        const QByteArray aare =
            refuseAssociation
                ? AcseAssociation::response(AcseAssociation::RejectedPermanent, QByteArray())
                : AcseAssociation::response(AcseAssociation::Accepted,
                                            MmsPdu::initiateResponse(qMin(pduSize, initiate.pduSize)));
        sendTsdu(socket, IsoSession::accept(IsoPresentation::connectAccept(aare)));
        return;
    }
    if (spdu.kind == IsoSession::Kind::Finish) {
        sendTsdu(socket, IsoSession::disconnect(IsoPresentation::userData(IsoPresentation::AcseContext,
                                                                           AcseAssociation::releaseResponse())));
        // Unlike abort(), this lets bytes already written go out before the connection closes.
        socket->disconnectFromHost();
        return;
    }
    if (spdu.kind != IsoSession::Kind::Data || !IsoPresentation::decodeUserData(spdu.userData, &ppdu)
        || ppdu.contextId != IsoPresentation::MmsContext) {
        socket->abort();
        return;
    }
    MmsPdu::Message request;
    if (!MmsPdu::decode(ppdu.pdu, &request)) {
        socket->abort();
        return;
    }
    ++requestCount;
    QByteArray answer;
    if (request.kind == MmsPdu::Kind::ConcludeRequest) {
        answer = MmsPdu::concludeResponse();
    } else if (request.kind == MmsPdu::Kind::ConfirmedRequest) {
        // Recorded before any hook acts, so dropped and unanswered requests are listed too.
        services.append(request.service);
        // Runs before the hooks below are read, so the callback can still change how this very
        // request is answered.
        if (onRequest)
            onRequest();
        if (dropOnRequest) {
            socket->abort();
            return;
        }
        if (silent)
            return;
        // A negative failService targets every service; otherwise the others are served normally.
        const bool targeted = failService < 0 || failService == request.service;
        const quint32 id = wrongInvokeId ? request.invokeId + 1000 : request.invokeId;
        // The first match wins: raw bytes, reject, error, then the real answer. Raw bytes go out
        // without the id chosen above.
        if (!rawAnswer.isEmpty())
            answer = rawAnswer;
        else if (rejectRequests && targeted)
            answer = MmsPdu::reject(id, 1);
        else if (errorClass >= 0 && targeted)
            answer = MmsPdu::confirmedError(id, errorClass, 0);
        else
            answer = serve(request.service, ppdu.pdu, id);
        // This holds for raw answers too; exactly pduSize bytes still pass.
        if (answer.size() > pduSize)
            answer = MmsPdu::confirmedError(id, MmsPdu::ErrorResource, 0);
    } else {
        return;
    }
    sendTsdu(socket, IsoSession::data(IsoPresentation::userData(IsoPresentation::MmsContext, answer)));
}

QByteArray TestMmsServer::serve(int service, const QByteArray &pdu, quint32 invokeId)
{
    MmsPdu::Message m;
    // The caller has already decoded these same bytes with success, so the result is not checked
    // again.
    MmsPdu::decode(pdu, &m);
    const QByteArray undefined = MmsPdu::confirmedError(invokeId, MmsPdu::ErrorDefinition, 1);
    if (service == MmsPdu::GetNameList) {
        int objectClass = -1;
        QString domainName;
        QString continueAfter;
        if (!MmsPdu::decodeGetNameListRequest(m, &objectClass, &domainName, &continueAfter))
            return MmsPdu::reject(invokeId, 1);
        QStringList names;
        if (objectClass == MmsPdu::Domain) {
            names = m_model->domainNames();
        } else {
            const TestIedModel::Domain *d = m_model->domain(domainName);
            if (!d)
                return undefined;
            names = objectClass == MmsPdu::NamedVariable ? d->variableNames : QStringList(d->dataSets.keys());
        }
        // The binary search below needs sorted names, and pages fit together only if the order is
        // the same for each request.
        std::sort(names.begin(), names.end());
        int start = 0;
        if (!continueAfter.isEmpty())
            start = int(std::upper_bound(names.cbegin(), names.cend(), continueAfter) - names.cbegin());
        int count = pageSize > 0 ? qMin(pageSize, names.size() - start) : names.size() - start;
        // As a real server does, a page holds no more names than fit one PDU.
        for (;;) {
            const bool more = start + count < names.size();
            const QByteArray answer =
                MmsPdu::confirmedResponse(invokeId, MmsPdu::getNameListResponse(names.mid(start, count), more));
            if (answer.size() <= pduSize || count <= 1)
                return answer;
            // Shrinks 100 to 75 to 56 and so on, and 2 to 1, so the loop ends. A single name that
            // is still too large is returned, and handleTsdu turns it into a resource error.
            count = count * 3 / 4;
        }
    }
    MmsObjectName name;
    if (!MmsPdu::decodeObjectNameRequest(m, &name))
        return MmsPdu::reject(invokeId, 1);
    if (service == MmsPdu::Read) {
        // A missing object is a successful response holding an access error, not a confirmed error
        // as in the services below.
        const MmsValue *value = m_model->value(name.domain, name.item, name.alternateAccess);
        return MmsPdu::confirmedResponse(invokeId,
                                         MmsPdu::readResponse({value ? *value : MmsValue::accessError(10)}));
    }
    if (service == MmsPdu::GetVariableAccessAttributes) {
        const MmsVariableSpecification *type = m_model->type(name.domain, name.item);
        return type ? MmsPdu::confirmedResponse(invokeId, MmsPdu::getVariableAccessAttributesResponse(*type))
                    : undefined;
    }
    if (service == MmsPdu::GetNamedVariableListAttributes) {
        const TestIedModel::Domain *d = m_model->domain(name.domain);
        // The contains() test is needed because value() would give an empty list for an unknown
        // dataset.
        if (!d || !d->dataSets.contains(name.item))
            return undefined;
        return MmsPdu::confirmedResponse(invokeId,
                                         MmsPdu::getNamedVariableListAttributesResponse(false, d->dataSets.value(name.item)));
    }
    return MmsPdu::reject(invokeId, 1);
}

void TestMmsServer::sendTsdu(QTcpSocket *socket, const QByteArray &tsdu)
{
    QByteArray bytes = IsoTransport::dataFrames(tsdu);
    if (mergeFrames) {
        // An unconfirmed PDU (an empty information report) ahead of the answer.
        const QByteArray report = QByteArray::fromHex("A302A000");
        bytes.prepend(IsoTransport::dataFrames(
            IsoSession::data(IsoPresentation::userData(IsoPresentation::MmsContext, report))));
    }
    // The socket may be deleted before the timer fires; the guard is then null and the answer is
    // dropped.
    QPointer<QTcpSocket> guard = socket;
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, [this, guard, bytes] {
            if (guard)
                write(guard, bytes);
        });
    else
        write(socket, bytes);
}

void TestMmsServer::write(QTcpSocket *socket, const QByteArray &bytes)
{
    // Splits only strictly inside the data, counted from the first byte, including a report put in
    // front.
    if (splitAt <= 0 || splitAt >= bytes.size()) {
        socket->write(bytes);
        return;
    }
    socket->write(bytes.left(splitAt));
    // Pushes the first piece out now; otherwise both could leave together.
    socket->flush();
    QPointer<QTcpSocket> guard = socket;
    const QByteArray rest = bytes.mid(splitAt);
    QTimer::singleShot(20, this, [guard, rest] {
        if (guard)
            guard->write(rest);
    });
}
