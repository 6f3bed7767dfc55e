/*
 * Collects one variable-address row from a form: each input slot writes its value into m_row,
 * which row() and addRow hand to the owner. Slots named on_... are connected by setupUi, the block
 * pickers by hand in the constructor. Control runs from the protocol, which limits the object
 * types and picks a default, to the object type, which decides what change_value means: the bits
 * of a float, or two 16-bit block numbers for a command. Because setting a widget can run a slot
 * that overwrites m_row, the order of the assignments matters both in the constructor and in
 * setEditRow.
 */
#include "database/newvaraddressdialog.h"
#include "ui_newvaraddressdialog.h"

#include "database/objecttypecatalogue.h"
#include "database/objecttypes.h"
#include "database/tablefieldcheck.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"
#include "records/blocklayoutdata.h"

#include <QStandardItemModel>
#include <QStringListModel>

#include <cstring>

namespace {

const QString NoEntry = QStringLiteral("-----");
// Stands for "no block" in the 16-bit block fields and in either half of a command's change_value.
constexpr quint16 NoBlock = 0xFFFF;

enum Protocol { Modbus = 0, Dnp3 = 1 };
// Default object-type rows: MODBUS its first, DNP3 its first group, IEC its second type.
constexpr int ModbusDefaultRow = 0;
constexpr int Dnp3DefaultRow = 18;
constexpr int IecDefaultRow = 30;
// The rows follow the combined list that addObjectTypeItems builds: 17 Modbus names at 0 to 16, a
// separator at 17, ten DNP3 groups at 18 to 27, a separator at 28, IEC types from 29. A name added
// to one of those lists shifts the rows after it, so these constants must move too.
constexpr int LastModbusRow = 16;
constexpr int Dnp3Rows[2] = {17, 28};
constexpr int FirstIecRow = 29;

// The table blocks keep their size in the same word of their record.
constexpr int TableSizeOffset = BlockLayoutData::fieldOffset(BlockLayoutData::typeCategory[37], "size");

// Copies the bit pattern, not the number: 1.0f becomes 0x3F800000. memcpy does this without
// breaking the aliasing rules, and bitsToFloat is its exact reverse.
quint32 floatBits(float single)
{
    quint32 bits;
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}

float bitsToFloat(quint32 bits)
{
    float single;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

// Text that is no unsigned 32-bit number also gives 0, as toUInt does on failure. The row can
// therefore hold 0 while the field shows something else; fieldsAccepted checks the text itself
// before the row is handed on.
quint32 startAddressOf(const QString &text)
{
    return text.isEmpty() ? 0 : text.toUInt();
}

bool rowBelongsTo(int protocol, int row)
{
    switch (protocol) {
    case Modbus:
        return row <= LastModbusRow;
    case Dnp3:
        return row >= Dnp3Rows[0] && row <= Dnp3Rows[1];
    default:
        // IEC101 and IEC104 share the same rows.
        return row >= FirstIecRow;
    }
}

// Points a table block publishes; other blocks publish one value.
int pointCountOf(const BlockLoadData_t *block)
{
    const int type = block->blockType();
    const BlockLayout::Category *layout = BlockLayoutData::typeLayout(type);
    // The size is a 16-bit word, so the record must reach two bytes past its offset before it is
    // read. A block without a record or with a shorter layout counts as size 0, which gives a
    // table 0 points and still gives other blocks 1.
    const bool hasSize = block->fblock && layout && layout->recordSize >= TableSizeOffset + 2;
    const int size = hasSize ? FBlockField::readU16(block->fblock, TableSizeOffset) : 0;
    switch (type) {
    case 37: // Word Table
        // A size of 40 makes 20 points in a Word Table, 10 in an Analog or Long Table and 40 in a
        // Bit Table.
        return size / 2;
    case 38: // Analog Table
    case 96: // Long Table
        return size / 4;
    case 97: // Bit Table
        return size;
    default:
        return 1;
    }
}

} // namespace

// Works in a fixed order: setupUi connects the named slots, m_row gets its start values, the combo
// boxes are filled, which already runs those slots, and at the end the fields that depend on the
// pickers are read back.
NewVarAddressDialog::NewVarAddressDialog(ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewVarAddressDialog)
    , m_tree(tree)
{
    m_form->setupUi(this);
    m_lineLabels = QStringList{NoEntry} + (m_tree ? m_tree->getavailableLLlist() : QStringList());

    // Read from the widgets, since the values set by the form raised no signal that a connected
    // slot could have caught.
    m_row.points_count = quint16(m_form->spinBox_pCount->value());
    m_row.start_address = startAddressOf(m_form->lineEdit_startAdr->text());
    m_row.protocol_type = 0;
    m_row.object_type = 0;
    m_row.object_class = 0;
    m_row.flags = 128;
    m_sendMethod = 0;
    m_sendPeriodically = true;
    m_execMethod = 0;
    m_row.change_value = 0;
    m_row.qualityregister = 0;
    m_row.object_set = 0;
    // setChecked does not emit clicked, so the slot of this box stays quiet and m_sendPeriodically
    // has to be set separately.
    m_form->checkBox_sendOnTrig->setChecked(true);
    m_form->comboBox_execMethod->setCurrentIndex(0);

    // Filling an empty combo box makes its first entry current and runs its slot.
    m_form->comboBox_protocolType->addItems({QStringLiteral("MODBUS"), QStringLiteral("DNP3"),
                                             QStringLiteral("IEC101"), QStringLiteral("IEC104")});
    m_form->comboBox_sendMethod->addItems(
        {tr("OnChange None"), tr("OnChange Level"), tr("OnChange Percentage"), tr("OnChange Integral")});
    for (int objectClass = 0; objectClass < 8; ++objectClass)
        m_form->comboBox_objClass->addItem(QString::number(objectClass));
    addObjectTypeItems(m_form->comboBox_objType);

    m_lineLabelModel = new QStringListModel(m_lineLabels, this);
    m_form->widget_lllist->setModel(m_lineLabelModel);
    connect(m_form->widget_lllist, &ItemComboBox::currentIndexChanged, this, &NewVarAddressDialog::onllSelected);
    m_row.line_label_name = m_form->widget_lllist->currentText();
    // The pickers share one model with the line-label list and differ only in the slot that stores
    // their choice.
    const std::pair<ItemComboBox *, void (NewVarAddressDialog::*)()> pickers[] = {
        {m_form->widget_qualityRegBlock, &NewVarAddressDialog::onQualityRegBlockSelected},
        {m_form->widget_sendtrgRegBlock, &NewVarAddressDialog::onSendTrgRegBlockSelected},
        {m_form->widget_spulsedRegBlock, &NewVarAddressDialog::onSpulsedRegBlockSelected},
        {m_form->widget_lpulsedRegBlock, &NewVarAddressDialog::onLpulsedRegBlockSelected},
    };
    for (const auto &picker : pickers) {
        picker.first->setModel(m_lineLabelModel);
        // Connected after setModel, so an entry selected by setModel does not reach the slot; the
        // code below reads the current entries instead.
        connect(picker.first, &ItemComboBox::currentIndexChanged, this, picker.second);
    }

    m_row.qualityregister = blockNumberOf(m_form->widget_qualityRegBlock->currentText());
    m_row.sendtrig_block = blockNumberOf(m_form->widget_sendtrgRegBlock->currentText());
    // The slot already ran when the protocol box was filled, but the object types were not in
    // their box yet. This second run disables the rows that are not Modbus.
    on_comboBox_protocolType_currentIndexChanged(Modbus);
    m_row.line_label_name = m_form->widget_lllist->currentText();
    setPointCountFromBlock(m_row.line_label_name);
    m_row.qualityregister = blockNumberOf(m_form->widget_qualityRegBlock->currentText());
    if (isCommandObject()) {
        onSpulsedRegBlockSelected();
        onLpulsedRegBlockSelected();
    }
}

NewVarAddressDialog::~NewVarAddressDialog()
{
    // The Ui object is a plain struct without a parent; the widgets it points to belong to the
    // dialog and go with it.
    delete m_form;
}

quint16 NewVarAddressDialog::blockNumberOf(const QString &entry) const
{
    // Without a tree the result is the same as for an unknown label.
    const BlockLoadData_t *block = m_tree ? m_tree->getBlock(LINE_LABEL, entry, Qt::MatchExactly) : nullptr;
    return block ? quint16(block->blockNo()) : NoBlock;
}

QString NewVarAddressDialog::entryOfBlock(int number) const
{
    const BlockLoadData_t *block = m_tree ? m_tree->getBlock(BLOCK_NO, number, Qt::MatchExactly) : nullptr;
    return block ? block->labelEntry() : QString();
}

void NewVarAddressDialog::setPointCountFromBlock(const QString &entry)
{
    const BlockLoadData_t *block = m_tree ? m_tree->getBlock(LINE_LABEL, entry, Qt::MatchExactly) : nullptr;
    if (!block)
        return;
    // setValue clamps to the range of the spin box, so the row takes the count back from the box
    // and both agree. An entry without a block leaves the count as it was.
    m_form->spinBox_pCount->setValue(pointCountOf(block));
    m_row.points_count = quint16(m_form->spinBox_pCount->value());
}

void NewVarAddressDialog::updateFlags()
{
    m_row.setFlags(m_sendPeriodically ? 1 : 0, m_execMethod, m_sendMethod);
}

// Judges by the protocol shown and the type in m_row, so object_type must be set before the call.
// Under IEC104 type 45 (C_SC_NA_1) is a command and type 1 (M_SP_NA_1) is not; under DNP3 groups
// 12 and 41 are. An unknown type has an empty name and is no command. The call also switches the
// page, which is why it is not const.
bool NewVarAddressDialog::isCommandObject()
{
    const QString protocol = m_form->comboBox_protocolType->currentText();
    bool command = false;
    if (protocol == QLatin1String("IEC104"))
        command = iecTypeIdName(m_row.object_type).startsWith(QLatin1String("C_"));
    else if (protocol == QLatin1String("DNP3"))
        command = dnp3GroupName(m_row.object_type).contains(QLatin1String("_CONTROL"));
    m_form->stackedWidget_cvalpdur->setCurrentIndex(command ? 1 : 0);
    return command;
}

// Sets the widgets first, letting their slots fill m_row, and writes the stored numbers over the
// result at the end. Values moved below that last step would replace what was stored.
void NewVarAddressDialog::setEditRow(int id, const QString &alias, const QString &startAddress,
                                     const QString &lineLabel, int protocolType, int objectTypeRow,
                                     int objectClass, int sendPeriodically, int sendMethod, int execMethod,
                                     quint32 changeValue, const QString &description, int qualityRegisterBlock,
                                     int sendTriggerBlock, int objectSet)
{
    m_row.uid = id;
    m_form->lineEdit->setText(alias);
    m_form->lineEdit_startAdr->setText(startAddress);
    m_form->spinBox_objSet->setValue(objectSet);

    if (const BlockLoadData_t *block = m_tree ? m_tree->getBlock(LINE_LABEL, lineLabel, Qt::MatchExactly) : nullptr)
        m_form->widget_lllist->setCurrentText(entryOfBlock(block->blockNo()));

    // The protocol goes first because its slot resets the object type to the default row; the
    // other way round the stored type would be lost.
    m_form->comboBox_protocolType->setCurrentIndex(protocolType);
    m_form->comboBox_objType->setCurrentIndex(objectTypeRow);
    m_form->comboBox_objClass->setCurrentIndex(objectClass);

    // The members are set before the widgets, since the slots of the two combo boxes pack all
    // three into the flags. updateFlags is still called afterwards, because a combo box set to the
    // index it already has emits nothing.
    m_sendMethod = sendMethod;
    m_sendPeriodically = sendPeriodically != 0;
    m_execMethod = quint8(execMethod);
    m_form->checkBox_sendOnTrig->setChecked(m_sendPeriodically);
    m_form->comboBox_execMethod->setCurrentIndex(execMethod);
    m_form->comboBox_sendMethod->setCurrentIndex(sendMethod);
    updateFlags();

    m_form->lineEdit_description->setText(description);

    const QString qualityEntry = entryOfBlock(qualityRegisterBlock);
    // An empty entry means that the project has no such block; the picker then keeps its current
    // choice.
    if (!qualityEntry.isEmpty())
        m_form->widget_qualityRegBlock->setCurrentText(qualityEntry);
    const QString triggerEntry = entryOfBlock(sendTriggerBlock);
    if (!triggerEntry.isEmpty())
        m_form->widget_sendtrgRegBlock->setCurrentText(triggerEntry);

    m_form->spinBox_changeVal->setStoredValue(bitsToFloat(changeValue));

    if (isCommandObject()) {
        // For a command the low half is the short-pulse block and the high half the long-pulse
        // block: 0x00050003 selects blocks 3 and 5. The parameter is read, not m_row.change_value,
        // because the picker slots rewrite the latter along the way.
        const QString shortEntry = entryOfBlock(changeValue & 0xFFFF);
        if (!shortEntry.isEmpty())
            m_form->widget_spulsedRegBlock->setCurrentText(shortEntry);
        const QString longEntry = entryOfBlock(changeValue >> 16);
        if (!longEntry.isEmpty())
            m_form->widget_lpulsedRegBlock->setCurrentText(longEntry);
    }

    m_form->pushButton_addAndCont->hide();
    m_form->pushButton_ok->setText(tr("Update"));

    if (isCommandObject()) {
        onSpulsedRegBlockSelected();
        onLpulsedRegBlockSelected();
    }

    // Nothing is touched yet: the row keeps what is stored, also a block the project
    // lacks and a value the fields show otherwise.
    m_row.qualityregister = quint16(qualityRegisterBlock);
    m_row.sendtrig_block = quint16(sendTriggerBlock);
    m_row.change_value = changeValue;
}

void NewVarAddressDialog::on_lineEdit_textChanged(const QString &text)
{
    m_row.alias = text;
    m_form->pushButton_ok->setEnabled(!text.isEmpty());
    m_form->pushButton_addAndCont->setEnabled(!text.isEmpty());
}

// Turns the combined row into the protocol's own id, for example row 21 into DNP3 group 12. A row
// without a type, such as a separator or -1, is stored as 255. change_value is then rebuilt, since
// its old bits may have had the other meaning.
void NewVarAddressDialog::on_comboBox_objType_currentIndexChanged(int index)
{
    const int typeId = indexToObjectType(index);
    m_row.object_type = quint8(typeId < 0 ? 255 : typeId);
    if (isCommandObject()) {
        onSpulsedRegBlockSelected();
        onLpulsedRegBlockSelected();
    } else {
        // The row keeps what the change-value field holds.
        m_row.change_value = floatBits(m_form->spinBox_changeVal->storedValue());
    }
}

// Only the start address is free text that can fail to fit; its upper limit is the largest
// quint32. An empty alias is held back by the disabled buttons instead.
bool NewVarAddressDialog::fieldsAccepted()
{
    QStringList reasons;
    TableFieldCheck::number(m_form->lineEdit_startAdr, tr("Start Address"), 0, 4294967295, &reasons);
    return TableFieldCheck::accepted(this, reasons);
}

void NewVarAddressDialog::on_pushButton_ok_clicked()
{
    if (fieldsAccepted())
        accept();
}

void NewVarAddressDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

void NewVarAddressDialog::on_spinBox_pCount_valueChanged(int value)
{
    m_row.points_count = quint16(value);
}

// A new label also brings the point count of its block, replacing a count typed before.
void NewVarAddressDialog::onllSelected()
{
    m_row.line_label_name = m_form->widget_lllist->currentText();
    setPointCountFromBlock(m_row.line_label_name);
}

void NewVarAddressDialog::onSendTrgRegBlockSelected()
{
    m_row.sendtrig_block = blockNumberOf(m_form->widget_sendtrgRegBlock->currentText());
}

void NewVarAddressDialog::onQualityRegBlockSelected()
{
    m_row.qualityregister = blockNumberOf(m_form->widget_qualityRegBlock->currentText());
}

void NewVarAddressDialog::onSpulsedRegBlockSelected()
{
    // Outside a command change_value holds the bits of a float, and writing a block number into
    // them would spoil it.
    if (!isCommandObject())
        return;
    const quint16 block = blockNumberOf(m_form->widget_spulsedRegBlock->currentText());
    // Replaces the low half only: block 3 turns 0x0005FFFF into 0x00050003.
    m_row.change_value = (m_row.change_value & 0xFFFF0000u) | block;
}

void NewVarAddressDialog::onLpulsedRegBlockSelected()
{
    if (!isCommandObject())
        return;
    const quint16 block = blockNumberOf(m_form->widget_lpulsedRegBlock->currentText());
    // Replaces the high half only. The cast comes before the shift because a quint16 is promoted
    // to int, where 0xFFFF shifted by 16 does not fit.
    m_row.change_value = (m_row.change_value & 0x0000FFFFu) | (quint32(block) << 16);
}

void NewVarAddressDialog::on_comboBox_sendMethod_currentIndexChanged(int index)
{
    m_sendMethod = index;
    updateFlags();
}

void NewVarAddressDialog::on_comboBox_protocolType_currentIndexChanged(int index)
{
    m_row.protocol_type = quint8(index);
    // A combo box has a QStandardItemModel by default; with another model the cast gives null and
    // the loop is skipped.
    auto *types = qobject_cast<QStandardItemModel *>(m_form->comboBox_objType->model());
    for (int row = 0; types && row < types->rowCount(); ++row) {
        QStandardItem *item = types->item(row);
        const Qt::ItemFlags chosen = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // Rows of other protocols stay in the list but cannot be picked, so the row numbers remain
        // those of the combined list.
        item->setFlags(rowBelongsTo(index, row) ? item->flags() | chosen : item->flags() & ~chosen);
    }
    const int defaultRow = index == Modbus ? ModbusDefaultRow : index == Dnp3 ? Dnp3DefaultRow : IecDefaultRow;
    // Runs the object-type slot when the row changes. Between IEC101 and IEC104 with row 30
    // current it does not run, and object_type stays valid because both use the same types.
    m_form->comboBox_objType->setCurrentIndex(defaultRow);
    const bool slaveSettings = index != Modbus;
    m_form->comboBox_objClass->setEnabled(slaveSettings);
    m_form->checkBox_sendOnTrig->setEnabled(slaveSettings);
    m_form->spinBox_changeVal->setEnabled(slaveSettings);
    m_form->comboBox_sendMethod->setEnabled(slaveSettings);
}

void NewVarAddressDialog::on_lineEdit_description_textChanged(const QString &text)
{
    m_row.description = text;
}

void NewVarAddressDialog::on_comboBox_objClass_currentIndexChanged(int index)
{
    m_row.object_class = quint8(index);
}

void NewVarAddressDialog::on_spinBox_changeVal_valueChanged(double)
{
    // Takes the stored value of the spin box rather than the signal's argument, as the shown
    // number can differ from it.
    m_row.change_value = floatBits(m_form->spinBox_changeVal->storedValue());
}

// Runs on a user's click only; code that calls setChecked must set m_sendPeriodically itself.
void NewVarAddressDialog::on_checkBox_sendOnTrig_clicked(bool checked)
{
    m_sendPeriodically = checked;
    updateFlags();
}

void NewVarAddressDialog::on_pushButton_addAndCont_clicked()
{
    if (!fieldsAccepted())
        return;
    // Must come before the clear: clearing the alias runs its slot, which empties m_row.alias and
    // disables both buttons. The other fields keep their values for the next row.
    emit addRow(m_row);
    m_form->lineEdit->clear();
}

void NewVarAddressDialog::on_lineEdit_startAdr_textChanged(const QString &text)
{
    m_row.start_address = startAddressOf(text);
}

void NewVarAddressDialog::on_comboBox_execMethod_currentIndexChanged(int index)
{
    m_execMethod = quint8(index);
    updateFlags();
}

void NewVarAddressDialog::on_spinBox_objSet_valueChanged(int value)
{
    m_row.object_set = quint32(value);
}
