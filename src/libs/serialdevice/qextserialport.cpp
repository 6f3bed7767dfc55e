/*
 * Wraps a QSerialPort in a QIODevice of its own. Each setting is stored first and handed to the
 * port by applySettings, which does nothing while the port is closed; open calls it again, so
 * earlier choices take hold then. Reads and writes on this device end in readData and writeData,
 * which pass them to the port.
 */
#include "serialdevice/qextserialport.h"

namespace {

// PAR_NONE leaves the switch and gets NoParity, as does a value outside the enum. The two
// overloads below fall back in the same way, to one stop bit and to no flow control.
QSerialPort::Parity toQt(ParityType parity)
{
    switch (parity) {
    case PAR_ODD: return QSerialPort::OddParity;
    case PAR_EVEN: return QSerialPort::EvenParity;
    case PAR_SPACE: return QSerialPort::SpaceParity;
    case PAR_MARK: return QSerialPort::MarkParity;
    case PAR_NONE: break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(StopBitsType bits)
{
    switch (bits) {
    case STOP_1_5: return QSerialPort::OneAndHalfStop;
    case STOP_2: return QSerialPort::TwoStop;
    case STOP_1: break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::FlowControl toQt(FlowType flow)
{
    switch (flow) {
    case FLOW_HARDWARE: return QSerialPort::HardwareControl;
    case FLOW_XONXOFF: return QSerialPort::SoftwareControl;
    case FLOW_OFF: break;
    }
    return QSerialPort::NoFlowControl;
}

} // namespace

QextSerialPort::QextSerialPort(QObject *parent)
    : QIODevice(parent)
{
    // Bytes leave through m_port, so its signal has to be passed on for listeners of this device
    // to learn of them.
    connect(&m_port, &QSerialPort::bytesWritten, this, &QIODevice::bytesWritten);
}

QextSerialPort::~QextSerialPort()
{
    close();
}

void QextSerialPort::setPortName(const QString &name)
{
    m_port.setPortName(name);
}

QString QextSerialPort::portName() const
{
    return m_port.portName();
}

void QextSerialPort::setBaudRate(BaudRateType rate)
{
    m_baudRate = rate;
    applySettings();
}

void QextSerialPort::setDataBits(DataBitsType bits)
{
    m_dataBits = bits;
    applySettings();
}

void QextSerialPort::setParity(ParityType parity)
{
    m_parity = parity;
    applySettings();
}

void QextSerialPort::setStopBits(StopBitsType bits)
{
    m_stopBits = bits;
    applySettings();
}

void QextSerialPort::setFlowControl(FlowType flow)
{
    m_flow = flow;
    applySettings();
}

void QextSerialPort::setTimeout(long, long)
{
}

void QextSerialPort::applySettings()
{
    if (!m_port.isOpen())
        return;
    m_port.setBaudRate(m_baudRate);
    // The enum's values are the bit counts themselves, as in QSerialPort::DataBits, so a cast is
    // enough: DATA_7 is 7, which is Data7. Parity, stop bits and flow control are numbered
    // differently and go through toQt.
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(m_dataBits));
    m_port.setParity(toQt(m_parity));
    m_port.setStopBits(toQt(m_stopBits));
    m_port.setFlowControl(toQt(m_flow));
}

bool QextSerialPort::open(OpenMode mode)
{
    if (isOpen())
        close();
    // QSerialPort refuses modes such as Append, Text and Unbuffered, so only the read and write
    // bits reach it. If it fails to open, this device stays closed too.
    if (!m_port.open(mode & QIODevice::ReadWrite))
        return false;
    // Must follow the opening of the port, or applySettings would return without doing anything.
    applySettings();
    // Unbuffered: the serial port keeps the only buffer, so bytesAvailable is exact.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void QextSerialPort::close()
{
    // The port and this device are checked separately, so closing twice does no harm. The port
    // goes first: slots on aboutToClose, which QIODevice::close emits, find it already closed.
    if (m_port.isOpen())
        m_port.close();
    if (isOpen())
        QIODevice::close();
}

qint64 QextSerialPort::bytesAvailable() const
{
    // The base class adds the bytes it holds itself, such as those put back with ungetChar.
    return m_port.bytesAvailable() + QIODevice::bytesAvailable();
}

qint64 QextSerialPort::bytesToWrite() const
{
    return m_port.bytesToWrite();
}

void QextSerialPort::flush()
{
    m_port.flush();
}

QString QextSerialPort::errorString() const
{
    return m_port.errorString();
}

qint64 QextSerialPort::readData(char *data, qint64 maxSize)
{
    return m_port.read(data, maxSize);
}

qint64 QextSerialPort::writeData(const char *data, qint64 size)
{
    return m_port.write(data, size);
}
