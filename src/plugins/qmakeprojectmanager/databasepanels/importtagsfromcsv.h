#pragma once

#include "database/varaddresstablerow.h"
#include "databasepanels/workbookcells.h"

#include <QDialog>
#include <QList>

class QComboBox;

namespace Ui {
class ImportTagsFromCSV;
}

// "Import Data": rows of the variable-address table from a workbook, with a choice
// of which row field each of the first 17 sheet columns fills.
class ImportTagsFromCSV : public QDialog
{
    Q_OBJECT
public:
    enum Field {
        Alias, LineDescription, PointCount, VariableType, ProtocolType, StartAddress, ObjectType, ObjectClass,
        SendPeriodically, SendMethod, ChangeValue, QualityRegister, Description, ShortPulse, LongPulse,
        SendTrigBlock, ObjectSet, FieldCount
    };

    explicit ImportTagsFromCSV(QWidget *parent = nullptr);
    ~ImportTagsFromCSV() override;

    QList<pVarAddressTableRow_t> getImportedRows() const { return m_rows; }
    // Reads the rows of a workbook of the table's layout; otherwise none, and the line
    // that says why.
    QString readWorkbook(const QString &path);
    // Says the number cells read as 0 of the imported rows the table took (positions
    // in the imported rows).
    void reportNumbers(const QList<int> &taken, QWidget *parent);
    // The text of sheet column `column` into a field of the row.
    void setRowField(pVarAddressTableRow_t &row, int field, const QString &text, int column);

private slots:
    void on_toolButton_openCSV_clicked();
    void on_buttonBox_accepted();

private:
    void warnRefused(const QString &refusal);

    Ui::ImportTagsFromCSV *m_form;
    QList<pVarAddressTableRow_t> m_rows;
    QList<int> m_sheetRows;   // the sheet row of each imported row
    QList<QComboBox *> m_selectors;
    int m_previewRows = 0;
    QString m_path;
    QString m_lastObjectType;
    // The number cells of the last reading that were no number, said once the table took its rows.
    WorkbookCells::NumberCells m_numbers;
};
