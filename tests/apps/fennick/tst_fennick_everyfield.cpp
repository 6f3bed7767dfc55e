// Every field of the firmware updater's window, found by walking its widgets: each is
// typed the walk's texts through the focused widget, left every way a user leaves it
// (Tab, Return), and SEND used with the port open on a boot-loader stand-in; the
// device receives the text as typed, or the window refuses it naming the field and
// sends nothing. A field added later is tried without anyone listing it.

#include "bootloaderstandin.h"
#include "comm/myserialportinfo.h"
#include "comm/serialport.h"
#include "fennick/mainwindow.h"
#include "fennicktestsupport.h"
#include "userprompt/userprompt.h"
#include "windowwalk.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace FieldWalk;

namespace {

// The buttons that send what a field holds.
const QStringList Doors{QStringLiteral("pushButton_sendCommand")};

// The window with its port open on a stand-in.
struct Updater
{
    BootLoaderStandIn device;
    std::unique_ptr<MainWindow> window;
    bool ready = false;

    Updater()
    {
        if (!device.start())
            return;
        MySerialPortInfo::setExtraPorts({device.pcPort()});
        window = std::make_unique<MainWindow>();
        window->serialPort()->setOpenSettleMs(0);
        window->serialPort()->setCloseSettleMs(0);
        if (!showActive(window.get()))
            return;
        auto *ports = window->findChild<QComboBox *>(QStringLiteral("comboBox_ports"));
        ports->setCurrentIndex(ports->findText(device.pcPort()));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButton_openPort")), Qt::LeftButton);
        ready = window->isPortOpen();
    }
    ~Updater() { MySerialPortInfo::setExtraPorts({}); }

    QString path(const QString &name) const { return pathOf(window.get(), window->findChild<QWidget *>(name)); }

    // Uses the doors; the lines the device received since `mark` (a count of its
    // lines), once it has one for each door not refused with a box.
    Carried press(const QStringList &doors, int mark)
    {
        int expected = 0;
        for (const QString &door : doors) {
            auto *button = window->findChild<QAbstractButton *>(door);
            if (!button || !button->isEnabled())
                continue;
            const int boxes = UserPrompt::recorded().size();
            QTest::mouseClick(button, Qt::LeftButton);
            expected += UserPrompt::recorded().size() == boxes ? 1 : 0;
        }
        if (!QTest::qWaitFor([&] { return device.lines.size() - mark >= expected; }, 10000))
            qWarning("the device did not receive a line for each door");
        return device.lines.mid(mark);
    }
};

} // namespace

class TestFennickEveryField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFieldIsSentAsTyped_data();
    void everyFieldIsSentAsTyped();

private:
    QTemporaryDir m_home;
};

void TestFennickEveryField::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home);
    UserPrompt::startRecording();
}

void TestFennickEveryField::everyFieldIsSentAsTyped_data()
{
    QTest::addColumn<WalkRow>("row");
    Updater updater;
    QVERIFY2(updater.ready, "the port did not open");
    QWidget *root = updater.window.get();
    for (QWidget *field : editableFields(*root)) {
        const WalkRow base{Choice(), pathOf(root, field), Doors, Leave::Tab, PageSwitch()};
        for (const WalkRow &row : rowsLeaving(root, field, base))
            addRow(row);
    }
}

// The text typed into the field reaches the device as typed when SEND is used, or is
// refused naming the field and nothing is sent.
void TestFennickEveryField::everyFieldIsSentAsTyped()
{
    QFETCH(WalkRow, row);
    Updater updater;
    QVERIFY2(updater.ready, "the port did not open");
    WalkedField walked(updater.window.get(), row);
    QVERIFY2(walked.field(), qPrintable(row.field));
    Misses misses;
    for (const QString &text : probesOf(walked.field())) {
        // Each text is typed over the field's own, carried as it stands.
        walked.restore();
        const Carried baseline = updater.press(row.doors, updater.device.lines.size());
        const int mark = updater.device.lines.size();
        UserPrompt::clearRecorded();
        const Typed typed = walked.type(text);
        const Carried after = updater.press(row.doors, mark);
        misses.check(baseline, after, typed, refusalsRecorded(), captionOf(walked.field()), exactly(text));
    }
    QVERIFY2(misses.isEmpty(), qPrintable(misses.text()));
}

QTEST_MAIN(TestFennickEveryField)
#include "tst_fennick_everyfield.moc"
