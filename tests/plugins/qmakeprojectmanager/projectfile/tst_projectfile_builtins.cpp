/*
 * Tests the built-in functions of the project file evaluator from two sides: whole evaluations of
 * small project files, and the helpers in QMakeBuiltinHelpers called directly. For table-driven
 * tests QtTest calls the function ending in _data first, then the test once per row, where QFETCH
 * reads the row's columns by name. The evaluation tests write a project to a temporary directory,
 * run it through a BuiltinRun and compare what its handler recorded. Each evaluation gets its own
 * run and directory, so no evaluator state passes from one test to the next.
 */
#include "builtincases.h"

#include "projectfile/evaluatorstatics.h"
#include "projectfile/profileevaluatorcore.h"
#include "projectfile/qmakebuiltinhelpers.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace H = QMakeBuiltinHelpers;

// addColumn and QFETCH carry their values through QMetaType, so a type of our own has to be
// declared here before it can be a column.
Q_DECLARE_METATYPE(BuiltinCase)

class TstProjectFileBuiltins : public QObject
{
    Q_OBJECT

private slots:
    // Whole evaluations, one table per function (builtins/*.cases).
    void replaceFunctions_data();
    void replaceFunctions();
    void testFunctions_data();
    void testFunctions();

    void nameTables();
    void unknownIdsAreNotImplemented();
    void resultSources();
    void messagesSubstituteEnvironment();
    void shadowedUnderSourceRoot();
    void cacheFilesUnderOutputDirectory();

    // The helpers on their own.
    void formatNumber_data();
    void formatNumber();
    void memberIndexes_data();
    void memberIndexes();
    void escapeExpand_data();
    void escapeExpand();
    void quoteForProjectFile_data();
    void quoteForProjectFile();
    void trueValues_data();
    void trueValues();
    void numbersOrText_data();
    void numbersOrText();
    void dependencies_data();
    void dependencies();
    void sectionsAsQStringSection_data();
    void sectionsAsQStringSection();
    void jsonCutAsksAsItScans_data();
    void jsonCutAsksAsItScans();
    void linesAsATextStreamReadsThem_data();
    void linesAsATextStreamReadsThem();
    void lineScanAsksAsItGoes();

private:
    // These two stay outside the slots section because QtTest runs private slots as tests of their
    // own.
    void loadCases(const QString &fileName);
    void runCase();
};

// A failing QVERIFY returns from this helper only, not from its caller. That is enough as long as
// the call stays the last statement of the _data functions.
void TstProjectFileBuiltins::loadCases(const QString &fileName)
{
    QTest::addColumn<BuiltinCase>("builtinCase");
    QString errorText;
    // The macro has to expand to a string literal, since the compiler joins it to the text beside
    // it.
    const QVector<BuiltinCase> cases =
        readBuiltinCases(QStringLiteral(LF_TEST_DATA_DIR "/builtins/") + fileName, &errorText);
    QVERIFY2(errorText.isEmpty(), qPrintable(errorText));
    // A table that reads without error but yields no case is a failure too; otherwise the test
    // could pass having checked nothing.
    QVERIFY(!cases.isEmpty());
    for (const BuiltinCase &c : cases)
        QTest::newRow(qPrintable(c.function + QStringLiteral(": ") + c.title)) << c;
}

// Shared body of replaceFunctions and testFunctions. QFETCH works in a helper because it looks up
// the current row, whichever function asks.
void TstProjectFileBuiltins::runCase()
{
    QFETCH(BuiltinCase, builtinCase);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The same cleaned path names the evaluated file and replaces %DIR% below, so both sides of
    // the comparisons spell the directory alike.
    const QString path = QDir::cleanPath(dir.path());
    QVERIFY(writeBuiltinCaseFiles(builtinCase, path, QStringLiteral("TEMPLATE = aux\n")));
    BuiltinRun run;
    // The result is kept and not verified at once, because a case may expect the evaluation to
    // fail.
    const bool ok = run.evaluate(path + QStringLiteral("/test.pro"));
    // The directory has a new name on each run, so the tables write %DIR% for it: "%DIR%/a.pri" is
    // compared as the temporary path followed by "/a.pri".
    QStringList expectedOutput = builtinCase.expectedOutput;
    QStringList expectedMessages = builtinCase.expectedMessages;
    expectedOutput.replaceInStrings(QStringLiteral("%DIR%"), path);
    expectedMessages.replaceInStrings(QStringLiteral("%DIR%"), path);
    // Joined, so that a difference shows every line.
    QCOMPARE(run.handler.output.join(QLatin1Char('\n')), expectedOutput.join(QLatin1Char('\n')));
    QCOMPARE(run.handler.messages.join(QLatin1Char('\n')), expectedMessages.join(QLatin1Char('\n')));
    // Compared last: QCOMPARE returns at the first mismatch, so a difference in the texts, which
    // tells more, is reported before a wrong result.
    QCOMPARE(ok, builtinCase.expectedResult);
}

void TstProjectFileBuiltins::replaceFunctions_data()
{
    loadCases(QStringLiteral("replace.cases"));
}

void TstProjectFileBuiltins::replaceFunctions()
{
    runCase();
}

void TstProjectFileBuiltins::testFunctions_data()
{
    loadCases(QStringLiteral("test.cases"));
}

void TstProjectFileBuiltins::testFunctions()
{
    runCase();
}

// Pins names to ids. Looking up a missing name in the hash yields 0, so each nonzero id checked
// here also proves that the name is registered.
void TstProjectFileBuiltins::nameTables()
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    QCOMPARE(statics.replaceFunctionIds.size(), 40);
    // This counts names, not ids: equals and isEqual share id 4, and CONFIG and isActiveConfig
    // share id 10, as checked below.
    QCOMPARE(statics.testFunctionIds.size(), 31);
    QCOMPARE(statics.replaceFunctionIds.value(ProValue::key("member")), 1);
    QCOMPARE(statics.replaceFunctionIds.value(ProValue::key("files")), 25);
    QCOMPARE(statics.replaceFunctionIds.value(ProValue::key("prompt")), 26);
    QCOMPARE(statics.replaceFunctionIds.value(ProValue::key("re_escape")), 27);
    QCOMPARE(statics.replaceFunctionIds.value(ProValue::key("shell_quote")), 40);
    QCOMPARE(statics.testFunctionIds.value(ProValue::key("equals")), 4);
    QCOMPARE(statics.testFunctionIds.value(ProValue::key("isEqual")), 4);
    QCOMPARE(statics.testFunctionIds.value(ProValue::key("CONFIG")), 10);
    QCOMPARE(statics.testFunctionIds.value(ProValue::key("isActiveConfig")), 10);
    QCOMPARE(statics.testFunctionIds.value(ProValue::key("if")), 25);
    QCOMPARE(statics.testFunctionIds.value(ProValue::key("cache")), 29);
}

// Calls the dispatchers directly with ids that belong to no function, which a script could not
// reach by name. Adding a built-in with one of these ids means choosing another id here.
void TstProjectFileBuiltins::unknownIdsAreNotImplemented()
{
    BuiltinRun run;
    ProFileEvaluatorCore *core = run.evaluator.core();
    const ProValueList args(ProValue(QStringLiteral("x")));
    // 41 lies just above the highest replace function id, 40, and 0 just below the lowest; both
    // must give an empty list and a message.
    QVERIFY(core->callBuiltinReplace(41, ProValue("bogus"), args).isEmpty());
    QVERIFY(core->callBuiltinReplace(0, ProValue("zero"), args).isEmpty());
    // An unknown test function counts as false and not as an error step, although its message has
    // the type EvalError like the others.
    QCOMPARE(core->callBuiltinTest(30, ProValue("other"), args), StepFalse);
    QCOMPARE(run.handler.messages,
             QStringList({QStringLiteral("Function 'bogus' is not implemented."),
                          QStringLiteral("Function 'zero' is not implemented."),
                          QStringLiteral("Function 'other' is not implemented.")}));
    QCOMPARE(run.handler.types, QVector<int>(3, QMakeHandler::EvalError));
}

// Checks which file a value is attributed to, by asking for the values of each variable that
// belong to the parsed file.
void TstProjectFileBuiltins::resultSources()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir::cleanPath(dir.path()) + QStringLiteral("/test.pro");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("V = a b\n"
            "J = $$join(V, -)\n"
            "U = $$upper(x)\n"
            "S = $$size(V)\n"
            "F = $$format_number(5)\n"
            "E = $$escape_expand(same)\n");
    // Closing flushes the buffered text to disk; the parser opens the file by its path and would
    // otherwise find it empty or cut short.
    f.close();
    BuiltinRun run;
    ProFile *pro = run.parser.parseFile(path, QMakeParser::ParseCached);
    QVERIFY(pro);
    QVERIFY(run.evaluator.evaluateProFile(pro));
    // Values from the file itself or computed from its words belong to it;
    // counts and formatted numbers belong to no file.
    QCOMPARE(run.evaluator.valuesOfFile(QStringLiteral("J"), pro), QStringList(QStringLiteral("a-b")));
    QCOMPARE(run.evaluator.valuesOfFile(QStringLiteral("U"), pro), QStringList(QStringLiteral("X")));
    // The argument holds no escape, so the text comes back unchanged and keeps its file.
    QCOMPARE(run.evaluator.valuesOfFile(QStringLiteral("E"), pro), QStringList(QStringLiteral("same")));
    QVERIFY(run.evaluator.valuesOfFile(QStringLiteral("S"), pro).isEmpty());
    QVERIFY(run.evaluator.valuesOfFile(QStringLiteral("F"), pro).isEmpty());
    // Shows that S was really assigned, with 2 for the words a and b. The empty list above
    // therefore comes from the attribution and not from a failed call.
    QCOMPARE(run.evaluator.variableValues(QStringLiteral("S")), QStringList(QStringLiteral("2")));
    // Gives back the reference that parseFile returned, after the last use of pro as a filter.
    pro->deref();
}

// A reference written $(NAME), with one dollar sign, is still in the text when message() gets it
// and is replaced from the environment there.
void TstProjectFileBuiltins::messagesSubstituteEnvironment()
{
    // Set before the evaluation, which reads it, and removed at the end because the environment is
    // shared by the whole process.
    qputenv("LF_BUILTINS_TEST_VALUE", "from-env");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir::cleanPath(dir.path()) + QStringLiteral("/test.pro");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("message(value $(LF_BUILTINS_TEST_VALUE))\n");
    f.close();
    BuiltinRun run;
    QVERIFY(run.evaluate(path));
    QCOMPARE(run.handler.output, QStringList(QStringLiteral("Project MESSAGE: value from-env")));
    qunsetenv("LF_BUILTINS_TEST_VALUE");
}

// A path under the source root maps to the same place under the build root; a path outside it maps
// to nothing.
void TstProjectFileBuiltins::shadowedUnderSourceRoot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString src = QDir::cleanPath(dir.path()) + QStringLiteral("/src");
    // Creates src as well as sub. The build root is not created, as the test compares path texts
    // only.
    QVERIFY(QDir().mkpath(src + QStringLiteral("/sub")));
    QFile f(src + QStringLiteral("/sub/test.pro"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // x.pri is taken relative to the directory of test.pro, giving src/sub/x.pri, and replacing
    // the source root makes it /build/sub/x.pri. The bars around the second call make its empty
    // result visible in the output.
    f.write("message($$shadowed(x.pri))\n"
            "message(|$$shadowed(/elsewhere/y)|)\n");
    f.close();
    BuiltinRun run;
    // Has to come before the evaluation, since the mapping rests on these two roots.
    run.globals.setSourceBuildDirs(src, QStringLiteral("/build"));
    QVERIFY(run.evaluate(src + QStringLiteral("/sub/test.pro")));
    QCOMPARE(run.handler.output, QStringList({QStringLiteral("Project MESSAGE: /build/sub/x.pri"),
                                              QStringLiteral("Project MESSAGE: ||")}));
}

void TstProjectFileBuiltins::cacheFilesUnderOutputDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir::cleanPath(dir.path()) + QStringLiteral("/test.pro");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The third line repeats the first and has to pass without a message. The fourth has one
    // argument too many and causes the single message expected below. The include succeeds only if
    // the cache file can be read back during the same evaluation.
    f.write("cache()\n"
            "cache(, super)\n"
            "cache()\n"
            "cache(a, b, c, d)\n"
            "message($$_QMAKE_CACHE_ | $$_QMAKE_SUPER_CACHE_)\n"
            "include(/out/dir/.qmake.cache): message(written)\n");
    f.close();
    BuiltinRun run;
    // The trailing slash is deliberate input: the expected paths contain one slash before the file
    // name, not two.
    run.evaluator.setOutputDirectory(QStringLiteral("/out/dir/"));
    // The evaluation still succeeds, so the wrong call of cache() is reported without ending it.
    QVERIFY(run.evaluate(path));
    QCOMPARE(run.handler.output,
             QStringList({QStringLiteral("Project MESSAGE: /out/dir/.qmake.cache | /out/dir/.qmake.super"),
                          QStringLiteral("Project MESSAGE: written")}));
    QCOMPARE(run.handler.messages,
             QStringList(QStringLiteral("cache(var, [set|add|sub] [transient] [super|stash], [srcvar]) "
                                        "requires one to three arguments.")));
    // The core's own members must name the same files as the variables that the script printed.
    ProFileEvaluatorCore *core = run.evaluator.core();
    QCOMPARE(core->cacheFile, QStringLiteral("/out/dir/.qmake.cache"));
    QCOMPARE(core->superCacheFile, QStringLiteral("/out/dir/.qmake.super"));
    // The entries exist in the virtual file system only, while the evaluation runs.
    QVERIFY(!run.vfs.fileExists(QStringLiteral("/out/dir/.qmake.cache")));
    // The directory on disk stays untouched as well: the cache was written to the virtual file
    // system alone.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/out/dir/.qmake.cache")));
}

// The options column is split at blanks by the test. A row with an error text expects the call to
// fail with exactly that text.
void TstProjectFileBuiltins::formatNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    QTest::newRow("plain") << "42" << "" << "42" << "";
    // 255 is ff in base 16; two digits leave four places of the width 6 for zeros.
    QTest::newRow("hex zero padded") << "255" << "obase=16 width=6 zeropad" << "0000ff" << "";
    // Four blanks, as the padding rule gives (width 6 minus two digits).
    QTest::newRow("left align wins over zero pad") << "255" << "obase=16 width=6 zeropad leftalign" << "ff    " << "";
    // The width counts the sign: "-5" takes two places, so two blanks precede it.
    QTest::newRow("negative right aligned") << "-5" << "width=4" << "  -5" << "";
    // Zeros go between the sign and the digits, giving -005 and not 00-5.
    QTest::newRow("negative zero padded") << "-5" << "width=4 zeropad" << "-005" << "";
    // The plus sign takes a place too: "+7" in a width of 3 leaves one blank.
    QTest::newRow("always sign") << "7" << "alwayssign width=3" << " +7" << "";
    // Without a width, padsign puts a blank where a negative number would have its minus.
    QTest::newRow("pad sign") << "7" << "padsign" << " 7" << "";
    QTest::newRow("width smaller than text") << "12345" << "width=2" << "12345" << "";
    QTest::newRow("input base") << "ff" << "ibase=16" << "255" << "";
    QTest::newRow("binary output") << "5" << "obase=2" << "101" << "";
    // A width that is no number counts as 0, which means no padding, and is not reported.
    QTest::newRow("bad width reads 0") << "5" << "width=x" << "5" << "";
    // The magnitude 2^63 does not fit a signed 64-bit integer, so plainly negating the number
    // would overflow. The expected text is a minus and the magnitude, not the two's complement
    // bits.
    QTest::newRow("smallest 64-bit") << "-9223372036854775808" << "obase=16" << "-8000000000000000" << "";
    QTest::newRow("float") << "1.5" << "" << ""
                           << "format_number(): floats are currently not supported.";
    QTest::newRow("malformed") << "12" << "ibase=2" << ""
                               << "format_number(): malformed number 12 for base 2.";
    QTest::newRow("bad option") << "1" << "width=2 bogus" << ""
                                << "format_number(): invalid format option bogus.";
    // Options are examined before the number, so with both wrong the option is the one reported.
    QTest::newRow("option checked before float") << "1.5" << "bogus" << ""
                                                 << "format_number(): invalid format option bogus.";
}

void TstProjectFileBuiltins::formatNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, options);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    QString result;
    QString errorText;
    // Skipping empty parts turns an empty column into no options at all, and not into one empty
    // option that would be looked at as a name.
    const bool ok = H::formatNumber(number, options.split(QLatin1Char(' '), Qt::SkipEmptyParts), &result,
                                    &errorText);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(errorText, error);
    // After a failure the result is left unchecked; callers get no promise about it here.
    if (ok)
        QCOMPARE(result, expected);
}

// The arguments column holds what follows the variable name in a call of member(), which is why
// the messages call the first of them argument 2. The count is the length of the list indexed.
void TstProjectFileBuiltins::memberIndexes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<int>>("expected");
    QTest::addColumn<QString>("error");

    QTest::newRow("default first") << QStringList() << 3 << QVector<int>{0} << "";
    // The default index 0 lies outside an empty list, which gives no indexes and no error.
    QTest::newRow("empty list") << QStringList() << 0 << QVector<int>() << "";
    QTest::newRow("single") << QStringList{"2"} << 3 << QVector<int>{2} << "";
    // Negative positions count from the end: -1 + 3 = 2.
    QTest::newRow("negative start") << QStringList{"-1"} << 3 << QVector<int>{2} << "";
    QTest::newRow("forward range") << QStringList{"0", "2"} << 3 << QVector<int>{0, 1, 2} << "";
    // With the start after the end the indexes run downwards, so member() can return elements in
    // reverse.
    QTest::newRow("backward range") << QStringList{"3", "1"} << 4 << QVector<int>{3, 2, 1} << "";
    QTest::newRow("dotted backward") << QStringList{"1..0"} << 3 << QVector<int>{1, 0} << "";
    // Both ends are shifted by the count: -2 + 3 = 1 and -1 + 3 = 2.
    QTest::newRow("dotted negative") << QStringList{"-2..-1"} << 3 << QVector<int>{1, 2} << "";
    QTest::newRow("start outside") << QStringList{"3"} << 3 << QVector<int>() << "";
    // A range reaching outside the list yields nothing at all; it is not cut down to the valid
    // part 0 to 2.
    QTest::newRow("end outside") << QStringList{"0", "5"} << 3 << QVector<int>() << "";
    // -4 + 3 = -1 is still before the first element, so the result is empty, again without an
    // error.
    QTest::newRow("too negative") << QStringList{"-4"} << 3 << QVector<int>() << "";
    QTest::newRow("bad start") << QStringList{"x"} << 3 << QVector<int>()
                               << "member() argument 2 (start) 'x' invalid.";
    // The dotted form already names an end, so giving a second argument makes the start invalid,
    // and the message quotes it whole.
    QTest::newRow("range with end") << QStringList{"0..1", "1"} << 3 << QVector<int>()
                                    << "member() argument 2 (start) '0..1' invalid.";
    QTest::newRow("bad range part") << QStringList{"1.."} << 3 << QVector<int>()
                                    << "member() argument 2 (start) '1..' invalid.";
    QTest::newRow("blank is no number") << QStringList{" 1"} << 3 << QVector<int>()
                                        << "member() argument 2 (start) ' 1' invalid.";
    QTest::newRow("bad end") << QStringList{"0", "e"} << 3 << QVector<int>()
                             << "member() argument 3 (end) 'e' invalid.";
}

void TstProjectFileBuiltins::memberIndexes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, count);
    QFETCH(QVector<int>, expected);
    QFETCH(QString, error);
    QVector<int> indexes;
    QString errorText;
    QCOMPARE(H::memberIndexes(arguments, count, &indexes, &errorText), error.isEmpty());
    QCOMPARE(errorText, error);
    // Checked after failures too: the rows with an error expect that no indexes were stored.
    QCOMPARE(indexes, expected);
}

// The literals are escaped for C++ as well: "a\\nb" is the four characters a, backslash, n, b.
void TstProjectFileBuiltins::escapeExpand_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("line feed") << "a\\nb" << "a\nb";
    QTest::newRow("tab and return") << "\\t\\r" << "\t\r";
    // Two backslashes form a pair that is kept as it is. The scan has to step over both, or the
    // second one and the n would be read as a line feed.
    QTest::newRow("doubled backslash stays") << "a\\\\nb" << "a\\\\nb";
    QTest::newRow("other escape stays") << "a\\qb" << "a\\qb";
    // Nothing follows the backslash, so the lookahead must stop at the end of the text.
    QTest::newRow("trailing backslash") << "a\\" << "a\\";
}

void TstProjectFileBuiltins::escapeExpand()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(H::escapeExpand(input), expected);
}

// The expected texts are what a project file has to contain for the parser to read the value back
// as one word.
void TstProjectFileBuiltins::quoteForProjectFile_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc" << "abc";
    // Without the quotes an empty value would leave no trace in the list it is written to.
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("blank") << "a b" << "\"a b\"";
    // A bare # starts a comment in a project file and would cut off the rest of the line.
    QTest::newRow("hash") << "a#b" << "a$${LITERAL_HASH}b";
    // Four characters, each given a backslash of its own. None of them is a blank, so the value is
    // not put in quotes.
    QTest::newRow("specials") << "\\\"'$" << "\\\\\\\"\\'\\$";
    // The project file gets two backslashes before the t: the parser uses up one, and
    // escape_expand receives the other with the t.
    QTest::newRow("tab") << "a\tb" << "a$$escape_expand(\\\\t)b";
    // Neighbouring control characters share one call of escape_expand, which is closed before the
    // ordinary x. In the C++ literal the hex escape ends before x, as x is no hex digit.
    QTest::newRow("control run") << "\n\r\x01x" << "$$escape_expand(\\\\n\\\\r\\\\x01)x";
    // The open call has to be closed at the end of the text too, where no ordinary character
    // follows to do it.
    QTest::newRow("control at end") << "a\n" << "a$$escape_expand(\\\\n)";
}

void TstProjectFileBuiltins::quoteForProjectFile()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(H::quoteForProjectFile(value), expected);
}

void TstProjectFileBuiltins::trueValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("one") << "1" << true;
    // Numbers other than 0 count as true, negative ones included.
    QTest::newRow("minus two") << "-2" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("false") << "false" << false;
    // Only the word true, in either case, and numbers can be true; other words are false.
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
}

void TstProjectFileBuiltins::trueValues()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(H::isTrueValue(text), expected);
}

void TstProjectFileBuiltins::numbersOrText_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("sign");
    // As text "10" would sort before "9"; the positive sign shows that two numbers are compared by
    // value.
    QTest::newRow("numbers") << "10" << "9" << 1;
    QTest::newRow("negative numbers") << "-10" << "-9" << -1;
    QTest::newRow("equal numbers") << "7" << "7" << 0;
    QTest::newRow("text") << "abc" << "abd" << -1;
    // One side is no number, so both are compared as text, where the character 1 comes before 9.
    QTest::newRow("number against text") << "10" << "9a" << -1;
    // Text is compared by character code: B is 66 and a is 97.
    QTest::newRow("upper before lower") << "B" << "a" << -1;
}

void TstProjectFileBuiltins::numbersOrText()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, sign);
    const int cmp = H::compareNumbersOrText(left, right);
    // Only the sign has a meaning, so any negative or positive result is reduced to -1 or 1 before
    // comparing.
    QCOMPARE(cmp < 0 ? -1 : (cmp > 0 ? 1 : 0), sign);
}

// The expected order puts a value before the ones it depends on, as libraries are listed for a
// linker.
void TstProjectFileBuiltins::dependencies_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("graph");   // "x:y z" = x depends on y and z
    QTest::addColumn<bool>("resolve");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("chain") << QStringList{"a", "b"} << QStringList{"a:b"} << false << QStringList{"a", "b"};
    // A value is output once nothing left depends on it. In a cycle that never happens, so both
    // values are missing from the result.
    QTest::newRow("cycle") << QStringList{"a", "b"} << QStringList{"a:b", "b:a"} << false << QStringList();
    QTest::newRow("cycle beside a free value") << QStringList{"a", "b", "c"} << QStringList{"a:b", "b:a"}
                                               << false << QStringList{"c"};
    // b and c are followed as dependencies but were not asked for; only resolving adds them to the
    // result.
    QTest::newRow("sort keeps only items") << QStringList{"a"} << QStringList{"a:b", "b:c"} << false
                                           << QStringList{"a"};
    QTest::newRow("resolve adds dependencies") << QStringList{"a"} << QStringList{"a:b", "b:c"} << true
                                               << QStringList{"a", "b", "c"};
    QTest::newRow("diamond") << QStringList{"a", "d"} << QStringList{"a:b c", "b:d", "c:d"} << false
                             << QStringList{"a", "d"};
    // d has to wait for both b and c, so it comes last. The order of c before b is fixed here as
    // well, though the dependencies would allow either.
    QTest::newRow("diamond resolved") << QStringList{"a"} << QStringList{"a:b c", "b:d", "c:d"} << true
                                      << QStringList{"a", "c", "b", "d"};
    QTest::newRow("a dependency named twice") << QStringList{"a", "b"} << QStringList{"a:b b"} << false
                                              << QStringList{"a", "b"};
    // Each level names the one below twice: counting a dependee once for each
    // name would free the top value 2^20 times.
    QStringList doubled;
    QStringList chain;
    // Builds "a20:a19 a19" down to "a1:a0 a0" and the matching result a20 to a1. The bottom value
    // a0 has no line of its own, so it is appended in the row below.
    for (int level = 20; level > 0; --level) {
        doubled << QStringLiteral("a%1:a%2 a%2").arg(level).arg(level - 1);
        chain << QStringLiteral("a%1").arg(level);
    }
    QTest::newRow("dependencies named twice on 20 levels") << QStringList{"a20"} << doubled << true
                                                           << chain + QStringList{"a0"};
}

void TstProjectFileBuiltins::dependencies()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, graph);
    QFETCH(bool, resolve);
    QFETCH(QStringList, expected);
    QHash<QString, ProValueList> vars;
    for (const QString &edge : graph) {
        const int colon = edge.indexOf(QLatin1Char(':'));
        // "a:b c" becomes the variable a.depends with the values b and c, the name that the lookup
        // passed to sortDependencies is asked for.
        vars.insert(edge.left(colon) + QStringLiteral(".depends"),
                    ProValueList(edge.mid(colon + 1).split(QLatin1Char(' '))));
    }
    // The last function answers whether to stop; returning false lets the sort run to its end. The
    // lookup gives an empty list for values without a line in the graph.
    const ProValueList result = H::sortDependencies(ProValueList(items), QString(),
                                                    QStringList(QStringLiteral(".depends")), resolve,
                                                    [&vars](const QString &name) { return vars.value(name); },
                                                    [](qint64) { return false; });
    QCOMPARE(result.toTextList(), expected);
}

void TstProjectFileBuiltins::sectionsAsQStringSection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    // Chosen for the edges: no text, separators at either end or doubled, and runs of a, where the
    // separator aa could match at overlapping places.
    const QStringList texts = {"", "a", "/", "a/b/c", "/a//b/", "//", "aaa", "aaaa", "abcab", "ab ab ab"};
    const QStringList separators = {"/", "", "a", "aa", "ab", " ab", "x"};
    for (const QString &text : texts) {
        for (const QString &separator : separators)
            QTest::newRow(qPrintable(QStringLiteral("'%1' at '%2'").arg(text, separator))) << text << separator;
    }
}

// section finds only the sections it needs, with QString::section's results for
// every start and end, counted from either side.
void TstProjectFileBuiltins::sectionsAsQStringSection()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    // Goes beyond the sections on both sides: "a/b/c" has three at "/", so -7 and 7 lie outside.
    // It also covers starts that come after the end.
    for (int start = -7; start <= 7; ++start) {
        for (int end = -7; end <= 7; ++end) {
            QCOMPARE(H::sectionOf(text, separator, start, end), text.section(separator, start, end));
        }
    }
}

// The scan that takes long arrays out of a JSON text asks at least once per
// 64 KB it goes through, strings and escaped nulls included, and ends when told.
void TstProjectFileBuiltins::jsonCutAsksAsItScans_data()
{
    QTest::addColumn<QByteArray>("json");
    // 2^18 times two bytes and a last zero make 524,289 bytes, so each row is scanned over at
    // least eight stretches of 64 KB.
    const QByteArray zeros = QByteArray("0,").repeated(1 << 18) + '0';
    QTest::newRow("a long array") << '[' + zeros + ']';
    QTest::newRow("a long array inside an array") << "[[" + zeros + "]]";
    QTest::newRow("a long array inside an object") << "{\"a\": [" + zeros + "]}";
    QTest::newRow("a long string beside a long array")
        << "[\"" + QByteArray(1 << 19, 'a') + "\", [" + zeros + "]]";
    // Six bytes for each null make 393,216 bytes of string before the zeros begin.
    QTest::newRow("escaped nulls") << "[\"" + QByteArray("\\u0000").repeated(1 << 16) + "\", " + zeros + ']';
}

void TstProjectFileBuiltins::jsonCutAsksAsItScans()
{
    QFETCH(QByteArray, json);
    int questions = 0;
    H::JsonCut cut;
    QCOMPARE(H::cutJsonArrays(json, 1 << 16, &cut,
                              [&](qint64) {
                                  ++questions;
                                  return false;
                              }),
             H::JsonCutResult::Cut);
    // The array in brackets alone has 524,291 bytes, which asks for at least 8 questions.
    QVERIFY2(questions >= json.size() / (1 << 16),
             qPrintable(QStringLiteral("%1 questions over %2 bytes").arg(questions).arg(json.size())));
    // Stops at the first, a middle and the last question. The check above guarantees at least 8
    // questions, so the middle one is never number 0, and the last relies on a repeated scan
    // asking equally often.
    for (const int answerAt : {1, questions / 2, questions}) {
        int asked = 0;
        QCOMPARE(H::cutJsonArrays(json, 1 << 16, &cut, [&](qint64) { return ++asked == answerAt; }),
                 H::JsonCutResult::Stopped);
        // No question may follow the one answered with stop.
        QCOMPARE(asked, answerAt);
    }
}

void TstProjectFileBuiltins::linesAsATextStreamReadsThem_data()
{
    QTest::addColumn<QString>("text");
    // Covers empty lines, a last line without an end, and carriage returns alone, doubled or
    // before a line feed, where a hand-written scan most easily differs from the stream.
    const char *const texts[] = {"", "\n", "a", "a\n", "a\nb", "a\n\nb\n", "\n\n", "a\r\n", "a\r\nb\r\n",
                                 "a\r", "\r", "\r\n", "\r\r\n", "a\rb", "a\r\rb\r\r", "\n\r", "a\r\n\r",
                                 " a \t\n  \n", "\r\n\r\n"};
    // Line ends are spelled out in the row names so that they can be told apart in the test log.
    for (const char *text : texts)
        QTest::newRow(qPrintable(QString::fromLatin1(text).replace(QLatin1Char('\n'), QLatin1String("\\n"))
                                     .replace(QLatin1Char('\r'), QLatin1String("\\r"))))
            << QString::fromLatin1(text);
}

// $$cat(file, lines) and the lines of its other modes are the lines QTextStream reads.
void TstProjectFileBuiltins::linesAsATextStreamReadsThem()
{
    QFETCH(QString, text);
    QStringList expected;
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    while (!stream.atEnd())
        expected << stream.readLine();
    QStringList lines;
    QVERIFY(H::forEachLine(
        text,
        [&](int from, int length) {
            // Lines arrive as a position and a length in the text, so the callback copies the part
            // it wants to keep.
            lines << text.mid(from, length);
            return true;
        },
        [](qint64) { return false; }));
    QCOMPARE(lines, expected);
}

// A text of many lines, or one long line, asks at least once per 64 K characters,
// and stops at the question that says so.
void TstProjectFileBuiltins::lineScanAsksAsItGoes()
{
    // Both texts have 2^20 characters: one in 524,288 short lines, the other in a single line that
    // is never ended. Asking only between lines would fail on the second.
    for (const QString &text : {QStringLiteral("a\n").repeated(1 << 19), QString(1 << 20, QLatin1Char('a'))}) {
        int questions = 0;
        int lines = 0;
        QVERIFY(H::forEachLine(
            text,
            [&](int, int) {
                ++lines;
                return true;
            },
            [&](qint64) {
                ++questions;
                return false;
            }));
        // 2^20 / 2^16 - 1 = 15 questions are required; one less than the number of blocks, as the
        // last block may end without a question.
        QVERIFY2(questions >= text.size() / (1 << 16) - 1, qPrintable(QString::number(questions)));
        // A line feed at the end closes the last line and opens no new one. The first text thus
        // has 524,288 lines, the second 0 + 1.
        QCOMPARE(lines, text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1));
        int asked = 0;
        lines = 0;
        QVERIFY(!H::forEachLine(
            text,
            [&](int, int) {
                ++lines;
                return true;
            },
            [&](qint64) { return ++asked == 2; }));
        // For the single long line the limit is qMax(1, 0) = 1, so no line may have been reported:
        // a walk stopped inside a line does not hand out the part it has seen.
        QVERIFY(lines < qMax(1, text.count(QLatin1Char('\n'))));
    }
    // A line that says stop ends the walk.
    int lines = 0;
    // The callback returns false at the third line, so d is not visited, and the walk returns
    // false just as it does when a question stops it.
    QVERIFY(!H::forEachLine(QStringLiteral("a\nb\nc\nd\n"), [&](int, int) { return ++lines < 3; },
                            [](qint64) { return false; }));
    QCOMPARE(lines, 3);
}

// The tests need no GUI, so this runs them under a QCoreApplication. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstProjectFileBuiltins)
#include "tst_projectfile_builtins.moc"
