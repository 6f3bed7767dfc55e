#include "iec61850workbook.h"

#include "tablewidgetadapter.h"

#include "xlsx/document.h"

#include <QHash>
#include <QSet>
#include <QVariant>

namespace {

// The connection id of each device the workbook lists: the devices the rows name and
// the one loaded last, numbered from 1 in the order they were loaded.
QHash<int, int> connectionIds(const Iec61850WorkbookSources &sources)
{
    QSet<int> named{sources.lastLoaded};
    for (const TableWidgetAdapter *table : {sources.dataObjects, sources.reports, sources.datasets})
        for (int row = 0; row < table->rowCount(); ++row) {
            const int device = table->rowDevice(row);
            named.insert(device >= 0 && device < sources.devices.size() ? device : sources.lastLoaded);
        }
    QHash<int, int> ids;
    for (int device = 0; device < sources.devices.size(); ++device)
        if (named.contains(device))
            ids.insert(device, ids.size() + 1);
    return ids;
}

// Table rows from sheet row 2, each with its id (a number) first; then, where the
// sheet has it, the id of the row's connection; then the table's columns as text.
void writeRows(QXlsx::Document &book, const QString &sheet, const TableWidgetAdapter *table,
               const QHash<int, int> *connections, int lastLoaded, std::initializer_list<int> columns)
{
    book.selectSheet(sheet);
    for (int row = 0; row < table->rowCount(); ++row) {
        const int sheetRow = row + 2;
        int sheetColumn = 1;
        book.write(sheetRow, sheetColumn++, row + 1);
        if (connections) {
            const int id = connections->value(table->rowDevice(row), connections->value(lastLoaded));
            book.write(sheetRow, sheetColumn++, QString::number(id));
        }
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
    const QHash<int, int> connections = connectionIds(sources);
    book.selectSheet(QStringLiteral("Connections"));
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        const Iec61850Device &device = sources.devices.at(it.key());
        const int sheetRow = it.value() + 1;
        book.write(sheetRow, 1, QString::number(it.value()));
        book.write(sheetRow, 2, device.name);
        book.write(sheetRow, 3, device.ipAddress);
        book.write(sheetRow, 4, device.port);
        book.write(sheetRow, 5, QStringLiteral("0"));
    }
    writeRows(book, QStringLiteral("DataObjects"), sources.dataObjects, &connections, sources.lastLoaded,
              {0, 3, 4, 5, 6, 7});
    writeRows(book, QStringLiteral("Reports"), sources.reports, &connections, sources.lastLoaded, {0, 1, 3, 4});
    // No report options: written as 0, which an importer lists an empty cell as.
    for (int row = 0; row < sources.reports->rowCount(); ++row)
        book.write(row + 2, 8, QStringLiteral("0"));
    writeRows(book, QStringLiteral("DataSets"), sources.datasets, &connections, sources.lastLoaded,
              {0, 1, 2, 3, 4, 5});
    writeRows(book, QStringLiteral("DataSetObjects"), sources.datasetObjects, nullptr, sources.lastLoaded,
              {1, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    book.selectSheet(QStringLiteral("Connections"));
    return book.saveAs(path);
}
