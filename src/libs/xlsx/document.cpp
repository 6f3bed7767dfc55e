/*
 * Gives callers cell access to one workbook held in a DocumentPrivate. The constructor creates or
 * loads the workbook and leaves its outcome in the valid flag, which reading, writing and saving
 * check first. Cell access goes to the current sheet, parsed on first use, while text lives in a
 * string table shared by all sheets. Saving builds the whole package in memory before touching the
 * target file.
 */
#include "xlsx/document.h"

#include "xlsx/cellreference.h"
#include "xlsx/documentprivate.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace QXlsx {

Document::Document()
    : d(new DocumentPrivate)
{
    d->createNew();
}

Document::Document(const QString &path)
    : d(new DocumentPrivate)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists()) {
        d->createNew();
        return;
    }
    // Returning here leaves valid false and the sheet list empty, so the document refuses reads,
    // writes and saves.
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > ZipPackage::maxEntrySize())
        return;
    d->load(file.readAll());
}

Document::~Document() = default;

bool Document::isLoadPackage() const
{
    // A newly created workbook is valid too, but its package is not open, so it reports false.
    return d->valid && d->package.isOpen();
}

QStringList Document::sheetNames() const
{
    QStringList names;
    for (const DocumentPrivate::Sheet &sheet : d->sheets)
        names.append(sheet.name);
    return names;
}

QString Document::currentSheetName() const
{
    return d->sheets.empty() ? QString() : d->sheets.at(std::size_t(d->current)).name;
}

bool Document::selectSheet(const QString &name)
{
    for (std::size_t i = 0; i < d->sheets.size(); ++i) {
        if (d->sheets.at(i).name == name) {
            d->current = int(i);
            return true;
        }
    }
    return false;
}

QVariant Document::read(int row, int column) const
{
    if (!d->valid || !CellReference::isValid(row, column) || !d->ensureParsed(d->current))
        return QVariant();
    return d->sheets.at(std::size_t(d->current)).cells.read(row, column, d->strings);
}

bool Document::write(int row, int column, const QVariant &value, const Format &format)
{
    Q_UNUSED(format) // the default format keeps the existing style
    if (!d->valid || !CellReference::isValid(row, column) || !d->ensureParsed(d->current))
        return false;
    Worksheet::Cell cell;
    char digits[24];
    QString text;
    bool isText = false;
    switch (int(value.userType())) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Bool:
        cell.kind = Worksheet::Cell::Boolean;
        cell.boolean = value.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        cell.kind = Worksheet::Cell::Number;
        cell.number = double(value.toLongLong());
        // The digits are kept beside the double because a double cannot hold every 64-bit integer:
        // 9007199254740993 would become 9007199254740992. The longest result has 20 characters,
        // which fits the buffer.
        cell.setValueText(digits, std::snprintf(digits, sizeof digits, "%lld", value.toLongLong()));
        break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        cell.kind = Worksheet::Cell::Number;
        cell.number = double(value.toULongLong());
        cell.setValueText(digits, std::snprintf(digits, sizeof digits, "%llu", value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Infinity and NaN have no numeric cell form; refusing them here leaves the sheet and the
        // string table unchanged.
        if (!std::isfinite(number))
            return false;
        cell.kind = Worksheet::Cell::Number;
        cell.number = number;
        // The shortest form that reads back as the same double, so 0.1 is stored as 0.1 and not
        // with 17 digits.
        const QByteArray text = QString::number(number, 'g', QLocale::FloatingPointShortest).toLatin1();
        cell.setValueText(text.constData(), text.size());
        break;
    }
    case QMetaType::QString:
        text = value.toString();
        isText = true;
        break;
    case QMetaType::QByteArray:
        text = QString::fromUtf8(value.toByteArray());
        isText = true;
        break;
    default:
        if (!value.canConvert<QString>())
            return false;
        text = value.toString();
        isText = true;
        break;
    }
    // Empty text leaves the cell as constructed, the same as an invalid value.
    if (isText && !text.isEmpty()) {
        cell.kind = Worksheet::Cell::SharedString;
        cell.sharedIndex = d->strings.add(text);
    }
    Worksheet &sheet = d->sheets.at(std::size_t(d->current)).cells;
    // The old kind must be asked for before the write replaces the cell. Text over text gives -1
    // and +1, so the total stays the same.
    if (sheet.kindAt(row, column) == Worksheet::Cell::SharedString)
        d->strings.adjustReferences(-1);
    if (cell.kind == Worksheet::Cell::SharedString)
        d->strings.adjustReferences(1);
    sheet.write(row, column, cell);
    return true;
}

bool Document::saveAs(const QString &path) const
{
    if (!d->valid || path.isEmpty())
        return false;
    QByteArray bytes;
    if (!d->save(&bytes))
        return false;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace QXlsx
