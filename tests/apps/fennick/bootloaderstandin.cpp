#include "bootloaderstandin.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QtTest>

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
    return m_dir.filePath(QStringLiteral("pc"));
}

bool BootLoaderStandIn::start()
{
    m_socat = new QProcess(this);
    m_socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(pcPort()),
                                            QStringLiteral("pty,raw,echo=0,link=%1").arg(m_dir.filePath(QStringLiteral("dev")))});
    if (!m_socat->waitForStarted(3000))
        return false;
    if (!QTest::qWaitFor([this] { return QFileInfo::exists(pcPort()) && QFileInfo::exists(m_dir.filePath(QStringLiteral("dev"))); },
                         5000))
        return false;
    m_device = new QSerialPort(this);
    m_device->setPortName(QFileInfo(m_dir.filePath(QStringLiteral("dev"))).canonicalFilePath());
    if (!m_device->open(QIODevice::ReadWrite))
        return false;
    connect(m_device, &QSerialPort::readyRead, this, &BootLoaderStandIn::onReadyRead);
    return true;
}

void BootLoaderStandIn::stop()
{
    if (m_device)
        m_device->close();
    if (m_socat && m_socat->state() != QProcess::NotRunning) {
        m_socat->terminate();
        if (!m_socat->waitForFinished(2000))
            m_socat->kill();
        m_socat->waitForFinished(1000);
    }
}

void BootLoaderStandIn::write(const QByteArray &bytes)
{
    m_device->write(bytes);
    m_device->flush();
}

void BootLoaderStandIn::onReadyRead()
{
    const QByteArray bytes = m_device->readAll();
    raw += bytes;
    for (const char c : bytes) {
        if (m_expected > 0) {
            firmware += c;
            ++m_sinceAck;
            const bool complete = firmware.size() >= m_expected;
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
