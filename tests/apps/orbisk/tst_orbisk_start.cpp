// Orbisk's start: the data file of the command line, the warning without one, the titles.

#include "orbiskfixture.h"

#include "orbisk/coreapp.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include <QLineEdit>
#include <QStackedWidget>

// Checks how the main window finds its data file from the command line, what it shows with and
// without one, and how a port name is taken out of a labelled entry. portOfEntry and
// dataFileFromArguments are static and run on tables of rows without any window. The other slots
// build a MainWindow from an argument list, let pending events run and then read the recorded
// prompts and the widgets by object name.
class TestOrbiskStart : public QObject
{
    Q_OBJECT

private slots:
    void dataFileFromArguments_data();
    void dataFileFromArguments();
    void missingDataFile_data();
    void missingDataFile();
    void opensTheNamedFile();
    void portOfEntry_data();
    void portOfEntry();
};

void TestOrbiskStart::portOfEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("port");
    QTest::newRow("COM7") << "USB Serial Device (COM7)" << "COM7";
    // Without parentheses the whole entry is taken as the port.
    QTest::newRow("no parentheses") << "ttyUSB0" << "ttyUSB0";
    // The last pair of parentheses counts: "USB Serial (CDC) (ttyACM0)" gives ttyACM0, not CDC.
    QTest::newRow("parentheses in the description") << "USB Serial (CDC) (ttyACM0)" << "ttyACM0";
    QTest::newRow("a pseudo-terminal") << " (/dev/pts/4)" << "/dev/pts/4";
}

void TestOrbiskStart::portOfEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, port);
    QCOMPARE(MainWindow::portOfEntry(entry), port);
}

void TestOrbiskStart::dataFileFromArguments_data()
{
    QTest::addColumn<QStringList>("names");     // files of the project folder
    QTest::addColumn<QString>("argument");      // relative to the folder
    QTest::addColumn<QString>("expected");      // relative to the folder, empty for none
    QTest::newRow("a data file") << QStringList{"b.data", "a.data"} << "b.data" << "b.data";
    // The files are listed out of order on purpose: x.txt is no data file, so its folder is
    // searched and a.data wins by name over b.data.
    QTest::newRow("another file: the first by name") << QStringList{"b.data", "a.data", "x.txt"} << "x.txt"
                                                      << "a.data";
    // For a folder the search runs beside it and not inside: "sub" leads to c.data, and sub/d.data
    // is passed over.
    QTest::newRow("a folder: its parent") << QStringList{"c.data", "sub/d.data"} << "sub" << "c.data";
    QTest::newRow("no data file") << QStringList{"x.txt"} << "x.txt" << "";
}

void TestOrbiskStart::dataFileFromArguments()
{
    QFETCH(QStringList, names);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : names)
        OrbiskData::write(dir.filePath(name), "x");
    // The list starts with the program name, as on a real command line, so the path is its second
    // element.
    const QString found = MainWindow::dataFileFromArguments({QStringLiteral("Orbisk"), dir.filePath(argument)});
    QCOMPARE(found, expected.isEmpty() ? QString() : QFileInfo(dir.filePath(expected)).absoluteFilePath());
    // Exactly two elements are needed. With one or three the result is empty, although the folder
    // may hold data files.
    QCOMPARE(MainWindow::dataFileFromArguments({QStringLiteral("Orbisk")}), QString());
    QCOMPARE(MainWindow::dataFileFromArguments({QStringLiteral("Orbisk"), dir.filePath(argument), "more"}),
             QString());
}

void TestOrbiskStart::missingDataFile_data()
{
    QTest::addColumn<int>("extra");
    QTest::newRow("no argument") << 0;
    QTest::newRow("two arguments") << 2;
}

void TestOrbiskStart::missingDataFile()
{
    QFETCH(int, extra);
    OrbiskData data;
    QStringList arguments{QStringLiteral("Orbisk")};
    // Both extra arguments name a good data file, so the warning can come just from their number.
    for (int i = 0; i < extra; ++i)
        arguments << data.dataFile;
    MainWindow window(arguments, nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(OrbiskData::titles(), QStringList{QStringLiteral("Device Config Error")});
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Data file is missing!"));
    // The window is still built after the warning, but without a project, and its connection
    // widgets stay disabled.
    QVERIFY(!window.project());
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("stackedWidget_ConnectionSettings"))->isEnabled());
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("widget_tcpusbselection"))->isEnabled());
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvanta Orbisk Version 1.9"));
}

void TestOrbiskStart::opensTheNamedFile()
{
    OrbiskData data;
    // A second data file that sorts first in the same folder is not taken.
    QFile::copy(data.dataFile, QFileInfo(data.dataFile).absolutePath() + QStringLiteral("/aaa.data"));
    MainWindow window({QStringLiteral("Orbisk"), data.dataFile}, nullptr);
    QCoreApplication::processEvents();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(window.project());
    QCOMPARE(window.project()->dataFilePath(), QFileInfo(data.dataFile).absoluteFilePath());
    // With a project open, the title gets the file name without its folder; the line edit checked
    // next holds the full path.
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvanta Orbisk Version 1.9 - plant.data"));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("lineEdit_dataFilePath"))->text(),
             QFileInfo(data.dataFile).absoluteFilePath());
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("widget_tcpusbselection"))->isEnabled());
    // Window controller and project must share one communicator object, or a link opened in the
    // window would not be the one the project sends through.
    QCOMPARE(window.controller()->communicator(), window.project()->communicator());
}

QTEST_MAIN(TestOrbiskStart)
#include "tst_orbisk_start.moc"
