#pragma once

#include <QSerialPort>
#include <QSerialPortInfo>

class QTimer;

// The device's USB virtual serial port: fixed line settings (115200 8N1, no
// flow control), a read poll and console messages.
class SerialPort : public QSerialPort
{
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr);

    bool openPort(const QSerialPortInfo &info);
    bool openPort(const QString &name);
    int receive(int count, char *data);
    QString getPortName() const { return portName(); }
    QString lastError() const { return errorString(); }

    // Settling pauses after opening and before closing; the event loop keeps running.
    void setOpenSettleMs(int ms) { m_openSettleMs = ms; }
    void setCloseSettleMs(int ms) { m_closeSettleMs = ms; }
    static QString systemPortName(const QString &name);

public slots:
    void send(int count, const char *bytes);
    void sendString(const QString &text);
    void closePort();
    void checkPort();
    void handleError(QSerialPort::SerialPortError error);

signals:
    void consoleMessage(const QString &text, const QString &colour);
    void portOpened(const QString &port);
    void portClosed();
    void dataReady();

private:
    bool _openPort();
    void closeNow();
    // The other end of the line hung up.
    bool farEndGone() const;

    QTimer *m_pollTimer = nullptr;
    int m_openSettleMs = 200;
    int m_closeSettleMs = 100;
    bool m_closing = false;
};
