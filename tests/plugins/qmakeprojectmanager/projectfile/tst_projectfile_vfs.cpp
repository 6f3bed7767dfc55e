/*
 * Checks how project files reach the parser and what is remembered on the way: QMakeVfs reads the
 * disk and keeps written contents and notes about missing files, QMakeParser turns a file into a
 * ProFile, and ProFileCache holds a reference to it. Long files are read and decoded in pieces of
 * ReadPiece bytes, with a question between pieces that may stop the work; several tests count
 * those questions or hold the reader at one. The rest covers path and quoting helpers, the
 * settings in ProFileGlobals and the key for base environments. Tests that change the environment,
 * the locale codec or the deadline clock put them back, since these are shared by the whole
 * process.
 */
#include "projectfile/baseenvironmentkey.h"
#include "projectfile/profile.h"
#include "projectfile/profilecache.h"
#include "projectfile/profileglobals.h"
#include "projectfile/prodeadline.h"
#include "projectfile/propathutils.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakeparserhandler.h"
#include "projectfile/qmakevfs.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <QSemaphore>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces the contents of the file and reports a failed opening or a short write as false. The
// file is closed on return, so a reader started afterwards finds the bytes on disk.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}

// The thread clock of the deadline tests: it reads what the test sets.
std::atomic<qint64> testClockNow {0};

// A plain function, because the clock is handed over as a function pointer and cannot capture the
// time to report. The value is in nanoseconds.
qint64 testClock()
{
    return testClockNow;
}

} // namespace

// The slots run in the order of their declaration here, which is not quite the order of the
// definitions below.
class TstProjectFileVfs : public QObject
{
    Q_OBJECT

private slots:
    void missingStaysMissingUntilForgotten();
    void writtenContentsAreNotMarkers();
    void appendConcatenates();
    void forgetKeepsWrittenDropRemovesAll();
    void bomFailsButFileExists();
    void directoryExistsButCannotBeRead();
    void aPipeSwappedInDuringTheReadIsRefused();
    void parsingStopsAtTheDeadline_data();
    void parsingStopsAtTheDeadline();
    void longReadsAskBetweenPieces_data();
    void longReadsAskBetweenPieces();
    void aLongReadHoldsUpNoOtherCaller();
    void piecesDecodeAsTheWhole_data();
    void piecesDecodeAsTheWhole();
    void aTextOfByteOrderMarksIsDecodedInPieces();
    void cacheReferenceCounts();
    void cacheDiscardByPrefix();

    void fileKindAndRelativePaths_data();
    void fileKindAndRelativePaths();
    void pathParts();
    void quoting_data();
    void quoting();

    void globalsDefaults();
    void globalsCommandLine();
    void globalsSourceBuildRoots();
    void globalsSplitSearchPath();
    void globalsEnvironmentSubstitution();
    void baseEnvironmentKeys();
};

void TstProjectFileVfs::missingStaysMissingUntilForgotten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.pri"));
    QMakeVfs vfs;
    QString contents, error;
    // Asking for the missing file is what makes the file system remember it as missing; the
    // answers after the file is written come from that note and not from the disk.
    QVERIFY(!vfs.fileExists(path));
    QVERIFY(writeFile(path, "X = 1\n"));
    QVERIFY(!vfs.fileExists(path));
    QVERIFY(!vfs.readContents(path, &contents, &error));
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    // Drops the note, so the next question looks at the disk again.
    vfs.forgetExistence();
    QVERIFY(vfs.fileExists(path));
    QVERIFY(vfs.readContents(path, &contents, &error));
    QCOMPARE(contents, QStringLiteral("X = 1\n"));

    // Contents read from disk are not kept.
    QVERIFY(writeFile(path, "X = 2\n"));
    QVERIFY(vfs.readContents(path, &contents, &error));
    QCOMPARE(contents, QStringLiteral("X = 2\n"));
}

void TstProjectFileVfs::writtenContentsAreNotMarkers()
{
    QMakeVfs vfs;
    QString contents, error;
    // The directory does not exist, so a successful read can come only from what was written into
    // the file system object.
    const QString name = QStringLiteral("/nonexistent/dir/virtual.pri");
    // Text equal to a marker is still contents: markers are told apart by identity.
    QVERIFY(vfs.writeContents(name, QIODevice::WriteOnly, QStringLiteral("missing"), &error));
    QVERIFY(vfs.fileExists(name));
    QVERIFY(vfs.readContents(name, &contents, &error));
    QCOMPARE(contents, QStringLiteral("missing"));

    const QString other = QStringLiteral("/nonexistent/dir/other.pri");
    // The text is built at run time here, while the first one is a literal: neither way of making
    // the string may turn it into a marker.
    QVERIFY(vfs.writeContents(other, QIODevice::WriteOnly, QString::fromLatin1("existing"), &error));
    // Forgetting goes through the kept entries and removes markers. Contents that spell a marker's
    // word have to survive it.
    vfs.forgetExistence();
    QVERIFY(vfs.readContents(other, &contents, &error));
    QCOMPARE(contents, QStringLiteral("existing"));
}

void TstProjectFileVfs::appendConcatenates()
{
    QMakeVfs vfs;
    QString contents, error;
    const QString name = QStringLiteral("/nonexistent/append.pri");
    QVERIFY(!vfs.fileExists(name));   // a missing marker first: appending treats it as empty
    QVERIFY(vfs.writeContents(name, QIODevice::WriteOnly | QIODevice::Append, QStringLiteral("a\n"), &error));
    QVERIFY(vfs.writeContents(name, QIODevice::WriteOnly | QIODevice::Append, QStringLiteral("b\n"), &error));
    QVERIFY(vfs.readContents(name, &contents, &error));
    QCOMPARE(contents, QStringLiteral("a\nb\n"));
    // Without Append the write replaces what the two earlier ones had built up.
    QVERIFY(vfs.writeContents(name, QIODevice::WriteOnly, QStringLiteral("c\n"), &error));
    QVERIFY(vfs.readContents(name, &contents, &error));
    QCOMPARE(contents, QStringLiteral("c\n"));
}

void TstProjectFileVfs::forgetKeepsWrittenDropRemovesAll()
{
    QMakeVfs vfs;
    QString contents, error;
    const QString name = QStringLiteral("/nonexistent/w.pri");
    QVERIFY(vfs.writeContents(name, QIODevice::WriteOnly, QStringLiteral("X = 1"), &error));
    // forgetExistence spares written contents, which exist nowhere else. dropContents removes them
    // too, after which the name is looked up on disk and not found.
    vfs.forgetExistence();
    QVERIFY(vfs.readContents(name, &contents, &error));
    vfs.dropContents();
    QVERIFY(!vfs.readContents(name, &contents, &error));
    QCOMPARE(error, QStringLiteral("No such file or directory"));
}

void TstProjectFileVfs::bomFailsButFileExists()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bom.pri"));
    QVERIFY(writeFile(path, "\xef\xbb\xbfX = 1\n"));
    QMakeVfs vfs;
    QString contents, error;
    // The contents are refused because of the three bytes at the start, but the file is there: a
    // failed read must not leave a note that it is missing.
    QVERIFY(!vfs.readContents(path, &contents, &error));
    QCOMPARE(error, QStringLiteral("Unexpected UTF-8 BOM"));
    QVERIFY(vfs.fileExists(path));
}

// A pipe that takes the file's place between the look at the path and the opening
// would hold the reader until a writer came; it is opened without blocking and
// refused once opened. Another thread swaps the file and the pipe all along.
void TstProjectFileVfs::aPipeSwappedInDuringTheReadIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("swapped.pri"));
    // unlink and mkfifo take the name in the encoding of the file system, not as a QString.
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(writeFile(path, "X = 1\n"));
    std::atomic<bool> done {false};
    std::thread swapper([&] {
        while (!done.load()) {
            ::unlink(native.constData());
            ::mkfifo(native.constData(), 0600);
            ::unlink(native.constData());
            // The pipe is unlinked first, because opening a pipe for writing waits until somebody
            // reads from it. After this line the name is a regular file again.
            writeFile(path, "X = 1\n");
        }
    });
    int regular = 0;
    int refused = 0;
    // Which of the two a read meets is a matter of timing, hence the many rounds. A round that
    // finds no file, or one not yet filled, counts for neither side.
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes;
        QString error;
        const QMakeVfs::ReadStatus status = QMakeVfs::readDiskFile(path, 1000, &bytes, &error);
        if (status == QMakeVfs::ReadDone && bytes == "X = 1\n")
            ++regular;
        else if (error == QLatin1String("Not a regular file"))
            ++refused;
    }
    // Has to come before join, or the loop in the thread would not end.
    done = true;
    swapper.join();
    // Both outcomes must have occurred at least once; otherwise the threads did not overlap and
    // the run has shown nothing.
    QVERIFY(regular > 0);
    QVERIFY(refused > 0);
}

void TstProjectFileVfs::parsingStopsAtTheDeadline_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a short file") << QByteArray("X = 1\nY = 2\n");
    // A line has 13 bytes, so a quarter of ReadPiece lines come to about three and a quarter
    // pieces: enough for a question during the read, before a line is parsed.
    QTest::newRow("a file of several pieces, stopped in the read")
        << QByteArray("X += abcdefg\n").repeated(QMakeVfs::ReadPiece / 4);
}

// Parsing asks the deadline at each line, and a long file between the pieces it
// is read in: a file parsed once the time is up is not kept, and the message
// names where the parse stopped.
void TstProjectFileVfs::parsingStopsAtTheDeadline()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.pri"));
    QVERIFY(writeFile(path, text));
    // Collects messages as text, with the type in hexadecimal, so type, wording, file and line can
    // be checked in one comparison.
    struct Handler : QMakeParserHandler {
        void message(int type, const QString &text, const QString &fileName, int lineNo) override
        {
            lines << QStringLiteral("%1 %2 %3:%4").arg(type, 0, 16).arg(text, fileName).arg(lineNo);
        }
        QStringList lines;
    } handler;
    QMakeVfs vfs;
    ProFileCache *cache = new ProFileCache;
    QMakeParser parser(cache, &vfs, &handler);
    ProDeadline deadline;
    parser.setDeadline(&deadline);
    ProDeadline::setThreadClock(testClock);
    // Set before begin, so the evaluation starts at time 0 whatever an earlier row left in the
    // clock.
    testClockNow = 0;
    deadline.begin();
    // One second past the limit. The cast comes before the multiplication because three seconds in
    // nanoseconds, 3000000000, do not fit an int.
    testClockNow = qint64(ProDeadline::Seconds + 1) * 1000000000;
    QVERIFY(!parser.parseFile(path, QMakeParser::ParseCached));
    ProDeadline::setThreadClock(nullptr);
    // Place and line appear twice: once within the message, once from the file and line handed to
    // the handler. The single arg call fills both. The line is 1 in both rows, also when the stop
    // came during the read.
    QCOMPARE(handler.lines, QStringList(QStringLiteral("110 Evaluation too long (more than 2 s), stopped at %1:1. %1:1")
                                            .arg(path)));
    // Not kept as unreadable: with time again, the file reads.
    deadline.end();
    ProFile *pro = parser.parseFile(path, QMakeParser::ParseCached);
    QVERIFY(pro);
    QVERIFY(pro->isOk());
    // Gives back the caller's reference; the cache gives back its own when it is deleted.
    pro->deref();
    delete cache;
}

void TstProjectFileVfs::longReadsAskBetweenPieces_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("length");
    // The question that says stop; 0: none does.
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("done");
    const int piece = QMakeVfs::ReadPiece;
    // Two full pieces and a rest of 100 bytes: three pieces with two gaps, and one question in
    // each gap.
    const int three = 2 * piece + 100;
    // The file system reads (asking twice), then decodes (twice more).
    const QList<QPair<const char *, int>> steps = {
        {"readDiskFile", 2}, {"readContents", 4}, {"decode as parsed", 2}, {"decode as a text stream", 2}};
    for (const auto &step : steps) {
        const QString name = QString::fromLatin1(step.first);
        // The first question would stop the work, yet the step finishes, which shows that nothing
        // is asked within a single piece.
        QTest::newRow(qPrintable(name + ": one piece asks nothing")) << name << piece - 1 << 1 << 0 << true;
        QTest::newRow(qPrintable(name + ": three pieces")) << name << three << 0 << step.second << true;
        // Stopping at the second question leaves the count at 2 for each step. For readContents
        // that is still during the read, so decoding does not begin.
        QTest::newRow(qPrintable(name + ": three pieces, stopped")) << name << three << 2 << 2 << false;
    }
}

// A long file is read and decoded piece by piece, asking between the pieces; a
// stop there ends the step with nothing kept.
void TstProjectFileVfs::longReadsAskBetweenPieces()
{
    QFETCH(QString, step);
    QFETCH(int, length);
    QFETCH(int, stopAt);
    QFETCH(int, questions);
    QFETCH(bool, done);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pri"));
    QByteArray text(length, 'a');
    // Marks every thousandth byte with a letter from b to u; at 21000, for example, 21 % 20 gives
    // c. A piece lost, repeated or put in the wrong place then changes the text, which a run of
    // equal letters might hide.
    for (int i = 0; i < length; i += 1000)
        text[i] = char('b' + i / 1000 % 20);
    QVERIFY(writeFile(path, text));
    int asked = 0;
    // Questions about less work than one piece are answered with no and not counted, so the totals
    // cover the gaps between pieces. With stopAt 0 the comparison does not match, because asked is
    // already 1 at the first count.
    const QMakeVfs::StopQuestion mustStop = [&](qint64 work) {
        if (work < ProDeadline::questionsFor(QMakeVfs::ReadPiece))
            return false;
        return ++asked == stopAt;
    };
    if (step == QLatin1String("readDiskFile")) {
        QByteArray bytes;
        QString error;
        const QMakeVfs::ReadStatus status = QMakeVfs::readDiskFile(path, -1, &bytes, &error, mustStop);
        QCOMPARE(status, done ? QMakeVfs::ReadDone : QMakeVfs::ReadStopped);
        // After a stop the output is empty rather than holding the pieces read so far.
        QCOMPARE(bytes, done ? text : QByteArray());
    } else if (step == QLatin1String("readContents")) {
        QMakeVfs vfs;
        QString contents;
        QString error;
        // Starts as a value that neither outcome expects, so the call has to set it.
        QMakeVfs::ReadStatus status = QMakeVfs::ReadFailed;
        QCOMPARE(vfs.readContents(path, &contents, &error, -1, &status, mustStop), done);
        QCOMPARE(status, done ? QMakeVfs::ReadDone : QMakeVfs::ReadStopped);
        QCOMPARE(contents, done ? QString::fromLatin1(text) : QString());
        // A stopped read leaves the file as it was: it reads in full next time.
        QVERIFY(vfs.readContents(path, &contents, &error));
        QCOMPARE(contents, QString::fromLatin1(text));
    } else {
        // The two remaining steps differ in how bytes become text: as the locale's 8-bit text, or
        // the way QTextStream would read them.
        const QMakeVfs::Decoding decoding =
            step == QLatin1String("decode as parsed") ? QMakeVfs::AsLocal8Bit : QMakeVfs::AsTextStream;
        QString decoded;
        QCOMPARE(QMakeVfs::decode(text, decoding, &decoded, mustStop), done);
        QCOMPARE(decoded, done ? QString::fromLatin1(text) : QString());
    }
    QCOMPARE(asked, questions);
}

// The GUI thread forgets what exists when it starts an evaluation, while one it
// cancelled may still be reading: a long read holds up no other caller. The read
// is held at its first question until the other calls are done.
void TstProjectFileVfs::aLongReadHoldsUpNoOtherCaller()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pri"));
    // More than three pieces, so the read asks at least once and the thread can be held there.
    const QByteArray text = QByteArray("X += abcdefg\n").repeated(QMakeVfs::ReadPiece / 4);
    QVERIFY(writeFile(path, text));
    QMakeVfs vfs;
    std::atomic<bool> asked {false};
    std::atomic<bool> heldTooLong {false};
    QSemaphore othersDone;
    QString contents;
    std::thread reader([&] {
        QString error;
        vfs.readContents(path, &contents, &error, -1, nullptr, [&](qint64) {
            // exchange lets the first question alone wait; later ones pass straight through. The
            // wait has a limit, so if the read held a lock the other calls need, the test would
            // fail through heldTooLong instead of hanging.
            if (!asked.exchange(true))
                heldTooLong = !othersDone.tryAcquire(1, 20000);
            return false;
        });
    });
    // Waits until the reader is in the middle of its read; calls made earlier would not show
    // whether they are held up.
    QTRY_VERIFY_WITH_TIMEOUT(asked, 20000);
    // Asking, forgetting and writing each touch the notes of the same file system object while its
    // read is under way.
    QVERIFY(!vfs.fileExists(dir.filePath(QStringLiteral("other.pri"))));
    vfs.forgetExistence();
    QVERIFY(vfs.writeContents(dir.filePath(QStringLiteral("w.pri")), QIODevice::WriteOnly, QStringLiteral("X = 1"),
                              nullptr));
    othersDone.release();
    // contents is written by the reader thread and may be looked at only after this.
    reader.join();
    QVERIFY(!heldTooLong);
    QCOMPARE(contents, QString::fromLatin1(text));
}

void TstProjectFileVfs::piecesDecodeAsTheWhole_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("bytes");
    const int piece = QMakeVfs::ReadPiece;
    // The bytes placed around where the first piece would end.
    const auto across = [&](int before, const QByteArray &bytes) {
        return QByteArray(piece - before, 'a') + bytes + QByteArray(piece / 2, 'z');
    };
    const QByteArray bom("\xef\xbb\xbf");
    // The literal with A in it is split because a hex escape takes in every hex digit that
    // follows, and A is one. The UTF-16 sample names its length 4 because it contains zero bytes.
    const QList<QPair<const char *, QByteArray>> texts = {
        {"two bytes across", across(1, "\xc3\xa9")},
        {"four bytes across", across(2, "\xf0\x9f\x98\x80")},
        {"a byte order mark across", across(1, bom)},
        {"a byte order mark at the end of a piece", across(0, bom)},
        {"byte order marks only", across(30, bom.repeated(40))},
        {"byte order marks over three pieces", bom.repeated(piece)},
        {"an unfinished sequence across", across(2, "\xe2\x82" "A\xe2")},
        {"continuation bytes only", across(100, QByteArray(200, '\x80'))},
        {"bytes no sequence starts with", across(10, QByteArray("\xff\xc0\xc1\xf5").repeated(10))},
        {"leads without their continuations", across(3, QByteArray("\xe2\xf0\xc3").repeated(10))},
        {"an unfinished sequence at the end", QByteArray(2 * piece, 'a') + "\xe2\x82"},
        {"a byte order mark first", bom + across(0, "\xc3\xa9")},
        {"UTF-16 with its byte order mark", "\xff\xfe" + QByteArray("a\0\xe9\0", 4).repeated(piece / 2)}};
    // In UTF-8 a character may stretch over a cut; in ISO-8859-1 each byte is a character of its
    // own. The same bytes are run through both.
    for (const char *codec : {"UTF-8", "ISO-8859-1"}) {
        for (const auto &text : texts)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(codec, text.first))) << QByteArray(codec) << text.second;
    }
}

// A long text is decoded in pieces: the result is the text decoded whole, as a
// file is parsed (as the locale's 8-bit text) and as a text stream reads it.
void TstProjectFileVfs::piecesDecodeAsTheWhole()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, bytes);
    QTextCodec *const locale = QTextCodec::codecForLocale();
    // The codec is a setting of the whole process and also steers fromLocal8Bit, so the reference
    // text has to be made before the old codec returns.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec));
    QString parsed;
    QVERIFY(QMakeVfs::decode(bytes, QMakeVfs::AsLocal8Bit, &parsed));
    QString streamed;
    QVERIFY(QMakeVfs::decode(bytes, QMakeVfs::AsTextStream, &streamed));
    const QString whole = QString::fromLocal8Bit(bytes);
    QTextStream stream(bytes);
    const QString read = stream.readAll();
    QTextCodec::setCodecForLocale(locale);
    QVERIFY(parsed == whole);
    // Each way is held to its own reference, for they may differ: a text stream recognises UTF-16
    // by its byte order mark, while fromLocal8Bit uses the codec set above. QVERIFY keeps these
    // long texts out of the output.
    QVERIFY(streamed == read);
}

// Byte order marks give no place where a piece decoded alone would start as the
// whole does there; the text is still decoded piece by piece, asking between.
void TstProjectFileVfs::aTextOfByteOrderMarksIsDecodedInPieces()
{
    const QByteArray bytes = QByteArray("\xef\xbb\xbf").repeated(QMakeVfs::ReadPiece);
    QTextCodec *const locale = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    int questions = 0;
    QString parsed;
    // Counts each question whatever amount of work it names. Three bytes times ReadPiece make
    // three pieces, so two are expected.
    const bool done = QMakeVfs::decode(bytes, QMakeVfs::AsLocal8Bit, &parsed, [&](qint64) {
        ++questions;
        return false;
    });
    const QString whole = QString::fromLocal8Bit(bytes);
    // Put back before the checks, since a failed one leaves the function at once; that is why the
    // result is kept in done.
    QTextCodec::setCodecForLocale(locale);
    QVERIFY(done);
    QCOMPARE(questions, 2);
    QVERIFY(parsed == whole);
}

void TstProjectFileVfs::directoryExistsButCannotBeRead()
{
    QTemporaryDir dir;
    QMakeVfs vfs;
    QString contents, error;
    QVERIFY(vfs.fileExists(dir.path()));
    QVERIFY(!vfs.readContents(dir.path(), &contents, &error));
    QVERIFY(!error.isEmpty());
    // A directory gets an error of its own. Reported as missing, it might be noted as such, and
    // the question below would be answered with no.
    QVERIFY(error != QStringLiteral("No such file or directory"));
    QVERIFY(vfs.fileExists(dir.path()));   // not remembered as missing
}

void TstProjectFileVfs::cacheReferenceCounts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.kvopro"));
    QVERIFY(writeFile(path, "X = 1\n"));
    ProFileCache *cache = new ProFileCache;
    QMakeVfs vfs;
    QMakeParser parser(cache, &vfs, nullptr);
    ProFile *pro = parser.parseFile(path, QMakeParser::ParseCached);
    QVERIFY(pro);
    // One reference belongs to the caller and one to the cache.
    QCOMPARE(pro->refCount(), 2);
    // The cache gives up its reference, but the file lives on for the caller who still holds it.
    cache->discardFile(path);
    QCOMPARE(pro->refCount(), 1);
    cache->discardFile(path);   // no entry: nothing happens
    QCOMPARE(pro->refCount(), 1);
    ProFile *again = parser.parseFile(path, QMakeParser::ParseCached);
    // The old file is still referenced, so its address cannot have been used again and different
    // pointers do mean a new parse.
    QVERIFY(again != pro);
    QCOMPARE(again->refCount(), 2);
    // Deleting the cache gives back its references and leaves files held elsewhere alive. The
    // parser still points to the cache and must not parse after this.
    delete cache;
    QCOMPARE(again->refCount(), 1);
    again->deref();
    pro->deref();
}

void TstProjectFileVfs::cacheDiscardByPrefix()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("proj"));
    QDir(dir.path()).mkpath(QStringLiteral("project2"));
    QDir(dir.path()).mkpath(QStringLiteral("other"));
    const QString a = dir.filePath(QStringLiteral("proj/a.pri"));
    const QString b = dir.filePath(QStringLiteral("project2/b.pri"));
    const QString c = dir.filePath(QStringLiteral("other/c.pri"));
    for (const QString &p : {a, b, c})
        QVERIFY(writeFile(p, "X = 1\n"));
    ProFileCache *cache = new ProFileCache;
    QMakeVfs vfs;
    QMakeParser parser(cache, &vfs, nullptr);
    ProFile *pa = parser.parseFile(a, QMakeParser::ParseCached);
    ProFile *pb = parser.parseFile(b, QMakeParser::ParseCached);
    ProFile *pc = parser.parseFile(c, QMakeParser::ParseCached);
    // The argument is compared as a plain beginning of the name, with no regard to where a
    // directory ends: given without a closing slash, proj also covers project2. The file in other
    // keeps both references.
    cache->discardFiles(dir.filePath(QStringLiteral("proj")));
    QCOMPARE(pa->refCount(), 1);
    QCOMPARE(pb->refCount(), 1);   // its name merely starts with the same characters
    QCOMPARE(pc->refCount(), 2);
    delete cache;
    QCOMPARE(pc->refCount(), 1);
    pa->deref();
    pb->deref();
    pc->deref();
}

void TstProjectFileVfs::fileKindAndRelativePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("relative");
    // A drive counts as absolute when a slash or backslash follows the colon. C:name depends on
    // the current directory of that drive and is relative, and C: is too short to have the slash.
    QTest::newRow("drive, colon, slash") << "C:/x" << false;
    QTest::newRow("drive, colon, backslash") << "c:\\x" << false;
    QTest::newRow("two backslashes") << "\\\\server\\share" << false;
    QTest::newRow("slash") << "/usr" << false;
    QTest::newRow("drive and name") << "C:name" << true;
    QTest::newRow("bare name") << "name.kvo" << true;
    QTest::newRow("short") << "C:" << true;
}

void TstProjectFileVfs::fileKindAndRelativePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, relative);
    QCOMPARE(ProPathUtils::isRelativePath(path), relative);
}

void TstProjectFileVfs::pathParts()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    QVERIFY(writeFile(file, "x"));
    // The kinds are 2 for a directory, 1 for a file and 0 for nothing there.
    QCOMPARE(ProPathUtils::fileKind(dir.path()), 2);
    QCOMPARE(ProPathUtils::fileKind(file), 1);
    QCOMPARE(ProPathUtils::fileKind(dir.filePath(QStringLiteral("none"))), 0);
    QVERIFY(ProPathUtils::pathExists(file));
    QCOMPARE(ProPathUtils::namePart(QStringLiteral("a/b/c.kvo")), QStringLiteral("c.kvo"));
    QCOMPARE(ProPathUtils::namePart(QStringLiteral("c.kvo")), QStringLiteral("c.kvo"));
    // The closing slash stays, so directory part and name part put together give the path again;
    // without a slash the directory part is empty.
    QCOMPARE(ProPathUtils::directoryPart(QStringLiteral("a/b/c.kvo")), QStringLiteral("a/b/"));
    QCOMPARE(ProPathUtils::directoryPart(QStringLiteral("c.kvo")), QString());
    // An empty path stays empty and does not turn into the base directory.
    QCOMPARE(ProPathUtils::resolvePath(QStringLiteral("/a/b"), QString()), QString());
    // Joined, this is /a/b/../c//d/./e: the two dots take away b, and the doubled slash and the
    // single dot disappear. An absolute path ignores the base but is tidied in the same way.
    QCOMPARE(ProPathUtils::resolvePath(QStringLiteral("/a/b"), QStringLiteral("../c//d/./e")), QStringLiteral("/a/c/d/e"));
    QCOMPARE(ProPathUtils::resolvePath(QStringLiteral("/a/b"), QStringLiteral("/x/../y")), QStringLiteral("/y"));
}

void TstProjectFileVfs::quoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("unixQuoted");
    QTest::addColumn<QString>("windowsQuoted");
    // An empty argument needs its quotes, or the shell would drop it and later arguments would
    // move up.
    QTest::newRow("empty") << "" << "\"\"" << "\"\"";
    QTest::newRow("plain") << "abc.kvo" << "abc.kvo" << "abc.kvo";
    // Nothing can be escaped inside single quotes on Unix, so the text closes them, adds an
    // escaped quote and opens them again.
    QTest::newRow("single quote") << "it's" << "'it'\\''s'" << "it's";
    // For Windows the trailing backslash goes behind the closing quote, because right before it
    // the backslash would escape the quote.
    QTest::newRow("blank and trailing backslash") << "a b\\" << "'a b\\'" << "\"a b\"\\";
    // For Windows the backslash before the quote is doubled and a third one escapes the quote.
    // This stands outside the quoted parts, with a caret to keep the quote from cmd, and then the
    // quoting starts again for y.
    QTest::newRow("double quote after backslashes") << "x\\\"y" << "'x\\\"y'" << "\"x\"\\\\\\^\"\"y\"";
}

void TstProjectFileVfs::quoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, unixQuoted);
    QFETCH(QString, windowsQuoted);
    QCOMPARE(ProPathUtils::quoteForUnixShell(argument), unixQuoted);
    QCOMPARE(ProPathUtils::quoteForWindowsShell(argument), windowsQuoted);
}

void TstProjectFileVfs::globalsDefaults()
{
    qputenv("QMAKESPEC", "host-spec");
    // Left empty, so that the target spec has to fall back to the host spec.
    qputenv("XQMAKESPEC", "");
    ProFileGlobals globals;
    // The separators start out in the Windows form whatever the platform; the command line test
    // below shows -unix changing the first one.
    QCOMPARE(globals.dirSeparator, QStringLiteral("\\"));
    QCOMPARE(globals.pathListSeparator, QStringLiteral(";"));
    QVERIFY(globals.useCacheFile);
    // The specs are filled in here, even from an empty command line, and not by the constructor.
    globals.takeCommandLine(QDir::currentPath(), QStringList());
    QCOMPARE(globals.hostSpec, QStringLiteral("host-spec"));
    QCOMPARE(globals.targetSpec, QStringLiteral("host-spec"));
    QVERIFY(globals.preCommands.isEmpty());
    QVERIFY(globals.postCommands.isEmpty());
    QVERIFY(globals.cacheFile.isEmpty());
    // Removed again so that later tests do not find the spec in their environment.
    qunsetenv("QMAKESPEC");
    qunsetenv("XQMAKESPEC");
}

void TstProjectFileVfs::globalsCommandLine()
{
    ProFileGlobals globals;
    globals.takeCommandLine(QStringLiteral("/work"),
                            {QStringLiteral("-config"), QStringLiteral("one"), QStringLiteral("A=1"),
                             QStringLiteral("-bogus"), QStringLiteral("-after"), QStringLiteral("-config"),
                             QStringLiteral("two"), QStringLiteral("-unix"), QStringLiteral("-t"),
                             QStringLiteral("lib"), QStringLiteral("-nocache"), QStringLiteral("-spec"),
                             QStringLiteral("myspec")});
    // What stands before -after goes into the first text, what follows into the second. Within a
    // text assignments come before the CONFIG lines, so A=1 leads although -config one was given
    // first. The unknown -bogus leaves no trace.
    QCOMPARE(globals.preCommands, QStringLiteral("A=1\nCONFIG += one"));
    QCOMPARE(globals.postCommands, QStringLiteral("CONFIG += two"));
    QCOMPARE(globals.dirSeparator, QStringLiteral("/"));
    QCOMPARE(globals.userTemplate, QStringLiteral("lib"));
    QVERIFY(!globals.useCacheFile);
    // A single -spec sets both specs.
    QCOMPARE(globals.hostSpec, QStringLiteral("myspec"));
    QCOMPARE(globals.targetSpec, QStringLiteral("myspec"));

    ProFileGlobals trailing;
    trailing.takeCommandLine(QStringLiteral("/work"), {QStringLiteral("-spec")});
    // An option at the end without its value must not read past the list. The host spec is then
    // empty or what the environment supplies.
    QVERIFY(trailing.hostSpec.isEmpty() || trailing.hostSpec == QString::fromLocal8Bit(qgetenv("QMAKESPEC")));
}

void TstProjectFileVfs::globalsSourceBuildRoots()
{
    ProFileGlobals globals;
    globals.setSourceBuildDirs(QStringLiteral("/a/x/p"), QStringLiteral("/b/p"));
    // The part both paths end in, /p, is taken off, which leaves /a/x and /b as the roots.
    QCOMPARE(globals.sourceRoot, QStringLiteral("/a/x"));
    QCOMPARE(globals.buildRoot, QStringLiteral("/b"));
    // The source root at the start is exchanged for the build root and the rest kept. The root
    // itself maps as well.
    QCOMPARE(globals.buildTreePath(QStringLiteral("/a/x/p/f.kvo")), QStringLiteral("/b/p/f.kvo"));
    QCOMPARE(globals.buildTreePath(QStringLiteral("/a/x")), QStringLiteral("/b"));
    // The match has to end at a slash: /a/xy starts with the same characters as /a/x but is not
    // below it, so there is no counterpart.
    QCOMPARE(globals.buildTreePath(QStringLiteral("/a/xy/f")), QString());
    QCOMPARE(globals.buildTreePath(QStringLiteral("/c/f")), QString());

    ProFileGlobals same;
    same.setSourceBuildDirs(QStringLiteral("/a"), QStringLiteral("/a"));
    // With equal directories no roots are stored, and a path then maps to itself.
    QVERIFY(same.sourceRoot.isEmpty());
    QCOMPARE(same.buildTreePath(QStringLiteral("/a/f")), QStringLiteral("/a/f"));
}

void TstProjectFileVfs::globalsSplitSearchPath()
{
    ProFileGlobals globals;
    QVERIFY(globals.splitSearchPath(QString()).isEmpty());
    const QStringList parts = globals.splitSearchPath(QStringLiteral("/a;;/b/../c"));
    // The empty entry between the two semicolons stands for the current directory, and /b/../c is
    // tidied to /c.
    QCOMPARE(parts, (QStringList{QStringLiteral("/a"), QDir::currentPath(), QStringLiteral("/c")}));
}

void TstProjectFileVfs::globalsEnvironmentSubstitution()
{
    qputenv("LF_PF_A", "alpha");
    // The value contains a reference itself, so replacing once is not enough: $(LF_PF_B) first
    // gives [$(LF_PF_A)] and then [alpha].
    qputenv("LF_PF_B", "[$(LF_PF_A)]");
    qputenv("LF_PF_SELF", "x$(LF_PF_SELF)");
    ProFileGlobals globals;
    QCOMPARE(globals.environmentValue(QStringLiteral("LF_PF_A")), QStringLiteral("alpha"));
    QCOMPARE(globals.substituteEnvironment(QStringLiteral("$(LF_PF_A)/$(LF_PF_B)")), QStringLiteral("alpha/[alpha]"));
    QCOMPARE(globals.substituteEnvironment(QStringLiteral("$(LF_PF_UNSET_X)y")), QStringLiteral("y"));
    // A variable that refers to itself ends after a bounded number of passes.
    const QString looped = globals.substituteEnvironment(QStringLiteral("$(LF_PF_SELF)"));
    // Each pass adds one x and leaves the reference in place, so the result shows that several
    // passes were made. The size check below shows that they end.
    QVERIFY(looped.startsWith(QStringLiteral("xxxx")));
    QVERIFY(looped.size() < 1000);
    qunsetenv("LF_PF_A");
    qunsetenv("LF_PF_B");
    qunsetenv("LF_PF_SELF");
}

void TstProjectFileVfs::baseEnvironmentKeys()
{
    const BaseEnvironmentKey a(QStringLiteral("/build"), QStringLiteral("/build/.stash"), false);
    const BaseEnvironmentKey b(QStringLiteral("/build"), QStringLiteral("/build/.stash"), false);
    const BaseEnvironmentKey host(QStringLiteral("/build"), QStringLiteral("/build/.stash"), true);
    QVERIFY(a == b);
    // The flag is part of the key, so host and target environments for the same directories stay
    // apart.
    QVERIFY(a != host);
    // The hash of the key combines those of its two texts with an exclusive or, and the flag flips
    // the lowest bit. Equal keys therefore hash alike, as QHash requires.
    QCOMPARE(qHash(a), qHash(QStringLiteral("/build"), 0) ^ qHash(QStringLiteral("/build/.stash"), 0));
    QCOMPARE(qHash(host), qHash(a) ^ 1u);
    ProFileGlobals globals;
    QVERIFY(globals.baseEnvironments.isEmpty());
}

QTEST_GUILESS_MAIN(TstProjectFileVfs)
#include "tst_projectfile_vfs.moc"
