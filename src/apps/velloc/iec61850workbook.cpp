#include "iec61850workbook.h"

#include "tablewidgetadapter.h"

#include "xlsx/document.h"

#include <QVariant>

namespace {

// Table rows from sheet row 2, each with its id (a number) first; then, where the
// sheet has it, the connection id "1"; then the table's columns as text.
void writeRows(QXlsx::Document &book, const QString &sheet, const TableWidgetAdapter *table, bool withConnection,
               std::initializer_list<int> columns)
{
    book.selectSheet(sheet);
    for (int row = 0; row < table->rowCount(); ++row) {
        const int sheetRow = row + 2;
        int sheetColumn = 1;
        book.write(sheetRow, sheetColumn++, row + 1);
        if (withConnection)
            book.write(sheetRow, sheetColumn++, QStringLiteral("1"));
        for (int column : columns)
            book.write(sheetRow, sheetColumn++, table->cellText(row, column));
    }
}

} // namespace

void initVellocResources()
{
    Q_INIT_RESOURCE(velloc);
}

bool writeIec61850Workbook(const Iec61850WorkbookSources &sources, const QString &path)
{
    initVellocResources();
    QXlsx::Document book(QStringLiteral(":/templates/import_template_iec61850.xlsx"));
    if (!book.isLoadPackage())
        return false;
    book.selectSheet(QStringLiteral("Connections"));
    book.write(2, 1, QStringLiteral("1"));
    book.write(2, 2, sources.iedName);
    book.write(2, 3, sources.ipAddress);
    book.write(2, 4, sources.port);
    book.write(2, 5, QStringLiteral("0"));
    writeRows(book, QStringLiteral("DataObjects"), sources.dataObjects, true, {0, 3, 4, 5, 6, 7});
    writeRows(book, QStringLiteral("Reports"), sources.reports, true, {0, 1, 3, 4});
    writeRows(book, QStringLiteral("DataSets"), sources.datasets, true, {0, 1, 2, 3, 4, 5});
    writeRows(book, QStringLiteral("DataSetObjects"), sources.datasetObjects, false, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    book.selectSheet(QStringLiteral("Connections"));
    return book.saveAs(path);
}
