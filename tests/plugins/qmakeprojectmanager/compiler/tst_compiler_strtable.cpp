#include "compiler/kvocompiler.h"

#include <QtTest>

namespace {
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
};

void TestCompilerStrtable::sectionLength_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("expected");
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
    QTest::newRow("hex pairs") << "Line HEX{0d0A}end" << QByteArray("Line \x0d\x0a" "end");
    QTest::newRow("lower-case marker") << "Line hex{0d0A}end" << QByteArray("Line \x0d\x0a" "end");
    QTest::newRow("lone digit ignored") << "AB HEX{414}" << QByteArray("AB A");
    QTest::newRow("invalid pair gives zero") << "HEX{zz41}" << QByteArray("\0A", 2);
    QTest::newRow("blank in a pair gives zero") << "HEX{ 141}" << QByteArray("\0A", 2);
    QTest::newRow("sign in a pair gives zero") << "HEX{+1}" << QByteArray("\0", 1);
    QTest::newRow("cut at 63 bytes") << QString(70, QLatin1Char('x')) << QByteArray(63, 'x');
    // 40 two-byte characters: 63 bytes, the 32nd character cut after its first byte.
    QTest::newRow("utf-8 cut by bytes") << QString(40, QChar(0x00E9)) << QString(40, QChar(0x00E9)).toUtf8().left(63);
    // A marker without its closing brace is plain text, not hex plus a copy.
    QTest::newRow("unclosed marker is text") << "A HEX{4142" << QByteArray("A HEX{4142");
    // Every complete marker is expanded and nothing after the second is dropped.
    QTest::newRow("two markers") << "a HEX{41} b HEX{42} c" << QByteArray("a A b B c");
    QTest::newRow("hex never past byte 62")
        << QString(62, QLatin1Char('y')) + "HEX{414243}" << QByteArray(62, 'y') + "A";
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

QTEST_MAIN(TestCompilerStrtable)
#include "tst_compiler_strtable.moc"
