#pragma once

#include "comm/commtypes.h"
#include "comm/myserialportinfo.h"
#include "comm/transferend.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QStringList>
#include <QVariant>

class OnlineParser;
class QTimer;
class SerialPort;

// The USB-serial side of the device link: "AT+" commands, file upload and
// download state machines and the USB online view. One instance per process.
class SerialCommunicator : public QObject
{
    Q_OBJECT
public:
    static SerialCommunicator *instance();
    static void resetInstance();

    bool openport(const QString &name, QSerialPort::BaudRate rate = QSerialPort::Baud115200);
    void closeport();
    void laggyClosePort(int seconds);
    bool isOpen() const;
    int getSerialState() const { return m_state; }
    void setSerialState(int state) { m_state = state; }
    void setLoginActive(bool active) { m_loginActive = active; }
    bool loginActive() const { return m_loginActive; }
    MySerialPortInfo *enumerator() const { return m_enumerator; }
    OnlineParser *onlineParser() const { return m_parser; }
    SerialPort *port() const { return m_port; }
    int uploadStep() const { return m_uploadStep; }
    int readSubState() const { return m_readState; }
    // Runs onTimeout: the wait for a command's answer, the silence during an upload.
    const QTimer *commandTimer() const { return m_commandTimer; }

    void sendCommand(PlcSerialCommand command, const QVariant &first = QVariant(), const QVariant &second = QVariant());
    void sendString(const QString &text);
    // The upload keeps its own copy of the bytes until it ends. An upload or download
    // asked for while another runs is ignored (callers refuse it first).
    void sendFile(u8_t file, const u8_t *data, u32_t size);
    void getFile(u8_t file);
    // An upload or download holds the port (file and direction when asked).
    bool transferRunning(u8_t *file = nullptr, bool *sending = nullptr) const;
    // The user ends the running upload or download: its one line, nothing more written.
    void cancelTransfer();
    // A send that cannot go where it was meant to: the failure line, nothing sent.
    void refuseSend(u8_t file, u32_t size, TransferFailure why = TransferFailure::NotConnected);
    // Writes a failure line that ends no transfer (a request refused before it started).
    void sayFailure(const QString &text);
    bool startOnline(int periodMs);
    void stopOnline();
    void sleepFor(int seconds);

    // Timer intervals and waits; tests shorten them.
    struct Timings
    {
        int commandMs = 2000;       // download poke and default command timer
        int downloadPokeLimit = 10; // pokes of a silent device before a download fails
        int uploadSilenceMs = 7000; // an upload ends when the device stays silent this long
        int replyMs = 2000;         // a reply without a line end is taken as it is after this
        int stopOnlineWaitMs = 3000;
        int openSettleMs = 200;
        int closeSettleMs = 100;
    };
    void setTimings(const Timings &timings);
    Timings timings() const { return m_timings; }

public slots:
    void readMessage();
    void onPortClosed();
    void endProcess();
    void printProgress(int percent);
    void serialStateChanged(const QStringList &ports);
    void processOnline();
    void printConsole(const QString &text, const QString &colour);
    void onTimeout();

signals:
    void advance(int percent);
    void finished();
    void newMessage();
    void onlineStopped();
    void portError(int code);
    void portClosed();
    void portOpened(const QString &port);
    void hasChanged(const QStringList &ports);
    void consoleMessage(const QString &text, const QString &colour);
    void progressInfo(const QString &text);
    void messageReceived(PlcSerialCommand command, const QVariant &value);
    void onFileRecv(u8_t FileNo, QByteArray *buffer, u32_t size);
    void sendCompleted(u8_t FileNo);
    // An upload ended without the device's last confirmation, or a download without
    // the whole file; text is the one line that says so (also written to the console).
    void transferFailed(u8_t FileNo, const QString &text);
    // The device confirmed the file up to offset.
    void sendProgress(u8_t FileNo, u32_t offset, u32_t filetotal);
    void receiveProgress(u32_t received, u32_t total);
    void receivedDatastr(const QString &text);

private:
    SerialCommunicator();
    ~SerialCommunicator() override;

    void sendBinaryFile(int remaining, const u8_t *data);
    void uploadStepRun();
    // The device holds the file up to position: progress, a line, the percentage.
    void confirmUpload(int position);
    void failUpload(TransferFailure why);
    // The link goes: an upload or download it carried fails with the one line.
    void failTransferWithLink(TransferFailure why);
    // Closes the port as this side asked, not as the device went.
    void closePortHere();
    void downloadStepRun();
    void replyStepRun();
    void takeReply();
    void finishDownload();
    void requestPart(const QString &argument);
    void onlineError(int code);
    int uploadPercent() const;

    static SerialCommunicator *m_Instance;

    SerialPort *m_port = nullptr;
    QPointer<MySerialPortInfo> m_enumerator;
    QByteArray m_lastBlock;
    QByteArray m_text;
    int m_lastCommand = -1;
    int m_state = SerialIdle;
    int m_uploadStep = 0;
    const QByteArray m_plus = "+";
    const QByteArray m_minus = "-";
    const QByteArray m_dot = ".";
    const QByteArray m_ok = "OK";
    const QByteArray m_ramFree = "RAM free size";
    OnlineParser *m_parser = nullptr;
    u8_t m_archiveHeaderSeen = 0;

    int m_remaining = 0; // bytes not yet written
    int m_confirmed = 0; // bytes the device confirmed
    int m_total = 0;
    QByteArray m_outgoing; // the file being uploaded, owned until the upload ends
    const u8_t *m_sendPtr = nullptr; // into m_outgoing
    u8_t m_sendFileNo = 0;

    QTimer *m_commandTimer = nullptr;
    QTimer *m_closeDelayTimer = nullptr;
    QTimer *m_replyTimer = nullptr;

    int m_readState = 0;
    int m_nextPos = 0;
    int m_partReceived = 0;
    int m_partSize = 0;
    int m_totalReceived = 0;
    int m_fileSize = 0;
    int m_readFileNo = 0;
    int m_pokes = 0; // of a silent device during this download
    QByteArray m_received;
    QByteArray m_finished;

    bool m_loginActive = false;
    bool m_closingHere = false;
    Timings m_timings;
};
