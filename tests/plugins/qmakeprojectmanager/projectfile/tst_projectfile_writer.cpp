/*
 * Runs the project file writer's add, remove and put edits on small project texts and compares the
 * whole resulting text, so a change to an unrelated line fails too. The test parses the text into
 * a ProFile, splits the same text into lines, lets the writer edit those lines with the parsed
 * tree as its guide, and joins them again. The rows go from adding and removing, through very deep
 * nesting and putting into scopes, to CRLF line ends.
 */
#include "projectfile/profile.h"
#include "projectfile/profilewriter.h"
#include "projectfile/qmakeparser.h"

#include <QtTest>

using namespace ProFileWriter;

class TstProjectFileWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with edits() by the _data suffix and runs edits() once per row, so the
    // two names must change together.
    void edits_data();
    void edits();
};

void TstProjectFileWriter::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("op");   // add, remove, put
    QTest::addColumn<QString>("var");
    QTest::addColumn<QStringList>("values");
    // Only put reads flags and scope. The add and remove rows still fill them, because a row must
    // stream a value for each column, in this order.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("after");
    // Positions in values, as text, that a remove reports as not found.
    QTest::addColumn<QStringList>("notFound");

    const QStringList none;

    QTest::newRow("add two files to a one-line assignment")
        << "TEMPLATE = app\nKVO_FILES += a.kvo\nDEVICE_IP = 1.2.3.4\n"
        << "add" << "KVO_FILES" << QStringList{"/p/b.kvo", "/p/sub/c.kvo"} << 0 << QString()
        << "TEMPLATE = app\nKVO_FILES += a.kvo \\\n    b.kvo \\\n    sub/c.kvo\nDEVICE_IP = 1.2.3.4\n" << none;
    // The backslash has to go before the comment: behind the # it would be comment text, and b.kvo
    // would no longer belong to the list.
    QTest::newRow("add after a continued statement, comment kept")
        << "KVO_FILES += \\\n    a.kvo # first\n\nX = 1\n"
        << "add" << "KVO_FILES" << QStringList{"/p/b.kvo"} << 0 << QString()
        << "KVO_FILES += \\\n    a.kvo \\ # first\n    b.kvo\n\nX = 1\n" << none;
    QTest::newRow("add across a comment-only line")
        << "KVO_FILES += \\\n# note\n    a.kvo\n"
        << "add" << "KVO_FILES" << QStringList{"/p/b.kvo"} << 0 << QString()
        << "KVO_FILES += \\\n# note\n    a.kvo \\\n    b.kvo\n" << none;
    QTest::newRow("add to a new variable")
        << "TEMPLATE = app\n\n"
        << "add" << "KVO_FILES" << QStringList{"/p/a.kvo", "/p/b.kvo"} << 0 << QString()
        << "TEMPLATE = app\n\nKVO_FILES += \\\n    a.kvo \\\n    b.kvo\n\n" << none;
    // The existing assignment applies under win32 alone, so the file gets a new unconditional
    // statement at its end.
    QTest::newRow("add ignores assignments inside scopes")
        << "win32 {\n    KVO_FILES = a.kvo\n}\n"
        << "add" << "KVO_FILES" << QStringList{"/p/b.kvo"} << 0 << QString()
        << "win32 {\n    KVO_FILES = a.kvo\n}\n\nKVO_FILES += \\\n    b.kvo\n" << none;

    QTest::newRow("remove the only value of a continuation line")
        << "KVO_FILES += \\\n    a.kvo \\\n    b.kvo \\\n    c.kvo\nX = 1\n"
        << "remove" << "KVO_FILES" << QStringList{"b.kvo"} << 0 << QString()
        << "KVO_FILES += \\\n    a.kvo \\\n    c.kvo\nX = 1\n" << none;
    // A backslash left after b.kvo would pull X = 1 into the list.
    QTest::newRow("remove the last value: backslash before it goes")
        << "KVO_FILES += \\\n    a.kvo \\\n    b.kvo \\\n    c.kvo\nX = 1\n"
        << "remove" << "KVO_FILES" << QStringList{"c.kvo"} << 0 << QString()
        << "KVO_FILES += \\\n    a.kvo \\\n    b.kvo\nX = 1\n" << none;
    QTest::newRow("remove every value")
        << "KVO_FILES += \\\n    a.kvo \\\n    b.kvo\nX = 1\n"
        << "remove" << "KVO_FILES" << QStringList{"a.kvo", "b.kvo"} << 0 << QString()
        << "KVO_FILES +=\nX = 1\n" << none;
    QTest::newRow("remove inside one line")
        << "KVO_FILES += a.kvo b.kvo c.kvo\n"
        << "remove" << "KVO_FILES" << QStringList{"b.kvo"} << 0 << QString()
        << "KVO_FILES += a.kvo c.kvo\n" << none;
    QTest::newRow("remove at the end of a line")
        << "KVO_FILES += a.kvo b.kvo c.kvo\n"
        << "remove" << "KVO_FILES" << QStringList{"c.kvo"} << 0 << QString()
        << "KVO_FILES += a.kvo b.kvo\n" << none;
    // The line stays because of its comment, and the removed name is kept as comment text. The
    // backslash stays before the #, so the list still runs on to b.kvo.
    QTest::newRow("remove from a line with a comment")
        << "KVO_FILES += \\\n    a.kvo \\ # keep\n    b.kvo\n"
        << "remove" << "KVO_FILES" << QStringList{"a.kvo"} << 0 << QString()
        << "KVO_FILES += \\\n    \\ # a.kvo # keep\n    b.kvo\n" << none;
    // One occurrence in the file answers one request: position 0 takes a.kvo, x.kvo at 1 is not
    // there, and the second a.kvo at 2 finds nothing left.
    QTest::newRow("values not found, duplicate in request")
        << "KVO_FILES += a.kvo\n"
        << "remove" << "KVO_FILES" << QStringList{"a.kvo", "x.kvo", "a.kvo"} << 0 << QString()
        << "KVO_FILES +=\n" << QStringList{"1", "2"};
    // Braced bodies are edited, the else branch included, but the statement behind for(x, L): is
    // left alone, so f.kvo at position 3 is reported.
    QTest::newRow("remove in branches and several statements")
        << "KVO_FILES += \\\n    a.kvo \\\n    b.kvo\nY = 1\nwin32 {\n    KVO_FILES += c.kvo d.kvo\n} else {\n    KVO_FILES = e.kvo\n}\nfor(x, L): KVO_FILES += f.kvo\n"
        << "remove" << "KVO_FILES" << QStringList{"b.kvo", "c.kvo", "e.kvo", "f.kvo"} << 0 << QString()
        << "KVO_FILES += \\\n    a.kvo\nY = 1\nwin32 {\n    KVO_FILES += d.kvo\n} else {\n    KVO_FILES =\n}\nfor(x, L): KVO_FILES += f.kvo\n"
        << QStringList{"3"};

    {
        // Deep enough to exhaust the stack if the scan recursed into every level.
        const int n = 100000;
        const QString deepScopes = QStringLiteral("x{").repeated(n) + QStringLiteral("KVO_FILES = a.kvo")
            + QStringLiteral("}").repeated(n) + QLatin1Char('\n');
        // The assignment in the innermost scope is not expected to be reached: a.kvo stays and is
        // reported as position 0, while b.kvo in the top-level statement below is still removed.
        QTest::newRow("remove below very deep scopes")
            << deepScopes + "KVO_FILES += b.kvo c.kvo\n"
            << "remove" << "KVO_FILES" << QStringList{"a.kvo", "b.kvo"} << 0 << QString()
            << deepScopes + "KVO_FILES += c.kvo\n" << QStringList{"0"};
        // The 300000 nested calls all sit in the value of X, and the statement on the next line
        // must still be found.
        const QString deepCalls = QStringLiteral("X = ") + QStringLiteral("$$q(").repeated(3 * n)
            + QStringLiteral(")").repeated(3 * n) + QLatin1Char('\n');
        QTest::newRow("remove after very deep calls")
            << deepCalls + "KVO_FILES += b.kvo c.kvo\n"
            << "remove" << "KVO_FILES" << QStringList{"b.kvo"} << 0 << QString()
            << deepCalls + "KVO_FILES += c.kvo\n" << none;
        QTest::newRow("add after very deep calls")
            << deepCalls + "KVO_FILES += b.kvo\n"
            << "add" << "KVO_FILES" << QStringList{"/p/c.kvo"} << 0 << QString()
            << deepCalls + "KVO_FILES += b.kvo \\\n    c.kvo\n" << none;
    }

    QTest::newRow("replace a value")
        << "DEVICE_IP = 1.2.3.4\nDEVICE_PORT = 502\n"
        << "put" << "DEVICE_IP" << QStringList{"10.0.0.1"} << int(ReplaceExisting) << QString()
        << "DEVICE_IP = 10.0.0.1\nDEVICE_PORT = 502\n" << none;
    QTest::newRow("replace a continued list, one value per line")
        << "EXT_DEVICES = \\\n    a \\\n    b\nX = 1\n"
        << "put" << "EXT_DEVICES" << QStringList{"c", "d"} << int(ReplaceExisting | ValuePerLine) << QString()
        << "EXT_DEVICES = \\\n    c \\\n    d\nX = 1\n" << none;
    QTest::newRow("put a new variable on one line")
        << "A = 1\n"
        << "put" << "B" << QStringList{"x", "y"} << 0 << QString()
        << "A = 1\n\nB = x y\n" << none;
    // The colon form holds a single statement, so a second one needs braces. A = 1 moves inside
    // with an indent, and B = 2 must stay outside the scope.
    QTest::newRow("put into a one-line scope makes it braced")
        << "win32: A = 1\nB = 2\n"
        << "put" << "C" << QStringList{"x"} << 0 << QStringLiteral("win32")
        << "win32 {\n    A = 1\n\n    C = x\n}\nB = 2\n" << none;
    QTest::newRow("put into a braced scope")
        << "win32 {\n    A = 1\n}\n"
        << "put" << "C" << QStringList{"x"} << 0 << QStringLiteral("win32")
        << "win32 {\n    A = 1\n\n    C = x\n}\n" << none;
    // Both assignments have the same name; the scope picks the one to change, so A = 0 stays.
    QTest::newRow("replace inside a scope")
        << "A = 0\nwin32 {\n    A = 1\n}\n"
        << "put" << "A" << QStringList{"2"} << int(ReplaceExisting) << QStringLiteral("win32")
        << "A = 0\nwin32 {\n    A = 2\n}\n" << none;
    QTest::newRow("put into a missing scope")
        << "A = 1\n"
        << "put" << "C" << QStringList{"x"} << int(PlusEquals) << QStringLiteral("unix")
        << "A = 1\n\nunix {\n    C += x\n}\n" << none;

    // Lines are split at \n only, so here they end in \r. A backslash followed by \r must still
    // count as a continuation, and inserted lines need a \r of their own.
    QTest::newRow("CRLF: add keeps CRLF and sees the continuation")
        << "TEMPLATE = app\r\nKVO_FILES += \\\r\n    a.kvo\r\nX = 1\r\n"
        << "add" << "KVO_FILES" << QStringList{"/p/b.kvo"} << 0 << QString()
        << "TEMPLATE = app\r\nKVO_FILES += \\\r\n    a.kvo \\\r\n    b.kvo\r\nX = 1\r\n" << none;
    QTest::newRow("CRLF: remove the last value")
        << "KVO_FILES += \\\r\n    a.kvo \\\r\n    b.kvo\r\n"
        << "remove" << "KVO_FILES" << QStringList{"b.kvo"} << 0 << QString()
        << "KVO_FILES += \\\r\n    a.kvo\r\n" << none;
    QTest::newRow("CRLF: replace keeps the line ending")
        << "DEVICE_IP = 1.2.3.4\r\nX = 1\r\n"
        << "put" << "DEVICE_IP" << QStringList{"10.0.0.1"} << int(ReplaceExisting) << QString()
        << "DEVICE_IP = 10.0.0.1\r\nX = 1\r\n" << none;
    QTest::newRow("CRLF: replace a continued list")
        << "E = \\\r\n    a\r\nX = 1\r\n"
        << "put" << "E" << QStringList{"c", "d"} << int(ReplaceExisting | ValuePerLine) << QString()
        << "E = \\\r\n    c \\\r\n    d\r\nX = 1\r\n" << none;
    QTest::newRow("CRLF: one-line scope made braced")
        << "win32: A = 1\r\nB = 2\r\n"
        << "put" << "C" << QStringList{"x"} << 0 << QStringLiteral("win32")
        << "win32 {\r\n    A = 1\r\n\r\n    C = x\r\n}\r\nB = 2\r\n" << none;
    QTest::newRow("CRLF: value moved into the comment")
        << "KVO_FILES += \\\r\n    a.kvo \\ # keep\r\n    b.kvo\r\n"
        << "remove" << "KVO_FILES" << QStringList{"a.kvo"} << 0 << QString()
        << "KVO_FILES += \\\r\n    \\ # a.kvo # keep\r\n    b.kvo\r\n" << none;
    // The new line takes its ending from the statement it extends, which is CRLF, not from the
    // first line of the file.
    QTest::newRow("mixed endings: untouched lines keep theirs")
        << "A = 1\nKVO_FILES += a.kvo\r\nB = 2\n"
        << "add" << "KVO_FILES" << QStringList{"/p/b.kvo"} << 0 << QString()
        << "A = 1\nKVO_FILES += a.kvo \\\r\n    b.kvo\r\nB = 2\n" << none;
    QTest::newRow("CRLF: new variable")
        << "A = 1\r\n"
        << "add" << "KVO_FILES" << QStringList{"/p/a.kvo"} << 0 << QString()
        << "A = 1\r\n\r\nKVO_FILES += \\\r\n    a.kvo\r\n" << none;
}

void TstProjectFileWriter::edits()
{
    QFETCH(QString, before);
    QFETCH(QString, op);
    QFETCH(QString, var);
    QFETCH(QStringList, values);
    QFETCH(int, flags);
    QFETCH(QString, scope);
    QFETCH(QString, after);
    QFETCH(QStringList, notFound);

    QMakeParser parser(nullptr, nullptr, nullptr);
    ProFile *pro = parser.parseText(before, QStringLiteral("/p/p.kvopro"), 1, QMakeParser::FullMode);
    QVERIFY(pro->isOk());
    // Splitting at \n alone keeps each \r and turns a final \n into an empty last element, so the
    // join below restores untouched text exactly: "A = 1\r\n" becomes "A = 1\r" and "".
    QStringList lines = before.split(QLatin1Char('\n'));
    QStringList missing;
    if (op == QLatin1String("add")) {
        proFileAddFiles(pro, &lines, QStringLiteral("/p"), values, var);
    } else if (op == QLatin1String("remove")) {
        // The returned numbers are positions in values, not line numbers.
        const QList<int> positions = proFileRemoveVarValues(pro, &lines, values, QStringList{var});
        for (const int p : positions)
            missing << QString::number(p);
    } else {
        proFilePutVarValues(pro, &lines, values, var, flags, scope);
    }
    // The tree is released only after the edit that reads it; lines holds its own text and stays
    // valid.
    pro->deref();
    QCOMPARE(lines.join(QLatin1Char('\n')), after);
    // missing stays empty for add and put, so their rows must expect none.
    QCOMPARE(missing, notFound);
}

QTEST_GUILESS_MAIN(TstProjectFileWriter)
#include "tst_projectfile_writer.moc"
