#pragma once

#include "comm/commtypes.h"
#include "comm/intercommunicator.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>


class MainWindow;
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

    explicit CoreApp(MainWindow *window);
    ~CoreApp() override;

    // Binds to a project's communicator; the one bound before reaches nothing any more.
    void setCommunicator(InterCommunicator *communicator);
    InterCommunicator *communicator() const { return m_communicator; }
    const DeviceRecord &deviceRecord() const { return m_device; }
    StatusMesageDialog *popup() const { return m_popup; }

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
    void onTcpSendProgress();
    void tryReconnectDevice();
    void getModcData();

private:
    void examineParameterFile(const QByteArray &data);
    void examineImage();

    QPointer<InterCommunicator> m_communicator;
    MainWindow *m_window;
    DeviceRecord m_device;
    QTimer m_reconnectTimer;
    QString m_reconnectLink;
    StatusMesageDialog *m_popup;
    QList<QMetaObject::Connection> m_bindings;
};
