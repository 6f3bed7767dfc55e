/*
 * Builds the four MQTT row dialogs in code and moves values between their widgets and their row
 * structs. Each constructor places its fields and ends with finishForm, which binds the slots.
 * setRow fills the widgets for editing; the base class's button slots call readRow to copy the
 * widgets into m_row, and handOver emits that row through addRow. A choice is stored as its combo
 * box index, while block pickers go through a BlockLabelList that turns entries into block numbers
 * and back.
 */
#include "iot/mqttrowdialogs.h"

#include "iot/formgrid.h"
#include "iot/mqtttabledata.h"

#include "database/blocklabellist.h"
#include "database/itemcombobox.h"
#include "database/realspinbox.h"
#include "database/rowdialogfields.h"
#include "database/tablefieldcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringListModel>

namespace {

const QString NoBlockEntry = QStringLiteral("NULL");
// Colours the topic field once its row has been handed over, as the dialog stays open with the
// same text in it.
const QString TakenStyle = QStringLiteral("QLineEdit {background:  rgb(255, 211, 203);}");

// The QoS-and-retain byte and object_properties: an index with a flag in bit 7.
quint8 withFlag(int index, bool flag)
{
    // Index 2 with the flag gives 130 (0x82), without it 2. The index has to stay below 128 to
    // leave bit 7 to the flag.
    return quint8(index + (flag ? 128 : 0));
}

// A topic name is kept in a field of 64 bytes, one a character.
bool topicAccepted(QDialog *dialog, QLineEdit *topic)
{
    // The text check adds its reasons to this list, and accepted turns the list into the answer
    // that lets the button slot go on to readRow.
    QStringList reasons;
    TableFieldCheck::latin1Text(topic, QCoreApplication::translate("MqttRowDialogs", "Topic Name"),
                                MqttTableData::TopicFieldSize, &reasons);
    return TableFieldCheck::accepted(dialog, reasons);
}

// Starts in column 0 and covers two columns by default. The subscribed block dialog passes 1,
// because its buttons sit in column 0 too.
ItemComboBox *picker(FormGrid &grid, const BlockLabelList *blocks, const char *name, int row, int columnSpan = 2)
{
    auto *chooser = grid.add(new ItemComboBox, name, row, 0, columnSpan);
    chooser->setModel(blocks->model());
    return chooser;
}

QComboBox *choices(FormGrid &grid, const char *name, const QStringList &items, int row)
{
    auto *combo = grid.add(new QComboBox, name, row, 0, 2);
    combo->addItems(items);
    return combo;
}

} // namespace

namespace MqttChoices {

// The position in the list is the number stored in the row and given back to setCurrentIndex.
// Inserting or reordering names would relabel rows already stored. Indexes 0 to 2 fit the two bits
// the image section gives QoS.
QStringList qosNames()
{
    return {QStringLiteral("QoS 0"), QStringLiteral("QoS 1"), QStringLiteral("QoS 2")};
}

QStringList payloadTypeNames()
{
    return {QStringLiteral("String / JSON / XML / Characters"), QStringLiteral("Binary Array"),
            QStringLiteral("Octal Array"), QStringLiteral("Decimal Array"), QStringLiteral("Hex Array"),
            QStringLiteral("JSON (Platform 3)"), QStringLiteral("QzJson V1")};
}

// Indexes 0 to 4 are stored as the parse format, which has six bits in the image section.
QStringList parseFormatNames()
{
    return {QStringLiteral("JSON (ThingsBoard)"), QStringLiteral("JSON (Ubidots)"),
            QStringLiteral("JSON (Platform 3)"), QStringLiteral("JSON (ThingsBoard V2)"),
            QStringLiteral("JSON (QzJson V1)")};
}

// Index 0 means no sending on change and keeps the change value field disabled. The four modes use
// up bits 0 and 1 of object_properties; a fifth would have index 4 and spill into bit 2, which the
// image section refuses.
QStringList onChangeModeNames()
{
    return {QStringLiteral("None"), QStringLiteral("On Level Change"), QStringLiteral("On Percent Change"),
            QStringLiteral("On Integral Change")};
}

} // namespace MqttChoices

// ---- publish topic ----

NewMqttPubsTopicDialog::NewMqttPubsTopicDialog(const ProjectDataTree *tree, QWidget *parent)
    : IotRowDialog(parent)
    , m_blocks(new BlockLabelList(tree, NoBlockEntry, this))
{
    setWindowTitle(tr("Define Publish Topic Name"));
    resize(278, 411);
    // The helper lives only for this constructor. The layout and the widgets it places have the
    // dialog as parent and are deleted with it.
    FormGrid grid(this);
    grid.label("label", tr("Topic Name"), 0);
    m_topic = grid.add(new QLineEdit, "lineEdit_topic", 1, 0, 2);
    grid.label("label_2", tr("QoS"), 2);
    m_qos = choices(grid, "comboBox_qosType", MqttChoices::qosNames(), 3);
    m_retain = grid.add(new QCheckBox(tr("Retain")), "checkBox_retain", 4, 0);
    m_lastWill = grid.add(new QCheckBox(tr("Is Last Will Topic")), "checkBox_isLastWillTopic", 5, 0);
    grid.label("label_3", tr("Payload Type"), 6);
    m_payload = choices(grid, "comboBox_payload", MqttChoices::payloadTypeNames(), 7);
    grid.label("label_4", tr("OnChange Send Enable Block"), 8, 0, 2);
    m_onChangeBlock = picker(grid, m_blocks, "widget_pubTopicOnChangeSendEnableBlock", 9);
    grid.label("label_5", tr("Periodic Send Enable Block"), 10, 0, 2);
    m_periodicBlock = picker(grid, m_blocks, "widget_pubTopicPeriodicSendEnableBlock", 11);
    // okButton() and addAndContinueButton() return null until this call has created the buttons.
    finishForm(grid, 12, 1);
    // A new dialog has an empty topic, so neither button can be used until the text changes and
    // followKeyField takes over.
    okButton()->setEnabled(false);
    addAndContinueButton()->setEnabled(false);
}

// Setting the topic text can run on_lineEdit_topic_textChanged at once, so enterEditMode comes
// last and settles the state of the buttons. No row id is passed in: getRow returns pto_id 0, and
// the caller has to supply the id itself.
void NewMqttPubsTopicDialog::setRow(const QString &topicName, quint16 onChangeBlock, quint16 periodicBlock,
                                    quint8 qos, quint8 retain, quint8 payloadType, quint8 lastWill)
{
    m_topic->setText(topicName);
    m_blocks->showBlock(m_onChangeBlock, onChangeBlock);
    m_blocks->showBlock(m_periodicBlock, periodicBlock);
    m_qos->setCurrentIndex(qos);
    m_retain->setChecked(retain != 0);
    m_payload->setCurrentIndex(payloadType);
    m_lastWill->setChecked(lastWill != 0);
    enterEditMode();
}

void NewMqttPubsTopicDialog::on_lineEdit_topic_textChanged(const QString &)
{
    RowDialogFields::followKeyField(m_topic, okButton(), addAndContinueButton());
}

bool NewMqttPubsTopicDialog::fieldsAccepted()
{
    return topicAccepted(this, m_topic);
}

void NewMqttPubsTopicDialog::readRow()
{
    m_row.topicName = m_topic->text();
    // Packed into one byte and split again into the bit fields: QoS 1 with Retain gives 129, so
    // qos becomes 1 and retain 1.
    const quint8 qosRetain = withFlag(m_qos->currentIndex(), m_retain->isChecked());
    m_row.qos = qosRetain & 0x0F;
    m_row.retain = qosRetain >> 7;
    m_row.payloadtype = quint8(m_payload->currentIndex());
    m_row.isLwt = m_lastWill->isChecked() ? 1 : 0;
    m_row.onChangeSendEnabBlockNumber = m_blocks->blockNumber(m_onChangeBlock);
    m_row.periodSendEnabBlockNumber = m_blocks->blockNumber(m_periodicBlock);
}

void NewMqttPubsTopicDialog::handOver()
{
    emit addRow(m_row);
    m_topic->setStyleSheet(TakenStyle);
}

// ---- subscribe topic ----

NewMqttSubsTopicDialog::NewMqttSubsTopicDialog(QWidget *parent)
    : IotRowDialog(parent)
{
    setWindowTitle(tr("Define Subscribe Topic Name"));
    resize(317, 242);
    FormGrid grid(this);
    grid.label("label", tr("Subscribe Topic Name"), 0);
    m_topic = grid.add(new QLineEdit, "lineEdit_topic", 1, 0, 2);
    grid.label("label_2", tr("QoS :"), 2);
    m_qos = choices(grid, "comboBox_qosType", MqttChoices::qosNames(), 3);
    grid.label("label_3", tr("Parse Format"), 4);
    m_parseFormat = choices(grid, "comboBox_parseForm", MqttChoices::parseFormatNames(), 5);
    finishForm(grid, 6, 1);
    okButton()->setEnabled(false);
    addAndContinueButton()->setEnabled(false);
}

// As in the publish dialog, the id is not passed in and stays 0 in the row, and edit mode is
// entered after the text is set.
void NewMqttSubsTopicDialog::setRow(const QString &topicName, quint8 qos, quint8 parseFormat)
{
    m_topic->setText(topicName);
    m_qos->setCurrentIndex(qos);
    m_parseFormat->setCurrentIndex(parseFormat);
    enterEditMode();
}

void NewMqttSubsTopicDialog::on_lineEdit_topic_textChanged(const QString &)
{
    RowDialogFields::followKeyField(m_topic, okButton(), addAndContinueButton());
}

bool NewMqttSubsTopicDialog::fieldsAccepted()
{
    return topicAccepted(this, m_topic);
}

void NewMqttSubsTopicDialog::readRow()
{
    m_row.topicName = m_topic->text();
    // QoS and parse format have a field each here; they share one byte only when the image section
    // is written.
    m_row.qos = quint8(m_qos->currentIndex());
    m_row.parseFormat = quint8(m_parseFormat->currentIndex());
}

void NewMqttSubsTopicDialog::handOver()
{
    emit addRow(m_row);
    m_topic->setStyleSheet(TakenStyle);
}

// ---- published block ----

NewMqttPubMessageDialog::NewMqttPubMessageDialog(const ProjectDataTree *tree, QWidget *parent)
    : IotRowDialog(parent)
    , m_blocks(new BlockLabelList(tree, NoBlockEntry, this))
{
    setWindowTitle(tr("Match Block with Topic"));
    resize(289, 389);
    FormGrid grid(this);
    grid.label("label", tr("Select Block for Subscribe on Topic"), 0);
    m_block = picker(grid, m_blocks, "widget_publishBlock", 1);
    grid.label("label_2", tr("SendOn Change"), 2);
    m_onChange = choices(grid, "comboBox_onChange", MqttChoices::onChangeModeNames(), 3);
    grid.label("label_3", tr("Change Value"), 4);
    m_changeValue = grid.add(new RealSpinBox, "doubleSpinBox_changeVal", 5, 0, 2);
    m_changeValue->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_changeValue->setValue(0);
    // Matches the first mode, "None". Filling the combo box earlier could not do this through the
    // slot, which is bound only in finishForm.
    m_changeValue->setEnabled(false);
    m_periodic = grid.add(new QCheckBox(tr("Send Periodically")), "checkBox_onTrigger", 6, 0);
    grid.label("label_4", tr("Select Block for Quality Value"), 7);
    m_qualityBlock = picker(grid, m_blocks, "widget_qualityBlock", 8);
    m_qualityBlock->setMinimumHeight(20);
    grid.label("label_5", tr("Select Trigger Block"), 9);
    m_triggerBlock = picker(grid, m_blocks, "widget_trigBlock", 10);
    m_triggerBlock->setMinimumHeight(20);
    finishForm(grid, 12, 1);
}

void NewMqttPubMessageDialog::setRow(int pto_id, quint16 block, quint16 qualityBlock, quint16 triggerBlock,
                                     quint8 periodic, quint8 onChangeMode, float changeValue)
{
    // No widget shows the topic id and readRow leaves it alone, so it is put into the row here to
    // come back from getRow.
    m_row.pto_id = pto_id;
    m_blocks->showBlock(m_block, block);
    m_blocks->showBlock(m_qualityBlock, qualityBlock);
    m_blocks->showBlock(m_triggerBlock, triggerBlock);
    m_changeValue->setStoredValue(changeValue);
    // Moving to another mode runs the slot that enables the change value field. In a new dialog
    // mode 0 is already current, so no signal comes and the field stays disabled.
    m_onChange->setCurrentIndex(onChangeMode);
    m_periodic->setChecked(periodic != 0);
    enterEditMode();
}

void NewMqttPubMessageDialog::on_comboBox_onChange_currentIndexChanged(int index)
{
    m_changeValue->setEnabled(index != 0);
}

void NewMqttPubMessageDialog::readRow()
{
    m_row.blockNumber = m_blocks->blockNumber(m_block);
    m_row.qualityBlockNumber = m_blocks->blockNumber(m_qualityBlock);
    m_row.trigBlockNumber = m_blocks->blockNumber(m_triggerBlock);
    // "On Percent Change" (2) with periodic sending gives 130; "None" without it gives 0.
    m_row.object_properties = withFlag(m_onChange->currentIndex(), m_periodic->isChecked());
    // Read even while the field is disabled, so a row with mode 0 still keeps the number shown.
    m_row.changeValues = m_changeValue->storedValue();
}

void NewMqttPubMessageDialog::handOver()
{
    emit addRow(m_row);
}

// ---- subscribed block ----

NewMqttSubMessageDialog::NewMqttSubMessageDialog(const ProjectDataTree *tree, QWidget *parent)
    : IotRowDialog(parent)
    , m_blocks(new BlockLabelList(tree, NoBlockEntry, this))
{
    setWindowTitle(tr("Match Block with Topic"));
    resize(312, 225);
    FormGrid grid(this);
    grid.label("label", tr("Select Block for Subscribe on Topic"), 0);
    m_block = picker(grid, m_blocks, "widget_subscribeBlock", 1, 1);
    // The buttons go below the picker in the single column this form uses.
    finishForm(grid, 2, 0);
}

void NewMqttSubMessageDialog::setRow(int sto_id, quint16 block)
{
    // Carried through unseen, like pto_id in the published block dialog.
    m_row.sto_id = sto_id;
    m_blocks->showBlock(m_block, block);
    enterEditMode();
}

void NewMqttSubMessageDialog::readRow()
{
    m_row.blockNumber = m_blocks->blockNumber(m_block);
}

void NewMqttSubMessageDialog::handOver()
{
    emit addRow(m_row);
}
