#pragma once

#include "protocolpanels/protocoltablepanel.h"

#include "masters/dnp3masterrows.h"
#include "masters/iec103masterrows.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class LumaflwProjectCore;
class MasterTableData;
class ProjectDataTree;
class QAbstractButton;
class QLabel;
class QProgressBar;
class QItemSelection;
class QMenu;
class QStandardItem;

namespace Ui {
class MasterTableForm;
}

// A master protocol's panel: its connections, the slaves of the chosen connection
// and the data objects of the chosen slave, added through the row dialogs, edited
// in place or by double-click, removed by button or Delete. The two masters differ
// only in the descriptor and their dialogs.
class MasterTableForm : public ProtocolTablePanel
{
    Q_OBJECT
public:
    enum Table { Connections = 0, Slaves = 1, DataObjects = 2 };

    struct Descriptor
    {
        const char *connectionsView;
        const char *connectionsTitle;
        const char *connectionsColour;
        const char *addSlaveText;
        const char *removeSlaveText;
    };

    ~MasterTableForm() override;

    void setProject(LumaflwProjectCore *project);
    void refreshTables(int sortColumn) override;

public slots:
    void on_pushButton_addconnection_clicked();
    void on_pushButton_addSlave_clicked();
    void on_pushButton_adddataobject_clicked();
    void onNewDataObject();
    void on_pushButton_remove_clicked();
    void on_pushButton_removeSlave_clicked();
    void on_pushButton_removedataobject_clicked();
    void itemSelected(const QItemSelection &selected, const QItemSelection &deselected);
    void itemSlaveSelected(const QItemSelection &selected, const QItemSelection &deselected);
    void onCustomContextMenu(const QPoint &point);
    void onConnectionsModelChanged(QStandardItem *item);
    void onSlaveModelChanged(QStandardItem *item);
    void onDataObjectModelChanged(QStandardItem *item);
    void on_comboBox_sortType_currentIndexChanged(int index);
    void on_comboBox_sortType_slaves_currentIndexChanged(int index);
    void on_comboBox_sortType_dataobjects_currentIndexChanged(int index);

protected:
    MasterTableForm(const Descriptor &descriptor, QWidget *parent);

    // The workbook row: the export and import buttons, the bar and the template link.
    struct ExchangeWidgets
    {
        QAbstractButton *exportButton;
        QAbstractButton *importButton;
        QProgressBar *bar;
        QLabel *link;
    };
    ExchangeWidgets exchangeWidgets() const;

    // The table set of this master in the project, null when there is none.
    virtual MasterTableData *tablesOf(ProjectDataTree *tree) const = 0;
    // The dialog flows: a new row (its addRow handed to store) or an edit of a model row.
    virtual void addConnection() = 0;
    virtual void addSlave() = 0;
    virtual void addDataObject() = 0;
    virtual void editConnection(int row) = 0;
    virtual void editSlave(int row) = 0;
    virtual void editDataObject(int row) = 0;

    // The current parents' ids, -1 when none is current.
    int currentConnectionId() const { return currentId(Connections); }
    int currentSlaveId() const { return currentId(Slaves); }
    void afterAdd();
    const ProjectDataTree *projectTree() const;
    LumaflwProjectCore *project() const;
    MasterTableData *tables() const { return m_tables; }

private:
    void editAt(int kind, const QModelIndex &index);
    void sortView(int kind, int column);
    void updateObjectButtons();
    void removeRows(int kind);

    Ui::MasterTableForm *ui;
    Descriptor m_descriptor;
    QPointer<LumaflwProjectCore> m_project;
    MasterTableData *m_tables = nullptr;
    QMenu *m_contextMenu = nullptr;
    QList<QMetaObject::Connection> m_bindings;
};

// "IEC103 Master": connections with their slaves and data objects, exchanged with a
// workbook.
class IEC103MasterTableForm : public MasterTableForm
{
    Q_OBJECT
public:
    IEC103MasterTableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);

    // Writes the three tables into a copy of the template; false (after a warning)
    // when the file could not be written.
    bool start_export(const QString &fileName);

public slots:
    void on_toolButton_browseFolder_clicked();
    void on_toolButton_import_clicked();
    void insertRow(pIEC103Master_ConnectionRow_t row);
    void insertSlaveRow(pIEC103Master_SlaveRow_t row);
    void insertDataObjectRow(pIEC103Master_DataObjectRow_t row);

protected:
    MasterTableData *tablesOf(ProjectDataTree *tree) const override;
    void addConnection() override;
    void addSlave() override;
    void addDataObject() override;
    void editConnection(int row) override;
    void editSlave(int row) override;
    void editDataObject(int row) override;
};

// "Dnp3 Master": the same over the DNP3 tables.
class Dnp3MasterTableForm : public MasterTableForm
{
    Q_OBJECT
public:
    Dnp3MasterTableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);

public slots:
    void insertRow(pDNP3Master_ConnectionRow_t row);
    void insertSlaveRow(pDNP3Master_SlaveRow_t row);
    void insertDataObjectRow(pDNP3Master_DataObjectRow_t row);

protected:
    MasterTableData *tablesOf(ProjectDataTree *tree) const override;
    void addConnection() override;
    void addSlave() override;
    void addDataObject() override;
    void editConnection(int row) override;
    void editSlave(int row) override;
    void editDataObject(int row) override;
};
