/*
 * Checks the macro editor's syntax colouring and its line-number margin. The colouring tests put
 * text into a bare QTextDocument, run the highlighter over it and read back the formats stored on
 * the block layouts, so they need no editor widget. The margin tests ask the editor for its label,
 * width and extra selections. No state is shared between the tests: the documents and editors are
 * locals of the slots.
 */
#include "blockdialogs/highlighter.h"
#include "blockdialogs/linenumberarea.h"
#include "blockdialogs/widgetmacroinput.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {
// The highlighter's format at one character of a line.
QTextCharFormat formatAt(const QTextBlock &block, int position)
{
    // A range covers start up to but not including start + length: start 3 with length 2 covers 3
    // and 4. Where ranges overlap, the later one in the list wins, and a position in no range gets
    // a format without properties.
    QTextCharFormat format;
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (position >= range.start && position < range.start + range.length)
            format = range.format;
    return format;
}

QColor colourAt(const QTextBlock &block, int position)
{
    // An unset foreground gives an invalid colour, so that default text can be told from text
    // painted black. The number row of tokenColours_data() relies on this.
    const QTextCharFormat format = formatAt(block, position);
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}
} // namespace

class TestBlockDialogsMacro : public QObject
{
    Q_OBJECT

private slots:
    void tokenColours_data();
    void tokenColours();
    void boldAndItalic();
    void blockComments();
    void marginWidth();
    void emptyLinesUnnumbered();
    void numbersDoNotMoveWhenScrolled();
    void readOnlyHasNoLineHighlight();
};

void TestBlockDialogsMacro::tokenColours_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<QColor>("colour");
    const QString example = QStringLiteral("IF $1 b 10");
    QTest::newRow("IF") << example << 0 << QColor(Qt::darkYellow);
    QTest::newRow("register") << example << 3 << QColor(Qt::darkMagenta);
    QTest::newRow("b") << example << 6 << QColor(Qt::darkBlue);
    QTest::newRow("number keeps the default") << example << 8 << QColor();
    const QString call = QStringLiteral("abs(x) + 1 // keep b");
    QTest::newRow("call") << call << 0 << QColor(Qt::blue);
    QTest::newRow("plus") << call << 7 << QColor(Qt::darkBlue);
    QTest::newRow("line comment") << call << 11 << QColor(Qt::red);
    QTest::newRow("letter in comment") << call << 19 << QColor(Qt::red);
    // The x at index 4 lies between two strings, yet string colour is expected: the match runs
    // from the first quote to the last.
    const QString strings = QStringLiteral("\"a\" x \"b\"");
    QTest::newRow("between strings") << strings << 4 << QColor(Qt::darkGreen);
    // Here string colour wins over comment colour, while a plain letter in a comment, such as the
    // b at 19 above, stays red.
    QTest::newRow("string in comment") << QStringLiteral("// \"q\"") << 4 << QColor(Qt::darkGreen);
    QTest::newRow("E") << QStringLiteral("x E y") << 2 << QColor(Qt::white);
    QTest::newRow("n in a word") << QStringLiteral("line") << 2 << QColor(Qt::darkBlue);
    QTest::newRow("bracket") << QStringLiteral("[1]") << 2 << QColor(Qt::darkRed);
}

void TestBlockDialogsMacro::tokenColours()
{
    QFETCH(QString, line);
    QFETCH(int, position);
    QFETCH(QColor, colour);
    QTextDocument document;
    Highlighter highlighter(&document);
    document.setPlainText(line);
    // rehighlight() formats the document at once, so the test can read the formats without waiting
    // for the event loop.
    highlighter.rehighlight();
    QCOMPARE(colourAt(document.firstBlock(), position), colour);
}

void TestBlockDialogsMacro::boldAndItalic()
{
    QTextDocument document;
    Highlighter highlighter(&document);
    document.setPlainText(QStringLiteral("x E abs("));
    highlighter.rehighlight();
    QCOMPARE(formatAt(document.firstBlock(), 2).fontWeight(), 75);
    QCOMPARE(formatAt(document.firstBlock(), 2).background().color(), QColor(Qt::black));
    QVERIFY(formatAt(document.firstBlock(), 4).fontItalic());
}

void TestBlockDialogsMacro::blockComments()
{
    QTextDocument document;
    Highlighter highlighter(&document);
    document.setPlainText(QStringLiteral("a /* open\nIF b\nend */ IF\nx /*/ IF"));
    highlighter.rehighlight();
    const QTextBlock first = document.firstBlock();
    const QTextBlock second = first.next();
    const QTextBlock third = second.next();
    const QTextBlock fourth = third.next();
    QCOMPARE(colourAt(first, 5), QColor(Qt::red));
    // State 1 is what carries an open comment into the next block; 0 means that the block ends
    // outside a comment.
    QCOMPARE(first.userState(), 1);
    // Inside the comment everything is red, keywords too.
    QCOMPARE(colourAt(second, 0), QColor(Qt::red));
    QCOMPARE(colourAt(third, 4), QColor(Qt::red));
    QCOMPARE(third.userState(), 0);
    // After the closing pair the line is highlighted normally.
    QCOMPARE(colourAt(third, 7), QColor(Qt::darkYellow));
    // "/*/" is already a complete comment.
    QCOMPARE(colourAt(fourth, 6), QColor(Qt::darkYellow));
    QCOMPARE(fourth.userState(), 0);
}

void TestBlockDialogsMacro::marginWidth()
{
    WidgetMacroInput editor;
    const int digit = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    QCOMPARE(editor.numberAreaWidth(), 3 + digit);
    editor.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    QCOMPARE(editor.numberAreaWidth(), 3 + digit);
    // The tenth line brings a second digit; with nine lines one digit was still enough.
    editor.appendPlainText(QStringLiteral("10"));
    QCOMPARE(editor.numberAreaWidth(), 3 + 2 * digit);
    QCOMPARE(editor.numberArea()->sizeHint().width(), 3 + 2 * digit);
}

void TestBlockDialogsMacro::emptyLinesUnnumbered()
{
    WidgetMacroInput editor;
    QCOMPARE(editor.lineLabel(editor.document()->firstBlock()), QStringLiteral(" "));
    editor.setPlainText(QStringLiteral("a\n\nb"));
    const QTextBlock first = editor.document()->firstBlock();
    QCOMPARE(editor.lineLabel(first), QStringLiteral("1"));
    QCOMPARE(editor.lineLabel(first.next()), QStringLiteral(" "));
    QCOMPARE(editor.lineLabel(first.next().next()), QStringLiteral("2"));
}

void TestBlockDialogsMacro::numbersDoNotMoveWhenScrolled()
{
    // A line keeps its number when the view is scrolled: the count starts from the
    // non-empty lines above the first visible one, not from its block number.
    WidgetMacroInput editor;
    QStringList lines;
    // Indexes divisible by 3 are empty. If block 91 ends up on top, 31 of the 92 lines up to it
    // are empty, so its number is 61 and not 92.
    for (int i = 0; i < 200; ++i)
        lines.append(i % 3 == 0 ? QString() : QStringLiteral("x%1").arg(i));
    editor.setPlainText(lines.join(QLatin1Char('\n')));
    editor.resize(300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.verticalScrollBar()->setValue(91);
    QApplication::processEvents();
    QTextBlock first = editor.cursorForPosition(QPoint(0, 0)).block();
    QVERIFY(first.blockNumber() > 0);
    while (first.text().isEmpty())
        first = first.next();
    int expected = 0;
    for (int i = 0; i <= first.blockNumber(); ++i)
        expected += lines.at(i).isEmpty() ? 0 : 1;
    QCOMPARE(editor.lineLabel(first), QString::number(expected));
    // Grabbing the area makes it paint, so the drawing code also runs in the scrolled position.
    QVERIFY(!editor.numberArea()->grab().isNull());
}

void TestBlockDialogsMacro::readOnlyHasNoLineHighlight()
{
    WidgetMacroInput editor;
    QCOMPARE(editor.extraSelections().size(), 1);
    QCOMPARE(editor.extraSelections().first().format.background().color(), QColor(Qt::yellow).lighter(160));
    editor.setReadOnly(true);
    // The direct call rebuilds the selections for the new mode; the list must end up empty, not
    // keep the old highlight.
    editor.highlightCurrentLine();
    QCOMPARE(editor.extraSelections().size(), 0);
}

QTEST_MAIN(TestBlockDialogsMacro)
#include "tst_blockdialogs_macro.moc"
