/*
 * Feeds short project texts and temporary files to QMakeParser and checks what comes back:
 * messages, raw token units, the flags and failure reason of the block, and its reference count.
 * Messages travel from the parser into a RecordingHandler, whose list the test then reads. Larger
 * sets of inputs sit in a _data function that fills a table, and the test body runs once per row.
 * A returned block carries a reference for the caller, so tests give it back with deref(). The
 * deadline tests share the global clockLooks and install a thread clock that must be removed
 * before the next test.
 */
#include "projectfile/profile.h"
#include "projectfile/profilecache.h"
#include "projectfile/prodeadline.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakeparserhandler.h"
#include "projectfile/qmakevfs.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The field order matters: RecordingHandler::message() fills this from a plain brace list, and
// since type and line are both int, swapping those two would still compile and mix up the values.
struct Message {
    int type;
    QString text;
    QString fileName;
    int line;
};

// Stores messages in the order the parser reports them. The list is public because tests read
// single fields from it and clear it between two parses with the same parser.
class RecordingHandler : public QMakeParserHandler
{
public:
    void message(int type, const QString &text, const QString &fileName, int lineNo) override
    {
        messages.append({type, text, fileName, lineNo});
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : messages)
            out << m.text;
        return out;
    }
    QVector<Message> messages;
};

// Gives false when the file cannot be opened or fewer bytes were accepted than asked for, so
// callers wrap it in QVERIFY. The file is closed when f goes out of scope, so it can be parsed
// right after the call.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}

// A thread clock that stands still and counts how often it is looked at.
int clockLooks = 0;

// Time stands at 0 here, so a parse under this clock is not cut short by slow hardware, and
// clockLooks tells how often the parser asked.
qint64 countingClock()
{
    ++clockLooks;
    return 0;
}

// A thread clock that is past any deadline from its second look on.
qint64 jumpingClock()
{
    // The post-increment tests the old count: with clockLooks at 0 the first look gives 0, and the
    // second and later ones give 2 to the power of 50. A test must therefore set clockLooks to 0
    // before it starts the deadline, or the very first look is already far in the future.
    return clockLooks++ ? qint64(1) << 50 : 0;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared; a slot whose name ends
// in _data is not a test but supplies the rows for its namesake.
class TstProjectFileParser : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void messageCarriesFileAndLine();
    void continuationAndComments();
    void elseSpellingsAndCaseOfKeywords();
    void expansionNames();
    void optionHostBuild();
    void unclosedQuoteKeepsNoValue();
    void parseFileMissingAndUnreadable();
    void parseFileCached();
    void longStretchesOfALineAsk_data();
    void longStretchesOfALineAsk();
    void everyGiveUpIsSaid_data();
    void everyGiveUpIsSaid();
};

// A row names one message that the text must cause, its type, and whether the block still counts
// as usable. The ok column does not follow from the type: ":a" reports a syntax error and stays
// ok, while "a b" reports one and does not.
void TstProjectFileParser::messages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ok");

    const int warn = QMakeParserHandler::MsgLanguageWarning;
    const int depr = QMakeParserHandler::MsgDeprecationWarning;
    const int err = QMakeParserHandler::MsgSyntaxError;
    const int full = QMakeParser::FullMode;
    // In test mode the text is a bare condition, so the scope and assignment rows below fail on
    // constructs that full mode accepts.
    const int test = QMakeParser::TestMode;

    QTest::newRow("unescaped backslash") << "X = a\\b" << full << depr << "Unescaped backslashes are deprecated" << true;
    QTest::newRow("missing name") << "X = $$ a" << full << warn << "Missing name in expansion" << true;
    QTest::newRow("accidental continuation") << "    X = a \\\nY = b" << full << warn << "Possible accidental line continuation" << true;
    QTest::newRow("braces mismatch") << "X = a{b" << full << warn << "Possible braces mismatch" << true;
    QTest::newRow("missing terminator") << "X = $${a" << full << err << "Missing } terminator [found end-of-line]" << false;
    // The message quotes the character found in place of the bracket. Here that is the blank after
    // "a", hence the two blanks in "[found  ]"; the row above runs out of line and gets
    // "end-of-line" instead.
    QTest::newRow("missing terminator, other char") << "X = $$[a b" << full << err << "Missing ] terminator [found  ]" << false;
    QTest::newRow("parenthesis without name") << "(a)" << full << err << "Opening parenthesis without prior test name." << false;
    QTest::newRow("extra characters before call") << "a b(c)" << full << err << "Extra characters after test expression." << false;
    QTest::newRow("extra characters in condition") << "a b" << full << err << "Extra characters after test expression." << false;
    QTest::newRow("and without condition") << ":a" << full << err << "And operator without prior condition." << true;
    QTest::newRow("or without condition") << "|a" << full << err << "Or operator without prior condition." << true;
    QTest::newRow("scope in test mode") << "a {}" << test << err << "Opening scope not permitted in this context." << false;
    QTest::newRow("assignment in test mode") << "a = b" << test << err << "Assignment not permitted in this context." << false;
    QTest::newRow("two words on the left") << "a b = c" << full << err << "Assignment needs exactly one word on the left hand side." << false;
    QTest::newRow("excess brace") << "}" << full << err << "Excess closing brace." << true;
    QTest::newRow("missing quote") << "X = \"a" << full << err << "Missing closing \" quote" << false;
    QTest::newRow("missing parenthesis") << "a(b" << full << err << "Missing closing parenthesis in function call" << false;
    QTest::newRow("missing brace") << "a {" << full << err << "Missing closing brace(s)." << false;
    QTest::newRow("unexpected else") << "else: a = 1" << full << err << "Unexpected 'else'." << true;
    // The condition on the first line gives the else something to belong to, so the complaint is
    // about the "!" and not about an unexpected else as in the row above.
    QTest::newRow("operator before else") << "a\n!else: b = 1" << full << err << "Unexpected operator in front of else." << true;
    QTest::newRow("operator before for") << "!for(a, b)" << full << err << "Unexpected operator in front of for()." << false;
    QTest::newRow("for syntax") << "for(a, b, c)" << full << err << "Syntax is for(var, list), for(var, forever) or for(ever)." << true;
    QTest::newRow("operator before definition") << "!defineTest(f)" << full << err << "Unexpected operator in front of function definition." << false;
    QTest::newRow("definition needs literal") << "defineTest($$f)" << full << err << "defineTest(function) requires one literal argument." << true;
    // The return has to sit inside a function body to reach this message. The same kind of call
    // outside any function is held to a stricter rule, zero arguments, which the next row covers.
    QTest::newRow("return with two arguments") << "defineTest(f) {\nreturn(a, b)\n}" << full << err << "return() requires zero or one argument." << false;
    QTest::newRow("top-level return with argument") << "return(a)" << full << err << "Top-level return() requires zero arguments." << false;
    QTest::newRow("break with argument") << "for(i, L) {\nbreak(a)\n}" << full << err << "break() requires zero arguments." << false;
    QTest::newRow("break outside loop") << "break()" << full << err << "Unexpected break()." << false;
    QTest::newRow("negated next") << "for(i, L) {\n!next()\n}" << full << err << "Unexpected NOT operator in front of next()." << false;
    QTest::newRow("option after condition") << "a: option(host_build)" << full << err << "option() must appear outside any control structures." << false;
    QTest::newRow("option in braces") << "a {\noption(host_build)\n}" << full << err << "option() must appear outside any control structures." << false;
    QTest::newRow("unknown option") << "option(foo)" << full << err << "Unknown option() foo." << true;
    // This text causes two messages: the brace after "1" is reported as excess, and the scope
    // opened by "x {" is then still open at the end. Since a row checks a single message, the text
    // appears twice.
    QTest::newRow("one-line scope closed by a value's brace: excess")
        << "x { y: a = 1 }" << full << err << "Excess closing brace." << false;
    QTest::newRow("one-line scope closed by a value's brace: missing")
        << "x { y: a = 1 }" << full << err << "Missing closing brace(s)." << false;
    // Compare the earlier option rows: a misplaced option() spoils the block, whereas an unknown
    // or non-literal argument is reported and leaves it ok.
    QTest::newRow("option needs literal") << "option($$a)" << full << err << "option() requires one literal argument." << true;
}

void TstProjectFileParser::messages()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, ok);

    RecordingHandler handler;
    // No cache and no file system are passed, since parseText() gets its text directly; those two
    // serve parseFile().
    QMakeParser parser(nullptr, nullptr, &handler);
    // The table holds the mode as an int, so it is cast back here. The 1 before it is the number
    // given to the first line of the text.
    ProFile *pro = parser.parseText(text, QStringLiteral("t.kvopro"), 1, QMakeParser::GrammarMode(mode));
    QVERIFY(pro);
    bool found = false;
    for (const Message &m : qAsConst(handler.messages)) {
        // Other messages may come along, as in the two rows with the closing brace, so the loop
        // looks for the expected text and checks the type just for that one. If the text does not
        // turn up, the failure prints what was reported instead.
        if (m.text == message) {
            QCOMPARE(m.type, type);
            found = true;
        }
    }
    QVERIFY2(found, qPrintable(handler.texts().join(QLatin1String(" | "))));
    QCOMPARE(pro->isOk(), ok);
    pro->deref();
}

void TstProjectFileParser::messageCarriesFileAndLine()
{
    RecordingHandler handler;
    QMakeParser parser(nullptr, nullptr, &handler);
    ProFile *pro = parser.parseText(QStringLiteral("a = 1\n\nb c = 2\n"), QStringLiteral("p.kvopro"), 1);
    QCOMPARE(handler.messages.size(), 1);
    QCOMPARE(handler.messages.at(0).fileName, QStringLiteral("p.kvopro"));
    QCOMPARE(handler.messages.at(0).line, 3);
    pro->deref();

    // Later errors of a statement with a missing terminator are withheld.
    handler.messages.clear();
    pro = parser.parseText(QStringLiteral("X = $${a b\"\n"), QStringLiteral("p.kvopro"), 1);
    // The text also holds a lone quote after the blank. Comparing the whole list, not searching
    // it, is what shows that no second message about that quote follows.
    QCOMPARE(handler.texts(), QStringList{QStringLiteral("Missing } terminator [found  ]")});
    QVERIFY(!pro->isOk());
    pro->deref();
}

void TstProjectFileParser::continuationAndComments()
{
    RecordingHandler handler;
    QMakeParser parser(nullptr, nullptr, &handler);
    // An empty line after a continuation ends the statement; a comment-only line does not.
    ProFile *a = parser.parseText(QStringLiteral("X = a \\\n# note\n    b \\\n\nc = 1\n"), QStringLiteral("a"), 1);
    ProFile *b = parser.parseText(QStringLiteral("X = a b\nc = 1\n"), QStringLiteral("a"), 1);
    // Same tokens apart from the line markers: compare the value parts.
    QVERIFY(a->isOk());
    QVERIFY(handler.messages.isEmpty());
    const QString ta = a->tokens();
    const QString tb = b->tokens();
    QCOMPARE(ta.size(), tb.size());
    a->deref();
    b->deref();

    // Carriage returns before the continuation backslash do not hide it.
    ProFile *crlf = parser.parseText(QStringLiteral("X = a \\\r\n    b\r\n"), QStringLiteral("a"), 1);
    ProFile *lf = parser.parseText(QStringLiteral("X = a \\\n    b\n"), QStringLiteral("a"), 1);
    // Equal tokens also show that no carriage return slipped into a value: one left behind "b"
    // would make the first block longer.
    QCOMPARE(crlf->tokens(), lf->tokens());
    crlf->deref();
    lf->deref();
}

// Checks that "else" is recognised in other spellings by comparing whole token strings with those
// of the lower-case form, and that "FOR", in contrast, is no keyword.
void TstProjectFileParser::elseSpellingsAndCaseOfKeywords()
{
    RecordingHandler handler;
    QMakeParser parser(nullptr, nullptr, &handler);
    ProFile *lower = parser.parseText(QStringLiteral("a: x = 1\nelse: x = 2"), QStringLiteral("n"), 1);
    for (const QString &spelling : {QStringLiteral("ELSE"), QStringLiteral("Else")}) {
        ProFile *other = parser.parseText(QStringLiteral("a: x = 1\n%1: x = 2").arg(spelling), QStringLiteral("n"), 1);
        QCOMPARE(other->tokens(), lower->tokens());
        other->deref();
    }
    lower->deref();
    QVERIFY(handler.messages.isEmpty());

    // FOR is an ordinary test call.
    ProFile *pro = parser.parseText(QStringLiteral("FOR(x, y)"), QStringLiteral("n"), 1);
    const ushort *t = pro->tokenPtr();
    QCOMPARE(t[2], ushort(9));   // HashedWord
    // Units 0 and 1 are the line marker. The name starts at unit 2 with its token, two hash units
    // and a length, which makes 4, followed by the 3 letters of "FOR", so the next token is at 2 +
    // 4 + 3 = 9.
    QCOMPARE(t[2 + 4 + 3], ushort(17));   // TestCall after the name
    pro->deref();
}

// Shows where a name after "$$" ends. Without brackets, "-" and "/" end it and the rest becomes
// literal text; inside "[...]" the slash belongs to the name; a single "$" starts no expansion at
// all.
void TstProjectFileParser::expansionNames()
{
    QMakeParser parser(nullptr, nullptr, nullptr);
    // Reads a hashed name out of the token units. The unit passed in must be the one after the
    // token: two hash units come first, then the length, then the characters.
    auto nameAt = [](ProFile *pro, int unit) {
        const ushort *t = pro->tokenPtr() + unit;
        return QString(reinterpret_cast<const QChar *>(t + 3), t[2]);
    };
    // X = $$foo-bar: LineNumber(2) HashedWord(4+1) AssignSet, hint, VarRef at unit 9
    ProFile *pro = parser.parseText(QStringLiteral("X = $$foo-bar"), QStringLiteral("n"), 1);
    QCOMPARE(nameAt(pro, 10), QStringLiteral("foo"));
    // The name part takes 2 hash units, 1 length and 3 letters, so the literal that follows begins
    // 6 units after unit 10.
    QCOMPARE(pro->tokenPtr()[10 + 6], ushort(8));   // Word "-bar" glued (no flag)
    pro->deref();
    pro = parser.parseText(QStringLiteral("X = $$foo/bar"), QStringLiteral("n"), 1);
    QCOMPARE(nameAt(pro, 10), QStringLiteral("foo"));
    pro->deref();
    pro = parser.parseText(QStringLiteral("X = $$[QT_HOST_DATA/get]"), QStringLiteral("n"), 1);
    QCOMPARE(nameAt(pro, 10), QStringLiteral("QT_HOST_DATA/get"));
    pro->deref();
    pro = parser.parseText(QStringLiteral("X = a$b"), QStringLiteral("n"), 1);
    // A plain word has no hash: its token is at unit 9, its length at 10 and its characters start
    // at 11, so nameAt() does not fit here.
    QCOMPARE(QString(reinterpret_cast<const QChar *>(pro->tokenPtr() + 11), pro->tokenPtr()[10]), QStringLiteral("a$b"));
    pro->deref();
}

void TstProjectFileParser::optionHostBuild()
{
    RecordingHandler handler;
    QMakeParser quiet(nullptr, nullptr, &handler);
    ProFile *ret = quiet.parseText(QStringLiteral("return()\nfor(x, L): return()"), QStringLiteral("n"), 1);
    QVERIFY(ret->isOk());   // no argument: accepted at top level and in a loop
    QVERIFY(handler.messages.isEmpty());
    ret->deref();

    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(QStringLiteral("option(host_build)"), QStringLiteral("n"), 1);
    QVERIFY(pro->isHostBuild());
    QVERIFY(pro->isOk());
    // The option takes effect while parsing, as a flag on the block, and leaves no token behind,
    // not even a line marker.
    QCOMPARE(pro->tokens().size(), 0);
    pro->deref();
}

// When a quote is not closed, the assignment keeps its frame but loses its values, including the
// "a" that was complete before the quote began.
void TstProjectFileParser::unclosedQuoteKeepsNoValue()
{
    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(QStringLiteral("X = a \"b"), QStringLiteral("n"), 1);
    QVERIFY(!pro->isOk());
    const ushort *t = pro->tokenPtr();
    // LineNumber, HashedWord X, AssignSet, hint 0, ValueEnd
    QCOMPARE(t[7], ushort(2));
    // The size hint is 0 and the end marker follows at once, so the value list is empty. The total
    // of 10 units confirms that nothing comes after it.
    QCOMPARE(t[8], ushort(0));
    QCOMPARE(t[9], ushort(7));
    QCOMPARE(pro->tokens().size(), 10);
    pro->deref();
}

void TstProjectFileParser::parseFileMissingAndUnreadable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RecordingHandler handler;
    QMakeVfs vfs;
    QMakeParser parser(nullptr, &vfs, &handler);

    const QString missing = dir.filePath(QStringLiteral("missing.kvopro"));
    // A missing file gives null without a message by default; the caller has to ask with
    // ParseWarnMissing to have it reported. The silent call runs first so that the empty message
    // list proves this.
    QVERIFY(!parser.parseFile(missing));
    QVERIFY(handler.messages.isEmpty());
    QVERIFY(!parser.parseFile(missing, QMakeParser::ParseWarnMissing));
    QCOMPARE(handler.messages.size(), 1);
    QCOMPARE(handler.messages.at(0).type, int(QMakeParserHandler::MsgIoError));
    QCOMPARE(handler.messages.at(0).text, QStringLiteral("Cannot read %1: No such file or directory").arg(missing));
    QCOMPARE(handler.messages.at(0).fileName, QString());
    QCOMPARE(handler.messages.at(0).line, 0);

    // An existing file that cannot be read is always reported.
    handler.messages.clear();
    const QString bom = dir.filePath(QStringLiteral("bom.kvopro"));
    // The first three bytes are the UTF-8 byte order mark. The file exists, so this failure is
    // reported without ParseWarnMissing.
    QVERIFY(writeFile(bom, QByteArray("\xef\xbb\xbfX = 1\n")));
    QVERIFY(!parser.parseFile(bom));
    QCOMPARE(handler.texts(), QStringList{QStringLiteral("Cannot read %1: Unexpected UTF-8 BOM").arg(bom)});

    const QString good = dir.filePath(QStringLiteral("good.kvopro"));
    QVERIFY(writeFile(good, QByteArray("X = 1\n")));
    ProFile *pro = parser.parseFile(good);
    QVERIFY(pro);
    QCOMPARE(pro->fileName(), good);
    // The block keeps the file name as it was given but the directory in canonical form. The
    // expected value is canonicalised too, because a temporary directory may be reached through a
    // symbolic link.
    QCOMPARE(pro->directoryName(), QDir(dir.path()).canonicalPath());
    pro->deref();
}

void TstProjectFileParser::parseFileCached()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.kvopro"));
    QVERIFY(writeFile(good, QByteArray("X = 1\n")));
    const QString missing = dir.filePath(QStringLiteral("later.kvopro"));

    // The cache lives on the heap because the test deletes it midway to see which references it
    // gives back. The parser keeps using it, so nothing may be parsed after that.
    ProFileCache *cache = new ProFileCache;
    QMakeVfs vfs;
    QMakeParser parser(cache, &vfs, nullptr);
    ProFile *first = parser.parseFile(good, QMakeParser::ParseCached);
    QVERIFY(first);
    // One reference belongs to the cache and one to the caller. The second parse returns the same
    // block with one more, 3, which is then given back.
    QCOMPARE(first->refCount(), 2);
    ProFile *second = parser.parseFile(good, QMakeParser::ParseCached);
    QCOMPARE(second, first);
    QCOMPARE(first->refCount(), 3);
    second->deref();

    // A failed read is remembered while the file stays as it was; once the file is
    // there, it is read.
    QVERIFY(!parser.parseFile(missing, QMakeParser::ParseCached));
    QVERIFY(!parser.parseFile(missing, QMakeParser::ParseCached));
    QVERIFY(writeFile(missing, QByteArray("Y = 2\n")));
    // The order counts: the file is written first, then the file system is told to forget what it
    // knew about existing files, and then the parse is repeated.
    vfs.forgetExistence();
    ProFile *later = parser.parseFile(missing, QMakeParser::ParseCached);
    QVERIFY(later);
    later->deref();

    parser.forgetCachedFile(good);
    QCOMPARE(first->refCount(), 1);
    // After forgetCachedFile() the test holds the last reference. The extra one keeps the block
    // alive through the deletion of the cache, so that the count can still be read and must still
    // be 2. Two deref() calls then release both.
    first->ref();
    delete cache;   // releases the reference of "later"
    QCOMPARE(first->refCount(), 2);
    first->deref();
    first->deref();
}


// Every loop of the tokenizer over a line's characters asks the deadline as it
// goes: a megabyte of one kind makes the clock be looked at many times, not
// once at the line's end.
void TstProjectFileParser::longStretchesOfALineAsk_data()
{
    QTest::addColumn<QString>("text");
    // A bit over a million characters per text, enough for 16 steps of 64 KB. Each row puts the
    // bulk in another place, so that a different scanning loop has to get through it.
    const int n = 1 << 20;
    const QString blanks(n, QLatin1Char(' '));
    const QString letters(n, QLatin1Char('a'));
    QTest::newRow("blanks before a statement") << blanks + QStringLiteral("X = 1\n");
    QTest::newRow("a line of blanks") << blanks + QStringLiteral("\nX = 1\n");
    QTest::newRow("a comment line") << QStringLiteral("# ") + letters + QStringLiteral("\nX = 1\n");
    QTest::newRow("a comment after a value") << QStringLiteral("X = 1 # ") + letters + QStringLiteral("\n");
    QTest::newRow("blanks after a value") << QStringLiteral("X = 1") + blanks + QStringLiteral("\n");
    QTest::newRow("blanks before a continuation") << QStringLiteral("X = 1") + blanks + QStringLiteral("\\\n2\n");
    QTest::newRow("blanks between values") << QStringLiteral("X = 1") + blanks + QStringLiteral("2\n");
    QTest::newRow("a long variable name") << QStringLiteral("X = $$") + letters + QStringLiteral("\n");
    QTest::newRow("a long value") << QStringLiteral("X = ") + letters + QStringLiteral("\n");
    QTest::newRow("many short values") << QStringLiteral("X =") + QStringLiteral(" a").repeated(n / 2)
                                               + QStringLiteral("\n");
}

void TstProjectFileParser::longStretchesOfALineAsk()
{
    QFETCH(QString, text);
    RecordingHandler handler;
    QMakeParser parser(nullptr, nullptr, &handler);
    ProDeadline deadline;
    ProDeadline::setThreadClock(countingClock);
    deadline.begin();
    parser.setDeadline(&deadline);
    // Set back after begin(), so that only looks made during the parse are counted.
    clockLooks = 0;
    ProFile *pro = parser.parseText(text, QStringLiteral("/p/long.pri"));
    // The normal clock returns before the first check, because a failing check leaves the function
    // at once and the counting clock would stay on for later tests.
    ProDeadline::setThreadClock(nullptr);
    // Whether the block is ok is not asked: the rows with a huge name or value exceed the word
    // limit and fail, but their characters still have to be scanned with the deadline in view.
    QVERIFY(pro);
    pro->deref();
    // A look at most every 64 KB. A loop that asks nothing leaves the scan for
    // U+0000 alone to ask, once a megabyte.
    const int atLeast = text.size() / (1 << 16);
    QVERIFY2(clockLooks >= atLeast, qPrintable(QStringLiteral("%1 looks at the clock over %2 characters")
                                                   .arg(clockLooks)
                                                   .arg(text.size())));
}

void TstProjectFileParser::everyGiveUpIsSaid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reason");   // empty: the deadline's message
    QTest::addColumn<int>("line");         // 0: where the deadline stopped it

    // A length is stored in one 16-bit unit, which ends at 65,535, so 70,000 letters are too many
    // for a word or a name.
    const QString a(70000, QLatin1Char('a'));
    const QString word = QStringLiteral("A word of more than 65,535 characters.");
    const QString name = QStringLiteral("A name of more than 65,535 characters.");
    const int full = QMakeParser::FullMode;
    const int test = QMakeParser::TestMode;
    QTest::newRow("a word of a value") << QStringLiteral("X = 1\nX = b %1 c\n").arg(a) << full << word << 2;
    QTest::newRow("a quoted word") << QStringLiteral("X = 1\n\nX = \"%1 c\"\n").arg(a) << full << word << 3;
    QTest::newRow("a word of a continued value") << QStringLiteral("X = b \\\n  %1\n").arg(a) << full << word << 2;
    QTest::newRow("a condition") << QStringLiteral("X = 1\n%1: X = 2\n").arg(a) << full << word << 2;
    QTest::newRow("a condition text") << a << test << word << 1;
    QTest::newRow("the left side") << QStringLiteral("%1 = 2\n").arg(a) << full << word << 1;
    QTest::newRow("a call's argument") << QStringLiteral("\nmessage(%1)\n").arg(a) << full << word << 2;
    QTest::newRow("a variable's name") << QStringLiteral("X = $$%1\n").arg(a) << full << name << 1;
    QTest::newRow("a braced name") << QStringLiteral("X = $${%1}\n").arg(a) << full << name << 1;
    QTest::newRow("an environment name") << QStringLiteral("X = $$(%1)\n").arg(a) << full << name << 1;
    QTest::newRow("a property name") << QStringLiteral("X = $$[%1]\n").arg(a) << full << name << 1;
    QTest::newRow("a function's name") << QStringLiteral("X = 1\nX = $$%1(b)\n").arg(a) << full << name << 2;
    QTest::newRow("two long words: the first") << QStringLiteral("X = %1\nY = %1\n").arg(a) << full << word << 1;
    QTest::newRow("a missing quote") << QStringLiteral("X = 1\nX = \"a\n") << full << "Missing closing \" quote" << 2;
    QTest::newRow("a missing parenthesis") << QStringLiteral("a(b\n") << full
                                           << "Missing closing parenthesis in function call" << 1;
    QTest::newRow("a missing terminator") << QStringLiteral("\n\nX = $${a\n") << full
                                          << "Missing } terminator [found end-of-line]" << 3;
    QTest::newRow("a missing brace") << QStringLiteral("a {\nX = 1\n") << full << "Missing closing brace(s)." << 3;
    QTest::newRow("an assignment in a condition text") << QStringLiteral("a = b") << test
                                                       << "Assignment not permitted in this context." << 1;
    // Its 600,000 characters leave room for several looks at the clock, so the jump into the
    // future is noticed before the end.
    QTest::newRow("the deadline") << QStringLiteral("X = 1\n").repeated(100000) << full << QString() << 0;
}

// Wherever the parser gives up on a text, it says why, with the file and the
// line, and the block keeps that reason for whoever meets it later.
void TstProjectFileParser::everyGiveUpIsSaid()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, reason);
    QFETCH(int, line);

    RecordingHandler handler;
    QMakeParser parser(nullptr, nullptr, &handler);
    ProDeadline deadline;
    const bool timed = reason.isEmpty();
    if (timed) {
        clockLooks = 0;
        ProDeadline::setThreadClock(jumpingClock);
        deadline.begin();
        parser.setDeadline(&deadline);
    }
    const QString file = QStringLiteral("/p/part.pri");
    ProFile *pro = parser.parseText(text, file, 1, QMakeParser::GrammarMode(mode));
    ProDeadline::setThreadClock(nullptr);
    QVERIFY(pro);
    // The results are copied before deref(), which may free the block, and the checks come after
    // it, so a failing check does not leak it.
    const bool ok = pro->isOk();
    const QString failure = pro->failure();
    const int failureLine = pro->failureLine();
    pro->deref();
    QVERIFY(!ok);
    if (timed) {
        QVERIFY(failureLine >= 1);
        // Where the deadline strikes depends on when the parser looks at the clock, so the line is
        // taken from the block itself, and the expected message is built from it. From here on
        // timed rows are checked like the others.
        reason = ProDeadline::message(file, failureLine);
        line = failureLine;
    }
    QCOMPARE(failure, reason);
    QCOMPARE(failureLine, line);
    int said = 0;
    for (const Message &m : qAsConst(handler.messages)) {
        if (m.text != reason)
            continue;
        ++said;
        QCOMPARE(m.fileName, file);
        QCOMPARE(m.line, line);
        // The type carries more than the category, so the mask cuts it down to the part that tells
        // errors from warnings.
        QCOMPARE(m.type & QMakeParserHandler::CategoryMask, int(QMakeParserHandler::ErrorMessage));
    }
    // Exactly one: zero would mean the parser gave up silently, two that the same reason was
    // reported again on the way out.
    QCOMPARE(said, 1);
}

QTEST_GUILESS_MAIN(TstProjectFileParser)
#include "tst_projectfile_parser.moc"
