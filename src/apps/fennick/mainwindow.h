#pragma once

#include <QByteArray>
#include <QFile>
#include <QMainWindow>
#include <QStringList>

class QTimer;
class SerialPort;

namespace Ui {
class MainWindow;
}

// The firmware updater's window: opens the device's USB serial port, can bring
// the device to its boot prompt, and streams a ".za3" image in 256-byte chunks,
// each released by a '+' from the device.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    static constexpr int ChunkSize = 256;

    // Waits of the boot switch, in milliseconds (tests shorten them).
    void setBootTimes(int rebootWaitMs, int promptWaitMs, int resetPumps);
    bool isPortOpen() const { return m_portOpen; }
    bool isLoading() const { return m_loading; }
    int bytesSent() const { return m_bytesSent; }
    SerialPort *serialPort() const { return m_serial; }

public slots:
    void SendTimer_callback();
    void comportsUpdated(const QStringList &ports);
    void serial_on_recv();
    void serial_on_close();
    void sendCmdReset();
    void sendCmdVersion();
    void sendCmdStopBoot();

private slots:
    void on_pushButton_start_clicked();
    void on_pushButton_stopBoot_clicked();
    void on_pushButton_Firmware_clicked();
    void on_pushButton_sendCommand_clicked();
    void on_pushButton_openPort_clicked();
    void on_pushButton_closePort_clicked();
    void onBootWaitTimeout();
    void on_toolButton_clearLog_clicked();
    void on_pushButton_switchToBoot_clicked();

private:
    void refillPorts();
    void sendNextChunk();
    void startDownload();
    void updateControls();
    void waitSeconds(int seconds, const QString &text);
    void writeText(const QString &text);
    void appendLog(const QString &text);
    void pump(int passes);

    Ui::MainWindow *ui;
    SerialPort *m_serial = nullptr;
    QStringList m_ports;
    QString m_portName;
    bool m_portOpen = false;
    bool m_fileChosen = false;
    bool m_loading = false;
    bool m_stopped = false; // the last download ended with the port closed

    QByteArray m_firmwareData;
    int m_firmwareSize = 0;
    int m_bytesSent = 0;
    int m_sendDelay = 0;
    QTimer *m_sendTimer = nullptr;
    QTimer *m_bootWaitTimer = nullptr;
    int m_promptWaitMs = 2000;
    int m_rebootWaitMs = 5000;
    int m_resetPumps = 100000;
    QByteArray m_rxData;
    QFile m_echoFile;
};
