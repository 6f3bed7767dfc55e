/*
 * Checks the variable address and string tables of a project database, both as stored in SQLite
 * and as shown in the item models. Each test opens a file in a fresh temporary directory through
 * openTable(), makes or verifies the tables, acts through RegisterVarTableData, and then reads
 * back with plain SQL and from the model. Opening the same name again within a test stands for
 * closing and reopening a project. The later tests cover the mapping between protocol object types
 * and list indexes, which also decides how a change value is displayed.
 */
#include "database/objecttypes.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// SQLite keeps the text of a CREATE TABLE statement, and the tests compare it character by
// character. The tabs, runs of spaces and mixed quotes are therefore part of the expected value.
const char kVarCreate[] =
    "CREATE TABLE `varaddress_table` ('uid'    INTEGER PRIMARY KEY, `alias`\tTEXT,`line_label`\tINTEGER,"
    "`points_count`  INTEGER,`variable_type` INTEGER,`protocol_type` INTEGER,`start_address` INTEGER,"
    "`object_type`   INTEGER,`object_class`  INTEGER,`trig_send`     INTEGER,`exec_method`   INTEGER,"
    "`send_method`   INTEGER,`change_value`  INTEGER,`description`   TEXT,`qualityregister` INTEGER,"
    "`sendtrig_block` INTEGER,`object_set`    INTEGER)";
const char kStrCreate[] = "CREATE TABLE `string_table` ('uid'    INTEGER PRIMARY KEY, `strtext` TEXT)";

// Gives a null string when the table does not exist, so a comparison with an expected schema then
// fails.
QString schemaText(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"));
    q.addBindValue(table);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

QStringList columnNames(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        out << q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
    return out;
}

// Gives the first field of the first row. No row, or a statement that fails, gives an invalid
// QVariant, which toInt() turns into 0.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

// The table stores a float change value as its raw 32 bits in an integer column. memcpy copies
// them without breaking the aliasing rules: 1.5f becomes 0x3FC00000, which is 1069547520.
quint32 floatBits(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Builds a row with fixed values in the fields a test does not care about. The protocol and object
// type are cut to eight bits, so callers must stay within 0 to 255.
pVarAddressTableRow_t makeRow(const QString &alias, int protocol, int objectType, quint32 change)
{
    pVarAddressTableRow_t row;
    row.alias = alias;
    row.description = QStringLiteral("d");
    row.variable_type = 2;
    row.line_label = 5000;
    row.start_address = 100;
    row.points_count = 1;
    row.protocol_type = quint8(protocol);
    row.object_type = quint8(objectType);
    row.object_class = 2;
    // In the stored row these become trig_send 1, exec_method 0 and send_method 3, as
    // addRowStoresAndShows() reads them back.
    row.setFlags(1, 0, 3);
    row.change_value = change;
    row.qualityregister = 3001;
    row.sendtrig_block = 3002;
    // Larger than the greatest signed 32-bit number, 2147483647, so storing or showing it through
    // an int would be noticed.
    row.object_set = 4000000000u;
    return row;
}

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDatabaseRegisterTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDatabaseSchemasAndStrings();
    void hostileTableKindsRefused_data();
    void hostileTableKindsRefused();
    void endlessTableStopsAtRowLimit();
    void negativeFlagCellsRead();
    void reopenVerifiesWithoutChanges();
    void migrateOlderDatabase();
    void missingTablesAreMade_data();
    void missingTablesAreMade();

    void addRowStoresAndShows();
    void changeValueColumns_data();
    void changeValueColumns();
    void failedInsertLeavesModel();
    void updateRowWritesDatabaseAndModel();
    void failedUpdateLeavesModel();
    void updateColumn_data();
    void updateColumn();
    void columnsWithoutTableColumnFail_data();
    void columnsWithoutTableColumnFail();
    void aliasCheck();
    void textsStoredIntact_data();
    void textsStoredIntact();
    void stringEdits();
    void addRowsInOneTransaction();
    void twoProjectsKeepTheirRows();

    void fillString_data();
    void fillString();
    void objectTypeIndex_data();
    void objectTypeIndex();
    void indexToObjectTypeSeparators();
    void iecNames();
    void commandObjectTypes_data();
    void commandObjectTypes();

private:
    // Opens or reopens a database file of the test directory, without making any tables.
    void openTable(const QString &file);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before m_table, which is built on a raw pointer to it. Members are destroyed in
    // reverse order, so the table goes first.
    std::unique_ptr<SqliteConnector> m_conn;
    std::unique_ptr<RegisterVarTableData> m_table;
};

void TestDatabaseRegisterTables::init()
{
    // Keeps the debug messages of the database category out of the test output.
    // migrateOlderDatabase() lifts this for a while because it expects some of them.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    // Runs before every data row too, so rows that use the same file name never meet each other's
    // file.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestDatabaseRegisterTables::cleanup()
{
    // The table object goes before the connector it points to.
    m_table.reset();
    m_conn.reset();
    QLoggingCategory::setFilterRules(QString());
}

void TestDatabaseRegisterTables::openTable(const QString &file)
{
    // Dropped before the connector is replaced, since it still points to the old one. The old
    // connector closes its database only at the next line, so a second call with the same name
    // reads what was really written to the file.
    m_table.reset();
    m_conn.reset(new SqliteConnector);
    m_conn->setDatabaseName(m_dir->filePath(file));
    QVERIFY(m_conn->open());
    m_table.reset(new RegisterVarTableData(m_conn.get(), nullptr));
}

void TestDatabaseRegisterTables::hostileTableKindsRefused_data()
{
    // Holds SQL statements separated by a vertical bar, so no statement may contain that character
    // itself.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");
    // The control case: untouched tables must pass with no error text.
    QTest::newRow("plain tables") << QString() << QString();
    // The table is dropped first because SQLite does not let a view and a table share a name. The
    // recursive part has no end condition, so reading the view would never finish by itself.
    QTest::newRow("endless view")
        << QStringLiteral("DROP TABLE varaddress_table|CREATE VIEW varaddress_table AS WITH RECURSIVE c(x) AS "
                          "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x AS uid FROM c")
        << QStringLiteral("The project database is refused: varaddress_table is a view, not a table.");
    // Both names stay real tables here, so only a look at the triggers can refuse this file.
    QTest::newRow("trigger")
        << QStringLiteral("CREATE TRIGGER grow AFTER INSERT ON string_table BEGIN "
                          "INSERT INTO string_table(strtext) VALUES (NEW.strtext); END")
        << QStringLiteral("The project database is refused: its table string_table carries a trigger.");
}

// A project database is outside input: a view or trigger in place of a table
// could read without end or write elsewhere. It is refused before use, and
// nothing is written into it.
void TestDatabaseRegisterTables::hostileTableKindsRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    openTable(QStringLiteral("hostile.data"));
    QVERIFY(m_table->createTables());
    // SkipEmptyParts makes the empty setup run no statement at all.
    for (const QString &statement : setup.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        QVERIFY2(QSqlQuery(m_conn->database()).exec(statement), qPrintable(statement));
    m_conn.reset();
    m_table.reset();
    // Taken while the test holds no open connection, so the bytes are those left on disk after the
    // setup.
    const QByteArray before = readAll(m_dir->filePath(QStringLiteral("hostile.data")));
    openTable(QStringLiteral("hostile.data"));
    QString text;
    // The result and the text go together: true with an empty text, or false with the reason.
    QCOMPARE(m_table->checkTableKinds(&text), error.isEmpty());
    QCOMPARE(text, error);
    m_table.reset();
    m_conn.reset();
    // Comparing the whole file also catches a write that would leave the rows and schemas looking
    // the same.
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("hostile.data"))), before);
}

void TestDatabaseRegisterTables::endlessTableStopsAtRowLimit()
{
    openTable(QStringLiteral("endless.data"));
    // The recursion has no end condition, so only the row limit of selectRows() can stop the
    // reading.
    QVERIFY(QSqlQuery(m_conn->database())
                .exec(QStringLiteral("CREATE VIEW endless AS WITH RECURSIVE c(x) AS "
                                     "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c")));
    int rows = 0;
    // Also an expectation: the test fails if this warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "More than 1000000 rows: the rest is not read. SELECT x FROM endless");
    // Reaching the limit counts as failure, yet the rows read up to then have already been passed
    // to the callback, exactly MaxRows of them.
    QVERIFY(!m_table->selectRows(QStringLiteral("SELECT x FROM endless"), {}, [&rows](const QSqlQuery &) { ++rows; }));
    QCOMPARE(rows, TableData::MaxRows);
}

// Cells of a file from outside may hold negative numbers where the flags are
// packed; they are read without undefined shifts (scripts/sanitize checks it).
void TestDatabaseRegisterTables::negativeFlagCellsRead()
{
    openTable(QStringLiteral("negative.data"));
    QVERIFY(m_table->createTables());
    // The columns left out of the statement stay NULL, so the row is also read with most of its
    // cells empty.
    QVERIFY(QSqlQuery(m_conn->database())
                .exec(QStringLiteral("INSERT INTO varaddress_table(alias, line_label, trig_send, exec_method, send_method) "
                                     "VALUES ('n', 5, -51070, -1, -3)")));
    m_table->initVarTableModels();
    QCOMPARE(m_table->getAdrVarTableModel()->rowCount(), 1);
    // The result is not looked at. The call is here so that the negative flags also pass through
    // the export code when a sanitizer is watching.
    m_table->toByteArray(true);
}

void TestDatabaseRegisterTables::newDatabaseSchemasAndStrings()
{
    openTable(QStringLiteral("new.data"));
    QVERIFY(m_table->createTables());
    const QSqlDatabase db = m_conn->database();
    QCOMPARE(schemaText(db, QStringLiteral("varaddress_table")), QString::fromLatin1(kVarCreate));
    QCOMPARE(schemaText(db, QStringLiteral("string_table")), QString::fromLatin1(kStrCreate));
    // Checks the columns as SQLite parsed them, independent of how the statement was written.
    QCOMPARE(columnNames(db, QStringLiteral("varaddress_table")),
             QStringList() << "uid|INTEGER" << "alias|TEXT" << "line_label|INTEGER" << "points_count|INTEGER"
                           << "variable_type|INTEGER" << "protocol_type|INTEGER" << "start_address|INTEGER"
                           << "object_type|INTEGER" << "object_class|INTEGER" << "trig_send|INTEGER"
                           << "exec_method|INTEGER" << "send_method|INTEGER" << "change_value|INTEGER"
                           << "description|TEXT" << "qualityregister|INTEGER" << "sendtrig_block|INTEGER"
                           << "object_set|INTEGER");
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM string_table")).toInt(), 64);
    // Together with the count of 64 this proves that the ids run from 1 to 64 without a gap, since
    // a primary key has no duplicates.
    QCOMPARE(scalar(db, QStringLiteral("SELECT min(uid) || '-' || max(uid) FROM string_table")).toString(), QStringLiteral("1-64"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM string_table WHERE strtext = ''")).toInt(), 64);

    m_table->initVarTableModels();
    QStandardItemModel *strings = m_table->getStringTableModel();
    QCOMPARE(strings->rowCount(), 64);
    // The shown number is the id less one, padded to three digits: id 1 shows as 000 and id 64 as
    // 063.
    QCOMPARE(strings->item(0, 0)->text(), QStringLiteral("000"));
    QCOMPARE(strings->item(63, 0)->text(), QStringLiteral("063"));
    QVERIFY(!strings->item(0, 0)->isEditable());
    QVERIFY(strings->item(0, 1)->isEditable());
    // Null and empty strings compare equal in Qt, so 64 default-made strings stand for 64 empty
    // texts.
    QCOMPARE(m_table->getStringTable(), QVector<QString>(64).toList());
    QCOMPARE(m_table->getAdrVarTableModel()->rowCount(), 0);
    // Two more than the 17 table columns: the short and long pulse have columns in the model but
    // share change_value in the table.
    QCOMPARE(m_table->getAdrVarTableModel()->columnCount(), 19);
    QCOMPARE(m_table->getDbName(), m_dir->filePath(QStringLiteral("new.data")));
}

void TestDatabaseRegisterTables::reopenVerifiesWithoutChanges()
{
    openTable(QStringLiteral("re.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("A"), 0, 6, floatBits(2.5f)));
    openTable(QStringLiteral("re.data"));
    // On a complete database this must change nothing. Adding the default strings again would give
    // 128 rows instead of 64.
    m_table->verifyTables();
    const QSqlDatabase db = m_conn->database();
    QCOMPARE(schemaText(db, QStringLiteral("varaddress_table")), QString::fromLatin1(kVarCreate));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM string_table")).toInt(), 64);
    m_table->initVarTableModels();
    QCOMPARE(m_table->getAdrVarTableModel()->rowCount(), 1);
    // The bits of 2.5f went through the file and are turned back into text when the model is
    // filled.
    QCOMPARE(m_table->getAdrVarTableModel()->item(0, RegisterVarTableData::COL_CHANGEVALUE)->text(), QStringLiteral("2.5"));
}

void TestDatabaseRegisterTables::missingTablesAreMade_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::newRow("variable addresses") << QStringList{"varaddress_table"};
    QTest::newRow("strings") << QStringList{"string_table"};
    QTest::newRow("both") << QStringList{"varaddress_table", "string_table"};
}

// Drops one or both tables, then expects verifyTables() to make just the lost ones again: a new
// string table gets its 64 rows, and a table that was not dropped keeps its content.
void TestDatabaseRegisterTables::missingTablesAreMade()
{
    QFETCH(QStringList, dropped);
    openTable(QStringLiteral("missing.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("A"), 0, 6, floatBits(2.5f)));
    QSqlQuery q(m_conn->database());
    for (const QString &table : dropped)
        QVERIFY(q.exec(QStringLiteral("DROP TABLE %1").arg(table)));
    openTable(QStringLiteral("missing.data"));
    m_table->verifyTables();
    const QSqlDatabase db = m_conn->database();
    QCOMPARE(schemaText(db, QStringLiteral("varaddress_table")), QString::fromLatin1(kVarCreate));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM string_table")).toInt(), 64);
    m_table->initVarTableModels();
    // The row added before the drop is still there when only the string table was lost.
    QCOMPARE(m_table->getAdrVarTableModel()->rowCount(), dropped.contains(QStringLiteral("varaddress_table")) ? 0 : 1);
    // Both tables take rows again.
    QVERIFY(m_table->addAdrRow(makeRow(QStringLiteral("B"), 0, 6, floatBits(1.5f))) != -1);
    // One row if the address table was made anew, two if the earlier row A survived beside B.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM varaddress_table")).toInt(),
             dropped.contains(QStringLiteral("varaddress_table")) ? 1 : 2);
}

void TestDatabaseRegisterTables::migrateOlderDatabase()
{
    const QString fixture = QStringLiteral(LF_TEST_DATA_DIR "/old_project.data");
    // Works on a copy, because the migration alters the file and the fixture must stay as it is.
    QVERIFY(QFile::copy(fixture, m_dir->filePath(QStringLiteral("old.data"))));
    // QFile::copy() carries the permissions over, so a read-only fixture would give a copy that
    // cannot be migrated.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("old.data")), QFile::ReadOwner | QFile::WriteOwner);
    openTable(QStringLiteral("old.data"));

    // Lets the debug messages through again. Each message announced below must really arrive, or
    // the test fails.
    QLoggingCategory::setFilterRules(QString());
    for (const char *column : {"qualityregister", "exec_method", "sendtrig_block", "object_set"})
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Missing column added : varaddress_table.%1").arg(QLatin1String(column))));
    // Takes in one further debug message, whatever its text.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(".*")));
    m_table->verifyTables();
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));

    const QSqlDatabase db = m_conn->database();
    const QStringList cols = columnNames(db, QStringLiteral("varaddress_table"));
    // The old table has 13 columns and SQLite appends added ones at the end. exec_method is thus
    // column 14 here but column 10 in a new database, so reading cells by a fixed position would
    // mix up the two layouts.
    QCOMPARE(cols.mid(13), QStringList() << "qualityregister|INTEGER" << "exec_method|INTEGER"
                                         << "sendtrig_block|INTEGER" << "object_set|INTEGER");
    // Counts all three old rows only if the new columns were filled with 0. A NULL is not equal to
    // 0 in SQL and would drop its row from the count.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM varaddress_table WHERE object_set = 0 AND exec_method = 0 "
                                       "AND qualityregister = 0 AND sendtrig_block = 0")).toInt(), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM string_table")).toInt(), 64);
    QCOMPARE(scalar(db, QStringLiteral("SELECT max(uid) FROM string_table")).toInt(), 64);
    // This is the four-letter text, not an SQL NULL. None of the migrated strings may hold it.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM string_table WHERE strtext = 'NULL'")).toInt(), 0);

    m_table->initVarTableModels();
    const QStringList strings = m_table->getStringTable();
    QCOMPARE(strings.size(), 64);
    QCOMPARE(strings.at(0), QStringLiteral("S1"));
    // The apostrophe, placeholder and semicolon must come through the migration unchanged.
    QCOMPARE(strings.at(1), QStringLiteral("it's %1; done"));
    QCOMPARE(strings.at(2), QString());
    QCOMPARE(strings.at(4), QString());
    QCOMPARE(strings.at(63), QStringLiteral("S64"));

    QStandardItemModel *m = m_table->getAdrVarTableModel();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->item(1, RegisterVarTableData::COL_ID)->text(), QStringLiteral("0002"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_DESCRIPTION)->text(), QStringLiteral("it's a relay"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_OBJECTSET)->text(), QStringLiteral("0"));
    // The model shows the list index, not the object type itself: 21 is the index of type 12 under
    // protocol 1, as in objectTypeIndex_data(). For that type the change value is split into two
    // pulse lengths, so the next two columns hold numbers instead of a dash.
    QCOMPARE(m->item(1, RegisterVarTableData::COL_OBJTYPE)->text(), QStringLiteral("21"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_SHORTPULSE)->text(), QStringLiteral("3005"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_LONGPULSE)->text(), QStringLiteral("3010"));
    QCOMPARE(m->item(0, RegisterVarTableData::COL_SENDPERIOD)->text(), QStringLiteral("1"));
    QCOMPARE(m->item(0, RegisterVarTableData::COL_SENDMETHOD)->text(), QStringLiteral("2"));
    QCOMPARE(m->item(0, RegisterVarTableData::COL_EXECMETHOD)->text(), QStringLiteral("0"));
    QCOMPARE(m->item(2, RegisterVarTableData::COL_CHANGEVALUE)->text(), QStringLiteral("100"));
    QCOMPARE(m->item(2, RegisterVarTableData::COL_OBJTYPE)->text(), QStringLiteral("41"));
}

void TestDatabaseRegisterTables::addRowStoresAndShows()
{
    openTable(QStringLiteral("add.data"));
    m_table->createTables();
    pVarAddressTableRow_t row = makeRow(QStringLiteral("Flow"), 0, 6, floatBits(1.5f));
    row.uid = 99;   // ignored
    row.line_label_name = QStringLiteral("#FLOW");
    // Returns the id that the database gave, which is 1 in an empty table whatever uid the row
    // carried.
    const int id = m_table->addAdrRow(row);
    QCOMPARE(id, 1);
    const QSqlDatabase db = m_conn->database();
    QSqlQuery q(db);
    // Names each column, so the comparison does not depend on their order in the table.
    QVERIFY(q.exec(QStringLiteral("SELECT uid, alias, line_label, points_count, variable_type, protocol_type, start_address, "
                                  "object_type, object_class, trig_send, exec_method, send_method, change_value, description, "
                                  "qualityregister, sendtrig_block, object_set FROM varaddress_table")));
    QVERIFY(q.next());
    QStringList values;
    for (int i = 0; i < 17; ++i)
        values << q.value(i).toString();
    // 1069547520 is the bit pattern of 1.5f, and 4000000000 shows that object_set is not stored as
    // a signed 32-bit number.
    QCOMPARE(values, QStringList() << "1" << "Flow" << "5000" << "1" << "2" << "0" << "100" << "6" << "2" << "1"
                                   << "0" << "3" << "1069547520" << "d" << "3001" << "3002" << "4000000000");

    // No reload in between: adding a row to the database also appends it to the model.
    QStandardItemModel *m = m_table->getAdrVarTableModel();
    QCOMPARE(m->rowCount(), 1);
    QStringList texts;
    for (int c = 0; c < 19; ++c)
        texts << m->item(0, c)->text();
    // The model has its own column order. Send method 3 comes before execution method 0, and the
    // quality register before the description, the reverse of the table. A dash marks a pulse
    // column that does not apply to the type.
    QCOMPARE(texts, QStringList() << "0001" << "Flow" << "#FLOW" << "1" << "2" << "0" << "100" << "6" << "2" << "1"
                                  << "3" << "0" << "1.5" << "3001" << "d" << "3002" << "-" << "-" << "4000000000");
    // Role 257 is Qt::UserRole + 1. It keeps the raw 32 bits beside the shown text, so nothing is
    // lost to rounding.
    QCOMPARE(m->item(0, RegisterVarTableData::COL_CHANGEVALUE)->data(257).toInt(), 1069547520);
    for (int c = 0; c < 19; ++c) {
        // Only the alias, the start address and the description can be edited in place.
        const bool editable = c == 1 || c == 6 || c == 14;
        QCOMPARE(m->item(0, c)->isEditable(), editable);
    }
}

// Whether a change value is a float or a pair of pulse lengths depends on protocol and object type
// together. Type 12 is a pair under protocol 1 but a float under protocol 0, and type 45 is a pair
// under protocol 3 but a float under protocol 2, although both show index 61.
void TestDatabaseRegisterTables::changeValueColumns_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("objectType");
    QTest::addColumn<quint32>("change");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("shortPulse");
    QTest::addColumn<QString>("longPulse");
    QTest::addColumn<QString>("index");

    // The short pulse sits in the low 16 bits and the long one in the high 16 bits: 3010 * 65536 +
    // 3005 = 197266365.
    const quint32 pulses = (3010u << 16) | 3005u;
    QTest::newRow("dnp3 group 12") << 1 << 12 << pulses << "-" << "3005" << "3010" << "21";
    QTest::newRow("dnp3 group 41") << 1 << 41 << pulses << "-" << "3005" << "3010" << "25";
    QTest::newRow("modbus type 12") << 0 << 12 << floatBits(1.5f) << "1.5" << "-" << "-" << "12";
    QTest::newRow("iec101 type 45") << 2 << 45 << floatBits(0.25f) << "0.25" << "-" << "-" << "61";
    QTest::newRow("iec104 type 45") << 3 << 45 << pulses << "-" << "3005" << "3010" << "61";
    // The text is cut to eight significant digits, so 123456.789 shows as 123456.79.
    QTest::newRow("iec104 type 13") << 3 << 13 << floatBits(123456.789f) << "123456.79" << "-" << "-" << "41";
    QTest::newRow("dnp3 group 30") << 1 << 30 << floatBits(-2.0f) << "-2" << "-" << "-" << "22";
}

void TestDatabaseRegisterTables::changeValueColumns()
{
    QFETCH(int, protocol);
    QFETCH(int, objectType);
    QFETCH(quint32, change);
    QFETCH(QString, shown);
    QFETCH(QString, shortPulse);
    QFETCH(QString, longPulse);
    QFETCH(QString, index);
    openTable(QStringLiteral("cv.data"));
    m_table->createTables();
    QVERIFY(m_table->addAdrRow(makeRow(QStringLiteral("X"), protocol, objectType, change)) > 0);
    m_table->initVarTableModels();   // the same texts after a reload
    QStandardItemModel *m = m_table->getAdrVarTableModel();
    QCOMPARE(m->item(0, RegisterVarTableData::COL_CHANGEVALUE)->text(), shown);
    // The cast brings back values with the top bit set. The bits of -2.0f are 0xC0000000, which is
    // a negative number when read as an int.
    QCOMPARE(quint32(m->item(0, RegisterVarTableData::COL_CHANGEVALUE)->data(257).toInt()), change);
    QCOMPARE(m->item(0, RegisterVarTableData::COL_SHORTPULSE)->text(), shortPulse);
    QCOMPARE(m->item(0, RegisterVarTableData::COL_LONGPULSE)->text(), longPulse);
    QCOMPARE(m->item(0, RegisterVarTableData::COL_OBJTYPE)->text(), index);
}

void TestDatabaseRegisterTables::failedInsertLeavesModel()
{
    openTable(QStringLiteral("fail.data"));   // no tables
    // The insert comes first, and the model gets a row only if it succeeded. Otherwise the view
    // would show a row that the database does not have.
    QCOMPARE(m_table->addAdrRow(makeRow(QStringLiteral("X"), 0, 0, 0)), -1);
    QCOMPARE(m_table->getAdrVarTableModel()->rowCount(), 0);
    pStrTableRow_t s;
    s.strtext = QStringLiteral("x");
    QCOMPARE(m_table->addStringRow(s), -1);
    QCOMPARE(m_table->getStringTableModel()->rowCount(), 0);
    // A later failure never hands out the id of an earlier successful insert.
    QSqlQuery(m_conn->database()).exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    // SQLite remembers the last inserted row id for each connection, and after this it is 1. A
    // failed insert that simply returned that id would look like a success.
    QSqlQuery(m_conn->database()).exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    QCOMPARE(m_table->addStringRowtoDatabase(s), -1);
}

void TestDatabaseRegisterTables::updateRowWritesDatabaseAndModel()
{
    openTable(QStringLiteral("upd.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("A"), 0, 6, floatBits(1.0f)));
    m_table->addAdrRow(makeRow(QStringLiteral("B"), 0, 6, floatBits(1.0f)));
    QStandardItemModel *m = m_table->getAdrVarTableModel();
    // Puts a known text into the label cell, to show later that an update without a matching block
    // leaves it alone.
    m->item(1, RegisterVarTableData::COL_LINELABEL)->setText(QStringLiteral("#OLD"));
    // Connected after the setText() above, which itself changes the data.
    QSignalSpy changed(m, &QStandardItemModel::dataChanged);

    pVarAddressTableRow_t row = makeRow(QStringLiteral("B2"), 1, 12, (3010u << 16) | 3005u);
    row.uid = 2;
    row.start_address = 7;
    row.description = QStringLiteral("it's; %1");
    // No block has this name, so the number 5000 from makeRow() is not kept either: the update
    // stores -1 as the line label.
    row.line_label_name = QStringLiteral("#NOBLOCK :: NAME");
    QVERIFY(m_table->updateAdrRow(row));
    // The items are changed without dataChanged, so whoever listens to that signal does not hear
    // of this update.
    QCOMPARE(changed.count(), 0);

    const QSqlDatabase db = m_conn->database();
    QCOMPARE(scalar(db, QStringLiteral("SELECT line_label FROM varaddress_table WHERE uid=2")).toInt(), -1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT alias FROM varaddress_table WHERE uid=2")).toString(), QStringLiteral("B2"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT description FROM varaddress_table WHERE uid=2")).toString(), QStringLiteral("it's; %1"));
    // The packed pulse lengths: 3010 * 65536 + 3005.
    QCOMPARE(scalar(db, QStringLiteral("SELECT change_value FROM varaddress_table WHERE uid=2")).toLongLong(), qlonglong(197266365));
    // The other row must be untouched, which proves that the update is limited to the given id.
    QCOMPARE(scalar(db, QStringLiteral("SELECT alias FROM varaddress_table WHERE uid=1")).toString(), QStringLiteral("A"));

    QCOMPARE(m->item(1, RegisterVarTableData::COL_ALIAS)->text(), QStringLiteral("B2"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_LINELABEL)->text(), QStringLiteral("#OLD"));   // no block found
    QCOMPARE(m->item(1, RegisterVarTableData::COL_STARTADR)->text(), QStringLiteral("7"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_CHANGEVALUE)->text(), QStringLiteral("-"));
    // The shown text is a dash because the row now holds pulses, but the raw value is still kept
    // under the data role.
    QCOMPARE(m->item(1, RegisterVarTableData::COL_CHANGEVALUE)->data(257).toInt(), 197266365);
    QCOMPARE(m->item(1, RegisterVarTableData::COL_SHORTPULSE)->text(), QStringLiteral("3005"));
    QCOMPARE(m->item(0, RegisterVarTableData::COL_ALIAS)->text(), QStringLiteral("A"));
}

void TestDatabaseRegisterTables::failedUpdateLeavesModel()
{
    openTable(QStringLiteral("updfail.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("A"), 0, 6, 0));
    // Removes the table behind the back of the table object, so that the update statement fails
    // while the model still has its row.
    QSqlQuery(m_conn->database()).exec(QStringLiteral("DROP TABLE varaddress_table"));
    pVarAddressTableRow_t row = makeRow(QStringLiteral("Changed"), 0, 6, 0);
    row.uid = 1;
    QVERIFY(!m_table->updateAdrRow(row));
    QCOMPARE(m_table->getAdrVarTableModel()->item(0, RegisterVarTableData::COL_ALIAS)->text(), QStringLiteral("A"));
}

void TestDatabaseRegisterTables::updateColumn_data()
{
    // This is the column number of the model, while tableColumn names the matching database
    // column. The two orders differ: the send method is model column 10 but table column 11.
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("tableColumn");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("alias") << 1 << QVariant("O'Neil") << "alias" << QVariant("O'Neil");
    // Does not fit into 16 bits, whose greatest value is 65535.
    QTest::newRow("start address") << 6 << QVariant("70000") << "start_address" << QVariant(70000);
    // Number columns take a number or 0. A text that is not entirely a number is not cut down to
    // its leading 12, and the rest of it is not run as SQL.
    QTest::newRow("start address not a number") << 6 << QVariant("12; DROP TABLE x") << "start_address" << QVariant(0);
    QTest::newRow("description") << 14 << QVariant("a;b %1 '") << "description" << QVariant("a;b %1 '");
    // The greatest unsigned 32-bit value, given as a long long because it does not fit into an
    // int.
    QTest::newRow("object set") << 18 << QVariant("4294967295") << "object_set" << QVariant(4294967295LL);
    QTest::newRow("send method") << 10 << QVariant(2) << "send_method" << QVariant(2);
}

void TestDatabaseRegisterTables::updateColumn()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, tableColumn);
    QFETCH(QVariant, stored);
    openTable(QStringLiteral("col.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("A"), 0, 6, 0));
    // The last argument is the id of the row, counted from 1.
    QVERIFY(m_table->updateAdrDatabaseColumn(column, value, 1));
    const QVariant read = scalar(m_conn->database(), QStringLiteral("SELECT %1 FROM varaddress_table WHERE uid=1").arg(tableColumn));
    // Compared as text, since SQLite hands integers back in a wider type than the expected int.
    QCOMPARE(read.toString(), stored.toString());
    QCOMPARE(m_table->getAdrDatabaseValue(column, 1).toString(), stored.toString());
    // An id that does not exist gives an invalid QVariant, unlike a column without storage, which
    // gives -1.
    QVERIFY(!m_table->getAdrDatabaseValue(column, 42).isValid());
    QCOMPARE(scalar(m_conn->database(), QStringLiteral("SELECT count(*) FROM varaddress_table")).toInt(), 1);
}

void TestDatabaseRegisterTables::columnsWithoutTableColumnFail_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("id") << 0;
    // Both pulse columns are derived from change_value and have no database column of their own.
    QTest::newRow("short pulse") << 16;
    QTest::newRow("long pulse") << 17;
    // The last column of the model is 18.
    QTest::newRow("past the end") << 19;
}

void TestDatabaseRegisterTables::columnsWithoutTableColumnFail()
{
    QFETCH(int, column);
    openTable(QStringLiteral("nocol.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("A"), 0, 6, 0));
    QVERIFY(!m_table->updateAdrDatabaseColumn(column, QVariant(5), 1));
    // Reading reports such a column with -1 rather than with an invalid QVariant, so callers can
    // tell it from a missing row.
    QCOMPARE(m_table->getAdrDatabaseValue(column, 1), QVariant(-1));
}

void TestDatabaseRegisterTables::aliasCheck()
{
    openTable(QStringLiteral("alias.data"));
    m_table->createTables();
    m_table->addAdrRow(makeRow(QStringLiteral("it's"), 0, 6, 0));
    QVERIFY(m_table->checkAdrAlias(QStringLiteral("it's")));
    // The comparison respects case.
    QVERIFY(!m_table->checkAdrAlias(QStringLiteral("It's")));
    // Bound as a value, the text is just an alias that nobody uses. Pasted into the statement, its
    // OR part would be true for every row.
    QVERIFY(!m_table->checkAdrAlias(QStringLiteral("x' OR '1'='1")));
    QSqlQuery(m_conn->database()).exec(QStringLiteral("DROP TABLE varaddress_table"));
    // A query that fails counts as "not in use", the same answer as for an unknown alias.
    QVERIFY(!m_table->checkAdrAlias(QStringLiteral("it's")));
}

void TestDatabaseRegisterTables::textsStoredIntact_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << "Operator's panel";
    // Would be altered if the statement were put together with QString::arg(), which replaces such
    // markers.
    QTest::newRow("placeholders") << "%1 of %2";
    QTest::newRow("semicolon") << "a'); DELETE FROM varaddress_table; --";
    QTest::newRow("unicode") << QString::fromUtf8("Ölstand ≥ 5");
}

void TestDatabaseRegisterTables::textsStoredIntact()
{
    QFETCH(QString, text);
    openTable(QStringLiteral("txt.data"));
    m_table->createTables();
    pVarAddressTableRow_t row = makeRow(text, 0, 6, 0);
    // Differs from the alias, so swapping the two columns would be noticed.
    row.description = text + text;
    QVERIFY(m_table->addAdrRow(row) > 0);
    // A second row, so that the count of 2 below shows that no text deleted or merged anything.
    QVERIFY(m_table->addAdrRow(makeRow(QStringLiteral("other"), 0, 6, 0)) > 0);
    // The last argument counts rows from 0 here, so this is the string read back with at(5), not
    // the one with id 5.
    QVERIFY(m_table->updateStringDatabaseColumn(1, text, 5));
    m_table->initVarTableModels();
    QStandardItemModel *m = m_table->getAdrVarTableModel();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->item(0, RegisterVarTableData::COL_ALIAS)->text(), text);
    QCOMPARE(m->item(0, RegisterVarTableData::COL_DESCRIPTION)->text(), text + text);
    QCOMPARE(m_table->getStringTable().at(5), text);
    QCOMPARE(m_table->getStringTable().size(), 64);
}

void TestDatabaseRegisterTables::stringEdits()
{
    openTable(QStringLiteral("str.data"));
    m_table->createTables();
    QVERIFY(m_table->updateStringDatabaseColumn(1, QStringLiteral("First"), 0));
    // Writing takes the row number from 0 and reading takes the id from 1, so row 0 and id 1 are
    // the same string.
    QCOMPARE(m_table->getStringDatabaseValue(1, 1).toString(), QStringLiteral("First"));
    // Column 0 holds the running number, which comes from the id and cannot be written.
    QVERIFY(!m_table->updateStringDatabaseColumn(0, QStringLiteral("x"), 0));
    QCOMPARE(m_table->getStringDatabaseValue(0, 1), QVariant(-1));
    QVERIFY(!m_table->getStringDatabaseValue(1, 65).isValid());

    m_table->initVarTableModels();
    pStrTableRow_t s;
    s.strtext = QStringLiteral("extra");
    // The default strings use ids 1 to 64, so the next one is 65 and shows as 064 in row 64.
    QCOMPARE(m_table->addStringRow(s), 65);
    QStandardItemModel *m = m_table->getStringTableModel();
    QCOMPARE(m->rowCount(), 65);
    QCOMPARE(m->item(64, 0)->text(), QStringLiteral("064"));
    QCOMPARE(m->item(64, 1)->text(), QStringLiteral("extra"));
    // The edit was made before initVarTableModels(), which read it from the database.
    QCOMPARE(m_table->getStringTable().first(), QStringLiteral("First"));
}

void TestDatabaseRegisterTables::addRowsInOneTransaction()
{
    openTable(QStringLiteral("bulk.data"));
    m_table->createTables();
    QList<pVarAddressTableRow_t> rows;
    for (int i = 0; i < 500; ++i) {
        pVarAddressTableRow_t row = makeRow(QStringLiteral("V%1").arg(i), 0, 6, floatBits(float(i)));
        row.start_address = quint32(i);
        rows << row;
    }
    // Returns the number of rows stored, not an id as addAdrRow() does.
    QCOMPARE(m_table->addAdrRows(rows), 500);
    QStandardItemModel *m = m_table->getAdrVarTableModel();
    QCOMPARE(m->rowCount(), 500);
    // Row numbers start at 0 and ids at 1, so the last row, 499, has id 500.
    QCOMPARE(m->item(499, RegisterVarTableData::COL_ID)->text(), QStringLiteral("0500"));
    QCOMPARE(m->item(499, RegisterVarTableData::COL_ALIAS)->text(), QStringLiteral("V499"));
    QCOMPARE(scalar(m_conn->database(), QStringLiteral("SELECT count(*) FROM varaddress_table")).toInt(), 500);
    // The same stored rows as one by one.
    QCOMPARE(scalar(m_conn->database(), QStringLiteral("SELECT change_value FROM varaddress_table WHERE uid=3")).toLongLong(),
             qlonglong(floatBits(2.0f)));
    m_table->initVarTableModels();
    // The reload replaces the rows. Appending to the existing ones would give 1000. The model
    // object stays the same, so the pointer taken earlier is still good.
    QCOMPARE(m->rowCount(), 500);

    openTable(QStringLiteral("bulkfail.data"));   // no table: nothing stored, nothing shown
    QCOMPARE(m_table->addAdrRows(rows), 0);
    QCOMPARE(m_table->getAdrVarTableModel()->rowCount(), 0);
}

void TestDatabaseRegisterTables::twoProjectsKeepTheirRows()
{
    // Both databases are open at once. Each table object must query through its own connector, or
    // the row added to one project would turn up in the other.
    SqliteConnector a;
    a.setDatabaseName(m_dir->filePath(QStringLiteral("a.data")));
    QVERIFY(a.open());
    SqliteConnector b;
    b.setDatabaseName(m_dir->filePath(QStringLiteral("b.data")));
    QVERIFY(b.open());
    RegisterVarTableData ta(&a, nullptr);
    RegisterVarTableData tb(&b, nullptr);
    ta.createTables();
    tb.createTables();
    ta.addAdrRow(makeRow(QStringLiteral("onlyA"), 0, 6, 0));
    tb.initVarTableModels();
    QCOMPARE(tb.getAdrVarTableModel()->rowCount(), 0);
    QVERIFY(!tb.checkAdrAlias(QStringLiteral("onlyA")));
    QVERIFY(ta.checkAdrAlias(QStringLiteral("onlyA")));
}

void TestDatabaseRegisterTables::fillString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pad") << "7" << "0" << 4 << "0007";
    QTest::newRow("two digits") << "7" << "0" << 2 << "07";
    QTest::newRow("longer stays") << "12345" << "0" << 4 << "12345";
    // An empty filler can never reach the wanted length, so the text must come back unchanged
    // instead of being padded forever.
    QTest::newRow("empty fill") << "7" << "" << 4 << "7";
    // The whole filler is put in front until the length is reached, so the result may be longer
    // than asked: 7, then ab7 with three characters, then abab7 with five.
    QTest::newRow("multi-char fill") << "7" << "ab" << 4 << "abab7";
}

void TestDatabaseRegisterTables::fillString()
{
    QFETCH(QString, text);
    QFETCH(QString, fill);
    QFETCH(int, length);
    QFETCH(QString, expected);
    // Changes the text in place.
    RegisterVarTableData::fillString(text, fill, length);
    QCOMPARE(text, expected);
}

// One list of indexes covers all protocols, one group after another. Protocol 0 uses its ids
// directly from 0 to 16, protocol 1 begins at 18, protocols 2 and 3 share the group from 29, and
// protocol 4 begins at 76. Gaps in the ids are closed up: 21 gives 49 and 30 follows with 50. An
// id that is not in its group gives -1.
void TestDatabaseRegisterTables::objectTypeIndex_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("index");
    QTest::newRow("modbus 0") << 0 << 0 << 0;
    QTest::newRow("modbus 16") << 0 << 16 << 16;
    QTest::newRow("modbus 17") << 0 << 17 << -1;
    QTest::newRow("dnp3 1") << 1 << 1 << 18;
    QTest::newRow("dnp3 12") << 1 << 12 << 21;
    QTest::newRow("dnp3 80") << 1 << 80 << 27;
    QTest::newRow("dnp3 3") << 1 << 3 << -1;
    QTest::newRow("iec101 1") << 2 << 1 << 29;
    QTest::newRow("iec101 21") << 2 << 21 << 49;
    QTest::newRow("iec101 30") << 2 << 30 << 50;
    QTest::newRow("iec101 45") << 2 << 45 << 61;
    QTest::newRow("iec104 45") << 3 << 45 << 61;
    QTest::newRow("iec104 64") << 3 << 64 << 74;
    QTest::newRow("iec104 22") << 3 << 22 << -1;
    QTest::newRow("iec103 1") << 4 << 1 << 76;
    QTest::newRow("iec103 8") << 4 << 8 << 82;
    QTest::newRow("iec103 31") << 4 << 31 << 92;
    QTest::newRow("iec103 7") << 4 << 7 << -1;
    QTest::newRow("protocol 5") << 5 << 1 << -1;
}

void TestDatabaseRegisterTables::objectTypeIndex()
{
    QFETCH(int, protocol);
    QFETCH(int, id);
    QFETCH(int, index);
    QCOMPARE(objectTypeToIndex(protocol, id), index);
    // The way back is checked only for protocols 0 to 3. Indexes of protocol 4 are not turned back
    // into ids, as the next test shows for 76 and 92.
    if (index >= 0 && protocol < 4)
        QCOMPARE(indexToObjectType(index), id);
}

void TestDatabaseRegisterTables::indexToObjectTypeSeparators()
{
    QCOMPARE(indexToObjectType(61), 45);
    // 17, 28 and 75 lie between the groups and belong to no type. -1 and 93 are outside the list,
    // and 76 and 92 are the ends of the protocol 4 group.
    for (int index : {-1, 17, 28, 75, 76, 92, 93})
        QCOMPARE(indexToObjectType(index), -1);
}

void TestDatabaseRegisterTables::iecNames()
{
    QCOMPARE(iecTypeIdName(1), QStringLiteral("M_SP_NA_1"));
    QCOMPARE(iecTypeIdName(21), QStringLiteral("M_ME_ND_1"));
    QCOMPARE(iecTypeIdName(30), QStringLiteral("M_SP_TB_1"));
    QCOMPARE(iecTypeIdName(45), QStringLiteral("C_SC_NA_1"));
    QCOMPARE(iecTypeIdName(64), QStringLiteral("C_BO_TA_1"));
    // These ids lie just outside the named ranges or in the gaps between them, and give an empty
    // name.
    for (int id : {0, 22, 29, 41, 44, 52, 57, 65})
        QCOMPARE(iecTypeIdName(id), QString());
}

// The answer depends on the protocol as well as on the type: 45 is a command under protocol 3 but
// not under 2, and 12 under protocol 1 but not under 0. These are the same pairs for which
// changeValueColumns_data() expects pulse lengths.
void TestDatabaseRegisterTables::commandObjectTypes_data()
{
    // The object type comes before the protocol here, the other way round from the other data
    // tables, matching the argument order of the checked function.
    QTest::addColumn<int>("objectType");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("command");
    QTest::newRow("dnp3 12") << 12 << 1 << true;
    QTest::newRow("dnp3 41") << 41 << 1 << true;
    QTest::newRow("dnp3 10") << 10 << 1 << false;
    QTest::newRow("iec104 45") << 45 << 3 << true;
    QTest::newRow("iec104 51") << 51 << 3 << true;
    QTest::newRow("iec104 58") << 58 << 3 << true;
    QTest::newRow("iec104 64") << 64 << 3 << true;
    QTest::newRow("iec104 40") << 40 << 3 << false;
    QTest::newRow("iec101 45") << 45 << 2 << false;
    QTest::newRow("modbus 12") << 12 << 0 << false;
}

void TestDatabaseRegisterTables::commandObjectTypes()
{
    QFETCH(int, objectType);
    QFETCH(int, protocol);
    QFETCH(bool, command);
    QCOMPARE(RegisterVarTableData::checkObjectTypeStartsWithC_(quint8(objectType), quint8(protocol)), command);
}

// Creates a QCoreApplication only, which is enough for the SQL drivers and item models. A widget
// made in these tests would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestDatabaseRegisterTables)
#include "tst_database_registertables.moc"
