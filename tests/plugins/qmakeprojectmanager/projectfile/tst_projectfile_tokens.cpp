/*
 * Checks the array of 16-bit units that QMakeParser makes of project text, then the
 * reference-counted ProFile that holds it and the text types ProValue and ProValueList. Small
 * builders spell out an expected array the way the parser nests it: characters inside names, names
 * inside words, words inside blocks that start with their length. A test parses a text with
 * tokensOf, or with a parser of its own when it also needs the ProFile, copies the units out and
 * compares them with the built ones. The builders hash names with the same valueHash as the
 * library, so a separate test ties that hash to a fixed number.
 */
#include "projectfile/profile.h"
#include "projectfile/protoken.h"
#include "projectfile/provalue.h"
#include "projectfile/provaluelist.h"
#include "projectfile/qmakeparser.h"

#include <QtTest>

using Units = QVector<ushort>;
// Lets the test tables carry Units: addColumn and QFETCH pass the cells through Qt's metatype
// system, which has to know the type.
Q_DECLARE_METATYPE(Units)

namespace {

// Builds a name as it follows a token that carries a hash: low half of the hash, high half,
// length, then the characters. "X" therefore takes four units, and an empty name still takes
// three.
Units hashed(const QString &s)
{
    const uint h = valueHash(s.constData(), s.size());
    // The casts cut each number to its low 16 bits and are needed inside the braces, where an
    // implicit narrowing does not compile.
    Units u{ushort(h), ushort(h >> 16), ushort(s.size())};
    for (const QChar c : s)
        u << c.unicode();
    return u;
}

// Builds a length and its characters without a hash, the form used by plain words and by
// environment names.
Units str(const QString &s)
{
    Units u{ushort(s.size())};
    for (const QChar c : s)
        u << c.unicode();
    return u;
}

// Splits a 32-bit length over two units, low half first; 65537 becomes 1, 1. Code that reads a
// length back has to shift the second unit by 16.
Units len32(uint n)
{
    return Units{ushort(n), ushort(n >> 16)};
}

// The cast keeps the low 16 bits of the line, which is also what the parser is expected to store.
Units line(int n)
{
    return Units{LineNumber, ushort(n)};
}

// Flags are combined into the token unit itself, so they cost no space. Passing 0 instead of the
// default describes a piece glued to the one before it.
Units word(const QString &s, ushort flags = NewWordFlag)
{
    return Units{ushort(Word | flags)} + str(s);
}

Units hword(const QString &s)
{
    return Units{HashedWord} + hashed(s);
}

// The length counts the closing EndOfBlock but not its own two units, so an empty body gives the
// length 1. A block that is absent is something else: a bare length of 0 with no EndOfBlock,
// written as len32(0) in the tables.
Units block(const Units &body)
{
    return len32(uint(body.size() + 1)) + body + Units{EndOfBlock};
}

// Parses with neither cache, file system nor message handler, which is enough for text already in
// memory. The units are copied before deref, because giving up the last reference destroys the
// ProFile and the array that tokenPtr points into.
Units tokensOf(const QString &text, int firstLine = 1)
{
    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(text, QStringLiteral("no-file"), firstLine);
    const Units u(pro->tokenPtr(), pro->tokenPtr() + pro->tokens().size());
    pro->deref();
    return u;
}

// Comparing texts rather than vectors makes a failed QCOMPARE print the numbers of both arrays, so
// the unit that differs can be found.
QString dump(const Units &u)
{
    QStringList parts;
    for (const ushort x : u)
        parts << QString::number(x);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data is not a test but fills the
// table for the slot of the same name. Because the class is declared in a source file, its moc
// output has to be included at the end.
class TstProjectFileTokens : public QObject
{
    Q_OBJECT

private slots:
    void valueHashOfHostBuild();
    void keyHashMatchesTokenHash();
    void tokenArrays_data();
    void tokenArrays();
    void emptyTextGivesEmptyOkBlock();
    void valueModeIsOneValue();
    void lineNumbersWrapAt16Bits();
    void textStopsAtZeroCharacter();
    void sizeHintSaysManyPastAUnit_data();
    void sizeHintSaysManyPastAUnit();
    void absentThenBlockIsSkippableByLength();
    void unclosedScopesFitTheBuffer_data();
    void unclosedScopesFitTheBuffer();
    void overlongPiecesAreCut_data();
    void overlongPiecesAreCut();
    void proFileReferenceCounting();
    void valueAppend_data();
    void valueAppend();
    void valueSliceSharingAndExtension();
    void valueListOperations();
    void lengthsPastAnyTextAreRefused();
};

void TstProjectFileTokens::valueHashOfHostBuild()
{
    // The other expectations call valueHash themselves and would follow a change to it unnoticed.
    // The fixed number is what makes such a change fail.
    const QString s = QStringLiteral("host_build");
    QCOMPARE(valueHash(s.constData(), s.size()), 0x0A545564u);
    QCOMPARE(valueHash(nullptr, 0), 0u);
}

void TstProjectFileTokens::keyHashMatchesTokenHash()
{
    const Units u = tokensOf(QStringLiteral("host_build"));
    // LineNumber 1, HashedWord, hash low, hash high, ...
    QCOMPARE(u.at(2), ushort(HashedWord));
    // Low half first, the reverse of what hashed does when it takes the hash apart.
    const uint tokenHash = uint(u.at(3)) | (uint(u.at(4)) << 16);
    QCOMPARE(ProValue::key("host_build").hashValue(), tokenHash);
    // Takes ten characters from position 1 of a longer text: the hash has to cover the slice
    // alone, not the x and y around it.
    QCOMPARE(ProValue(QStringLiteral("xhost_buildy"), 1, 10).hashValue(), tokenHash);
}

void TstProjectFileTokens::tokenArrays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<Units>("expected");

    // The unit after the assignment token is the size hint, here 3 for three words. The rows that
    // follow show when it is 0 instead.
    QTest::newRow("assignment with size hint")
        << QStringLiteral("X = a b c") << 1
        << line(1) + hword("X") + Units{AssignSet, 3} + word("a") + word("b") + word("c") + Units{ValueEnd};
    QTest::newRow("single word: no size hint")
        << QStringLiteral("X += a") << 1
        << line(1) + hword("X") + Units{AssignAppend, 0} + word("a") + Units{ValueEnd};
    // The value has two words, yet the hint is 0: what $$Y expands to is not known while parsing,
    // and it comes first.
    QTest::newRow("first piece an expansion: no size hint")
        << QStringLiteral("X *= $$Y b") << 1
        << line(1) + hword("X") + Units{AssignAppendUnique, 0, ushort(VarRef | NewWordFlag)} + hashed("Y")
               + word("b") + Units{ValueEnd};
    // Glued pieces count once, so a$$Y and the quoted $$Z give the hint 2. The first VarRef has no
    // NewWordFlag because it continues the word begun by a.
    QTest::newRow("glued pieces and quoted expansion")
        << QStringLiteral("X -= a$$Y \"$$Z\"") << 1
        << line(1) + hword("X") + Units{AssignRemove, 2} + word("a") + Units{VarRef} + hashed("Y")
               + Units{ushort(VarRef | QuotedFlag | NewWordFlag)} + hashed("Z") + Units{ValueEnd};
    // Property and variable names are stored with their hash, while the environment name has just
    // a length. Braces around a variable name leave no trace in the array.
    QTest::newRow("property, environment and braced references")
        << QStringLiteral("X ~= $$[QT_HOST_DATA/get] $$(HOME) $${V}") << 1
        << line(1) + hword("X") + Units{AssignReplace, 0, ushort(PropertyRef | NewWordFlag)}
               + hashed("QT_HOST_DATA/get") + Units{ushort(EnvRef | NewWordFlag)} + str("HOME")
               + Units{ushort(VarRef | NewWordFlag)} + hashed("V") + Units{ValueEnd};
    // The comma becomes ArgNext, and the blank between b and c starts a new word within the same
    // argument. ArgsEnd closes the call and ValueEnd the whole value.
    QTest::newRow("replace function call")
        << QStringLiteral("X = $$f(a, b c)") << 1
        << line(1) + hword("X") + Units{AssignSet, 0, ushort(FuncRef | NewWordFlag)} + hashed("f")
               + word("a") + Units{ArgNext} + word("b") + word("c") + Units{ArgsEnd, ValueEnd};
    QTest::newRow("continuation line marks the expansion's line")
        << QStringLiteral("X = a \\\n    $$Y") << 1
        << line(1) + hword("X") + Units{AssignSet, 2} + word("a") + line(2)
               + Units{ushort(VarRef | NewWordFlag)} + hashed("Y") + Units{ValueEnd};
    // A bare name is followed by Condition, whereas a call is complete with its ArgsEnd. Operators
    // are written before their right-hand side: And before b, Or before d.
    QTest::newRow("condition and test call")
        << QStringLiteral("!a:b(c)|d") << 1
        << line(1) + Units{Not} + hword("a") + Units{Condition, And} + hword("b")
               + Units{TestCall} + word("c") + Units{ArgsEnd, Or} + hword("d") + Units{Condition};
    // Branch is followed by two blocks, then and else, even if the text has one; the missing else
    // is the length 0. The body has no line token because it stands on the line already announced.
    QTest::newRow("scope with absent else-block")
        << QStringLiteral("x: a = 1") << 1
        << line(1) + hword("x") + Units{Condition, Branch}
               + block(hword("a") + Units{AssignSet, 0} + word("1") + Units{ValueEnd}) + len32(0);
    // With no then-part its length is 0, and the else-block follows directly. This one starts with
    // line(2), since it stands on a new line.
    QTest::newRow("else after a bare condition: absent then-block")
        << QStringLiteral("x\nelse: a = 1") << 1
        << line(1) + hword("x") + Units{Condition, Branch} + len32(0)
               + block(line(2) + hword("a") + Units{AssignSet, 0} + word("1") + Units{ValueEnd});
    QTest::newRow("braced scope with else")
        << QStringLiteral("x {\n  a = 1\n} else {\n  a = 2\n}") << 1
        << line(1) + hword("x") + Units{Condition, Branch}
               + block(line(2) + hword("a") + Units{AssignSet, 0} + word("1") + Units{ValueEnd})
               + block(line(4) + hword("a") + Units{AssignSet, 0} + word("2") + Units{ValueEnd});
    // A loop without a variable has an empty name with its three units. The length 4 + 5 covers
    // hword("ever"), which is four characters and four other units, plus ValueEnd; unlike the two
    // forms below, there is no ArgsEnd.
    QTest::newRow("for(ever)")
        << QStringLiteral("for(ever)") << 1
        << line(1) + Units{ForLoop} + hashed(QString()) + len32(4 + 5) + hword("ever")
               + Units{ValueEnd} + block(Units());
    // The length 5 covers the list expression: three units for the word L, then ArgsEnd and
    // ValueEnd. The loop body repeats line(1) although the line has not changed, unlike the body
    // of a plain scope.
    QTest::newRow("for(var, list)")
        << QStringLiteral("for(i, L): x = $$i") << 1
        << line(1) + Units{ForLoop} + hashed("i") + len32(5) + word("L") + Units{ArgsEnd, ValueEnd}
               + block(line(1) + hword("x") + Units{AssignSet, 0, ushort(VarRef | NewWordFlag)}
                       + hashed("i") + Units{ValueEnd});
    // Here the length is 7: one unit for VarRef, four for the hashed L, then ArgsEnd and ValueEnd.
    QTest::newRow("for(expression)")
        << QStringLiteral("for($$L)") << 1
        << line(1) + Units{ForLoop} + hashed(QString()) + len32(7) + Units{ushort(VarRef | NewWordFlag)}
               + hashed("L") + Units{ArgsEnd, ValueEnd} + block(Units());
    // The returned value comes before Return, so it is ready when that token is reached. The
    // one-line form puts And in front of it, which the braced form in the next row does not have.
    QTest::newRow("defineReplace with return")
        << QStringLiteral("defineReplace(f): return($$1)") << 1
        << line(1) + Units{DefineReplace} + hashed("f")
               + block(line(1) + Units{And, ushort(VarRef | NewWordFlag)} + hashed("1") + Units{Return});
    QTest::newRow("defineTest braced, break and next in a loop")
        << QStringLiteral("defineTest(t) {\n  for(x, L) {\n    next()\n    break()\n  }\n  return()\n}") << 1
        << line(1) + Units{DefineTest} + hashed("t")
               + block(line(2) + Units{ForLoop} + hashed("x") + len32(5) + word("L") + Units{ArgsEnd, ValueEnd}
                       + block(line(3) + Units{Next} + line(4) + Units{Break})
                       + line(6) + Units{Return});
    // The line number is put in while parsing, as an ordinary word, so no expansion is left in the
    // array. The hint is 0 as for other single words.
    QTest::newRow("_LINE_ on line 7")
        << QStringLiteral("X = $$_LINE_") << 7
        << line(7) + hword("X") + Units{AssignSet, 0} + word("7") + Units{ValueEnd};
    // The hint is 2 for three pieces: the dollar sign is glued to the hash sign and gets no
    // NewWordFlag.
    QTest::newRow("_FILE_ and literal specials")
        << QStringLiteral("X = $$_FILE_ $$LITERAL_HASH$$LITERAL_DOLLAR") << 1
        << line(1) + hword("X") + Units{AssignSet, 2} + word("no-file") + word("#") + word("$", 0)
               + Units{ValueEnd};
    QTest::newRow("parsed from line 0: no LineNumber")
        << QStringLiteral("a") << 0
        << hword("a") + Units{Condition};
    QTest::newRow("comment inside quotes: the open quote drops the value")
        << QStringLiteral("X = \"a#b\"") << 1
        << line(1) + hword("X") + Units{AssignSet, 0, ValueEnd};
}

void TstProjectFileTokens::tokenArrays()
{
    QFETCH(QString, text);
    QFETCH(int, firstLine);
    QFETCH(Units, expected);
    const Units actual = tokensOf(text, firstLine);
    QCOMPARE(dump(actual), dump(expected));
}

void TstProjectFileTokens::emptyTextGivesEmptyOkBlock()
{
    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(QString(), QStringLiteral("no-file"));
    QVERIFY(pro->isOk());
    QCOMPARE(pro->tokens().size(), 0);
    // Even an empty array ends in a readable 0, so code may look at the first unit without asking
    // for the size.
    QCOMPARE(pro->tokenPtr()[0], ushort(0));
    QCOMPARE(pro->refCount(), 1);
    pro->deref();
}

void TstProjectFileTokens::valueModeIsOneValue()
{
    QMakeParser parser(nullptr, nullptr, nullptr);
    // In this mode the text is a single value: blanks, the hash sign and the line break stay plain
    // characters, and $$c is still taken as an expansion. The array has no line token and no size
    // hint, and the text after the expansion is glued on with flags 0.
    ProFile *pro = parser.parseText(QStringLiteral("a b $$c # d\ne"), QStringLiteral("no-file"), 1, QMakeParser::ValueMode);
    const Units actual(pro->tokenPtr(), pro->tokenPtr() + pro->tokens().size());
    pro->deref();
    QCOMPARE(dump(actual), dump(word("a b ") + Units{VarRef} + hashed("c") + word(" # d\ne", 0) + Units{ValueEnd}));
}

void TstProjectFileTokens::lineNumbersWrapAt16Bits()
{
    // 65537 is 65536 + 1, so the stored line is 1.
    QCOMPARE(dump(tokensOf(QStringLiteral("a"), 65537)), dump(line(1) + hword("a") + Units{Condition}));
}

void TstProjectFileTokens::textStopsAtZeroCharacter()
{
    QString text = QStringLiteral("a = 1\n");
    // Everything after the zero character is ignored, so b = 2 leaves no tokens and causes no
    // error.
    text += QChar(0);
    text += QStringLiteral("b = 2\n");
    QCOMPARE(dump(tokensOf(text)),
             dump(line(1) + hword("a") + Units{AssignSet, 0} + word("1") + Units{ValueEnd}));
    // Past the first megabyte, which is looked through on its own.
    const QString comment = QStringLiteral("#") + QString(3 << 19, QLatin1Char('c')) + QLatin1Char('\n');
    QCOMPARE(dump(tokensOf(comment + text)),
             dump(line(2) + hword("a") + Units{AssignSet, 0} + word("1") + Units{ValueEnd}));
}

// The unit before a value counts its words up to what it holds; more say "many".
void TstProjectFileTokens::sizeHintSaysManyPastAUnit_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("hint");
    // 65535 is the largest count a unit holds. Cut to 16 bits, 65536 would read as 0 and 70000 as
    // 4464; both have to stay at 65535 instead.
    for (const int words : {65534, 65535, 65536, 70000, 200000})
        QTest::newRow(qPrintable(QString::number(words))) << words << qMin(words, 0xFFFF);
}

void TstProjectFileTokens::sizeHintSaysManyPastAUnit()
{
    QFETCH(int, words);
    QFETCH(int, hint);
    const Units u = tokensOf(QStringLiteral("X =") + QStringLiteral(" w").repeated(words));
    // LineNumber 1, HashedWord X (hash, length, name), AssignSet, the hint.
    const int at = 2 + 1 + 3 + 1 + 1;
    // The sum gives 8: units 0 and 1 are the line, 2 to 6 the hashed name X, 7 is AssignSet and 8
    // the hint.
    QCOMPARE(u.at(at - 1), ushort(AssignSet));
    QCOMPARE(int(u.at(at)), hint);
}

void TstProjectFileTokens::absentThenBlockIsSkippableByLength()
{
    const Units u = tokensOf(QStringLiteral("x\nelse: a = 1"));
    // Walk: LineNumber, HashedWord x, Condition, Branch, then-length.
    int i = 2 + 1 + 3 + 1 + 1 + 1;
    QCOMPARE(u.at(i - 1), ushort(Branch));
    const uint thenLen = uint(u.at(i)) | (uint(u.at(i + 1)) << 16);
    QCOMPARE(thenLen, 0u);
    // Steps over the two length units and the block itself. With the length 0 that is 9 + 2 = 11,
    // where the length of the else-block has to start.
    i += 2 + int(thenLen);
    const uint elseLen = uint(u.at(i)) | (uint(u.at(i + 1)) << 16);
    QVERIFY(elseLen > 0);
    QCOMPARE(u.at(i + 2), ushort(LineNumber));
    // The block starts at i + 2 and its length includes EndOfBlock, so its last unit is at i + 1 +
    // length. Here the length is 14, which puts EndOfBlock at 26 in an array of 27 units.
    QCOMPARE(u.at(i + 1 + int(elseLen)), ushort(EndOfBlock));
    QCOMPARE(i + 2 + int(elseLen), u.size());
}

void TstProjectFileTokens::unclosedScopesFitTheBuffer_data()
{
    QTest::addColumn<int>("depth");
    // The mode travels as an int, which spares a metatype declaration for the enum; the test casts
    // it back.
    QTest::addColumn<int>("mode");
    QTest::newRow("three, full") << 3 << int(QMakeParser::FullMode);
    QTest::newRow("three, test mode") << 3 << int(QMakeParser::TestMode);
    QTest::newRow("three hundred") << 300 << int(QMakeParser::FullMode);
}

// "x{" written many times on one line: each then-block holds the next scope, and
// the end of the text closes them all. Twelve units per two characters.
void TstProjectFileTokens::unclosedScopesFitTheBuffer()
{
    QFETCH(int, depth);
    QFETCH(int, mode);
    Units scopes;
    // Builds from the innermost scope outwards, wrapping the previous result on each pass. Three
    // passes give 36 units, to which the line token adds two.
    for (int i = 0; i < depth; ++i)
        scopes = hword("x") + Units{Condition, Branch} + block(scopes) + len32(0);
    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(QStringLiteral("x{").repeated(depth), QStringLiteral("no-file"), 1,
                                    QMakeParser::GrammarMode(mode));
    const Units actual(pro->tokenPtr(), pro->tokenPtr() + pro->tokens().size());
    // The missing braces make the file not ok, yet its array is complete: the blocks are closed
    // and their lengths filled in, as the comparison below shows.
    QVERIFY(!pro->isOk());
    pro->deref();
    QCOMPARE(dump(actual), dump(line(1) + scopes));
}

void TstProjectFileTokens::overlongPiecesAreCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Units>("expected");
    const QString a(70000, QLatin1Char('a'));
    const QString cut(0xFFFF, QLatin1Char('a'));
    // The cut affects the long word alone: c after it is still read, and the hint counts both.
    QTest::newRow("value word")
        << QStringLiteral("X = %1 c").arg(a)
        << line(1) + hword("X") + Units{AssignSet, 2} + word(cut) + word("c") + Units{ValueEnd};
    QTest::newRow("condition word")
        << a << line(1) + hword(cut) + Units{Condition};
    QTest::newRow("variable name")
        << QStringLiteral("X = $$%1").arg(a)
        << line(1) + hword("X") + Units{AssignSet, 0, ushort(VarRef | NewWordFlag)} + hashed(cut) + Units{ValueEnd};
    QTest::newRow("environment name")
        << QStringLiteral("X = $$(%1)").arg(a)
        << line(1) + hword("X") + Units{AssignSet, 0, ushort(EnvRef | NewWordFlag)} + str(cut) + Units{ValueEnd};
    // Without the cut, the characters after the first 65536 would be read as tokens.
    QString crafted = QStringLiteral("aaa");
    // From here the characters imitate tokens: a unit equal to Branch, then two that read as a
    // block length, low half first, of 0x7FFFFFFF.
    crafted += QChar(ushort(Branch));
    crafted += QChar(0xFFFF);
    crafted += QChar(0x7FFF);
    // 3 + 3 + 65530 makes 65536 characters, one more than a length unit can state; uncut, that
    // length would wrap to 0. The expected word lacks just the last b.
    crafted += QString(0xFFFF - 5, QLatin1Char('b'));
    QTest::newRow("word whose tail looks like tokens")
        << QStringLiteral("X = %1").arg(crafted)
        << line(1) + hword("X") + Units{AssignSet, 0} + word(crafted.left(0xFFFF)) + Units{ValueEnd};
}

// A length field holds at most 65535 units.
void TstProjectFileTokens::overlongPiecesAreCut()
{
    QFETCH(QString, text);
    QFETCH(Units, expected);
    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(text, QStringLiteral("no-file"), 1);
    const Units actual(pro->tokenPtr(), pro->tokenPtr() + pro->tokens().size());
    // A cut counts as an error, so a shortened name does not pass for the one that was written.
    // The array can still be read.
    QVERIFY(!pro->isOk());
    pro->deref();
    // Compares the vectors directly, as dump would make texts of tens of thousands of numbers.
    QVERIFY(actual == expected);
}

void TstProjectFileTokens::proFileReferenceCounting()
{
    ProFile *pro = new ProFile(QStringLiteral("(text)"));
    QCOMPARE(pro->refCount(), 1);
    // The name has no slash, so there is no directory to take from it.
    QVERIFY(pro->directoryName().isEmpty());
    pro->ref();
    QCOMPARE(pro->refCount(), 2);
    pro->deref();
    QCOMPARE(pro->refCount(), 1);
    pro->deref();   // destroyed; a leak checker would flag a missing delete

    ProFile *inDir = new ProFile(QStringLiteral(LF_TEST_DATA_DIR) + QStringLiteral("/nothere.kvopro"));
    // The file does not exist, but its directory must: canonicalPath resolves links and gives an
    // empty text for a missing directory.
    QCOMPARE(inDir->directoryName(), QDir(QStringLiteral(LF_TEST_DATA_DIR)).canonicalPath());
    inDir->deref();
}

void TstProjectFileTokens::valueAppend_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("pending");   // -1 no flag, 0 false, 1 true
    QTest::addColumn<bool>("skipEmptyFirst");
    QTest::addColumn<QString>("expected");

    // The flag tells whether a blank has already been dealt with. False asks for one before the
    // first item, true or no flag glues that item on, and an empty start gets no leading blank.
    QTest::newRow("empty, false pending: no leading blank") << QString() << QStringList{"a"} << 0 << false << "a";
    QTest::newRow("non-empty, false pending: one blank") << "x" << QStringList{"a"} << 0 << false << "x a";
    QTest::newRow("non-empty, true pending: glued") << "x" << QStringList{"a"} << 1 << false << "xa";
    QTest::newRow("no flag: glued") << "x" << QStringList{"a"} << -1 << false << "xa";
    QTest::newRow("list joined with blanks") << "x" << QStringList{"a", "b"} << 0 << false << "x a b";
    QTest::newRow("empty first skipped") << "x" << QStringList{"", "b"} << 0 << true << "x b";
    QTest::newRow("only empty first: nothing") << "x" << QStringList{""} << 0 << true << "x";
    // Same result as two rows above by another way: the empty item is glued to x, adding nothing,
    // and the blank comes from the second item. Above, the empty item was dropped before it could
    // add a blank of its own.
    QTest::newRow("empty first kept while pending") << "x" << QStringList{"", "b"} << 1 << true << "x b";
}

void TstProjectFileTokens::valueAppend()
{
    QFETCH(QString, start);
    QFETCH(QStringList, list);
    QFETCH(int, pending);
    QFETCH(bool, skipEmptyFirst);
    QFETCH(QString, expected);

    ProValue v(start);
    bool flag = pending == 1;
    v.appendList(ProValueList(list), pending < 0 ? nullptr : &flag, skipEmptyFirst);
    QCOMPARE(v.toText(), expected);
    // A list of one item has to give the same text as append with that item, flag included.
    if (list.size() == 1) {
        ProValue w(start);
        bool flag2 = pending == 1;
        w.append(ProValue(list.first()), pending < 0 ? nullptr : &flag2);
        // append is called without a way to skip empty items, so the row in which the single item
        // is skipped has nothing to compare.
        if (!(skipEmptyFirst && list.first().isEmpty()))
            QCOMPARE(w.toText(), expected);
    }
}

void TstProjectFileTokens::valueSliceSharingAndExtension()
{
    const QString text = QStringLiteral("alpha beta");
    ProValue a(text, 0, 5);
    ProValue b(text, 6, 4);
    QCOMPARE(a.toText(), QStringLiteral("alpha"));
    QCOMPARE(b.toText(), QStringLiteral("beta"));
    QVERIFY(a.constData() == text.constData());   // shares the buffer

    bool pending = false;
    // Both slices look into one buffer. Appending must move a to memory of its own; written in
    // place, the new characters would land on the text that b still shows.
    a.append(ProValue(QStringLiteral("x")), &pending);
    QCOMPARE(a.toText(), QStringLiteral("alpha x"));
    // The append sets the flag to say that the value now ends in fresh text.
    QVERIFY(pending);
    QCOMPARE(b.toText(), QStringLiteral("beta"));
    QCOMPARE(text, QStringLiteral("alpha beta"));

    ProValue c(b);
    c.append(ProValue(QStringLiteral("!")));
    QCOMPARE(c.toText(), QStringLiteral("beta!"));
    QCOMPARE(b.toText(), QStringLiteral("beta"));
    // The hash has to belong to the new text; one carried over from beta would make lookups by
    // name miss.
    QCOMPARE(c.hashValue(), valueHash(QStringLiteral("beta!").constData(), 5));

    QCOMPARE(ProValue(QStringLiteral("ab")) + ProValue(QStringLiteral("cd")), QStringLiteral("abcd"));
    QCOMPARE(ProValue() + ProValue(text, 6, 4), QStringLiteral("beta"));
}

void TstProjectFileTokens::valueListOperations()
{
    ProValueList list(QStringList{"b", "a", "b", "c", "a"});
    list.removeDuplicates();
    // The first occurrence of an item keeps its place and later ones go. The extra parentheses
    // stop the macro from splitting its arguments at the commas inside the braces.
    QCOMPARE(list.toTextList(), (QStringList{"b", "a", "c"}));
    QCOMPARE(list.join(QStringLiteral(", ")), QStringLiteral("b, a, c"));
    QCOMPARE(list.join(QLatin1Char(' ')), QStringLiteral("b a c"));
    QVERIFY(list.contains(ProValue(QStringLiteral("A")), Qt::CaseInsensitive));
    QVERIFY(!list.contains(ProValue(QStringLiteral("A")), Qt::CaseSensitive));
    QCOMPARE(ProValueList().join(QLatin1Char(' ')), QString());
}

// Three hundred copies of one shared text of ten million characters: their sum
// does not fit an int. Nothing is written past a buffer and nothing is changed.
void TstProjectFileTokens::lengthsPastAnyTextAreRefused()
{
    const ProValue big(QString(10000000, QLatin1Char('x')));
    ProValueList list;
    for (int i = 0; i < 300; ++i)
        list.append(big);
    // 300 times 10000000 characters plus 299 separators of length 1. The sum is above 2147483647,
    // so it has to be computed in 64 bits.
    QCOMPARE(list.joinedLength(1), qint64(3000000299));

    ProValue value(QStringLiteral("a"));
    value.appendList(list);
    QCOMPARE(value.toText(), QStringLiteral("a"));
    bool pending = false;
    value.appendList(list, &pending);
    QCOMPARE(value.toText(), QStringLiteral("a"));
    // Unlike after a successful append, the flag stays false, so the caller can go on as if the
    // call had not been made.
    QVERIFY(!pending);
    // A null text marks the refusal.
    QVERIFY(list.join(QLatin1Char(' ')).isNull());

    const ProValue abc(QStringLiteral("abc"));
    // Adding start and length here would overflow an int. The length has to be limited to the two
    // characters left after position 1, and a start past the end gives an empty value.
    QCOMPARE(abc.mid(1, std::numeric_limits<int>::max()).toText(), QStringLiteral("bc"));
    QCOMPARE(abc.mid(std::numeric_limits<int>::max(), 1).toText(), QString());
}

QTEST_GUILESS_MAIN(TstProjectFileTokens)
#include "tst_projectfile_tokens.moc"
