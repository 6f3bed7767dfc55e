#pragma once

#include "protocolpanels/protocoltablepanel.h"

#include "iec61850/iec61850rows.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class ImportIEC61850FromExcell;
class Iec61850TableData;
class LumaflwProjectCore;
class QAction;
class QItemSelection;
class QMenu;
class QStandardItem;

namespace Ui {
class Iec61850TableForm;
}

// The "IEC61850" panel: the device's IEC 61850 client, its connections and, for the
// chosen connection, data objects, datasets (with their members) and reports. Rows
// are added through the row dialogs, edited in place or by double-click, removed with
// Delete, and exchanged with a workbook.
class Iec61850TableForm : public ProtocolTablePanel
{
    Q_OBJECT
public:
    Iec61850TableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~Iec61850TableForm() override;

    // Binds the form to a project (again when it changes); null leaves it empty and off.
    void setProject(LumaflwProjectCore *project);
    void refreshTables(int sortColumn) override;
    // The dataset references of the current connection, in the datasets view's order.
    QStringList dataSetReferences() const;
    // Writes every table into a copy of the template; false (after a warning) when
    // the file could not be written.
    bool exportTables(const QString &fileName);

    pIEC61850_ConnectionRow_t connectionRowAt(const QModelIndex &index) const;
    pIEC61850_ReportRow_t reportRowAt(const QModelIndex &index) const;

public slots:
    void on_pushButton_addconnection_clicked();
    void onNewDataObject();
    void onNewDataSet();
    void onNewDataSetObject();
    void onNewReport();
    void insertRow(pIEC61850_ConnectionRow_t row);
    void editRow(pIEC61850_ConnectionRow_t row);
    void insertDataObjectRow(pIEC61850_DataObjectRow_t row);
    void insertDataSetRow(pIEC61850_DataSetRow_t row);
    void insertDataSetObjectRow(pIEC61850_DataSetObjectRow_t row);
    void insertReportRow(pIEC61850_ReportRow_t row);
    void editReportRow(pIEC61850_ReportRow_t row);
    void itemSelected(const QItemSelection &selected, const QItemSelection &deselected);
    void dataSetSelected(const QItemSelection &selected, const QItemSelection &deselected);
    void onCustomContextMenu(const QPoint &point);
    void onDataSetContextMenu(const QPoint &point);
    void on_pushButton_resetView_clicked();
    void onConnectionsModelChanged(QStandardItem *item);
    void onDataObjectModelChanged(QStandardItem *item);
    void onDataSetModelChanged(QStandardItem *item);
    void onDataSetObjectModelChanged(QStandardItem *item);
    void onReportsModelChanged(QStandardItem *item);
    void on_pushButton_remove_clicked();
    void on_toolButton_browseFolder_clicked();
    void on_toolButton_import_clicked();
    void on_treeView_reports_doubleClicked(const QModelIndex &index);
    void on_toolButton_importConnection_clicked();
    void on_treeView_iec61850_doubleClicked(const QModelIndex &index);

private:
    // The rows of a workbook, read after the file dialog; null when cancelled or
    // unreadable (then with a warning).
    ImportIEC61850FromExcell *readWorkbook();
    void importTables(ImportIEC61850FromExcell *reader);
    void importConnections(ImportIEC61850FromExcell *reader);
    void updateAddActions();
    int sortIndex() const;

    Ui::Iec61850TableForm *ui;
    QPointer<LumaflwProjectCore> project;
    Iec61850TableData *table = nullptr;
    QMenu *connectionMenu = nullptr;
    QMenu *dataSetMenu = nullptr;
    QAction *newDataSetObjectAction = nullptr;
    QAction *newDataObjectAction = nullptr;
    QAction *newDataSetAction = nullptr;
    QAction *newReportAction = nullptr;
    QList<QMetaObject::Connection> bindings;
};
