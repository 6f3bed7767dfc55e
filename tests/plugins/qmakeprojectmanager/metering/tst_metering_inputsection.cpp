// The input sections of the device image, byte for byte.

#include "inputsfixture.h"
#include "database/sectionwriter.h"
#include "iotproject.h"

#include "model/blocknomanager.h"

// Pins the bytes that the input tables write. First come the default records, then single records
// made from given cells, where a value that does not fit must be refused, and last the sections
// inside a complete project image. A record is eight bytes: mean size, options, channel and alpha,
// with the low byte first in the numbers. An intended change of this layout has to be followed in
// the expected bytes here.
class TestMeteringInputSection : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecords();
    void records_data();
    void records();
    void inTheImage();
};

void TestMeteringInputSection::defaultRecords()
{
    InputTables t;
    t.analog->maxCountChanged(1);
    t.analog->initTableModels();
    // fromHex() skips the blank inside the literal, so this is still eight bytes. The mean size 32
    // gives 20 00, and the last four bytes are the float 0.995.
    QCOMPARE(t.analog->toByteArray().toHex(' '), QByteArray::fromHex("200003005 2B87E3F").toHex(' '));
    t.rtd->maxCountChanged(3);
    t.rtd->initTableModels();
    // mid(16) skips two records of eight bytes, leaving that of input 2. Its fourth byte is the
    // channel, 02.
    QCOMPARE(t.rtd->toByteArray().mid(16).toHex(' '), QByteArray::fromHex("40000B0252B87E3F").toHex(' '));
}

void TestMeteringInputSection::records_data()
{
    QTest::addColumn<bool>("rtd");
    QTest::addColumn<QStringList>("cells"); // alfa enabled, alfa, mean size, rounding, input type
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("refused"); // the field that cannot hold its cell, else empty
    // Against the default record the options byte goes from 0B for type 1 to 1B for type 2, and to
    // 13 for type 3 in the next row. The type is therefore not written as its plain number.
    QTest::newRow("NTC 10K") << true << QStringList{"1", "0.995", "64", "1", "2"} << QByteArray::fromHex("40001B0052B87E3F")
                             << "";
    QTest::newRow("NTC 6K8") << true << QStringList{"1", "0.995", "64", "1", "3"} << QByteArray::fromHex("4000130052B87E3F")
                             << "";
    QTest::newRow("all off") << false << QStringList{"0", "0", "32", "0", "0"} << QByteArray::fromHex("2000000000000000")
                             << "";
    // The largest mean size fills both of its bytes, FF FF; alpha 1 is the float 3F800000, low
    // byte first.
    QTest::newRow("mean size 65535") << false << QStringList{"1", "1", "65535", "1", "0"}
                                     << QByteArray::fromHex("FFFF0300" "0000803F") << "";
    // The words "true" and "false" are accepted for the check boxes alongside 1 and 0.
    QTest::newRow("check-box words") << false << QStringList{"true", "2", "8", "false", "1"}
                                     << QByteArray::fromHex("0800090000000040") << "";
    // What the fields cannot hold is refused, never built cut.
    QTest::newRow("mean size 70000") << false << QStringList{"1", "1", "70000", "1", "0"} << QByteArray()
                                     << "Analog Input Configuration Table, row 000, Meansize: a whole number from 0 to "
                                        "65535, digits only.";
    QTest::newRow("type -1") << false << QStringList{"true", "2", "8", "false", "-1"} << QByteArray()
                             << "Analog Input Configuration Table, row 000, Voltage/Current Input: a whole number from "
                                "0 to 3, digits only.";
    QTest::newRow("type 4") << true << QStringList{"0", "0", "1", "1", "4"} << QByteArray()
                            << "RTD Input Configuration Table, row 000, Sensor Type: a whole number from 0 to 3, digits "
                               "only.";
    // A number other than 0 or 1 is no check-box value, so 2 is refused and not taken as true.
    QTest::newRow("alfa enabled 2") << true << QStringList{"2", "0", "1", "1", "1"} << QByteArray()
                                    << "RTD Input Configuration Table, row 000, Alpha Enabled: a whole number from 0 to "
                                       "1, digits only.";
    // This is the start of the message; the limits that follow it are left out, and records()
    // compares the beginning.
    QTest::newRow("alfa past every float") << true << QStringList{"1", "1e39", "1", "1", "1"} << QByteArray()
                                           << "RTD Input Configuration Table, row 000, Alpha: a number from";
}

void TestMeteringInputSection::records()
{
    QFETCH(bool, rtd);
    QFETCH(QStringList, cells);
    QFETCH(QByteArray, record);
    QFETCH(QString, refused);
    InputTables t;
    AinConfigTableData &table = rtd ? *t.rtd : *t.analog;
    table.maxCountChanged(1);
    table.initTableModels();
    // The order must match that of the cells list in records_data(), as the loop pairs the two by
    // index.
    const int columns[] = {AinConfigTableData::AlfaEnabledColumn, AinConfigTableData::AlfaColumn,
                           AinConfigTableData::MeanSizeColumn, AinConfigTableData::RoundingColumn,
                           AinConfigTableData::InputTypeColumn};
    for (int i = 0; i < 5; ++i)
        table.tableModel()->item(0, columns[i])->setText(cells.at(i));
    SectionWriter writer;
    table.writeSection(writer);
    if (refused.isEmpty()) {
        QVERIFY2(writer.refusals().isEmpty(), qPrintable(writer.refusals().join(QLatin1Char('\n'))));
        QCOMPARE(writer.data().toHex(' '), record.toHex(' '));
    } else {
        // Exactly one refusal: the other cells of the row are valid and must not be reported.
        QCOMPARE(writer.refusals().size(), 1);
        QVERIFY2(writer.refusals().first().startsWith(refused), qPrintable(writer.refusals().first()));
    }
}

void TestMeteringInputSection::inTheImage()
{
    IotProject project;
    project.core->init();
    // The section sizes depend on how many blocks of types 30 and 34 the project allows, so the
    // counts are asked for and not fixed here.
    const int analogCount = project.core->blockNumberManager()->maxPossibleCount(30);
    const int rtdCount = project.core->blockNumberManager()->maxPossibleCount(34);
    // With no analogue input the record compared below would belong to something else.
    QVERIFY(analogCount > 0);
    QByteArray sections[2];
    int i = 0;
    for (int format : {17, 18}) {
        const QByteArray image = project.image(format);
        QVERIFY(!image.isEmpty());
        const quint32 analog = wordAt(image, 36);
        const quint32 rtd = wordAt(image, 40);
        QVERIFY(analog > 0);
        // The RTD section must begin right after the analogue one: with 4 analogue inputs, for
        // example, 32 bytes later.
        QCOMPARE(rtd, analog + 8u * quint32(analogCount));
        QCOMPARE(image.mid(int(analog), 8).toHex(' '), QByteArray::fromHex("2000030052B87E3F").toHex(' '));
        // Since the two sections adjoin, one slice holds both. It is kept for each format to be
        // compared after the loop.
        sections[i++] = image.mid(int(analog), 8 * (analogCount + rtdCount));
    }
    // The image format must not influence the input sections: 17 and 18 give the same bytes.
    QCOMPARE(sections[0], sections[1]);
}

QTEST_MAIN(TestMeteringInputSection)
#include "tst_metering_inputsection.moc"
