/*
 * Keeps the widgets that row dialogs share in step with what their rows store. An InterfaceFields
 * needs its widget pointers set and fill called before show, because show selects entries by
 * index. The current interface index then decides which widgets count: addressText and portNumber
 * read the row's two values back from the serial or the network widgets, and addressAccepted
 * checks them before the row is kept.
 */
#include "database/rowdialogfields.h"

#include "records/ipv4address.h"

#include "database/tablefieldcheck.h"

#include "project/dialogs/ip4validator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QSpinBox>

namespace RowDialogFields {

void followKeyField(QLineEdit *field, QPushButton *ok, QPushButton *addAndContinue)
{
    // The text is not trimmed, so a single blank already counts as filled.
    const bool filled = !field->text().isEmpty();
    ok->setEnabled(filled);
    addAndContinue->setEnabled(filled);
    field->setStyleSheet(filled ? QStringLiteral("QLineEdit {background:  rgb(215, 255, 203);}")
                                : QStringLiteral("QLineEdit {background:  rgb(255, 215, 203);}"));
}

void setEditMode(QPushButton *ok, QPushButton *addAndContinue)
{
    addAndContinue->hide();
    ok->setText(QPushButton::tr("Update"));
}

void InterfaceFields::fill()
{
    interfaceType->clear();
    interfaceType->addItems({QStringLiteral("TCP0"), QStringLiteral("Serial Port"), QStringLiteral("UDP")});
    baudRate->clear();
    // The order is part of the stored data: a serial row keeps the index, so 9600 is stored as
    // "3". Inserting or moving an entry would change the meaning of existing rows.
    baudRate->addItems({QStringLiteral("300"), QStringLiteral("1200"), QStringLiteral("4800"), QStringLiteral("9600"),
                        QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                        QStringLiteral("115200")});
    devicePort->clear();
    devicePort->addItems({QStringLiteral("0"), QStringLiteral("1")});
    address->setValidator(new IP4Validator(address));
    apply(0);
}

void InterfaceFields::apply(int index)
{
    // A combo box reports -1 when it is cleared, which must leave the fields as they are.
    if (index < 0 || index > 2)
        return;
    const bool serial = index == Serial;
    address->setVisible(!serial);
    baudRate->setVisible(serial);
    addressLabel->setText(serial ? QLabel::tr("Baudrate") : QLabel::tr("IP Address"));
    port->setVisible(!serial);
    devicePort->setVisible(serial);
    portLabel->setText(serial ? QLabel::tr("Device Port") : QLabel::tr("Port Number"));
    if (serialOnly)
        serialOnly->setVisible(serial);
    if (networkOnly)
        networkOnly->setVisible(!serial);
}

QString InterfaceFields::addressText() const
{
    return interfaceType->currentIndex() == Serial ? QString::number(baudRate->currentIndex())
                                                         : Ipv4Address::fieldText(address->text());
}

bool InterfaceFields::addressAccepted(QWidget *dialog) const
{
    // Stays empty for a serial row, yet accepted still runs, because it also judges the dialog's
    // other fields.
    QStringList reasons;
    // A network connection names the host it connects to: the rule Build asks.
    if (interfaceType->currentIndex() != Serial)
        TableFieldCheck::requiredIpv4(address, QLabel::tr("IP Address"), &reasons);
    return TableFieldCheck::accepted(dialog, reasons);
}

int InterfaceFields::portNumber() const
{
    return interfaceType->currentIndex() == Serial ? devicePort->currentIndex() : port->value();
}

void InterfaceFields::show(int interfaceIndex, const QString &addressText, int portNumber)
{
    interfaceType->setCurrentIndex(interfaceIndex);
    // Called directly because the combo box emits no change signal when the index is already the
    // current one.
    apply(interfaceIndex);
    address->setText(addressText);
    if (interfaceIndex == Serial) {
        baudRate->setCurrentIndex(addressText.toInt());
        devicePort->setCurrentIndex(portNumber);
    } else {
        port->setValue(portNumber);
    }
}

} // namespace RowDialogFields
