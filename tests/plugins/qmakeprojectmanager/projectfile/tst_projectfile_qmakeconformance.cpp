// Runs Debian's qmake (package qt5-qmake) and this system's evaluator on the
// same small project files and compares what message(), warning() and error()
// print. The cases marked [qmake] in builtins/*.cases must agree; the table in
// differences_data() lists where this language deliberately differs from qmake.
// Do not "fix" those towards qmake.

#include "builtincases.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Lets a BuiltinCase travel through a test table with addColumn() and QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(BuiltinCase)

namespace {

// Handed to both evaluators through the shared project files. With the aux template qmake writes a
// Makefile that builds nothing, so no compiler is needed.
const char projectHeader[] = "TEMPLATE = aux\n";

// The output of one qmake run, sorted by kind. The unsorted text in all is kept so that a failing
// check can show what qmake really printed.
struct QmakeResult
{
    bool ran = false;
    QStringList output;   // "Project MESSAGE: ..." and the like
    QStringList errors;   // "<file>:<line>: text" lines, as text only
    QString all;
};

// Runs qmake on test.pro in the given directory and sorts its lines into messages and errors.
// Lines that fit neither kind are left out of both lists and remain in all.
QmakeResult runQmake(const QString &qmake, const QString &dir)
{
    QmakeResult r;
    QProcess process;
    process.setWorkingDirectory(dir);
    // With both channels merged, a message and the lines that continue it arrive as one stream,
    // whichever channel qmake writes to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These two variables add places where qmake looks for feature files, so settings of the
    // machine running the test could otherwise change the result.
    env.remove(QStringLiteral("QMAKEFEATURES"));
    env.remove(QStringLiteral("QMAKEPATH"));
    process.setProcessEnvironment(env);
    // The project is named by its full path, since the error prefix below is built from the same
    // directory and has to match the start of qmake's error lines.
    process.start(qmake, {QStringLiteral("-o"), dir + QStringLiteral("/Makefile"), dir + QStringLiteral("/test.pro")});
    // The limits are 30 seconds to start and 60 to finish; past either, ran stays false. The exit
    // status is not looked at, because a project that calls error() makes qmake fail and is still
    // a valid result.
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000))
        return r;
    r.ran = true;
    r.all = QString::fromLocal8Bit(process.readAll());
    const QStringList lines = r.all.split(QLatin1Char('\n'));
    const QString errorPrefix = dir + QStringLiteral("/test.pro:");
    // True while unmarked lines belong to the last message. It is set only right after an append,
    // so output.last() further down has an entry to extend. For example, "Project MESSAGE: a"
    // followed by "b" becomes one entry with a line feed in it.
    bool inMessage = false;
    // Splitting text that ends in a line feed leaves an empty last part. The index is needed to
    // leave that part out, or the last message would gain a line feed.
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1String("Project "))) {
            r.output.append(line);
            inMessage = true;
        } else if (line.startsWith(errorPrefix)) {
            // The search starts behind the prefix, at the line number: "<dir>/test.pro:3: text"
            // gives "text". Dropping the place lets the texts be compared with those of the
            // evaluator.
            const int textStart = line.indexOf(QLatin1String(": "), errorPrefix.size());
            r.errors.append(textStart < 0 ? line : line.mid(textStart + 2));
            inMessage = false;
        } else if (line.startsWith(QLatin1String("Info: ")) || line.startsWith(QLatin1String("WARNING: "))
                   || line.startsWith(QLatin1String("QString::"))) {
            // qmake's own notes and Qt's warnings (QString::arg without a marker).
            inMessage = false;
        } else if (inMessage && i + 1 < lines.size()) {
            // A message that holds line feeds goes on on the next lines.
            r.output.last() += QLatin1Char('\n') + line;
        }
    }
    return r;
}

} // namespace

class TstProjectFileQmakeConformance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameAsQmake_data();
    void sameAsQmake();
    void differences_data();
    void differences();

private:
    QString m_qmake;
};

// Qt Test runs this before the other tests, and a failure here stops them, so a machine without
// qmake gives one clear message and not one per row.
void TstProjectFileQmakeConformance::initTestCase()
{
    m_qmake = QStandardPaths::findExecutable(QStringLiteral("qmake"));
    QVERIFY2(!m_qmake.isEmpty(), "qmake (Debian package qt5-qmake) is needed for this test");
}

// Builds a row for each case that is marked for comparison; the others in the same files are
// passed over.
void TstProjectFileQmakeConformance::sameAsQmake_data()
{
    QTest::addColumn<BuiltinCase>("builtinCase");
    for (const char *file : {"replace.cases", "test.cases"}) {
        QString errorText;
        const QVector<BuiltinCase> cases = readBuiltinCases(
            QStringLiteral(LF_TEST_DATA_DIR "/builtins/") + QLatin1String(file), &errorText);
        // Checked before the cases are used, so that a case file with a mistake fails the test and
        // does not just shrink the table.
        QVERIFY2(errorText.isEmpty(), qPrintable(errorText));
        for (const BuiltinCase &c : cases) {
            if (c.compareWithQmake)
                QTest::newRow(qPrintable(c.function + QStringLiteral(": ") + c.title)) << c;
        }
    }
}

void TstProjectFileQmakeConformance::sameAsQmake()
{
    QFETCH(BuiltinCase, builtinCase);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir::cleanPath(dir.path());
    QVERIFY(writeBuiltinCaseFiles(builtinCase, path, QString::fromLatin1(projectHeader)));

    BuiltinRun run;
    // Our evaluator goes first because qmake leaves things in the same directory, at least a
    // Makefile, which a later evaluation could see.
    run.evaluate(path + QStringLiteral("/test.pro"));
    const QmakeResult qmake = runQmake(m_qmake, path);
    QVERIFY2(qmake.ran, "qmake did not run");
    // A case has to print something. Without this check, two empty outputs would pass as
    // agreement.
    QVERIFY2(!qmake.output.isEmpty(), qPrintable(qmake.all));
    // Joined into one string, so that a mismatch shows the text of both sides and not just the
    // first entry that differs.
    QCOMPARE(run.handler.output.join(QLatin1Char('\n')), qmake.output.join(QLatin1Char('\n')));
    QCOMPARE(run.handler.messages.join(QLatin1Char('\n')), qmake.errors.join(QLatin1Char('\n')));
}

// A row gives a project, what this evaluator prints and reports, what qmake prints and reports,
// and why the two differ. Both sides are pinned down, so a change in either one shows up.
void TstProjectFileQmakeConformance::differences_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("ours");
    QTest::addColumn<QStringList>("ourMessages");
    QTest::addColumn<QStringList>("qmakeOutput");
    QTest::addColumn<QStringList>("qmakeErrors");
    QTest::addColumn<QString>("reason");

    // Both programs put this in front of the text of message(), so the expected outputs are built
    // with it.
    const QString m = QStringLiteral("Project MESSAGE: ");

    QTest::newRow("system_path gives the Windows form")
        << "message($$system_path(/a/b))\n"
        << QStringList{m + "\\a\\b"} << QStringList() << QStringList{m + "/a/b"} << QStringList()
        << "Project files describe Windows builds: the native separator is the backslash on every host.";
    QTest::newRow("system_quote gives the Windows form")
        << "message($$system_quote(a b))\n"
        << QStringList{m + "\"a b\""} << QStringList() << QStringList{m + "'a b'"} << QStringList()
        << "The native shell of these project files is the Windows command interpreter.";
    QTest::newRow("shell_quote of an empty argument")
        << "message($$shell_quote())\n"
        << QStringList{m + "\"\""} << QStringList() << QStringList{m + "''"} << QStringList()
        << "The quoting helper returns two double quotes for an empty argument.";
    // The call expands to nothing, which leaves "x" and "y" side by side, and says so in a
    // message. The test form in the next row does the same without a message and counts as true.
    QTest::newRow("$$system() runs nothing")
        << "message(x$$system(echo hi)y)\n"
        << QStringList{m + "xy"} << QStringList{QStringLiteral("system() is disabled")}
        << QStringList{m + "xhiy"} << QStringList()
        << "Project files come from outside; evaluating one must never run a command.";
    QTest::newRow("system() test runs nothing and is true")
        << "system(false): message(true)\nelse: message(false)\n"
        << QStringList{m + "true"} << QStringList() << QStringList{m + "false"} << QStringList()
        << "Project files come from outside; evaluating one must never run a command.";
    QTest::newRow("write_file writes nothing to disk")
        << "V = x\nwrite_file($$PWD/w.txt, V)\nexists(w.txt): message(on-disk)\nelse: message(not-on-disk)\n"
        << QStringList{m + "not-on-disk"} << QStringList() << QStringList{m + "on-disk"} << QStringList()
        << "Written files live in the virtual file system only; a later include or infile reads them there.";
    QTest::newRow("mkpath creates nothing")
        << "mkpath($$PWD/d)\nexists(d): message(created)\nelse: message(not-created)\n"
        << QStringList{m + "not-created"} << QStringList() << QStringList{m + "created"} << QStringList()
        << "Evaluating a project file changes nothing on disk.";
    // The expected output is the bare prefix: message() is called with one empty value. For qmake
    // the call has no argument left, so it reports an error and prints nothing.
    QTest::newRow("an argument that expands to nothing is still one argument")
        << "E =\nmessage($$E)\n"
        << QStringList{m} << QStringList() << QStringList()
        << QStringList{QStringLiteral("message(message) requires one argument.")}
        << "Every written argument passes one value, also when it expands to nothing.";
    QTest::newRow("functions qmake has and this language does not")
        << "message(x$$str_size(abc)y)\n"
        << QStringList{m + "xy"} << QStringList{QStringLiteral("'str_size' is not a recognized replace function.")}
        << QStringList{m + "x3y"} << QStringList()
        << "Only the 40 replace and 31 test functions of this language are built in.";
    QTest::newRow("a leading plus sign is no number")
        << "x = +5\ngreaterThan(x, 3): message(greater)\nelse: message(not-greater)\n"
        << QStringList{m + "not-greater"} << QStringList() << QStringList{m + "greater"} << QStringList()
        << "A number is an optional minus and digits; anything else compares as text (\"+\" sorts before \"3\").";
    // b has to wait because a.depends names it. Once a is taken, b joins the queue behind c, which
    // gives "a c b"; qmake takes b straight away and gets "a b c".
    QTest::newRow("sort_depends walks the values without dependencies in order")
        << "S = a b c\na.depends = b\nmessage($$sort_depends(S))\n"
        << QStringList{m + "a c b"} << QStringList() << QStringList{m + "a b c"} << QStringList()
        << "Values that become free are taken first in, first out; qmake takes the latest first.";
    // The line with ">>" starts a second file, inc.pri, which sets I. After the include J.I is
    // "new", while J and J.x are empty here; qmake keeps "old" in J.
    QTest::newRow("include into a name also replaces the variable of that name")
        << "J = old\nJ.x = old2\ninclude(inc.pri, J): message($$J.I|$$J|$$J.x)\n>> inc.pri\nI = new\n"
        << QStringList{m + "new||"} << QStringList() << QStringList{m + "new|old|"} << QStringList()
        << "The include target's name and every name below it are replaced, so no stale value stays.";
    // One message() holds four calls, each with a wrong number of arguments. All expand to
    // nothing, so the output is "xy" on both sides, and the reports come in the order of the
    // calls.
    QTest::newRow("argument-count texts of member, cat, section and fromfile")
        << "V = a\nmessage(x$$member(V, 0, 1, 2)$$cat(a, b, c)$$section(V, /)$$fromfile(f)y)\n"
        << QStringList{m + "xy"}
        << QStringList{QStringLiteral("member(var, start, end) requires one to three arguments."),
                       QStringLiteral("cat(file, singleline=true) requires one or two arguments."),
                       QStringLiteral("section(var) section(var, sep, begin, end) requires three or four arguments."),
                       QStringLiteral("fromfile(file, variable) requires two arguments.")}
        << QStringList{m + "xy"}
        << QStringList{QStringLiteral("member(var, [start, [end]]) requires one to three arguments."),
                       QStringLiteral("cat(file, [mode=true|blob|lines]) requires one or two arguments."),
                       QStringLiteral("section(var, sep, begin, [end]) requires three or four arguments."),
                       QStringLiteral("fromfile(file, var) requires two arguments.")}
        << "The message texts are this language's own; tools and users match on them.";
    // %DIR% stands for the temporary directory, which is not known while the table is built;
    // differences() fills it in.
    QTest::newRow("fromfile and infile report a missing file")
        << "message(x$$fromfile(missing.pri, X)y)\n"
        << QStringList{m + "xy"} << QStringList{QStringLiteral("Cannot read %DIR%/missing.pri: No such file or directory")}
        << QStringList{m + "xy"} << QStringList()
        << "The other file is loaded like an include, which reports a file it cannot read.";
    QTest::newRow("log() shows nothing")
        << "log(text)\nmessage(after)\n"
        // qmake prints "text" without a line end, so its next line reads
        // "textProject MESSAGE: after" and is no message line.
        << QStringList{m + "after"} << QStringList() << QStringList() << QStringList()
        << "log() takes its argument and shows nothing.";
    // After the C++ escapes the project reads \"unterminated, so the value of B begins with a
    // quote character that is part of the text.
    QTest::newRow("parseJson of bad text says nothing")
        << "B = \\\"unterminated\nparseJson(B, J): message(parsed)\nelse: message(not-parsed)\n"
        << QStringList{m + "not-parsed"} << QStringList() << QStringList{m + "not-parsed"}
        << QStringList{QStringLiteral("Error parsing JSON at 1:1: illegal value")}
        << "Text that is no JSON array or object gives false without a message.";
}

void TstProjectFileQmakeConformance::differences()
{
    QFETCH(QString, project);
    QFETCH(QStringList, ours);
    QFETCH(QStringList, ourMessages);
    QFETCH(QStringList, qmakeOutput);
    QFETCH(QStringList, qmakeErrors);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir::cleanPath(dir.path());
    // A line ">> name" starts a further file, as in the case files.
    BuiltinCase c;
    QString current = QStringLiteral("test.pro");
    // Empty parts are skipped, which also removes the one after the final line feed. A blank line
    // in a row's project would therefore not reach the file.
    for (const QString &line : project.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String(">> ")))
            current = line.mid(3);
        else
            c.files[current] += line + QLatin1Char('\n');
    }
    QVERIFY(writeBuiltinCaseFiles(c, path, QString::fromLatin1(projectHeader)));

    BuiltinRun run;
    // The order matters for rows such as write_file: once qmake has written w.txt to the
    // directory, our run would find it and print "on-disk".
    run.evaluate(path + QStringLiteral("/test.pro"));
    ourMessages.replaceInStrings(QStringLiteral("%DIR%"), path);
    QCOMPARE(run.handler.output, ours);
    QCOMPARE(run.handler.messages, ourMessages);

    const QmakeResult qmake = runQmake(m_qmake, path);
    QVERIFY2(qmake.ran, "qmake did not run");
    // The check prints the complete output of qmake when it fails, since lines that were sorted
    // out may explain the difference.
    QVERIFY2(qmake.output == qmakeOutput, qPrintable(qmake.all));
    QCOMPARE(qmake.errors, qmakeErrors);
    // A row must describe a real difference. If both outputs and both message lists were the same,
    // it would belong among the cases that must agree, and the failure shows the reason given for
    // it.
    QVERIFY2(ours != qmakeOutput || ourMessages != qmakeErrors, qPrintable(reason));
}

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TstProjectFileQmakeConformance)
#include "tst_projectfile_qmakeconformance.moc"
