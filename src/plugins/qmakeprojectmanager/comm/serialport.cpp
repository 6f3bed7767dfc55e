#include "comm/serialport.h"

#include "comm/commandmask.h"
#include "comm/commlog.h"
#include "comm/commwait.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

SerialPort::SerialPort(QObject *parent)
    : QSerialPort(parent)
    , m_pollTimer(new QTimer(this))
{
    m_pollTimer->setInterval(500);
    connect(m_pollTimer, &QTimer::timeout, this, &SerialPort::checkPort);
    connect(this, &QSerialPort::readyRead, this, &SerialPort::dataReady);
    connect(this, &QSerialPort::errorOccurred, this, &SerialPort::handleError);
}

QString SerialPort::systemPortName(const QString &name)
{
#ifdef Q_OS_WIN
    // COM10 and above are reached through the device namespace.
    if (name.size() > 4)
        return QStringLiteral("\\\\.\\") + name;
#endif
    return name;
}

bool SerialPort::openPort(const QSerialPortInfo &info)
{
    if (isOpen())
        close();
    setPort(info);
    return _openPort();
}

bool SerialPort::openPort(const QString &name)
{
    if (isOpen())
        close();
    setPortName(systemPortName(name));
    return _openPort();
}

bool SerialPort::_openPort()
{
    if (!open(QIODevice::ReadWrite))
        return false;
    setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    setDataBits(QSerialPort::Data8);
    setParity(QSerialPort::NoParity);
    setStopBits(QSerialPort::OneStop);
    setFlowControl(QSerialPort::NoFlowControl);
    CommWait::wait(m_openSettleMs); // let the device settle before the first command
    if (!isOpen())
        return false;
    m_pollTimer->start();
    emit portOpened(portName());
    qCDebug(lfComm) << "port acik";
    return true;
}

int SerialPort::receive(int count, char *data)
{
    return static_cast<int>(read(data, count));
}

void SerialPort::send(int count, const char *bytes)
{
    if (!isOpen())
        return;
    write(bytes, count);
    // The byte count, not the bytes: they may be binary, or a password.
    qCDebug(lfComm) << "SerialPort::send : " << count;
}

void SerialPort::sendString(const QString &text)
{
    if (!isOpen())
        return;
    write(text.toLatin1());
    qCDebug(lfComm) << "SerialPort::sendString : " << CommandMask::mask(text);
}

void SerialPort::closePort()
{
    m_pollTimer->stop();
    if (m_closing)
        return;
    m_closing = true;
    CommWait::wait(m_closeSettleMs);
    m_closing = false;
    closeNow();
}

void SerialPort::closeNow()
{
    if (!isOpen())
        return;
    close();
    emit portClosed();
    emit consoleMessage(QStringLiteral("Port Closed."), QStringLiteral("#0000FF"));
}

void SerialPort::checkPort()
{
    if (bytesAvailable() > 0)
        emit dataReady();
}

bool SerialPort::farEndGone() const
{
#ifdef Q_OS_UNIX
    if (!isOpen())
        return false;
    pollfd port{int(handle()), POLLIN, 0};
    return ::poll(&port, 1, 0) == 1 && (port.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return false;
#endif
}

void SerialPort::handleError(QSerialPort::SerialPortError error)
{
    // A read can fail once when the poll took the bytes first; it fails for good when the
    // far end hung up (a pseudo-terminal's other side gone).
    if (error == QSerialPort::ResourceError || (error == QSerialPort::ReadError && farEndGone())) {
        // The device is gone: close at once, the error repeats while the port is open.
        m_pollTimer->stop();
        closeNow();
    }
}
