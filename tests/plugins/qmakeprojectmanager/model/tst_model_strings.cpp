/*
 * Checks how KvoFileProcessor loads and saves the strings table, an XML file of numbered entries
 * that fills a list of 256 strings. Loading replaces the whole list, with the text "NULL" at
 * indexes that have no entry, and on failure leaves the list alone and gives a reason. Saving
 * derives the .kvstr name from the name it is given and must leave an older file intact if writing
 * fails. Most tests go round the full path, saving a list and loading it again, while fixtures and
 * a byte comparison pin the file format itself.
 */
#include "model/kvofileprocessor.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

namespace {

// The data folder macro must expand to a string literal, as it is joined with the subfolder at
// compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(LF_TEST_DATA_DIR "/kvofile/") + name;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The list that loading gives for a file without entries. "NULL" is ordinary text here, not a null
// QString.
QStringList nullTable()
{
    QStringList table;
    for (int i = 0; i < KvoFileProcessor::StringsTableSize; ++i)
        table << QStringLiteral("NULL");
    return table;
}

} // namespace

class TestModelStrings : public QObject
{
    Q_OBJECT

private slots:
    void readsSparseFile();
    void readsFileWithoutEntries();
    void uncarriableTextDroppedOnLoad();
    void textsKeepEveryCharacter_data();
    void textsKeepEveryCharacter();
    void readFailuresKeepTheList_data();
    void readFailuresKeepTheList();
    void writesByteExact();
    void writesFullAndEmptyTables();
    void derivesTheFileName_data();
    void derivesTheFileName();
    void failedWriteKeepsOldFile();
    void writeFailingPartWayKeepsOldFile();
};

// The one-element list passed in must be replaced completely, not extended. An entry with an empty
// text stays empty, as at index 12, and so differs from an index without an entry, which reads
// "NULL".
void TestModelStrings::readsSparseFile()
{
    QStringList table{QStringLiteral("old")};
    QVERIFY(KvoFileProcessor::loadStringsTable(fixture(QStringLiteral("strings_sparse.kvstr")), table));
    QCOMPARE(table.size(), 256);
    QStringList expected = nullTable();
    expected[0] = QStringLiteral("Alarm & stop");
    expected[2] = QStringLiteral("Pump running");
    expected[7] = QStringLiteral("second");
    expected[12] = QString();
    expected[255] = QStringLiteral("last");
    QCOMPARE(table, expected);
}

void TestModelStrings::readsFileWithoutEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.kvstr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StringsFile/>\n");
    // Closing flushes the text to disk; otherwise the load below could find an empty file.
    file.close();
    QStringList table;
    QVERIFY(KvoFileProcessor::loadStringsTable(path, table));
    QCOMPARE(table, nullTable());

    // Another root name.
    QVERIFY(KvoFileProcessor::loadStringsTable(fixture(QStringLiteral("strings_otherroot.kvstr")), table));
    QCOMPARE(table.size(), 256);
    QCOMPARE(table.at(0), QStringLiteral("zero"));
    QCOMPARE(table.at(1), QStringLiteral("NULL"));
}

// Characters that cannot be stored are removed on load rather than making it fail. One message
// names the file and the affected strings by their index, here 3 and 5.
void TestModelStrings::uncarriableTextDroppedOnLoad()
{
    QStringList reported;
    KvoFileProcessor::setOutputReporter([&reported](const QString &text) { reported << text; });
    QStringList table;
    const bool loaded = KvoFileProcessor::loadStringsTable(fixture(QStringLiteral("strings_uncarriable.kvstr")), table);
    // The reporter refers to a local list, so it is removed before the first check: a failing
    // QVERIFY returns at once and would leave it pointing at a destroyed object.
    KvoFileProcessor::setOutputReporter(nullptr);
    QVERIFY(loaded);
    QCOMPARE(table.mid(0, 6), (QStringList {QStringLiteral("ok"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                            QStringLiteral("bellring"), QStringLiteral("NULL"), QStringLiteral("abc")}));
    QCOMPARE(reported, QStringList {QStringLiteral("strings_uncarriable.kvstr: characters a strings file cannot carry "
                                                   "were removed from string 3, 5.")});
    QTemporaryDir dir;
    // What is left after the removal must be text that can be saved.
    QVERIFY(KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("plant.kvopro")), &table));
}

void TestModelStrings::textsKeepEveryCharacter_data()
{
    // The file's content after its declaration, and string 1 as read.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    // Puts the given text into the entry with index 1, as raw XML, so references reach the parser
    // unescaped.
    const auto entry = [](const QByteArray &string) {
        return "<StringsFile>\n    <IndexElement IndexNo=\"1\" String=\"" + string + "\"/>\n</StringsFile>\n";
    };
    // A character beyond U+FFFF takes two QChars, so "A", the character and "B" make a QString of
    // length 4. Keeping just 16 bits of the reference would turn 0x1F600 into 0xF600.
    QTest::newRow("hex reference beyond 16 bits") << entry("A&#x1F600;B") << QString::fromUcs4(U"A\U0001F600B");
    // The \U escape takes exactly eight hex digits, so the expected text is U+10000 followed by
    // the digit 1.
    QTest::newRow("decimal reference, then a digit") << entry("&#65536;1") << QString::fromUcs4(U"\U000100001");
    QTest::newRow("the last character") << entry("&#x10FFFF;") << QString::fromUcs4(U"\U0010FFFF");
    // These four bytes are the UTF-8 form of U+1F600, so the character must load the same whether
    // written directly or as a reference.
    QTest::newRow("the character itself") << entry("\xF0\x9F\x98\x80") << QString::fromUcs4(U"\U0001F600");
    // An XML parser turns a raw CR into other white space, so the text survives the second load
    // only if saving writes the CR as a reference again.
    QTest::newRow("a referenced CR") << entry("a&#13;b") << QStringLiteral("a\rb");
    // Inside the quoted literal "<!--" does not open a comment. Treating it as one would swallow
    // the entries that follow.
    QTest::newRow("a comment opened in the SYSTEM literal")
        << "<!DOCTYPE StringsFile SYSTEM \"<!--\">\n" + entry("A&#x1F600;B") << QString::fromUcs4(U"A\U0001F600B");
}

// Loaded, saved and loaded again, a string keeps what its references stand for.
void TestModelStrings::textsKeepEveryCharacter()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.kvstr"));
    {
        // The file object is limited to this block so that its content is flushed and closed
        // before loading.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + content);
    }
    QStringList table;
    QVERIFY(KvoFileProcessor::loadStringsTable(path, table));
    QCOMPARE(table.at(1), text);
    QCOMPARE(table.at(0), QStringLiteral("NULL"));

    // Saves to plant.kvstr, beside the old.kvstr read above, so the second load depends on what
    // was written here.
    QVERIFY(KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("plant.kvopro")), &table));
    QStringList back;
    QVERIFY(KvoFileProcessor::loadStringsTable(dir.filePath(QStringLiteral("plant.kvstr")), back));
    QCOMPARE(back, table);
}

void TestModelStrings::readFailuresKeepTheList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("why");
    const auto entries = [](const QByteArray &entry) {
        return "<StringsFile>\n    <IndexElement IndexNo=\"0\" String=\"Alarm\"/>\n    " + entry + "\n</StringsFile>\n";
    };
    QTest::newRow("missing file") << QByteArray() << false
                                  << QStringLiteral("it cannot be opened (No such file or directory)");
    // The opening tags take 13 and 26 characters and the wrong closing tag 14, so column 53 is the
    // end of that closing tag.
    QTest::newRow("malformed") << QByteArray("<StringsFile><IndexElement IndexNo=\"1\"></StringsFile>") << true
                               << QStringLiteral("it is not valid XML (line 1, column 53): tag mismatch");
    QTest::newRow("empty file") << QByteArray() << true
                                << QStringLiteral("it is not valid XML (line 1, column 1): unexpected end of file");
    // An entry whose IndexNo is missing or no number names no string: read as string 0,
    // it took that string's place, and a save wrote it there.
    QTest::newRow("an entry without IndexNo") << entries("<IndexElement String=\"zero\"/>") << true
                                              << QStringLiteral("its IndexElement on line 3 has no IndexNo");
    QTest::newRow("a word as IndexNo") << entries("<IndexElement IndexNo=\"x\" String=\"not a number\"/>") << true
                                       << QStringLiteral("its IndexElement on line 3 has the IndexNo \"x\", which is "
                                                         "not a whole number");
    QTest::newRow("an empty IndexNo") << entries("<IndexElement IndexNo=\"\" String=\"none\"/>") << true
                                      << QStringLiteral("its IndexElement on line 3 has the IndexNo \"\", which is "
                                                        "not a whole number");
    QTest::newRow("a fraction as IndexNo") << entries("<IndexElement IndexNo=\"1.5\" String=\"half\"/>") << true
                                           << QStringLiteral("its IndexElement on line 3 has the IndexNo \"1.5\", "
                                                             "which is not a whole number");
}

// A file that is not read leaves the list as it was and tells why.
void TestModelStrings::readFailuresKeepTheList()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.kvstr"));
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        // The message must be announced before the load that prints it. Qt Test also fails the
        // test if it does not appear, so this is done just for the missing file.
        QTest::ignoreMessage(QtDebugMsg, "dosya acilamadi");
    }
    QStringList table{QStringLiteral("a"), QStringLiteral("b")};
    QString error;
    QVERIFY(!KvoFileProcessor::loadStringsTable(path, table, &error));
    QCOMPARE(error, why);
    QCOMPARE(table, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

// Compares the saved file with a stored one byte for byte, covering markup characters, quotes, an
// empty string and letters outside ASCII. Any change in indentation, escaping or encoding shows up
// here.
void TestModelStrings::writesByteExact()
{
    QTemporaryDir dir;
    const QStringList table{QStringLiteral("NULL"), QStringLiteral("Tank <full> & \"hot\""), QString(),
                            QStringLiteral("Güneş")};
    QVERIFY(KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("plant.kvopro")), &table));
    const QString written = dir.filePath(QStringLiteral("plant.kvstr"));
    QCOMPARE(readAll(written), readAll(fixture(QStringLiteral("strings_golden.kvstr"))));

    QStringList back;
    QVERIFY(KvoFileProcessor::loadStringsTable(written, back));
    QCOMPARE(back.mid(0, 4), table);
    // Four strings were saved, yet loading fills the list up to 256, so the rest must read "NULL".
    QCOMPARE(back.mid(4), nullTable().mid(4));
}

// Covers both ends of the size range: 256 strings, with 255 as the last index, and none at all.
void TestModelStrings::writesFullAndEmptyTables()
{
    QTemporaryDir dir;
    QStringList full;
    for (int i = 0; i < 256; ++i)
        full << QStringLiteral("Text %1").arg(i);
    QVERIFY(KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("full")), &full));
    const QByteArray bytes = readAll(dir.filePath(QStringLiteral("full.kvstr")));
    // The space after the name keeps the count to opening tags that carry attributes.
    QCOMPARE(bytes.count("<IndexElement "), 256);
    QVERIFY(bytes.contains("<IndexElement IndexNo=\"255\" String=\"Text 255\"/>"));
    QStringList back;
    QVERIFY(KvoFileProcessor::loadStringsTable(dir.filePath(QStringLiteral("full.kvstr")), back));
    QCOMPARE(back, full);

    const QStringList empty;
    QVERIFY(KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("none")), &empty));
    const QByteArray emptyBytes = readAll(dir.filePath(QStringLiteral("none.kvstr")));
    QVERIFY(emptyBytes.contains("<StringsFile/>"));
    QVERIFY(!emptyBytes.contains("IndexElement"));
    // The list still holds the 256 texts from the first load, so this also proves that old entries
    // do not show through.
    QVERIFY(KvoFileProcessor::loadStringsTable(dir.filePath(QStringLiteral("none.kvstr")), back));
    QCOMPARE(back, nullTable());
}

// The name is built by removing ".kvopro" wherever it occurs, matching case, and then appending
// ".kvstr". So "/p/a.kvopro.d/b.kvopro" becomes "/p/a.d/b.kvstr", with the folder part changed as
// well, and a name that already ends in .kvstr gets the suffix twice.
void TestModelStrings::derivesTheFileName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("project file") << "/p/plant.kvopro" << "/p/plant.kvstr";
    QTest::newRow("plain name") << "/p/table" << "/p/table.kvstr";
    QTest::newRow("upper case kept") << "/p/plant.KVOPRO" << "/p/plant.KVOPRO.kvstr";
    QTest::newRow("every occurrence") << "/p/a.kvopro.d/b.kvopro" << "/p/a.d/b.kvstr";
    QTest::newRow("already kvstr") << "/p/x.kvstr" << "/p/x.kvstr.kvstr";
}

void TestModelStrings::derivesTheFileName()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    QCOMPARE(KvoFileProcessor::stringsFileName(given), written);
}

// Two reasons why the target cannot be created: a folder of that name is in the way, or the parent
// folder does not exist. Saving must report false, leave the first folder with its content and not
// create the second.
void TestModelStrings::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    // The derived name is taken by a folder.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("plant.kvstr/keep"))));
    const QStringList table{QStringLiteral("x")};
    QVERIFY(!KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("plant.kvopro")), &table));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("plant.kvstr/keep"))).isDir());
    QVERIFY(!KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("missing/plant.kvopro")), &table));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/plant.kvstr"))));
}

// Writing starts normally and then runs out of room. Each entry takes at least 43 bytes, so 256 of
// them need more than 11000 and pass the 1024-byte limit early.
void TestModelStrings::writeFailingPartWayKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.kvstr"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    QStringList table;
    for (int i = 0; i < 256; ++i)
        table << QStringLiteral("Text %1").arg(i);
    // Starts as true so that the check below passes only if the save itself returned false.
    bool saved = true;
    {
        // The disk fills up after 1 KiB.
        FileSizeLimit limit(1024);
        if (!limit.isSet())
            QSKIP("the file size limit cannot be set here");
        saved = KvoFileProcessor::saveStringsTable(dir.filePath(QStringLiteral("plant.kvopro")), &table);
    }
    QVERIFY(!saved);
    QCOMPARE(readAll(path), QByteArray("old content"));
    // The old file must be the sole one left, so a partly written temporary file has to be cleaned
    // up as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("plant.kvstr")}));
}

// Unlike QTEST_GUILESS_MAIN, this macro creates a GUI application when the test is built with Qt's
// GUI modules, so running it may then need a platform plugin.
QTEST_MAIN(TestModelStrings)
#include "tst_model_strings.moc"
