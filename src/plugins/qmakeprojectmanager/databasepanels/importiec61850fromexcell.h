/*
 * Declares the importer that keeps the rows of an IEC 61850 workbook in five lists, along with the
 * labels whose blocks were not found.
 */
#pragma once

#include "databasepanels/workbookimporter.h"
#include "iec61850/iec61850rows.h"

// Reads an IEC 61850 client workbook (also the browser's export): connections, data
// objects, reports, datasets and their members. Missing labels are reported together.
class ImportIEC61850FromExcell : public WorkbookImporter
{
    Q_OBJECT
public:
    explicit ImportIEC61850FromExcell(LumaflwProjectCore *project, QObject *parent = nullptr);

    // The getters give implicitly shared copies, which stay as they are when the importer is
    // cleared or reads another workbook.
    QList<pIEC61850_ConnectionRow_t> connections() const { return m_connections; }
    QList<pIEC61850_DataObjectRow_t> dataObjects() const { return m_dataObjects; }
    QList<pIEC61850_ReportRow_t> reports() const { return m_reports; }
    QList<pIEC61850_DataSetRow_t> dataSets() const { return m_dataSets; }
    QList<pIEC61850_DataSetObjectRow_t> dataSetObjects() const { return m_dataSetObjects; }

protected:
    void clearRows() override;
    bool readWorkbook(QXlsx::Document &document) override;
    void reportMissing(const QString &label, const QString &sheet) override;

private:
    QList<pIEC61850_ConnectionRow_t> m_connections;
    QList<pIEC61850_ReportRow_t> m_reports;
    QList<pIEC61850_DataSetRow_t> m_dataSets;
    // Members refer to m_dataSets by ds_id, not to a connection directly.
    QList<pIEC61850_DataSetObjectRow_t> m_dataSetObjects;
    QList<pIEC61850_DataObjectRow_t> m_dataObjects;
    // Filled by reportMissing during a read and emptied before readWorkbook returns, on success as
    // on a failed parent check.
    QString m_missingLabels;
};
