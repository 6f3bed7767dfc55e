/*
 * Tests the reader that lists the block packs of a library folder and parses them, with small
 * packs put together as XML text. connector() makes one item, pack() wraps items in a diagram, and
 * write() puts the bytes in a temporary folder, while the parsing tests hand them over directly.
 * The reader is shared through instance() and keeps its current pack, folder and watched folders
 * from one test to the next, so a test sets what it depends on before it looks. Pin names are also
 * compared with what the diagram loader makes of the same bytes.
 */
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/projectdata.h"
#include "scene/blockpackfilesreader.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Type 0 is the input connector and 1 the output connector. The name goes into the attribute as it
// stands, so a caller can pass character references for the parser to resolve. The blanks around
// the item type are part of the text a reader has to cope with.
QByteArray connector(int type, const char *name)
{
    return QByteArray("<Item><ItemType> LibraryIOConnector </ItemType><LibConnectorType>") + QByteArray::number(type)
           + "</LibConnectorType><BlockType>120</BlockType><ItemPosX>10</ItemPosX><ItemPosY>20</ItemPosY>"
             "<Connection0 name=\""
           + name + "\" isConnected=\"1\"/></Item>";
}

// Puts one ordinary item before the given ones, so pack({}) is a well-formed diagram without
// connectors. That is enough for the listing tests, which go by file name.
QByteArray pack(const QList<QByteArray> &items)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile><DiagramVersion>18.0.04</DiagramVersion>"
                      "<ItemList><Item><ItemType>BaseItem</ItemType><BlockType>1</BlockType></Item>";
    for (const QByteArray &item : items)
        body += item;
    return body + "</ItemList></DiagramFile>";
}

// The file is closed on return, so its contents are there for the next reader. A failed QVERIFY
// leaves only this helper, and the calling test goes on.
void write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}
} // namespace

class TestScenePackReader : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void readKeepsConnectors();
    void pinNamesReadAsTheDiagram_data();
    void pinNamesReadAsTheDiagram();
    void noFolder();
    void listsPacksByName();
    void watcherBeforeRescan();
    void foldersStayWatched();
};

// A pack needs exactly one connector of each kind: two inputs have the right number and still
// fail, and a third connector fails beside a valid pair.
void TestScenePackReader::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("parsed");
    QTest::newRow("input and output") << pack({connector(0, "in"), connector(1, "out")}) << true;
    QTest::newRow("two inputs") << pack({connector(0, "a"), connector(0, "b")}) << false;
    QTest::newRow("one connector") << pack({connector(1, "out")}) << false;
    QTest::newRow("three connectors") << pack({connector(0, "a"), connector(1, "b"), connector(1, "c")}) << false;
    QTest::newRow("not XML") << QByteArray("<DiagramFile><ItemList>") << false;
    QTest::newRow("no item list") << QByteArray("<DiagramFile/>") << false;
}

void TestScenePackReader::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, parsed);
    QCOMPARE(BlockPackFilesReader::instance()->parsePack(bytes), parsed);
}

void TestScenePackReader::readKeepsConnectors()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valve.skvo"));
    // Output first, to show that connectors are told apart by their type and not by their place in
    // the file.
    write(path, pack({connector(1, "out"), connector(0, "in")}));
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    QVERIFY(reader->readPack(path));
    QCOMPARE(reader->currentPack()->fileName, QStringLiteral("valve.skvo"));
    QCOMPARE(reader->currentPack()->input->connectionNames.first(), QStringLiteral("in"));
    QCOMPARE(reader->currentPack()->output->connectionNames.first(), QStringLiteral("out"));
    QCOMPARE(reader->currentPack()->output->itemPosY, 20);
    // A missing file changes nothing; unreadable XML takes the name but fails.
    QVERIFY(!reader->readPack(dir.filePath(QStringLiteral("missing.skvo"))));
    QCOMPARE(reader->currentPack()->fileName, QStringLiteral("valve.skvo"));
    write(dir.filePath(QStringLiteral("broken.skvo")), "<DiagramFile>");
    QVERIFY(!reader->readPack(dir.filePath(QStringLiteral("broken.skvo"))));
    // The file name alone therefore does not tell whether the current pack was read; the result of
    // readPack() does.
    QCOMPARE(reader->currentPack()->fileName, QStringLiteral("broken.skvo"));
}

// A pack's pins carry the names its diagram gives them, whichever way the file is written.
void TestScenePackReader::pinNamesReadAsTheDiagram_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inputName");
    // U+1F600 needs two UTF-16 units in a QString, so a reader that cuts a reference to 16 bits
    // gets another name. The decimal row uses the same character, 0x1F600 = 128512.
    const QString wide = QStringLiteral("Pump ") + QString::fromUcs4(U"\U0001F600");
    const QByteArray plain = pack({connector(0, "Pump &#x1F600;"), connector(1, "out")});
    QTest::newRow("reference beyond 16 bits") << plain << wide;
    QTest::newRow("decimal reference") << pack({connector(0, "Pump &#128512;"), connector(1, "out")}) << wide;
    QByteArray crlf = plain;
    crlf.replace("><ItemList>", ">\r\n<ItemList>");
    QTest::newRow("CRLF line ends") << crlf << wide;
    QByteArray doctype = plain;
    // Matches the opening tag alone, as the closing one has a slash, so the declaration lands
    // right before the root element.
    doctype.replace("<DiagramFile>", "<!DOCTYPE DiagramFile>\n<DiagramFile>");
    QTest::newRow("document type") << doctype << wide;
}

// Reads the same bytes twice, as a pack and as a diagram, and expects one name from both.
// Otherwise a pin could be called one thing on the block and another in the pack's own diagram.
void TestScenePackReader::pinNamesReadAsTheDiagram()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inputName);
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    QVERIFY(reader->parsePack(bytes));
    // value(0) gives an empty string when there are no names, so that case fails the comparison
    // instead of reading past the list.
    QCOMPARE(reader->currentPack()->input->connectionNames.value(0), inputName);

    QString error;
    KvoFileProcessor::LoadMessages messages; // the pack's base item has no category: kept, not shown
    std::unique_ptr<ProjectData> diagram(KvoFileProcessor::loadFileData(bytes, &error, QString(), &messages));
    QVERIFY2(diagram, qPrintable(error));
    QString fromDiagram;
    for (const LibIOConnectorLoadData_t *connector : qAsConst(diagram->libConnectors)) {
        if (connector->connectorType == 0)
            fromDiagram = connector->connectionNames.value(0);
    }
    // The name was copied out above, so the records can go before the comparison.
    diagram->erase();
    QCOMPARE(fromDiagram, inputName);
}

void TestScenePackReader::noFolder()
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.skvo")), pack({}));
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    reader->setLibDir(dir.path());
    QCOMPARE(reader->packFiles().size(), 1);
    // Kept for the last check: choosing no folder empties the list and the lookup, but ends no
    // watch.
    const QStringList watched = reader->watchedFolders();
    reader->setLibDir(BlockPackFilesReader::NoFolder);
    QVERIFY(reader->packFiles().isEmpty());
    QVERIFY(!reader->hasPack(QStringLiteral("a.skvo")));
    QCOMPARE(reader->watchedFolders(), watched);
}

void TestScenePackReader::listsPacksByName()
{
    QTemporaryDir dir;
    for (const char *name : {"b.skvo", "A.skvo", "c.kvo", "d.skvo.bak"})
        write(dir.filePath(QLatin1String(name)), pack({}));
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    reader->setLibDir(dir.path());
    // Only names ending in .skvo are listed, so c.kvo and d.skvo.bak drop out. The files have no
    // connectors, which shows that listing does not look inside.
    QCOMPARE(reader->packFiles(), (QStringList{"A.skvo", "b.skvo"}));
    QVERIFY(reader->hasPack(QStringLiteral("b.skvo")));
    // The lookup heeds case: b.skvo is known, B.skvo is not.
    QVERIFY(!reader->hasPack(QStringLiteral("B.skvo")));
}

void TestScenePackReader::watcherBeforeRescan()
{
    QTemporaryDir dir;
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    reader->setLibDir(dir.path());
    QSignalSpy modified(reader, &BlockPackFilesReader::libDirModified);
    write(dir.filePath(QStringLiteral("new.skvo")), pack({}));
    // The watcher reports through the event loop, which wait() runs for up to five seconds.
    QVERIFY(modified.wait(5000));
    // The signal does not bring the names up to date. hasPack() answers from the last listing
    // until packFiles() reads the folder again, so a listener has to call packFiles() first.
    QVERIFY(!reader->hasPack(QStringLiteral("new.skvo")));
    QVERIFY(reader->packFiles().contains(QStringLiteral("new.skvo")));
    QVERIFY(reader->hasPack(QStringLiteral("new.skvo")));
}

void TestScenePackReader::foldersStayWatched()
{
    QTemporaryDir first;
    QTemporaryDir second;
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    reader->setLibDir(first.path());
    reader->setLibDir(second.path());
    QVERIFY(reader->watchedFolders().contains(first.path()));
    QVERIFY(reader->watchedFolders().contains(second.path()));
    QCOMPARE(reader->libDir(), second.path());
    QSignalSpy modified(reader, &BlockPackFilesReader::libDirModified);
    // Goes into the folder that is no longer the current one and must still be reported.
    write(first.filePath(QStringLiteral("old.skvo")), pack({}));
    QVERIFY(modified.wait(5000));
}

QTEST_MAIN(TestScenePackReader)
#include "tst_scene_packreader.moc"
