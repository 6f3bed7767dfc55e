#pragma once

#include "databasepanels/workbookcells.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class LumaflwProjectCore;

// What the protocol importers share: the sheet loop and the line-label lookup.
class WorkbookImporter : public QObject
{
    Q_OBJECT
public:
    WorkbookImporter(LumaflwProjectCore *project, QObject *parent);
    ~WorkbookImporter() override;

protected:
    // Reads the named sheet from row 2 until the first row whose column A is empty;
    // each row's first `columns` cells as text. No sheet of that name: no rows.
    void readSheet(QXlsx::Document &document, const QString &sheet, int columns,
                   const std::function<void(const QStringList &cells)> &readRow);
    // A block cell: empty is no block; an unknown label is reported and gives no block.
    quint16 block(const QString &label, const QString &sheet);
    virtual void reportMissing(const QString &label, const QString &sheet) = 0;
    // Whether the workbook has every one of the sheets.
    static bool hasSheets(const QXlsx::Document &document, const QStringList &sheets);
    // Opens the workbook and builds the label index; null when it cannot be read.
    std::unique_ptr<QXlsx::Document> open(const QString &path);
    // A warning box titled "Halvorix".
    void warn(const QString &text);

private:
    QPointer<LumaflwProjectCore> m_project;
    std::unique_ptr<LineLabelIndex> m_labels;
};
