/*
 * Tests the editor's page of the Options dialog by working its widgets and reading the outcome
 * from editedValues, the widgets and the settings files. Edits collect in the page and reach the
 * settings only through EditorOptions::apply. The page belongs to the EditorOptions singleton, and
 * cleanup calls finish after each test to end its use. File and colour dialogs are answered by
 * UserPrompt, so no one has to be at the screen.
 */
#include "shellfixture.h"

#include "shell/editoroptions.h"

#include "comm/serialcommunicator.h"
#include "model/programsettings.h"
#include "userprompt/userprompt.h"

#include <coreplugin/documentmanager.h>
#include <extensionsystem/pluginmanager.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Keeps the order of the combo box, which the port tests compare as well as the contents.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

// The editor's page of the Options dialog.
class TestShellOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void registered();
    void ports_data();
    void ports();
    void portListChange();
    void colourDialogs();
    void apply();

private:
    // The page as its own type, or null if the widget is of another class.
    dOptions *page();

    // Declared before the host, so it is destroyed after it and the scratch folder outlives
    // everything that writes there.
    QTemporaryDir m_root;
    std::unique_ptr<ShellHost> m_host;
    QString m_previousFolder;
};

// The redirections come before the host is created, since the plugins may read or create settings
// as they start. The current folder is changed too, for files that are opened by a relative name.
void TestShellOptions::initTestCase()
{
    // Settings, the log file and "lumaflow.ini" all land in the scratch folder.
    qputenv("HOME", QFile::encodeName(m_root.path()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_root.filePath(QStringLiteral("config")));
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_root.path());
    m_host = std::make_unique<ShellHost>();
}

void TestShellOptions::cleanupTestCase()
{
    m_host.reset();
    // The scratch folder is left before m_root's destructor removes it.
    QDir::setCurrent(m_previousFolder);
}

void TestShellOptions::init()
{
    UserPrompt::startRecording();
}

// Ends the page and clears the scripted colour and path, so that an answer meant for one test does
// not decide a dialog in the next.
void TestShellOptions::cleanup()
{
    EditorOptions::instance()->finish();
    UserPrompt::setScriptedColor(QColor());
    UserPrompt::setScriptedPath(QString());
    UserPrompt::stopRecording();
}

dOptions *TestShellOptions::page()
{
    return qobject_cast<dOptions *>(EditorOptions::instance()->widget());
}

void TestShellOptions::registered()
{
    const QList<Core::IOptionsPage *> pages = ExtensionSystem::PluginManager::getObjects<Core::IOptionsPage>();
    QVERIFY(pages.contains(EditorOptions::instance()));
    EditorOptions *options = EditorOptions::instance();
    QCOMPARE(options->id(), Core::Id("Nodewright settings"));
    QCOMPARE(options->category(), Core::Id("Nodewright"));
    QCOMPARE(options->displayName(), QStringLiteral("Nodewright"));
    // Asking twice must give the same widget. The other tests depend on it, as they call page()
    // and expect the edits to be held there.
    QCOMPARE(options->widget(), options->widget());

    auto *check = options->widget()->findChild<QCheckBox *>(QStringLiteral("logCheckBox"));
    QCOMPARE(check->text(), QStringLiteral("Enable Logging ( Writes log into ") + QDir::homePath()
                                + QStringLiteral("/Halvorixlog.txt )"));
}

// Ports are shown in the reverse of the order they are listed in: COM3, COM5 becomes COM5, COM3.
// The saved port is selected if it is present with the same case, otherwise the first one shown.
// So "com3" does not match COM3 and gives COM5.
void TestShellOptions::ports_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("enabled");

    const QStringList two = {QStringLiteral("COM3"), QStringLiteral("COM5")};
    const QStringList reversed = {QStringLiteral("COM5"), QStringLiteral("COM3")};
    QTest::newRow("reverse order") << "None" << two << reversed << "COM5" << true;
    QTest::newRow("saved port kept") << "COM3" << two << reversed << "COM3" << true;
    QTest::newRow("case-sensitive") << "com3" << two << reversed << "COM5" << true;
    QTest::newRow("no port") << "COM3" << QStringList() << QStringList{QStringLiteral("No Device")} << "No Device"
                             << false;
}

void TestShellOptions::ports()
{
    QFETCH(QString, saved);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);
    QFETCH(bool, enabled);

    // Saved before the combo box is filled, because filling is when the saved name is looked up.
    ProgramSettings::instance()->setPortName(saved);
    dOptions *options = page();
    options->fillPortsCombobox(listed);
    auto *combo = options->findChild<QComboBox *>(QStringLiteral("portName"));
    QCOMPARE(comboItems(combo), shown);
    QCOMPARE(combo->currentText(), current);
    QCOMPARE(combo->isEnabled(), enabled);
    // With no port listed, the edited value is the placeholder text "No Device" itself.
    QCOMPARE(options->editedValues().portName, current);
}

// The test emits the port watcher's signal itself, so it depends neither on real ports nor on the
// watcher's timing.
void TestShellOptions::portListChange()
{
    ProgramSettings::instance()->setPortName(QStringLiteral("COM3"));
    dOptions *options = page();
    auto *combo = options->findChild<QComboBox *>(QStringLiteral("portName"));
    MySerialPortInfo *watcher = SerialCommunicator::instance()->enumerator();

    emit watcher->hasChanged({QStringLiteral("COM1"), QStringLiteral("COM3")});
    QCOMPARE(comboItems(combo), (QStringList{QStringLiteral("COM3"), QStringLiteral("COM1")}));
    emit watcher->hasChanged({QStringLiteral("COM3"), QStringLiteral("COM7")});
    // The list is now COM7, COM3. The selection stays with the name COM3 although its index went
    // from 0 to 1.
    QCOMPARE(combo->currentText(), QStringLiteral("COM3"));

    // The user's pick follows the combo; a vanished saved port gives the first one.
    combo->setCurrentIndex(0);
    // Index 0 is COM7 because of the reversed order.
    QCOMPARE(options->editedValues().portName, QStringLiteral("COM7"));
    emit watcher->hasChanged({QStringLiteral("COM9")});
    // Neither the saved COM3 nor the picked COM7 is listed any more, so the only port left is
    // taken.
    QCOMPARE(options->editedValues().portName, QStringLiteral("COM9"));
}

void TestShellOptions::colourDialogs()
{
    dOptions *options = page();
    auto *bgLabel = options->findChild<QLabel *>(QStringLiteral("colorLabel"));
    auto *blockLabel = options->findChild<QLabel *>(QStringLiteral("bcolorLabel"));
    const QColor bgBefore = options->editedValues().bgColor;
    QCOMPARE(bgLabel->palette().color(QPalette::Window), bgBefore);
    QVERIFY(bgLabel->text().isEmpty());

    // No colour is scripted yet, so the dialog counts as cancelled: it is recorded as shown, but
    // value, label text and label colour stay as they were.
    options->findChild<QPushButton *>(QStringLiteral("selectBgColor"))->click();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().dialogClass, QStringLiteral("QColorDialog"));
    QCOMPARE(options->editedValues().bgColor, bgBefore);
    QVERIFY(bgLabel->text().isEmpty());
    QCOMPARE(bgLabel->palette().color(QPalette::Window), bgBefore);

    UserPrompt::setScriptedColor(QColor(QStringLiteral("#123456")));
    options->findChild<QPushButton *>(QStringLiteral("selectBlockColor"))->click();
    QCOMPARE(blockLabel->text(), QStringLiteral("#123456"));
    QCOMPARE(blockLabel->palette().color(QPalette::Window), QColor(QStringLiteral("#123456")));
    QCOMPARE(options->editedValues().blockColor, QColor(QStringLiteral("#123456")));
    // The two colours are separate: choosing the block colour leaves the background alone.
    QCOMPARE(options->editedValues().bgColor, bgBefore);
}

void TestShellOptions::apply()
{
    ProgramSettings::instance()->setPortName(QStringLiteral("None"));
    dOptions *options = page();
    options->fillPortsCombobox({QStringLiteral("COM3"), QStringLiteral("COM5")});
    // The list is shown as COM5, COM3, so index 1 picks COM3, the port looked for in the host's
    // settings below.
    options->findChild<QComboBox *>(QStringLiteral("portName"))->setCurrentIndex(1);

    const QString folder = m_root.filePath(QStringLiteral("work"));
    QDir().mkpath(folder);
    UserPrompt::setScriptedPath(folder);
    options->findChild<QToolButton *>(QStringLiteral("changePath"))->click();
    QCOMPARE(options->findChild<QLineEdit *>(QStringLiteral("workDirPathText"))->text(), folder);
    UserPrompt::setScriptedColor(QColor(QStringLiteral("#102030")));
    options->findChild<QPushButton *>(QStringLiteral("selectBgColor"))->click();
    UserPrompt::setScriptedColor(QColor(QStringLiteral("#405060")));
    options->findChild<QPushButton *>(QStringLiteral("selectBlockColor"))->click();
    options->findChild<QCheckBox *>(QStringLiteral("logCheckBox"))->click();
    // A single click turned logging on, so it was off before.
    QVERIFY(options->editedValues().writeLog);

    // Nothing reaches the settings before apply.
    QSettings ini(ProgramSettings::instance()->iniFilePath(), QSettings::IniFormat);
    // Read before apply, to show that the folder chosen above is so far held by the page alone.
    QVERIFY(ini.value(QStringLiteral("workdir")).toString() != folder);

    QSignalSpy changed(EditorOptions::instance(), &EditorOptions::settingsChanged);
    EditorOptions::instance()->apply();
    QCOMPARE(changed.count(), 1);
    // This object holds what it read before apply, so it has to sync to see what was written
    // through another one.
    ini.sync();
    QCOMPARE(ini.value(QStringLiteral("workdir")).toString(), folder);
    QCOMPARE(ini.value(QStringLiteral("bgcolor")).toString(), QStringLiteral("#102030"));
    QCOMPARE(ini.value(QStringLiteral("itmcolor")).toString(), QStringLiteral("#405060"));
    QCOMPARE(ini.value(QStringLiteral("writeLogFile")).toString(), QStringLiteral("1"));
    QSettings host(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"));
    // The port is stored in the host's own settings and not in the ini file. They are found under
    // the scratch folder because of the path set in initTestCase.
    QCOMPARE(host.value(QStringLiteral("Connection/Comport")).toString(), QStringLiteral("COM3"));
    QCOMPARE(Core::DocumentManager::lastVisitedDirectory(), folder);
    QCOMPARE(Core::DocumentManager::projectsDirectory(), folder);

    // ProgramSettings is shared by the process, so the logging that apply turned on is switched
    // off again.
    ProgramSettings::instance()->setWriteLogFile(false);
}

QTEST_MAIN(TestShellOptions)
#include "tst_shell_options.moc"
