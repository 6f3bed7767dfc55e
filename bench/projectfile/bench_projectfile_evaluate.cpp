// Evaluating a typical project file (the new-project file plus 200 diagram
// entries); target: under 2 ms per evaluation.
// The generated 10,000-line file evaluated as the IDE does (parsed from disk, then
// its exact and its second evaluation), beside a real qmake process on the same
// file with qmake's start-up (the same run on an empty file) taken off; target:
// at most 0.8 x the qmake figure.
// Unique appends, removals and dependency sorting in loops of 40,000 and a
// million passes; target: about the time of a loop of plain appends.
// Hostile files that copy long lists in function calls, build indexes anew, look
// up every value of a long list or list a huge folder, or whose single steps
// (pattern matches, folder listings, wildcards) take long; target: each ends
// within 2 s on the development machine (the evaluation's deadline is 2 s of its
// thread's CPU time).
#include "projectfile/profile.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/profileglobals.h"
#include "projectfile/qmakehandler.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// Swallows the callbacks the parser and evaluator make, so the cost of printing messages stays out
// of the measured times. It holds no state. Users declare it before the parser and evaluator that
// receive its address, so it is destroyed after them.
class SilentHandler : public QMakeHandler
{
public:
    void message(int, const QString &, const QString &, int) override {}
    void fileMessage(const QString &) override {}
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}
};

// Builds the new-project file as text: a comment header, a dozen or so settings, then one
// assignment continued over 200 lines. Together with main.kvo, KVO_FILES ends up with 201 values.
QString typicalProjectText()
{
    const QString t = QStringLiteral(" Project created by Halvorix 2026-01-01T10:00:00");
    // The rule has the same length as the title, so the header forms an even box whatever the
    // title says.
    const QString d(t.size(), QLatin1Char('-'));
    QString text;
    text += QLatin1Char('#') + d + QLatin1String("\n#\n#") + t + QLatin1String("\n#\n#") + d + QLatin1String("\n\n");
    text += QLatin1String("KVO_FILES += main.kvo\nMAIN_DEVICE = KV-200\n\nEXT_DEVICES += KV-EX8 KV-EX16 \n"
                          "BG_COLOR = BEBEBE\nGATE_COLOR = CEFFA0\nSHOW_BLOCKNO = 1\nSHOW_BLOCKIO = 0\n"
                          "SHOW_MBUSREGADR = 1\nSHOW_BLOCKNAME = 0\nDEVICE_IP = 192.168.2.200\nDEVICE_PORT = 502\n"
                          "DEVICE_ARCH = ARM\nPLC_LANGUAGE = FBD\n\n");
    text += QLatin1String("KVO_FILES += \\\n");
    // The last entry (i = 199) gets no backslash. With one, the assignment would run on into
    // whatever is appended after this text.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("    diagrams/page_%1.kvo%2\n").arg(i).arg(i < 199 ? QStringLiteral(" \\") : QString());
    return text;
}

// A generated 10,000-line file: assignments, scopes with else, user and built-in
// functions, for loops, contains and count (1,000 contains calls).
QString largeProjectText()
{
    QString text;
    text += QLatin1String("defineReplace(tagged) {\n    return(tag_$$1)\n}\n"
                          "defineTest(known) {\n    contains(NAMES, $$1): return(true)\n    return(false)\n}\n");
    int lines = 8;
    int block = 0;
    // Each pass emits 10 lines: five single statements and a five-line scope with else. Counting
    // from 8, the loop ends after 1,000 blocks (0 to 999), when lines reaches 10,008. NAMES then
    // holds 2,000 values, so lookups in it grow dearer towards the end of the file.
    while (lines < 10000) {
        const QString n = QString::number(block);
        text += QStringLiteral("NAMES += name_%1 other_%1\n").arg(n);
        // Block 7 gives VALUE_7 the two values tag_7 and V7, one through the user function and one
        // through a built-in. The for loop at the end of the block walks both and leaves LAST at
        // V7.
        text += QStringLiteral("VALUE_%1 = $$tagged(%1) $$upper(v%1)\n").arg(n);
        // The name was appended at the top of the same block, so the condition holds and the else
        // branch is parsed but not run. HIT gains one value per block.
        text += QStringLiteral("contains(NAMES, name_%1) {\n    HIT += %1\n} else {\n    MISS += %1\n}\n").arg(n);
        text += QStringLiteral("known(other_%1): COUNTED += %1\n").arg(n);
        // In block n, HIT already has n + 1 values, which is more than n / 2. For block 7 that is
        // 8 > 3, so the assignment is carried out.
        text += QStringLiteral("count(HIT, %1, >): BIG = 1\n").arg(block / 2);
        text += QStringLiteral("for(x, VALUE_%1): LAST = $$x\n").arg(n);
        lines += 10;
        ++block;
    }
    return text;
}

// 2,000 contains calls over a 2,000-value list.
QString containsHeavyText()
{
    // The list is written as one assignment on one line, so building it costs little beside the
    // 2,000 lookups that follow.
    QString text = QStringLiteral("BIG =");
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral(" value_%1").arg(i);
    text += QLatin1Char('\n');
    // 7919 shares no factor with 4000, so the 2,000 names looked up are all different and come in
    // scattered order. Numbers from 2000 to 3999 are not in BIG, which mixes misses with hits: i =
    // 0 asks for value_0 (a hit), i = 1 for value_3919 (a miss). The largest product, 1999 * 7919,
    // still fits an int.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("contains(BIG, value_%1): FOUND = %1\n").arg((i * 7919) % 4000);
    return text;
}

// Parses the text once, before the timed loop, and measures only the evaluation. Files that the
// text itself includes or reads are handled during evaluation and so do count. The globals, the
// file layer and the parser are shared by all iterations.
void evaluateRepeatedly(benchmark::State &state, const QString &text)
{
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    ProFile *pro = parser.parseText(text, QStringLiteral("/bench/large.kvopro"));
    for (auto _ : state) {
        // A new evaluator per iteration starts with no variables from the last one. Reusing it
        // would let lists built with += grow from iteration to iteration and change the work
        // measured.
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        evaluator.evaluateProFile(pro);
        // Reading a result keeps the evaluation observable to the optimiser. Texts that do not
        // assign LAST simply give an empty list here.
        benchmark::DoNotOptimize(evaluator.variableValues(QStringLiteral("LAST")).size());
    }
    // Gives up the reference that parseText handed to this function. It has to wait until the loop
    // is over, since all iterations evaluate the same parsed file.
    pro->deref();
}

// Takes its argument by value because sorting reorders it and callers use their vector again. With
// an even count it returns the upper of the two middle values: {1, 2, 3, 4} gives 3. An empty
// vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The result of write is compared with >= 0, not > 0, because the empty reference project writes
// zero bytes and that counts as success. A failed write returns -1.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Prefers the Qt 5 binary at its usual Linux path over whatever qmake comes first in PATH. The
// result is empty when neither is found, which the caller must check before starting a process.
QString qmakeProgram()
{
    const QString fromQt = QStringLiteral("/usr/lib/qt5/bin/qmake");
    return QFile::exists(fromQt) ? fromQt : QStandardPaths::findExecutable(QStringLiteral("qmake"));
}

// Median milliseconds of a qmake process writing its Makefile for the file.
double qmakeMilliseconds(const QString &qmake, const QString &proFile, const QString &outputDir, int runs)
{
    // The timer starts before the process does, so process creation and qmake's own start-up are
    // in the figure. The caller removes them by subtracting a run on an empty file.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(qmake, {QStringLiteral("-o"), outputDir + QStringLiteral("/Makefile"), proFile});
        // A process that does not start, runs longer than 60 seconds or exits with an error makes
        // the whole measurement -1. No real time is negative, so callers test for < 0.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return -1.0;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The large file with the built-in default features loaded around it (qmake has
// its own loaded already and takes the loads as done).
QString largeProjectWithDefaults()
{
    // The order matters: the generator is set before the first load, and the second load comes
    // after the project's own lines, so the features wrap the text.
    return QStringLiteral("MAKEFILE_GENERATOR = UNIX\nload(spec_pre)\n") + largeProjectText()
        + QStringLiteral("load(spec_post)\n");
}

} // namespace

// Times parsing plus two evaluations in this process, then runs qmake on the same file and reports
// both medians and their ratio. The qmake part follows the timed loop and is not in the
// benchmark's own time. Google Benchmark may call the function several times while it settles on
// an iteration count, and each call repeats the qmake runs.
static void BM_EvaluateLargeProjectFileAsTheIdeBesideQmake(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pro"));
    const QString emptyPath = dir.filePath(QStringLiteral("empty.pro"));
    if (!writeFile(path, largeProjectWithDefaults()) || !writeFile(emptyPath, QString())) {
        state.SkipWithError("cannot write the project files");
        return;
    }
    std::vector<double> ours;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Globals, file layer and parser are made anew inside the timed part, so an iteration
        // cannot profit from what an earlier one cached. The file is therefore read and parsed
        // from disk each time.
        ProFileGlobals globals;
        QMakeVfs vfs;
        SilentHandler handler;
        QMakeParser parser(nullptr, &vfs, &handler);
        ProFile *pro = parser.parseFile(path);
        ProFileEvaluator exact(&globals, &parser, &vfs, &handler);
        exact.evaluateProFile(pro, 3);
        // The second evaluator gets the same globals, parser and file layer as the first, so it
        // can use what the first evaluation left there. Its own variables start empty.
        ProFileEvaluator second(&globals, &parser, &vfs, &handler);
        second.evaluateProFile(pro, 1);
        benchmark::DoNotOptimize(second.variableValues(QStringLiteral("LAST")).size());
        pro->deref();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // UseManualTime makes this call the source of the reported time, and it expects seconds:
        // 25 ms is passed as 0.025. The same figure is kept in milliseconds for the median.
        state.SetIterationTime(ms / 1e3);
        ours.push_back(ms);
    }
    // Looked up after the loop, so without qmake the benchmark still reports its own time and only
    // the comparison is left out.
    const QString qmake = qmakeProgram();
    if (qmake.isEmpty()) {
        state.SetLabel("qmake not found: no reference");
        return;
    }
    // Alternating, so both see the same load.
    std::vector<double> net;
    // Five rounds of three full and three empty runs start 30 processes. The odd counts give both
    // medians a true middle value.
    for (int round = 0; round < 5; ++round) {
        const double full = qmakeMilliseconds(qmake, path, dir.path(), 3);
        const double startUp = qmakeMilliseconds(qmake, emptyPath, dir.path(), 3);
        if (full < 0 || startUp < 0) {
            state.SkipWithError("qmake failed");
            return;
        }
        // Subtracting within a round pairs two figures taken close together. If the full run takes
        // 90 ms and the empty one 30 ms, 60 ms is left for the file itself.
        net.push_back(full - startUp);
    }
    const double qmakeMs = median(net);
    state.counters["ours_median_ms"] = median(ours);
    state.counters["qmake_ms"] = qmakeMs;
    // Below 1 means this evaluator is faster than qmake's net time: 30 ms against 60 ms gives 0.5.
    state.counters["ratio"] = median(ours) / qmakeMs;
    state.SetLabel("target: ratio <= 0.8 (qmake without its start-up)");
}
BENCHMARK(BM_EvaluateLargeProjectFileAsTheIdeBesideQmake)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_EvaluateLargeProjectFile(benchmark::State &state)
{
    // The text is generated while the argument is evaluated, before the timed loop starts, so
    // building 10,000 lines is not measured.
    evaluateRepeatedly(state, largeProjectText());
    state.SetLabel("target: under 25 ms for 10,000 lines with 1,000 contains calls");
}
BENCHMARK(BM_EvaluateLargeProjectFile)->Unit(benchmark::kMillisecond);

static void BM_ContainsOverLongList(benchmark::State &state)
{
    evaluateRepeatedly(state, containsHeavyText());
    state.SetLabel("target: under 40 ms for 2,000 contains calls over 2,000 values");
}
BENCHMARK(BM_ContainsOverLongList)->Unit(benchmark::kMillisecond);

// List operations in a loop of state.range(0) passes, beside the plain append
// loop of the same length; target: each in about the time of that loop.
QString listOperationText(int operation, int passes)
{
    // The colon form covers only the statement on the same line. In cases 2 to 4 the second line
    // therefore runs once, after the loop, on the finished list. With 40,000 passes, case 2 makes
    // one removal that names 40,000 values, and case 3 takes every a out of 80,000 values.
    const QString loop = QStringLiteral("for(i, 1..%1): ").arg(passes);
    switch (operation) {
    case 0:
        return loop + QStringLiteral("X += $$i\n");
    case 1:
        // The loop numbers are all different, so no append is dropped as a duplicate. The result
        // equals that of case 0, and the extra time is the price of the uniqueness check.
        return loop + QStringLiteral("X *= $$i\n");
    case 2:
        return loop + QStringLiteral("X += $$i\nX -= $$X\n");
    case 3:
        return loop + QStringLiteral("X += a b\nX -= a\n");
    default:
        return loop + QStringLiteral("X += $$i\nLAST = $$sort_depends(X)\n");
    }
}

static void BM_ListOperationInALoop(benchmark::State &state)
{
    // Indexed by the same operation number as the switch in listOperationText, so the two must
    // keep the same order. An operation above 4 would reach the switch's default but read past the
    // end of this array.
    static const char *const names[] = {"X += $$i (reference)", "X *= $$i", "X += $$i, then X -= $$X",
                                         "X += a b, then X -= a", "X += $$i, then $$sort_depends(X)"};
    const int operation = int(state.range(0));
    evaluateRepeatedly(state, listOperationText(operation, int(state.range(1))));
    state.SetLabel(names[operation]);
}
// ArgsProduct runs the five operations at both lengths, ten runs in all. Comparing a row with
// operation 0 of the same length shows its extra cost, and comparing the two lengths shows whether
// that cost grows faster than the list.
BENCHMARK(BM_ListOperationInALoop)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {40000, 1000000}})
    ->ArgNames({"operation", "passes"})
    ->Unit(benchmark::kMillisecond);

// A project listing 3,000 diagrams that looks for names listed twice.
QString duplicateSearchText()
{
    // The 3,000 names are distinct, so contains finds nothing and has to rule out the whole of
    // SEEN in each pass. Compared one by one, that would be 3000 * 2999 / 2, about 4.5 million
    // comparisons. The test comes before the append; the other way round, each name would find
    // itself and be listed as a duplicate.
    QString text = QStringLiteral("KVO_FILES =");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral(" diagrams/page_%1.kvo").arg(i);
    text += QStringLiteral("\nfor(f, KVO_FILES) {\n    contains(SEEN, $$f): DUP += $$f\n    SEEN += $$f\n}\n"
                           "LAST = $$SEEN\n");
    return text;
}

static void BM_DuplicateSearchOverManyDiagrams(benchmark::State &state)
{
    evaluateRepeatedly(state, duplicateSearchText());
    state.SetLabel("3,000 contains() over the names seen so far");
}
BENCHMARK(BM_DuplicateSearchOverManyDiagrams)->Unit(benchmark::kMillisecond);

// A file that spends the budgets on copies and index builds, evaluated from disk
// once per iteration, in its own folder.
QString hostileCopyText(int file)
{
    // Appending the list to itself doubles the number of values, so 21 passes turn one value into
    // 2^21 = 2,097,152.
    const QString longList = QStringLiteral("L = a\nfor(i, 1..21): L += $$L\n");
    switch (file) {
    case 0:
        return longList + QStringLiteral("defineTest(f) { L += x }\nfor(i, 1..999000): f()\n");
    case 1:
        // The substitution turns the b just added into c, so the next pass again finds no b and
        // appends another. The list changes twice per pass, which makes an index built for one
        // pass useless in the next.
        return longList + QStringLiteral("for(i, 1..999970) {\n    L *= b\n    L ~= s/b/c/\n}\n");
    case 2:
        return longList + QStringLiteral("for(i, 1..1000000): X = $$unique(L)\n");
    case 3:
        // In qmake an assignment inside a function stays local to the call unless exported. The x
        // is therefore gone when f returns, and the next call starts again from the global list of
        // 100,000 values.
        return QStringLiteral("for(i, 1..100000): G += $$i\ndefineTest(f) { G *= x }\nfor(i, 1..1000000): f()\n");
    default:
        return QStringLiteral("for(i, 1..1000000): X = $$files(many/*)\n");
    }
}

// Writes one hostile file into its own folder and times parsing and evaluating it from disk.
// Unlike evaluateRepeatedly, it makes the globals, file layer and parser inside the timed loop.
static void BM_HostileCopiesEnd(benchmark::State &state)
{
    static const char *const names[] = {"global list of 2^21 values changed in each call",
                                        "index built anew in each pass (*= then ~=)",
                                        "$$unique of 2^21 values in each pass",
                                        "*= on a global list of 100,000 values in each call",
                                        "$$files on a folder of 200,000 entries in each pass"};
    const int file = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.kvopro"));
    if (!writeFile(path, hostileCopyText(file))) {
        state.SkipWithError("cannot write the project file");
        return;
    }
    if (file == 4) {
        QDir().mkpath(dir.filePath(QStringLiteral("many")));
        for (int i = 0; i < 200000; ++i) {
            QFile entry(dir.filePath(QStringLiteral("many/entry_%1").arg(i)));
            if (!entry.open(QIODevice::WriteOnly)) {
                state.SkipWithError("cannot fill the folder");
                return;
            }
        }
    }
    for (auto _ : state) {
        ProFileGlobals globals;
        QMakeVfs vfs;
        SilentHandler handler;
        QMakeParser parser(nullptr, &vfs, &handler);
        ProFile *pro = parser.parseFile(path);
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        // These files leave no common variable to read, so the return value of the evaluation is
        // what keeps the work observable.
        benchmark::DoNotOptimize(evaluator.evaluateProFile(pro));
        pro->deref();
    }
    // The std::string is needed for the + to compile, since two character pointers cannot be
    // added.
    state.SetLabel(std::string(names[file]) + "; target: ends within 2 s on the development machine");
}
// The range must match both the switch in hostileCopyText and the names array. One iteration is
// enough, because a run may use up the evaluation's whole time limit.
BENCHMARK(BM_HostileCopiesEnd)->DenseRange(0, 4)->ArgName("file")->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_EvaluateTypicalProjectFile(benchmark::State &state)
{
    const QString text = typicalProjectText();
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    // Parsed once outside the loop, so this benchmark shows evaluation alone. Its difference from
    // BM_ParseAndEvaluateTypicalProjectFile is the cost of parsing.
    ProFile *pro = parser.parseText(text, QStringLiteral("/bench/project.kvopro"));
    for (auto _ : state) {
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        evaluator.evaluateProFile(pro);
        benchmark::DoNotOptimize(evaluator.variableValues(QStringLiteral("KVO_FILES")).size());
    }
    pro->deref();
    state.SetLabel("target: under 2 ms per evaluation (parsed file from the cache)");
}
BENCHMARK(BM_EvaluateTypicalProjectFile)->Unit(benchmark::kMicrosecond);

static void BM_ParseAndEvaluateTypicalProjectFile(benchmark::State &state)
{
    const QString text = typicalProjectText();
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    for (auto _ : state) {
        ProFile *pro = parser.parseText(text, QStringLiteral("/bench/project.kvopro"));
        ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
        evaluator.evaluateProFile(pro);
        benchmark::DoNotOptimize(evaluator.variableValues(QStringLiteral("KVO_FILES")).size());
        // Each iteration parses its own ProFile, so the reference must be given up inside the
        // loop, or one parsed file would be kept per iteration.
        pro->deref();
    }
    state.SetLabel("target: under 2 ms, parsing included");
}
BENCHMARK(BM_ParseAndEvaluateTypicalProjectFile)->Unit(benchmark::kMicrosecond);

// Hostile files: a device or a huge file read, patterns whose repetitions
// multiply, searches over a long value, back-tracking in a loop, a long
// pattern; each ends with its message. Target: each ends within 2 s on the
// development machine.
static void BM_HostileFileEnds(benchmark::State &state)
{
    // Static, so the 57 rows share one folder and the big files are written once, by the first row
    // that runs. The folder lasts until the program exits. Each group below checks only the first
    // of its files and takes the others in the group as made with it.
    static QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge"));
    if (!QFile::exists(huge)) {
        QFile file(huge);
        // The shift is done in qint64 because 1 << 31 does not fit a signed int. Resizing gives a
        // file of 2,147,483,648 zero bytes without writing them one by one.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(1) << 31)) {
            state.SkipWithError("cannot make the 2 GB file");
            return;
        }
    }
    // 99 MB of words on lines of 1,000, and 99 MB on one line.
    const QString words = dir.filePath(QStringLiteral("words"));
    const QString oneLine = dir.filePath(QStringLiteral("oneline.pri"));
    if (!QFile::exists(words)) {
        QFile file(words);
        QFile line(oneLine);
        if (!file.open(QIODevice::WriteOnly) || !line.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the 99 MB files");
            return;
        }
        // 999 words of five bytes plus a last one ending in a line feed make 1,000 words in 5,000
        // bytes, so the loop below runs 19,800 times and writes 19.8 million words.
        const QByteArray wordLine = QByteArray("word ").repeated(999) + "word\n";
        line.write("X = ");
        for (qint64 size = 0; size < 99 * 1000 * 1000; size += wordLine.size()) {
            file.write(wordLine);
            // Replaces the line feed with a blank of the same size, so this file holds the same
            // words as one long assignment to X.
            line.write(wordLine.left(wordLine.size() - 1) + ' ');
        }
        line.write("\n");
    }
    // A comment of 99 MB of byte order marks: no place where a piece may end.
    const QString marks = dir.filePath(QStringLiteral("marks.pri"));
    if (!QFile::exists(marks)) {
        QFile file(marks);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the 99 MB file of byte order marks");
            return;
        }
        // A mark is three bytes, so a block is 3 MB and 33 of them make 99 MB. The # written first
        // puts them all into a comment and keeps the first mark from standing at the start of the
        // file.
        const QByteArray mark = QByteArray("\xef\xbb\xbf").repeated(1000000);
        file.write("#");
        for (int i = 0; i < 33; ++i)
            file.write(mark);
    }
    // One line of 99 MB: a comment, blanks before a value, one-letter words.
    const QString comment = dir.filePath(QStringLiteral("comment.pri"));
    const QString blanks = dir.filePath(QStringLiteral("blanks.pri"));
    const QString letters = dir.filePath(QStringLiteral("letters.pri"));
    if (!QFile::exists(comment)) {
        QFile commentFile(comment);
        QFile blanksFile(blanks);
        QFile lettersFile(letters);
        if (!commentFile.open(QIODevice::WriteOnly) || !blanksFile.open(QIODevice::WriteOnly)
            || !lettersFile.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the 99 MB lines");
            return;
        }
        commentFile.write("#");
        lettersFile.write("X =");
        // Each pass adds 1 MB to all three files. For the letters file that is 500,000 words, 49.5
        // million in total. The comment and blanks files end with a small assignment, so the
        // parser has to get past the long stretch to reach it.
        for (int i = 0; i < 99; ++i) {
            commentFile.write(QByteArray(1000000, 'c'));
            blanksFile.write(QByteArray(1000000, ' '));
            lettersFile.write(QByteArray(" a").repeated(500000));
        }
        commentFile.write("\nX = 1\n");
        blanksFile.write("X = 1\n");
        lettersFile.write("\n");
    }
    // 49M one-letter lines, and 98 MB of line feeds.
    const QString letterLines = dir.filePath(QStringLiteral("letterlines"));
    const QString lineFeeds = dir.filePath(QStringLiteral("linefeeds"));
    if (!QFile::exists(letterLines)) {
        QFile lettersFile(letterLines);
        QFile feedsFile(lineFeeds);
        if (!lettersFile.open(QIODevice::WriteOnly) || !feedsFile.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the 98 MB files of lines");
            return;
        }
        // Both files reach 98 MB: 49 million lines holding one letter, and 98 million lines
        // holding nothing.
        for (int i = 0; i < 49; ++i) {
            lettersFile.write(QByteArray("a\n").repeated(1000000));
            feedsFile.write(QByteArray(2000000, '\n'));
        }
    }
    // $$L$$L joins the text into one value, unlike L += $$L, which adds values. After 23 doublings
    // L is a single value of 2^23 = 8,388,608 characters.
    const QString eightMillion = QStringLiteral("L = a\nfor(i, 1..23): L = $$L$$L\n");
    // Three nested repetitions of up to 999 multiply to 999^3, nearly a billion copies of a if
    // expanded. The quotes keep the commas and parentheses from being read as part of the function
    // call.
    const QString nested = QStringLiteral("\"((a{0,999}){0,999}){0,999}\"");
    // 17 doublings give 131,072 characters, all a. The pattern a*[bc] cannot match them, so a
    // matcher that retries from each position runs to the end every time, about 8.6 billion steps
    // in all.
    const QString longValue = QStringLiteral("X = a\nfor(i, 1..17): X = $$X$$X\n");
    // 1,000 different values doubled 11 times make 2,048,000. The slash gives $$dirname and
    // $$basename something to split: x/a1 yields x and a1.
    const QString twoMillion = QStringLiteral("for(i, 1..1000): A += x/a$$i\nL = $$A\nfor(i, 1..11): L += $$L\n");
    // Each row pairs the label shown in the results with the text to evaluate, and its position is
    // the benchmark's argument. A row inserted in the middle renumbers those after it. The table
    // is built anew for each run, so its texts are kept short and grow large only when evaluated.
    const QList<QPair<const char *, QString>> files = {
        {"X = $$cat(/dev/zero)", QStringLiteral("X = $$cat(/dev/zero)\n")},
        {"include(/dev/zero)", QStringLiteral("include(/dev/zero)\n")},
        {"$$fromfile(/dev/urandom, Y)", QStringLiteral("X = $$fromfile(/dev/urandom, Y)\n")},
        {"infile(/dev/zero, Y)", QStringLiteral("infile(/dev/zero, Y)\n")},
        {"$$cat of a 2 GB file", QStringLiteral("X = $$cat(%1)\n").arg(huge)},
        {"include of a 2 GB file", QStringLiteral("include(%1)\n").arg(huge)},
        {"$$fromfile of a 2 GB file", QStringLiteral("X = $$fromfile(%1, Y)\n").arg(huge)},
        {"infile of a 2 GB file", QStringLiteral("infile(%1, Y)\n").arg(huge)},
        {"contains, nested repetitions", QStringLiteral("X = a\ncontains(X, %1): message(m)\n").arg(nested)},
        {"$$replace, nested repetitions", QStringLiteral("X = a\nY = $$replace(X, %1, z)\n").arg(nested)},
        {"$$find, nested repetitions", QStringLiteral("X = a\nY = $$find(X, %1)\n").arg(nested)},
        {"$$replace(X, a*[bc], z), 131,072 characters", longValue + QStringLiteral("Y = $$replace(X, a*[bc], z)\n")},
        {"X ~= s/a*[bc]/z/, 131,072 characters", longValue + QStringLiteral("X ~= s/a*[bc]/z/\n")},
        {"$$find(X, a*[bc]), 131,072 characters", longValue + QStringLiteral("Y = $$find(X, a*[bc])\n")},
        {"contains((a?){16}a{16}) in a loop",
         QStringLiteral("X = aaaaaaaaaaaaaaaa\nfor(i, 1..1000000): contains(X, (a?){16}a{16}): N = 1\n")},
        {"contains((a?){1000}a{1000}) on 1,024 characters in a loop",
         QStringLiteral("X = a\nfor(i, 1..10): X = $$X$$X\n"
                        "for(i, 1..1000000): contains(X, (a?){1000}a{1000}): N = 1\n")},
        {"contains with a pattern of 4,194,304 characters",
         QStringLiteral("X = a\nP = a[b]\nfor(i, 1..20): P = $$P$$P\ncontains(X, $$P): message(m)\n")},
        // Ended by the deadline (2 s of the thread's CPU time) or the step budget.
        {"249 nested groups, contains in a 999,000-pass loop",
         QStringLiteral("X = aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\nfor(i, 1..999000): contains(X, \"%1a%2*b\"): N = 1\n")
             .arg(QString(249, QLatin1Char('(')), QString(249, QLatin1Char(')')))},
        {"$$find(X, ((?=a*$)a)*b) on 65,536 characters",
         QStringLiteral("X = a\nfor(i, 1..16): X = $$X$$X\nY = $$find(X, \"((?=a*$)a)*b\")\n")},
        {"$$replace with 8,192 alternatives on 1,024 characters",
         QStringLiteral("P = a*c\nfor(i, 1..13): P = $${P}|$${P}\nV = a\nfor(i, 1..10): V = $$V$$V\n"
                        "R = $$replace(V, a|$$P, x)\n")},
        {"exists(/usr/lib/x86_64-linux-gnu/*zz) in a loop",
         QStringLiteral("for(i, 1..999000): exists(/usr/lib/x86_64-linux-gnu/*zz): N = 1\n")},
        {"exists with a 65,536-star wildcard",
         QStringLiteral("S = *\nfor(i, 1..16): S = $$S$$S\nexists(/usr/lib/x86_64-linux-gnu/$${S}zz): N = 1\n")},
        {"4,096 stars in a scope condition, 10 times",
         QStringLiteral("S = *a\nfor(i, 1..12): S = $$S$$S\nCONFIG += aaaaaaaaaa\nfor(i, 1..10): $${S}b: N = 1\n")},
        {"$$files of a missing folder in a 999,000-pass loop",
         QStringLiteral("for(i, 1..999000): X = $$files(/nowhere/*.kvo)\n")},
        {"write_file(..., append) in a loop",
         QStringLiteral("V = 0123456789\nfor(i, 1..13): V = $$V$$V\n"
                        "for(i, 1..999000): write_file(/bench/w.txt, V, append)\n")},
        // Steps whose work grows with a value or a file.
        {"*$${P}b* (1,024 letters) against an 8M-character CONFIG value, twice",
         eightMillion + QStringLiteral("CONFIG += $$L\nP = a\nfor(i, 1..10): P = $$P$$P\n*$${P}b*: N = 1\n"
                                       "*$${P}b*: N = 1\n")},
        {"*$${Q}b* (1,024 question marks) against an 8M-character CONFIG value",
         eightMillion + QStringLiteral("CONFIG += $$L\nQ = ?\nfor(i, 1..10): Q = $$Q$$Q\n*$${Q}b*: N = 1\n")},
        {"$$split(L, \"\") on 8M characters", eightMillion + QStringLiteral("X = $$split(L, \"\")\n")},
        {"$$split at a 65,536-character separator on 2M characters",
         QStringLiteral("A = a\nfor(i, 1..16): A = $$A$$A\nL = $$A\nfor(i, 1..5): L = $$L$$L\n"
                        "for(i, 1..1000): X = $$split(L, b$$A)\n")},
        {"parseJson of a 4M-element array",
         QStringLiteral("J = 0\nfor(i, 1..22): J = $$J,$$J\nJ = [$$J]\nparseJson(J, P)\n")},
        {"a list doubled in a loop", QStringLiteral("L = a\nfor(i, 1..40): L += $$L\n")},
        {"$$cat of a 99 MB file of words", QStringLiteral("X = $$cat(%1)\n").arg(words)},
        {"include of a 99 MB one-line file", QStringLiteral("include(%1)\n").arg(oneLine)},
        {"infile of a 99 MB one-line file", QStringLiteral("infile(%1, X)\n").arg(oneLine)},
        // Built-ins and operators that copy or make values, in a 999,000-pass loop.
        {"$$list of a 2M-value list in a loop", twoMillion + QStringLiteral("for(i, 1..999000): X = $$list($$L)\n")},
        {"$$dirname of a 2M-value list in a loop", twoMillion + QStringLiteral("for(i, 1..999000): X = $$dirname(L)\n")},
        {"$$basename of a 2M-value list in a loop",
         twoMillion + QStringLiteral("for(i, 1..999000): X = $$basename(L)\n")},
        {"$$section of 8M characters in a loop",
         eightMillion + QStringLiteral("for(i, 1..999000): X = $$section(L, a, 1, 1)\n")},
        {"$$reverse of a 2M-value list in a loop", twoMillion + QStringLiteral("for(i, 1..999000): X = $$reverse(L)\n")},
        {"$$member of a 2M-value list in a loop",
         twoMillion + QStringLiteral("for(i, 1..999000): X = $$member(L, 0, -1)\n")},
        {"$$val_escape of a 2M-value list in a loop",
         twoMillion + QStringLiteral("for(i, 1..999000): X = $$val_escape(L)\n")},
        {"$$replace of a 2M-value list in a loop",
         twoMillion + QStringLiteral("for(i, 1..999000): X = $$replace(L, a, b)\n")},
        {"$$sort_depends of a 2M-value list in a loop",
         twoMillion + QStringLiteral("for(i, 1..999000): X = $$sort_depends(L)\n")},
        {"$$sort_depends with 65,536 suffixes",
         QStringLiteral("for(i, 1..65536): L += a$$i\nX = $$sort_depends(L, x, $$L)\n")},
        {"$$resolve_depends with 65,536 suffixes",
         QStringLiteral("for(i, 1..65536): L += a$$i\nX = $$resolve_depends(L, x, $$L)\n")},
        {"a 2M-value list appended to itself in a loop",
         twoMillion + QStringLiteral("for(i, 1..999000): L += $$L\n")},
        {"a 1,000,000-value loop range", QStringLiteral("for(i, 1..40): for(j, 1..1000000): break()\n")},
        {"parseJson of a 4M-element array inside an array",
         QStringLiteral("J = 0\nfor(i, 1..22): J = $$J,$$J\nJ = [[$$J]]\nparseJson(J, P)\n")},
        {"$$fromfile of 99 MB of byte order marks", QStringLiteral("X = $$fromfile(%1, Y)\n").arg(marks)},
        {"parseJson of a 4M-element array inside an object",
         QStringLiteral("J = 0\nfor(i, 1..22): J = $$J,$$J\nJ = {\\\"a\\\": [$$J]}\nparseJson(J, P)\n")},
        {"include of a 99 MB comment line", QStringLiteral("include(%1)\n").arg(comment)},
        {"include of a 99 MB line of blanks before a value", QStringLiteral("include(%1)\n").arg(blanks)},
        {"include of a 99 MB line of one-letter words", QStringLiteral("include(%1)\n").arg(letters)},
        {"$$cat(file, lines) of 49M one-letter lines", QStringLiteral("X = $$cat(%1, lines)\n").arg(letterLines)},
        {"$$cat(file, lines) of 98 MB of line feeds", QStringLiteral("X = $$cat(%1, lines)\n").arg(lineFeeds)},
        // Made when its row runs.
        {"a root file of 49M one-letter words", QString()},
        {"parseJson of 1M objects",
         QStringLiteral("J = {\\\"a\\\":1},\nfor(i, 1..20): J = $$J$$J\nJ = [$${J}1]\nparseJson(J, P)\n")},
    };
    const auto &file = files.at(int(state.range(0)));
    // Only a default-constructed QString is null, so it marks the one row whose text is too large
    // to keep in the table. That text has about 98 million characters, or 196 MB in UTF-16, and is
    // built only when its row is chosen.
    if (file.second.isNull()) {
        evaluateRepeatedly(state, QStringLiteral("X =") + QStringLiteral(" a").repeated(49 * 1000 * 1000)
                                      + QLatin1Char('\n'));
    } else {
        evaluateRepeatedly(state, file.second);
    }
    state.SetLabel(std::string(file.first) + "; target: ends within 2 s");
}
// The table has 57 rows, numbered 0 to 56. The upper bound has to follow any row added or removed:
// too low leaves rows out, too high indexes past the end of the list.
BENCHMARK(BM_HostileFileEnds)->DenseRange(0, 56)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
