/*
 * Keeps the settings of the physical inputs, analog or RTD as m_rtd says, in step between a
 * database table and an item model, and turns them into records for the device image.
 * initTableModels fills the model from the table and stores defaults for the inputs that lack a
 * row; maxCountChanged later shrinks or grows the model to a new input count. Cell edits and block
 * bindings meet in updateCell, which checks the text before it stores it. The offset, not the
 * model row, identifies an input throughout. verifyTables has to come before the loading, which
 * expects the table to exist.
 */
#include "metering/ainconfigtabledata.h"

#include "compiler/tablesection.h"
#include "database/databaselog.h"
#include "database/sectionwriter.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/projectdatatree.h"
#include "records/floattext.h"
#include "records/wholenumbertext.h"

#include <QCoreApplication>
#include <QMap>
#include <QVector>

#include <cstring>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

#include <limits>

namespace {

// Block types come in pairs that bind to the same table: 30 and 119 to the analog one, 34 and 120
// to the RTD one. Only the first of a pair is used to ask for the input count.
constexpr int AnalogInputType = 30;
constexpr int LockedAnalogInputType = 119;
constexpr int RtdInputType = 34;
constexpr int LockedRtdInputType = 120;
// Offset cells are written and searched with this one width. rowOfOffset compares text, so a
// different width in either place would find no row.
constexpr int OffsetWidth = 3;
constexpr int ChannelSlot = 1;

// Indexed by AinConfigTableData::Column, so the order must follow that enum. The names also go
// into SQL text and must match the columns createTables makes.
const char *const ColumnNames[AinConfigTableData::ColumnCount] = {
    "blockno", "offset", "alfaenabled", "alfa", "mean_size", "rounding", "inputtype", "inproject"};

// A cell as a whole number: "true"/"false" from check boxes read as 1 and 0.
bool readInteger(const QString &text, qint64 *value)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("true")) {
        *value = 1;
        return true;
    }
    if (t == QLatin1String("false")) {
        *value = 0;
        return true;
    }
    return readWholeNumber(text, value);
}

// Text that is no whole number counts as 0 here. Code that must tell such text from a real 0 calls
// readInteger itself, as refusal does.
qint64 integerOf(const QString &text)
{
    qint64 value = 0;
    return readInteger(text, &value) ? value : 0;
}

// A stored alfa as its cell shows it: as the float it is, or as the number the table
// holds when no float holds it (Build refuses that).
QString realText(double value)
{
    // NaN fails both comparisons and so takes the second branch, as does a number beyond the float
    // range. Seventeen significant digits are enough to read the same double back.
    const double most = double(std::numeric_limits<float>::max());
    return value >= -most && value <= most ? floatText(float(value)) : QString::number(value, 'g', 17);
}

// The way back from realText: the float reading is tried first, and the double reading catches the
// wider numbers realText can show. Text that is no number gives NaN rather than 0, which would
// pass for a real alfa.
double realOfText(const QString &text)
{
    float single = 0;
    if (readRealNumber(text, &single))
        return double(single);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

AinConfigTableData::AinConfigTableData(ProjectDataTree *tree, SqliteConnector *connector, bool rtd, QObject *parent)
    : TableData(connector, parent)
    , m_model(new QStandardItemModel(this))
    , m_tree(tree)
    , m_rtd(rtd)
{
    // Without a tree no signals are connected, and bindProjectBlocks and onBlockAddedToProject
    // return at once; the table and model still work on their own.
    if (tree) {
        connect(tree, &ProjectDataTree::blockAddedToProject, this, &AinConfigTableData::onBlockAddedToProject);
        connect(tree, &ProjectDataTree::blockRemovedFromProject, this, &AinConfigTableData::onBlockRemovedFromProject);
    }
}

QString AinConfigTableData::columnName(int column)
{
    return column >= 0 && column < ColumnCount ? QLatin1String(ColumnNames[column]) : QString();
}

QString AinConfigTableData::tableName() const
{
    return m_rtd ? QStringLiteral("rtd_configuration") : QStringLiteral("ain_configuration");
}

QString AinConfigTableData::keyColumn() const
{
    return m_rtd ? QStringLiteral("rtdconf_id") : QStringLiteral("ainconf_id");
}

QList<int> AinConfigTableData::followedTypes() const
{
    return m_rtd ? QList<int>{RtdInputType, LockedRtdInputType} : QList<int>{AnalogInputType, LockedAnalogInputType};
}

// The code cannot simply be shifted into place: 2 gives 0x18 and 3 gives 0x10, while a plain shift
// by 3 would swap these two. writeSection follows the same mapping through its typeCodes list.
quint8 AinConfigTableData::typeBits(int inputType)
{
    switch (inputType) {
    case 1: return TypeLow;
    case 2: return TypeLow | TypeHigh;
    case 3: return TypeHigh;
    default: return 0;
    }
}

int AinConfigTableData::inputType(quint8 options)
{
    // The other option bits are masked off first, so 0x1B (both flags and both type bits) becomes
    // 0x18 and yields 2.
    switch (options & (TypeLow | TypeHigh)) {
    case TypeLow: return 1;
    case TypeLow | TypeHigh: return 2;
    case TypeHigh: return 3;
    default: return 0;
    }
}

// Block number -1 means that no block is bound. removeSurplusRows compares stored rows with these
// values to find untouched ones, so rows stored under older defaults would no longer be recognised
// after a change here.
pAinConfigRow_t AinConfigTableData::defaultRow(int offset) const
{
    pAinConfigRow_t row;
    row.blockNo = -1;
    row.mean_size = m_rtd ? 64 : 32;
    row.alfaEnabled = 1;
    row.rounding = 1;
    row.inputType = m_rtd ? 1 : 0;
    row.offset = offset;
    // The float is widened, not written as a double literal: double(0.995f) differs from 0.995,
    // and the image carries the float.
    row.alfa = double(DefaultAlfa);
    return row;
}

QString AinConfigTableData::caption() const
{
    return m_rtd ? tr("RTD Input Configuration Table") : tr("Analog Input Configuration Table");
}

QString AinConfigTableData::columnCaption(int column) const
{
    // The macro only marks the texts for translation; the lookup happens at each call, so a
    // caption follows the translator installed at that time.
    static const char *const captions[ColumnCount] = {
        QT_TRANSLATE_NOOP("TableColumns", "Block No"),         QT_TRANSLATE_NOOP("TableColumns", "Offset"),
        QT_TRANSLATE_NOOP("TableColumns", "Alpha Enabled"),    QT_TRANSLATE_NOOP("TableColumns", "Alpha"),
        QT_TRANSLATE_NOOP("TableColumns", "Meansize"),         QT_TRANSLATE_NOOP("TableColumns", "Rounding Enabled"),
        QT_TRANSLATE_NOOP("TableColumns", "Voltage/Current\nInput"), QT_TRANSLATE_NOOP("TableColumns", "Include in\nProject")};
    if (column == InputTypeColumn && m_rtd)
        return QCoreApplication::translate("TableColumns", "Sensor\nType");
    return column >= 0 && column < ColumnCount ? QCoreApplication::translate("TableColumns", captions[column]) : QString();
}

StoredColumn AinConfigTableData::storedColumn(int column) const
{
    return {tableName(), columnName(column), columnCaption(column)};
}

bool AinConfigTableData::createTables()
{
    // A plain CREATE TABLE fails when the table exists, which is why verifyTables looks for it
    // first. As an INTEGER PRIMARY KEY, the key column is numbered by SQLite when an insert leaves
    // it out.
    executeQuery(QStringLiteral("CREATE TABLE `%1` (`%2` INTEGER PRIMARY KEY, `blockno` INTEGER, `offset` INTEGER, "
                                "`alfaenabled` INTEGER, `alfa` REAL, `mean_size` INTEGER, `rounding` INTEGER, "
                                "`inputtype` INTEGER, `inproject` INTEGER)")
                     .arg(tableName(), keyColumn()));
    return true;
}

// Creates the table only after the catalogue was read successfully and did not list it. When the
// lookup itself fails, the error is reported and nothing is created.
void AinConfigTableData::verifyTables()
{
    QSqlQuery q(connector()->database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"))) {
        reportError(q, q.lastQuery());
        return;
    }
    q.addBindValue(tableName());
    if (!q.exec()) {
        reportError(q, q.lastQuery());
        return;
    }
    if (!q.next())
        createTables();
}

// Leaves m_rows with the entry for offset n at index n; initTableModels relies on this when it
// replaces defaults by stored rows.
void AinConfigTableData::resetRows(int count)
{
    m_rows.clear();
    for (int offset = 0; offset < count; ++offset)
        m_rows.append(defaultRow(offset));
}

void AinConfigTableData::appendModelRow(const pAinConfigRow_t &row)
{
    // The numbers as stored, however wide: the section refuses what its fields cannot hold.
    const QString texts[ColumnCount] = {QString::number(row.blockNo),
                                        paddedId(row.offset, OffsetWidth),
                                        QString::number(row.alfaEnabled),
                                        realText(row.alfa),
                                        QString::number(row.mean_size),
                                        QString::number(row.rounding),
                                        QString::number(row.inputType),
                                        QStringLiteral("1")};
    QList<QStandardItem *> items;
    for (int column = 0; column < ColumnCount; ++column) {
        // Block and project cells are set by binding, and the offset is the key under which
        // updateCell stores the other cells, so none of the three is open to typing.
        const bool fixed = column == BlockColumn || column == OffsetColumn || column == InProjectColumn;
        items << (fixed ? readOnlyItem(texts[column]) : editableItem(texts[column]));
    }
    m_model->appendRow(items);
}

// The order is shared with the placeholders of insertRow and with the positions removeSurplusRows
// picks out (0 block, 1 offset, 2 alfaenabled and so on). All three have to change together.
QVariantList AinConfigTableData::rowValues(const pAinConfigRow_t &row) const
{
    return {row.blockNo, row.offset, row.alfaEnabled, row.alfa, row.mean_size, row.rounding, row.inputType};
}

void AinConfigTableData::initTableModels()
{
    // Clearing a QStandardItemModel drops its header labels too, so headers have to be set after
    // this call.
    m_model->clear();
    resetRows(m_count);
    // Collects all stored offsets, including those outside the count, so that the loop below
    // inserts only the rows the table really lacks.
    QSet<int> stored;
    selectStoredRows(QString(), QVariantList(), [this, &stored](int offset, const pAinConfigRow_t &row) {
        stored.insert(offset);
        // Two rows of one input: the later one wins.
        if (offset >= 0 && offset < m_rows.size())
            m_rows[offset] = row;
    });
    // One transaction for all inserts: a new table needs a row for each input, and SQLite would
    // otherwise commit them one at a time.
    runInTransaction([this, &stored] {
        for (const pAinConfigRow_t &row : qAsConst(m_rows)) {
            appendModelRow(row);
            if (!stored.contains(row.offset))
                insertRow(row);
        }
        return true;
    });
    noteHiddenBlocks();
}

// Reads stored rows and hands them to `take` with the offset as an int. `where` is appended after
// the names are filled in, so it must begin with a blank, and `values` fills its placeholders in
// order.
void AinConfigTableData::selectStoredRows(const QString &where, const QVariantList &values,
                                          const std::function<void(int, const pAinConfigRow_t &)> &take)
{
    selectRows(QStringLiteral("SELECT %1, blockno, offset, alfaenabled, alfa, mean_size, rounding, inputtype, inproject "
                              "FROM %2")
                       .arg(keyColumn(), tableName())
                   + where,
               values, [&take](const QSqlQuery &q) {
                   pAinConfigRow_t row;
                   row.blockNo = q.value(1).toLongLong();
                   row.offset = q.value(2).toLongLong();
                   row.alfaEnabled = q.value(3).toLongLong();
                   bool real = false;
                   row.alfa = q.value(4).toDouble(&real);
                   if (!real)
                       row.alfa = std::numeric_limits<double>::quiet_NaN();
                   row.mean_size = q.value(5).toLongLong();
                   row.rounding = q.value(6).toLongLong();
                   row.inputType = q.value(7).toLongLong();
                   // Clamped rather than cast: an offset of 4294967296 would wrap to 0 and pass
                   // for the first input, but arrives as the largest int. Negative offsets arrive
                   // as -1. The callers leave out what lies beyond their range.
                   take(int(qBound<qint64>(-1, row.offset, std::numeric_limits<int>::max())), row);
               });
}

// The key and inproject are not named: SQLite assigns the key, and inproject stays NULL until a
// block is bound or unbound.
void AinConfigTableData::insertRow(const pAinConfigRow_t &row)
{
    executeQuery(QStringLiteral("INSERT INTO %1(blockno, offset, alfaenabled, alfa, mean_size, rounding, "
                                "inputtype) VALUES (?, ?, ?, ?, ?, ?, ?)")
                     .arg(tableName()),
                 rowValues(row));
}

// The new count must be set first, since the three steps after it measure against it. Hidden
// blocks are noted last, when the surplus rows have been dealt with.
void AinConfigTableData::maxCountChanged(int count)
{
    m_count = qMax(0, count);
    removeSurplusRows();
    addMissingRows();
    noteHiddenBlocks();
}

// Remembers which blocks are named by rows the model does not show. onBlockRemovedFromProject can
// then tell from memory whether those rows need an update, without a query for each removed block.
void AinConfigTableData::noteHiddenBlocks()
{
    m_hiddenBlocks.clear();
    selectRows(QStringLiteral("SELECT blockno FROM %1 WHERE offset >= ? AND blockno >= 0").arg(tableName()), {m_count},
               [this](const QSqlQuery &q) { m_hiddenBlocks.insert(q.value(0).toInt()); });
}

// The model is walked from the last row up, because removing a row shifts the ones below it. The
// table is then cleaned separately, by comparing its rows with the defaults.
void AinConfigTableData::removeSurplusRows()
{
    // The view follows the count. The stored settings of the inputs beyond it stay, so a
    // device set with those inputs again finds them as they were; a row holding only what
    // a new row holds (no block, the default settings) goes, as it came with the device
    // set that offered its input.
    for (int row = m_model->rowCount() - 1; row >= 0; --row)
        if (integerOf(m_model->item(row, OffsetColumn)->text()) >= m_count)
            m_model->removeRow(row);
    // The offset passed here does not matter: the list below skips position 1 and compares offsets
    // with the count instead.
    const QVariantList fresh = rowValues(defaultRow(m_count));
    // Begins at FROM so that the count and the delete share one condition and cannot drift apart.
    const QString fresher = QStringLiteral(" FROM %1 WHERE offset >= ? AND blockno = ? AND alfaenabled = ? AND alfa = ? "
                                           "AND mean_size = ? AND rounding = ? AND inputtype = ?")
                                .arg(tableName());
    // Comparing alfa with = works for untouched rows because insertRow bound the very same double
    // that defaultRow gives here.
    const QVariantList values{m_count, fresh.at(0), fresh.at(2), fresh.at(3), fresh.at(4), fresh.at(5), fresh.at(6)};
    // Written only when there is such a row.
    if (queryCustomCommand(QStringLiteral("SELECT count(*)") + fresher, values).toInt() > 0)
        executeQuery(QStringLiteral("DELETE") + fresher, values);
}

void AinConfigTableData::addMissingRows()
{
    QSet<int> shown;
    for (int row = 0; row < m_model->rowCount(); ++row)
        shown.insert(int(integerOf(m_model->item(row, OffsetColumn)->text())));
    // Finds the lowest input not shown. With 0 to 15 shown and a count of 20 it stops at 16, so
    // only offsets 16 to 19 are read. With no gap the method ends before any query or transaction.
    int first = 0;
    while (first < m_count && shown.contains(first))
        ++first;
    if (first >= m_count)
        return;
    QMap<int, pAinConfigRow_t> stored;
    // Inserting into the map replaces an earlier entry, so of two rows with one offset the later
    // wins, as in initTableModels.
    selectStoredRows(QStringLiteral(" WHERE offset >= ? AND offset < ?"), {first, m_count},
                     [&stored](int offset, const pAinConfigRow_t &row) { stored.insert(offset, row); });
    runInTransaction([this, &shown, &stored, first] {
        for (int offset = first; offset < m_count; ++offset) {
            if (shown.contains(offset))
                continue;
            // Settings kept from an earlier, larger count are shown again as they were; only an
            // input with no row at all gets a default one stored.
            if (stored.contains(offset)) {
                appendModelRow(stored.value(offset));
                continue;
            }
            const pAinConfigRow_t row = defaultRow(offset);
            insertRow(row);
            appendModelRow(row);
        }
        return true;
    });
}

int AinConfigTableData::rowOfOffset(int offset) const
{
    return findRowByText(m_model, OffsetColumn, paddedId(offset, OffsetWidth));
}

// The text must be set before the call, as updateCell takes the value from the item. Setting it
// makes the model signal a change unless its signals are blocked. The cell has to exist; there is
// no null check.
void AinConfigTableData::setAndStore(int row, int column, const QString &text)
{
    QStandardItem *item = m_model->item(row, column);
    item->setText(text);
    updateCell(item);
}

void AinConfigTableData::onBlockAddedToProject(int blockNo)
{
    BlockLoadData_t *block = m_tree ? m_tree->getBlock(blockNo) : nullptr;
    if (!block || !followedTypes().contains(block->blockType()))
        return;
    // The low byte of the block's input is the offset of the row it binds to: 0x0203 would bind to
    // offset 3. An offset that is not shown leaves the block unbound.
    const int row = rowOfOffset(block->getInput(ChannelSlot) & 0xFF);
    if (row < 0)
        return;
    // Binding is not shown to open views as an edit; unbinding is.
    const bool blocked = m_model->blockSignals(true);
    setAndStore(row, InProjectColumn, QStringLiteral("1"));
    setAndStore(row, BlockColumn, QString::number(blockNo));
    // Restores the earlier state instead of simply unblocking, so a caller that had already
    // blocked the signals keeps them blocked.
    m_model->blockSignals(blocked);
}

void AinConfigTableData::onBlockRemovedFromProject(int blockNo)
{
    // The inputs the device set does not offer now keep their stored rows: one that names
    // the block names none once it is shown again.
    if (m_hiddenBlocks.remove(blockNo))
        executeQuery(QStringLiteral("UPDATE %1 SET inproject = 0, blockno = -1 WHERE blockno = ? AND offset >= ?")
                         .arg(tableName()),
                     {blockNo, m_count});
    // The shown row goes through the model, so that its cells and the views change with the table.
    // The update above is limited to offsets from the count on and leaves this row alone.
    const int row = findRowByText(m_model, BlockColumn, QString::number(blockNo));
    if (row < 0)
        return;
    setAndStore(row, InProjectColumn, QStringLiteral("0"));
    setAndStore(row, BlockColumn, QStringLiteral("-1"));
}

// Binds the blocks already in the diagrams, as if each had just been added. Every binding stores
// two cells, and the transaction groups these writes. Existing bindings are not cleared first.
void AinConfigTableData::bindProjectBlocks()
{
    if (!m_tree)
        return;
    const QList<int> types = followedTypes();
    runInTransaction([this, &types] {
        for (ProjectData *diagram : qAsConst(*m_tree->getData())) {
            if (!diagram)
                continue;
            for (BlockLoadData_t *block : *diagram->getBlocks())
                if (types.contains(block->blockType()))
                    onBlockAddedToProject(block->blockNo());
        }
        return true;
    });
}

FieldRange AinConfigTableData::columnRange(int column)
{
    switch (column) {
    case MeanSizeColumn:
        return FieldRange::of<quint16>();
    case AlfaEnabledColumn:
    case RoundingColumn:
    case InProjectColumn:
        return FlagRange;
    case InputTypeColumn:
        // These codes index the four entries of typeCodes in writeSection; a new input type needs
        // both extended, and typeBits with them.
        return {0, 3};
    case OffsetColumn:
        return FieldRange::of<quint8>();
    default:
        return FieldRange::of<qint32>();
    }
}

// `column` must be a valid index, as it picks from ColumnNames unchecked. `value` is written only
// when the result is empty, so callers must look at the result first.
QString AinConfigTableData::refusal(int column, const QString &text, QVariant *value, const QString &header)
{
    const QString caption = header.isEmpty() ? QString::fromLatin1(ColumnNames[column]) : header;
    const QString fault = numberTextFault(text, column != AlfaColumn);
    const QString why = fault.isEmpty() ? QString() : QLatin1Char(' ') + fault;
    if (column == AlfaColumn) {
        // Read as a float and widened again, so the double that is stored is one the four-byte
        // field of the image holds exactly.
        float alfa = 0;
        if (readRealNumber(text, &alfa)) {
            *value = double(alfa);
            return QString();
        }
        return tr("The %1 \"%2\" is not stored: enter a number (a dot before the decimals) from %3 to %4.%5")
            .arg(caption, text)
            .arg(-double(std::numeric_limits<float>::max()), 0, 'g', 9)
            .arg(double(std::numeric_limits<float>::max()), 0, 'g', 9)
            .arg(why);
    }
    const FieldRange range = columnRange(column);
    qint64 number = 0;
    // Check box texts pass here too: "true" reads as 1, which lies within a flag's range. A number
    // that reads well but lies outside the range is refused like any other text.
    if (readInteger(text, &number) && range.holds(number)) {
        *value = number;
        return QString();
    }
    return tr("The %1 \"%2\" is not stored: enter a whole number from %3 to %4.%5")
        .arg(caption, text)
        .arg(range.least)
        .arg(range.most)
        .arg(why);
}

// Returns true only when the value was stored. Items of another model are turned away, because the
// offset is looked up in this one.
bool AinConfigTableData::updateCell(QStandardItem *item, QString *refused)
{
    if (!item || item->model() != m_model || item->column() < 0 || item->column() >= ColumnCount)
        return false;
    const int column = item->column();
    const qint64 offset = integerOf(m_model->item(item->row(), OffsetColumn)->text());
    QVariant value;
    // The column as its header names it.
    const QString caption =
        m_model->headerData(column, Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString why = refusal(column, item->text(), &value, caption);
    const QString table = tableName();
    // Column names cannot be bound as SQL values, so the name is put into the statement; it comes
    // from the fixed list, while the value and offset are bound.
    const QLatin1String name(ColumnNames[column]);
    if (!why.isEmpty()) {
        // Not a value of this column: the cell shows the stored value again, and the
        // caller is told why.
        qCWarning(lcDatabase).noquote() << QStringLiteral("%1.%2: ").arg(table, name) << why;
        if (refused)
            *refused = why;
        const QVariant stored = queryCustomCommand(QStringLiteral("SELECT %1 FROM %2 WHERE offset = ?").arg(name, table),
                                                   {offset});
        // Putting the old text back is no edit, so the model's change signal is held back and a
        // handler that stores changed cells is not run again.
        const bool blocked = m_model->blockSignals(true);
        item->setText(column == AlfaColumn ? floatText(stored.toFloat()) : QString::number(stored.toLongLong()));
        m_model->blockSignals(blocked);
        return false;
    }
    return executeQuery(QStringLiteral("UPDATE %1 SET %2 = ? WHERE offset = ?").arg(table, name), {value, offset}) != -1;
}

// Each record is 8 bytes: mean size (2), options (1), input number (1) and alfa (4). Both branches
// of the loop must append the fields in this order.
void AinConfigTableData::writeSection(SectionWriter &w)
{
    // The model row of each input; an input without one keeps its defaults.
    QVector<int> rowOf(m_count, -1);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const qint64 offset = integerOf(m_model->item(r, OffsetColumn)->text());
        if (offset >= 0 && offset < m_count)
            rowOf[int(offset)] = r;
    }
    // Input type 2 becomes 3, which shifted by 3 is 0x18; type 3 becomes 2, which gives 0x10.
    // These are the values typeBits returns.
    static const QVector<int> typeCodes{0, 1, 3, 2}; // input type n in bits 3 (low) and 4
    const QString table = caption();
    // The records number their inputs in one byte.
    constexpr int MostInputs = 256;
    // The excess is reported to the writer and the loop still runs over the first 256 inputs,
    // whose numbers 0 to 255 fit the byte.
    if (m_count > MostInputs)
        w.refuse(StoredColumn{tableName(), columnName(OffsetColumn), columnCaption(OffsetColumn)},
                 tr("%1 inputs; the section numbers at most %2.").arg(m_count).arg(MostInputs));
    w.reserve(8 * qMin(m_count, MostInputs));
    for (int offset = 0; offset < qMin(m_count, MostInputs); ++offset) {
        w.setRow(table, paddedId(offset, OffsetWidth), offset, QStringLiteral("offset"));
        const int r = rowOf.at(offset);
        if (r < 0) {
            // With the defaults, the options byte is 0x03 for an analog input (both flags, type 0)
            // and 0x0B for an RTD one (both flags and type 1, bit 3).
            const pAinConfigRow_t row = defaultRow(offset);
            w.appendFixedU16(quint16(row.mean_size), "default mean size");
            w.appendFixedU8(quint8((row.alfaEnabled ? AlfaEnabled : 0) | (row.rounding ? Rounding : 0)
                                   | typeBits(int(row.inputType))),
                            "default options");
            w.appendCount(offset, 1, tr("%1, input number").arg(table));
            const float alfa = DefaultAlfa;
            quint32 bits = 0;
            // Copies the bit pattern; a cast to quint32 would convert 0.995 to the number 0.
            std::memcpy(&bits, &alfa, sizeof bits);
            w.appendFixedU32(bits, "default alfa");
            continue;
        }
        const auto text = [this, r](int column) { return m_model->item(r, column)->text(); };
        w.appendNumber(integerOf(text(MeanSizeColumn)), 2, storedColumn(MeanSizeColumn));
        // The three pack calls build one options byte, which appendPacked then writes: alfa flag
        // in bit 0, rounding in bit 1, type from bit 3. Both flags with type 2 make 0x01 + 0x02 +
        // 0x18 = 0x1B.
        w.packBits(integerOf(text(AlfaEnabledColumn)), 1, 0, storedColumn(AlfaEnabledColumn));
        w.packBits(integerOf(text(RoundingColumn)), 1, 1, storedColumn(RoundingColumn));
        w.packCode(integerOf(text(InputTypeColumn)), typeCodes, 3, storedColumn(InputTypeColumn));
        w.appendPacked(1);
        w.appendCount(offset, 1, tr("%1, input number").arg(table));
        w.appendReal(realOfText(text(AlfaColumn)), storedColumn(AlfaColumn));
    }
}

QByteArray AinConfigTableData::toByteArray()
{
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

namespace {
// The table follows the device set of the moment first.
template <int InputType>
void sectionForDeviceSet(AinConfigTableData &table, BlockNoManager *numbers, SectionWriter &writer)
{
    // Building a section can therefore change the model and the database, not just read them.
    // Without a block number manager the table keeps the count it has.
    if (numbers)
        table.maxCountChanged(numbers->maxPossibleCount(InputType));
    table.writeSection(writer);
}
} // namespace

void AinConfigTableData::registerImageSections()
{
    // Always placed.
    const auto placed = [](AinConfigTableData &) { return true; };
    // One class serves both sections; the member of ProjectDataTree picks the table, and the
    // template argument picks the input type whose count is asked for. The two must name the same
    // kind.
    TableSection::registerBuilder<AinConfigTableData>(ImageSection::AinConfig, &ProjectDataTree::ainTable, placed,
                                                      &sectionForDeviceSet<AnalogInputType>);
    TableSection::registerBuilder<AinConfigTableData>(ImageSection::RtdConfig, &ProjectDataTree::rtdTable, placed,
                                                      &sectionForDeviceSet<RtdInputType>);
}
