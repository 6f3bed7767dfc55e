/*
 * Moves one connection between the form's widgets and a row struct, and stores nothing itself.
 * setRow() fills both from an existing row, and readForm() checks the form and takes it over
 * before the dialog is accepted or a row is sent out. The button slots are connected by their
 * names in setupUi(), so renaming a slot or its widget breaks the link without a compile error.
 */
#include "iec61850/newiec61850connectiondialog.h"
#include "ui_newiec61850connectiondialog.h"

#include "database/blocklabellist.h"
#include "database/rowdialogfields.h"
#include "project/dialogs/ip4validator.h"
#include "records/ipv4address.h"
#include "database/tablefieldcheck.h"

#include <QStringListModel>

NewIEC61850ConnectionDialog::NewIEC61850ConnectionDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewIEC61850ConnectionDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    m_form->lineEdit_ipAdr->setValidator(new IP4Validator(m_form->lineEdit_ipAdr));
    m_form->widget_concmdBlock->setModel(m_blocks->model());
}

NewIEC61850ConnectionDialog::~NewIEC61850ConnectionDialog()
{
    delete m_form;
}

void NewIEC61850ConnectionDialog::setButtonPage(quint8 page)
{
    m_form->stackedWidget_butonContainer->setCurrentIndex(page);
}

// The check comes before the first assignment, so a refused form leaves the row unchanged. con_id
// is not touched and keeps what setRow() gave it, or 0 for a new row.
bool NewIEC61850ConnectionDialog::readForm()
{
    QStringList reasons;
    // The connection names its server: the rule Build asks.
    TableFieldCheck::requiredIpv4(m_form->lineEdit_ipAdr, tr("IP Address"), &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    m_row.con_name = m_form->lineEdit_conname->text();
    m_row.port_number = quint16(m_form->spinBox_port->value());
    // The list position is the stored value, so the order of the entries in the form must not
    // change.
    m_row.interface_type = quint8(m_form->comboBox_interfaceType->currentIndex());
    m_row.ip_address = Ipv4Address::fieldText(m_form->lineEdit_ipAdr->text());
    m_row.connect_command = m_blocks->blockNumber(m_form->widget_concmdBlock);
    return true;
}

void NewIEC61850ConnectionDialog::setRow(const pIEC61850_ConnectionRow_t &row)
{
    m_row.con_id = row.con_id;
    m_row.con_name = row.con_name;
    m_row.port_number = row.port_number;
    m_row.interface_type = row.interface_type;
    m_row.ip_address = row.ip_address;
    m_row.connect_command = row.connect_command;
    m_form->lineEdit_conname->setText(row.con_name);
    m_form->spinBox_port->setValue(row.port_number);
    m_form->lineEdit_ipAdr->setText(row.ip_address);
    m_form->comboBox_interfaceType->setCurrentIndex(row.interface_type);
    m_blocks->showBlock(m_form->widget_concmdBlock, row.connect_command);
}

void NewIEC61850ConnectionDialog::on_lineEdit_conname_textChanged(const QString &text)
{
    m_form->pushButton_addAndCont->setEnabled(!text.isEmpty());
    m_form->pushButton_ok->setEnabled(!text.isEmpty());
}

void NewIEC61850ConnectionDialog::on_pushButton_ok_clicked()
{
    if (!readForm())
        return;
    // accept() has to come first: close() on a dialog that is still visible would reject it.
    accept();
    close();
}

void NewIEC61850ConnectionDialog::on_pushButton_add_clicked()
{
    if (!readForm())
        return;
    accept();
}

void NewIEC61850ConnectionDialog::on_pushButton_addAndCont_clicked()
{
    if (!readForm())
        return;
    emit addRow(m_row);
    // Clearing the name also disables both buttons through the text change slot until a new name
    // is typed. The other fields stay for the next connection.
    m_form->lineEdit_conname->clear();
    m_row.con_name.clear();
}

void NewIEC61850ConnectionDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}
