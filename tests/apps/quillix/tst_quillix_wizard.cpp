// The configuration wizard over a fixture with templates, and the about box.

#include "quillix/about.h"
#include "quillix/helplabel.h"
#include "quillix/sphandler.h"
#include "quillix/wizarddialog.h"
#include "quillix/wizardpage.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Derives the help text from the name, so a page's description can be checked as, for example,
// "AT+LOCALIP help". The default value is "1" for every command, which makes a "?" on a page
// recognisable as put there by the page.
CommandDefinition command(const QString &name, qint32 isStatic, qint32 readWrite, const QString &image = QString())
{
    CommandDefinition definition;
    definition.name = name;
    definition.description = name + QStringLiteral(" help");
    definition.defaultValue = QStringLiteral("1");
    definition.isStatic = isStatic;
    definition.readWrite = readWrite;
    definition.wizardImage = image;
    return definition;
}

// Finds a template's button by its text, leaving out buttons that sit directly on a WizardPage.
// Where two templates share a name the first match is returned. The result is null when nothing
// matches, and the tests press it unchecked, so pass only the name of a template the dialog was
// given.
QPushButton *templateButton(WizardDialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text && !qobject_cast<WizardPage *>(button->parentWidget()))
            return button;
    }
    return nullptr;
}

// Starts at 1 because index 0 is the start page with the template buttons, which has no
// commandName label. The names come back in stack order, that is, in the order the pages were
// added.
QStringList pageCommands(QStackedWidget *stack)
{
    QStringList names;
    for (int i = 1; i < stack->count(); ++i)
        names << stack->widget(i)->findChild<HelpLabel *>(QStringLiteral("commandName"))->text();
    return names;
}

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templateGivesOnePagePerCommand();
    void unknownCommandsGiveNoPage();
    void sameNamedTemplatesAddBoth();
    void pageShowsOnlyImagesInItsFolder_data();
    void pageShowsOnlyImagesInItsFolder();
    void cleanupTestCase();
    void aboutClosesOnClick();

private:
    // The dialogs are given a pointer to this list, so it is filled once in initTestCase() and not
    // changed while a dialog lives.
    QList<CommandDefinition> commands;
    QString imageFolder;
    // A valid image one level above imageFolder, so that a page refusing it does so because of
    // where it lies and not because it is missing or broken.
    QString outsideImage;
};

void TestWizard::initTestCase()
{
    // A plain command, a write-only one (2) and a static one that is also marked 2, to show which
    // of the two marks wins.
    commands = {command("AT+LOCALIP", 0, 0), command("AT+GATEWAY", 0, 2), command("AT+MAC", 1, 2)};
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The pages look for their images in this folder beside the test program, so the fixture has
    // to be written there.
    imageFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/wizardimages");
    QVERIFY(QDir().mkpath(imageFolder));
    QVERIFY(image.save(imageFolder + QStringLiteral("/lan.png")));
    outsideImage = QCoreApplication::applicationDirPath() + QStringLiteral("/outside.png");
    QVERIFY(image.save(outsideImage));
}

// QtTest runs this after all the tests, wherever it is declared, so the images are still there for
// every one of them.
void TestWizard::cleanupTestCase()
{
    QDir(imageFolder).removeRecursively();
    QFile::remove(outsideImage);
}

void TestWizard::templateGivesOnePagePerCommand()
{
    // Declared before the dialog, which holds a pointer to it and must be destroyed first.
    const QList<CommandTemplate> templates = {{"Ethernet", {"AT+LOCALIP", "AT+GATEWAY", "AT+MAC"}}, {"Other", {}}};
    WizardDialog dialog(&commands, &templates, SpHandler::instance());
    dialog.show();
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QCOMPARE(stack->currentIndex(), 0);
    auto *layout = dialog.findChild<QLayout *>(QStringLiteral("horizontalLayout_buttons"));
    QCOMPARE(qobject_cast<QPushButton *>(layout->itemAt(0)->widget())->text(), QStringLiteral("Ethernet"));
    QCOMPARE(qobject_cast<QPushButton *>(layout->itemAt(1)->widget())->text(), QStringLiteral("Other"));

    // A press without a release is enough: the template buttons act on the press, not on the
    // click.
    QTest::mousePress(templateButton(dialog, "Ethernet"), Qt::LeftButton);
    // The start page and one page for each of the three commands.
    QCOMPARE(stack->count(), 4);
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(pageCommands(stack), QStringList({"AT+LOCALIP", "AT+GATEWAY", "AT+MAC"}));
    QCOMPARE(stack->widget(1)->findChild<QLabel *>(QStringLiteral("label_description"))->text(),
             QStringLiteral("AT+LOCALIP help"));

    // The static command is read-only whatever its ReadWrite says; write-only keeps Read off.
    QWidget *macPage = stack->widget(3);
    // "?" replaces the default value "1", since a static command can only be asked for.
    QCOMPARE(macPage->findChild<QLineEdit *>(QStringLiteral("commandParamLine"))->text(), QStringLiteral("?"));
    QVERIFY(!macPage->findChild<QToolButton *>(QStringLiteral("write"))->isEnabled());
    QVERIFY(!stack->widget(2)->findChild<QToolButton *>(QStringLiteral("read"))->isEnabled());

    // Back on the first command page leads to the start page. The pages stay in the stack, as the
    // count of 4 below shows.
    QTest::mouseClick(stack->widget(1)->findChild<QPushButton *>(QStringLiteral("pushButton_back")), Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), 0);
    QTest::mousePress(templateButton(dialog, "Other"), Qt::LeftButton); // adds nothing, shows page 1 again
    QCOMPARE(stack->count(), 4);
    QCOMPARE(stack->currentIndex(), 1);

    QTest::mouseClick(stack->widget(1)->findChild<QPushButton *>(QStringLiteral("pushButton_next")), Qt::LeftButton);
    QTest::mouseClick(stack->widget(2)->findChild<QPushButton *>(QStringLiteral("pushButton_next")), Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), 3);
    QVERIFY(dialog.isVisible());
    // Next on the last page has nowhere to go and closes the dialog.
    QTest::mouseClick(stack->widget(3)->findChild<QPushButton *>(QStringLiteral("pushButton_next")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestWizard::unknownCommandsGiveNoPage()
{
    const QList<CommandTemplate> templates = {{"Mixed", {"AT+NOPE", "AT+MAC"}}, {"None", {"AT+NOPE"}}};
    WizardDialog dialog(&commands, &templates, SpHandler::instance());
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // Pressed first, while the stack holds only the start page: a template without any known
    // command must leave both the count and the shown page alone.
    QTest::mousePress(templateButton(dialog, "None"), Qt::LeftButton);
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->currentIndex(), 0);
    QTest::mousePress(templateButton(dialog, "Mixed"), Qt::LeftButton);
    // AT+NOPE is passed over without an empty page, and AT+MAC after it is still added.
    QCOMPARE(pageCommands(stack), QStringList{"AT+MAC"});
    QCOMPARE(stack->currentIndex(), 1);
}

void TestWizard::sameNamedTemplatesAddBoth()
{
    const QList<CommandTemplate> templates = {{"Net", {"AT+GATEWAY"}}, {"Net", {"AT+LOCALIP", "AT+MAC"}}};
    WizardDialog dialog(&commands, &templates, SpHandler::instance());
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // One press on the first "Net" button adds the commands of both templates, in the order of the
    // template list.
    QTest::mousePress(templateButton(dialog, "Net"), Qt::LeftButton);
    QCOMPARE(pageCommands(stack), QStringList({"AT+GATEWAY", "AT+LOCALIP", "AT+MAC"}));
}

void TestWizard::pageShowsOnlyImagesInItsFolder_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("shown");

    QTest::newRow("no element") << QString() << false;
    QTest::newRow("empty element") << QString("") << false;
    QTest::newRow("in the folder") << "lan.png" << true;
    QTest::newRow("missing") << "wan.gif" << false;
    // This row and the next follow one rule: only the file name of the path counts.
    // "../outside.png" is looked up as outside.png, which the folder lacks, and
    // "elsewhere/lan.png" as lan.png, which it has.
    QTest::newRow("path outside the folder") << "../outside.png" << false;
    QTest::newRow("path into the folder") << "elsewhere/lan.png" << true;
}

void TestWizard::pageShowsOnlyImagesInItsFolder()
{
    QFETCH(QString, image);
    QFETCH(bool, shown);
    QWidget parent;
    WizardPage page(&parent);
    page.setImage(image);
    // The label gets the movie only if the image can be shown. A missing file still leaves a
    // QMovie under the page, which is why the next line looks for the object separately.
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label_image"))->movie() != nullptr, shown);
    QCOMPARE(page.findChild<QMovie *>() != nullptr, !image.isNull()); // an absent element makes no movie
}

void TestWizard::aboutClosesOnClick()
{
    About about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(about.isModal());
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("label"))->text().startsWith("Quillix 3.5.0 \nFramework: Qt 5.15 (32 bit)\n"));
    QVERIFY(!about.findChild<QLabel *>(QStringLiteral("label_logo"))->pixmap(Qt::ReturnByValue).isNull());
    // The click goes to the dialog itself, five pixels in from its lower right corner, and must be
    // enough to close it.
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(about.width() - 5, about.height() - 5));
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestWizard)
#include "tst_quillix_wizard.moc"
