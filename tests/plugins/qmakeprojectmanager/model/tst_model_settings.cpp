/*
 * Checks how ProgramSettings loads, defaults and stores its values, and how it switches
 * EventLogger. Two stores are involved: an ini file in the current directory for colours, folders
 * and the log switch, and the per-user settings for the serial port. The fixture moves the home
 * folder, the settings path and the current directory into a temporary folder and supplies its own
 * port list. Since ProgramSettings reads its stores when it is created, a test prepares files and
 * ports first and builds the object afterwards.
 */
#include "model/eventlogger.h"
#include "model/programsettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QSettings cannot be copied, so this depends on the returned temporary being built directly in
// the caller. A value set on that temporary is written out when it is destroyed at the end of the
// statement.
QSettings hostSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"));
}

} // namespace

// Qt Test calls initTestCase() once before the first test and init() before each one.
class TestModelSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultsOnFirstStart();
    void valuesReadFromIni();
    void writeBackLowerCaseColoursAndAllKeys();
    void savedPortFallsBackToNone();
    void logSwitchFollowsSetting();

private:
    QTemporaryDir m_root;
    QString m_home;
    QString m_work;
    QStringList m_ports;
};

// The redirections must be in place before any settings object exists: QSettings::setPath() does
// not affect objects already created, and QDir::homePath() takes HOME from the environment on
// Unix.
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
    // The provider reads m_ports when it is called, so a test can change the list after this
    // point.
    ProgramSettings::setPortListProvider([this] { return m_ports; });
}

// Brings back the state of a first start. Without it, values stored by one test would hide the
// defaults expected in the next.
void TestModelSettings::init()
{
    QFile::remove(m_work + QStringLiteral("/lumaflow.ini"));
    hostSettings().clear();
    QDir(m_home + QStringLiteral("/LumaflowLibrary")).removeRecursively();
    m_ports.clear();
}

// Creating the object makes the library folder but does not write the ini file, and neither does
// setting the current project library folder.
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

// The inner block destroys the QSettings object, which flushes the file before ProgramSettings
// reads it. Colours may be names as well as hex values, and the log switch given as "2" counts as
// on.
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

// One setter call stores the complete set, untouched defaults included, and the port in the
// per-user settings too. Colours are written in lower case, so #BEBEBE becomes #bebebe, which
// reads back as the same colour.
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

// A stored port is used only if it is in the current list, compared with case: "ttyUSB3" does not
// match "ttyusb3", so the name becomes "None".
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
    // A new object has to find the stored name and see it in the list, which now holds "ttyUSB0".
    ProgramSettings present;
    QCOMPARE(present.getPortName(), QStringLiteral("ttyUSB0"));
}

// Changing the setting switches the logger at once. EventLogger::init() follows the setting as
// well: it turns a stopped logger on again while the setting is on, and leaves it off otherwise.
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

QTEST_GUILESS_MAIN(TestModelSettings)
#include "tst_model_settings.moc"
