// BER elements and MMS values, byte for byte. The expected bytes are worked out
// from X.690 (BER) and the Data type of ISO 9506-2.

#include "mmsclient/berreader.h"
#include "mmsclient/berwriter.h"
#include "mmsclient/mmsvalue.h"
#include "mmsclient/mmsvariablespecification.h"

#include <QtTest>

#include <limits>

namespace {

// Succeeds only if the bytes are exactly one element holding a valid value, so trailing bytes fail
// as well. Look at ok before using the result.
MmsValue decodeValue(const QByteArray &bytes, bool *ok)
{
    BerReader reader(bytes);
    BerElement e;
    MmsValue value;
    *ok = reader.next(&e) && MmsValue::decode(e, reader, &value) && reader.atEnd();
    return value;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The two names must stay in step.
class TestVellocMmsBer : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data();
    void lengths();
    void badLengthsRefused_data();
    void badLengthsRefused();
    void integers_data();
    void integers();
    void integersTo128Bits();
    void bitStrings();
    void floats_data();
    void floats();
    void utcTime();
    void objectIdentifier();
    void nestingLimit();
    void valueTexts_data();
    void valueTexts();
    void valuesRoundTrip();
    void unknownDataTagsRefused_data();
    void unknownDataTagsRefused();
    void typeSpecificationRoundTrip();
};

void TestVellocMmsBer::lengths_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("header");
    // Up to 127 the length is one octet. Above that, the first octet is 80 plus the number of
    // length octets that follow: 300 is 82 01 2C, as 1 * 256 + 44, and 70000 is 83 01 11 70.
    QTest::newRow("short form") << 127 << QByteArray::fromHex("047F");
    QTest::newRow("one length octet") << 200 << QByteArray::fromHex("0481C8");
    QTest::newRow("two length octets") << 300 << QByteArray::fromHex("0482012C");
    QTest::newRow("three length octets") << 70000 << QByteArray::fromHex("0483011170");
}

void TestVellocMmsBer::lengths()
{
    QFETCH(int, size);
    QFETCH(QByteArray, header);
    const QByteArray contents(size, 'x');
    const QByteArray element = BerWriter::string(0x04, contents);
    QCOMPARE(element.left(header.size()), header);
    // With the header compared above, this shows that nothing but the contents follows it.
    QCOMPARE(element.size(), header.size() + size);
    BerReader reader(element);
    BerElement e;
    QVERIFY(reader.next(&e));
    QCOMPARE(e.size, size);
    QCOMPARE(e.bytes(), contents);
    QVERIFY(reader.atEnd());
}

void TestVellocMmsBer::badLengthsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Valid in BER, where two zero octets end the contents, but this reader takes definite lengths
    // only.
    QTest::newRow("indefinite length") << QByteArray::fromHex("A0800201010000");
    // Ten octets are announced and two follow.
    QTest::newRow("length past the end") << QByteArray::fromHex("040A0102");
    // The five octets spell length 1 and one content octet follows, so it is the number of length
    // octets that is refused.
    QTest::newRow("five length octets") << QByteArray::fromHex("04850000000001FF");
    QTest::newRow("length octets cut off") << QByteArray::fromHex("0482");
    QTest::newRow("no length") << QByteArray::fromHex("04");
    QTest::newRow("high tag number never ends") << QByteArray::fromHex("9F8181818101");
}

void TestVellocMmsBer::badLengthsRefused()
{
    QFETCH(QByteArray, bytes);
    BerReader reader(bytes);
    BerElement e;
    QVERIFY(!reader.next(&e));
    // next() also returns false at the plain end of the data; hasError() tells the two apart.
    QVERIFY(reader.hasError());
    // The error sticks: a second call must not resume somewhere inside the broken element.
    QVERIFY(!reader.next(&e));
}

void TestVellocMmsBer::integers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("0") << qint64(0) << QByteArray::fromHex("00");
    QTest::newRow("127") << qint64(127) << QByteArray::fromHex("7F");
    // Contents are the shortest two's complement form. 80 alone would read as -128, so 128 needs a
    // leading 00.
    QTest::newRow("128") << qint64(128) << QByteArray::fromHex("0080");
    QTest::newRow("256") << qint64(256) << QByteArray::fromHex("0100");
    QTest::newRow("-1") << qint64(-1) << QByteArray::fromHex("FF");
    QTest::newRow("-128") << qint64(-128) << QByteArray::fromHex("80");
    // 7F alone would read as 127, so the FF in front carries the sign.
    QTest::newRow("-129") << qint64(-129) << QByteArray::fromHex("FF7F");
    QTest::newRow("65000") << qint64(65000) << QByteArray::fromHex("00FDE8");
    QTest::newRow("smallest 64-bit") << std::numeric_limits<qint64>::min() << QByteArray::fromHex("8000000000000000");
    QTest::newRow("largest 64-bit") << std::numeric_limits<qint64>::max() << QByteArray::fromHex("7FFFFFFFFFFFFFFF");
}

void TestVellocMmsBer::integers()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, contents);
    const QByteArray element = BerWriter::integer(0x02, value);
    // One length octet is enough here, since a 64-bit integer has at most eight octets of
    // contents.
    QCOMPARE(element, QByteArray(1, char(0x02)) + char(contents.size()) + contents);
    BerReader reader(element);
    BerElement e;
    qint64 back = 0;
    QVERIFY(reader.next(&e));
    QVERIFY(BerReader::toInteger(e, &back));
    QCOMPARE(back, value);
    // Unsigned values go out as signed integers do, so 255 keeps a 00 in front. This does not
    // depend on the row.
    QCOMPARE(BerWriter::unsignedInteger(0x02, 255), QByteArray::fromHex("020200FF"));
}

void TestVellocMmsBer::integersTo128Bits()
{
    bool ok = false;
    // 2^127 - 1, far outside qint64, so the text cannot come from a 64-bit conversion.
    const MmsValue largest = decodeValue(QByteArray::fromHex("85107FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), &ok);
    QVERIFY(ok);
    QCOMPARE(largest.printToBuffer(), QStringLiteral("170141183460469231731687303715884105727"));
    // -2^127 has no positive counterpart in 128 bits, so printing it by plain negation would
    // overflow.
    const MmsValue smallest = decodeValue(QByteArray::fromHex("851080000000000000000000000000000000"), &ok);
    QVERIFY(ok);
    QCOMPARE(smallest.printToBuffer(), QStringLiteral("-170141183460469231731687303715884105728"));
    QCOMPARE(smallest.encode(), QByteArray::fromHex("851080000000000000000000000000000000"));
    // 17 octets do not fit
    decodeValue(QByteArray::fromHex("8511010000000000000000000000000000000000"), &ok);
    QVERIFY(!ok);
    // an unsigned value may not be negative, and no integer is empty
    decodeValue(QByteArray::fromHex("8601FF"), &ok);
    // FF is -1 in two's complement; an unsigned 255 has to arrive as 00 FF.
    QVERIFY(!ok);
    decodeValue(QByteArray::fromHex("8500"), &ok);
    QVERIFY(!ok);
}

void TestVellocMmsBer::bitStrings()
{
    // Quality: 13 bits, 3 unused; bits 0 and 12 set -> 80 08.
    const MmsValue quality = MmsValue::bitString(QByteArray::fromHex("8008"), 13);
    // The first content octet counts the unused bits at the end, 16 - 13 = 3. Bit 0 is the top bit
    // of the first data octet and comes first in the text.
    QCOMPARE(quality.encode(), QByteArray::fromHex("8403038008"));
    QCOMPARE(quality.printToBuffer(), QStringLiteral("1000000000001"));
    bool ok = false;
    QCOMPARE(decodeValue(QByteArray::fromHex("8403038008"), &ok), quality);
    QVERIFY(ok);
    // an empty bit string, and unused-bit counts that cannot be
    QCOMPARE(decodeValue(QByteArray::fromHex("840100"), &ok).bitCount(), 0);
    QVERIFY(ok);
    // Eight unused bits would be a whole octet; the count goes from 0 to 7.
    decodeValue(QByteArray::fromHex("84020880"), &ok);
    QVERIFY(!ok);
    // Three bits are called unused, but there is no octet they could be in.
    decodeValue(QByteArray::fromHex("840103"), &ok);
    QVERIFY(!ok);
}

void TestVellocMmsBer::floats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("doublePrecision");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // exponent width 8, then IEEE 754 single 1.0 = 3F800000
    QTest::newRow("1.0 single") << 1.0 << false << QByteArray::fromHex("8705083F800000") << "1";
    QTest::newRow("-2.5 single") << -2.5 << false << QByteArray::fromHex("870508C0200000") << "-2.5";
    // exponent width 11, then IEEE 754 double 1.5 = 3FF8000000000000
    QTest::newRow("1.5 double") << 1.5 << true << QByteArray::fromHex("87090B3FF8000000000000") << "1.5";
    // 0.1 has no exact binary form: 17 digits would print 0.10000000000000001, while 15 give back
    // 0.1.
    QTest::newRow("0.1 double, 15 digits") << 0.1 << true << QByteArray::fromHex("87090B3FB999999999999A") << "0.1";
    // The nearest single is about 0.33333334, so an eighth digit would already show the rounding.
    QTest::newRow("1/3 single, 7 digits") << 1.0 / 3 << false << QByteArray::fromHex("8705083EAAAAAB") << "0.3333333";
}

void TestVellocMmsBer::floats()
{
    QFETCH(double, value);
    QFETCH(bool, doublePrecision);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const MmsValue v = MmsValue::floatingPoint(value, doublePrecision);
    QCOMPARE(v.encode(), bytes);
    bool ok = false;
    const MmsValue back = decodeValue(bytes, &ok);
    QVERIFY(ok);
    // The 1/3 row loses digits on the way to four octets, so this holds only if both values are
    // compared in single precision.
    QCOMPARE(back, v);
    QCOMPARE(back.printToBuffer(), text);
    // other exponent widths, or sizes that do not match theirs, are refused
    decodeValue(QByteArray::fromHex("8705073F800000"), &ok);
    QVERIFY(!ok);
    // Width 11 calls for eight octets of number, but only four follow.
    decodeValue(QByteArray::fromHex("87050B3F800000"), &ok);
    QVERIFY(!ok);
}

void TestVellocMmsBer::utcTime()
{
    // 1700000000 s = 2023-11-14T22:13:20Z; fraction 0x800000 = half a second.
    const MmsValue t = MmsValue::utcTime(1700000000u, 0x800000, 0x0A);
    // Four octets of seconds, three of binary fraction and one of time quality: 0x800000 / 2^24 is
    // 0.5. The last octet, 0A, does not show in the text.
    QCOMPARE(t.encode(), QByteArray::fromHex("91086553F1008000000A"));
    QCOMPARE(t.printToBuffer(), QStringLiteral("2023-11-14T22:13:20.500Z"));
    bool ok = false;
    QCOMPARE(decodeValue(QByteArray::fromHex("91086553F1008000000A"), &ok), t);
    QVERIFY(ok);
    // One octet short of the fixed eight.
    decodeValue(QByteArray::fromHex("91076553F100800000"), &ok);
    QVERIFY(!ok);
}

void TestVellocMmsBer::objectIdentifier()
{
    // 1.0.9506.2.1: 1*40+0 = 28, 9506 = 0x4A*128 + 0x22 -> CA 22
    QCOMPARE(BerWriter::objectIdentifier(0x06, {1, 0, 9506, 2, 1}), QByteArray::fromHex("060528CA220201"));
    BerReader reader(QByteArray::fromHex("060528CA220201"));
    BerElement e;
    QList<quint32> arcs;
    QVERIFY(reader.next(&e));
    // The first octet holds two arcs, so reading has to split it again: 40 is 1 * 40 + 0, giving 1
    // and 0.
    QVERIFY(BerReader::toObjectIdentifier(e, &arcs));
    QCOMPARE(arcs, (QList<quint32> {1, 0, 9506, 2, 1}));
}

void TestVellocMmsBer::nestingLimit()
{
    // structures inside structures: 32 levels read, 33 do not
    auto nested = [](int levels) {
        // The boolean in the middle is not a level: nested(1) is A2 03 83 01 FF.
        QByteArray bytes = QByteArray::fromHex("8301FF");
        for (int i = 0; i < levels; ++i)
            bytes = BerWriter::element(0xA2, bytes);
        return bytes;
    };
    bool ok = false;
    decodeValue(nested(32), &ok);
    QVERIFY(ok);
    // Only decoding has the limit; BerWriter builds the 33 levels without complaint.
    decodeValue(nested(33), &ok);
    QVERIFY(!ok);
}

void TestVellocMmsBer::valueTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Plain numbers rather than enum names, so that a changed MmsType value fails here.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeString");
    QTest::addColumn<QString>("text");
    QTest::newRow("boolean") << QByteArray::fromHex("8301FF") << 2 << "boolean" << "true";
    QTest::newRow("false") << QByteArray::fromHex("830100") << 2 << "boolean" << "false";
    // FF38 is 65336, less 65536 gives -200. The unsigned 200 below needs a 00 in front, as C8
    // alone has its top bit set.
    QTest::newRow("integer") << QByteArray::fromHex("8502FF38") << 4 << "integer" << "-200";
    QTest::newRow("unsigned") << QByteArray::fromHex("860200C8") << 5 << "unsigned" << "200";
    QTest::newRow("octet string") << QByteArray::fromHex("89030A0BFF") << 7 << "octet-string" << "0a0bff";
    QTest::newRow("visible string") << QByteArray::fromHex("8A034C4431") << 8 << "visible-string" << "LD1";
    // Two octets of UTF-8 become one character, so the text must not be read as Latin-1.
    QTest::newRow("mms string") << QByteArray::fromHex("9002C3A9") << 13 << "mms-string" << QString(QChar(0xE9));
    // 0x3E8 is 1000 ms after midnight, followed by a count of days since 1 January 1984; 1 is
    // therefore 2 January.
    QTest::newRow("binary time with date") << QByteArray::fromHex("8C06000003E80001") << 10 << "binary-time"
                                           << "1984-01-02T00:00:01.000Z";
    // Without the two day octets there is no date, and the text has no time zone mark either.
    QTest::newRow("binary time of day") << QByteArray::fromHex("8C04000003E8") << 10 << "binary-time"
                                        << "00:00:01.000";
    QTest::newRow("structure") << QByteArray::fromHex("A206830100850107") << 1
                               << "structure" << "{false,7}";
    QTest::newRow("array") << QByteArray::fromHex("A106850101850102") << 0 << "array" << "{1,2}";
    // Empty bytes mark the one value that cannot be decoded on its own; valueTexts() builds it
    // directly.
    QTest::newRow("access error") << QByteArray() << 15 << "error" << "error";
}

void TestVellocMmsBer::valueTexts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QString, typeString);
    QFETCH(QString, text);
    // Starts as true because the access error row skips decodeValue() and leaves it untouched.
    bool ok = true;
    const MmsValue v = bytes.isEmpty() ? MmsValue::accessError(10) : decodeValue(bytes, &ok);
    QVERIFY(ok);
    QCOMPARE(int(v.type()), type);
    QCOMPARE(v.typeString(), typeString);
    QCOMPARE(v.printToBuffer(), text);
    if (!bytes.isEmpty())
        QCOMPARE(v.encode(), bytes);
}

void TestVellocMmsBer::valuesRoundTrip()
{
    // A long structure prints at most 1023 characters, and less into a smaller buffer.
    std::vector<MmsValue> many(600, MmsValue::integer(12345));
    const MmsValue big = MmsValue::structure(many);
    // The full text would have 600 * 5 digits, 599 commas and 2 braces, 3601 characters in all.
    QCOMPARE(big.printToBuffer().size(), 1023);
    // A size of 10 gives 9 characters, one less as with a C string's closing null; the cut may
    // fall inside a number.
    QCOMPARE(big.printToBuffer(10), QStringLiteral("{12345,12"));
    bool ok = false;
    // Only the text is shortened: the encoding still carries all 600 members.
    QCOMPARE(decodeValue(big.encode(), &ok), big);
    QVERIFY(ok);
}

void TestVellocMmsBer::unknownDataTagsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("booleanArray") << QByteArray::fromHex("8E020780");
    QTest::newRow("tag 8") << QByteArray::fromHex("880100");
    QTest::newRow("tag 18") << QByteArray::fromHex("920100");
    // Data uses context-specific tags, so an ordinary universal INTEGER (02) does not count as an
    // MMS integer (85).
    QTest::newRow("universal integer") << QByteArray::fromHex("020101");
    // An access error is a valid choice in a read result, but not as a piece of data.
    QTest::newRow("access error outside a result") << QByteArray::fromHex("80010A");
    // A structure has to be constructed, A2; 82 lacks that bit, even though it is empty.
    QTest::newRow("primitive structure") << QByteArray::fromHex("8200");
    // The outer structure is sound, so the failure of a member has to reach the caller.
    QTest::newRow("bad member") << QByteArray::fromHex("A203880100");
    // Only 4 octets (time of day) or 6 (with the day count) are valid.
    QTest::newRow("binary time of 5 octets") << QByteArray::fromHex("8C050000000000");
}

void TestVellocMmsBer::unknownDataTagsRefused()
{
    QFETCH(QByteArray, bytes);
    // Starts as true, so the test passes only if decodeValue() really reports the failure.
    bool ok = true;
    decodeValue(bytes, &ok);
    QVERIFY(!ok);
}

void TestVellocMmsBer::typeSpecificationRoundTrip()
{
    // A structure {stVal integer(8), q bit-string(13), mag {f float}} and an array of 4 booleans.
    auto named = [](MmsVariableSpecification s, const char *name) {
        // The copy taken by value is named and returned, so members can be named in place inside
        // the lists below.
        s.setName(QLatin1String(name));
        return s;
    };
    const MmsVariableSpecification mag =
        named(MmsVariableSpecification::structure({named(MmsVariableSpecification::floatingPoint(false), "f")}), "mag");
    const MmsVariableSpecification type = MmsVariableSpecification::structure(
        {named(MmsVariableSpecification::basic(MMS_INTEGER, 8), "stVal"),
         named(MmsVariableSpecification::basic(MMS_BIT_STRING, 13), "q"), mag,
         named(MmsVariableSpecification::array(4, MmsVariableSpecification::basic(MMS_BOOLEAN)), "flags")});
    const QByteArray bytes = type.encode();
    BerReader reader(bytes);
    BerElement e;
    MmsVariableSpecification back;
    QVERIFY(reader.next(&e));
    QVERIFY(MmsVariableSpecification::decode(e, reader, &back));
    // getSize() depends on the type: the members of a structure, the bits of a bit string, the
    // elements of an array.
    QCOMPARE(back.getSize(), 4);
    // Indexes start at 0 and follow the order of the list above, so 1 is the member after stVal.
    QCOMPARE(back.getChildSpecificationByIndex(1)->name(), QStringLiteral("q"));
    QCOMPARE(back.getChildSpecificationByIndex(1)->getSize(), 13);
    QCOMPARE(back.child(QStringLiteral("mag"))->child(QStringLiteral("f"))->type(), MMS_FLOAT);
    QCOMPARE(back.child(QStringLiteral("flags"))->getSize(), 4);
    QCOMPARE(back.child(QStringLiteral("flags"))->elementType()->type(), MMS_BOOLEAN);
    QVERIFY(back == type);
    // A float is (format width 32, exponent width 8): A7 06 02 01 20 02 01 08.
    QCOMPARE(MmsVariableSpecification::floatingPoint(false).encode(), QByteArray::fromHex("A706020120020108"));
    // a type name, and a tag no type has, are refused
    BerReader named1(QByteArray::fromHex("A003800141"));
    // The BER itself is well formed, so reading the element works and the refusal has to come from
    // the type decoder.
    QVERIFY(named1.next(&e));
    QVERIFY(!MmsVariableSpecification::decode(e, named1, &back));
    BerReader unknown(QByteArray::fromHex("8E00"));
    QVERIFY(unknown.next(&e));
    QVERIFY(!MmsVariableSpecification::decode(e, unknown, &back));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestVellocMmsBer)
#include "tst_velloc_mmsber.moc"
