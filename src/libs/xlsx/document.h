#pragma once

#include "xlsx/format.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace QXlsx {

class DocumentPrivate;

// An xlsx workbook opened from a file or a Qt resource. Writing patches the
// cells written and keeps every other part of the workbook as it was.
class Document
{
public:
    // A new workbook with one empty sheet "Sheet1".
    Document();
    // Opens the workbook at path (a file or a ":/" resource path). A missing file
    // gives a new workbook; a file that is not a readable workbook gives a
    // document that is not loaded, has no sheets and cannot be saved.
    explicit Document(const QString &path);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // True when a workbook was read from the path.
    bool isLoadPackage() const;
    QStringList sheetNames() const;
    QString currentSheetName() const;
    // Makes the named sheet current; false, and no change, when there is none.
    bool selectSheet(const QString &name);

    // Value of a cell of the current sheet (row and column from 1): numbers as
    // double, text as QString, booleans as bool; an empty cell gives an invalid QVariant.
    QVariant read(int row, int column) const;
    // Writes text (as a shared string), integers and doubles (as numbers) or
    // booleans; an invalid value or empty text clears the cell. The default
    // format keeps the cell's style.
    bool write(int row, int column, const QVariant &value, const Format &format = Format());

    // Writes the workbook to path, replacing the file only when all of it was
    // written; the current sheet becomes the workbook's active sheet.
    bool saveAs(const QString &path) const;

private:
    std::unique_ptr<DocumentPrivate> d;
};

} // namespace QXlsx
