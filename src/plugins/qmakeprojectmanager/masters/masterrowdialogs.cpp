/*
 * Runs the dialogs in which a connection, slave or data object of the IEC 103 and DNP3 masters is
 * entered or edited. The constructor sets up the form, and setEditValues() optionally loads an
 * existing row. OK and "add and continue" both go through collectRow(), which checks the input and
 * copies the widgets into m_row. OK then closes the dialog with the row left in m_row, while "add
 * and continue" emits addRow and stays open. Ids have no widget, so they live only in m_row
 * between setEditValues() and the end of the dialog.
 */
#include "masters/masterrowdialogs.h"

#include "ui_newdn3masterconnectiondialog.h"
#include "ui_newdnp3masterdataobjectdialog.h"
#include "ui_newdnp3slavedialog.h"
#include "ui_newiec103masterconnectiondialog.h"
#include "ui_newiec103masterdataobjectdialog.h"
#include "ui_newiec103slavedialog.h"

#include "database/blocklabellist.h"
#include "database/tablefieldcheck.h"

#include <QRegularExpression>
#include <QStringListModel>

using namespace RowDialogFields;

namespace {

// Needed for the IEC 103 rows, whose block fields default to 0; the DNP3 rows already start at
// 0xFFFF.
constexpr quint16 NoBlock = BlockLabelList::NoBlock;

// A template because the generated form classes have no common base and merely use the same widget
// names. A form lacking one of these names fails to compile. Call it after setupUi(), which
// creates the widgets; before that the pointers lead nowhere. serialOnly and networkOnly are left
// for the caller to set.
template <typename Form>
InterfaceFields interfaceFieldsOf(Form *form)
{
    InterfaceFields fields;
    fields.interfaceType = form->comboBox_interfaceType;
    fields.addressLabel = form->label_ipAddress;
    fields.address = form->lineEdit_ipAdr;
    fields.baudRate = form->comboBox_baudRate;
    fields.portLabel = form->label_portNumber;
    fields.port = form->spinBox_port;
    fields.devicePort = form->comboBox_portNo;
    return fields;
}

// The number in parentheses at the end of a type's text.
int codeOf(const QString &text)
{
    // The pattern is tied to the end of the text, so parentheses elsewhere are ignored. The digits
    // are read as decimal despite a leading zero: "(08)" gives 8. Text without such an ending,
    // including empty text, gives -1.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\((\\d+)\\)$")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Selects the entry whose code is given; none when no entry has it.
void selectCode(QComboBox *combo, int code)
{
    // Clearing first matters for an unknown code: the combo then stays empty instead of keeping an
    // earlier entry that would be taken for the stored type.
    combo->setCurrentIndex(-1);
    for (int i = 0; i < combo->count(); ++i)
        if (codeOf(combo->itemText(i)) == code) {
            combo->setCurrentIndex(i);
            return;
        }
}

} // namespace

// ---- IEC 103 connection ----

NewIEC103MasterConnectionDialog::NewIEC103MasterConnectionDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewIEC103MasterConnectionDialog)
{
    // The order counts. setupUi() creates the widgets and connects the on_... slots by name, so an
    // index change during fill() would already reach apply(). The widget pointers, with the parity
    // and media groups, are therefore set before fill().
    m_form->setupUi(this);
    m_interface = interfaceFieldsOf(m_form);
    m_interface.serialOnly = m_form->widget_parity;
    m_interface.networkOnly = m_form->widget_mediaType;
    m_interface.fill();
}

NewIEC103MasterConnectionDialog::~NewIEC103MasterConnectionDialog()
{
    // Frees only the object holding the widget pointers. The widgets are children of the dialog
    // and are destroyed with it.
    delete m_form;
}

void NewIEC103MasterConnectionDialog::on_comboBox_interfaceType_currentIndexChanged(int index)
{
    // Qt calls this for index changes made by the user and by code. The index is also the code
    // stored in interface_type.
    m_interface.apply(index);
}

void NewIEC103MasterConnectionDialog::on_lineEdit_ipAdr_textEdited(const QString &) {}

// Fills m_row from the form once the address is accepted. On refusal it returns false before
// touching m_row, and the callers stop without closing or emitting. con_id is never written here,
// so an edited row keeps the id given to setEditValues().
bool NewIEC103MasterConnectionDialog::collectRow()
{
    if (!m_interface.addressAccepted(this))
        return false;
    // The position in the list is the stored code, here and for media and parity. Reordering the
    // entries would change what existing rows mean.
    m_row.interface_type = quint8(m_form->comboBox_interfaceType->currentIndex());
    // Asked of m_interface rather than of one widget, because the form has both a port spin box
    // and a device port chooser.
    m_row.port_number = quint16(m_interface.portNumber());
    m_row.media_type = quint8(m_form->comboBox_mediaType->currentIndex());
    m_row.ip_address = m_interface.addressText();
    m_row.link_adr = quint8(m_form->spinBox_linkAdr->value());
    m_row.parity = quint8(m_form->comboBox_parity->currentIndex());
    // The form has no field for the number of slaves, so the row carries 0.
    m_row.slave_count = 0;
    return true;
}

// Loads an existing connection into both m_row and the widgets. The numeric parameters are plain
// ints in an order that differs from the struct, with media type and port last, so swapped
// arguments would compile unnoticed.
void NewIEC103MasterConnectionDialog::setEditValues(int con_id, int interface_type, const QString &ip_address,
                                                    int link_adr, int parity, int media_type, int port_number)
{
    m_row.con_id = con_id;
    m_row.interface_type = quint8(interface_type);
    m_row.ip_address = ip_address;
    m_row.link_adr = quint8(link_adr);
    m_row.parity = quint8(parity);
    m_row.media_type = quint8(media_type);
    m_row.port_number = quint16(port_number);
    // Interface, address and port are shown together, because the interface type decides how the
    // other two are presented.
    m_interface.show(interface_type, ip_address, port_number);
    m_form->comboBox_mediaType->setCurrentIndex(media_type);
    m_form->comboBox_parity->setCurrentIndex(parity);
    m_form->spinBox_linkAdr->setValue(link_adr);
    setEditMode(m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewIEC103MasterConnectionDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    // Closes with the accepted result; m_row keeps the collected values.
    accept();
}

void NewIEC103MasterConnectionDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    // Emitted before anything is cleared, so receivers get the complete row. Only the address is
    // emptied afterwards; interface, port, media, link address and parity stay as a starting point
    // for the next connection.
    emit addRow(m_row);
    m_form->lineEdit_ipAdr->clear();
    m_row.ip_address.clear();
}

void NewIEC103MasterConnectionDialog::on_pushButton_cancel_clicked()
{
    // Ends the dialog with the rejected result. Rows already sent with addRow are not taken back.
    reject();
    close();
}

// ---- IEC 103 slave ----

NewIEC103SlaveDialog::NewIEC103SlaveDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewIEC103SlaveDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    // The three choosers share one model, so they offer the same blocks while each keeps its own
    // selection.
    for (ItemComboBox *chooser : {m_form->widget_connectionstateBlock, m_form->widget_rxcountBlock,
                                  m_form->widget_txcountBlock})
        chooser->setModel(m_blocks->model());
    // The row type defaults these to 0, which would read as block number 0; 65535 is the value for
    // none.
    m_row.conState_block = m_row.rxPacket_block = m_row.txPacket_block = NoBlock;
}

NewIEC103SlaveDialog::~NewIEC103SlaveDialog()
{
    delete m_form;
}

void NewIEC103SlaveDialog::on_lineEdit_asduAddress_textChanged(const QString &)
{
    // Runs on changes made by code as well, so clearing the address after "add and continue" or
    // filling it in setEditValues() also updates the two buttons.
    followKeyField(m_form->lineEdit_asduAddress, m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

bool NewIEC103SlaveDialog::collectRow()
{
    // Reasons are gathered first and presented together by accepted(). The label matches the
    // caption of this column in the slave table.
    QStringList reasons;
    TableFieldCheck::requiredNumber(m_form->lineEdit_asduAddress, tr("Link Address"), 0, 65535, &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    // The cast loses nothing because the check above limits the number to 65535. Without it, 70000
    // would be stored as 4464.
    m_row.asdu_address = quint16(m_form->lineEdit_asduAddress->text().toUInt());
    m_row.generalInterrogationPeriod = quint16(m_form->spinBox_genInterPeriod->value());
    m_row.timeSyncPeriod = quint16(m_form->spinBox_timeSyncPeriod->value());
    m_row.conState_block = m_blocks->blockNumber(m_form->widget_connectionstateBlock);
    m_row.rxPacket_block = m_blocks->blockNumber(m_form->widget_rxcountBlock);
    m_row.txPacket_block = m_blocks->blockNumber(m_form->widget_txcountBlock);
    return true;
}

// The block parameters come in the order tx, rx, connection state, the reverse of the row struct.
// All are ints, so the compiler does not notice a mix-up.
void NewIEC103SlaveDialog::setEditValues(int s_id, int asdu_address, int generalInterrogationPeriod,
                                         int timeSyncPeriod, int txPacket_block, int rxPacket_block,
                                         int conState_block)
{
    m_row.s_id = s_id;
    m_row.asdu_address = quint16(asdu_address);
    m_row.generalInterrogationPeriod = quint16(generalInterrogationPeriod);
    m_row.timeSyncPeriod = quint16(timeSyncPeriod);
    m_form->lineEdit_asduAddress->setText(QString::number(asdu_address));
    m_form->spinBox_genInterPeriod->setValue(generalInterrogationPeriod);
    m_form->spinBox_timeSyncPeriod->setValue(timeSyncPeriod);
    // Block numbers go only to the choosers. m_row keeps its earlier block values until
    // collectRow() reads the choosers back.
    m_blocks->showBlock(m_form->widget_txcountBlock, quint32(txPacket_block));
    m_blocks->showBlock(m_form->widget_rxcountBlock, quint32(rxPacket_block));
    m_blocks->showBlock(m_form->widget_connectionstateBlock, quint32(conState_block));
    // Placed last because setText() above triggers the slot that adjusts the same two buttons;
    // this way the edit mode has the final word.
    setEditMode(m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewIEC103SlaveDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

void NewIEC103SlaveDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    // After the row is sent, only the address is emptied, in the field and in m_row. Periods and
    // blocks remain for the next slave.
    emit addRow(m_row);
    m_form->lineEdit_asduAddress->clear();
    m_row.asdu_address = 0;
}

void NewIEC103SlaveDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- IEC 103 data object ----

QStringList NewIEC103MasterDataObjectDialog::pointTypeNames()
{
    // The number in parentheses is the code that gets stored, not the position: the seventh entry,
    // index 6, carries code 8, and code 20 comes last. Keep it at the very end of the text, where
    // codeOf() looks for it. Some names occur twice and differ only by code, such as 06 and 27.
    return {QStringLiteral("IEC103_Time_Tagged_Message               (01)"),
            QStringLiteral("IEC103_Time_Tagged_Message_Relative_Time (02)"),
            QStringLiteral("IEC103_Measurands_I                      (03)"),
            QStringLiteral("IEC103_Time-Tagged_Measurands_Relative_Time(04)"),
            QStringLiteral("IEC103_Identification                    (05)"),
            QStringLiteral("IEC103_Time_Synchronization              (06)"),
            QStringLiteral("IEC103_General_Interrogation_Termination (08)"),
            QStringLiteral("IEC103_Generic_Data                      (09)"),
            QStringLiteral("IEC103_Generic_Identification            (10)"),
            QStringLiteral("IEC103_List_of_Recorded_Disturbances     (11)"),
            QStringLiteral("IEC103_Ready_for_Transmission_of_Disturbance_Data(23)"),
            QStringLiteral("IEC103_Ready_for_Transmission_of_a_Channel(26)"),
            QStringLiteral("IEC103_Time_Synchronization              (27)"),
            QStringLiteral("IEC103_Ready_for_Transmission_of_a_Channel(28)"),
            QStringLiteral("IEC103_Transmission_of_tags              (29)"),
            QStringLiteral("IEC103_Transmission_of_Disturbance_Values(30)"),
            QStringLiteral("IEC103_End_of_Transmission               (31)"),
            QStringLiteral("IEC103_General_Command                   (20)")};
}

int NewIEC103MasterDataObjectDialog::pointTypeCode(const QString &text)
{
    // The text may contain more than the name, but the name has to occur in it exactly, padding
    // spaces and code included. The code is read from the matched list entry, so an ending added
    // to the text does not disturb it. Unknown text gives -1.
    for (const QString &name : pointTypeNames())
        if (text.contains(name))
            return codeOf(name);
    return -1;
}

NewIEC103MasterDataObjectDialog::NewIEC103MasterDataObjectDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewIEC103MasterDataObjectDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    // The bounds the import takes too.
    m_form->spinBox_asduAddress->setRange(int(Iec103Fields::ObjectAsduAddress.least),
                                          int(Iec103Fields::ObjectAsduAddress.most));
    m_form->spinBox_elementIndex->setRange(int(Iec103Fields::ElementIndex.least), int(Iec103Fields::ElementIndex.most));
    // The texts double as the source of the code, since collectRow() reads it back from the
    // selected text.
    m_form->comboBox_pointType->addItems(pointTypeNames());
    for (ItemComboBox *chooser : {m_form->widget_pvalueBlock, m_form->widget_qualityBlock, m_form->widget_ptimeBlock})
        chooser->setModel(m_blocks->model());
    // Unchosen blocks must read as none, while the struct's default of 0 would name a block.
    m_row.pointvalue_block = m_row.quality_block = m_row.pointtime_block = NoBlock;
    // This form has no key field to be typed in before a row is complete, so both buttons are
    // available from the start.
    m_form->pushButton_ok->setEnabled(true);
    m_form->pushButton_addAndCont->setEnabled(true);
}

NewIEC103MasterDataObjectDialog::~NewIEC103MasterDataObjectDialog()
{
    delete m_form;
}

bool NewIEC103MasterDataObjectDialog::collectRow()
{
    // Spin boxes, a type list and block choosers supply the values, so there is no typed text to
    // check and the list of reasons is empty.
    if (!TableFieldCheck::accepted(this, {}))
        return false;
    // With no type selected, pointTypeCode() returns -1 and the cast makes it 255. This happens
    // when setEditValues() was given a code that is not in the list and the user picked nothing.
    m_row.point_type = quint8(pointTypeCode(m_form->comboBox_pointType->currentText()));
    m_row.asdu_address = quint16(m_form->spinBox_asduAddress->value());
    m_row.function_type = quint8(m_form->spinBox_funcType->value());
    m_row.information_number = quint8(m_form->spinBox_infoNumber->value());
    m_row.element_index = quint8(m_form->spinBox_elementIndex->value());
    m_row.pointvalue_block = m_blocks->blockNumber(m_form->widget_pvalueBlock);
    m_row.quality_block = m_blocks->blockNumber(m_form->widget_qualityBlock);
    m_row.pointtime_block = m_blocks->blockNumber(m_form->widget_ptimeBlock);
    return true;
}

// Here point_type comes before asdu_address, unlike in the row struct. Information number, element
// index and the blocks are put only into the widgets and reach m_row through collectRow().
void NewIEC103MasterDataObjectDialog::setEditValues(int do_id, int point_type, int asdu_address, int function_type,
                                                    int pointvalue_block, int quality_block, int pointtime_block,
                                                    int information_number, int element_index)
{
    m_row.do_id = do_id;
    m_row.asdu_address = quint16(asdu_address);
    m_row.point_type = quint8(point_type);
    m_row.function_type = quint8(function_type);
    // A code outside the list, such as 7, leaves the combo empty.
    selectCode(m_form->comboBox_pointType, point_type);
    // The spin box clamps to the range set in the constructor: a stored address of 300 is shown as
    // 255, and OK then saves 255. The element index is limited to 99 in the same way.
    m_form->spinBox_asduAddress->setValue(asdu_address);
    m_form->spinBox_funcType->setValue(function_type);
    m_form->spinBox_infoNumber->setValue(information_number);
    m_form->spinBox_elementIndex->setValue(element_index);
    m_blocks->showBlock(m_form->widget_pvalueBlock, quint32(pointvalue_block));
    m_blocks->showBlock(m_form->widget_qualityBlock, quint32(quality_block));
    m_blocks->showBlock(m_form->widget_ptimeBlock, quint32(pointtime_block));
    setEditMode(m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewIEC103MasterDataObjectDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

void NewIEC103MasterDataObjectDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    // No field is cleared, so the next object starts from the values just sent and the user
    // changes only what differs.
    emit addRow(m_row);
}

void NewIEC103MasterDataObjectDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- DNP3 connection ----

NewDN3MasterConnectionDialog::NewDN3MasterConnectionDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewDN3MasterConnectionDialog)
{
    // Unlike the IEC 103 form, no group is named as serial-only or network-only; the fields from
    // interfaceFieldsOf() are enough for fill().
    m_form->setupUi(this);
    m_interface = interfaceFieldsOf(m_form);
    m_interface.fill();
}

NewDN3MasterConnectionDialog::~NewDN3MasterConnectionDialog()
{
    delete m_form;
}

void NewDN3MasterConnectionDialog::on_comboBox_interfaceType_currentIndexChanged(int index)
{
    m_interface.apply(index);
}

void NewDN3MasterConnectionDialog::on_lineEdit_ipAdr_textEdited(const QString &) {}

// Refuses before changing m_row, and leaves con_id alone so that an edited connection keeps its
// identity.
bool NewDN3MasterConnectionDialog::collectRow()
{
    if (!m_interface.addressAccepted(this))
        return false;
    m_row.interface_type = quint8(m_form->comboBox_interfaceType->currentIndex());
    m_row.port_number = quint16(m_interface.portNumber());
    m_row.media_type = quint8(m_form->comboBox_mediaType->currentIndex());
    m_row.ip_address = m_interface.addressText();
    // The DNP3 master address takes 16 bits, where the IEC 103 link address takes 8.
    m_row.master_adr = quint16(m_form->spinBox_masterAdr->value());
    m_row.slave_count = 0;
    return true;
}

// The order is master address, media type, port, so the last two are the other way round than in
// the table's columns. con_id goes only into m_row, having no widget.
void NewDN3MasterConnectionDialog::setEditValues(int con_id, int interface_type, const QString &ip_address,
                                                 int master_adr, int media_type, int port_number)
{
    m_row.con_id = con_id;
    m_row.interface_type = quint8(interface_type);
    m_row.ip_address = ip_address;
    m_row.master_adr = quint16(master_adr);
    m_row.media_type = quint8(media_type);
    m_row.port_number = quint16(port_number);
    m_interface.show(interface_type, ip_address, port_number);
    m_form->comboBox_mediaType->setCurrentIndex(media_type);
    m_form->spinBox_masterAdr->setValue(master_adr);
    setEditMode(m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewDN3MasterConnectionDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

void NewDN3MasterConnectionDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    // The row is sent while the address is still filled in. Clearing it makes the user enter a new
    // one, while the remaining settings carry over.
    emit addRow(m_row);
    m_form->lineEdit_ipAdr->clear();
    m_row.ip_address.clear();
}

void NewDN3MasterConnectionDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- DNP3 slave ----

NewDnp3SlaveDialog::NewDnp3SlaveDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewDnp3SlaveDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    // No block defaults are set afterwards, because the DNP3 slave row already starts with 65535
    // in its block fields.
    for (ItemComboBox *chooser : {m_form->widget_connectionstateBlock, m_form->widget_rxcountBlock,
                                  m_form->widget_txcountBlock})
        chooser->setModel(m_blocks->model());
}

NewDnp3SlaveDialog::~NewDnp3SlaveDialog()
{
    delete m_form;
}

void NewDnp3SlaveDialog::on_lineEdit_slaveAddress_textChanged(const QString &)
{
    followKeyField(m_form->lineEdit_slaveAddress, m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

bool NewDnp3SlaveDialog::collectRow()
{
    QStringList reasons;
    // The range is that of the 16-bit slave_address, which keeps the conversion below from cutting
    // off digits.
    TableFieldCheck::requiredNumber(m_form->lineEdit_slaveAddress, tr("Slave Address"), 0, 65535, &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    m_row.slave_address = quint16(m_form->lineEdit_slaveAddress->text().toUInt());
    m_row.integrityPollPeriod = quint16(m_form->spinBox_integrityPollPeriod->value());
    m_row.classDataPollPeriod = quint16(m_form->spinBox_classDataPollPeriod->value());
    m_row.timeSyncPeriod = quint16(m_form->spinBox_timeSyncPeriod->value());
    m_row.txPacket_block = m_blocks->blockNumber(m_form->widget_txcountBlock);
    m_row.rxPacket_block = m_blocks->blockNumber(m_form->widget_rxcountBlock);
    m_row.conState_block = m_blocks->blockNumber(m_form->widget_connectionstateBlock);
    return true;
}

// As in the IEC 103 slave dialog, blocks arrive as tx, rx, connection state, opposite to the
// struct's order.
void NewDnp3SlaveDialog::setEditValues(int s_id, int slave_address, int integrityPollPeriod, int classDataPollPeriod,
                                       int timeSyncPeriod, int txPacket_block, int rxPacket_block, int conState_block)
{
    m_row.s_id = s_id;
    m_row.slave_address = quint16(slave_address);
    m_row.integrityPollPeriod = quint16(integrityPollPeriod);
    m_row.classDataPollPeriod = quint16(classDataPollPeriod);
    m_row.timeSyncPeriod = quint16(timeSyncPeriod);
    // Setting the text also runs the textChanged slot on the OK and add buttons, so setEditMode()
    // has to stay at the end.
    m_form->lineEdit_slaveAddress->setText(QString::number(slave_address));
    m_form->spinBox_integrityPollPeriod->setValue(integrityPollPeriod);
    m_form->spinBox_classDataPollPeriod->setValue(classDataPollPeriod);
    m_form->spinBox_timeSyncPeriod->setValue(timeSyncPeriod);
    m_blocks->showBlock(m_form->widget_txcountBlock, quint32(txPacket_block));
    m_blocks->showBlock(m_form->widget_rxcountBlock, quint32(rxPacket_block));
    m_blocks->showBlock(m_form->widget_connectionstateBlock, quint32(conState_block));
    setEditMode(m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewDnp3SlaveDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

void NewDnp3SlaveDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    emit addRow(m_row);
    // A slave address identifies one slave, so it is emptied for the next entry; poll periods and
    // blocks are kept.
    m_form->lineEdit_slaveAddress->clear();
    m_row.slave_address = 0;
}

void NewDnp3SlaveDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- DNP3 data object ----

QStringList NewDnp3MasterDataObjectDialog::objectTypeNames()
{
    // The stored type is the number at the end of the text, not the index: the third entry has
    // code 10. Texts may be reworded as long as they still end in the code in parentheses.
    return {QStringLiteral("DNP_OBJTYPE_BINARYINPUT      (01)"), QStringLiteral("DNP_OBJTYPE_BINARYINPUTCHANGE(02)"),
            QStringLiteral("DNP_OBJTYPE_BINARYOUTPUT     (10)"), QStringLiteral("DNP_OBJTYPE_CONTROLRELAY     (12)"),
            QStringLiteral("DNP_OBJTYPE_ANALOGINPUT      (30)"), QStringLiteral("DNP_OBJTYPE_ANALOGINPUTCHANGE(32)"),
            QStringLiteral("DNP_OBJTYPE_ANALOGOUTPUT     (40)"), QStringLiteral("DNP_OBJTYPE_CONTROLANALOG    (41)"),
            QStringLiteral("DNP_OBJTYPE_CLASSOBJ         (60)"), QStringLiteral("DNP_OBJTYPE_DEVICEOBJ        (80)")};
}

NewDnp3MasterDataObjectDialog::NewDnp3MasterDataObjectDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewDnp3MasterDataObjectDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    m_form->comboBox_objType->addItems(objectTypeNames());
    for (ItemComboBox *chooser : {m_form->widget_resultBlock, m_form->widget_statusBlock, m_form->widget_triggerBlock})
        chooser->setModel(m_blocks->model());
}

NewDnp3MasterDataObjectDialog::~NewDnp3MasterDataObjectDialog()
{
    delete m_form;
}

void NewDnp3MasterDataObjectDialog::on_lineEdit_objectAdr_textChanged(const QString &)
{
    followKeyField(m_form->lineEdit_objectAdr, m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

bool NewDnp3MasterDataObjectDialog::collectRow()
{
    QStringList reasons;
    // The upper bound is the largest 32-bit unsigned value, matching the width of object_address,
    // so toUInt() below can represent any number in the range.
    TableFieldCheck::requiredNumber(m_form->lineEdit_objectAdr, tr("Object Address"), 0, 4294967295, &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    m_row.object_address = m_form->lineEdit_objectAdr->text().toUInt();
    const int code = codeOf(m_form->comboBox_objType->currentText());
    // 255 stands for no type, the result when the combo has no selection; otherwise the code from
    // the text is stored, for example 30.
    m_row.object_type = code < 0 ? quint8(255) : quint8(code);
    m_row.result_block = m_blocks->blockNumber(m_form->widget_resultBlock);
    m_row.status_block = m_blocks->blockNumber(m_form->widget_statusBlock);
    m_row.trig_block = m_blocks->blockNumber(m_form->widget_triggerBlock);
    return true;
}

// The address comes in as a signed int, so one above 2147483647 arrives negative. Converting it to
// quint32 restores it: -1 becomes 4294967295.
void NewDnp3MasterDataObjectDialog::setEditValues(int do_id, int object_address, int object_type, int result_block,
                                                  int status_block, int trig_block)
{
    m_row.do_id = do_id;
    m_row.object_address = quint32(object_address);
    m_row.object_type = quint8(object_type);
    // Converted before formatting, because the plain int would show a large address with a minus
    // sign, which is outside the range collectRow() asks for.
    m_form->lineEdit_objectAdr->setText(QString::number(quint32(object_address)));
    // An unlisted code leaves the combo empty, and collectRow() then stores 255 unless a type is
    // chosen.
    selectCode(m_form->comboBox_objType, object_type);
    m_blocks->showBlock(m_form->widget_resultBlock, quint32(result_block));
    m_blocks->showBlock(m_form->widget_statusBlock, quint32(status_block));
    m_blocks->showBlock(m_form->widget_triggerBlock, quint32(trig_block));
    setEditMode(m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewDnp3MasterDataObjectDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

void NewDnp3MasterDataObjectDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    // Type and blocks stay selected after the row is sent; only the address is emptied, which also
    // updates the buttons through the textChanged slot.
    emit addRow(m_row);
    m_form->lineEdit_objectAdr->clear();
    m_row.object_address = 0;
}

void NewDnp3MasterDataObjectDialog::on_pushButton_cancel_clicked()
{
    // m_row is not reset, so only the rejected result tells the caller to leave it unused.
    reject();
    close();
}
