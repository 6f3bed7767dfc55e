/*
 * Runs one workbook import from file to rows, leaving the layout and the row types to a subclass.
 * importFile resets the state, opens the file and calls readWorkbook, where the subclass can check
 * sheets and headings and read rows through readSheet. Each row reaches a callback as text plus
 * the shared number cells, which collect notes and refusals. A failed check leaves its reason in
 * the refusal text, and importFile then decides: a reason empties the rows, otherwise the notes
 * are reported. parentSheetsHoldRows uses the row counts readSheet leaves, so it belongs after the
 * reading.
 */
#include "databasepanels/workbookimporter.h"

#include "records/wholenumbertext.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"
#include "xlsx/document.h"

#include <QMessageBox>

#include <algorithm>

WorkbookImporter::WorkbookImporter(LumaflwProjectCore *project, QObject *parent)
    : QObject(parent)
    , m_project(project)
{
}

WorkbookImporter::~WorkbookImporter() = default;

bool WorkbookImporter::importFile(const QString &path)
{
    clearRows();
    m_numbers.clear();
    m_refusal.clear();
    m_sheetRows.clear();
    // Without a project the index is empty, so block() reports every label that is not empty.
    m_labels = std::make_unique<LineLabelIndex>(m_project ? m_project->projectTree() : nullptr);
    QXlsx::Document document(path);
    if (!document.isLoadPackage()) {
        m_refusal = tr("it cannot be read as a workbook");
        return false;
    }
    const bool read = readWorkbook(document);
    // all_of is true for an empty hash too, so a readWorkbook that read no sheet is refused as
    // well.
    if (read && std::all_of(m_sheetRows.cbegin(), m_sheetRows.cend(), [](int rows) { return rows == 0; }))
        m_refusal = tr("its sheets hold no rows");
    // A cell whose field takes no such value: nothing is stored until the file is mended.
    if (read && m_refusal.isEmpty() && !m_numbers.refusals().isEmpty())
        m_refusal = tr("these cells hold what their fields cannot: %1").arg(m_numbers.refusals().join(QLatin1String("; ")));
    // A refusal counts as failure even when readWorkbook returned true; rows already handed over
    // are dropped so no partial import stays.
    if (!read || !m_refusal.isEmpty()) {
        clearRows();
        m_numbers.clear();
        return false;
    }
    m_numbers.report(nullptr, m_project);
    return true;
}

bool WorkbookImporter::hasSheets(const QXlsx::Document &document, const QStringList &sheets)
{
    const QStringList present = document.sheetNames();
    for (const QString &sheet : sheets)
        if (!present.contains(sheet))
            return false;
    return true;
}

bool WorkbookImporter::headingsInPlace(QXlsx::Document &document, const QString &sheet, const QStringList &headings)
{
    // A missing sheet passes here; hasSheets is the test for that.
    if (!document.selectSheet(sheet))
        return true;
    // A few columns past the layout's, where a longer layout puts its headings.
    const int columns = headings.size() + 8;
    for (int column = 1; column <= columns; ++column) {
        const QString text = WorkbookCells::text(document, 1, column).trimmed();
        if (text.isEmpty())
            continue;
        const auto own = std::find_if(headings.cbegin(), headings.cend(), [&text](const QString &heading) {
            return heading.compare(text, Qt::CaseInsensitive) == 0;
        });
        // The place counts from 1 to match the column. With the headings No, Name, a "Name" in
        // column 3 has place 2 and is refused.
        const int place = int(own - headings.cbegin()) + 1;
        if (own == headings.cend() || place == column)
            continue;
        m_refusal = tr("its sheet %1 has the heading %2 in column %3, where this table's workbook has it in column %4")
                        .arg(sheet, text, WorkbookCells::columnName(column), WorkbookCells::columnName(place));
        return false;
    }
    return true;
}

bool WorkbookImporter::headingRowsInPlace(QXlsx::Document &document,
                                          const QList<QPair<QString, QString>> &firstHeadings)
{
    for (const QPair<QString, QString> &sheet : firstHeadings) {
        if (!document.selectSheet(sheet.first))
            continue;
        const QString first = WorkbookCells::text(document, 1, 1).trimmed();
        qint64 number = 0;
        if (readWholeNumber(first, &number)) {
            m_refusal = tr("its sheet %1 has no heading row: row 1 is already a row of the table (cell A1 holds %2)")
                            .arg(sheet.first, first);
            return false;
        }
        if (WorkbookCells::text(document, 2, 1).trimmed().compare(sheet.second, Qt::CaseInsensitive) == 0) {
            m_refusal = tr("its sheet %1 has its heading row in row 2, where this table's workbook has it in row 1")
                            .arg(sheet.first);
            return false;
        }
    }
    return true;
}

bool WorkbookImporter::parentSheetsHoldRows(const QList<QPair<QString, QString>> &childAndParent)
{
    for (const QPair<QString, QString> &sheets : childAndParent) {
        // value() gives 0 for a sheet never read, so both sheets must go through readSheet before
        // this check.
        if (m_sheetRows.value(sheets.first) == 0 || m_sheetRows.value(sheets.second) > 0)
            continue;
        m_refusal = tr("its sheet %1 holds no rows, which the rows of its sheet %2 belong to")
                        .arg(sheets.second, sheets.first);
        return false;
    }
    return true;
}

void WorkbookImporter::readSheet(QXlsx::Document &document, const QString &sheet, int columns,
                                 const std::function<void(const SheetRow &)> &readRow)
{
    // Entered before the sheet is selected, so a missing sheet counts as one with zero rows.
    m_sheetRows.insert(sheet, 0);
    if (!document.selectSheet(sheet))
        return;
    for (int row = 2; !WorkbookCells::text(document, row, 1).isEmpty(); ++row) {
        ++m_sheetRows[sheet];
        QStringList cells;
        for (int column = 1; column <= columns; ++column)
            cells.append(WorkbookCells::text(document, row, column));
        // Must precede readRow, whose conversions note cells under this row. The SheetRow only
        // refers to cells and m_numbers, so a callback must not keep it.
        m_numbers.setRow(&document, row);
        readRow(SheetRow(cells, m_numbers));
    }
}

quint16 WorkbookImporter::block(const QString &label, const QString &sheet)
{
    if (label.isEmpty())
        return WorkbookCells::NoBlock;
    quint16 number = WorkbookCells::NoBlock;
    if (!m_labels || !m_labels->find(label, &number))
        reportMissing(label, sheet);
    // Still NoBlock when the lookup failed, so the caller can store it without a test.
    return number;
}

void WorkbookImporter::warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, tr("Halvorix"), text, QMessageBox::Ok);
    UserPrompt::exec(box);
}
