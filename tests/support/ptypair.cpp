/*
 * Runs socat to link two pseudo-terminals under names in a temporary folder, and holds the device
 * end open as a serial port. start() has to succeed before write() has a port to use; stop() also
 * runs from the destructor, while the folder still exists.
 */
#include "ptypair.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QtTest>

PtyPair::PtyPair(QObject *parent)
    : QObject(parent)
{
}

PtyPair::~PtyPair()
{
    stop();
}

QString PtyPair::pcPort() const
{
    return m_dir.filePath(QStringLiteral("pc"));
}

QString PtyPair::pcDevice() const
{
    return QFileInfo(pcPort()).canonicalFilePath();
}

QString PtyPair::devicePort() const
{
    return m_dir.filePath(QStringLiteral("dev"));
}

bool PtyPair::start()
{
    m_socat = new QProcess(this);
    m_socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(pcPort()),
                                            QStringLiteral("pty,raw,echo=0,link=%1").arg(devicePort())});
    if (!m_socat->waitForStarted(3000))
        return false;
    // A started process has not necessarily created its links yet, so wait for both before
    // resolving one.
    if (!QTest::qWaitFor([this] { return QFileInfo::exists(pcPort()) && QFileInfo::exists(devicePort()); }, 5000))
        return false;
    m_device = new QSerialPort(this);
    m_device->setPortName(QFileInfo(devicePort()).canonicalFilePath());
    return m_device->open(QIODevice::ReadWrite);
}

void PtyPair::write(const QByteArray &bytes)
{
    m_device->write(bytes);
    m_device->flush();
}

void PtyPair::stop()
{
    if (m_device)
        m_device->close();
    if (m_socat && m_socat->state() != QProcess::NotRunning) {
        // Ask first, kill after two seconds; a later stop() finds the process not running and
        // skips this.
        m_socat->terminate();
        if (!m_socat->waitForFinished(2000))
            m_socat->kill();
        m_socat->waitForFinished(1000);
    }
}
