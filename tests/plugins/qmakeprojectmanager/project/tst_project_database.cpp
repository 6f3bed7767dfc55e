/*
 * Tests how LumaflwProjectCore sets up the SQLite file next to a project file: its name, its
 * creation, the adding of missing tables, and what is left when the file cannot be used. Every
 * test starts with a fresh ProjectFixture folder and a new UserPrompt recording, so warnings can
 * be counted instead of shown. Tests that prepare or inspect a database do so over a named
 * connection of their own, which is removed before they go on.
 */
#include "projectfixture.h"

#include "database/kvofilestabledata.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"

#include <userprompt/userprompt.h>

#include <QSqlDatabase>
#include <QSqlQuery>

class TestProjectDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileName_data();
    void fileName();
    void missingDatabaseIsCreated();
    void missingTableIsAdded();
    void unusableDatabaseWarns();
    void hostileDatabaseIsLeftAlone();
    void twoProjectsTwoConnections();

private:
    static QStringList tables(const QString &file);
    std::unique_ptr<ProjectFixture> m_fixture;
};

void TestProjectDatabase::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    UserPrompt::startRecording();
}

void TestProjectDatabase::cleanup()
{
    UserPrompt::stopRecording();
    m_fixture.reset();
}

QStringList TestProjectDatabase::tables(const QString &file)
{
    QStringList names;
    {
        // The inner scope destroys the query and the database handle before removeDatabase(); Qt
        // warns that a connection is still in use if handles to it remain, and their queries stop
        // working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (query.next())
            names << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return names;
}

void TestProjectDatabase::fileName_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("database");
    QTest::newRow("plain") << "/w/press/press.kvopro" << "/w/press/press.data";
    QTest::newRow("dotted") << "/w/press.old.kvopro" << "/w/press.old.data";
    // Both suffixes go here, whereas the ".old" in the row above stays, so only the project suffix
    // may be stripped repeatedly.
    QTest::newRow("suffix twice") << "/w/a.kvopro.kvopro" << "/w/a.data";
}

void TestProjectDatabase::fileName()
{
    QFETCH(QString, project);
    QFETCH(QString, database);
    QCOMPARE(LumaflwProjectCore::databaseFileName(project), database);
}

void TestProjectDatabase::missingDatabaseIsCreated()
{
    const QString file = m_fixture->write(QStringLiteral("p/press.old.kvopro"), "\n");
    const QString data = m_fixture->path(QStringLiteral("p/press.old.data"));
    QVERIFY(!QFile::exists(data));
    {
        // The core is destroyed at the end of this scope, so tables() afterwards sees what was
        // really stored in the file.
        LumaflwProjectCore core(file);
        QVERIFY(core.projectTree()->registerTable);
        QVERIFY(core.projectTree()->diagramFilesTable);
        QVERIFY(core.programSettingsTable());
    }
    QVERIFY(QFile::exists(data));
    const QStringList names = tables(data);
    for (const char *table : {"varaddress_table", "kvofiles", "programsettings"})
        QVERIFY2(names.contains(QLatin1String(table)), qPrintable(names.join(QLatin1Char(','))));
    // Creating a database that is not there yet is the normal case and must not prompt the user.
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestProjectDatabase::missingTableIsAdded()
{
    const QString file = m_fixture->write(QStringLiteral("p/p.kvopro"), "\n");
    const QString data = m_fixture->path(QStringLiteral("p/p.data"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(data);
        QVERIFY(db.open());
        // Leaves a valid database that has programsettings but lacks kvofiles, so the core has to
        // add to an existing file rather than create one.
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE programsettings (setting_id INTEGER PRIMARY KEY, "
                                          "setting_key TEXT, setting_value TEXT)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    {
        // Constructing the core is the whole step under test; the tables are added by the time it
        // is destroyed.
        LumaflwProjectCore core(file);
    }
    QVERIFY(tables(data).contains(QStringLiteral("kvofiles")));
}

void TestProjectDatabase::unusableDatabaseWarns()
{
    const QString file = m_fixture->write(QStringLiteral("p/p.kvopro"), "\n");
    // A directory in place of the database file makes opening fail whatever rights the test runs
    // with, which removing file permissions would not ensure.
    QVERIFY(QDir().mkpath(m_fixture->path(QStringLiteral("p/p.data"))));
    LumaflwProjectCore core(file);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Lumaflow"));
    QVERIFY(UserPrompt::recorded().first().text.startsWith(QStringLiteral("Cannot open/create modbustable data table.")));
}

void TestProjectDatabase::hostileDatabaseIsLeftAlone()
{
    const QString file = m_fixture->write(QStringLiteral("p/p.kvopro"), "\n");
    const QString data = m_fixture->path(QStringLiteral("p/p.data"));
    {
        // A first core creates a complete database, so the trigger added next has its table and is
        // the only thing that differs from a normal file.
        LumaflwProjectCore core(file);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
        db.setDatabaseName(data);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Every insert into programsettings would make this trigger insert another row there, so
        // the core's own writes would have side effects.
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER grow AFTER INSERT ON programsettings BEGIN "
                                          "INSERT INTO programsettings(setting_key) VALUES ('again'); END")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
    QFile before(data);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // The raw bytes are compared, not the tables, so that even a small write to the refused file
    // is noticed.
    const QByteArray bytes = before.readAll();
    before.close();
    {
        // The scope closes the core before the file is read again, so anything written on closing
        // counts too.
        LumaflwProjectCore core(file);
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(core.programSettingsTable(), nullptr);
        // The register table is withheld as well, although the trigger sits on another table: the
        // database is refused as a whole.
        QCOMPARE(core.projectTree()->registerTable, nullptr);
    }
    QFile after(data);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

void TestProjectDatabase::twoProjectsTwoConnections()
{
    const QString a = m_fixture->write(QStringLiteral("a/a.kvopro"), "\n");
    const QString b = m_fixture->write(QStringLiteral("b/b.kvopro"), "\n");
    LumaflwProjectCore first(a);
    LumaflwProjectCore second(b);
    // Qt keeps connections by name for the whole process, and adding one under a name in use
    // replaces the earlier one, so two open projects must not share a name.
    QVERIFY(first.connector()->connectionName() != second.connector()->connectionName());
    QCOMPARE(first.connector()->database().databaseName(), m_fixture->path(QStringLiteral("a/a.data")));
    QCOMPARE(second.connector()->database().databaseName(), m_fixture->path(QStringLiteral("b/b.data")));
    // The same file twice: still two connections.
    LumaflwProjectCore again(a);
    // A name derived from the file path alone would fail here, since both cores open a/a.data.
    QVERIFY(again.connector()->connectionName() != first.connector()->connectionName());
}

QTEST_MAIN(TestProjectDatabase)
#include "tst_project_database.moc"
