// Every field of the terminal's window, found by walking its widgets on every command
// page: each is typed the walk's texts through the focused widget, left every way a
// user leaves it (Tab, Return, another page and back), and the buttons that send it
// used; the device on the far side of the serial line receives the text as typed. A
// field added later is tried without anyone listing it.

#include "atdevicestandin.h"
#include "fieldwalk.h"
#include "quillix/komutwidget.h"
#include "quillix/mainwindow.h"
#include "quillix/sphandler.h"
#include "userprompt/userprompt.h"

#include <QApplication>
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
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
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
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("doors");
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("back");
    Terminal terminal;
    QVERIFY2(terminal.ready, "the port did not open");
    MainWindow &window = *terminal.window;
    const auto fields = [&window] { return editableFields(window); };
    QList<QPair<Choice, QStringList>> reached{{Choice(), {}}};
    for (QWidget *field : fields())
        reached.first().second << pathOf(&window, field);
    reached += choicesReachingFields(&window, fields);
    const QStringList doors = terminal.doors();
    QSignalSpy sent(SpHandler::instance(), &SpHandler::portMessage);
    for (const auto &[choice, paths] : qAsConst(reached)) {
        make(&window, choice);
        for (const QString &path : paths) {
            QWidget *field = atPath(&window, path);
            // The doors that send this field: those whose command changes with its text
            // (all of them when none does, so that the walk shows it).
            QStringList own;
            if (auto *edit = qobject_cast<QLineEdit *>(field)) {
                const QString was = edit->text();
                for (const QString &door : doors) {
                    const Carried before = terminal.press({door}, terminal.device.lines.size(), sent);
                    edit->setText(QStringLiteral("walk"));
                    const Carried marked = terminal.press({door}, terminal.device.lines.size(), sent);
                    edit->setText(was);
                    if (before != marked)
                        own << door;
                }
            }
            if (own.isEmpty())
                own = doors;
            QList<QPair<Leave, PageSwitch>> leaves;
            for (Leave how : everyLeave())
                if (canLeave(&window, field, how))
                    leaves.append({how, PageSwitch()});
            const PageSwitch turn = pageSwitchOf(&window, field, pageButtons(window));
            if (turn.isValid())
                leaves.append({Leave::OtherPage, turn});
            for (const auto &[how, switching] : qAsConst(leaves))
                QTest::addRow("%s%s %s, %s",
                              qPrintable(choice.control.isEmpty() ? QString() : choice.name() + QStringLiteral(": ")),
                              qPrintable(captionOf(field)), qPrintable(shortPath(path)), leaveName(how))
                    << choice.control << path << own << int(how) << switching.away.control << switching.back.control;
        }
    }
}

// The text typed into the field reaches the device as typed through the buttons that
// send it, or is refused naming the field and nothing is sent for it.
void TestQuillixEveryField::everyFieldIsSentAsTyped()
{
    QFETCH(QString, choice);
    QFETCH(QString, field);
    QFETCH(QStringList, doors);
    QFETCH(int, leave);
    QFETCH(QString, away);
    QFETCH(QString, back);
    Terminal terminal;
    QVERIFY2(terminal.ready, "the port did not open");
    QWidget *root = terminal.window.get();
    make(root, {choice, -1});
    QWidget *target = atPath(root, field);
    QVERIFY2(target, qPrintable(field));
    const QString initial = textOf(target);
    QSignalSpy sent(SpHandler::instance(), &SpHandler::portMessage);
    QStringList failures;
    for (const QString &typed : probesOf(target)) {
        // Each text is typed over the field's own, carried as it stands.
        restore(root, target, initial);
        const Carried baseline = terminal.press(doors, terminal.device.lines.size(), sent);
        const int mark = terminal.device.lines.size();
        bringForward(root, target);
        const QString before = textOf(target);
        UserPrompt::clearRecorded();
        typeInto(target, typed);
        FieldWalk::leave(root, target, Leave(leave), {{away, -1}, {back, -1}});
        const QString shown = textOf(target);
        const Carried after = terminal.press(doors, mark, sent);
        QStringList refusals;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            refusals << record.text + record.informativeText;
        QString why;
        if (!carriedAsTyped(baseline, after, typed, before, shown, refusals, captionOf(target), exactly(typed), &why))
            failures << QStringLiteral("\"%1\": %2").arg(typed.left(20), why);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestQuillixEveryField)
#include "tst_quillix_everyfield.moc"
