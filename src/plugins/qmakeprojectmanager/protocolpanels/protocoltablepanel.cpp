/*
 * Gives the protocol panels their common table handling: it connects views to the models of a
 * table set, filters child tables by the chosen parent, and removes rows together with their
 * descendants. setTableSet comes first, then one addTable or addSortedTable call per kind; the
 * later lookups go through the records these calls leave in m_tableViews and m_order. Column 0
 * holds a row's id and column 1 its parent's id. Deletions go to the database in one transaction
 * and reach the models only when that succeeds. During a fill the locked buttons and the Delete
 * key are out of action.
 */
#include "protocolpanels/protocoltablepanel.h"

#include "database/datafiltermodel.h"
#include "database/modeltableset.h"
#include "database/numericsortproxymodel.h"
#include "database/paneltabledata.h"
#include "userprompt/userprompt.h"
#include "userprompt/valuerefusal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVector>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPanels, "lumaflow.panels")

namespace {

const char HeaderStyle[] = "QHeaderView::section { background-color: #d6d6d6; padding: 4px; "
                           "border: 1px solid #fffff8; font-size: 8pt; }";

// Stand-ins for programs without the host's or the editor's icons: a green plus for
// adding, a red cross for removing; no picture for the rest.
QIcon drawnStandIn(const QString &path)
{
    // The choice rests on the end of the path alone, so the folder or resource prefix does not
    // matter.
    const bool adding = path.endsWith(QLatin1String("/plus.png"));
    const bool removing = path.endsWith(QLatin1String("/edit-delete.png"));
    if (!adding && !removing)
        return QIcon();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (adding) {
        // Both bars are centred on 8,8 of the 16 by 16 picture: 6 + 4 / 2 and 2 + 12 / 2 each give
        // 8.
        painter.fillRect(6, 2, 4, 12, QColor(60, 160, 80));
        painter.fillRect(2, 6, 12, 4, QColor(60, 160, 80));
    } else {
        painter.setPen(QPen(QColor(200, 50, 50), 3));
        painter.drawLine(3, 3, 13, 13);
        painter.drawLine(13, 3, 3, 13);
    }
    return QIcon(pixmap);
}

} // namespace

ProtocolTablePanel::ProtocolTablePanel(QWidget *parent)
    : QWidget(parent)
{
}

void ProtocolTablePanel::fitColumnWidths(QTreeView *view)
{
    QHeaderView *header = view->header();
    // A view without a model counts as having no columns, and both loops are skipped.
    const int columns = view->model() ? view->model()->columnCount() : 0;
    // Contents are measured on the rows around the visible ones, not on all of them.
    header->setResizeContentsPrecision(ResizePrecision);
    // This mode makes the header measure the columns, but it also keeps the user from dragging
    // them. The widths are therefore read out, the mode goes back to Interactive, and the widths
    // are set again as ordinary sizes.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    QVector<int> widths(columns);
    for (int column = 0; column < columns; ++column)
        widths[column] = header->sectionSize(column);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, widths.at(column));
}

void ProtocolTablePanel::fitColumnWidthsStretchLast(QTreeView *view)
{
    fitColumnWidths(view);
    // The last column then takes up the remaining space, whatever width was measured for it.
    view->header()->setStretchLastSection(true);
}

QIcon ProtocolTablePanel::resourceIcon(const QString &path)
{
    // QFile::exists also understands resource paths starting with ":/". For other missing pictures
    // the result is a null icon.
    return QFile::exists(path) ? QIcon(path) : drawnStandIn(path);
}

// The colour is pasted into the style sheet as it is, so it has to be in style sheet form, such as
// #e4f7ff or rgb(255, 214, 164).
void ProtocolTablePanel::styleView(QTreeView *view, const QString &alternateColour)
{
    view->setAlternatingRowColors(true);
    view->setStyleSheet(QStringLiteral("QTreeView { gridline-color: #000080; font-size: 8pt; background: #ffffff; "
                                       "alternate-background-color: %1; }")
                            .arg(alternateColour));
    view->header()->setStyleSheet(QLatin1String(HeaderStyle));
}

void ProtocolTablePanel::styleDock(QDockWidget *dock, const QString &titleColour)
{
    dock->setStyleSheet(QStringLiteral("QDockWidget::title { text-align: left; padding-left: 35px; background: %1; }")
                            .arg(titleColour));
}

void ProtocolTablePanel::resetDocks(const QList<QDockWidget *> &docks)
{
    for (QDockWidget *dock : docks) {
        dock->setFloating(false);
        dock->setVisible(true);
    }
}

void ProtocolTablePanel::setTableSet(PanelTableData *tables)
{
    // Views let go of their models before the proxies are deleted. Tables shown without a proxy
    // have a null pointer here, which delete accepts.
    for (const Table &table : qAsConst(m_tableViews)) {
        if (table.view)
            table.view->setModel(nullptr);
        delete table.proxy;
    }
    m_tableViews.clear();
    m_order.clear();
    m_tables = tables;
    // Ends the link to the previous set, whose refusals would otherwise still pop up in this
    // panel. The cast below yields null for a null set or one of another type, and then no new
    // link is made.
    disconnect(m_refusals);
    if (auto *set = qobject_cast<ModelTableSet *>(tables))
        m_refusals = connect(set, &ModelTableSet::cellRefused, this,
                             [this](const QString &reason) { showValueRefusal(this, {reason}); });
}

// Call once per kind after setTableSet: a second call would enter the kind twice in m_order, and
// childKinds would list it twice. Returns the filter of a child table, or null for a top-level
// one, which shows its model directly.
DataFilterModel *ProtocolTablePanel::addTable(int kind, QTreeView *view, int parentKind)
{
    Table table;
    table.view = view;
    table.parentKind = parentKind;
    if (parentKind >= 0) {
        table.filter = new DataFilterModel(this);
        // The parent id is set before the source model is attached, so the first filtering already
        // works with it. It stays 0 until showChildrenOf passes a real one.
        table.filter->setParentId(0);
        table.filter->setSourceModel(m_tables->model(kind));
        table.proxy = table.filter;
        view->setModel(table.filter);
    } else {
        view->setModel(m_tables->model(kind));
    }
    m_tableViews.insert(kind, table);
    m_order.append(kind);
    return table.filter;
}

void ProtocolTablePanel::addSortedTable(int kind, QTreeView *view)
{
    Table table;
    table.view = view;
    table.proxy = new NumericSortProxyModel(this);
    // Keeps the view sorted as cells change. The model's own order is not affected, so view rows
    // must go through sourceRow before they are used on the model.
    table.proxy->setDynamicSortFilter(true);
    table.proxy->setSourceModel(m_tables->model(kind));
    view->setModel(table.proxy);
    m_tableViews.insert(kind, table);
    m_order.append(kind);
}

QSortFilterProxyModel *ProtocolTablePanel::proxy(int kind) const
{
    return m_tableViews.value(kind).proxy;
}

// If sorting shows model row 5 on the first line, view row 0 gives 5. Views without a proxy have
// matching rows, and an invalid index gives -1.
int ProtocolTablePanel::sourceRow(int kind, const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    const QSortFilterProxyModel *tableProxy = proxy(kind);
    return tableProxy ? tableProxy->mapToSource(viewIndex).row() : viewIndex.row();
}

QTreeView *ProtocolTablePanel::view(int kind) const
{
    return m_tableViews.value(kind).view;
}

DataFilterModel *ProtocolTablePanel::filter(int kind) const
{
    return m_tableViews.value(kind).filter;
}

int ProtocolTablePanel::kindOfView(const QWidget *widget) const
{
    // The test of widget keeps a null focus widget from matching a table whose view pointer is
    // null.
    for (int kind : m_order)
        if (widget && m_tableViews.value(kind).view == widget)
            return kind;
    return -1;
}

QList<int> ProtocolTablePanel::childKinds(int kind) const
{
    QList<int> kinds;
    for (int child : m_order)
        if (m_tableViews.value(child).parentKind == kind)
            kinds.append(child);
    return kinds;
}

int ProtocolTablePanel::currentSourceRow(int kind) const
{
    const Table table = m_tableViews.value(kind);
    if (!table.view || !table.view->selectionModel())
        return -1;
    return sourceRow(kind, table.view->selectionModel()->currentIndex());
}

int ProtocolTablePanel::currentId(int kind) const
{
    const int row = currentSourceRow(kind);
    // The current row's id from column 0, with -1 standing for no current row.
    return row < 0 ? -1 : int(m_tables->cell(kind, row, 0));
}

void ProtocolTablePanel::showChildrenOf(int kind, int parentId)
{
    // Reaches two levels down. In a table set of connections, slaves and data objects, choosing
    // connection 3 shows its slaves and empties the data objects, since -1 serves as the id of no
    // parent.
    for (int child : childKinds(kind)) {
        DataFilterModel *childFilter = filter(child);
        childFilter->setParentId(parentId);
        childFilter->refilter();
        // Grandchildren wait until a child is chosen.
        for (int grandChild : childKinds(child)) {
            filter(grandChild)->setParentId(-1);
            filter(grandChild)->refilter();
        }
    }
}

// The row numbers refer to the model and must be distinct: with 3 given twice, a second row would
// slip into place 3 and be removed as well. The list is a copy, so sorting it leaves the caller's
// order alone.
void ProtocolTablePanel::removeModelRows(QStandardItemModel *model, QList<int> rows)
{
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    // Counts groups of neighbouring rows: 2, 3, 4, 8 make two runs, as only 8 does not follow its
    // predecessor.
    int runs = 1;
    for (int i = 1; i < rows.size(); ++i)
        runs += rows.at(i) != rows.at(i - 1) + 1 ? 1 : 0;
    if (runs <= ScatteredRuns) {
        // From the last row up, neighbouring rows in one call.
        int end = rows.size() - 1;
        while (end >= 0) {
            int start = end;
            while (start > 0 && rows.at(start - 1) == rows.at(start) - 1)
                --start;
            // Working upwards keeps the remaining numbers valid. For 2, 3, 4, 8 it removes one row
            // at 8, then three at 2.
            model->removeRows(rows.at(start), end - start + 1);
            end = start - 1;
        }
        return;
    }
    // Many scattered rows: each removal would renumber every row after it. The rows
    // from the first removed one on are taken off the end instead, and the kept ones
    // appended again in their order.
    const QSet<int> removed(rows.cbegin(), rows.cend());
    QList<QList<QStandardItem *>> kept;
    for (int row = model->rowCount() - 1; row >= rows.first(); --row) {
        // takeRow passes ownership of the items to this loop, so each row is either deleted or
        // kept for appending. Since the loop runs backwards, prepend restores the original order.
        // With 10 rows and 2, 5, 8 to remove, rows 9 to 2 are taken off and 3, 4, 6, 7, 9 come
        // back.
        QList<QStandardItem *> items = model->takeRow(row);
        if (removed.contains(row))
            qDeleteAll(items);
        else
            kept.prepend(items);
    }
    for (const QList<QStandardItem *> &items : qAsConst(kept))
        model->appendRow(items);
}

QList<int> ProtocolTablePanel::removeRowsOfParent(int kind, int parentId)
{
    return removeRowsOfParents(kind, {parentId});
}

QList<int> ProtocolTablePanel::removeRowsOfParents(int kind, const QSet<int> &parentIds)
{
    QVector<Removal> removals;
    collectRowsOfParents(kind, parentIds, &removals);
    if (removals.isEmpty() || !removeRows(removals))
        return {};
    // The first entry belongs to the asked kind, because collectRowsOfParents appends a table
    // before it descends. Ids of removed descendants are not returned, and a failed deletion gives
    // an empty list.
    return removals.first().ids;
}

void ProtocolTablePanel::collectRowsOfParents(int kind, const QSet<int> &parentIds, QVector<Removal> *removals) const
{
    // One pass over the table for all parents: thousands of parents stay cheap.
    Removal removal{kind, {}, {}};
    const QStandardItemModel *model = m_tables->model(kind);
    for (int row = 0; row < model->rowCount(); ++row)
        if (parentIds.contains(int(m_tables->cell(kind, row, 1)))) {
            removal.ids.append(int(m_tables->cell(kind, row, 0)));
            removal.rows.append(row);
        }
    // Appended even when nothing matched, which is what lets callers rely on the first entry. The
    // descent ends there, as no rows means no children to look for.
    removals->append(removal);
    if (removal.ids.isEmpty())
        return;
    const QSet<int> ids(removal.ids.cbegin(), removal.ids.cend());
    for (int child : childKinds(kind))
        collectRowsOfParents(child, ids, removals);
}

bool ProtocolTablePanel::removeRows(const QVector<Removal> &removals)
{
    // A false result from any table makes the whole deletion count as failed, so the models are
    // not touched and still agree with the database.
    const bool stored = m_tables->runInTransaction([this, &removals] {
        for (const Removal &removal : removals)
            if (!m_tables->removeDatabaseRows(removal.kind, removal.ids))
                return false;
        return true;
    });
    if (!stored) {
        warn(QStringLiteral("Halvorix"), tr("The rows could not be deleted from the project database; they are kept."));
        return false;
    }
    // The row numbers were collected before any removal, so each kind may appear in one entry
    // only; a second entry would hold numbers that the first had already shifted.
    for (const Removal &removal : removals)
        removeModelRows(m_tables->model(removal.kind), removal.rows);
    return true;
}

void ProtocolTablePanel::removeSelectedRows(int kind)
{
    QTreeView *tableView = view(kind);
    if (!tableView || !tableView->selectionModel())
        return;
    QVector<Removal> removals{{kind, {}, {}}};
    // Selected rows are turned into model rows and ids before the filters are detached below,
    // because that mapping needs them attached.
    for (const QModelIndex &selected : tableView->selectionModel()->selectedRows(0)) {
        const int row = sourceRow(kind, selected);
        removals.first().rows.append(row);
        removals.first().ids.append(int(m_tables->cell(kind, row, 0)));
    }
    if (removals.first().ids.isEmpty())
        return;
    const QSet<int> ids(removals.first().ids.cbegin(), removals.first().ids.cend());
    for (int child : childKinds(kind))
        collectRowsOfParents(child, ids, &removals);
    tableView->setUpdatesEnabled(false);
    // The filters let go of their tables meanwhile: each of thousands of scattered
    // removals would otherwise remap a whole filter.
    QList<int> affected{kind};
    // The list grows while it is walked, collecting the descendants of every level: 0 becomes 0, 1
    // and then 0, 1, 2. An index is used because appending may invalidate iterators.
    for (int i = 0; i < affected.size(); ++i)
        affected += childKinds(affected.at(i));
    for (int table : qAsConst(affected))
        if (DataFilterModel *tableFilter = filter(table))
            tableFilter->setSourceModel(nullptr);
    // The result is not needed: removeRows shows its own warning, and the filters have to be
    // attached again after a failure too.
    removeRows(removals);
    for (int table : qAsConst(affected))
        if (DataFilterModel *tableFilter = filter(table))
            tableFilter->setSourceModel(m_tables->model(table));
    tableView->setUpdatesEnabled(true);
}

void ProtocolTablePanel::setFilling(bool filling)
{
    m_filling = filling;
    for (QAbstractButton *button : qAsConst(m_lockedButtons))
        button->setEnabled(!filling);
}

// Either the panel's own flag or the table set's fill counts; a panel without a set relies on its
// flag.
bool ProtocolTablePanel::isFilling() const
{
    return m_filling || (m_tables && m_tables->isFilling());
}

void ProtocolTablePanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (isFilling())
        return;
    QWidget *focus = QApplication::focusWidget();
    // The view with the keyboard focus decides which table loses its selected rows; a focus
    // elsewhere removes nothing.
    const int kind = kindOfView(focus);
    if (kind < 0) {
        qCDebug(lcPanels) << "other widget";
        return;
    }
    qCDebug(lcPanels) << focus->objectName();
    if (confirmKeyRemoval(kind))
        removeSelectedRows(kind);
}

// By default the Delete key removes without asking. An override can put a question here and return
// false to keep the rows.
bool ProtocolTablePanel::confirmKeyRemoval(int)
{
    return true;
}

void ProtocolTablePanel::warn(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    UserPrompt::exec(box);
}

void ProtocolTablePanel::clearAllTables()
{
    m_tables->clearTables();
    // removeRows empties the model but keeps its column headers, which QStandardItemModel::clear
    // would drop.
    for (int kind = 0; kind < m_tables->tableCount(); ++kind)
        m_tables->model(kind)->removeRows(0, m_tables->model(kind)->rowCount());
}

void ProtocolTablePanel::importRows(const std::function<int()> &store)
{
    setFilling(true);
    int refusedRows = 0;
    const bool stored = m_tables->runInTransaction([&] {
        // The transaction is meant to commit even when some rows were refused, so the count is
        // carried out through the captured variable and not through the return value.
        refusedRows = store();
        return true;
    });
    // A failed commit left the database as it was: show it again.
    if (!stored)
        m_tables->initTableModels();
    refreshTables(0);
    setFilling(false);
    // The warnings wait until the fill has ended, because the box runs an event loop of its own. A
    // failed commit goes first: the count of refused rows means nothing once no row was stored.
    if (!stored)
        warn(QStringLiteral("Halvorix"), tr("The workbook could not be stored; the tables are kept."));
    else if (refusedRows > 0)
        warn(QStringLiteral("Halvorix"), tr("%1 rows of the workbook were not stored (duplicate ids).").arg(refusedRows));
}
