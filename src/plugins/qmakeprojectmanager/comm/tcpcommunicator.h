#pragma once

#include "comm/appprotocol.h"
#include "comm/commtypes.h"
#include "records/psettingstype0.h"

#include <QAbstractSocket>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

class CommClient;
class OnlineParser;
struct ConnectionSettings;

// The TCP side of the device link: connection settings, the client, typed
// device requests and the translation of protocol replies into signals.
class TcpCommunicator : public QObject
{
    Q_OBJECT
public:
    explicit TcpCommunicator(QObject *parent = nullptr);
    ~TcpCommunicator() override;

    void connectToServer();
    void disconnectSocket();
    void abortSocket();

    void send_login(u32_t value);
    void send_logout();
    bool startOnline(int periodMs);
    void set_online(u32_t periodMs);
    void stopOnline();
    void set_fbd(u32_t kind, u32_t block, const u32_t *value);
    void set_fbdonline(u32_t block, u8_t flag);
    void get_fbd(u32_t kind, u32_t block);
    void requestCSQ();
    void resetDevice();
    void getFile(u8_t file);
    void getSafeFile(u8_t file);
    void get_plc_parameter(u32_t unused);
    void sendFile(u8_t file, const u8_t *data, u32_t size);
    // A send that cannot go where it was meant to: the failure line, nothing sent.
    void refuseSend(u8_t file, u32_t size);
    // Writes a failure line that ends no transfer (a request refused before it started).
    void sayFailure(const QString &text);
    void cancelFileTransfer();
    void send_command(u8_t command, const void *payload, u16_t length);
    void set_plc_parameter(u32_t v0, u32_t v1, u32_t v2, u32_t v3, u32_t v4, u32_t v5, u32_t v6,
                           const u8_t *block64, const u8_t *block32a, const u8_t *block32b,
                           u32_t x0, u32_t x1, u32_t x2, u32_t x3);

    ConnectionSettings *connection() const { return m_settings; }
    void setConnection(const ConnectionSettings &settings);
    CommClient *commClient() const { return m_client; }
    void setCommClient(CommClient *client) { m_client = client; }
    AppProtocol *protocol() const;
    OnlineParser *onlineParser() const { return m_parser; }
    void setLoginActive(bool active) { m_loginActive = active; }
    bool loginActive() const { return m_loginActive; }

    static float app_get_float(const u8_t *in);
    static u16_t app_append_u32(u8_t *out, u32_t value) { return AppProtocol::app_append_u32(out, value); }
    static u32_t app_get_u32(const u8_t *in) { return AppProtocol::app_get_u32(in); }

    // Timer intervals of every protocol created from now on, and the fixed waits.
    void setProtocolTimings(const AppProtocol::Timings &timings);
    AppProtocol::Timings protocolTimings() const { return m_timings; }
    void setStopOnlineWaitMs(int ms) { m_stopOnlineWaitMs = ms; }
    void setResetWaitMs(int ms) { m_resetWaitMs = ms; }
    // Folder of the device logs and of "corvanta.ini" (default: the current directory).
    void setStoreDirectory(const QString &dir) { m_storeDir = dir; }
    QString storeDirectory() const;

signals:
    void info(const QString &text);
    void error(const QString &text);
    void connected();
    void disconnected();
    void stateChanged(QAbstractSocket::SocketState state);
    void sendProgress(u8_t FileNo, u32_t offset, u32_t filetotal);
    void onTransferError(TransferState state);
    void consoleMessage(const QString &text, const QString &colour);
    void protocolInfo(const QString &text);
    void sendCompleted(u8_t file);
    // A send or receive ended without the whole file confirmed or arrived; text is the
    // one line that says so.
    void transferFailed(u8_t file, const QString &text);
    void onFileRecv(u8_t file, QByteArray *buffer, u32_t size);
    void onFileRecvProgress(u8_t file, u32_t offset, u32_t total);
    void messageReceived(PlcTcpCommand command, const QVariant &value);
    void paramsReceived(const pSettingsType0_t &params);

private slots:
    void writeOutput(const QString &text);
    void onProtocol_command_response(u8_t command, u8_t *data);
    void onProtocol_commandplc_response(u8_t command, u8_t *data, u16_t len);
    void onProtocol_file_recv(u8_t file, QByteArray *buffer, u32_t size);
    void onProtocol_file_recv_progress(u8_t file, u32_t offset, u32_t total);
    void onProtocol_file_send(u8_t file);
    void onProtocol_file_send_progress(u32_t sent, u32_t total);
    void onProtocol_file_send_unanswered(u8_t file, u32_t acknowledged, u32_t total);
    void onProtocol_file_send_failed(u8_t file, u32_t acknowledged, u32_t total, TransferFailure reason);
    void onProtocol_file_recv_failed(u8_t file, u32_t received, u32_t total, TransferFailure reason);
    void onProtocol_frame_refused(u8_t command, u32_t payloadLength, u32_t limit);
    void onProtocol_modbus_rtu_response(u8_t rtu_id, u16_t start, u8_t *buf, u8_t len);

private:
    void sendU32Command(u8_t command, u32_t value);
    void dropClientConnections();
    // Ends the client and everything its link carried, said once; it is not used again.
    void retireClient(bool graceful);
    void failTransfer(u8_t file, const QString &text);

    CommClient *m_client = nullptr;
    ConnectionSettings *m_settings = nullptr;
    OnlineParser *m_parser = nullptr;
    bool m_loginActive = false;
    QList<QMetaObject::Connection> m_clientConnections;
    AppProtocol::Timings m_timings;
    int m_stopOnlineWaitMs = 3000;
    int m_resetWaitMs = 500;
    QString m_storeDir;
};
