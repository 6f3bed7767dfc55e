// The conversion wizard on a fixture project folder, driven by object names.

#include "graveline/mainwindow.h"
#include "graveline/kvofileprocessor.h"

#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// Drives the conversion wizard by the object names of its widgets and checks both the window's
// state and the files it writes. Fixture lays out a source project and an empty target in a
// temporary folder; tests that need another diagram write it there before making the window, then
// set the target and click start. Results are read back with functionNo for the block number,
// blockTexts for the texts, or readAll for exact bytes. The project text names CFIRE in a setting
// and again in a comment line, so the replacement is seen to reach both.
const QByteArray kProjectText = "DEVICE_ARCH = CFIRE\nKVO_FILES += a.kvo\n# made for CFIRE\n";

// One block with the number given, the least that functionNo can read back. After conversion 1056
// reads 3000, 1344 reads 5000 and 1504 reads 6000, one number from each band that moves.
QByteArray diagram(int functionNo)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile><DiagramVersion>17.0.01</DiagramVersion>"
           "<ItemList><Item><ItemType>BaseItem</ItemType><FunctionNo>"
           + QByteArray::number(functionNo) + "</FunctionNo></Item></ItemList></DiagramFile>\n";
}

// Makes the parent folders first, since opening a QFile does not. An existing file is truncated
// and replaced, which the tests use to swap a fixture diagram for their own.
bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give empty bytes, so tests for absence ask QFile::exists
// instead.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Follows the first ItemList and its first Item. A missing step gives a null element, and the
// chain then ends in an empty string, which equals none of the expected numbers.
QString functionNo(const QString &path)
{
    QDomDocument document;
    document.setContent(readAll(path));
    return document.documentElement()
        .firstChildElement(QStringLiteral("ItemList"))
        .firstChildElement(QStringLiteral("Item"))
        .firstChildElement(QStringLiteral("FunctionNo"))
        .text();
}

// A source project "plant" and an empty target folder.
struct Fixture
{
    // The folder is removed together with the fixture, conversion output included. Tests declare
    // the fixture before the window, so the window is destroyed first.
    QTemporaryDir dir;
    QString project;
    QString target;

    Fixture()
    {
        project = dir.filePath(QStringLiteral("plant/plant.kvopro"));
        target = dir.filePath(QStringLiteral("out"));
        write(project, kProjectText);
        // The length is given because the text holds a zero byte at which a plain C string would
        // end: 15 characters, the zero and 14 more make 30. A copy cut at the zero is then
        // noticed.
        write(dir.filePath(QStringLiteral("plant/plant.data")), QByteArray("SQLite format 3\0database bytes", 30));
        write(dir.filePath(QStringLiteral("plant/a.kvo")), diagram(1056));
        // The upper-case suffix is there to show that diagrams are found whatever the case of
        // their suffix, unlike the project file.
        write(dir.filePath(QStringLiteral("plant/B.KVO")), diagram(1344));
        write(dir.filePath(QStringLiteral("plant/c.kvo")), diagram(1504));
        // This diagram lies in a subfolder and must be neither listed nor converted.
        write(dir.filePath(QStringLiteral("plant/sub/d.kvo")), diagram(1056));
        write(dir.filePath(QStringLiteral("plant/notes.txt")), "notes");
        QDir().mkpath(target);
    }
    // Converted files go into a folder inside the target named after the project file with "_STM"
    // added, here out/plant_STM.
    QString output(const QString &name) const { return target + QStringLiteral("/plant_STM/") + name; }
};

// The search covers the whole window, so widgets on pages not shown are found too. An unknown name
// gives null, and callers use the result at once, so a widget renamed in the window has to be
// renamed here as well.
template<typename T>
T *child(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

// A diagram of one block whose texts are written in the bytes given.
QByteArray textDiagram(const QByteArray &declaration, const QByteArray &notes, const QByteArray &name,
                       const QByteArray &lang)
{
    // The pieces are joined as bytes with no encoding step, so what a row gives reaches the file
    // unchanged. With an empty declaration the document starts with a line break, which XML allows
    // when no declaration follows.
    return declaration + "\n<DiagramFile><ItemList><Item><ItemType>BaseItem</ItemType><FunctionNo>1056</FunctionNo>"
           "<Notes lang=\"" + lang + "\">" + notes + "</Notes><customBlockName>" + name
           + "</customBlockName></Item></ItemList></DiagramFile>\n";
}

// The texts of the block, as the diagram reader's DOM parser loads the file.
QStringList blockTexts(const QByteArray &file)
{
    QDomDocument document;
    // A file that does not load gives a list of one entry, which cannot equal the four a row
    // expects, and the message shows in the failure.
    if (!document.setContent(file))
        return {QStringLiteral("does not load")};
    const QDomElement item = document.documentElement()
                                 .firstChildElement(QStringLiteral("ItemList"))
                                 .firstChildElement(QStringLiteral("Item"));
    const QDomElement notes = item.firstChildElement(QStringLiteral("Notes"));
    // The expected lists have to follow this order: notes, lang, block name, number. textDiagram
    // takes the name before lang, so the two orders differ.
    return {notes.text(), notes.attribute(QStringLiteral("lang")),
            item.firstChildElement(QStringLiteral("customBlockName")).text(),
            item.firstChildElement(QStringLiteral("FunctionNo")).text()};
}

// Sets the target and clicks start without turning the pages, since the click is sent straight to
// the button. The source must already be set, which the callers do through the command line.
void convert(const Fixture &f, MainWindow *window)
{
    child<QLineEdit>(*window, "lineEdit_folderPath")->setText(f.target);
    QTest::mouseClick(child<QPushButton>(*window, "pushButton_start"), Qt::LeftButton);
}

} // namespace

// Each test makes its own window, so no choice or list carries over from one test to the next.
class TestGravelineWizard : public QObject
{
    Q_OBJECT

private slots:
    void commandLineFillsTheSource();
    void sourceSuffixIsCaseSensitive();
    void emptyTargetIsNoTarget();
    void convertsTheProject();
    void rerunOverwrites();
    void brokenDiagramIsListed();
    void convertedDiagramKeepsItsText_data();
    void convertedDiagramKeepsItsText();
    void blankNameIsKept();
    void undecodableDiagramIsListed_data();
    void undecodableDiagramIsListed();
    void newSourceRecomputesTarget();
    void newConversionClearsEverything();
    void cancelAndOpenFolder();
};

// The first list entry stands for the program name, and the path after "-kvopro" goes into the
// source field as it is. With no path after the option the field stays empty and Next disabled.
void TestGravelineWizard::commandLineFillsTheSource()
{
    Fixture f;
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    QCOMPARE(child<QLineEdit>(window, "lineEdit")->text(), f.project);
    QVERIFY(child<QPushButton>(window, "pushButton_next1")->isEnabled());
    QCOMPARE(window.sourceProjectFile(), f.project);
    QCOMPARE(window.windowTitle(), QStringLiteral("Kvo Graveline 1.1"));
    // "-kvopro" as the last argument is ignored
    MainWindow last({QStringLiteral("Graveline"), QStringLiteral("-kvopro")});
    QVERIFY(child<QLineEdit>(last, "lineEdit")->text().isEmpty());
    QVERIFY(!child<QPushButton>(last, "pushButton_next1")->isEnabled());
}

// Tries two refusals apart: a file that exists but has the suffix in capitals, then the right
// suffix on a file that does not exist. The first file is really written, so its absence cannot be
// the reason for the refusal.
void TestGravelineWizard::sourceSuffixIsCaseSensitive()
{
    Fixture f;
    const QString upper = f.dir.filePath(QStringLiteral("plant/plant.KVOPRO"));
    write(upper, kProjectText);
    MainWindow window({});
    child<QLineEdit>(window, "lineEdit")->setText(upper);
    QVERIFY(!child<QPushButton>(window, "pushButton_next1")->isEnabled());
    QVERIFY(window.sourceProjectFile().isEmpty());
    child<QLineEdit>(window, "lineEdit")->setText(f.dir.filePath(QStringLiteral("plant/missing.kvopro")));
    QVERIFY(!child<QPushButton>(window, "pushButton_next1")->isEnabled());
}

// To QDir an empty path means the working folder, which exists, so a test for existence alone
// would accept an empty field. The button is enabled first, so the refusal after clearing is a
// real change.
void TestGravelineWizard::emptyTargetIsNoTarget()
{
    Fixture f;
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    auto *folder = child<QLineEdit>(window, "lineEdit_folderPath");
    folder->setText(f.target);
    QVERIFY(child<QPushButton>(window, "pushButton_next2")->isEnabled());
    folder->clear();
    QVERIFY(!child<QPushButton>(window, "pushButton_next2")->isEnabled());
    // A folder that does not exist is refused, so the wizard does not offer to create what was
    // typed.
    folder->setText(f.dir.filePath(QStringLiteral("nowhere")));
    QVERIFY(!child<QPushButton>(window, "pushButton_next2")->isEnabled());
}

// Goes through the pages in order, from index 0 to the result at index 3. It is the fullest check
// of the output folder: what is written, what is left out, and that the source stays as it was.
void TestGravelineWizard::convertsTheProject()
{
    Fixture f;
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    auto *pages = child<QStackedWidget>(window, "stackedWidget");
    QTest::mouseClick(child<QPushButton>(window, "pushButton_next1"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 1);
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(f.target);
    QTest::mouseClick(child<QPushButton>(window, "pushButton_next2"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 2);
    // The order ignores case; by character code B.KVO would come before a.kvo. The diagram in sub
    // and the text file are missing, so the scan stays in the project's own folder and takes
    // diagrams.
    const QStringList expected {f.dir.filePath(QStringLiteral("plant/a.kvo")), f.dir.filePath(QStringLiteral("plant/B.KVO")),
                                f.dir.filePath(QStringLiteral("plant/c.kvo"))};
    QCOMPARE(window.diagramFiles(), expected);
    QCOMPARE(child<QListWidget>(window, "listWidget")->count(), 3);

    QTest::mouseClick(child<QPushButton>(window, "pushButton_start"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 3);
    QCOMPARE(child<QLabel>(window, "label_result")->text(), QStringLiteral("All files converted succesfully..."));
    // Progress moves by 100 / 3 in whole numbers, 33 for each of the three files, and so ends at
    // 99. Working out 100 * done / total instead would end at 100 and fail here.
    QCOMPARE(window.progressValues(), (QList<int> {33, 66, 99}));

    // the project file: "CFIRE" twice became "ARM", 4 bytes shorter
    const QByteArray patched = readAll(f.output(QStringLiteral("plant.kvopro")));
    QCOMPARE(patched.size(), kProjectText.size() - 4);
    QCOMPARE(patched.count("ARM"), 2);
    QVERIFY(!patched.contains("CFIRE"));
    // the database byte for byte, the diagrams converted, nothing else
    QCOMPARE(readAll(f.output(QStringLiteral("plant.data"))), readAll(f.dir.filePath(QStringLiteral("plant/plant.data"))));
    QCOMPARE(functionNo(f.output(QStringLiteral("a.kvo"))), QStringLiteral("3000"));
    QCOMPARE(functionNo(f.output(QStringLiteral("B.KVO"))), QStringLiteral("5000"));
    QCOMPARE(functionNo(f.output(QStringLiteral("c.kvo"))), QStringLiteral("6000"));
    QStringList written = QDir(f.target + QStringLiteral("/plant_STM")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorting without regard to case fixes the order for the comparison, so the order in which the
    // folder is listed does not matter.
    written.sort(Qt::CaseInsensitive);
    QCOMPARE(written, (QStringList {QStringLiteral("a.kvo"), QStringLiteral("B.KVO"), QStringLiteral("c.kvo"),
                                    QStringLiteral("plant.data"), QStringLiteral("plant.kvopro")}));
    // the source is untouched
    QCOMPARE(readAll(f.project), kProjectText);
    QCOMPARE(readAll(f.dir.filePath(QStringLiteral("plant/a.kvo"))), diagram(1056));
}

// Alters two files the conversion writes and adds one it does not, then starts again on the same
// window.
void TestGravelineWizard::rerunOverwrites()
{
    Fixture f;
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(f.target);
    QTest::mouseClick(child<QPushButton>(window, "pushButton_start"), Qt::LeftButton);
    write(f.output(QStringLiteral("a.kvo")), "changed");
    write(f.output(QStringLiteral("keep.txt")), "other");
    write(f.output(QStringLiteral("plant.kvopro")), "changed");
    QTest::mouseClick(child<QPushButton>(window, "pushButton_start"), Qt::LeftButton);
    // 3000 again and not 7496 shows that the second run converts the source diagram and not its
    // own earlier output.
    QCOMPARE(functionNo(f.output(QStringLiteral("a.kvo"))), QStringLiteral("3000"));
    QCOMPARE(readAll(f.output(QStringLiteral("plant.kvopro"))).count("ARM"), 2);
    // A foreign file survives, so the output folder is written into and not emptied first.
    QCOMPARE(readAll(f.output(QStringLiteral("keep.txt"))), QByteArray("other"));
}

void TestGravelineWizard::brokenDiagramIsListed()
{
    Fixture f;
    write(f.dir.filePath(QStringLiteral("plant/c.kvo")), "<DiagramFile><ItemList>");
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(f.target);
    QTest::mouseClick(child<QPushButton>(window, "pushButton_start"), Qt::LeftButton);
    // The message names the source path, not the output path, and ends with a line break.
    QCOMPARE(child<QLabel>(window, "label_result")->text(),
             QStringLiteral("Some files couldn't be converted :%1\n").arg(f.dir.filePath(QStringLiteral("plant/c.kvo"))));
    QCOMPARE(functionNo(f.output(QStringLiteral("a.kvo"))), QStringLiteral("3000"));
    QCOMPARE(functionNo(f.output(QStringLiteral("B.KVO"))), QStringLiteral("5000"));
    // A failed diagram leaves nothing behind under its output name, so a missing file tells the
    // user what was not converted.
    QVERIFY(!QFile::exists(f.output(QStringLiteral("c.kvo"))));
}

void TestGravelineWizard::convertedDiagramKeepsItsText_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("texts");
    // bytes e8 88 8c e8 b3 9e in a double-byte encoding
    const QString chinese = QStringLiteral("\u9478\u5c83\u7881");
    // The same six bytes are also valid UTF-8, where they would read as two characters instead of
    // three. Only the declared encoding gives the right text, so a reader that guesses fails. The
    // name is the first pair alone, e8 88.
    QTest::newRow("double-byte, XML 1.1")
        << textDiagram("<?xml version=\"1.1\" encoding=\"GBK\"?>", "\xe8\x88\x8c\xe8\xb3\x9e", "\xe8\x88", "zh")
        << QStringList{chinese, "zh", chinese.left(1), "3000"};
    // The declaration uses a longer alias of ISO-8859-9. There de and fd are Turkish letters,
    // while ISO-8859-1 has others in both places, so falling back to that encoding shows in the
    // text.
    QTest::newRow("8-bit, named by an alias")
        << textDiagram("<?xml version=\"1.0\" encoding=\"ISO_8859-9:1989\"?>", "\xde" "alter a\xe7\xfdk", "Pompa",
                       "tr")
        << QStringList{QStringLiteral("\u015ealter a\u00e7\u0131k"), "tr", "Pompa", "3000"};
    QTest::newRow("XML 1.1 with Latin-1")
        << textDiagram("<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?>", "caf\xe9", "caf\xe9", "fr")
        << QStringList{QStringLiteral("caf\u00e9"), "fr", QStringLiteral("caf\u00e9"), "3000"};
    // The apostrophe inside the quoted version must not end the value early and hide the encoding
    // after it. The texts carry markup characters and both kinds of quote, which have to be
    // escaped again on writing.
    QTest::newRow("a version attribute with a quote")
        << textDiagram("<?xml version=\"1.0'\" encoding=\"UTF-8\"?>", "a &lt;b&gt; &amp; \"c\"", "x", "&quot;'")
        << QStringList{"a <b> & \"c\"", "\"'", "x", "3000"};
    // The diagram is built in Latin-1 and the letters beyond it are put in afterwards. "X" works
    // as the mark because no other capital X occurs in the text.
    QString utf16 = QString::fromLatin1(textDiagram("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "X", "Y", "en"));
    utf16.replace(QLatin1Char('X'), QStringLiteral("\u00e7\u20ac"));
    QTest::newRow("UTF-16 with its mark")
        << QTextCodec::codecForName("UTF-16")->fromUnicode(utf16)
        << QStringList{QStringLiteral("\u00e7\u20ac"), "en", "Y", "3000"};
    // Covers text, an attribute and a name. In the last expected string \U takes exactly eight
    // digits, so the final 1 is a character of its own after U+10000.
    QTest::newRow("references beyond 16 bits")
        << textDiagram("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Pump &#x1F600; &#x10FFFF;", "&#65536;1",
                       "&#x1D11E;")
        << QStringList{QString::fromUcs4(U"Pump \U0001F600 \U0010FFFF"), QString::fromUcs4(U"\U0001D11E"),
                       QString::fromUcs4(U"\U000100001"), "3000"};
    // Read as UTF-8, c3 bc would be one letter; here it is two. The byte 80 is the euro sign in
    // windows-1252 but a control character in ISO-8859-1, so that mix-up is caught too.
    QTest::newRow("windows-1252")
        << textDiagram("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "\xc3\xbc \x80", "x", "de")
        << QStringList{QStringLiteral("\u00c3\u00bc \u20ac"), "de", "x", "3000"};
}

// Converted as the program runs it, the diagram loads and keeps every text.
void TestGravelineWizard::convertedDiagramKeepsItsText()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, texts);
    Fixture f;
    write(f.dir.filePath(QStringLiteral("plant/a.kvo")), source);
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    convert(f, &window);
    // The success text is checked first, so a diagram the wizard refused is reported as such and
    // not as a wrong text.
    QCOMPARE(child<QLabel>(window, "label_result")->text(), QStringLiteral("All files converted succesfully..."));
    QCOMPARE(blockTexts(readAll(f.output(QStringLiteral("a.kvo")))), texts);
    QCOMPARE(readAll(f.dir.filePath(QStringLiteral("plant/a.kvo"))), source);
}

// White space alone is the text of an element that holds nothing else.
void TestGravelineWizard::blankNameIsKept()
{
    // The result is compared as bytes, so the exact white space is seen. An element holding
    // nothing but blanks has no child elements to lay out, and indenting or trimming it would
    // change its text.
    Fixture f;
    write(f.dir.filePath(QStringLiteral("plant/a.kvo")), textDiagram("", "\n", " ", "en"));
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    convert(f, &window);
    const QByteArray converted = readAll(f.output(QStringLiteral("a.kvo")));
    QVERIFY2(converted.contains("<Notes lang=\"en\">\n</Notes>"), converted.constData());
    QVERIFY2(converted.contains("<customBlockName> </customBlockName>"), converted.constData());
}

void TestGravelineWizard::undecodableDiagramIsListed_data()
{
    QTest::addColumn<QByteArray>("source");
    // In UTF-8 e9 opens a sequence of three bytes, but the "<" of the closing tag follows, so the
    // text cannot be decoded.
    QTest::newRow("a byte that is not UTF-8")
        << textDiagram("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "caf\xe9", "x", "fr");
    // Without a declaration or a byte order mark XML means UTF-8, so the same byte is refused here
    // and not taken for Latin-1.
    QTest::newRow("no declaration, not UTF-8") << textDiagram("", "caf\xe9", "x", "fr");
    // e8 88 is a whole letter, 8c opens another, and the "<" after it cannot be a second byte in
    // GBK.
    QTest::newRow("a double-byte letter cut short")
        << textDiagram("<?xml version=\"1.0\" encoding=\"GBK\"?>", "\xe8\x88\x8c", "x", "zh");
    QString loneSurrogate = QString::fromLatin1(textDiagram("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "X", "Y", "en"));
    // DC00 is the low half of a pair with no high half before it, which no valid UTF-16 text
    // holds.
    loneSurrogate.replace(QLatin1Char('X'), QChar(0xDC00));
    QTest::newRow("a lone surrogate in UTF-16") << QTextCodec::codecForName("UTF-16")->fromUnicode(loneSurrogate);
    // The text is plain ASCII, yet the file is refused: an unknown encoding name is not replaced
    // by a guess.
    QTest::newRow("an unknown encoding") << textDiagram("<?xml version=\"1.0\" encoding=\"X-NONE\"?>", "a", "x", "fr");
    // A zero byte in the declaration hides the encoding it names: the bytes C3 BC,
    // two letters in windows-1252, would be read as one in UTF-8.
    QTest::newRow("a zero byte in the version")
        << textDiagram(QByteArray("<?xml version=\"1.0\0\" encoding=\"windows-1252\"?>", 46), "\xc3\xbc", "x", "de");
    // The length is given so that the zero byte gets into the text; a plain literal would be cut
    // there, before the closing quote.
    QTest::newRow("a zero byte in the encoding")
        << textDiagram(QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\0\"?>", 46), "\xc3\xbc", "x", "de");
    // The zero byte stands where the space would be, so the length is 45, one less than in the two
    // rows before.
    QTest::newRow("a zero byte between its parts")
        << textDiagram(QByteArray("<?xml version=\"1.0\"\0encoding=\"windows-1252\"?>", 45), "\xc3\xbc", "x", "de");
    // Without "?>" the declaration runs on into the root element, so the encoding it names cannot
    // be relied on.
    QTest::newRow("a declaration without its end")
        << textDiagram("<?xml version=\"1.0\" encoding=\"windows-1252\"", "\xc3\xbc", "x", "de");
}

// A diagram whose text cannot be read as it is written is not converted at all.
void TestGravelineWizard::undecodableDiagramIsListed()
{
    QFETCH(QByteArray, source);
    Fixture f;
    write(f.dir.filePath(QStringLiteral("plant/a.kvo")), source);
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    convert(f, &window);
    // a.kvo comes first in the list, and B.KVO after it is still converted, so one refused diagram
    // does not end the run.
    QCOMPARE(child<QLabel>(window, "label_result")->text(),
             QStringLiteral("Some files couldn't be converted :%1\n").arg(f.dir.filePath(QStringLiteral("plant/a.kvo"))));
    QVERIFY(!QFile::exists(f.output(QStringLiteral("a.kvo"))));
    QCOMPARE(functionNo(f.output(QStringLiteral("B.KVO"))), QStringLiteral("5000"));
}

// The target folder depends on both fields: the typed folder and the name of the project. Changing
// the source alone must therefore recompute it, from plant_STM to mill_STM, and scan the new
// folder.
void TestGravelineWizard::newSourceRecomputesTarget()
{
    Fixture f;
    const QString other = f.dir.filePath(QStringLiteral("mill/mill.kvopro"));
    write(other, kProjectText);
    write(f.dir.filePath(QStringLiteral("mill/x.kvo")), diagram(1));
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(f.target);
    QCOMPARE(window.diagramFiles().size(), 3);
    child<QLineEdit>(window, "lineEdit")->setText(other);
    QCOMPARE(window.targetFolder(), f.target + QDir::separator() + QStringLiteral("mill_STM"));
    QCOMPARE(window.diagramFiles(), QStringList {f.dir.filePath(QStringLiteral("mill/x.kvo"))});
    // One entry and not four: the list is filled anew and not added to.
    QCOMPARE(child<QListWidget>(window, "listWidget")->count(), 1);
}

// Runs a conversion first so that the fields, the list and the stored paths all hold something to
// clear.
void TestGravelineWizard::newConversionClearsEverything()
{
    Fixture f;
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(f.target);
    QTest::mouseClick(child<QPushButton>(window, "pushButton_start"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, "pushButton_newConversion"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(window, "stackedWidget")->currentIndex(), 0);
    QVERIFY(child<QLineEdit>(window, "lineEdit")->text().isEmpty());
    QVERIFY(child<QLineEdit>(window, "lineEdit_folderPath")->text().isEmpty());
    QCOMPARE(child<QListWidget>(window, "listWidget")->count(), 0);
    QVERIFY(window.sourceProjectFile().isEmpty());
    QVERIFY(window.diagramFiles().isEmpty());
    QVERIFY(window.targetFolder().isEmpty());
    // the emptied target field does not name the working directory
    QVERIFY(!child<QPushButton>(window, "pushButton_next2")->isEnabled());
}

void TestGravelineWizard::cancelAndOpenFolder()
{
    Fixture f;
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), f.project});
    QSignalSpy finished(&window, &MainWindow::finished);
    // The buttons sit on different pages, and calling the click slot reaches them without turning
    // to their page. Four buttons have to give four signals.
    for (const char *name : {"pushButton_cancel1", "pushButton_cancel2", "pushButton_cancel_3", "pushButton_exit"})
        QMetaObject::invokeMethod(child<QPushButton>(window, name), "click");
    QCOMPARE(finished.count(), 4);
    QCOMPARE(finished.first().first().toInt(), 0);
    QString opened;
    // The opener is set on the class and so applies to windows made later too. It stands in for
    // the desktop's file manager and holds a reference to a local variable, so it is taken away
    // again before that variable goes out of scope.
    MainWindow::setFolderOpener([&opened](const QString &folder) { opened = folder; });
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(f.target);
    QMetaObject::invokeMethod(child<QPushButton>(window, "pushButton_openFolder"), "click");
    MainWindow::setFolderOpener(nullptr);
    // No conversion has run, so the folder handed over is the computed path, whether or not it
    // exists yet.
    QCOMPARE(opened, f.target + QDir::separator() + QStringLiteral("plant_STM"));
}

// Widgets need a full application object, so this main is used and not the one without a GUI.
QTEST_MAIN(TestGravelineWizard)
#include "tst_graveline_wizard.moc"
