#pragma once

#include "protocolpanels/protocoltablepanel.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>

class LumaflwProjectCore;
class ProjectDataTree;
class QComboBox;
class QGridLayout;
class QPushButton;
class QStandardItem;
class QWidget;

// A panel of parent rows above and their child rows below (topics and their blocks,
// servers and their queries), one side or more next to each other. Each side's
// children show for the parent selected above; adding a child needs one. Removing a
// parent takes its children along, after a question. The MQTT and REST panels
// differ in their descriptors and dialogs.
class TwoLevelTableForm : public ProtocolTablePanel
{
    Q_OBJECT
public:
    // One dock: a header bar (sort box, add and remove buttons) over a tree view.
    struct Level
    {
        int kind;
        const char *dock;
        const char *contents;
        const char *bar;
        const char *sortLabel;
        const char *sortBox;
        const char *addButton;
        const char *removeButton;
        const char *view;
        const char *title;
        const char *addText;
        const char *removeText;
        const char *barColour;
        const char *textColour;   // empty: the default
        const char *alternateColour;
        QStringList sortItems;
    };
    struct Side
    {
        Level parent;
        Level child;
        const char *childTitle;        // %1: the parent's column 1
        const char *noParentTitle;
        const char *noParentText;
        const char *removeTitle;       // asked by the remove button
        const char *keyRemoveTitle;    // asked by Delete
        const char *removeText;
    };

    ~TwoLevelTableForm() override;

    void setProject(LumaflwProjectCore *project);
    void refreshTables(int sortColumn) override;
    // Header labels of the kind's model, its view sorted by the column.
    void refreshView(int kind, int sortColumn);

    QPushButton *addButton(int kind) const;
    QPushButton *removeButton(int kind) const;
    QComboBox *sortBox(int kind) const;
    QDockWidget *dock(int kind) const;

public slots:
    void on_pushButton_resetView_clicked();

protected:
    TwoLevelTableForm(QVector<Side> sides, QWidget *parent);

    // The widget row under the docks, for an exchange area.
    QGridLayout *exchangeLayout() const { return m_exchange; }

    // The tables of the project, null when there are none.
    virtual PanelTableData *tablesOf(ProjectDataTree *tree) const = 0;
    // A new row through its dialog: a parent, or a child of the side.
    virtual void addParent(int side) = 0;
    virtual void addChild(int side) = 0;
    // The row of the kind's model in its dialog.
    virtual void editRow(int kind, int row) = 0;
    // A cell edited in a view, to be written back.
    virtual void itemEdited(int kind, QStandardItem *item) = 0;

    // Stores a parent row (store adds it), then re-sorts its view by its sort box.
    void storeParent(int side, const std::function<void()> &store);
    // Stores a child row under the side's current parent (store gets its id); without
    // one, a warning and nothing stored.
    void storeChild(int side, const std::function<void(int parentId)> &store);

    bool confirmKeyRemoval(int kind) override;

    LumaflwProjectCore *project() const;
    const ProjectDataTree *projectTree() const;
    PanelTableData *tables() const { return m_tables; }
    // The cell of a model row as shown.
    QString text(int kind, int row, int column) const;
    qint64 number(int kind, int row, int column) const;
    // The block number a block cell keeps (65535 when that block is gone).
    quint16 block(int kind, int row, int column) const;

private:
    struct Widgets
    {
        QDockWidget *dock = nullptr;
        QComboBox *sortBox = nullptr;
        QPushButton *add = nullptr;
        QPushButton *remove = nullptr;
        QTreeView *view = nullptr;
    };
    QWidget *buildDock(const Level &level, bool parentLevel, QWidget *holder);
    const Level *level(int kind) const;
    int sideOf(int kind) const;
    void parentSelected(int side);
    void removeParents(int side, const QString &title);
    void relabel(int kind);

    QVector<Side> m_sides;
    QHash<int, Widgets> m_widgets;
    QGridLayout *m_exchange = nullptr;
    QPointer<LumaflwProjectCore> m_project;
    PanelTableData *m_tables = nullptr;
    QList<QMetaObject::Connection> m_bindings;
};
