/*
 * Runs the meter-reading panel: a list of meters, the selected meter's codes and commands below
 * it, and the poll frequency. buildForm makes the widgets once and wires many of the slots by
 * object name; setProject binds them to a project's SayacDataTable, or disables the panel when
 * there is none. Selecting a meter passes its id on for the two lower lists, and new codes and
 * commands go to the meter current when they arrive. The add, edit and duplicate paths write
 * through the table and end in refreshViews, while an edited command cell and the poll frequency
 * are stored directly.
 */
#include "meteringpanels/modcsettingswidget.h"

#include "databasepanels/celledit.h"
#include "meteringpanels/fielddelegates.h"

#include "database/datafiltermodel.h"
#include "database/namedwidget.h"
#include "database/wholespinbox.h"
#include "metering/comboboxdelegatemodc.h"
#include "metering/dialogsayac.h"
#include "metering/meterrowdialogs.h"
#include "metering/sayacdatatable.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using Kind = SayacDataTable::Kind;

// Column of the meter model that setProject gives the masking delegate. It has to move with the
// model's columns, or the password would be painted as plain text.
constexpr int PasswordColumn = 16;

const QString NoMeterStyle = QStringLiteral("color: rgb(255, 255, 255);background-color: #FF5722;");
const QString LostMeterStyle = QStringLiteral("color: rgb(255, 255, 255);background-color: #D84315;");
const QString MeterStyle = QStringLiteral("color: rgb(255, 255, 255);background-color: #689F38;");

QLabel *caption(const QString &text, const char *name, const QString &style)
{
    auto *label = named(new QLabel(text), name);
    label->setStyleSheet(style);
    return label;
}

// A coloured area: a list over a row of buttons.
QWidget *listArea(const char *name, const QString &colour, QTreeView *view, const QList<QPushButton *> &buttons,
                  int viewSpan)
{
    // At least 100 pixels high through its list's minimum and its buttons.
    auto *area = named(new QWidget, name);
    area->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the colour on the area itself; without it the list and buttons
    // inside would take it too.
    area->setStyleSheet(QStringLiteral("QWidget#%1 { background-color: %2; }").arg(QLatin1String(name), colour));
    auto *grid = new QGridLayout(area);
    grid->addWidget(view, 0, 0, 1, viewSpan);
    int column = 0;
    for (QPushButton *button : buttons) {
        grid->addWidget(button, 1, column);
        // The spacer has to end in the last column the list spans. With viewSpan 3, two buttons
        // take columns 0 and 1 and the spacer 2; with viewSpan 4, column 1 is left out after the
        // first button, giving 0, 2 and 3.
        column += viewSpan == 4 && column == 0 ? 2 : 1;
    }
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, column);
    return area;
}

} // namespace

ModcSettingsWidget::ModcSettingsWidget(QWidget *parent)
    : ProtocolTablePanel(parent)
{
    buildForm();
}

ModcSettingsWidget::ModcSettingsWidget(LumaflwProjectCore *project, QWidget *parent)
    : ModcSettingsWidget(parent)
{
    setProject(project);
}

ModcSettingsWidget::~ModcSettingsWidget()
{
    commitCellInEdit(this);
}

void ModcSettingsWidget::buildForm()
{
    setObjectName(QStringLiteral("ModcSettingsWidget"));
    setWindowTitle(tr("Form"));
    resize(769, 905);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, grid->contentsMargins().top(), 0, grid->contentsMargins().bottom());

    auto *bar = named(new QWidget, "widget_7");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#widget_7 { background-color: rgb(99, 99, 99); } "
                                      "QWidget { color: white; font-size: 11pt; }"));
    auto *barLayout = new QHBoxLayout(bar);
    auto *pollLabel = caption(tr("    Meter Poll Frequency :"), "label_97", QStringLiteral("font-size: 10pt;"));
    m_pollFrequency = named(new WholeSpinBox, "spinBox_mdcGwPollFreq");
    m_pollFrequency->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pollFrequency->setAlignment(Qt::AlignRight);
    m_pollFrequency->setStyleSheet(QStringLiteral("background-color: rgb(130, 130, 130);"));
    m_pollFrequency->setRange(0, 65535);
    // Same value as SayacDataTable::DefaultPollFrequency, so first binding a project at the
    // default raises no valueChanged and stores nothing.
    m_pollFrequency->setValue(30);
    m_pollFrequency->setSuffix(tr(" secs"));
    barLayout->addWidget(pollLabel);
    barLayout->addWidget(m_pollFrequency);
    barLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(bar, 0, 0, 1, 2);

    auto *selected = caption(tr("  Selected Meter:  "), "label",
                             QStringLiteral("font: 15pt \"Arial\"; color: white; background-color: #757575;"));
    m_selectedMeter = caption(tr("No Meter Selected"), "label_selectedMeter", NoMeterStyle);
    m_selectedMeter->setFont(QFont(QStringLiteral("Arial"), 15, QFont::Bold));
    m_selectedMeter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(selected, 1, 0);
    grid->addWidget(m_selectedMeter, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 5);
    auto *spacerBar = named(new QWidget, "widget");
    spacerBar->setMinimumHeight(21);
    spacerBar->setAttribute(Qt::WA_StyledBackground);
    spacerBar->setStyleSheet(QStringLiteral("background-color: #757575;"));
    grid->addWidget(spacerBar, 2, 0, 1, 2);

    const QIcon remove = resourceIcon(QStringLiteral(":/vcsbase/images/removesubmitfield.png"));
    m_meters = named(new QTreeView, "treeView_sayac");
    m_codes = named(new QTreeView, "treeView_Obis");
    m_commands = named(new QTreeView, "treeView_ProgramScript");
    for (QTreeView *view : {m_meters, m_codes, m_commands}) {
        view->setMinimumHeight(80);
        view->setRootIsDecorated(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    const auto removeButton = [&remove](const QString &text, const char *name) {
        return named(new QPushButton(remove, text), name);
    };
    grid->addWidget(caption(tr("     Defined Meters :"), "label_21",
                            QStringLiteral("font-weight: bold; color: white; background-color: #2196F3; margin: 5px;")),
                    3, 0, 1, 2);
    grid->addWidget(listArea("widget_meters", QStringLiteral("#2196F3"), m_meters,
                             {named(new QPushButton(tr("Add Meter")), "pushButton_addSayac"),
                              removeButton(tr("Remove Selected Meters"), "pushButton_removeMeter")},
                             3),
                    4, 0, 1, 2);
    grid->addWidget(caption(tr("     MODC OBIS Codes :"), "label_20",
                            QStringLiteral("font-weight: bold; color: rgb(74, 74, 74); background-color: #90CAF9; "
                                           "margin: 3px;")),
                    5, 0, 1, 2);
    grid->addWidget(listArea("widget_obiscodes", QStringLiteral("#90CAF9"), m_codes,
                             {named(new QPushButton(tr("Add OBIS Code to the Selected Meter")), "pushButton_addObis"),
                              removeButton(tr("Remove Selected Codes"), "pushButton_removeCode")},
                             3),
                    6, 0, 1, 2);
    grid->addWidget(caption(tr("     MODC Meter Programming Mode Commands :"), "label_19",
                            QStringLiteral("font-weight: bold; color: white; background-color: #42A5F5; margin: 3px;")),
                    7, 0, 1, 2);
    grid->addWidget(listArea("widget_commands", QStringLiteral("#42A5F5"), m_commands,
                             {named(new QPushButton(tr("Add Programming Mode Command to the Selected Meter")),
                                    "pushButton_addCmd"),
                              removeButton(tr("Remove Selected Commands"), "pushButton_comand")},
                             4),
                    8, 0, 1, 2);
    grid->setRowStretch(4, 2);
    grid->setRowStretch(6, 2);
    grid->setRowStretch(8, 1);

    // One duplicate action and one menu for the panel's life, whatever it is bound to.
    m_duplicate = new QAction(resourceIcon(QStringLiteral(":/images/info-icon.png")), tr("Dublicate Meter"), m_meters);
    m_meters->addAction(m_duplicate);
    m_menu = new QMenu(m_meters);
    m_menu->addAction(m_duplicate);
    connect(m_duplicate, &QAction::triggered, this, &ModcSettingsWidget::onDublicateSayac);
    // Without this policy the view would not emit customContextMenuRequested and the menu would
    // not open.
    m_meters->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_meters, &QTreeView::customContextMenuRequested, this, &ModcSettingsWidget::onMetersContextMenu);
    // Finds child widgets by object name and joins them to slots such as
    // on_pushButton_addSayac_clicked. It has to come after the layouts have made the widgets
    // children of the panel, and a renamed widget or slot loses its connection without a compile
    // error.
    QMetaObject::connectSlotsByName(this);
    setEnabled(false);
}

void ModcSettingsWidget::setProject(LumaflwProjectCore *project)
{
    // Rebinding must not stack connections: left in place, a second call for the same project
    // would store each edited command twice.
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_project = project;
    ProjectDataTree *tree = project ? project->projectTree() : nullptr;
    // Set before the spin box below, whose valueChanged slot writes through m_table; the loaded
    // value thus goes to the new project and not to the previous one.
    m_table = tree ? tree->meterTable : nullptr;
    setTableSet(m_table);
    setEnabled(m_table != nullptr);
    m_selectedMeter->setText(tr("No Meter Selected"));
    m_selectedMeter->setStyleSheet(NoMeterStyle);
    if (!m_table) {
        for (QTreeView *view : {m_meters, m_codes, m_commands})
            view->setModel(nullptr);
        return;
    }
    // A value other than the box's is stored at once.
    m_pollFrequency->setValue(m_table->getPollFrequency());
    addSortedTable(Kind::Meters, m_meters);
    addTable(Kind::ObisCodes, m_codes, Kind::Meters);
    addTable(Kind::Commands, m_commands, Kind::Meters);
    m_meters->setItemDelegateForColumn(PasswordColumn, new MaskedTextDelegate(m_meters));
    // Pairs of a meter column and the kind given to its delegate: column 17 gets kind 4, column 18
    // kind 1.
    const QList<QPair<int, int>> meterKinds{{17, 4}, {18, 1}, {19, 2}, {20, 3}};
    for (const auto &column : meterKinds)
        m_meters->setItemDelegateForColumn(column.first, new ComboBoxDelegateModc(column.second, m_meters));
    for (int column : {3, 5})
        m_codes->setItemDelegateForColumn(column, new ComboBoxDelegateModc(0, m_codes));
    refreshViews(0);
    using Slot = void (ModcSettingsWidget::*)(QStandardItem *);
    // Indexed by Kind, so the order must follow the enum: Commands is 2 and picks
    // onCmdObjectsModelChanged.
    const Slot changed[] = {&ModcSettingsWidget::onSayacTableModelChanged, &ModcSettingsWidget::onObisobjectsModelChanged,
                            &ModcSettingsWidget::onCmdObjectsModelChanged};
    for (int kind = Kind::Meters; kind <= Kind::Commands; ++kind) {
        m_bindings << connect(m_table->model(kind), &QStandardItemModel::itemChanged, this, changed[kind]);
        // A reload clears the model, header texts included.
        m_bindings << connect(m_table->model(kind), &QAbstractItemModel::modelReset, this, [this] { relabel(); });
    }
    // A view gets a new selection model with each new model, so this connection can only be made
    // once the meter list has its model.
    m_bindings << connect(m_meters->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                          &ModcSettingsWidget::itemSelected);
}

void ModcSettingsWidget::relabel()
{
    for (int kind : {Kind::Meters, Kind::ObisCodes, Kind::Commands}) {
        QStringList texts;
        for (int column = 0; column < m_table->spec(kind).modelColumns.size(); ++column)
            texts << m_table->columnCaption(kind, column);
        m_table->model(kind)->setHorizontalHeaderLabels(texts);
    }
}

// Common end of the add, edit and duplicate paths. The column sorts the meter list alone; the code
// and command lists only get captions and widths.
void ModcSettingsWidget::refreshViews(int column)
{
    if (!m_table)
        return;
    relabel();
    for (QTreeView *view : {m_codes, m_commands, m_meters})
        fitColumnWidths(view);
    // Ids sort as numbers (999 before 1000).
    m_meters->sortByColumn(column, Qt::AscendingOrder);
}

// Stores nothing: this panel writes meters through editSayacRow. This slot and the next still fill
// their places in setProject's array of slots.
void ModcSettingsWidget::onSayacTableModelChanged(QStandardItem *)
{
}

void ModcSettingsWidget::onObisobjectsModelChanged(QStandardItem *)
{
}

void ModcSettingsWidget::onCmdObjectsModelChanged(QStandardItem *item)
{
    // A command edited in its cell is stored, or refused with the box.
    m_table->updateDatabaseTableModelitem(Kind::Commands, item);
}

// Works from the current row, not from the two selections passed in. When no row is current, the
// label keeps the last meter's text and only changes colour, and the lower lists are left as they
// are.
void ModcSettingsWidget::itemSelected(const QItemSelection &, const QItemSelection &)
{
    const int row = currentSourceRow(Kind::Meters);
    if (row < 0) {
        m_selectedMeter->setStyleSheet(LostMeterStyle);
        return;
    }
    m_selectedMeter->setStyleSheet(MeterStyle);
    m_selectedMeter->setText(m_table->cellText(Kind::Meters, row, 1) + m_table->cellText(Kind::Meters, row, 2));
    showChildrenOf(Kind::Meters, currentId(Kind::Meters));
    m_codes->viewport()->update();
    m_commands->viewport()->update();
}

// Returns the current meter's id, or a negative number when there is no table or no meter. The add
// buttons pass true, to warn before a dialog opens; the insert methods pass false and drop the row
// silently.
int ModcSettingsWidget::chosenMeter(bool warn)
{
    const int id = m_table ? currentId(Kind::Meters) : -1;
    if (id < 0 && warn) {
        QMessageBox box(QMessageBox::Warning, tr("Hata"),
                        tr("Herhangi bir sayaç seçilmedi. Yukarıdaki Listeden bir sayaç seçin\n"), QMessageBox::Ok);
        UserPrompt::exec(box);
    }
    return id;
}

// ---- meters ----

void ModcSettingsWidget::on_pushButton_addSayac_clicked()
{
    if (!m_table || isFilling())
        return;
    DialogSayac dialog(this);
    // Rows come in two ways: one sent by addRow is inserted while the dialog is still open, and
    // accepting the dialog inserts the one it then holds. The dialog lives on the stack, so the
    // connection ends with it.
    connect(&dialog, &DialogSayac::addRow, this, &ModcSettingsWidget::insertSayacRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertSayacRow(dialog.getSayacData());
}

void ModcSettingsWidget::insertSayacRow(pSayac_DataRow_t row)
{
    if (!m_table)
        return;
    m_table->addSayacRow(row);
    refreshViews(0);
}

void ModcSettingsWidget::editSayacRow(pSayac_DataRow_t dt)
{
    if (!m_table)
        return;
    m_table->updateSayacRow(dt);
    refreshViews(0);
}

void ModcSettingsWidget::on_treeView_sayac_doubleClicked(const QModelIndex &index)
{
    // The index belongs to the view, while fromModel below reads the meter model, so it is
    // translated to a model row first.
    const int row = sourceRow(Kind::Meters, index);
    if (!m_table || row < 0 || isFilling())
        return;
    DialogSayac dialog(this);
    dialog.setEditMode(true);
    dialog.setSayacData(pSayac_DataRow_t::fromModel(m_table->sayacModel(), row));
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        editSayacRow(dialog.getSayacData());
}

void ModcSettingsWidget::onMetersContextMenu(const QPoint &position)
{
    // Silences the list while the menu is open, since exec() runs its own event loop. The action
    // is another object, so its triggered signal still reaches onDublicateSayac, which then runs
    // before the block ends.
    const QSignalBlocker blocker(m_meters);
    // The position is in viewport coordinates, so it is mapped through viewport() and not through
    // the list itself. A click below the last row opens nothing.
    if (m_meters->indexAt(position).isValid())
        m_menu->exec(m_meters->viewport()->mapToGlobal(position));
}

// Copies the current meter under a new id, then its codes and commands with say_id set to that id.
// With old id 3 and new id 8, each code row whose column 1 holds 3 is read, given say_id 8 and
// added; the rows of meter 3 are not altered.
void ModcSettingsWidget::onDublicateSayac(bool)
{
    const int row = m_table ? currentSourceRow(Kind::Meters) : -1;
    if (row < 0 || isFilling())
        return;
    const pSayac_DataRow_t meter = pSayac_DataRow_t::fromModel(m_table->sayacModel(), row);
    const int oldId = meter.say_id;
    // One transaction and one refresh for the meter with all its codes and commands.
    m_table->runInTransaction([&] {
        const int newId = m_table->addSayacRow(meter);
        // Nothing is copied under an id the database did not give.
        if (newId < 0)
            return false;
        // The model is searched because meter.obisCodes is filled only while the section is built.
        // It holds the codes of other meters too, hence the test on column 1.
        QStandardItemModel *codes = m_table->obisModel();
        // Counted before the loop because the copies go into this same model; the loop then stays
        // within the number of rows there at the start.
        const int codeRows = codes->rowCount();
        for (int r = 0; r < codeRows; ++r) {
            if (m_table->cell(Kind::ObisCodes, r, 1) != oldId)
                continue;
            pObisCodeObjectRow_t code = pObisCodeObjectRow_t::fromModelIndex(codes->index(r, 0));
            code.say_id = newId;
            m_table->addObisRow(code);
        }
        const int commandRows = m_table->commandModel()->rowCount();
        for (int r = 0; r < commandRows; ++r) {
            if (m_table->cell(Kind::Commands, r, 1) != oldId)
                continue;
            pProgramCommandRow_t command;
            command.pc_id = int(m_table->cell(Kind::Commands, r, 0));
            command.say_id = newId;
            command.cmd_str = m_table->cellText(Kind::Commands, r, 2);
            m_table->addCommandRow(command);
        }
        return true;
    });
    refreshViews(0);
}

// ---- codes and commands ----

void ModcSettingsWidget::on_pushButton_addObis_clicked()
{
    // The meter is asked for before the dialog opens, so nobody fills in a row that has nowhere to
    // go.
    if (!m_table || isFilling() || chosenMeter(true) < 0)
        return;
    DialogObis dialog(m_project ? m_project->projectTree() : nullptr, this);
    // qOverload picks the one-argument form, which looks up the current meter for each row as it
    // arrives; the two-argument form would not fit the signal.
    connect(&dialog, &DialogObis::addRow, this, qOverload<pObisCodeObjectRow_t>(&ModcSettingsWidget::insertObisRow));
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertObisRow(dialog.obisRow());
}

void ModcSettingsWidget::on_pushButton_addCmd_clicked()
{
    if (!m_table || isFilling() || chosenMeter(true) < 0)
        return;
    DialogCommand dialog(this);
    connect(&dialog, &DialogCommand::addRow, this,
            qOverload<pProgramCommandRow_t>(&ModcSettingsWidget::insertCommandRow));
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertCommandRow(dialog.commandRow());
}

void ModcSettingsWidget::insertObisRow(pObisCodeObjectRow_t dt)
{
    const int meter = chosenMeter(false);
    if (meter >= 0)
        insertObisRow(dt, meter);
}

void ModcSettingsWidget::insertObisRow(pObisCodeObjectRow_t obisdata, int sayacId)
{
    if (!m_table)
        return;
    // Replaces whatever say_id came with the row: one holding 0, inserted for meter 7, is handed
    // on with 7.
    obisdata.say_id = sayacId;
    m_table->addObisRow(obisdata);
    refreshViews(0);
}

void ModcSettingsWidget::insertCommandRow(pProgramCommandRow_t cmddata)
{
    const int meter = chosenMeter(false);
    if (meter >= 0)
        insertCommandRow(cmddata, meter);
}

void ModcSettingsWidget::insertCommandRow(pProgramCommandRow_t cmddata, int sayacId)
{
    if (!m_table)
        return;
    cmddata.say_id = sayacId;
    m_table->addCommandRow(cmddata);
    refreshViews(0);
}

// ---- removing and the poll frequency ----

void ModcSettingsWidget::on_pushButton_removeMeter_clicked()
{
    if (m_table && !isFilling())
        removeSelectedRows(Kind::Meters);
}

void ModcSettingsWidget::on_pushButton_removeCode_clicked()
{
    if (m_table && !isFilling())
        removeSelectedRows(Kind::ObisCodes);
}

void ModcSettingsWidget::on_pushButton_comand_clicked()
{
    // Reached through the object name pushButton_comand, so the spelling must stay the same in
    // both places.
    if (m_table && !isFilling())
        removeSelectedRows(Kind::Commands);
}

// Also runs when setProject loads the value, not just on the user's input. With 30 in the box, a
// stored 45 raises the signal and is written back; a stored 30 raises none.
void ModcSettingsWidget::on_spinBox_mdcGwPollFreq_valueChanged(int value)
{
    if (m_table)
        m_table->setPollFrequency(value);
}
