/*
 * Shows a device's parameter record in a form, lets the user edit and send it, and also handles
 * the link address, login, password, firmware upload and port-forwarding rules. A read asks the
 * communicator for file 0; the reply lands in the project's parameter bytes, and a signal makes
 * the form fill its fields from them. Apply goes the other way: fields are checked, written into
 * those same bytes, sent as file 0 and then read back, with one timer covering the wait. Firmware
 * travels as file 3 from a buffer the form holds until the transfer ends. A project must be bound
 * before the handlers can work, since it supplies the parameter bytes and the communicator they
 * share.
 */
#include "project/panels/connectionform.h"
#include "ui_connectionform.h"

#include "comm/commclient.h"
#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "comm/tcploginvalue.h"
#include "database/tablefieldcheck.h"
#include "iot/nattabledata.h"
#include "model/deviceconfigreader.h"
#include "model/plcparameterdata.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"
#include "project/dialogs/dialogresources.h"
#include "project/dialogs/ip4validator.h"
#include "project/dialogs/quintvalidator.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "project/dialogs/updatepassworddialog.h"
#include "project/dialogs/wholenumbervalidator.h"
#include "records/ipv4address.h"
#include "records/wholenumbertext.h"
#include "userprompt/userprompt.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegExpValidator>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QtEndian>

#include <cstring>

namespace {
// Numbers in the record are little-endian at fixed byte offsets, whatever the PC's own order: the
// bytes 34 12 read as 0x1234. The pointer needs no alignment, but two bytes must be readable
// there.
quint16 u16At(const char *p)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p));
}

// The four-byte form of u16At: 01 00 00 00 reads as 1, and four bytes must be readable.
quint32 u32At(const char *p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p));
}

// The inverse of u16At. Signed values are cast by the caller first, so an offset of -1 arrives as
// 0xFFFF and is stored as FF FF.
void setU16(char *p, quint16 value)
{
    qToLittleEndian(value, reinterpret_cast<uchar *>(p));
}

// The inverse of u32At; it overwrites exactly four bytes, lowest byte first.
void setU32(char *p, quint32 value)
{
    qToLittleEndian(value, reinterpret_cast<uchar *>(p));
}

// Four bytes, first octet first.
QString addressAt(const char *p)
{
    // Addresses are stored in the opposite byte order to the numbers: C0 A8 01 0A gives
    // 0xC0A8010A, which is 192.168.1.10. Reading them with u32At would turn the octets round.
    return Ipv4Address::text(qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(p)));
}

// The field's address as every IPv4 field reads it (checked before).
void setAddress(char *p, const QString &text)
{
    quint32 value = 0;
    // The result is not looked at, so a caller must have had the text accepted already;
    // storeParams does that with requiredIpv4 before its first write.
    Ipv4Address::fieldValue(text, &value);
    qToBigEndian(value, reinterpret_cast<uchar *>(p));
}

// The field's number as every whole-number field reads it (checked before; empty is 0).
qint64 wholeNumberOf(const QLineEdit *field)
{
    qint64 value = 0;
    readWholeNumber(field->text(), &value);
    return value;
}

// The field as the panel labels it: its group and its label.
QString captionOf(QWidget *field)
{
    // The nearest enclosing group box gives the prefix: a field labelled B in a group titled A is
    // named "A, B" in a refusal, which tells it from a B in another group. A group whose title
    // equals the label is not named twice.
    const QString label = TableFieldCheck::caption(field);
    for (QWidget *parent = field->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *group = qobject_cast<QGroupBox *>(parent))
            return group->title() == label ? label : ConnectionForm::tr("%1, %2").arg(group->title(), label);
    return label;
}

// The text fields of the parameter record: UTF-8 and a zero byte.
constexpr int ApnSize = 64;
// Sizes count bytes including the zero byte, so a GSM text has room for 31 bytes and a Wi-Fi text
// for 23. A character that takes two bytes in UTF-8 counts twice.
constexpr int GsmTextSize = 32;
constexpr int WifiTextSize = 24;

// Whether the field's text fits a record text field of `size` bytes with its zero byte.
bool textFits(QLineEdit *field, const QString &caption, int size, QStringList *reasons)
{
    // A misfit adds its line to the reasons; storeParams ignores the returned value and decides on
    // the collected list.
    return TableFieldCheck::utf8Text(field, caption, size - 1, reasons);
}

QString textAt(const char *p, int size)
{
    // The length is bounded by the field size, so a field filled to its last byte without a zero
    // does not run on into the next one.
    return QString::fromLocal8Bit(p, int(qstrnlen(p, uint(size))));
}

// UTF-8 bytes and one zero byte, cut to the field on a character boundary (the
// fields a user types are refused before they would be cut).
void setText(char *p, int size, const QString &text)
{
    QString kept = text;
    QByteArray bytes = kept.toUtf8();
    // Shortens by whole characters and encodes again until the bytes fit. Four two-byte characters
    // are 8 bytes; for a field of 8 the limit is 7, so one character goes and 6 bytes are kept. A
    // surrogate pair is removed as two units, because half of one has no valid encoding.
    while (bytes.size() > size - 1) {
        kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = kept.toUtf8();
    }
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    // The length is at most size - 1 here, so the zero byte still falls inside the field. Bytes
    // behind it keep their former content, and textAt stops before them.
    p[bytes.size()] = '\0';
}
} // namespace

// The clock is held as a callable giving seconds since the epoch; both the device time shown and
// the time written for a sync use it, so they share one source.
ConnectionForm::ConnectionForm(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::ConnectionForm)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    initDeviceDialogResources();
    // Must come before setProject, which reaches straight into the widgets created here.
    m_form->setupUi(this);
    // Without a project the form stays as built and off: nothing to show or send.
    setProject(project);
}

ConnectionForm::~ConnectionForm()
{
    // Cut first, so no signal from the project or its communicator reaches the form while it is
    // being taken down.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    // The fields outlive the form's own part: leaving them checks nothing any more.
    m_form->lineEdit_ServerIP->removeEventFilter(this);
    m_form->spinBox_serverPort->removeEventFilter(this);
    // Frees only the structure of widget pointers; the widgets are children of the form and are
    // deleted later by the QWidget destructor.
    delete m_form;
}

// Can be called repeatedly, with another project or with null. The order matters: old connections
// go before the pointers change, validators and rows exist before init fills the fields, and the
// new connections are made after that first fill.
void ConnectionForm::setProject(LumaflwProjectCore *project)
{
    // A second project replaces the first completely: nothing of the first stays bound.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    // A wait begun for the former project would otherwise still run out once the timeout is
    // connected again below, and report a missing reply in the new one.
    m_paramsWaitTimer.stop();
    setEnabled(project != nullptr);
    m_project = project;
    if (!project) {
        // A null m_connection turns off showAddress, showPort and the event filter. Button
        // handlers that use the tree or the communicator do not test them, so they rely on the
        // form having been disabled above.
        m_tree = nullptr;
        m_communicator = nullptr;
        m_connection = nullptr;
        return;
    }

    // 1. the project's link and parameter record
    m_tree = project->projectTree();
    m_communicator = project->communicator();
    m_connection = m_communicator->tcpcomm()->connection();

    // 2. validators: every address and port field, and the forwarding rows (made once)
    if (m_natEdits.isEmpty()) {
        // The list of row fields is empty until buildNatRows has run, so it marks the first
        // project. Running this branch again would add a second set of row widgets to the same
        // grid.
        const QList<QLineEdit *> addresses{
            m_form->lineEdit_ServerIP, m_form->lineEdit_localip0, m_form->lineEdit_gateway0,
            m_form->lineEdit_netmask0, m_form->lineEdit_localip1, m_form->lineEdit_gateway1,
            m_form->lineEdit_netmask1, m_form->lineEdit_wifi_localip, m_form->lineEdit_wifi_gateway,
            m_form->lineEdit_wifi_DNS1, m_form->lineEdit_wifi_DNS2, m_form->lineEdit_wifi_hotspot_localIP,
            m_form->lineEdit_wifi_hotspot_dhcpStartIP, m_form->lineEdit_wifi_hotspot_dhcpEndIP,
            m_form->lineEdit_wifi_hotspot_DNS1, m_form->lineEdit_wifi_hotspot_DNS2};
        for (QLineEdit *field : addresses)
            field->setValidator(new IP4Validator(field));
        // The range is that of a signed 16-bit number, the form in which the record keeps this
        // value at offset 18. The port below likewise matches the unsigned word at offset 0.
        m_form->lineEdit_tofset->setValidator(new WholeNumberValidator(-32768, 32767, m_form->lineEdit_tofset));
        m_form->lineEdit_configPort->setValidator(new WholeNumberValidator(0, 65535, m_form->lineEdit_configPort));
        buildNatRows();
        // Six pairs of upper-case hex digits, separated by colons or hyphens, such as
        // 00:00:1A:2B:3C:4D. This is the shape macToText produces, apart from its fixed use of
        // colons.
        m_form->lineEdit_mac0->setValidator(new QRegExpValidator(
            QRegExp(QStringLiteral("(^([0-9A-F]{2}[:-]){5}([0-9A-F]{2})$)")), m_form->lineEdit_mac0));
        // Covers the whole unsigned 32-bit range, since the login handler reads the text with
        // toUInt and sends a 32-bit value.
        m_form->lineEdit_loginPwd->setValidator(new QUIntValidator(0, 4294967295u, m_form->lineEdit_loginPwd));
        // The address and port are taken over when the field is left or Return is pressed;
        // eventFilter is where both are noticed.
        m_form->lineEdit_ServerIP->installEventFilter(this);
        m_form->spinBox_serverPort->installEventFilter(this);
    } else {
        // Nothing of the project bound before stays on show, or is saved into this one.
        clearParameterFields();
        // fillNatRows touches just the rows the new table has. With two rules stored there, the
        // third row and those below would still show the former project's rules without this
        // clearing.
        clearNatRows();
        fillNatRows();
    }

    // 3-7
    init();

    // 8. connections
    m_connections << connect(m_communicator, &InterCommunicator::connected, this, &ConnectionForm::onConnected)
                  << connect(m_communicator, &InterCommunicator::disconnected, this, &ConnectionForm::onDisconnected)
                  << connect(m_communicator->tcpcomm(), &TcpCommunicator::sendProgress, this,
                             &ConnectionForm::onSendProgress)
                  << connect(m_communicator->tcpcomm(), &TcpCommunicator::onTransferError, this, &ConnectionForm::onError)
                  << connect(m_communicator, &InterCommunicator::sendCompleted, this, &ConnectionForm::onFileSent)
                  << connect(m_communicator, &InterCommunicator::transferFailed, this,
                             &ConnectionForm::onTransferFailed)
                  << connect(m_communicator, &InterCommunicator::transferRunningChanged, this,
                             &ConnectionForm::onTransferRunningChanged)
                  << connect(project->deviceLink(), &ProjectDeviceLink::plcParametersChanged, this,
                             &ConnectionForm::onParamsReceived)
                  << connect(project, &LumaflwProjectCore::loginChanged, this, &ConnectionForm::onLoginChanged)
                  << connect(project, &LumaflwProjectCore::projectKeysRead, this, &ConnectionForm::showLinkSettings)
                  << connect(project, &LumaflwProjectCore::keyEdited, this, [this](LumaflwProjectCore::ProjectKey key) {
                         // An edited key refreshes its own field and leaves the other, where the
                         // user may be in the middle of typing.
                         if (key == LumaflwProjectCore::ProjectKey::DeviceIp)
                             showAddress();
                         else if (key == LumaflwProjectCore::ProjectKey::DevicePort)
                             showPort();
                     });
    m_form->tabWidget->setCurrentIndex(0);
    // One wait gives at most one timeout message.
    m_paramsWaitTimer.setSingleShot(true);
    // Kept with the project's connections although the timer belongs to the form: the next
    // setProject then cuts it, and the handler is not connected twice.
    m_connections << connect(&m_paramsWaitTimer, &QTimer::timeout, this, &ConnectionForm::onParamsWaitTimeout);

    // 9.
    onLoginChanged(m_tree->loggedIn);
}

void ConnectionForm::setWifiShown(bool shown)
{
    // Changes visibility alone. Whether the group can be used is decided in onParamsReceived from
    // the product's features.
    m_form->groupBox_wifi->setVisible(shown);
}

// Brings the form to the state of the project just bound. A parameter record read earlier is shown
// at once, without asking the device again.
void ConnectionForm::init()
{
    // These two counters are for display: onParamsReceived fills them and storeParams does not
    // write them back.
    m_form->spinBox_usedMemo->setEnabled(false);
    m_form->spinBox_powResetCnt->setEnabled(false);
    m_form->pushButton_getparams->setEnabled(m_communicator->isConnected());
    showLinkSettings();
    // A connected TCP client is enough to allow a read, even when the communicator's own answer
    // above was no. The client can be null, so it is tested first.
    if (m_communicator->tcpcomm()->commClient() && m_communicator->tcpcomm()->commClient()->isConnected())
        m_form->pushButton_getparams->setEnabled(true);
    if (!m_tree->plcParameters.isEmpty())
        onParamsReceived();
}

void ConnectionForm::showLinkSettings()
{
    showAddress();
    showPort();
}

// While a field's value is being written, the field keeps what the user typed, also when
// the file does not take it.
void ConnectionForm::showAddress()
{
    if (!m_connection || m_committing)
        return;
    // The field is about to show the project's value again, so the text the user kept earlier no
    // longer counts as declined; typing it anew is treated as a fresh edit.
    m_declinedAddress.clear();
    // setText moves the cursor to the end and drops the undo history even for an equal text, so an
    // unchanged address is left alone.
    if (m_form->lineEdit_ServerIP->text() != m_connection->host)
        m_form->lineEdit_ServerIP->setText(m_connection->host);
}

void ConnectionForm::showPort()
{
    if (!m_connection || m_committing)
        return;
    // As for the address: once the stored port is shown, a port declined before may be offered
    // again by leaving the field.
    m_declinedPort.clear();
    m_form->spinBox_serverPort->setValue(m_connection->port);
}

void ConnectionForm::writeOutput(const QString &text)
{
    Q_UNUSED(text)
}

void ConnectionForm::warn(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    UserPrompt::exec(box);
}

// ---- link and login ----

void ConnectionForm::onConnected()
{
    // A connection alone allows a read. Apply and the login-dependent controls wait for a login or
    // a received record.
    m_form->pushButton_getparams->setEnabled(true);
}

// Takes the controls out of use but leaves their contents, and the record in the project, as they
// are.
void ConnectionForm::onDisconnected()
{
    for (QWidget *widget : QList<QWidget *>{m_form->pushButton_reset, m_form->pushButton_apply, m_form->pushButton_upload,
                                            m_form->groupBox_enablePwdLogin, m_form->pushButton_getparams,
                                            m_form->groupBox_device, m_form->groupBox_ethernet, m_form->groupBox_gsm,
                                            m_form->groupBox_wifi})
        widget->setEnabled(false);
}

void ConnectionForm::onLoginChanged(bool login)
{
    m_form->label_loginIcon->setPixmap(QPixmap(login ? QStringLiteral(":/images/login-icon.png")
                                                     : QStringLiteral(":/images/not-login-icon.png")));
    m_form->label_loginState->setText(login ? tr("Logged Into Device ...") : tr("Logged Out of Device..."));
    // Must be set before the call at the end, which reads it.
    m_loggedIn = login;
    for (QWidget *widget : QList<QWidget *>{m_form->pushButton_reset, m_form->pushButton_apply,
                                            m_form->groupBox_enablePwdLogin})
        widget->setEnabled(login);
    // Comes last because the loop above looks at the login alone. This call narrows the result:
    // logged in while a transfer runs, Upload still ends up off.
    onTransferRunningChanged(m_communicator && m_communicator->transferRunning());
}

// Checks the address only, since the spin box keeps the port within its own range. It runs for
// both fields, so an incomplete address also holds back a changed port.
bool ConnectionForm::linkFieldsAccepted()
{
    QStringList reasons;
    TableFieldCheck::requiredIpv4(m_form->lineEdit_ServerIP, TableFieldCheck::caption(m_form->lineEdit_ServerIP),
                                  &reasons);
    return TableFieldCheck::accepted(m_form->groupBox_Client, reasons);
}

// Writes one link field to the project, after linkFieldsAccepted has passed. When the setter
// reports that the value was not taken, the text is remembered: leaving the field with the same
// text does nothing more, while Return tries again.
void ConnectionForm::commitLinkField(QWidget *field, bool returnPressed)
{
    if (!m_project)
        return;
    const bool address = field == m_form->lineEdit_ServerIP;
    const QString text = address ? m_form->lineEdit_ServerIP->text() : m_form->spinBox_serverPort->text();
    // A reference, so the last line updates the memory that belongs to this field.
    QString &declined = address ? m_declinedAddress : m_declinedPort;
    // A text the user kept from the file is asked about again on Return only.
    if (!returnPressed && text == declined)
        return;
    // Holds off showAddress and showPort while the setter runs; a key signal arriving meanwhile
    // would otherwise replace the typed text with the stored value.
    m_committing = true;
    bool written = true;
    if (address) {
        // The address goes through its number, so the project receives the text form Ipv4Address
        // gives it and not the user's spelling. A text that yields no number is not written and
        // not remembered as declined.
        quint32 value = 0;
        if (Ipv4Address::wholeValue(text, &value))
            written = m_project->setDeviceAddress(Ipv4Address::text(value));
    } else {
        written = m_project->setDevicePort(quint16(m_form->spinBox_serverPort->value()));
    }
    m_committing = false;
    // Success empties the memory; a refused text is kept for the comparison above.
    declined = written ? QString() : text;
}

bool ConnectionForm::eventFilter(QObject *watched, QEvent *event)
{
    // Losing focus because another window became active is not leaving the field. Otherwise
    // switching to another program, or a box opening, would start the check.
    const bool leaving = event->type() == QEvent::FocusOut
                         && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason;
    // Key_Enter is the key on the numeric keypad, Key_Return the main one.
    const bool enter = event->type() == QEvent::KeyPress
                       && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                           || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    if ((leaving || enter) && m_connection && !m_checkingLink
        && (watched == m_form->lineEdit_ServerIP || watched == m_form->spinBox_serverPort)) {
        // The check or the write may show a box and move the focus, which sends further events
        // here. The flag keeps these from starting a second check inside the first.
        m_checkingLink = true;
        if (linkFieldsAccepted())
            commitLinkField(static_cast<QWidget *>(watched), enter);
        m_checkingLink = false;
    }
    // The event is passed on in every case, so the fields still handle the key or the focus change
    // themselves.
    return QWidget::eventFilter(watched, event);
}

void ConnectionForm::on_pushButton_login_clicked()
{
    const PlcParameterData &params = m_tree->plcParameters;
    // The TCP login value needs a word from the record, so no login is sent before a record has
    // been read, over either kind of link.
    if (params.isEmpty())
        return;
    bool ok = false;
    // An empty or unreadable field counts as 0.
    const quint32 password = m_form->lineEdit_loginPwd->text().toUInt(&ok, 10);
    const quint32 typed = ok ? password : 0;
    // Over TCP the number sent is computed from the typed one and the device's word at offset 64;
    // over other links the typed number goes out unchanged.
    const quint32 value = m_communicator->comInterface() == ComTcp ? TcpLoginValue::compute(typed, u32At(params.header + 64))
                                                                   : typed;
    // Emptied before the device answers, so a failed login means typing the password again.
    m_form->lineEdit_loginPwd->clear();
    m_communicator->sendCommand(PlcCmdLogin, QVariant::fromValue<quint32>(value), QVariant());
}

void ConnectionForm::on_pushButton_reset_clicked()
{
    m_communicator->resetDevice();
}

// ---- parameters ----

void ConnectionForm::on_pushButton_getparams_clicked()
{
    // A read the link does not take is said in its one line; the fields stay.
    if (!m_communicator->getFile(0))
        return;
    // Runs after the read was accepted, so a refused read leaves the old values, and a value seen
    // afterwards comes from the new reply.
    clearParamLines();
    m_form->pushButton_apply->setEnabled(false);
    m_form->pushButton_getparams->setEnabled(false);
    // The wait normally ends in onParamsReceived, in endParamsWait when the link reports a
    // failure, or in the timeout handler.
    m_paramsWaitTimer.start(m_paramsWaitMs);
}

void ConnectionForm::on_pushButton_apply_clicked()
{
    // A reference to the project's record and not a copy: storeParams writes into these bytes, and
    // the transfer reads them after this method has returned.
    PlcParameterData &params = m_tree->plcParameters;
    if (params.isEmpty())
        return;
    // Refused before the fields are taken into the project's bytes: they stay as typed.
    if (m_communicator->refuseWhileBusy(0, true))
        return;
    // False means a field was refused and the record is unchanged, so there is nothing to send.
    if (!storeParams())
        return;
    // The project's own bytes go out; they stay while the transfer reads them.
    if (!m_communicator->sendFile(0, reinterpret_cast<const u8_t *>(params.raw), u32_t(params.length)))
        return;
    m_form->pushButton_apply->setEnabled(false);
    m_form->pushButton_getparams->setEnabled(false);
    // The fields are emptied until onFileSent has had the record read back, so what appears next
    // is what the device reports and not what was typed.
    clearParamLines();
    // Started here for both halves of the exchange: sending the record and reading it back share
    // this one time limit.
    m_paramsWaitTimer.start(m_paramsWaitMs);
}

// A completed send of file 0 is followed by a read of the same file; if that read is not accepted,
// the wait from Apply is ended here. For file 3 the firmware bytes are no longer needed.
void ConnectionForm::onFileSent(u8_t file)
{
    if (file == 0 && !m_communicator->getFile(0))
        endParamsWait();
    else if (file == 3)
        releaseFirmware();
}

// Ends the wait without a message. With no wait running it does nothing, so a failed parameter
// transfer that this form was not waiting for leaves the buttons alone.
void ConnectionForm::endParamsWait()
{
    // The link said in its one line why no parameters come: no box follows.
    if (!m_paramsWaitTimer.isActive())
        return;
    m_paramsWaitTimer.stop();
    m_form->pushButton_apply->setEnabled(true);
    m_form->pushButton_getparams->setEnabled(true);
}

// The text fields stay empty after a timeout, because clearParamLines emptied them when the wait
// began; another read fills them.
void ConnectionForm::onParamsWaitTimeout()
{
    m_form->pushButton_apply->setEnabled(true);
    m_form->pushButton_getparams->setEnabled(true);
    warn(tr("Error"), tr("Warning! : No reply from device\n"));
}

// Fills the form from the project's record, both when a reply arrives and when init finds a record
// already there. The byte offsets and part pointers used here are a contract with storeParams: a
// change on one side needs the same change on the other.
void ConnectionForm::onParamsReceived()
{
    // Stopped before the test for an empty record, so the timeout message does not follow a reply.
    m_paramsWaitTimer.stop();
    const PlcParameterData &params = m_tree->plcParameters;
    if (params.isEmpty())
        return;
    const char *record = params.header;
    m_form->groupBox_device->setEnabled(true);
    m_form->groupBox_ethernet->setEnabled(true);
    // A nonzero word at offset 64 shows password login as enabled. setChecked does not emit
    // clicked, so the handler that opens the password dialog is not run.
    m_form->groupBox_enablePwdLogin->setChecked(u32At(record + 64) != 0);

    // The product code decides which optional parts are offered. The lookup can give null, hence
    // the tests of the pointer further down.
    const quint16 code = u16At(record + 22);
    const pProductFeature_t *product = getProductFeature(code);
    // The second number is padded to two digits: bytes 2 and 5 show as 2.05.
    m_form->label_firmware->setText(QString::asprintf("%d.%02d", quint8(record[25]), quint8(record[26])));
    m_form->label_code->setText(DeviceConfigReader::instance()->getDeviceNameByID(code));
    m_form->label_error->setText(QString::number(quint8(record[27])));
    m_form->label_csq->setText(QString::number(u16At(record + 28)));
    m_form->label_pcb->setText(QString::number(quint8(record[24])));
    m_form->label_serial->setText(QString::number(u32At(record + 36)));

    // The clock and the hardware addresses are shown, not edited: storeParams writes no address
    // from the MAC fields and takes the time from the PC.
    m_form->lineEdit_plctime->setEnabled(false);
    m_form->lineEdit_mac0->setReadOnly(true);
    m_form->lineEdit_mac1->setReadOnly(true);
    // Switched off with each record shown, so the device's clock is set from the PC only when the
    // user ticks the box for the next Apply.
    m_form->checkBox_syncTime->setChecked(false);

    // The device counts local time; shown with the PC's standard offset taken off.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(m_clock());
    // The standard offset leaves out daylight saving. On a PC at UTC+1 a count of 7200 becomes
    // 3600, which is 01:00 UTC and is shown as 02:00 local standard time.
    const int standardOffset = QTimeZone::systemTimeZone().standardTimeOffset(now);
    m_form->lineEdit_plctime->setText(QDateTime::fromSecsSinceEpoch(qint64(u32At(record + 56)) - standardOffset)
                                          .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));

    // The cap is applied while the value is still unsigned; a count above 2147483647 cast to int
    // first would turn negative. With a maximum of 99, a count of 4000000000 shows 99.
    m_form->spinBox_usedMemo->setValue(int(qMin<quint32>(u32At(record + 60), quint32(m_form->spinBox_usedMemo->maximum()))));
    m_form->spinBox_powResetCnt->setValue(
        int(qMin<quint32>(u32At(record + 52), quint32(m_form->spinBox_powResetCnt->maximum()))));
    // Read back as signed: the word 0xFFFD shows as -3.
    m_form->lineEdit_tofset->setText(QString::number(qint16(u16At(record + 18))));
    m_form->lineEdit_configPort->setText(QString::number(u16At(record)));
    m_form->lineEdit_localip0->setText(addressAt(record + 40));
    m_form->checkBox_dhcp->setChecked(u16At(record + 12) != 0);
    m_form->lineEdit_mac0->setText(macToText(u32At(record + 32)));
    m_form->lineEdit_gateway0->setText(addressAt(record + 48));
    m_form->lineEdit_netmask0->setText(addressAt(record + 44));

    // The group follows the product alone, but its texts are read only if the record has that part
    // as well, since the pointers are null otherwise.
    const bool gsm = product && product->gsmModem;
    m_form->groupBox_gsm->setEnabled(gsm);
    if (gsm && params.gsmApn) {
        m_form->lineEdit_apn->setText(textAt(params.gsmApn, ApnSize));
        m_form->lineEdit_gsmname->setText(textAt(params.gsmUserName, GsmTextSize));
        m_form->lineEdit_gsmpwd->setText(textAt(params.gsmPassword, GsmTextSize));
    }

    const bool wifi = product && product->wifi;
    m_form->groupBox_wifi->setEnabled(wifi);
    if (wifi && params.wifiMode) {
        // 0 is client and 2 is hotspot; other values show as disabled. storeParams writes 3 for
        // disabled, so a record that came with 1 goes back with 3 after Apply.
        const quint32 mode = u32At(params.wifiMode);
        if (mode == 0) {
            m_form->radioButton_wifiModeClient->setChecked(true);
            // Called by hand, here and in the other two branches, because setChecked does not emit
            // clicked and the settings page would not follow.
            on_radioButton_wifiModeClient_clicked(true);
        } else if (mode == 2) {
            m_form->radioButton_wifiModeHotspot->setChecked(true);
            on_radioButton_wifiModeHotspot_clicked(true);
        } else {
            m_form->radioButton_wifiModeDisabled->setChecked(true);
            on_radioButton_wifiModeDisabled_clicked(true);
        }
        m_form->lineEdit_wifiSsid->setText(textAt(params.wifiClientSsid, WifiTextSize));
        m_form->lineEdit_wifiPwd->setText(textAt(params.wifiClientPassword, WifiTextSize));
        m_form->checkBox_wifi_DHCP->setChecked(*params.wifiClientDhcp != 0);
        on_checkBox_wifi_DHCP_clicked(*params.wifiClientDhcp != 0);
        m_form->lineEdit_wifi_localip->setText(addressAt(params.wifiClientAddress));
        m_form->lineEdit_wifi_gateway->setText(addressAt(params.wifiClientGateway));
        // Indexes into wifiWords as both directions use them: 0 and 1 are the hotspot's DHCP
        // range, 2 and 3 its DNS servers, 4 the lease time, 5 and 6 the client's DNS servers, 7
        // the hotspot password.
        m_form->lineEdit_wifi_DNS1->setText(addressAt(params.wifiWords[5]));
        m_form->lineEdit_wifi_DNS2->setText(addressAt(params.wifiWords[6]));
        m_form->lineEdit_wifiSsid_hotspot->setText(textAt(params.wifiHotspotSsid, WifiTextSize));
        m_form->lineEdit_wifiPwd_hotspot->setText(textAt(params.wifiWords[7], WifiTextSize));
        // A country text that is not in the list leaves the current choice standing.
        const int country = m_form->comboBox_wifi_hotspot_Country->findText(textAt(params.wifiCountry, 8));
        if (country >= 0)
            m_form->comboBox_wifi_hotspot_Country->setCurrentIndex(country);
        m_form->lineEdit_wifi_hotspot_localIP->setText(addressAt(params.wifiHotspotAddress));
        m_form->lineEdit_wifi_hotspot_dhcpStartIP->setText(addressAt(params.wifiWords[0]));
        m_form->lineEdit_wifi_hotspot_dhcpEndIP->setText(addressAt(params.wifiWords[1]));
        m_form->lineEdit_wifi_hotspot_DNS1->setText(addressAt(params.wifiWords[2]));
        m_form->lineEdit_wifi_hotspot_DNS2->setText(addressAt(params.wifiWords[3]));
        // Through its decimal text as a signed number: 2^31 and above show 0.
        bool ok = false;
        const int lease = QString::number(u32At(params.wifiWords[4])).toInt(&ok);
        m_form->spinBox_wifi_hotspot_LeaseTime->setValue(ok ? lease : 0);
    }

    // Needs a product with two ports and the matching part in the record; otherwise these fields
    // keep what they show.
    if (product && product->ethernetPorts == 2 && params.eth2Address) {
        m_form->lineEdit_localip1->setText(addressAt(params.eth2Address));
        m_form->lineEdit_mac1->setText(macToText(u32At(params.eth2Mac)));
        m_form->lineEdit_gateway1->setText(addressAt(params.eth2Gateway));
        m_form->lineEdit_netmask1->setText(addressAt(params.eth2Netmask));
    }
    m_form->pushButton_apply->setEnabled(true);
    m_form->pushButton_getparams->setEnabled(true);
}

// The value has 32 bits but the text has 12 hex digits, so the first two groups are 00: 0x1A2B3C4D
// is padded to 00001A2B3C4D and becomes 00:00:1A:2B:3C:4D.
QString ConnectionForm::macToText(quint32 value)
{
    const QString digits = QStringLiteral("%1").arg(value, 12, 16, QLatin1Char('0')).toUpper();
    QStringList groups;
    for (int i = 0; i < 12; i += 2)
        groups.append(digits.mid(i, 2));
    return groups.join(QLatin1Char(':'));
}

// Takes the fields into the project's record, in two passes: checks that only collect reasons,
// then the writes. False leaves the record untouched. The record must not be empty; Apply tests
// that before calling.
bool ConnectionForm::storeParams()
{
    PlcParameterData &params = m_tree->plcParameters;
    char *record = params.header;
    // Nothing is written until every address to be written is complete.
    QList<QLineEdit *> addresses{m_form->lineEdit_localip0, m_form->lineEdit_netmask0, m_form->lineEdit_gateway0};
    // The optional parts go by what the record contains, not by the product or the chosen mode.
    // Client and hotspot addresses are both written below, so both must be complete even when one
    // of the modes is not in use.
    if (params.wifiMode)
        addresses << m_form->lineEdit_wifi_localip << m_form->lineEdit_wifi_gateway << m_form->lineEdit_wifi_DNS1
                  << m_form->lineEdit_wifi_DNS2 << m_form->lineEdit_wifi_hotspot_localIP
                  << m_form->lineEdit_wifi_hotspot_dhcpStartIP << m_form->lineEdit_wifi_hotspot_dhcpEndIP
                  << m_form->lineEdit_wifi_hotspot_DNS1 << m_form->lineEdit_wifi_hotspot_DNS2;
    if (params.eth2Address)
        addresses << m_form->lineEdit_localip1 << m_form->lineEdit_netmask1 << m_form->lineEdit_gateway1;
    QStringList reasons;
    for (QLineEdit *field : qAsConst(addresses))
        TableFieldCheck::requiredIpv4(field, captionOf(field), &reasons);
    // The port must be filled in. The offset is checked with number instead of requiredNumber, and
    // wholeNumberOf reads an empty one as 0.
    TableFieldCheck::requiredNumber(m_form->lineEdit_configPort, TableFieldCheck::caption(m_form->lineEdit_configPort),
                                    0, 65535, &reasons);
    TableFieldCheck::number(m_form->lineEdit_tofset, TableFieldCheck::caption(m_form->lineEdit_tofset), -32768, 32767,
                            &reasons);
    if (params.gsmApn) {
        textFits(m_form->lineEdit_apn, tr("APN"), ApnSize, &reasons);
        textFits(m_form->lineEdit_gsmname, tr("GSM Name"), GsmTextSize, &reasons);
        textFits(m_form->lineEdit_gsmpwd, tr("GSM Password"), GsmTextSize, &reasons);
    }
    if (params.wifiMode) {
        textFits(m_form->lineEdit_wifiSsid, tr("Wi-Fi SSID"), WifiTextSize, &reasons);
        textFits(m_form->lineEdit_wifiPwd, tr("Wi-Fi Password"), WifiTextSize, &reasons);
        textFits(m_form->lineEdit_wifiSsid_hotspot, tr("Hotspot SSID"), WifiTextSize, &reasons);
        textFits(m_form->lineEdit_wifiPwd_hotspot, tr("Hotspot Password"), WifiTextSize, &reasons);
    }
    // One decision on the whole list, so the user sees the faults of several fields together.
    if (!TableFieldCheck::accepted(this, reasons))
        return false;

    // Both read as their checks read them above.
    const int port = int(wholeNumberOf(m_form->lineEdit_configPort));
    const qint16 offset = qint16(wholeNumberOf(m_form->lineEdit_tofset));
    setU16(record + 18, quint16(offset));
    // The offset counts hours: with the clock at 1000000 and an offset of 2, the device gets
    // 1000000 + 7200 = 1007200. Without the tick the word is set to 0, replacing the time that was
    // read.
    const quint32 clock = m_form->checkBox_syncTime->isChecked() ? quint32(m_clock() + 3600 * qint64(offset)) : 0u;
    setU32(record + 56, clock);
    qDebug() << "AppPlcTime:" << clock;
    setAddress(record + 40, m_form->lineEdit_localip0->text());
    setAddress(record + 44, m_form->lineEdit_netmask0->text());
    setAddress(record + 48, m_form->lineEdit_gateway0->text());
    setU16(record + 12, m_form->checkBox_dhcp->isChecked() ? 1 : 0);
    setU16(record, quint16(port));

    if (params.gsmApn) {
        setText(params.gsmApn, ApnSize, m_form->lineEdit_apn->text());
        setText(params.gsmUserName, GsmTextSize, m_form->lineEdit_gsmname->text());
        setText(params.gsmPassword, GsmTextSize, m_form->lineEdit_gsmpwd->text());
    }
    if (params.wifiMode) {
        const quint32 mode = m_form->radioButton_wifiModeClient->isChecked()    ? 0
                             : m_form->radioButton_wifiModeHotspot->isChecked() ? 2
                                                                                : 3;
        // The mode is stored beside the settings and not instead of them: client and hotspot
        // values are written whichever mode is chosen, so switching modes later finds them again.
        setU32(params.wifiMode, mode);
        setText(params.wifiClientSsid, WifiTextSize, m_form->lineEdit_wifiSsid->text());
        setText(params.wifiClientPassword, WifiTextSize, m_form->lineEdit_wifiPwd->text());
        *params.wifiClientDhcp = m_form->checkBox_wifi_DHCP->isChecked() ? 1 : 0;
        setAddress(params.wifiClientAddress, m_form->lineEdit_wifi_localip->text());
        setAddress(params.wifiClientGateway, m_form->lineEdit_wifi_gateway->text());
        setAddress(params.wifiWords[5], m_form->lineEdit_wifi_DNS1->text());
        setAddress(params.wifiWords[6], m_form->lineEdit_wifi_DNS2->text());
        setText(params.wifiWords[7], WifiTextSize, m_form->lineEdit_wifiPwd_hotspot->text());
        setText(params.wifiHotspotSsid, WifiTextSize, m_form->lineEdit_wifiSsid_hotspot->text());
        // The country is not among the texts checked above; setText keeps at most 7 bytes of it,
        // as the field has 8.
        setText(params.wifiCountry, 8, m_form->comboBox_wifi_hotspot_Country->currentText());
        setU32(params.wifiWords[4], quint32(m_form->spinBox_wifi_hotspot_LeaseTime->value()));
        setAddress(params.wifiHotspotAddress, m_form->lineEdit_wifi_hotspot_localIP->text());
        setAddress(params.wifiWords[0], m_form->lineEdit_wifi_hotspot_dhcpStartIP->text());
        setAddress(params.wifiWords[1], m_form->lineEdit_wifi_hotspot_dhcpEndIP->text());
        setAddress(params.wifiWords[2], m_form->lineEdit_wifi_hotspot_DNS1->text());
        setAddress(params.wifiWords[3], m_form->lineEdit_wifi_hotspot_DNS2->text());
    }
    if (params.eth2Address) {
        // The second port's hardware address is left as the device sent it.
        setAddress(params.eth2Address, m_form->lineEdit_localip1->text());
        setAddress(params.eth2Netmask, m_form->lineEdit_netmask1->text());
        setAddress(params.eth2Gateway, m_form->lineEdit_gateway1->text());
    }
    return true;
}

// Empties what a new read fills in for the device, first Ethernet port and GSM. Wi-Fi and
// second-port fields are left standing; clearParameterFields covers those when the project
// changes.
void ConnectionForm::clearParamLines()
{
    for (QLabel *label : {m_form->label_error, m_form->label_csq, m_form->label_code, m_form->label_pcb,
                          m_form->label_serial, m_form->label_firmware})
        label->clear();
    // The cast gives the braced list a single element type, without which the loop would not
    // compile.
    for (QLineEdit *edit : {m_form->lineEdit_plctime, m_form->lineEdit_configPort, m_form->lineEdit_localip0,
                            static_cast<QLineEdit *>(m_form->lineEdit_mac0), m_form->lineEdit_gateway0,
                            m_form->lineEdit_netmask0, m_form->lineEdit_apn, m_form->lineEdit_gsmname,
                            m_form->lineEdit_gsmpwd, m_form->lineEdit_tofset})
        edit->clear();
}

// Used when another project is bound: besides the lines above it resets the remaining fields in
// the parameter groups, so storeParams cannot carry the former project's values into the new
// record.
void ConnectionForm::clearParameterFields()
{
    clearParamLines();
    for (QGroupBox *group : {m_form->groupBox_device, m_form->groupBox_ethernet, m_form->groupBox_other,
                             m_form->groupBox_gsm, m_form->groupBox_wifi}) {
        // The search also finds the line edits inside spin boxes and combo boxes. Those are
        // skipped, as clearing them would blank the text without changing the value behind it.
        for (QLineEdit *edit : group->findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) && !qobject_cast<QComboBox *>(edit->parentWidget()))
                edit->clear();
        for (QSpinBox *spin : group->findChildren<QSpinBox *>())
            spin->setValue(spin->minimum());
        for (QCheckBox *box : group->findChildren<QCheckBox *>())
            box->setChecked(false);
    }
    for (QGroupBox *group : {m_form->groupBox_device, m_form->groupBox_ethernet, m_form->groupBox_gsm,
                             m_form->groupBox_wifi})
        group->setEnabled(false);
    m_form->pushButton_apply->setEnabled(false);
    m_form->groupBox_enablePwdLogin->setChecked(false);
    m_form->lineEdit_loginPwd->clear();
}

void ConnectionForm::on_radioButton_wifiModeClient_clicked(bool)
{
    m_form->stackedWidget_wifiSettings->setEnabled(true);
    // Page 0 holds the client settings and page 1 the hotspot settings; the order of the pages in
    // the form must stay that way.
    m_form->stackedWidget_wifiSettings->setCurrentIndex(0);
}

void ConnectionForm::on_radioButton_wifiModeHotspot_clicked(bool)
{
    m_form->stackedWidget_wifiSettings->setEnabled(true);
    m_form->stackedWidget_wifiSettings->setCurrentIndex(1);
}

void ConnectionForm::on_radioButton_wifiModeDisabled_clicked(bool)
{
    // The page last shown stays visible, greyed out, and keeps its values.
    m_form->stackedWidget_wifiSettings->setEnabled(false);
}

void ConnectionForm::on_checkBox_wifi_DHCP_clicked(bool checked)
{
    // The static addresses can be edited only while DHCP is off; their contents are kept either
    // way.
    m_form->groupBox_wifi_StaticConf->setEnabled(!checked);
}

// ---- password and firmware ----

void ConnectionForm::sendPassword(const QString &current, const QString &next)
{
    // "0" takes the place of the missing password: enabling sends ("0", new), disabling sends
    // (current, "0"), and a change sends both typed ones.
    m_communicator->sendCommand(PlcCmdPassword, current, next);
}

void ConnectionForm::on_groupBox_enablePwdLogin_clicked(bool checked)
{
    if (m_communicator->comInterface() == ComTcp) {
        warn(tr("Password Update Error"), tr("Warning! : You can disable/enable password only using USB connection\n"));
        // The click has already toggled the box, so it is put back by hand; setChecked emits no
        // clicked signal and does not bring us here again.
        m_form->groupBox_enablePwdLogin->setChecked(!checked);
        return;
    }
    auto *dialog = new UpdatePasswordDialog;
    if (checked) {
        dialog->prepareForEnable();
        if (UserPrompt::exec(*dialog) == QDialog::Accepted)
            sendPassword(QStringLiteral("0"), dialog->newPassword());
    } else {
        dialog->prepareForDisable();
        if (UserPrompt::exec(*dialog) == QDialog::Accepted)
            sendPassword(dialog->currentPassword(), QStringLiteral("0"));
    }
    // The dialog has no parent that would free it, so it is released here whether it was accepted
    // or cancelled.
    dialog->deleteLater();
}

void ConnectionForm::on_pushButton_updatePwd_clicked()
{
    if (m_communicator->comInterface() == ComTcp) {
        warn(tr("Password Update Error"), tr("Warning! : You can update password only on USB connection\n"));
        return;
    }
    auto *dialog = new UpdatePasswordDialog;
    if (UserPrompt::exec(*dialog) == QDialog::Accepted)
        sendPassword(dialog->currentPassword(), dialog->newPassword());
    dialog->deleteLater();
}

void ConnectionForm::on_toolButton_selectOtherProj_clicked()
{
    const QString chosen = UserPrompt::getOpenFileName(tr("Select Firmware Binary File"), QDir::homePath(),
                                                       QStringLiteral("Firmware (*.za3)"));
    // A cancelled choice returns an empty path and leaves the former one in place.
    if (!chosen.isEmpty())
        m_form->lineEdit_otherProject->setText(chosen);
}

// Without a path to an existing file this click only opens the file choice; the upload takes
// another click. Otherwise the file is read whole before the link is touched.
void ConnectionForm::on_pushButton_upload_clicked()
{
    const QString path = m_form->lineEdit_otherProject->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        on_toolButton_selectOtherProj_clicked();
        return;
    }
    QFile file(path);
    QByteArray firmware;
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened)
        firmware = file.readAll();
    // readAll returns what it got and reports no failure itself, so the error state and the size
    // are compared too: 900 bytes read of a 1000-byte file sends nothing.
    if (!opened || file.error() != QFileDevice::NoError || firmware.size() != file.size()) {
        warn(tr("Firmware Update"), tr("%1 could not be read completely; nothing was sent.").arg(path));
        return;
    }
    if (firmware.isEmpty() || m_communicator->refuseWhileBusy(3, true))
        return;
    // The firmware is meant for the device connected now, not for a later one.
    const QPointer<QObject> decidedOn = m_communicator->connection();
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    dialog->setCommunicator(m_communicator);
    dialog->reset();
    dialog->show();
    if (m_project)
        emit m_project->deviceLink()->stopOnlinePlugin();
    // The local event loop keeps the window alive during the pause, so a disconnect or a new
    // connection can be handled in it. That is why the connection was noted before and is passed
    // to sendFile.
    if (m_uploadPauseMs > 0) {
        QEventLoop pause;
        QTimer::singleShot(m_uploadPauseMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // Kept until the transfer has ended: it is read while sending.
    m_firmware = firmware;
    m_form->pushButton_upload->setEnabled(false);
    // Sends from the member and not the local array, because the bytes are still read after this
    // method returns.
    m_communicator->sendFile(3, reinterpret_cast<const u8_t *>(m_firmware.constData()), u32_t(m_firmware.size()),
                             decidedOn);
}

// To be called only when the transfer no longer reads the bytes: after a completed send, after a
// failure, and for the error states that end it.
void ConnectionForm::releaseFirmware()
{
    m_firmware.clear();
    m_firmware.squeeze();
}

// Upload is offered again once the offset reaches the total. The bytes are not freed here but in
// onFileSent, when the send is reported complete.
void ConnectionForm::onSendProgress(u8_t file, u32_t offset, u32_t total)
{
    if (file == 3 && offset == total)
        m_form->pushButton_upload->setEnabled(true);
}

// File 0 ends the parameter wait, file 3 frees the firmware and offers Upload again, and other
// files do not concern this form.
void ConnectionForm::onTransferFailed(u8_t file)
{
    if (file == 0)
        endParamsWait();
    if (file != 3)
        return;
    m_form->pushButton_upload->setEnabled(true);
    releaseFirmware();
}

void ConnectionForm::onTransferRunningChanged(bool running)
{
    // Nothing is uploaded while another transfer holds the link.
    m_form->pushButton_upload->setEnabled(!running && m_loggedIn);
    // Login, password and reset wait while a transfer holds what they would need.
    const auto heldByTransfer = [this](InterCommunicator::LinkUse use) {
        // Asked separately for each use, since a transfer may block one and not another. A hold of
        // a different kind does not turn the control off, and without a communicator nothing
        // counts as held.
        return m_communicator && m_communicator->holdAgainst(use).kind == LinkHold::Transfer;
    };
    m_form->groupBox_enablePwdLogin->setEnabled(m_loggedIn && !heldByTransfer(InterCommunicator::LinkUse::Answered));
    m_form->pushButton_reset->setEnabled(m_loggedIn && !heldByTransfer(InterCommunicator::LinkUse::Reset));
}

// The states differ in what happens to the firmware bytes: 4 and 5 release them, while 0 to 3 keep
// them because the transfer may still read them.
void ConnectionForm::onError(TransferState state)
{
    switch (state) {
    case 0:
    case 1:
        // A resend request: the transfer goes on reading the firmware.
        m_form->pushButton_upload->setEnabled(true);
        break;
    case 4:
    case 5:
        m_form->pushButton_upload->setEnabled(true);
        releaseFirmware();
        break;
    // Upload stays off in these two states until a later signal turns it on again.
    case 2:
    case 3:
        m_form->pushButton_upload->setEnabled(false);
        break;
    default:
        break;
    }
}

// ---- port forwarding ----

void ConnectionForm::buildNatRows()
{
    // Grid row 0 is left alone and the rules start at row 1, whereas the lists count from 0: the
    // rule at index r sits in grid row r + 1.
    auto *grid = qobject_cast<QGridLayout *>(m_form->widget_NAT_settings->layout());
    for (int row = 1; row <= NatRowCount; ++row) {
        auto *enabled = new QCheckBox(m_form->widget_NAT_settings);
        auto *external = new QLineEdit(m_form->widget_NAT_settings);
        external->setPlaceholderText(tr("External Port"));
        external->setValidator(new WholeNumberValidator(0, 65535, external));
        auto *address = new QLineEdit(m_form->widget_NAT_settings);
        address->setPlaceholderText(tr("LAN IP Address"));
        address->setValidator(new IP4Validator(address));
        auto *lanPort = new QLineEdit(m_form->widget_NAT_settings);
        lanPort->setPlaceholderText(tr("LAN Port"));
        lanPort->setValidator(new WholeNumberValidator(0, 65535, lanPort));
        auto *protocol = new QComboBox(m_form->widget_NAT_settings);
        protocol->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
        grid->addWidget(enabled, row, 0);
        grid->addWidget(external, row, 1);
        grid->addWidget(address, row, 2);
        grid->addWidget(lanPort, row, 3);
        grid->addWidget(protocol, row, 4);
        // Three fields per rule, in this order, so rule index r owns entries 3r, 3r + 1 and 3r +
        // 2; index 2 has 6, 7 and 8. Filling and saving both rely on it.
        m_natEdits << external << address << lanPort;
        m_natProtocols << protocol;
        m_natEnabled << enabled;
    }
    const auto changed = [this] { m_form->pushButton_saveNAT->setEnabled(true); };
    for (QLineEdit *edit : qAsConst(m_natEdits))
        connect(edit, &QLineEdit::textChanged, this, changed);
    for (QComboBox *combo : qAsConst(m_natProtocols))
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    for (QCheckBox *box : qAsConst(m_natEnabled))
        connect(box, &QCheckBox::clicked, this, changed);
    fillNatRows();
}

void ConnectionForm::clearNatRows()
{
    for (QLineEdit *edit : qAsConst(m_natEdits))
        edit->clear();
    for (QComboBox *combo : qAsConst(m_natProtocols))
        combo->setCurrentIndex(0);
    for (QCheckBox *box : qAsConst(m_natEnabled))
        box->setChecked(false);
    // Must come last: clearing the texts above emits textChanged, which turns the button on.
    m_form->pushButton_saveNAT->setEnabled(false);
}

// Columns 1 to 5 of the model are enabled, external port, LAN port, LAN address and protocol. The
// fields on screen have the address before the LAN port, so columns 3 and 4 change places here.
void ConnectionForm::fillNatRows()
{
    NatTableData *table = m_tree->natTable;
    if (!table)
        return;
    const QStandardItemModel *model = table->natTableModel();
    // Limited both ways: a longer table does not run past the row widgets, and a shorter one
    // leaves the remaining rows untouched.
    for (int r = 0; r < qMin(model->rowCount(), NatRowCount); ++r) {
        m_natEnabled.at(r)->setChecked(model->item(r, 1)->text().toInt() != 0);
        m_natProtocols.at(r)->setCurrentIndex(model->item(r, 5)->text().toInt());
        m_natEdits.at(3 * r)->setText(model->item(r, 2)->text());
        // The address is stored as a decimal number: 3232235777 is 0xC0A80101, shown as
        // 192.168.1.1. It is read as a 64-bit value because such numbers exceed a signed 32-bit
        // int.
        m_natEdits.at(3 * r + 1)->setText(Ipv4Address::text(quint32(model->item(r, 4)->text().toLongLong())));
        m_natEdits.at(3 * r + 2)->setText(model->item(r, 3)->text());
    }
}

// Builds the complete new list first and replaces the table once at the end, so a fault in a later
// rule returns before an earlier one has been stored.
void ConnectionForm::on_pushButton_saveNAT_clicked()
{
    NatTableData *table = m_tree->natTable;
    if (!table)
        return;
    QList<pNatTableRow_t> rows;
    for (int r = 0; r < NatRowCount; ++r) {
        QLineEdit *external = m_natEdits.at(3 * r);
        QLineEdit *address = m_natEdits.at(3 * r + 1);
        QLineEdit *lanPort = m_natEdits.at(3 * r + 2);
        // Counts the filled fields: 0 drops the rule, 1 or 2 is refused, 3 goes on. The tick and
        // the protocol do not count, so a row with just a tick is dropped too. Dropped rows leave
        // no gap: rules in rows 1 and 3 are stored next to each other.
        const int filled = int(!external->text().trimmed().isEmpty()) + int(!address->text().trimmed().isEmpty())
                           + int(!lanPort->text().trimmed().isEmpty());
        if (filled == 0)
            continue;
        if (filled < 3) {
            warn(tr("NAT Settings"), tr("Rule %1 needs an external port, a LAN IP address and a LAN port; clear all "
                                        "three to delete it. Nothing was saved.")
                                         .arg(r + 1));
            return;
        }
        pNatTableRow_t row;
        qint64 externalPort = -1;
        qint64 lan = -1;
        for (QLineEdit *port : {external, lanPort}) {
            // One loop checks both ports; the pointer chooses which variable receives the number.
            // 65535 passes and 65536 is refused.
            qint64 *value = port == external ? &externalPort : &lan;
            if (!readWholeNumber(port->text(), value) || *value < 0 || *value > 65535) {
                const QString fault = numberTextFault(port->text());
                warn(tr("NAT Settings"), tr("Rule %1: ports must be numbers from 0 to 65535; nothing was saved.%2")
                                             .arg(r + 1)
                                             .arg(fault.isEmpty() ? QString() : QLatin1Char(' ') + fault));
                return;
            }
        }
        quint32 lanIp = 0;
        if (!Ipv4Address::fieldValue(address->text(), &lanIp)) {
            warn(tr("NAT Settings"), tr("Rule %1: \"%2\" is not a complete IPv4 address; nothing was saved.")
                                         .arg(r + 1)
                                         .arg(address->text().trimmed()));
            return;
        }
        row.enabled = m_natEnabled.at(r)->isChecked();
        row.ext_port = externalPort;
        row.lan_port = lan;
        row.lan_ip = lanIp;
        row.flags = m_natProtocols.at(r)->currentIndex();
        rows.append(row);
    }
    // Rules beyond the rows shown are kept as stored.
    const QStandardItemModel *model = table->natTableModel();
    // replaceRows receives the whole list, so rules that have no row on screen must be copied over
    // or they would be lost. They follow the edited ones in their old order.
    for (int r = NatRowCount; r < model->rowCount(); ++r) {
        pNatTableRow_t row;
        row.enabled = model->item(r, 1)->text().toLongLong() != 0;
        row.ext_port = model->item(r, 2)->text().toLongLong();
        row.lan_port = model->item(r, 3)->text().toLongLong();
        row.lan_ip = model->item(r, 4)->text().toLongLong();
        row.flags = model->item(r, 5)->text().toLongLong();
        rows.append(row);
    }
    // After a failed save the button stays on, so the user can try again with the fields as they
    // are.
    if (!table->replaceRows(rows)) {
        warn(tr("NAT Settings"), tr("The rules could not be saved; the rules stored before are kept."));
        return;
    }
    m_form->pushButton_saveNAT->setEnabled(false);
}
