/*
 * Follows messages and files through the project file reader. Text given to a ProMessageHandler,
 * or produced while a ProFileReader evaluates, ends as messageWritten signals of the message
 * manager, which the tests record with a spy. Some tests run the reader in a worker thread, where
 * the output appears only once the main thread turns its event loop. A reading takes the same
 * steps throughout: parse, evaluate, release the parsed file, and in the capped test finish the
 * messages. Include tracking and the shared file cache are checked as well.
 */
#include "projectfixture.h"

#include "project/profilecachemanager.h"
#include "project/profilereader.h"
#include "projectfile/prodeadline.h"
#include "projectfile/profile.h"
#include "projectfile/profileglobals.h"
#include "projectfile/qmakevfs.h"

#include <coreplugin/messagemanager.h>

#include <QSignalSpy>
#include <QThread>

#include <memory>

class TestProjectReaderBridge : public QObject
{
    Q_OBJECT

private slots:
    void messageFormats_data();
    void messageFormats();
    void includeFilesRecordedOnce();
    void workerMessagesReachTheOutputPane();
    void messagesOfOneReaderAreCapped_data();
    void messagesOfOneReaderAreCapped();
    void cacheManager();
};

// The rows fix two rules. A positive line gives "file(line): ", -1 gives "file: " and 0 the bare
// text. Parser errors are shown with or without verbose, evaluator errors only with it, and the
// two warnings not even then; an empty expected text means that nothing is written.
void TestProjectReaderBridge::messageFormats_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    const int parserError = QMakeParserHandler::ParserError;
    const int evalError = QMakeHandler::EvalError;
    QTest::newRow("parser error at a line") << parserError << false << 12 << "p.kvopro(12): bad";
    QTest::newRow("without line") << parserError << true << -1 << "p.kvopro: bad";
    QTest::newRow("line 0") << parserError << true << 0 << "bad";
    QTest::newRow("evaluator error, verbose") << evalError << true << 3 << "p.kvopro(3): bad";
    QTest::newRow("evaluator error, cumulative") << evalError << false << 3 << "";
    QTest::newRow("warning") << int(QMakeHandler::EvalWarnLanguage) << true << 3 << "";
    QTest::newRow("parser warning") << int(QMakeParserHandler::ParserWarnDeprecated) << true << 3 << "";
}

void TestProjectReaderBridge::messageFormats()
{
    QFETCH(int, type);
    QFETCH(bool, verbose);
    QFETCH(int, line);
    QFETCH(QString, expected);
    ProMessageHandler handler(verbose);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    handler.message(type, QStringLiteral("bad"), QStringLiteral("p.kvopro"), line);
    // Gives a queued write the chance to arrive; without this turn a count of 0 would not show
    // that the message was dropped.
    QCoreApplication::processEvents();
    // Rows without output end here and do not reach the file message check.
    if (expected.isEmpty()) {
        QCOMPARE(written.count(), 0);
        return;
    }
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().first().toString(), expected);
    // File messages (message() of the project file) only when verbose.
    handler.fileMessage(QStringLiteral("note"));
    QCoreApplication::processEvents();
    // The count includes the message from above: 2 is "bad" plus "note", 1 is "bad" alone.
    QCOMPARE(written.count(), verbose ? 2 : 1);
}

// a.pri is included twice but may be listed once. rec.prf, loaded as a feature, and the b.pri it
// includes must not be listed at all, although they are evaluated.
void TestProjectReaderBridge::includeFilesRecordedOnce()
{
    ProjectFixture fixture;
    const QString project = fixture.write(QStringLiteral("p/p.kvopro"), "include(a.pri)\ninclude(a.pri)\nload(rec)\n");
    const QString included = fixture.write(QStringLiteral("p/a.pri"), "A += 1\n");
    fixture.write(QStringLiteral("p/mkspecs/features/rec.prf"), "include(b.pri)\n");
    fixture.write(QStringLiteral("p/mkspecs/features/b.pri"), "B = 1\n");
    // load(rec) searches the folders of this variable. It is process-wide, so it is unset after
    // the evaluation to keep it from later tests.
    qputenv("QMAKEFEATURES", fixture.path(QStringLiteral("p/mkspecs/features")).toLocal8Bit());
    ProFileGlobals globals;
    QMakeVfs vfs;
    ProFileReader reader(&globals, &vfs);
    ProFile *pro = reader.parseFile(project);
    QVERIFY(pro);
    reader.evaluateProFile(pro, 3);
    qunsetenv("QMAKEFEATURES");
    // Gives back the reference that came with parseFile(); pro must not be used after this, so the
    // names below come from the reader's own list.
    pro->deref();
    QStringList names;
    for (ProFile *file : reader.includeFiles())
        names.append(file->fileName());
    // The order counts too: the included file stands before the project that includes it.
    QCOMPARE(names, QStringList({included, project}));
    // Shows that b.pri was really evaluated; otherwise its absence from the list would prove
    // nothing.
    QCOMPARE(reader.variableValues(QStringLiteral("B")), QStringList({"1"}));
}

void TestProjectReaderBridge::workerMessagesReachTheOutputPane()
{
    ProjectFixture fixture;
    const QString project = fixture.write(QStringLiteral("p/p.kvopro"), "error(from the worker)\n");
    ProFileGlobals globals;
    QMakeVfs vfs;
    ProFileReader reader(&globals, &vfs);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // The reader is made in this thread and used in the worker. Capturing it by reference works
    // because this function waits for the thread before the reader goes out of scope.
    QThread *worker = QThread::create([&reader, project] {
        ProFile *pro = reader.parseFile(project);
        reader.evaluateProFile(pro, 3);
        pro->deref();
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    // The main thread was blocked in wait(), so messages queued for it are written only now, while
    // this macro turns the event loop.
    QTRY_VERIFY(!written.isEmpty());
    bool found = false;
    for (const QList<QVariant> &arguments : written)
        found = found || arguments.first().toString().contains(QStringLiteral("from the worker"));
    QVERIFY(found);
}

namespace {
// With a clock that stays at 0 no time passes for a deadline, so a slow machine cannot cut an
// evaluation short.
qint64 stillClock()
{
    return 0;
}
} // namespace

void TestProjectReaderBridge::messagesOfOneReaderAreCapped_data()
{
    QTest::addColumn<int>("count");
    // A line after the messages, and the error it gives.
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("handlerGoesFirst");
    // The rows are built around the cap itself, so they still test its edges if MessagesShown
    // changes.
    const int shown = ProMessageHandler::MessagesShown;
    const QByteArray include("include(/dev/zero)\n");
    // Said at the line that includes it (%1: the project file).
    const QString unreadable = QStringLiteral("%1(2): Cannot read /dev/zero: Not a regular file");
    QTest::newRow("one") << 1 << QByteArray() << QString() << false;
    QTest::newRow("as many as are shown") << shown << QByteArray() << QString() << false;
    // The smallest overflow: the first messages are shown and one line reports 1 more.
    QTest::newRow("one more") << shown + 1 << QByteArray() << QString() << false;
    QTest::newRow("a flood") << 99000 << QByteArray() << QString() << false;
    // The reader is destroyed before the main thread writes anything, so what is queued must not
    // depend on it.
    QTest::newRow("a flood, reader gone before the pane writes") << 99000 << QByteArray() << QString() << true;
    // The error takes the last free place, so no line about further messages is expected. In the
    // next row it comes after that line.
    QTest::newRow("an error within the cap") << shown - 1 << include << unreadable << false;
    QTest::newRow("an error past the cap is shown last") << 99000 << include << unreadable << false;
}

// Messages of one evaluation written from a worker: the first MessagesShown reach the
// pane in order, the rest are counted in one line naming the file, followed by the
// last error; a few queued calls carry them, whatever their number.
void TestProjectReaderBridge::messagesOfOneReaderAreCapped()
{
    QFETCH(int, count);
    QFETCH(QByteArray, tail);
    QFETCH(QString, error);
    QFETCH(bool, handlerGoesFirst);
    ProjectFixture fixture;
    const QString project = fixture.write(QStringLiteral("p/p.kvopro"),
                                          QStringLiteral("for(i, 1..%1): message($$i)\n").arg(count).toUtf8() + tail);
    // Each row reads the included file afresh.
    ProFileCacheManager::instance()->clear();
    // The whole flood is evaluated however slow the machine.
    ProDeadline::setThreadClock(stillClock);
    ProFileGlobals globals;
    QMakeVfs vfs;
    auto reader = std::make_unique<ProFileReader>(&globals, &vfs);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // The worker gets a plain pointer while the unique_ptr stays here, so that the reader can be
    // destroyed before the event loop turns.
    ProFileReader *used = reader.get();
    QThread *worker = QThread::create([used, project] {
        ProFile *pro = used->parseFile(project);
        used->evaluateProFile(pro, 3);
        pro->deref();
        // Comes after the evaluation because the number of messages left out is known only then;
        // the path is the one named in that line.
        used->finishMessages(project);
    });
    worker->start();
    // Kept in a variable instead of checked at once: a failing check returns from the function,
    // and the still clock would stay set for later tests.
    const bool ended = worker->wait(120000);
    ProDeadline::setThreadClock(nullptr);
    QVERIFY(ended);
    delete worker;
    if (handlerGoesFirst)
        reader.reset();
    // Everything was queued before this turn: a few turns write it all.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // With 99000 messages the expected list has the first shown ones and then one line counting
    // 99000 - shown; with 1 message it has just that one.
    const int shown = qMin(count, int(ProMessageHandler::MessagesShown));
    QStringList expected;
    for (int i = 1; i <= shown; ++i)
        expected.append(QStringLiteral("Project MESSAGE: %1").arg(i));
    if (count > shown)
        expected.append(QStringLiteral("... %1 more messages from %2").arg(count - shown).arg(project));
    if (!error.isEmpty())
        expected.append(error.arg(project));
    QStringList texts;
    for (const QList<QVariant> &arguments : qAsConst(written))
        texts.append(arguments.first().toString());
    // Comparing whole lists also catches a wrong order, a repeated message or a line too many.
    QCOMPARE(texts, expected);
}

// The manager is one shared instance and hands out the same cache on repeated calls.
void TestProjectReaderBridge::cacheManager()
{
    ProFileCacheManager *manager = ProFileCacheManager::instance();
    QCOMPARE(ProFileCacheManager::instance(), manager);
    ProFileCache *cache = manager->cache();
    QVERIFY(cache);
    QCOMPARE(manager->cache(), cache);
    // Discarding a path that was not read must do no harm, either before clear() or after it; the
    // test passes by getting through these calls.
    manager->discardFile(QStringLiteral("/none.kvopro"));
    manager->discardFiles(QStringLiteral("/none"));
    manager->clear();
    manager->discardFile(QStringLiteral("/none.kvopro"));
    // After clear() a cache must be available again. It is not compared with the earlier pointer,
    // so the test does not require it to be the same object.
    QVERIFY(manager->cache());
}

QTEST_MAIN(TestProjectReaderBridge)
#include "tst_project_readerbridge.moc"
