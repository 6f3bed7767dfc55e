/*
 * Checks the error boxes raised by OutputMessage::errorMessage and the log file written by
 * EventLogger. Boxes are captured through UserPrompt's recording, which stays on from initTestCase
 * to cleanupTestCase, while HOME points into a temporary folder so that the log lands there. Qt
 * Test runs the slots in the order they are declared, and the log tests lean on this: the check
 * that no file exists comes before the one that writes it. The last test moves HOME once more, to
 * a folder that does not exist, and counts warnings with a message handler of its own.
 */
#include "model/eventlogger.h"
#include "model/outputmessage.h"
#include "userprompt/userprompt.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
int s_fileOpenWarnings = 0;
// Filled from the return value of qInstallMessageHandler. countingHandler calls it without a null
// check, so that handler may only be installed together with this assignment.
QtMessageHandler s_previousHandler = nullptr;

// Counts the warnings about a failed open and passes every message on, so that Qt Test's own
// output stays complete while the handler is installed.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("File open error")))
        ++s_fileOpenWarnings;
    s_previousHandler(type, context, message);
}

// Gives an empty list if the file cannot be opened, which the size check in logFileFormat then
// reports. A final line break yields one more, empty entry: "a\n" becomes "a" and "".
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
}
} // namespace

class TestModelMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void errorBoxTexts_data();
    void errorBoxTexts();
    void logOffWritesNothing();
    void logFileFormat();
    void unwritableLogTurnsLoggingOff();

private:
    QTemporaryDir m_home;
    // Value of HOME before the test, put back by cleanupTestCase.
    QByteArray m_oldHome;
};

void TestModelMessages::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_home.path().toLocal8Bit());
    UserPrompt::startRecording();
}

void TestModelMessages::cleanupTestCase()
{
    UserPrompt::stopRecording();
    qputenv("HOME", m_oldHome);
}

void TestModelMessages::errorBoxTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative");

    // The position is the code: the first entry is code 1, the nineteenth code 19. Inserting an
    // entry in the middle shifts the codes after it. The texts are compared character by
    // character, so a change of wording in the model has to be repeated here.
    const QList<QPair<QString, QString>> table = {
        {"Wrong Connection", "You cannot connect more than one output to the same input"},
        {"Feedback Error", "Feedback is not supported"},
        {"Diagram is Empty", "No gates are added into the diagram"},
        {"Wrong Input", "You cannot add more gates in this type:\n"},
        {"Gate Parse Error", "Error while creating binary"},
        {"Serial Port Error", "Please go to Tools > Options > Nodewright and check serial port settings"},
        {"Gate type or count mismatch", "The type or count of the gates added into the diagram does not match current device configuration. Check your device configuration."},
        {"Connection Error", "You cannot make connections through input to input or output to output."},
        {"Line Label Insert Error", "This linelabel has been added before. Use a different linelabel name."},
        {"Line Label Insert Error", "The linelabel name cannot be left blank"},
        {"Simulation is running", "You cannot add new gates while simulation is running"},
        {"Wrong Input", "You can add just 1 subroutine I/O."},
        {"BlockPack Inserting Error", "BlockPack cannot be added. Please check the skvo file."},
        {"Save Error", "The file cannot be saved. Subroutine file cannot contain physical I/O or other subroutine blocks."},
        {"Serial Port Error", "Serial port is busy. Please check Terminal Port or other software that may be using the port"},
        {"Defice Definition Error", "Device is not defined. The file cannot be opened."},
        {"Line Insert Error", "Cannot insert line."},
        {"Device Incompatible", "The gate structure of the project is not compatible with configured devices. You cannot load the project with this configuration. Go to Projects->Device Configuration and choose the correct device types or remove incompatible gates from the project."},
        {"Cannot Build the Project", "An error occures while building the project"},
    };
    for (int code = 1; code <= table.size(); ++code) {
        const auto &entry = table.at(code - 1);
        // The heading carries the code, so code 3 expects "Diagram is Empty. Error Code: 3". With
        // an empty detail the informative text is the bare table entry.
        QTest::addRow("code %d", code) << code << QString() << entry.first + ". Error Code: " + QString::number(code)
                                       << entry.second;
    }
    // The text of code 4 ends in a line break, which is why the detail starts on a line of its own
    // although nothing is put in between.
    QTest::newRow("detail appended without separator")
        << 4 << "AND" << "Wrong Input. Error Code: 4" << "You cannot add more gates in this type:\nAND";
    // 0 and 20 lie just outside the table on either side. A box still appears, with an empty
    // heading in front of the code.
    QTest::newRow("code 0") << 0 << QString() << ". Error Code: 0" << QString();
    QTest::newRow("code 20") << 20 << QString() << ". Error Code: 20" << QString();
    QTest::newRow("unknown code keeps detail") << 20 << "x" << ". Error Code: 20" << "x";
}

void TestModelMessages::errorBoxTexts()
{
    QFETCH(int, code);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QFETCH(QString, informative);
    // Recording spans the whole run, so boxes of earlier rows must be dropped for the count of one
    // to hold.
    UserPrompt::clearRecorded();
    OutputMessage::errorMessage(code, detail);
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, text);
    QCOMPARE(boxes.first().informativeText, informative);
    QCOMPARE(boxes.first().title, QString());
}

void TestModelMessages::logOffWritesNothing()
{
    EventLogger::deactivate();
    EventLogger::logData("nothing");
    EventLogger::logData(EventLogger::LoadingBlockNumber, 12);
    // Relies on the temporary HOME being fresh and on no earlier test having switched logging on.
    QVERIFY(!QFile::exists(EventLogger::logFilePath()));
    QVERIFY(EventLogger::logFilePath().endsWith(QLatin1String("/Halvorixlog.txt")));
}

void TestModelMessages::logFileFormat()
{
    EventLogger::activate();
    EventLogger::logData("loadFileData starts...");
    // A message kind puts its own text before the value, giving "Loading Block With Number : 12";
    // PlainValue adds none.
    EventLogger::logData(EventLogger::LoadingBlockNumber, 12);
    EventLogger::logData(EventLogger::PlainValue, QStringLiteral("plain"));
    EventLogger::deactivate();
    EventLogger::logData("not written");
    EventLogger::activate();
    EventLogger::logData("again");
    EventLogger::deactivate();

    const QStringList lines = readLines(EventLogger::logFilePath());
    const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
    // Eight entries: a blank line, the session header, another blank line, four messages and the
    // empty rest after the last line break. "not written" would make it nine.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(0), QString());
    QVERIFY(QRegularExpression("^" + time + " ### NEW_SESSION ###$").match(lines.at(1)).hasMatch());
    QCOMPARE(lines.at(2), QString());
    QVERIFY(QRegularExpression("^" + time + " Debug: loadFileData starts\\.\\.\\.$").match(lines.at(3)).hasMatch());
    QVERIFY(QRegularExpression("^" + time + " Debug: Loading Block With Number : 12$").match(lines.at(4)).hasMatch());
    QVERIFY(QRegularExpression("^" + time + " Debug: plain$").match(lines.at(5)).hasMatch());
    // One header per run, also after switching logging off and on.
    QVERIFY(QRegularExpression("^" + time + " Debug: again$").match(lines.at(6)).hasMatch());
    QCOMPARE(lines.at(7), QString());
}

void TestModelMessages::unwritableLogTurnsLoggingOff()
{
    // Opening a file does not create missing folders, so the log cannot be opened under this path.
    qputenv("HOME", QByteArray(m_home.path().toLocal8Bit() + "/missing/folder"));
    s_previousHandler = qInstallMessageHandler(countingHandler);
    EventLogger::activate();
    EventLogger::logData("first");
    EventLogger::logData("second");
    // Put back before the checks, because a failing QCOMPARE leaves the function at once and the
    // counting handler would stay installed.
    qInstallMessageHandler(s_previousHandler);
    // Two messages but one warning: the first failure switches logging off, so no second attempt
    // to open the file follows.
    QCOMPARE(s_fileOpenWarnings, 1);
    QVERIFY(!EventLogger::isActiveNow());
    QVERIFY(!QFile::exists(EventLogger::logFilePath()));
    qputenv("HOME", m_home.path().toLocal8Bit());
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestModelMessages)
#include "tst_model_messages.moc"
