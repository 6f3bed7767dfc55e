/*
 * Keeps a set of SQL tables, described by a schema, in step with one item model per table. INSERT
 * and UPDATE statements are built from the schema's column lists. addRow and updateRow write the
 * database first and touch the model only on success, while a cell edited in place already shows
 * its new text and is read back from the database when refused. Values travel in one fixed order,
 * model columns after the id and then hidden columns, and loading, inserting, updating and bit
 * fields index by it. Cell numbers and id sets are cached per table, marked stale by model signals
 * or by hand, and rebuilt on the next read.
 */
#include "database/modeltableset.h"

#include "database/blockcells.h"
#include "database/databaselog.h"
#include "database/modelchangewatch.h"
#include "records/fieldrule.h"
#include "records/ipv4address.h"
#include "records/wholenumbertext.h"

#include <QCoreApplication>

#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <limits>

namespace {
constexpr int IdWidth = 3;
} // namespace

// Both caches start stale, so the first read builds them. The vectors are sized once by table
// count, and the kind index, a table's position in the schema, is valid for each of them
// afterwards.
ModelTableSet::ModelTableSet(const Schema &schema, SqliteConnector *connector, QObject *parent)
    : PanelTableData(connector, parent)
    , m_schema(schema)
    , m_numbers(schema.size())
    , m_numbersStale(schema.size(), true)
    , m_keys(schema.size())
    , m_keysStale(schema.size(), true)
    , m_freeFrom(schema.size())
{
    for (int kind = 0; kind < schema.size(); ++kind) {
        QVector<StoredColumn> columns;
        for (int column = 0; column < schema.at(kind).modelColumns.size(); ++column) {
            const QString &name = schema.at(kind).modelColumns.at(column);
            const auto bits = schema.at(kind).bitColumns.constFind(name);
            // A bit field is stored in the column whose bits it shows.
            columns.append({schema.at(kind).table, bits == schema.at(kind).bitColumns.cend() ? name : bits->stored,
                            columnCaption(kind, column)});
        }
        // columnCaption has already translated these captions, so they keep the language in force
        // while the constructor ran.
        m_storedColumns.append(columns);
        QStandardItemModel *m = new QStandardItemModel(this);
        m_models.append(m);
        // The cached numbers are held by row and column position, so a sort or a move outdates
        // them as much as an edit does. The id set has no order, which is why fewer signals mark
        // it stale below.
        watchModelChanges(m, this, [this, kind] { m_numbersStale[kind] = true; });
        // Appends keep the id set themselves; anything else rebuilds it.
        const auto keysStale = [this, kind] { m_keysStale[kind] = true; };
        connect(m, &QAbstractItemModel::rowsRemoved, this, keysStale);
        connect(m, &QAbstractItemModel::modelReset, this, keysStale);
        connect(m, &QAbstractItemModel::dataChanged, this, keysStale);
    }
}

// Returns a reference to the cached set itself, so a caller that holds it sees ids added later by
// appendModelRow. A rebuild reads the id cell of each row, so every row must have an item in
// column 0.
const QSet<qint64> &ModelTableSet::keys(int kind) const
{
    if (m_keysStale[kind]) {
        // The remembered search starts hold only while ids are added. With ids 1 to 5 the start
        // for 1 may be 6; once row 2 is removed, keeping it would skip the free id 2.
        const_cast<ModelTableSet *>(this)->m_freeFrom[kind].clear();
        QSet<qint64> &ids = m_keys[kind];
        ids.clear();
        const QStandardItemModel *m = model(kind);
        for (int row = 0; row < m->rowCount(); ++row)
            ids.insert(cellNumber(m->item(row, 0)->text()));
        m_keysStale[kind] = false;
    }
    return m_keys[kind];
}

// Covers the parent id of a child row as well as its own id. Both get read-only cells and are
// turned away by updateDatabaseTableModelitem; a parent can change only through updateRow, where
// the table sets updatesParent.
bool ModelTableSet::isIdColumn(int kind, int column) const
{
    return column == 0 || (isChild(kind) && column == 1);
}

// Rebuilds the whole table's grid on the first read after a change, then serves it from memory.
// The reference is to the cache, so a later rebuild changes what it shows.
const QVector<QVector<qint64>> &ModelTableSet::numbers(int kind) const
{
    if (!m_numbersStale[kind])
        return m_numbers[kind];
    const QStandardItemModel *m = model(kind);
    QVector<QVector<qint64>> &rows = m_numbers[kind];
    rows.resize(m->rowCount());
    for (int row = 0; row < m->rowCount(); ++row) {
        QVector<qint64> &values = rows[row];
        values.resize(m->columnCount());
        for (int column = 0; column < m->columnCount(); ++column) {
            const QStandardItem *item = m->item(row, column);
            // The number kept under NumberRole wins over the text, so code that changes a cell's
            // text must keep that role in step. Cells without the role are parsed from their
            // display text, and a missing item counts as 0.
            const QVariant number = item ? item->data(NumberRole) : QVariant();
            values[column] = number.isValid() ? number.toLongLong()
                                              : item ? cellNumber(item->data(Qt::DisplayRole).toString()) : 0;
        }
    }
    m_numbersStale[kind] = false;
    return rows;
}

// The order here must match storedValues, because insertRow pairs the two by position. With model
// columns id, a, b and hidden column c, where b shows bits of c, the result is a, c.
QStringList ModelTableSet::tableColumns(int kind) const
{
    QStringList columns;
    for (const QString &column : spec(kind).modelColumns.mid(1))
        if (!spec(kind).bitColumns.contains(column))
            columns << column;
    return columns + spec(kind).hiddenColumns;
}

// Values leave out the id, so value i belongs to model column i + 1. Positions past the model
// columns are hidden values and are kept. For columns id, a, b with b a bit field and one hidden
// column, the values 5, 1, 9 become 5, 9.
QVariantList ModelTableSet::storedValues(int kind, const QVariantList &values) const
{
    QVariantList stored;
    const QStringList shown = spec(kind).modelColumns;
    for (int i = 0; i < values.size(); ++i)
        if (i + 1 >= shown.size() || !spec(kind).bitColumns.contains(shown.at(i + 1)))
            stored << values.at(i);
    return stored;
}

bool ModelTableSet::isText(int kind, const QString &column) const
{
    return spec(kind).textColumns.contains(column);
}

bool ModelTableSet::createTables()
{
    for (const TableSpec &table : m_schema)
        executeQuery(table.createStatement);
    return true;
}

void ModelTableSet::verifyTables()
{
    for (const TableSpec &table : m_schema)
        createTableIfMissing(table.table, table.createStatement);
}

QStringList ModelTableSet::tableNames() const
{
    QStringList names;
    for (const TableSpec &table : m_schema)
        names << table.table;
    return names;
}

void ModelTableSet::initTableModels()
{
    reloadModels([this] { fillModels(); });
}

// Each row is read in stored column order and rearranged into the order appendModelRow expects:
// model columns without the id, then hidden ones.
void ModelTableSet::fillModels()
{
    for (int kind = 0; kind < tableCount(); ++kind) {
        model(kind)->clear();
        const QStringList columns = QStringList{spec(kind).idColumn} + tableColumns(kind);
        selectRows(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), spec(kind).table),
                   QVariantList(), [this, kind, &columns](const QSqlQuery &q) {
                       // Finds a column by its place in the SELECT list, which differs from its
                       // place in the model once bit fields are left out. Real columns pass
                       // through float, so a stored 0.1 loads as the nearest single-precision
                       // value, about 0.100000001.
                       const auto value = [this, kind, &columns, &q](const QString &column) {
                           const int i = columns.indexOf(column);
                           return isText(kind, column)   ? QVariant(q.value(i).toString())
                                  : isReal(kind, column) ? QVariant(double(q.value(i).toFloat()))
                                                         : QVariant(q.value(i).toLongLong());
                       };
                       QVariantList values;
                       // A bit field is cut out of its stored column: with 0x35 stored, a shift of
                       // 4 and a mask of 0xF, the cell gets 3.
                       for (const QString &column : spec(kind).modelColumns.mid(1)) {
                           const auto bits = spec(kind).bitColumns.constFind(column);
                           values << (bits == spec(kind).bitColumns.cend()
                                          ? value(column)
                                          : QVariant((value(bits->stored).toLongLong() >> bits->shift) & bits->mask));
                       }
                       for (const QString &column : spec(kind).hiddenColumns)
                           values << value(column);
                       // A subclass may change the values here, before any cell exists. The id is
                       // dropped from the column names, so column i of that list is query field i
                       // + 1.
                       adjustLoadedRow(kind, q, columns.mid(1), &values);
                       appendModelRow(kind, q.value(0).toInt(), values);
                   });
    }
}

void ModelTableSet::adjustLoadedRow(int, const QSqlQuery &, const QStringList &, QVariantList *) const
{
}

QStandardItem *ModelTableSet::cellItem(int kind, int column, const QVariant &value) const
{
    if (isIdColumn(kind, column)) {
        QStandardItem *item = readOnlyItem(paddedId(value.toLongLong(), IdWidth));
        // The id is kept as a number beside its padded text, so numbers() need not parse it.
        item->setData(value.toLongLong(), NumberRole);
        return item;
    }
    QStandardItem *item = spec(kind).editableColumns.contains(column) ? editableItem(QString()) : readOnlyItem(QString());
    setCellValue(kind, column, item, value, false);
    return item;
}

// The order of the tests decides how a column listed under several kinds is shown: text first,
// then block, then real, and a plain number otherwise.
void ModelTableSet::setCellValue(int kind, int column, QStandardItem *item, const QVariant &value, bool update) const
{
    const QString name = spec(kind).modelColumns.at(column);
    if (isText(kind, name)) {
        item->setData(value.toString(), Qt::EditRole);
    } else if (isBlock(kind, name)) {
        BlockCells::setCell(item, m_blockTree, int(value.toLongLong()));
    } else if (isReal(kind, name)) {
        // The text is for reading only and loses digits: 0.12345678 shows as 0.123457. The full
        // value stays under ExactValueRole, which is also what an in-place write stores.
        item->setData(QString::number(value.toDouble(), 'g', 6), Qt::EditRole);
        item->setData(value.toDouble(), ExactValueRole);
    } else {
        // The number behind the text, so that building the section parses nothing.
        item->setData(update ? QVariant(value.toLongLong()) : QVariant(value.toString()), Qt::EditRole);
        item->setData(value.toLongLong(), NumberRole);
    }
}

int ModelTableSet::firstUpdatedColumn(int kind) const
{
    return !isChild(kind) || spec(kind).updatesParent ? 1 : 2;
}

// Falls back to the column's name when the caption list is shorter than the columns or has an
// empty entry. A column out of range gives an empty string.
QString ModelTableSet::columnCaption(int kind, int column) const
{
    const TableSpec &table = spec(kind);
    const QString caption = table.captions.value(column);
    return caption.isEmpty() ? table.modelColumns.value(column)
                             : QCoreApplication::translate("TableColumns", caption.toUtf8().constData());
}

// Joins the masks of the fields that share the stored column, each moved to its place. A 3-bit
// field (mask 7) at shift 4 and a 1-bit field at shift 0 give 0x70 | 0x01 = 0x71. A column that no
// field shows gives 0.
quint64 ModelTableSet::bitFieldMask(int kind, const QString &stored) const
{
    quint64 mask = 0;
    for (const BitField &bits : spec(kind).bitColumns)
        if (bits.stored == stored)
            mask |= quint64(bits.mask) << bits.shift;
    return mask;
}

// Must pick the same cell as keepStoredBits, the first model column showing bits of the stored
// one, since the whole value is kept there alone. Gives 0 when no column shows it or the cell is
// missing.
qint64 ModelTableSet::storedBits(int kind, int row, const QString &stored) const
{
    const TableSpec &table = spec(kind);
    for (int column = 1; column < table.modelColumns.size(); ++column) {
        const auto bits = table.bitColumns.constFind(table.modelColumns.at(column));
        if (bits == table.bitColumns.cend() || bits->stored != stored)
            continue;
        const QStandardItem *item = model(kind)->item(row, column);
        return item ? item->data(StoredBitsRole).toLongLong() : 0;
    }
    return 0;
}

void ModelTableSet::keepStoredBits(int kind, const QList<QStandardItem *> &items, const QVariantList &values) const
{
    // The stored whole of each bit field, on the first model column that shows it.
    const TableSpec &table = spec(kind);
    QSet<QString> kept;
    for (int column = 1; column < table.modelColumns.size() && column < items.size(); ++column) {
        const auto bits = table.bitColumns.constFind(table.modelColumns.at(column));
        if (bits == table.bitColumns.cend() || kept.contains(bits->stored))
            continue;
        kept.insert(bits->stored);
        // The hidden values follow the model values, which lack the id. With 4 model columns the
        // first hidden value is therefore at index 3, that is 4 - 1 + 0.
        const int hidden = table.hiddenColumns.indexOf(bits->stored);
        if (hidden >= 0 && items.at(column))
            items.at(column)->setData(values.value(table.modelColumns.size() - 1 + hidden).toLongLong(), StoredBitsRole);
    }
}

// Changes the model only; addRow calls it after the INSERT, and fillModels for rows already
// stored. Bit-field cells show the values given for them and the hidden value is kept as given,
// with neither worked out from the other, so callers must pass values that agree.
void ModelTableSet::appendModelRow(int kind, int id, const QVariantList &values)
{
    QList<QStandardItem *> items{cellItem(kind, 0, id)};
    for (int column = 1; column < spec(kind).modelColumns.size(); ++column)
        items << cellItem(kind, column, values.value(column - 1));
    if (!spec(kind).bitColumns.isEmpty())
        keepStoredBits(kind, items, values);
    QStandardItemModel *m = model(kind);
    // A stale set needs no insert here, because its rebuild will read the new row from the model.
    if (!m_keysStale[kind])
        m_keys[kind].insert(id);
    if (!isChild(kind))
        m->appendRow(items);
    else
        appendFilledRow(m, items);
}

// Without an id the id column is left out of the statement and the database assigns one. The table
// and column names come from the schema and only the values are bound, one mark for each column,
// as in INSERT INTO t(a, c) VALUES (?, ?).
int ModelTableSet::insertRow(int kind, const QVariantList &values, int id)
{
    QStringList columns = tableColumns(kind);
    QVariantList bound = storedValues(kind, values);
    if (id != -1) {
        columns.prepend(spec(kind).idColumn);
        bound.prepend(id);
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return executeQuery(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                            .arg(spec(kind).table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        bound);
}

int ModelTableSet::addRow(int kind, const QVariantList &values, int id)
{
    const int newId = insertRow(kind, values, id);
    if (newId == -1)
        return -1;
    appendModelRow(kind, id != -1 ? id : newId, values);
    return id != -1 ? id : newId;
}

// Model column n takes value n - 1, because values start after the id. Bit fields are skipped as
// they have no column of their own; the hidden column holding their bits is written whole instead,
// so its value must already contain the changed bits.
bool ModelTableSet::updateDatabaseRow(int kind, int id, const QVariantList &values)
{
    // The parent column (unless rows may move) and the hidden ones are not changed,
    // but for those that hold bit fields.
    const QStringList shown = spec(kind).modelColumns;
    const int first = firstUpdatedColumn(kind);
    QStringList assignments;
    QVariantList bound;
    for (int column = first; column < shown.size(); ++column) {
        if (spec(kind).bitColumns.contains(shown.at(column)))
            continue;
        assignments << shown.at(column) + QStringLiteral(" = ?");
        bound << values.value(column - 1);
    }
    const QStringList hidden = spec(kind).hiddenColumns;
    for (int h = 0; h < hidden.size(); ++h) {
        const bool holdsBits = std::any_of(spec(kind).bitColumns.cbegin(), spec(kind).bitColumns.cend(),
                                           [&](const BitField &bits) { return bits.stored == hidden.at(h); });
        if (!holdsBits)
            continue;
        assignments << hidden.at(h) + QStringLiteral(" = ?");
        bound << values.value(shown.size() - 1 + h);
    }
    bound << id;
    return executeQuery(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(spec(kind).table, assignments.join(QStringLiteral(", ")), spec(kind).idColumn),
                        bound)
        != -1;
}

// An id the model does not have is passed over silently, so updateRow can return true without any
// row being shown.
void ModelTableSet::updateModelRow(int kind, int id, const QVariantList &values)
{
    QStandardItemModel *m = model(kind);
    const int row = findRowById(m, 0, id);
    if (row < 0)
        return;
    // Writing the cells one by one would otherwise raise a change signal for each. The id set
    // stays right without those signals, since column 0 is never written here.
    const bool blocked = m->blockSignals(true);
    QList<QStandardItem *> items;
    for (int column = 0; column < spec(kind).modelColumns.size(); ++column) {
        items << m->item(row, column);
        if (column >= firstUpdatedColumn(kind))
            setCellValue(kind, column, m->item(row, column), values.value(column - 1), true);
    }
    if (!spec(kind).bitColumns.isEmpty())
        keepStoredBits(kind, items, values);
    m->blockSignals(blocked);
    m_numbersStale[kind] = true; // the signals that say so were blocked
}

bool ModelTableSet::updateRow(int kind, int id, const QVariantList &values)
{
    if (!updateDatabaseRow(kind, id, values))
        return false;
    updateModelRow(kind, id, values);
    return true;
}

// Several imports may ask for the same starting id, so each search resumes where the last one for
// that id ended. With ids 1 to 3 taken, a request for 1 gets 4, and the next request for 1 starts
// at 4 and gets 5.
int ModelTableSet::addRowUnderFreeId(int kind, const QVariantList &values, int id)
{
    // This call has to come before m_freeFrom is read: if the set is stale, it also drops the
    // remembered starts.
    const QSet<qint64> &taken = keys(kind);
    int free = qMax(id, m_freeFrom[kind].value(id, id));
    while (taken.contains(free))
        ++free;
    // Remembering the id before the INSERT does no harm if that fails: the id is still free and
    // the next search tries it first.
    m_freeFrom[kind].insert(id, free);
    return addRow(kind, values, free);
}

// Works in two steps: the entry is first turned into a value or a reason for refusal, then either
// stored or replaced by what the database holds. An item of another model is rejected, because its
// row and column would point into the wrong table.
bool ModelTableSet::updateDatabaseTableModelitem(int kind, QStandardItem *item)
{
    if (!item || item->model() != model(kind))
        return false;
    const QStandardItemModel *m = model(kind);
    const int id = int(cellNumber(m->item(item->row(), 0)->text()));
    const QString column = spec(kind).modelColumns.value(item->column());
    // Ids and bit fields are never written in place.
    if (column.isEmpty() || isIdColumn(kind, item->column()) || spec(kind).bitColumns.contains(column))
        return false;
    // Stays invalid unless the entry is accepted; the test after the branches takes an invalid
    // value as a refusal.
    QVariant value;
    QString reason;
    // The field as the user sees it: the column's header.
    QString caption = m->headerData(item->column(), Qt::Horizontal).toString().simplified();
    // A model without header labels reports the section number, so column 2 answers "3". Such a
    // header says nothing to the user, and the schema's caption is used instead.
    if (caption.isEmpty() || caption == QString::number(item->column() + 1))
        caption = columnCaption(kind, item->column()).simplified();
    if (isText(kind, column)) {
        // Where the row's rule applies, an address is stored as the row dialogs store it.
        const bool ruled = storedFieldApplies(kind, item->row(), column);
        const QString text = ruled && spec(kind).ipv4Columns.contains(column) ? Ipv4Address::fieldText(item->text())
                                                                              : item->text();
        const QString refusal = ruled ? fieldRefusal(kind, column, text) : QString();
        if (refusal.isEmpty()) {
            value = text;
            if (text != item->text()) {
                QStandardItemModel *editable = model(kind);
                // The cell is changed to the form that gets stored. Signals are blocked so that
                // this correction is not announced as another edit.
                const bool blocked = editable->blockSignals(true);
                item->setText(text);
                editable->blockSignals(blocked);
            }
        } else {
            reason = tr("%1: %2").arg(caption, refusal);
        }
    } else if (isBlock(kind, column)) {
        // A block cell writes the number it keeps, never its label.
        value = item->data(NumberRole);
    } else if (isReal(kind, column)) {
        value = item->data(ExactValueRole);
    } else {
        // Read as the row dialogs read a number.
        qint64 number = 0;
        const bool ok = readWholeNumber(item->text(), &number);
        const int bits = spec(kind).unsignedBits.value(column, 0);
        const int signedBits = spec(kind).signedBits.value(column, 0);
        // Text that is no number is passed on as a value below the range, so the refusal can
        // describe the range for it too. A signed width of 8 allows -128 to 127. The signed width
        // wins if a column has both, and a column with neither accepts whatever whole number was
        // read.
        const QString refusal =
            signedBits != 0 ? FieldRule::wholeNumber(ok ? number : std::numeric_limits<qint64>::min(),
                                                     -(qint64(1) << (signedBits - 1)), (qint64(1) << (signedBits - 1)) - 1)
            : bits != 0     ? FieldRule::unsignedNumber(ok ? number : -1, bits)
                            : QString();
        const QString fault = numberTextFault(item->text());
        // A fault found in the text goes in front of the range message, which is why the refusal's
        // first letter is raised below: it then reads as a sentence of its own.
        const QString why = fault.isEmpty() ? QString() : fault + QLatin1Char(' ');
        if (ok && refusal.isEmpty())
            value = number;
        else if (bits != 0 || signedBits != 0)
            reason = tr("%1: %2%3").arg(caption, why, refusal.left(1).toUpper() + refusal.mid(1));
        else
            reason = tr("%1: %2A whole number, digits only.").arg(caption, why);
    }
    if (!value.isValid()) {
        // Not a value the field holds: refused, and the cell shows the stored value again.
        qCWarning(lcDatabase).noquote() << QStringLiteral("%1.%2: the entry is not a %3 the field holds and was not stored")
                                               .arg(spec(kind).table, column,
                                                    isText(kind, column) ? QStringLiteral("text") : QStringLiteral("number"));
        // The cell has already lost its earlier text to the edit, so the value to show again comes
        // from the database.
        const QVariant stored = queryCustomCommand(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                       .arg(column, spec(kind).table, spec(kind).idColumn),
                                                   {id});
        QStandardItemModel *editable = model(kind);
        const bool blocked = editable->blockSignals(true);
        if (isText(kind, column)) {
            item->setText(stored.toString());
        } else {
            item->setText(QString::number(stored.toLongLong()));
            item->setData(stored.toLongLong(), NumberRole);
        }
        editable->blockSignals(blocked);
        // Putting the value back raised no signal, so the cached numbers must be marked by hand.
        m_numbersStale[kind] = true;
        emit cellRefused(reason);
        return false;
    }
    if (!updateColumnValue(spec(kind).table, column, value, spec(kind).idColumn, id))
        return false;
    // Done only after the write succeeded. numbers() prefers this role to the text, so without it
    // the cell would go on counting with its old number.
    if (!isText(kind, column) && !isBlock(kind, column) && !isReal(kind, column))
        item->setData(value, NumberRole);
    return true;
}

bool ModelTableSet::removeDatabaseRows(int kind, const QList<int> &ids)
{
    return removeRowsById(spec(kind).table, spec(kind).idColumn, ids);
}

// Relies on the schema listing each child table after its parent, as the tables are emptied from
// last to first. Only the database is changed here; the models keep their rows.
void ModelTableSet::clearTables()
{
    // Child tables first, all or nothing.
    runInTransaction([this] {
        bool cleared = true;
        // The delete stands before the && so that it runs for each table even after one has
        // failed, while a single failure still makes the result false.
        for (int kind = tableCount() - 1; kind >= 0; --kind)
            cleared = executeQuery(QStringLiteral("delete from %1;").arg(spec(kind).table)) != -1 && cleared;
        return cleared;
    });
}

// The callback returns nothing, so the transaction is told of success whatever the single
// statements inside it gave; an import that must react to a failed row has to check for itself.
bool ModelTableSet::importInOneTransaction(const std::function<void()> &imports)
{
    return runInTransaction([&imports] {
        imports();
        return true;
    });
}

// A row or column outside the table reads as 0, the same as a cell holding 0.
qint64 ModelTableSet::cell(int kind, int row, int column) const
{
    const QVector<QVector<qint64>> &rows = numbers(kind);
    return row >= 0 && row < rows.size() ? rows.at(row).value(column) : 0;
}

// Only the first rule that applies is tested: Latin-1 width, then hexadecimal bytes, then IPv4. A
// Latin-1 width of 0 means no rule, whereas a hexadecimal limit of 0 is a rule, hence the default
// of -1 there.
QString ModelTableSet::fieldRefusal(int kind, const QString &column, const QString &text) const
{
    const TableSpec &table = spec(kind);
    if (const int bytes = table.latin1TextBytes.value(column, 0))
        return FieldRule::latin1Text(text, bytes);
    const int hexBytes = table.hexByteColumns.value(column, -1);
    if (hexBytes >= 0)
        return FieldRule::hexBytes(text, hexBytes);
    if (table.ipv4Columns.contains(column))
        return FieldRule::ipv4(text);
    return QString();
}

// Turns widths with their columns into a lookup by column: {8, {"a", "b"}}, {16, {"c"}} gives a =
// 8, b = 8, c = 16. A column named twice keeps the later width.
QHash<QString, int> ModelTableSet::unsignedWidths(Widths groups)
{
    QHash<QString, int> bits;
    for (const auto &group : groups)
        for (const char *column : group.second)
            bits.insert(QLatin1String(column), group.first);
    return bits;
}

// By default the rules hold for every row. A subclass returns false for rows that use the field
// otherwise; their text is then stored as typed, with neither a check nor IPv4 formatting.
bool ModelTableSet::storedFieldApplies(int, int, const QString &) const
{
    return true;
}

