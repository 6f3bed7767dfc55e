#pragma once

#include <QObject>
#include <QSerialPortInfo>
#include <QStringList>

class QTimer;

// Process-wide watcher of the serial port list; reports changes with hasChanged.
class MySerialPortInfo : public QObject, public QSerialPortInfo
{
    Q_OBJECT
public:
    static MySerialPortInfo *instance();
    // Deletes the watcher; the next instance() creates a new one (tests).
    static void resetInstance();

    QStringList devicesAvailable() const { return m_ports; }
    void setPollInterval(int ms);

    // Extra port paths listed when they exist (pseudo-terminals are not
    // enumerated by the system's port list).
    static void setExtraPorts(const QStringList &paths);
    static QStringList extraPorts();

public slots:
    void checkNow() { checkAvailblePorts(); }

signals:
    void hasChanged(const QStringList &ports);

private slots:
    void checkAvailblePorts();

private:
    MySerialPortInfo();
    ~MySerialPortInfo() override;

    static MySerialPortInfo *self;
    QTimer *m_timer = nullptr;
    QStringList m_ports;
};
