// Every built-in function, in each of its modes, and every assignment operator
// asks the deadline as it works: run in a loop over a long list, a long value or a
// file of many lines, none lets more than a fixed amount of work pass between two
// looks at the clock. Work is measured as what the evaluating thread allocates
// (calls and bytes) and the characters it compares or scans (through memcmp and
// memchr), which are the same on every machine, however fast.
#include "projectfile/evaluatorstatics.h"
#include "projectfile/profile.h"
#include "projectfile/profilecache.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/profileglobals.h"
#include "projectfile/prodeadline.h"
#include "projectfile/protoken.h"
#include "projectfile/qmakehandler.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <malloc.h>

#include "sanitizers.h"

namespace {

// Allocations of the thread that counts: each call and each 4 KB allocated (or
// grown by realloc) is one unit.
thread_local bool counting = false;
thread_local qint64 allocationUnits = 0;
thread_local qint64 byteRemainder = 0;
// Characters compared or scanned by the thread that counts.
thread_local qint64 comparedCharacters = 0;

void noteAllocation(size_t bytes)
{
    if (!counting)
        return;
    byteRemainder += qint64(bytes);
    allocationUnits += 1 + byteRemainder / 4096;
    byteRemainder %= 4096;
}

void noteCompared(size_t characters)
{
    if (counting)
        comparedCharacters += qint64(characters);
}

} // namespace

#ifdef LF_SANITIZER_ALLOCATOR
// The sanitizers' allocator calls these on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
namespace {
void onMalloc(const volatile void *, size_t size)
{
    noteAllocation(size);
}
void onFree(const volatile void *) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
} // namespace
#else
// glibc lets a program provide the allocator; these count and pass on to its own.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);

void *malloc(size_t size)
{
    noteAllocation(size);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    noteAllocation(count * size);
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size)
{
    const size_t before = pointer ? malloc_usable_size(pointer) : 0;
    noteAllocation(size > before ? size - before : 0);
    return __libc_realloc(pointer, size);
}
void free(void *pointer)
{
    __libc_free(pointer);
}

// Values compare their characters with memcmp; texts are searched with memchr.
int memcmp(const void *left, const void *right, size_t bytes)
{
    using Compare = int (*)(const void *, const void *, size_t);
    static const Compare next = reinterpret_cast<Compare>(dlsym(RTLD_NEXT, "memcmp"));
    noteCompared(bytes / 2);
    return next(left, right, bytes);
}
// C++ declares memchr with other types: this one takes the C name.
void *countingMemchr(const void *text, int c, size_t bytes) __asm__("memchr");
void *countingMemchr(const void *text, int c, size_t bytes)
{
    using Find = void *(*)(const void *, int, size_t);
    static const Find next = reinterpret_cast<Find>(dlsym(RTLD_NEXT, "memchr"));
    noteCompared(bytes);
    return next(text, c, bytes);
}
}
#endif

namespace {

class SilentHandler : public QMakeHandler
{
public:
    void message(int, const QString &, const QString &, int) override {}
    void fileMessage(const QString &) override {}
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}
};

// The evaluation's clock stands still; each look at it closes one stretch of work.
qint64 lastLook = 0;
qint64 longestStretch = 0;
qint64 lastComparedLook = 0;
qint64 longestComparedStretch = 0;

void closeStretch()
{
    longestStretch = qMax(longestStretch, allocationUnits - lastLook);
    lastLook = allocationUnits;
    longestComparedStretch = qMax(longestComparedStretch, comparedCharacters - lastComparedLook);
    lastComparedLook = comparedCharacters;
}

qint64 meteringClock()
{
    closeStretch();
    return 0;
}

// A list of 65,536 different values, each a short path, and a value of 393,216
// characters.
const char *const longInputs = "for(i, 1..65536): L += x/$$i\n"
                               "V = x/a\n"
                               "for(i, 1..17): V = $$V$$V\n"
                               "J = 0\n"
                               "for(i, 1..16): J = $$J,$$J\n"
                               "J = {\\\"a\\\": [$$J]}\n";

// What runs 40 times (a look comes at the latest every 32 passes) per built-in
// replace function, test function and operator.
QHash<QString, QString> replaceRows()
{
    return {
        {"member", "X = $$member(L, 0, -1)"}, {"first", "X = $$first(L)"}, {"last", "X = $$last(L)"},
        {"size", "X = $$size(L)"}, {"cat", "X = $$cat(words.txt)"}, {"fromfile", "X = $$fromfile(long.pri, Y)"},
        {"eval", "X = $$eval(L)"}, {"list", "X = $$list($$L)"}, {"sprintf", "X = $$sprintf(%1-%1, $$V)"},
        {"format_number", "X = $$format_number(65536, obase=16)"}, {"join", "X = $$join(L, -)"},
        {"split", "X = $$split(V, /)"}, {"basename", "X = $$basename(L)"}, {"dirname", "X = $$dirname(L)"},
        {"section", "X = $$section(V, /, 1, 1)"}, {"find", "X = $$find(L, a)"}, {"system", "X = $$system(true)"},
        {"unique", "X = $$unique(L)"}, {"reverse", "X = $$reverse(L)"}, {"quote", "X = $$quote($$V)"},
        {"escape_expand", "X = $$escape_expand($$V)"}, {"upper", "X = $$upper($$V)"},
        {"lower", "X = $$lower($$V)"}, {"title", "X = $$title($$V)"}, {"re_escape", "X = $$re_escape($$V)"},
        {"val_escape", "X = $$val_escape(L)"}, {"files", "X = $$files(many/*)"},
        {"prompt", "X = $$prompt(question)"}, {"replace", "X = $$replace(L, a, b)"},
        {"sort_depends", "X = $$sort_depends(L, x, a b)"}, {"resolve_depends", "X = $$resolve_depends(L, x, a b)"},
        {"enumerate_vars", "X = $$enumerate_vars()"}, {"shadowed", "X = $$shadowed($$V)"},
        {"absolute_path", "X = $$absolute_path($$V)"}, {"relative_path", "X = $$relative_path($$V)"},
        {"clean_path", "X = $$clean_path($$V)"}, {"system_path", "X = $$system_path($$V)"},
        {"shell_path", "X = $$shell_path($$V)"}, {"system_quote", "X = $$system_quote($$V)"},
        {"shell_quote", "X = $$shell_quote($$V)"},
    };
}

QHash<QString, QString> testRows()
{
    return {
        {"requires", "requires($$V): N = 1"}, {"greaterThan", "greaterThan(L, 1): N = 1"},
        {"lessThan", "lessThan(L, 1): N = 1"}, {"equals", "equals(L, a): N = 1"},
        {"isEqual", "isEqual(L, a): N = 1"}, {"exists", "exists($$V): N = 1"}, {"export", "export(L)"},
        {"clear", "Y = $$L\nclear(Y)"}, {"unset", "Y = $$L\nunset(Y)"}, {"eval", "eval(Y = $$L)"},
        {"CONFIG", "CONFIG(a, $$V): N = 1"}, {"if", "if(isEmpty(V)): N = 1"},
        {"isActiveConfig", "isActiveConfig($$V): N = 1"}, {"system", "system(true): N = 1"},
        {"defined", "defined(L, var): N = 1"}, {"contains", "contains(L, b): N = 1"},
        {"infile", "infile(long.pri, Y, b): N = 1"}, {"count", "count(L, 3): N = 1"},
        {"isEmpty", "isEmpty(L): N = 1"}, {"parseJson", "parseJson(J, P)"}, {"include", "include(long.pri)"},
        {"load", "load(no_such_feature, true)"}, {"debug", "debug(1, $$V)"}, {"log", "log($$V)"},
        {"message", "message($$V)"}, {"warning", "warning($$V)"}, {"error", "error($$V)"},
        {"mkpath", "mkpath($$V)"}, {"write_file", "write_file(out.txt, L)"}, {"touch", "touch($$V, $$V)"},
        {"cache", "cache(L)"},
    };
}

// The built-ins whose arguments choose another way of working: one row per mode
// (besides the row of the function's name), on a file of 65,536 lines where the
// mode reads one.
QList<QPair<QString, QString>> modeRows()
{
    return {
        {"$$cat lines", "X = $$cat(lines.txt, lines)"},
        {"$$cat blob", "X = $$cat(lines.txt, blob)"},
        {"$$cat single line", "X = $$cat(lines.txt, true)"},
        {"$$cat words and line ends", "X = $$cat(lines.txt, false)"},
        {"$$system lines", "X = $$system(true, lines)"},
        {"$$system blob", "X = $$system(true, blob)"},
        {"$$system words and line ends", "X = $$system(true, false)"},
        {"$$files recursive", "X = $$files(many/*, true)"},
        {"contains with alternatives", "contains(L, x/7, x/7|x/8): N = 1"},
        {"infile with alternatives", "infile(long.pri, Y, x/a|b): N = 1"},
        {"CONFIG of one argument", "CONFIG($$V): N = 1"},
        {"count >", "count(L, 3, >): N = 1"},
        {"count lessThan", "count(L, 3, lessThan): N = 1"},
        {"count equals", "count(L, 3, equals): N = 1"},
        {"defined test", "defined(L, test): N = 1"},
        {"defined replace", "defined(L, replace): N = 1"},
        {"defined any", "defined(L): N = 1"},
        {"write_file append", "write_file(out.txt, L, append)"},
        {"cache add", "cache(C, add, L)"},
        {"cache sub", "cache(C, sub, L)"},
        {"cache super", "cache(, super)"},
        {"cache stash", "cache(, stash)"},
    };
}

// The passes of its loop a row runs at least: error() ends the evaluation in the
// first; a heavy step may spend a budget (values, comparisons, folder entries)
// before the 40th, but not before its stretches between looks at the clock show.
int minimumPasses(const QString &step)
{
    return step == QLatin1String("error()") ? 1 : 5;
}

// By token kind: every assignment operator.
QHash<int, QString> operatorRows()
{
    return {
        {AssignSet, "X = $$L"},
        {AssignAppend, "X = a\nX += $$L"},
        {AssignAppendUnique, "X = a\nX *= $$L"},
        {AssignRemove, "X = $$L\nX -= $$L"},
        {AssignReplace, "X = $$L\nX ~= s/a/b/g"},
    };
}

const char *operatorText(int kind)
{
    switch (kind) {
    case AssignSet: return "=";
    case AssignAppend: return "+=";
    case AssignAppendUnique: return "*=";
    case AssignRemove: return "-=";
    case AssignReplace: return "~=";
    default: return nullptr;
    }
}

} // namespace

class TstProjectFileBuiltinWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyStepAsksAsItWorks_data();
    void everyStepAsksAsItWorks();
};

void TstProjectFileBuiltinWork::initTestCase()
{
    // The tables are filled with the first evaluator.
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
    QVERIFY(!EvaluatorStatics::instance().replaceFunctionIds.isEmpty());
#ifndef LF_SANITIZER_ALLOCATOR
    // The meter sees values compared.
    ProFile *pro = parser.parseText(QStringLiteral("A = abcdefgh\nB = abcdefgh\nequals(A, $$B): N = 1\n"),
                                    QStringLiteral("/meter.kvopro"));
    QVERIFY(pro);
    comparedCharacters = 0;
    counting = true;
    evaluator.evaluateProFile(pro);
    counting = false;
    pro->deref();
    QCOMPARE(evaluator.firstValue(QStringLiteral("N")), QStringLiteral("1"));
    QVERIFY2(comparedCharacters >= 7, qPrintable(QString::number(comparedCharacters)));
#endif
}

void TstProjectFileBuiltinWork::everyStepAsksAsItWorks_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("script");
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    const QHash<QString, QString> replace = replaceRows();
    const QHash<QString, QString> test = testRows();
    QStringList names;
    for (auto it = statics.replaceFunctionIds.constBegin(); it != statics.replaceFunctionIds.constEnd(); ++it)
        names << QStringLiteral("$$") + it.key().toText();
    for (auto it = statics.testFunctionIds.constBegin(); it != statics.testFunctionIds.constEnd(); ++it)
        names << it.key().toText() + QStringLiteral("()");
    names.sort();
    for (const QString &name : qAsConst(names)) {
        const bool isReplace = name.startsWith(QLatin1String("$$"));
        const QString bare = isReplace ? name.mid(2) : name.chopped(2);
        QTest::newRow(qPrintable(name)) << name << (isReplace ? replace.value(bare) : test.value(bare));
    }
    for (const auto &row : modeRows())
        QTest::newRow(qPrintable(row.first)) << row.first << row.second;
    const QHash<int, QString> operators = operatorRows();
    for (int kind = AssignSet; kind <= AssignReplace; ++kind)
        QTest::newRow(operatorText(kind)) << QString::fromLatin1(operatorText(kind)) << operators.value(kind);
}

void TstProjectFileBuiltinWork::everyStepAsksAsItWorks()
{
    QFETCH(QString, step);
    QFETCH(QString, script);
    QVERIFY2(!script.isEmpty(), qPrintable(QStringLiteral("no row runs %1").arg(step)));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString words = QStringLiteral("x/a ").repeated(65536);
    const QList<QPair<QString, QString>> files = {
        {QStringLiteral("words.txt"), words},
        {QStringLiteral("long.pri"), QStringLiteral("Y = ") + words + QLatin1Char('\n')},
        {QStringLiteral("lines.txt"), QStringLiteral("x/a\n").repeated(65536)},
        {QStringLiteral("main.kvopro"), QString::fromLatin1(longInputs)
                                            + QStringLiteral("for(i, 1..40) {\n    PASSES += $$i\n") + script
                                            + QStringLiteral("\n}\n")},
    };
    for (const auto &file : files) {
        QFile out(dir.filePath(file.first));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.second.toUtf8());
    }
    QDir(dir.path()).mkdir(QStringLiteral("many"));
    for (int i = 0; i < 2000; ++i) {
        QFile entry(dir.filePath(QStringLiteral("many/entry_%1").arg(i)));
        QVERIFY(entry.open(QIODevice::WriteOnly));
    }

    ProFileGlobals globals;
    QMakeVfs vfs;
    ProFileCache cache;
    SilentHandler handler;
    QMakeParser parser(&cache, &vfs, &handler);
    ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
    ProFile *pro = parser.parseFile(dir.filePath(QStringLiteral("main.kvopro")), QMakeParser::ParseCached);
    QVERIFY(pro);
    ProDeadline::setThreadClock(meteringClock);
    longestStretch = 0;
    allocationUnits = 0;
    lastLook = 0;
    longestComparedStretch = 0;
    comparedCharacters = 0;
    lastComparedLook = 0;
    counting = true;
    evaluator.evaluateProFile(pro);
    closeStretch();
    counting = false;
    ProDeadline::setThreadClock(nullptr);
    pro->deref();
    // The loop ran its passes: the step did its work, again and again.
    const int passes = evaluator.variableValues(QStringLiteral("PASSES")).size();
    QVERIFY2(passes >= minimumPasses(step), qPrintable(QStringLiteral("%1: %2 passes ran").arg(step).arg(passes)));

    // 24 MB or 6,000 allocations: a few passes over the long value (a parse of
    // it), or a thousand values made and the growth of a list holding them.
    // Before, a loop of 32 passes or one pass over the long list took 66,000 to
    // 740,000.
    const qint64 fixedWork = 6000;
    QVERIFY2(longestStretch > 0, "the meter saw no allocation");
    QVERIFY2(longestStretch <= fixedWork,
             qPrintable(QStringLiteral("%1: %2 units of work between two questions").arg(step).arg(longestStretch)));
    // As many characters compared as 6,000 allocations of 4 KB would be bytes: a few
    // passes over the long value. A loop that only compares asks as it goes too.
    const qint64 fixedComparisons = fixedWork * 4096;
    QVERIFY2(longestComparedStretch <= fixedComparisons,
             qPrintable(QStringLiteral("%1: %2 characters compared between two questions")
                            .arg(step)
                            .arg(longestComparedStretch)));
}

QTEST_GUILESS_MAIN(TstProjectFileBuiltinWork)
#include "tst_projectfile_builtinwork.moc"
