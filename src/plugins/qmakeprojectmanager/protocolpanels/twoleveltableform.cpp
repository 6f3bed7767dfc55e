/*
 * Builds a panel of docked tables in pairs, parent rows above and child rows below, and keeps each
 * pair in step. The constructor turns the descriptors into docks, and buildDock files their
 * widgets under the table kind, the key that later calls use to find a view, button or sort box.
 * setProject then attaches the project's tables and connects the model and selection signals.
 * Selecting a parent filters its children and unlocks their add button, while dialogs and
 * write-back are left to the derived panel through virtual calls. Rows stored through storeParent
 * and storeChild are followed by a new sort.
 */
#include "protocolpanels/twoleveltableform.h"

#include "database/datafiltermodel.h"
#include "database/blockcells.h"
#include "database/paneltabledata.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Creates the grid as the widget's layout straight away, so the widget must not have a layout yet.
// The widget owns the grid.
QGridLayout *bareGrid(QWidget *widget, const char *name)
{
    auto *grid = new QGridLayout(widget);
    grid->setObjectName(QLatin1String(name));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    return grid;
}

// The widget starts without a parent; the splitter takes ownership when the constructor adds it.
// The minimum height is in pixels, and 0 sets no limit of its own.
QWidget *holder(const char *name, int minimumHeight)
{
    auto *widget = new QWidget;
    widget->setObjectName(QLatin1String(name));
    widget->setMinimumHeight(minimumHeight);
    return widget;
}

} // namespace

// Kinds must differ across all levels of all sides, because they are the keys of m_widgets and
// sideOf stops at the first match. The descriptors hold plain char pointers, so their texts must
// outlive the panel. No project is attached here: tablesOf is pure virtual in this class and can
// be called only once construction of the derived panel has begun.
TwoLevelTableForm::TwoLevelTableForm(QVector<Side> sides, QWidget *parent)
    : ProtocolTablePanel(parent)
    , m_sides(std::move(sides))
{
    resize(1042, 781);
    setWindowTitle(tr("Form"));
    QGridLayout *main = bareGrid(this, "gridLayout_8");

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget_2"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Only the top and bottom margins shrink to 1; left and right keep what the style gave the
    // layout.
    topLayout->setContentsMargins(topLayout->contentsMargins().left(), 1, topLayout->contentsMargins().right(), 1);
    topLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *reset = new QPushButton(tr("Reset View"), top);
    // connectSlotsByName finds on_pushButton_resetView_clicked through this object name, so the
    // two must be renamed together.
    reset->setObjectName(QStringLiteral("pushButton_resetView"));
    topLayout->addWidget(reset);
    main->addWidget(top, 0, 0);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    QWidget *parents = holder("widget_4", 150);
    QWidget *children = holder("widget_3", 150);
    QWidget *exchange = holder("widget_5", 0);
    QGridLayout *parentGrid = bareGrid(parents, "gridLayout_7");
    QGridLayout *childGrid = bareGrid(children, "gridLayout_6");
    // Unlike the grids above, this one keeps its default margins and spacing. It stays empty here,
    // and derived panels fill it through exchangeLayout().
    m_exchange = new QGridLayout(exchange);
    m_exchange->setObjectName(QStringLiteral("gridLayout_2"));
    for (int side = 0; side < m_sides.size(); ++side) {
        // The side index is the grid column in both panes, which puts the children of side 1
        // directly below the parents of side 1.
        parentGrid->addWidget(buildDock(m_sides.at(side).parent, true, parents), 0, side);
        childGrid->addWidget(buildDock(m_sides.at(side).child, false, children), 0, side);
    }
    splitter->addWidget(parents);
    splitter->addWidget(children);
    splitter->addWidget(exchange);
    main->addWidget(splitter, 1, 0);

    QList<QAbstractButton *> locked;
    for (const Widgets &widgets : qAsConst(m_widgets))
        locked << widgets.add << widgets.remove;
    setFillLockedButtons(locked);
    // Has to come after the widgets are built, since it searches the existing children by name.
    // While this constructor runs, the meta object is that of this class, so slots declared in a
    // derived panel are not connected by this call.
    QMetaObject::connectSlotsByName(this);
}

TwoLevelTableForm::~TwoLevelTableForm() = default;

// Builds one dock from its descriptor and records its widgets. The handlers capture kind and side
// by value and look up everything else when they run, so they don't depend on the level reference
// or the local Widgets copy.
QWidget *TwoLevelTableForm::buildDock(const Level &level, bool parentLevel, QWidget *holder)
{
    Widgets widgets;
    // tr() looks the title up in the translation context of this class, whichever derived panel
    // supplied the text.
    auto *dock = new QDockWidget(tr(level.title), holder);
    dock->setObjectName(QLatin1String(level.dock));
    QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    // Child docks can be closed by the user; parent docks can only be moved and floated.
    if (!parentLevel)
        features |= QDockWidget::DockWidgetClosable;
    dock->setFeatures(features);
    const QString textColour = QLatin1String(level.textColour);
    // Both placeholders are filled in one arg() call. With a text colour of white, the inner call
    // first yields "color: white;" for %2; with an empty one %2 vanishes and the default colour
    // stays.
    dock->setStyleSheet(QStringLiteral("QDockWidget { font-size: 12pt; %2 } QDockWidget::title { text-align: left; "
                                       "padding-left: 5px; background: %1; }")
                            .arg(QLatin1String(level.barColour),
                                 textColour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(textColour)));

    auto *contents = new QWidget;
    contents->setObjectName(QLatin1String(level.contents));
    QGridLayout *grid = bareGrid(contents, "gridLayout");
    auto *bar = new QWidget(contents);
    bar->setObjectName(QLatin1String(level.bar));
    // The selector names the bar itself, so the background rule doesn't spread to the label, combo
    // box and buttons inside it.
    bar->setStyleSheet(QStringLiteral("QWidget#%1 { background-color: %2; }")
                           .arg(QLatin1String(level.bar), QLatin1String(level.barColour)));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(barLayout->contentsMargins().left(), 0, barLayout->contentsMargins().right(), 0);
    auto *label = new QLabel(tr("Sort By:"), bar);
    label->setObjectName(QLatin1String(level.sortLabel));
    if (!textColour.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(textColour));
    widgets.sortBox = new QComboBox(bar);
    widgets.sortBox->setObjectName(QLatin1String(level.sortBox));
    for (const QString &item : level.sortItems)
        widgets.sortBox->addItem(tr(qPrintable(item)));
    widgets.add = new QPushButton(resourceIcon(QStringLiteral(":/core/images/plus.png")), tr(level.addText), bar);
    widgets.add->setObjectName(QLatin1String(level.addButton));
    widgets.remove =
        new QPushButton(resourceIcon(QStringLiteral(":/ico/16x16/edit-delete.png")), tr(level.removeText), bar);
    widgets.remove->setObjectName(QLatin1String(level.removeButton));
    barLayout->addWidget(label);
    barLayout->addWidget(widgets.sortBox);
    barLayout->addWidget(widgets.add);
    barLayout->addWidget(widgets.remove);
    barLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(bar, 0, 0, 1, parentLevel ? 2 : 1);

    widgets.view = new QTreeView(contents);
    widgets.view->setObjectName(QLatin1String(level.view));
    widgets.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    widgets.view->setSelectionMode(QAbstractItemView::SingleSelection);
    widgets.view->setRootIsDecorated(false);
    // Clicking a header doesn't sort. The order is set from code, by sortByColumn in refreshView.
    widgets.view->setSortingEnabled(false);
    styleView(widgets.view, QLatin1String(level.alternateColour));
    grid->addWidget(widgets.view, 1, 0, 1, parentLevel ? 2 : 1);
    dock->setWidget(contents);
    widgets.dock = dock;

    const int kind = level.kind;
    const int side = sideOf(kind);
    if (parentLevel) {
        connect(widgets.add, &QPushButton::clicked, this, [this, side] {
            if (m_tables && !isFilling())
                addParent(side);
        });
        connect(widgets.remove, &QPushButton::clicked, this,
                [this, side] { removeParents(side, tr(m_sides.at(side).removeTitle)); });
    } else {
        // A child needs a parent to belong to, so the button stays disabled until parentSelected
        // enables it.
        widgets.add->setEnabled(false);
        connect(widgets.add, &QPushButton::clicked, this, [this, side] {
            if (m_tables && !isFilling())
                addChild(side);
        });
        connect(widgets.remove, &QPushButton::clicked, this, [this, kind] {
            if (m_tables && !isFilling())
                removeSelectedRows(kind);
        });
    }
    // The clicked index belongs to the view, whose order can differ from the model's. sourceRow
    // translates it, and a negative result means there is no row to edit.
    connect(widgets.view, &QTreeView::doubleClicked, this, [this, kind](const QModelIndex &index) {
        const int row = sourceRow(kind, index);
        if (m_tables && row >= 0 && !isFilling())
            editRow(kind, row);
    });
    // The struct is stored by value, so this must come after the last of its pointers is set.
    m_widgets.insert(kind, widgets);
    return dock;
}

// Returns a pointer into m_sides, not a copy, which lets relabel tell parent from child by
// comparing addresses. An unknown kind gives null.
const TwoLevelTableForm::Level *TwoLevelTableForm::level(int kind) const
{
    for (const Side &side : m_sides) {
        if (side.parent.kind == kind)
            return &side.parent;
        if (side.child.kind == kind)
            return &side.child;
    }
    return nullptr;
}

int TwoLevelTableForm::sideOf(int kind) const
{
    for (int side = 0; side < m_sides.size(); ++side)
        if (m_sides.at(side).parent.kind == kind || m_sides.at(side).child.kind == kind)
            return side;
    return -1;
}

// This and the next three lookups return null for an unknown kind, because value() then hands back
// a Widgets with null members.
QPushButton *TwoLevelTableForm::addButton(int kind) const
{
    return m_widgets.value(kind).add;
}

QPushButton *TwoLevelTableForm::removeButton(int kind) const
{
    return m_widgets.value(kind).remove;
}

QComboBox *TwoLevelTableForm::sortBox(int kind) const
{
    return m_widgets.value(kind).sortBox;
}

QDockWidget *TwoLevelTableForm::dock(int kind) const
{
    return m_widgets.value(kind).dock;
}

LumaflwProjectCore *TwoLevelTableForm::project() const
{
    return m_project;
}

const ProjectDataTree *TwoLevelTableForm::projectTree() const
{
    return m_project ? m_project->projectTree() : nullptr;
}

// Without tables, this and the two readers below return neutral values: an empty string, 0 and
// NoBlock. Rows are model rows, not view rows.
QString TwoLevelTableForm::text(int kind, int row, int column) const
{
    return m_tables ? m_tables->cellText(kind, row, column) : QString();
}

qint64 TwoLevelTableForm::number(int kind, int row, int column) const
{
    return m_tables ? m_tables->cell(kind, row, column) : 0;
}

quint16 TwoLevelTableForm::block(int kind, int row, int column) const
{
    return m_tables ? BlockCells::blockNumber(m_tables->model(kind)->item(row, column), projectTree())
                    : BlockCells::NoBlock;
}

// Can be called repeatedly. The old connections go first, so a handler never fires twice for one
// change or for a project that was left. With a null project or no tables, the views are emptied
// and the panel is disabled.
void TwoLevelTableForm::setProject(LumaflwProjectCore *project)
{
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_project = project;
    m_tables = project ? tablesOf(project->projectTree()) : nullptr;
    setTableSet(m_tables);
    setEnabled(m_tables != nullptr);
    if (!m_tables) {
        for (const Widgets &widgets : qAsConst(m_widgets))
            widgets.view->setModel(nullptr);
        return;
    }
    for (const Side &side : qAsConst(m_sides)) {
        addSortedTable(side.parent.kind, m_widgets.value(side.parent.kind).view);
        addTable(side.child.kind, m_widgets.value(side.child.kind).view, side.parent.kind);
    }
    // Labels, sort order and widths are in place before the handlers below are connected.
    refreshTables(0);
    for (int index = 0; index < m_sides.size(); ++index) {
        const Side &side = m_sides.at(index);
        for (int kind : {side.parent.kind, side.child.kind}) {
            QStandardItemModel *model = m_tables->model(kind);
            m_bindings << connect(model, &QStandardItemModel::itemChanged, this,
                                  [this, kind](QStandardItem *item) { itemEdited(kind, item); });
            // A reload clears the model, header labels included.
            m_bindings << connect(model, &QAbstractItemModel::modelReset, this, [this, kind] { relabel(kind); });
        }
        // A view gets a new selection model whenever its model is set, so this connection must be
        // made after the tables were added above, and again on each call.
        m_bindings << connect(view(side.parent.kind)->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                              [this, index] { parentSelected(index); });
        m_widgets.value(side.child.kind).add->setEnabled(false);
    }
}

// Sets the captions and hides the leading columns: column 0 for a parent, columns 0 and 1 for a
// child. A child table of five columns therefore shows columns 2 to 4.
void TwoLevelTableForm::relabel(int kind)
{
    const Level *tableLevel = level(kind);
    if (!m_tables || !tableLevel)
        return;
    QStringList labels;
    for (int column = 0; column < m_tables->modelColumnCount(kind); ++column)
        labels << m_tables->columnCaption(kind, column);
    m_tables->model(kind)->setHorizontalHeaderLabels(labels);
    QTreeView *tableView = view(kind);
    const bool child = tableLevel == &m_sides.at(sideOf(kind)).child;
    tableView->setColumnHidden(0, true);
    tableView->setColumnHidden(1, child);
}

void TwoLevelTableForm::refreshView(int kind, int sortColumn)
{
    relabel(kind);
    QTreeView *tableView = view(kind);
    // An empty sort box reports index -1, which this check turns into no sorting, as it does with
    // a column beyond the model's last.
    if (tableView && sortColumn >= 0 && sortColumn < m_tables->model(kind)->columnCount())
        tableView->sortByColumn(sortColumn, Qt::AscendingOrder);
}

void TwoLevelTableForm::refreshTables(int sortColumn)
{
    if (!m_tables)
        return;
    for (const Side &side : qAsConst(m_sides))
        for (int kind : {side.parent.kind, side.child.kind})
            refreshView(kind, sortColumn);
    // Widths are fitted in a second pass, once the views have their labels and hidden columns.
    for (const Side &side : qAsConst(m_sides))
        for (int kind : {side.parent.kind, side.child.kind})
            fitColumnWidthsStretchLast(view(kind));
}

// Without a current parent the method changes nothing, so the children, title and button state
// stay as they were. storeChild makes its own check of the parent.
void TwoLevelTableForm::parentSelected(int side)
{
    const Side &sideLevels = m_sides.at(side);
    const int row = currentSourceRow(sideLevels.parent.kind);
    if (row < 0)
        return;
    m_widgets.value(sideLevels.child.kind).add->setEnabled(true);
    showChildrenOf(sideLevels.parent.kind, currentId(sideLevels.parent.kind));
    // A childTitle such as "Blocks of %1" with a parent whose column 1 reads "pump" gives "Blocks
    // of pump".
    dock(sideLevels.child.kind)->setWindowTitle(tr(sideLevels.childTitle).arg(text(sideLevels.parent.kind, row, 1)));
    view(sideLevels.child.kind)->viewport()->update();
}

void TwoLevelTableForm::storeParent(int side, const std::function<void()> &store)
{
    store();
    const int kind = m_sides.at(side).parent.kind;
    // The index in the sort box is used directly as the column number, so entry 2 sorts by column
    // 2. The order of sortItems must follow the model's columns.
    refreshView(kind, sortBox(kind)->currentIndex());
}

// The parent is read at the moment of storing. Id 0 counts as valid; only a negative id stops the
// store, which is then never called.
void TwoLevelTableForm::storeChild(int side, const std::function<void(int parentId)> &store)
{
    const Side &sideLevels = m_sides.at(side);
    const int parentId = currentId(sideLevels.parent.kind);
    if (parentId < 0) {
        warn(tr(sideLevels.noParentTitle), tr(sideLevels.noParentText));
        return;
    }
    store(parentId);
    refreshView(sideLevels.child.kind, sortBox(sideLevels.child.kind)->currentIndex());
}

void TwoLevelTableForm::removeParents(int side, const QString &title)
{
    if (!m_tables || isFilling())
        return;
    QMessageBox box(QMessageBox::Warning, title, tr(m_sides.at(side).removeText),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    // Any answer other than Ok leaves the rows alone, and Cancel is preselected so that a stray
    // Enter doesn't remove them.
    if (UserPrompt::exec(box) == QMessageBox::Ok)
        removeSelectedRows(m_sides.at(side).parent.kind);
}

// Only answers whether removal may go ahead; it removes nothing itself. Child rows and unknown
// kinds are approved without a question. Parents get the same text as with the remove button,
// under a different title.
bool TwoLevelTableForm::confirmKeyRemoval(int kind)
{
    const int side = sideOf(kind);
    if (side < 0 || m_sides.at(side).parent.kind != kind)
        return true;
    QMessageBox box(QMessageBox::Warning, tr(m_sides.at(side).keyRemoveTitle), tr(m_sides.at(side).removeText),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    return UserPrompt::exec(box) == QMessageBox::Ok;
}

// The docks are collected in hash order, which need not match the order of the sides.
void TwoLevelTableForm::on_pushButton_resetView_clicked()
{
    QList<QDockWidget *> docks;
    for (const Widgets &widgets : qAsConst(m_widgets))
        docks << widgets.dock;
    resetDocks(docks);
}
