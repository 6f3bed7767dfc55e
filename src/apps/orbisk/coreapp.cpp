#include "coreapp.h"

#include "mainwindow.h"
#include "statusmesagedialog.h"

#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/pproductfeature.h"
#include "userprompt/userprompt.h"

#include <QMessageBox>
#include <QtEndian>

namespace {
const char FirmwareWarning[] = QT_TRANSLATE_NOOP(
    "CoreApp", "The firmware on the device is not compatible. To be able to program the device\nwith this %1 version, "
               "please update device firmware to  version \n%2");
} // namespace

CoreApp::CoreApp(MainWindow *window)
    : QObject(window)
    , m_window(window)
    , m_popup(new StatusMesageDialog)
{
    connect(&m_reconnectTimer, &QTimer::timeout, this, &CoreApp::tryReconnectDevice);
}

CoreApp::~CoreApp()
{
    m_popup->deleteLater();
}

void CoreApp::setCommunicator(InterCommunicator *communicator)
{
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_communicator = communicator;
    if (!communicator)
        return;
    m_bindings << connect(communicator, &InterCommunicator::stateChanged, this, &CoreApp::onConnectionStateChanged);
    m_bindings << connect(communicator, &InterCommunicator::onFileRecv, this, &CoreApp::onFileRecv);
    m_bindings << connect(communicator, &InterCommunicator::receiveProgress, this, &CoreApp::onTcpFileRecvProgress);
    m_bindings << connect(communicator, &InterCommunicator::sendCompleted, this, &CoreApp::onSendCompleted);
    m_bindings << connect(communicator, &InterCommunicator::sendProgress, this, &CoreApp::onTcpSendProgress);
    m_bindings << connect(communicator, &InterCommunicator::sendProgress, m_popup,
                          qOverload<u8_t, u32_t, u32_t>(&StatusMesageDialog::onProgress));
    m_bindings << connect(communicator, &InterCommunicator::receiveProgress, m_popup,
                          qOverload<u32_t, u32_t>(&StatusMesageDialog::onProgress));
}

void CoreApp::updateGuiForSelectedDevice(int id)
{
    m_device.productCode = id;
}

void CoreApp::revertSettings()
{
}

void CoreApp::onConnectionStateChanged(CommunicatorState state)
{
    if (state == CommConnected) {
        m_reconnectTimer.stop();
        m_popup->setMessage(tr("Connected to device, waiting for data... "), tr("Receiving"));
        m_popup->showProgressBar(true);
    } else if (state == CommDisconnected) {
        m_device.linkLost = true;
    }
}

void CoreApp::onFileRecv(u8_t file, QByteArray *data, u32_t size)
{
    if (file == 0 && data && int(size) >= ParameterFileSize && data->size() >= ParameterFileSize)
        examineParameterFile(data->left(ParameterFileSize));
    else if (file == 2)
        examineImage();
}

void CoreApp::examineParameterFile(const QByteArray &data)
{
    const auto byte = [&data](int offset) { return int(quint8(data.at(offset))); };
    const int firmware = QStringLiteral("%1%2").arg(byte(25)).arg(byte(26), 2, 10, QLatin1Char('0')).toInt();
    m_device.firmwareCompatible = firmware >= MinimumFirmware;
    if (!m_device.firmwareCompatible) {
        // Shown from the event loop, not inside the protocol's handler.
        QMetaObject::invokeMethod(
            this,
            [] {
                QMessageBox box(QMessageBox::Warning, tr("Incompatible Firmware"),
                                tr(FirmwareWarning).arg(QStringLiteral("Zadodoviv")).arg(MinimumFirmware),
                                QMessageBox::Ok);
                UserPrompt::exec(box);
            },
            Qt::QueuedConnection);
    }
    emit parameterFileReceived();
    m_device.linkLost = false;
    m_device.productCode = qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.constData()) + 22);
    if (m_device.firmwareCompatible)
        m_popup->closeAway();
}

void CoreApp::examineImage()
{
    const pProductFeature_t *product =
        m_device.productCode >= 0 ? getProductFeature(quint16(m_device.productCode)) : nullptr;
    // Panel-family CPUs confirm the image with a copy of it.
    if (product && product->family == 2 && product->kind == 1)
        m_popup->closeAway();
}

void CoreApp::onSerialFileRecv()
{
}

void CoreApp::onTcpFileRecvProgress()
{
}

void CoreApp::onSendCompleted(u8_t file)
{
    if (file == 0) {
        // No data file follows the parameters here.
        emit parameterFileSent();
    } else if (file == 2) {
        emit projectFileSent();
    } else if (file == 5) {
        m_popup->setAutoCloseSeconds(5);
        m_popup->showProgressBar(false);
        m_popup->showMessage(tr("Sending configuration completed. Please restart your device for the applied "
                                "changes to take effect. "),
                             tr("Completed"), StatusMesageDialog::JobComplete, StatusMesageDialog::OkButton);
    }
}

void CoreApp::onTcpSendProgress()
{
}

void CoreApp::tryReconnectDevice()
{
    m_reconnectTimer.setInterval(5000);
    if (m_communicator)
        m_communicator->connectToDevice(m_reconnectLink);
}

void CoreApp::getModcData()
{
}
