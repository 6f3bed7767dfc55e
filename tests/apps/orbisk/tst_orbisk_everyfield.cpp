// Every field of the configurator's connection page, found by walking its widgets on
// every page of its wizard: each is typed the walk's texts through the focused widget,
// left every way a user leaves it (Tab, Return, another page and back), and the buttons
// that carry it used. The address and port dialled (seen by a SOCKS proxy every socket
// goes through) and the data file opened are what was typed, or the text is refused and
// nothing is dialled or opened. A field added later is tried without anyone listing it.

#include "orbiskfixture.h"

#include "fieldwalk.h"
#include "socksstandin.h"

#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace FieldWalk;

namespace {

// The buttons of the connection page that carry what its fields hold.
const QStringList Doors{QStringLiteral("pushButton_tcpconnect"), QStringLiteral("toolButton_applyDataFile")};

// The window on its data file, its dials going through the proxy.
struct Configurator : OrbiskData
{
    SocksStandIn socks;
    std::unique_ptr<MainWindow> window;
    bool ready = false;

    Configurator()
    {
        if (!socks.start())
            return;
        window = std::make_unique<MainWindow>(QStringList{QStringLiteral("Orbisk"), dataFile}, nullptr);
        window->show();
        QApplication::setActiveWindow(window.get());
        ready = QTest::qWaitForWindowActive(window.get()) && window->project();
    }
    // The page the walk stays on: the connection wizard.
    QWidget *page() const { return window->findChild<QWidget *>(QStringLiteral("page_connection")); }

    // Uses the doors; what they carried since the mark: the dials, and the data file
    // the window has open. A connect not refused with a box is waited for until the
    // proxy has its dial.
    Carried press(const QStringList &doors, int dialMark)
    {
        for (const QString &door : doors) {
            auto *button = window->findChild<QAbstractButton *>(door);
            if (!button || !button->isEnabled())
                continue;
            const int boxes = UserPrompt::recorded().size();
            const int dialled = socks.dials.size();
            QTest::mouseClick(button, Qt::LeftButton);
            if (door == QLatin1String("pushButton_tcpconnect") && UserPrompt::recorded().size() == boxes
                && !QTest::qWaitFor([&] { return socks.dials.size() > dialled; }, 10000))
                qWarning("a connect not refused dialled nothing");
        }
        return carried(dialMark);
    }
    Carried carried(int dialMark) const
    {
        Carried pieces = socks.dials.mid(dialMark);
        if (Orbisk::LumaflwProject *project = window->project())
            pieces << QStringLiteral("open ") + project->dataFilePath();
        return pieces;
    }
    // A data file that does not open leaves the connection widgets disabled, unsaid.
    bool connectionRefused() const
    {
        return !window->findChild<QWidget *>(QStringLiteral("stackedWidget_ConnectionSettings"))->isEnabled();
    }
};

// Texts a field meets besides the walk's own: an address with blanks around it and with
// leading zeros, the least and the greatest address; the data file's own path with a
// blank before and after it, and its path through a folder named beyond Latin-1.
QStringList fieldProbes(const OrbiskData &data)
{
    const QString other = data.dir.filePath(QStringLiteral("b\u20AC/plant.data"));
    QDir().mkpath(QFileInfo(other).absolutePath());
    QFile::copy(data.dataFile, other);
    return {QStringLiteral(" 10.0.0.7 "), QStringLiteral("010.000.000.007"), QStringLiteral("0.0.0.0"),
            QStringLiteral("255.255.255.255"), data.dataFile, QLatin1Char(' ') + data.dataFile,
            data.dataFile + QLatin1Char(' '), other};
}

} // namespace

class TestOrbiskEveryField : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }
    void everyConnectionFieldIsCarriedAsTyped_data();
    void everyConnectionFieldIsCarriedAsTyped();
};

void TestOrbiskEveryField::everyConnectionFieldIsCarriedAsTyped_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("doors");
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("back");
    Configurator configurator;
    QVERIFY2(configurator.ready, "no proxy or data file");
    QWidget *root = configurator.window.get();
    QWidget *page = configurator.page();
    const auto fields = [page] { return editableFields(*page); };
    QList<QPair<Choice, QStringList>> reached{{Choice(), {}}};
    for (QWidget *field : fields())
        reached.first().second << pathOf(root, field);
    for (const auto &[choice, paths] : choicesReachingFields(page, fields)) {
        QStringList rooted;
        for (const QString &path : paths)
            rooted << pathOf(root, atPath(page, path));
        reached.append({{pathOf(root, atPath(page, choice.control)), choice.option}, rooted});
    }
    for (const auto &[choice, paths] : qAsConst(reached)) {
        make(root, choice);
        for (const QString &path : paths) {
            QWidget *field = atPath(root, path);
            // The doors that carry this field: those whose pieces change with its text.
            QStringList own;
            if (auto *edit = qobject_cast<QLineEdit *>(field)) {
                const QString was = edit->text();
                for (const QString &door : Doors) {
                    const Carried before = configurator.press({door}, configurator.socks.dials.size());
                    edit->setText(QStringLiteral("10.0.0.9"));
                    const Carried marked = configurator.press({door}, configurator.socks.dials.size());
                    edit->setText(was);
                    configurator.press({door}, configurator.socks.dials.size());
                    if (before != marked)
                        own << door;
                }
            }
            if (own.isEmpty())
                own = Doors;
            QList<QPair<Leave, PageSwitch>> leaves;
            for (Leave how : everyLeave())
                if (canLeave(root, field, how))
                    leaves.append({how, PageSwitch()});
            if (const PageSwitch turn = pageSwitchOf(root, field); turn.isValid())
                leaves.append({Leave::OtherPage, turn});
            for (const auto &[how, turn] : qAsConst(leaves))
                QTest::addRow("%s%s, %s",
                              qPrintable(choice.control.isEmpty() ? QString() : choice.name() + QStringLiteral(": ")),
                              qPrintable(shortPath(path)), leaveName(how))
                    << choice.control << choice.option << path << own << int(how) << turn.away.control
                    << turn.back.control;
        }
    }
}

// The text typed into the field is dialled or opened as typed by the buttons that carry
// it, or refused (a box naming the field, or a data file that does not open leaving the
// connection widgets disabled) and nothing dialled or opened for it.
void TestOrbiskEveryField::everyConnectionFieldIsCarriedAsTyped()
{
    QFETCH(QString, choice);
    QFETCH(int, option);
    QFETCH(QString, field);
    QFETCH(QStringList, doors);
    QFETCH(int, leave);
    QFETCH(QString, away);
    QFETCH(QString, back);
    Configurator configurator;
    QVERIFY2(configurator.ready, "no proxy or data file");
    QWidget *root = configurator.window.get();
    make(root, {choice, option});
    QWidget *target = atPath(root, field);
    QVERIFY2(target, qPrintable(field));
    const QString initial = textOf(target);
    const QStringList probes = probesOf(target) + (qobject_cast<QLineEdit *>(target) ? fieldProbes(configurator) : QStringList());
    QStringList failures;
    for (const QString &typed : probes) {
        // The window as a user finds it again: its data file open.
        if (!configurator.window->project() || configurator.connectionRefused()) {
            configurator.window->openDataFile(configurator.dataFile);
            make(root, {choice, option});
        }
        // Each text is typed over the field's own, carried as it stands.
        restore(root, target, initial);
        const Carried baseline = configurator.press(doors, configurator.socks.dials.size());
        const int dialMark = configurator.socks.dials.size();
        bringForward(root, target);
        const QString before = textOf(target);
        UserPrompt::clearRecorded();
        typeInto(target, typed);
        FieldWalk::leave(root, target, Leave(leave), {{away, -1}, {back, -1}});
        const QString shown = textOf(target);
        configurator.press(doors, dialMark);
        const Carried after = configurator.carried(dialMark);
        QStringList refusals;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            if (record.dialogClass.isEmpty())
                refusals << record.text + record.informativeText;
        // A data file that does not open is refused by the widgets it leaves disabled,
        // which name no field.
        const bool boxed = !refusals.isEmpty();
        if (configurator.connectionRefused())
            refusals << QStringLiteral("the data file did not open");
        const auto same = [typed](const QString &text) {
            return sameValue(text, typed, false)
                   || (!typed.trimmed().isEmpty() && QFileInfo(text).absoluteFilePath() == QFileInfo(typed).absoluteFilePath());
        };
        QString why;
        if (!carriedAsTyped(baseline, after, typed, before, shown, refusals, boxed ? captionOf(target) : QString(), same,
                            &why))
            failures << QStringLiteral("\"%1\": %2").arg(typed.left(40), why);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestOrbiskEveryField)
#include "tst_orbisk_everyfield.moc"
