// The terminal window: port list, port states, pages, history, console, log
// file, settings and language, over a device stand-in on a pseudo-terminal pair.

#include "atdevicestandin.h"
#include "quillix/komutwidget.h"
#include "quillix/mainwindow.h"
#include "quillix/wizarddialog.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// Records the files Help would open instead of opening them.
class TestWindow : public MainWindow
{
public:
    using MainWindow::loadDefinitionFile;
    // The paths in the order they were requested, so last() is the file of the latest Help call.
    QStringList opened;

protected:
    // Returns true so that the caller takes the file as opened.
    bool openLocalFile(const QString &path) override
    {
        opened << path;
        return true;
    }
};

// Reads the file in the current test's home, because init() has redirected the user scope there.
// Call it only after init().
QSettings quillixSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "CORVANTA", "Quillix");
}

// The language is kept in a settings file of its own, apart from the window's other settings.
QSettings localeSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "CORVANTA", "LocaleSettings");
}

// Whether text holds line as a whole line: the port's path in "Port ... opened" may hold
// any few letters.
bool hasLine(const QString &text, const QString &line)
{
    // Splitting at each "\r" and "\n" turns "READY\r\nOK" into "READY", "" and "OK". The extra
    // empty entry does no harm when a non-empty line is looked for.
    return text.split(QRegularExpression(QStringLiteral("[\r\n]"))).contains(line);
}

// The log ticked, the port opened, and a command entered in the command line.
void sendWithLogOn(MainWindow &window, const QString &port, const QString &command)
{
    // This click toggles the box, so the window must come with the log off. Ticking it before the
    // port opens puts everything from the opening message onwards into the log.
    QTest::mouseClick(window.findChild<QCheckBox *>("checkBox_2"), Qt::LeftButton);
    window.fillPortsCombobox({port});
    QTest::mouseClick(window.findChild<QPushButton *>("portOpen"), Qt::LeftButton);
    auto *line = window.findChild<QLineEdit *>("customCommand");
    line->setText(command);
    QTest::keyClick(line, Qt::Key_Return);
}

QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Walks the layout instead of calling findChildren(), so the rows come in layout order and callers
// can rely on first() and last(). Spacers and other widgets fail the cast and are left out. The
// page must have a QGridLayout.
QList<KomutWidget *> rowsOfPage(QWidget *page)
{
    QList<KomutWidget *> rows;
    auto *layout = qobject_cast<QGridLayout *>(page->layout());
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *row = qobject_cast<KomutWidget *>(layout->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

} // namespace

// Tests the whole window through its child widgets, each test and each data row in a home folder
// of its own, so that settings, history and log.txt never carry over. Tests that need the serial
// line start a device and are skipped when that fails; the others call the window's methods
// directly. Several tests put a window in an inner block, so that it is destroyed before its
// settings or log are read back. New tests belong above the last slot.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void portListShowsNewestFirst();
    void openingAndClosingThePort();
    void pagesFollowTheirButtons_data();
    void pagesFollowTheirButtons();
    void freeTextHistory();
    void consoleParagraphsAndRawText();
    void logFileGetsConsoleText();
    void repeatedPasswordIsNotLogged();
    void echoSplitAnywhereIsNotLogged_data();
    void echoSplitAnywhereIsNotLogged();
    void logFileThatCannotOpenIsReported();
    void languageChoice_data();
    void languageChoice();
    void helpFallsBackToTurkish();
    void wizardOfferedWithTemplates_data();
    void wizardOfferedWithTemplates();
    // Last: after Exit no local event loop of this process runs again.
    void closeStoresSettingsExitDoesNot();

private:
    // Owned by the test object between init() and cleanup(); deleting it removes the folder with
    // the settings and log in it.
    QTemporaryDir *home = nullptr;
};

void TestMainWindow::init()
{
    home = new QTemporaryDir;
    // Has to come before the test creates a window or any QSettings, because objects that already
    // exist keep their old path.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home->path());
    // The log tests look for log.txt in the home folder, and the window writes it to the current
    // directory.
    QDir::setCurrent(home->path());
}

// Qt Test calls this after a failed or skipped test as well, so the folder goes in those cases
// too.
void TestMainWindow::cleanup()
{
    delete home;
    home = nullptr;
}

void TestMainWindow::portListShowsNewestFirst()
{
    TestWindow window;
    auto *combo = window.findChild<QComboBox *>("portName");
    window.fillPortsCombobox({"COM1", "COM3", "COM4"});
    // The ports are handed over in ascending order and shown reversed, which makes the last one,
    // COM4, the current choice.
    QCOMPARE(comboItems(combo), QStringList({"COM4", "COM3", "COM1"}));
    QCOMPARE(combo->currentText(), QStringLiteral("COM4"));
    QVERIFY(combo->isEnabled());

    window.fillPortsCombobox({});
    // With no ports the combo holds one placeholder entry and is disabled, so its text must not be
    // taken for a port name.
    QCOMPARE(comboItems(combo), QStringList{"Port Yok"});
    QVERIFY(!combo->isEnabled());

    window.fillPortsCombobox({"COM2"}); // the combo comes back with the ports
    QCOMPARE(comboItems(combo), QStringList{"COM2"});
    QVERIFY(combo->isEnabled());
}

void TestMainWindow::openingAndClosingThePort()
{
    AtDeviceStandIn device;
    if (!device.start())
        QSKIP("socat is not available");
    TestWindow window;
    auto *open = window.findChild<QPushButton *>("portOpen");
    auto *close = window.findChild<QPushButton *>("portClose");
    auto *commands = window.findChild<QGroupBox *>("cmdGroupBox");
    auto *group = window.findChild<QGroupBox *>("spGroupBox");
    auto *console = window.findChild<QTextEdit *>("textEdit");
    QVERIFY(!close->isEnabled());
    QVERIFY(!commands->isEnabled());
    // The background colour tells the port's state: this reddish one means closed, the greenish
    // one below open. The strings are compared exactly, so a change in spacing fails too.
    QCOMPARE(group->styleSheet(), QStringLiteral("background-color: rgb(255, 225, 226);"));

    window.fillPortsCombobox({});
    QTest::mouseClick(open, Qt::LeftButton); // "Port Yok" is no port
    QVERIFY(open->isEnabled());
    // The word is doubled because the placeholder "Port Yok" fills the place of the port name in
    // the message.
    QVERIFY(console->toPlainText().contains("Port Port Yok not opened"));

    window.fillPortsCombobox({device.pcPort()});
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(!open->isEnabled());
    QVERIFY(close->isEnabled());
    QVERIFY(commands->isEnabled());
    QCOMPARE(group->styleSheet(), QStringLiteral("background-color: rgb(225, 255, 225);"));

    // A Read on the Ethernet page goes out and the reply reaches the console.
    device.replies.insert("AT+LOCALIP=?", "LOCALIP=192.168.2.1\r\n");
    QWidget *ethernet = window.findChild<QWidget *>("page_ethernet");
    // The first row of the Ethernet page is the AT+LOCALIP one, so its Read sends the very text
    // that the reply above is registered for.
    QTest::mouseClick(rowsOfPage(ethernet).first()->findChild<QToolButton *>("read"), Qt::LeftButton);
    // The reply comes back over the serial line, so the event loop has to run until it arrives.
    QVERIFY(QTest::qWaitFor([&] { return console->toPlainText().contains("LOCALIP=192.168.2.1"); }, 3000));
    QVERIFY(console->toPlainText().contains(">>  AT+LOCALIP=?"));

    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(open->isEnabled());
    QVERIFY(!close->isEnabled());
    QVERIFY(!commands->isEnabled());
    QCOMPARE(group->styleSheet(), QStringLiteral("background-color: rgb(255, 225, 226);"));
    // The closing message must be the last thing on the console, with nothing printed after it.
    QVERIFY(console->toPlainText().endsWith("Port Closed.\n"));
}

void TestMainWindow::pagesFollowTheirButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    // The number of command rows that the built-in definitions put on the page; adding a command
    // there changes it.
    QTest::addColumn<int>("rows");

    QTest::newRow("PLC LCD") << "pushButton_plcLcd" << 5 << "PLC LCD" << 2;
    QTest::newRow("Wi-Fi") << "pushButton_wifiSets" << 6 << "WiFi Settings" << 6;
    QTest::newRow("PLC status") << "pushButton_plcStatus" << 3 << "PLC Status" << 9;
    QTest::newRow("other") << "pushButton_other" << 9 << "Other" << 3;
}

void TestMainWindow::pagesFollowTheirButtons()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(int, rows);
    TestWindow window;
    auto *stack = window.findChild<QStackedWidget *>("stackedWidget");
    auto *titleLabel = window.findChild<QLabel *>("label_tabTitle");
    const auto buttons = window.findChild<QWidget *>("widget_buttonPanel")->findChildren<QPushButton *>();

    // At start: the Ethernet page, its seven rows, no button checked.
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(titleLabel->text(), QStringLiteral("Ethernet"));
    for (QPushButton *each : buttons)
        QVERIFY(!each->isChecked());
    const QList<KomutWidget *> ethernet = rowsOfPage(stack->widget(0));
    QCOMPARE(ethernet.size(), 7);
    QCOMPARE(ethernet.last()->findChild<QLabel *>("commandName")->text(), QStringLiteral("AT+MAC"));
    // The last row shows "?", as a read-only row does, while the first one shows its default
    // value.
    QCOMPARE(ethernet.last()->findChild<QLineEdit *>("commandParamLine")->text(), QStringLiteral("?"));
    QCOMPARE(ethernet.first()->findChild<QLineEdit *>("commandParamLine")->text(), QStringLiteral("192.168.2.1"));

    window.show();
    window.findChild<QGroupBox *>("cmdGroupBox")->setEnabled(true); // as with the port open
    QTest::mouseClick(window.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), index);
    QCOMPARE(titleLabel->text(), title);
    QCOMPARE(rowsOfPage(stack->widget(index)).size(), rows);
    // Checks every button in the panel: the clicked one must be checked and all the others
    // unchecked.
    for (QPushButton *each : buttons)
        QCOMPARE(each->isChecked(), each->objectName() == button);
}

void TestMainWindow::freeTextHistory()
{
    AtDeviceStandIn device;
    if (!device.start())
        QSKIP("socat is not available");
    {
        TestWindow window;
        window.fillPortsCombobox({device.pcPort()});
        QTest::mouseClick(window.findChild<QPushButton *>("portOpen"), Qt::LeftButton);
        auto *line = window.findChild<QLineEdit *>("customCommand");
        // The entries cover a repeat, an empty line, a secret with a value, the same command as a
        // query, and a secret in lower case with a blank before the "=".
        for (const QString text :
             {"AT+VERSION=?", "AT+VERSION=?", "", "AT+PASSWORD=hunter2", "AT+PASSWORD=?", "at+password =hunter2"}) {
            line->setText(text);
            QTest::keyClick(line, Qt::Key_Return);
            // The line is kept, a password not.
            QCOMPARE(line->text(), text.contains("hunter2") ? QString() : text);
        }
        // All six entries go out in full, each ended by "\r\n", the repeat and the empty one
        // included. Masking applies to what is shown and stored, not to what the device gets.
        const QByteArray wire = "AT+VERSION=?\r\nAT+VERSION=?\r\n\r\nAT+PASSWORD=hunter2\r\nAT+PASSWORD=?\r\n"
                                "at+password =hunter2\r\n";
        // Waits for the byte count first and compares afterwards, so that a wrong byte gives a
        // readable difference instead of a timeout.
        QVERIFY(QTest::qWaitFor([&] { return device.raw.size() >= wire.size(); }, 3000));
        QCOMPARE(device.raw, wire);
        const QString console = window.findChild<QTextEdit *>("textEdit")->toPlainText();
        QVERIFY(console.contains(">>  AT+PASSWORD=****"));
        QVERIFY(console.contains(">>  at+password =****"));
        QVERIFY(!console.contains("hunter2"));
    }
    // Six entries leave three: the repeat is stored once, the empty line is kept, and both entries
    // carrying a password value are dropped. "AT+PASSWORD=?" stays because it holds no secret.
    const QStringList expected = {"AT+VERSION=?", "", "AT+PASSWORD=?"};
    // Read after the block has destroyed the window, so the check holds whether the history is
    // saved on Return or at the end.
    QCOMPARE(quillixSettings().value("Keywords").value<QList<QString>>(), expected);
    QFile ini(quillixSettings().fileName());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Searches the raw file, so the password would be found under any key, not just under
    // Keywords.
    QVERIFY(!ini.readAll().contains("hunter2"));

    TestWindow restarted; // the history comes back
    auto *model = qobject_cast<QStringListModel *>(restarted.findChild<QLineEdit *>("customCommand")->completer()->model());
    QCOMPARE(model->stringList(), expected);
}

void TestMainWindow::consoleParagraphsAndRawText()
{
    TestWindow window;
    auto *console = window.findChild<QTextEdit *>("textEdit");
    // The flag tells raw device text from a message. A message forms a paragraph with its own line
    // end; raw text is appended as it comes, so "VERSION=" and "17.30\r\n" join into one line. The
    // blank line in the expected text comes from that "\r\n" followed by the start of a new
    // paragraph.
    window.writeConsole(">>  AT+VERSION=?", false);
    window.writeConsole("VERSION=", true);
    window.writeConsole("17.30\r\n", true);
    window.writeConsole("Port Closed.", false);
    QCOMPARE(console->toPlainText(), QStringLiteral(">>  AT+VERSION=?\nVERSION=17.30\n\nPort Closed.\n"));
}

void TestMainWindow::logFileGetsConsoleText()
{
    TestWindow window;
    auto *check = window.findChild<QCheckBox *>("checkBox_2");
    // Written before the box is ticked, as "after" is written once it is unticked; neither may
    // turn up in the file.
    window.writeConsole("before", false);
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    const QString path = QDir(home->path()).absoluteFilePath("log.txt");
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Log file written to %1").arg(path));
    window.writeConsole("Port COM3 opened", false);
    window.writeConsole(QStringLiteral("AD=Çağrı"), true);
    QTest::mouseClick(check, Qt::LeftButton);
    window.writeConsole("after", false);

    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The bytes are compared as stored: non-ASCII letters in UTF-8 and a bare "\n" after the
    // message. The raw text came without a line end, and the file still ends in one once the log
    // is switched off.
    QCOMPARE(log.readAll(), QByteArray("Port COM3 opened\n") + QStringLiteral("AD=Çağrı").toUtf8() + "\n");
}

// A password the device repeats reaches neither the console nor the log.
void TestMainWindow::repeatedPasswordIsNotLogged()
{
    AtDeviceStandIn device;
    if (!device.start())
        QSKIP("socat is not available");
    // The password comes back as received text, so masking only the line that was sent would not
    // be enough.
    device.replies.insert("AT+PASSWORD=hunter2", "AT+PASSWORD=hunter2\r\nOK\r\n");
    const QString path = QDir(home->path()).absoluteFilePath("log.txt");
    {
        TestWindow window;
        sendWithLogOn(window, device.pcPort(), "AT+PASSWORD=hunter2");
        auto *console = window.findChild<QTextEdit *>("textEdit");
        // "OK" follows the repeated command in the reply, so once it shows, the repeat has been
        // handled and can be checked.
        QVERIFY(QTest::qWaitFor([&] { return hasLine(console->toPlainText(), "OK"); }, 3000));
        QVERIFY(console->toPlainText().contains("AT+PASSWORD=****"));
        QVERIFY(!console->toPlainText().contains("hunter2"));
        QTest::mouseClick(window.findChild<QPushButton *>("portClose"), Qt::LeftButton);
    }
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY(hasLine(QString::fromUtf8(logged), "OK"));
    // The file is read only after the port is closed and the window gone, so text held back until
    // then would be found here as well.
    QVERIFY(!logged.contains("hunter2"));
}

void TestMainWindow::echoSplitAnywhereIsNotLogged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("split");
    // Inside the command word, right after its "=", and inside the secret.
    for (int split = 1; split <= 13; ++split)
        QTest::newRow(qPrintable(QStringLiteral("password, after %1").arg(split))) << "AT+PASSWORD=4321" << split;
    // "at+login =" has 10 characters, counting the blank, so the last cut falls right after the
    // "=".
    for (int split = 1; split <= 10; ++split)
        QTest::newRow(qPrintable(QStringLiteral("login, after %1").arg(split))) << "at+login =4321" << split;
}

// The device echoes a secret command in two pieces that reach two reads: wherever the
// stream is cut, the console and the log show it masked, and show all the rest.
void TestMainWindow::echoSplitAnywhereIsNotLogged()
{
    QFETCH(QString, command);
    QFETCH(int, split);
    AtDeviceStandIn device;
    if (!device.start())
        QSKIP("socat is not available");
    device.replies.insert(command, QByteArray()); // it answers below, in pieces
    const QByteArray echo = command.toUtf8();
    // Keeps everything up to and including the "=", as in "at+login =****". The four stars do not
    // depend on the secret's length: the seven letters of "hunter2" give four as well.
    const QString masked = command.left(command.indexOf('=') + 1) + QStringLiteral("****");
    const QString path = QDir(home->path()).absoluteFilePath("log.txt");
    {
        TestWindow window;
        sendWithLogOn(window, device.pcPort(), command);
        // The device must have the command before it answers, otherwise the echo could come ahead
        // of the line it repeats.
        QVERIFY(QTest::qWaitFor([&] { return device.lines.contains(command); }, 10000));
        auto *console = window.findChild<QTextEdit *>("textEdit");
        // The end of an earlier answer and the echo's first piece; then the rest.
        device.write("READY\r\n" + echo.left(split));
        // Seeing "READY" proves that the first piece was read before the second is written, which
        // is what makes two reads of them. It also shows that a finished line is not held back
        // while the start of a secret command is still open.
        QVERIFY(QTest::qWaitFor([&] { return hasLine(console->toPlainText(), "READY"); }, 10000));
        device.write(echo.mid(split) + "\r\nOK\r\n");
        // "OK" comes after the rest of the echo, so by now both pieces have been put together and
        // shown.
        QVERIFY(QTest::qWaitFor([&] { return hasLine(console->toPlainText(), "OK"); }, 10000));
        const QString shown = console->toPlainText();
        QVERIFY2(!shown.contains("4321"), qPrintable(shown));
        QVERIFY2(shown.count(masked) == 2, qPrintable(shown)); // its own echo line and the device's
        QTest::mouseClick(window.findChild<QPushButton *>("portClose"), Qt::LeftButton);
    }
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(!logged.contains("4321"), qPrintable(logged));
    // The log was on before the command was sent, so it holds the same two masked lines as the
    // console.
    QCOMPARE(logged.count(masked), 2);
    QVERIFY(hasLine(logged, "READY") && hasLine(logged, "OK"));
}

void TestMainWindow::logFileThatCannotOpenIsReported()
{
    QVERIFY(QDir(home->path()).mkdir("log.txt")); // a folder where the log should be
    TestWindow window;
    auto *check = window.findChild<QCheckBox *>("checkBox_2");
    QTest::mouseClick(check, Qt::LeftButton);
    // The window takes the tick back, so the box does not claim a log that is not being written.
    QVERIFY(!check->isChecked());
    QVERIFY(window.statusBar()->currentMessage().contains("could not be opened"));
    // A log that failed to open must not stop the console from working.
    window.writeConsole("still shown", false);
    QVERIFY(window.findChild<QTextEdit *>("textEdit")->toPlainText().contains("still shown"));
}

void TestMainWindow::closeStoresSettingsExitDoesNot()
{
    {
        TestWindow window;
        QCOMPARE(window.size(), QSize(1000, 700)); // no stored geometry
        window.show();
        // Exit ends the running event loop at once, with no close event.
        QEventLoop loop;
        // The zero timer delays Exit until loop.exec() is running; triggered earlier, there would
        // be no loop to end.
        QTimer::singleShot(0, [&] { window.findChild<QAction *>("action_Exit")->trigger(); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(window.isVisible());
    }
    // Since no close event came, neither the device name nor the geometry may have been stored.
    QVERIFY(!quillixSettings().contains("DeviceSettings/DevName"));
    QVERIFY(!quillixSettings().contains("MainWindow/WindowGeometry"));

    QByteArray geometry;
    {
        TestWindow window;
        window.show();
        // A size other than the 1000 by 700 default, so the stored geometry can only match if it
        // was taken from this window.
        window.resize(900, 640);
        geometry = window.saveGeometry();
        QVERIFY(window.close());
    }
    // The name equals that of the built-in definition file, commands.cmdx, without its extension;
    // this window loaded no other.
    QCOMPARE(quillixSettings().value("DeviceSettings/DevName").toString(), QStringLiteral("commands"));
    QCOMPARE(quillixSettings().value("MainWindow/WindowGeometry").toByteArray(), geometry);
}

void TestMainWindow::languageChoice_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("description");
    QTest::newRow("Turkish") << "actionTurkish" << "tr" << QStringLiteral("Cihazın yerel ağdaki IP adresi.");
    QTest::newRow("English") << "actionEnglish" << "en" << "IP address of the device on the local network.";
}

void TestMainWindow::languageChoice()
{
    QFETCH(QString, action);
    QFETCH(QString, stored);
    QFETCH(QString, description);
    {
        TestWindow window;
        QString notice;
        QTimer answer;
        // The notice is modal, so trigger() does not return while it is open. This timer keeps
        // firing inside the box's own event loop, notes the text and accepts the box; without it
        // the test would hang.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    notice = box->text();
                    box->accept();
                }
            }
        });
        answer.start(10);
        window.findChild<QAction *>(action)->trigger();
        // By the time trigger() returns the box has been answered, so the notice is already filled
        // in.
        QCOMPARE(notice, QStringLiteral("Language update will take effect after restart"));
    }
    QCOMPARE(localeSettings().value("Other/Language").toString(), stored);
    QCOMPARE(MainWindow::interfaceLanguage(), stored);

    // The descriptions follow at the next start.
    TestWindow restarted;
    // The first window keeps its old descriptions, so a second one is built to play the restarted
    // program.
    const QList<KomutWidget *> rows = rowsOfPage(restarted.findChild<QWidget *>("page_ethernet"));
    // Only the end is compared, because the tooltip puts a heading in front of the description.
    QVERIFY(rows.first()->findChild<QLineEdit *>("commandParamLine")->toolTip().endsWith(description));

    // Anything but the two languages is English.
    localeSettings().setValue("Other/Language", "../../x");
    QCOMPARE(MainWindow::interfaceLanguage(), QStringLiteral("en"));
}

void TestMainWindow::helpFallsBackToTurkish()
{
    const QString folder = QCoreApplication::applicationDirPath();
    TestWindow window;
    QAction *help = window.findChild<QAction *>("actionHelp");
    help->trigger();
    // No help_en.chm lies beside the program at this point, so the request ends at the Turkish
    // file.
    QCOMPARE(window.opened, QStringList{folder + "/help_tr.chm"});

    QFile english(folder + "/help_en.chm");
    // An empty file is enough, because the window only has to find it and the overridden method
    // never opens it.
    QVERIFY(english.open(QIODevice::WriteOnly));
    english.close();
    help->trigger();
    // Removed before the comparison, since a failing QCOMPARE returns at once and a file left
    // behind would break the first check of the next run.
    english.remove();
    QCOMPARE(window.opened.last(), folder + "/help_en.chm");
}

void TestMainWindow::wizardOfferedWithTemplates_data()
{
    QTest::addColumn<QByteArray>("templates");
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("none") << QByteArray() << QStringList();
    // The names are expected in the order in which the file lists the templates.
    QTest::newRow("two") << QByteArray("<KomutSablon name=\"Network\"><KomutAdi>AT+LOCALIP</KomutAdi></KomutSablon>"
                                       "<KomutSablon name=\"Modem\"><KomutAdi>AT+APN</KomutAdi></KomutSablon>")
                         << QStringList({"Network", "Modem"});
}

// The configuration wizard is offered exactly while the loaded file has templates,
// and the entry opens it with one choice per template.
void TestMainWindow::wizardOfferedWithTemplates()
{
    QFETCH(QByteArray, templates);
    QFETCH(QStringList, choices);
    TestWindow window;
    window.show();
    auto *entry = window.findChild<QPushButton *>("pushButton_wizard");
    QVERIFY(entry);
    // isHidden() asks about the button itself, whereas isVisible() would also depend on its
    // parents.
    QVERIFY(entry->isHidden()); // the built-in file has no templates

    QFile file(home->filePath("device.cmdx"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A small definition file with one Ethernet command. The "none" row adds nothing to it, which
    // shows that commands alone do not bring up the wizard.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KomutDosyasi>" + templates
               + "<Komutlar><Komut><KomutAdi>AT+LOCALIP</KomutAdi><Level>ETHERNET</Level></Komut></Komutlar>"
                 "</KomutDosyasi>");
    // Closed before loading, so that the buffered text is on disk when the window reads it.
    file.close();
    window.loadDefinitionFile(file.fileName());
    QCOMPARE(entry->isHidden(), choices.isEmpty());
    if (choices.isEmpty())
        return;

    window.findChild<QGroupBox *>("cmdGroupBox")->setEnabled(true); // as with an open port
    QStringList offered;
    QString dialogClass;
    UserPrompt::startRecording();
    // Must be set before the click. The handler gets the dialog that the click opens, notes its
    // class and the button texts on its first page, and answers Rejected as if the user had
    // cancelled.
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        dialogClass = QString::fromLatin1(dialog.metaObject()->className());
        auto *stack = dialog.findChild<QStackedWidget *>("stackedWidget");
        for (QPushButton *button : stack->widget(0)->findChildren<QPushButton *>())
            offered << button->text();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(entry, Qt::LeftButton);
    UserPrompt::stopRecording();
    QCOMPARE(dialogClass, QStringLiteral("WizardDialog"));
    QCOMPARE(offered, choices);

    // Loading the built-in file again hides the entry, so its state follows the file loaded last
    // in both directions.
    window.loadDefinitionFile(":/definitions/commands.cmdx");
    QVERIFY(entry->isHidden());
}

QTEST_MAIN(TestMainWindow)
#include "tst_quillix_mainwindow.moc"
