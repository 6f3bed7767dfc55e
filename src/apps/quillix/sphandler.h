#pragma once

#include "quillix/secretcommand.h"
#include "serialdevice/qextserialport.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QTextDecoder;

// The terminal's one serial link: opens a port by name, reports what arrives
// as console text on a 100 ms poll, and sends text commands ended by CR LF.
class SpHandler : public QObject
{
    Q_OBJECT
public:
    static SpHandler *instance();
    ~SpHandler() override;

    bool openPort(const QString &name, BaudRateType baudRate, DataBitsType dataBits, ParityType parity,
                  StopBitsType stopBits, FlowType flowControl);
    void closePort();

signals:
    // write true: raw received text, inserted unchanged; false: a status or echo line.
    void portMessage(const QString &text, bool write = false);

public slots:
    void readMessage();
    void checkPort();
    void processMessage();
    void sendTextCommand(const QString &cmd);

private:
    SpHandler();
    void showHeld();

    QextSerialPort *port = nullptr;
    QByteArray lastChunk;
    QByteArray receiveBuffer;
    QTimer *pollTimer = nullptr;
    // Keeps a letter split across two reads whole.
    std::unique_ptr<QTextDecoder> decoder;
    // A password the device repeats is not shown.
    SecretCommand::ReceivedTextMasker masker;
};
