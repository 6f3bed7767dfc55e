/*
 * Lets the user enter or edit one time-sync source and hands it over as a table row. Widget
 * changes are copied into m_row by the change slots, so the row is already complete when
 * handOver() emits it. The add buttons follow the address check, which depends on both the address
 * text and the chosen time source. For an existing row, setRow() fills the widgets and switches to
 * edit mode.
 */
#include "iot/timesyncsourcedialog.h"

#include "iot/formgrid.h"
#include "iot/timesyncsourcetabledata.h"

#include "database/blocklabellist.h"
#include "database/wholespinbox.h"
#include "database/itemcombobox.h"
#include "database/rowdialogfields.h"
#include "project/dialogs/ip4validator.h"
#include "records/ipv4address.h"
#include "database/timesyncsourcenames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringListModel>
#include <QSpinBox>
#include <QValidator>

namespace {
const int NtpSource = TimeSyncSourceTableData::NtpSource;
}

NewTimeSyncSourceDialog::NewTimeSyncSourceDialog(const ProjectDataTree *tree, QWidget *parent)
    : IotRowDialog(parent)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("-----"), this))
{
    setWindowTitle(tr("New Timesync Source"));
    resize(284, 469);
    FormGrid grid(this);
    grid.label("label", tr("ServerIp"), 0);
    m_serverIp = grid.add(new QLineEdit, "lineEdit_serverIp", 1, 0, 2);
    grid.label("label_4", tr("Server Port"), 2);
    m_port = grid.add(new WholeSpinBox, "spinBox_srvPort", 3, 0, 2);
    // A port number, nothing larger.
    m_port->setRange(0, 65535);
    m_port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    grid.label("label_5", tr("Status Block"), 4);
    m_statusBlock = grid.add(new ItemComboBox, "widget_statusBlock", 5, 0, 2);
    grid.label("label_9", tr("Manual Trig Block"), 6);
    m_manualTrigBlock = grid.add(new ItemComboBox, "widget_manualTrigBlock", 7, 0, 2);
    grid.label("label_10", tr("Busy Block"), 8);
    m_busyBlock = grid.add(new ItemComboBox, "widget_busyBlock", 9, 0, 2);
    grid.label("label_otype", tr("Time Source"), 10);
    m_timeSource = grid.add(new QComboBox, "comboBox_timeSource", 11, 0, 2);
    finishForm(grid, 12, 1);
    // Both buttons start off; the check at the end of the constructor decides their first real
    // state.
    okButton()->setEnabled(false);
    addAndContinueButton()->setEnabled(false);

    // The choosers are bound only after their list is set, so that no slot runs for it.
    for (ItemComboBox *chooser : {m_statusBlock, m_manualTrigBlock, m_busyBlock})
        chooser->setModel(m_blocks->model());
    connect(m_statusBlock, &ItemComboBox::currentIndexChanged, this, &NewTimeSyncSourceDialog::onStatusBlockSelected);
    connect(m_manualTrigBlock, &ItemComboBox::currentIndexChanged, this,
            &NewTimeSyncSourceDialog::onManualTrigBlockSelected);
    connect(m_busyBlock, &ItemComboBox::currentIndexChanged, this, &NewTimeSyncSourceDialog::onBusyBlockSelected);
    // Dotted addresses with octets 0-255, as every IPv4 field takes them.
    m_serverIp->setValidator(new IP4Validator(m_serverIp));
    m_timeSource->addItems(timeSyncSourceNames());
    connect(m_serverIp, &QLineEdit::textChanged, this, &NewTimeSyncSourceDialog::validateLineEdit);
    // Checked once by hand, because an untouched empty field emits no textChanged. The source list
    // is filled before this, so the check sees the preselected kind.
    validateLineEdit(m_serverIp->text());
}

// The id and the order number have no widget and go straight into m_row. The other values are set
// in the widgets and reach m_row through the change slots.
void NewTimeSyncSourceDialog::setRow(int rowid, int orderNo, int resourceType, const QString &serverIp,
                                     int serverPort, quint16 statusBlock, quint16 manualTrigBlock,
                                     quint16 busyBlock)
{
    m_row.rowid = rowid;
    m_row.orderNo = orderNo;
    m_blocks->showBlock(m_statusBlock, statusBlock);
    m_blocks->showBlock(m_manualTrigBlock, manualTrigBlock);
    m_blocks->showBlock(m_busyBlock, busyBlock);
    m_serverIp->setText(serverIp);
    // The spin box clamps to its range: a stored port of 70000 shows as 65535.
    m_port->setValue(serverPort);
    m_timeSource->setCurrentIndex(resourceType);
    enterEditMode();
}

// The index is only a position in the chooser's list, so the block number is asked from m_blocks.
// The next two slots do the same.
void NewTimeSyncSourceDialog::onStatusBlockSelected(int)
{
    m_row.statusBlockNo = m_blocks->blockNumber(m_statusBlock);
}

void NewTimeSyncSourceDialog::onManualTrigBlockSelected(int)
{
    m_row.manualTrigBlockNo = m_blocks->blockNumber(m_manualTrigBlock);
}

void NewTimeSyncSourceDialog::onBusyBlockSelected(int)
{
    m_row.busyBlockNo = m_blocks->blockNumber(m_busyBlock);
}

// Also called when the time source changes, since an empty address that suits one kind is refused
// for NTP.
void NewTimeSyncSourceDialog::validateLineEdit(const QString &text)
{
    // The rule Build asks: an NTP source needs its server, the others an empty or a
    // whole address.
    const bool allowed = TimeSyncSourceTableData::addressRefusal(qMax(0, m_timeSource->currentIndex()), text).isEmpty();
    okButton()->setEnabled(allowed);
    addAndContinueButton()->setEnabled(allowed);
}

void NewTimeSyncSourceDialog::on_lineEdit_serverIp_textChanged(const QString &text)
{
    m_row.serverIp = Ipv4Address::fieldText(text);
}

void NewTimeSyncSourceDialog::on_spinBox_srvPort_valueChanged(int value)
{
    m_row.serverPort = value;
}

// With nothing selected the index is -1, which is kept as type 0. The address is checked again
// under the new kind.
void NewTimeSyncSourceDialog::on_comboBox_timeSource_currentIndexChanged(int index)
{
    m_row.resourceType = qMax(0, index);
    validateLineEdit(m_serverIp->text());
}

// Nothing is collected here: readRow() is empty for this dialog and the slots have kept m_row
// current.
void NewTimeSyncSourceDialog::handOver()
{
    emit addRow(m_row);
}
