#pragma once

#include "databasepanels/workbookcells.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class LumaflwProjectCore;

// One row of a sheet as an importer reads it: cells by index (column A is 0) as text,
// or as numbers through the import's number cells.
class SheetRow
{
public:
    SheetRow(const QStringList &cells, WorkbookCells::NumberCells &numbers)
        : m_cells(cells)
        , m_numbers(numbers)
    {
    }
    const QString &operator[](int index) const { return m_cells.at(index); }
    template <typename Field>
    Field number(int index, WorkbookCells::Range range = WorkbookCells::Range::of<Field>()) const
    {
        return m_numbers.number<Field>(m_cells.at(index), index + 1, range);
    }
    float real(int index) const { return m_numbers.real(m_cells.at(index), index + 1); }
    QString latin1(int index, int bytes) const { return m_numbers.latin1(m_cells.at(index), index + 1, bytes); }
    // A connection's address, which must name its host: the rule Build asks.
    QString address(int index) const { return m_numbers.address(m_cells.at(index), index + 1, true); }

private:
    const QStringList &m_cells;
    WorkbookCells::NumberCells &m_numbers;
};

// What the protocol importers share: the sheet loop, the number cells and the
// line-label lookup.
class WorkbookImporter : public QObject
{
    Q_OBJECT
public:
    WorkbookImporter(LumaflwProjectCore *project, QObject *parent);
    ~WorkbookImporter() override;

    // Empties the rows and reads the workbook; false, with no rows, when the file is
    // no workbook of this kind or not whole (no rows at all, or rows whose parent
    // sheet holds none). Cells stored otherwise than written are said in one message
    // at the end.
    bool importFile(const QString &path);
    // Why the last file was not read as a workbook of this kind; empty when it was.
    QString refusal() const { return m_refusal; }

protected:
    virtual void clearRows() = 0;
    // Checks the sheets and reads them; false when the workbook is of another kind.
    virtual bool readWorkbook(QXlsx::Document &document) = 0;
    // Reads the named sheet from row 2 until the first row whose column A is empty;
    // each row's first `columns` cells. No sheet of that name: no rows.
    void readSheet(QXlsx::Document &document, const QString &sheet, int columns,
                   const std::function<void(const SheetRow &cells)> &readRow);
    // A block cell: empty is no block; an unknown label is reported and gives no block.
    quint16 block(const QString &label, const QString &sheet);
    virtual void reportMissing(const QString &label, const QString &sheet) = 0;
    // Whether the workbook has every one of the sheets.
    static bool hasSheets(const QXlsx::Document &document, const QStringList &sheets);
    // Whether the heading row of the sheet leaves every heading of this kind's layout
    // in its own column: one found in another column makes the sheet another table's,
    // which the refusal says. Cells naming no heading of the layout do not count.
    bool headingsInPlace(QXlsx::Document &document, const QString &sheet, const QStringList &headings);
    // Whether row 1 of each sheet is its heading row: a sheet whose row 1 is already a
    // row of the table (a whole number in A1), or whose first heading stands in A2, is
    // refused naming it, before anything is read (the first row would be lost, or a
    // row of zeros taken). A missing sheet counts as in place.
    bool headingRowsInPlace(QXlsx::Document &document, const QList<QPair<QString, QString>> &firstHeadings);
    // Whether every sheet of child rows that holds rows has rows in its parent sheet
    // (pairs of child and parent sheet): child rows without their parents are
    // refused naming both sheets.
    bool parentSheetsHoldRows(const QList<QPair<QString, QString>> &childAndParent);
    void setRefusal(const QString &why) { m_refusal = why; }
    // A warning box titled "Halvorix".
    void warn(const QString &text);

private:
    QPointer<LumaflwProjectCore> m_project;
    std::unique_ptr<LineLabelIndex> m_labels;
    WorkbookCells::NumberCells m_numbers;
    QString m_refusal;
    // The rows read of each sheet.
    QHash<QString, int> m_sheetRows;
};
