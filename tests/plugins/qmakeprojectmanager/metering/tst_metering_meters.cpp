// The meter-reading tables: schema, models, removal, passwords, poll frequency.

#include "metersfixture.h"

#include "metering/comboboxdelegatemodc.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

// Checks the meter-reading tables on two levels: what SQL finds in the database and what the item
// models show. Tests with a database build their own MeterTables fixture, so no rows pass from one
// to the next. Changes go in through the table object or, to put the models out of step on
// purpose, through plain SQL. initTableModels() then reads the models from the tables again, which
// separates what was stored from what was merely shown. The delegate test at the end needs no
// database and compares painted pixels.
class TestMeteringMeters : public QObject
{
    Q_OBJECT

private slots:
    void schema_data();
    void schema();
    void verifyAddsTablesNeverColumns();
    void metersAndIds();
    void commandsKeepOneBlankInTheTable();
    void obisIdsComeFromTheTable();
    void passwords_data();
    void passwords();
    void pollFrequency();
    void removal();
    void updateFollowsTheTable();
    void textsAreBound();
    void delegatePaintsOnlyItsTexts_data();
    void delegatePaintsOnlyItsTexts();
};

// The columns are listed in table order, and that order matters beyond the schema: other tests
// reach model cells by the same positions, such as 3 for err_count and 16 for password. Moving a
// column means moving those numbers too.
void TestMeteringMeters::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("meters") << "modc_sayac_data"
                            << QStringList{"say_id", "prefix", "serial", "err_count", "rx_count", "uart_baud",
                                           "modc_speed", "protocol", "ln_or_sn", "authtype", "client_address",
                                           "physical_server", "logical_server", "meter_port", "meter_ip",
                                           "password_len", "password", "serport_mux", "databit", "parbit", "stopbit"};
    QTest::newRow("obis") << "modc_obis_data"
                          << QStringList{"oc_id", "say_id", "obis_name", "code1_type", "code1_value", "code2_type",
                                         "code2_value", "scaler"};
    QTest::newRow("commands") << "modc_command_data" << QStringList{"pc_id", "say_id", "cmd_str"};
    QTest::newRow("settings") << "modc_settings_data" << QStringList{"set_id", "poll_frequency"};
}

void TestMeteringMeters::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    MeterTables t;
    QSqlQuery q(t.connector.database());
    // A table name cannot be a bound value in SQLite, so it is put into the text. In the rows that
    // come back, field 1 is the column's name and field 5 its place in the primary key, 0 for
    // none.
    QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    QStringList found;
    while (q.next()) {
        found << q.value(1).toString();
        // The size is 1 just after the first name was added, so the key check runs for the first
        // column alone.
        if (found.size() == 1)
            QCOMPARE(q.value(5).toInt(), 1); // the key
    }
    QCOMPARE(found, columns);
}

void TestMeteringMeters::verifyAddsTablesNeverColumns()
{
    // With false the fixture starts without the tables. The plain CREATE TABLE below, which has no
    // IF NOT EXISTS, would fail otherwise.
    MeterTables t(false);
    QSqlQuery q(t.connector.database());
    // A table of an older shape: it has the key and the meter's id but no cmd_str.
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE modc_command_data (pc_id INTEGER PRIMARY KEY, say_id INTEGER)")));
    t.table->verifyTables();
    // One table was there already, so verifyTables() has to create the other three to reach 4.
    QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'modc_%'")).toInt(), 4);
    // Still the two columns made by hand: an existing table is left as it is, and cmd_str is not
    // added to it.
    QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM pragma_table_info('modc_command_data')")).toInt(), 2);
}

void TestMeteringMeters::metersAndIds()
{
    MeterTables t;
    QCOMPARE(t.addMeter(QStringLiteral("ABC")), 1);
    QSqlQuery q(t.connector.database());
    // This row goes past the table object, so the model does not know it. The next id must still
    // be 1233 + 1 = 1234, taken from the table and not from the model's last row, which holds 1.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO modc_sayac_data(say_id, prefix) VALUES (1233, 'x')")));
    QCOMPARE(t.addMeter(QStringLiteral("DEF")), 1234);
    QStandardItemModel *m = t.table->sayacModel();
    // Ids are shown padded to three digits, so 1 becomes "001"; a longer one such as 1234 is shown
    // whole.
    QCOMPARE(m->item(0, 0)->text(), QStringLiteral("001"));
    QCOMPARE(m->item(1, 0)->text(), QStringLiteral("1234"));
    QCOMPARE(m->columnCount(), 21);
    QCOMPARE(m->item(0, 3)->text(), QStringLiteral("65535"));
    QVERIFY(!m->item(0, 1)->isEditable());
    // Reading again brings in the row inserted by SQL: the two added meters and that one make 3.
    t.table->initTableModels();
    QCOMPARE(m->rowCount(), 3);
}

void TestMeteringMeters::commandsKeepOneBlankInTheTable()
{
    MeterTables t;
    const int meter = t.addMeter(QStringLiteral("ABC"));
    t.addCommand(meter, QStringLiteral("01 02"));
    // The stored text carries one trailing blank that the cell does not show right after adding.
    // Once the models are read again the cell shows it as well, so code that reads commands from
    // the model has to accept both forms.
    QCOMPARE(t.stored(QStringLiteral("SELECT cmd_str FROM modc_command_data")).toString(), QStringLiteral("01 02 "));
    QCOMPARE(t.table->commandModel()->item(0, 2)->text(), QStringLiteral("01 02"));
    QVERIFY(t.table->commandModel()->item(0, 2)->isEditable());
    t.table->initTableModels();
    QCOMPARE(t.table->commandModel()->item(0, 2)->text(), QStringLiteral("01 02 "));
}

void TestMeteringMeters::obisIdsComeFromTheTable()
{
    MeterTables t;
    const int a = t.addMeter(QStringLiteral("A"));
    const int b = t.addMeter(QStringLiteral("B"));
    QSqlQuery q(t.connector.database());
    // Id 40 belongs to a meter the models do not hold. The codes added next get 41 and 42, so the
    // new id comes from the largest one in the table, and the numbering runs on across meters.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO modc_obis_data(oc_id, say_id) VALUES (40, 99)"))); // not in the model
    t.addObis(a, QStringLiteral("1.8.0"));
    t.addObis(b, QStringLiteral("2.8.0"));
    QCOMPARE(t.table->obisModel()->item(0, 0)->text(), QStringLiteral("041"));
    QCOMPARE(t.table->obisModel()->item(1, 0)->text(), QStringLiteral("042"));
    QCOMPARE(t.table->obisModel()->item(1, 1)->text(), QStringLiteral("002"));
}

void TestMeteringMeters::passwords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("keptByARow"); // a row record keeps at most 16 bytes
    // Text of digits must not turn into a number on the way, or "0012" would come back as "12".
    QTest::newRow("digits keep their zeros") << "0012" << 4 << "0012" << "0012";
    // Shown as stored, whole: Build refuses what the field cannot hold.
    QTest::newRow("over 16 shown whole") << "ABCDEFGHIJKLMNOPQRST" << 20 << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOP";
    // The length says 8 but three characters are stored; the cell shows those three, with no
    // padding.
    QTest::newRow("shorter than its length") << "abc" << 8 << "abc" << "abc";
}

void TestMeteringMeters::passwords()
{
    QFETCH(QString, password);
    QFETCH(int, length);
    QFETCH(QString, shown);
    QFETCH(QString, keptByARow);
    MeterTables t;
    QSqlQuery q(t.connector.database());
    // The first row is written by SQL because a row record would already cut the password to 16
    // bytes. Written this way, the 20 characters reach the table whole.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO modc_sayac_data(prefix, password_len, password) VALUES ('P', ?, ?)")));
    q.addBindValue(length);
    // A QByteArray is bound as a blob, so SQLite stores the bytes themselves and does not turn
    // digits into a number.
    q.addBindValue(password.toLatin1());
    QVERIFY(q.exec());
    t.table->initTableModels();
    QCOMPARE(t.table->sayacModel()->item(0, 16)->text(), shown);

    // Through the table object too: a password of digits is stored as its bytes.
    pSayac_DataRow_t row = MeterTables::meter(QStringLiteral("Q"));
    // The length is set apart from the password, so the case of 3 characters with length 8 can be
    // stored as well.
    row.password_len = quint16(length);
    row.setPassword(password);
    t.table->addSayacRow(row);
    t.table->initTableModels();
    // Of the 20 letters A to T, the record kept the first 16, A to P, so this cell differs from
    // the one in row 0.
    QCOMPARE(t.table->sayacModel()->item(1, 16)->text(), keptByARow);

    // A number stored by an older program still reads.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO modc_sayac_data(prefix, password_len, password) VALUES ('N', 3, 123)")));
    // The statement above wrote 123 without quotes, hence as a number; the cell must still show
    // its digits.
    t.table->initTableModels();
    QCOMPARE(t.table->sayacModel()->item(2, 16)->text(), QStringLiteral("123"));
}

void TestMeteringMeters::pollFrequency()
{
    MeterTables t;
    // No row is stored yet, which reads as 0. The failed read at the end of this test gives 30
    // instead, so the two cases can be told apart.
    QCOMPARE(t.table->getPollFrequency(), 0);
    t.table->setPollFrequency(15);
    t.table->setPollFrequency(45);
    // The second call replaced the value of the first; the settings table keeps a single row.
    QCOMPARE(t.stored(QStringLiteral("SELECT count(*) FROM modc_settings_data")).toInt(), 1);
    QCOMPARE(t.table->getPollFrequency(), 45);
    QSqlQuery q(t.connector.database());
    // Dropping the table makes the next read fail, which is the way to reach the fallback of 30.
    QVERIFY(q.exec(QStringLiteral("DROP TABLE modc_settings_data")));
    QCOMPARE(t.table->getPollFrequency(), 30);
}

void TestMeteringMeters::removal()
{
    MeterTables t;
    const int a = t.addMeter(QStringLiteral("A"));
    const int b = t.addMeter(QStringLiteral("B"));
    t.addObis(a, QStringLiteral("1.8.0"));
    t.addObis(b, QStringLiteral("2.8.0"));
    t.addCommand(a, QStringLiteral("06"));
    t.addCommand(b, QStringLiteral("07"));
    // The argument is a list of meter ids. Removing meter a must also take its code and its
    // command, leaving one row in each of the three models.
    QVERIFY(t.table->removeSayacRows({a}));
    QCOMPARE(t.table->sayacModel()->rowCount(), 1);
    QCOMPARE(t.table->obisModel()->rowCount(), 1);
    QCOMPARE(t.table->commandModel()->rowCount(), 1);
    t.table->initTableModels(); // they do not come back
    QCOMPARE(t.table->sayacModel()->rowCount(), 1);
    QCOMPARE(t.table->obisModel()->item(0, 2)->text(), QStringLiteral("2.8.0"));
    // The removal functions take ids, not row numbers, so the id is read back from the padded text
    // of the key column and turned into a number.
    QVERIFY(t.table->removeObisRows({int(TableData::cellNumber(t.table->obisModel()->item(0, 0)->text()))}));
    QVERIFY(t.table->removeCommandRows({int(TableData::cellNumber(t.table->commandModel()->item(0, 0)->text()))}));
    t.table->initTableModels();
    QCOMPARE(t.table->obisModel()->rowCount(), 0);
    QCOMPARE(t.table->commandModel()->rowCount(), 0);
}

void TestMeteringMeters::updateFollowsTheTable()
{
    MeterTables t;
    pSayac_DataRow_t row = MeterTables::meter(QStringLiteral("A"));
    // The id given by the table goes back into the record; updateSayacRow() needs it to find the
    // row.
    row.say_id = t.table->addSayacRow(row);
    row.prefix = QStringLiteral("NEW");
    row.uart_baud = 1200;
    t.table->updateSayacRow(row);
    QCOMPARE(t.table->sayacModel()->item(0, 1)->text(), QStringLiteral("NEW"));
    QCOMPARE(t.stored(QStringLiteral("SELECT uart_baud FROM modc_sayac_data")).toInt(), 1200);
    QSqlQuery q(t.connector.database());
    // Without its table the next update must fail in the database.
    QVERIFY(q.exec(QStringLiteral("DROP TABLE modc_sayac_data")));
    row.prefix = QStringLiteral("LOST");
    t.table->updateSayacRow(row);
    // The cell still shows "NEW" and not "LOST": the model follows an update only when the table
    // took it.
    QCOMPARE(t.table->sayacModel()->item(0, 1)->text(), QStringLiteral("NEW"));
}

void TestMeteringMeters::textsAreBound()
{
    MeterTables t;
    // The apostrophe would end a quoted SQL text, and %1 would be replaced if the name went
    // through QString::arg(). Both come back unchanged only when the name is bound as a value.
    const int meter = t.addMeter(QStringLiteral("O'Neil %1"));
    QVERIFY(meter > 0);
    // Put into the statement as text, this name would close the literal and drop the meter table,
    // and the prefix read below would find nothing.
    t.addObis(meter, QStringLiteral("1.8.0'; DROP TABLE modc_sayac_data; --"));
    QCOMPARE(t.stored(QStringLiteral("SELECT prefix FROM modc_sayac_data")).toString(), QStringLiteral("O'Neil %1"));
    QCOMPARE(t.table->obisModel()->rowCount(), 1);
}

void TestMeteringMeters::delegatePaintsOnlyItsTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("painted");
    // For kind 0 the values 13 and 14 lie on both sides of the end of its texts, and -1 for kind 2
    // lies before the first. Nothing may be painted outside the range or for a kind the delegate
    // does not know.
    QTest::newRow("obis type 13") << 0 << 13 << true;
    QTest::newRow("obis type 14") << 0 << 14 << false;
    QTest::newRow("parity -1") << 2 << -1 << false;
    QTest::newRow("port 3") << 4 << 3 << true;
    QTest::newRow("unknown kind") << 9 << 0 << false;
}

void TestMeteringMeters::delegatePaintsOnlyItsTexts()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(bool, painted);
    ComboBoxDelegateModc delegate(kind);
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QString::number(value)));
    QImage image(200, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The copy is taken before painting. QImage shares its data until one side changes, so
    // painting on image leaves blank white.
    const QImage blank = image;
    {
        // The braces around this part end the painter before the image is compared.
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 30);
        // The text colour is set to black so that any text differs from the white ground, whatever
        // the platform's palette.
        option.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // This tells only whether something was painted, not which text.
    QCOMPARE(image != blank, painted);
}

// QTEST_MAIN creates the application object that fonts and painting need. The .moc include below
// it is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMeteringMeters)
#include "tst_metering_meters.moc"
