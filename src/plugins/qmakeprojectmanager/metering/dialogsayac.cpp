/*
 * Builds the dialog in which a meter is entered or edited, and moves its values between the
 * widgets and one row, m_row. setSayacData fills the widgets from a row; the add and OK buttons
 * first run fieldsAccepted, then collectRow, and then close the dialog or send the row out by
 * signal. That order matters, because collectRow turns unreadable text into 0 without a word. The
 * slots are connected by object name, so the names given to the widgets are part of the wiring.
 */
#include "metering/dialogsayac.h"

#include "metering/hexstringvalidator.h"
#include "metering/meterrowdialogs.h"

#include "database/namedwidget.h"
#include "database/wholespinbox.h"
#include "database/rowdialogfields.h"
#include "project/dialogs/ip4validator.h"
#include "database/tablefieldcheck.h"
#include "records/ipv4address.h"
#include "records/wholenumbertext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

// Both constants are positions in combo boxes filled by the constructor: the sixth protocol and
// the fourth medium. Reordering those lists means changing these too, as well as the meaning of
// stored rows.
constexpr int DirectDlms = 5;
constexpr int Ethernet = 3;
// A hex password of 16 bytes: "A1 B2 ..." with blanks between the pairs.
constexpr int HexPasswordChars = DialogSayac::PasswordBytes * 3 - 1;

// The range has to be set before the value: a spin box starts with 0 to 99 and would cut a larger
// value down to that.
QSpinBox *spinBox(const char *name, int minimum, int maximum, int value, bool arrows)
{
    auto *box = named(new WholeSpinBox, name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    if (!arrows)
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

QComboBox *comboBox(const char *name, const QStringList &items)
{
    auto *box = named(new QComboBox, name);
    box->addItems(items);
    return box;
}

QWidget *twoButtons(const char *pageName, QPushButton *first, QPushButton *second)
{
    auto *page = named(new QWidget, pageName);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(first);
    layout->addWidget(second);
    return page;
}

} // namespace

DialogSayac::DialogSayac(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogSayac"));
    setWindowTitle(tr("Add Meter"));
    resize(414, 630);
    setStyleSheet(QLatin1String(MeterDialogButtonStyle));
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("MODC Meter Info"), this);
    auto *grid = new QGridLayout(group);

    m_prefix = named(new QLineEdit, "lineEdit_MODCName");
    m_serial = named(new QLineEdit, "lineEdit_MODCSerial");
    m_protocol = named(new QComboBox, "comboBox_protocol");
    m_medium = comboBox("comboBox_serimux", {QStringLiteral("PORT1"), QStringLiteral("PORT2"), QStringLiteral("PORT3"),
                                             QStringLiteral("Ethernet")});
    grid->addWidget(new QLabel(tr("Meter Serial Prefix")), 1, 0);
    grid->addWidget(m_prefix, 1, 1);
    grid->addWidget(new QLabel(tr("Meter Serial No")), 2, 0);
    grid->addWidget(m_serial, 2, 1);
    grid->addWidget(new QLabel(tr("Protocol")), 8, 0);
    grid->addWidget(m_protocol, 8, 1);
    grid->addWidget(new QLabel(tr("Media ")), 9, 0);
    grid->addWidget(m_medium, 9, 1);

    // The medium's settings: the serial line, or the meter's address on the network.
    m_connection = named(new QStackedWidget, "stackedWidget_conInfo");
    auto *serial = new QWidget;
    auto *serialGrid = new QGridLayout(serial);
    // The fields hold 16 bits.
    m_uartBaud = spinBox("spinBox_UartBaudrate", 0, 65535, 0, false);
    m_modcSpeed = spinBox("spinBox_MODCSpeed", 0, 65535, 0, false);
    m_dataBits = comboBox("comboBox_databit", {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                               QStringLiteral("8")});
    m_parity = comboBox("comboBox_parbit", {tr("Even Parity"), tr("Odd Parity"), tr("None")});
    m_stopBits = comboBox("comboBox_stopbit", {QStringLiteral("1"), QStringLiteral("2")});
    const QList<QPair<QString, QWidget *>> serialFields{{tr("Starting Baudrate"), m_uartBaud},
                                                        {tr("Modc Baudrate"), m_modcSpeed},
                                                        {tr("Data Bit"), m_dataBits},
                                                        {tr("Parity Bit"), m_parity},
                                                        {tr("Stop Bit"), m_stopBits}};
    for (int row = 0; row < serialFields.size(); ++row) {
        serialGrid->addWidget(new QLabel(serialFields.at(row).first), row, 0);
        serialGrid->addWidget(serialFields.at(row).second, row, 1);
    }
    auto *network = new QWidget;
    auto *networkGrid = new QGridLayout(network);
    m_meterIp = named(new QLineEdit, "lineEdit_meterIP");
    m_port = spinBox("spinBox_Port", 0, 65535, 0, true);
    networkGrid->addWidget(new QLabel(tr("Meter IP Address")), 0, 0);
    networkGrid->addWidget(m_meterIp, 0, 1);
    networkGrid->addWidget(new QLabel(tr("Port")), 1, 0);
    networkGrid->addWidget(m_port, 1, 1);
    // The order fixes the page numbers: 0 is the serial line and 1 the network, as
    // on_comboBox_serimux_currentIndexChanged and setSayacData expect.
    m_connection->addWidget(serial);
    m_connection->addWidget(network);
    grid->addWidget(m_connection, 10, 0, 1, 2);

    m_dlms = named(new QWidget, "widget_dlmsSettings");
    auto *dlmsGrid = new QGridLayout(m_dlms);
    m_logicalNames = named(new QCheckBox(tr("Logical Name Referencing")), "checkBox_logicNameRef");
    m_authentication = comboBox("comboBox_authType", {tr("None"), tr("Password")});
    m_clientAddress = spinBox("spinBox_clientAdr", 0, 65535, 16, true);
    m_password = named(new QLineEdit, "lineEdit_pwd");
    // Shown only while it is edited.
    m_password->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_passwordAscii = named(new QCheckBox(tr("ASCII")), "checkBox_pwdIsASCII");
    m_passwordAscii->setChecked(true);
    m_physicalServer = spinBox("spinBox_physicalSrv", 1, 65535, 1, false);
    dlmsGrid->addWidget(m_logicalNames, 0, 0, 1, 4);
    dlmsGrid->addWidget(new QLabel(tr("Authentication")), 1, 0);
    dlmsGrid->addWidget(m_authentication, 1, 1);
    dlmsGrid->addWidget(new QLabel(tr("Client Address")), 1, 2);
    dlmsGrid->addWidget(m_clientAddress, 1, 3);
    dlmsGrid->addWidget(new QLabel(tr("Password")), 2, 0);
    dlmsGrid->addWidget(m_password, 2, 1, 1, 2);
    dlmsGrid->addWidget(m_passwordAscii, 2, 3);
    dlmsGrid->addWidget(new QLabel(tr("Physical Server")), 3, 0);
    dlmsGrid->addWidget(m_physicalServer, 3, 1);
    grid->addWidget(m_dlms, 19, 0, 1, 2);

    m_readoutLabel = named(new QLabel, "label_readoutOrLogicalServer");
    // One field with two uses: the logical server for DIRECT DLMS, the readout type for the other
    // protocols. Both end up in logical_server, and only the label and tooltip change.
    m_logicalServer = spinBox("spinBox_logicalSrv", 1, 65535, 1, false);
    grid->addWidget(m_readoutLabel, 20, 0);
    grid->addWidget(m_logicalServer, 20, 1);

    m_buttons = named(new QStackedWidget, "stackedWidget_butonContainer");
    // The adding buttons are page 0 and the editing buttons page 1; setEditMode switches by these
    // numbers.
    m_buttons->addWidget(twoButtons("widget_addingButtons", named(new QPushButton(tr("Add Meter >>")), "pushButton"),
                                    named(new QPushButton(tr("Add Meter and Continue >>")), "pushButton_addContinue")));
    m_buttons->addWidget(twoButtons("widget_editButtons", named(new QPushButton(tr("Ok")), "pushButton_ok"),
                                    named(new QPushButton(tr("Cancel")), "pushButton_cancel")));
    grid->addWidget(m_buttons, 21, 0, 1, 2);
    outer->addWidget(group);
    outer->addStretch(1);
    setTabOrder(m_prefix, m_serial);
    setTabOrder(m_serial, m_medium);

    // Looks up children by object name, so it has to follow the building of the widgets. It also
    // has to come before the protocols are added: filling the empty box moves its index from -1 to
    // 0, which runs the protocol slot and so disables the DLMS settings and labels the last field.
    QMetaObject::connectSlotsByName(this);
    // Every key is let through, so that a number the field cannot hold, a separator or
    // a typo is refused with its range named rather than dropped while it is typed.
    m_meterIp->setValidator(new IP4Validator(m_meterIp));
    // Checking the box in code does not emit clicked, so the ASCII rules are applied here to match
    // the checked box.
    setAsciiPassword(true);
    m_protocol->addItems({QStringLiteral("IEC 62056 21 MODE A"), QStringLiteral("IEC 62056 21 MODE B"),
                          QStringLiteral("IEC 62056 21 MODE C"), QStringLiteral("IEC 62056 21 MODE D"),
                          QStringLiteral("IEC 62056 21 MODE E"), QStringLiteral("DIRECT DLMS"),
                          QStringLiteral("MODBUS")});
}

DialogSayac::~DialogSayac() = default;

// Only swaps the buttons. The button pressed later decides whether collectRow treats the row as
// new or as edited.
void DialogSayac::setEditMode(bool editing)
{
    m_buttons->setCurrentIndex(editing ? 1 : 0);
}

void DialogSayac::on_comboBox_protocol_currentIndexChanged(int index)
{
    const bool dlms = index == DirectDlms;
    // Disabling the group also disables the password field inside it, which is how fieldsAccepted
    // knows to skip the password for other protocols.
    m_dlms->setEnabled(dlms);
    m_readoutLabel->setText(dlms ? tr("Logical Server") : tr("Readout Type"));
    const QString tip =
        dlms ? QString() : tr("Usage of mode control character \"Y\" in protocol modes C and E");
    m_readoutLabel->setToolTip(tip);
    m_logicalServer->setToolTip(tip);
}

void DialogSayac::on_comboBox_serimux_currentIndexChanged(int index)
{
    m_connection->setCurrentIndex(index == Ethernet ? 1 : 0);
}

void DialogSayac::setAsciiPassword(bool ascii)
{
    // ASCII: up to 16 characters of one byte each, every key kept for OK to refuse more;
    // hex: up to 16 bytes as digit pairs.
    m_password->setValidator(ascii ? nullptr : new HexStringValidator(m_password));
    // The hex limit is 16 pairs and 15 blanks, 16 * 3 - 1 = 47 characters. Lowering the limit cuts
    // text that is already longer, so switching to hex can shorten what was typed; the text is not
    // converted between the two forms.
    m_password->setMaxLength(ascii ? 32767 : HexPasswordChars);
}

void DialogSayac::on_checkBox_pwdIsASCII_clicked(bool checked)
{
    setAsciiPassword(checked);
}

void DialogSayac::on_lineEdit_MODCName_textChanged(const QString &)
{
}

void DialogSayac::on_lineEdit_MODCSerial_textChanged(const QString &)
{
}

void DialogSayac::collectPassword()
{
    // The whole array is cleared first, so that a shorter password leaves no bytes of the previous
    // one behind its end.
    std::fill(std::begin(m_row.password), std::end(m_row.password), quint8(0));
    if (m_passwordAscii->isChecked()) {
        // Cut to the size of the array before copying. For an enabled field fieldsAccepted has
        // checked the length already, but a disabled one is collected unchecked.
        const QByteArray bytes = m_password->text().toLatin1().left(PasswordBytes);
        m_row.password_len = quint16(bytes.size());
        std::copy(bytes.cbegin(), bytes.cend(), std::begin(m_row.password));
        return;
    }
    // Hex: one byte a token, at most 16; a zero byte ends the password.
    const QStringList tokens = m_password->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int length = 0;
    for (const QString &token : tokens) {
        // A token that is not hex reads as 0 and so ends the password too. "A1 B2 00 C3" gives the
        // two bytes A1 and B2 and a length of 2.
        const quint8 byte = quint8(token.toUInt(nullptr, 16) & 0xFF);
        if (byte == 0 || length == PasswordBytes)
            break;
        m_row.password[length++] = byte;
    }
    m_row.password_len = quint16(length);
}

// Fields of m_row without a widget are not touched, so an edited row keeps what setSayacData
// loaded. For a new row the two counters are set to 0xFFFF instead.
void DialogSayac::collectRow(bool editing)
{
    m_row.prefix = m_prefix->text();
    qint64 serial = 0; // checked by fieldsAccepted
    readWholeNumber(m_serial->text(), &serial);
    m_row.serial = quint32(serial);
    if (!editing) {
        m_row.err_count = 0xFFFF;
        m_row.rx_count = 0xFFFF;
    }
    m_row.uart_baud = quint16(m_uartBaud->value());
    m_row.modc_speed = quint16(m_modcSpeed->value());
    // A box without a selection reports -1, which would become 255 in a byte; qMax stores the
    // first choice instead. The other combo boxes are treated alike.
    m_row.serport_mux = quint8(qMax(0, m_medium->currentIndex()));
    m_row.databit = quint8(qMax(0, m_dataBits->currentIndex()));
    m_row.parbit = quint8(qMax(0, m_parity->currentIndex()));
    m_row.stopbit = quint8(qMax(0, m_stopBits->currentIndex()));
    m_row.protocol = quint16(qMax(0, m_protocol->currentIndex()));
    m_row.ln_or_sn = m_logicalNames->isChecked() ? 1 : 0;
    m_row.authtype = quint16(qMax(0, m_authentication->currentIndex()));
    m_row.client_address = quint16(m_clientAddress->value());
    m_row.physical_server = quint16(m_physicalServer->value());
    m_row.logical_server = quint16(m_logicalServer->value());
    m_row.meter_port = quint16(m_port->value());
    quint32 address = 0;
    // The address is taken whatever the medium, but checked only for Ethernet; text that cannot be
    // read is stored as 0.
    m_row.meter_ip = Ipv4Address::fieldValue(m_meterIp->text(), &address) ? address : 0;
    collectPassword();
}

void DialogSayac::setSayacData(const pSayac_DataRow_t &row)
{
    // The whole row is kept, not just what the widgets show, so that collectRow can hand back the
    // remaining fields unchanged.
    m_row = row;
    m_prefix->setText(row.prefix);
    m_serial->setText(QString::number(row.serial));
    m_uartBaud->setValue(row.uart_baud);
    m_modcSpeed->setValue(row.modc_speed);
    m_medium->setCurrentIndex(row.serport_mux);
    // Set directly because the box signals only a change of index: loading the medium already
    // selected would not run the slot.
    m_connection->setCurrentIndex(row.serport_mux == Ethernet ? 1 : 0);
    m_dataBits->setCurrentIndex(row.databit);
    m_parity->setCurrentIndex(row.parbit);
    m_stopBits->setCurrentIndex(row.stopbit);
    m_protocol->setCurrentIndex(row.protocol);
    m_logicalNames->setChecked(row.ln_or_sn != 0);
    m_authentication->setCurrentIndex(row.authtype);
    m_clientAddress->setValue(row.client_address);
    m_physicalServer->setValue(row.physical_server);
    m_logicalServer->setValue(row.logical_server);
    m_port->setValue(row.meter_port);
    m_meterIp->setText(Ipv4Address::text(row.meter_ip));
    // Always shown as its characters.
    m_passwordAscii->setChecked(true);
    // Comes before the text is set, so that the password is entered under the ASCII limit and
    // without the hex validator. The box was checked in code, which does not run the clicked slot.
    setAsciiPassword(true);
    m_password->setText(row.passwordText());
}

// Gathers the reasons of all fields before showing them, so the user sees them together. The
// address counts only for Ethernet, and the password only while its field is enabled.
bool DialogSayac::fieldsAccepted()
{
    QStringList reasons;
    TableFieldCheck::latin1Text(m_prefix, tr("Meter Serial Prefix"), SayacFields::PrefixBytes, &reasons);
    TableFieldCheck::number(m_serial, tr("Meter Serial No"), 0, std::numeric_limits<quint32>::max(), &reasons);
    if (m_medium->currentIndex() == Ethernet)
        TableFieldCheck::ipv4(m_meterIp, tr("Meter IP"), &reasons);
    if (m_password->isEnabled() && m_passwordAscii->isChecked())
        TableFieldCheck::latin1Text(m_password, tr("Password"), PasswordBytes, &reasons);
    else if (m_password->isEnabled())
        TableFieldCheck::hexBytes(m_password, tr("Password"), PasswordBytes, &reasons);
    return TableFieldCheck::accepted(this, reasons);
}

void DialogSayac::on_pushButton_clicked()
{
    if (!fieldsAccepted())
        return;
    collectRow(false);
    // Accepting hides the dialog with the accepted result. Closing a dialog that is still visible
    // rejects it, so accept has to come first.
    accept();
    close();
}

void DialogSayac::on_pushButton_addContinue_clicked()
{
    if (!fieldsAccepted())
        return;
    collectRow(false);
    // The dialog stays open here, so the row leaves by signal. Only the prefix is cleared
    // afterwards; the other fields keep their values as a start for the next meter.
    emit addRow(m_row);
    m_prefix->clear();
}

void DialogSayac::on_pushButton_ok_clicked()
{
    if (!fieldsAccepted())
        return;
    // Passing true keeps the error and receive counters that came with the loaded row.
    collectRow(true);
    accept();
    close();
}

void DialogSayac::on_pushButton_cancel_clicked()
{
    // Nothing is collected on this path, so m_row stays as it was before the edits.
    reject();
    close();
}
