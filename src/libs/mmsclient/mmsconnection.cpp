/*
 * Runs an MMS association over a TCP socket and lets callers wait for each step as if it blocked.
 * Socket signals lead to onReadyRead(), which takes TPDUs from m_transport; handleTsdu() strips
 * session and presentation and queues the result in m_events, and progressed() wakes whoever
 * waits. open(), request() and close() send something, then pick the matching event with
 * takeEvent() inside waitUntil(). A Lost event ends any of the takeEvent() waits. After a failure
 * dropConnection() leaves the state Broken, and request() refuses until open() has succeeded
 * again.
 */
#include "mmsclient/mmsconnection.h"

#include "mmsclient/acseassociation.h"
#include "mmsclient/isopresentation.h"
#include "mmsclient/isosession.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
// Room for the session and presentation envelope around an MMS PDU.
constexpr int kEnvelope = 1024;
}

MmsConnection::MmsConnection(QObject *parent)
    : QObject(parent)
{
}

MmsConnection::~MmsConnection()
{
    if (m_socket) {
        // Disconnected first, because abort() can emit signals whose handlers would use members of
        // an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void MmsConnection::setTimeouts(int connectMs, int requestMs, int closeMs)
{
    m_connectMs = connectMs;
    m_requestMs = requestMs;
    m_closeMs = closeMs;
}

void MmsConnection::dropConnection()
{
    // The handlers are detached before abort(), so dropping does not queue a further Lost.
    // deleteLater() is needed because onReadyRead() can get here from the socket's own signal.
    // Events already queued stay, so a waiter still finds its Lost.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_transport.reset();
    // Closed is kept. Callers that want Closed after a drop have to set it afterwards, as open()
    // and close() do.
    if (m_state != State::Closed)
        m_state = State::Broken;
}

bool MmsConnection::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // done() may take what it waits for from the queue: its first true is kept.
    bool satisfied = false;
    // Asking done() again after it has taken its event would find nothing and report a failure, so
    // once true it is not called again.
    auto check = [&satisfied, &done] {
        if (!satisfied)
            satisfied = done();
        return satisfied;
    };
    // With no time left the condition is still tested once, so an event already in the queue
    // counts.
    if (check() || timeoutMs <= 0)
        return satisfied;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so the connection ends with it; the lambda refers to locals
    // of this call.
    connect(this, &MmsConnection::progressed, &loop, [&loop, &check] {
        if (check())
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Catches an event that was queued while the timer was ending the loop.
    return check();
}

bool MmsConnection::takeEvent(const std::function<bool(const Event &)> &accept, Event *event)
{
    // The oldest match is removed and the others stay queued for later waits. Lost matches
    // whatever accept says, so true alone does not mean success: callers have to look at
    // event->kind.
    for (int i = 0; i < m_events.size(); ++i) {
        if (m_events.at(i).kind == EventKind::Lost || accept(m_events.at(i))) {
            *event = m_events.takeAt(i);
            return true;
        }
    }
    return false;
}

void MmsConnection::onReadyRead()
{
    if (!m_socket)
        return;
    m_transport.append(m_socket->readAll());
    IsoTransport::Tpdu tpdu;
    // One signal can bring several TPDUs or only part of one, so the transport is emptied each
    // time.
    while (m_transport.next(&tpdu)) {
        switch (tpdu.kind) {
        case IsoTransport::Kind::ConnectConfirm:
            // The peer can only lower the size: from the default 10, code 9 brings later frames
            // down to 512 octets, while 11 or an absent size (0) changes nothing.
            if (tpdu.tpduSizeCode >= 7 && tpdu.tpduSizeCode < m_tpduSizeCode)
                m_tpduSizeCode = tpdu.tpduSizeCode;
            m_events.append({EventKind::TransportConfirm, QByteArray()});
            break;
        case IsoTransport::Kind::Data:
            handleTsdu(tpdu.tsdu);
            break;
        case IsoTransport::Kind::DisconnectRequest:
        case IsoTransport::Kind::Error:
            m_events.append({EventKind::Lost, QByteArray()});
            break;
        default:
            m_malformed = true;
            break;
        }
        if (m_malformed)
            break;
    }
    if (m_transport.hasError())
        m_malformed = true;
    if (m_malformed) {
        // Queued by hand, because dropConnection() detaches the handlers that would otherwise
        // report the loss.
        m_events.append({EventKind::Lost, QByteArray()});
        dropConnection();
    }
    // Emitted after all frames are handled and any drop is done, so a waiter sees the final state.
    emit progressed();
}

void MmsConnection::handleTsdu(const QByteArray &tsdu)
{
    IsoSession::Spdu spdu;
    if (!IsoSession::decode(tsdu, &spdu)) {
        m_malformed = true;
        return;
    }
    IsoPresentation::Ppdu ppdu;
    switch (spdu.kind) {
    case IsoSession::Kind::Accept:
        // An accept whose presentation part is refused or unreadable counts as a refusal, not as a
        // malformed stream.
        if (!IsoPresentation::decodeConnect(spdu.userData, &ppdu) || ppdu.contextId != IsoPresentation::AcseContext)
            m_events.append({EventKind::SessionRefuse, QByteArray()});
        else
            m_events.append({EventKind::SessionAccept, ppdu.pdu});
        break;
    case IsoSession::Kind::Refuse:
        m_events.append({EventKind::SessionRefuse, QByteArray()});
        break;
    case IsoSession::Kind::Data:
        if (!IsoPresentation::decodeUserData(spdu.userData, &ppdu)) {
            m_malformed = true;
        } else if (ppdu.contextId == IsoPresentation::MmsContext) {
            // The limit is the proposed size until associate() lowers it to the negotiated one.
            if (ppdu.pdu.size() > m_pduSize)
                m_malformed = true;
            else
                m_events.append({EventKind::Mms, ppdu.pdu});
        } else {
            m_events.append({EventKind::Acse, ppdu.pdu});
        }
        break;
    case IsoSession::Kind::Disconnect:
        m_events.append({EventKind::Released, QByteArray()});
        break;
    case IsoSession::Kind::Abort:
    // A finish from the peer is not answered; it ends the association just like an abort.
    case IsoSession::Kind::Finish:
        m_events.append({EventKind::Lost, QByteArray()});
        break;
    default:
        m_malformed = true;
        break;
    }
}

bool MmsConnection::sendTsdu(const QByteArray &tsdu)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const QByteArray frames = IsoTransport::dataFrames(tsdu, m_tpduSizeCode);
    // True means the socket took all the bytes into its buffer, not that the peer has received
    // them.
    return m_socket->write(frames) == frames.size();
}

IedClientError MmsConnection::open(const QString &host, quint16 port)
{
    if (m_state != State::Closed)
        close();
    // Everything the previous association left behind is reset, including the sizes it may have
    // lowered and the malformed mark, which would otherwise colour the errors of this one.
    m_events.clear();
    m_transport.reset();
    m_transport.setMaxTsduSize(ProposedPduSize + kEnvelope);
    m_malformed = false;
    m_tpduSizeCode = IsoTransport::DefaultSizeCode;
    m_pduSize = ProposedPduSize;
    m_state = State::Connecting;

    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &MmsConnection::onReadyRead);
    // Waits look only at the queue and the socket state, so a loss has to be queued as an event
    // before they are woken.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_events.append({EventKind::Lost, QByteArray()});
        emit progressed();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        m_events.append({EventKind::Lost, QByteArray()});
        emit progressed();
    });
    connect(m_socket, &QTcpSocket::connected, this, &MmsConnection::progressed);

    // One time budget covers TCP and association: with 10000 ms, a TCP connect that takes 300 ms
    // leaves 9700 ms for associate().
    QElapsedTimer clock;
    clock.start();
    m_socket->connectToHost(host, port);
    // Becomes null if the socket is deleted while the nested event loop runs.
    QPointer<QTcpSocket> socket = m_socket;
    auto connectedOrLost = [this, socket] {
        return !socket || socket->state() == QAbstractSocket::ConnectedState
               || std::any_of(m_events.cbegin(), m_events.cend(),
                              [](const Event &e) { return e.kind == EventKind::Lost; });
    };
    if (!waitUntil(connectedOrLost, m_connectMs) || !m_socket
        || m_socket->state() != QAbstractSocket::ConnectedState) {
        // A socket still trying at the deadline means a timeout; one that has already given up
        // means a refusal.
        const bool timedOut = m_socket && m_socket->state() != QAbstractSocket::UnconnectedState
                              && clock.elapsed() >= m_connectMs;
        dropConnection();
        m_state = State::Closed;
        return timedOut ? IED_ERROR_TIMEOUT : IED_ERROR_REFUSED;
    }
    const IedClientError result = associate(int(m_connectMs - clock.elapsed()));
    if (result != IED_ERROR_OK) {
        dropConnection();
        m_state = State::Closed;
        return result;
    }
    m_state = State::Associated;
    // From here on the reassembly limit follows the negotiated PDU size instead of the proposed
    // one.
    m_transport.setMaxTsduSize(m_pduSize + kEnvelope);
    return IED_ERROR_OK;
}

IedClientError MmsConnection::associate(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The two waits share the time: what the transport step uses is missing from the session step.
    auto remaining = [&] { return int(timeoutMs - clock.elapsed()); };
    Event event;
    auto wait = [&](EventKind kind) {
        const bool got = waitUntil([&] { return takeEvent([kind](const Event &e) { return e.kind == kind; }, &event); },
                                   remaining());
        return got;
    };

    // The transport connection has to be confirmed first, since the session connect already
    // travels in data TPDUs of the size settled there.
    m_socket->write(IsoTransport::connectRequest(1));
    if (!wait(EventKind::TransportConfirm))
        return m_malformed ? IED_ERROR_MALFORMED : (remaining() <= 0 ? IED_ERROR_TIMEOUT : IED_ERROR_REFUSED);
    if (event.kind == EventKind::Lost)
        return m_malformed ? IED_ERROR_MALFORMED : IED_ERROR_REFUSED;

    // The initiate request sits inside the AARQ, which goes into the presentation connect and that
    // into the session connect, so one exchange opens all the upper layers.
    const QByteArray aarq = AcseAssociation::request(MmsPdu::initiateRequest(ProposedPduSize));
    if (!sendTsdu(IsoSession::connect(IsoPresentation::connectRequest(aarq))))
        return IED_ERROR_REFUSED;
    const bool got = waitUntil(
        [&] {
            return takeEvent(
                [](const Event &e) { return e.kind == EventKind::SessionAccept || e.kind == EventKind::SessionRefuse; },
                &event);
        },
        remaining());
    if (!got)
        return m_malformed ? IED_ERROR_MALFORMED : IED_ERROR_TIMEOUT;
    // takeEvent() also returns true for Lost, so it has to be ruled out before the payload is
    // read.
    if (event.kind == EventKind::Lost)
        return m_malformed ? IED_ERROR_MALFORMED : IED_ERROR_REFUSED;
    if (event.kind == EventKind::SessionRefuse)
        return IED_ERROR_REFUSED;

    AcseAssociation::Apdu aare;
    if (!AcseAssociation::decode(event.payload, &aare) || aare.kind != AcseAssociation::Kind::Response)
        return IED_ERROR_MALFORMED;
    if (aare.result != AcseAssociation::Accepted)
        return IED_ERROR_REFUSED;
    MmsPdu::Message initiate;
    if (!MmsPdu::decode(aare.userInformation, &initiate))
        return IED_ERROR_MALFORMED;
    if (initiate.kind != MmsPdu::Kind::InitiateResponse)
        return IED_ERROR_REFUSED;
    // The peer may reduce the PDU size but not raise it; without a positive value the proposal
    // stands.
    if (initiate.pduSize > 0)
        m_pduSize = qMin(ProposedPduSize, initiate.pduSize);
    return IED_ERROR_OK;
}

IedClientError MmsConnection::request(const QByteArray &service, MmsPdu::Message *reply)
{
    if (m_state != State::Associated || !m_socket)
        return IED_ERROR_REFUSED;
    const quint32 invokeId = m_nextInvokeId++;
    const QByteArray pdu = MmsPdu::confirmedRequest(invokeId, service);
    // Checked before sending, so a request that is too large fails alone and the association stays
    // usable.
    if (pdu.size() > m_pduSize)
        return IED_ERROR_SERVICE;
    if (!sendTsdu(IsoSession::data(IsoPresentation::userData(IsoPresentation::MmsContext, pdu)))) {
        dropConnection();
        return IED_ERROR_REFUSED;
    }

    MmsPdu::Message answer;
    bool answered = false;
    IedClientError result = IED_ERROR_OK;
    // Runs at each wake-up and works through all queued MMS events. Those that are not the answer
    // are taken out and dropped, so they do not pile up for later requests.
    auto done = [&] {
        Event event;
        while (takeEvent([](const Event &e) { return e.kind == EventKind::Mms; }, &event)) {
            if (event.kind == EventKind::Lost) {
                result = m_malformed ? IED_ERROR_MALFORMED : IED_ERROR_REFUSED;
                return true;
            }
            MmsPdu::Message m;
            if (!MmsPdu::decode(event.payload, &m)) {
                m_malformed = true;
                result = IED_ERROR_MALFORMED;
                return true;
            }
            // With an id it must be this request's: an answer to 7 is skipped while 8 is waiting.
            // A message without an id counts only if it is a reject, which is then taken as meant
            // for this request.
            const bool mine = m.hasInvokeId ? m.invokeId == invokeId : m.kind == MmsPdu::Kind::Reject;
            if (!mine)
                continue; // a report, or an answer to nothing asked: not ours
            if (m.kind == MmsPdu::Kind::ConfirmedResponse) {
                answer = m;
                answered = true;
                return true;
            }
            if (m.kind == MmsPdu::Kind::ConfirmedError) {
                result = m.errorClass == MmsPdu::ErrorAccess || m.errorClass == MmsPdu::ErrorDefinition
                             ? IED_ERROR_ACCESS
                             : IED_ERROR_SERVICE;
                return true;
            }
            if (m.kind == MmsPdu::Kind::Reject) {
                result = IED_ERROR_REJECTED;
                return true;
            }
        }
        return false;
    };
    if (!waitUntil(done, m_requestMs)) {
        // The connection is given up, so a late answer cannot turn up during a later request.
        dropConnection();
        return IED_ERROR_TIMEOUT;
    }
    // A service error or a reject concerns this request only and keeps the association; a broken
    // or lost stream ends it.
    if (result == IED_ERROR_MALFORMED || result == IED_ERROR_REFUSED) {
        dropConnection();
        return result;
    }
    // The caller's reply is written only for a confirmed response and is otherwise left alone.
    if (answered)
        *reply = answer;
    return result;
}

void MmsConnection::close()
{
    // Only a live association is ended in order: conclude for MMS, then release for ACSE. In other
    // states the socket is simply dropped.
    if (m_state == State::Associated && m_socket) {
        // Set before the first wait, so a request() made from the nested event loop is refused.
        m_state = State::Closing;
        QElapsedTimer clock;
        clock.start();
        // Both waits together may take m_closeMs; if the conclude uses it up, the release is sent
        // but hardly waited for.
        auto remaining = [&] { return int(m_closeMs - clock.elapsed()); };
        Event event;
        if (sendTsdu(IsoSession::data(IsoPresentation::userData(IsoPresentation::MmsContext,
                                                                  MmsPdu::concludeRequest())))) {
            waitUntil(
                [&] {
                    return takeEvent(
                        [](const Event &e) {
                            MmsPdu::Message m;
                            // An error answer ends the wait as well, and the release follows in
                            // either case.
                            return e.kind == EventKind::Mms && MmsPdu::decode(e.payload, &m)
                                   && (m.kind == MmsPdu::Kind::ConcludeResponse || m.kind == MmsPdu::Kind::ConcludeError);
                        },
                        &event);
                },
                remaining());
        }
        // The socket is tested again because the wait may have dropped it; after a loss no release
        // is sent.
        if (m_socket && event.kind != EventKind::Lost
            && sendTsdu(IsoSession::finish(IsoPresentation::userData(IsoPresentation::AcseContext,
                                                                      AcseAssociation::releaseRequest())))) {
            waitUntil([&] { return takeEvent([](const Event &e) { return e.kind == EventKind::Released; }, &event); },
                      remaining());
        }
        if (m_socket)
            m_socket->disconnectFromHost();
    }
    // The order matters: the drop sets Broken, so Closed comes last, and events left over from
    // this association are discarded.
    dropConnection();
    m_events.clear();
    m_state = State::Closed;
}
