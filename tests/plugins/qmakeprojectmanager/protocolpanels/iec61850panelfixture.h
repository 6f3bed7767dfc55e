/*
 * Sets up an IEC 61850 panel on the fixture's project, with short helpers to fill the tables
 * behind it and to drive its views. The adding helpers write rows straight to the table data, not
 * through dialogs, and return an id to pass on as the parent of the next row: connection, then
 * data set, then member. The choosing helpers work on what the views show, while storedRows() asks
 * the database, so a test can compare the two.
 */
#pragma once

// The IEC 61850 panel over a project core with labelled blocks.

#include "workbookfixture.h"

#include "protocolpanels/iec61850tableform.h"
#include "protocolpanels/workbookexport.h"

#include "database/sqliteconnector.h"
#include "iec61850/iec61850tabledata.h"

#include <QApplication>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTreeView>

struct Iec61850Panel : WorkbookFixture
{
    std::unique_ptr<Iec61850TableForm> form;
    // Borrowed from the core's project tree, so valid only while the core lives.
    Iec61850TableData *table = nullptr;

    Iec61850Panel()
    {
        table = core->projectTree()->iec61850Table;
        form = std::make_unique<Iec61850TableForm>(core.get(), nullptr);
        WorkbookExport::setPause(0);
    }
    // The form was built on the core's raw pointer, so it goes while the base's core still exists.
    ~Iec61850Panel() { form.reset(); }

    QTreeView *view(const char *name) const { return form->findChild<QTreeView *>(QLatin1String(name)); }
    QStandardItemModel *model(int kind) const { return table->model(kind); }

    int connection(const QString &name, quint32 command = 0xFFFF)
    {
        pIEC61850_ConnectionRow_t row;
        row.con_name = name;
        row.ip_address = QStringLiteral("192.168.2.10");
        row.port_number = 102;
        row.connect_command = command;
        table->addConnectionRow(row);
        return lastId(Iec61850TableData::Connections);
    }
    int dataObject(int con, const QString &reference)
    {
        pIEC61850_DataObjectRow_t row;
        row.con_id = con;
        row.attr_reference = reference;
        row.result_block = row.status_block = row.trig_block = 0xFFFF;
        table->addDataObjectRow(row);
        return lastId(Iec61850TableData::DataObjects);
    }
    int dataSet(int con, const QString &reference)
    {
        pIEC61850_DataSetRow_t row;
        row.con_id = con;
        row.dataset_reference = reference;
        row.status_block = row.trig_block = row.rx_time = row.rx_count = row.table_block = 0xFFFF;
        table->addDataSetRow(row);
        return lastId(Iec61850TableData::DataSets);
    }
    int member(int ds, quint8 type = 4)
    {
        pIEC61850_DataSetObjectRow_t row;
        row.ds_id = ds;
        row.object_type = type;
        row.object_index1 = row.object_index2 = row.object_index3 = 255;
        row.object_index4 = row.object_index5 = row.object_index6 = 255;
        row.result_block = 0xFFFF;
        table->addDataSetObjectRow(row);
        return lastId(Iec61850TableData::DataSetObjects);
    }
    int report(int con, const QString &reference)
    {
        pIEC61850_ReportRow_t row;
        row.con_id = con;
        row.report_reference = reference;
        row.reportendis_block = 0xFFFF;
        table->addReportRow(row);
        return lastId(Iec61850TableData::Reports);
    }
    // Reads column 0 of the last row, so it gives a new id only if the add appended a row: with
    // ids 1 and 2 present and an add that changes nothing, it returns 2. -1 means an empty table.
    int lastId(int kind) const
    {
        const int rows = table->model(kind)->rowCount();
        return rows ? int(table->cell(kind, rows - 1, 0)) : -1;
    }

    // Makes the connection with that id current in its view.
    void chooseConnection(int id) { choose("treeView_iec61850", id); }
    void chooseDataSet(int id) { choose("treeView_dataSets", id); }
    // Searches the view's own model, so only a row it shows now can be chosen. viewName must name
    // a tree view of the form, as the pointer is not checked.
    void choose(const char *viewName, int id)
    {
        QTreeView *tree = view(viewName);
        QAbstractItemModel *shown = tree->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->index(row, 0).data().toString().toInt() == id) {
                tree->setCurrentIndex(shown->index(row, 0));
                return;
            }
        // An id not shown only warns and leaves the current row as it was; the test goes on.
        qWarning("no row %d in %s", id, viewName);
    }

    // The ids (column 0) a view shows, in view order.
    QList<int> shownIds(const char *viewName) const
    {
        QList<int> ids;
        QAbstractItemModel *shown = view(viewName)->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            ids.append(shown->index(row, 0).data().toString().toInt());
        return ids;
    }

    int storedRows(const QString &tableName) const
    {
        QSqlQuery query(core->connector()->database());
        // A table name cannot be bound as a query value, so it is put into the text. -1 marks a
        // failed query, apart from 0 for an empty table.
        return query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(tableName)) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }
};
