// Every field of the conversion wizard, found by walking its widgets on every page: each
// is typed the walk's texts through the focused widget, left every way a user leaves it
// (Tab, Return, another page and back), and the wizard run to its end. The project
// converted and the folder it went into are those typed, or the page's Next stays
// disabled and nothing is made. A field added later is tried without anyone listing it.

#include "graveline/mainwindow.h"

#include "windowwalk.h"

#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace FieldWalk;

namespace {

// The buttons that turn the wizard's pages.
const QStringList Turners{QStringLiteral("pushButton_next1"), QStringLiteral("pushButton_next2"),
                          QStringLiteral("pushButton_back"), QStringLiteral("pushButton_back_2")};

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two source projects (one in a folder named beyond Latin-1) and two target folders,
// the wizard started on the first project with the first target typed.
struct Wizard
{
    QTemporaryDir dir;
    QString project;
    QString otherProject;
    QString target;
    QString otherTarget;
    std::unique_ptr<MainWindow> window;

    Wizard()
    {
        project = dir.filePath(QStringLiteral("plant/plant.kvopro"));
        otherProject = dir.filePath(QStringLiteral("p\u20ACq/line.kvopro"));
        target = dir.filePath(QStringLiteral("out"));
        otherTarget = dir.filePath(QStringLiteral("o\u20ACt"));
        for (const QString &file : {project, otherProject}) {
            write(file, "DEVICE_ARCH = CFIRE\n");
            write(QFileInfo(file).absolutePath() + QStringLiteral("/a.kvo"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile><ItemList/></DiagramFile>\n");
        }
        QDir().mkpath(target);
        QDir().mkpath(otherTarget);
        window = std::make_unique<MainWindow>(QStringList{QStringLiteral("Graveline"), QStringLiteral("-kvopro"), project});
        window->findChild<QLineEdit *>(QStringLiteral("lineEdit_folderPath"))->setText(target);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    QStackedWidget *pages() const { return window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget")); }

    // Texts a path field meets besides the walk's own: each project and target, with a
    // blank before and after, with a separator at the end, and relative to the
    // working folder.
    QStringList pathProbes() const
    {
        QStringList probes;
        for (const QString &path : {project, otherProject, target, otherTarget})
            probes << path << QLatin1Char(' ') + path << path + QLatin1Char(' ') << path + QLatin1Char('/')
                   << QDir::current().relativeFilePath(path);
        return probes;
    }

    // Runs the wizard on from its page: Next while a page has one, Start Conversion,
    // then back to the page it started from. What it made: for each converted
    // project, the source project file (by the folder and file names the conversion
    // kept) and the folder it went into. Empty when a Next or Start was disabled.
    Carried convert()
    {
        for (const QString &made : madeFolders())
            QDir(made).removeRecursively();
        const int from = pages()->currentIndex();
        for (const char *name : {"pushButton_next1", "pushButton_next2", "pushButton_start"}) {
            auto *button = window->findChild<QPushButton *>(QLatin1String(name));
            if (!button->isVisibleTo(window.get()) || !button->isVisible())
                continue;
            if (!button->isEnabled())
                break;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        Carried pieces;
        for (const QString &made : madeFolders()) {
            const QString name = QFileInfo(made).fileName().chopped(4);
            const QStringList projects = QDir(made).entryList({QStringLiteral("*.kvopro")}, QDir::Files);
            pieces << QStringLiteral("convert %1/%2/%3 into %4")
                          .arg(dir.path(), name, projects.value(0), QFileInfo(made).absolutePath());
        }
        for (const char *name : {"pushButton_back_3", "pushButton_back_2", "pushButton_back"}) {
            auto *button = window->findChild<QPushButton *>(QLatin1String(name));
            if (pages()->currentIndex() > from && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
        }
        return pieces;
    }
    QStringList madeFolders() const
    {
        QStringList folders;
        QDirIterator it(dir.path(), {QStringLiteral("*_STM")}, QDir::Dirs, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << it.next();
        return folders;
    }
    // The Next of the page shown, disabled: the page refuses what its field holds.
    bool nextRefused() const
    {
        for (const char *name : {"pushButton_next1", "pushButton_next2"}) {
            auto *button = window->findChild<QPushButton *>(QLatin1String(name));
            if (button->isVisible())
                return !button->isEnabled();
        }
        return false;
    }
};

} // namespace

class TestGravelineEveryField : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldIsConvertedAsTyped_data();
    void everyFieldIsConvertedAsTyped();
};

void TestGravelineEveryField::everyFieldIsConvertedAsTyped_data()
{
    QTest::addColumn<WalkRow>("row");
    Wizard wizard;
    QWidget *root = wizard.window.get();
    // Each choice made on a wizard of its own; the wizard run to its end carries every field.
    for (const auto &reached : fieldsByChoice(root, root, Turners)) {
        Wizard fresh;
        addRowsReached(fresh.window.get(), {reached}, [](QWidget *) { return QStringList(); }, Turners);
    }
}

// The path typed is the project converted or the folder it goes into, or the page's Next
// stays disabled and nothing is made.
void TestGravelineEveryField::everyFieldIsConvertedAsTyped()
{
    QFETCH(WalkRow, row);
    Wizard wizard;
    WalkedField walked(wizard.window.get(), row);
    QVERIFY2(walked.field(), qPrintable(row.field));
    Misses misses(60);
    for (const QString &text : probesOf(walked.field()) + wizard.pathProbes()) {
        // Each text is typed over the field's own, carried as it stands.
        walked.restore();
        const Carried baseline = wizard.convert();
        const Typed typed = walked.type(text);
        const QStringList refusals =
            wizard.nextRefused() ? QStringList(QStringLiteral("Next stays disabled")) : QStringList();
        const Carried after = wizard.convert();
        const auto same = [text](const QString &carried) {
            return carried == text
                   || (!text.isEmpty() && QDir::cleanPath(QDir::current().absoluteFilePath(text)) == carried);
        };
        misses.check(baseline, after, typed, refusals, QString(), same);
    }
    QVERIFY2(misses.isEmpty(), qPrintable(misses.text()));
}

QTEST_MAIN(TestGravelineEveryField)
#include "tst_graveline_everyfield.moc"
