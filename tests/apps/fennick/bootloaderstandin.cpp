/*
 * Plays a device's boot loader for the tests, taking what arrives at the device end of the pair
 * byte by byte. A byte belongs to the image while m_expected is positive and to a text line
 * otherwise; an announcement line switches to the image, and the image's last byte switches back.
 * With answer false, each '+' is left to the test, through write().
 */
#include "bootloaderstandin.h"

#include <QSerialPort>

BootLoaderStandIn::BootLoaderStandIn(QObject *parent)
    : QObject(parent)
{
}

BootLoaderStandIn::~BootLoaderStandIn()
{
    stop();
}

QString BootLoaderStandIn::pcPort() const
{
    return m_pair.pcPort();
}

bool BootLoaderStandIn::start()
{
    if (!m_pair.start())
        return false;
    connect(m_pair.device(), &QSerialPort::readyRead, this, &BootLoaderStandIn::onReadyRead);
    return true;
}

void BootLoaderStandIn::stop()
{
    m_pair.stop();
}

void BootLoaderStandIn::write(const QByteArray &bytes)
{
    m_pair.write(bytes);
}

void BootLoaderStandIn::onReadyRead()
{
    const QByteArray bytes = m_pair.device()->readAll();
    raw += bytes;
    for (const char c : bytes) {
        if (m_expected > 0) {
            firmware += c;
            ++m_sinceAck;
            const bool complete = firmware.size() >= m_expected;
            // For 1000 bytes the chunks are 256, 256, 256 and 232; the last brings doneText in
            // place of a '+'.
            if (m_sinceAck == 256 || complete) {
                chunks.append(m_sinceAck);
                m_sinceAck = 0;
                if (complete) {
                    m_expected = -1;
                    write(doneText);
                    emit finished();
                } else if (answer) {
                    write("+");
                }
            }
            continue;
        }
        if (c != '\r') {
            m_line += c;
            continue;
        }
        const QString line = QString::fromLatin1(m_line);
        m_line.clear();
        lines.append(line);
        if (line.startsWith(QLatin1String("AT+FIRMWARE="))) {
            m_expected = line.mid(12).toInt();
            firmware.clear();
            m_sinceAck = 0;
            if (answer && m_expected > 0)
                write("+");
        }
    }
}
