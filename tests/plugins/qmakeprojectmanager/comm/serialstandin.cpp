/*
 * Plays the device at the far end of a port pair, so that serial code can be tested without
 * hardware. Incoming bytes collect in one buffer and are read either as raw upload data or as
 * command lines; m_uploadFile decides which, with -1 meaning that no upload is running. Answers
 * pass through reply(), which can hold them back or split them, and public settings make the
 * device fall silent, refuse a piece or vanish. A timer drops an upload whose bytes stop coming,
 * while another sends online packets.
 */
#include "serialstandin.h"

#include "comm/serialcommunicator.h"

#include <QSerialPort>
#include <QTimer>

SerialStandIn::SerialStandIn(QObject *parent)
    : QObject(parent)
    , m_uploadSilence(new QTimer(this))
    , m_stream(new QTimer(this))
{
    // Being single-shot, the timer starts over with each start(), so it fires only after an
    // unbroken silence.
    m_uploadSilence->setSingleShot(true);
    connect(m_uploadSilence, &QTimer::timeout, this, &SerialStandIn::dropUpload);
    // Packets go straight to write(), so holding or splitting answers does not affect the stream.
    connect(m_stream, &QTimer::timeout, this, [this] { write(onlinePacket()); });
}

QByteArray SerialStandIn::onlinePacket()
{
    return QByteArray(4, char(0xFF)) + QByteArray::fromHex("100001") + QByteArray::fromHex("b80b") + "+."
           + QByteArray(4, char(0xFE));
}

SerialStandIn::~SerialStandIn() = default;

// Puts the waits for an answer at ten minutes, so a slow machine cannot turn an answered command
// into a timeout, and keeps the settling times short. The timings go to the shared communicator
// and stay until they are set again.
void SerialStandIn::useAnsweringTimings()
{
    constexpr int NeverWithinATest = 600000;
    SerialCommunicator::Timings timings;
    timings.commandMs = NeverWithinATest;
    timings.uploadSilenceMs = NeverWithinATest;
    timings.replyMs = NeverWithinATest;
    timings.deviceDropsUploadMs = PcWaitsForTheDropMs;
    timings.stopOnlineWaitMs = 10;
    timings.openSettleMs = 20;
    timings.closeSettleMs = 5;
    SerialCommunicator::instance()->setTimings(timings);
}

QString SerialStandIn::pcPort() const
{
    return m_pair.pcPort();
}

bool SerialStandIn::start()
{
    if (!m_pair.start())
        return false;
    connect(m_pair.device(), &QSerialPort::readyRead, this, &SerialStandIn::onReadyRead);
    return true;
}

void SerialStandIn::write(const QByteArray &bytes)
{
    m_pair.write(bytes);
}

// The stream stops before the pair does, so the timer cannot write to a pair that is gone.
void SerialStandIn::unplug()
{
    m_stream->stop();
    m_streaming = false;
    m_pair.stop();
}

// With splitAt 3, five bytes go out as three now and two after the delay. Tying the timer to this
// object cancels the second part if the object is destroyed first.
void SerialStandIn::writeInPieces(const QByteArray &bytes, int splitAt, int delayMs)
{
    write(bytes.left(splitAt));
    const QByteArray rest = bytes.mid(splitAt);
    QTimer::singleShot(delayMs, this, [this, rest] { write(rest); });
}

// Sends the held answers in one go through write(), so the split settings do not apply to them.
void SerialStandIn::release()
{
    holding = false;
    const QByteArray held = m_held;
    m_held.clear();
    if (!held.isEmpty())
        write(held);
    // The device waits for the rest from the moment its answer is out.
    if (m_uploadFile >= 0)
        m_uploadSilence->start(dropsUploadMs);
}

void SerialStandIn::dropUpload()
{
    if (m_uploadFile < 0)
        return;
    // What came of the file is not kept, and the bytes of it still unread go with it.
    ++uploadsDropped;
    uploaded.remove(m_uploadFile);
    m_uploadFile = -1;
    m_pieceHeld = 0;
    // Leftover upload bytes would otherwise be read as the start of the next command line.
    m_rx.clear();
}

void SerialStandIn::reply(const QByteArray &bytes)
{
    if (holding) {
        // The answer is not out yet: the device is not yet waiting for more.
        m_held.append(bytes);
        m_uploadSilence->stop();
        return;
    }
    // The split must fall inside the answer, so one-byte answers such as "+" always go out whole.
    if (replySplitAt > 0 && replySplitAt < bytes.size())
        writeInPieces(bytes, replySplitAt, replySplitDelayMs);
    else
        write(bytes);
}

void SerialStandIn::onReadyRead()
{
    const QByteArray data = m_pair.device()->readAll();
    raw.append(data);
    m_rx.append(data);
    if (m_uploadFile >= 0 && !data.isEmpty())
        m_uploadSilence->start(dropsUploadMs);
    // One read may bring several pieces or lines, or only part of one; the loop runs until the
    // buffer holds nothing complete.
    for (;;) {
        if (m_uploadFile >= 0) {
            // Raw pieces of at most 256 bytes; each one answered with "+" or ".".
            const int want = qMin(256 - m_pieceHeld, m_uploadSize - uploaded.value(m_uploadFile).size());
            // An upload of 600 bytes is taken as 256, 256 and 88, answered with "+", "+" and ".".
            // Bytes beyond the announced size stay in the buffer and are read as commands.
            const int take = qMin(want, m_rx.size());
            if (take <= 0 && want > 0)
                return;
            uploaded[m_uploadFile].append(m_rx.left(take));
            m_rx.remove(0, take);
            m_pieceHeld += take;
            const bool done = uploaded.value(m_uploadFile).size() >= m_uploadSize;
            if (m_pieceHeld < 256 && !done)
                return;
            pieceSizes << m_pieceHeld;
            m_pieceHeld = 0;
            // The size just appended is already counted, so pieces count from 1: a value of 2
            // refuses the second one.
            if (minusAtPiece == pieceSizes.size()) {
                m_uploadFile = -1;
                m_uploadSilence->stop();
                reply("-");
                return;
            }
            if (unplugAfterPiece == pieceSizes.size()) {
                m_uploadFile = -1;
                m_uploadSilence->stop();
                // Not from inside the port's own signal.
                QTimer::singleShot(0, this, &SerialStandIn::unplug);
                return;
            }
            if (!silentUpload && silentAfterPiece != pieceSizes.size())
                reply(done ? "." : "+");
            if (done) {
                m_uploadFile = -1;
                m_uploadSilence->stop();
            }
            continue;
        }
        const int end = m_rx.indexOf("\n\r");
        const int end2 = m_rx.indexOf("\r\n");
        int cut = -1;
        // Either order of the two end characters closes a line, and the earlier match wins.
        // "AT+RESET\r\n" is cut at 8, and 10 bytes leave the buffer.
        if (end >= 0 && (end2 < 0 || end <= end2))
            cut = end;
        else
            cut = end2;
        if (cut < 0)
            return;
        const QString line = QString::fromLatin1(m_rx.left(cut));
        m_rx.remove(0, cut + 2);
        commands << line;
        handleCommand(line);
        // Emitted after handling, so a listener sees the state the command has led to.
        emit commandReceived(line);
    }
}

void SerialStandIn::handleCommand(const QString &line)
{
    if (!line.startsWith(QLatin1String("AT+")))
        return;
    // For "AT+FILEREAD=3,0,256" eq is 11, the word is "FILEREAD" and the arguments are "3,0,256".
    // Without "=" eq is -1, and the negative length lets the word run to the end of the line.
    const int eq = line.indexOf(QLatin1Char('='));
    const QString word = line.mid(3, eq - 3);
    const QString args = line.mid(eq + 1);
    if (word == QLatin1String("ONLINE")) {
        m_streaming = args.toInt() > 0;
        if (m_streaming && streamEveryMs > 0)
            m_stream->start(streamEveryMs);
        else
            m_stream->stop();
        return;
    }
    // Streaming ends before the check below, which would otherwise swallow the reset; a configured
    // answer is still sent at the end.
    if (word == QLatin1String("RESET")) {
        m_streaming = false;
        m_stream->stop();
    }
    // While it streams, the device takes only what belongs to the online view.
    if (m_streaming && word != QLatin1String("FBD") && word != QLatin1String("FBDONLINE"))
        return;
    if (word == QLatin1String("FILEWRITE")) {
        const QStringList a = args.split(QLatin1Char(','));
        m_uploadFile = a.value(0).toInt();
        m_uploadSize = a.value(1).toInt();
        m_pieceHeld = 0;
        uploaded[m_uploadFile].clear();
        if (!silentUpload && silentAfterPiece != 0)
            reply("+");
        // An empty file has no pieces to wait for, so its upload ends here.
        if (m_uploadSize == 0)
            m_uploadFile = -1;
        else
            m_uploadSilence->start(dropsUploadMs);
        return;
    }
    if (word == QLatin1String("FILEREAD")) {
        const QStringList a = args.split(QLatin1Char(','));
        const int file = a.value(0).toInt();
        // "3,?" asks for the size of file 3; otherwise the second and third values are offset and
        // length.
        if (a.value(1) == QLatin1String("?")) {
            if (!answerSize)
                return;
            const int size = reportZeroSize ? 0 : files.value(file).size();
            reply("FILEREAD=" + QByteArray::number(size) + "\n\r");
            return;
        }
        if (!answerParts || partsNotServed.contains(file))
            return;
        QByteArray part = files.value(file).mid(a.value(1).toInt(), a.value(2).toInt());
        // Applies to one part only: resetting to -1 lets a repeated request get the full part.
        if (cutNextPartTo >= 0) {
            part.truncate(cutNextPartTo);
            cutNextPartTo = -1;
        }
        reply(part);
        return;
    }
    // Words without an entry in the table get no answer.
    if (replies.contains(word))
        reply(replies.value(word));
}
