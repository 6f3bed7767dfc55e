/*
 * Plays the device end of the TCP protocol for tests: it listens on a loopback port, keeps one
 * client socket and cuts the incoming bytes into frames. Bytes collect in m_rx until a frame is
 * whole; it is then logged, answered by handle() and announced with frameReceived. Answers pass
 * through write(), where the coalesce and split hooks act. The hook fields are read at the moment
 * of each answer, so a test can change them between two frames, and several are used up as they
 * fire.
 */
#include "standindevice.h"

#include "comm/crc16modbus.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

StandInDevice::StandInDevice(QObject *parent, const QHostAddress &address)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, so test runs do not compete for a fixed one; port()
    // tells which it became.
    m_server->listen(address, 0);
    connect(m_server, &QTcpServer::newConnection, this, &StandInDevice::onNewConnection);
}

StandInDevice::~StandInDevice() = default;

quint16 StandInDevice::port() const
{
    return m_server->serverPort();
}

void StandInDevice::closeClient()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

QByteArray StandInDevice::u32le(quint32 v)
{
    QByteArray b(4, 0);
    b[0] = char(v);
    b[1] = char(v >> 8);
    b[2] = char(v >> 16);
    b[3] = char(v >> 24);
    return b;
}

quint32 StandInDevice::getU32(const QByteArray &b, int o)
{
    // The casts to quint8 keep a byte above 0x7F from spreading its sign into the higher bytes.
    // The caller must make sure that four bytes exist from the offset on.
    return quint32(quint8(b[o])) | quint32(quint8(b[o + 1])) << 8 | quint32(quint8(b[o + 2])) << 16
            | quint32(quint8(b[o + 3])) << 24;
}

QByteArray StandInDevice::frame(quint8 command, const QByteArray &payload)
{
    QByteArray f("QZKX");
    // The length counts the command byte too: a payload of 5 bytes gives 6, sent as 06 00.
    const int l = payload.size() + 1;
    f.append(char(l & 0xFF));
    f.append(char(l >> 8));
    f.append(char(command));
    f.append(payload);
    return f;
}

QList<StandInDevice::Frame> StandInDevice::framesWith(quint8 command) const
{
    QList<Frame> out;
    for (const Frame &f : frames)
        if (f.command == command)
            out << f;
    return out;
}

void StandInDevice::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        if (m_socket)
            m_socket->deleteLater();
        m_socket = s;
        // Bytes left from an earlier client would otherwise be read as the start of this one's
        // first frame.
        m_rx.clear();
        m_silent = false;
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::readyRead, this, &StandInDevice::onReadyRead);
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // A replaced socket may still report its end later; the check keeps that from clearing
            // the current one.
            if (m_socket == s) {
                m_socket = nullptr;
                s->deleteLater();
                emit clientDisconnected();
            }
        });
        emit clientConnected();
    }
}

void StandInDevice::onReadyRead()
{
    const QByteArray data = m_socket->readAll();
    rawReceived.append(data);
    m_rx.append(data);
    int i = 0;
    // Seven bytes are the shortest frame: four of marker, two of length and the command. A marker
    // cut by two reads is found once the rest arrives.
    while (m_rx.size() - i >= 7) {
        if (m_rx.mid(i, 4) != "QZKX") {
            ++i; // not ours (e.g. a Modbus request): skip a byte
            continue;
        }
        const int l = quint8(m_rx[i + 4]) | quint8(m_rx[i + 5]) << 8;
        if (m_rx.size() - i < 6 + l)
            break;
        Frame f;
        f.command = quint8(m_rx[i + 6]);
        f.payload = m_rx.mid(i + 7, l - 1);
        i += 6 + l;
        frames << f;
        // The answer is handed over before the signal, so a listener that hears of a frame finds
        // it logged and handled.
        handle(f);
        emit frameReceived(f.command);
    }
    m_rx.remove(0, i);
}

void StandInDevice::write(const QByteArray &bytes)
{
    if (!m_socket)
        return;
    // Coalescing comes before splitting, so held bytes later leave whole through flushHeld().
    if (coalesce) {
        m_held.append(bytes);
        return;
    }
    if (splitAt > 0) {
        // Pieces go out one per delay, in order, so each split frame spans two reads.
        if (splitAt < bytes.size()) {
            m_pieces << bytes.left(splitAt) << bytes.mid(splitAt);
        } else {
            m_pieces << bytes;
        }
        // One timer chain empties the queue; while it runs, new pieces just join the end and keep
        // their order.
        if (!m_pumping) {
            m_pumping = true;
            writeNextPiece();
        }
        return;
    }
    m_socket->write(bytes);
    m_socket->flush();
}

void StandInDevice::writeNextPiece()
{
    if (m_pieces.isEmpty() || !m_socket) {
        m_pieces.clear();
        m_pumping = false;
        return;
    }
    m_socket->write(m_pieces.takeFirst());
    m_socket->flush();
    QTimer::singleShot(splitDelayMs, this, &StandInDevice::writeNextPiece);
}

void StandInDevice::sendFrame(quint8 command, const QByteArray &payload)
{
    write(frame(command, payload));
}

void StandInDevice::sendRaw(const QByteArray &bytes)
{
    write(bytes);
}

void StandInDevice::flushHeld()
{
    if (m_socket && !m_held.isEmpty()) {
        m_socket->write(m_held);
        m_socket->flush();
    }
    m_held.clear();
}

void StandInDevice::handle(const Frame &f)
{
    const QByteArray &p = f.payload;
    switch (f.command) {
    case 3: { // a chunk of a file sent to the device
        if (p.size() < 13)
            return;
        const quint8 file = quint8(p[0]);
        const quint32 pos = getU32(p, 1);
        const quint32 crc = getU32(p, 9);
        const QByteArray data = p.mid(13);
        QByteArray &held = received[file];
        // A chunk at position 0 starts the file over, so a second transfer does not add to the
        // first.
        if (pos == 0)
            held.clear();
        // A chunk counts only with a matching checksum and no gap. With 256 bytes held, a chunk at
        // 512 is left out and 256 is acknowledged again.
        if (crc == crc16Modbus(data.constData(), quint16(data.size())) && pos == quint32(held.size()))
            held.append(data);
        quint32 ack = quint32(held.size());
        if (!ackPositions.isEmpty())
            ack = ackPositions.takeFirst();
        else if (ackInsteadAt.contains(pos))
            ack = ackInsteadAt.take(pos);
        // The chunk is already stored here, so only its acknowledgement is lost.
        if (dropAcks > 0) {
            --dropAcks;
            return;
        }
        if (m_silent)
            return;
        const QByteArray extra(longAcksFrom >= 0 && qint64(ack) >= longAcksFrom ? 1 : 0, '\0');
        sendFrame(3, QByteArray(1, char(file)) + u32le(ack) + extra);
        // Tested after sending, so the acknowledgement that reaches the limit still goes out.
        if (silentAfterAcking >= 0 && qint64(ack) >= silentAfterAcking)
            m_silent = true;
        if (closeAfterAcking >= 0 && qint64(ack) >= closeAfterAcking) {
            closeAfterAcking = -1;
            m_socket->flush();
            m_socket->disconnectFromHost();
        }
        return;
    }
    case 4: // file request: push it
        if (answerRequests && p.size() >= 1)
            pushFile(quint8(p[0]));
        return;
    case 22: { // checked part request
        if (!answerRequests || p.size() < 9)
            return;
        if (silentAfterServing >= 0 && qint64(getU32(p, 1)) >= silentAfterServing)
            return;
        const quint8 file = quint8(p[0]);
        const quint32 pos = getU32(p, 1);
        const quint32 len = getU32(p, 5);
        const QByteArray content = files.value(file);
        const int extra = longPartsFrom >= 0 && qint64(pos) >= longPartsFrom ? 1 : 0;
        // mid() stops at the end of the file: 256 bytes asked at 256 of a 300-byte file give 44.
        const QByteArray data = content.mid(int(pos), int(len) + extra);
        quint32 sum = 0;
        for (char c : data)
            sum += quint8(c);
        if (corruptSums > 0) {
            --corruptSums;
            sum += 1;
        }
        sendFrame(22, QByteArray(1, char(file)) + u32le(pos) + u32le(quint32(content.size())) + u32le(sum) + data);
        if (closeAfterServing >= 0 && qint64(pos) + data.size() >= closeAfterServing) {
            closeAfterServing = -1;
            m_socket->flush();
            m_socket->disconnectFromHost();
        }
        return;
    }
    case 5:
        sendFrame(5, QByteArray(1, char(0)));
        return;
    case 20:
        // The payload is not looked at, so a logout gets the same answer as a login.
        sendFrame(20, QByteArray(1, char(0)) + QByteArray(1, char(loginAnswer)));
        return;
    default:
        return;
    }
}

void StandInDevice::pushFile(quint8 file, bool mayHold)
{
    const QByteArray content = files.value(file);
    if (content.isEmpty()) {
        sendFrame(4, QByteArray(1, char(file)) + u32le(0xFFFFFFFFu) + u32le(0));
        return;
    }
    int pos = 0;
    int chunks = 0;
    while (pos < content.size()) {
        const int n = qMin(pushChunkSize, content.size() - pos);
        // Bytes still to come after this chunk: 600 bytes in chunks of 256 give 344, 88 and 0.
        const quint32 remaining = quint32(content.size() - pos - n);
        const QByteArray chunk = frame(4, QByteArray(1, char(file)) + u32le(quint32(pos)) + u32le(remaining) + content.mid(pos, n));
        // The position moves on all the same, so the client sees a gap.
        if (skipSecondChunk && pos == pushChunkSize) {
            // left out
        } else if (mayHold && pushChunksBeforeHold >= 0 && chunks >= pushChunksBeforeHold) {
            m_heldPushes << chunk;
        } else {
            write(chunk);
        }
        ++chunks;
        pos += n;
    }
}

void StandInDevice::releasePushes()
{
    // Holding ends here for later pushes too, until a test sets the hook again.
    pushChunksBeforeHold = -1;
    const QList<QByteArray> held = m_heldPushes;
    m_heldPushes.clear();
    for (const QByteArray &chunk : held)
        write(chunk);
}
