// Every field of the browser's window and of its period dialog, found by walking their
// widgets: each is typed the walk's texts through the focused widget, left every way a
// user leaves it, and the buttons that carry it used. What the window dials (seen by a
// SOCKS proxy every socket goes through, which carries the browser's own address on to
// the test MMS server), the rows it reads into and the cell the dialog sets hold the
// text as typed, or the text is refused and nothing is carried for it. A field added
// later is tried without anyone listing it.

#include "vellocfixture.h"

#include "fieldwalk.h"
#include "socksstandin.h"
#include "testiedmodel.h"
#include "testmmsserver.h"

#include <QSpinBox>
#include <QTableWidget>

using namespace FieldWalk;

namespace {

// The buttons of the window that carry what its fields hold.
const QStringList Doors{QStringLiteral("pushButton_3"), QStringLiteral("pushButton_ReadObject"),
                        QStringLiteral("pushButton_ReadRaport")};

// The address and port the window shows at start: the dials that reach the server.
const QString HomeAddress = QStringLiteral("192.168.0.10");
constexpr quint16 HomePort = 102;

// Texts an address field meets besides the walk's own: blanks around it, leading zeros,
// the least and the greatest address.
const QStringList AddressProbes{QStringLiteral(" 10.0.0.7 "), QStringLiteral("010.000.000.007"),
                                QStringLiteral("0.0.0.0"), QStringLiteral("255.255.255.255")};

// The window, its dials going through the proxy, the server standing at its address.
struct Browser : VellocWindow
{
    const TestIedModel &model;
    SocksStandIn socks;
    TestMmsServer server;
    bool ready = false;

    explicit Browser(const TestIedModel &ied)
        : model(ied)
        , server(&ied)
    {
        if (!socks.start() || !server.listen())
            return;
        socks.carryOn(HomeAddress, HomePort, server.port());
        window.browser()->setTimeouts(5000, 2000, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        ready = QTest::qWaitForWindowActive(&window);
    }

    QPlainTextEdit *info() { return child<QPlainTextEdit>("plainTextEdit_2"); }

    // What the window carried since the marks: the dials, the reports tree's items and
    // the Reports table's references.
    Carried carried(int dialMark)
    {
        Carried pieces = socks.dials.mid(dialMark);
        if (QStandardItemModel *reports = window.reportModel())
            for (int row = 0; row < reports->rowCount(); ++row)
                pieces << QStringLiteral("tree ") + reports->item(row)->text();
        for (int row = 0; row < window.reportsTable()->rowCount(); ++row)
            pieces << QStringLiteral("report ") + window.reportsTable()->cellText(row, 0);
        return pieces;
    }

    Carried press(const QStringList &doors)
    {
        const int dialMark = socks.dials.size();
        for (const QString &door : doors) {
            auto *button = window.findChild<QPushButton *>(door);
            if (button && button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
            // The window is disabled while an action runs.
            if (!QTest::qWaitFor([this] { return window.isEnabled(); }, 30000))
                qWarning("the window stayed disabled");
        }
        return carried(dialMark);
    }
};

} // namespace

class TestVellocEveryField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }
    void everyWindowFieldIsCarriedAsTyped_data();
    void everyWindowFieldIsCarriedAsTyped();
    void everyPeriodFieldIsSetAsTyped_data();
    void everyPeriodFieldIsSetAsTyped();

private:
    TestIedModel m_model;
};

void TestVellocEveryField::initTestCase()
{
    QString error;
    QVERIFY2(m_model.load(QStringLiteral(LF_MMS_SUPPORT "/testied.scl"), &error), qPrintable(error));
}

void TestVellocEveryField::everyWindowFieldIsCarriedAsTyped_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("doors");
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("back");
    Browser browser(m_model);
    QVERIFY2(browser.ready, "no proxy, server or window");
    QWidget *root = &browser.window;
    const auto fields = [root] { return editableFields(*root); };
    QList<QPair<Choice, QStringList>> reached{{Choice(), {}}};
    for (QWidget *field : fields())
        reached.first().second << pathOf(root, field);
    reached += choicesReachingFields(root, fields);
    for (const auto &[choice, paths] : qAsConst(reached)) {
        make(root, choice);
        for (const QString &path : paths) {
            QWidget *field = atPath(root, path);
            // The doors that carry this field: those whose pieces change with its text.
            QStringList own;
            if (auto *edit = qobject_cast<QLineEdit *>(field)) {
                const QString was = edit->text();
                for (const QString &door : Doors) {
                    const Carried before = browser.press({door});
                    edit->setText(QStringLiteral("walk"));
                    const Carried marked = browser.press({door});
                    edit->setText(was);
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
                    << choice.control << path << own << int(how) << turn.away.control << turn.back.control;
        }
    }
}

// The text typed into the field is dialled, asked for or read into a row as typed by
// the buttons that carry it, or refused (with the box, or "too long" on the Info
// Screen) and nothing carried for it.
void TestVellocEveryField::everyWindowFieldIsCarriedAsTyped()
{
    QFETCH(QString, choice);
    QFETCH(QString, field);
    QFETCH(QStringList, doors);
    QFETCH(int, leave);
    QFETCH(QString, away);
    QFETCH(QString, back);
    Browser browser(m_model);
    QVERIFY2(browser.ready, "no proxy, server or window");
    QWidget *root = &browser.window;
    make(root, {choice, -1});
    QWidget *target = atPath(root, field);
    QVERIFY2(target, qPrintable(field));
    const QString initial = textOf(target);
    QStringList probes = probesOf(target);
    if (qobject_cast<QLineEdit *>(target) && !qobject_cast<QLineEdit *>(target)->validator())
        probes += AddressProbes;
    QStringList failures;
    for (const QString &typed : qAsConst(probes)) {
        // Each text is typed over the field's own, carried as it stands.
        restore(root, target, initial);
        const Carried baseline = browser.press(doors);
        const int dialMark = browser.socks.dials.size();
        const int infoMark = browser.info()->blockCount();
        bringForward(root, target);
        const QString before = textOf(target);
        UserPrompt::clearRecorded();
        typeInto(target, typed);
        FieldWalk::leave(root, target, Leave(leave), {{away, -1}, {back, -1}});
        const QString shown = textOf(target);
        browser.press(doors);
        const Carried after = browser.carried(dialMark);
        QStringList refusals;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            refusals << record.text + record.informativeText;
        const QStringList lines = browser.info()->toPlainText().split(QLatin1Char('\n')).mid(infoMark - 1);
        for (const QString &line : lines)
            if (line.contains(QLatin1String("too long")))
                refusals << line;
        QString why;
        if (!carriedAsTyped(baseline, after, typed, before, shown, refusals, captionOf(target), byValue(typed), &why))
            failures << QStringLiteral("\"%1\": %2").arg(typed.left(20), why);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

namespace {

// The browser with an SCL file's report in the Reports table, whose Period cell the
// dialog sets.
struct Reported : VellocWindow
{
    Reported()
    {
        load(fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
        doubleClick(reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
    }
    // Opens the dialog on the cell; `walk` runs in it and clicks what it clicks.
    void openPeriod(const std::function<void(QDialog &)> &walk)
    {
        UserPrompt::setDialogHandler([&walk](QDialog &dialog) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            if (!QTest::qWaitForWindowActive(&dialog))
                qWarning("the dialog is not active");
            walk(dialog);
            const int result = dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
            dialog.close();
            return result;
        });
        emit child<QTableWidget>("tableWidget_Reports")->cellDoubleClicked(0, 4);
        UserPrompt::setDialogHandler(nullptr);
    }
    Carried cell() const { return {QStringLiteral("period ") + window.reportsTable()->cellText(0, 4)}; }
};

} // namespace

void TestVellocEveryField::everyPeriodFieldIsSetAsTyped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("leave");
    Reported browser;
    QStringList rows;
    browser.openPeriod([&rows](QDialog &dialog) {
        for (QWidget *field : editableFields(dialog))
            for (Leave how : everyLeave())
                if (canLeave(&dialog, field, how))
                    rows << QStringLiteral("%1\t%2").arg(pathOf(&dialog, field)).arg(int(how));
    });
    QVERIFY(!rows.isEmpty());
    for (const QString &row : qAsConst(rows)) {
        const QString path = row.section(QLatin1Char('\t'), 0, 0);
        const int how = row.section(QLatin1Char('\t'), 1).toInt();
        QTest::addRow("%s, %s", qPrintable(shortPath(path)), leaveName(Leave(how))) << path << how;
    }
}

// The period typed is the Period cell's once OK is clicked (or Return pressed), or the
// dialog refuses it naming the field and the cell keeps its text.
void TestVellocEveryField::everyPeriodFieldIsSetAsTyped()
{
    QFETCH(QString, field);
    QFETCH(int, leave);
    Reported browser;
    QStringList probes;
    browser.openPeriod([&](QDialog &dialog) {
        if (QWidget *target = atPath(&dialog, field))
            probes = probesOf(target);
    });
    QVERIFY(!probes.isEmpty());
    QStringList failures;
    for (const QString &typed : qAsConst(probes)) {
        const auto ok = [](QDialog &dialog) {
            if (dialog.isVisible())
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        };
        browser.openPeriod(ok);
        const Carried baseline = browser.cell();
        QString before, shown;
        UserPrompt::clearRecorded();
        browser.openPeriod([&](QDialog &dialog) {
            QWidget *target = atPath(&dialog, field);
            before = textOf(target);
            typeInto(target, typed);
            FieldWalk::leave(&dialog, target, Leave(leave));
            shown = textOf(target);
            ok(dialog);
        });
        QStringList refusals;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            if (record.dialogClass.isEmpty())
                refusals << record.text + record.informativeText;
        QString why;
        if (!carriedAsTyped(baseline, browser.cell(), typed, before, shown, refusals, QString(), byValue(typed), &why))
            failures << QStringLiteral("\"%1\": %2").arg(typed.left(20), why);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestVellocEveryField)
#include "tst_velloc_everyfield.moc"
