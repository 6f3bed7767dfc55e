/*
 * Declares the importer that keeps the rows of one IEC 103 workbook in three lists, filled by
 * readWorkbook and handed out through getters.
 */
#pragma once

#include "databasepanels/workbookimporter.h"
#include "masters/iec103masterrows.h"

// Reads an IEC 60870-5-103 master workbook: connections, slaves and data objects.
class ImportIEC103FromExcell : public WorkbookImporter
{
    Q_OBJECT
public:
    explicit ImportIEC103FromExcell(LumaflwProjectCore *project, QObject *parent = nullptr);

    // The getters return implicitly shared copies, so a list taken by a caller is not changed by a
    // later clearRows.
    QList<pIEC103Master_ConnectionRow_t> connections() const { return m_connections; }
    QList<pIEC103Master_SlaveRow_t> slaves() const { return m_slaves; }
    QList<pIEC103Master_DataObjectRow_t> dataObjects() const { return m_dataObjects; }

protected:
    void clearRows() override;
    bool readWorkbook(QXlsx::Document &document) override;
    void reportMissing(const QString &label, const QString &sheet) override;

private:
    QList<pIEC103Master_ConnectionRow_t> m_connections;
    // Its rows refer to m_slaves by s_id, and those to m_connections by con_id.
    QList<pIEC103Master_DataObjectRow_t> m_dataObjects;
    QList<pIEC103Master_SlaveRow_t> m_slaves;
};
