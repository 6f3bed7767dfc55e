#include "model/eventlogger.h"
#include "model/programsettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QSettings hostSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"));
}

int countRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

pProgSettingsTable_Row_t settingRow(const QString &key, const QString &value)
{
    pProgSettingsTable_Row_t row;
    row.setting_key = key;
    row.setting_value = value;
    return row;
}

} // namespace

class TestModelSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultsOnFirstStart();
    void valuesReadFromIni();
    void writeBackLowerCaseColoursAndAllKeys();
    void savedPortFallsBackToNone();
    void logSwitchFollowsSetting();

    void projectTableExactSchema();
    void verifyCreatesMissingTable();
    void upsertKeepsOneRow();
    void settingsValueAndDefault();
    void addExistingKeyAddsNoModelRow();
    void removeRowsInOneStatement();
    void idsPaddedToThreeDigits();
    void twoProjectsKeepTheirOwnSettings();
    void failedStatementLeavesModel();
    void updateDatabaseTableWritesCell();
    void valuesWithQuotesStayIntact_data();
    void valuesWithQuotesStayIntact();

private:
    QSqlDatabase openDb(const QString &name);

    QTemporaryDir m_root;
    QString m_home;
    QString m_work;
    QStringList m_ports;
    QStringList m_connections;
    int m_dbCounter = 0;
};

void TestModelSettings::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_home = m_root.filePath(QStringLiteral("home"));
    m_work = m_root.filePath(QStringLiteral("work"));
    QDir().mkpath(m_home);
    QDir().mkpath(m_work);
    qputenv("HOME", m_home.toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_root.filePath(QStringLiteral("config")));
    QVERIFY(QDir::setCurrent(m_work));
    ProgramSettings::setPortListProvider([this] { return m_ports; });
}

void TestModelSettings::init()
{
    QFile::remove(m_work + QStringLiteral("/lumaflow.ini"));
    hostSettings().clear();
    QDir(m_home + QStringLiteral("/LumaflowLibrary")).removeRecursively();
    m_ports.clear();
}

void TestModelSettings::cleanup()
{
    for (const QString &name : qAsConst(m_connections))
        QSqlDatabase::removeDatabase(name);
    m_connections.clear();
}

QSqlDatabase TestModelSettings::openDb(const QString &name)
{
    const QString connection = QStringLiteral("settings_test_%1").arg(++m_dbCounter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(m_root.filePath(name + QString::number(m_dbCounter)));
    db.open();
    m_connections << connection;
    return db;
}

void TestModelSettings::defaultsOnFirstStart()
{
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/lumaflow.ini")));
    ProgramSettings s;
    QCOMPARE(s.iniFilePath(), QDir::toNativeSeparators(m_work) + QDir::separator() + QStringLiteral("lumaflow.ini"));
    QCOMPARE(s.getBgColor(), QColor(QStringLiteral("#BEBEBE")));
    QCOMPARE(s.getItmColor(), QColor(QStringLiteral("#CDFF6E")));
    QCOMPARE(s.getWorkDir(), QDir::homePath());
    QCOMPARE(s.isWriteLogFile(), false);
    QCOMPARE(s.getLibDir(), QDir::toNativeSeparators(m_home) + QDir::separator() + QStringLiteral("LumaflowLibrary"));
    QVERIFY(QDir(m_home + QStringLiteral("/LumaflowLibrary")).exists());
    QCOMPARE(s.getPortName(), QStringLiteral("None"));
    QCOMPARE(s.getCurrentProjectLibDir(), QStringLiteral("none"));
    s.setCurrentProjectLibDir(QStringLiteral("/p/lib"));
    QCOMPARE(s.getCurrentProjectLibDir(), QStringLiteral("/p/lib"));
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/lumaflow.ini")));   // nothing written
}

void TestModelSettings::valuesReadFromIni()
{
    {
        QSettings ini(m_work + QStringLiteral("/lumaflow.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("bgcolor"), QStringLiteral("red"));
        ini.setValue(QStringLiteral("itmcolor"), QStringLiteral("#102030"));
        ini.setValue(QStringLiteral("workdir"), QStringLiteral("/tmp/w"));
        ini.setValue(QStringLiteral("libdir"), QStringLiteral("/tmp/l"));
        ini.setValue(QStringLiteral("writeLogFile"), QStringLiteral("2"));
    }
    ProgramSettings s;
    QCOMPARE(s.getBgColor(), QColor(Qt::red));
    QCOMPARE(s.getItmColor(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(s.getWorkDir(), QStringLiteral("/tmp/w"));
    QCOMPARE(s.getLibDir(), QStringLiteral("/tmp/l"));
    QVERIFY(s.isWriteLogFile());
    // The default library folder is made whatever libdir says.
    QVERIFY(QDir(m_home + QStringLiteral("/LumaflowLibrary")).exists());
}

void TestModelSettings::writeBackLowerCaseColoursAndAllKeys()
{
    ProgramSettings s;
    s.setBgColor(QColor(QStringLiteral("#BEBEBE")));
    QFile f(m_work + QStringLiteral("/lumaflow.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("bgcolor=#bebebe")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("itmcolor=#cdff6e")));
    QVERIFY(text.contains(QStringLiteral("writeLogFile=0")));
    QVERIFY(text.contains(QStringLiteral("workdir=")));
    QVERIFY(text.contains(QStringLiteral("libdir=")));
    QCOMPARE(hostSettings().value(QStringLiteral("Connection/Comport")).toString(), QStringLiteral("None"));

    ProgramSettings again;
    QCOMPARE(again.getBgColor(), QColor(QStringLiteral("#BEBEBE")));
}

void TestModelSettings::savedPortFallsBackToNone()
{
    hostSettings().setValue(QStringLiteral("Connection/Comport"), QStringLiteral("ttyUSB3"));
    m_ports = QStringList() << QStringLiteral("ttyUSB0") << QStringLiteral("ttyusb3");
    {
        ProgramSettings s;
        QCOMPARE(s.getPortName(), QStringLiteral("None"));
        QCOMPARE(s.getAvailablePorts(), m_ports);
        s.setPortName(QStringLiteral("ttyUSB0"));
        QCOMPARE(hostSettings().value(QStringLiteral("Connection/Comport")).toString(), QStringLiteral("ttyUSB0"));
    }
    ProgramSettings present;
    QCOMPARE(present.getPortName(), QStringLiteral("ttyUSB0"));
}

void TestModelSettings::logSwitchFollowsSetting()
{
    ProgramSettings *s = ProgramSettings::instance();
    QCOMPARE(ProgramSettings::instance(), s);
    s->setWriteLogFile(true);
    QVERIFY(EventLogger::isActiveNow());
    EventLogger::deactivate();
    EventLogger::init();
    QVERIFY(EventLogger::isActiveNow());
    s->setWriteLogFile(false);
    QVERIFY(!EventLogger::isActiveNow());
    EventLogger::init();
    QVERIFY(!EventLogger::isActiveNow());
}

void TestModelSettings::projectTableExactSchema()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("schema"));
    QVERIFY(s.createTables(db));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='programsettings'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(),
             QStringLiteral("CREATE TABLE `programsettings` ('setting_id'    INTEGER PRIMARY KEY, `setting_key`      TEXT, `setting_value`     TEXT)"));
}

void TestModelSettings::verifyCreatesMissingTable()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("verify"));
    s.verifyTables(db);
    QCOMPARE(countRows(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='programsettings'")), 1);
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO programsettings(setting_key, setting_value) VALUES ('K', 'V')"));
    s.verifyTables(db);
    QCOMPARE(countRows(db, QStringLiteral("SELECT count(*) FROM programsettings")), 1);
}

void TestModelSettings::upsertKeepsOneRow()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("upsert"));
    s.createTables(db);
    s.initProgSettingsTableModels(db);
    QVERIFY(s.updateProgSettingsRow(db, settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("100"))));
    QVERIFY(s.updateProgSettingsRow(db, settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("200"))));
    QCOMPARE(countRows(db, QStringLiteral("SELECT count(*) FROM programsettings")), 1);
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT setting_value FROM programsettings WHERE setting_key='MAIN_DEVICE'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("200"));
    QStandardItemModel *m = s.progSettingsTableModel(db);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->item(0, 0)->text(), QStringLiteral("001"));
    QCOMPARE(m->item(0, 1)->text(), QStringLiteral("MAIN_DEVICE"));
    QCOMPARE(m->item(0, 2)->text(), QStringLiteral("200"));
    QVERIFY(!m->item(0, 2)->isEditable());
}

void TestModelSettings::settingsValueAndDefault()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("value"));
    s.createTables(db);
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO programsettings(setting_key, setting_value) VALUES ('TIMESYNCSOURCE_SYNC_PERIOD', '60')"));
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD"), QStringLiteral("1")), QStringLiteral("1"));
    s.initProgSettingsTableModels(db);
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD"), QStringLiteral("1")), QStringLiteral("60"));
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("timesyncsource_sync_period"), QStringLiteral("1")), QStringLiteral("1"));
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("NOPE"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

void TestModelSettings::addExistingKeyAddsNoModelRow()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("add"));
    s.createTables(db);
    s.initProgSettingsTableModels(db);
    QVERIFY(s.addProgSettingsRow(db, settingRow(QStringLiteral("A"), QStringLiteral("1"))));
    QVERIFY(s.addProgSettingsRow(db, settingRow(QStringLiteral("B"), QStringLiteral("2"))));
    QVERIFY(!s.addProgSettingsRow(db, settingRow(QStringLiteral("A"), QStringLiteral("3"))));
    QStandardItemModel *m = s.progSettingsTableModel(db);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->item(1, 0)->text(), QStringLiteral("002"));
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("A"), QString()), QStringLiteral("1"));
}

void TestModelSettings::removeRowsInOneStatement()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("remove"));
    s.createTables(db);
    for (int i = 1; i <= 6; ++i)
        s.addProgSettingsRowto_Database(db, settingRow(QStringLiteral("K%1").arg(i), QString::number(i)));
    QTest::ignoreMessage(QtDebugMsg, "delete from programsettings where setting_id = ? OR setting_id = ?;");
    QVERIFY(s.removeRowsFromTable(db, QList<int>() << 3 << 5));
    QCOMPARE(countRows(db, QStringLiteral("SELECT count(*) FROM programsettings")), 4);
    QCOMPARE(countRows(db, QStringLiteral("SELECT count(*) FROM programsettings WHERE setting_id IN (3, 5)")), 0);
    QVERIFY(s.removeRowsFromTable(db, QList<int>()));
}

void TestModelSettings::idsPaddedToThreeDigits()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("ids"));
    s.createTables(db);
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO programsettings VALUES (7, 'A', 'x')"));
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO programsettings VALUES (1234, 'B', 'y')"));
    s.initProgSettingsTableModels(db);
    QStandardItemModel *m = s.progSettingsTableModel(db);
    QCOMPARE(m->item(0, 0)->text(), QStringLiteral("007"));
    QCOMPARE(m->item(1, 0)->text(), QStringLiteral("1234"));
}

void TestModelSettings::twoProjectsKeepTheirOwnSettings()
{
    ProgramSettings s;
    QSqlDatabase a = openDb(QStringLiteral("projA"));
    QSqlDatabase b = openDb(QStringLiteral("projB"));
    s.createTables(a);
    s.initProgSettingsTableModels(a);
    s.createTables(b);
    s.initProgSettingsTableModels(b);
    s.updateProgSettingsRow(a, settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("11")));
    s.updateProgSettingsRow(b, settingRow(QStringLiteral("MAIN_DEVICE"), QStringLiteral("22")));
    QCOMPARE(s.getSettingsValue(a, QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("11"));
    QCOMPARE(s.getSettingsValue(b, QStringLiteral("MAIN_DEVICE"), QString()), QStringLiteral("22"));
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM programsettings WHERE setting_value='11'")), 1);
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM programsettings WHERE setting_value='22'")), 0);
    QVERIFY(s.progSettingsTableModel(a) != s.progSettingsTableModel(b));
}

void TestModelSettings::failedStatementLeavesModel()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("broken"));   // no programsettings table
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("no such table")));
    QTest::ignoreMessage(QtDebugMsg, "SELECT setting_id, setting_key, setting_value from programsettings");
    s.initProgSettingsTableModels(db);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error with the sql: ")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^UPDATE programsettings")));
    QVERIFY(!s.updateProgSettingsRow(db, settingRow(QStringLiteral("K"), QStringLiteral("V"))));
    QCOMPARE(s.progSettingsTableModel(db)->rowCount(), 0);
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestModelSettings::updateDatabaseTableWritesCell()
{
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("cell"));
    s.createTables(db);
    s.initProgSettingsTableModels(db);
    s.updateProgSettingsRow(db, settingRow(QStringLiteral("K"), QStringLiteral("V")));
    QStandardItemModel *m = s.progSettingsTableModel(db);
    m->item(0, 2)->setText(QStringLiteral("it's new"));
    QTest::ignoreMessage(QtDebugMsg, "update programsettings set setting_value=? where setting_id=?;");
    QVERIFY(s.updateDatabaseTable(db, m->item(0, 2)));
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT setting_value FROM programsettings WHERE setting_id=1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("it's new"));
}

void TestModelSettings::valuesWithQuotesStayIntact_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << "O'Brien" << "it's";
    QTest::newRow("placeholder") << "%1 key" << "%1%2";
    QTest::newRow("semicolon") << "k;" << "'); DELETE FROM programsettings; --";
}

void TestModelSettings::valuesWithQuotesStayIntact()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    ProgramSettings s;
    QSqlDatabase db = openDb(QStringLiteral("quotes"));
    s.createTables(db);
    s.initProgSettingsTableModels(db);
    s.updateProgSettingsRow(db, settingRow(QStringLiteral("other"), QStringLiteral("x")));
    QVERIFY(s.updateProgSettingsRow(db, settingRow(key, value)));
    QVERIFY(s.updateProgSettingsRow(db, settingRow(key, value + value)));
    s.initProgSettingsTableModels(db);
    QCOMPARE(s.progSettingsTableModel(db)->rowCount(), 2);
    QCOMPARE(s.getSettingsValue(db, key, QString()), value + value);
    QCOMPARE(s.getSettingsValue(db, QStringLiteral("other"), QString()), QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestModelSettings)
#include "tst_model_settings.moc"
