// The master tables: schema, migration, models and the database kept in step.

#include "mastersfixture.h"

// Each data slot calls addProtocolRows(), and the matching test reads the "protocol" column with
// QFETCH, so Qt Test runs that body once per protocol row. Where the protocols differ, the bodies
// branch on it. The test of the old IEC 103 database has no data slot and runs once. Each body
// builds its own MasterDatabase, so rows and dropped tables do not carry over from one run to the
// next.
class TestMastersTables : public QObject
{
    Q_OBJECT

private slots:
    void schema_data() { addProtocolRows(); }
    void schema();
    void oldIec103DatabaseGainsAsduAddress();
    void verifyCreatesOnlyMissingTables_data() { addProtocolRows(); }
    void verifyCreatesOnlyMissingTables();
    void paddedIds_data() { addProtocolRows(); }
    void paddedIds();
    void removeAndClear_data() { addProtocolRows(); }
    void removeAndClear();
    void updates_data() { addProtocolRows(); }
    void updates();
    void failedWritesLeaveTheModel_data() { addProtocolRows(); }
    void failedWritesLeaveTheModel();
    void valuesAreBound_data() { addProtocolRows(); }
    void valuesAreBound();
    void reload_data() { addProtocolRows(); }
    void reload();
};

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so the stored text can be
// compared with the spec directly. A change of column, type, quoting or even spacing in a create
// statement shows up as a difference.
void TestMastersTables::schema()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    for (int kind = 0; kind < 3; ++kind) {
        QSqlQuery q(db.connector.database());
        QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(db.table->spec(kind).table)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), db.table->spec(kind).createStatement.mid(0));
    }
    // 26 characters reach just past the distinguishing part of the name: 13 for "CREATE TABLE ",
    // one for the backtick and 12 for "IEC103master" or "dnp3master_c".
    QCOMPARE(db.table->spec(0).createStatement.left(26),
             protocol == Protocol::Iec103 ? QStringLiteral("CREATE TABLE `IEC103master") : QStringLiteral("CREATE TABLE `dnp3master_c"));
    // The closing parenthesis in the expected text pins slave_count as the last column of the
    // connections table.
    QVERIFY(db.table->spec(MasterTableData::Connections).createStatement.contains(QStringLiteral("`slave_count`     INTEGER)")));
}

// Builds a data object table without asdu_address, lets verifyTables() migrate it, and checks that
// the old row is still there and reads 0 in the added column.
void TestMastersTables::oldIec103DatabaseGainsAsduAddress()
{
    // The second argument false leaves the tables out, otherwise the plain CREATE TABLE below
    // would fail on an existing name.
    MasterDatabase db(Protocol::Iec103, false);
    QSqlQuery q(db.connector.database());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE `IEC103master_data_objects` ('do_id' INTEGER PRIMARY KEY, `s_id` INTEGER, "
                                  "`point_type` INTEGER, `function_type` INTEGER, `pointvalue_block` INTEGER, "
                                  "`quality_block` INTEGER, `pointtime_block` INTEGER, `information_number` INTEGER, "
                                  "`element_index` INTEGER)")));
    // The row goes in before the migration and its values are positional, nine for the nine old
    // columns. Its id 4 is what the later query looks for.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO IEC103master_data_objects VALUES (4, 1, 1, 160, 3001, 65535, 65535, 23, 0)")));
    // The message is a debug message of a category that is switched off elsewhere, so it has to be
    // enabled before verifyTables(). ignoreMessage() also acts as a check: Qt Test fails the test
    // if the announced message never arrives.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "Missing column added : IEC103master_data_objects.asdu_address");
    db.table->verifyTables();
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    QCOMPARE(db.count(QStringLiteral("SELECT asdu_address FROM IEC103master_data_objects WHERE do_id = 4")), 0);
    // The same verifyTables() call also creates tables that are absent altogether, here the slaves
    // table.
    QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'IEC103master_slaves'")), 1);
}

// Drops the slaves table only and verifies again. The connection added earlier must still be
// counted, which shows that an existing table is not recreated, while the slaves table is expected
// back and empty.
void TestMastersTables::verifyCreatesOnlyMissingTables()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int id = db.connection(QStringLiteral("10.0.0.1"));
    QSqlQuery q(db.connector.database());
    QVERIFY(q.exec(QStringLiteral("DROP TABLE %1").arg(db.table->spec(MasterTableData::Slaves).table)));
    db.table->verifyTables();
    QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM %1").arg(db.table->spec(0).table)), 1);
    QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM %1").arg(db.table->spec(1).table)), 0);
    QVERIFY(id > 0);
}

// Ids are shown with at least three digits: 5 becomes "005", while 1234 is already longer and
// stays whole. A parent id is padded in the same way, as the slave row with id 7 under connection
// 5 shows.
void TestMastersTables::paddedIds()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    db.connection(QStringLiteral("10.0.0.1"), 502, 0, 0, 1, 5);
    db.connection(QStringLiteral("10.0.0.2"), 502, 0, 0, 1, 1234);
    db.slave(5, 3, 7);
    QCOMPARE(db.cell(MasterTableData::Connections, 0, 0), QStringLiteral("005"));
    QCOMPARE(db.cell(MasterTableData::Connections, 1, 0), QStringLiteral("1234"));
    QCOMPARE(db.cell(MasterTableData::Slaves, 0, 0), QStringLiteral("007"));
    QCOMPARE(db.cell(MasterTableData::Slaves, 0, 1), QStringLiteral("005"));
    // IEC 103 connections have one column more than DNP3 ones, matching the extra value that
    // updates() inserts into its list for that protocol.
    QCOMPARE(db.model(MasterTableData::Connections)->columnCount(), protocol == Protocol::Iec103 ? 7 : 6);
    // A QStandardItem is editable by default, so the flag has to be cleared when the row is built.
    QVERIFY(!db.model(MasterTableData::Connections)->item(0, 1)->isEditable());
}

void TestMastersTables::removeAndClear()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int c = db.connection(QStringLiteral("10.0.0.1"));
    const int a = db.slave(c, 1);
    const int b = db.slave(c, 2);
    db.slave(c, 3);
    const QString slaves = QStringLiteral("SELECT count(*) FROM %1").arg(db.table->spec(1).table);
    // An empty id list must delete nothing. A condition that fell away with the list would empty
    // the table here.
    db.table->removeDatabaseRows(MasterTableData::Slaves, {});
    QCOMPARE(db.count(slaves), 3);
    db.table->removeDatabaseRows(MasterTableData::Slaves, {a, b});
    QCOMPARE(db.count(slaves), 1);
    QCOMPARE(db.model(MasterTableData::Slaves)->rowCount(), 3); // the panel removes model rows
    // Gives the third table a row, so that clearing is tried on more than connections and slaves.
    // Its parent, slave a, has already been deleted from the database.
    db.object(a, 9);
    db.table->clearTables();
    for (int kind = 0; kind < 3; ++kind)
        QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM %1").arg(db.table->spec(kind).table)), 0);
}

// Passes a full list of new values to updateRow() and checks both the model and the database,
// including the columns that an update must leave as they are.
void TestMastersTables::updates()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int c = db.connection(QStringLiteral("10.0.0.1"), 502, 0, 0, 1);
    QSqlQuery q(db.connector.database());
    // The count is set behind the model's back. The list below ends in 0, yet 7 must still be
    // stored afterwards, so an update does not write the caller's value over the counter.
    QVERIFY(q.exec(QStringLiteral("UPDATE %1 SET slave_count = 7").arg(db.table->spec(0).table)));
    QVariantList v{QStringLiteral("10.0.0.9"), 2404, 2, 1, 3};
    // The values are positional, so the additional IEC 103 value has to be appended before the
    // final 0.
    if (protocol == Protocol::Iec103)
        v << 2;
    v << 0;
    db.table->updateRow(MasterTableData::Connections, c, v);
    QStandardItemModel *m = db.model(MasterTableData::Connections);
    QCOMPARE(m->item(0, 1)->text(), QStringLiteral("10.0.0.9"));
    // The cell must hold a 64-bit number and not its text. As text, 2404 would sort before 502.
    QCOMPARE(m->item(0, 2)->data(Qt::EditRole).type(), QVariant::LongLong);
    QCOMPARE(m->item(0, 2)->data(Qt::EditRole).toInt(), 2404);
    QCOMPARE(m->item(0, 0)->text(), QStringLiteral("001"));
    QCOMPARE(db.count(QStringLiteral("SELECT port_number FROM %1").arg(db.table->spec(0).table)), 2404);
    QCOMPARE(db.count(QStringLiteral("SELECT slave_count FROM %1").arg(db.table->spec(0).table)), 7);

    const int s = db.slave(c, 4);
    // The leading 99 stands in the place of the parent id and must be ignored, as the check for
    // "001" below shows. The 300 after it is written.
    QVariantList sv{99, 300, 12, 600};
    if (protocol == Protocol::Dnp3)
        sv << 30;
    sv << 3000 << 3001 << 3002;
    db.table->updateRow(MasterTableData::Slaves, s, sv);
    QCOMPARE(db.cell(MasterTableData::Slaves, 0, 1), QStringLiteral("001")); // the parent stays
    QCOMPARE(db.cell(MasterTableData::Slaves, 0, 2), QStringLiteral("300"));
}

// A write that the database refuses must not reach the model. A duplicate id gives -1 and no
// second row, and after the table is dropped both an update and an insert leave the displayed row
// unchanged.
void TestMastersTables::failedWritesLeaveTheModel()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int c = db.connection(QStringLiteral("10.0.0.1"));
    db.slave(c, 1, 12);
    QCOMPARE(db.slave(c, 2, 12), -1); // the id exists: nothing more is shown
    QCOMPARE(db.model(MasterTableData::Slaves)->rowCount(), 1);

    QSqlQuery q(db.connector.database());
    // With the table gone the next UPDATE and INSERT are bound to fail, while the model still
    // holds the row read earlier.
    QVERIFY(q.exec(QStringLiteral("DROP TABLE %1").arg(db.table->spec(0).table)));
    QVariantList v{QStringLiteral("10.9.9.9"), 1, 0, 0, 1};
    if (protocol == Protocol::Iec103)
        v << 0;
    v << 0;
    db.table->updateRow(MasterTableData::Connections, c, v);
    QCOMPARE(db.cell(MasterTableData::Connections, 0, 1), QStringLiteral("10.0.0.1"));
    QCOMPARE(db.connection(QStringLiteral("10.0.0.2")), -1);
    QCOMPARE(db.model(MasterTableData::Connections)->rowCount(), 1);
}

void TestMastersTables::valuesAreBound()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    // The quote would end an SQL literal if the text were pasted into the statement, and %1 would
    // be replaced by a later QString::arg(). The value must come back unchanged from both database
    // and model.
    const QString hostile = QStringLiteral("1.2.3.4'); DROP TABLE x; -- %1");
    db.connection(hostile);
    QSqlQuery q(db.connector.database());
    QVERIFY(q.exec(QStringLiteral("SELECT ip_address FROM %1").arg(db.table->spec(0).table)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), hostile);
    QCOMPARE(db.cell(MasterTableData::Connections, 0, 1), hostile);
}

void TestMastersTables::reload()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int c = db.connection(QStringLiteral("10.0.0.1"));
    const int s = db.slave(c, 1);
    // 4294967295 is the largest unsigned 32-bit value and would turn into -1 in a signed 32-bit
    // integer, so it shows that the number keeps its width through storing and reloading.
    db.object(s, 4294967295LL);
    // Filling the models again must replace their rows. If they were not emptied first, the counts
    // below would be 2.
    db.table->initTableModels();
    QCOMPARE(db.model(MasterTableData::Connections)->rowCount(), 1);
    QCOMPARE(db.model(MasterTableData::DataObjects)->rowCount(), 1);
    QCOMPARE(db.cell(MasterTableData::DataObjects, 0, 2), QStringLiteral("4294967295"));
    QCOMPARE(db.cell(MasterTableData::DataObjects, 0, 1), QStringLiteral("001"));
}

QTEST_MAIN(TestMastersTables)
#include "tst_masters_tables.moc"
