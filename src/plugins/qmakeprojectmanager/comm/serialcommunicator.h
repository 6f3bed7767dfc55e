#pragma once

#include "comm/commtypes.h"
#include "comm/myserialportinfo.h"
#include "comm/transferend.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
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
    void setSerialState(int state) { setState(state); }
    void setLoginActive(bool active) { m_loginActive = active; }
    bool loginActive() const { return m_loginActive; }
    MySerialPortInfo *enumerator() const { return m_enumerator; }
    OnlineParser *onlineParser() const { return m_parser; }
    SerialPort *port() const { return m_port; }
    int uploadStep() const { return m_uploadStep; }
    int readSubState() const { return m_readState; }
    // Runs onTimeout: the wait for a command's answer, the silence during an upload.
    const QTimer *commandTimer() const { return m_commandTimer; }

    // requester: who asked, the one that the answer or the transfer's end belongs to.
    void sendCommand(PlcSerialCommand command, const QVariant &first = QVariant(), const QVariant &second = QVariant(),
                     QObject *requester = nullptr);
    void sendString(const QString &text);
    // The upload keeps its own copy of the bytes until it ends. An upload or download
    // asked for while another runs is ignored (callers refuse it first).
    void sendFile(u8_t file, const u8_t *data, u32_t size, QObject *requester = nullptr);
    void getFile(u8_t file, QObject *requester = nullptr);
    // Who asked for the transfer or the command answered now or last: its ends and
    // answers are its own.
    QObject *requester() const { return m_requester; }
    // An upload or download holds the port (file and direction when asked).
    bool transferRunning(u8_t *file = nullptr, bool *sending = nullptr) const;
    // What holds the port now (nothing, a transfer, the online view, a command's
    // answer, or an upload cut short that the device may still be inside).
    LinkHold hold() const;
    // The user ends the running upload or download: its one line, nothing more written.
    void cancelTransfer();
    // A send that cannot go where it was meant to (the port is not the one it was meant
    // for, or not open): the failure line, the asker's; nothing sent.
    void refuseSend(u8_t file, u32_t size, QObject *requester = nullptr);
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
        // The device drops an upload that stays this long without bytes: the port is
        // not written to for that long after an upload this side cut short.
        int deviceDropsUploadMs = 7000;
        int replyMs = 2000;         // a command's answer: a part without a line end is taken as
                                    // it is after this, and no answer at all ends the command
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
    // What holds the port changed (a transfer, the online view, a command's answer began
    // or ended, or a cut upload's wait ran out).
    void holdChanged();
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

    void setState(int state);
    // Every byte to the device goes through here; none while the device may still be
    // inside an upload that was cut short (it would be taken as that file's bytes).
    void write(const QByteArray &bytes);
    void writeText(const QString &text);
    // The upload ends without the device's end of it: the port stays unwritten until
    // the device has dropped it.
    void noteUploadCut();
    bool insideCutUpload() const;
    // The command awaiting an answer ends without one: its one line.
    void failCommand(TransferFailure why);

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
    // The download brought its whole file of size bytes: its one line.
    void sayReceived(u32_t size);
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
    int m_pokes = 0;            // pokes since the last part that arrived whole
    bool m_poked = false;       // a poke is out: what arrives now answers it, not the part
    bool m_pokeAnswered = false; // ... and the device answered it
    int m_partStart = 0;        // where the part asked for starts
    QByteArray m_received;
    QByteArray m_finished;

    bool m_loginActive = false;
    bool m_closingHere = false;
    QPointer<QObject> m_requester;
    QTimer *m_cutTimer = nullptr;  // runs out when the device has dropped a cut upload
    QElapsedTimer m_uploadWritten; // since the last byte of the upload went out
    QDeadlineTimer m_cutUntil;     // the device may be inside the cut upload until then
    QString m_cutPort;             // ... on this port
    u8_t m_cutFileNo = 0;
    Timings m_timings;
};
