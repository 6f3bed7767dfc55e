/*
 * Plays a device at the far end of a pseudo-terminal: incoming bytes are gathered into CR LF
 * lines, and each finished line is looked up in the reply table and answered at once or in two
 * halves. A successful start() must come first, since it hooks up the reading.
 */
#include "atdevicestandin.h"

#include <QSerialPort>
#include <QTimer>

AtDeviceStandIn::AtDeviceStandIn(QObject *parent)
    : QObject(parent)
{
    replies.insert(QStringLiteral("AT+VERSION=?"), "VERSION=17.30\r\n");
}

bool AtDeviceStandIn::start()
{
    if (!pair.start())
        return false;
    connect(pair.device(), &QSerialPort::readyRead, this, &AtDeviceStandIn::onReadyRead);
    return true;
}

void AtDeviceStandIn::onReadyRead()
{
    const QByteArray bytes = pair.device()->readAll();
    raw += bytes;
    for (const char c : bytes) {
        m_line += c;
        // An unfinished line stays in m_line until the next read, so a command split over reads
        // still gets one reply.
        if (!m_line.endsWith("\r\n"))
            continue;
        const QString line = QString::fromUtf8(m_line.left(m_line.size() - 2));
        m_line.clear();
        lines.append(line);
        const QByteArray reply = replies.value(line, QByteArray("ERROR\r\n"));
        if (!inPieces) {
            write(reply);
            continue;
        }
        // "VERSION=17.30\r\n" is 15 bytes, so "VERSION" goes now and "=17.30\r\n" 150 ms later.
        const int half = reply.size() / 2;
        write(reply.left(half));
        QTimer::singleShot(150, this, [this, rest = reply.mid(half)] { write(rest); });
    }
}
