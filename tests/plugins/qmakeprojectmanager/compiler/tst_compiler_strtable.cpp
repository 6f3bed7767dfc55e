/*
 * Checks how a list of texts becomes a string table of 64-byte entries. The first two tests call
 * KvoCompiler::prepareStrTableBinary and compare whole sections: their length, the expansion of
 * HEX{..} markers and the zero padding. The last one goes through StringTableSection::write with a
 * SectionWriter, which collects both the bytes and the refusals.
 */
#include "compiler/kvocompiler.h"
#include "compiler/stringtablesection.h"
#include "database/sectionwriter.h"

#include <QtTest>

namespace {
// Pads with zeros to 64 bytes: entry("a") is one letter and 63 zeros. The input must not exceed 64
// bytes, as nothing is cut here.
QByteArray entry(const QByteArray &bytes)
{
    QByteArray e = bytes;
    e.append(QByteArray(64 - bytes.size(), '\0'));
    return e;
}
} // namespace

class TestCompilerStrtable : public QObject
{
    Q_OBJECT

private slots:
    void sectionLength_data();
    void sectionLength();
    void entryBytes_data();
    void entryBytes();
    void textsTheEntryCannotHoldAreRefused_data();
    void textsTheEntryCannotHoldAreRefused();
};

void TestCompilerStrtable::sectionLength_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("expected");
    // The text at index 1 is the last with content, so two entries (128 bytes) remain. The empty
    // text before it keeps its slot, the two after it are dropped.
    QTest::newRow("ends with the last non-empty text")
        << QStringList({"", "a", "", ""}) << entry({}) + entry("a");
    QTest::newRow("all empty gives one entry") << QStringList(QVector<QString>(64).toList()) << entry({});
    QTest::newRow("empty list gives one entry") << QStringList() << entry({});
}

void TestCompilerStrtable::sectionLength()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, expected);
    QCOMPARE(KvoCompiler::prepareStrTableBinary(texts), expected);
}

void TestCompilerStrtable::entryBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split before "end" because 'e' is a hex digit and would be read as part of
    // the \x0a escape.
    QTest::newRow("hex pairs") << "Line HEX{0d0A}end" << QByteArray("Line \x0d\x0a" "end");
    QTest::newRow("lower-case marker") << "Line hex{0d0A}end" << QByteArray("Line \x0d\x0a" "end");
    QTest::newRow("lone digit ignored") << "AB HEX{414}" << QByteArray("AB A");
    // The length is passed because the constructor would otherwise stop at the leading zero byte.
    // The pair zz gives 0 and 41 still gives 'A'.
    QTest::newRow("invalid pair gives zero") << "HEX{zz41}" << QByteArray("\0A", 2);
    QTest::newRow("blank in a pair gives zero") << "HEX{ 141}" << QByteArray("\0A", 2);
    QTest::newRow("sign in a pair gives zero") << "HEX{+1}" << QByteArray("\0", 1);
    QTest::newRow("63 letters") << QString(63, QLatin1Char('x')) << QByteArray(63, 'x');
    // 31 two-byte characters and one letter: 63 bytes, byte for byte.
    QTest::newRow("63 bytes of utf-8") << QString(31, QChar(0x015F)) + QLatin1Char('a')
                                      << (QString(31, QChar(0x015F)) + QLatin1Char('a')).toUtf8();
    // A marker without its closing brace is plain text, not hex plus a copy.
    QTest::newRow("unclosed marker is text") << "A HEX{4142" << QByteArray("A HEX{4142");
    // Every complete marker is expanded and nothing after the second is dropped.
    QTest::newRow("two markers") << "a HEX{41} b HEX{42} c" << QByteArray("a A b B c");
    QTest::newRow("hex up to byte 62") << QString(60, QLatin1Char('y')) + "HEX{414243}" << QByteArray(60, 'y') + "ABC";
}

void TestCompilerStrtable::entryBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QByteArray section = KvoCompiler::prepareStrTableBinary({text});
    QCOMPARE(section.size(), 64);
    QCOMPARE(section, entry(bytes));
    QCOMPARE(section.at(63), '\0');
}

void TestCompilerStrtable::textsTheEntryCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    // %1 is the size needed in bytes, %2 an optional note on multi-byte characters, %3 a count of
    // characters, not bytes.
    const QString rule = QStringLiteral("String Table, row 003, String Text: the entry holds 63 bytes and this text "
                                        "needs %1%2; its first %3 characters fit.");
    QTest::newRow("64 letters") << QString(64, QLatin1Char('x')) << rule.arg(64).arg(QString()).arg(63);
    // 40 x 2 = 80 bytes are needed; 31 characters take 62, and a 32nd would need 64.
    QTest::newRow("40 two-byte letters") << QString(40, QChar(0x015F))
                                         << rule.arg(80).arg(QStringLiteral(" (ş take two or more bytes each)")).arg(31);
    QTest::newRow("62 letters and one two-byte")
        << QString(62, QLatin1Char('a')) + QChar(0x00FC)
        << rule.arg(64).arg(QStringLiteral(" (ü take two or more bytes each)")).arg(62);
    QTest::newRow("hex past byte 62") << QString(62, QLatin1Char('y')) + "HEX{414243}"
                                      << rule.arg(65).arg(QString()).arg(63);
}

// The entry takes a text whole or not at all: the section refuses it naming the row,
// in the characters the user counts, and writes nothing of it.
void TestCompilerStrtable::textsTheEntryCannotHoldAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    SectionWriter writer;
    // The list index is the row number in the message, so the text at index 3 is reported as row
    // 003.
    StringTableSection::write({QString(), QStringLiteral("a"), QString(), text}, writer);
    QCOMPARE(writer.refusals(), QStringList{refusal});
    // The refused row keeps its slot: four entries, the last one all zeros.
    QCOMPARE(writer.data().size(), 4 * 64);
    QCOMPARE(writer.data().mid(3 * 64), QByteArray(64, '\0'));
}

QTEST_MAIN(TestCompilerStrtable)
#include "tst_compiler_strtable.moc"
