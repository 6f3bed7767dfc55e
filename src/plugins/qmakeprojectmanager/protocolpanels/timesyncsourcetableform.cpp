/*
 * Shows and edits the project's time sync sources, together with the sync settings stored beside
 * them. setProject binds the form to one project's table data, and the slots return early while
 * there is none. Rows are shown straight from the data's model without a proxy, so view rows and
 * model rows are the same numbers. Edits go to the database by the id column, while moves go by
 * the order column, which has to match the row positions. The settings are loaded when a project
 * is bound and written only by the save button.
 */
#include "protocolpanels/timesyncsourcetableform.h"

#include "databasepanels/celledit.h"
#include "protocolpanels/protocoltablepanel.h"

#include "database/blocklabellist.h"
#include "database/comboboxdelegate.h"
#include "database/itemcombobox.h"
#include "database/namedwidget.h"
#include "database/tablefieldcheck.h"
#include "database/wholespinbox.h"
#include "database/blockcells.h"
#include "database/timesyncsourcenames.h"
#include "iot/timesyncsourcetabledata.h"
#include "records/wholenumbertext.h"
#include "iot/timesyncsourcedialog.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

// The order number comes first and the database rowid second. Code that addresses a database row
// must read IdColumn, not column 0.
enum Column { OrderColumn = 0, IdColumn = 1, TypeColumn = 2, IpColumn = 3, PortColumn = 4, StatusColumn = 5,
              TriggerColumn = 6, BusyColumn = 7 };
// Passed to the block choosers when a setting has never been stored.
constexpr int NoBlock = 65535;

// The box has no parent yet; it gets one when it is added to a layout that sits on a widget.
WholeSpinBox *periodBox(const char *name, int maximum)
{
    auto *box = named(new WholeSpinBox, name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMaximum(maximum);
    return box;
}

// Rows in ascending order number, compared as numbers (10 after 9).
void sortByOrderNumber(QStandardItemModel *model)
{
    // A missing cell, or text that is not a number, counts as 0 and so sorts to the front.
    const auto orderOf = [](const QList<QStandardItem *> &row) {
        return row.isEmpty() || !row.first() ? 0 : row.first()->text().toLongLong();
    };
    // This first pass borrows only the order cells to test the order. A model already in order is
    // left untouched, which keeps the view's selection and current row.
    QList<QList<QStandardItem *>> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << QList<QStandardItem *>{model->item(row, OrderColumn)};
    if (std::is_sorted(rows.cbegin(), rows.cend(),
                       [&](const auto &a, const auto &b) { return orderOf(a) < orderOf(b); }))
        return;
    // takeRow hands the items to this list and appendRow gives them back, so the same items return
    // and nothing may leave the function in between. Orders 2, 10, 1 come back as 1, 2, 10.
    rows.clear();
    while (model->rowCount() > 0)
        rows << model->takeRow(0);
    // A stable sort keeps rows with equal order numbers in their present sequence.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) { return orderOf(a) < orderOf(b); });
    for (const QList<QStandardItem *> &row : qAsConst(rows))
        model->appendRow(row);
}

} // namespace

// Builds the whole form in code, then wires it and binds the project last, because setProject
// already fills the view and the settings boxes. The object names given through named() are part
// of the wiring, not just labels.
TimeSyncSourceTableForm::TimeSyncSourceTableForm(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
{
    resize(1495, 907);
    setWindowTitle(tr("Form"));
    auto *outer = new QGridLayout(this);
    auto *dock = named(new QDockWidget(tr("Time Sync Source Table"), this), "dockWidget");
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setFloating(false);
    outer->addWidget(dock, 0, 0);
    auto *contents = named(new QWidget, "dockWidgetContents");
    auto *grid = new QGridLayout(contents);

    auto *settings = named(new QWidget, "widget_settings");
    auto *settingsGrid = new QGridLayout(settings);
    m_syncPeriod = periodBox("spinBox_syncPeriod", 9999999);
    m_retryPeriod = periodBox("spinBox_retryPeriod", 999999);
    m_lastUpdateTimeBlock = named(new ItemComboBox, "widget_lastUpdateTimeBlock");
    m_lastUpdateMethodBlock = named(new ItemComboBox, "widget_lastUpdateMethodBlock");
    m_remoteUpdate = named(new QCheckBox(tr("Remote Update Enabled")), "checkBox_remUpdateEnabled");
    auto *line = named(new QFrame, "line_2");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    settingsGrid->addWidget(new QLabel(tr("Sync Period(sec)")), 0, 0);
    settingsGrid->addWidget(m_syncPeriod, 0, 1);
    settingsGrid->addWidget(line, 0, 2, 4, 1);
    settingsGrid->addWidget(new QLabel(tr("Last Update Time Block")), 0, 3);
    settingsGrid->addWidget(m_lastUpdateTimeBlock, 0, 4);
    settingsGrid->addWidget(new QLabel(tr("Retry Period(sec)")), 2, 0);
    settingsGrid->addWidget(m_retryPeriod, 2, 1);
    settingsGrid->addWidget(new QLabel(tr("Last Update Method Block")), 2, 3);
    settingsGrid->addWidget(m_lastUpdateMethodBlock, 2, 4);
    settingsGrid->addWidget(m_remoteUpdate, 3, 0, 1, 2);
    settingsGrid->addWidget(named(new QPushButton(tr("Save Config")), "pushButton_saveConfig"), 4, 4);
    grid->addWidget(settings, 0, 0, 2, 4);

    auto *add = named(new QPushButton(ProtocolTablePanel::resourceIcon(QStringLiteral(":/ico/16x16/list-add.png")),
                                      tr("Add")),
                      "pushButton_addrow");
    auto *remove = named(new QPushButton(ProtocolTablePanel::resourceIcon(QStringLiteral(":/ico/16x16/edit-delete.png")),
                                         tr("Remove")),
                         "pushButton_remove");
    grid->addWidget(add, 3, 0);
    grid->addWidget(remove, 3, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 2);

    m_view = named(new QTreeView, "treeView_timeSyncOrder");
    m_view->setRootIsDecorated(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProtocolTablePanel::styleView(m_view, QStringLiteral("#e4f7ff"));
    grid->addWidget(m_view, 4, 0, 1, 4);

    // Laid out for a spreadsheet exchange that this panel does not offer: shown off.
    auto *exchange = named(new QWidget, "widget_exchange");
    exchange->setMinimumHeight(50);
    auto *exchangeGrid = new QGridLayout(exchange);
    auto *exportButton = named(new QToolButton, "toolButton_browseFolder");
    exportButton->setText(tr("Export table to Excel"));
    auto *bar = named(new QProgressBar, "loadingBar");
    bar->setValue(0);
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                      "stop:0 #2ecc71, stop:1 #27ae60); }"));
    auto *importButton = named(new QToolButton, "toolButton_import");
    importButton->setText(tr("Import data from Excel"));
    auto *link = named(new QLabel(tr("Use this template to import data")), "label");
    exchangeGrid->addWidget(exportButton, 0, 0);
    exchangeGrid->addWidget(bar, 0, 1);
    exchangeGrid->addWidget(importButton, 1, 0);
    exchangeGrid->addWidget(link, 1, 1);
    exchange->setEnabled(false);
    grid->addWidget(exchange, 5, 0, 1, 4);
    dock->setWidget(contents);

    m_moveUp = new QAction(ProtocolTablePanel::resourceIcon(QStringLiteral(":/ico/16x16/go-up.png")), tr("Move Up"),
                           m_view);
    m_moveDown = new QAction(ProtocolTablePanel::resourceIcon(QStringLiteral(":/ico/16x16/go-down.png")),
                             tr("Move Down"), m_view);
    // The menu and its actions belong to the view and go with it.
    m_menu = new QMenu(m_view);
    m_menu->addAction(m_moveUp);
    m_menu->addAction(m_moveDown);
    connect(m_moveUp, &QAction::triggered, this, &TimeSyncSourceTableForm::onMoveUpAction);
    connect(m_moveDown, &QAction::triggered, this, &TimeSyncSourceTableForm::onMoveDownAction);
    // Without this policy the view would not emit customContextMenuRequested.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QTreeView::customContextMenuRequested, this, &TimeSyncSourceTableForm::onTimeSyncContextMenu);
    // Several rows can be selected for removal; the move actions still act on the current row
    // alone.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_view, &QTreeView::doubleClicked, this, &TimeSyncSourceTableForm::onTreeView_timeSyncDoubleClicked);
    // Connects the on_<object name>_clicked slots to the buttons of those names, for example
    // on_pushButton_remove_clicked to pushButton_remove. It searches the children of this form, so
    // it has to run after the dock has received its contents. Renaming a button or a slot alone
    // breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    setProject(project);
}

TimeSyncSourceTableForm::~TimeSyncSourceTableForm()
{
    // Done while the members still exist, since a committed cell can come back through
    // onDataChanged.
    commitCellInEdit(this);
}

TimeSyncSourceTableData *TimeSyncSourceTableForm::sources() const
{
    return m_sources;
}

const ProjectDataTree *TimeSyncSourceTableForm::projectTree() const
{
    return m_project ? m_project->projectTree() : nullptr;
}

// Can be called again for another project or with null. The connections to the earlier model are
// cut first, so that its signals no longer reach a form that already points to other data.
void TimeSyncSourceTableForm::setProject(LumaflwProjectCore *project)
{
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_project = project;
    // Null when there is no project, no tree or no table; the form is then disabled and the view
    // loses its model.
    m_sources = project && project->projectTree() ? project->projectTree()->timeSyncTable : nullptr;
    setEnabled(m_sources != nullptr);
    if (!m_sources) {
        m_view->setModel(nullptr);
        return;
    }
    setupView(OrderColumn, true);
    QStandardItemModel *model = m_sources->timeSyncTableModel();
    m_bindings << connect(model, &QStandardItemModel::itemChanged, this, &TimeSyncSourceTableForm::onDataChanged);
    // A reload clears the model, header texts included.
    m_bindings << connect(model, &QAbstractItemModel::modelReset, this, [this] { relabel(); });
    loadSettings();
}

// Callers make sure that m_sources is set. The reset handler may rely on it too, because
// setProject cuts that connection before it changes the pointer.
void TimeSyncSourceTableForm::relabel()
{
    QStringList labels;
    for (int column = 0; column < TimeSyncSourceTableData::ColumnCount; ++column)
        labels << TimeSyncSourceTableData::columnCaption(column);
    m_sources->timeSyncTableModel()->setHorizontalHeaderLabels(labels);
}

// Brings the view in line with the model: captions, column widths and row order. It runs on
// binding and again after each inserted row.
void TimeSyncSourceTableForm::setupView(int sortColumn, bool withDelegate)
{
    if (!m_sources)
        return;
    QStandardItemModel *model = m_sources->timeSyncTableModel();
    relabel();
    // Setting the same model again would needlessly drop the selection and the current row.
    if (m_view->model() != model)
        m_view->setModel(model);
    // Each call creates another delegate that lives as long as the view, so only the binding of a
    // project asks for one and insertRow passes false.
    if (withDelegate)
        m_view->setItemDelegateForColumn(TypeColumn, new ComboBoxDelegate(8, m_view));
    QHeaderView *header = m_view->header();
    for (int column = IdColumn; column <= BusyColumn; ++column)
        m_view->resizeColumnToContents(column);
    m_view->resizeColumnToContents(OrderColumn);
    // Leaves the columns for the user to drag after the fit above.
    header->setSectionResizeMode(QHeaderView::Interactive);
    if (sortColumn == OrderColumn)
        sortByOrderNumber(model);
}

// Fills the settings boxes from the stored texts. A period that was never stored reads as an empty
// text and becomes 0.
void TimeSyncSourceTableForm::loadSettings()
{
    if (!m_sources)
        return;
    const auto value = [this](const char *key) { return m_sources->settingValue(QLatin1String(key)); };
    m_syncPeriod->setValue(value(TimeSyncSourceTableData::SyncPeriodKey).toInt());
    m_retryPeriod->setValue(value(TimeSyncSourceTableData::RetryPeriodKey).toInt());
    // "-----" stands for no block, so that no block is chosen by chance.
    BlockLabelList *previous = m_blocks;
    m_blocks = new BlockLabelList(projectTree(), QStringLiteral("-----"), this);
    // An empty text is caught separately because toUInt would turn it into 0, a number like any
    // other. So "12" shows block 12 and an empty text shows NoBlock.
    const auto showSetting = [this, &value](ItemComboBox *chooser, const char *key) {
        chooser->setModel(m_blocks->model());
        const QString stored = value(key);
        m_blocks->showBlock(chooser, stored.isEmpty() ? quint32(NoBlock) : stored.toUInt());
    };
    showSetting(m_lastUpdateTimeBlock, TimeSyncSourceTableData::LastUpdateTimeKey);
    showSetting(m_lastUpdateMethodBlock, TimeSyncSourceTableData::LastUpdateMethodKey);
    // The old list goes only now: until both choosers have taken the new model they still show the
    // old one's.
    delete previous;
    // Above zero counts as on; saving writes 1 or 0.
    m_remoteUpdate->setChecked(value(TimeSyncSourceTableData::RemoteUpdateEnabledKey).toInt() > 0);
}

// Nothing is written unless the field check accepts the form. The values are stored as decimal
// text under the keys that loadSettings reads.
void TimeSyncSourceTableForm::on_pushButton_saveConfig_clicked()
{
    if (!m_sources || !m_blocks || !TableFieldCheck::accepted(this, {}))
        return;
    const auto store = [this](const char *key, qint64 value) {
        m_sources->setSettingValue(QLatin1String(key), QString::number(value));
    };
    store(TimeSyncSourceTableData::SyncPeriodKey, m_syncPeriod->value());
    store(TimeSyncSourceTableData::RetryPeriodKey, m_retryPeriod->value());
    store(TimeSyncSourceTableData::LastUpdateTimeKey, m_blocks->blockNumber(m_lastUpdateTimeBlock));
    store(TimeSyncSourceTableData::LastUpdateMethodKey, m_blocks->blockNumber(m_lastUpdateMethodBlock));
    store(TimeSyncSourceTableData::RemoteUpdateEnabledKey, m_remoteUpdate->isChecked() ? 1 : 0);
}

// Handles a changed type cell; changes in other columns are ignored here. The new type is checked
// against the row's address and then either stored or put back.
void TimeSyncSourceTableForm::onDataChanged(QStandardItem *item)
{
    if (!m_sources || !item || item->column() != TypeColumn)
        return;
    QStandardItemModel *model = m_sources->timeSyncTableModel();
    const QStandardItem *id = model->item(item->row(), IdColumn);
    const QStandardItem *address = model->item(item->row(), IpColumn);
    if (!id || !address)
        return;
    const int rowid = id->text().toInt();
    // The rule Build asks of the source's address under its new type.
    qint64 type = -1;
    // The text must be a whole number that indexes the list of names: with n names, 0 to n-1 pass.
    // The range check comes before the cast to int below, so addressRefusal never sees a type
    // outside the list.
    const bool number = readWholeNumber(item->text(), &type) && type >= 0 && type < timeSyncSourceNames().size();
    const QString refusal = number ? TimeSyncSourceTableData::addressRefusal(int(type), address->text())
                                   : tr("a source of the list.");
    if (!refusal.isEmpty()) {
        // The model already holds the refused text, so the former type has to come from the
        // database.
        const QVariant stored = m_sources->queryCustomCommand(
            QStringLiteral("SELECT resourceType FROM timesync_table WHERE rowid = ?"), {rowid});
        {
            // setText would emit itemChanged and enter this slot again. The block ends before the
            // message box opens, so the model has its signals back while the box runs its event
            // loop.
            const QSignalBlocker quiet(model);
            item->setText(QString::number(stored.toLongLong()));
        }
        QMessageBox box(QMessageBox::Warning, tr("Value Not Stored"),
                        tr("%1: %2 %3: %4")
                            .arg(TimeSyncSourceTableData::columnCaption(TypeColumn), item->text(),
                                 TimeSyncSourceTableData::columnCaption(IpColumn), refusal),
                        QMessageBox::Ok, this);
        UserPrompt::exec(box);
        return;
    }
    // Reached only with an accepted type; the number that was parsed is stored, not the cell's
    // text.
    m_sources->updateDatabaseColumnItem(TypeColumn, type, rowid);
}

void TimeSyncSourceTableForm::on_pushButton_addrow_clicked()
{
    if (!m_sources)
        return;
    NewTimeSyncSourceDialog dialog(projectTree(), this);
    // Rows added while the dialog stays open are stored at once; the accepted one follows after it
    // closes.
    connect(&dialog, &NewTimeSyncSourceDialog::addRow, this, &TimeSyncSourceTableForm::insertRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertRow(dialog.getRow());
}

void TimeSyncSourceTableForm::insertRow(pTimeSyncTableRow_t row)
{
    if (!m_sources)
        return;
    // Whatever order number the dialog set is replaced by 0 before the row is added. setupView
    // then sorts the model again if the new row stands out of order.
    row.orderNo = 0;
    m_sources->addRow(row);
    setupView(OrderColumn, false);
}

// Takes a complete row, unlike onDataChanged, which stores a single column.
void TimeSyncSourceTableForm::updateRow(pTimeSyncTableRow_t row)
{
    if (m_sources)
        m_sources->updateRow(row);
}

// Opens the row in the same dialog that adds rows, filled from the model. The clicked index serves
// directly as a model row, which would no longer hold with a sorting proxy in between.
void TimeSyncSourceTableForm::onTreeView_timeSyncDoubleClicked(const QModelIndex &index)
{
    if (!m_sources || !index.isValid())
        return;
    const QStandardItemModel *model = m_sources->timeSyncTableModel();
    // A missing cell reads as empty text, which the toInt calls below turn into 0.
    const auto cell = [model, &index](int column) {
        const QStandardItem *item = model->item(index.row(), column);
        return item ? item->text() : QString();
    };
    // Block cells are not parsed as plain numbers; BlockCells works the number out from the item
    // and the project tree.
    const auto block = [this, model, &index](int column) {
        return BlockCells::blockNumber(model->item(index.row(), column), projectTree());
    };
    NewTimeSyncSourceDialog dialog(projectTree(), this);
    // The id goes in before the order number, the reverse of the column order. All cells are read
    // before the dialog runs, so later model changes do not affect them.
    dialog.setRow(cell(IdColumn).toInt(), cell(OrderColumn).toInt(), cell(TypeColumn).toInt(), cell(IpColumn),
                  cell(PortColumn).toInt(), block(StatusColumn), block(TriggerColumn), block(BusyColumn));
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        updateRow(dialog.getRow());
}

// Swaps the current row with its neighbour, step being -1 for up and +1 for down. Order numbers
// are used as row positions, so they have to run from 0 to rowCount - 1 in row order. With 5 rows,
// order 3 and step -1 give target 2; order 0 going up gives -1 and order 4 going down gives 5, and
// both stop here.
void TimeSyncSourceTableForm::moveCurrent(int step)
{
    if (!m_sources)
        return;
    const QModelIndex current = m_view->currentIndex();
    QStandardItemModel *model = m_sources->timeSyncTableModel();
    if (!current.isValid())
        return;
    const int order = model->item(current.row(), OrderColumn)->text().toInt();
    const int target = order + step;
    if (target < 0 || target >= model->rowCount())
        return;
    // The order numbers are updated after the swap, not before, because the swap is asked for by
    // the old ones.
    m_sources->swapRows(target, order);
    m_sources->updateRowOrderNos();
    // The current cell follows the moved row, so repeating the action moves the same row further.
    m_view->setCurrentIndex(model->index(target, current.column()));
    m_view->viewport()->update();
}

void TimeSyncSourceTableForm::onMoveUpAction(bool)
{
    moveCurrent(-1);
}

void TimeSyncSourceTableForm::onMoveDownAction(bool)
{
    moveCurrent(+1);
}

void TimeSyncSourceTableForm::onTimeSyncContextMenu(const QPoint &pos)
{
    // Holds back the view's own signals while the menu is open. The actions are separate objects,
    // so their triggered signals still arrive.
    const QSignalBlocker blocker(m_view);
    // No menu opens over the empty area below the rows. The position is in viewport coordinates,
    // hence the mapping through the viewport.
    if (m_view->indexAt(pos).isValid())
        m_menu->exec(m_view->viewport()->mapToGlobal(pos));
}

void TimeSyncSourceTableForm::on_pushButton_remove_clicked()
{
    if (!m_sources)
        return;
    QStandardItemModel *model = m_sources->timeSyncTableModel();
    QList<int> rows;
    // With m_sources set the view has a model, and therefore a selection model to ask. Only row
    // numbers are kept, as the indexes change once rows go.
    for (const QModelIndex &selected : m_view->selectionModel()->selectedRows(0))
        rows << selected.row();
    // Highest row first, so that a removal does not shift the rows still to come. For rows 1 and
    // 3, removing 1 first would turn 3 into 2 and the wrong row would go next.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Removals and the new order numbers share one transaction. A row leaves the model only when
    // the database removed it; a refused one stays visible and the loop goes on.
    m_sources->runInTransaction([&] {
        for (int row : qAsConst(rows)) {
            const int rowid = model->item(row, IdColumn)->text().toInt();
            if (m_sources->removeAdrDatabaseRow(rowid))
                model->removeRow(row);
        }
        // Once after the loop is enough, because the removals above go by row and id, not by order
        // number.
        m_sources->updateRowOrderNos();
        return true;
    });
    m_view->viewport()->update();
}
