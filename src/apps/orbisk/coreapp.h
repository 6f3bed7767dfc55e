#pragma once

#include "comm/commtypes.h"
#include "comm/intercommunicator.h"
#include "records/psettingstype0.h"

#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QNetworkAddressEntry>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>


class MainWindow;
class QStandardItemModel;
class QUdpSocket;
class StatusMesageDialog;

// The device controller: follows the link, checks the parameter file the device sends
// when the link comes up (firmware, product), reacts to completed transfers and keeps
// the status popup up to date.
class CoreApp : public QObject
{
    Q_OBJECT
public:
    struct DeviceRecord
    {
        int productCode = -1;
        bool linkLost = true;
        bool firmwareCompatible = false;
    };
    // The parameter file is read only when it holds a whole settings record.
    static constexpr int ParameterFileSize = 452;
    // The oldest firmware this version programs (major and two-digit minor).
    static constexpr int MinimumFirmware = 1508;

    // Discovery: a request to port 8020 of every local subnet, replies on port 8021.
    static constexpr quint16 RequestPort = 8020;
    static constexpr quint16 ReplyPort = 8021;
    static constexpr int Sweeps = 4;
    static constexpr int ReplySize = 43;
    struct DiscoveredDevice
    {
        quint16 serial = 0;
        quint32 address = 0; // IPv4, host order
        quint16 port = 0;
        quint8 firmwareMajor = 0;
        quint8 firmwareMinor = 0;
    };
    // Where a sweep goes: each IPv4 entry's own broadcast address (loopback and entries
    // without one send nothing), each address once.
    static QList<QHostAddress> broadcastTargets(const QList<QNetworkAddressEntry> &entries);
    // A device's reply: the frame header "QZKX" with a length that fits and command 13,
    // and a sender whose address is the one the reply names. False for anything else.
    static bool parseReply(const QByteArray &datagram, const QHostAddress &sender, DiscoveredDevice *device);

    explicit CoreApp(MainWindow *window);
    ~CoreApp() override;

    // Binds to a project's communicator; the one bound before reaches nothing any more.
    void setCommunicator(InterCommunicator *communicator);
    InterCommunicator *communicator() const { return m_communicator; }
    const DeviceRecord &deviceRecord() const { return m_device; }
    StatusMesageDialog *popup() const { return m_popup; }
    QStandardItemModel *discoveredDevices() const { return m_devices; }
    bool isDiscovering() const { return m_receiveSocket != nullptr; }
    QTimer *discoveryTimer() { return &m_discoveryTimer; }
    // The time between two sweeps of a discovery (3 s).
    void setSweepInterval(int milliseconds) { m_sweepInterval = milliseconds; }
    // The interfaces' entries a sweep is sent on (the machine's own unless set; tests).
    void setAddressEntries(const std::function<QList<QNetworkAddressEntry>()> &entries) { m_entries = entries; }

    void startDiscovery();
    // Lists a device once per serial and address.
    void addDevice(const DiscoveredDevice &device);

signals:
    void parameterFileReceived();
    void projectFileSent();
    void parameterFileSent();
    void discoveryFinished();

public slots:
    void updateGuiForSelectedDevice(int id);
    void revertSettings();
    void onConnectionStateChanged(CommunicatorState state);
    void onFileRecv(u8_t file, QByteArray *data, u32_t size);
    void onSerialFileRecv();
    void onTcpFileRecvProgress();
    void onSendCompleted(u8_t file);
    // A transfer ended without the whole file: said in the popup when neither the
    // transfer dialog (the user cancelled it) nor the start page (the link went) says it.
    void onTransferFailed(u8_t file, const QString &text);
    void onTcpSendProgress();
    void onUdpParamsReceived(const pSettingsType0_t &params);
    void tryReconnectDevice();
    void getModcData();
    void sendDatagrams();
    void readPendingDatagrams();
    void onClickedDiscoveredDevice(const QModelIndex &index);

private:
    void setDeviceHeaders();
    void endDiscovery();
    void examineParameterFile(const QByteArray &data);
    void examineImage();

    QPointer<InterCommunicator> m_communicator;
    MainWindow *m_window;
    DeviceRecord m_device;
    QTimer m_reconnectTimer;
    QString m_reconnectLink;
    StatusMesageDialog *m_popup;
    QList<QMetaObject::Connection> m_bindings;
    QTimer m_discoveryTimer;
    int m_sweepInterval = 3000;
    int m_sweepCount = 0;
    QUdpSocket *m_sendSocket = nullptr;
    QUdpSocket *m_receiveSocket = nullptr;
    QStandardItemModel *m_devices;
    QSet<quint64> m_listed;
    std::function<QList<QNetworkAddressEntry>()> m_entries;
};
