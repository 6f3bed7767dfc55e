#include "projectfixture.h"

#include "project/profilecachemanager.h"
#include "project/profilereader.h"
#include "projectfile/profile.h"
#include "projectfile/profileglobals.h"
#include "projectfile/qmakevfs.h"

#include <coreplugin/messagemanager.h>

#include <QSignalSpy>
#include <QThread>

class TestProjectReaderBridge : public QObject
{
    Q_OBJECT

private slots:
    void messageFormats_data();
    void messageFormats();
    void includeFilesRecordedOnce();
    void workerMessagesReachTheOutputPane();
    void cacheManager();
};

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
    QSignalSpy written(&handler, &ProMessageHandler::writeMessage);
    handler.message(type, QStringLiteral("bad"), QStringLiteral("p.kvopro"), line);
    if (expected.isEmpty()) {
        QCOMPARE(written.count(), 0);
        return;
    }
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().first().toString(), expected);
    // File messages (message() of the project file) only when verbose.
    handler.fileMessage(QStringLiteral("note"));
    QCOMPARE(written.count(), verbose ? 2 : 1);
}

void TestProjectReaderBridge::includeFilesRecordedOnce()
{
    ProjectFixture fixture;
    const QString project = fixture.write(QStringLiteral("p/p.kvopro"), "include(a.pri)\ninclude(a.pri)\nload(rec)\n");
    const QString included = fixture.write(QStringLiteral("p/a.pri"), "A += 1\n");
    fixture.write(QStringLiteral("p/mkspecs/features/rec.prf"), "include(b.pri)\n");
    fixture.write(QStringLiteral("p/mkspecs/features/b.pri"), "B = 1\n");
    qputenv("QMAKEFEATURES", fixture.path(QStringLiteral("p/mkspecs/features")).toLocal8Bit());
    ProFileGlobals globals;
    QMakeVfs vfs;
    ProFileReader reader(&globals, &vfs);
    ProFile *pro = reader.parseFile(project);
    QVERIFY(pro);
    reader.evaluateProFile(pro, 3);
    qunsetenv("QMAKEFEATURES");
    pro->deref();
    QStringList names;
    for (ProFile *file : reader.includeFiles())
        names.append(file->fileName());
    QCOMPARE(names, QStringList({included, project}));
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
    QThread *worker = QThread::create([&reader, project] {
        ProFile *pro = reader.parseFile(project);
        reader.evaluateProFile(pro, 3);
        pro->deref();
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QTRY_VERIFY(!written.isEmpty());
    bool found = false;
    for (const QList<QVariant> &arguments : written)
        found = found || arguments.first().toString().contains(QStringLiteral("from the worker"));
    QVERIFY(found);
}

void TestProjectReaderBridge::cacheManager()
{
    ProFileCacheManager *manager = ProFileCacheManager::instance();
    QCOMPARE(ProFileCacheManager::instance(), manager);
    ProFileCache *cache = manager->cache();
    QVERIFY(cache);
    QCOMPARE(manager->cache(), cache);
    manager->discardFile(QStringLiteral("/none.kvopro"));
    manager->discardFiles(QStringLiteral("/none"));
    manager->clear();
    manager->discardFile(QStringLiteral("/none.kvopro"));
    QVERIFY(manager->cache());
}

QTEST_MAIN(TestProjectReaderBridge)
#include "tst_project_readerbridge.moc"
