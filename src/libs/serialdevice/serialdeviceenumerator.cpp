/*
 * Polls the list of serial ports on a timer and reports it when it changes. Each check merges the
 * system's names with the extra ports shared by the whole process and compares the result with the
 * list last emitted. systemPorts is virtual, so a subclass can supply other names.
 */
#include "serialdevice/serialdeviceenumerator.h"

#include <QSerialPortInfo>

namespace {
QStringList &extraPorts()
{
    static QStringList ports;
    return ports;
}
} // namespace

SerialDeviceEnumerator::SerialDeviceEnumerator(QObject *parent)
    : QObject(parent)
{
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &SerialDeviceEnumerator::check);
}

void SerialDeviceEnumerator::setExtraPorts(const QStringList &ports)
{
    extraPorts() = ports;
}

QStringList SerialDeviceEnumerator::systemPorts() const
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    return names;
}

QStringList SerialDeviceEnumerator::devicesAvailable() const
{
    QStringList names = systemPorts() + extraPorts();
    names.removeDuplicates();
    // Sorted and without duplicates, the same ports give equal lists in whatever order they were
    // found, so check sees no change.
    names.sort();
    return names;
}

void SerialDeviceEnumerator::setEnabled(bool enabled)
{
    if (!enabled) {
        // m_lastReported is kept, so enabling again reports only a list that differs from it.
        m_poll.stop();
        return;
    }
    if (m_poll.isActive())
        return;
    check();
    m_poll.start();
}

void SerialDeviceEnumerator::check()
{
    const QStringList names = devicesAvailable();
    if (names == m_lastReported)
        return;
    // Stored before the signal, so a slot that leads back into check does not get the same list
    // again.
    m_lastReported = names;
    emit hasChanged(names);
}
