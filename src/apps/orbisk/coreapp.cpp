/*
 * Turns communicator events into popup messages and signals, and finds devices on the local
 * network. A received parameter file sets the product code and firmware verdict in m_device, and
 * the product code later decides whether a received image closes the popup. Discovery broadcasts a
 * request in timed sweeps, checks the replies and lists each device once; a double-click on a row
 * ends the search and connects to that device. Both parts share the device list, because
 * parameters received over an open link are added to it too.
 */
#include "coreapp.h"

#include "mainwindow.h"
#include "statusmesagedialog.h"

#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/pproductfeature.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "userprompt/userprompt.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUdpSocket>
#include <QtEndian>

namespace {
// Only marked for translation here; tr() looks it up when the warning is shown, so the context has
// to remain "CoreApp".
const char FirmwareWarning[] = QT_TRANSLATE_NOOP(
    "CoreApp", "The firmware on the device is not compatible. To be able to program the device\nwith this %1 version, "
               "please update device firmware to  version \n%2");
} // namespace

Q_LOGGING_CATEGORY(lcDiscovery, "lumaflow.orbisk.discovery")

CoreApp::CoreApp(MainWindow *window)
    : QObject(window)
    , m_window(window)
    , m_popup(new StatusMesageDialog)
    , m_devices(new QStandardItemModel(window ? static_cast<QObject *>(window->discoveryView()) : nullptr))
{
    // The model belongs to the discovery view when there is one, otherwise to this object, so it
    // always has an owner.
    if (!m_devices->parent())
        m_devices->setParent(this);
    setDeviceHeaders();
    if (window && window->discoveryView()) {
        window->discoveryView()->setModel(m_devices);
        connect(window->discoveryView(), &QTreeView::doubleClicked, this, &CoreApp::onClickedDiscoveredDevice);
    }
    connect(&m_reconnectTimer, &QTimer::timeout, this, &CoreApp::tryReconnectDevice);
    connect(&m_discoveryTimer, &QTimer::timeout, this, &CoreApp::sendDatagrams);
    // Kept as a function and called at every sweep, so a network adapter that comes up during the
    // search is included in the next one.
    m_entries = [] {
        QList<QNetworkAddressEntry> entries;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
            entries += interface.addressEntries();
        return entries;
    };
}

CoreApp::~CoreApp()
{
    // The popup was created without a parent, so nothing else here would delete it.
    m_popup->deleteLater();
}

void CoreApp::setCommunicator(InterCommunicator *communicator)
{
    // Disconnecting by stored handle also removes the connections that end at the popup, which a
    // disconnect aimed at this object would miss. Connections made elsewhere to the same
    // communicator stay.
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_communicator = communicator;
    if (!communicator)
        return;
    m_bindings << connect(communicator, &InterCommunicator::stateChanged, this, &CoreApp::onConnectionStateChanged);
    if (communicator->tcpcomm())
        m_bindings << connect(communicator->tcpcomm(), &TcpCommunicator::paramsReceived, this,
                              &CoreApp::onUdpParamsReceived);
    m_bindings << connect(communicator, &InterCommunicator::onFileRecv, this, &CoreApp::onFileRecv);
    m_bindings << connect(communicator, &InterCommunicator::receiveProgress, this, &CoreApp::onTcpFileRecvProgress);
    m_bindings << connect(communicator, &InterCommunicator::sendCompleted, this, &CoreApp::onSendCompleted);
    m_bindings << connect(communicator, &InterCommunicator::transferFailed, this, &CoreApp::onTransferFailed);
    m_bindings << connect(communicator, &InterCommunicator::sendProgress, this, &CoreApp::onTcpSendProgress);
    // The popup has two onProgress overloads: sending passes the file number as well as the two
    // sizes, receiving only two values.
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
        // Only marks the loss; the next complete parameter file clears the mark.
        m_device.linkLost = true;
    }
}

void CoreApp::onFileRecv(u8_t file, QByteArray *data, u32_t size)
{
    // Both the reported size and the buffer itself must cover a whole parameter file, since
    // examineParameterFile reads fixed offsets without checking. A shorter one is ignored, and any
    // extra bytes are cut off.
    if (file == 0 && data && int(size) >= ParameterFileSize && data->size() >= ParameterFileSize)
        examineParameterFile(data->left(ParameterFileSize));
    else if (file == 2)
        examineImage();
}

void CoreApp::examineParameterFile(const QByteArray &data)
{
    const auto byte = [&data](int offset) { return int(quint8(data.at(offset))); };
    // Byte 25 is the major part and byte 26 the minor, padded to two digits so that versions
    // compare as numbers: 2 and 5 give "205", thus 205. Without the padding, 2.5 would become 25
    // and rank below 1.10, which is 110.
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
    // Directly connected receivers run before the link mark and the product code below are
    // updated.
    emit parameterFileReceived();
    m_device.linkLost = false;
    // Two bytes, low byte first: 0x34 0x12 at offsets 22 and 23 give 0x1234.
    m_device.productCode = qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.constData()) + 22);
    // With incompatible firmware the popup is not closed here; the queued warning appears as well.
    if (m_device.firmwareCompatible)
        m_popup->closeAway();
}

void CoreApp::examineImage()
{
    // A negative product code means there is nothing to look up, and an image then leaves the
    // popup as it is.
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

void CoreApp::onTransferFailed(u8_t, const QString &text)
{
    // Looked at once the transfer dialog has taken the line, or gone with the cancel; a
    // link that went with the transfer is said on the start page.
    QTimer::singleShot(0, this, [this, text] {
        // Checked when the timer fires, not when the transfer failed, so a communicator that was
        // replaced or removed in between counts as it is by then.
        if (SendingProgressDialog::isShown() || !m_communicator || !m_communicator->isConnected())
            return;
        // Replaces the 5 seconds set after a completed configuration, because both messages use
        // the same popup.
        m_popup->setAutoCloseSeconds(-1);
        m_popup->showProgressBar(false);
        m_popup->showMessage(text, tr("Transfer Failed"), StatusMesageDialog::Warning, StatusMesageDialog::OkButton);
    });
}

void CoreApp::tryReconnectDevice()
{
    // From this attempt on the interval is five seconds, whatever delay came before it; reaching
    // CommConnected stops the timer.
    m_reconnectTimer.setInterval(5000);
    if (m_communicator)
        m_communicator->connectToDevice(m_reconnectLink);
}

void CoreApp::getModcData()
{
}

// ---- discovery ----

QList<QHostAddress> CoreApp::broadcastTargets(const QList<QNetworkAddressEntry> &entries)
{
    // Loopback, IPv6 and entries without a broadcast address are left out. Two local addresses in
    // one subnet share a broadcast address, which is listed once so that devices there get one
    // request per sweep.
    QList<QHostAddress> targets;
    for (const QNetworkAddressEntry &entry : entries) {
        const QHostAddress broadcast = entry.broadcast();
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.ip().isLoopback() || broadcast.isNull())
            continue;
        if (!targets.contains(broadcast))
            targets.append(broadcast);
    }
    return targets;
}

bool CoreApp::parseReply(const QByteArray &datagram, const QHostAddress &sender, DiscoveredDevice *device)
{
    const auto *bytes = reinterpret_cast<const uchar *>(datagram.constData());
    // The size is tested first because the later tests read bytes 4 to 6 directly. Bytes 4 and 5
    // hold the length after the first six bytes, low byte first: a datagram of 60 bytes must say
    // 54.
    if (datagram.size() < ReplySize || !datagram.startsWith("QZKX") || bytes[6] != 13
        || qFromLittleEndian<quint16>(bytes + 4) != datagram.size() - 6)
        return false;
    const uchar *payload = bytes + 7;
    DiscoveredDevice found;
    found.serial = qFromLittleEndian<quint16>(payload);
    found.firmwareMinor = payload[4];
    found.firmwareMajor = payload[5];
    found.port = qFromLittleEndian<quint16>(payload + 16);
    // Unlike the other numbers, the address is stored high byte first: 1, 2, 3, 4 gives
    // 0x01020304, the same form toIPv4Address returns, so the two can be compared.
    found.address = qFromBigEndian<quint32>(payload + 20);
    // Only the device itself names its address.
    bool isIpv4 = false;
    // An IPv6 sender is refused unless it is an IPv4 address in mapped form, which still converts.
    const quint32 from = sender.toIPv4Address(&isIpv4);
    if (!isIpv4 || from != found.address)
        return false;
    // The caller's device is written only after all checks have passed; null asks for the verdict
    // alone.
    if (device)
        *device = found;
    return true;
}

void CoreApp::setDeviceHeaders()
{
    m_devices->setHorizontalHeaderLabels({tr("Serial"), tr("IP Address"), tr("Listen Port"), tr("Firmware Version")});
}

void CoreApp::startDiscovery()
{
    // Has to be emptied together with the table: addDevice skips any key found here, so a device
    // from the last search would not be listed again.
    m_listed.clear();
    m_devices->clear();
    // clear() removed the header labels along with the rows.
    setDeviceHeaders();
    delete m_sendSocket;
    delete m_receiveSocket;
    m_sendSocket = new QUdpSocket(this);
    m_receiveSocket = new QUdpSocket(this);
    // Listening starts before the first request goes out, so an early reply is not missed.
    m_receiveSocket->bind(QHostAddress::Any, ReplyPort);
    connect(m_receiveSocket, &QUdpSocket::readyRead, this, &CoreApp::readPendingDatagrams);
    m_discoveryTimer.start(m_sweepInterval);
    // The first sweep goes out at once; the timer brings the following ones.
    sendDatagrams();
}

void CoreApp::sendDatagrams()
{
    if (!m_sendSocket) {
        endDiscovery();
        return;
    }
    static const QByteArray request("\xEE\xDD\xCC\xAA", 4);
    for (const QHostAddress &target : broadcastTargets(m_entries()))
        m_sendSocket->writeDatagram(request, target, RequestPort);
    // The sweep that reaches the limit also ends the search and stops the timer.
    if (++m_sweepCount >= Sweeps)
        endDiscovery();
}

void CoreApp::endDiscovery()
{
    m_discoveryTimer.stop();
    m_sweepCount = 0;
    if (m_sendSocket)
        m_sendSocket->deleteLater();
    if (m_receiveSocket) {
        // The socket lives on until the event loop deletes it, so it is cut off here to keep a
        // late reply from calling back.
        disconnect(m_receiveSocket, nullptr, this, nullptr);
        m_receiveSocket->deleteLater();
    }
    // Cleared at once although the sockets are deleted later: the reading loop and sendDatagrams
    // test these pointers to see whether a search is running.
    m_sendSocket = nullptr;
    m_receiveSocket = nullptr;
    // Sent last, when timer, count and sockets are reset, so a receiver may start a new search
    // directly.
    emit discoveryFinished();
}

void CoreApp::readPendingDatagrams()
{
    // Reads until nothing is waiting, because readyRead is not repeated while a datagram is left
    // unread.
    while (m_receiveSocket && m_receiveSocket->hasPendingDatagrams()) {
        // Qt reports a failure as -1; it is raised to zero here and after the read, and parseReply
        // then drops the empty datagram as too short.
        QByteArray datagram(int(qMax<qint64>(0, m_receiveSocket->pendingDatagramSize())), '\0');
        QHostAddress sender;
        const qint64 read = m_receiveSocket->readDatagram(datagram.data(), datagram.size(), &sender);
        datagram.resize(int(qMax<qint64>(0, read)));
        DiscoveredDevice device;
        if (parseReply(datagram, sender, &device))
            addDevice(device);
        else
            qCDebug(lcDiscovery) << "reply dropped from" << sender.toString() << datagram.size() << "bytes";
    }
}

void CoreApp::onUdpParamsReceived(const pSettingsType0_t &params)
{
    // A device's own parameter reply on an open link lists it as a discovered one.
    qCDebug(lcDiscovery) << "parameter reply, word 48:" << params.gatewayEth0;
    // Goes through the same duplicate check as a discovery reply, so a device whose serial and
    // address are already listed gets no second row.
    DiscoveredDevice device;
    device.serial = params.paramWord14;
    device.address = params.ipEth0;
    device.port = quint16(params.configPort);
    device.firmwareMajor = params.firmwareMajor;
    device.firmwareMinor = params.firmwareMinor;
    addDevice(device);
}

void CoreApp::addDevice(const DiscoveredDevice &device)
{
    // The serial fills the upper 32 bits and the address the lower: serial 5 at 0x01020304 gives
    // 0x0000000501020304. One serial at two addresses gets two rows, while a repeated pair leaves
    // its first row unchanged.
    const quint64 key = (quint64(device.serial) << 32) | device.address;
    if (m_listed.contains(key))
        return;
    m_listed.insert(key);
    QList<QStandardItem *> row;
    // The order must match setDeviceHeaders, and onClickedDiscoveredDevice reads address and port
    // from columns 1 and 2. Firmware 2 and 5 is shown as "2.05".
    for (const QString &text : {QString::number(device.serial), QHostAddress(device.address).toString(),
                                QString::number(device.port),
                                QStringLiteral("%1.%2").arg(device.firmwareMajor).arg(device.firmwareMinor, 2, 10,
                                                                                       QLatin1Char('0'))}) {
        auto *item = new QStandardItem(text);
        item->setEditable(false);
        row.append(item);
    }
    m_devices->appendRow(row);
}

void CoreApp::onClickedDiscoveredDevice(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The search is ended before connecting, so no further sweeps go out while the link is being
    // set up.
    if (isDiscovering())
        endDiscovery();
    // The row's text is the only source for the link: address and port are read back from the
    // cells, whichever column was clicked.
    const QString host = index.sibling(index.row(), 1).data().toString();
    const int port = index.sibling(index.row(), 2).data().toString().toInt();
    if (m_window)
        m_window->connectTcp(host, quint16(port));
}
