#pragma once

#include "comm/commtypes.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class SerialCommunicator;
class TcpCommunicator;

// The one object through which the system talks to a device: routes every
// request to the TCP or the USB-serial link and keeps a simple link state.
class InterCommunicator : public QObject
{
    Q_OBJECT
public:
    explicit InterCommunicator(QObject *parent = nullptr);
    ~InterCommunicator() override;

    void connectToDevice(const QString &portName = QString());
    void disconnectFromdevice();
    void abortDeviceConnection();
    void cancelFileTransfer();
    void getFile(u8_t file);
    void getSafeFile(u8_t file);
    // The connection now up (none when the link is down). A transfer decided on one
    // connection goes to no other: the sends given one fail at once, with the line
    // that says so, when it is no longer the connection up.
    QPointer<QObject> connection() const;
    // One transfer per link. The file sent or received by the transfer that holds the
    // link now (a send, a download; on USB also a parameter read, the port being one
    // stream), false when none does.
    bool transferRunning(u8_t *file = nullptr, bool *sending = nullptr) const;
    // Every request for a transfer asks this first: when another holds the link it is
    // refused with one line, before anything of the running one is touched.
    bool refuseWhileBusy(u8_t file, bool sending);
    void sendFile(u8_t file, const u8_t *data, u32_t size);
    void sendFile(u8_t file, const u8_t *data, u32_t size, const QPointer<QObject> &decidedOn);
    ErorTypesX sendFile(int size, const char *data, FileSendType type);
    ErorTypesX sendFile(int size, const char *data, FileSendType type, const QPointer<QObject> &decidedOn);
    ErorTypesX sendProjectBinary(int size, const char *data);
    ErorTypesX sendProjectSource(int size, const char *data);
    void sendCommand(PlcCommand command, const QVariant &first = QVariant(), const QVariant &second = QVariant());
    void setBlockValue(int blockNo, const QVariant &value);
    void enableOnlineForBlock(int blockNo, bool on);
    void stopOnlineView();
    void queryDeviceInfo();
    void resetDevice();
    void setLoginActive(bool active);
    bool loginActive() const { return m_loginActive; }

    ComInterface comInterface() const { return m_interface; }
    void setComInterface(const ComInterface &iface) { m_interface = iface; }
    CommunicatorState communicatorState() const { return m_state; }
    bool isConnected() const { return m_connected; }
    TcpCommunicator *tcpcomm() const { return m_tcp; }
    SerialCommunicator *serialcomm() const;

public slots:
    void tcpConnected();
    void tcpDisconnected();
    void usbConnected(const QString &port);
    void usbDisconnected();
    void onTcpStateChanged(QAbstractSocket::SocketState st);
    void onSerialStateChanged(const QStringList &list);
    void onComMessageReceived(PlcSerialCommand command, const QVariant &value);
    void onTcpMessageReceived(PlcTcpCommand command, const QVariant &value);
    void emitSendCompleted(u8_t file);

private slots:
    void tcpReceiveProgress(u8_t file, u32_t received, u32_t total);

signals:
    void stateChanged(CommunicatorState state);
    void sendProgress(u8_t FileNo, u32_t offset, u32_t filetotal);
    void onComTransferError(TransferState state);
    void sendCompleted(u8_t file);
    void cmdReplyReceived(PlcCommand command, const QVariant &value);
    void onFileRecv(u8_t file, QByteArray *buffer, u32_t size);
    void receiveProgress(u32_t received, u32_t total);
    void connected();
    void disconnected();
    void loginChanged(bool loggedIn);
    // The link went down without this side asking (device gone, cable, reboot), or
    // goes down because the user reset the device; emitted once, with the reason.
    void linkLost(const QString &reason);
    // A transfer on either link ended without the whole file confirmed or arrived;
    // text is the one line that says so.
    void transferFailed(u8_t file, const QString &text);
    // A transfer asked for while another held the link; text is the line that said so.
    void transferRefused(u8_t file, const QString &text);
    // A transfer began or ended on the link (buttons that start one follow this).
    void transferRunningChanged(bool running);

private:
    void setLinkState(bool connected, CommunicatorState state);
    // The link is down: lost when it was up and nobody here asked it to end.
    void linkDown();
    // Whether a send decided on that connection may go out now; else says why.
    bool mayStillSend(const QPointer<QObject> &decidedOn, u8_t file, u32_t size);
    // Tells transferRunningChanged when the link's state moved.
    void noteTransfer();
    void sayFailure(const QString &text);
    // A file asked of a link that is not up fails at once with its one line.
    bool refuseWithoutLink(u8_t file);

    TcpCommunicator *m_tcp = nullptr;
    QPointer<SerialCommunicator> m_serial; // the process-wide port, which tests may replace
    ComInterface m_interface = ComSerial;
    CommunicatorState m_state = CommDisconnected;
    bool m_connected = false;
    bool m_loginActive = false;
    bool m_endAsked = false; // this side asked the current link to end
    bool m_transferNoted = false; // what transferRunningChanged last said
};
