// Renumbering a diagram of the older architecture: the bands, the elements
// that are rewritten and those left alone.

#include "domreader/domreader.h"
#include "graveline/kvofileprocessor.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Converts small diagrams with KvoFileProcessor and checks what lands on disk. The number bands
// are tried on convertBlockNo alone; the other tests give convertFile source bytes and a target
// path, then look at the written file. Structure and numbers are read back through Qt's DOM with
// parsed, items, childText and childNames, while encoding, indentation and mixed text are checked
// on raw bytes or a stream reader, which show what a DOM can hide. No state is shared: each test
// that writes makes its own temporary folder, and the fixture is read afresh wherever it is used.
QByteArray fixture()
{
    // LF_TEST_DATA_DIR has to be a string literal supplied by the build, because it is joined to
    // the path by literal concatenation.
    QFile file(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/older.kvo"));
    // A fixture that cannot be opened gives empty bytes and no message here, so check the data
    // folder first when several tests fail at once.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads a written file without namespace processing, so element and attribute names keep their
// prefixes. A file that cannot be opened leaves the document empty; lookups on it give null
// elements and empty texts, and the trouble shows in the comparison that follows.
QDomDocument parsed(const QString &path)
{
    QDomDocument document;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        document.setContent(&file);
    return document;
}

// Steps along the siblings from the first Item child, so the list holds direct children in
// document order. Items nested in another item or element are left out, which lets the tests
// address the list by position.
QList<QDomElement> items(const QDomElement &list)
{
    QList<QDomElement> out;
    for (QDomElement item = list.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item")))
        out.append(item);
    return out;
}

// A missing child is a null element whose text is empty, so an absent element and an empty one
// look alike here. Tests that need the difference use isNull or childNames.
QString childText(const QDomElement &parent, const char *name)
{
    return parent.firstChildElement(QLatin1String(name)).text();
}

// Element names of the children, in order.
QStringList childNames(const QDomElement &parent)
{
    // The element steps pass over text nodes, so the writer's indentation does not disturb the
    // list.
    QStringList names;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names.append(e.tagName());
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test with a matching
// _data slot once per row. The processor's functions are called on the class itself, so no
// converter object lives on between tests.
class TestGravelineRenumber : public QObject
{
    Q_OBJECT

private slots:
    void bands_data();
    void bands();
    void convertsTheElementsItNames();
    void leavesEverythingElse();
    void packLinkConnectionsAreCarried();
    void noVersionAddsNone();
    void secondRunMovesAgain();
    void writtenInTheDeclaredEncoding();
    void prefixedNamesAndDocumentTypeStay();
    void textBetweenElementsStays_data();
    void textBetweenElementsStays();
    void textsReadAsTheIdeReadsThem_data();
    void textsReadAsTheIdeReadsThem();
    void failures();
};

// The rows stand on both sides of each band's edge. Numbers from 1056 to 1343 move by 1944, from
// 1344 to 1503 by 3656, and from 1504 on by 4496; lower ones stay. So 1343 gives 1343 + 1944 =
// 3287, while its neighbour 1344 gives 1344 + 3656 = 5000.
void TestGravelineRenumber::bands_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("converted");
    QTest::newRow("1055 stays") << 1055 << 1055;
    QTest::newRow("1056 first word") << 1056 << 3000;
    QTest::newRow("1343 last word") << 1343 << 3287;
    QTest::newRow("1344 first float") << 1344 << 5000;
    QTest::newRow("1503 last float") << 1503 << 5159;
    QTest::newRow("1504 first long") << 1504 << 6000;
    QTest::newRow("negative stays") << -7 << -7;
    QTest::newRow("zero stays") << 0 << 0;
    // The last band has no low upper limit, so a converted number falls into it: 3000 + 4496 =
    // 7496. The function cannot tell an old number from a converted one.
    QTest::newRow("a converted word moves again") << 3000 << 7496;
    // Adding 4496 to the largest int would overflow, which is undefined for signed numbers; the
    // number has to come back unchanged.
    QTest::newRow("no overflow at the top") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max();
}

void TestGravelineRenumber::bands()
{
    QFETCH(int, number);
    QFETCH(int, converted);
    QCOMPARE(KvoFileProcessor::convertBlockNo(number), converted);
}

// The fixture's items are addressed by position, so adding or moving an Item in older.kvo shifts
// the indexes here and in the other tests that read it.
void TestGravelineRenumber::convertsTheElementsItNames()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    QVERIFY(KvoFileProcessor::convertFile(fixture(), target));
    // The document is a temporary. Qt's DOM handles are reference counted, so root keeps its own
    // subtree alive after the document is gone.
    const QDomElement root = parsed(target).documentElement();
    // version replaced in place, its attribute gone
    QCOMPARE(childNames(root).first(), QStringLiteral("DiagramVersion"));
    QCOMPARE(childText(root, "DiagramVersion"), QStringLiteral("3.0.1"));
    QVERIFY(!root.firstChildElement(QStringLiteral("DiagramVersion")).hasAttribute(QStringLiteral("kind")));

    const QList<QDomElement> list = items(root.firstChildElement(QStringLiteral("ItemList")));
    QCOMPARE(list.size(), 8);
    QCOMPARE(childText(list[0], "FunctionNo"), QStringLiteral("3000"));
    // the replaced element loses its attributes and keeps its place
    QVERIFY(!list[0].firstChildElement(QStringLiteral("FunctionNo")).hasAttribute(QStringLiteral("unit")));
    QCOMPARE(childNames(list[0]), (QStringList {QStringLiteral("ItemType"), QStringLiteral("BlockType"),
                                                QStringLiteral("FunctionNo"), QStringLiteral("Notes")}));
    QCOMPARE(childText(list[1], "FunctionNo"), QStringLiteral("5000")); // " BaseItem " after trimming
    // Matched without regard to case, this item would have become 1504 + 4496 = 6000.
    QCOMPARE(childText(list[2], "FunctionNo"), QStringLiteral("1504")); // "baseitem" is another kind
    QCOMPARE(childText(list[3], "ParentBitemFuncNo"), QStringLiteral("5159"));
    // 1055 lies just below the first band, so the start number stays while the end number of the
    // same link moves.
    QCOMPARE(childText(list[4], "StartItemBlockNo"), QStringLiteral("1055"));
    QCOMPARE(childText(list[4], "EndItemBlockNo"), QStringLiteral("3287"));
    QCOMPARE(childText(list[5], "FunctionNo"), QStringLiteral("0")); // no number reads as 0
    // 1600 lies in the last band and would read 6096 if the item's type were not looked at.
    QCOMPARE(childText(list[6], "FunctionNo"), QStringLiteral("1600")); // a text item is not renumbered
}

// The numbers checked outside the walked items are 1400, which would turn into 5056 if the
// conversion reached them. Their staying as they are marks the limit of the walk: direct Item
// children of the first ItemList.
void TestGravelineRenumber::leavesEverythingElse()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    QVERIFY(KvoFileProcessor::convertFile(fixture(), target));
    const QDomDocument document = parsed(target);
    const QDomElement root = document.documentElement();
    const QList<QDomElement> list = items(root.firstChildElement(QStringLiteral("ItemList")));
    // nested items, items under another element and a second item list are not walked
    QCOMPARE(childText(list[7].firstChildElement(QStringLiteral("Item")), "FunctionNo"), QStringLiteral("1400"));
    QCOMPARE(childText(root.firstChildElement(QStringLiteral("ItemList")).firstChildElement(QStringLiteral("Other"))
                           .firstChildElement(QStringLiteral("Item")),
                       "FunctionNo"),
             QStringLiteral("1400"));
    QCOMPARE(childText(root.firstChildElement(QStringLiteral("ItemList")).nextSiblingElement(QStringLiteral("ItemList"))
                           .firstChildElement(QStringLiteral("Item")),
                       "FunctionNo"),
             QStringLiteral("1400"));
    // other elements, attributes and texts as they were
    const QDomElement notes = list[0].firstChildElement(QStringLiteral("Notes"));
    QCOMPARE(notes.text(), QStringLiteral("keep me"));
    QCOMPARE(notes.attribute(QStringLiteral("lang")), QStringLiteral("tr"));
    QCOMPARE(childText(list[3], "LabelText"), QStringLiteral("Pump"));
    const QDomElement step = list[4].firstChildElement(QStringLiteral("Route")).firstChildElement(QStringLiteral("Step"));
    QCOMPARE(step.attribute(QStringLiteral("orientation")), QStringLiteral("horizontal"));
    QCOMPARE(step.attribute(QStringLiteral("length")), QStringLiteral("10"));
    QCOMPARE(childText(root.firstChildElement(QStringLiteral("DevicesInfo")), "DeviceModel0"), QStringLiteral("5"));
    QCOMPARE(childText(root.firstChildElement(QStringLiteral("Scene")), "SceneRectWidth"), QStringLiteral("2000"));
    // Comparing the full list of names also catches an element that was added, dropped or moved,
    // and shows that the second ItemList is still there.
    QCOMPARE(childNames(root), (QStringList {QStringLiteral("DiagramVersion"), QStringLiteral("DevicesInfo"),
                                             QStringLiteral("ItemList"), QStringLiteral("ItemList"),
                                             QStringLiteral("Scene")}));
    // written with four spaces per level
    QFile file(QFileInfo(target).filePath());
    // Indentation is checked on the bytes. The version sits one level below the root, so one line
    // break and four spaces stand before it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\n    <DiagramVersion>3.0.1</DiagramVersion>\n"));
}

// A link at a pack names the connection it was made to: carried as it stands, in its
// place, while the link's block numbers move.
void TestGravelineRenumber::packLinkConnectionsAreCarried()
{
    // The end connection is 1056 on purpose: it is also the first number of a band, so a
    // conversion that went by value instead of element name would turn it into 3000.
    const QByteArray source =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile><ItemList><Item><ItemType>Arrow</ItemType>"
        "<StartSubroutineBlockNo>35000</StartSubroutineBlockNo><StartSubroutineIndexNo>1</StartSubroutineIndexNo>"
        "<StartSubroutineConnection>3</StartSubroutineConnection>"
        "<EndSubroutineBlockNo>35008</EndSubroutineBlockNo><EndSubroutineIndexNo>0</EndSubroutineIndexNo>"
        "<EndSubroutineConnection>1056</EndSubroutineConnection>"
        "<StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>1056</StartItemBlockNo>"
        "<EndItemBlockNo>1344</EndItemBlockNo><InpConnectPoint>0</InpConnectPoint>"
        "<OutConnectPoint>0</OutConnectPoint></Item></ItemList></DiagramFile>\n";
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    QVERIFY(KvoFileProcessor::convertFile(source, target));
    const QList<QDomElement> list = items(parsed(target).documentElement().firstChildElement(QStringLiteral("ItemList")));
    QCOMPARE(list.size(), 1);
    // The names are compared as one ordered list, so a lost or misplaced element fails even where
    // its value is not read below.
    QCOMPARE(childNames(list[0]),
             (QStringList {QStringLiteral("ItemType"), QStringLiteral("StartSubroutineBlockNo"),
                           QStringLiteral("StartSubroutineIndexNo"), QStringLiteral("StartSubroutineConnection"),
                           QStringLiteral("EndSubroutineBlockNo"), QStringLiteral("EndSubroutineIndexNo"),
                           QStringLiteral("EndSubroutineConnection"), QStringLiteral("StartLineLabelId"),
                           QStringLiteral("StartItemBlockNo"), QStringLiteral("EndItemBlockNo"),
                           QStringLiteral("InpConnectPoint"), QStringLiteral("OutConnectPoint")}));
    QCOMPARE(childText(list[0], "StartSubroutineConnection"), QStringLiteral("3"));
    // a connection is no block number, whatever its value
    QCOMPARE(childText(list[0], "EndSubroutineConnection"), QStringLiteral("1056"));
    QCOMPARE(childText(list[0], "StartItemBlockNo"), QStringLiteral("3000"));
    QCOMPARE(childText(list[0], "EndItemBlockNo"), QStringLiteral("5000"));
}

// With neither an XML declaration nor a version in the source, the link is still converted, 1400 +
// 3656 = 5056. Elements are rewritten where they exist and not created where they are missing.
void TestGravelineRenumber::noVersionAddsNone()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    QVERIFY(KvoFileProcessor::convertFile("<DiagramFile><ItemList><Item><ItemType>Arrow</ItemType>"
                                          "<EndItemBlockNo>1400</EndItemBlockNo></Item></ItemList></DiagramFile>",
                                          target));
    const QDomElement root = parsed(target).documentElement();
    QVERIFY(root.firstChildElement(QStringLiteral("DiagramVersion")).isNull());
    const QDomElement arrow = root.firstChildElement(QStringLiteral("ItemList")).firstChildElement(QStringLiteral("Item"));
    QCOMPARE(childText(arrow, "EndItemBlockNo"), QStringLiteral("5056"));
    // a missing start number is not created
    QVERIFY(arrow.firstChildElement(QStringLiteral("StartItemBlockNo")).isNull());
}

// Nothing in a converted diagram stops a second conversion: 1056 becomes 3000, and 3000 becomes
// 7496. A caller therefore has to pass the original diagram, not an earlier result.
void TestGravelineRenumber::secondRunMovesAgain()
{
    QTemporaryDir dir;
    const QString once = dir.filePath(QStringLiteral("once.kvo"));
    const QString twice = dir.filePath(QStringLiteral("twice.kvo"));
    QVERIFY(KvoFileProcessor::convertFile(fixture(), once));
    QFile file(once);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(KvoFileProcessor::convertFile(file.readAll(), twice));
    const QList<QDomElement> list = items(parsed(twice).documentElement().firstChildElement(QStringLiteral("ItemList")));
    QCOMPARE(childText(list[0], "FunctionNo"), QStringLiteral("7496"));
}

// The result is compared as bytes because a DOM would decode either encoding to the same letter.
// The u with two dots is the single byte FC in ISO-8859-1 but C3 BC in UTF-8, so a writer that
// changed the encoding is caught here.
void TestGravelineRenumber::writtenInTheDeclaredEncoding()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("latin1.kvo"));
    // The literal is split after \xFC because a hex escape takes in as many hex digits as follow
    // it, and the letters d and e are hex digits.
    const QByteArray source = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DiagramFile><ItemList><Item>"
                              "<ItemType>BaseItem</ItemType><Notes>G\xFC" "de</Notes><FunctionNo>1056</FunctionNo>"
                              "</Item></ItemList></DiagramFile>\n";
    QVERIFY(KvoFileProcessor::convertFile(source, target));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.contains("encoding=\"ISO-8859-1\""));
    QVERIFY(written.contains("<Notes>G\xFC" "de</Notes>"));
    QVERIFY(written.contains("<FunctionNo>3000</FunctionNo>"));
}

// The text has to read "Pump 1" whether the writer keeps the reference together with its
// declaration or writes the replaced text.
void TestGravelineRenumber::prefixedNamesAndDocumentTypeStay()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    QVERIFY(KvoFileProcessor::convertFile("<?xml version=\"1.0\"?>\n<!DOCTYPE DiagramFile [<!ENTITY pump \"Pump\">]>\n"
                                          "<DiagramFile xmlns:x=\"urn:x\"><x:Extra x:kind=\"a\">&pump; 1</x:Extra>"
                                          "</DiagramFile>\n",
                                          target));
    const QDomDocument document = parsed(target);
    QCOMPARE(document.doctype().name(), QStringLiteral("DiagramFile"));
    const QDomElement extra = document.documentElement().firstChildElement(QStringLiteral("x:Extra"));
    QCOMPARE(extra.attribute(QStringLiteral("x:kind")), QStringLiteral("a"));
    QCOMPARE(extra.text(), QStringLiteral("Pump 1"));
    // Read without namespace processing, the prefix's binding is an ordinary attribute. It has to
    // survive, since x:Extra and x:kind depend on it for a namespace-aware reader.
    QCOMPARE(document.documentElement().attribute(QStringLiteral("xmlns:x")), QStringLiteral("urn:x"));
}

// XML counts four characters as blanks: space, tab, CR and LF. The ideographic space, no-break
// space and line separator are white space to Qt's trimming but text to XML, so an element holding
// one of them is mixed content, and its runs have to come back without added indentation.
void TestGravelineRenumber::textBetweenElementsStays_data()
{
    // The content of <Extra>; the text runs written between its children ("|" apart).
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("texts");

    const QString item = QStringLiteral("<A>1</A>");
    QTest::newRow("ideographic space") << QChar(0x3000) + item << QString(QChar(0x3000));
    QTest::newRow("no-break space after") << item + QChar(0x00A0) << QString(QChar(0x00A0));
    QTest::newRow("line separator between") << item + QChar(0x2028) + item << QString(QChar(0x2028));
    // The first run is blanks alone, yet it is kept because the second holds a no-break space. The
    // choice is made for the whole parent element, not run by run.
    QTest::newRow("mixed with XML blanks") << QStringLiteral("\n  ") + item + QStringLiteral(" \u00A0\t") + item
                                           << QStringLiteral("\n  | \u00A0\t");
    // No run is expected between the two elements: a line break put there by the writer would show
    // up as a second entry.
    QTest::newRow("words before two elements") << QStringLiteral("ab ") + item + item << QStringLiteral("ab ");
    // Space, tab, CR and LF alone are layout: the indentation replaces them.
    QTest::newRow("XML blanks") << QStringLiteral("\n \t") + item + QStringLiteral("\r\n") + item + QStringLiteral(" ")
                                << QStringLiteral("\n        |\n        |\n    ");
}

// Gathers the text runs directly inside Extra and joins them with "|", so both their content and
// their number are compared. The stream reader reports blank runs too, which this test depends on.
void TestGravelineRenumber::textBetweenElementsStays()
{
    QFETCH(QString, content);
    QFETCH(QString, texts);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    const QString source = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile><Extra>") + content
        + QStringLiteral("</Extra></DiagramFile>\n");
    QVERIFY(KvoFileProcessor::convertFile(source.toUtf8(), target));

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QStringList runs;
    // Counts the open elements: 1 inside DiagramFile, 2 inside Extra, 3 inside A. Taking
    // characters at depth 2 leaves out the "1" of each A and the layout around Extra.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::Characters && depth == 2)
            runs.append(reader.text().toString());
    }
    // The reader is also at its end after a parse error, so without this check a broken file would
    // merely look like one with fewer runs.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // In the row of XML blanks, A is at the second level, so eight spaces stand before each A and
    // four before the closing tag of Extra.
    QCOMPARE(runs.join(QLatin1Char('|')), texts);
}

void TestGravelineRenumber::textsReadAsTheIdeReadsThem_data()
{
    // A diagram of one block; what a conforming reader reads from the converted
    // file at "element" (or "element@attribute").
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");

    // The prologue goes between the XML declaration and the root, where a DOCTYPE must stand. The
    // block number 1056 is there so that the test can tell a converted file from a copied one.
    const auto diagram = [](const QByteArray &prologue, const QByteArray &item) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prologue
            + "<DiagramFile><ItemList><Item><ItemType>BaseItem</ItemType><FunctionNo>1056</FunctionNo>" + item
            + "</Item></ItemList></DiagramFile>\n";
    };
    // This character takes two QChars, D83D and DE00. A reader that kept 16 bits of the reference
    // would get F600 instead.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("hex reference beyond 16 bits")
        << diagram("", "<Notes>Pump &#x1F600;</Notes>") << "Notes" << QStringLiteral("Pump ") + emoji;
    QTest::newRow("the last character") << diagram("", "<Notes>&#x10FFFF;</Notes>") << "Notes"
                                        << QString::fromUcs4(U"\U0010FFFF");
    // Cut to 16 bits, 65536 is 0, so a narrow reader would lose the character and leave the 1
    // behind it.
    QTest::newRow("a block type &#65536;1") << diagram("", "<BlockType>&#65536;1</BlockType>") << "BlockType"
                                            << QString::fromUcs4(U"\U00010000") + QLatin1Char('1');
    // 128512 is hex 1F600 in decimal, so this row covers the decimal form and attribute values at
    // once.
    QTest::newRow("in an attribute") << diagram("", "<Notes lang=\"&#128512;\">x</Notes>") << "Notes@lang" << emoji;
    // Inside CDATA an ampersand starts no reference, so the nine characters must come back as they
    // are and not as the emoji.
    QTest::newRow("in CDATA it is text") << diagram("", "<Notes><![CDATA[&#x1F600;]]></Notes>") << "Notes"
                                         << "&#x1F600;";
    // An XML reader turns a raw CR into LF. A CR given by reference is a real character, so it has
    // to be written as a reference again; written as a plain byte it would be read as "a\nb".
    QTest::newRow("a referenced CR") << diagram("", "<Notes>a&#13;b</Notes>") << "Notes" << "a\rb";
    QTest::newRow("a referenced CR alone") << diagram("", "<Notes>&#13;</Notes>") << "Notes" << "\r";
    // Here the CRs are raw bytes and so line ends: CR LF becomes one LF, and the single CR becomes
    // one as well.
    QTest::newRow("CR LF and CR line ends") << diagram("", "<Notes>a\r\nb\rc</Notes>") << "Notes" << "a\nb\nc";
    // Inside the quoted literal "<!--" opens no comment. A scan that took it for one would go
    // looking for the comment's end and pass over the reference in Notes.
    QTest::newRow("a comment opened in the SYSTEM literal")
        << diagram("<!DOCTYPE DiagramFile SYSTEM \"<!--\">\n", "<Notes>&#x1F600;</Notes>") << "Notes" << emoji;
    QTest::newRow("an instruction opened in an entity value")
        << diagram("<!DOCTYPE DiagramFile [<!ENTITY e '<?'>]>\n", "<Notes>&#x1F600;</Notes>") << "Notes" << emoji;
    // The entity's text "&#x1F600;" is read again where it is used.
    QTest::newRow("a reference formed by an entity's text")
        << diagram("<!DOCTYPE DiagramFile [<!ENTITY e \"&#38;#x1F600;\">]>\n", "<Notes>a&e;b</Notes>") << "Notes"
        << QStringLiteral("a") + emoji + QStringLiteral("b");
    // No character XML allows, nor one an encoding can carry: the reference stays,
    // and the IDE drops it from the converted file as from the original.
    QTest::newRow("a lone surrogate") << diagram("", "<Notes>Pump &#xD83D;1</Notes>") << "Notes"
                                      << QStringLiteral("Pump ") + QChar(0xD83D) + QLatin1Char('1');
    // The low half comes before the high half, so the two form no pair and must come back as two
    // separate units.
    QTest::newRow("lone surrogates in an attribute")
        << diagram("", "<Notes lang=\"&#xDE00;&#xD83D;x\">x</Notes>") << "Notes@lang"
        << QString(QChar(0xDE00)) + QChar(0xD83D) + QLatin1Char('x');
    // Two in a row are no pair: the first reads as U+FFFF, no character either.
    QTest::newRow("two lone surrogates in a row")
        << diagram("", "<Notes>Pump &#xD83D;&#xDE00;1</Notes>") << "Notes"
        << QStringLiteral("Pump ") + QChar(0xFFFF) + QChar(0xDE00) + QLatin1Char('1');
    // A CDATA section that an entity's text forms holds the lone surrogate the
    // declaration's reference gave.
    QTest::newRow("a lone surrogate in CDATA")
        << diagram("<!DOCTYPE DiagramFile [<!ENTITY e \"<![CDATA[a&#xD83D;]]]]><![CDATA[>b]]>\">]>\n",
                   "<Notes>&e;</Notes>")
        << "Notes" << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("]]>b");
}

// The texts of an older diagram stay as the IDE reads them: characters beyond
// 16 bits, CRs that are characters and CRs that are line ends.
void TestGravelineRenumber::textsReadAsTheIdeReadsThem()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, where);
    QFETCH(QString, text);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kvo"));
    QVERIFY(KvoFileProcessor::convertFile(source, target));
    // Read back as the IDE's DOM path reads a diagram.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QString error;
    // The parser takes a string, so the bytes are decoded first; UTF-8 is right because the
    // sources of these rows declare it.
    QVERIFY2(DomReader::parse(QString::fromUtf8(file.readAll()), &document, &error), qPrintable(error));
    // With an empty list value(0) gives a null element, so a lost item fails the comparison below
    // instead of reading out of range.
    const QDomElement item = items(document.documentElement().firstChildElement(QStringLiteral("ItemList"))).value(0);
    // "Notes@lang" splits into the element and its attribute; "Notes" stays a single part, and
    // then the element's text is read.
    const QStringList path = where.split(QLatin1Char('@'));
    const QDomElement element = item.firstChildElement(path.first());
    QCOMPARE(path.size() > 1 ? element.attribute(path.last()) : element.text(), text);
    // 1056 has become 3000, so the text above survived a real conversion and not a plain copy.
    QCOMPARE(childText(item, "FunctionNo"), QStringLiteral("3000"));
}

void TestGravelineRenumber::failures()
{
    QTemporaryDir dir;
    // XML that does not parse: false and no file
    const QString broken = dir.filePath(QStringLiteral("broken.kvo"));
    QVERIFY(!KvoFileProcessor::convertFile("<DiagramFile><ItemList>", broken));
    QVERIFY(!QFile::exists(broken));
    // a target that cannot be written: false
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.kvo")));
    // The same fixture converts well elsewhere, so the failure comes from the target: a folder
    // already has that name and cannot be opened as a file.
    QVERIFY(!KvoFileProcessor::convertFile(fixture(), dir.filePath(QStringLiteral("taken.kvo"))));
    // The missing parent folder is not created by convertFile; whoever calls it has to make the
    // folder first.
    QVERIFY(!KvoFileProcessor::convertFile(fixture(), dir.filePath(QStringLiteral("missing/out.kvo"))));
}

// A core application is enough for files and DOM trees, so these tests need no display.
QTEST_GUILESS_MAIN(TestGravelineRenumber)
#include "tst_graveline_renumber.moc"
