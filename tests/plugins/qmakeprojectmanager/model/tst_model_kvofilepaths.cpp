// The diagram loader reads plain documents with its fast reader and hands
// everything else to the DOM reader: both must give the same diagram. Also the
// fast reader and the plain writer on their own.

#include "kvofiletest.h"
#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/gateconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/plainxmlreader.h"
#include "model/plainxmlwriter.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"
#include "records/blockrecords.h"
#include "userprompt/userprompt.h"

#include <QBuffer>
#include <QDomDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

namespace {

// Nearly every document in these tests grows out of this fixture by replacing exact pieces of its
// text, so a change to its wording, its XML declaration or its number of lines reaches into the
// test data below.
QByteArray golden()
{
    return readAll(fixture(QStringLiteral("golden.kvo")));
}

// Whether the fast reader takes the whole document, read as the loader reads it.
bool fastReaderTakes(const QByteArray &data)
{
    // Bytes that are not UTF-8 become U+FFFD here, a character the fast reader refuses. The byte
    // order mark of the UTF-16 form is such a case, so that form is refused before any markup is
    // read.
    PlainXmlReader xml(QString::fromUtf8(data));
    if (!xml.readNextStartElement())
        return false;
    // The function calls itself by name, which a plain lambda could not do. Each level reads the
    // children of one element and returns when readNextStartElement() gives false, at the end tag
    // or at a refusal; a refusal therefore unwinds every level in the same way as a normal end.
    const std::function<void()> readChildren = [&] {
        while (xml.readNextStartElement())
            readChildren();
    };
    readChildren();
    // The loops above cannot tell a normal end from a refusal, so the verdict comes from here. It
    // also covers what follows the root: after "<r/>" a stray "x" or a second root still refuses
    // the document.
    return xml.finish();
}

// The diagram the DOM reader makes of the document.
ProjectData *loadThroughDom(const QByteArray &data)
{
    // Goes around loadFileData(), which picks a reader itself, so that a plain document can be
    // forced onto the DOM path. A null result means the document did not parse or the loader
    // refused it; callers put the pointer into a Diagram.
    QDomDocument document;
    if (!KvoFileProcessor::parseDocument(data, &document))
        return nullptr;
    return KvoFileProcessor::loadXmlData(document);
}

// QCOMPARE leaves only the function it stands in. A mismatch here ends this helper and not the
// test, which is why the callers ask QTest::currentTestFailed() afterwards.
void compareBlocks(const QList<BlockLoadData_t *> &got, const QList<BlockLoadData_t *> &want)
{
    // The sizes come first because the loop runs over got and indexes want with the same number;
    // with unequal lists want.at(i) could run past its end.
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        const BlockLoadData_t *a = got.at(i);
        const BlockLoadData_t *b = want.at(i);
        QCOMPARE(a->blockCategory, b->blockCategory);
        QCOMPARE(recordBytes(a), recordBytes(b));
        QCOMPARE(a->lcdMenuDurum, b->lcdMenuDurum);
        QCOMPARE(a->ainConfig.meanSize, b->ainConfig.meanSize);
        QCOMPARE(a->ainConfig.options, b->ainConfig.options);
        QCOMPARE(a->ainConfig.offset, b->ainConfig.offset);
        QCOMPARE(a->ainConfig.alfa, b->ainConfig.alfa);
        QCOMPARE(a->blockText, b->blockText);
        QCOMPARE(a->customBlockName, b->customBlockName);
        QCOMPARE(a->itemName, b->itemName);
        QCOMPARE(a->notes, b->notes);
        QCOMPARE(a->lineDescription, b->lineDescription);
        QCOMPARE(a->subRoutineName, b->subRoutineName);
        QCOMPARE(a->adjustable, b->adjustable);
        QCOMPARE(a->outputType, b->outputType);
        QCOMPARE(a->contactCoilType, b->contactCoilType);
        QCOMPARE(a->ccBlockNumber, b->ccBlockNumber);
        QCOMPARE(a->ccInputs, b->ccInputs);
        QCOMPARE(a->localBlockNo, b->localBlockNo);
        QCOMPARE(a->itemPosX, b->itemPosX);
        QCOMPARE(a->itemPosY, b->itemPosY);
    }
}

// Every field the file carries, item by item.
void compareDiagrams(const ProjectData &got, const ProjectData &want)
{
    // The scenes are dereferenced right below, so a diagram without one has to end the comparison
    // here.
    QVERIFY(got.scene && want.scene);
    QCOMPARE(got.scene->itemCount, want.scene->itemCount);
    QCOMPARE(got.scene->sceneRectWidth, want.scene->sceneRectWidth);
    QCOMPARE(got.scene->sceneRectHeight, want.scene->sceneRectHeight);
    QCOMPARE(got.deviceCodes, want.deviceCodes);
    compareBlocks(got.blocks, want.blocks);
    // A failure inside compareBlocks() has only left that helper. Without this check the
    // comparison would go on and report follow-up mismatches after the first one.
    if (QTest::currentTestFailed())
        return;
    compareBlocks(got.blockPacks, want.blockPacks);
    if (QTest::currentTestFailed())
        return;
    // As for the blocks, each list is compared by size before its items, since both lists are
    // indexed with one counter. The order of the items counts: equal items in another order are a
    // mismatch.
    QCOMPARE(got.lineLabels.size(), want.lineLabels.size());
    for (int i = 0; i < got.lineLabels.size(); ++i) {
        QCOMPARE(got.lineLabels.at(i)->lineLabelId, want.lineLabels.at(i)->lineLabelId);
        QCOMPARE(got.lineLabels.at(i)->parentBlockNo, want.lineLabels.at(i)->parentBlockNo);
        QCOMPARE(got.lineLabels.at(i)->itemPosX, want.lineLabels.at(i)->itemPosX);
        QCOMPARE(got.lineLabels.at(i)->itemPosY, want.lineLabels.at(i)->itemPosY);
    }
    QCOMPARE(got.libConnectors.size(), want.libConnectors.size());
    for (int i = 0; i < got.libConnectors.size(); ++i) {
        const LibIOConnectorLoadData_t *a = got.libConnectors.at(i);
        const LibIOConnectorLoadData_t *b = want.libConnectors.at(i);
        QCOMPARE(a->blockType, b->blockType);
        QCOMPARE(a->connectorType, b->connectorType);
        QCOMPARE(a->connectionNames, b->connectionNames);
        QCOMPARE(a->connectedFlags, b->connectedFlags);
        QCOMPARE(a->connectedCount, b->connectedCount);
        QCOMPARE(a->itemPosX, b->itemPosX);
        QCOMPARE(a->itemPosY, b->itemPosY);
    }
    QCOMPARE(got.textItems.size(), want.textItems.size());
    for (int i = 0; i < got.textItems.size(); ++i) {
        const TextItemLoadData_t *a = got.textItems.at(i);
        const TextItemLoadData_t *b = want.textItems.at(i);
        QCOMPARE(a->itemText, b->itemText);
        QCOMPARE(a->textColor, b->textColor);
        QCOMPARE(a->svgElement, b->svgElement);
        QCOMPARE(a->textSize, b->textSize);
        QCOMPARE(a->isBold, b->isBold);
        QCOMPARE(a->drawPaper, b->drawPaper);
        QCOMPARE(a->width, b->width);
        QCOMPARE(a->height, b->height);
        QCOMPARE(a->itemPosX, b->itemPosX);
        QCOMPARE(a->itemPosY, b->itemPosY);
    }
    QCOMPARE(got.groupRects.size(), want.groupRects.size());
    for (int i = 0; i < got.groupRects.size(); ++i) {
        const BlockGroupRectLoadData_t *a = got.groupRects.at(i);
        const BlockGroupRectLoadData_t *b = want.groupRects.at(i);
        QCOMPARE(a->headerText, b->headerText);
        QCOMPARE(a->color, b->color);
        QCOMPARE(a->width, b->width);
        QCOMPARE(a->height, b->height);
        QCOMPARE(a->viewType, b->viewType);
        QCOMPARE(a->selectable, b->selectable);
        QCOMPARE(a->itemPosX, b->itemPosX);
        QCOMPARE(a->itemPosY, b->itemPosY);
    }
    QCOMPARE(got.arrows.size(), want.arrows.size());
    for (int i = 0; i < got.arrows.size(); ++i) {
        const ArrowLoadData_t *a = got.arrows.at(i);
        const ArrowLoadData_t *b = want.arrows.at(i);
        QCOMPARE(a->connectionKind, b->connectionKind);
        QCOMPARE(a->startLLID, b->startLLID);
        QCOMPARE(a->startSubBlockNo, b->startSubBlockNo);
        QCOMPARE(a->startSubIndexNo, b->startSubIndexNo);
        QCOMPARE(a->endSubBlockNo, b->endSubBlockNo);
        QCOMPARE(a->endSubIndexNo, b->endSubIndexNo);
        QCOMPARE(a->startItemNo, b->startItemNo);
        QCOMPARE(a->startIndexNo, b->startIndexNo);
        QCOMPARE(a->endItemNo, b->endItemNo);
        QCOMPARE(a->endIndexNo, b->endIndexNo);
        QCOMPARE(a->hasRoute, b->hasRoute);
        QCOMPARE(a->routeDx, b->routeDx);
        QCOMPARE(a->routeDy, b->routeDy);
    }
}

// The golden diagram with some of its texts replaced.
QByteArray goldenWith(const QList<QPair<QByteArray, QByteArray>> &replacements)
{
    // The replacements run one after the other, each on the result of the one before, and each
    // changes every occurrence of its text. A later pair can thus also match text that an earlier
    // pair has put in.
    QByteArray document = golden();
    for (const auto &r : replacements) {
        // A text that is missing gives an empty document instead of an unchanged golden one, so
        // that a case whose anchor has gone from the fixture does not pass without testing
        // anything. The tests with prepared documents check for the empty result first.
        if (!document.contains(r.first))
            return QByteArray();
        document.replace(r.first, r.second);
    }
    return document;
}

// Ways of writing the same document that the fast reader leaves to the DOM reader.
enum class Trigger {
    LineEndsCrLf,
    LoneCr,
    DocumentType,
    Latin1,
    Utf16,
    // Markup that opens a comment, CDATA section or instruction inside a quoted
    // literal of the document type is text of that literal.
    CommentInSystemLiteral,
    CdataInEntityValue,
    InstructionInEntityValue
};

QByteArray rewritten(const QByteArray &plain, Trigger trigger)
{
    // This has to match the fixture's declaration byte for byte. If it did not, the document type
    // cases would return the document unchanged, and bothPathsGiveOneDiagram() would fail because
    // the fast reader still takes it.
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QByteArray bytes = plain;
    switch (trigger) {
    // Line ends inside texts change as well. XML reads CR LF as a single line feed, so the content
    // stays the same, while a CR written as &#13; is a character and is kept.
    case Trigger::LineEndsCrLf: return bytes.replace("\n", "\r\n");
    case Trigger::LoneCr: return bytes.replace('\n', '\r');
    case Trigger::DocumentType:
        // The document type stands on a line of its own, which moves all elements down by one
        // line; documentReadInTwoWaysIsRefused_data() corrects its expected line numbers for that.
        // referencesFormedByEntities() replaces the declaration of the entity "unused" by its
        // exact text, so the two have to change together.
        return bytes.replace(declaration, declaration + "\n<!DOCTYPE DiagramFile [<!ENTITY unused \"x\">]>");
    case Trigger::CommentInSystemLiteral:
        // The literal has no closing -->. A scan that took its content for the start of a comment
        // would run on past the end of the document type.
        return bytes.replace(declaration, declaration + "\n<!DOCTYPE DiagramFile SYSTEM \"<!--\">");
    case Trigger::CdataInEntityValue:
        // The value is quoted with apostrophes and begins with a double quote. That quote neither
        // ends the literal nor opens another, so a scan has to remember which kind of quote opened
        // it.
        return bytes.replace(declaration, declaration + "\n<!DOCTYPE DiagramFile [<!ENTITY a '\"<![CDATA['>]>");
    case Trigger::InstructionInEntityValue:
        // A parameter entity with a literal of its own comes first, so the "<?" stands in the
        // second literal of the document type and the first one must have been closed correctly to
        // get there.
        return bytes.replace(declaration,
                             declaration + "\n<!DOCTYPE DiagramFile [<!ENTITY % p \"x\"><!ENTITY b \"<?\">]>");
    case Trigger::Latin1: {
        // The declared encoding has to change together with the bytes, or a reader would decode
        // them wrongly. Latin-1 ends at U+00FF: the ä of the test texts becomes the single byte
        // E4, while characters beyond that have to stand in the document as numeric references to
        // survive.
        const QString text = QString::fromUtf8(bytes).replace(QLatin1String("encoding=\"UTF-8\""),
                                                               QLatin1String("encoding=\"ISO-8859-1\""));
        return text.toLatin1();
    }
    case Trigger::Utf16: {
        const QString text = QString::fromUtf8(bytes).replace(QLatin1String("encoding=\"UTF-8\""),
                                                               QLatin1String("encoding=\"UTF-16\""));
        QByteArray utf16("\xFF\xFE"); // little-endian byte order mark
        // Each 16-bit unit is written low byte first, as the mark announces: "<" becomes 3C 00 and
        // ä becomes E4 00. A character beyond 16 bits is two units in a QString and is written as
        // two.
        for (const QChar c : text) {
            utf16.append(char(c.unicode() & 0xFF));
            utf16.append(char(c.unicode() >> 8));
        }
        return utf16;
    }
    }
    // Each enumerator returns from the switch, so this is reached only with a number that is no
    // Trigger.
    return bytes;
}

// What the fast reader makes of a document, or "refused": the root and its
// children, each with its attributes and whole text, as the loader reads an item.
QString readTrace(const QString &document)
{
    // The texts the reader gives can be views into the document, so the document has to outlive
    // the reader; as a parameter of this function it does.
    PlainXmlReader xml(document);
    // The trace puts the children between braces and each child's text between brackets: "<r><a
    // one=\"1\">x</a><b/></r>" gives "r{a one=1[x]b[]}".
    QString trace;
    if (!xml.readNextStartElement())
        return QStringLiteral("refused");
    trace += xml.name().toString() + QLatin1Char('{');
    while (xml.readNextStartElement()) {
        trace += xml.name().toString();
        for (const QXmlStreamAttribute &a : xml.attributes())
            trace += QLatin1Char(' ') + a.name().toString() + QLatin1Char('=') + a.value().toString();
        // This takes the text when it does not stand in the document in one piece. The view
        // returned may then point into it, so the text is copied into the trace before the next
        // child gets a fresh string.
        QString assembled;
        // Reading the text also moves past the child's end tag and takes the texts of its
        // descendants along, so the loop goes on with the next child of the root and never
        // descends.
        trace += QLatin1Char('[') + xml.readElementText(&assembled).toString() + QLatin1Char(']');
    }
    trace += QLatin1Char('}');
    // A refusal in the middle has ended the loop just like the end of the root. Asking here throws
    // away the partial trace, so a refused document never shows half a result.
    if (!xml.finish())
        return QStringLiteral("refused");
    return trace;
}

// The diagram as a save writes it.
QByteArray saved(ProjectData *diagram)
{
    // Writing to memory lets two diagrams be compared by the bytes of their saves, as a second
    // check beside the field by field comparison.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), diagram, &buffer))
        return QByteArray("not saved");
    return bytes;
}

// The callback gets a fresh writer and makes the settings it needs itself, such as automatic
// formatting, before it writes its first element.
QByteArray written(const std::function<void(PlainXmlWriter &)> &write)
{
    QByteArray bytes;
    PlainXmlWriter xml(&bytes);
    write(xml);
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the test of the same name, which then runs once per row, with cleanup()
// after each run.
class TestModelKvoFilePaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // The loader's two readers
    void bothPathsGiveOneDiagram_data();
    void bothPathsGiveOneDiagram();
    void referencesInTextsThatStayText();
    void referencesFormedByEntities_data();
    void referencesFormedByEntities();
    void loneSurrogatesAreNoCharacters_data();
    void loneSurrogatesAreNoCharacters();
    void lineEndsReadAsLineFeeds();
    void documentReadInTwoWaysIsRefused_data();
    void documentReadInTwoWaysIsRefused();

    // The fast reader
    void fastReader_data();
    void fastReader();
    void fastReaderViews();

    // The plain writer
    void carriageReturnsAreReferences_data();
    void carriageReturnsAreReferences();
    void negativeIndentIndentsNothing();

private:
    // This is a member because HOME points into the directory for the whole run; QTemporaryDir
    // removes it when the test object is destroyed.
    QTemporaryDir m_home;
};

void TestModelKvoFilePaths::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The home directory is changed before the first use of the program's own classes below, so
    // that whatever they look up through HOME is found in the temporary directory and not in the
    // user's own.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    UserPrompt::startRecording();
    // A failure in initTestCase() makes Qt Test skip all the tests, so missing gate data shows up
    // here once and not as a puzzling failure in each load.
    QVERIFY(GateConfigReader::instance()->getGenericGateDataByFbdtype(0));
    // Tests that compare the two paths rely on the golden document taking the fast one. If the
    // fixture gained anything the fast reader refuses, both loads would go through the DOM reader
    // and it would be compared with itself.
    QVERIFY(fastReaderTakes(golden()));
}

void TestModelKvoFilePaths::cleanup()
{
    // This runs after each row of a table, so prompts recorded in one row do not count in the
    // next.
    UserPrompt::clearRecorded();
}

void TestModelKvoFilePaths::bothPathsGiveOneDiagram_data()
{
    QTest::addColumn<QByteArray>("plain");
    // The trigger travels as an int, which needs no registration with Qt's meta type system as an
    // enum type would; the test casts it back.
    QTest::addColumn<int>("trigger");
    // The six documents are all plain, so the fast reader takes each of them; crossed with the
    // eight triggers they give 48 rows. Many use characters beyond 16 bits because QString holds
    // those as two units: &#65536; is U+10000, the first of them, stored as D800 DC00, and
    // &#x1F600; is stored as D83D DE00.
    const struct
    {
        const char *name;
        QByteArray document;
    } documents[] = {
        {"golden", golden()},
        {"block named Pump &#x1F600;",
         goldenWith({{"<customBlockName>Not  1</customBlockName>", "<customBlockName>Pump &#x1F600;</customBlockName>"}})},
        {"block type &#65536;1", goldenWith({{"<BlockType>105</BlockType>", "<BlockType>&#65536;1</BlockType>"}})},
        {"references in every kind of text",
         goldenWith({{"<Notes>a&lt;b &amp; c&#13;\nd</Notes>", "<Notes>Z\xC3\xA4hler &#128512; &#x10FFFF;\nend</Notes>"},
                     {"<LineDescription>#Motor</LineDescription>", "<LineDescription>#&#x1D11E;</LineDescription>"},
                     {"<MessageBody>AB</MessageBody>", "<MessageBody>&#x1F600;AB</MessageBody>"},
                     {"name=\"In1\"", "name=\"In&#x1F600;&#13;1\""},
                     {"station]]>", "station &#x1F600;]]>&#x1F601;"},
                     {"<SvgElement></SvgElement>", "<SvgElement>&#65536;</SvgElement>"}})},
        {"lines in texts",
         goldenWith({{"<Notes>a&lt;b &amp; c&#13;\nd</Notes>", "<Notes>first\nsecond\n\nfourth\n</Notes>"},
                     {"<customBlockName></customBlockName>", "<customBlockName>\n</customBlockName>"}})},
        {"elements not read, CDATA sections in them",
         goldenWith({{"<DiagramVersion>18.0.04</DiagramVersion>",
                      "<DiagramVersion>18.0.04</DiagramVersion><Future><![CDATA[a < b]]></Future>"},
                     {"<ItemType>Arrow</ItemType>",
                      "<ItemType>Arrow</ItemType><Style n=\"1\"><![CDATA[x]]>&amp;<![CDATA[y]]><Dash/></Style>"},
                     {"<ItemCount>12</ItemCount>", "<ItemCount>12</ItemCount><Zoom><![CDATA[]]]]><![CDATA[>]]></Zoom>"}})},
    };
    // Each of these must be enough on its own to make the fast reader refuse the document without
    // changing what the document says.
    const struct
    {
        const char *name;
        Trigger trigger;
    } triggers[] = {{"CR LF", Trigger::LineEndsCrLf},
                    {"CR", Trigger::LoneCr},
                    {"document type", Trigger::DocumentType},
                    {"ISO-8859-1", Trigger::Latin1},
                    {"UTF-16", Trigger::Utf16},
                    {"\"<!--\" in the SYSTEM literal", Trigger::CommentInSystemLiteral},
                    {"\"<![CDATA[\" in an entity value", Trigger::CdataInEntityValue},
                    {"\"<?\" in an entity value", Trigger::InstructionInEntityValue}};
    for (const auto &d : documents) {
        for (const auto &t : triggers)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(d.name), QLatin1String(t.name))))
                << d.document << int(t.trigger);
    }
}

// The same document loads into the same diagram, whichever reader the way it is
// written sends it to, and keeps it through a save; the DOM reader gives that
// diagram for the plain document too.
void TestModelKvoFilePaths::bothPathsGiveOneDiagram()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, trigger);
    // An empty document means that goldenWith() did not find one of the texts to replace.
    QVERIFY(!plain.isEmpty());
    QVERIFY(fastReaderTakes(plain));
    const QByteArray other = rewritten(plain, Trigger(trigger));
    // Together with the check on the plain form, this proves that the two loads below go through
    // different readers. Without it the comparison would still pass if one reader served both.
    QVERIFY(!fastReaderTakes(other));

    Diagram fast(KvoFileProcessor::loadFileData(plain));
    QVERIFY(fast);
    Diagram full(KvoFileProcessor::loadFileData(other));
    QVERIFY(full);
    compareDiagrams(*full, *fast);
    if (QTest::currentTestFailed())
        return;
    // Equal saves also cover differences that compareDiagrams() has no line for, as far as they
    // reach the file.
    QCOMPARE(saved(full.get()), saved(fast.get()));
    // This load keeps the way of writing fixed and changes only the reader, so a mismatch here is
    // a matter of the readers and not of the rewriting.
    Diagram dom(loadThroughDom(plain));
    QVERIFY(dom);
    compareDiagrams(*dom, *fast);
}

// What looks like a reference in a CDATA section or a comment is text, on both paths.
void TestModelKvoFilePaths::referencesInTextsThatStayText()
{
    const QByteArray plain = goldenWith(
        {{"<ItemText><![CDATA[Pump ]]]]><![CDATA[> station]]>&#13;<![CDATA[\nnorth]]></ItemText>",
          "<ItemText><![CDATA[&#x1F600;]]>&#x1F600;<!-- &#x1F600; --></ItemText>"},
         {"<customBlockName>Not  1</customBlockName>", "<customBlockName>Pump &#x1F600;</customBlockName>"}});
    QVERIFY(fastReaderTakes(plain));
    // The item holds the same nine characters three times. In the CDATA section they stay text,
    // outside it they are a reference and give one character, and in the comment they add nothing.
    const QString expected = QStringLiteral("&#x1F600;") + QString::fromUcs4(U"\U0001F600");
    // The plain form goes through the fast reader and the form with a document type through the
    // DOM reader.
    for (const QByteArray &document : {plain, rewritten(plain, Trigger::DocumentType)}) {
        Diagram d(KvoFileProcessor::loadFileData(document));
        QVERIFY(d);
        QCOMPARE(d->textItems.first()->itemText, expected);
        // The block name has the same reference in ordinary content, so resolving it there must
        // not be lost while the CDATA section next to it is left alone.
        QCOMPARE(d->blocks.first()->customBlockName, QStringLiteral("Pump ") + QString::fromUcs4(U"\U0001F600"));
    }
}

void TestModelKvoFilePaths::referencesFormedByEntities_data()
{
    // The value is placed between double quotes in the entity declaration, so none of the rows may
    // contain a raw double quote.
    QTest::addColumn<QByteArray>("entityValue");
    QTest::addColumn<QString>("name");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // Character references in an entity value are resolved at the declaration and the result is
    // read once more at the use. Here &#38; first gives "&", the entity's text becomes
    // "&#x1F600;", and reading that at the use gives the emoji.
    QTest::newRow("&#38; then #x1F600;") << QByteArray("&#38;#x1F600;") << emoji;
    // &#x26; is "&" and &#35; is "#", so the entity's text is "&#128512;", the decimal form of
    // U+1F600.
    QTest::newRow("decimal, quote written by reference") << QByteArray("&#x26;&#35;128512;") << emoji;
    QTest::newRow("the last character") << QByteArray("&#38;#x10FFFF;") << QString::fromUcs4(U"\U0010FFFF");
    QTest::newRow("within 16 bits") << QByteArray("&#38;#65;B") << QStringLiteral("AB");
    // &amp; is an entity reference and not a character reference, so the declaration leaves it as
    // it stands. At the use it gives a plain "&", which is not read again, and the rest stays
    // text.
    QTest::newRow("&amp; is no reference") << QByteArray("&amp;#x1F600;") << QStringLiteral("&#x1F600;");
    // The declaration takes off one layer and leaves "&#38;#x1F600;". The use takes off the next
    // and gives "&", and there is no third reading that could form a reference.
    QTest::newRow("&#38;#38; gives text") << QByteArray("&#38;#38;#x1F600;") << QStringLiteral("&#x1F600;");
    // In a CDATA section of the entity's text, what looks like a reference is text.
    QTest::newRow("in a CDATA section") << QByteArray("<![CDATA[&#38;#x1F600;]]>") << QStringLiteral("&#x1F600;");
    // The brackets of the section are written by reference too, so it exists only in the entity's
    // text. That text is "<![CDATA[&#x1F600;]]>" at the use, and what stands in the section is no
    // reference.
    QTest::newRow("in a CDATA section written by references")
        << QByteArray("&#60;![CDATA[&#38;#x1F600;]]&#62;") << QStringLiteral("&#x1F600;");
    QTest::newRow("after a CDATA section") << QByteArray("<![CDATA[a]]>&#38;#x1F600;") << QStringLiteral("a") + emoji;
    // A CDATA section means nothing inside an entity value, so the declaration already resolves
    // the reference. The section then holds the emoji itself; compare the row where &#38; delays
    // the reference until the section counts.
    QTest::newRow("a reference in the declaration is read there")
        << QByteArray("<![CDATA[&#x1F600;]]>") << emoji;
}

// An entity's text is read again where the entity is used: the references that
// its declaration's references form are read there, beyond 16 bits too, on the
// DOM path of the diagrams (which the strings table and Graveline share).
void TestModelKvoFilePaths::referencesFormedByEntities()
{
    QFETCH(QByteArray, entityValue);
    QFETCH(QString, name);
    // The document is built in two steps: the block name becomes "&e;", then the placeholder
    // entity that the document type brings along is replaced by the declaration of e.
    const QByteArray document = rewritten(
        goldenWith({{"<customBlockName>Not  1</customBlockName>", "<customBlockName>&e;</customBlockName>"}}),
        Trigger::DocumentType).replace("<!ENTITY unused \"x\">", "<!ENTITY e \"" + entityValue + "\">");
    // If the placeholder's text had changed, the replacement would do nothing and e would be
    // undeclared. This check tells that apart from a wrong reading.
    QVERIFY(document.contains("<!ENTITY e"));
    Diagram d(KvoFileProcessor::loadFileData(document));
    QVERIFY(d);
    QCOMPARE(d->blocks.first()->customBlockName, name);
}

void TestModelKvoFilePaths::loneSurrogatesAreNoCharacters_data()
{
    // Each row must come out as "Pump 1", whatever number of references stands before the 1.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("one") << QByteArray("Pump &#xD83D;1");
    // Two in a row are no pair: neither is a character.
    QTest::newRow("two in a row") << QByteArray("Pump &#xD83D;&#xDE00;1");
    // 55357 is D83D and 56832 is DE00, the same two halves as in the row before. Side by side in a
    // QString they would look like U+1F600, but each reference names a character of its own.
    QTest::newRow("two in a row, decimal") << QByteArray("Pump &#55357;&#56832;1");
    // The last two would form a pair if the references were simply put next to each other, so a
    // leading stray half must not hide that case.
    QTest::newRow("low before high") << QByteArray("Pump &#xDE00;&#xD83D;&#xDE00;1");
}

// A reference to a surrogate is no character XML allows: both readers drop
// it, and the loader says so, as for every character a diagram cannot carry.
void TestModelKvoFilePaths::loneSurrogatesAreNoCharacters()
{
    QFETCH(QByteArray, name);
    QStringList reported;
    // The reporter refers to the local list, so it has to be taken out again before the list goes
    // out of scope, as the last line of the test does.
    KvoFileProcessor::setOutputReporter([&reported](const QString &text) { reported << text; });
    const QByteArray plain =
        goldenWith({{"<customBlockName>Not  1</customBlockName>", "<customBlockName>" + name + "</customBlockName>"}});
    for (const QByteArray &document : {plain, rewritten(plain, Trigger::DocumentType)}) {
        // The list is emptied for each document because exactly one report per load is expected.
        reported.clear();
        Diagram d(KvoFileProcessor::loadFileData(document));
        QVERIFY(d);
        QCOMPARE(d->blocks.first()->customBlockName, QStringLiteral("Pump 1"));
        // One report covers the whole load, even in the rows where several references are dropped.
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(QLatin1String("characters a diagram file cannot carry were removed")),
                 qPrintable(reported.first()));
    }
    KvoFileProcessor::setOutputReporter(nullptr);
}

// CR LF and a lone CR are line ends, a referenced CR is a character.
void TestModelKvoFilePaths::lineEndsReadAsLineFeeds()
{
    // The first text mixes all three forms: CR LF, a lone CR and a referenced CR. Only the first
    // two are line ends, so "a\r\nb\rc&#13;d" must read as a, b and c on three lines with a real
    // CR before d.
    const QByteArray document = goldenWith({{"<Notes>a&lt;b &amp; c&#13;\nd</Notes>", "<Notes>a\r\nb\rc&#13;d</Notes>"},
                                            {"station]]>", "station\r\n]]>"}});
    // A raw CR is enough for the fast reader to refuse, so the texts below come from the DOM path.
    QVERIFY(!fastReaderTakes(document));
    Diagram d(KvoFileProcessor::loadFileData(document));
    QVERIFY(d);
    QCOMPARE(d->blocks.first()->notes, QStringLiteral("a\nb\nc\rd"));
    // The line feed after "station" is the raw CR LF inside the CDATA section, the CR comes from
    // the reference between the sections, and the last line feed opens the section that follows.
    QCOMPARE(d->textItems.first()->itemText, QStringLiteral("Pump ]]> station\n\r\nnorth"));

    // A damaged document still tells the line of the fault.
    QString error;
    QVERIFY(!KvoFileProcessor::loadFileData("<DiagramFile>\r\n<ItemList>\r\n</DiagramFile>", &error));
    QVERIFY2(error.contains(QLatin1String("line 3")), qPrintable(error));
}

void TestModelKvoFilePaths::documentReadInTwoWaysIsRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("why");
    // The list ends with a line feed, so each insertion adds one line; the expected line of the
    // second list includes that shift.
    const QByteArray devices = "<DevicesInfo><NumberOfDevices>1</NumberOfDevices><DeviceModel0>55</DeviceModel0>"
                               "</DevicesInfo>\n";
    const struct
    {
        const char *name;
        QByteArray document;
        // The expected text only has to be contained in the message, so some rows give the full
        // sentence and others just its end. The line numbers follow the fixture's layout and
        // change when lines are added to it. The two columns differ by one because the repeated
        // attribute is k="0" in one row and k="" in the other.
        const char *why;
    } documents[] = {
        {"an attribute given twice in an element not read, the first empty",
         goldenWith({{"<ItemList>", "<Dup name=\"a\" k=\"\" k=\"0\"/>\n<ItemList>"}}),
         "The diagram file is not valid XML (line 4, column 29): attribute k is given twice"},
        {"an attribute given twice, both empty",
         goldenWith({{"<ItemList>", "<Dup k=\"\" name=\"a\" k=\"\"/>\n<ItemList>"}}),
         "The diagram file is not valid XML (line 4, column 28): attribute k is given twice"},
        {"an attribute given twice inside a block",
         goldenWith({{"<FunctionNo>17</FunctionNo>", "<FunctionNo>17</FunctionNo><Unit b=\"2\" b=\"1\">x</Unit>"}}),
         "attribute b is given twice"},
        {"an attribute given twice in a link's route",
         goldenWith({{"<segment orientation=\"horizontal\" length=\"40\"/>",
                      "<segment orientation=\"horizontal\" length=\"40\" length=\"\"/>"}}),
         "attribute length is given twice"},
        {"two device lists", goldenWith({{"<ItemList>", devices + "<ItemList>"},
                                          {"</ItemList>", "</ItemList>\n" + devices}}),
         "The diagram file holds two DevicesInfo elements (lines 4 and 219), and only one can be read."},
        {"two item lists", goldenWith({{"</Scene>", "</Scene>\n<ItemList/>"}}),
         "The diagram file holds two ItemList elements (lines 4 and 223), and only one can be read."},
        {"two scenes, the second before the first one's place on a save",
         goldenWith({{"<ItemList>", "<Scene><SceneRectWidth>1</SceneRectWidth></Scene><ItemList>"},
                     {"</ItemList>", "</ItemList><Scene><SceneRectWidth>2</SceneRectWidth></Scene>"}}),
         "The diagram file holds two Scene elements (lines 4 and 217), and only one can be read."},
    };
    const struct
    {
        const char *name;
        int trigger; // -1: as written
    } ways[] = {{"as written", -1},
                {"CR LF", int(Trigger::LineEndsCrLf)},
                {"document type", int(Trigger::DocumentType)},
                {"ISO-8859-1", int(Trigger::Latin1)}};
    for (const auto &d : documents) {
        for (const auto &w : ways) {
            // The sign is tested before the cast, so -1 never reaches rewritten() as a Trigger.
            const QByteArray document = w.trigger < 0 ? d.document : rewritten(d.document, Trigger(w.trigger));
            // The document type adds a line before the elements.
            QString why = QString::fromLatin1(d.why);
            // Only the document type moves the lines. CR LF has to give the same numbers as a
            // plain line feed, which makes those rows a test of the line counting too.
            if (Trigger(w.trigger) == Trigger::DocumentType) {
                static const QRegularExpression lines(QStringLiteral("line(s?) (\\d+)( and (\\d+))?"));
                const QRegularExpressionMatch match = lines.match(why);
                if (match.hasMatch()) {
                    QString shifted = QStringLiteral("line%1 %2").arg(match.captured(1)).arg(match.captured(2).toInt() + 1);
                    if (!match.captured(4).isEmpty())
                        shifted += QStringLiteral(" and %1").arg(match.captured(4).toInt() + 1);
                    why.replace(match.capturedStart(), match.capturedLength(), shifted);
                }
            }
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(d.name), QLatin1String(w.name))))
                << document << why;
        }
    }
}

// A document that two readers, or a reading and the reading after a save, would read
// otherwise is no diagram: an element that gives an attribute twice (the fast reader
// took the first, the DOM reader the last, and the first's save was no XML) and a
// second device list, item list or scene (a save writes the first where the writer puts
// it, and the second could then count). Every way in refuses it and says where.
void TestModelKvoFilePaths::documentReadInTwoWaysIsRefused()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, why);
    QVERIFY(!document.isEmpty());
    QString error;
    // A repeated attribute already stops the fast reader, but a repeated element is well-formed
    // XML that it can take as written. That case therefore has to be refused while the diagram is
    // loaded.
    Diagram d(KvoFileProcessor::loadFileData(document, &error));
    QVERIFY2(!d, saved(d.get()).constData());
    QVERIFY2(error.contains(why), qPrintable(error));
    // Parsing and loading through the DOM must refuse the document as well; a null result from
    // either step counts.
    Diagram dom(loadThroughDom(document));
    QVERIFY(!dom);
}

void TestModelKvoFilePaths::fastReader_data()
{
    // The second column is the trace that readTrace() gives, or the word "refused", which stands
    // for handing the document to the DOM reader and not for an invalid document.
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("trace");
    const QString refused = QStringLiteral("refused");
    const QString emoji = QString::fromUcs4(U"\U0001F600");

    // What it reads.
    QTest::newRow("texts") << "<r><a>x</a><b></b><c/></r>" << "r{a[x]b[]c[]}";
    QTest::newRow("declaration") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><a>x</a></r>\n" << "r{a[x]}";
    QTest::newRow("declaration, lower case and standalone")
        << "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><r/>" << "r{}";
    // The comment splits the text into two pieces that stand apart in the document, so they have
    // to be joined.
    QTest::newRow("comments around and inside") << "<!-- a --><r><!--b--><a>x<!-- c -->y</a></r><!-- d -->"
                                                << "r{a[xy]}";
    QTest::newRow("attributes") << "<r><a one=\"1\" two = '2'  /><b x=\"&lt;&amp;&#65;\">t</b></r>"
                                << "r{a one=1 two=2[]b x=<&A[t]}";
    // White space written by reference keeps its characters in an attribute. Raw white space there
    // would be turned into blanks by XML's rules, and the raw tab further down is refused.
    QTest::newRow("referenced white space in an attribute")
        << "<r><a x=\"1&#9;2&#10;3&#13;4\"/></r>" << "r{a x=1\t2\n3\r4[]}";
    QTest::newRow("predefined entities") << "<r><a>&lt;&gt;&amp;&apos;&quot;</a></r>" << "r{a[<>&'\"]}";
    QTest::newRow("character references") << "<r><a>&#65;&#x42;&#x1F600;&#128512;&#x10FFFF;</a></r>"
                                          << "r{a[AB" + emoji + emoji + QString::fromUcs4(U"\U0010FFFF") + "]}";
    QTest::newRow("referenced carriage return") << "<r><a>a&#13;&#10;b</a></r>" << "r{a[a\r\nb]}";
    // "]]>" cannot stand in one section, so it is split over two. The joined text is "<&#65;]]>",
    // with the reference left as text.
    QTest::newRow("CDATA") << "<r><a><![CDATA[<&#65;]]]]><![CDATA[>]]></a></r>" << "r{a[<&#65;]]>]}";
    // The texts of b and c are collected in document order together with the text of a, as the
    // loader gets them for an item with nested elements.
    QTest::newRow("text of descendants") << "<r><a>x<b>y<c>z</c></b><d/>w</a></r>" << "r{a[xyzw]}";
    QTest::newRow("white space and tabs kept") << "<r>\n\t<a> \t\n </a>\n</r>" << "r{a[ \t\n ]}";
    QTest::newRow("names") << "<r><A-b.c_9>x</A-b.c_9><_u/></r>" << "r{A-b.c_9[x]_u[]}";
    QTest::newRow("end tag with blanks") << "<r><a>x</a  ></r >" << "r{a[x]}";
    QTest::newRow("text beside children of the root") << "<r>x<a>y</a>z</r>" << "r{a[y]}";
    QTest::newRow("non-ASCII") << QStringLiteral("<r><a>Zähler ş €</a></r>") << QStringLiteral("r{a[Zähler ş €]}");

    // What it leaves to a full parser.
    QTest::newRow("empty") << "" << refused;
    // There is no root element, so the very first readNextStartElement() already gives false.
    QTest::newRow("only a declaration") << "<?xml version=\"1.0\"?>" << refused;
    QTest::newRow("document type") << "<!DOCTYPE r><r/>" << refused;
    QTest::newRow("processing instruction") << "<r><?pi x?></r>" << refused;
    QTest::newRow("byte order mark") << QStringLiteral("\uFEFF<r/>") << refused;
    QTest::newRow("version 1.1") << "<?xml version=\"1.1\"?><r/>" << refused;
    QTest::newRow("other encoding") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>" << refused;
    QTest::newRow("raw CR") << "<r>\r\n<a>x</a></r>" << refused;
    QTest::newRow("raw CR in CDATA") << "<r><a><![CDATA[\r]]></a></r>" << refused;
    QTest::newRow("control character") << QStringLiteral("<r><a>\x01</a></r>") << refused;
    QTest::newRow("referenced control character") << "<r><a>&#1;</a></r>" << refused;
    QTest::newRow("referenced zero") << "<r><a>&#0;</a></r>" << refused;
    // The length is given because the string holds a zero: four characters, the zero and four more
    // are 9. Without it the conversion would stop at the zero and leave a valid "<r/>".
    QTest::newRow("zero byte") << QString::fromLatin1("<r/>\0<x/>", 9) << refused;
    QTest::newRow("lone surrogate") << QStringLiteral("<r><a>") + QChar(0xD800) + QStringLiteral("</a></r>") << refused;
    QTest::newRow("referenced surrogate") << "<r><a>&#xD800;</a></r>" << refused;
    // Decoding invalid UTF-8 puts this character in place of the bad bytes. Refusing it keeps a
    // wrongly decoded document off the fast path, even though XML itself allows the character.
    QTest::newRow("replacement character") << QStringLiteral("<r><a>\uFFFD</a></r>") << refused;
    QTest::newRow("U+FFFE referenced") << "<r><a>&#xFFFE;</a></r>" << refused;
    // This is one more than U+10FFFF, the last character, which a row above expects to be read.
    QTest::newRow("beyond U+10FFFF") << "<r><a>&#x110000;</a></r>" << refused;
    QTest::newRow("other entity") << "<r><a>&nbsp;</a></r>" << refused;
    QTest::newRow("reference without semicolon") << "<r><a>&#65</a></r>" << refused;
    QTest::newRow("reference without digits") << "<r><a>&#x;</a></r>" << refused;
    QTest::newRow("capital X reference") << "<r><a>&#X41;</a></r>" << refused;
    QTest::newRow("bad digit") << "<r><a>&#1a;</a></r>" << refused;
    QTest::newRow("bare ampersand") << "<r><a>a & b</a></r>" << refused;
    QTest::newRow("]]> in text") << "<r><a>]]></a></r>" << refused;
    QTest::newRow("-- in a comment") << "<r><!-- a -- b --></r>" << refused;
    QTest::newRow("unclosed comment") << "<r><!-- a </r>" << refused;
    QTest::newRow("unclosed CDATA") << "<r><a><![CDATA[x</a></r>" << refused;
    QTest::newRow("namespace prefix") << "<r><p:a>x</p:a></r>" << refused;
    QTest::newRow("mismatched end tag") << "<r><a>x</b></r>" << refused;
    QTest::newRow("unclosed element") << "<r><a>x</a>" << refused;
    QTest::newRow("end tag without start") << "<r></a></r>" << refused;
    QTest::newRow("content after the root") << "<r/>x" << refused;
    QTest::newRow("second root") << "<r/><r/>" << refused;
    QTest::newRow("text before the root") << "x<r/>" << refused;
    QTest::newRow("repeated attribute") << "<r><a x=\"1\" x=\"2\"/></r>" << refused;
    // An empty first value is a case of its own: a check that looked for an earlier value that is
    // not empty would miss the repetition.
    QTest::newRow("repeated attribute, the first empty") << "<r><a x=\"\" x=\"0\"/></r>" << refused;
    QTest::newRow("repeated empty attribute") << "<r><a x=\"\" y=\"1\" x=\"\"/></r>" << refused;
    QTest::newRow("attribute without quotes") << "<r><a x=1/></r>" << refused;
    QTest::newRow("attributes not apart") << "<r><a x=\"1\"y=\"2\"/></r>" << refused;
    QTest::newRow("< in an attribute") << "<r><a x=\"<\"/></r>" << refused;
    QTest::newRow("raw tab in an attribute") << "<r><a x=\"\t\"/></r>" << refused;
    // The quote is never closed, so the value would swallow the tags after it up to the next "<",
    // which an attribute may not contain, or the end.
    QTest::newRow("unclosed attribute") << "<r><a x=\"1/></r>" << refused;
    QTest::newRow("stray <") << "<r>< a/></r>" << refused;
}

void TestModelKvoFilePaths::fastReader()
{
    QFETCH(QString, document);
    QFETCH(QString, trace);
    QCOMPARE(readTrace(document), trace);
}

// Texts are pieces of the document where they stand there as they are, else put
// together; skipped elements and the end of an element read as QXmlStreamReader's do.
void TestModelKvoFilePaths::fastReaderViews()
{
    // The views returned below point into this string, so it has to stay alive and unchanged as
    // long as they are used.
    const QString document = QStringLiteral("<r><a>plain</a><b>x&amp;y</b><c><d>1</d><e/></c><f>z</f></r>");
    PlainXmlReader xml(document);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("r"));
    QVERIFY(xml.readNextStartElement());
    QString assembled;
    const QStringView plain = xml.readElementText(&assembled);
    QCOMPARE(plain, QLatin1String("plain"));
    // A text that stands in the document in one piece leaves the helper string untouched, still
    // null and not just empty.
    QVERIFY(assembled.isNull());
    // The view's address lies inside the document, which proves that no copy was made.
    QVERIFY(plain.data() >= document.constData() && plain.data() < document.constData() + document.size());
    QVERIFY(xml.readNextStartElement());
    // "x&amp;y" does not contain the text "x&y" as it stands, so the pieces are put together in
    // the helper string.
    QCOMPARE(xml.readElementText(&assembled), QLatin1String("x&y"));
    QCOMPARE(assembled, QStringLiteral("x&y"));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("c"));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("d"));
    // This reads to the end of d, so the next start element is its sibling e and not the end of d.
    xml.skipCurrentElement();
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("e"));
    QVERIFY(!xml.readNextStartElement()); // the end of the empty e
    QVERIFY(!xml.readNextStartElement()); // the end of c
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("f"));
    QVERIFY(!xml.finish()); // f and r are still open
    // Calling finish() too early is final: the reader counts as refused, and the next read gives
    // nothing although f still has its content ahead.
    QVERIFY(xml.refused());
    QVERIFY(!xml.readNextStartElement());
}

void TestModelKvoFilePaths::carriageReturnsAreReferences_data()
{
    // Each text has two expected spellings: as element content and as CDATA. The expected
    // attribute is derived from the content in the test.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("cdata");
    // A CDATA section cannot hold a reference. The section is therefore closed before the CR, the
    // reference stands between two sections, and a new one opens for the rest.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a&#13;\nb")
                           << QByteArray("<![CDATA[a]]>&#13;<![CDATA[\nb]]>");
    // A CR at the start or the end leaves an empty section beside it, since a section is closed or
    // opened around each CR whether or not there is text.
    QTest::newRow("CR alone, first and last") << QStringLiteral("\rx\r") << QByteArray("&#13;x&#13;")
                                              << QByteArray("<![CDATA[]]>&#13;<![CDATA[x]]>&#13;<![CDATA[]]>");
    // "]]>" needs a treatment of its own in both spellings: ordinary content escapes the ">", and
    // CDATA splits it as "]]" at the end of one section and ">" at the start of the next.
    QTest::newRow("beside ]]>") << QStringLiteral("]]>\r]]>") << QByteArray("]]&gt;&#13;]]&gt;")
                                << QByteArray("<![CDATA[]]]]><![CDATA[>]]>&#13;<![CDATA[]]]]><![CDATA[>]]>");
}

// A CR in a text is written as a reference: other XML readers take raw ones for
// line ends and would read a line feed. Every reader then reads the CR.
void TestModelKvoFilePaths::carriageReturnsAreReferences()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, cdata);
    const QByteArray bytes = written([&](PlainXmlWriter &xml) {
        xml.writeStartElement(QLatin1String("r"));
        xml.writeTextElement(QLatin1String("t"), text);
        xml.writeStartElement(QLatin1String("c"));
        xml.writeCDATA(text);
        xml.writeEndElement();
        // An empty element takes its attributes after this call and needs no end of its own, so
        // the last writeEndElement() closes r.
        xml.writeEmptyElement(QLatin1String("e"));
        xml.writeAttribute(QLatin1String("a"), text);
        xml.writeEndElement();
    });
    QVERIFY(!bytes.contains('\r'));
    // The attribute differs from the content in one point: its line feed is written as &#10;,
    // because a reader turns a raw one in an attribute into a blank. "a\r\nb" thus becomes
    // "a&#13;&#10;b".
    QCOMPARE(bytes, "<r><t>" + content + "</t><c>" + cdata + "</c><e a=\"" + QByteArray(content).replace("\n", "&#10;")
                        + "\"/></r>");

    // Qt's own parser serves as the other reader and follows the order of writing: r, then t, c
    // and e. All three must give back the text with its CR.
    QXmlStreamReader other(bytes);
    QVERIFY(other.readNextStartElement());
    QVERIFY(other.readNextStartElement());
    QCOMPARE(other.readElementText(), text);
    QVERIFY(other.readNextStartElement());
    QCOMPARE(other.readElementText(), text);
    QVERIFY(other.readNextStartElement());
    QCOMPARE(other.attributes().value(QLatin1String("a")).toString(), text);
    QVERIFY(!other.hasError());

    // One arg() call fills all three places of %1. The element e has no content, so its brackets
    // stay empty behind the attribute.
    const QString expected = QStringLiteral("r{t[%1]c[%1]e a=%1[]}").arg(text);
    QCOMPARE(readTrace(QString::fromUtf8(bytes)), expected);
}

// A negative indent indents nothing: the lines are those of indent 0.
void TestModelKvoFilePaths::negativeIndentIndentsNothing()
{
    // The same small document is written with each indent, so the results can differ only in their
    // white space.
    const auto document = [](int indent) {
        return written([indent](PlainXmlWriter &xml) {
            xml.setAutoFormatting(true);
            xml.setAutoFormattingIndent(indent);
            xml.writeStartDocument();
            xml.writeStartElement(QLatin1String("a"));
            xml.writeStartElement(QLatin1String("b"));
            xml.writeTextElement(QLatin1String("c"), QStringLiteral("x"));
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeEndDocument();
        });
    };
    // Indent 0 still puts each element on a line of its own; only the blanks are missing. The text
    // element stays on one line, as a break inside it would become part of its text.
    const QByteArray flat = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n<b>\n<c>x</c>\n</b>\n</a>\n";
    QCOMPARE(document(0), flat);
    QCOMPARE(document(-1), flat);
    QCOMPARE(document(-4), flat);
    // The positive indent shows that the setting has an effect at all: two blanks per level, so b
    // gets two and c gets four.
    QCOMPARE(document(2), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>\n    <c>x</c>\n  </b>\n</a>\n"));
}

// This supplies main() with an application object and runs the class. The generated moc file is
// included below it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestModelKvoFilePaths)
#include "tst_model_kvofilepaths.moc"
