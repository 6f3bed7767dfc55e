/*
 * Exercises the SQLite layer against real database files in a temporary directory. A test opens a
 * SqliteConnector, hangs a table object such as KvoFilesTableData on it, and then compares what
 * the table's methods return with what plain SQL on the same connection finds. The helpers
 * tableInfo, schemaText and countRows do that second reading without going through the class under
 * test. The connector has to be open before a table is created and has to outlive table objects
 * that it does not own. Expected log output is announced before the call that prints it.
 */
#include "database/kvofilestabledata.h"
#include "database/sqliteconnector.h"
#include "database/programsettingstable.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <QPointer>

#include <memory>

namespace {

QStringList tableInfo(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString(), q.value(4).toString(),
                                                   q.value(5).toString());
    return out;
}

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so this shows quoting and
// spacing that tableInfo cannot. An unknown table gives an empty string.
QString schemaText(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"));
    q.addBindValue(table);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

// Returns the first value of the first row. A failed statement gives -1, which keeps it apart from
// a true count of 0.
int countRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestDatabaseConnector : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test and before each data row. Tests with data rows reuse one
    // file name, such as m.data, and depend on the fresh directory to start without a table.
    void init();

    void connectionsOfTwoProjectsStayApart();
    void connectionRemovedWithConnector();
    void projectSettingsGoWithConnector();
    void tableExistsNeedsOpenDatabase();

    void executeQueryResults();
    void queryCustomCommandResults();
    void runInTransactionRollsBack();
    void executeBatchIdsPerRow();
    void removeRowsByIdOneStatement();

    void checkIfColumnExists_data();
    void checkIfColumnExists();
    void checkIfColumnExistsRejectsNames();

    void kvofilesCreateExactSchema();
    void kvofilesVerifyCreatesMissingTable();
    void kvofilesUpsertKeepsOneRowPerFile();
    void kvofilesModelRefreshOnlyForShownNames();
    void kvofilesTextsStoredIntact_data();
    void kvofilesTextsStoredIntact();

private:
    std::unique_ptr<SqliteConnector> openConnector(const QString &name);
    // Holds the database files of the current test. Replacing it deletes the previous directory
    // with its contents, so no connector may still be using a file there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDatabaseConnector::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// The caller owns the connector, and the connection lasts as long as it does. The name is relative
// to the directory made by init(). The result of open() is not passed on; a test that depends on
// it asks database().isOpen().
std::unique_ptr<SqliteConnector> TestDatabaseConnector::openConnector(const QString &name)
{
    std::unique_ptr<SqliteConnector> c(new SqliteConnector);
    c->setDatabaseName(m_dir->filePath(name));
    c->open();
    return c;
}

void TestDatabaseConnector::connectionsOfTwoProjectsStayApart()
{
    auto a = openConnector(QStringLiteral("a.data"));
    auto b = openConnector(QStringLiteral("b.data"));
    QVERIFY(a->database().isOpen());
    QVERIFY(b->database().isOpen());
    // Qt keeps connections in one table per process, keyed by name. With equal names the second
    // connector would take over the first one's connection, and the row written below could land
    // in the wrong file.
    QVERIFY(a->connectionName() != b->connectionName());
    QCOMPARE(a->databaseName(), m_dir->filePath(QStringLiteral("a.data")));

    // Declared after the connectors, so the table objects are destroyed before the connections
    // they use.
    KvoFilesTableData ta(a.get(), nullptr);
    KvoFilesTableData tb(b.get(), nullptr);
    ta.createTables();
    tb.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = QStringLiteral("main.kvo");
    row.file_data = QStringLiteral("A");
    ta.updateFileRow(row);

    QCOMPARE(countRows(a->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 1);
    QCOMPARE(countRows(b->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 0);
}

void TestDatabaseConnector::connectionRemovedWithConnector()
{
    QString name;
    {
        // The inner block ends the connector's life. The name is copied out first, since it is
        // needed afterwards to ask Qt about the connection.
        auto c = openConnector(QStringLiteral("x.data"));
        name = c->connectionName();
        QVERIFY(QSqlDatabase::contains(name));
    }
    QVERIFY(!QSqlDatabase::contains(name));
    // Only the connection goes; the database file stays on disk.
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("x.data"))));
}

// A table object hung on its connector goes with it, model and all.
void TestDatabaseConnector::projectSettingsGoWithConnector()
{
    // A QPointer turns null when its object is destroyed, so it can be tested after the block
    // without touching freed memory.
    QPointer<QStandardItemModel> model;
    {
        auto c = openConnector(QStringLiteral("ps.data"));
        // Not deleted here: the second argument makes the connector its parent, which deletes it.
        auto *settings = new ProgramSettingsTable(c.get(), c.get());
        settings->createTables();
        settings->initProgSettingsTableModels();
        pProgSettingsTable_Row_t row;
        row.setting_key = QStringLiteral("MAIN_DEVICE");
        row.setting_value = QStringLiteral("7");
        QVERIFY(settings->updateProgSettingsRow(row));
        model = settings->progSettingsTableModel();
        QCOMPARE(model->rowCount(), 1);
    }
    QVERIFY(model.isNull());
}

void TestDatabaseConnector::tableExistsNeedsOpenDatabase()
{
    SqliteConnector closed;
    closed.setDatabaseName(m_dir->filePath(QStringLiteral("never.data")));
    // Without an open connection the answer is false, whatever the name.
    QVERIFY(!closed.tableExists(QStringLiteral("kvofiles")));

    auto c = openConnector(QStringLiteral("t.data"));
    QVERIFY(!c->tableExists(QStringLiteral("kvofiles")));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    QVERIFY(c->tableExists(QStringLiteral("kvofiles")));
    // Pasted into a quoted SQL literal, this name would end the literal and add a condition that
    // is true for each row, so the table would seem to exist. It has to be treated as one odd name
    // that matches nothing.
    QVERIFY(!c->tableExists(QStringLiteral("kvofiles' OR '1'='1")));
}

void TestDatabaseConnector::executeQueryResults()
{
    auto c = openConnector(QStringLiteral("e.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = QStringLiteral("a.kvo");
    // The return value is the id of the new row, counting from 1 in an empty table.
    QCOMPARE(t.addRowtoDatabase(row), 1);
    row.file_name = QStringLiteral("b.kvo");
    QCOMPARE(t.addRowtoDatabase(row), 2);
    // A failing statement gives -1, not the id of the last insert.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error with the sql: ")));
    QTest::ignoreMessage(QtDebugMsg, "INSERT INTO nosuchtable(a) VALUES (1)");
    QCOMPARE(t.executeQuery(QStringLiteral("INSERT INTO nosuchtable(a) VALUES (1)")), -1);
    // Starts at -1 so that a call which never sets it cannot pass. The UPDATE has no WHERE clause
    // and therefore touches both rows.
    int affected = -1;
    t.executeQuery(QStringLiteral("UPDATE kvofiles SET file_data = ?"), QVariantList() << QStringLiteral("x"), &affected);
    QCOMPARE(affected, 2);
}

void TestDatabaseConnector::queryCustomCommandResults()
{
    auto c = openConnector(QStringLiteral("q.data"));
    KvoFilesTableData t(c.get(), nullptr);
    QVariant created = t.queryCustomCommand(QLatin1String(KvoFilesTableData::CreateStatement));
    // A command that yields no rows reports success as true, a SELECT gives its first value, and a
    // failure gives an invalid QVariant. Callers tell failure apart with isValid(), because
    // toInt() on an invalid value is also 0.
    QVERIFY(created.isValid());
    QCOMPARE(created.toBool(), true);
    QCOMPARE(t.queryCustomCommand(QStringLiteral("SELECT count(*) FROM kvofiles")).toInt(), 0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error with the sql: ")));
    QTest::ignoreMessage(QtDebugMsg, "SELECT nothing FROM kvofiles");
    QVERIFY(!t.queryCustomCommand(QStringLiteral("SELECT nothing FROM kvofiles")).isValid());
}

void TestDatabaseConnector::runInTransactionRollsBack()
{
    auto c = openConnector(QStringLiteral("tr.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = QStringLiteral("a.kvo");
    // The callback's return value decides the outcome: false rolls back, although the insert
    // itself succeeded. The same row is then inserted again with true and stays.
    QVERIFY(!t.runInTransaction([&] { t.addRowtoDatabase(row); return false; }));
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 0);
    QVERIFY(t.runInTransaction([&] { return t.addRowtoDatabase(row) != -1; }));
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 1);
}

void TestDatabaseConnector::executeBatchIdsPerRow()
{
    auto c = openConnector(QStringLiteral("batch.data"));
    KvoFilesTableData t(c.get(), nullptr);
    // UNIQUE on column a makes the second row of the batch fail while the first and third are
    // accepted.
    QSqlQuery(c->database()).exec(QStringLiteral("CREATE TABLE t (a INTEGER UNIQUE, b TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO t(a, b) VALUES (?, ?)");
    QList<int> ids;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error with the sql: ")));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(insert));
    // One bad row does not fail the batch: the result is true and the row's id is -1. The third
    // row gets id 2, since the failed insert used none up.
    QVERIFY(t.executeBatch(insert, QList<QVariantList>() << (QVariantList() << 1 << "x'y") << (QVariantList() << 1 << "dup")
                                                         << (QVariantList() << 2 << "z"), &ids));
    QCOMPARE(ids, QList<int>() << 1 << -1 << 2);
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM t")), 2);
    // In SQL a doubled quote stands for one, so this looks for x'y, the text exactly as it was
    // bound.
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM t WHERE b = 'x''y'")), 1);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error with the sql: ")));
    QTest::ignoreMessage(QtDebugMsg, "INSERT INTO missing(a) VALUES (?)");
    // Here no row can succeed because the table does not exist, so the batch returns false. The id
    // list is refilled, not appended to: the three old entries give way to one -1 for each of the
    // two rows.
    QVERIFY(!t.executeBatch(QStringLiteral("INSERT INTO missing(a) VALUES (?)"),
                            QList<QVariantList>() << (QVariantList() << 1) << (QVariantList() << 2), &ids));
    QCOMPARE(ids, QList<int>() << -1 << -1);
}

void TestDatabaseConnector::removeRowsByIdOneStatement()
{
    auto c = openConnector(QStringLiteral("r.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    for (int i = 1; i <= 6; ++i) {
        row.file_name = QStringLiteral("f%1.kvo").arg(i);
        t.addRowtoDatabase(row);
    }
    // The logged text shows one placeholder per id, so two ids take a single statement.
    QTest::ignoreMessage(QtDebugMsg, "delete from kvofiles where file_id IN (?,?);");
    QVERIFY(t.removeRowsById(QStringLiteral("kvofiles"), QStringLiteral("file_id"), QList<int>() << 3 << 5));
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 4);
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles WHERE file_id IN (3,5)")), 0);
    // An empty list counts as success and must remove nothing.
    QVERIFY(t.removeRowsById(QStringLiteral("kvofiles"), QStringLiteral("file_id"), QList<int>()));
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 4);

    // Thousands of ids (a connection's children) are removed too, in several statements.
    QList<int> many;
    // One transaction keeps 2500 inserts to a single commit. SQLite limits the placeholders in one
    // statement, which is why such a list has to be split on removal.
    QVERIFY(t.runInTransaction([&] {
        for (int i = 0; i < 2500; ++i) {
            row.file_name = QStringLiteral("g%1.kvo").arg(i);
            many << t.addRowtoDatabase(row);
        }
        return true;
    }));
    QVERIFY(t.removeRowsById(QStringLiteral("kvofiles"), QStringLiteral("file_id"), many));
    // The four rows left from the first part (six less two) must survive.
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 4);
}

// Gives the type asked for, the type the table must then report, and the value that rows already
// present must hold. The two types differ where the request is adapted: "text" becomes TEXT and an
// empty type becomes INTEGER, while "bigint" stays as written.
void TestDatabaseConnector::checkIfColumnExists_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QVariant>("fill");

    QTest::newRow("integer") << "extra" << "INTEGER" << "INTEGER" << QVariant(0);
    QTest::newRow("text") << "note" << "text" << "TEXT" << QVariant(QString(""));
    QTest::newRow("varchar2") << "label" << "VARCHAR2(250)" << "VARCHAR2(250)" << QVariant(QString(""));
    QTest::newRow("bigint") << "big" << "bigint" << "bigint" << QVariant(0);
    QTest::newRow("empty type") << "plain" << "" << "INTEGER" << QVariant(0);
    // This column name overrides the request: text is asked for, yet an INTEGER column filled with
    // 0 is expected.
    QTest::newRow("parseFormat") << "parseFormat" << "text" << "INTEGER" << QVariant(0);
}

void TestDatabaseConnector::checkIfColumnExists()
{
    QFETCH(QString, column);
    QFETCH(QString, type);
    QFETCH(QString, storedType);
    QFETCH(QVariant, fill);

    auto c = openConnector(QStringLiteral("m.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = QStringLiteral("a.kvo");
    // Two rows have to exist before the column is added, as the fill value can only be seen on old
    // rows.
    t.addRowtoDatabase(row);
    row.file_name = QStringLiteral("b.kvo");
    t.addRowtoDatabase(row);

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("checking db compatibility kvofiles.") + column));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Missing column added : kvofiles.") + column));
    QVERIFY(t.checkIfColumnExists(QStringLiteral("kvofiles"), column, type, true));

    const QStringList info = tableInfo(c->database(), QStringLiteral("kvofiles"));
    // The three columns of the created table plus the new one, which SQLite puts last.
    QCOMPARE(info.size(), 4);
    // Neither NOT NULL nor a default nor a key is declared, so the fill value comes from writing
    // the rows and not from the column definition.
    QCOMPARE(info.last(), QStringLiteral("%1|%2|0||0").arg(column, storedType));
    QSqlQuery q(c->database());
    QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM kvofiles").arg(column)));
    int rows = 0;
    while (q.next()) {
        // Checked on its own because a NULL turned into text equals the empty string and would
        // pass the next comparison for text columns.
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(q.value(0).toString(), fill.toString());
        ++rows;
    }
    QCOMPARE(rows, 2);

    // Present now: nothing is added again.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("checking db compatibility kvofiles.") + column));
    QVERIFY(t.checkIfColumnExists(QStringLiteral("kvofiles"), column, type, true));
    QCOMPARE(tableInfo(c->database(), QStringLiteral("kvofiles")).size(), 4);
}

void TestDatabaseConnector::checkIfColumnExistsRejectsNames()
{
    auto c = openConnector(QStringLiteral("n.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^checking db compatibility")));
    // Column names cannot be bound in ALTER TABLE, so a name that is not a plain identifier must
    // be refused. The table keeps its three columns.
    QVERIFY(!t.checkIfColumnExists(QStringLiteral("kvofiles"), QStringLiteral("x; DROP TABLE kvofiles"),
                                   QStringLiteral("INTEGER"), true));
    QVERIFY(c->tableExists(QStringLiteral("kvofiles")));
    QCOMPARE(tableInfo(c->database(), QStringLiteral("kvofiles")).size(), 3);
}

void TestDatabaseConnector::kvofilesCreateExactSchema()
{
    const QString path = m_dir->filePath(QStringLiteral("new.data"));
    QVERIFY(!QFile::exists(path));
    SqliteConnector c;
    c.setDatabaseName(path);
    QVERIFY(c.open());
    KvoFilesTableData t(&c, nullptr);
    QVERIFY(t.createTables());
    // Compared character by character: mixed quotes and runs of spaces belong to the expected
    // text, so a change of layout in the statement fails here too.
    QCOMPARE(schemaText(c.database(), QStringLiteral("kvofiles")),
             QStringLiteral("CREATE TABLE `kvofiles` ('file_id'    INTEGER PRIMARY KEY, `file_name`      TEXT, `file_data`     TEXT)"));
    QCOMPARE(tableInfo(c.database(), QStringLiteral("kvofiles")),
             QStringList() << "file_id|INTEGER|0||1" << "file_name|TEXT|0||0" << "file_data|TEXT|0||0");
    // Reopening verifies and creates nothing new.
    t.verifyTables();
    // Counts the tables in the whole file, so an extra helper table would show up as well.
    QCOMPARE(countRows(c.database(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")), 1);
}

void TestDatabaseConnector::kvofilesVerifyCreatesMissingTable()
{
    auto c = openConnector(QStringLiteral("old.data"));
    // Makes a file that has a table, but not the one wanted; verifyTables must add it.
    QSqlQuery(c->database()).exec(QStringLiteral("CREATE TABLE other (a INTEGER)"));
    KvoFilesTableData t(c.get(), nullptr);
    t.verifyTables();
    QVERIFY(c->tableExists(QStringLiteral("kvofiles")));
    QCOMPARE(tableInfo(c->database(), QStringLiteral("kvofiles")).size(), 3);
}

// Four writes under two names must leave two rows: the file name decides whether a row is added or
// replaced.
void TestDatabaseConnector::kvofilesUpsertKeepsOneRowPerFile()
{
    auto c = openConnector(QStringLiteral("u.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = QStringLiteral("main.kvo");
    row.file_data = QStringLiteral("<first/>");
    QVERIFY(t.updateFilesTableDatabase(row) != -1);
    row.file_data = QStringLiteral("<second/>");
    t.updateFileRow(row);
    t.updateFileRow(row);
    row.file_name = QStringLiteral("aux.kvo");
    row.file_data = QStringLiteral("<aux/>");
    t.updateFileRow(row);

    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles")), 2);
    QCOMPARE(countRows(c->database(), QStringLiteral("SELECT count(*) FROM kvofiles WHERE file_name='main.kvo'")), 1);
    t.initTableModels();
    QStandardItemModel *m = t.getKvoFilesTableModel();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->columnCount(), 3);
    // Ids are shown with at least three digits: 1 as 001, 7 as 007, while 1234 is not cut.
    QCOMPARE(m->item(0, 0)->text(), QStringLiteral("001"));
    QCOMPARE(m->item(0, 1)->text(), QStringLiteral("main.kvo"));
    QCOMPARE(m->item(0, 2)->text(), QStringLiteral("<second/>"));
    QCOMPARE(m->item(1, 0)->text(), QStringLiteral("002"));
    for (int col = 0; col < 3; ++col)
        QVERIFY(!m->item(0, col)->isEditable());

    // These statements bypass the table object, so the model learns of them only through
    // initTableModels(). It refills the same model, which is why m stays usable.
    QSqlQuery(c->database()).exec(QStringLiteral("UPDATE kvofiles SET file_id = 7 WHERE file_id = 2"));
    QSqlQuery(c->database()).exec(QStringLiteral("INSERT INTO kvofiles(file_id, file_name) VALUES (1234, 'big.kvo')"));
    t.initTableModels();
    QCOMPARE(m->item(1, 0)->text(), QStringLiteral("007"));
    QCOMPARE(m->item(2, 0)->text(), QStringLiteral("1234"));
}

void TestDatabaseConnector::kvofilesModelRefreshOnlyForShownNames()
{
    auto c = openConnector(QStringLiteral("mr.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = QStringLiteral("main.kvo");
    row.file_data = QStringLiteral("one");
    t.updateFileRow(row);
    t.initTableModels();
    QStandardItemModel *m = t.getKvoFilesTableModel();
    QSignalSpy changed(m, &QStandardItemModel::dataChanged);

    row.file_data = QStringLiteral("two");
    t.updateFileRow(row);
    QCOMPARE(m->item(0, 2)->text(), QStringLiteral("two"));
    // The cell holds the new text but no signal was sent, so an open view does not repaint because
    // of this call.
    QCOMPARE(changed.count(), 0);   // views are not told

    row.file_name = QStringLiteral("new.kvo");
    // The new file reaches the database at once but the model only after the next
    // initTableModels().
    QVERIFY(t.updateFileRow(row));
    QCOMPARE(m->rowCount(), 1);
    t.initTableModels();
    QCOMPARE(m->rowCount(), 2);

    // A statement that fails leaves the model as it was.
    QSqlQuery(c->database()).exec(QStringLiteral("DROP TABLE kvofiles"));
    row.file_name = QStringLiteral("main.kvo");
    row.file_data = QStringLiteral("three");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error with the sql: ")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^UPDATE kvofiles")));
    // With the table gone the update fails, and the model must not run ahead of the database: it
    // keeps "two".
    QVERIFY(!t.updateFileRow(row));
    QCOMPARE(m->item(0, 2)->text(), QStringLiteral("two"));
}

// Texts that break if pasted into SQL or passed through QString::arg: a quote ends a literal, and
// %1 would be replaced by the next argument.
void TestDatabaseConnector::kvofilesTextsStoredIntact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << "it's.kvo" << "<t v=\"it's\"/>";
    QTest::newRow("placeholder") << "%1.kvo" << "value %1 and %2";
    QTest::newRow("semicolon") << "a;b.kvo" << "x'; DROP TABLE kvofiles; --";
    QTest::newRow("non-latin") << "ü.kvo" << QString::fromUtf8("Größe €");
}

void TestDatabaseConnector::kvofilesTextsStoredIntact()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    auto c = openConnector(QStringLiteral("s.data"));
    KvoFilesTableData t(c.get(), nullptr);
    t.createTables();
    pKvoFilesTableRow_t row;
    row.file_name = name;
    row.file_data = text;
    t.updateFileRow(row);
    row.file_data = text + text;
    // The second write has to find the row by the same odd name. Its doubled text and the single
    // row show that both inserting and updating keep the characters.
    t.updateFileRow(row);
    t.initTableModels();
    QStandardItemModel *m = t.getKvoFilesTableModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->item(0, 1)->text(), name);
    QCOMPARE(m->item(0, 2)->text(), text + text);
    QVERIFY(c->tableExists(QStringLiteral("kvofiles")));
}

// Starts without a GUI application, so nothing here may create a widget.
QTEST_GUILESS_MAIN(TestDatabaseConnector)
#include "tst_database_connector.moc"
