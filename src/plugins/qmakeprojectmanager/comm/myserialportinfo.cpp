/*
 * Polls the system's serial ports on a timer, adds the extra paths that exist, and emits
 * hasChanged when the sorted list differs from the last one; a single lazily created instance does
 * this for the process.
 */
#include "comm/myserialportinfo.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

MySerialPortInfo *MySerialPortInfo::self = nullptr;

namespace {
QStringList &extraPortList()
{
    static QStringList list;
    return list;
}
} // namespace

MySerialPortInfo *MySerialPortInfo::instance()
{
    if (!self)
        self = new MySerialPortInfo;
    return self;
}

void MySerialPortInfo::resetInstance()
{
    delete self;
    self = nullptr;
}

MySerialPortInfo::MySerialPortInfo()
    : m_timer(new QTimer(this))
{
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &MySerialPortInfo::checkAvailblePorts);
    // This first scan runs before anyone can connect to hasChanged, so the starting list is read
    // through devicesAvailable().
    checkAvailblePorts();
    m_timer->start();
}

MySerialPortInfo::~MySerialPortInfo()
{
    if (self == this)
        self = nullptr;
}

void MySerialPortInfo::setPollInterval(int ms)
{
    m_timer->start(ms);
}

void MySerialPortInfo::setExtraPorts(const QStringList &paths)
{
    extraPortList() = paths;
}

QStringList MySerialPortInfo::extraPorts()
{
    return extraPortList();
}

void MySerialPortInfo::checkAvailblePorts()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &p : ports)
        names << p.portName();
    for (const QString &path : qAsConst(extraPortList()))
        if (QFileInfo::exists(path) && !names.contains(path))
            names << path;
    // Sorted, so that a mere change in enumeration order does not count as a change.
    std::sort(names.begin(), names.end());
    if (names != m_ports) {
        m_ports = names;
        emit hasChanged(m_ports);
    }
}
