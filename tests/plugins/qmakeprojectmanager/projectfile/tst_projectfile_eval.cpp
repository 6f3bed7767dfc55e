/*
 * Runs small project scripts through the parser and the evaluator and compares the lines they
 * produce with expected texts. In most tests a _data() function supplies scripts and expected
 * lines, and the test of the same name builds an Evaluation, which writes main.kvopro and its
 * helper files to a temporary directory, parses and evaluates. RecordingHandler collects the
 * messages, errors and file announcements on the way, and Evaluation::output() makes them
 * independent of the directory. Expected lines are mostly written in the short notation that
 * msgs() expands. The clock of the deadline is set through a static call, so an Evaluation
 * installs one when built and takes it away when destroyed.
 */
#include "projectfile/profile.h"
#include "projectfile/proaskedpaths.h"
#include "projectfile/profilecache.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/profileevaluatorcore.h"
#include "projectfile/profileglobals.h"
#include "projectfile/prodeadline.h"
#include "projectfile/pronamefilter.h"
#include "projectfile/prowildcard.h"
#include "projectfile/qmakehandler.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

#include <sys/resource.h>
#include <sys/stat.h>

#include "diskchange.h"
#include "sanitizers.h"
#ifdef LF_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// QJsonDocument::fromJson, its own leaks left out of the leak check: Qt's parser leaks
// the earlier value of a repeated key when it is a container.
QJsonDocument referenceJson(const QByteArray &json)
{
#ifdef LF_ADDRESS_SANITIZER
    // LeakSanitizer does not report what this thread allocates while the object lives. It
    // therefore has to stay in scope through the return expression below, and the memory of the
    // returned document is left out of the check as well.
    __lsan::ScopedDisabler qtLeaksAreNotOurs;
#endif
    return QJsonDocument::fromJson(json);
}

// Turns the callbacks of the parser and the evaluator into plain lines, in the order they arrive.
// The prefixes chosen here are the ones msgs() lets through unchanged, so a new prefix has to be
// added in both places. Each callback takes the mutex; the tests read the fields directly, without
// it, after the evaluating call has returned.
class RecordingHandler : public QMakeHandler
{
public:
    // Sorts by type, with everything that is no evaluation error, language or deprecation warning
    // or read error falling through to "PARSE: ". That last branch is therefore a catch-all: a
    // message type added later would show up in the tests as a parse message.
    void message(int type, const QString &text, const QString &fileName, int lineNo) override
    {
        QMutexLocker lock(&mutex);
        Q_UNUSED(fileName)
        if (type == EvalError) {
            lines << QStringLiteral("ERR: ") + text;
            // Line numbers are kept for evaluation errors alone, so this list runs parallel to the
            // "ERR: " lines and not to the whole of lines. After one "PARSE: " and one "ERR: "
            // line it holds one number, at index 0.
            errorLines << lineNo;
        }
        else if (type == EvalWarnLanguage || type == EvalWarnDeprecated)
            lines << QStringLiteral("WARN: ") + text;
        else if (type == MsgIoError)
            lines << QStringLiteral("IO: ") + text;
        else
            lines << QStringLiteral("PARSE: ") + text;
    }
    void fileMessage(const QString &text) override
    {
        QMutexLocker lock(&mutex);
        // The whole text has to match, so a script must say exactly message(time-is-up). From then
        // on upClock() and nearlyUpClock() read their late time, which lets a script choose the
        // very statement before which the time jumps. The flag stays set until the Evaluation
        // constructor that takes a clock clears it.
        if (text == QLatin1String("Project MESSAGE: time-is-up"))
            timeIsUp = true;
        lines << text;
    }
    void aboutToEval(ProFile *parent, ProFile *proFile, EvalFileType type) override
    {
        QMutexLocker lock(&mutex);
        Q_UNUSED(parent)
        evaluated << proFile;
        // Stored as int so that a test can compare the list with enumerators in a QVector<int>.
        // The entry belongs to the file at the same index of evaluated.
        types << int(type);
        ++depth;
    }
    void doneWithEval(ProFile *parent) override
    {
        QMutexLocker lock(&mutex);
        Q_UNUSED(parent)
        --depth;
    }
    // Guards the fields below during the callbacks. The static flag is outside its protection as
    // far as the clocks go: they read it without a handler at hand, which is why it is atomic.
    QMutex mutex;
    QStringList lines;
    QList<int> errorLines;
    // Plain pointers: the handler takes no reference on the files. A test that looks at them has
    // to do so while the Evaluation, with its cache, still exists.
    QVector<ProFile *> evaluated;
    QVector<int> types;
    // Goes up with each announced file and down when that file is done, so it is back at 0 after
    // an evaluation that closed all it opened, also when an include was nested in the main file.
    int depth = 0;
    // Set once the script says "time-is-up": the clock of upClock then reads 10 s.
    static std::atomic<bool> timeIsUp;
};

// Static because the clock functions are free functions without arguments and have no handler to
// ask. One value serves the whole process, so two evaluations that depend on this flag must not
// overlap.
std::atomic<bool> RecordingHandler::timeIsUp {false};

using Files = QMap<QString, QString>;

// Creates missing parent folders and replaces the content of an existing file. The text is encoded
// in the local 8-bit encoding, so non-ASCII content depends on the locale the test runs in. False
// means that the file could not be opened or took fewer bytes than given.
bool writeFile(const QString &path, const QString &text)
{
    // The result of mkpath() is not looked at: if the folder could not be made, opening the file
    // below fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toLocal8Bit();
    return f.write(bytes) == bytes.size();
}

// The same reading every time makes the elapsed time zero, so the deadline does not come up and a
// row can end on a budget alone, even in a slow instrumented build.
qint64 stillClock()
{
    return 0;
}

// Stands still until the script says "time-is-up", then reads past any deadline:
// where the evaluation stops shows where it first looks at the clock after that.
qint64 upClock()
{
    // The clock counts in nanoseconds. The cast comes before the multiplication because 10 *
    // 1000000000 does not fit into an int.
    return RecordingHandler::timeIsUp ? qint64(10) * 1000000000 : 0;
}

// Stands still until the script says "time-is-up", then reads 20 ms before the
// deadline.
qint64 nearlyUpClock()
{
    // With the limit of 2 s that the error texts name, this is 2,000,000,000 - 20,000,000 =
    // 1,980,000,000 ns. The limit is taken from ProDeadline, so the distance of 20 ms stays the
    // same if the limit is changed.
    return RecordingHandler::timeIsUp ? qint64(ProDeadline::Seconds) * 1000000000 - 20000000 : 0;
}

// One evaluation of a main file in a fresh temporary directory. Its thread clock
// stands still unless realClock is set: the rows that end on a budget say so
// however fast the machine is; the deadline has its own rows.
struct Evaluation {
    // A null clock goes back to the real one, the state the destructor leaves behind too. The
    // default is the still clock, so a test that wants the deadline to strike has to ask for it.
    explicit Evaluation(bool realClock = false) { ProDeadline::setThreadClock(realClock ? nullptr : stillClock); }
    // Needed beside the constructor above: a function name also converts to bool, as true, and
    // without this overload Evaluation(upClock) would quietly run on the real clock.
    explicit Evaluation(ProDeadline::ThreadClock clock)
    {
        // The flag is still set from the row before if that row said "time-is-up". Without this
        // the clock would read late from the first statement, and a row would stop before it
        // reached the step it is about.
        RecordingHandler::timeIsUp = false;
        ProDeadline::setThreadClock(clock);
    }
    // The order of the members matters. They are initialised from top to bottom, and the parser
    // takes the cache, the file system and the handler, while the evaluator also takes the globals
    // and the parser. A member moved below one that uses it would be handed over before it is
    // initialised.
    QTemporaryDir dir;
    ProFileGlobals globals;
    QMakeVfs vfs;
    // A plain pointer because the destructor has to choose the moment of its deletion: after the
    // reference on pro has been given back.
    ProFileCache *cache = new ProFileCache;
    RecordingHandler handler;
    QMakeParser parser{cache, &vfs, &handler};
    ProFileEvaluator evaluator{&globals, &parser, &vfs, &handler};
    // Holds one reference, taken by parsing and given back in the destructor. It stays null if the
    // file could not be parsed; a test may also set it itself from parseText() instead of calling
    // run().
    ProFile *pro = nullptr;
    // What evaluateProFile() returned. It also stays false if run() stopped before evaluating, so
    // a test that expects a failed evaluation should check the return value of run() first.
    bool result = false;

    // The file is released before the cache that may hold it is deleted, and both happen before
    // the members are destroyed. The clock is reset last, so that tests which set none themselves
    // find the real one.
    ~Evaluation()
    {
        if (pro)
            pro->deref();
        delete cache;
        ProDeadline::setThreadClock(nullptr);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes the helper files, then the script as main.kvopro, parses and evaluates. True means
    // only that the evaluation was carried out; how it went is in result, and a script with a
    // syntax error still gives true here. Call it once per object, because pro is overwritten
    // without releasing an earlier file.
    bool run(const QString &script, const Files &files = Files())
    {
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            if (!writeFile(path(it.key()), it.value()))
                return false;
        // Written after the helper files, so an entry of the same name in files would be replaced
        // by the script. The expected error texts contain this file name, as in
        // "%DIR%/main.kvopro:3".
        if (!writeFile(path(QStringLiteral("main.kvopro")), script))
            return false;
        pro = parser.parseFile(path(QStringLiteral("main.kvopro")), QMakeParser::ParseCached);
        if (!pro)
            return false;
        result = evaluator.evaluateProFile(pro);
        return true;
    }

    QStringList output() const
    {
        // Works on a copy, so the recorded lines keep their real paths and output() can be called
        // more than once.
        QStringList out = handler.lines;
        // The temporary directory may lie behind a symbolic link, and messages can hold either
        // form of its path. The resolved form is replaced first: if it contains the other one, as
        // /private/tmp/x contains /tmp/x, the opposite order would leave "/private%DIR%" behind.
        const QString canonical = QDir(dir.path()).canonicalPath();
        for (QString &line : out) {
            line.replace(canonical, QStringLiteral("%DIR%"));
            line.replace(dir.path(), QStringLiteral("%DIR%"));
        }
        return out;
    }
};

// "from from+1 ... to" as one text.
QString numbers(int from, int to)
{
    // Both ends are included: numbers(4, 6) gives "4 5 6". If from is above to, the loop does not
    // run and the text is empty.
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out.join(QLatin1Char(' '));
}

// Expands the short notation of expected lines. A text with one of the handler's four prefixes
// stays as it is, "!stop" becomes "Project ERROR: stop", and any other text becomes a project
// message, so "a" is "Project MESSAGE: a". Output of warning() has no short form; a row that
// expects it writes the full line in a QStringList.
QStringList msgs(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts) {
        const QString s = QString::fromUtf8(t);
        // The prefixes are tested before the "!" and before the default, so a project message
        // whose own text starts with "ERR: " or "!" cannot be written in this notation.
        if (s.startsWith(QLatin1String("ERR: ")) || s.startsWith(QLatin1String("WARN: "))
            || s.startsWith(QLatin1String("IO: ")) || s.startsWith(QLatin1String("PARSE: ")))
            out << s;
        else if (s.startsWith(QLatin1String("!")))
            out << QStringLiteral("Project ERROR: ") + s.mid(1);
        else
            out << QStringLiteral("Project MESSAGE: ") + s;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot named with
// _data before the test it belongs to, to fill its table. Moving a declaration therefore changes
// the order of the run, which matters for the test that has to come first and for those that
// measure the peak memory of the process.
class TstProjectFileEval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // First, so that the process-wide tables are built while several threads start at once.
    void concurrentEvaluationsShareCacheAndVfs();

    void expansion_data();
    void expansion();
    void assignments_data();
    void assignments();
    void scopes_data();
    void scopes();
    void loops_data();
    void loops();
    void hostileRangesAndWidths_data();
    void hostileRangesAndWidths();
    void branchingRecursionEnds_data();
    void branchingRecursionEnds();
    void loopsAndCallsShareOneBudget_data();
    void loopsAndCallsShareOneBudget();
    void selfGrowingVariableEnds();
    void hugeTextsEndTheEvaluation_data();
    void hugeTextsEndTheEvaluation();
    void listWorkEndsWithinTheBudgets_data();
    void listWorkEndsWithinTheBudgets();
    void copiesAndIndexBuildsEndWithinTheBudgets_data();
    void copiesAndIndexBuildsEndWithinTheBudgets();
    void filesListedInNameOrder();
    void recursiveFilesWalkEachFolderOnce_data();
    void recursiveFilesWalkEachFolderOnce();
    void filesOfAFileWithoutFolder();
    void hostileReadsAndPatternsEnd_data();
    void hostileReadsAndPatternsEnd();
    void evaluationsEndOnTheDeadline_data();
    void evaluationsEndOnTheDeadline();
    void costlyStepsAskTheDeadline_data();
    void costlyStepsAskTheDeadline();
    void whatIsHeldIsFreedWithinTheDeadline_data();
    void whatIsHeldIsFreedWithinTheDeadline();
    void wildcardsMatchAsQRegExp_data();
    void wildcardsMatchAsQRegExp();
    void writtenFilesGoWithTheirEvaluation();
    void projectFileReadWithinTheBudget();
    void functions_data();
    void functions();
    void includes_data();
    void includes();
    void aFileChangedOnDiskIsReadAgain_data();
    void aFileChangedOnDiskIsReadAgain();
    void everyPathAskedAboutIsComparedWithTheDisk_data();
    void everyPathAskedAboutIsComparedWithTheDisk();
    void aTestedIncludeMayFindNothing_data();
    void aTestedIncludeMayFindNothing();
    void features_data();
    void features();

    void specPreOnWindowsHostFindsSh();
    void errorStopsEvaluation();
    void endlessLoopStopsAfter1000Passes();
    void deepNestingEndsEvaluation_data();
    void deepNestingEndsEvaluation();
    void fileAnnouncementsAndPwd();
    void projectKind_data();
    void projectKind();
    void publicValueAccess();
    void existingFileValuesWithWildcards();
    void existingFileValuesListAsQDir_data();
    void existingFileValuesListAsQDir();
    void nameFiltersAskAsTheyWork();
    void splitWords();
    void longLiteralListsKeepEveryWord_data();
    void longLiteralListsKeepEveryWord();
    void jsonFlattening();
    void longJsonArraysParseAsAWhole_data();
    void longJsonArraysParseAsAWhole();
    void statementsOfASyntaxErrorFileAreNotRun();

private:
    // Kept out of the slots on purpose of its role: as a private slot it would be run as a test of
    // its own, without the columns it fetches.
    void runTable();
};

// Fixes the environment that the scripts read. One variable has a known value, one is certain to
// be missing, and the two search paths for features are removed so that the settings of the
// machine add no folders to the search.
void TstProjectFileEval::initTestCase()
{
    qputenv("LF_PF_ENV", "envval");
    qunsetenv("LF_PF_UNSET");
    qunsetenv("QMAKEFEATURES");
    qunsetenv("QMAKEPATH");
}

// The common body of the tables built with addColumns(). It sets the environment of the row,
// evaluates the script in a new directory and compares the complete output, so one additional
// warning or a changed order fails the row just as a missing line does.
void TstProjectFileEval::runTable()
{
    QFETCH(QString, script);
    QFETCH(Files, files);
    QFETCH(QStringList, expected);
    QFETCH(QString, env);

    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QStringList envNames;
    // The column holds assignments separated by "|", since a value may itself contain ";" as a
    // list of folders does. Only the first "=" divides name and value. "%DIR%" is filled in here
    // because the directory exists only once the Evaluation has been built, long after the row was
    // written.
    for (const QString &assignment : env.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int eq = assignment.indexOf(QLatin1Char('='));
        QString value = assignment.mid(eq + 1);
        value.replace(QStringLiteral("%DIR%"), ev.dir.path());
        qputenv(assignment.left(eq).toLocal8Bit().constData(), value.toLocal8Bit());
        envNames << assignment.left(eq);
    }
    // The property that the row with $$[MYPROP] reads. It is present in every table run through
    // here, and has to be in the globals before the evaluation starts.
    ev.globals.properties.insert(ProValue::key("MYPROP"), ProValue(QStringLiteral("propval")));
    QVERIFY(ev.run(script, files));
    // The variables are removed again so that the next row does not see them. They are not given
    // an earlier value back, which suits QMAKEFEATURES and QMAKEPATH, since initTestCase() had
    // removed them anyway.
    for (const QString &name : envNames)
        qunsetenv(name.toLocal8Bit().constData());
    QCOMPARE(ev.output(), expected);
}

// runTable() fetches these four columns by name and type, so a changed column has to be changed
// there as well. A row has to fill all four in this order; most give an empty QString() for the
// environment.
static void addColumns()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("env");
}

void TstProjectFileEval::expansion_data()
{
    addColumns();
    // Text touching an unquoted list is glued to its first value only, so x$$L with L = a b gives
    // the two values "xa" and "b". Inside quotes the list is first joined with blanks and the
    // result is the single value "xa b".
    QTest::newRow("x$$L versus \"x$$L\"")
        << "L = a b\nX = x$$L\nY = \"x$$L\"\nfor(v, X): message(<$$v>)\nfor(v, Y): message(<$$v>)" << Files()
        << msgs({"<xa>", "<b>", "<xa b>"}) << QString();
    // A property that does not exist expands to nothing and leaves no gap: $$[NOPROP]end reads as
    // "end".
    QTest::newRow("references of every kind")
        << "V = v\nmessage($$V $${V}x $$(LF_PF_ENV) $$[MYPROP] $$[NOPROP]end)" << Files()
        << msgs({"v vx envval propval end"}) << QString();
    // The unset environment variable gives an empty first value, so $$1 is the list "", "a".
    // Alone, the empty value is dropped and "[a]" is left. With "x" before it, "x" is finished by
    // the empty value and "a" follows. Quoted, both are joined with a blank, which gives " a".
    QTest::newRow("empty first value dropped when nothing is pending")
        << "defineReplace(plain): return($$1)\n"
           "defineReplace(glued): return(x$$1)\n"
           "defineReplace(quoted): return(\"$$1\")\n"
           "A = $$plain($$(LF_PF_UNSET) a)\nB = $$glued($$(LF_PF_UNSET) a)\nC = $$quoted($$(LF_PF_UNSET) a)\n"
           "message(\"[$$A]\")\nmessage(\"[$$B]\")\nmessage(\"[$$C]\")" << Files()
        << msgs({"[a]", "[x a]", "[ a]"}) << QString();
    QTest::newRow("joined message argument skips an empty first value unless quoted")
        << "defineTest(show) {\n    message($$1)\n    message(\"$$1\")\n}\nshow($$(LF_PF_UNSET) a)" << Files()
        << msgs({"a", " a"}) << QString();
    QTest::newRow("deprecated variable read")
        << "INCLUDEPATH = /inc\nmessage($$INCPATH)" << Files()
        << msgs({"WARN: Variable INCPATH is deprecated; use INCLUDEPATH instead.", "/inc"}) << QString();
    QTest::newRow("QMAKE_MKSPECS is empty before the mkspec paths are built")
        << "message(<$$[QMAKE_MKSPECS]>)" << Files() << msgs({"<>"}) << QString();
    // The line number is that of the line being evaluated. The two literals are the way to write
    // "#", which would otherwise start a comment, and "$" in a value.
    QTest::newRow("special words")
        << "message($$_LINE_ $$LITERAL_HASH $$LITERAL_DOLLAR)" << Files() << msgs({"1 # $"}) << QString();
}

void TstProjectFileEval::expansion()
{
    runTable();
}

void TstProjectFileEval::assignments_data()
{
    addColumns();
    QTest::newRow("=") << "A = a b\nA = c\nmessage($$A)" << Files() << msgs({"c"}) << QString();
    QTest::newRow("+=") << "A = a\nA += b c\nmessage($$A)" << Files() << msgs({"a b c"}) << QString();
    // Values are compared with the list and with those just added: from a b a, only b is new.
    QTest::newRow("*=") << "A = a\nA *= a b a\nmessage($$A)" << Files() << msgs({"a b"}) << QString();
    // Removes every occurrence of the value, not the first one alone.
    QTest::newRow("-=") << "A = a b a c\nA -= a\nmessage($$A)" << Files() << msgs({"b c"}) << QString();
    // Without the g flag the substitution ends after the first value of the list that matches, so
    // xb stays as it is. With g, in the next row, it goes through all values.
    QTest::newRow("~= first match") << "A = xa xb c\nA ~= s/x/y/\nmessage($$A)" << Files() << msgs({"ya xb c"}) << QString();
    QTest::newRow("~= global") << "A = xa xb c\nA ~= s/x/y/g\nmessage($$A)" << Files() << msgs({"ya yb c"}) << QString();
    QTest::newRow("~= comma separator") << "A = xa xb c\nA ~= s,x,y,g\nmessage($$A)" << Files() << msgs({"ya yb c"}) << QString();
    // With q the pattern is plain text, so x* matches the letters "x*" in x*b and leaves X.a
    // alone. With i the case is ignored, and Xa becomes ya.
    QTest::newRow("~= case and literal flags") << "A = X.a x*b\nA ~= s/x*/-/gq\nB = Xa\nB ~= s/x/y/i\nmessage($$A $$B)" << Files()
        << msgs({"X.a -b ya"}) << QString();
    QTest::newRow("~= value that becomes empty is removed") << "A = x y\nA ~= s/x//\nmessage($$A)" << Files() << msgs({"y"}) << QString();
    // A faulty operand is reported and the list keeps its values; the evaluation goes on, as the
    // message after it shows.
    QTest::newRow("~= needs s///") << "A = x\nA ~= t/x/y/\nmessage($$A)" << Files()
        << msgs({"ERR: The ~= operator can handle only the s/// function.", "x"}) << QString();
    QTest::newRow("~= part count") << "A = x\nA ~= s/x/y/g/h\nmessage($$A)" << Files()
        << msgs({"ERR: The s/// function expects 3 or 4 arguments.", "x"}) << QString();
    // An assignment without a value still makes the variable known, which is different from a
    // variable that was never set.
    QTest::newRow("= without value defines an empty list")
        << "A =\ndefined(A, var): message(defined <$$A>)" << Files() << msgs({"defined <>"}) << QString();
    QTest::newRow("+= without value keeps the list") << "A = a\nA +=\nmessage($$A)" << Files() << msgs({"a"}) << QString();
    QTest::newRow("TEMPLATE keeps its first value") << "TEMPLATE = lib app\nmessage($$TEMPLATE)" << Files() << msgs({"lib"}) << QString();
    QTest::newRow("empty TEMPLATE becomes app") << "TEMPLATE =\nmessage($$TEMPLATE)" << Files() << msgs({"app"}) << QString();
    QTest::newRow("deprecated assignment target")
        << "INCPATH = /x\nmessage($$INCLUDEPATH)" << Files()
        << msgs({"WARN: Variable INCPATH is deprecated; use INCLUDEPATH instead.", "/x"}) << QString();
    // $$NOTHING expands to no word at all. The assignment is skipped with an error and the next
    // statement still runs.
    QTest::newRow("left side must be one word")
        << "$$NOTHING = a\nmessage(after)" << Files()
        << msgs({"ERR: Left hand side of assignment must expand to exactly one word.", "after"}) << QString();
    QTest::newRow("left side may be an expansion") << "N = NAME\n$$N = v\nmessage($$NAME)" << Files() << msgs({"v"}) << QString();
    // Lists long enough to be looked up through a hashed set of their values.
    const QString forty = QStringLiteral("for(i, 1..40): L += $$i\n");
    // L starts as 1 to 40. The first *= adds 41 once and 42, -= takes 3 and 41 away, += appends 3
    // and 5 again although 5 is there, and the second *= adds only 43, because 3 is back. The last
    // -= has to find both occurrences of 5. A set of values that missed one of these steps would
    // give another list.
    QTest::newRow("*=, -= and += on a long list")
        << forty + "L *= 5 41 41 42\nL -= 3 41\nL += 3 5\nL *= 3 43\nmessage($$L)\nL -= 5\nmessage($$L)" << Files()
        << QStringList{QStringLiteral("Project MESSAGE: 1 2 ") + numbers(4, 40) + QStringLiteral(" 42 3 5 43"),
                       QStringLiteral("Project MESSAGE: 1 2 4 ") + numbers(6, 40) + QStringLiteral(" 42 3 43")}
        << QString();
    // The substitution turns 1 into x behind the set that the first *= may have built. The
    // following *= must then see that 1 is missing and x present; an outdated set would say the
    // opposite of both.
    QTest::newRow("a long list changed by ~= in between")
        << forty + "L *= 41\nL ~= s/^1$/x/\nL *= 1 x\nmessage($$L)" << Files()
        << QStringList{QStringLiteral("Project MESSAGE: x ") + numbers(2, 41) + QStringLiteral(" 1")} << QString();
    // Inside the function L is a copy that gains 42 and loses 2. Outside, the list is still 1 to
    // 41, so 42 has to be added there once more and 2 must be found as present. The set must
    // follow the list it was made for.
    QTest::newRow("a long list changed inside a function")
        << forty + "L *= 41\ndefineTest(f) {\n    L *= 42 1\n    L -= 2\n    message($$L)\n}\nf()\n"
                   "L *= 42 2\nmessage($$L)" << Files()
        << QStringList{QStringLiteral("Project MESSAGE: 1 ") + numbers(3, 42),
                       QStringLiteral("Project MESSAGE: ") + numbers(1, 42)}
        << QString();
    // After unset() the old values must not count as present any more: 40 was in the earlier list
    // but has to be appended to the new one, while 41 is there already.
    QTest::newRow("a long list unset and set again")
        << forty + "L *= 41\nunset(L)\nL = 41\nL *= 40 41\nL -= 1\nmessage($$L)" << Files()
        << msgs({"41 40"}) << QString();
}

void TstProjectFileEval::assignments()
{
    runTable();
}

void TstProjectFileEval::scopes_data()
{
    addColumns();
    QTest::newRow(": and !")
        << "CONFIG += a\na: message(A)\nb: message(B)\n!b: message(notB)" << Files() << msgs({"A", "notB"}) << QString();
    // Each "|" gives the next condition a chance after a false one: a is off and b is on, so the
    // first line runs, while in the second both are off.
    QTest::newRow("| chain")
        << "CONFIG += b\na|b: message(yes)\na|c: message(no)" << Files() << msgs({"yes"}) << QString();
    // The "|" part is decided first and ":" then applies to its result. With a set, b need not be
    // looked at, but c is still required, so the second line is silent once c has been removed.
    QTest::newRow("a|b:c short-circuit")
        << "CONFIG += a c\na|b:c: message(one)\nCONFIG -= c\na|b:c: message(two)" << Files() << msgs({"one"}) << QString();
    QTest::newRow("negation applies to the first condition only")
        << "CONFIG += b\n!a:b: message(yes)" << Files() << msgs({"yes"}) << QString();
    QTest::newRow("else one-line")
        << "b: message(B)\nelse: message(notB)" << Files() << msgs({"notB"}) << QString();
    QTest::newRow("else braced")
        << "CONFIG += a\na {\n    message(A)\n} else {\n    message(notA)\n}\nx {\n    message(X)\n} else {\n    message(notX)\n}"
        << Files() << msgs({"A", "notX"}) << QString();
    // The else belongs to the result of the call after any "!" was applied. NOPE is empty, so the
    // first test is true and its else is passed over; the negated one is false and its else runs.
    QTest::newRow("else after a test call")
        << "isEmpty(NOPE)\nelse: message(never)\n!isEmpty(NOPE)\nelse: message(empty)" << Files() << msgs({"empty"}) << QString();
    QTest::newRow("wildcard condition")
        << "CONFIG += debug_and_release\ndebug_*: message(wild)\nrel?ase: message(no)" << Files() << msgs({"wild"}) << QString();
    QTest::newRow("true and false")
        << "true: message(T)\nfalse: message(F)" << Files() << msgs({"T"}) << QString();
    // A condition that expands to two words is an error and counts as not met; the evaluation
    // carries on behind it.
    QTest::newRow("condition of two words")
        << "L = a b\n$$L: message(x)\nmessage(after)" << Files()
        << msgs({"ERR: Conditional must expand to exactly one word.", "after"}) << QString();
    QTest::newRow("assignment in scope")
        << "CONFIG += a\na: X = in\nb: Y = in\nmessage($$X/$$Y)" << Files() << msgs({"in/"}) << QString();
}

void TstProjectFileEval::scopes()
{
    runTable();
}

void TstProjectFileEval::loops_data()
{
    addColumns();
    QTest::newRow("list") << "L = a b c\nfor(x, L): message($$x)" << Files() << msgs({"a", "b", "c"}) << QString();
    QTest::newRow("range down") << "for(i, 3..1): message($$i)" << Files() << msgs({"3", "2", "1"}) << QString();
    QTest::newRow("range up") << "for(i, 1..3): message($$i)" << Files() << msgs({"1", "2", "3"}) << QString();
    // The counter starts at 0, so the third pass, with i = 2, is the one that breaks, after its
    // message.
    QTest::newRow("forever counts from 0 and break")
        << "for(i, forever) {\n    message($$i)\n    equals(i, 2): break()\n}" << Files() << msgs({"0", "1", "2"}) << QString();
    QTest::newRow("next")
        << "L = a b c\nfor(x, L) {\n    equals(x, b): next()\n    message($$x)\n}" << Files() << msgs({"a", "c"}) << QString();
    // The passes are numbered from 0, so the thousandth and last one leaves 999 in LAST. This
    // limit ends the loop only, and the message after it still runs.
    QTest::newRow("the 1000-iteration stop")
        << "for(i, forever): LAST = $$i\nmessage($$LAST)" << Files()
        << msgs({"ERR: Ran into infinite loop (> 1000 iterations).", "999"}) << QString();
    QTest::newRow("invalid loop expression")
        << "for(foo): message(in)\nmessage(after)" << Files()
        << msgs({"ERR: Invalid loop expression.", "after"}) << QString();
    // The loop variable has its earlier value back after the loop, while y, which was set in the
    // body, keeps the value of the last pass.
    QTest::newRow("loop variable restored")
        << "x = orig\nL = a b\nfor(x, L): y = $$x\nmessage($$x $$y)" << Files() << msgs({"orig b"}) << QString();
    // The second argument is expanded first, and the result is taken as the name of a list: $$N
    // gives L, and the loop runs over a b.
    QTest::newRow("loop over an expansion naming the list")
        << "L = a b\nN = L\nfor(x, $$N): message($$x)" << Files() << msgs({"a", "b"}) << QString();
    QTest::newRow("unknown list gives no pass")
        << "for(x, NOTHING): message($$x)\nmessage(done)" << Files() << msgs({"done"}) << QString();
}

void TstProjectFileEval::loops()
{
    runTable();
}

// Ranges and widths from a project file that would never end or exhaust memory
// end with an error on their own line; the evaluation goes on after them.
void TstProjectFileEval::hostileRangesAndWidths_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("errorLines");
    // The last value is the largest int. A loop that went one step further before comparing would
    // overflow, so this row and the next check that both ends of the int range are reached and
    // nothing comes after them.
    QTest::newRow("range up to the largest int")
        << "for(i, 2147483640..2147483647): message($$i)"
        << msgs({"2147483640", "2147483641", "2147483642", "2147483643", "2147483644", "2147483645", "2147483646",
                 "2147483647"})
        << QList<int>();
    QTest::newRow("range down to the smallest int")
        << "for(i, -2147483647..-2147483648): message($$i)" << msgs({"-2147483647", "-2147483648"}) << QList<int>();
    // Exactly at the limit: the error for ranges speaks of more than 1000000 values, and the loop
    // budget of more than 1000000 passes. Neither is crossed here, so the loop has to run to its
    // end.
    QTest::newRow("range of a million values is run")
        << "for(i, 1..1000000): LAST = $$i\nmessage($$LAST)" << msgs({"1000000"}) << QList<int>();
    // 0..300000000 is refused as a whole before its first pass, and the error names its line, 2.
    // Only the loop is skipped.
    QTest::newRow("range of 300 million values")
        << "message(before)\nfor(i, 0..300000000): message($$i)\nmessage(after)"
        << msgs({"before", "ERR: Loop range 0..300000000 holds more than 1000000 values.", "after"})
        << QList<int> {2};
    // The call gives no value when the width is refused, so Y is empty and the message shows "<>".
    // A width of 1000, two rows further down, is still accepted.
    QTest::newRow("format width of two thousand million")
        << "X = 1\nY = $$format_number(1, width=2000000000)\nmessage(<$$Y>)"
        << msgs({"ERR: format_number(): width 2000000000 is above 1000.", "<>"}) << QList<int> {2};
    QTest::newRow("format width of 400 million")
        << "message(x$$format_number(1, width=400000000)y)"
        << msgs({"ERR: format_number(): width 400000000 is above 1000.", "xy"}) << QList<int> {1};
    // The number has one digit, so a width of 1000 is made of 999 zeros and the 1.
    QTest::newRow("format width of a thousand is padded")
        << "message($$format_number(1, width=1000 zeropad))"
        << QStringList {QStringLiteral("Project MESSAGE: ") + QString(999, QLatin1Char('0')) + QLatin1Char('1')}
        << QList<int>();
}

void TstProjectFileEval::hostileRangesAndWidths()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, errorLines);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run(script));
    QCOMPARE(ev.output(), expected);
    QCOMPARE(ev.handler.errorLines, errorLines);
}

void TstProjectFileEval::branchingRecursionEnds_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("replace function") << "defineReplace(f) {\n    return($$f($$1) $$f($$1) $$f($$1))\n}\n"
                                         "X = $$f(1)\nmessage(after)";
    QTest::newRow("test function") << "defineTest(f) {\n    f()\n    f()\n}\nf()\nmessage(after)";
}

// Each call recurses two or three times: the depth limit alone would let it run
// for 2^100 calls. The call budget ends the evaluation instead.
void TstProjectFileEval::branchingRecursionEnds()
{
    QFETCH(QString, script);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run(script));
    const QStringList out = ev.output();
    QVERIFY(!out.isEmpty());
    // The depth error comes first and repeatedly, and does not end anything: the function returns
    // and its sibling calls go on. The last line has to be the one of the call budget, which ends
    // the evaluation.
    QCOMPARE(out.last(),
             QStringLiteral("ERR: Evaluation too long (more than 1000000 loop passes and function calls), last in 'f'."));
    QVERIFY(out.contains(QStringLiteral("ERR: Ran into infinite recursion (depth > 100).")));
    QVERIFY(!out.contains(QStringLiteral("Project MESSAGE: after")));
}

void TstProjectFileEval::loopsAndCallsShareOneBudget_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lastIn");
    QTest::addColumn<QList<int>>("lines");
    // Each loop would end by itself after 1000 passes, but three of them nested make 1000 * 1000 *
    // 1000. The budget of one million is used up around the thousandth pass of the middle loop,
    // still within the first pass of the outer one.
    QTest::newRow("for(ever) three deep")
        << "for(ever) {\n    for(ever) {\n        for(ever): X = 1\n    }\n}\nmessage(after)" << "a loop"
        << QList<int>{1, 2, 3};
    // Each call loops 500 times and calls itself twice: 2^100 calls of 500 passes.
    QTest::newRow("a looping function calling itself twice")
        << "defineTest(f) {\n    for(i, 1..500): X = $$i\n    f()\n    f()\n}\nf()\nmessage(after)" << "a loop"
        << QList<int>{2, 3, 4};
}

// Each loop and each function stays within its own limit while the product of
// them does not: the passes and calls of one evaluation share one budget, and
// the line that spends it ends the evaluation.
void TstProjectFileEval::loopsAndCallsShareOneBudget()
{
    QFETCH(QString, script);
    QFETCH(QString, lastIn);
    QFETCH(QList<int>, lines);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run(script));
    QVERIFY(!ev.result);
    // When the budget is spent, evaluateProFile() itself reports failure, unlike the limits that
    // end a single loop or call and let the script go on.
    const QStringList out = ev.output();
    QVERIFY(!out.isEmpty());
    QCOMPARE(out.last(), QStringLiteral("ERR: Evaluation too long (more than 1000000 loop passes and function calls), "
                                        "last in %1.").arg(lastIn));
    QVERIFY(!out.contains(QStringLiteral("Project MESSAGE: after")));
    // Which of the nested statements makes the step too many depends on how the passes are
    // counted, so any line of the construct is accepted. The line found is printed if it is none
    // of them.
    QVERIFY2(lines.contains(ev.handler.errorLines.last()), qPrintable(QString::number(ev.handler.errorLines.last())));
}

// A variable that takes itself and more on every pass grows quadratically in
// work and memory; the expansion budget ends the evaluation.
void TstProjectFileEval::selfGrowingVariableEnds()
{
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // Pass n makes a list of 8n values. The sum over n passes is 4n(n + 1), which goes past
    // 5,000,000 near pass 1,118, so the loop is far from its million passes when the budget ends
    // it.
    QVERIFY(ev.run(QStringLiteral("for(i, 1..1000000): L = $$L a b c d e f g h\nmessage(after)")));
    QCOMPARE(ev.output(), QStringList {QStringLiteral("ERR: Evaluation too large (more than 5000000 values expanded).")});
}

void TstProjectFileEval::hugeTextsEndTheEvaluation_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<int>("length");
    QTest::addColumn<Files>("files");
    // Starts with 8 characters and doubles them in every pass, so n passes give 8 * 2^n. It takes
    // up four lines of the script, which the expected error lines below count on.
    const QString doubling = QStringLiteral("y = abcdefgh\nfor(i, 1..%1) {\n    y = $$y$$y\n}\n");
    const QString tooLong = QStringLiteral("Evaluation too large (a value of more than 10000000 characters).");
    const QString tooMuch = QStringLiteral("Evaluation too large (more than 100000000 characters expanded).");
    // 64,000 letters stay below the 65,535 characters that the parser accepts in one word, so the
    // line can be written out literally.
    const QString x64k = QStringLiteral("x = ") + QString(64000, QLatin1Char('x')) + QLatin1Char('\n');
    // 1,048,576 characters in y.
    const QString megabyte = doubling.arg(17);
    QTest::newRow("the doubling loop") << doubling.arg(40) << tooLong << 3 << 0 << Files();
    // No single value is too long here. The sum is what counts: 64,000 characters per pass reach
    // 100,000,000 after a little more than 1,560 passes.
    QTest::newRow("a million passes over a long value")
        << x64k + "for(i, 1..1000000) {\n    y = $$x$$i\n}\n" << tooMuch << 3 << 0 << Files();
    QTest::newRow("a million messages of a long value")
        << x64k + "for(i, 1..1000000) {\n    message($$x)\n}\n" << tooMuch << 3 << 0 << Files();
    // Look-ups make no text: their work is counted as steps.
    QTest::newRow("a million pattern look-ups in a long value")
        << x64k + "for(i, 1..1000000) {\n    contains(x, x*z): N = 1\n}\n"
        << QStringLiteral("Evaluation too long (more than 1000000 loop passes and function calls), last in 'contains'.")
        << 3 << 0 << Files();
    // The glue is the whole list joined to one argument, 3,000 * 1,000 letters and 2,999 blanks.
    // Put between 3,000 values, it would be needed 2,999 times, about nine thousand million
    // characters, so the length has to be limited while joining.
    QTest::newRow("a long glue joining many values")
        << QStringLiteral("x = ") + QString(1000, QLatin1Char('x')) + "\nfor(i, 1..3000): L += $$x\ny = $$join(L, $$L)\n"
        << tooLong << 3 << 0 << Files();
    // Each argument fills the markers of the one before with a hundred more markers.
    QString markers = QStringLiteral("%1").repeated(100);
    // Adds the arguments of 100 times "%2" up to 100 times "%5". Filling them one after the other
    // turns 100 markers into 10,000, then 1,000,000, then 100,000,000, so the third replacement is
    // already beyond the length allowed for one value, although the script itself is short.
    for (int level = 2; level <= 5; ++level)
        markers += QStringLiteral(", ") + QStringLiteral("%%1").arg(level).repeated(100);
    QTest::newRow("markers filled with markers")
        << QStringLiteral("y = $$sprintf(") + markers + QStringLiteral(", x)\n")
        << tooLong << 1 << 0 << Files();
    // Replacing builds the new text once: it ends at the length of one value.
    const QString eightMegabytes = doubling.arg(20);
    QTest::newRow("back references over a long value")
        << eightMegabytes + "x = $$y\ny = $$replace(x, (.), \\\\1\\\\1)\n" << tooLong << 6 << 0 << Files();
    // The same doubling by substitution, one line earlier because no copy of y is needed.
    QTest::newRow("substitution with back references over a long value")
        << eightMegabytes + "y ~= s/(.)/\\\\1\\\\1/\n" << tooLong << 5 << 0 << Files();
    // Each read of the file stays within the budget; the reads together do not.
    QTest::newRow("a file read in each pass")
        << "for(i, 1..1000000) {\n    X = $$fromfile(long.pri, N)\n}\n" << tooMuch << 4 << 0
        << Files {{"long.pri", x64k + "N = 1\nfor(i, 1..500) {\n    Z = $$x$$i\n}\n"}};
    // The one row without an error text: 8 << 17 = 1,048,576 characters are well within the
    // limits, and the value has to be complete.
    QTest::newRow("a large bounded value") << megabyte << QString() << 0 << (8 << 17) << Files();
}

// Texts that grow without end, or long texts handled a million times, take the
// memory and time of the whole IDE: the characters of one evaluation are counted
// and one value has a greatest length; the line that goes past ends the evaluation.
void TstProjectFileEval::hugeTextsEndTheEvaluation()
{
    QFETCH(QString, script);
    QFETCH(QString, error);
    QFETCH(int, errorLine);
    QFETCH(int, length);
    QFETCH(Files, files);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // The added last line shows whether the evaluation went on: its message has to appear in the
    // row that succeeds and must be missing in all the others.
    QVERIFY(ev.run(script + QStringLiteral("message(after)\n"), files));
    const QStringList out = ev.output();
    // An empty error text marks a row that has to succeed. The length of y is checked there, so a
    // value cut short would be noticed as well.
    if (error.isEmpty()) {
        QVERIFY(ev.result);
        QCOMPARE(out, msgs({"after"}));
        QCOMPARE(ev.evaluator.firstValue(QStringLiteral("y")).size(), length);
        return;
    }
    QVERIFY(!ev.result);
    QVERIFY(!out.isEmpty());
    QCOMPARE(out.last(), QStringLiteral("ERR: ") + error);
    // The error may be said once only. The loops around the failing line still have passes left,
    // and none of them may start again and repeat it.
    QCOMPARE(out.count(QStringLiteral("ERR: ") + error), 1);
    QCOMPARE(ev.handler.errorLines.last(), errorLine);
    QVERIFY(!out.contains(QStringLiteral("Project MESSAGE: after")));
}

// Declared here because the rows are defined further down, next to the budgets they belong to.
// They go into the table being filled, so they have to provide its two columns, script and
// expected.
static void addCopyRows();

void TstProjectFileEval::listWorkEndsWithinTheBudgets_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    const QString tooLong =
        QStringLiteral("ERR: Evaluation too long (more than 1000000 loop passes and function calls), last in %1.");
    // Each of these took minutes when the list was gone through for every value.
    QTest::newRow("unique appends in 200,000 passes")
        << "for(i, 1..200000): X *= $$i\nX *= 1 100000 200000 0 0\nmessage($$size(X) $$first(X) $$last(X))"
        << msgs({"200001 1 0"});
    // The operand names the list that is being changed. It has to be expanded completely before
    // the removal starts, and then every value goes, leaving an empty but usable variable.
    QTest::newRow("200,000 values removed from their own list")
        << "for(i, 1..200000): X += $$i\nX -= $$X\nmessage(<$$X> $$size(X))" << msgs({"<> 0"});
    // The list is a b a b and so on, with 100,000 of each. Taking out all a in one go must keep
    // the b in place; closing the gap separately for each removal would move the rest of the list
    // 100,000 times.
    QTest::newRow("one of two values removed from 200,000")
        << "for(i, 1..100000): X += a b\nX -= a\nmessage($$size(X) $$unique(X))" << msgs({"100000 b"});
    // 1.depends names 200000, which therefore has to come after 1 and ends up last. The values
    // without dependencies are expected in falling order behind the 1.
    QTest::newRow("200,000 values sorted by their dependencies")
        << "for(i, 1..200000): X += $$i\n1.depends = 200000\nY = $$sort_depends(X)\n"
           "message($$size(Y) $$member(Y, 0, 2) $$last(Y))"
        << msgs({"200000 1 199999 199998 200000"});
    // The values are joined with "::" and split at ":", so an empty part lies between each two of
    // them: 399,999 parts, of which 199,999 are empty and dropped.
    QTest::newRow("empty values dropped from a long split")
        << "for(i, 1..200000): L += a\nS = $$join(L, ::)\nX = $$split(S, :)\nmessage($$size(X) $$unique(X))"
        << msgs({"200000 a"});
    // Each pass moves the whole list: the moves are counted.
    QTest::newRow("a removal in each pass of a long loop")
        << "for(i, 1..1000000) {\n    X += a $$i\n    X -= a\n}\nmessage(after)"
        << QStringList(tooLong.arg(QStringLiteral("'-='")));
    // A legitimate project: the names are compared, not copied.
    QString diagrams = QStringLiteral("KVO_FILES =");
    // Builds one literal assignment of 3,000 different names. The row adds two of them a second
    // time, page_7 and page_2999.
    for (int i = 0; i < 3000; ++i)
        diagrams += QStringLiteral(" diagrams/page_%1.kvo").arg(i);
    // SEEN grows by one name per pass, so looking up each name among the earlier ones takes about
    // 4.5 million comparisons in all. The row has to end normally, with 3,002 names and the two
    // repeated ones found.
    QTest::newRow("3,000 diagrams searched for names listed twice")
        << diagrams + " diagrams/page_7.kvo diagrams/page_2999.kvo\n"
                      "for(f, KVO_FILES) {\n    contains(SEEN, $$f): DUP += $$f\n    SEEN += $$f\n}\n"
                      "message($$size(SEEN) $$DUP)"
        << msgs({"3002 diagrams/page_7.kvo diagrams/page_2999.kvo"});
    addCopyRows();
}

// Operations on long lists cost about what the list costs: a loop over them
// ends within the budgets like a loop of plain appends, with the values it
// asked for; work that only compares is counted as steps.
void TstProjectFileEval::listWorkEndsWithinTheBudgets()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run(script));
    QCOMPARE(ev.output(), expected);
}

void TstProjectFileEval::copiesAndIndexBuildsEndWithinTheBudgets_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("errorLine");
    // 2,097,152 values, within the value budget.
    const QString longList = QStringLiteral("L = a\nfor(i, 1..21): L += $$L\n");
    const QString tooLong =
        QStringLiteral("Evaluation too long (more than 1000000 loop passes and function calls), last in %1.");
    // Building the list of 2^21 values already expands about two million. Each copy made by a call
    // adds 2,097,152 more, so a few calls are enough to go past 5,000,000.
    const QString tooMany = QStringLiteral("Evaluation too large (more than 5000000 values expanded).");
    // Each call changes a copy of the global list.
    QTest::newRow("a long global list changed in each call")
        << longList + "defineTest(f) {\n    L += x\n}\nfor(i, 1..999000): f()\n" << tooMany << 4;
    QTest::newRow("unique appends to a global list in each call")
        << "for(i, 1..100000): G += $$i\ndefineTest(f) {\n    G *= x\n}\nfor(i, 1..1000000): f()\n" << tooMany << 3;
    // The substitution (of the first "a" only) changes the list behind the index:
    // each unique append builds it anew.
    QTest::newRow("the index built anew in each pass")
        << longList + "for(i, 1..999970) {\n    L *= b\n    L ~= s/a/c/\n}\n" << tooLong.arg("'*='") << 4;
}

// Work on long lists that no budget counted held the evaluation for days: a
// function changing a global list copies it in each call, a changed list has its
// index built anew. Each ends on a budget, once, on the line that goes past,
// with the memory of a few copies at most.
void TstProjectFileEval::copiesAndIndexBuildsEndWithinTheBudgets()
{
    QFETCH(QString, script);
    QFETCH(QString, error);
    QFETCH(int, errorLine);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run(script + QStringLiteral("message(after)\n")));
    const QStringList out = ev.output();
    QVERIFY(!ev.result);
    // The complete output is compared, so the error has to be the only line: said once, and
    // without the message that the script ends with.
    QCOMPARE(out, QStringList(QStringLiteral("ERR: ") + error));
    QCOMPARE(ev.handler.errorLines.last(), errorLine);
    // The peak of the whole test process: a long list takes 64 MB, a copy as much.
    QFile status(QStringLiteral("/proc/self/status"));
    // The check of memory is left out where this file does not exist; the results above are
    // compared in any case.
    if (status.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(status.readAll());
        const QRegularExpression peak(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
        const QRegularExpressionMatch match = peak.match(text);
        QVERIFY(match.hasMatch());
        // VmHWM is given in kB and does not fall when memory is freed. The 2 * 1024 * 1024 kB, 2
        // GB, therefore have to cover what earlier tests of the process used at their highest
        // point as well.
        QVERIFY2(match.captured(1).toLongLong() < 2LL * 1024 * 1024, qPrintable(match.captured(0)));
    }
}

// Counting copies and index builds changes no result: rows of
// listWorkEndsWithinTheBudgets.
static void addCopyRows()
{
    // A project adding each of its diagrams through a function copies its list
    // 1,000 times: 500,000 values in all, well within the budget.
    QTest::newRow("a function appending to a global list, exported")
        << "defineTest(add) {\n    KVO_FILES += $$1\n    export(KVO_FILES)\n}\n"
           "for(i, 1..1000): add(page_$${i}.kvo)\nmessage($$size(KVO_FILES) $$first(KVO_FILES) $$last(KVO_FILES))"
        << msgs({"1000 page_1.kvo page_1000.kvo"});
    // In the function G gains x, already has 5, and loses 1, which leaves 100 values from 2 to x.
    // The second call gives the same result, because it starts from the unchanged global list,
    // which is 1 to 100 again at the end.
    QTest::newRow("a function's changes stay in its copy")
        << "for(i, 1..100): G += $$i\ndefineTest(f) {\n    G *= x 5\n    G -= 1\n    message($$size(G) $$first(G) $$last(G))\n}\n"
           "f()\nf()\nmessage($$size(G) $$first(G) $$last(G))"
        << msgs({"100 2 x", "100 2 x", "100 1 100"});
    // unique() gives a new list in the order of first occurrence, b a c. L keeps its 5 + 40 = 45
    // values.
    QTest::newRow("unique leaves its variable as it was")
        << "L = b a b c a\nfor(i, 1..40): L += b\nX = $$unique(L)\nmessage($$X / $$size(L))" << msgs({"b a c / 45"});
    // The substitution drops the index; the next unique append builds a new one.
    QTest::newRow("unique appends after each substitution")
        << "for(i, 1..40): L += v$$i\nfor(i, 1..3) {\n    L *= b v1\n    L ~= s/^b$/c$$i/\n}\n"
           "message($$size(L) $$member(L, 40, 42))"
        << msgs({"43 c1 c2 c3"});
}


// files() reads a folder entry by entry; the names still come as QDir lists
// them: by name ignoring case, without hidden entries or broken links.
// $$files lists in the order of Qt's directory listing, as qmake: by lower case, and
// names that differ in case only as QDir leaves them (not by their codes).
void TstProjectFileEval::filesListedInNameOrder()
{
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // Names that differ only in case, a leading underscore and digits show the order; .hidden.txt
    // and c.dat must not be listed at all, one for being hidden and one for its suffix. The names
    // need a file system that keeps A.txt and a.txt apart.
    for (const char *name : {"B.txt", "a.txt", "A.txt", "_x.txt", "10.txt", "9.txt", "c.dat", ".hidden.txt", "ab.txt",
                             "Ab.txt", "aB.txt", "AB.txt", "abc.txt", "ABC.txt", "aBc.txt"})
        QVERIFY(writeFile(ev.path(QStringLiteral("sub/") + QLatin1String(name)), QString()));
    // The target does not exist, so this entry has the right suffix but must not be listed. The
    // link below points to a file that is there and has to appear under its own name.
    QVERIFY(QFile::link(QStringLiteral("nowhere.txt"), ev.path(QStringLiteral("sub/broken.txt"))));
    QVERIFY(QFile::link(QStringLiteral("a.txt"), ev.path(QStringLiteral("sub/link.txt"))));
    QVERIFY(ev.run(QStringLiteral("message($$files(sub/*.txt))")));
    // The reference comes from QDir at run time instead of being written out, so the test follows
    // the order of the Qt it is built with.
    QStringList listed = QDir(ev.path(QStringLiteral("sub"))).entryList(QStringList(QStringLiteral("*.txt")));
    for (QString &name : listed)
        name.prepend(QStringLiteral("sub/"));
    QCOMPARE(ev.output(), msgs({qPrintable(listed.join(QLatin1Char(' ')))}));
    // By lower case first.
    const QStringList lower = QStringList{"10.txt", "9.txt", "_x.txt", "a.txt", "ab.txt", "abc.txt", "b.txt",
                                          "link.txt"};
    // Takes off the "sub/" in front, lowers the case and merges equal neighbours, so that a.txt
    // and A.txt count once in either order. Only neighbours are merged: if such names were listed
    // apart, the result would be longer than the expected list.
    QStringList folded;
    for (const QString &name : qAsConst(listed))
        if (folded.isEmpty() || folded.last() != name.toLower().mid(4))
            folded << name.toLower().mid(4);
    QCOMPARE(folded, lower);
}

void TstProjectFileEval::recursiveFilesWalkEachFolderOnce_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    // Paths are given relative to the folder of the project file, in the way the pattern is
    // written.
    QTest::newRow("matching files")
        << "message($$files(sub/*.txt, true))" << msgs({"sub/a.txt sub/deeper/b.txt"});
    // The entries of a folder come before those of its subfolders. The links l1 and l2 are listed
    // like other entries, but nothing below them appears; the same holds for back in the deeper
    // folder.
    QTest::newRow("every entry, links listed but not walked")
        << "message($$files(sub/*, true))"
        << msgs({"sub/a.txt sub/deeper sub/l1 sub/l2 sub/deeper/b.txt sub/deeper/back"});
    // The link to the folder above leads to one not walked yet.
    QTest::newRow("absolute pattern, from a folder below")
        << "message($$files($$PWD/sub/deeper/*.txt, true))"
        << msgs({"%DIR%/sub/deeper/b.txt %DIR%/sub/deeper/back/a.txt"});
    // A hundred entries listed in each pass; an entry costs the file system about
    // fifty loop passes, so a walk ends after some 20,000 entries.
    const QStringList tooLong(QStringLiteral("ERR: Evaluation too long (more than 1000000 loop passes and function "
                                             "calls), last in 'files'."));
    // 100 entries at about 50 steps each make some 5,000 steps per pass, so the budget of a
    // million is gone after about 200 passes, long before the loop has finished.
    QTest::newRow("each entry listed is counted")
        << "for(i, 1..1000000): X = $$files(many/*)\nmessage(after)" << tooLong;
    // 150 * 100 entries at about 50 steps are 750,000, which is within the budget. The 25,000
    // entries of the next row would need 1,250,000. The two rows together hold the cost of an
    // entry between these bounds.
    QTest::newRow("15,000 entries listed")
        << "for(i, 1..150): X = $$files(many/*)\nmessage(after)" << msgs({"after"});
    QTest::newRow("25,000 entries listed")
        << "for(i, 1..250): X = $$files(many/*)\nmessage(after)" << tooLong;
}

// Two links to their own folder make 2^n paths n levels down; a walk through
// them would end only when the system refuses the path.
void TstProjectFileEval::recursiveFilesWalkEachFolderOnce()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(writeFile(ev.path(QStringLiteral("sub/a.txt")), QStringLiteral("a")));
    QVERIFY(writeFile(ev.path(QStringLiteral("sub/deeper/b.txt")), QStringLiteral("b")));
    // The target is relative to the folder the link lies in, so l1 and l2 both lead back to sub
    // itself, and back leads from deeper to sub.
    QVERIFY(QFile::link(QStringLiteral("."), ev.path(QStringLiteral("sub/l1"))));
    QVERIFY(QFile::link(QStringLiteral("."), ev.path(QStringLiteral("sub/l2"))));
    QVERIFY(QFile::link(QStringLiteral(".."), ev.path(QStringLiteral("sub/deeper/back"))));
    for (int i = 0; i < 100; ++i)
        QVERIFY(writeFile(ev.path(QStringLiteral("many/f%1").arg(i)), QString()));
    QVERIFY(ev.run(script));
    QCOMPARE(ev.output(), expected);
}

// A project file whose folder is gone (its directory unknown) lists nothing for a
// relative pattern, rather than walking from the root.
void TstProjectFileEval::filesOfAFileWithoutFolder()
{
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // The text is parsed without a file on disk, under a path whose folder does not exist. run()
    // cannot be used here, since writing the script would create that folder. Storing the result
    // in pro leaves its release to the destructor.
    ev.pro = ev.parser.parseText(QStringLiteral("message(<$$files(*, true)>)"),
                                 ev.path(QStringLiteral("gone/main.kvopro")));
    QVERIFY(ev.pro);
    // The condition the test depends on: without a folder name a relative pattern has nothing to
    // start from.
    QVERIFY(ev.pro->directoryName().isEmpty());
    ev.evaluator.evaluateProFile(ev.pro);
    QCOMPARE(ev.output(), msgs({"<>"}));
}

void TstProjectFileEval::hostileReadsAndPatternsEnd_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    const QString tooMuch = QStringLiteral("ERR: Evaluation too large (more than 100000000 characters expanded).");
    const QString tooLong =
        QStringLiteral("ERR: Evaluation too long (more than 1000000 loop passes and function calls), last in '%1'.");
    const QString notRegular = QStringLiteral("ERR: Cannot read %1: Not a regular file");
    // Devices and pipes are not read: they may never end, or block the reader.
    QTest::newRow("cat of a device") << "X = $$cat(/dev/zero)\nmessage(<$$X>)" << msgs({"<>"});
    // The refused read is an error of its line only; the evaluation continues with the next
    // statement. $$cat() in the row above gives no value and says nothing.
    QTest::newRow("include of a device")
        << "include(/dev/zero)\nmessage(after)" << QStringList {notRegular.arg("/dev/zero"), msgs({"after"}).first()};
    QTest::newRow("fromfile of a device")
        << "X = $$fromfile(/dev/urandom, Y)\nmessage(<$$X>)"
        << QStringList {notRegular.arg("/dev/urandom"), msgs({"<>"}).first()};
    QTest::newRow("infile of a device")
        << "infile(/dev/zero, Y): message(found)\nmessage(after)"
        << QStringList {notRegular.arg("/dev/zero"), msgs({"after"}).first()};
    // Opening a pipe for reading waits until something opens it for writing, which does not happen
    // here. The kind of the file therefore has to be found out before it is opened, for include()
    // as well as for $$cat().
    QTest::newRow("include of a pipe")
        << "include(pipe)\nX = $$cat(pipe)\nmessage(<$$X>)"
        << QStringList {notRegular.arg("%DIR%/pipe"), msgs({"<>"}).first()};
    QTest::newRow("include of a folder")
        << "include(folder)\nmessage(after)"
        << QStringList {QStringLiteral("ERR: Cannot read %DIR%/folder: file to open is a directory"),
                        msgs({"after"}).first()};
    // A 2 GB file (sparse, so it takes no disk) is read only as far as the budget.
    QTest::newRow("cat of a huge file") << "X = $$cat(huge)\nmessage(after)" << QStringList(tooMuch);
    // Reading into one value must be held to the same budget as reading word by word, so that the
    // file is given up before its 2 GB are in memory.
    QTest::newRow("cat of a huge file in one value") << "X = $$cat(huge, blob)\nmessage(after)" << QStringList(tooMuch);
    QTest::newRow("include of a huge file") << "include(huge)\nmessage(after)" << QStringList(tooMuch);
    QTest::newRow("fromfile of a huge file") << "X = $$fromfile(huge, Y)\nmessage(after)" << QStringList(tooMuch);
    QTest::newRow("infile of a huge file") << "infile(huge, Y)\nmessage(after)" << QStringList(tooMuch);
    // Counted repetitions inside each other are weighed before anything is compiled.
    const QString nested = QStringLiteral("((a{0,999}){0,999}){0,999}");
    const QString tooHeavy =
        QStringLiteral("ERR: Evaluation too large (the pattern '%1' in '%2' repeats more than 100000 times).");
    // Unquoted, the last comma ends the pattern, which then reads as none.
    QTest::newRow("nested repetitions cut at a comma")
        << "X = a\ncontains(X, " + nested + "): message(m)\nmessage(after)" << msgs({"after"});
    // The quotes keep the commas of the pattern from being taken as the ends of arguments, so here
    // the whole pattern arrives and is refused by its weight.
    QTest::newRow("nested repetitions in contains")
        << "X = a\ncontains(X, \"" + nested + "\"): message(m)\nmessage(after)"
        << QStringList(tooHeavy.arg(nested, QStringLiteral("contains")));
    QTest::newRow("nested repetitions in replace")
        << "X = a\nY = $$replace(X, \"" + nested + "\", z)\nmessage(after)"
        << QStringList(tooHeavy.arg(nested, QStringLiteral("replace")));
    QTest::newRow("nested repetitions in find")
        << "X = a\nY = $$find(X, \"" + nested + "\")\nmessage(after)"
        << QStringList(tooHeavy.arg(nested, QStringLiteral("find")));
    // The operand of ~= is no argument list, so its commas need no quotes.
    QTest::newRow("nested repetitions in a substitution")
        << "X = a\nX ~= s/" + nested + "/z/\nmessage(after)" << QStringList(tooHeavy.arg(nested, QStringLiteral("~=")));
    QTest::newRow("nested repetitions in infile")
        << "infile(values.pri, X, \"" + nested + "\")\nmessage(after)"
        << QStringList(tooHeavy.arg(nested, QStringLiteral("infile")));
    // A pattern whose program is larger than the engine takes (a counted group in a
    // counted group) is refused the first time, for that reason; never read as no match.
    const QString groups = QStringLiteral("((a){1000}){10}");
    // 1000 * 10 = 10,000 repetitions are within the 100,000 allowed, so the weighing lets this
    // pattern pass. It is the compiling that fails, and the text says so.
    const QString uncompilable = QStringLiteral("ERR: Evaluation too large (the pattern '%1' in '%2' cannot be "
                                                "compiled: regular expression is too large).");
    QTest::newRow("a pattern too large to compile in find")
        << "X = a\nY = $$find(X, \"" + groups + "\")\nmessage(after <$$Y>)"
        << QStringList(uncompilable.arg(groups, QStringLiteral("find")));
    // The loop has three passes, but the error is expected once: the first attempt ends the
    // evaluation instead of counting as a pattern that does not match.
    QTest::newRow("a pattern too large to compile in contains, in a loop")
        << "X = a\nfor(i, 1..3): contains(X, \"" + groups + "\"): message(m)\nmessage(after)"
        << QStringList(uncompilable.arg(groups, QStringLiteral("contains")));
    QTest::newRow("a pattern too large to compile in a substitution")
        << "X = a\nX ~= s/" + groups + "/z/\nmessage(after)" << QStringList(uncompilable.arg(groups, QStringLiteral("~=")));
    // A long pattern is refused for its length before it is translated, also
    // one without repetitions that would weigh too much.
    const QString longPattern = QStringLiteral("X = a\nP = %1\nfor(i, 1..16): P = $$P$$P\n");
    // The pattern starts with two characters and is doubled 16 times, which makes 131,072. The
    // message shows its first 100 characters, the 50 repetitions in the rows below, followed by
    // dots.
    const QString patternTooLong = QStringLiteral("ERR: Evaluation too large (the pattern '%1...' in '%2' is too long).");
    QTest::newRow("a long pattern in contains")
        << longPattern.arg("a?") + "contains(X, $$P): message(m)\nmessage(after)"
        << QStringList(patternTooLong.arg(QStringLiteral("a?").repeated(50), "contains"));
    QTest::newRow("a long pattern without repetitions in a substitution")
        << longPattern.arg("a.") + "X ~= s/$$P/z/\nmessage(after)"
        << QStringList(patternTooLong.arg(QStringLiteral("a.").repeated(50), "~="));
    // Every start position of a long value is tried: each try is charged.
    const QString longValue = QStringLiteral("X = a\nfor(i, 1..17): X = $$X$$X\n");
    // The value is 131,072 times "a" and has neither b nor c. From each start the search runs
    // through all the letters that follow before it fails, more than eight thousand million steps
    // in total, although the value is searched only once.
    QTest::newRow("a slow search in replace")
        << longValue + "Y = $$replace(X, a*[bc], z)\nmessage(after)" << QStringList(tooLong.arg("replace"));
    QTest::newRow("a slow search in a substitution")
        << longValue + "X ~= s/a*[bc]/z/\nmessage(after)" << QStringList(tooLong.arg("~="));
    QTest::newRow("a slow search in find")
        << longValue + "Y = $$find(X, a*[bc])\nmessage(after)" << QStringList(tooLong.arg("find"));
    // Back-tracking is charged by the steps the engine is allowed.
    QTest::newRow("a back-tracking pattern in a loop")
        << "X = aaaaaaaaaaaaaaaa\nfor(i, 1..1000000): contains(X, (a?){16}a{16}): N = 1\nmessage(after)"
        << QStringList(tooLong.arg("contains"));
    // 1,024 letters against (a?){1000}a{1000}. The limit here is for the steps at a single place,
    // not the budget that all passes share, and its message names the pattern.
    QTest::newRow("a pattern back-tracking without end")
        << "X = a\nfor(i, 1..10): X = $$X$$X\nfor(i, 1..1000000): contains(X, (a?){1000}a{1000}): N = 1\n"
           "message(after)"
        << QStringList(QStringLiteral("ERR: Evaluation too long (the pattern '(a?){1000}a{1000}' in 'contains' "
                                      "takes more than 8388608 steps at one place)."));
    // Values made by splitting, reading words and flattening are counted as made.
    const QString tooMany = QStringLiteral("ERR: Evaluation too large (more than 5000000 values expanded).");
    // 8,388,608 characters, below the 10,000,000 one value may have. As single characters, though,
    // they are more than the 5,000,000 values of the other budget.
    const QString eightMillion = QStringLiteral("L = a\nfor(i, 1..23): L = $$L$$L\n");
    QTest::newRow("split of 8M characters at every character")
        << eightMillion + "X = $$split(L, \"\")\nmessage(after)" << QStringList(tooMany);
    QTest::newRow("cat of a file of 6M words") << "X = $$cat(words)\nmessage(after)" << QStringList(tooMany);
    // J doubles 22 times to 4,194,304 elements, about 8.4 million characters. The row expects the
    // budget of characters to be the one that ends it.
    QTest::newRow("parseJson of a 4M-element array")
        << "J = 0\nfor(i, 1..22): J = $$J,$$J\nJ = [$$J]\nparseJson(J, P)\nmessage(after $$P._KEYS_)"
        << QStringList(tooMuch);
    // A separator that almost matches everywhere costs one pass, not one per place.
    QTest::newRow("split of 2M characters at a 65,536-character separator")
        << "A = a\nfor(i, 1..16): A = $$A$$A\nL = $$A\nfor(i, 1..5): L = $$L$$L\n"
           "X = $$split(L, b$$A)\nM = x$${A}y$${A}$${A}z\nY = $$split(M, $$A)\nmessage($$size(X) $$Y)"
        << msgs({"1 x y z"});
    // The plain letters between two stars are found in one pass over the value.
    QTest::newRow("a wildcard of 1,024 letters over 8M characters")
        << eightMillion + "CONFIG += $$L\nP = a\nfor(i, 1..10): P = $$P$$P\n*$${P}b*: message(wrong)\n"
           "*a$${P}*: message(found)"
        << msgs({"found"});
    // Ordinary patterns keep their results.
    QTest::newRow("ordinary patterns")
        << "X = main.cpp lib/util.cpp README \"a b\"\nY = $$replace(X, \\\\.cpp$, .o)\n"
           "Z = $$find(X, ^[a-z]+/)\ncontains(X, .*\\\\.cpp): C = yes\nW = $$X\nW ~= s/(\\\\w+)\\\\.(\\\\w+)/\\\\2:\\\\1/g\n"
           "message($$Y|$$Z|$$C|$$W)"
        << msgs({"main.o lib/util.o README a b|lib/util.cpp|yes|cpp:main lib/cpp:util README a b"});
}

// A file that never ends, and a pattern whose compiling or matching takes
// without bound, end the evaluation with its message (or the error of a file
// that cannot be read), within the budgets' memory.
void TstProjectFileEval::hostileReadsAndPatternsEnd()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // Nothing opens this pipe for writing, so code that opened it for reading would hang the test
    // instead of failing it.
    QVERIFY(::mkfifo(QFile::encodeName(ev.path(QStringLiteral("pipe"))).constData(), 0600) == 0);
    QVERIFY(QDir(ev.dir.path()).mkdir(QStringLiteral("folder")));
    QFile huge(ev.path(QStringLiteral("huge")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // Setting the size without writing leaves a file that reports 2^31 bytes, which is what the
    // rows with "huge" need.
    QVERIFY(huge.resize(qint64(1) << 31));
    huge.close();
    // The 12 MB of this file are written only for the row that reads it. The check looks for the
    // call in the script, so a new row using the file has to contain "cat(words" too.
    if (script.contains(QLatin1String("cat(words"))) {
        // 6M words on 1,000-word lines.
        QFile words(ev.path(QStringLiteral("words")));
        QVERIFY(words.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray("w ").repeated(999) + "w\n";
        for (int i = 0; i < 6000; ++i)
            QVERIFY(words.write(line) == line.size());
    }
    // ru_maxrss is the highest use of memory so far, in kB on Linux. The difference therefore
    // shows only what this evaluation needed beyond all that ran before it; the bound of 1024 *
    // 1024 kB is 1 GB.
    rusage before;
    ::getrusage(RUSAGE_SELF, &before);
    QVERIFY(ev.run(script, Files {{"values.pri", "X = a\n"}}));
    QCOMPARE(ev.output(), expected);
    rusage after;
    ::getrusage(RUSAGE_SELF, &after);
    // The budgets hold an evaluation to a few hundred megabytes (ThreadSanitizer's shadow
    // memory counts in the peak size).
#ifndef LF_THREAD_SANITIZER
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 1024 * 1024,
             qPrintable(QStringLiteral("%1 KB more").arg(after.ru_maxrss - before.ru_maxrss)));
#endif
}

// Work that no budget bounds in time ends once the evaluation has spent 2 s of
// its thread's CPU time, with the file and line it reached; cheap work charged
// per entry still ends on its budget.
void TstProjectFileEval::evaluationsEndOnTheDeadline_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    // Only the rows that end on the deadline run on the real clock; the others
    // stand it still, so that a slow (instrumented) build gives the same result.
    QTest::addColumn<bool>("realClock");
    // The number to fill in is the line of the script in which the time ran out. "%DIR%" is not
    // touched by arg(), since no digit follows its percent signs.
    const QString stopped = QStringLiteral("ERR: Evaluation too long (more than 2 s), stopped at %DIR%/main.kvopro:%1.");
    // 249 opening and 249 closing parentheses around one letter: cheap to weigh, as nothing in
    // them repeats, but slow to match at each place.
    const QString groups = QString(249, QLatin1Char('(')) + QLatin1Char('a') + QString(249, QLatin1Char(')'));
    // Each pass costs enough that the time is up long before the passes are.
    QTest::newRow("249 nested groups in a long loop")
        << "X = " + QString(256, QLatin1Char('a')) + "b\n"
           "for(i, 1..999000): contains(X, \"" + groups + "*b\"): N = 1\nmessage(after)"
        << QStringList(stopped.arg(2)) << true;
    QTest::newRow("a look-ahead inside a repetition over 65,536 characters")
        << "X = a\nfor(i, 1..16): X = $$X$$X\nY = $$find(X, \"((?=a*$)a)*b\")\nmessage(after)"
        << QStringList(stopped.arg(3)) << true;
    // The leftmost-longest pass keeps every alternative alive over the whole text.
    const QString alternatives = QStringLiteral("P = a*c\nfor(i, 1..13): P = $${P}|$${P}\n");
    const QString text = QStringLiteral("V = a\nfor(i, 1..10): V = $$V$$V\n");
    // The plain "a" matches at once, but a longer match would be preferred, so the 8,192 copies of
    // a*c have to be followed through the rest of the text before the short one is taken. The
    // replacement repeats this at every letter.
    QTest::newRow("8,192 alternatives replaced in 1,024 characters")
        << alternatives + text + "R = $$replace(V, a|$$P, x)\nmessage(after)" << QStringList(stopped.arg(5)) << true;
    QTest::newRow("8,192 alternatives substituted in 1,024 characters")
        << alternatives + text + "V ~= s/a|$$P/x/\nmessage(after)" << QStringList(stopped.arg(5)) << true;
    // Every entry a wildcard looks at is counted, as for files().
    QTest::newRow("exists with a wildcard in a long loop")
        << "for(i, 1..999000): exists(many/*zz): N = 1\nmessage(after)"
        << QStringList(QStringLiteral("ERR: Evaluation too long (more than 1000000 loop passes and function "
                                      "calls), last in 'exists'.")) << false;
    // One star doubled 16 times gives 65,536. They mean the same as a single star, and the rows
    // using them have to give the ordinary result on the still clock.
    const QString stars = QStringLiteral("S = *\nfor(i, 1..16): S = $$S$$S\n");
    QTest::newRow("65,536 stars in exists")
        << stars + "exists(many/$${S}5): message(found)\nexists(many/$${S}zz): message(wrong)" << msgs({"found"}) << false;
    // Of the entries f0 to f1999, just one ends in 1999.
    QTest::newRow("65,536 stars in files")
        << stars + "message($$files(many/$${S}1999))" << msgs({"many/f1999"}) << false;
    // A part with "?" is tried at every place of the value: the matching asks.
    QTest::newRow("a wildcard of 1,024 question marks over 8M characters")
        << "L = a\nfor(i, 1..23): L = $$L$$L\nCONFIG += $$L\nQ = ?\nfor(i, 1..10): Q = $$Q$$Q\n"
           "*$${Q}b*: message(wrong)\nmessage(after)"
        << QStringList(stopped.arg(6)) << true;
    // The pattern is 4,096 times "*a" and then b; the value has exactly 4,096 letters a and one b,
    // so there is a single way to fit them. The condition is true in all ten passes, and the same
    // pattern ending in c must be false.
    QTest::newRow("4,096 stars and letters in scope conditions")
        << "S = *a\nfor(i, 1..12): S = $$S$$S\nA = a\nfor(i, 1..12): A = $$A$$A\nCONFIG += $${A}b\n"
           "for(i, 1..10): $${S}b: N += $$i\n$${S}c: message(wrong)\nmessage($$N)"
        << msgs({"1 2 3 4 5 6 7 8 9 10"}) << false;
}

void TstProjectFileEval::evaluationsEndOnTheDeadline()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(bool, realClock);
    Evaluation ev(realClock);
    QVERIFY(ev.dir.isValid());
    QVERIFY(QDir(ev.dir.path()).mkdir(QStringLiteral("many")));
    // The 2,000 entries are what the wildcard rows look through; the loop with exists() counts all
    // of them again in each pass.
    for (int i = 0; i < 2000; ++i)
        QVERIFY(writeFile(ev.path(QStringLiteral("many/f%1").arg(i)), QString()));
    QVERIFY(ev.run(script));
    QCOMPARE(ev.output(), expected);
}

// A step whose work grows with a value or a file asks the deadline as it works:
// once the time is up, the evaluation stops in that step's line (a file read in
// names its own line), not some questions later.
void TstProjectFileEval::costlyStepsAskTheDeadline_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    // Two places to fill, the file and the line, by two calls of arg() in this order.
    const QString stopped = QStringLiteral("ERR: Evaluation too long (more than 2 s), stopped at %DIR%/%1:%2.");
    const QString up = QStringLiteral("Project MESSAGE: time-is-up");
    const QString longValue = QStringLiteral("L = a\nfor(i, 1..17): L = $$L$$L\n");
    // message() counts as a true condition, so the time jumps in the same line, directly before
    // the condition that follows it. An evaluation that asked only between statements would be one
    // step too late to stop inside the matching.
    QTest::newRow("a wildcard condition over a long CONFIG value")
        << longValue + "CONFIG += $$L\nQ = ?\nfor(i, 1..10): Q = $$Q$$Q\n"
                       "message(time-is-up): *$${Q}b*: message(wrong)\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(6)};
    QTest::newRow("split at every character")
        << longValue + "message(time-is-up): X = $$split(L, \"\")\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(3)};
    // The separator begins with a b that the value does not contain, so nothing is ever split off
    // and the search alone has to ask the deadline.
    QTest::newRow("split at a long separator")
        << longValue + "S = a\nfor(i, 1..10): S = $$S$$S\nmessage(time-is-up): X = $$split(L, b$$S)\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(5)};
    // The list has 131,072 values when the time jumps, and the last statement copies them all once
    // more.
    QTest::newRow("a list doubled")
        << "L = a\nfor(i, 1..17): L += $$L\nmessage(time-is-up): L += $$L\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(3)};
    QTest::newRow("parseJson of a long array")
        << "J = 0\nfor(i, 1..16): J = $$J,$$J\nJ = [$$J]\nmessage(time-is-up): parseJson(J, P)\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(4)};
    // The array is not the outermost value here, so its 65,536 elements are reached only through
    // the object, and the deadline has to be asked there too.
    QTest::newRow("parseJson of a long array inside an object")
        << "J = 0\nfor(i, 1..16): J = $$J,$$J\nJ = {\\\"a\\\": [$$J]}\nmessage(time-is-up): parseJson(J, P)\n"
           "message(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(4)};
    // Parsed whole, the text fails only at its end, without asking on the way.
    QTest::newRow("parseJson of a long array inside an object, a wrong value after it")
        << "J = 0\nfor(i, 1..16): J = $$J,$$J\nJ = {\\\"a\\\": [$$J], \\\"b\\\": nul}\n"
           "message(time-is-up): parseJson(J, P)\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(4)};
    QTest::newRow("cat of a file of many words")
        << "message(time-is-up): X = $$cat(words.txt)\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(1)};
    // The three ways to read a project file share this expectation: the time runs out while
    // long.pri is being parsed, so that file is named with its own line, not the statement that
    // reads it.
    for (const char *read : {"include(long.pri)", "X = $$fromfile(long.pri, X)", "infile(long.pri, X)"}) {
        QTest::newRow(qPrintable(QStringLiteral("a long line read by %1").arg(read)))
            << "message(time-is-up): " + QString::fromLatin1(read) + "\nmessage(after)"
            << QStringList {up, stopped.arg("long.pri").arg(1)};
    }
    // Each pass takes a few microseconds: how many fit in 2 s depends on the machine.
    QTest::newRow("files of a missing folder in a long loop")
        << "message(time-is-up)\nfor(i, 1..999000): X = $$files(nowhere/*.kvo)\nmessage(after)"
        << QStringList {up, stopped.arg("main.kvopro").arg(2)};
    // The included file says "time-is-up" itself, so the time jumps inside it, just before its
    // line of 100,000 words is worked on.
    QTest::newRow("a line of many words")
        << "include(words.pri)\nmessage(after)" << QStringList {up, stopped.arg("words.pri").arg(1)};
    // A file of several pieces asks between them while it is read, before any
    // line of it is parsed: the line that reads it is named.
    for (const char *read : {"include(pieces.pri)", "X = $$fromfile(pieces.pri, X)", "infile(pieces.pri, X)"}) {
        QTest::newRow(qPrintable(QStringLiteral("a file of several pieces read by %1").arg(read)))
            << "message(time-is-up): " + QString::fromLatin1(read) + "\nmessage(after)"
            << QStringList {up, stopped.arg("main.kvopro").arg(1)};
    }
    for (const char *read : {"X = $$fromfile(huge, X)", "infile(huge, X)"}) {
        QTest::newRow(qPrintable(QStringLiteral("a 2 GB file read by %1").arg(read)))
            << "N = 1\nmessage(time-is-up): " + QString::fromLatin1(read) + "\nmessage(after)"
            << QStringList {up, stopped.arg("main.kvopro").arg(2)};
    }
}

void TstProjectFileEval::costlyStepsAskTheDeadline()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Evaluation ev(upClock);
    QVERIFY(ev.dir.isValid());
    QFile huge(ev.path(QStringLiteral("huge")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(1) << 31));
    huge.close();
    // The 200,000 letters of long.pri are more than the parser accepts in one word. The rows
    // expect the deadline and no parse message, so it has to be asked before the word is given up.
    // pieces.pri is sized by the reader's own piece, three of them, and so stays a file of several
    // pieces if that size changes.
    const Files files {{"words.txt", QStringLiteral("word ").repeated(100000)},
                       {"long.pri", "X = " + QString(200000, QLatin1Char('a')) + "\nmessage(in)\n"},
                       {"pieces.pri", "X = " + QString(3 * QMakeVfs::ReadPiece, QLatin1Char('a')) + "\nmessage(in)\n"},
                       {"words.pri", "message(time-is-up): X = " + QStringLiteral("w ").repeated(100000)
                                         + "\nmessage(in)\n"}};
    QVERIFY(ev.run(script, files));
    QCOMPARE(ev.output(), expected);
}

// Freeing what an evaluation holds counts in its time: values and entries made
// keep back the time to free them, so that a run stopped with millions of them
// still ends within its time. 20 ms before the deadline, thousands of them fit
// and millions stop the evaluation.
void TstProjectFileEval::whatIsHeldIsFreedWithinTheDeadline_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("stops");
    // The list of objects ends in a comma after the doubling; the 1 put before the closing bracket
    // makes it a complete array. Ten doublings give 1,024 objects and sixteen give 65,536.
    const QString objects = QStringLiteral("J = {\\\"a\\\":1},\nfor(i, 1..%1): J = $$J$$J\nJ = [$${J}1]\n"
                                           "message(time-is-up): parseJson(J, P)\nmessage(after)");
    QTest::newRow("parseJson of 1,024 objects") << objects.arg(10) << false;
    QTest::newRow("parseJson of 65,536 objects") << objects.arg(16) << true;
    // The words are written into the script itself, so parsing them takes place before the time
    // jumps. What is measured is the assignment that makes values of them.
    const QString words = QStringLiteral("message(time-is-up)\nX =%1\nmessage(after)");
    QTest::newRow("a line of 100,000 words") << words.arg(QStringLiteral(" w").repeated(100000)) << false;
    QTest::newRow("a line of 4,000,000 words") << words.arg(QStringLiteral(" w").repeated(4000000)) << true;
    // The time jumps before the loop, and the list keeps growing after that. Small sizes fit into
    // the 20 ms that are left, while 2^22 values need too much time to be freed.
    const QString doubled = QStringLiteral("L = a\nmessage(time-is-up)\nfor(i, 1..%1): L += $$L\nmessage(after)");
    QTest::newRow("a list doubled to 1,024 values") << doubled.arg(10) << false;
    QTest::newRow("a list doubled to 4,194,304 values") << doubled.arg(22) << true;
}

void TstProjectFileEval::whatIsHeldIsFreedWithinTheDeadline()
{
    QFETCH(QString, script);
    QFETCH(bool, stops);
    Evaluation ev(nearlyUpClock);
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run(script));
    const QString up = QStringLiteral("Project MESSAGE: time-is-up");
    const int line = script.left(script.indexOf(QLatin1String("message(after)"))).count(QLatin1Char('\n'));
    const QStringList stopped {up, QStringLiteral("ERR: Evaluation too long (more than 2 s), stopped at %DIR%/"
                                                  "main.kvopro:%1.").arg(line)};
    const QStringList ended {up, QStringLiteral("Project MESSAGE: after")};
    QCOMPARE(ev.output(), stops ? stopped : ended);
}

void TstProjectFileEval::wildcardsMatchAsQRegExp_data()
{
    QTest::addColumn<QString>("pattern");
    // Besides ordinary wildcards the list has the doubtful cases: a range in the wrong order, a
    // set that is not closed, a set that begins with its own closing bracket, and a backslash
    // before a star, before a plain letter and at the end. What each of them means is left to
    // QRegExp in the test.
    const char *patterns[] = {"*", "a*", "*a", "a?c", "*.kvo", "page_*.kv?", "[abc]*", "[^abc]*", "[a-c]x",
                              "[]a]*", "[^]]*", "[a-]*", "x[!a]", "a\\b*", "a\\*", "a\\?", "a\\x", "\\\\",
                              "x\\", "*a*a*a", "**b**", "[z-a]*", "a[", "?", "??*", "*[0-9][0-9]", "(a)*",
                              "a+b", "a.b", "$a^", "*aab*", "*abab?*", "*ababc*", "*AAB*", "x*aa*b", "*a?a*"};
    for (const char *p : patterns)
        QTest::newRow(p) << QString::fromLatin1(p);
}

// CONFIG scopes and files() match wildcards as QRegExp's Wildcard mode did.
void TstProjectFileEval::wildcardsMatchAsQRegExp()
{
    QFETCH(QString, pattern);
    // The texts are chosen so that the special characters of the patterns also occur literally.
    // They include the empty text and variants in upper case, which matter in the run that ignores
    // case.
    const QStringList texts = {"", "a", "b", "abc", "aac", "xa", "ab", "x!", "xb", "bx", "]", "]a", "-a",
                               "a\\b", "a\\bc", "a\\*", "a*", "a\\?", "a\\", "\\", "\\\\", "x\\",
                               "a\\x", "aaa", "bab", "abab", "main.kvo", "page_1.kvo", "page_.kv",
                               "A", "ABC", "12", "x12", "(a)", "a+b", "aab", "a.b", "axb", "$a^", "a[", "za",
                               "a-", "aaab", "abababc", "aabaab", "xaaab", "xaab", "aAaB", "ababab"};
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        // The reference answer comes from Qt itself in each case. exactMatch() requires the whole
        // text to match, so a wildcard that fits only a part of it has to give false.
        const QRegExp expected(pattern, cs, QRegExp::Wildcard);
        const ProWildcard wildcard(pattern, cs);
        for (const QString &text : texts)
            QVERIFY2(wildcard.matches(text) == expected.exactMatch(text),
                     qPrintable(QStringLiteral("'%1' on '%2', case %3").arg(pattern, text).arg(int(cs))));
    }
}

// What write_file() puts into the shared virtual file system is gone when its
// evaluation ends: the next evaluation (the project's second one, or the next
// opening) appends to nothing.
void TstProjectFileEval::writtenFilesGoWithTheirEvaluation()
{
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // The script appends one line to w.pri, includes it and shows N. If the written file outlived
    // its evaluation, the second run would append to it, include two lines and say "x x".
    const QString script = QStringLiteral("V = \"N += x\"\nwrite_file($$PWD/w.pri, V, append)\ninclude(w.pri)\n"
                                          "message($$N)");
    QVERIFY(ev.run(script));
    // A second evaluator with the same file system, parser and handler, as the two evaluations
    // must share the place where written files are kept for the test to mean anything.
    ProFileEvaluator second(&ev.globals, &ev.parser, &ev.vfs, &ev.handler);
    QVERIFY(second.evaluateProFile(ev.pro));
    QCOMPARE(ev.output(), msgs({"x", "x"}));
    QVERIFY(!ev.vfs.fileExists(ev.path(QStringLiteral("w.pri"))));
}

// The project file itself is read within the budget of an included one: a 2 GB
// file is refused by its size, before anything is read.
void TstProjectFileEval::projectFileReadWithinTheBudget()
{
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    const QString path = ev.path(QStringLiteral("huge.kvopro"));
    QFile huge(path);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(1) << 31));
    huge.close();
    rusage before;
    ::getrusage(RUSAGE_SELF, &before);
    // Called directly, without an evaluation around it. No file is returned, so there is no
    // reference to give back.
    QVERIFY(!ev.parser.parseFile(path));
    rusage after;
    ::getrusage(RUSAGE_SELF, &after);
    QCOMPARE(ev.output(), QStringList(QStringLiteral("ERR: Evaluation too large (more than 100000000 characters "
                                                     "expanded).")));
    // No statement of a script asked for this read, so the error has no line and gives 0.
    QCOMPARE(ev.handler.errorLines, QList<int>({0}));
    // 64 * 1024 kB are 64 MB, a small part of the file. Reading it even up to the budget of
    // characters would go past this.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
             qPrintable(QStringLiteral("%1 KB more").arg(after.ru_maxrss - before.ru_maxrss)));
}

void TstProjectFileEval::functions_data()
{
    addColumns();
    // An assignment in the function stays in the function: the call sees "inner", and the outer V
    // is unchanged afterwards.
    QTest::newRow("defineReplace scoping and return")
        << "defineReplace(f) {\n    V = inner\n    return($$1-$$V)\n}\nV = outer\nmessage($$f(a))\nmessage($$V)" << Files()
        << msgs({"a-inner", "outer"}) << QString();
    QTest::newRow("defineTest true and false")
        << "defineTest(t) {\n    equals(1, yes): return(true)\n    return(false)\n}\nt(yes): message(T1)\nt(no): message(T2)" << Files()
        << msgs({"T1"}) << QString();
    // Without a return() the result of the function is that of its last condition.
    QTest::newRow("test result is the last condition")
        << "defineTest(t): equals(1, yes)\nt(yes): message(yes)\nt(no): message(no)" << Files() << msgs({"yes"}) << QString();
    // A number is accepted as the result of a test: 2 counts as true and 0 as false.
    QTest::newRow("numeric test results")
        << "defineTest(t): return($$1)\nt(2): message(two)\nt(0): message(zero)" << Files() << msgs({"two"}) << QString();
    // return() is carried out although the condition before it is false: it stores x and does not
    // end the function. The body ends with a true condition, so the stored value is the result.
    QTest::newRow("return under a false condition stores the value")
        << "defineReplace(f) {\n    false: return(x)\n    Y = 1\n    true\n}\nmessage(<$$f()>)" << Files() << msgs({"<x>"}) << QString();
    // The same return, but the last condition of the body is the false one. The call counts as
    // failed and the stored value is not given out.
    QTest::newRow("a body ending false gives no value")
        << "defineReplace(f) {\n    false: return(x)\n    Y = 1\n}\nmessage(<$$f()>)" << Files() << msgs({"<>"}) << QString();
    QTest::newRow("unexpected return value")
        << "defineTest(t): return(maybe so)\nt(): message(T)" << Files()
        << msgs({"ERR: Unexpected return value from test 't': maybe :: so."}) << QString();
    // Arguments are divided by commas alone. "a b, c" makes two of them, ARGS holds the words of
    // all, and $$2 is the second argument.
    QTest::newRow("ARGS and ARGC")
        << "defineTest(t) {\n    message($$ARGC $$ARGS $$2)\n}\nt(a b, c)" << Files() << msgs({"2 a b c c"}) << QString();
    QTest::newRow("export")
        << "defineTest(t) {\n    G = set\n    export(G)\n    L = local\n}\nt()\nmessage($$G/$$L)" << Files()
        << msgs({"set/"}) << QString();
    QTest::newRow("export at global scope changes nothing")
        << "G = g\nexport(G)\nmessage($$G)" << Files() << msgs({"g"}) << QString();
    // Inside a function unset() must not bring the outer value into view: V reads as empty, +=
    // starts from nothing, and the outer variable is intact after the call.
    QTest::newRow("unset inside a function hides the outer value")
        << "V = outer\ndefineTest(t) {\n    unset(V)\n    message(<$$V>)\n    V += again\n    message(<$$V>)\n}\nt()\nmessage(<$$V>)"
        << Files() << msgs({"<>", "<again>", "<outer>"}) << QString();
    QTest::newRow("unset at global scope erases")
        << "V = x\nunset(V)\n!defined(V, var): message(gone)\n!unset(V): message(nothing to unset)" << Files()
        << msgs({"gone", "nothing to unset"}) << QString();
    // The error ends the call that goes too deep; its callers return in the usual way and the
    // script continues.
    QTest::newRow("recursion limit")
        << "defineTest(r) {\n    r()\n}\nr()\nmessage(after)" << Files()
        << msgs({"ERR: Ran into infinite recursion (depth > 100).", "after"}) << QString();
    QTest::newRow("unknown functions")
        << "foo(x)\nX = $$bar(y)\nmessage(<$$X>)" << Files()
        << msgs({"ERR: 'foo' is not a recognized test function.", "ERR: 'bar' is not a recognized replace function.", "<>"})
        << QString();
    // defined() answers for functions made by the project only, so it says no for message although
    // that can be called.
    QTest::newRow("built-ins are not user functions")
        << "defined(message): message(yes)\nelse: message(no)\ndefineTest(mine): true\ndefined(mine, test): message(mine)"
        << Files() << msgs({"no", "mine"}) << QString();
    QTest::newRow("built-in names cannot be redefined")
        << "defineTest(message): return(false)\nmessage(still built in)" << Files() << msgs({"still built in"}) << QString();
    // log() leaves no line with the handler, and warning() has its own prefix, for which msgs()
    // has no short form.
    QTest::newRow("warning and log")
        << "warning(careful)\nlog(hidden)\nmessage(end)" << Files()
        << QStringList{"Project WARNING: careful", "Project MESSAGE: end"} << QString();
}

void TstProjectFileEval::functions()
{
    runTable();
}

void TstProjectFileEval::includes_data()
{
    addColumns();
    // The included file says its own folder and sets X, so one file shows both that PWD changes
    // during the include and that its variables reach the includer.
    const Files inc{{"sub/inc.pri", "message(in $$PWD)\nX = 1\n"}};
    QTest::newRow("include and PWD")
        << "include(sub/inc.pri)\nmessage($$X $$PWD)" << inc
        << msgs({"in %DIR%/sub", "1 %DIR%"}) << QString();
    QTest::newRow("missing file: said at each line that includes it, the failed read is cached")
        << "include(nothere.pri)\n!include(nothere.pri): message(false)" << Files()
        << msgs({"ERR: Cannot read %DIR%/nothere.pri: No such file or directory",
                 "ERR: Cannot read %DIR%/nothere.pri: No such file or directory", "false"})
        << QString();
    QTest::newRow("silent include")
        << "include(nothere.pri, , true): message(ok)" << Files() << msgs({"ok"}) << QString();
    // The file is evaluated twice, as its message shows, but it is entered in the list of included
    // files once.
    QTest::newRow("included files listed once")
        << "include(sub/inc.pri)\ninclude(sub/inc.pri)\nmessage($$QMAKE_INTERNAL_INCLUDED_FILES)" << inc
        << msgs({"in %DIR%/sub", "in %DIR%/sub", "%DIR%/sub/inc.pri"}) << QString();
    // The file is refused as soon as it includes itself. Only that inner include fails; the rest
    // of the file is evaluated.
    QTest::newRow("circular inclusion")
        << "include(self.pri)" << Files{{"self.pri", "include(self.pri)\nmessage(after)\n"}}
        << msgs({"ERR: Circular inclusion of %DIR%/self.pri.", "after"}) << QString();
    // An included file the parser gave up on is not left out quietly: the evaluation
    // ends there, so that nothing is built without it.
    QTest::newRow("syntax error: said, and the includer ends")
        << "!include(bad.pri): message(failed)\nmessage(<$$QMAKE_INTERNAL_INCLUDED_FILES>)"
        << Files{{"bad.pri", "message(bad)\na b = c\n"}}
        << msgs({"PARSE: Assignment needs exactly one word on the left hand side.",
                 "ERR: The parser gave up on %DIR%/bad.pri: nothing of it is evaluated (Assignment needs exactly one "
                 "word on the left hand side.)"})
        << QString();
    // 70,000 letters are above the limit of 65,535. The correct first line of the file is there to
    // show that nothing of it is used: the parser gives up on the file as a whole.
    const QString longWord = QStringLiteral("KVO_FILES += extra.kvo\nX = %1\n").arg(QString(70000, QLatin1Char('a')));
    const QStringList longWordSaid =
        msgs({"PARSE: A word of more than 65,535 characters.",
              "ERR: The parser gave up on %DIR%/part.pri: nothing of it is evaluated (A word of more than 65,535 "
              "characters.)"});
    QTest::newRow("a word of more than 65,535 characters: said, and the includer ends")
        << "!include(part.pri): message(failed)\nmessage(after)" << Files{{"part.pri", longWord}} << longWordSaid
        << QString();
    QTest::newRow("the same included into a name")
        << "include(part.pri, J)\nmessage(after)" << Files{{"part.pri", longWord}} << longWordSaid << QString();
    QTest::newRow("the same through fromfile")
        << "X = $$fromfile(part.pri, KVO_FILES)\nmessage(after $$X)" << Files{{"part.pri", longWord}}
        << longWordSaid << QString();
    QTest::newRow("the same from a feature")
        << "load(part)\nmessage(after)" << Files{{"feat/part.prf", longWord}}
        << msgs({"PARSE: A word of more than 65,535 characters.",
                 "ERR: The parser gave up on %DIR%/feat/part.prf: nothing of it is evaluated (A word of more than "
                 "65,535 characters.)"})
        << QStringLiteral("QMAKEFEATURES=%DIR%/feat");
    // The variables of the file arrive as J.X, while J itself and the older J.old are cleared
    // first. K and the plain X of the includer are not touched, so the message shows 1, nothing,
    // nothing, 3 and nothing.
    QTest::newRow("include into a name")
        << "J.old = 1\nJ = 2\nK = 3\ninclude(sub/inc.pri, J)\nmessage(<$$J.X> <$$J.old> <$$J> <$$K> <$$X>)" << inc
        << msgs({"in %DIR%/sub", "<1> <> <> <3> <>"}) << QString();
    // error() ends everything, not just the file it stands in: neither the rest of err.pri nor the
    // includer's message may be reached.
    QTest::newRow("error in an included file stops the includer")
        << "include(err.pri)\nmessage(not reached)" << Files{{"err.pri", "error(stop)\nmessage(no)\n"}}
        << msgs({"!stop"}) << QString();
    QTest::newRow("environment in the file name")
        << "include($(LF_PF_SUB)/inc.pri)" << inc << msgs({"in %DIR%/sub"}) << QStringLiteral("LF_PF_SUB=%DIR%/sub");
}

void TstProjectFileEval::includes()
{
    runTable();
}

void TstProjectFileEval::aFileChangedOnDiskIsReadAgain_data()
{
    // The include before and after the change ("" for no file), how it changes, and
    // what each of two evaluations with one parsed-file cache says.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    const QString unread = QStringLiteral("ERR: Cannot read %DIR%/inc.pri: No such file or directory");
    const QString longWord = QStringLiteral("X = %1\n").arg(QString(70000, QLatin1Char('a')));
    // The new content has another size, so this change can be told without looking at the time of
    // the file. The row below keeps the size the same.
    QTest::newRow("written in place") << "X = old\n" << "X = newer\n" << "in place" << msgs({"<old>"})
                                      << msgs({"<newer>"});
    // Same size, and maybe the same time: a rename gives the file a new inode.
    QTest::newRow("renamed over, same size") << "X = old1\n" << "X = new1\n" << "renamed over" << msgs({"<old1>"})
                                             << msgs({"<new1>"});
    // The failure is remembered in the shared cache by the first evaluation. The second one must
    // find the new file in spite of it.
    QTest::newRow("created after a failed read") << "" << "X = made\n" << "in place" << QStringList{unread, msgs({"<>"}).first()}
                                                 << msgs({"<made>"});
    QTest::newRow("created by a rename after a failed read")
        << "" << "X = made\n" << "renamed over" << QStringList{unread, msgs({"<>"}).first()} << msgs({"<made>"});
    QTest::newRow("removed") << "X = old\n" << "" << "in place" << msgs({"<old>"})
                             << QStringList{unread, msgs({"<>"}).first()};
    QTest::newRow("given up on, then mended in place")
        << longWord << "X = mended\n" << "in place"
        << msgs({"PARSE: A word of more than 65,535 characters.",
                 "ERR: The parser gave up on %DIR%/inc.pri: nothing of it is evaluated (A word of more than 65,535 "
                 "characters.)"})
        << msgs({"<mended>"});
    QTest::newRow("given up on, then mended by a rename")
        << longWord << "X = mended\n" << "renamed over"
        << msgs({"PARSE: A word of more than 65,535 characters.",
                 "ERR: The parser gave up on %DIR%/inc.pri: nothing of it is evaluated (A word of more than 65,535 "
                 "characters.)"})
        << msgs({"<mended>"});
    // The opposite direction: a good version in the cache must not hide that the file now has a
    // syntax error.
    QTest::newRow("mended, then given up on") << "X = fine\n" << "a b = c\n" << "in place" << msgs({"<fine>"})
        << msgs({"PARSE: Assignment needs exactly one word on the left hand side.",
                 "ERR: The parser gave up on %DIR%/inc.pri: nothing of it is evaluated (Assignment needs exactly one "
                 "word on the left hand side.)"});
}

// Two evaluations share one parsed-file cache, as the readings of an open project do;
// between them the included file changes on disk as an editor or a checkout writes it.
// The second evaluation reads the file as it is now, never a block or a failure kept
// from before; what could not be read is said at the line that includes it.
void TstProjectFileEval::aFileChangedOnDiskIsReadAgain()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, how);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    const QString inc = ev.path(QStringLiteral("inc.pri"));
    if (!before.isEmpty())
        QVERIFY(writeFile(inc, before));
    const QString script = QStringLiteral("Y = 1\ninclude(inc.pri)\nmessage(<$$X>)\n");
    QVERIFY(ev.run(script));
    QCOMPARE(ev.output(), first);
    // The index into the lines is used for the error lines too. The two agree because in these
    // rows the read error is the first line said; value() gives 0 instead of failing if there is
    // no such entry.
    for (int i = 0; i < first.size(); ++i)
        if (first.at(i).startsWith(QLatin1String("ERR: Cannot read")))
            QCOMPARE(ev.handler.errorLines.value(i), 2);
    const ProFileEvaluatorCore::FilesRead &read = *ev.evaluator.core()->filesRead;
    // The included file is the only path the evaluation asked about. The main file is not part of
    // the list, since run() parsed it before the evaluation started.
    QCOMPARE(read.asked.paths(), QStringList{inc});
    // If the first line said is a message, nothing failed and the field is empty; otherwise it
    // names the include.
    QCOMPARE(read.failed, first.first().startsWith(QLatin1String("Project MESSAGE")) ? QString() : inc);

    if (after.isEmpty())
        QVERIFY(QFile::remove(inc));
    else
        QVERIFY(changeOnDisk(inc, after.toLocal8Bit(), how == QLatin1String("renamed over")));
    // As the project does before each reading.
    ev.vfs.forgetExistence();
    ev.handler.lines.clear();
    ev.handler.errorLines.clear();
    // A new evaluator with the same parser, and with it the same cache. The main file is used
    // again as it was parsed, so only the include can make a difference. The return value is
    // ignored, because in some rows the evaluation is meant to fail.
    ProFileEvaluator again(&ev.globals, &ev.parser, &ev.vfs, &ev.handler);
    again.evaluateProFile(ev.pro);
    QCOMPARE(ev.output(), second);
    QCOMPARE(again.core()->filesRead->failed,
             second.first().startsWith(QLatin1String("Project MESSAGE")) ? QString() : inc);
}

void TstProjectFileEval::everyPathAskedAboutIsComparedWithTheDisk_data()
{
    // The script (QMAKEFEATURES is %DIR%/f1 and %DIR%/f2), the files there before, the
    // change made on disk, the path whose answer it changes (relative to %DIR%).
    QTest::addColumn<QString>("script");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("changed");
    // Whether the file is there decides if it is included at all, so the answer of exists() has to
    // be noted even if it was no.
    const QString optional = QStringLiteral("exists(local.pri): include(local.pri)\n");
    QTest::newRow("nothing changed") << optional << Files() << "" << "";
    QTest::newRow("exists() of a missing file, the file made") << optional << Files() << "write local.pri"
                                                               << "local.pri";
    QTest::newRow("exists() in a missing folder, the folder and the file made")
        << "exists(sub/local.pri): include(sub/local.pri)\n" << Files() << "write sub/local.pri" << "sub/local.pri";
    QTest::newRow("exists() of a file there, the file removed")
        << optional << Files{{"local.pri", "X = 1\n"}} << "remove local.pri" << "local.pri";
    // What is noted is the pattern itself, as no file matched it. It changes its answer as soon as
    // one match exists.
    QTest::newRow("exists() of a wildcard, a match made")
        << "exists(*.pri): X = 1\n" << Files() << "write b.pri" << "*.pri";
    QTest::newRow("$$cat(), written keeping its time")
        << "X = $$cat(dev.txt)\n" << Files{{"dev.txt", "111111\n"}} << "keep time dev.txt" << "dev.txt";
    QTest::newRow("$$cat() of a missing file, the file made")
        << "X = $$cat(dev.txt)\n" << Files() << "write dev.txt" << "dev.txt";
    QTest::newRow("include, written keeping its time")
        << "include(part.pri)\n" << Files{{"part.pri", "X = 111111\n"}} << "keep time part.pri" << "part.pri";
    QTest::newRow("include through a link, the link retargeted")
        << "include(part.pri)\n" << Files{{"a.pri", "X = 1\n"}, {"b.pri", "X = 2\n"}} << "link part.pri"
        << "part.pri";
    // The link stays as it is and its target is replaced. The path that is named is the one the
    // script used, part.pri, and not a.pri.
    QTest::newRow("include through a link, its target renamed over")
        << "include(part.pri)\n" << Files{{"a.pri", "X = 1\n"}, {"b.pri", "X = 2\n"}} << "rename a.pri"
        << "part.pri";
    // The search looks in f1 before f2 and finds nothing there. That miss has to be noted as well,
    // because a file created in f1 would be taken instead of the one in f2.
    QTest::newRow("load(), the feature made in a folder searched before")
        << "load(feat)\n" << Files{{"f1/other.prf", "X = 1\n"}, {"f2/feat.prf", "X = 2\n"}} << "write f1/feat.prf"
        << "f1/feat.prf";
    QTest::newRow("load(), the feature changed")
        << "load(feat)\n" << Files{{"f1/feat.prf", "X = 1\n"}} << "keep time f1/feat.prf" << "f1/feat.prf";
    // The folder itself is missing, and its absence is noted with a slash at the end. Creating it
    // is enough to count as a change, even without a file in it.
    QTest::newRow("load() of a missing feature, its folder made")
        << "load(feat, true)\n" << Files() << "mkdir f1" << "f1/";
    QTest::newRow("$$files(), a matching file made")
        << "X = $$files(sub/z*.kvo)\n" << Files{{"sub/z1.kvo", "x"}} << "write sub/z2.kvo" << "sub/";
    QTest::newRow("$$files(), a matching file removed")
        << "X = $$files(sub/z*.kvo)\n" << Files{{"sub/z1.kvo", "x"}, {"sub/z2.kvo", "x"}} << "remove sub/z2.kvo"
        << "sub/";
    // a.kvo does not match z*.kvo, so the result of the call is the same as before and no change
    // may be reported, although the folder has a new entry.
    QTest::newRow("$$files(), another file made") << "X = $$files(sub/z*.kvo)\n" << Files{{"sub/z1.kvo", "x"}}
                                                  << "write sub/a.kvo" << "";
    QTest::newRow("$$files() through subfolders, a matching file made in one")
        << "X = $$files(top/z*.kvo, true)\n" << Files{{"top/a/z1.kvo", "x"}} << "write top/a/z2.kvo" << "top/";
}

// Every path an evaluation asks the file system about is noted with its answer: the
// stamp of a file read (size, times, inode, device: a write that keeps the time, a
// rename over it, a link retargeted all tell), the kind of a path tested, whether a
// wildcard matched. A change on disk that gives another answer names the path.
void TstProjectFileEval::everyPathAskedAboutIsComparedWithTheDisk()
{
    QFETCH(QString, script);
    QFETCH(Files, files);
    QFETCH(QString, change);
    QFETCH(QString, changed);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    const QString dir = ev.dir.path();
    // Set before run(), since the features are searched during the evaluation, and removed
    // directly after it, ahead of the check, so that a failing row does not pass its folders on to
    // the next.
    qputenv("QMAKEFEATURES", QStringLiteral("%1/f1;%1/f2").arg(dir).toLocal8Bit());
    const QString link = ev.path(QStringLiteral("part.pri"));
    // The rows with an a.pri are those about links: part.pri is made as a link to it before the
    // evaluation. The target is relative, so it is looked up in the folder of the link.
    if (files.contains(QStringLiteral("a.pri")))
        QVERIFY(::symlink("a.pri", QFile::encodeName(link).constData()) == 0);
    const bool ran = ev.run(script, files);
    qunsetenv("QMAKEFEATURES");
    QVERIFY(ran);
    const ProAskedPaths &asked = ev.evaluator.core()->filesRead->asked;
    // Before anything is changed the disk has to agree with all the noted answers; otherwise the
    // later check could pass for the wrong reason.
    QVERIFY(asked.firstChanged().isEmpty());
    if (!changed.isEmpty())
        QVERIFY2(asked.paths().contains(ev.path(changed)), qPrintable(asked.paths().join(QLatin1Char(' '))));

    // The text after the first blank is the path. "keep time" has two words, so its branch below
    // takes the part after the second blank: of "keep time dev.txt" only "dev.txt" is left.
    const QString what = change.section(QLatin1Char(' '), 1);
    const QString path = ev.path(what);
    if (change.startsWith(QLatin1String("write ")))
        QVERIFY(changeOnDisk(path, "X = 3\n", false));
    else if (change.startsWith(QLatin1String("remove ")))
        QVERIFY(QFile::remove(path));
    else if (change.startsWith(QLatin1String("keep time ")))
        QVERIFY(changeKeepingTime(ev.path(change.section(QLatin1Char(' '), 2)), "X = 999999\n"));
    else if (change.startsWith(QLatin1String("link ")))
        QVERIFY(retargetLink(path, QStringLiteral("b.pri")));
    else if (change.startsWith(QLatin1String("rename ")))
        QVERIFY(changeOnDisk(path, "X = 4\n", true));
    else if (change.startsWith(QLatin1String("mkdir ")))
        QVERIFY(QDir().mkpath(path));
    // The comparison is made against the disk as it is now, without a new evaluation, and it gives
    // the first path whose answer differs, or an empty text.
    QCOMPARE(asked.firstChanged(), changed.isEmpty() ? QString() : ev.path(changed));
}

void TstProjectFileEval::aTestedIncludeMayFindNothing_data()
{
    // The script, the lines it says, and the file its reading could not go on without.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("failed");
    const QString unread = QStringLiteral("ERR: Cannot read %DIR%/gone.pri: No such file or directory");
    const QString noFeature = QStringLiteral("ERR: Cannot find feature gone");
    // Builds the expected lines of one row: the error unchanged, because it holds a "%DIR%" path,
    // and the message in the short notation.
    const auto said = [](const QString &line, const char *message) {
        return QStringList{line, msgs({message}).first()};
    };
    QTest::newRow("!include()") << "!include(gone.pri): message(no local settings)"
                                << said(unread, "no local settings") << "";
    QTest::newRow("include() | message()") << "include(gone.pri) | message(no local settings)"
                                           << said(unread, "no local settings") << "";
    QTest::newRow("include() with a scope and else")
        << "include(gone.pri) {\n    message(yes)\n} else {\n    message(no)\n}" << said(unread, "no") << "";
    QTest::newRow("include() and a test") << "include(gone.pri):true: message(yes)\nmessage(after)"
                                          << said(unread, "after") << "";
    QTest::newRow("include() into a name, tested")
        << "!include(gone.pri, G): message(none)" << said(unread, "none") << "";
    QTest::newRow("if(include())") << "if(include(gone.pri)): message(yes)\nelse: message(no local settings)"
                                   << said(unread, "no local settings") << "";
    // Wrapped in if(), the include is given to a condition, and that counts as testing it even
    // though no statement depends on the result.
    QTest::newRow("if(include()) whose result nothing else tests")
        << "if(include(gone.pri))\nmessage(after)" << said(unread, "after") << "";
    QTest::newRow("a test function giving an include's result")
        << "defineTest(local) {\n    include($$1)\n}\nlocal(gone.pri): message(yes)\nelse: message(no local settings)"
        << said(unread, "no local settings") << "";
    // The result of the include becomes the result of the function. Nobody looks at that here, so
    // the missing file counts as a failure of the reading, unlike in the row above.
    QTest::newRow("a test function giving an include's result, nothing testing it")
        << "defineTest(local) {\n    include($$1)\n}\nlocal(gone.pri)\nmessage(after)" << said(unread, "after")
        << "gone.pri";
    // message() is the last call and decides the result of the function. The result of the include
    // is lost inside, whatever the caller tests.
    QTest::newRow("a test function whose include is not its last call")
        << "defineTest(local) {\n    include($$1)\n    message(read)\n}\nlocal(gone.pri): message(yes)"
        << QStringList{unread, msgs({"read"}).first(), msgs({"yes"}).first()} << "gone.pri";
    QTest::newRow("include() whose result nothing tests")
        << "include(gone.pri)\nmessage(after)" << said(unread, "after") << "gone.pri";
    // The path exists but is a folder. Testing the result excuses a file that is not there, and
    // not one that is there and cannot be read.
    QTest::newRow("!include() of a file that cannot be read")
        << "!include(folder.pri): message(no local settings)"
        << said(QStringLiteral("ERR: Cannot read %DIR%/folder.pri: file to open is a directory"), "no local settings")
        << "folder.pri";
    // A feature that was not found has no path, so the field holds the bare name with its suffix.
    QTest::newRow("load() of a missing feature") << "load(gone)\nmessage(after)" << said(noFeature, "after")
                                                 << "gone.prf";
    QTest::newRow("!load() of a missing feature") << "!load(gone): message(no feature)"
                                                  << said(noFeature, "no feature") << "";
    QTest::newRow("load() | message()") << "load(gone) | message(no feature)" << said(noFeature, "no feature")
                                        << "";
}

// An include or a load whose false result the project tests (a "!" before it, "|", a
// scope or else after it) may find nothing: the line is said as qmake says it, and the
// reading goes on. One whose result nothing tests fails the reading, naming the file,
// and so does a file there that cannot be read.
void TstProjectFileEval::aTestedIncludeMayFindNothing()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(QString, failed);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(QDir(ev.dir.path()).mkdir(QStringLiteral("folder.pri")));
    QVERIFY(ev.run(script));
    QCOMPARE(ev.output(), expected);
    const QString failedAt = ev.evaluator.core()->filesRead->failed;
    // Names of features and the empty text are compared as they are; a file is expected with its
    // full path in the temporary directory.
    QCOMPARE(failedAt, failed.endsWith(QLatin1String(".prf")) || failed.isEmpty() ? failed : ev.path(failed));
}

void TstProjectFileEval::features_data()
{
    addColumns();
    // a.prf exists in both folders and the one in f1 loads a again. The second search has to
    // continue behind the folder it came from; starting over would find the same file once more.
    const Files feats{{"f1/feat.prf", "message(feat loaded)\nFEAT = 1\n"},
                      {"f1/a.prf", "message(first a)\nload(a)\n"},
                      {"f2/a.prf", "message(second a)\n"}};
    const QString env = QStringLiteral("QMAKEFEATURES=%DIR%/f1;%DIR%/f2");
    QTest::newRow("load once, warn the second time")
        << "load(feat)\nload(feat)\nmessage($$FEAT)" << feats
        << msgs({"feat loaded", "WARN: Feature feat already included", "1"}) << env;
    QTest::newRow("silent second load")
        << "load(feat)\nload(feat, true)" << feats << msgs({"feat loaded"}) << env;
    QTest::newRow("missing feature")
        << "load(nofeat)\nload(nofeat, true): message(ignored)" << feats
        << msgs({"ERR: Cannot find feature nofeat", "ignored"}) << env;
    QTest::newRow("a feature loading its own name continues the search")
        << "load(a)" << feats << msgs({"first a", "second a"}) << env;
    // The row writes no files and sets no search path, so the feature can only come from the
    // evaluator itself.
    QTest::newRow("built-in spec_pre")
        << "load(spec_pre)\nmessage($$QMAKE_EXT_CPP $$QMAKE_SH $$QMAKE_EXT_OBJ)" << Files()
        << msgs({".cpp .cc .cxx .C sh .o"}) << QString();
    // Without a generator the feature ends the evaluation with an error of the project kind, and
    // the message after it is not reached.
    QTest::newRow("built-in spec_post without generator")
        << "load(spec_post)\nmessage(not reached)" << Files()
        << msgs({"!Qmake spec does not set MAKEFILE_GENERATOR."}) << QString();
    QTest::newRow("built-in spec_post with UNIX")
        << "MAKEFILE_GENERATOR = UNIX\nload(spec_post)\nmessage($$QMAKE_PLATFORM / $$CONFIG)" << Files()
        << msgs({"unix / unix"}) << QString();
    // Before QMAKESPEC is set the feature is not found, and the second argument keeps that silent.
    // Setting the variable has to widen the search, to the features folder of the spec and to the
    // one beside it in mkspecs.
    QTest::newRow("features of the mkspec and of its mkspecs folder")
        << "load(inspec, true)\nQMAKESPEC = $$PWD/mkspecs/myspec\nload(inspec)\nload(shared)"
        << Files{{"mkspecs/myspec/features/inspec.prf", "message(spec feature)\n"},
                 {"mkspecs/features/shared.prf", "message(shared feature)\n"}}
        << msgs({"spec feature", "shared feature"}) << QString();
    // The platform is part of the folder that is searched. The second assignment has to replace
    // what was worked out for plat1, or pf2 would not be found.
    QTest::newRow("QMAKE_PLATFORM changes the search")
        << "QMAKE_PLATFORM = plat1\nload(pf1)\nQMAKE_PLATFORM = plat2\nload(pf2)"
        << Files{{"qp/mkspecs/features/plat1/pf1.prf", "message(plat1)\n"},
                 {"qp/mkspecs/features/plat2/pf2.prf", "message(plat2)\n"}}
        << msgs({"plat1", "plat2"}) << QStringLiteral("QMAKEPATH=%DIR%/qp");
}

void TstProjectFileEval::features()
{
    runTable();
}

// The Windows branch of the built-in spec_pre looks for sh.exe along PATH (";"-separated).
void TstProjectFileEval::specPreOnWindowsHostFindsSh()
{
    // bin1 exists without sh.exe and bin3 does not exist. The search has to pass the first, find
    // the file in the second and not depend on the third.
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(writeFile(ev.path(QStringLiteral("bin2/sh.exe")), QString()));
    QVERIFY(QDir().mkpath(ev.path(QStringLiteral("bin1"))));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", (ev.path(QStringLiteral("bin1")) + QLatin1Char(';') + ev.path(QStringLiteral("bin2")) + QLatin1Char(';')
                     + ev.path(QStringLiteral("bin3"))).toLocal8Bit());
    const bool ran = ev.run(QStringLiteral("QMAKE_HOST.os = Windows\nload(spec_pre)\n"
                                           "message($$QMAKE_SH $$QMAKE_EXT_OBJ $$QMAKE_EXT_RES <$$PATH>)\n"));
    // PATH belongs to the whole process, so it is put back before the first check that could leave
    // the function.
    qputenv("PATH", savedPath);
    QVERIFY(ran);
    QCOMPARE(ev.output(), msgs({"%DIR%/bin2/sh.exe .obj .res <>"}));
}

void TstProjectFileEval::errorStopsEvaluation()
{
    Evaluation ev;
    QVERIFY(ev.run(QStringLiteral("message(a)\nerror(stop)\nmessage(b)\n")));
    QCOMPARE(ev.output(), msgs({"a", "!stop"}));
    QVERIFY(!ev.result);

    Evaluation fine;
    QVERIFY(fine.run(QStringLiteral("false\n")));
    QVERIFY(fine.result);   // a false last condition still counts as evaluated
}

void TstProjectFileEval::deepNestingEndsEvaluation_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    // 100,000 levels are fifty times the limit of 2000 that the error names.
    const int n = 100000;   // deep enough to overflow the stack if nothing stopped it
    const QString tooDeep = QStringLiteral("ERR: Nesting too deep (depth > 2000).");
    // Both texts are given to one call of arg(), which fills the two places together, so nothing
    // in the first text is taken for a place of the second.
    QTest::newRow("replace calls")
        << QStringLiteral("X = %1a%2\nmessage(not reached)\n")
               .arg(QStringLiteral("$$quote(").repeated(n), QStringLiteral(")").repeated(n))
        << QStringList{tooDeep};
    QTest::newRow("scopes")
        << QStringLiteral("CONFIG += x\n%1y = 1%2\nmessage(not reached)\n")
               .arg(QStringLiteral("x{").repeated(n), QStringLiteral("}").repeated(n))
        << QStringList{tooDeep};
    // The call is not carried out, but its arguments have to be passed over to find the statement
    // behind it. That walk goes just as deep and needs the same limit.
    QTest::newRow("calls in a skipped test")
        << QStringLiteral("false: f(%1%2)\nmessage(not reached)\n")
               .arg(QStringLiteral("$$q(").repeated(n), QStringLiteral(")").repeated(n))
        << QStringList{tooDeep};
    QTest::newRow("in a file evaluated by fromfile")
        << QStringLiteral("X = $$fromfile(deep.pri, Y)\nmessage(not reached)\n") << QStringList{tooDeep};
    // Recursion with some nesting in the body stays below the limit.
    QTest::newRow("recursion of a nested body")
        << QStringLiteral("defineTest(f) {\n%1f()%2\n}\nf()\nmessage(after)\n")
               .arg(QStringLiteral("true {").repeated(15), QStringLiteral("}").repeated(15))
        << QStringList{QStringLiteral("ERR: Ran into infinite recursion (depth > 100)."),
                       QStringLiteral("Project MESSAGE: after")};
}

void TstProjectFileEval::deepNestingEndsEvaluation()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Evaluation ev;
    const Files files{{"deep.pri", QStringLiteral("Y = %1a%2\n").arg(QStringLiteral("$$quote(").repeated(100000),
                                                                     QStringLiteral(")").repeated(100000))}};
    QVERIFY(ev.run(script, files));
    QCOMPARE(ev.output(), expected);
    // The rows that are stopped have a single expected line. The recursion row has two and must
    // succeed: 100 calls with 15 scopes each stay below the depth of 2000.
    QCOMPARE(ev.result, expected.size() > 1);
}

void TstProjectFileEval::endlessLoopStopsAfter1000Passes()
{
    Evaluation ev;
    QVERIFY(ev.run(QStringLiteral("for(ever): K += x\n")));
    // One value is added per pass, so the size is the exact number of passes that were run.
    QCOMPARE(ev.evaluator.variableValues(QStringLiteral("K")).size(), 1000);
    QCOMPARE(ev.output(), msgs({"ERR: Ran into infinite loop (> 1000 iterations)."}));
}

void TstProjectFileEval::fileAnnouncementsAndPwd()
{
    Evaluation ev;
    QVERIFY(ev.run(QStringLiteral("include(sub/inc.pri)\nX += main\n"),
                   Files{{"sub/inc.pri", "X = inc\n"}}));
    // One announcement for the main file and one for the include, in the order in which they are
    // begun.
    QCOMPARE(ev.handler.types, (QVector<int>{QMakeHandler::EvalProjectFile, QMakeHandler::EvalIncludeFile}));
    QCOMPARE(ev.handler.depth, 0);
    QCOMPARE(ev.handler.evaluated.first(), ev.pro);
    ProFile *inc = ev.handler.evaluated.at(1);
    // Each value remembers the file that assigned it. X is set by the include and extended by the
    // main file, so asking for one file gives only its own part, while variableValues() gives both
    // in order.
    QCOMPARE(ev.evaluator.valuesOfFile(QStringLiteral("X"), ev.pro), QStringList{QStringLiteral("main")});
    QCOMPARE(ev.evaluator.valuesOfFile(QStringLiteral("X"), inc), QStringList{QStringLiteral("inc")});
    QCOMPARE(ev.evaluator.variableValues(QStringLiteral("X")), (QStringList{"inc", "main"}));
    // In a script PWD reads as the folder of the file being evaluated. Asked from outside, after
    // the evaluation, it has no value.
    QVERIFY(ev.evaluator.variableValues(QStringLiteral("PWD")).isEmpty());
}

void TstProjectFileEval::projectKind_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("kind");
    // The case of the template does not matter, here as for LIB below. A value that is not known,
    // such as vcapp, gives the same 0 as a project without a template.
    QTest::newRow("SubDirs") << "TEMPLATE = SubDirs" << 5;
    QTest::newRow("app") << "TEMPLATE = app" << 1;
    QTest::newRow("lib") << "TEMPLATE = LIB" << 2;
    QTest::newRow("aux") << "TEMPLATE = aux" << 4;
    QTest::newRow("vcapp") << "TEMPLATE = vcapp" << 0;
    QTest::newRow("none") << "X = 1" << 0;
}

void TstProjectFileEval::projectKind()
{
    QFETCH(QString, script);
    QFETCH(int, kind);
    Evaluation ev;
    QVERIFY(ev.run(script));
    QCOMPARE(ev.evaluator.projectKind(), kind);
}

void TstProjectFileEval::publicValueAccess()
{
    qputenv("LF_PF_HOME", "/home/x");
    Evaluation ev;
    QVERIFY(ev.run(QStringLiteral("INCLUDEPATH = /a\nP = $(LF_PF_HOME)/p\nQMAKESPEC = /specs/win32-g++\n"
                                  "defineTest(t) {\n    INNER = 1\n}\nt()\n")));
    // Clears what the evaluation itself may have said, so that the next check sees only what the
    // reads from outside cause.
    ev.handler.lines.clear();
    QVERIFY(ev.evaluator.variableValues(QStringLiteral("INCPATH")).isEmpty());
    QVERIFY(ev.handler.lines.isEmpty());   // no deprecation warning through the public face
    QCOMPARE(ev.evaluator.firstValue(QStringLiteral("INCLUDEPATH")), QStringLiteral("/a"));
    QCOMPARE(ev.evaluator.firstValue(QStringLiteral("NONE")), QString());
    // The reference to the environment gives the value of LF_PF_HOME, which therefore stays set
    // until P has been read.
    QCOMPARE(ev.evaluator.variableValues(QStringLiteral("P")), QStringList{QStringLiteral("/home/x/p")});
    qunsetenv("LF_PF_HOME");
    QCOMPARE(ev.evaluator.specDirectory(), QStringLiteral("/specs/win32-g++"));
    QVERIFY(ev.evaluator.hasVariable(QStringLiteral("INCLUDEPATH")));
    // INNER was assigned in a function and went away with the call, so it is no variable of the
    // project.
    QVERIFY(!ev.evaluator.hasVariable(QStringLiteral("INNER")));
}

void TstProjectFileEval::existingFileValuesWithWildcards()
{
    Evaluation ev;
    // 40 times the letter a: the only entry that ends in a, so it is the one that the pattern of
    // 4,096 stars and an a has to find.
    const QString longName = QString(40, QLatin1Char('a'));
    QVERIFY(ev.run(QStringLiteral("KVO_FILES = *.kvo\nMISSING = nodir/*.kvo\nPLAIN = one.kvo gone.kvo\n"
                                  "ABS = $$PWD/one.kvo\nDIRS = sub nodir\n"
                                  "CASE = ONE.*\nS = *\nfor(i, 1..12): S = $$S$$S\nSTARS = $${S}zz $${S}a\n"),
                   Files{{"one.kvo", "x"}, {"two.kvo", "x"}, {"other.txt", "x"}, {"sub/inner.kvo", "x"},
                         {longName, "x"}}));
    const QString base = ev.dir.path();
    // A wildcard is looked up in the base directory, and only names that match are given, with
    // their full path.
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("KVO_FILES"), base, QStringList(), nullptr),
             (QStringList{base + "/one.kvo", base + "/two.kvo"}));
    QVERIFY(ev.evaluator.existingFileValues(QStringLiteral("MISSING"), base, QStringList(), nullptr).isEmpty());
    // A plain relative name is not looked up in the base directory, so this gives nothing even
    // though one.kvo is there. It is found in the next check, where the same folder is given as
    // one to search.
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("PLAIN"), base, QStringList(), nullptr), QStringList());
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("PLAIN"), QString(), QStringList{base}, nullptr),
             QStringList{base + "/one.kvo"});
    // $$PWD is the resolved path of the folder, so the expected value has to be resolved too; the
    // two differ if the temporary directory lies behind a link.
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("ABS"), base, QStringList(), nullptr),
             QStringList{QDir(base).canonicalPath() + "/one.kvo"});
    QCOMPARE(ev.evaluator.existingDirValues(QStringLiteral("DIRS"), base), QStringList{base + "/sub"});
    // Matched as QDir's name filter matches, case ignored; 4,096
    // stars against a long name end at once.
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("CASE"), base, QStringList(), nullptr),
             QStringList{base + "/one.kvo"});
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("STARS"), base, QStringList(), nullptr),
             QStringList{base + "/" + longName});
}

void TstProjectFileEval::existingFileValuesListAsQDir_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("listed");   // some of what QDir lists, to show the row matters
    QTest::addColumn<QStringList>("unlisted");

    // The Kelvin sign, U+212A. Its lower case is the ordinary k, so the pattern k* has to find it
    // when case is ignored.
    const QString upperK = QString(QChar(0x212A)) + QStringLiteral(".kvo");
    // U+10400 lies outside the basic plane and takes two QChar units. The pattern ?.kvo has to
    // count it as one character.
    const QString deseret = QString::fromUtf8("\xF0\x90\x90\x80.kvo");
    QTest::newRow("*") << "*" << QStringList{"Ab.kvo", "sub.kvo", "main.kvopro"}
                       << QStringList{".x.kvo", "broken.kvo"};
    QTest::newRow("*.kvo") << "*.kvo" << QStringList{"ab.kvo", "AB.kvo", "x.KVO"} << QStringList{".x.kvo"};
    QTest::newRow("[!_]*.kvo") << "[!_]*.kvo" << QStringList{"!y.kvo", "ab.kvo", "[.kvo"} << QStringList{"_x.kvo"};
    QTest::newRow("[^_]*.kvo") << "[^_]*.kvo" << QStringList{"!y.kvo", "ab.kvo"} << QStringList{"_x.kvo"};
    // The first "!" negates the set and the second is a member of it, so names beginning with "!"
    // are left out.
    QTest::newRow("[!!_]*") << "[!!_]*" << QStringList{"ab.kvo"} << QStringList{"_x.kvo", "!y.kvo"};
    QTest::newRow("[a-c]*") << "[a-c]*" << QStringList{"B.kvo", "c.Kvo", "a-b.kvo"} << QStringList{"_x.kvo"};
    QTest::newRow("[!a-c]*") << "[!a-c]*" << QStringList{"_x.kvo", "x.KVO"} << QStringList{"ab.kvo", "B.kvo"};
    QTest::newRow("[a-]*") << "[a-]*" << QStringList{"a-b.kvo", "Ab.kvo"} << QStringList{"b.kvo"};
    QTest::newRow("[]]*") << "[]]*" << QStringList{"]x.kvo"} << QStringList{"ab.kvo"};
    QTest::newRow("[!]]*") << "[!]]*" << QStringList{"[.kvo", "ab.kvo"} << QStringList{"]x.kvo"};
    QTest::newRow("[[]*") << "[[]*" << QStringList{"[.kvo"} << QStringList{"]x.kvo"};
    QTest::newRow("[^]*") << "[^]*" << QStringList{"ab.kvo"} << QStringList{"[.kvo", "]x.kvo", "^a.kvo"};
    QTest::newRow("[!^]*") << "[!^]*" << QStringList{"[.kvo"} << QStringList{"^a.kvo"};
    QTest::newRow("[\\\\]*") << "[\\\\]*" << QStringList{"\\x.kvo"} << QStringList{"ab.kvo"};
    QTest::newRow("*\\\\*") << "*\\\\*" << QStringList{"\\x.kvo"} << QStringList{"ab.kvo"};
    // The class asks for upper case, but the matching ignores case, so ab.kvo is listed as well.
    QTest::newRow("[[:upper:]]*") << "[[:upper:]]*" << QStringList{"ab.kvo", "Ab.kvo"} << QStringList{"_x.kvo"};
    QTest::newRow("*[!a-z].kvo") << "*[!a-z].kvo" << QStringList{"a1.kvo", "[.kvo"} << QStringList{"ab.kvo"};
    QTest::newRow("?.kvo") << "?.kvo" << QStringList{"b.kvo", deseret} << QStringList{"ab.kvo"};
    // The letter e with a combining accent is two characters although it is shown as one, and
    // therefore fits two question marks.
    QTest::newRow("??.kvo") << "??.kvo" << QStringList{"ab.kvo", QString::fromUtf8("e\xCC\x81.kvo")}
                            << QStringList{"b.kvo"};
    QTest::newRow("*.?VO") << "*.?VO" << QStringList{"x.KVO", "ab.kvo"} << QStringList{"main.kvopro"};
    QTest::newRow("A*.KVO") << "A*.KVO" << QStringList{"ab.kvo", "aB.kvo", "a_b.kvo"} << QStringList{"b.kvo"};
    QTest::newRow("k*") << "k*" << QStringList{"K.kvo", upperK} << QStringList{"ab.kvo"};
    // The micro sign and the Greek letter mu, in lower and upper case, count as the same when case
    // is ignored.
    QTest::newRow("\u00b5*") << QString::fromUtf8("\xC2\xB5*")
                             << QStringList{QString::fromUtf8("\xCE\x9C.kvo"), QString::fromUtf8("\xCE\xBC.kvo")}
                             << QStringList{"ab.kvo"};
    QTest::newRow("\u00df*") << QString::fromUtf8("\xC3\x9F*") << QStringList{QString::fromUtf8("\xE1\xBA\x9E.kvo")}
                             << QStringList{"ab.kvo"};
    // Even a pattern that asks for the dot lists no hidden entry. The next row does the same with
    // a longer name.
    QTest::newRow("hidden: .*") << ".*" << QStringList() << QStringList{".x.kvo"};
    QTest::newRow("hidden: .x*") << ".x*" << QStringList() << QStringList{".x.kvo"};
    QTest::newRow("[z-a]*") << "[z-a]*" << QStringList() << QStringList{"z.kvo"};
    QTest::newRow("*[") << "*[" << QStringList() << QStringList{"[.kvo"};
    // Qt's translation ends a set at another "]" than the engine does, and copies what
    // it takes as the set's members as they are: there they are a quantifier, a count
    // or a group.
    QTest::newRow("*[^][!]?.kvo") << "*[^][!]?.kvo" << QStringList{"ab.kvo", "]x.kvo", "x.KVO", "b.kvo"}
                                  << QStringList{"main.kvopro"};
    QTest::newRow("*[[:alpha:][]?.kvo") << "*[[:alpha:][]?.kvo" << QStringList{"ab.kvo", "[.kvo", "b.kvo"}
                                        << QStringList{"main.kvopro"};
    QTest::newRow("*[^][!]+.kvo") << "*[^][!]+.kvo" << QStringList{"ab.kvo", "b.kvo"} << QStringList{"[.kvo"};
    QTest::newRow("*[^][!]{2}.kvo") << "*[^][!]{2}.kvo" << QStringList{"ab.kvo", "a1.kvo"}
                                    << QStringList{"b.kvo", "]x.kvo"};
    QTest::newRow("*[^][!](a|b).kvo") << "*[^][!](a|b).kvo" << QStringList{"Ab.kvo", "aB.kvo"}
                                      << QStringList{"a1.kvo"};
}

// A wildcard value lists its folder as QDir::entryList does with that name filter:
// its sets ("[!...]" negates), its case rules, no hidden entries, its order.
void TstProjectFileEval::existingFileValuesListAsQDir()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, unlisted);
    Files files;
    for (const char *name : {"Ab.kvo", "ab.kvo", "aB.kvo", "AB.kvo", "_x.kvo", "!y.kvo", ".x.kvo", "]x.kvo", "[.kvo",
                             "^a.kvo", "b.kvo", "B.kvo", "c.Kvo", "x.KVO", "a1.kvo", "a10.kvo", "a2.kvo", "a_b.kvo",
                             "a-b.kvo", "\xC3\xA9.kvo", "\xC3\x89.kvo", "e\xCC\x81.kvo", "\xC2\xB5.kvo", "\xCE\x9C.kvo",
                             "\xCE\xBC.kvo", "\xF0\x90\x90\x80.kvo", "\xF0\x90\x90\xA8.kvo", "K.kvo", "k.kvo",
                             "\xE2\x84\xAA.kvo", "\xC3\x9F.kvo", "\xE1\xBA\x9E.kvo", "\\x.kvo", "z.kvo", "Z.kvo",
                             "sub.kvo/inner.kvo"})
        files.insert(QString::fromUtf8(name), QStringLiteral("x"));
    Evaluation ev;
    QVERIFY(ev.run(QStringLiteral("V = ") + pattern + QLatin1Char('\n'), files));
    // Made after the evaluation, which only stores the pattern; the folder is read later. The link
    // has a fitting name but no target, and must not be listed.
    QVERIFY(QFile::link(ev.path(QStringLiteral("nowhere")), ev.path(QStringLiteral("broken.kvo"))));
    const QString base = ev.dir.path();
    // The filter as the value reads once evaluated (a backslash pair is one).
    const QString filter = ev.evaluator.firstValue(QStringLiteral("V"));
    QStringList expected;
    // The reference list is read from the same folder with the same filter. "." and ".." are taken
    // out, since QDir can give them for a filter such as ".*".
    for (const QString &entry : QDir(base).entryList(QStringList(filter))) {
        if (entry != QLatin1String(".") && entry != QLatin1String(".."))
            expected.append(base + QLatin1Char('/') + entry);
    }
    // Compares the order too, not only which names are there.
    QCOMPARE(ev.evaluator.existingFileValues(QStringLiteral("V"), base, QStringList(), nullptr), expected);
    // These two loops check the reference and not the evaluator: they make sure that the row
    // really separates the names it was written for, so that two empty lists cannot agree
    // unnoticed.
    for (const QString &name : qAsConst(listed))
        QVERIFY2(expected.contains(base + QLatin1Char('/') + name), qPrintable(name));
    for (const QString &name : qAsConst(unlisted))
        QVERIFY2(!expected.contains(base + QLatin1Char('/') + name), qPrintable(name));
}

// Making a filter's expressions, walking a long name through a long row and reading
// a folder each ask; a no ends the work there.
void TstProjectFileEval::nameFiltersAskAsTheyWork()
{
    int asked = 0;
    int answersLeft = 0;
    // Says yes as often as answersLeft tells and no from then on. The filters made with it ask
    // through these references, so the test can change both counters between two calls.
    const auto goOn = [&] {
        ++asked;
        return answersLeft-- > 0;
    };
    QString sets;
    // Ranges from a up to a character from U+0100 onwards, each a little longer than the last,
    // give the constructor enough work to ask many times.
    for (int i = 0; i < 500; ++i)
        sets += QStringLiteral("[a-%1]").arg(QChar(0x100 + i));
    answersLeft = 100;
    const ProNameFilter stoppedWhileMade(sets, goOn);
    // 100 times yes and the first no make 101 questions; one more would mean that the work went on
    // after the no.
    QCOMPARE(asked, 101);
    QVERIFY(stoppedWhileMade.stopped());
    QVERIFY(!stoppedWhileMade.isValid());

    const QString name(255, QLatin1Char('a'));
    QString stars;
    for (int i = 0; i < 200; ++i)
        stars += QStringLiteral("*a");
    answersLeft = 1000000;
    // The pattern wants 200 letters a and then a b at the end. The name of 255 letters a can
    // satisfy all but the b, so the matching has much to try before it can say no.
    const ProNameFilter manyStars(stars + QStringLiteral("*b"), goOn);
    QVERIFY(manyStars.isValid());
    asked = 0;
    QVERIFY(!manyStars.matches(name));
    QVERIFY(asked >= 10);
    QVERIFY(manyStars.matches(name + QLatin1Char('b')));
    answersLeft = 3;
    // The name does match, as the check above shows. False means here that the matching was broken
    // off, and stopped() is the way to tell that from a real mismatch.
    QVERIFY(!manyStars.matches(name + QLatin1Char('b')));
    QVERIFY(manyStars.stopped());

    QTemporaryDir dir;
    for (int i = 0; i < 10; ++i)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("f%1.kvo").arg(i)), QStringLiteral("x")));
    QStringList entries;
    answersLeft = 1000;
    QVERIFY(ProNameFilter::listDirectory(dir.path(), QStringLiteral("*.kvo"), goOn, &entries));
    QCOMPARE(entries.size(), 10);
    answersLeft = 4;
    asked = 0;
    // Four times yes is not enough for ten files, so the call reports failure. It stops at the
    // first no, the fifth question.
    QVERIFY(!ProNameFilter::listDirectory(dir.path(), QStringLiteral("*.kvo"), goOn, &entries));
    QCOMPARE(asked, 5);
}

void TstProjectFileEval::splitWords()
{
    ProFileGlobals globals;
    // Splitting words needs no parser, file system or handler, so null pointers will do for this
    // object.
    ProFileEvaluatorCore core(&globals, nullptr, nullptr, nullptr);
    // The quotes hold the blank inside the word together and remain part of the word.
    QCOMPARE(core.splitWords(QStringLiteral("a b \"c d\"")).toTextList(),
             (QStringList{"a", "b", "\"c d\""}));
    // The apostrophe inside the double quotes keeps the blank behind them from ending the word, so
    // the whole text is expected as one.
    QCOMPARE(core.splitWords(QStringLiteral("\"it's\" x")).toTextList(), QStringList{"\"it's\" x"});
    // A backslash does not protect the blank after it: the word ends there and keeps the
    // backslash. An empty pair of quotes is a word of its own.
    QCOMPARE(core.splitWords(QStringLiteral("a\\ b '' \\\\")).toTextList(), (QStringList{"a\\", "b", "''", "\\\\"}));
}

// A value of more words than the parser's hint holds is counted before it is
// made: every word is kept, whatever follows the literal ones.
void TstProjectFileEval::longLiteralListsKeepEveryWord_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    // One less than 200,000, as each row puts a first word in front. The expected texts are the
    // size, the first value and the last one.
    const QString words = QStringLiteral(" w").repeated(199999);
    QTest::newRow("literal words") << "a" + words << msgs({"200000", "a", "w"});
    QTest::newRow("literal words, then a list") << "a" + words + " $$Y" << msgs({"200002", "a", "y2"});
    QTest::newRow("literal words, a continued line")
        << "a" + words + " \\\n    z" << msgs({"200001", "a", "z"});
    QTest::newRow("quoted words") << "\"a b\"" + words << msgs({"200000", "a b", "w"});
    // Y brings two values before the 199,999 words, so there are 200,001. The count of literal
    // words alone would not do for this list.
    QTest::newRow("a list first, then literal words") << "$$Y" + words << msgs({"200001", "y1", "w"});
}

void TstProjectFileEval::longLiteralListsKeepEveryWord()
{
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    QVERIFY(ev.run("Y = y1 y2\nX = " + value + "\nmessage($$size(X))\nmessage($$first(X))\nmessage($$last(X))\n"));
    QCOMPARE(ev.output(), expected);
}

void TstProjectFileEval::jsonFlattening()
{
    ProVariableMap map;
    const QJsonDocument doc = QJsonDocument::fromJson("[true, 1.5]");
    // The variables are named by the prefix and the index, P.0 and P.1, and _KEYS_ lists the
    // indexes in order.
    ProFileEvaluatorCore::flattenJsonArray(doc.array(), QStringLiteral("P."), &map);
    QCOMPARE(map.value(ProValue::key("P.0")).toTextList(), QStringList{"true"});
    QCOMPARE(map.value(ProValue::key("P.1")).toTextList(), QStringList{"1.5"});
    QCOMPARE(map.value(ProValue::key("P._KEYS_")).toTextList(), (QStringList{"0", "1"}));

    ProVariableMap obj;
    const QJsonDocument doc2 = QJsonDocument::fromJson("{\"a\": [1, \"x\"], \"n\": null}");
    ProFileEvaluatorCore::flattenJsonObject(doc2.object(), QStringLiteral("J."), &obj);
    QCOMPARE(obj.value(ProValue::key("J._KEYS_")).toTextList(), (QStringList{"a", "n"}));
    QCOMPARE(obj.value(ProValue::key("J.a._KEYS_")).toTextList(), (QStringList{"0", "1"}));
    QCOMPARE(obj.value(ProValue::key("J.a.0")).toTextList(), QStringList{"1"});
    QCOMPARE(obj.value(ProValue::key("J.a.1")).toTextList(), QStringList{"x"});
    // A null makes no variable, although its name is in the list of keys checked above.
    QVERIFY(!obj.contains(ProValue::key("J.n")));

    // Thousands of entries of every kind, in an array and in an object.
    QJsonArray array;
    QJsonObject object;
    for (int i = 0; i < 3000; ++i) {
        const QString text = QStringLiteral("s%1").arg(i);
        // One value of each kind, chosen by i % 5: a number, a text, an object, a null and a
        // boolean. The checks below use the same remainder, so the order here and the cases there
        // belong together.
        const QJsonValue kinds[] = {i, text, QJsonObject {{QStringLiteral("k"), i}}, QJsonValue(), i % 2 == 0};
        array.append(kinds[i % 5]);
        // The number is filled up with zeros to four digits, because a QJsonObject gives its keys
        // sorted by text. That way the sorted order is also the order in which names is built.
        object.insert(QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')), kinds[i % 5]);
    }
    ProVariableMap many;
    QVERIFY(ProFileEvaluatorCore::flattenJsonArray(array, QStringLiteral("A."), &many));
    QVERIFY(ProFileEvaluatorCore::flattenJsonObject(object, QStringLiteral("O."), &many));
    QStringList indexes;
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        const QString name = QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0'));
        indexes << QString::number(i);
        names << name;
        for (const QString &entry : {QStringLiteral("A.%1").arg(i), QStringLiteral("O.") + name}) {
            const ProValueList value = many.value(ProValue::key(entry));
            const ProValueList nested = many.value(ProValue::key(entry + QStringLiteral(".k")));
            switch (i % 5) {
            case 0: QCOMPARE(value.toTextList(), QStringList {QString::number(i)}); break;
            case 1: QCOMPARE(value.toTextList(), QStringList {QStringLiteral("s%1").arg(i)}); break;
            case 2:
                // An object has no value under its own name; only its members and its own list of
                // keys become variables.
                QVERIFY2(!many.contains(ProValue::key(entry)), qPrintable(entry));
                QCOMPARE(nested.toTextList(), QStringList {QString::number(i)});
                QCOMPARE(many.value(ProValue::key(entry + QStringLiteral("._KEYS_"))).toTextList(),
                         QStringList {QStringLiteral("k")});
                break;
            case 3: QVERIFY2(!many.contains(ProValue::key(entry)), qPrintable(entry)); break;
            default:
                QCOMPARE(value.toTextList(), QStringList {i % 2 == 0 ? QStringLiteral("true") : QStringLiteral("false")});
            }
        }
    }
    QCOMPARE(many.value(ProValue::key("A._KEYS_")).toTextList(), indexes);
    QCOMPARE(many.value(ProValue::key("O._KEYS_")).toTextList(), names);
    // Each of the two containers has 600 entries of every kind. Numbers, texts and booleans make
    // one variable each, objects make two, the member and the key list, and nulls none. With the
    // two outer key lists that is 2 + 2 * 3000 = 6002, so additional variables would be noticed.
    QCOMPARE(many.size(), 2 + 2 * (3 * 600 + 2 * 600));
}

void TstProjectFileEval::longJsonArraysParseAsAWhole_data()
{
    QTest::addColumn<QByteArray>("json");
    // Elements repeated past the size parsed in pieces (64 KB).
    const auto many = [](const QByteArray &element, const QByteArray &last = QByteArray()) {
        // Repeats the element until the text has at least 300,000 bytes, more than four pieces of
        // 64 KB. The second argument is put before the closing bracket as it is, and some rows use
        // it to make the end of a long, otherwise correct array invalid.
        QByteArray elements = element;
        while (elements.size() < 300000)
            elements += ", " + element;
        return "[" + elements + last + "]";
    };
    QTest::newRow("numbers") << many("1.5e3");
    QTest::newRow("strings with commas, brackets and escapes") << many("\"a,]} \\\" [{,\\u00e9\"");
    // The key a occurs twice in each object, so the later value has to win in every piece, just as
    // it does when the text is parsed whole.
    QTest::newRow("nested arrays and objects")
        << many("{\"z\": [1, {\"b\": null}], \"a\": \"x\", \"a\": true}");
    QTest::newRow("nulls, booleans and empty containers") << many("null, false, [], {}");
    QTest::newRow("surrounded by blanks") << " \n\t" + many("7") + " \r\n";
    QTest::newRow("empty element (no array)") << many("1", ", ");
    QTest::newRow("empty element in the middle (no array)") << many("1", ",, 2");
    // Changes only the last character, so the error lies behind all the pieces that were parsed
    // without trouble.
    QTest::newRow("closed by a brace (no array)") << many("1").replace(many("1").size() - 1, 1, "}");
    QTest::newRow("text after the array (no array)") << many("1") + " x";
    QTest::newRow("an unclosed string (no array)") << many("1", ", \"open");
    QTest::newRow("an element no JSON value (no array)") << many("1", ", nul");
    QTest::newRow("one bracket too many (no array)") << many("1") + "]";
    // Long arrays inside objects and arrays.
    QTest::newRow("in an object") << "{\"b\": 1, \"a\": " + many("2.5") + ", \"c\": [3]}";
    QTest::newRow("in an array in an object") << "{\"a\": [true, " + many("\"x\"") + "]}";
    QTest::newRow("in an array") << "[" + many("1") + "]";
    QTest::newRow("in an array of arrays")
        << "[[1], " + many("[2, {\"k\": " + many("3") + "}]") + ", \"\\u0000\\u00000\"]";
    QTest::newRow("two in an object") << "{\"a\": " + many("1") + ", \"b\": {\"c\": " + many("null") + "}}";
    QTest::newRow("strings with brackets, commas and escapes in an object")
        << "{\"[\\\"]\": \"},{\", \"a\": " + many("\"a,]} \\\" [{,\\u00e9\"") + ", \"z\\\\\": \"]\"}";
    QTest::newRow("strings that look like a value left in its place")
        << "{\"a\": " + many("\"\\u0000\\u00000\"") + ", \"b\": \"\\u0000\\u0000\\u00001\", \"c\": \"\\u00000\"}";
    // The long array comes first and is replaced by the later [3], so nothing of the variables
    // made from it may be left. The row below has the two the other way round.
    QTest::newRow("a repeated key whose first value is long")
        << "{\"a\": " + many("1") + ", \"b\": 2, \"a\": [3]}";
    QTest::newRow("a repeated key whose last value is long")
        << "{\"a\": 1, \"a\": " + many("1") + "}";
    // The element 0 of the array under a and the key "a.0" both become P.a.0, so it matters which
    // of the two is written last.
    QTest::newRow("keys that name the same variable") << "{\"a\": " + many("1") + ", \"a.0\": 9, \"a.1\": 8}";
    QTest::newRow("a long array as a key (no object)") << "{" + many("1") + ": 1}";
    QTest::newRow("a long array after a key's comma (no object)") << "{\"a\": 1, " + many("1") + "}";
    QTest::newRow("two values in a row (no array)") << "[1 " + many("1") + "]";
    QTest::newRow("a long array with an empty element in an object (no object)")
        << "{\"a\": " + many("1", ",, 2") + "}";
    QTest::newRow("an invalid value beside a long array (no object)") << "{\"a\": " + many("1") + ", \"b\": nul}";
    QTest::newRow("an unclosed object (no object)") << "{\"a\": " + many("1");
    QTest::newRow("closed by a bracket (no object)") << "{\"a\": " + many("1") + "]";
    QTest::newRow("text after the object (no object)") << "{\"a\": " + many("1") + "} 1";
    // Few elements: each variable's name holds the whole path.
    const QByteArray word = "\"" + QByteArray(4000, 'w') + "\"";
    // 600 arrays, the object, 500 more arrays and the long array make 1,102 levels, more than the
    // 1,024 Qt accepts. The next row has 522 + 1 + 500 + 1 = 1,024 and is just accepted. The parts
    // on their own are not too deep, so the levels around a piece have to be counted along with
    // it.
    QTest::newRow("nested too deep (no object)")
        << QByteArray(600, '[') + "{\"a\": " + QByteArray(500, '[') + many(word) + QByteArray(500, ']') + "}"
               + QByteArray(600, ']');
    QTest::newRow("nested as deep as allowed")
        << QByteArray(522, '[') + "{\"a\": " + QByteArray(500, '[') + many(word) + QByteArray(500, ']') + "}"
               + QByteArray(522, ']');
}

// A long array is parsed piece by piece (asking the deadline between pieces): the
// variables are those the whole text parsed at once gives, and a text that is no
// JSON sets nothing, as before.
void TstProjectFileEval::longJsonArraysParseAsAWhole()
{
    QFETCH(QByteArray, json);
    ProVariableMap expected;
    const QJsonDocument whole = referenceJson(json);
    // A text that Qt does not accept is neither array nor object, so expected stays empty and the
    // checks below ask for no variables at all.
    if (whole.isArray())
        QVERIFY(ProFileEvaluatorCore::flattenJsonArray(whole.array(), QStringLiteral("P."), &expected));
    if (whole.isObject())
        QVERIFY(ProFileEvaluatorCore::flattenJsonObject(whole.object(), QStringLiteral("P."), &expected));
    Evaluation ev;
    QVERIFY(ev.dir.isValid());
    // With blob the file becomes one value with its blanks and quotes, instead of being split into
    // words.
    QVERIFY(ev.run(QStringLiteral("J = $$cat(j.json, blob)\nparseJson(J, P): message(parsed)\n"),
                   {{"j.json", QString::fromUtf8(json)}}));
    QCOMPARE(ev.output(), whole.isNull() ? QStringList() : msgs({"parsed"}));
    QCOMPARE(ev.evaluator.variableValues(QStringLiteral("P._KEYS_")),
             expected.value(ProValue::key("P._KEYS_")).toTextList());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QVERIFY2(ev.evaluator.variableValues(it.key().toText()) == it.value().toTextList(),
                 qPrintable(it.key().toText()));
    // No other variable of the prefix is made.
    int made = 0;
    // The variables of the main file, in the scope that is left after the evaluation. Counting the
    // names with the prefix finds those that the loop above cannot see, because it asks only for
    // the expected ones.
    const ProVariableMap &top = ev.evaluator.core()->scopes.back();
    for (auto it = top.constBegin(); it != top.constEnd(); ++it)
        made += it.key().startsWith(QStringLiteral("P.")) ? 1 : 0;
    QCOMPARE(made, expected.size());
}

void TstProjectFileEval::statementsOfASyntaxErrorFileAreNotRun()
{
    Evaluation ev;
    QVERIFY(ev.run(QStringLiteral("message(before)\nX = \"open\n")));
    QVERIFY(!ev.result);
    QCOMPARE(ev.output(), msgs({"PARSE: Missing closing \" quote"}));
}

void TstProjectFileEval::concurrentEvaluationsShareCacheAndVfs()
{
    QTemporaryDir dir;
    // The loop leaves 50 values in N, which together with C gives the text "common50" that every
    // evaluation has to return.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("common.pri")), QStringLiteral("C = common\nfor(i, 1..50): N += $$i\n")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("main.kvopro")), QStringLiteral("include(common.pri)\nR = $$C\n")));
    ProFileGlobals globals;
    QMakeVfs vfs;
    ProFileCache *cache = new ProFileCache;

    // Each call has its own handler, parser and evaluator, and shares the globals, the file system
    // and the cache with the calls on other threads. That division is what the test relies on: the
    // first three are used by one thread only.
    auto evaluateOnce = [&]() -> QString {
        RecordingHandler handler;
        QMakeParser parser(cache, &vfs, &handler);
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        ProFile *pro = parser.parseFile(dir.filePath(QStringLiteral("main.kvopro")), QMakeParser::ParseCached);
        if (!pro)
            return QStringLiteral("no file");
        const bool ok = evaluator.evaluateProFile(pro);
        // Each thread gives back the one reference its own parseFile() returned. What is read
        // afterwards comes from the evaluator's variables.
        pro->deref();
        // Called while other threads may be asking the same file system about files, so that
        // forgetting and asking happen at the same time.
        vfs.forgetExistence();
        return ok ? evaluator.firstValue(QStringLiteral("R")) + QString::number(evaluator.variableValues(QStringLiteral("N")).size())
                  : QStringLiteral("failed");
    };
    QList<QFuture<QString>> futures;
    for (int i = 0; i < 16; ++i)
        futures << QtConcurrent::run(evaluateOnce);
    // result() waits for its evaluation to finish. When the loop is through, no thread uses the
    // cache any more, and it can be deleted.
    for (QFuture<QString> &f : futures)
        QCOMPARE(f.result(), QStringLiteral("common50"));
    delete cache;
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstProjectFileEval)
#include "tst_projectfile_eval.moc"
