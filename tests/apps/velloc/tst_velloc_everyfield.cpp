// Every field of the browser's window and of its period dialog, found by walking their
// widgets: each is typed the walk's texts through the focused widget, left every way a
// user leaves it, and the buttons that carry it used. What the window dials (seen by a
// SOCKS proxy every socket goes through, which carries the browser's own address on to
// the test MMS server), the rows it reads into and the cell the dialog sets hold the
// text as typed, or the text is refused and nothing is carried for it. A field added
// later is tried without anyone listing it.

#include "vellocfixture.h"

#include "socksstandin.h"
#include "testiedmodel.h"
#include "testmmsserver.h"
#include "windowwalk.h"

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
        ready = showActive(&window);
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
    QTest::addColumn<WalkRow>("row");
    Browser browser(m_model);
    QVERIFY2(browser.ready, "no proxy, server or window");
    QWidget *root = &browser.window;
    // The doors that carry a field: those whose pieces change with its text.
    const auto press = [&browser](const QString &door) { return browser.press({door}); };
    addRowsReached(root, fieldsByChoice(root), [&press](QWidget *field) {
        return doorsCarrying(field, Doors, QStringLiteral("walk"), press);
    });
}

// The text typed into the field is dialled, asked for or read into a row as typed by
// the buttons that carry it, or refused (with the box, or "too long" on the Info
// Screen) and nothing carried for it.
void TestVellocEveryField::everyWindowFieldIsCarriedAsTyped()
{
    QFETCH(WalkRow, row);
    Browser browser(m_model);
    QVERIFY2(browser.ready, "no proxy, server or window");
    WalkedField walked(&browser.window, row);
    QVERIFY2(walked.field(), qPrintable(row.field));
    QStringList probes = probesOf(walked.field());
    if (auto *edit = qobject_cast<QLineEdit *>(walked.field()); edit && !edit->validator())
        probes += AddressProbes;
    Misses misses;
    for (const QString &text : qAsConst(probes)) {
        // Each text is typed over the field's own, carried as it stands.
        walked.restore();
        const Carried baseline = browser.press(row.doors);
        const int dialMark = browser.socks.dials.size();
        const int infoMark = browser.info()->blockCount();
        UserPrompt::clearRecorded();
        const Typed typed = walked.type(text);
        browser.press(row.doors);
        const Carried after = browser.carried(dialMark);
        QStringList refusals = refusalsRecorded();
        const QStringList lines = browser.info()->toPlainText().split(QLatin1Char('\n')).mid(infoMark - 1);
        for (const QString &line : lines)
            if (line.contains(QLatin1String("too long")))
                refusals << line;
        misses.check(baseline, after, typed, refusals, captionOf(walked.field()), byValue(text));
    }
    QVERIFY2(misses.isEmpty(), qPrintable(misses.text()));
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
            if (!showActive(&dialog))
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
    QTest::addColumn<WalkRow>("row");
    Reported browser;
    QList<WalkRow> rows;
    browser.openPeriod([&rows](QDialog &dialog) {
        for (QWidget *field : editableFields(dialog))
            rows += rowsLeaving(&dialog, field, {Choice(), pathOf(&dialog, field), {}, Leave::Tab, PageSwitch()});
    });
    QVERIFY(!rows.isEmpty());
    for (const WalkRow &row : qAsConst(rows))
        addRow(row);
}

// The period typed is the Period cell's once OK is clicked (or Return pressed), or the
// dialog refuses it naming the field and the cell keeps its text.
void TestVellocEveryField::everyPeriodFieldIsSetAsTyped()
{
    QFETCH(WalkRow, row);
    Reported browser;
    QStringList probes;
    browser.openPeriod([&](QDialog &dialog) {
        if (QWidget *target = atPath(&dialog, row.field))
            probes = probesOf(target);
    });
    QVERIFY(!probes.isEmpty());
    Misses misses;
    for (const QString &text : qAsConst(probes)) {
        const auto ok = [](QDialog &dialog) {
            if (dialog.isVisible())
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        };
        browser.openPeriod(ok);
        const Carried baseline = browser.cell();
        Typed typed{text, QString(), QString()};
        UserPrompt::clearRecorded();
        browser.openPeriod([&](QDialog &dialog) {
            typed = typeAndLeave(&dialog, atPath(&dialog, row.field), text, row.how);
            ok(dialog);
        });
        misses.check(baseline, browser.cell(), typed, refusalsRecorded(Prompts::Boxes), QString(), byValue(text));
    }
    QVERIFY2(misses.isEmpty(), qPrintable(misses.text()));
}

QTEST_MAIN(TestVellocEveryField)
#include "tst_velloc_everyfield.moc"
