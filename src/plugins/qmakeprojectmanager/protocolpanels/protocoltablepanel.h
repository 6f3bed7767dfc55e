#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>
#include <QDialog>
#include <QWidget>

#include "userprompt/userprompt.h"

#include <functional>

class DataFilterModel;
class PanelTableData;
class QSortFilterProxyModel;
class QAbstractButton;
class QDockWidget;
class QIcon;
class QStandardItemModel;
class QTreeView;

// What the protocol table panels share: each table of a PanelTableData shows in one
// view, a child table through a filter on its parent id (column 1); the current
// parent is read from the parent view's selection; Delete removes the focused view's
// selected rows with all their descendants (children leave the database first, all
// in one transaction); the docks and views share one look.
class ProtocolTablePanel : public QWidget
{
    Q_OBJECT
public:
    // Rows measured when columns are fitted to their contents.
    static constexpr int ResizePrecision = 100;
    // Sizes the columns to their contents once, then leaves them to the user.
    static void fitColumnWidths(QTreeView *view);
    // The same, then the last column stretches to the view's width.
    static void fitColumnWidthsStretchLast(QTreeView *view);
    // An icon by resource path; a drawn stand-in when this program lacks the resource.
    static QIcon resourceIcon(const QString &path);
    static void styleView(QTreeView *view, const QString &alternateColour);
    static void styleDock(QDockWidget *dock, const QString &titleColour);
    // Brings closed or floating docks back into the panel.
    static void resetDocks(const QList<QDockWidget *> &docks);

protected:
    explicit ProtocolTablePanel(QWidget *parent);

    // Binds the panel to a table set (again when the project changes): the views and
    // filters of earlier tables are let go. A cell edit the set refuses is said with
    // the refusal box.
    void setTableSet(PanelTableData *tables);
    PanelTableData *tableSet() const { return m_tables; }
    // Shows table kind in the view; a child table (parentKind >= 0) through a new
    // filter, which is returned. Children are removed in the order they were added.
    DataFilterModel *addTable(int kind, QTreeView *view, int parentKind = -1);
    // A root table shown through a proxy that sorts numbers as numbers and leaves the
    // model's own row order alone.
    void addSortedTable(int kind, QTreeView *view);
    QTreeView *view(int kind) const;
    DataFilterModel *filter(int kind) const;
    // The filter of a child table, the sorting proxy of a sorted root; else null.
    QSortFilterProxyModel *proxy(int kind) const;
    // The model row behind a row of the kind's view.
    int sourceRow(int kind, const QModelIndex &viewIndex) const;
    // The table kind a view shows, -1 for other widgets.
    int kindOfView(const QWidget *widget) const;

    // The id (column 0) of the row current in the kind's view; -1 when none is.
    int currentId(int kind) const;
    // The model row of that view's current row, -1 when none.
    int currentSourceRow(int kind) const;
    // Shows the children of parentId in every child table of kind; their own children
    // are hidden until one of them is chosen.
    void showChildrenOf(int kind, int parentId);

    // Removes the selected rows of the kind's view and their descendants. The models
    // lose them only when the database did; else a warning says so.
    void removeSelectedRows(int kind);
    // Removes the rows of kind whose parent is parentId, with their descendants, in the
    // same way; the ids (none when the database refused).
    QList<int> removeRowsOfParent(int kind, int parentId);
    QList<int> removeRowsOfParents(int kind, const QSet<int> &parentIds);

    // Header labels, column widths and the root table's order.
    virtual void refreshTables(int sortColumn) = 0;

    // Runs a new-row dialog: every row of "Add and Continue" and the accepted row go to store.
    template <typename Dialog, typename Row, typename Store>
    static void runNewRowDialog(Dialog &dialog, Store store)
    {
        QObject::connect(&dialog, &Dialog::addRow, &dialog, [&store](Row row) { store(row); });
        if (UserPrompt::exec(dialog) == QDialog::Accepted)
            store(dialog.getRow());
    }

    // Stores a workbook's rows as one transaction while the panel counts as filling;
    // store returns how many rows the tables refused. A failed commit reloads the
    // tables from the database. Either is reported in a warning.
    void importRows(const std::function<int()> &store);
    // Counts a store's refusal (-1) for importRows.
    static int refused(int id) { return id < 0 ? 1 : 0; }
    // Empties every table and model of the set (inside an import).
    void clearAllTables();

    // While the panel fills tables (imports), its buttons are off and Delete does nothing.
    void setFilling(bool filling);
    bool isFilling() const;
    void setFillLockedButtons(const QList<QAbstractButton *> &buttons) { m_lockedButtons = buttons; }

    void keyPressEvent(QKeyEvent *event) override;
    // Asked before Delete removes rows of the kind's view; true removes them.
    virtual bool confirmKeyRemoval(int kind);
    // A warning box over the panel.
    void warn(const QString &title, const QString &text);

private:
    struct Table
    {
        QTreeView *view = nullptr;
        DataFilterModel *filter = nullptr;
        QSortFilterProxyModel *proxy = nullptr;
        int parentKind = -1;
    };
    QList<int> childKinds(int kind) const;
    // More separate runs of rows than this are removed by rebuilding the table's tail.
    static constexpr int ScatteredRuns = 32;
    static void removeModelRows(QStandardItemModel *model, QList<int> rows);
    // One table's rows on their way out: ids and model rows.
    struct Removal
    {
        int kind;
        QList<int> ids;
        QList<int> rows;
    };
    // The rows of kind whose parent is one of parentIds, then their descendants.
    void collectRowsOfParents(int kind, const QSet<int> &parentIds, QVector<Removal> *removals) const;
    // Deletes all in one transaction, then takes the rows off the models; false (the
    // models untouched, a warning shown) when the database refused.
    bool removeRows(const QVector<Removal> &removals);

    PanelTableData *m_tables = nullptr;
    QMetaObject::Connection m_refusals;
    QHash<int, Table> m_tableViews;
    QList<int> m_order;
    QList<QAbstractButton *> m_lockedButtons;
    bool m_filling = false;
};
