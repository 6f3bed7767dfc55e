/*
 * Drives the new-project wizard without a user and checks the project text, the dialog's pages and
 * defaults, the generated files, the refused names and the choices made on the pages. The tests
 * share one GuiAppWizard and one temporary folder, so those that generate files use different
 * project names to keep out of each other's way. initTestCase fixes the wizard's clock and points
 * the resource path at the real templates; cleanup sets that path again after each test, because
 * one test changes it. Choices travel from the pages through the dialog's parameters() into the
 * text of the project file.
 */
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "project/guiappwizard.h"
#include "project/guiappwizarddialog.h"
#include "project/panels/deviceconfigform.h"
#include "project/panels/languageselectionform.h"
#include "project/panels/plcscene.h"
#include "project/panels/plcwidget.h"
#include "project/panels/wizardpages.h"
#include "userprompt/userprompt.h"

#include <coreplugin/icore.h>

#include <QDir>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace QmakeProjectManager::Internal;

namespace {
// The month and the hour have one digit, so the expected header also shows that they are padded to
// 03 and 09.
const QDateTime Created(QDate(2025, 3, 14), QTime(9, 26, 53));
// " Project created by Halvorix 2025-03-14T09:26:53" is 48 characters.
const QString Header = QLatin1Char('#') + QString(48, QLatin1Char('-')) + QStringLiteral("\n#\n# Project created by "
                                                                                        "Halvorix 2025-03-14T09:26:53\n#\n#")
                       + QString(48, QLatin1Char('-')) + QStringLiteral("\n\nKVO_FILES += main.kvo\n");
// The same block stands in each expected text, between the device lines and PLC_LANGUAGE; none of
// the rows changes these settings.
const QString Settings = QStringLiteral("BG_COLOR = BEBEBE\nGATE_COLOR = CEFFA0\nSHOW_BLOCKNO = 1\nSHOW_BLOCKIO = 0\n"
                                        "SHOW_MBUSREGADR = 1\nSHOW_BLOCKNAME = 0\nDEVICE_IP = 192.168.2.200\n"
                                        "DEVICE_PORT = 502\nDEVICE_ARCH = ARM\n");
} // namespace

class TestProjectWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void projectFileText_data();
    void projectFileText();
    void wizardDescription();
    void dialogPages();
    void generatesTwoFiles();
    void libOnlyInANewFolder();
    void missingTemplateGeneratesNothing();
    void plainNamesOnly_data();
    void plainNamesOnly();
    void clickingThrough();
    void ladderChosen();
    void devicePageSelection();

private:
    std::unique_ptr<GuiAppWizardDialog> dialog(const QString &path, const QString &name);
    GuiAppWizard m_wizard;
    // Removed with its contents when the test object goes. A project folder made by one test is
    // still there for the next.
    QTemporaryDir m_dir;
};

void TestProjectWizard::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    // The templates are read below this path. The macro is a string literal that joins with the
    // relative part at compile time.
    Core::ICore::setResourcePath(QStringLiteral(LF_TEST_DATA_DIR "/../../../../share"));
    // Makes the creation time in generated files the same on every run.
    GuiAppWizard::setClock([] { return Created; });
    UserPrompt::startRecording();
}

void TestProjectWizard::cleanup()
{
    // Runs after a failed test too, so a resource path changed by missingTemplateGeneratesNothing
    // cannot reach the tests behind it.
    Core::ICore::setResourcePath(QStringLiteral(LF_TEST_DATA_DIR "/../../../../share"));
    // Objects given to deleteLater() would otherwise wait for an event loop; delivering these
    // events here keeps them from living on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the dialog through the wizard's own factory, with path as the folder for the new
// project, and then sets the name as a user would. It has no Qt parent, so the returned pointer is
// the only owner.
std::unique_ptr<GuiAppWizardDialog> TestProjectWizard::dialog(const QString &path, const QString &name)
{
    std::unique_ptr<GuiAppWizardDialog> result(
        qobject_cast<GuiAppWizardDialog *>(m_wizard.createWizardDialog(nullptr, Core::WizardDialogParameters(path))));
    result->setProjectName(name);
    return result;
}

void TestProjectWizard::projectFileText_data()
{
    QTest::addColumn<QList<int>>("modules");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("cpu");
    QTest::addColumn<QString>("text");
    const QString fbd = QStringLiteral("PLC_LANGUAGE = FBD\n\n");
    const QString ladder = QStringLiteral("PLC_LANGUAGE = LADDER\n\n");
    // Without modules the EXT_DEVICES line is left out altogether rather than written empty.
    // Number 62 is written as its device name, LFC-1610.E.
    QTest::newRow("no modules") << QList<int>{} << 0 << 62
                                << Header + "MAIN_DEVICE = LFC-1610.E\n\n" + Settings + fbd;
    // Each module name is followed by a blank, the last one too, which is why the expected line
    // ends with one.
    QTest::newRow("one module, ladder") << QList<int>{2054} << 1 << 62
                                        << Header + "MAIN_DEVICE = LFC-1610.E\n\nEXT_DEVICES += LFE-16DI \n" + Settings
                                               + ladder;
    // Language 2 gives FBD just as 0 does; in these rows only 1 gives LADDER.
    QTest::newRow("two modules") << QList<int>{2054, 2055} << 2 << 89
                                 << Header + "MAIN_DEVICE = LFC-2416.NV3\n\nEXT_DEVICES += LFE-16DI LFE-8DO \n"
                                        + Settings + fbd;
    // A blank separates values in a project file, so a device name that contains blanks has to be
    // quoted to stay one value.
    QTest::newRow("name with blanks") << QList<int>{} << 0 << 50
                                      << Header + "MAIN_DEVICE = \"LFC Mini 0806\"\n\n" + Settings + fbd;
    // With CPU 0 there is no name to write, but the MAIN_DEVICE line stays, with an empty value.
    QTest::newRow("no CPU") << QList<int>{} << 0 << 0 << Header + "MAIN_DEVICE = \n\n" + Settings + fbd;
}

void TestProjectWizard::projectFileText()
{
    QFETCH(QList<int>, modules);
    QFETCH(int, language);
    QFETCH(int, cpu);
    QFETCH(QString, text);
    NewProjectParameters parameters;
    parameters.projectName = QStringLiteral("press");
    parameters.extDeviceIds = modules;
    parameters.plcLanguage = language;
    parameters.mainDeviceId = cpu;
    // The time is handed in directly, so this test does not depend on the clock set in
    // initTestCase.
    QCOMPARE(newProjectFileText(parameters, Created), text);
}

void TestProjectWizard::wizardDescription()
{
    QCOMPARE(m_wizard.id(), Core::Id("C.Qt4Gui"));
    QCOMPARE(int(m_wizard.kind()), 4);
    QCOMPARE(m_wizard.category(), QStringLiteral("F.QtApplications"));
    QCOMPARE(m_wizard.displayCategory(), QStringLiteral("Applications"));
    QCOMPARE(m_wizard.displayName(), QStringLiteral("Corvanta KVO Project"));
    QCOMPARE(m_wizard.description(),
             QStringLiteral("Creates a KVO Project. Includes a main kvo file.\n\nPreselects a main device configuration."));
    QVERIFY(!m_wizard.icon().isNull());
}

void TestProjectWizard::dialogPages()
{
    QVariantMap extra;
    // Values that the platform passes to a wizard arrive in this map; profileIds() has to give the
    // same list back.
    extra.insert(QStringLiteral("ProjectExplorer.Profile.Ids"), QStringList{"Desktop"});
    std::unique_ptr<GuiAppWizardDialog> wizard(qobject_cast<GuiAppWizardDialog *>(
        m_wizard.createWizardDialog(nullptr, Core::WizardDialogParameters(m_dir.path(), QString(), extra))));
    QVERIFY(wizard);
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Corvanta KVO Project"));
    // The parameters carry no project name, so the dialog falls back to this one.
    QCOMPARE(wizard->projectName(), QStringLiteral("untitled"));
    QCOMPARE(wizard->introDescription(), QStringLiteral("This wizard generates a KVO Project. "));
    QCOMPARE(wizard->selectedModulesList(), (QStringList{"core", "gui"}));
    QCOMPARE(wizard->profileIds(), QStringList{"Desktop"});
    QCOMPARE(wizard->progressTitle(wizard->languagePageId()), QStringLiteral("Language Selection"));
    QCOMPARE(wizard->progressTitle(wizard->devicePageId()), QStringLiteral("Device Configuration"));
    // QWizard goes through its pages by ascending id unless told otherwise, so this comparison
    // puts the language before the devices.
    QVERIFY(wizard->languagePageId() < wizard->devicePageId());
    // Both pages are complete from the start, so a user can go on without choosing anything.
    QVERIFY(wizard->languagePage()->isComplete());
    QVERIFY(wizard->devicePage()->isComplete());
    QCOMPARE(wizard->languagePage()->form()->size(), QSize(639, 372));
}

void TestProjectWizard::generatesTwoFiles()
{
    auto wizard = dialog(m_dir.path(), QStringLiteral("press"));
    QString error;
    const Core::GeneratedFiles files = m_wizard.generateFiles(wizard.get(), &error);
    // The order matters below and in clickingThrough: the diagram comes first, the project file
    // second.
    QCOMPARE(files.size(), 2);
    const QString folder = m_dir.filePath(QStringLiteral("press"));
    QCOMPARE(QDir::cleanPath(files.at(0).path()), QDir::cleanPath(folder + QStringLiteral("/main.kvo")));
    QCOMPARE(QDir::cleanPath(files.at(1).path()), QDir::cleanPath(folder + QStringLiteral("/press.kvopro")));
    // Only the project file carries the attribute that asks for it to be opened as a project; the
    // diagram must not.
    QVERIFY(!(files.at(0).attributes() & Core::GeneratedFile::OpenProjectAttribute));
    QVERIFY(files.at(1).attributes() & Core::GeneratedFile::OpenProjectAttribute);
    // The diagram's version is filled in and it reads as an empty diagram.
    QVERIFY(!files.at(0).contents().contains(QLatin1String("%KVO_VERSION%")));
    QVERIFY(files.at(0).contents().contains(QLatin1String("<DiagramVersion>18.0.04</DiagramVersion>")));
    QString readError;
    // Reads the generated bytes with the diagram reader itself, so a template that is not a valid
    // diagram fails here with the reader's own message.
    std::unique_ptr<ProjectData> diagram(KvoFileProcessor::loadFileData(files.at(0).binaryContents(), &readError));
    QVERIFY2(diagram, qPrintable(readError));
    QVERIFY(diagram->blocks.isEmpty());
    diagram->erase();
    // The test writes nothing itself, so generateFiles() has made this folder on disk.
    QVERIFY(QFileInfo(folder + QStringLiteral("/lib")).isDir());
}

void TestProjectWizard::libOnlyInANewFolder()
{
    // The project's folder is there before the wizard runs. Both files are still generated, but an
    // existing folder gets no lib folder added.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("existing")));
    auto wizard = dialog(m_dir.path(), QStringLiteral("existing"));
    QCOMPARE(m_wizard.generateFiles(wizard.get(), nullptr).size(), 2);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("existing/lib"))));
}

void TestProjectWizard::missingTemplateGeneratesNothing()
{
    QTemporaryDir empty;
    // An empty folder holds no main.kvo template, so the wizard cannot build the diagram.
    Core::ICore::setResourcePath(empty.path());
    auto wizard = dialog(m_dir.path(), QStringLiteral("nothing"));
    QString error;
    QVERIFY(m_wizard.generateFiles(wizard.get(), &error).isEmpty());
    QVERIFY(error.contains(QLatin1String("main.kvo")));
    // The failure comes before anything is created: there is no project folder and so no lib
    // folder in it.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("nothing"))));
}

void TestProjectWizard::plainNamesOnly_data()
{
    QTest::addColumn<QString>("name");
    // The first two names contain a separator, the last two start with a dot. Each has to be
    // refused with an error text and no files.
    QTest::newRow("parent folder") << "../escape";
    QTest::newRow("separator") << "a/b";
    QTest::newRow("leading dot") << ".hidden";
    QTest::newRow("dots") << "..";
}

void TestProjectWizard::plainNamesOnly()
{
    QFETCH(QString, name);
    auto wizard = dialog(m_dir.path(), name);
    QString error;
    QVERIFY(m_wizard.generateFiles(wizard.get(), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // From the temporary folder this path leads to a folder beside it, where the first row's name
    // would have ended up.
    QVERIFY(!QFileInfo::exists(QDir(m_dir.path()).absoluteFilePath(QStringLiteral("../escape"))));
}

void TestProjectWizard::clickingThrough()
{
    auto wizard = dialog(m_dir.path(), QStringLiteral("clicked"));
    // Nothing has been chosen on the pages, so these are the defaults: language 0, CPU 62 and no
    // modules.
    const NewProjectParameters parameters = wizard->parameters();
    QCOMPARE(parameters.projectName, QStringLiteral("clicked"));
    QCOMPARE(parameters.path, m_dir.path());
    QCOMPARE(parameters.plcLanguage, 0);
    QCOMPARE(parameters.mainDeviceId, 62);
    QVERIFY(parameters.extDeviceIds.isEmpty());
    const QString text = m_wizard.generateFiles(wizard.get(), nullptr).at(1).contents();
    // The line breaks on both sides make this match a whole line, so a longer value or a trailing
    // blank would fail.
    QVERIFY(text.contains(QLatin1String("\nPLC_LANGUAGE = FBD\n")));
    QVERIFY(text.contains(QLatin1String("\nMAIN_DEVICE = LFC-1610.E\n")));
    QVERIFY(!text.contains(QLatin1String("EXT_DEVICES")));
}

void TestProjectWizard::ladderChosen()
{
    auto wizard = dialog(m_dir.path(), QStringLiteral("ladder"));
    Pravane::Internal::LanguageWizardDialog *page = wizard->languagePage();
    QSignalSpy complete(page, &QWizardPage::completeChanged);
    auto *ladder = page->findChild<QRadioButton *>(QStringLiteral("radioButton_ld"));
    // The page is shown first so that its layout gives the button its real height, which the click
    // position is computed from.
    page->show();
    // A radio button reacts only on its indicator and label. The click goes near the left edge at
    // half height, since the middle of a wide button may be empty.
    QTest::mouseClick(ladder, Qt::LeftButton, {}, QPoint(5, ladder->height() / 2));
    QVERIFY(page->ladderSelected());
    QVERIFY(page->isComplete());
    QCOMPARE(complete.count(), 1);
    QCOMPARE(wizard->parameters().plcLanguage, 1);
}

void TestProjectWizard::devicePageSelection()
{
    auto wizard = dialog(m_dir.path(), QStringLiteral("devices"));
    DeviceConfigForm *form = wizard->devicePage()->form();
    auto *tree = form->findChild<QTreeView *>(QStringLiteral("treeView_devices"));
    const auto choose = [&](int code) {
        // The search starts at the first top-level row, goes down into the children and stops at
        // the first device with exactly this code.
        const QModelIndexList found = form->deviceModel()->match(form->deviceModel()->index(0, 0),
                                                                 DeviceConfigForm::CodeRole, code, 1,
                                                                 Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        tree->setCurrentIndex(found.first());
    };
    choose(2054);
    form->onAddExtAction();
    choose(2055);
    form->onAddExtAction();
    // Remove the first one added.
    for (PlcWidget *module : form->scene()->modules())
        module->setSelected(form->scene()->moduleCodes().indexOf(2054) == form->scene()->modules().indexOf(module));
    // The loop above selects the module whose place in modules() is the place of 2054 in
    // moduleCodes(), here the first, and deselects the other. Removing the selection therefore has
    // to leave 2055.
    form->onRemoveButton_clicked();
    QCOMPARE(wizard->devicePage()->deviceSelection().extDevices, QList<int>{2055});
    choose(89);
    form->onUpdateCPUAction();
    QCOMPARE(wizard->devicePage()->deviceSelection().mainDevice, 89);
    // Changing the CPU leaves the added modules alone, and the dialog's parameters report the same
    // selection as the page.
    QCOMPARE(wizard->parameters().extDeviceIds, QList<int>{2055});
}

QTEST_MAIN(TestProjectWizard)
#include "tst_project_wizard.moc"
