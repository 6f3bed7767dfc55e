/*
 * Builds two dialogs in code, one collecting an OBIS code and one a programming command, and hands
 * each result over as a plain row struct. A click first runs the dialog's field check; if that
 * refuses, nothing is copied and the dialog stays open. Otherwise the widgets are read into the
 * row member, and the row leaves either through the accepted dialog's getter or, on the "continue"
 * buttons, through the addRow signal while the dialog stays open for another entry.
 */
#include "metering/meterrowdialogs.h"

#include "metering/comboboxdelegatemodc.h"
#include "metering/hexstringvalidator.h"

#include "database/blocklabellist.h"
#include "database/wholespinbox.h"
#include "database/itemcombobox.h"
#include "database/namedwidget.h"
#include "database/tablefieldcheck.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringListModel>
#include <QVBoxLayout>

// A const array at namespace scope has internal linkage by default. The extern declaration in the
// included header is what lets other files link to this one, so that include has to stay.
const char MeterDialogButtonStyle[] =
    "QPushButton { color: #ffffff; background-color: #5cb85c; border: 2px solid #4cae4c; border-radius: 3px; "
    "padding: 5px; min-width: 80px; font: 10pt \"MS Shell Dlg 2\"; }"
    "QPushButton:hover { background-color: #47a447; border-color: #398439; }"
    "QPushButton:pressed { border: 3px solid #398439; }"
    "QPushButton:disabled { color: rgb(217, 217, 217); }";

namespace {

QPushButton *button(const QString &text, const char *name)
{
    return named(new QPushButton(text), name);
}

// A page of two buttons side by side.
QWidget *buttonPage(QPushButton *first, QPushButton *second)
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(first);
    layout->addWidget(second);
    return page;
}

} // namespace

// ---- OBIS code ----

DialogObis::DialogObis(const ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("-----"), this))
{
    setWindowTitle(tr("Add OBIS Code"));
    resize(387, 562);
    setStyleSheet(QLatin1String(MeterDialogButtonStyle));
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("OBIS Information"), this);
    auto *grid = new QGridLayout(group);
    m_name = named(new QLineEdit, "lineEdit_obisName");
    m_code1Type = named(new QComboBox, "comboBox_code1_type");
    m_code1Value = named(new ItemComboBox, "widget_lllist_code1");
    m_code2Type = named(new QComboBox, "comboBox_code2_type");
    m_code2Value = named(new ItemComboBox, "widget_lllist_code2");
    m_scaler = named(new WholeSpinBox, "spinBox_scaler");
    // The range is that of the qint8 the value is cast to in collectRow, so the cast loses
    // nothing.
    m_scaler->setRange(-128, 127);
    m_scaler->setValue(0);
    auto *scalerLabel = new QLabel(tr("Scaler ( 10<sup>x</sup> )"));
    scalerLabel->setTextFormat(Qt::RichText);
    const QList<QPair<QString, QWidget *>> fields{{tr("OBIS Name"), m_name},       {tr("Code1 Tip"), m_code1Type},
                                                  {tr("Code1 Value"), m_code1Value}, {tr("Code2 Tip"), m_code2Type},
                                                  {tr("Code2 Value"), m_code2Value}, {QString(), m_scaler}};
    for (int row = 0; row < fields.size(); ++row) {
        // The last row takes the rich-text label made above, because its caption needs a
        // superscript; its own caption in the list is therefore left empty. A field added after
        // the scaler would wrongly get that label.
        grid->addWidget(row == fields.size() - 1 ? scalerLabel : new QLabel(fields.at(row).first), row, 0);
        grid->addWidget(fields.at(row).second, row, 1);
    }
    outer->addWidget(group);

    auto *buttons = named(new QStackedWidget(this), "stackedWidget_butonContainer");
    buttons->addWidget(buttonPage(button(tr("ADD OBIS >>"), "pushButton_addObis"),
                                  button(tr("ADD OBIS AND CONTINUE>>"), "pushButton_addContinue")));
    buttons->addWidget(buttonPage(button(tr("Ok"), "pushButton_ok"), button(tr("Cancel"), "pushButton_cancel")));
    // Page 0 holds the two add buttons and page 1 holds Ok and Cancel; the dialog starts on page
    // 1.
    buttons->setCurrentIndex(1);
    outer->addWidget(buttons);

    // Both type boxes get the same texts, and collectRow stores the chosen position as the code
    // type, so the order of this list is part of the stored data.
    const QStringList types = ComboBoxDelegateModc::texts(0);
    m_code1Type->addItems(types);
    m_code2Type->addItems(types);
    for (ItemComboBox *picker : {m_code1Value, m_code2Value}) {
        picker->setMinimumWidth(50);
        picker->setModel(m_blocks->model());
    }
    // Connected after the models are set, so setting them calls neither slot; collectRow reads the
    // pickers again for a selection that never changed.
    connect(m_code1Value, &ItemComboBox::currentIndexChanged, this, &DialogObis::onllSelected_code1);
    connect(m_code2Value, &ItemComboBox::currentIndexChanged, this, &DialogObis::onllSelected_code2);
    // Connects the on_<object name>_<signal> slots to child widgets by object name. It has to come
    // last, when the layouts have made the widgets children of the dialog; a renamed widget would
    // silently lose its slot.
    QMetaObject::connectSlotsByName(this);
}

DialogObis::~DialogObis() = default;

void DialogObis::onllSelected_code1()
{
    // An entry that names no block ("-----") keeps the block chosen before.
    const quint16 block = m_blocks->blockNumber(m_code1Value);
    if (block != BlockLabelList::NoBlock)
        m_row.code1_value = block;
}

void DialogObis::onllSelected_code2()
{
    const quint16 block = m_blocks->blockNumber(m_code2Value);
    if (block != BlockLabelList::NoBlock)
        m_row.code2_value = block;
}

// A type box without a selection has index -1, which is stored as type 0. The block slots are
// called directly, so a preselected block counts although no change signal came.
void DialogObis::collectRow()
{
    m_row.obis_name = m_name->text();
    m_row.code1_type = quint8(qMax(0, m_code1Type->currentIndex()));
    m_row.code2_type = quint8(qMax(0, m_code2Type->currentIndex()));
    onllSelected_code1();
    onllSelected_code2();
    m_row.scaler = qint8(m_scaler->value());
}

bool DialogObis::fieldsAccepted()
{
    QStringList reasons;
    TableFieldCheck::latin1Text(m_name, tr("OBIS Name"), SayacFields::ObisNameBytes, &reasons);
    return TableFieldCheck::accepted(this, reasons);
}

void DialogObis::on_pushButton_ok_clicked()
{
    if (!fieldsAccepted())
        return;
    collectRow();
    // Accepting comes before closing: closing a dialog that is still visible rejects it, and the
    // caller would then see a cancelled entry.
    accept();
    close();
}

void DialogObis::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

void DialogObis::on_pushButton_addObis_clicked()
{
    on_pushButton_ok_clicked();
}

void DialogObis::on_pushButton_addContinue_clicked()
{
    if (!fieldsAccepted())
        return;
    collectRow();
    emit addRow(m_row);
    // The name alone is cleared; types, blocks and scaler stay as the starting point for the next
    // code.
    m_name->clear();
}

// ---- programming-mode command ----

DialogCommand::DialogCommand(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Add Command"));
    resize(541, 206);
    setStyleSheet(QLatin1String(MeterDialogButtonStyle));
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("Command Data"), this);
    auto *grid = new QGridLayout(group);
    m_command = named(new QLineEdit, "lineEdit_cmd");
    // Regroups hex input as it is typed, so "a1b2" becomes "A1 B2". Text with other characters is
    // still let through here and is left to fieldsAccepted.
    m_command->setValidator(new HexStringValidator(this));
    grid->addWidget(new QLabel(tr("Command ")), 0, 0);
    grid->addWidget(m_command, 0, 1);
    outer->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(tr("ADD COMMAND\nAND CONTINUE >>"), "pushButton_addContinue"));
    buttons->addWidget(button(tr("ADD COMMAND >>"), "pushButton_addCmd"));
    outer->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);
}

DialogCommand::~DialogCommand() = default;

bool DialogCommand::fieldsAccepted()
{
    QStringList reasons;
    TableFieldCheck::hexBytes(m_command, tr("Command"), SayacFields::CommandBytes, &reasons);
    return TableFieldCheck::accepted(this, reasons);
}

void DialogCommand::on_pushButton_addCmd_clicked()
{
    if (!fieldsAccepted())
        return;
    m_row.cmd_str = m_command->text();
    accept();
    close();
}

// The text is kept after the signal, so a similar command can be entered by editing the last one.
void DialogCommand::on_pushButton_addContinue_clicked()
{
    if (!fieldsAccepted())
        return;
    m_row.cmd_str = m_command->text();
    emit addRow(m_row);
}
