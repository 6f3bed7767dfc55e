/*
 * Drives one serial port as a state machine: requests go out as AT text lines, and m_state decides
 * whether the bytes that come back are dropped, parsed as an online stream, or taken as an
 * upload's marks, a download's data or a command's reply. m_commandTimer watches over transfers
 * and m_replyTimer over replies. After an upload is cut, writes are held back for a while, since
 * the device may still take them as file data. Transfers and commands that fail set the port idle
 * before their failure is reported.
 */
#include "comm/serialcommunicator.h"

#include "comm/commandmask.h"
#include "comm/commlog.h"
#include "comm/commwait.h"
#include "comm/myserialportinfo.h"
#include "comm/onlineparser.h"
#include "comm/serialport.h"
#include "comm/transferend.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {
const QString kBlue = QStringLiteral("#0000FF");
const QString kRed = QStringLiteral("#FF0000");
const QString kPortRed = QStringLiteral("#CC3300");
const QString kLineEnd = QStringLiteral("\n\r");
// Most file bytes moved in one step: an upload writes at most this many per go-ahead, and a
// download asks for parts no larger.
constexpr int kPiece = 256;
// Text gathered while waiting for a file's size may grow to this before all but its tail is
// dropped.
constexpr int kMaxPendingText = 64 * 1024;

// The text that marks the answer to a command. It is empty for commands whose answer is not passed
// on, and takeReply drops those.
QString replyPrefix(int command)
{
    switch (command) {
    case SerialVersion: return QStringLiteral("VERSION=");
    case SerialLocalIp: return QStringLiteral("LOCALIP=");
    case SerialGateway: return QStringLiteral("GATEWAY=");
    case SerialNetmask: return QStringLiteral("NETMASK=");
    case SerialMac: return QStringLiteral("MAC=");
    case SerialProductNo: return QStringLiteral("PRODUCTNO=");
    case SerialLogin: return QStringLiteral("LOGIN=");
    case SerialPassword: return QStringLiteral("PASSWORD=");
    default: return QString();
    }
}

// A command as the lines about it name it.
QString commandName(int command)
{
    switch (command) {
    case SerialVersion: return QCoreApplication::translate("SerialCommunicator", "the device information request");
    case SerialLocalIp: return QCoreApplication::translate("SerialCommunicator", "the local address request");
    case SerialGateway: return QCoreApplication::translate("SerialCommunicator", "the gateway request");
    case SerialNetmask: return QCoreApplication::translate("SerialCommunicator", "the netmask request");
    case SerialMac: return QCoreApplication::translate("SerialCommunicator", "the MAC address request");
    case SerialProductNo: return QCoreApplication::translate("SerialCommunicator", "the product number request");
    case SerialLogin: return QCoreApplication::translate("SerialCommunicator", "the login");
    case SerialPassword: return QCoreApplication::translate("SerialCommunicator", "the password change");
    default: return QCoreApplication::translate("SerialCommunicator", "the command");
    }
}
} // namespace

SerialCommunicator *SerialCommunicator::m_Instance = nullptr;

SerialCommunicator *SerialCommunicator::instance()
{
    if (!m_Instance)
        m_Instance = new SerialCommunicator;
    return m_Instance;
}

void SerialCommunicator::resetInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

SerialCommunicator::SerialCommunicator()
    : m_port(new SerialPort(this))
    , m_enumerator(MySerialPortInfo::instance())
    , m_parser(new OnlineParser(this))
    , m_commandTimer(new QTimer(this))
    , m_closeDelayTimer(new QTimer(this))
    , m_replyTimer(new QTimer(this))
    , m_cutTimer(new QTimer(this))
{
    registerCommMetaTypes();
    m_commandTimer->setInterval(m_timings.commandMs);
    m_closeDelayTimer->setSingleShot(true);
    m_replyTimer->setSingleShot(true);
    m_cutTimer->setSingleShot(true);
    connect(m_commandTimer, &QTimer::timeout, this, &SerialCommunicator::onTimeout);
    // Runs when no more reply bytes came in time: text without a line end is then taken as the
    // whole reply, and no text at all is a failure. The state test ignores a timer left running
    // after a transfer took over the port.
    connect(m_replyTimer, &QTimer::timeout, this, [this] {
        if (m_state != SerialAwaitReply)
            return;
        if (m_text.isEmpty())
            failCommand(TransferFailure::DeviceSilent);
        else
            takeReply();
    });
    m_cutTimer->setTimerType(Qt::PreciseTimer);
    // A timer may wake a little before the deadline it was set for; the hold ends only
    // once the deadline has passed, and is said then.
    connect(m_cutTimer, &QTimer::timeout, this, [this] {
        if (!m_cutUntil.hasExpired()) {
            // The extra millisecond aims the next wake-up past the deadline instead of right at
            // it.
            m_cutTimer->start(int(qMax<qint64>(1, m_cutUntil.remainingTime() + 1)));
            return;
        }
        // The end of the hold changes what hold() returns without any change of m_state, so
        // setState cannot announce it.
        emit holdChanged();
    });
    connect(this, &SerialCommunicator::advance, this, &SerialCommunicator::printProgress);
    connect(m_port, &SerialPort::portClosed, this, &SerialCommunicator::onPortClosed);
    connect(m_port, &SerialPort::dataReady, this, &SerialCommunicator::readMessage);
    connect(m_port, &SerialPort::portOpened, this, &SerialCommunicator::portOpened);
    connect(m_port, &SerialPort::consoleMessage, this, &SerialCommunicator::consoleMessage);
    connect(m_enumerator.data(), &MySerialPortInfo::hasChanged, this, &SerialCommunicator::serialStateChanged);
    connect(m_closeDelayTimer, &QTimer::timeout, this, &SerialCommunicator::closePortHere);
    connect(this, &SerialCommunicator::consoleMessage, this, &SerialCommunicator::printConsole);
    // Hands the default settle times to the port, which has not been told them yet.
    setTimings(m_timings);
}

SerialCommunicator::~SerialCommunicator()
{
    // The signals are cut first, so that whatever close() emits cannot run onPortClosed on an
    // object being destroyed.
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
    if (m_Instance == this)
        m_Instance = nullptr;
}

// A timer already running keeps its old interval; the new times apply when it is next started.
void SerialCommunicator::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_port->setOpenSettleMs(timings.openSettleMs);
    m_port->setCloseSettleMs(timings.closeSettleMs);
}

bool SerialCommunicator::openport(const QString &name, QSerialPort::BaudRate)
{
    // A close asked for an earlier connection (after a reset) is not this one's.
    m_closeDelayTimer->stop();
    const bool ok = m_port->openPort(name);
    emit consoleMessage(QStringLiteral("> Seri Port %1 %2").arg(name, ok ? QStringLiteral(" opened") : QStringLiteral(" not opened")), kBlue);
    if (!ok)
        emit consoleMessage(QStringLiteral("> %1").arg(m_port->lastError()), kPortRed);
    return ok;
}

void SerialCommunicator::closeport()
{
    // A transfer cut here ends before anything else is written into its stream.
    failTransferWithLink(TransferFailure::ConnectionClosed);
    // The logout must be written while the port is open, and needs no wait because sendCommand
    // expects no answer to "p". If an upload was cut just above, writeText may drop this line
    // rather than let it land in the file.
    if (m_loginActive)
        sendCommand(SerialLogin, QStringLiteral("p"));
    closePortHere();
    // Leaves the state idle even when closing brought no portClosed signal, whose handler would
    // also do this.
    setState(SerialIdle);
}

// The flag lets onPortClosed tell a close made here from a device that went away, and so pick the
// reason it reports. It is up only during the call, so it counts for a portClosed delivered
// directly, not a queued one.
void SerialCommunicator::closePortHere()
{
    m_closingHere = true;
    m_port->closePort();
    m_closingHere = false;
}

// Asking again restarts the delay, and openport or a closed port cancels it. When it runs out,
// closePortHere is called, not closeport, so no logout is written.
void SerialCommunicator::laggyClosePort(int seconds)
{
    m_closeDelayTimer->start(seconds * 1000);
}

bool SerialCommunicator::isOpen() const
{
    return m_port->isOpen();
}

void SerialCommunicator::setState(int state)
{
    // Setting the same state twice is harmless and silent, which sendFile and sendBinaryFile rely
    // on when both set SerialUpload.
    if (state == m_state)
        return;
    m_state = state;
    emit holdChanged();
}

// The hold belongs to a port name as well as to a time: another port opened meanwhile is free,
// while the same port reopened before the deadline is still held.
bool SerialCommunicator::insideCutUpload() const
{
    return !m_cutUntil.hasExpired() && m_port->isOpen() && m_port->portName() == m_cutPort;
}

// Holds the port for what is left of the time the device needs to give up an upload, counted from
// the last write. With a limit of 5000 ms and a write 1200 ms ago, the hold lasts 3800 ms. Nothing
// is held when nothing was written or the time has passed.
void SerialCommunicator::noteUploadCut()
{
    const qint64 left = qint64(m_timings.deviceDropsUploadMs) - m_uploadWritten.elapsed();
    if (!m_uploadWritten.isValid() || left <= 0)
        return;
    m_cutUntil = QDeadlineTimer(left, Qt::PreciseTimer);
    m_cutPort = m_port->portName();
    m_cutFileNo = m_sendFileNo;
    m_cutTimer->start(int(left));
    emit holdChanged();
}

// A write during the hold is dropped, not queued, and the caller gets no result; hold() tells
// beforehand whether the port is held.
void SerialCommunicator::write(const QByteArray &bytes)
{
    if (insideCutUpload()) {
        qCDebug(lfComm) << "write: the device may still be inside a cut upload; not written";
        return;
    }
    m_port->send(bytes.size(), bytes.constData());
}

void SerialCommunicator::writeText(const QString &text)
{
    if (insideCutUpload()) {
        qCDebug(lfComm) << "write: the device may still be inside a cut upload; not written";
        return;
    }
    m_port->sendString(text);
}

void SerialCommunicator::sendString(const QString &text)
{
    writeText(text);
}

// A running activity is reported before a cut upload, so CutUpload appears only when no transfer,
// online view or awaited reply has the port.
LinkHold SerialCommunicator::hold() const
{
    LinkHold hold;
    switch (m_state) {
    case SerialUpload:
    case SerialDownload:
        hold.kind = LinkHold::Transfer;
        transferRunning(&hold.file, &hold.sending);
        return hold;
    case SerialOnlineView:
        hold.kind = LinkHold::OnlineView;
        return hold;
    case SerialAwaitReply:
        hold.kind = LinkHold::Reply;
        hold.command = commandName(m_lastCommand);
        return hold;
    default:
        break;
    }
    if (insideCutUpload()) {
        hold.kind = LinkHold::CutUpload;
        hold.file = m_cutFileNo;
        // Rounded up, so the last moments still show a second: 2500 ms gives 3 and 1 ms gives 1.
        hold.secondsLeft = int((m_cutUntil.remainingTime() + 999) / 1000);
    }
    return hold;
}

void SerialCommunicator::failCommand(TransferFailure why)
{
    m_replyTimer->stop();
    m_text.clear();
    // Idle before the failure line goes out, so a slot that reacts to the line already finds the
    // port free.
    setState(SerialIdle);
    sayFailure(TransferEnd::commandFailed(commandName(m_lastCommand), why));
}

// Picks the text and the state that follows it, then sets that state and writes the line. A
// command that expects no answer keeps the current state, a reset forces idle, and a file read
// goes to SerialDownload, where getFile and requestPart need it.
void SerialCommunicator::sendCommand(PlcSerialCommand command, const QVariant &first, const QVariant &second,
                                     QObject *requester)
{
    QString text;
    int state = m_state;
    switch (command) {
    case SerialVersion: text = QStringLiteral("AT+VERSION=?"); state = SerialAwaitReply; break;
    case SerialLocalIp: text = QStringLiteral("AT+LOCALIP=?"); state = SerialAwaitReply; break;
    case SerialGateway: text = QStringLiteral("AT+GATEWAY=?"); state = SerialAwaitReply; break;
    case SerialNetmask: text = QStringLiteral("AT+NETMASK=?"); state = SerialAwaitReply; break;
    case SerialMac: text = QStringLiteral("AT+MAC=?"); state = SerialAwaitReply; break;
    case SerialProductNo: text = QStringLiteral("AT+PRODUCTNO=?"); state = SerialAwaitReply; break;
    case SerialReset:
        emit consoleMessage(QStringLiteral("> The device will reboot. Please wait for a while."), kRed);
        text = QStringLiteral("AT+RESET=1");
        state = SerialIdle;
        break;
    case SerialFileRead: text = QStringLiteral("AT+FILEREAD=%1").arg(first.toString()); state = SerialDownload; break;
    case SerialFileWrite: text = QStringLiteral("AT+FILEWRITE=%1").arg(first.toString()); state = SerialAwaitReply; break;
    case SerialDefault: text = QStringLiteral("AT+DEFAULT=1"); state = SerialDownload; break;
    case SerialLogin:
        // A logout's answer is not waited for: it leaves the port as it was.
        text = QStringLiteral("AT+LOGIN=%1").arg(first.toString());
        if (first.toString() != QLatin1String("p"))
            state = SerialAwaitReply;
        break;
    // Commands without an answer leave the port as it was: an online view goes on.
    case SerialOnline: text = QStringLiteral("AT+ONLINE=%1").arg(first.toString()); break;
    case SerialFbdOnline: text = QStringLiteral("AT+FBDONLINE=%1,%2").arg(first.toString()).arg(second.toUInt()); break;
    case SerialPassword:
        text = QStringLiteral("AT+PASSWORD=%1,%2").arg(first.toUInt()).arg(second.toUInt());
        state = SerialAwaitReply;
        break;
    default:
        return; // no text for these
    }
    // Only commands that replyPrefix knows are remembered, because takeReply and the failure lines
    // name the awaited reply by m_lastCommand.
    switch (command) {
    case SerialVersion: case SerialLocalIp: case SerialGateway: case SerialNetmask: case SerialMac:
    case SerialProductNo: case SerialLogin: case SerialPassword:
        m_lastCommand = command;
        break;
    default:
        break;
    }
    // One reply is awaited at a time: a new request takes over the text buffer, the requester and
    // the timer.
    if (state == SerialAwaitReply) {
        // The answer is waited for as long as a command takes, and it is the asker's.
        m_text.clear();
        m_requester = requester;
        m_replyTimer->start(m_timings.replyMs);
    }
    // Set before the line is written, so that whatever answers it is read in the right state.
    setState(state);
    qCDebug(lfComm) << "sendCommand" << CommandMask::mask(text);
    writeText(text + kLineEnd);
}

void SerialCommunicator::readMessage()
{
    if (!m_port->isOpen())
        return;
    m_lastBlock = m_port->readAll();
    if (m_lastBlock.isEmpty())
        return; // the poll and readyRead may both report the same bytes
    qCDebug(lfComm) << "serial in:" << m_lastBlock.size() << "bytes";
    emit receivedDatastr(QString::fromLatin1(m_lastBlock));
    switch (m_state) {
    // Bytes nobody waits for are dropped here, so a late answer cannot end up in front of the next
    // reply.
    case SerialIdle:
        m_text.clear();
        break;
    case SerialOnlineView:
        m_parser->appendBinaryData(m_lastBlock.constData(), m_lastBlock.size());
        m_parser->parseNextMessage();
        break;
    case SerialUpload:
        m_text.append(m_lastBlock);
        uploadStepRun();
        break;
    case SerialDownload:
        m_text.append(m_lastBlock);
        downloadStepRun();
        break;
    case SerialAwaitReply:
        m_text.append(m_lastBlock);
        replyStepRun();
        break;
    default:
        m_text.clear();
        break;
    }
}

// ---- Replies ----

void SerialCommunicator::replyStepRun()
{
    // A reply may come in pieces: wait for its line end, or take it as it is
    // when the reply timer runs out.
    if (m_text.contains('\n') || m_text.contains('\r'))
        takeReply();
    else
        m_replyTimer->start(m_timings.replyMs);
}

// Cuts the command's prefix from the gathered text and passes on the rest, line end included:
// "VERSION=1.2\n\r" becomes "1.2\n\r". Text without the expected prefix is dropped without a
// message. Buffer and state are reset first, so a slot on messageReceived may send the next
// command.
void SerialCommunicator::takeReply()
{
    m_replyTimer->stop();
    QString text = QString::fromLatin1(m_text);
    m_text.clear();
    setState(SerialIdle);
    const QString prefix = replyPrefix(m_lastCommand);
    if (prefix.isEmpty() || !text.contains(prefix))
        return;
    text.remove(prefix);
    // The product number goes out as an int, so it is trimmed and must parse; anything else gives
    // no message.
    if (m_lastCommand == SerialProductNo) {
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        if (ok)
            emit messageReceived(SerialProductNo, number);
        return;
    }
    emit messageReceived(static_cast<PlcSerialCommand>(m_lastCommand), text);
}

// ---- Upload ----

int SerialCommunicator::uploadPercent() const
{
    if (m_total <= 0)
        return 0; // nothing to measure; 100 follows the device's confirmation
    // Widened first, because m_confirmed * 100 would overflow an int above 21,474,836 bytes. The
    // result rounds down: 768 of 1000 bytes gives 76.
    return static_cast<int>(qint64(m_confirmed) * 100 / m_total);
}

// The outputs are written only when a transfer runs, and either pointer may be null.
bool SerialCommunicator::transferRunning(u8_t *file, bool *sending) const
{
    const bool upload = m_state == SerialUpload;
    if (!upload && m_state != SerialDownload)
        return false;
    if (file)
        *file = upload ? m_sendFileNo : u8_t(m_readFileNo);
    if (sending)
        *sending = upload;
    return true;
}

void SerialCommunicator::cancelTransfer()
{
    failTransferWithLink(TransferFailure::Cancelled);
}

void SerialCommunicator::sayFailure(const QString &text)
{
    emit consoleMessage(QStringLiteral("> ") + text, kRed);
}

void SerialCommunicator::refuseSend(u8_t file, u32_t size, QObject *requester)
{
    // While a transfer runs, m_requester belongs to it and must not be replaced by the asker
    // refused here.
    if (!transferRunning())
        m_requester = requester;
    const QString text = TransferEnd::sendFailed(file, 0, size, TransferFailure::NotConnected);
    sayFailure(text);
    emit transferFailed(file, text);
}

void SerialCommunicator::sendFile(u8_t file, const u8_t *data, u32_t size, QObject *requester)
{
    if (transferRunning()) {
        qCDebug(lfComm) << "sendFile: a transfer holds the port; ignored";
        return;
    }
    // These fields are set before the port is tested, because failUpload builds its message from
    // the file number and the sizes.
    m_requester = requester;
    m_uploadStep = 0;
    // Without a valid time, a failure before the first write starts no hold in noteUploadCut.
    m_uploadWritten.invalidate();
    setState(SerialUpload);
    m_sendFileNo = file;
    m_confirmed = 0;
    m_total = static_cast<int>(size);
    if (!m_port->isOpen()) {
        failUpload(TransferFailure::NotConnected);
        return;
    }
    // Copies the file, so the caller's buffer need not outlive this call. m_sendPtr walks through
    // this copy, which must stay unchanged until the upload ends.
    m_outgoing = QByteArray(reinterpret_cast<const char *>(data), int(size));
    sendBinaryFile(static_cast<int>(size), reinterpret_cast<const u8_t *>(m_outgoing.constData()));
}

// Does one step per call: first the announcing line, then one piece for each go-ahead that
// uploadStepRun sees. A file of 600 bytes is announced with its size and then goes out as 256, 256
// and 88 bytes. Step 2 waits for a go-ahead, step 3 for the final confirmation.
void SerialCommunicator::sendBinaryFile(int remaining, const u8_t *data)
{
    if (!m_port->isOpen())
        return;
    setState(SerialUpload);
    m_remaining = remaining;
    if (m_uploadStep == 0) {
        emit consoleMessage(QStringLiteral("> Started Loading File...: %1").arg(m_sendFileNo), kBlue);
        m_total = remaining;
        // Old input goes first, so that a leftover mark is not taken for the device's go-ahead.
        m_port->clear(QSerialPort::Input);
        m_text.clear();
        writeText(QStringLiteral("AT+FILEWRITE=%1,%2").arg(m_sendFileNo).arg(m_total) + kLineEnd);
        m_uploadStep = 2;
        m_sendPtr = data;
        emit advance(uploadPercent());
    } else if (m_remaining > kPiece) {
        write(QByteArray::fromRawData(reinterpret_cast<const char *>(m_sendPtr), kPiece));
        m_sendPtr += kPiece;
        m_remaining -= kPiece;
        m_uploadStep = 2;
    } else {
        // The last piece holds 1 to 256 bytes, so a file of exactly 512 ends here with a full
        // piece. An empty file writes nothing and just waits for the confirmation.
        if (m_remaining > 0)
            write(QByteArray::fromRawData(reinterpret_cast<const char *>(m_sendPtr), m_remaining));
        m_uploadStep = 3;
    }
    // From the device's side the upload goes on until it has had this last byte.
    m_uploadWritten.start();
    m_commandTimer->start(m_timings.uploadSilenceMs);
}

void SerialCommunicator::confirmUpload(int position)
{
    // Progress only moves forward. The first go-ahead confirms position 0, as no file byte has
    // been written yet, and so reports nothing.
    if (position <= m_confirmed)
        return;
    const int before = m_confirmed;
    m_confirmed = position;
    emit sendProgress(m_sendFileNo, u32_t(m_confirmed), u32_t(m_total));
    if (m_confirmed >= m_total)
        emit consoleMessage(QStringLiteral("> %1 of %1 bytes transfer completed").arg(m_total), kBlue);
    else if (TransferEnd::progressWorthALine(u32_t(m_confirmed), u32_t(m_total), u32_t(m_confirmed - before)))
        emit consoleMessage(QStringLiteral("> %1 of %2 bytes of the file sent").arg(m_confirmed).arg(m_total), kBlue);
    emit advance(uploadPercent());
}

// Looks for the device's mark in all the text gathered since the last one, since it may come in
// pieces or among other bytes. The silence timer is stopped first, and each path that keeps
// waiting starts it again, directly or through sendBinaryFile.
void SerialCommunicator::uploadStepRun()
{
    if (m_uploadStep == 2) {
        m_commandTimer->stop();
        if (m_text.contains(m_plus)) {
            // The device holds everything written so far and asks for more.
            m_text.clear();
            confirmUpload(m_total - m_remaining);
            sendBinaryFile(m_remaining, m_sendPtr);
            return;
        }
        if (m_text.contains(m_minus)) {
            failUpload(TransferFailure::DeviceRefused);
            return;
        }
        // Bytes without a mark still show a live device: they stay in m_text and the wait begins
        // anew.
        m_commandTimer->start(m_timings.uploadSilenceMs);
    } else if (m_uploadStep == 3) {
        m_commandTimer->stop();
        if (m_text.contains(m_dot)) {
            m_text.clear();
            // For an empty file confirmUpload(0) would return early, so the 100 percent is sent
            // directly.
            if (m_total == 0)
                emit advance(100);
            else
                confirmUpload(m_total);
            emit consoleMessage(QStringLiteral("> Completed \u2713"), kBlue);
            emit consoleMessage(QStringLiteral("> File transfer is succesful."), kBlue);
            m_remaining = 0;
            // endProcess takes step 4 as proof that the device confirmed the file; with a lower
            // step it reports a silent device.
            m_uploadStep = 4;
            endProcess();
            return;
        }
        if (m_text.contains(m_minus)) {
            failUpload(TransferFailure::DeviceRefused);
            return;
        }
        m_commandTimer->start(m_timings.uploadSilenceMs);
    }
}

// Ends the upload and reports how much was confirmed, not how much was written. The cut is noted
// before the state turns idle, so a slot on that holdChanged sees the cut upload and not a free
// port.
void SerialCommunicator::failUpload(TransferFailure why)
{
    const QString text = TransferEnd::sendFailed(m_sendFileNo, u32_t(m_confirmed), u32_t(m_total), why);
    m_commandTimer->stop();
    m_text.clear();
    m_uploadStep = 0;
    // Only the device's "-" ends the upload on its side too.
    if (why != TransferFailure::DeviceRefused)
        noteUploadCut();
    setState(SerialIdle);
    m_sendPtr = nullptr;
    m_outgoing.clear();
    sayFailure(text);
    emit transferFailed(m_sendFileNo, text);
    emit finished();
}

// Does nothing unless an upload runs or a download waits for its size or data, so callers need not
// check first. Online views and awaited replies are left alone.
void SerialCommunicator::failTransferWithLink(TransferFailure why)
{
    if (m_state == SerialUpload) {
        failUpload(why);
    } else if (m_state == SerialDownload && (m_readState == 1 || m_readState == 2)) {
        const QString text = TransferEnd::receiveFailed(u8_t(m_readFileNo), u32_t(m_totalReceived), u32_t(m_fileSize), why);
        m_commandTimer->stop();
        m_text.clear();
        m_readState = 0;
        m_poked = false;
        setState(SerialIdle);
        m_received.clear();
        sayFailure(text);
        emit transferFailed(u8_t(m_readFileNo), text);
    }
}

// Reached both when the device confirmed the whole file and when the silence timer ran out;
// m_uploadStep tells the two apart. sendCompleted is emitted only after a confirmed upload,
// following finished.
void SerialCommunicator::endProcess()
{
    m_text.clear();
    if (m_state == SerialUpload) {
        if (m_uploadStep != 4) {
            failUpload(TransferFailure::DeviceSilent);
            return;
        }
        m_commandTimer->stop();
        m_uploadStep = 0;
        setState(SerialIdle);
        m_sendPtr = nullptr;
        m_outgoing.clear();
        emit finished();
        emit sendCompleted(m_sendFileNo);
    } else if (m_state == SerialOnlineView) {
        emit consoleMessage(QStringLiteral("> The device is not responding. Perhaps loaded file is corrupted."), kRed);
        stopOnline();
        emit onlineStopped();
        m_uploadStep = 0;
        setState(SerialIdle);
    }
}

// ---- Download ----

void SerialCommunicator::getFile(u8_t file, QObject *requester)
{
    if (transferRunning()) {
        qCDebug(lfComm) << "getFile: a transfer holds the port; ignored";
        return;
    }
    m_requester = requester;
    m_readFileNo = file;
    m_pokes = 0;
    m_poked = false;
    m_pokeAnswered = false;
    m_partStart = 0;
    setState(SerialDownload);
    // Here 1 waits for the file's size and 2 gathers its parts; finishing sets 3, and a failure or
    // a closed port sets 0.
    m_readState = 1;
    m_received.clear();
    m_nextPos = 0;
    m_totalReceived = 0;
    m_fileSize = 0;
    m_partReceived = 0;
    m_partSize = 0;
    m_archiveHeaderSeen = 0;
    m_text.clear();
    m_port->clear(QSerialPort::Input);
    // Asks for the size first: file 4 gives "AT+FILEREAD=4,?", and downloadStepRun asks for data
    // once the number has come.
    sendCommand(SerialFileRead, QStringLiteral("%1,?").arg(file));
    m_commandTimer->start(m_timings.commandMs);
}

// The argument is file, offset and length. Input is cleared first, because the bytes that follow
// are counted as this part's data without any framing.
void SerialCommunicator::requestPart(const QString &argument)
{
    m_port->clear(QSerialPort::Input);
    sendCommand(SerialFileRead, argument);
}

void SerialCommunicator::downloadStepRun()
{
    if (m_readState == 1) {
        // The line end must be there, or a number still arriving would be cut short: "FILEREAD=12"
        // waits until "34\n\r" makes it 1234. The last match counts when several have gathered.
        static const QRegularExpression sizeReply(QStringLiteral("(%1=)+\\d+\\n+\\r").arg(QStringLiteral("FILEREAD")));
        const QString text = QString::fromLatin1(m_text);
        QString last;
        QRegularExpressionMatchIterator it = sizeReply.globalMatch(text);
        while (it.hasNext())
            last = it.next().captured(0);
        if (last.isEmpty()) {
            qCDebug(lfComm) << "FILEREAD=ERROR";
            if (m_text.size() > kMaxPendingText)
                m_text = m_text.right(256);
            return;
        }
        // The pattern allows a repeated prefix, and this removes each copy of it.
        last.remove(QStringLiteral("FILEREAD="));
        const int size = last.trimmed().toInt();
        m_text.clear();
        if (size <= 0) {
            // An empty file: report it; never ask the device for a factory reset.
            m_commandTimer->stop();
            m_readState = 3;
            setState(SerialIdle);
            m_received.clear();
            m_finished.clear();
            sayReceived(0);
            emit receiveProgress(0, 0);
            emit onFileRecv(u8_t(m_readFileNo), &m_finished, 0);
            return;
        }
        m_fileSize = size;
        m_readState = 2;
        m_pokes = 0;
        // A size of 600 is fetched as 256 bytes from 0, 256 from 256 and 88 from 512.
        const int part = std::min(size, kPiece);
        m_nextPos = part;
        m_partStart = 0;
        m_partSize = part;
        m_partReceived = 0;
        requestPart(QStringLiteral("%1,0,%2").arg(m_readFileNo).arg(m_partSize));
        return;
    }
    if (m_readState != 2) {
        m_text.clear();
        return;
    }
    if (m_poked) {
        // Bytes after a poke are its answer, or a part's that the poke made ambiguous:
        // none is file data. The rest of the part is asked for again once all is quiet.
        m_text.clear();
        m_pokeAnswered = true;
        m_commandTimer->start(m_timings.commandMs);
        return;
    }
    const int k = m_text.size();
    // Bytes beyond the part asked for are dropped: with 80 of 88 held, a block of 12 adds 8 and
    // loses 4.
    int take = k;
    if (m_partReceived + k > m_partSize)
        take = m_partSize - m_partReceived;
    m_partReceived += take;
    m_totalReceived += take;
    m_received.append(m_text.constData(), take);
    m_text.clear();
    // Kept for the block in which the header changes the size. If a reported size of 200 has just
    // come whole, the download ends there, even when the header raises m_fileSize to 10020.
    const int sizeBefore = m_fileSize;
    // File 4 carries its own length: its first four bytes, little-endian, plus 20 replace the
    // reported size. Bytes 10 27 00 00 (hex) mean 10000 and give 10020. This is done once, when at
    // least 20 bytes are held, and is capped because m_fileSize is an int.
    if (m_totalReceived > 19 && m_readFileNo == 4 && !m_archiveHeaderSeen) {
        const uchar *h = reinterpret_cast<const uchar *>(m_received.constData());
        const quint32 length = quint32(h[0]) | quint32(h[1]) << 8 | quint32(h[2]) << 16 | quint32(h[3]) << 24;
        m_fileSize = int(std::min<quint64>(quint64(length) + 20, quint64(INT_MAX)));
        m_archiveHeaderSeen = 1;
    }
    emit receiveProgress(u32_t(m_totalReceived), u32_t(m_fileSize));
    if (m_partReceived < m_partSize) {
        m_commandTimer->start(m_timings.commandMs);
        return;
    }
    // A part arrived whole: the device answers.
    m_pokes = 0;
    // The header can make the size smaller than what is held: then the file is complete.
    if (m_totalReceived == sizeBefore || m_totalReceived >= m_fileSize) {
        finishDownload();
        return;
    }
    m_partReceived = 0;
    const int part = std::min(m_fileSize - m_totalReceived, kPiece);
    // Remembered so that onTimeout can ask again for just the missing end of this part.
    m_partStart = m_nextPos;
    m_partSize = part;
    requestPart(QStringLiteral("%1,%2,%3").arg(m_readFileNo).arg(m_nextPos).arg(part));
    m_nextPos += part;
    m_commandTimer->start(m_timings.commandMs);
}

void SerialCommunicator::finishDownload()
{
    m_commandTimer->stop();
    m_readState = 3;
    // Idle before the signals, so a slot that receives the file may start the next transfer at
    // once.
    setState(SerialIdle);
    // The header may have made the file smaller than what had come: 256 bytes held with a size of
    // 120 are cut to 120.
    if (m_fileSize > 0 && m_received.size() > m_fileSize)
        m_received.truncate(m_fileSize);
    // Receivers get a pointer to m_finished, not to m_received, which the next getFile clears. The
    // content stays as it is until another download completes, so a receiver that needs it longer
    // must copy it.
    m_finished = m_received;
    sayReceived(u32_t(m_finished.size()));
    emit receiveProgress(u32_t(m_fileSize), u32_t(m_fileSize));
    emit onFileRecv(u8_t(m_readFileNo), &m_finished, u32_t(m_received.size()));
    qCDebug(lfComm) << "GETFILE_COMPLETED:";
}

void SerialCommunicator::sayReceived(u32_t size)
{
    // An empty text means there is no line to print.
    const QString done = TransferEnd::receiveDone(u8_t(m_readFileNo), size);
    if (!done.isEmpty())
        emit consoleMessage(QStringLiteral("> ") + done, kBlue);
}

// The timer repeats until it is stopped, so a silent download comes back here without a restart.
// For an upload, one silent period is enough to fail it.
void SerialCommunicator::onTimeout()
{
    if (m_state == SerialUpload) {
        // The device stayed silent during an upload.
        endProcess();
        return;
    }
    if (m_state != SerialDownload || (m_readState != 1 && m_readState != 2))
        return;
    if (m_readState == 2 && m_poked && m_pokeAnswered) {
        // The device answered the poke and is quiet again: the rest of the part.
        m_poked = false;
        m_pokeAnswered = false;
        // Asks only for what is missing: a part of 256 bytes from 512 with 100 received is
        // continued from 612 with length 156.
        requestPart(QStringLiteral("%1,%2,%3")
                        .arg(m_readFileNo)
                        .arg(m_partStart + m_partReceived)
                        .arg(m_partSize - m_partReceived));
        return;
    }
    // A device poked this often without bringing a part is not answering.
    if (++m_pokes > m_timings.downloadPokeLimit) {
        failTransferWithLink(TransferFailure::DeviceSilent);
        return;
    }
    // While the size is still awaited nothing is written; those timeouts are only counted.
    if (m_readState == 2) {
        // The poke reads one byte of file 4, whichever file is being fetched, just to see whether
        // the device answers. The flag goes up before the write, so downloadStepRun drops the
        // answer instead of adding it to the file.
        m_poked = true;
        sendCommand(SerialFileRead, QStringLiteral("4,0,1"));
        qCDebug(lfComm) << " BUS HANGED, POKING...";
    }
}

// ---- Online view ----

bool SerialCommunicator::startOnline(int periodMs)
{
    // Any other use of the port refuses the view, including the hold after a cut upload, during
    // which the start line would not be written.
    if (!m_port->isOpen() || hold().kind != LinkHold::None)
        return false;
    setState(SerialOnlineView);
    emit consoleMessage(QStringLiteral("> Starting online viewing "), kBlue);
    writeText(QStringLiteral("AT+ONLINE=%1").arg(periodMs) + kLineEnd);
    m_commandTimer->setInterval(40 * periodMs);
    m_commandTimer->start();
    return true;
}

void SerialCommunicator::stopOnline()
{
    // A transfer holds the port: no online view runs, and nothing is written into its stream.
    if (transferRunning())
        return;
    // Drops a half packet, which would otherwise be joined to the first bytes of the next view.
    m_parser->resetParser();
    m_commandTimer->stop();
    // No answer to this line is awaited, so nothing here could tell whether a single copy got
    // through.
    for (int i = 0; i < 3; ++i)
        writeText(QStringLiteral("AT+ONLINE=0") + kLineEnd);
    // Idle before the wait, so stream bytes that are read meanwhile are thrown away.
    setState(SerialIdle);
    CommWait::wait(m_timings.stopOnlineWaitMs);
}

void SerialCommunicator::processOnline()
{
    m_parser->parseNextMessage();
}

void SerialCommunicator::onlineError(int code)
{
    // Code 0 is reported as a lost connection, any other code as a device that does not respond.
    emit consoleMessage(code == 0 ? QStringLiteral("> Device connection lost.")
                                  : QStringLiteral("> The device is not responding. Perhaps loaded file is corrupted."),
                        kRed);
    stopOnline();
}

void SerialCommunicator::sleepFor(int seconds)
{
    CommWait::wait(seconds * 1000);
}

// ---- Port and progress ----

void SerialCommunicator::onPortClosed()
{
    // Said before the link's end is announced, so whoever follows the link has it.
    const TransferFailure why = m_closingHere ? TransferFailure::ConnectionClosed : TransferFailure::DeviceDisconnected;
    failTransferWithLink(why);
    if (m_state == SerialAwaitReply)
        failCommand(why);
    // The timers end with the port, so none left over can act on the next connection.
    m_commandTimer->stop();
    m_replyTimer->stop();
    m_closeDelayTimer->stop();
    emit portClosed();
    m_uploadStep = 0;
    setState(SerialIdle);
    m_readState = 0;
}

void SerialCommunicator::printProgress(int percent)
{
    QString text = QStringLiteral("% ") + QString::number(percent);
    // Pads the text to five characters so its length stays even: 7 gives "% 7..", 42 gives "% 42."
    // and 100 fits as it is.
    while (text.size() < 5)
        text += QLatin1Char('.');
    emit progressInfo(QStringLiteral("<b><FONT COLOR=#0B610B>") + text + QStringLiteral("</FONT></b>"));
}

void SerialCommunicator::serialStateChanged(const QStringList &)
{
    // The new list is not looked at; a change of ports raises the same signal whether one came or
    // went.
    emit portError(0);
}

void SerialCommunicator::printConsole(const QString &, const QString &)
{
}
