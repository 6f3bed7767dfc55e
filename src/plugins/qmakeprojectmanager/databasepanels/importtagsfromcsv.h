#pragma once

#include "database/varaddresstablerow.h"
#include "databasepanels/workbookcells.h"

#include <QDialog>
#include <QList>

#include <functional>

class LumaflwProjectCore;
class QComboBox;
namespace QXlsx {
class Document;
}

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
    // The sheet row of each imported row.
    QList<int> sheetRows() const { return m_sheetRows; }
    // Whether a line label names a block of the project: the table stores a row whose
    // label names none with no block, and the import lists its cell.
    void setLabelCheck(std::function<bool(const QString &)> check) { m_labelCheck = std::move(check); }
    // The variable type the table stores for a row of that line label (it follows the
    // label's block): the import lists a Variable Type cell that says otherwise.
    void setVariableTypeOf(std::function<int(const QString &)> typeOf) { m_variableTypeOf = std::move(typeOf); }
    // Reads the rows of a workbook of the table's layout; otherwise none, and the line
    // that says why.
    QString readWorkbook(const QString &path);
    // What the last reading found worth saying of a workbook it read (a sheet without
    // its heading row); empty when nothing.
    QString readingNote() const { return m_readingNote; }
    // Says the cells stored otherwise than written of the imported rows the table took
    // (positions in the imported rows), in a box and in the project's Output pane.
    void reportNumbers(const QList<int> &taken, QWidget *parent, LumaflwProjectCore *project);
    // The text of sheet column `column` into a field of the row.
    // The Variable Type cell against the type the table stores for the row's label.
    void takeVariableType(pVarAddressTableRow_t &row, const QString &text, int column);
    void setRowField(pVarAddressTableRow_t &row, int field, const QString &text, int column);

private slots:
    void on_toolButton_openCSV_clicked();
    void on_buttonBox_accepted();

private:
    void warn(const QString &text);
    // Of a workbook without a sheet that begins with the heading: whether the current
    // sheet's first row reads as a row of the table (a protocol and an object type of
    // its lists where the selectors put them).
    bool firstRowIsTableRow(const QXlsx::Document &document) const;

    Ui::ImportTagsFromCSV *m_form;
    QList<pVarAddressTableRow_t> m_rows;
    QList<int> m_sheetRows;   // the sheet row of each imported row
    QList<QComboBox *> m_selectors;
    int m_previewRows = 0;
    QString m_path;
    QString m_lastObjectType;
    QString m_readingNote;
    std::function<bool(const QString &)> m_labelCheck;
    std::function<int(const QString &)> m_variableTypeOf;
    // The number cells of the last reading that were no number, said once the table took its rows.
    WorkbookCells::NumberCells m_numbers;
};
