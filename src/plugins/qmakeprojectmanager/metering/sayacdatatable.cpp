/*
 * Keeps meters, their OBIS codes and their programming commands in three database tables, each
 * mirrored by an item model, and turns the models into the binary meter section of the device
 * image. Edits go to the database first and reach the model when the database took them. Codes and
 * commands point to their meter by its id, and the poll frequency lives in a settings table that
 * has no model. The section is written straight from the model cells, while the limit check works
 * on row structs cached until a model changes.
 */
#include "metering/sayacdatatable.h"

#include "comm/crc16modbus.h"
#include "compiler/tablesection.h"
#include "database/databaselog.h"
#include "database/modelchangewatch.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"
#include "records/hexbytestext.h"
#include "records/latin1text.h"


#include <algorithm>
#include <iterator>
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

constexpr int PrefixSize = SayacFields::PrefixBytes;
constexpr int ObisNameSize = SayacFields::ObisNameBytes;
// One command takes 32 bytes: a count byte, the command's bytes, then zeros up to the full size.
constexpr int CommandRecordSize = 32;
// The section stores the number of meters in one byte.
constexpr int MaxMeters = 255;
// Bounds the two-byte counts of codes and commands per meter, and also the section body, whose
// size is passed to the checksum as a quint16.
constexpr int MaxCount16 = 65535;
const char SectionMarker[] = {0x33, 0x44, 0x22, 0x11};

// The password column has INTEGER affinity, so SQLite would turn a bound text such as "0012" into
// the number 12. A value bound as bytes is stored unchanged, which is why the add and update
// methods pass a QByteArray.
const char *const MetersCreate =
    "CREATE TABLE `modc_sayac_data` (`say_id` INTEGER PRIMARY KEY, `prefix` TEXT, `serial` INTEGER, "
    "`err_count` INTEGER, `rx_count` INTEGER, `uart_baud` INTEGER, `modc_speed` INTEGER, `protocol` INTEGER, "
    "`ln_or_sn` INTEGER, `authtype` INTEGER, `client_address` INTEGER, `physical_server` INTEGER, "
    "`logical_server` INTEGER, `meter_port` INTEGER, `meter_ip` INTEGER, `password_len` INTEGER, "
    "`password` INTEGER, `serport_mux` INTEGER, `databit` INTEGER, `parbit` INTEGER, `stopbit` INTEGER)";
// The say_id here and in the command table is a plain column without a foreign key, so the
// database removes nothing by itself when a meter goes; removeSayacRows does it.
const char *const ObisCreate =
    "CREATE TABLE `modc_obis_data` (`oc_id` INTEGER PRIMARY KEY, `say_id` INTEGER, `obis_name` TEXT, "
    "`code1_type` INTEGER, `code1_value` INTEGER, `code2_type` INTEGER, `code2_value` INTEGER, `scaler` INTEGER)";
const char *const CommandsCreate =
    "CREATE TABLE `modc_command_data` (`pc_id` INTEGER PRIMARY KEY, `say_id` INTEGER, `cmd_str` TEXT)";
const char *const SettingsCreate =
    "CREATE TABLE `modc_settings_data` (`set_id` INTEGER PRIMARY KEY, `poll_frequency` INTEGER)";

// This order is shared by the schema, sayacValues, fromModel and the column numbers in
// writeSection. The id stands before it in the model, so prefix is model column 1 and stopbit is
// column 20. The list is split at a comma plus one blank, so each literal that is continued must
// end in that blank.
const char *const MeterColumns =
    "prefix, serial, err_count, rx_count, uart_baud, modc_speed, protocol, ln_or_sn, authtype, client_address, "
    "physical_server, logical_server, meter_port, meter_ip, password_len, password, serport_mux, databit, parbit, "
    "stopbit";

// A stored password: bytes bound as such, numbers of older databases as text.
QString passwordOf(const QVariant &value)
{
    return value.type() == QVariant::ByteArray ? QString::fromLatin1(value.toByteArray()) : value.toString();
}

} // namespace

// The length search stops at the first zero byte or at PasswordSize, so a password that fills the
// whole array needs no terminator.
QString pSayac_DataRow_t::passwordText() const
{
    const char *bytes = reinterpret_cast<const char *>(password);
    return QString::fromLatin1(bytes, int(qstrnlen(bytes, PasswordSize)));
}

// Needs password_len to be set beforehand, since it limits the copy: with a length of 4,
// "12345678" is kept as "1234", and with 0 nothing is kept. The array is zeroed first so that no
// byte of a longer, earlier password remains.
void pSayac_DataRow_t::setPassword(const QString &text)
{
    std::fill(std::begin(password), std::end(password), quint8(0));
    const QByteArray bytes = text.toLatin1();
    const int count = qMin(qMin(int(password_len), int(PasswordSize)), bytes.size());
    for (int i = 0; i < count; ++i)
        password[i] = quint8(bytes.at(i));
}

pSayac_DataRow_t pSayac_DataRow_t::fromModel(const QStandardItemModel *model, int r)
{
    // A cell without an item reads as empty text instead of dereferencing a null pointer.
    const auto text = [model, r](int c) {
        const QStandardItem *item = model->item(r, c);
        return item ? item->text() : QString();
    };
    pSayac_DataRow_t row;
    row.say_id = int(TableData::cellNumber(text(0)));
    row.prefix = text(1);
    row.serial = quint32(TableData::cellNumber(text(2)));
    // The eleven 16-bit fields in column order: entry 0 is read from column 3 and entry 10, the
    // meter port, from column 13. Changing the order here would swap values without any error.
    quint16 *fields[] = {&row.err_count, &row.rx_count, &row.uart_baud, &row.modc_speed, &row.protocol,
                         &row.ln_or_sn, &row.authtype, &row.client_address, &row.physical_server,
                         &row.logical_server, &row.meter_port};
    for (int i = 0; i < 11; ++i)
        *fields[i] = quint16(TableData::cellNumber(text(3 + i)));
    row.meter_ip = quint32(TableData::cellNumber(text(14)));
    // Has to be read before the password, because setPassword copies no more characters than this
    // length.
    row.password_len = quint16(TableData::cellNumber(text(15)));
    // The password's bytes as they are: blanks belong to it.
    row.setPassword(text(16));
    row.serport_mux = quint8(TableData::cellNumber(text(17)));
    row.databit = quint8(TableData::cellNumber(text(18)));
    row.parbit = quint8(TableData::cellNumber(text(19)));
    row.stopbit = quint8(TableData::cellNumber(text(20)));
    return row;
}

// Just the row of the index matters; the columns are reached through its siblings, so an index in
// any column of the row gives the same result.
pObisCodeObjectRow_t pObisCodeObjectRow_t::fromModelIndex(const QModelIndex &index)
{
    const auto number = [&index](int c) { return TableData::cellNumber(index.sibling(index.row(), c).data().toString()); };
    pObisCodeObjectRow_t code;
    code.oc_id = int(number(0));
    code.say_id = int(number(1));
    code.obis_name = index.sibling(index.row(), 2).data().toString();
    code.code1_type = quint8(number(3));
    code.code1_value = quint16(number(4));
    code.code2_type = quint8(number(5));
    code.code2_value = quint16(number(6));
    code.scaler = qint8(number(7));
    return code;
}

namespace {
QStringList columnNames(const char *list)
{
    return QString::fromLatin1(list).split(QStringLiteral(", "));
}
} // namespace

// The entries stand in the order of the table kinds, because the lines below and the base class
// calls use a kind as the index. The column lists set the model columns, and code further down
// addresses these by number, so a new column in the middle shifts those numbers too.
const ModelTableSet::Schema SayacDataTable::TableSchema = [] {
    ModelTableSet::Schema schema = {
        {QStringLiteral("modc_sayac_data"), QStringLiteral("say_id"), QLatin1String(MetersCreate),
         QStringList{QStringLiteral("say_id")} + columnNames(MeterColumns),
         {},
         {QStringLiteral("prefix"), QStringLiteral("password")},
         {}},
        {QStringLiteral("modc_obis_data"), QStringLiteral("oc_id"), QLatin1String(ObisCreate),
         {QStringLiteral("oc_id"), QStringLiteral("say_id"), QStringLiteral("obis_name"), QStringLiteral("code1_type"),
          QStringLiteral("code1_value"), QStringLiteral("code2_type"), QStringLiteral("code2_value"),
          QStringLiteral("scaler")},
         {},
         {QStringLiteral("obis_name")},
         {}},
        {QStringLiteral("modc_command_data"), QStringLiteral("pc_id"), QLatin1String(CommandsCreate),
         {QStringLiteral("pc_id"), QStringLiteral("say_id"), QStringLiteral("cmd_str")},
         {},
         {QStringLiteral("cmd_str")},
         {2}},
    };
    // These byte limits are the same constants writeSection uses for its field widths, so a field
    // is checked against the room it has in the image.
    schema[Commands].hexByteColumns.insert(QStringLiteral("cmd_str"), SayacFields::CommandBytes);
    schema[Meters].latin1TextBytes.insert(QStringLiteral("prefix"), SayacFields::PrefixBytes);
    schema[Meters].latin1TextBytes.insert(QStringLiteral("password"), pSayac_DataRow_t::PasswordSize);
    schema[ObisCodes].latin1TextBytes.insert(QStringLiteral("obis_name"), SayacFields::ObisNameBytes);
    // The widths the records keep the numbers in (the scaler is signed).
    schema[Meters].unsignedBits = unsignedWidths(
        {{32, {"serial", "meter_ip"}},
         {16, {"err_count", "rx_count", "uart_baud", "modc_speed", "protocol", "ln_or_sn", "authtype", "client_address",
               "physical_server", "logical_server", "meter_port", "password_len"}},
         {8, {"serport_mux", "databit", "parbit", "stopbit"}}});
    schema[ObisCodes].unsignedBits =
        unsignedWidths({{8, {"code1_type", "code2_type"}}, {16, {"code1_value", "code2_value"}}});
    schema[ObisCodes].signedBits = unsignedWidths({{8, {"scaler"}}});
    const char *const tables[] = {"meters", "OBIS codes", "commands"};
    for (int kind = Meters; kind <= Commands; ++kind)
        schema[kind].caption = QStringLiteral("Meter reading, %1").arg(QLatin1String(tables[kind]));
    // One caption for each column, in column order. The macro merely marks the text for
    // translation and leaves it as it is, since this schema is built during static initialisation,
    // when no translator is installed yet.
    schema[Meters].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "SID"),           QT_TRANSLATE_NOOP("TableColumns", "Meter Ser. Prefix"),
        QT_TRANSLATE_NOOP("TableColumns", "Meter Serial"),  QT_TRANSLATE_NOOP("TableColumns", "Err Count Ind"),
        QT_TRANSLATE_NOOP("TableColumns", "Rx Count Ind"),  QT_TRANSLATE_NOOP("TableColumns", "Start Baud"),
        QT_TRANSLATE_NOOP("TableColumns", "Modc Baud"),     QT_TRANSLATE_NOOP("TableColumns", "Protocol"),
        QT_TRANSLATE_NOOP("TableColumns", "Logi Name Ref"), QT_TRANSLATE_NOOP("TableColumns", "Auth Type"),
        QT_TRANSLATE_NOOP("TableColumns", "Client Address"), QT_TRANSLATE_NOOP("TableColumns", "Physical Server"),
        QT_TRANSLATE_NOOP("TableColumns", "Logical Server"), QT_TRANSLATE_NOOP("TableColumns", "Meter Port"),
        QT_TRANSLATE_NOOP("TableColumns", "Meter IP"),      QT_TRANSLATE_NOOP("TableColumns", "Pwd Len"),
        QT_TRANSLATE_NOOP("TableColumns", "Password"),      QT_TRANSLATE_NOOP("TableColumns", "SeriPort Mux"),
        QT_TRANSLATE_NOOP("TableColumns", "DataBit"),       QT_TRANSLATE_NOOP("TableColumns", "ParityBit"),
        QT_TRANSLATE_NOOP("TableColumns", "StopBit")};
    schema[ObisCodes].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "ObiD"),       QT_TRANSLATE_NOOP("TableColumns", "SID"),
        QT_TRANSLATE_NOOP("TableColumns", "Obis Name"),  QT_TRANSLATE_NOOP("TableColumns", "Code1 Tip"),
        QT_TRANSLATE_NOOP("TableColumns", "Code1 Value"), QT_TRANSLATE_NOOP("TableColumns", "Code2 Tip"),
        QT_TRANSLATE_NOOP("TableColumns", "Code2 Value"), QT_TRANSLATE_NOOP("TableColumns", "Scaler")};
    schema[Commands].captions = QStringList{QT_TRANSLATE_NOOP("TableColumns", "PCID"),
                                            QT_TRANSLATE_NOOP("TableColumns", "SID"),
                                            QT_TRANSLATE_NOOP("TableColumns", "Command Content")};
    return schema;
}();

SayacDataTable::SayacDataTable(SqliteConnector *connector, QObject *parent)
    : ModelTableSet(TableSchema, connector, parent)
{
    connect(sayacModel(), &QStandardItemModel::itemChanged, this, &SayacDataTable::onSayacTableModelChanged);
    // A change in one of the three models marks the cached rows as stale; they are rebuilt when
    // next asked for, so a series of edits costs a single rebuild.
    for (int kind = Meters; kind <= Commands; ++kind)
        watchModelChanges(model(kind), this, [this] { m_collectedStale = true; });
}

bool SayacDataTable::createTables()
{
    ModelTableSet::createTables();
    // The settings table is not part of the schema, so the base class does not know it; creating,
    // verifying and naming it are each added by hand in this class.
    executeQuery(QLatin1String(SettingsCreate));
    return true;
}

void SayacDataTable::verifyTables()
{
    ModelTableSet::verifyTables();
    createTableIfMissing(QStringLiteral("modc_settings_data"), QLatin1String(SettingsCreate));
}

QStringList SayacDataTable::tableNames() const
{
    return ModelTableSet::tableNames() << QStringLiteral("modc_settings_data");
}

void SayacDataTable::adjustLoadedRow(int kind, const QSqlQuery &query, const QStringList &columns,
                                     QVariantList *values) const
{
    if (kind != Meters)
        return;
    // The password as stored, whole: Build refuses one its field cannot hold. An empty
    // password is stored as 0.
    const QString password = passwordOf(query.value(columns.indexOf(QStringLiteral("password")) + 1));
    (*values)[15] = values->value(14).toLongLong() == 0 && password == QLatin1String("0") ? QString() : password;
}

// Gives the values in the order of MeterColumns, without the id. The password is passed separately
// because the table takes bytes and the model takes text. The two 32-bit numbers are widened to
// qlonglong, which holds their whole unsigned range, for example 3000000000.
QVariantList SayacDataTable::sayacValues(const pSayac_DataRow_t &row, const QVariant &password)
{
    return {row.prefix, qlonglong(row.serial), row.err_count, row.rx_count, row.uart_baud, row.modc_speed,
            row.protocol, row.ln_or_sn, row.authtype, row.client_address, row.physical_server, row.logical_server,
            row.meter_port, qlonglong(row.meter_ip), row.password_len, password, row.serport_mux, row.databit,
            row.parbit, row.stopbit};
}

// The id comes from the database, and the say_id in the given row is ignored, as are its lists of
// codes and commands. If the insert fails, the result is -1 and the model stays as it was.
int SayacDataTable::addSayacRow(pSayac_DataRow_t row)
{
    const QString password = row.passwordText();
    // Bytes, so that a password of digits keeps its leading zeros.
    const int id =
        insertRow(Meters, sayacValues(row, password.isEmpty() ? QByteArray("0") : password.toLatin1()));
    if (id == -1)
        return -1;
    appendModelRow(Meters, id, sayacValues(row, password));
    return id;
}

void SayacDataTable::updateSayacRow(const pSayac_DataRow_t &row)
{
    const QString password = row.passwordText();
    // The model follows the table only when the table took the change; an empty
    // password stays empty.
    if (updateDatabaseRow(Meters, row.say_id, sayacValues(row, password.toLatin1())))
        updateModelRow(Meters, row.say_id, sayacValues(row, password));
}

void SayacDataTable::addObisRow(pObisCodeObjectRow_t row)
{
    // The table's id, not a count of the model.
    addRow(ObisCodes, {row.say_id, row.obis_name, row.code1_type, row.code1_value, row.code2_type, row.code2_value,
                       row.scaler});
}

bool SayacDataTable::addCommandRow(pProgramCommandRow_t row)
{
    // Stored with one trailing blank, as the format has it (a copied command has it
    // already); the section ignores it. The model shows the text as given.
    QString stored = row.cmd_str;
    while (stored.endsWith(QLatin1Char(' ')))
        stored.chop(1);
    const int id = insertRow(Commands, {row.say_id, stored + QLatin1Char(' ')});
    if (id != -1)
        appendModelRow(Commands, id, {row.say_id, row.cmd_str});
    return true;
}

void SayacDataTable::removeModelRows(QStandardItemModel *model, int column, const QList<int> &ids)
{
    const QSet<int> gone(ids.cbegin(), ids.cend());
    // Goes from the last row upwards, so removing a row does not shift the ones still to be
    // visited. Each row needs an item in the id column.
    for (int r = model->rowCount() - 1; r >= 0; --r)
        if (gone.contains(int(cellNumber(model->item(r, column)->text()))))
            model->removeRow(r);
}

bool SayacDataTable::removeSayacRows(const QList<int> &ids)
{
    if (ids.isEmpty())
        return true;
    // The meter and what belongs to it go in one transaction, so a failure part way leaves no
    // meter stripped of its codes. The models are touched after it succeeded, which keeps them
    // equal to the tables.
    const bool stored = runInTransaction([this, &ids] {
        return removeRowsById(QStringLiteral("modc_obis_data"), QStringLiteral("say_id"), ids)
            && removeRowsById(QStringLiteral("modc_command_data"), QStringLiteral("say_id"), ids)
            && removeRowsById(QStringLiteral("modc_sayac_data"), QStringLiteral("say_id"), ids);
    });
    if (!stored)
        return false;
    // In the code and command models the meter id is in column 1; in the meter model it is the
    // row's own id in column 0.
    removeModelRows(obisModel(), 1, ids);
    removeModelRows(commandModel(), 1, ids);
    removeModelRows(sayacModel(), 0, ids);
    return true;
}

bool SayacDataTable::removeObisRows(const QList<int> &ids)
{
    if (!removeRowsById(QStringLiteral("modc_obis_data"), QStringLiteral("oc_id"), ids))
        return false;
    removeModelRows(obisModel(), 0, ids);
    return true;
}

bool SayacDataTable::removeCommandRows(const QList<int> &ids)
{
    if (!removeRowsById(QStringLiteral("modc_command_data"), QStringLiteral("pc_id"), ids))
        return false;
    removeModelRows(commandModel(), 0, ids);
    return true;
}

int SayacDataTable::getPollFrequency()
{
    const QVariant value = queryCustomCommand(QStringLiteral("SELECT poll_frequency FROM modc_settings_data"));
    if (!value.isValid())
        return DefaultPollFrequency;
    return value.type() == QVariant::Bool ? 0 : value.toInt(); // no row yet: 0
}

void SayacDataTable::setPollFrequency(int frequency)
{
    // The settings table starts without a row, so the first call inserts one and later calls
    // update it. If the count itself fails, nothing is written, as it is then unknown which of the
    // two applies.
    const QVariant count = queryCustomCommand(QStringLiteral("SELECT count(poll_frequency) FROM modc_settings_data"));
    if (!count.isValid())
        return;
    if (count.toInt() < 1)
        executeQuery(QStringLiteral("INSERT INTO modc_settings_data (poll_frequency) VALUES (?)"), {frequency});
    else
        executeQuery(QStringLiteral("UPDATE modc_settings_data SET poll_frequency = ?"), {frequency});
}

void SayacDataTable::onSayacTableModelChanged(QStandardItem *)
{
}

// Returns the cached rows, reading the models again if one has changed since the last call. The
// flag is cleared after the read.
QList<pSayac_DataRow_t> SayacDataTable::collectSayacRows() const
{
    if (m_collectedStale) {
        m_collected = readModels();
        m_collectedStale = false;
    }
    return m_collected;
}

QList<pSayac_DataRow_t> SayacDataTable::readModels() const
{
    // Codes and commands grouped by meter in one pass each, in model order.
    QHash<int, QList<pObisCodeObjectRow_t>> codes;
    for (int r = 0; r < obisModel()->rowCount(); ++r) {
        const pObisCodeObjectRow_t code = pObisCodeObjectRow_t::fromModelIndex(obisModel()->index(r, 0));
        codes[code.say_id].append(code);
    }
    QHash<int, QList<pProgramCommandRow_t>> commands;
    for (int r = 0; r < commandModel()->rowCount(); ++r) {
        const int meter = int(cellNumber(commandModel()->item(r, 1)->text()));
        commands[meter].append({int(cellNumber(commandModel()->item(r, 0)->text())), meter, commandModel()->item(r, 2)->text()});
    }
    QList<pSayac_DataRow_t> meters;
    for (int r = 0; r < sayacModel()->rowCount(); ++r) {
        pSayac_DataRow_t row = pSayac_DataRow_t::fromModel(sayacModel(), r);
        // A meter without codes or commands gets empty lists. Codes and commands whose meter id
        // matches no meter are left out of the result.
        row.obisCodes = codes.value(row.say_id);
        row.commands = commands.value(row.say_id);
        meters.append(row);
    }
    return meters;
}

void SayacDataTable::writeCommand(SectionWriter &w, const QString &text, const StoredColumn &column)
{
    // With "A1 B2 C3" this gives the count 3, the three bytes and 28 zeros, 32 bytes in total. The
    // count tells the padding apart from zero bytes that belong to the command.
    const QByteArray bytes = w.hexBytes(text, SayacFields::CommandBytes, column);
    w.appendCount(bytes.size(), 1, tr("Meter reading, command bytes"));
    w.appendHexBytes(bytes, SayacFields::CommandBytes, column);
    w.appendZeros(CommandRecordSize - 1 - bytes.size(), "the command's zero bytes");
}

QByteArray SayacDataTable::commandToBytes(const pProgramCommandRow_t &row)
{
    SectionWriter w;
    writeCommand(w, row.cmd_str,
                 StoredColumn{QStringLiteral("modc_command_data"), QStringLiteral("cmd_str"),
                              QCoreApplication::translate("TableColumns", "Command Content")});
    return w.take();
}

// Runs the same query as getPollFrequency but keeps 64 bits, so a stored number too large for an
// int reaches the section writer as it is and is not cut down on the way.
qint64 SayacDataTable::storedPollFrequency()
{
    const QVariant value = queryCustomCommand(QStringLiteral("SELECT poll_frequency FROM modc_settings_data"));
    if (!value.isValid())
        return DefaultPollFrequency;
    return value.type() == QVariant::Bool ? 0 : value.toLongLong(); // no row yet: 0
}

// Writes the marker, the body length, the checksum and the meter count, then one record per meter
// followed by its codes and its commands. It reads the cells and not the row structs, whose
// narrower fields could already have cut a number. The maps hold model row numbers under the meter
// id.
void SayacDataTable::writeSection(SectionWriter &w)
{
    // Codes and commands grouped by meter in one pass each, in model order.
    QHash<qint64, QVector<int>> codesOf;
    for (int r = 0; r < obisModel()->rowCount(); ++r)
        codesOf[cell(ObisCodes, r, 1)].append(r);
    QHash<qint64, QVector<int>> commandsOf;
    for (int r = 0; r < commandModel()->rowCount(); ++r)
        commandsOf[cell(Commands, r, 1)].append(r);
    const auto number = [this, &w](int kind, int row, int column, int bytes) {
        w.appendNumber(cell(kind, row, column), bytes, storedColumn(kind, column));
    };

    // The marker array has no terminating zero, so its length is given explicitly.
    w.appendFixed(QByteArray(SectionMarker, 4), "section marker");
    // Length and checksum stand before the body but depend on it, so room is kept for them here
    // and they are filled in at the end.
    const int lengthAt = w.reserveCount(4, "body length");
    const int crcAt = w.reserveCount(2, "body checksum");
    const int meters = sayacModel()->rowCount();
    w.appendCount(meters, 1, caption(Meters));
    // The body starts after the meter count, so neither the length nor the checksum covers that
    // byte.
    const int body = w.size();
    for (int m = 0; m < meters; ++m) {
        const qint64 id = cell(Meters, m, 0);
        w.setRow(caption(Meters), id);
        // The serial number precedes the prefix in the record, the reverse of their column order.
        number(Meters, m, 2, 4);
        w.appendText(cellText(Meters, m, 1), PrefixSize, TextCode::Latin1, storedColumn(Meters, 1));
        for (int column = 3; column <= 13; ++column) {
            if (column != 3 || m != 0) {
                number(Meters, m, column, 2);
                continue;
            }
            // The first record carries the poll frequency where the others keep their error count.
            w.setRow(tr("Meter reading, settings"), QStringLiteral("1"), 1);
            w.appendNumber(storedPollFrequency(), 2,
                           StoredColumn{QStringLiteral("modc_settings_data"), QStringLiteral("poll_frequency"),
                                        tr("Meter Poll Frequency")});
            // Switches back to the meter, because the columns that follow belong to it again and
            // not to the settings row.
            w.setRow(caption(Meters), id);
        }
        number(Meters, m, 14, 4);
        number(Meters, m, 15, 2);
        // The password's bytes whole, as many as its length says.
        const QString password = cellText(Meters, m, 16);
        const QByteArray bytes = w.textBytes(password, pSayac_DataRow_t::PasswordSize, TextCode::Latin1,
                                             storedColumn(Meters, 16));
        // The length is stored apart from the password, so the two can disagree: "1234" with a
        // length of 8 is refused with both numbers in the message. Writing goes on afterwards, so
        // later fields are still visited.
        if (cell(Meters, m, 15) != password.size())
            w.refuse(StoredColumn{storedColumn(Meters, 16).table, storedColumn(Meters, 16).column,
                                  tr("%1 and %2").arg(columnCaption(Meters, 16), columnCaption(Meters, 15))},
                     tr("the password has %1 characters and its length says %2; enter the password again in the "
                        "meter's dialog.")
                         .arg(password.size())
                         .arg(cell(Meters, m, 15)));
        w.appendTextBytes(bytes, pSayac_DataRow_t::PasswordSize, TextCode::Latin1, storedColumn(Meters, 16));
        // The field has a fixed width, so a shorter password is filled up with zeros and the
        // fields behind it keep their places.
        w.appendZeros(pSayac_DataRow_t::PasswordSize - bytes.size(), "the password's zero bytes");
        for (int column = 17; column <= 20; ++column)
            number(Meters, m, column, 1);

        const QVector<int> codes = codesOf.value(id);
        w.appendCount(codes.size(), 2, tr("%1, row %2: OBIS codes").arg(caption(Meters)).arg(id));
        for (int c : codes) {
            w.setRow(caption(ObisCodes), cell(ObisCodes, c, 0));
            w.appendText(cellText(ObisCodes, c, 2), ObisNameSize, TextCode::Latin1, storedColumn(ObisCodes, 2));
            number(ObisCodes, c, 3, 1);
            number(ObisCodes, c, 4, 2);
            number(ObisCodes, c, 5, 1);
            number(ObisCodes, c, 6, 2);
            // The scaler is the one signed number in the section, so it does not go through the
            // helper used for the others.
            w.appendSignedNumber(cell(ObisCodes, c, 7), 1, storedColumn(ObisCodes, 7));
        }
        const QVector<int> commands = commandsOf.value(id);
        w.appendCount(commands.size(), 2, tr("%1, row %2: commands").arg(caption(Meters)).arg(id));
        for (int c : commands) {
            w.setRow(caption(Commands), cell(Commands, c, 0));
            writeCommand(w, cellText(Commands, c, 2), storedColumn(Commands, 2));
        }
    }
    const QByteArray bytes = w.data().mid(body);
    // Patched once the body is complete, as its size is known only now. The checksum function gets
    // the size as 16 bits, so a body of 65536 bytes would count as 0; sectionLimitErrors reports
    // bodies above 65535.
    w.patch(lengthAt, quint32(bytes.size()), 4);
    w.patch(crcAt, crc16Modbus(bytes.constData(), quint16(bytes.size())), 2);
}

QByteArray SayacDataTable::toByteArray()
{
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

// Gathers each limit that is exceeded instead of stopping at the first; an empty list means the
// counts and the body size fit.
QStringList SayacDataTable::sectionLimitErrors() const
{
    QStringList errors;
    const QList<pSayac_DataRow_t> meters = collectSayacRows();
    if (meters.size() > MaxMeters)
        errors << tr("Meter reading: %1 meters, at most %2 fit the device image.").arg(meters.size()).arg(MaxMeters);
    qint64 body = 0;
    for (const pSayac_DataRow_t &meter : meters) {
        if (meter.obisCodes.size() > MaxCount16)
            errors << tr("Meter reading: meter %1 has %2 OBIS codes, at most %3 fit.")
                          .arg(meter.say_id).arg(meter.obisCodes.size()).arg(MaxCount16);
        if (meter.commands.size() > MaxCount16)
            errors << tr("Meter reading: meter %1 has %2 commands, at most %3 fit.")
                          .arg(meter.say_id).arg(meter.commands.size()).arg(MaxCount16);
        // A meter takes 64 bytes without its lists and an OBIS code takes 37. With two codes and
        // one short command the sum is 64 + 74 + 32 = 170. These figures repeat the layout in
        // writeSection and must change together with it. The sum has 64 bits, so it cannot wrap
        // before the comparison.
        body += 64 + 37 * qint64(meter.obisCodes.size());
        for (const pProgramCommandRow_t &command : meter.commands) {
            // Its bytes are checked with the stored fields.
            const int bytes = hexBytePieces(command.cmd_str).size();
            // A command counts as a full 32-byte record even when short; one too long for it
            // counts with its real size plus the count byte.
            body += qMax(CommandRecordSize, 1 + bytes);
        }
    }
    if (body > MaxCount16)
        errors << tr("Meter reading: the section needs %1 bytes, at most %2 fit.").arg(body).arg(MaxCount16);
    return errors;
}

void SayacDataTable::registerImageSection()
{
    // Placed only when there is a meter.
    TableSection::registerCheckedBuilder<SayacDataTable>(
        ImageSection::Meter, &ProjectDataTree::meterTable,
        [](SayacDataTable &table) { return table.sayacModel()->rowCount() > 0; },
        [](SayacDataTable &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
