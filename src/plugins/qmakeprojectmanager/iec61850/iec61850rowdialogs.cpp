/*
 * Implements four row dialogs that share one pattern. The constructor sets up the form, presets
 * the row's blocks to NoBlock and attaches the block choosers; collectRow() then checks the fields
 * and copies them into m_row. The confirming buttons all go through collectRow() and stop if it
 * refuses. OK and Add end the dialog with the row left for getRow(), while Add and Continue emits
 * the row and keeps the dialog open. The report dialog can also be loaded from a stored row
 * through setRow().
 */
#include "iec61850/iec61850rowdialogs.h"


#include "ui_newdataobjectdialog.h"
#include "ui_newdatasetdialog.h"
#include "ui_newdatasetobjectdialog.h"
#include "ui_newreportdialog.h"

#include "iec61850/iec61850choices.h"
#include "iec61850/iec61850tabledata.h"

#include "database/blocklabellist.h"
#include "database/rowdialogfields.h"
#include "database/tablefieldcheck.h"

#include <QStringListModel>

namespace {

constexpr quint16 NoBlock = BlockLabelList::NoBlock;

// Every chooser shares the one list model.
void setChoosers(BlockLabelList *blocks, std::initializer_list<ItemComboBox *> choosers)
{
    for (ItemComboBox *chooser : choosers)
        chooser->setModel(blocks->model());
}

// -1, the lowest value of an index box, is stored as 255.
quint8 indexValue(const QSpinBox *box)
{
    return box->value() < 0 ? quint8(255) : quint8(box->value());
}

// Pairs a bit of trigger_type with the check box that shows it, as a pointer to a form member.
// Saving and loading a report walk the same table, so the two directions cannot drift apart.
struct TriggerBit
{
    quint8 bit;
    QCheckBox *Ui::NewReportDialog::*box;
};
// Each bit is a separate power of two, so ticked boxes add up: data change and integrity give 1 +
// 8 = 9.
const TriggerBit TriggerBits[] = {
    {1, &Ui::NewReportDialog::checkBox_TRG_OPT_DATA_CHANGED},
    {2, &Ui::NewReportDialog::checkBox_TRG_OPT_QUALITY_CHANGED},
    {4, &Ui::NewReportDialog::checkBox_TRG_OPT_DATA_UPDATE},
    {8, &Ui::NewReportDialog::checkBox_TRG_OPT_INTEGRITY},
    {16, &Ui::NewReportDialog::checkBox_TRG_OPT_GI},
};

} // namespace

// ---- data object ----

NewDataObjectDialog::NewDataObjectDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewDataObjectDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    // Has to run first, since it creates the widgets used below. It also connects the
    // on_<widget>_<signal> slots by name, so renaming a widget or slot on one side alone breaks
    // the connection without a compile error.
    m_form->setupUi(this);
    // getRow() before a successful collectRow() then reports no blocks.
    m_row.result_block = m_row.status_block = m_row.trig_block = NoBlock;
    Iec61850Choices::fill(m_form->comboBox_objType, Iec61850Choices::objectTypes());
    Iec61850Choices::fill(m_form->comboBox_function, Iec61850Choices::functions());
    setChoosers(m_blocks, {m_form->widget_resultBlock, m_form->widget_statusBlock, m_form->widget_triggerBlock});
    // An empty attribute reference may be stored.
    m_form->pushButton_ok->setEnabled(true);
    m_form->pushButton_addAndCont->setEnabled(true);
}

// The form object is not a QObject and has no parent to delete it. m_blocks was given this dialog
// as its parent and is not deleted here.
NewDataObjectDialog::~NewDataObjectDialog()
{
    delete m_form;
}

// All checks come before the first assignment, so a refused form leaves m_row as it was.
bool NewDataObjectDialog::collectRow()
{
    QStringList reasons;
    TableFieldCheck::latin1Text(m_form->lineEdit_attribute, tr("Attribute Reference"), Iec61850TableData::ReferenceSize,
                                &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    m_row.attr_reference = m_form->lineEdit_attribute->text();
    // The list position is stored in 8 bits; both lists are far shorter than 255 entries.
    m_row.object_type = quint8(m_form->comboBox_objType->currentIndex());
    m_row.function = quint8(m_form->comboBox_function->currentIndex());
    m_row.result_block = m_blocks->blockNumber(m_form->widget_resultBlock);
    m_row.status_block = m_blocks->blockNumber(m_form->widget_statusBlock);
    m_row.trig_block = m_blocks->blockNumber(m_form->widget_triggerBlock);
    return true;
}

void NewDataObjectDialog::on_lineEdit_attribute_textChanged(const QString &)
{
    RowDialogFields::followKeyField(m_form->lineEdit_attribute, m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

// After a refusal the dialog stays open with its fields intact, so the user can correct them.
void NewDataObjectDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

// The fields keep their contents, so the next row can start from this one; the coloured key field
// shows that the present text has already been added.
void NewDataObjectDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    emit addRow(m_row);
    Iec61850Choices::markAdded(m_form->lineEdit_attribute);
}

void NewDataObjectDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- dataset ----

NewDataSetDialog::NewDataSetDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewDataSetDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    // Covers all five block fields, matching the five choosers below; a block added to the row
    // needs an entry in both and in collectRow().
    m_row.status_block = m_row.trig_block = m_row.rx_time = m_row.rx_count = m_row.table_block = NoBlock;
    setChoosers(m_blocks, {m_form->widget_rxtime, m_form->widget_rxcount, m_form->widget_tableBlock,
                           m_form->widget_statusBlock, m_form->widget_triggerBlock});
}

NewDataSetDialog::~NewDataSetDialog()
{
    delete m_form;
}

// Same order as for the data object: check, then copy. The dataset reference is the one text that
// can be refused; the blocks come from choosers.
bool NewDataSetDialog::collectRow()
{
    QStringList reasons;
    TableFieldCheck::latin1Text(m_form->lineEdit_datasetRef, tr("Dataset Reference"), Iec61850TableData::ReferenceSize,
                                &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    m_row.dataset_reference = m_form->lineEdit_datasetRef->text();
    m_row.status_block = m_blocks->blockNumber(m_form->widget_statusBlock);
    m_row.trig_block = m_blocks->blockNumber(m_form->widget_triggerBlock);
    m_row.rx_time = m_blocks->blockNumber(m_form->widget_rxtime);
    m_row.rx_count = m_blocks->blockNumber(m_form->widget_rxcount);
    m_row.table_block = m_blocks->blockNumber(m_form->widget_tableBlock);
    return true;
}

void NewDataSetDialog::on_lineEdit_datasetRef_textChanged(const QString &)
{
    RowDialogFields::followKeyField(m_form->lineEdit_datasetRef, m_form->pushButton_ok, m_form->pushButton_addAndCont);
}

void NewDataSetDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

// The row is emitted before the field is marked, and a refused row is neither emitted nor marked.
void NewDataSetDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    emit addRow(m_row);
    Iec61850Choices::markAdded(m_form->lineEdit_datasetRef);
}

void NewDataSetDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- report ----

NewReportDialog::NewReportDialog(const ProjectDataTree *tree, const QStringList &datasetReferences, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewReportDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    m_row.reportendis_block = NoBlock;
    // The row stores the position in this list, so the caller must pass the references in the same
    // order as the connection's datasets.
    m_form->comboBox_datasetRef->addItems(datasetReferences);
    setChoosers(m_blocks, {m_form->widget_reportEnDisBlock});
}

NewReportDialog::~NewReportDialog()
{
    delete m_form;
}

// The form has Add, Add and Continue and OK buttons on a stacked widget; the caller picks the page
// that suits adding or editing.
void NewReportDialog::setButtonPage(int page)
{
    m_form->stackedWidget_butonContainer->setCurrentIndex(page);
}

bool NewReportDialog::collectRow()
{
    QStringList reasons;
    TableFieldCheck::latin1Text(m_form->lineEdit_reportRef, tr("Report Reference"), Iec61850TableData::ReferenceSize,
                                &reasons);
    // The bounds are the full unsigned 32-bit range, the same that toUInt() below can convert.
    TableFieldCheck::number(m_form->lineEdit_options, tr("Options"), 0, 4294967295, &reasons);
    if (!TableFieldCheck::accepted(this, reasons))
        return false;
    m_row.report_reference = m_form->lineEdit_reportRef->text();
    // No dataset to choose gives index -1, kept in 8 bits: 255.
    m_row.dataset = quint8(m_form->comboBox_datasetRef->currentIndex());
    // Starts from 0 because the row may hold bits from setRow() or an earlier Add and Continue;
    // otherwise unticking a box would have no effect. Bits without a box are not carried over.
    m_row.trigger_type = 0;
    for (const TriggerBit &trigger : TriggerBits)
        if ((m_form->*trigger.box)->isChecked())
            m_row.trigger_type |= trigger.bit;
    m_row.period = quint16(m_form->spinBox_period->value());
    // Unsigned 32 bits; an emptied field stores 0.
    m_row.options = m_form->lineEdit_options->text().toUInt();
    m_row.reportendis_block = m_blocks->blockNumber(m_form->widget_reportEnDisBlock);
    return true;
}

// Loads a stored report for editing. Reference, dataset and period go to the widgets alone, so
// collectRow() has to succeed before getRow() returns a complete row.
void NewReportDialog::setRow(const pIEC61850_ReportRow_t &row)
{
    // The two ids have no field in the form. Copying them here keeps the edited row tied to its
    // stored record and connection.
    m_row.rep_id = row.rep_id;
    m_row.con_id = row.con_id;
    m_row.trigger_type = row.trigger_type;
    m_row.options = row.options;
    m_row.reportendis_block = row.reportendis_block;
    // Setting the text fires the textChanged slot below, which enables the buttons for a non-empty
    // reference.
    m_form->lineEdit_reportRef->setText(row.report_reference);
    // A stored 255 lies past the end of a shorter list, so the combo box selects nothing and
    // reports -1, which collectRow() turns back into 255.
    m_form->comboBox_datasetRef->setCurrentIndex(row.dataset);
    for (const TriggerBit &trigger : TriggerBits)
        (m_form->*trigger.box)->setChecked(row.trigger_type & trigger.bit);
    m_form->spinBox_period->setValue(row.period);
    m_form->lineEdit_options->setText(QString::number(row.options));
    m_blocks->showBlock(m_form->widget_reportEnDisBlock, row.reportendis_block);
}

// A report needs a reference, so an empty one disables all three buttons, whichever page is
// showing. The slot also runs when code changes the text, as setRow() and Add and Continue do.
void NewReportDialog::on_lineEdit_reportRef_textChanged(const QString &text)
{
    for (QPushButton *button : {m_form->pushButton_add, m_form->pushButton_addAndCont, m_form->pushButton_ok})
        button->setEnabled(!text.isEmpty());
}

void NewReportDialog::on_pushButton_add_clicked()
{
    if (!collectRow())
        return;
    accept();
}

void NewReportDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
    close();
}

// Unlike the dialogs above, this one empties its key field instead of colouring it.
void NewReportDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    emit addRow(m_row);
    // Clearing fires textChanged with an empty text and so disables the buttons until a new
    // reference is typed. It must follow the emit, which needs the filled row; the other fields
    // stay for the next report.
    m_form->lineEdit_reportRef->clear();
    // Keeps getRow() from returning the reference of a report already handed over.
    m_row.report_reference.clear();
}

void NewReportDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

// ---- dataset member ----

NewDatasetObjectDialog::NewDatasetObjectDialog(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::NewDatasetObjectDialog)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    m_form->setupUi(this);
    // 255 is the stored form of -1, so the six deeper levels start out unset; object_index is not
    // preset here.
    m_row.object_index1 = m_row.object_index2 = m_row.object_index3 = 255;
    m_row.object_index4 = m_row.object_index5 = m_row.object_index6 = 255;
    m_row.result_block = NoBlock;
    Iec61850Choices::fill(m_form->comboBox_objType, Iec61850Choices::objectTypes());
    setChoosers(m_blocks, {m_form->widget_resultBlock});
}

NewDatasetObjectDialog::~NewDatasetObjectDialog()
{
    delete m_form;
}

// There is no text to check, so the list of reasons is empty; the call keeps the same path as in
// the other dialogs.
bool NewDatasetObjectDialog::collectRow()
{
    if (!TableFieldCheck::accepted(this, {}))
        return false;
    m_row.object_type = quint8(m_form->comboBox_objType->currentIndex());
    // The first index is stored as it stands, while the six deeper ones go through indexValue() to
    // turn -1 into 255.
    m_row.object_index = quint8(m_form->spinBox_index->value());
    m_row.object_index1 = indexValue(m_form->spinBox_index1);
    m_row.object_index2 = indexValue(m_form->spinBox_index2);
    m_row.object_index3 = indexValue(m_form->spinBox_index3);
    m_row.object_index4 = indexValue(m_form->spinBox_index4);
    m_row.object_index5 = indexValue(m_form->spinBox_index5);
    m_row.object_index6 = indexValue(m_form->spinBox_index6);
    m_row.result_block = m_blocks->blockNumber(m_form->widget_resultBlock);
    return true;
}

void NewDatasetObjectDialog::on_pushButton_ok_clicked()
{
    if (!collectRow())
        return;
    accept();
}

// No key field exists to mark or clear, so pressing the button again hands over the same member
// once more.
void NewDatasetObjectDialog::on_pushButton_addAndCont_clicked()
{
    if (!collectRow())
        return;
    emit addRow(m_row);
}

void NewDatasetObjectDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}
