/*
 * Checks the key and value settings that a project keeps in the programsettings table of its
 * SQLite database. Project opens one database file and puts a settings object on it; the tests
 * write through that object and then compare the database, read by separate queries, with the item
 * model. The two are distinct: lookups are answered from the model, so rows written by plain SQL
 * show up only after the model is loaded again. The database files share one temporary directory,
 * which is why each test picks its own file name.
 */
#include "database/programsettingstable.h"
#include "database/sqliteconnector.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

pProgSettingsTable_Row_t settingRow(const QString &key, const QString &value)
{
    pProgSettingsTable_Row_t row;
    row.setting_key = key;
    row.setting_value = value;
    return row;
}

// One project database with its settings table.
struct Project
{
    // Declared before settings so that it is destroyed after it, because settings holds a plain
    // pointer to the connector.
    std::unique_ptr<SqliteConnector> connector {new SqliteConnector};
    std::unique_ptr<ProgramSettingsTable> settings;

    // With withTable set to false the database is open but has no programsettings table, and the
    // model is not loaded. The tests for missing tables start from that state.
    Project(const QTemporaryDir &dir, const QString &name, bool withTable = true)
    {
        connector->setDatabaseName(dir.filePath(name));
        connector->open();
        settings.reset(new ProgramSettingsTable(connector.get(), nullptr));
        if (withTable) {
            settings->createTables();
            settings->initProgSettingsTableModels();
        }
    }
    ~Project() { settings.reset(); }

    // Returns -1 when the query gives no row, so a failed statement cannot pass for a count of 0.
    int count(const QString &sql) const
    {
        QSqlQuery q(connector->database());
        q.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Reads the database directly and bypasses the model. A missing key gives a null string.
    QString value(const QString &key) const
    {
        QSqlQuery q(connector->database());
        q.prepare(QStringLiteral("SELECT setting_value FROM programsettings WHERE setting_key=?"));
        q.addBindValue(key);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }
    QStandardItemModel *model() const { return settings->progSettingsTableModel(); }
};

} // namespace

class TestDatabaseSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exactSchema();
    void verifyCreatesMissingTable();
    void upsertKeepsOneRow();
    void settingsValueAndDefault();
    void addExistingKeyAddsNoModelRow();
    void removeRowsInOneStatement();
    void idsPaddedToThreeDigits();
    void twoProjectsKeepTheirOwnSettings();
    void failedStatementLeavesModel();
    void updateDatabaseTableWritesCell();
    void valuesWithQuotesStayIntact_data();
    void valuesWithQuotesStayIntact();

private:
    // Lives as long as the test object, so files stay between test functions. Using a name twice
    // would bring back the rows of the earlier test.
    QTemporaryDir m_dir;
};

void TestDatabaseSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
}

void TestDatabaseSettings::exactSchema()
{
    Project p(m_dir, QStringLiteral("schema.data"));
    QSqlQuery q(p.connector->database());
    // SQLite keeps the column part of the CREATE statement as it was typed, so quoting and runs of
    // spaces count in this comparison. The schema sets no UNIQUE on setting_key; one row per key
    // is kept by the code, not by the database.
    QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='programsettings'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(),
             QStringLiteral("CREATE TABLE `programsettings` ('setting_id'    INTEGER PRIMARY KEY, `setting_key`      "
                            "TEXT, `setting_value`     TEXT)"));
}

void TestDatabaseSettings::verifyCreatesMissingTable()
{
    Project p(m_dir, QStringLiteral("verify.data"), false);
    p.settings->verifyTables();
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='programsettings'")), 1);
    QSqlQuery(p.connector->database())
        .exec(QStringLiteral("INSERT INTO programsettings(setting_key, setting_value) VALUES ('K', 'V')"));
    // On a table that already exists the call must change nothing, so the row inserted above has
    // to survive it.
    p.settings->verifyTables();
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM programsettings")), 1);
}

void TestDatabaseSettings::upsertKeepsOneRow()
{
    Project p(m_dir, QStringLiteral("upsert.data"));
    QVERIFY(p.settings->updateProgSettingsRow(settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("100"))));
    // The second write finds the key and updates its row. Database and model must both still hold
    // one row, now with 200, and the id stays 1, shown as 001.
    QVERIFY(p.settings->updateProgSettingsRow(settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("200"))));
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM programsettings")), 1);
    QCOMPARE(p.value(QStringLiteral("MAIN_DEVICE")), QStringLiteral("200"));
    QStandardItemModel *m = p.model();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->item(0, 0)->text(), QStringLiteral("001"));
    QCOMPARE(m->item(0, 1)->text(), QStringLiteral("MAIN_DEVICE"));
    QCOMPARE(m->item(0, 2)->text(), QStringLiteral("200"));
    QVERIFY(!m->item(0, 2)->isEditable());
}

void TestDatabaseSettings::settingsValueAndDefault()
{
    Project p(m_dir, QStringLiteral("value.data"));
    QSqlQuery(p.connector->database())
        .exec(QStringLiteral("INSERT INTO programsettings(setting_key, setting_value) "
                             "VALUES ('TIMESYNCSOURCE_SYNC_PERIOD', '60')"));
    // The model answers, and it has not read the row yet.
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD"), QStringLiteral("1")),
             QStringLiteral("1"));
    p.settings->initProgSettingsTableModels();
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD"), QStringLiteral("1")),
             QStringLiteral("60"));
    // Keys are matched with case, so the lower-case spelling is a different key and gets the
    // default.
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("timesyncsource_sync_period"), QStringLiteral("1")),
             QStringLiteral("1"));
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("NOPE"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

void TestDatabaseSettings::addExistingKeyAddsNoModelRow()
{
    Project p(m_dir, QStringLiteral("add.data"));
    QVERIFY(p.settings->addProgSettingsRow(settingRow(QStringLiteral("A"), QStringLiteral("1"))));
    QVERIFY(p.settings->addProgSettingsRow(settingRow(QStringLiteral("B"), QStringLiteral("2"))));
    // The key A is taken, so the call returns false and keeps the old value 1, unlike
    // updateProgSettingsRow(), which would overwrite it. The model must not gain a third row
    // either.
    QVERIFY(!p.settings->addProgSettingsRow(settingRow(QStringLiteral("A"), QStringLiteral("3"))));
    QCOMPARE(p.model()->rowCount(), 2);
    QCOMPARE(p.model()->item(1, 0)->text(), QStringLiteral("002"));
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("A"), QString()), QStringLiteral("1"));
}

void TestDatabaseSettings::removeRowsInOneStatement()
{
    Project p(m_dir, QStringLiteral("remove.data"));
    for (int i = 1; i <= 6; ++i)
        p.settings->addProgSettingsRowto_Database(settingRow(QStringLiteral("K%1").arg(i), QString::number(i)));
    // The list holds setting_id values. The new table numbered the six rows 1 to 6, so 3 and 5 go
    // and four rows remain.
    QVERIFY(p.settings->removeRowsFromTable(QList<int>() << 3 << 5));
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM programsettings")), 4);
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM programsettings WHERE setting_id IN (3, 5)")), 0);
    // An empty list counts as success and deletes nothing; it must not turn into a delete without
    // a condition.
    QVERIFY(p.settings->removeRowsFromTable(QList<int>()));
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM programsettings")), 4);
}

void TestDatabaseSettings::idsPaddedToThreeDigits()
{
    Project p(m_dir, QStringLiteral("ids.data"));
    // Sets the ids by hand, as the three values follow the column order. Padding is a minimum
    // width: 7 becomes 007, while 1234 keeps its four digits.
    QSqlQuery(p.connector->database()).exec(QStringLiteral("INSERT INTO programsettings VALUES (7, 'A', 'x')"));
    QSqlQuery(p.connector->database()).exec(QStringLiteral("INSERT INTO programsettings VALUES (1234, 'B', 'y')"));
    p.settings->initProgSettingsTableModels();
    QCOMPARE(p.model()->item(0, 0)->text(), QStringLiteral("007"));
    QCOMPARE(p.model()->item(1, 0)->text(), QStringLiteral("1234"));
}

void TestDatabaseSettings::twoProjectsKeepTheirOwnSettings()
{
    // Both databases are open at the same time. Statements have to run on the connection of their
    // own project, or 22 would land in the first file or replace 11.
    Project a(m_dir, QStringLiteral("projA.data"));
    Project b(m_dir, QStringLiteral("projB.data"));
    a.settings->updateProgSettingsRow(settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("11")));
    b.settings->updateProgSettingsRow(settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("22")));
    QCOMPARE(a.settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("11"));
    QCOMPARE(b.settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("22"));
    QCOMPARE(a.count(QStringLiteral("SELECT count(*) FROM programsettings WHERE setting_value='22'")), 0);
    QCOMPARE(b.count(QStringLiteral("SELECT count(*) FROM programsettings WHERE setting_value='11'")), 0);
}

void TestDatabaseSettings::failedStatementLeavesModel()
{
    Project p(m_dir, QStringLiteral("broken.data"), false); // no programsettings table
    p.settings->initProgSettingsTableModels();
    // Without the table both statements fail. The model may change only after the database has
    // accepted the row, so it stays empty and the lookup falls back to the default.
    QVERIFY(!p.settings->updateProgSettingsRow(settingRow(QStringLiteral("K"), QStringLiteral("V"))));
    QVERIFY(!p.settings->addProgSettingsRow(settingRow(QStringLiteral("K"), QStringLiteral("V"))));
    QCOMPARE(p.model()->rowCount(), 0);
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestDatabaseSettings::updateDatabaseTableWritesCell()
{
    Project p(m_dir, QStringLiteral("cell.data"));
    p.settings->updateProgSettingsRow(settingRow(QStringLiteral("K"), QStringLiteral("V")));
    // Changes the model first, as an edit in a view would; updateDatabaseTable() then carries the
    // cell's text to the database. The apostrophe would end the string early if the text were
    // pasted into the SQL.
    p.model()->item(0, 2)->setText(QStringLiteral("it's new"));
    QVERIFY(p.settings->updateDatabaseTable(p.model()->item(0, 2)));
    QCOMPARE(p.value(QStringLiteral("K")), QStringLiteral("it's new"));
    // An item of another model is not this table's to write.
    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("x")));
    // The foreign item also sits at row 0, a position that exists in the settings model, so the
    // position alone is not enough to accept it.
    QVERIFY(!p.settings->updateDatabaseTable(other.item(0, 0)));
}

void TestDatabaseSettings::valuesWithQuotesStayIntact_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << "O'Brien" << "it's";
    // Would be altered if the statement were put together with QString::arg(), which replaces %1
    // and %2.
    QTest::newRow("placeholder") << "%1 key" << "%1%2";
    QTest::newRow("semicolon") << "k;" << "'); DELETE FROM programsettings; --";
}

void TestDatabaseSettings::valuesWithQuotesStayIntact()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The row tag goes into the file name so that each data row starts with a new database.
    Project p(m_dir, QStringLiteral("quotes_%1.data").arg(QTest::currentDataTag()));
    p.settings->updateProgSettingsRow(settingRow(QStringLiteral("other"), QStringLiteral("x")));
    QVERIFY(p.settings->updateProgSettingsRow(settingRow(key, value)));
    // The first write inserts the key and this one updates it, so both statements meet the special
    // characters. Doubling the value makes the two results distinguishable.
    QVERIFY(p.settings->updateProgSettingsRow(settingRow(key, value + value)));
    // Loads the model again so that the checks see what the database stored. Two rows must be
    // left: the tested key and the untouched "other", which would be gone if the DELETE text had
    // been run as SQL.
    p.settings->initProgSettingsTableModels();
    QCOMPARE(p.model()->rowCount(), 2);
    QCOMPARE(p.settings->getSettingsValue(key, QString()), value + value);
    QCOMPARE(p.settings->getSettingsValue(QStringLiteral("other"), QString()), QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestDatabaseSettings)
#include "tst_database_settings.moc"
