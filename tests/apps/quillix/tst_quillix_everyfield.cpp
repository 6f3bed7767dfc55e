// Every field of the terminal's window, found by walking its widgets on every command
// page: each is typed the walk's texts through the focused widget, left every way a
// user leaves it (Tab, Return, another page and back), and the buttons that send it
// used; the device on the far side of the serial line receives the text as typed. A
// field added later is tried without anyone listing it.

#include "atdevicestandin.h"
#include "quillix/komutwidget.h"
#include "quillix/mainwindow.h"
#include "quillix/sphandler.h"
#include "userprompt/userprompt.h"
#include "windowwalk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace FieldWalk;

namespace {

// The window opened on a device stand-in's port, in a home of its own.
struct Terminal
{
    QTemporaryDir home;
    AtDeviceStandIn device;
    std::unique_ptr<MainWindow> window;
    bool ready = false;

    Terminal()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        QDir::setCurrent(home.path());
        if (!device.start())
            return;
        window = std::make_unique<MainWindow>();
        if (!showActive(window.get()))
            return;
        window->fillPortsCombobox({device.pcPort()});
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("portOpen")), Qt::LeftButton);
        ready = window->findChild<QWidget *>(QStringLiteral("cmdGroupBox"))->isEnabled();
    }

    // The buttons that send what a field holds: Send, and each command row's W.
    QStringList doors() const
    {
        QStringList paths{pathOf(window.get(), window->findChild<QPushButton *>(QStringLiteral("sendButton")))};
        for (KomutWidget *row : window->findChildren<KomutWidget *>())
            if (auto *write = row->findChild<QToolButton *>(QStringLiteral("write")); write && write->isEnabled())
                paths << pathOf(window.get(), write);
        return paths;
    }

    // Uses the doors; the command lines the device received since `mark`, once it has
    // all the handler sent.
    Carried press(const QStringList &paths, int mark, QSignalSpy &sent)
    {
        for (const QString &path : paths) {
            auto *button = qobject_cast<QAbstractButton *>(atPath(window.get(), path));
            if (button && button->isEnabled()) {
                bringForward(window.get(), button);
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        const auto commands = [&sent] {
            int count = 0;
            for (const QList<QVariant> &message : qAsConst(sent))
                count += !message.at(1).toBool() && message.at(0).toString().startsWith(QLatin1String(">>  "));
            return count;
        };
        if (!QTest::qWaitFor([&] { return device.lines.size() - mark >= commands(); }, 10000))
            qWarning("the device did not receive every command sent");
        sent.clear();
        return device.lines.mid(mark);
    }
};

// The page buttons: the choices that reach each command page's fields.
QStringList pageButtons(MainWindow &window)
{
    QStringList paths;
    for (QPushButton *button : window.findChild<QWidget *>(QStringLiteral("widget_buttonPanel"))->findChildren<QPushButton *>())
        if (button->isCheckable())
            paths << pathOf(&window, button);
    return paths;
}

} // namespace

class TestQuillixEveryField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { UserPrompt::startRecording(); }
    void everyFieldIsSentAsTyped_data();
    void everyFieldIsSentAsTyped();
};

void TestQuillixEveryField::everyFieldIsSentAsTyped_data()
{
    QTest::addColumn<WalkRow>("row");
    Terminal terminal;
    QVERIFY2(terminal.ready, "the port did not open");
    MainWindow &window = *terminal.window;
    const QList<QPair<Choice, QStringList>> reached = fieldsByChoice(&window);
    const QStringList doors = terminal.doors();
    QSignalSpy sent(SpHandler::instance(), &SpHandler::portMessage);
    // The doors that send a field: those whose command changes with its text (all of
    // them when none does, so that the walk shows it).
    const auto press = [&terminal, &sent](const QString &door) {
        return terminal.press({door}, terminal.device.lines.size(), sent);
    };
    addRowsReached(
        &window, reached,
        [&doors, &press](QWidget *field) { return doorsCarrying(field, doors, QStringLiteral("walk"), press); },
        pageButtons(window), Naming::ByCaption);
}

// The text typed into the field reaches the device as typed through the buttons that
// send it, or is refused naming the field and nothing is sent for it.
void TestQuillixEveryField::everyFieldIsSentAsTyped()
{
    QFETCH(WalkRow, row);
    Terminal terminal;
    QVERIFY2(terminal.ready, "the port did not open");
    WalkedField walked(terminal.window.get(), row);
    QVERIFY2(walked.field(), qPrintable(row.field));
    QSignalSpy sent(SpHandler::instance(), &SpHandler::portMessage);
    Misses misses;
    for (const QString &text : probesOf(walked.field())) {
        // Each text is typed over the field's own, carried as it stands.
        walked.restore();
        const Carried baseline = terminal.press(row.doors, terminal.device.lines.size(), sent);
        const int mark = terminal.device.lines.size();
        UserPrompt::clearRecorded();
        const Typed typed = walked.type(text);
        const Carried after = terminal.press(row.doors, mark, sent);
        misses.check(baseline, after, typed, refusalsRecorded(), captionOf(walked.field()), exactly(text));
    }
    QVERIFY2(misses.isEmpty(), qPrintable(misses.text()));
}

QTEST_MAIN(TestQuillixEveryField)
#include "tst_quillix_everyfield.moc"
