// The IEC 61850 client tables: schema, migration, ids and the cells kept in step.

#include "iec61850fixture.h"

namespace {

// Holds the text of each message caught while recordMessage is installed. migration() empties it
// just before verifyTables(), so the filters afterwards see that one call and no earlier output.
QStringList g_messages;

// Keeps the bare text and drops type and context, so migration() can compare whole messages
// without a prefix in the way.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

} // namespace

// Each test builds its own ClientTables, so ids start at 1 again and no test depends on rows left
// by another. Passing false to the constructor starts without the client tables, which the
// migration tests need.
class TestIec61850Tables : public QObject
{
    Q_OBJECT

private slots:
    void schema_data();
    void schema();
    void migration_data();
    void migration();
    void verifyCreatesMissingTables();
    void idsAndFreeIds();
    void storeUnderAnUsedId();
    void textsAreBound();
    void removeAndClear();
    void dialogUpdatesLockTheRow();
    void cellsAreChecked_data();
    void cellsAreChecked();
    void reportOptionsTakeThirtyTwoBits();
};

// Columns are written as "name TYPE" in table order, the form schema() builds from the database.
// The comparison is between ordered lists, so a column that moves fails just as a missing one
// does.
void TestIec61850Tables::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("connections") << "iec61850_connections"
                                 << QStringList{"con_id INTEGER", "con_name TEXT", "ip_address TEXT",
                                                "port_number INTEGER", "interface_type INTEGER", "connect_command INTEGER"};
    QTest::newRow("data objects") << "data_objects"
                                  << QStringList{"do_id INTEGER", "con_id INTEGER", "attr_reference TEXT",
                                                 "object_type INTEGER", "function INTEGER", "result_block INTEGER",
                                                 "status_block INTEGER", "trig_block INTEGER"};
    QTest::newRow("datasets") << "data_sets"
                              << QStringList{"ds_id INTEGER", "con_id INTEGER", "dataset_reference TEXT",
                                             "status_block INTEGER", "trig_block INTEGER", "rx_time INTEGER",
                                             "rx_count INTEGER", "table_block INTEGER"};
    // The first object_index has no number and object_index1 to object_index6 follow it, with
    // result_block last: 4 + 6 + 1 = 11 columns.
    QStringList members{"dso_id INTEGER", "ds_id INTEGER", "object_type INTEGER", "object_index INTEGER"};
    for (int i = 1; i <= 6; ++i)
        members << QStringLiteral("object_index%1 INTEGER").arg(i);
    members << "result_block INTEGER";
    QTest::newRow("dataset objects") << "dataset_objects" << members;
    QTest::newRow("reports") << "reports"
                             << QStringList{"rep_id INTEGER", "con_id INTEGER", "report_reference TEXT",
                                            "dataset INTEGER", "trigger_type INTEGER", "period INTEGER",
                                            "reportendis_block INTEGER", "options INTEGER"};
}

// Reads the layout back from SQLite itself instead of from the statements that created it, so it
// checks what the database really holds.
void TestIec61850Tables::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    ClientTables t;
    QSqlQuery q(t.connector.database());
    QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    QStringList found;
    // table_info returns one row for each column; value 1 is the name and value 2 the declared
    // type, joined by a space to match the expected text.
    while (q.next())
        found << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    QCOMPARE(found, columns);
    // cid 0 is the first column and pk is 1 for a single-column key. An INTEGER PRIMARY KEY in
    // SQLite is the row id itself, so an insert that leaves it out gets a number assigned.
    QCOMPARE(t.stored(QStringLiteral("SELECT pk FROM pragma_table_info('%1') WHERE cid = 0").arg(table)).toInt(), 1);
}

void TestIec61850Tables::migration_data()
{
    QTest::addColumn<bool>("old");
    QTest::newRow("older database") << true;
    QTest::newRow("complete database") << false;
}

// Runs verifyTables() on hand-made tables that lack columns and on a complete set. Both go through
// the same nine checks, but only the first may add anything.
void TestIec61850Tables::migration()
{
    QFETCH(bool, old);
    // The old case starts without tables, because the CREATE TABLE statements below use the real
    // names and would fail if these were already there.
    ClientTables t(!old);
    QSqlQuery q(t.connector.database());
    if (old) {
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE `dataset_objects` ('dso_id' INTEGER PRIMARY KEY, `ds_id` INTEGER, "
                                      "`object_type` INTEGER, `object_index` INTEGER, `result_block` INTEGER)")));
        // This row exists before the migration, so the value that an added column gives to older
        // rows can be read back at the end.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO dataset_objects VALUES (1, 2, 3, 4, 3001)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE `reports` ('rep_id' INTEGER PRIMARY KEY, `con_id` INTEGER, "
                                      "`report_reference` TEXT, `dataset` INTEGER, `trigger_type` INTEGER, `period` INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE `iec61850_connections` ('con_id' INTEGER PRIMARY KEY, "
                                      "`con_name` TEXT, `ip_address` TEXT, `port_number` INTEGER, `interface_type` INTEGER)")));
    }
    g_messages.clear();
    // The checks are reported as debug output of this category. With the rule off the handler
    // would receive nothing and both counts below would be 0.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=true"));
    // QtTest has a message handler of its own, which ignoreMessage in later tests relies on. It is
    // therefore put back straight after the call, before any comparison can leave the function.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    t.table->verifyTables();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    const QStringList checks = g_messages.filter(QStringLiteral("checking db compatibility"));
    const QStringList added = g_messages.filter(QStringLiteral("Missing column added"));
    // Nine columns are checked: object_index1 to object_index6, reportendis_block, options and
    // connect_command, so 6 + 2 + 1. The hand-made tables lack all of them, which is why the old
    // case also adds nine.
    QCOMPARE(checks.size(), 9);
    // The order of the checks is fixed too: object_index2 comes first, not object_index1.
    QCOMPARE(checks.first(), QStringLiteral("checking db compatibility dataset_objects.object_index2"));
    QCOMPARE(added.size(), old ? 9 : 0);
    if (old) {
        QCOMPARE(added.first(), QStringLiteral("Missing column added : dataset_objects.object_index2"));
        QCOMPARE(t.stored(QStringLiteral("SELECT object_index6 FROM dataset_objects WHERE dso_id = 1")).toInt(), 0);
        // A NULL would also turn into 0 through toInt() above. Asking for the type proves that the
        // older row holds a real integer 0.
        QCOMPARE(t.stored(QStringLiteral("SELECT typeof(object_index6) FROM dataset_objects")).toString(),
                 QStringLiteral("integer"));
    }
}

// Starts with no tables and expects the five that schema_data() lists. The count takes in every
// table in the database, so a helper table such as the one SQLite keeps for AUTOINCREMENT would
// make it fail.
void TestIec61850Tables::verifyCreatesMissingTables()
{
    ClientTables t(false);
    t.table->verifyTables();
    QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")).toInt(), 5);
}

// Covers the two ways to store under a wished id: adding uses exactly that id, while importing
// moves to a free one when it is taken. It also checks how ids are shown and which cells can be
// edited afterwards.
void TestIec61850Tables::idsAndFreeIds()
{
    ClientTables t;
    // Leaves a gap at 4 for the import that follows.
    for (int id : {1, 2, 3, 5})
        QCOMPARE(t.table->addConnectionRowWithId(ClientTables::connection(QStringLiteral("10.0.0.%1").arg(id)), id), id);
    // Id 2 is taken, so the row goes into the gap at 4 and not behind the last id, which would be
    // 6.
    QCOMPARE(t.table->importConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.9")), 2), 4);
    // A free id is kept as it is: 7 stays 7 although 6 is free as well.
    QCOMPARE(t.table->importConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.9")), 7), 7);
    // New rows are appended in the order they are added, so model row 4 is the fifth one, the
    // import that got id 4. Ids are padded to three digits.
    QCOMPARE(t.cell(Iec61850TableData::Connections, 4, 0), QStringLiteral("004"));
    pIEC61850_DataObjectRow_t object;
    object.con_id = 1234;
    object.attr_reference = QStringLiteral("IED1LD0/MMXU1.TotW.mag.f");
    t.table->addDataObjectRowWithId(object, 1234);
    // The padding is a minimum width: an id of four digits is shown whole, and so is the
    // connection id beside it.
    QCOMPARE(t.cell(Iec61850TableData::DataObjects, 0, 0), QStringLiteral("1234"));
    QCOMPARE(t.cell(Iec61850TableData::DataObjects, 0, 1), QStringLiteral("1234"));
    // The reference of a data object that was just added can be typed over in the view, but the
    // name of a connection cannot.
    QVERIFY(t.table->dataObjectsModel()->item(0, 2)->isEditable());
    QVERIFY(!t.table->connectionsModel()->item(0, 1)->isEditable());
    // A reload replaces the rows instead of appending to them: ids 1, 2, 3, 5, 4 and 7 make six,
    // not twelve.
    t.table->initTableModels();
    QCOMPARE(t.table->connectionsModel()->rowCount(), 6);
}

// Unlike an import, an add under a taken id gives -1 and looks for no other. The model must not
// gain a row that the database refused.
void TestIec61850Tables::storeUnderAnUsedId()
{
    ClientTables t;
    QCOMPARE(t.table->addConnectionRowWithId(ClientTables::connection(QStringLiteral("10.0.0.1")), 3), 3);
    QCOMPARE(t.table->addConnectionRowWithId(ClientTables::connection(QStringLiteral("10.0.0.2")), 3), -1);
    QCOMPARE(t.table->connectionsModel()->rowCount(), 1);
}

// The name holds a quote, which would end an SQL literal, and a %1, which QString::arg() would
// replace. It comes back unchanged only if it reaches the statement as a bound value.
void TestIec61850Tables::textsAreBound()
{
    ClientTables t;
    pIEC61850_ConnectionRow_t row = ClientTables::connection(QStringLiteral("10.0.0.1"));
    row.con_name = QStringLiteral("O'Neil %1; DROP TABLE reports");
    t.table->addConnectionRow(row);
    QCOMPARE(t.stored(QStringLiteral("SELECT con_name FROM iec61850_connections")).toString(), row.con_name);
    QCOMPARE(t.cell(Iec61850TableData::Connections, 0, 1), row.con_name);
    // The DROP TABLE inside the name must have stayed plain text, so the reports table is still
    // there.
    QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'reports'")).toInt(), 1);
}

void TestIec61850Tables::removeAndClear()
{
    ClientTables t;
    pIEC61850_ReportRow_t report;
    report.con_id = 1;
    for (int i = 0; i < 3; ++i)
        t.table->addReportRow(report);
    // An empty id list means no rows, not all rows.
    t.table->removeRows(Iec61850TableData::Reports, {});
    QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM reports")).toInt(), 3);
    t.table->removeRows(Iec61850TableData::Reports, {1, 3});
    // The three reports got ids 1 to 3, so with 1 and 3 removed the one left is 2.
    QCOMPARE(t.stored(QStringLiteral("SELECT rep_id FROM reports")).toInt(), 2);
    t.table->addConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.1")));
    t.table->clearTables();
    // Clearing must reach every client table, including report 2 and the connection added just
    // above.
    for (const QString &table : t.table->tableNames())
        QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0);
}

// An update that comes as a whole row, as from a dialog, makes the cells of that row read-only,
// while a freshly added row can still be edited in place. The second half checks that a failed
// update leaves the model alone.
void TestIec61850Tables::dialogUpdatesLockTheRow()
{
    ClientTables t;
    pIEC61850_ReportRow_t report;
    report.con_id = 1;
    report.report_reference = QStringLiteral("IED1LD0/LLN0.BR.brcb01");
    t.table->addReportRow(report);
    QVERIFY(t.table->reportsModel()->item(0, 5)->isEditable());
    // The update finds its row by id, and the first report added to an empty table has id 1.
    report.rep_id = 1;
    report.period = 500;
    // All 32 bits set. The cell must read 4294967295; a signed 32-bit number on the way would show
    // -1.
    report.options = 0xFFFFFFFF;
    QCOMPARE(t.table->updateReportRow(report), 0);
    // Columns 2 to 7 run from the report reference to the options, so everything after the two ids
    // is locked.
    for (int column = 2; column <= 7; ++column)
        QVERIFY(!t.table->reportsModel()->item(0, column)->isEditable());
    QCOMPARE(t.cell(Iec61850TableData::Reports, 0, 7), QStringLiteral("4294967295"));
    QCOMPARE(t.stored(QStringLiteral("SELECT period FROM reports")).toInt(), 500);

    pIEC61850_ConnectionRow_t connection = ClientTables::connection(QStringLiteral("10.0.0.1"));
    t.table->addConnectionRow(connection);
    connection.con_id = 1;
    connection.ip_address = QStringLiteral("10.0.0.2");
    QSqlQuery q(t.connector.database());
    // Without its table the UPDATE statement has to fail, which gives the error path something to
    // report.
    QVERIFY(q.exec(QStringLiteral("DROP TABLE iec61850_connections")));
    QCOMPARE(t.table->updateConnectionRow(connection), -1);
    // The cell keeps the old address because the model may change only after the database has
    // accepted the row.
    QCOMPARE(t.cell(Iec61850TableData::Connections, 0, 2), QStringLiteral("10.0.0.1"));
}

// Column 3 is object_type with 8 bits and column 5 is result_block with 16. The rows sit on both
// sides of each limit: 255 is stored and 300 is not, 65535 is stored and 70000 is not. "taken"
// says whether the entry must be stored.
void TestIec61850Tables::cellsAreChecked_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("no number") << 5 << "abc" << false;
    QTest::newRow("a block") << 5 << "3002" << true;
    QTest::newRow("past a block's 16 bits") << 5 << "70000" << false;
    QTest::newRow("negative") << 5 << "-1" << false;
    QTest::newRow("the largest block") << 5 << "65535" << true;
    QTest::newRow("past the object type's 8 bits") << 3 << "300" << false;
    QTest::newRow("an object type") << 3 << "255" << true;
}

// Puts a text into one cell and hands the item to the table, which either stores it or puts the
// old text back.
void TestIec61850Tables::cellsAreChecked()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    ClientTables t;
    pIEC61850_DataObjectRow_t object;
    object.con_id = 1;
    object.object_type = 6;
    object.result_block = 3001;
    t.table->addDataObjectRow(object);
    QStandardItem *item = t.table->dataObjectsModel()->item(0, column);
    const QString before = item->text();
    const QString field = column == 3 ? QStringLiteral("object_type") : QStringLiteral("result_block");
    // The expected warning has to be announced before the call that prints it. QtTest also fails
    // the test when an announced message does not come, so this checks that the refusal is
    // reported.
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("data_objects.%1: the entry is not a number the field holds "
                                                       "and was not stored")
                                            .arg(field)));
    item->setText(typed);
    QCOMPARE(t.table->updateDatabaseTableModelitem(Iec61850TableData::DataObjects, item), taken);
    // A refused entry returns to the earlier text, for example "70000" back to "3001". Item,
    // database and cell() must then agree, whether the entry was taken or not.
    QCOMPARE(item->text(), taken ? typed : before);
    QCOMPARE(t.stored(QStringLiteral("SELECT %1 FROM data_objects").arg(field)).toString(), item->text());
    QCOMPARE(t.table->cell(Iec61850TableData::DataObjects, 0, column), item->text().toLongLong());
    QCOMPARE(t.table->toByteArray().size(), 9); // no connection: the object is left out
}

// The options field is wider than the block fields: 4294967295, which is 2^32 - 1, is stored, and
// the next number is refused. The cell then goes back to the last stored value, not to the one the
// row was added with.
void TestIec61850Tables::reportOptionsTakeThirtyTwoBits()
{
    ClientTables t;
    pIEC61850_ReportRow_t report;
    report.con_id = 1;
    report.report_reference = QStringLiteral("RP1");
    t.table->addReportRow(report);
    QStandardItem *item = t.table->reportsModel()->item(0, 7);
    item->setText(QStringLiteral("4294967295"));
    QVERIFY(t.table->updateDatabaseTableModelitem(Iec61850TableData::Reports, item));
    QTest::ignoreMessage(QtWarningMsg, "reports.options: the entry is not a number the field holds and was not stored");
    item->setText(QStringLiteral("4294967296"));
    QVERIFY(!t.table->updateDatabaseTableModelitem(Iec61850TableData::Reports, item));
    QCOMPARE(item->text(), QStringLiteral("4294967295"));
}

// The test class is declared in this source file, so the moc output has to be included below;
// without it the class has no meta-object and the program does not link.
QTEST_MAIN(TestIec61850Tables)
#include "tst_iec61850_tables.moc"
