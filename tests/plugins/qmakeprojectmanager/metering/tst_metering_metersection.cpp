// The meter section of the device image, byte for byte.

#include "iotproject.h"
#include "metersfixture.h"

#include "comm/crc16modbus.h"
#include "database/sectionwriter.h"

#include <QTextCodec>
#include "model/projectdatatree.h"

// Checks the bytes the meter tables turn into for the device. A section has an 11-byte header:
// four fixed bytes, the body's length in four, its CRC in two and the number of meters in one. The
// body follows with 64 bytes for a meter without codes or commands, plus its OBIS and command
// records. toByteArray() returns these bytes, while writeSection() also collects in a
// SectionWriter the texts of what it refuses. The last test looks for the same section inside
// whole project images.
class TestMeteringMeterSection : public QObject
{
    Q_OBJECT

private slots:
    void oneMeter();
    void onlyTheFirstCarriesThePollFrequency();
    void commandsNotOfHexBytesAreRefused_data();
    void commandsNotOfHexBytesAreRefused();
    void commands_data();
    void commands();
    void obisRecords();
    void textsAreOneBytePerCharacter();
    void removedMetersLeaveNothing();
    void limits();
    void storedPasswords_data();
    void storedPasswords();
    void inTheImage();
};

void TestMeteringMeterSection::oneMeter()
{
    MeterTables t;
    // 300 is 0x012C, so both bytes of the value are in use and their order shows in the result.
    t.table->setPollFrequency(300);
    // Four different bytes in the serial make the byte order visible: 0x01020304 is written as 04
    // 03 02 01.
    pSayac_DataRow_t row = MeterTables::meter(QStringLiteral("ABC"), 0x01020304);
    row.meter_ip = 0xC0A80205;
    row.password_len = 3;
    row.setPassword(QStringLiteral("xyz"));
    row.serport_mux = 3;
    t.table->addSayacRow(row);
    const QByteArray section = t.table->toByteArray();
    QCOMPARE(section.size(), 11 + 64);
    const QByteArray body = section.mid(11);
    QCOMPARE(section.left(4), QByteArray::fromHex("33442211"));
    // The length counts the body alone, 0x40 = 64, without the 11 bytes of the header.
    QCOMPARE(section.mid(4, 4), QByteArray::fromHex("40000000"));
    // The CRC runs over the body only, so a change in the header does not alter it. It is written
    // low byte first.
    const quint16 crc = crc16Modbus(body.constData(), quint16(body.size()));
    QCOMPARE(section.mid(8, 2), QByteArray(1, char(crc & 0xFF)) + QByteArray(1, char(crc >> 8)));
    QCOMPARE(section.at(10), char(1));
    // Four bytes of serial and eight of prefix; "ABC" is filled up with five zero bytes.
    QCOMPARE(body.left(12).toHex(' '), QByteArray::fromHex("04030201" "4142430000000000").toHex(' '));
    QCOMPARE(body.mid(12, 2), QByteArray::fromHex("2C01")); // the poll frequency
    QCOMPARE(body.mid(14, 2), QByteArray::fromHex("FFFF"));
    QCOMPARE(body.mid(34, 4), QByteArray::fromHex("0502A8C0"));
    // The password's length takes two bytes, low byte first, and its text always 16, here "xyz"
    // and 13 zeros.
    QCOMPARE(body.mid(38, 2 + 16), QByteArray::fromHex("0300" "78797A00000000000000000000000000"));
    // The first byte is serport_mux. The last four of these eight are the counts of OBIS codes and
    // commands, two bytes each and 0 here.
    QCOMPARE(body.mid(56, 8), QByteArray::fromHex("0300000000000000"));
}

void TestMeteringMeterSection::onlyTheFirstCarriesThePollFrequency()
{
    MeterTables t;
    t.addMeter(QStringLiteral("A"));
    t.addMeter(QStringLiteral("B"));
    const QByteArray body = t.table->toByteArray().mid(11);
    QCOMPARE(body.mid(12, 2), QByteArray::fromHex("0000")); // no poll frequency stored yet
    // The second meter's record starts at byte 64. At the same place, offset 12, it has FFFF,
    // which is its own err_count of 65535.
    QCOMPARE(body.mid(64 + 12, 2), QByteArray::fromHex("FFFF"));
    // The poll frequency is put in while writing; the first meter's err_count cell must keep its
    // 65535.
    QCOMPARE(t.table->sayacModel()->item(0, 3)->text(), QStringLiteral("65535"));
}

void TestMeteringMeterSection::commands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("record");
    // One byte for the count, three for the command and 28 zeros: a short command is filled up to
    // a record of 32 bytes.
    QByteArray plain = QByteArray::fromHex("03" "01AB2F");
    plain.append(QByteArray(28, '\0'));
    QTest::newRow("single blanks") << "01 AB 2F" << plain;
    QTest::newRow("odd blanks") << "  01   AB 2F  " << plain;
    // Refused (see commandsNotOfHexBytesAreRefused): nothing of it is written.
    QTest::newRow("not hexadecimal") << "zz" << QByteArray(32, '\0');
    QStringList forty;
    QByteArray fortyBytes = QByteArray::fromHex("28");
    // The numbers 0 to 39 as two hexadecimal digits each, "00" to "27". With the count byte 0x28 =
    // 40 in front, the record is 41 bytes long, so beyond 32 it grows and gets no filling.
    for (int i = 0; i < 40; ++i) {
        forty << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
        fortyBytes.append(char(i));
    }
    QTest::newRow("40 bytes") << forty.join(' ') << fortyBytes;
}

void TestMeteringMeterSection::commands()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, record);
    // First the conversion alone, on a row built in place with id 0 and meter 1, before the same
    // text takes the way through the table.
    QCOMPARE(SayacDataTable::commandToBytes({0, 1, text}).toHex(' '), record.toHex(' '));
    // Through the table, which stores a trailing blank.
    MeterTables t;
    const int meter = t.addMeter(QStringLiteral("A"));
    t.addCommand(meter, text);
    // Reading the models again puts the stored trailing blank into the cell, so the section is
    // built from the text as a reopened project has it.
    t.table->initTableModels();
    const QByteArray body = t.table->toByteArray().mid(11);
    // No OBIS codes, then one command. With no codes in between, the two counts stand side by side
    // and the command's record starts at 64.
    QCOMPARE(body.mid(60, 4), QByteArray::fromHex("0000" "0100"));
    QCOMPARE(body.mid(64).toHex(' '), record.toHex(' '));
}

void TestMeteringMeterSection::obisRecords()
{
    MeterTables t;
    const int meter = t.addMeter(QStringLiteral("A"));
    t.addObis(meter, QStringLiteral("1.8.0"), -3);
    const QByteArray body = t.table->toByteArray().mid(11);
    // An OBIS record has 37 bytes: 30 for the name and 7 for the code's types, values and scaler.
    QCOMPARE(body.size(), 64 + 37);
    QCOMPARE(body.mid(60, 2), QByteArray::fromHex("0100"));
    QByteArray name("1.8.0");
    name.append(QByteArray(25, '\0'));
    // The record starts at 62, right after the count of codes at 60; the count of commands comes
    // only after the last code. The final byte FD is the scaler -3 as a signed byte.
    QCOMPARE(body.mid(62, 37).toHex(' '), (name + QByteArray::fromHex("01B90B000000FD")).toHex(' '));
}

void TestMeteringMeterSection::textsAreOneBytePerCharacter()
{
    // Whatever the locale's encoding, one byte per character.
    QTextCodec *locale = QTextCodec::codecForLocale();
    // With UTF-8 as the locale's codec, a conversion through the locale would make two bytes of
    // each letter beyond ASCII and shift what follows.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    MeterTables t;
    // These are exactly 8 characters, which fill the prefix; in UTF-8 they would take 9 bytes and
    // not fit.
    const int meter = t.addMeter(QStringLiteral("Z\u00E4hler12"));
    t.addObis(meter, QStringLiteral("W\u00E4rme \u00B0"));
    SectionWriter writer;
    t.table->writeSection(writer);
    const QByteArray body = writer.data().mid(11);
    // The codec holds for the whole process. It is put back before the first check, because a
    // failing check leaves the function at once and later tests would run with UTF-8.
    QTextCodec::setCodecForLocale(locale);
    QVERIFY(writer.refusals().isEmpty());
    QCOMPARE(body.mid(4, 8).toHex(' '), QByteArray("Z\xE4hler12").toHex(' '));
    QByteArray name("W\xE4rme \xB0");
    name.append(QByteArray(30 - name.size(), '\0'));
    QCOMPARE(body.mid(62, 30).toHex(' '), name.toHex(' '));
    // A character with no such byte is refused, never built as "?".
    t.addObis(meter, QStringLiteral("W\u00E4rme \u20AC"));
    SectionWriter refused;
    t.table->writeSection(refused);
    // The refusal names the table, the row counted from 1 and the column. The first code is not
    // mentioned, as its characters all have a Latin-1 byte.
    QCOMPARE(refused.refusals(), QStringList{QStringLiteral("Meter reading, OBIS codes, row 2, Obis Name: at most 30 "
                                                           "characters, each of Latin-1.")});
}

void TestMeteringMeterSection::removedMetersLeaveNothing()
{
    MeterTables t;
    const int a = t.addMeter(QStringLiteral("A"));
    const int b = t.addMeter(QStringLiteral("B"));
    t.addObis(a, QStringLiteral("1.8.0"));
    t.addCommand(a, QStringLiteral("06"));
    t.addObis(b, QStringLiteral("2.8.0"));
    QVERIFY(t.table->removeSayacRows({a}));
    const QByteArray section = t.table->toByteArray();
    QCOMPARE(section.at(10), char(1));
    // One meter and one code remain: 11 + 64 + 37 = 112 bytes. A code or command left over from
    // meter a would make the section longer.
    QCOMPARE(section.size(), 11 + 64 + 37);
    QCOMPARE(section.mid(11 + 62, 5), QByteArray("2.8.0"));
}

void TestMeteringMeterSection::limits()
{
    MeterTables t;
    const int meter = t.addMeter(QStringLiteral("A"));
    QVERIFY(t.table->sectionLimitErrors().isEmpty());
    QStringList bytes;
    // 256 bytes is one more than the single count byte of a command record can say.
    for (int i = 0; i < 256; ++i)
        bytes << QStringLiteral("AA");
    t.addCommand(meter, bytes.join(' '));
    // A command that is too long is not reported by sectionLimitErrors(); it is writeSection()
    // that refuses it.
    QVERIFY(t.table->sectionLimitErrors().isEmpty());
    SectionWriter writer;
    t.table->writeSection(writer);
    QCOMPARE(writer.refusals(),
             QStringList{QStringLiteral("Meter reading, commands, row 1, Command Content: at most 255 bytes, each of "
                                        "two hexadecimal digits.")});
}

void TestMeteringMeterSection::storedPasswords_data()
{
    // The column is a QVariant so that a row can store a number as well as text.
    QTest::addColumn<QVariant>("password");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("refusal"); // empty: written whole
    const QString place = QStringLiteral("Meter reading, meters, row 1, ");
    // 16 characters fill the field completely; no zero byte has to follow.
    QTest::newRow("16 characters") << QVariant(QStringLiteral("abcdefghijklmnop")) << 16 << "";
    QTest::newRow("Latin-1 beyond ASCII") << QVariant(QStringLiteral("p\u00e4ss")) << 4 << "";
    // Length 0 makes this an empty password although "0" is stored, and the field is written as
    // zeros.
    QTest::newRow("empty, stored as 0") << QVariant(QStringLiteral("0")) << 0 << "";
    QTest::newRow("beyond Latin-1") << QVariant(QStringLiteral("p\u20acss")) << 4
                                    << place + "Password: at most 16 characters, each of Latin-1.";
    QTest::newRow("20 characters") << QVariant(QString(20, QLatin1Char('x'))) << 20
                                   << place + "Password: at most 16 characters, each of Latin-1.";
    // Digits stored as a number lose their leading zeros.
    QTest::newRow("digits without their zeros") << QVariant(12) << 4
                                                << place + "Password and Pwd Len: the password has 2 characters and its "
                                                           "length says 4; enter the password again in the meter's "
                                                           "dialog.";
}

// A password as an earlier version stored it is built byte for byte or refused, never
// cut to 16 bytes or written with "?".
void TestMeteringMeterSection::storedPasswords()
{
    QFETCH(QVariant, password);
    QFETCH(int, length);
    QFETCH(QString, refusal);
    MeterTables t;
    const int meter = t.addMeter(QStringLiteral("A"));
    // The UPDATE goes around setPassword(), which would cut the text to 16 bytes before it reached
    // the table. executeQuery() returns -1 when the statement fails.
    QVERIFY(t.table->executeQuery(QStringLiteral("UPDATE modc_sayac_data SET password = ?, password_len = ? "
                                                 "WHERE say_id = ?"),
                                  {password, length, meter})
            != -1);
    // The models still hold the password the meter was added with, so they are read again before
    // the section is written.
    t.table->initTableModels();
    SectionWriter writer;
    t.table->writeSection(writer);
    if (!refusal.isEmpty()) {
        // Only the expected text is looked for, as the same password may bring further refusals.
        QVERIFY2(writer.refusals().contains(refusal), qPrintable(writer.refusals().join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY(writer.refusals().isEmpty());
    const QByteArray body = writer.data().mid(11);
    // The stored "0" of an empty password is left out when the length is 0; otherwise 16 -
    // bytes.size() below gives the zeros that fill the field.
    const QByteArray bytes = length ? password.toString().toLatin1() : QByteArray();
    QCOMPARE(body.mid(38, 2 + 16).toHex(' '),
             (QByteArray(1, char(length)) + QByteArray(1, '\0') + bytes + QByteArray(16 - bytes.size(), '\0')).toHex(' '));
}

void TestMeteringMeterSection::commandsNotOfHexBytesAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("bytes") << "01 ff 2F" << false;
    // A command without bytes is accepted; only pieces that are not two hexadecimal digits are
    // refused.
    QTest::newRow("no bytes") << "" << false;
    QTest::newRow("letters") << "zz" << true;
    // "255" would do as a decimal byte, but a piece must have exactly two digits, as must the lone
    // "2" in the next row.
    QTest::newRow("three digits") << "255" << true;
    QTest::newRow("one digit") << "01 2" << true;
    QTest::newRow("C prefix") << "0x1F" << true;
    QTest::newRow("comma") << "01,02" << true;
}

// A command stored otherwise than as bytes (a project edited by hand) is refused at
// Build, naming the command, rather than written as the low bits of its pieces.
void TestMeteringMeterSection::commandsNotOfHexBytesAreRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    MeterTables t;
    const int meter = t.addMeter(QStringLiteral("A"));
    t.addCommand(meter, text);
    // After this the cell ends with the stored blank. The accepted rows thus show too that a
    // trailing blank does not count as a malformed piece.
    t.table->initTableModels();
    const QStringList expected =
        refused ? QStringList{QStringLiteral("Meter reading, commands, row 1, Command Content: at most 255 bytes, each "
                                             "of two hexadecimal digits.")}
                : QStringList();
    SectionWriter writer;
    t.table->writeSection(writer);
    QCOMPARE(writer.refusals(), expected);
}

void TestMeteringMeterSection::inTheImage()
{
    IotProject project;
    SayacDataTable *table = project.tree()->meterTable;
    QVERIFY(table);
    QByteArray empty = project.image(18);
    // Without meters the words at 84 and 88, where the section starts and ends, are both 0 and no
    // section is written.
    QCOMPARE(wordAt(empty, 84), 0u);
    QCOMPARE(wordAt(empty, 88), 0u);
    table->addSayacRow(MeterTables::meter(QStringLiteral("ABC")));
    QByteArray sections[2];
    int i = 0;
    // The section must be the same in both image formats, so each one is cut out and the two are
    // compared after the loop.
    for (int format : {17, 18}) {
        const QByteArray image = project.image(format);
        const quint32 start = wordAt(image, 84);
        const quint32 end = wordAt(image, 88);
        QVERIFY(start > 0);
        // The end is the first byte after the section: 11 bytes of header and 64 of the one meter
        // make 75.
        QCOMPARE(end, start + 75);
        sections[i++] = image.mid(int(start), int(end - start));
    }
    QCOMPARE(sections[0], sections[1]);
    QCOMPARE(sections[0].left(4), QByteArray::fromHex("33442211"));
}

QTEST_MAIN(TestMeteringMeterSection)
#include "tst_metering_metersection.moc"
