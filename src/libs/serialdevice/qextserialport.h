#pragma once

#include <QIODevice>
#include <QSerialPort>

enum BaudRateType { BAUD1200 = 1200, BAUD2400 = 2400, BAUD4800 = 4800, BAUD9600 = 9600, BAUD19200 = 19200,
                    BAUD38400 = 38400, BAUD57600 = 57600, BAUD115200 = 115200 };
enum DataBitsType { DATA_5 = 5, DATA_6 = 6, DATA_7 = 7, DATA_8 = 8 };
enum ParityType { PAR_NONE, PAR_ODD, PAR_EVEN, PAR_SPACE, PAR_MARK };
enum StopBitsType { STOP_1, STOP_1_5, STOP_2 };
enum FlowType { FLOW_OFF, FLOW_HARDWARE, FLOW_XONXOFF };

// A serial port with the settings-by-setter interface the terminal was written
// against. The port name is a system name ("ttyUSB0") or a full device path.
// Settings given while the port is closed take effect when it opens. The port
// is polled: it never emits readyRead, the caller asks bytesAvailable. The read
// time-out has no effect, reads return what has arrived.
class QextSerialPort : public QIODevice
{
    Q_OBJECT
public:
    explicit QextSerialPort(QObject *parent = nullptr);
    ~QextSerialPort() override;

    void setPortName(const QString &name);
    QString portName() const;
    void setBaudRate(BaudRateType rate);
    BaudRateType baudRate() const { return m_baudRate; }
    void setDataBits(DataBitsType bits);
    DataBitsType dataBits() const { return m_dataBits; }
    void setParity(ParityType parity);
    ParityType parity() const { return m_parity; }
    void setStopBits(StopBitsType bits);
    StopBitsType stopBits() const { return m_stopBits; }
    void setFlowControl(FlowType flow);
    FlowType flowControl() const { return m_flow; }
    void setTimeout(long seconds, long milliseconds);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    void flush();
    QString errorString() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void applySettings();

    QSerialPort m_port;
    BaudRateType m_baudRate = BAUD9600;
    DataBitsType m_dataBits = DATA_8;
    ParityType m_parity = PAR_NONE;
    StopBitsType m_stopBits = STOP_1;
    FlowType m_flow = FLOW_OFF;
};
