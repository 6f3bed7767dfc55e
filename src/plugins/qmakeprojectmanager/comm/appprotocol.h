#pragma once

#include "comm/commtypes.h"
#include "comm/transferend.h"

#include <QByteArray>
#include <QLatin1String>
#include <QObject>

class QTimer;
class CommClient;
class CommServer;

// One endpoint of the device's TCP application protocol: frames
// ("QZKX", length, command, payload), reply dispatch, file transfers and the
// Modbus tunnel. Received bytes are reassembled across reads.
class AppProtocol : public QObject
{
    Q_OBJECT
public:
    // Timer intervals and limits; tests shorten them.
    struct Timings
    {
        int uploadMs = 12000;      // resend of an unacknowledged chunk
        int requestMs = 12000;     // repeat of a file request nobody answered
        int interPartMs = 5000;    // repeat of a file request when a pushed file stalls
        int resendLimit = 100;     // resends before a send fails
        int checkedRetryLimit = 10; // re-requests of one checked part before the receive fails
    };

    static constexpr int kMaxPayload = 521; // the most the PC writes into one frame
    static constexpr int kChunkSize = 256;

    AppProtocol(CommServer *server, CommClient *client, QObject *parent = nullptr);
    ~AppProtocol() override;

    void setTimings(const Timings &timings);
    Timings timings() const { return m_timings; }

    void send_command(u8_t command, const void *payload, u16_t length);
    void send(const u8_t *data, int length);
    void recv(const u8_t *data, int length);
    int state() const { return m_phase; }
    TransferState transferState() const { return m_transferState; }
    int resendCount() const { return m_resendCount; }

    static QLatin1String enumName_PlcTcpCommand(u8_t command);
    static u16_t app_append_u32(u8_t *out, u32_t value);
    static u32_t app_get_u32(const u8_t *in);

    int send_modbus_read_request(u8_t unit, u16_t start, u16_t count);
    int send_modbus_write_request(u8_t unit, u16_t start, u16_t count, const u8_t *registers);

    // The most payload a frame of this command from the device may carry, or -1 where
    // the protocol sets no bound below the length field's (a pushed chunk, the online
    // values, the replies).
    int payloadLimit(u8_t command) const;
    // A frame the device sent longer than its command allows.
    struct Refusal
    {
        u8_t command = 0;
        u32_t length = 0; // payload bytes announced
        u32_t limit = 0;
    };
    Refusal lastRefusal() const { return m_lastRefusal; }

    // File transfer. The send keeps its own copy of the bytes until it ends; a send
    // while another runs is ignored (callers refuse it first, see transferRunning).
    int send_file(u8_t file, const u8_t *data, u32_t size);
    int get_file(u8_t file);
    int get_safe_file(u8_t file, u32_t position, u32_t length);
    int delete_file(u8_t file);
    void stopSend();
    void clearWaitTimer();
    // The link this endpoint spoke over is gone: a running send or receive fails for
    // the reason given, no timer is left and no byte of it is kept.
    void linkClosed(TransferFailure reason);
    // Forgets the client and ends what ran over its link; used when the client goes away.
    void detachClient();

    u8_t sentFileNo() const { return m_sendFileNo; }
    bool sendRunning() const { return m_sendActive; }
    // A file asked of the device that has not all arrived. The pushed receive and the
    // checked receive are apart: each takes only frames of the file it asked for.
    bool receiveRunning() const { return m_pushed.running || m_checked.running; }
    // The file the pushed (get_file) or checked (get_safe_file) receive waits for, 0xFF
    // when none runs.
    u8_t pushedReceiveFile() const { return m_pushed.running ? m_pushed.file : u8_t(0xFF); }
    u8_t checkedReceiveFile() const { return m_checked.running ? m_checked.file : u8_t(0xFF); }
    // The position up to which the device confirmed the file being sent.
    u32_t acknowledgedPosition() const { return m_sendAcked; }

public slots:
    void resendDataPart();
    void retryGet_file();

signals:
    void on_command_response(u8_t command, u8_t *data);
    void on_commandplc_response(u8_t command, u8_t *data, u16_t len);
    void modbus_rtu_response(u8_t rtu_id, u16_t start_address, u8_t *buf, u8_t len);
    void transferStateChanged(TransferState state);
    void infoMessage(const QString &text);
    void on_file_sent(u8_t FileNo);
    // The device confirmed the file up to offset.
    void on_file_sent_progress(u32_t offset, u32_t filetotal);
    // The device has not answered the chunk after acknowledged: told once per stall.
    void on_file_send_unanswered(u8_t FileNo, u32_t acknowledged, u32_t filetotal);
    // The send ended without the device's last acknowledgement.
    void on_file_send_failed(u8_t FileNo, u32_t acknowledged, u32_t filetotal, TransferFailure reason);
    // A receive ended before the whole file arrived; nothing of it is handed on.
    void on_file_recv_failed(u8_t FileNo, u32_t received, u32_t filetotal, TransferFailure reason);
    // The device sent a frame announcing more payload than the protocol allows; it is
    // not waited for. A refused part of a checked receive ends that receive instead
    // (on_file_recv_failed, TransferFailure::FrameRefused); a send that fails after a
    // refused acknowledgement fails for that reason.
    void frameRefused(u8_t command, u32_t payloadLength, u32_t limit);
    void on_file_recv_progress(u8_t FileNo, u32_t offset, u32_t filetotal);
    void on_file_recv(u8_t FileNo, QByteArray *FileBuf, u32_t FileSize);

private:
    // One file asked of the device and what of it has arrived.
    struct Receive
    {
        u8_t file = 0xFF; // the file asked for
        bool running = false;
        QByteArray buffer;
        u32_t total = 0;
        int retries = 0;  // requests repeated without an answer that counted
    };

    void process_command(u8_t command, u8_t *payload, u16_t length);
    int is_connected() const { return m_client ? 1 : 0; }
    void setTransferState(TransferState state);
    int resyncPosition(int from) const;
    void refuseFrame(u8_t command, u32_t length, u32_t limit);

    void handleAcknowledge(u8_t file, u32_t position, bool fromDevice);
    void on_send_progress();
    void on_send_finished();
    void stopSending();
    void onUploadTimeout();
    void handlePushedChunk(const u8_t *payload, u16_t length);
    void abandonPushedReceive(const QString &reason);
    void handleCheckedPart(const u8_t *payload, u16_t length);
    bool countCheckedRetry(TransferFailure reason);
    void requestCheckedPart(u32_t position, u32_t length);
    void on_recv_file(Receive &receive);
    void stopTimers(const Receive &receive);
    void failSend(TransferFailure reason);
    void failReceive(Receive &receive, TransferFailure reason);
    void onCheckedPartTimeout();

    u8_t m_sendFileNo = 0xFF;
    CommServer *m_server = nullptr;
    CommClient *m_client = nullptr;
    QTimer *m_uploadTimer = nullptr;
    QTimer *m_requestTimer = nullptr;
    QTimer *m_interPartTimer = nullptr;
    QTimer *m_checkedPartTimer = nullptr; // a checked part the device does not send
    int m_phase = 0;
    QByteArray m_sendBytes; // the file being sent, owned until the send ends
    bool m_sendActive = false;

    Receive m_pushed;  // FILE_SENDTOSERVER: the device pushes the file in chunks
    Receive m_checked; // FILE_GETDATA: parts asked one by one and checked by sums
    u32_t m_sendTotal = 0;
    u32_t m_sendPos = 0;
    u32_t m_sendAcked = 0;       // confirmed by the device
    bool m_silenceSaid = false;  // the device's silence was told for this chunk
    bool m_sendRefused = false;  // an acknowledgement was refused since the last one taken

    QByteArray m_lastChunk; // the chunk record last sent (13 + n bytes)
    int m_pendingModbusId = -1;
    int m_pendingModbusStart = -1;
    u16_t m_nextModbusId = 0;
    int m_lastChunkLength = 0;
    u8_t m_archiveHeaderSeen = 0;
    int m_unknownDataCount = 0;
    TransferState m_transferState = TransferNoProblem;

    int m_resendCount = 0;       // resends since the last fresh chunk (per connection)
    u32_t m_checkedAsk = kChunkSize; // bytes the last checked-part request asked for
    Refusal m_lastRefusal;
    Timings m_timings;

    QByteArray m_rx;      // bytes received and not yet parsed
    bool m_inRecv = false;
};
