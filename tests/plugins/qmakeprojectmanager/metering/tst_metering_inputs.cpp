// The analogue and RTD input tables follow the device set and the input blocks.

#include "inputsfixture.h"
#include "database/sectionwriter.h"

#include <QSignalSpy>

// Drives the analogue and RTD tables without any form and compares three places: the model's
// cells, the rows in the database and the bytes of the section. A count is set first, then
// initTableModels() loads the rows. The tests change a cell by setting its text and calling
// updateCell(), which stores or refuses it. Input blocks added to or removed from the fixture's
// diagram reach the tables from there.
class TestMeteringInputs : public QObject
{
    Q_OBJECT

private slots:
    void countsComeAndGo();
    void zeroEmptiesTheView();
    void rowsAboveTheCountStayAtInit();
    void defaultsAndStoredRows();
    void binding_data();
    void binding();
    void twoBlocksOnOneChannel();
    void bindingIsQuietUnbindingIsNot();
    void cellsAreChecked_data();
    void cellsAreChecked();
};

// A smaller device set hides the inputs it lacks; their settings stay stored and come
// back with a device set that has them again. A row holding only a new row's values
// goes: it comes back as it was.
void TestMeteringInputs::countsComeAndGo()
{
    InputTables t;
    t.analog->maxCountChanged(8);
    t.analog->initTableModels();
    QCOMPARE(t.analog->tableModel()->rowCount(), 8);
    // Row 5 gets a value that differs from a new row's. This decides below which of the hidden
    // rows stay stored.
    QStandardItem *mean = t.analog->tableModel()->item(5, AinConfigTableData::MeanSizeColumn);
    mean->setText(QStringLiteral("99"));
    QVERIFY(t.analog->updateCell(mean));
    t.analog->maxCountChanged(4);
    QCOMPARE(t.analog->tableModel()->rowCount(), 4);
    // Rows 0 to 3 are in use and row 5 holds the 99, which makes five. Rows 4, 6 and 7 held just a
    // new row's values and are gone.
    QCOMPARE(t.stored(*t.analog, QStringLiteral("SELECT count(*) FROM %1")), 5);
    QCOMPARE(t.stored(*t.analog, QStringLiteral("SELECT max(offset) FROM %1")), 5);
    // The section covers the inputs in use, eight bytes each; the hidden row 5 adds nothing to it.
    QCOMPARE(t.analog->toByteArray().size(), 4 * 8);
    t.analog->maxCountChanged(10);
    QCOMPARE(t.analog->tableModel()->rowCount(), 10);
    // Row 5 returns with the user's 99, while row 9, which did not exist before, starts with the
    // analogue default of 32.
    QCOMPARE(InputTables::cell(*t.analog, 5, AinConfigTableData::MeanSizeColumn), QStringLiteral("99"));
    QCOMPARE(InputTables::cell(*t.analog, 5, AinConfigTableData::OffsetColumn), QStringLiteral("005"));
    QCOMPARE(InputTables::cell(*t.analog, 9, AinConfigTableData::MeanSizeColumn), QStringLiteral("32"));
    QCOMPARE(InputTables::cell(*t.analog, 9, AinConfigTableData::OffsetColumn), QStringLiteral("009"));
    QCOMPARE(t.stored(*t.analog, QStringLiteral("SELECT mean_size FROM %1 WHERE offset = 5")), 99);
    // Ten rows for ten inputs: the kept row 5 was used again and not inserted a second time.
    QCOMPARE(t.stored(*t.analog, QStringLiteral("SELECT count(*) FROM %1")), 10);
}

void TestMeteringInputs::zeroEmptiesTheView()
{
    InputTables t;
    t.rtd->maxCountChanged(6);
    t.rtd->initTableModels();
    // Input 4 is the one that differs from its defaults, so it is the one expected to outlive a
    // count of zero.
    QStandardItem *type = t.rtd->tableModel()->item(4, AinConfigTableData::InputTypeColumn);
    type->setText(QStringLiteral("2"));
    QVERIFY(t.rtd->updateCell(type));
    t.rtd->maxCountChanged(0);
    QCOMPARE(t.rtd->tableModel()->rowCount(), 0);
    // Only the input the user set stays stored.
    QCOMPARE(t.stored(*t.rtd, QStringLiteral("SELECT count(*) FROM %1")), 1);
    QVERIFY(t.rtd->toByteArray().isEmpty());
    t.rtd->maxCountChanged(3);
    QCOMPARE(t.rtd->tableModel()->rowCount(), 3);
    // Rows 0 to 2 are created again, and row 4 is still stored although it lies above the count: 3
    // + 1 = 4.
    QCOMPARE(t.stored(*t.rtd, QStringLiteral("SELECT count(*) FROM %1")), 4);
    t.rtd->maxCountChanged(6);
    // The count now reaches offset 4 again, and the type set before the table was emptied is back.
    QCOMPARE(InputTables::cell(*t.rtd, 4, AinConfigTableData::InputTypeColumn), QStringLiteral("2"));
}

void TestMeteringInputs::rowsAboveTheCountStayAtInit()
{
    InputTables t;
    t.analog->maxCountChanged(10);
    t.analog->initTableModels();
    QStandardItem *rounding = t.analog->tableModel()->item(9, AinConfigTableData::RoundingColumn);
    rounding->setText(QStringLiteral("0"));
    QVERIFY(t.analog->updateCell(rounding));
    t.analog->maxCountChanged(4);
    // Loads again while row 9 is stored above the count of 4. Loading must take its limit from the
    // count and not from the rows it finds.
    t.analog->initTableModels();
    QCOMPARE(t.analog->tableModel()->rowCount(), 4);
    QCOMPARE(t.analog->toByteArray().size(), 4 * 8);
    // The hidden row is neither shown nor written to the section, but loading has not deleted it.
    QCOMPARE(t.stored(*t.analog, QStringLiteral("SELECT max(offset) FROM %1")), 9);
}

void TestMeteringInputs::defaultsAndStoredRows()
{
    InputTables t;
    QSqlQuery q(t.connector.database());
    // A foreign database: two rows of one input (the later wins), text in numbers.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO rtd_configuration(blockno, offset, alfaenabled, alfa, mean_size, "
                                  "rounding, inputtype) VALUES (-1, 1, 0, 0.5, 10, 0, 3)")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO rtd_configuration(blockno, offset, alfaenabled, alfa, mean_size, "
                                  "rounding, inputtype) VALUES (-1, 1, 1, 0.25, 'many', 1, 7)")));
    t.rtd->maxCountChanged(3);
    t.rtd->initTableModels();
    QCOMPARE(t.rtd->tableModel()->rowCount(), 3);
    // Input 0 has no stored row and gets the RTD defaults: mean size 64, type 1, alpha 0.995.
    QCOMPARE(InputTables::cell(*t.rtd, 0, AinConfigTableData::MeanSizeColumn), QStringLiteral("64"));
    QCOMPARE(InputTables::cell(*t.rtd, 0, AinConfigTableData::InputTypeColumn), QStringLiteral("1"));
    QCOMPARE(InputTables::cell(*t.rtd, 0, AinConfigTableData::AlfaColumn), QStringLiteral("0.995"));
    QCOMPARE(InputTables::cell(*t.rtd, 1, AinConfigTableData::AlfaColumn), QStringLiteral("0.25"));
    // The text 'many' in the number column is shown as 0.
    QCOMPARE(InputTables::cell(*t.rtd, 1, AinConfigTableData::MeanSizeColumn), QStringLiteral("0"));
    // Shown as stored, and refused by the section rather than built without its type bits.
    QCOMPARE(InputTables::cell(*t.rtd, 1, AinConfigTableData::InputTypeColumn), QStringLiteral("7"));
    SectionWriter writer;
    t.rtd->writeSection(writer);
    // One refusal is expected: the mean size that became 0 passes, the type 7 does not. The
    // message names the row by its padded offset.
    QCOMPARE(writer.refusals(), QStringList{QStringLiteral("RTD Input Configuration Table, row 001, Sensor Type: a whole "
                                                          "number from 0 to 3, digits only.")});
    // Block numbers come from the diagram, so the user cannot edit that cell; the settings beside
    // it stay editable.
    QVERIFY(!t.rtd->tableModel()->item(0, AinConfigTableData::BlockColumn)->isEditable());
    QVERIFY(t.rtd->tableModel()->item(0, AinConfigTableData::AlfaColumn)->isEditable());
}

void TestMeteringInputs::binding_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("analog");
    // Two block types lead to each table, a plain and a locked one.
    QTest::newRow("analogue input") << 30 << true;
    QTest::newRow("locked analogue input") << 119 << true;
    QTest::newRow("PT100 input") << 34 << false;
    QTest::newRow("locked PT100 input") << 120 << false;
}

void TestMeteringInputs::binding()
{
    QFETCH(int, type);
    QFETCH(bool, analog);
    InputTables t;
    // Both tables are loaded, not just the expected one, so the test can see that the block leaves
    // the other table alone.
    for (AinConfigTableData *table : {t.analog.get(), t.rtd.get()}) {
        table->maxCountChanged(4);
        table->initTableModels();
    }
    // The block pointer is kept, as removeInput() needs it later.
    BlockLoadData_t *block = t.addInput(type, 5002, 2);
    AinConfigTableData &bound = analog ? *t.analog : *t.rtd;
    AinConfigTableData &other = analog ? *t.rtd : *t.analog;
    QCOMPARE(InputTables::cell(bound, 2, AinConfigTableData::BlockColumn), QStringLiteral("5002"));
    QCOMPARE(t.stored(bound, QStringLiteral("SELECT blockno FROM %1 WHERE offset = 2")), 5002);
    // Binding also marks the input as included in the project; removing the block clears the mark
    // again.
    QCOMPARE(t.stored(bound, QStringLiteral("SELECT inproject FROM %1 WHERE offset = 2")), 1);
    QCOMPARE(InputTables::cell(other, 2, AinConfigTableData::BlockColumn), QStringLiteral("-1"));
    t.removeInput(block);
    // -1 stands for an input without a block.
    QCOMPARE(InputTables::cell(bound, 2, AinConfigTableData::BlockColumn), QStringLiteral("-1"));
    QCOMPARE(t.stored(bound, QStringLiteral("SELECT inproject FROM %1 WHERE offset = 2")), 0);

    // A channel at or above the count binds nothing.
    t.addInput(type, 5003, 9);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(InputTables::cell(bound, row, AinConfigTableData::BlockColumn), QStringLiteral("-1"));
}

void TestMeteringInputs::twoBlocksOnOneChannel()
{
    InputTables t;
    t.analog->maxCountChanged(2);
    t.analog->initTableModels();
    t.addInput(30, 5000, 1);
    // The second block on channel 1 takes the row over from the first: the latest one is shown.
    BlockLoadData_t *second = t.addInput(30, 5001, 1);
    Q_UNUSED(second)
    QCOMPARE(InputTables::cell(*t.analog, 1, AinConfigTableData::BlockColumn), QStringLiteral("5001"));
    // Block 5000 shares the channel, but the row shows 5001. Removal must compare block numbers,
    // or it would clear a row that belongs to the remaining block.
    t.removeInput(t.diagram->blocks.first()); // the block not shown
    QCOMPARE(InputTables::cell(*t.analog, 1, AinConfigTableData::BlockColumn), QStringLiteral("5001"));

    // Loading binds every input block of the project.
    t.analog->initTableModels();
    QCOMPARE(InputTables::cell(*t.analog, 1, AinConfigTableData::BlockColumn), QStringLiteral("5001"));
    // Binding once more on top of the loaded state must change nothing.
    t.analog->bindProjectBlocks();
    QCOMPARE(InputTables::cell(*t.analog, 1, AinConfigTableData::BlockColumn), QStringLiteral("5001"));
}

void TestMeteringInputs::bindingIsQuietUnbindingIsNot()
{
    InputTables t;
    t.analog->maxCountChanged(2);
    t.analog->initTableModels();
    // The spy starts after loading, so the signals from filling the model are not counted.
    QSignalSpy changes(t.analog->tableModel(), &QStandardItemModel::itemChanged);
    BlockLoadData_t *block = t.addInput(30, 5000, 0);
    // Binding changes the row, as binding() shows, yet the model must stay silent.
    QCOMPARE(changes.count(), 0);
    t.removeInput(block);
    // Two signals, matching the two fields that binding() sees reset on removal: the block number
    // and the inclusion in the project.
    QCOMPARE(changes.count(), 2);
}

void TestMeteringInputs::cellsAreChecked_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("storedSql");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("mean size") << int(AinConfigTableData::MeanSizeColumn) << "70" << true << "mean_size" << 70.0 << "70";
    // For a refused entry the expected values are the defaults, 32 here, in the database as well
    // as in the cell.
    QTest::newRow("mean size abc") << int(AinConfigTableData::MeanSizeColumn) << "abc" << false << "mean_size" << 32.0 << "32";
    QTest::newRow("alfa") << int(AinConfigTableData::AlfaColumn) << "0.5" << true << "alfa" << 0.5 << "0.5";
    QTest::newRow("alfa abc") << int(AinConfigTableData::AlfaColumn) << "abc" << false << "alfa" << 0.995 << "0.995";
    // The word is stored as the number 0 while the cell goes on showing "false".
    QTest::newRow("check box true") << int(AinConfigTableData::RoundingColumn) << "false" << true << "rounding" << 0.0 << "false";
    // The text begins with a digit, but it is refused as a whole: no leading 1 is taken from it,
    // and the stored type stays 0.
    QTest::newRow("injection") << int(AinConfigTableData::InputTypeColumn) << "1; DROP TABLE ain_configuration" << false
                               << "inputtype" << 0.0 << "0";
}

void TestMeteringInputs::cellsAreChecked()
{
    QFETCH(int, column);
    QFETCH(QString, entered);
    QFETCH(bool, accepted);
    QFETCH(QString, storedSql);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    InputTables t;
    t.analog->maxCountChanged(2);
    t.analog->initTableModels();
    QStandardItem *item = t.analog->tableModel()->item(1, column);
    item->setText(entered);
    // The text is already in the item when updateCell() judges it, so a refusal also has to put
    // the old text back, which the last check verifies.
    QCOMPARE(t.analog->updateCell(item), accepted);
    QSqlQuery q(t.connector.database());
    QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM ain_configuration WHERE offset = 1").arg(storedSql)));
    QVERIFY(q.next());
    // Compared as floats, so a value such as 0.995 matches whether it was stored with float or
    // double precision.
    QCOMPARE(q.value(0).toFloat(), float(stored));
    QCOMPARE(item->text(), shown);
}

QTEST_MAIN(TestMeteringInputs)
#include "tst_metering_inputs.moc"
