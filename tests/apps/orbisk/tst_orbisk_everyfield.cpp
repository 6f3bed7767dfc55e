// Every field of the configurator's connection page, found by walking its widgets on
// every page of its wizard: each is typed the walk's texts through the focused widget,
// left every way a user leaves it (Tab, Return, another page and back), and the buttons
// that carry it used. The address and port dialled (seen by a SOCKS proxy every socket
// goes through) and the data file opened are what was typed, or the text is refused and
// nothing is dialled or opened. A field added later is tried without anyone listing it.

#include "orbiskfixture.h"

#include "socksstandin.h"
#include "windowwalk.h"

#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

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
        ready = showActive(window.get()) && window->project();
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
    QTest::addColumn<WalkRow>("row");
    Configurator configurator;
    QVERIFY2(configurator.ready, "no proxy or data file");
    QWidget *root = configurator.window.get();
    // The doors that carry a field: those whose pieces change with its text; each used
    // again with the field's own text, which opens the data file again.
    const auto press = [&configurator](const QString &door) {
        return configurator.press({door}, configurator.socks.dials.size());
    };
    addRowsReached(root, fieldsByChoice(root, configurator.page()), [&press](QWidget *field) {
        return doorsCarrying(field, Doors, QStringLiteral("10.0.0.9"), press, Reuse::WithOwnText);
    });
}

// The text typed into the field is dialled or opened as typed by the buttons that carry
// it, or refused (a box naming the field, or a data file that does not open leaving the
// connection widgets disabled) and nothing dialled or opened for it.
void TestOrbiskEveryField::everyConnectionFieldIsCarriedAsTyped()
{
    QFETCH(WalkRow, row);
    Configurator configurator;
    QVERIFY2(configurator.ready, "no proxy or data file");
    QWidget *root = configurator.window.get();
    WalkedField walked(root, row);
    QVERIFY2(walked.field(), qPrintable(row.field));
    const QStringList probes =
        probesOf(walked.field())
        + (qobject_cast<QLineEdit *>(walked.field()) ? fieldProbes(configurator) : QStringList());
    Misses misses(40);
    for (const QString &text : probes) {
        // The window as a user finds it again: its data file open.
        if (!configurator.window->project() || configurator.connectionRefused()) {
            configurator.window->openDataFile(configurator.dataFile);
            make(root, row.choice);
        }
        // Each text is typed over the field's own, carried as it stands.
        walked.restore();
        const Carried baseline = configurator.press(row.doors, configurator.socks.dials.size());
        const int dialMark = configurator.socks.dials.size();
        UserPrompt::clearRecorded();
        const Typed typed = walked.type(text);
        configurator.press(row.doors, dialMark);
        const Carried after = configurator.carried(dialMark);
        QStringList refusals = refusalsRecorded(Prompts::Boxes);
        // A data file that does not open is refused by the widgets it leaves disabled,
        // which name no field.
        const bool boxed = !refusals.isEmpty();
        if (configurator.connectionRefused())
            refusals << QStringLiteral("the data file did not open");
        const auto same = [text](const QString &carried) {
            return sameValue(carried, text, false)
                   || (!text.trimmed().isEmpty()
                       && QFileInfo(carried).absoluteFilePath() == QFileInfo(text).absoluteFilePath());
        };
        misses.check(baseline, after, typed, refusals, boxed ? captionOf(walked.field()) : QString(), same);
    }
    QVERIFY2(misses.isEmpty(), qPrintable(misses.text()));
}

QTEST_MAIN(TestOrbiskEveryField)
#include "tst_orbisk_everyfield.moc"
