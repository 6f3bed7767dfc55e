/*
 * Checks the new-file wizards at two levels: directly, by asking a wizard object for its template
 * and files, and through the New command, whose dialogs are answered by a handler the test
 * installs. One ShellHost serves the whole run, while init() gives each test row a working folder
 * of its own, so settings and files left by one row do not reach the next. The dialog tests open
 * projects, trigger the command, then compare the dialog's proposals with what ends up on disk, in
 * the project and in the editors. A scope guard closes everything there, since a failed check
 * returns early.
 */
#include "shellfixture.h"

#include "shell/editorwizard.h"

#include "scene/editorscene.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"

#include <extensionsystem/pluginmanager.h>

#include <coreplugin/basefilewizard.h>
#include <coreplugin/generatedfile.h>
#include <coreplugin/iwizard.h>

#include <coreplugin/documentmanager.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <texteditor/basetextdocument.h>
#include <texteditor/basetexteditor.h>
#include <utils/filewizarddialog.h>

#include <QComboBox>
#include <QListWidget>
#include <QScopeGuard>
#include <QSettings>
#include <QTreeWidget>

namespace {

// The wizard with its file generation in reach.
class OpenWizard : public EditorWizard
{
public:
    using EditorWizard::EditorWizard;
    using EditorWizard::generateFilesFromPath;
};

// Builds one connector item of the expected pack template. The result is compared as text, so
// indentation and line breaks count as much as the values.
QString connector(int x, int type, const QString &prefix)
{
    QString text = QStringLiteral("        <Item>\n"
                                  "            <ItemType>LibraryIOConnector</ItemType>\n"
                                  "            <ItemPosX>%1</ItemPosX>\n"
                                  "            <ItemPosY>80</ItemPosY>\n"
                                  "            <LibConnectorType>%2</LibConnectorType>\n")
                       .arg(x)
                       .arg(type);
    // Both arguments go into one arg() call, which fills the places in a single pass; that
    // overload takes strings, hence QString::number. For n = 3 and the prefix "In" the line reads
    // <Connection3 name="In3" isConnected="0"/>.
    for (int n = 0; n < 8; ++n)
        text += QStringLiteral("            <Connection%1 name=\"%2%1\" isConnected=\"0\"/>\n").arg(QString::number(n), prefix);
    return text + QStringLiteral("        </Item>\n");
}

// Picks the named wizard in the New dialog; -1 for any other dialog.
int chooseWizard(QDialog &dialog, const QString &name)
{
    // The tree's object name tells the New dialog from others. Since Rejected is 0 and Accepted is
    // 1, -1 cannot be mistaken for an answer, and callers test for chosen >= 0.
    auto *chooser = dialog.findChild<QTreeWidget *>(QStringLiteral("WizardTree"));
    if (!chooser)
        return -1;
    // The search has to be recursive to reach entries below the top level; with no other flag
    // given, the name must match exactly.
    const QList<QTreeWidgetItem *> items = chooser->findItems(name, Qt::MatchRecursive);
    if (items.isEmpty())
        return int(QDialog::Rejected);
    chooser->setCurrentItem(items.first());
    return int(QDialog::Accepted);
}

// Answers the dialogs of File > New > Kvo File: the file's name, its folder (empty: the
// one proposed); the project the dialog proposes to add it to goes into proposed.
int newKvoFile(QDialog &dialog, const QString &name, const QString &folder, QString *proposed)
{
    // The handler is called for one dialog after another: the New dialog is settled here, the file
    // wizard further down, and a dialog that is neither gets Rejected.
    const int chosen = chooseWizard(dialog, QStringLiteral("Kvo File"));
    if (chosen >= 0)
        return chosen;
    auto *files = qobject_cast<Utils::FileWizardDialog *>(&dialog);
    if (!files)
        return int(QDialog::Rejected);
    // Name and folder are set before the wizard moves on, so that the page with the project choice
    // is set up for the final path.
    files->setFileName(name);
    if (!folder.isEmpty())
        files->setPath(folder);
    // restart() puts the wizard on its first page, and next() leaves it for the one that follows;
    // only then is the proposed project read from the combo box.
    files->restart();
    files->next();
    // Callers with no interest in the proposal pass a null pointer, as
    // refusedNewDiagramLeavesNothing() does.
    if (proposed)
        *proposed = dialog.findChild<QComboBox *>(QStringLiteral("AddToProjectCombo"))->currentText();
    return int(QDialog::Accepted);
}

// The whole text a wizard should produce: kind 0 is a diagram with an empty item list, while a
// pack starts with an input connector at x 400 and an output connector at x 900.
QString expectedTemplate(int kind, const QString &background, const QString &blocks)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<DiagramFile>\n"
                                  "    <DiagramVersion>18.0.04</DiagramVersion>\n");
    if (kind == 0)
        text += QStringLiteral("    <ItemList/>\n");
    else
        text += QStringLiteral("    <ItemList>\n") + connector(400, 0, QStringLiteral("In"))
                + connector(900, 1, QStringLiteral("Out")) + QStringLiteral("    </ItemList>\n");
    // The arg() call binds to this literal alone, not to the text gathered so far, so the
    // placeholders are just the two colours.
    text += QStringLiteral("    <Scene>\n"
                           "        <SceneRectWidth>1700</SceneRectWidth>\n"
                           "        <SceneRectHeight>1200</SceneRectHeight>\n"
                           "        <SceneBgColor>%1</SceneBgColor>\n"
                           "        <BlockColor>%2</BlockColor>\n"
                           "    </Scene>\n"
                           "</DiagramFile>\n")
                .arg(background, blocks);
    return text;
}

} // namespace

// The new-file wizards for diagrams and block packs.
class TestShellWizards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void registered();
    void templates_data();
    void templates();
    void generatedFileOpens_data();
    void generatedFileOpens();
    void newDiagramJoinsItsProject_data();
    void newDiagramJoinsItsProject();
    void refusedNewDiagramLeavesNothing();
    void newPackGoesWhereTheBlockPacksListLooks();

private:
    // Created once in initTestCase() and shared by the tests, so projects and editors opened in it
    // must be closed again by the test or by cleanup().
    std::unique_ptr<ShellHost> m_host;
    // The working folder is state of the whole process; it is kept here because init() changes it
    // for each row.
    QString m_previousFolder;
};

void TestShellWizards::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_previousFolder = QDir::currentPath();
}

// Steps out of the last test's folder, which lies under the host's dir, before the host is
// destroyed.
void TestShellWizards::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
    m_host.reset();
}

// The folder name joins function and row tag without spaces: the row "diagram, no ini" of
// templates() runs in "templatesdiagram,noini". A test without rows has an empty tag and gets just
// its function name. Were the folder shared, the ini written by one row would change the colours
// another row expects.
void TestShellWizards::init()
{
    UserPrompt::startRecording();
    // The wizards read "lumaflow.ini" from the working folder.
    const QString folder = m_host->dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                                                + QString::fromLatin1(QTest::currentDataTag()).remove(' '));
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
}

// Runs after failed tests too. Passing false closes modified documents without asking to save
// them, and recording stops only after that, so a prompt raised while closing is still caught.
void TestShellWizards::cleanup()
{
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

// Both wizards share one id, so the display name tells them apart. Comparing the whole sorted list
// makes a missing, doubled or additional wizard fail, whatever the order of registration.
void TestShellWizards::registered()
{
    QStringList names;
    for (Core::IWizard *wizard : Core::IWizard::allWizards())
        if (wizard->id() == Core::Id("D.Editor")) {
            names.append(wizard->displayName());
            QCOMPARE(wizard->category(), QStringLiteral("R.Kvo"));
            QCOMPARE(wizard->displayCategory(), QStringLiteral("Corvanta"));
            QCOMPARE(wizard->kind(), Core::IWizard::FileWizard);
            QVERIFY(wizard->description().endsWith(QLatin1Char(' ')));
        }
    names.sort();
    QCOMPARE(names, (QStringList{"Kvo File", "Skvo File"}));
}

void TestShellWizards::templates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withIni");
    QTest::newRow("diagram, no ini") << 0 << false;
    QTest::newRow("pack, no ini") << 1 << false;
    // These rows set the background colour and leave the block colour out, which shows that a
    // missing key falls back to its default by itself.
    QTest::newRow("diagram, background only") << 0 << true;
    QTest::newRow("pack, background only") << 1 << true;
}

void TestShellWizards::templates()
{
    QFETCH(int, kind);
    QFETCH(bool, withIni);
    if (withIni) {
        // The settings object lives only in this block: its destructor writes the value out, so
        // the ini is complete before the wizard is constructed.
        QSettings ini(QDir::current().filePath(QStringLiteral("lumaflow.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("bgcolor"), QStringLiteral("#102030"));
    }
    OpenWizard wizard(kind);
    QCOMPARE(wizard.fileTemplate(kind),
             expectedTemplate(kind, withIni ? QStringLiteral("#102030") : QStringLiteral("#BEBEBE"),
                              QStringLiteral("#e0eee0")));
}

void TestShellWizards::generatedFileOpens_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("diagram") << 0 << ".kvo";
    QTest::newRow("pack") << 1 << ".skvo";
}

// Follows a file through the three steps a wizard takes: generating it in memory, writing it, and
// opening an editor on it. The scene then proves that the template can be loaded, not merely that
// its text is as expected.
void TestShellWizards::generatedFileOpens()
{
    QFETCH(int, kind);
    QFETCH(QString, suffix);
    OpenWizard wizard(kind);
    QString error;
    const Core::GeneratedFiles files = wizard.generateFilesFromPath(QDir::currentPath(), QStringLiteral("fresh"), &error);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().path(), QDir::current().filePath(QStringLiteral("fresh") + suffix));
    // postGenerateOpenEditors() opens just the files that carry this attribute; without it the
    // file would be written but no editor would appear.
    QVERIFY(files.first().attributes() & Core::GeneratedFile::OpenEditorAttribute);
    QVERIFY(files.first().write(&error));
    QVERIFY(Core::BaseFileWizard::postGenerateOpenEditors(files, &error));
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(editor->scene()->sceneRect(), QRectF(0, 0, 1700, 1200));
    // Only the pack's template contains connectors, so this must be true for kind 1 and false for
    // kind 0.
    QCOMPARE(editor->scene()->hasLibIOConnectors(), kind == 1);
}

// In the first row the diagram in front decides, so the second project is proposed. In the second
// row the folder chosen in the dialog outweighs that diagram, and the first project is proposed.
void TestShellWizards::newDiagramJoinsItsProject_data()
{
    QTest::addColumn<QString>("folder"); // empty: the folder the dialog proposes
    QTest::addColumn<QString>("joins");
    QTest::newRow("editor in front") << QString() << "second";
    QTest::newRow("chosen folder") << "first" << "first";
}

// File > New > Kvo File with two projects open and a diagram of the second in front.
void TestShellWizards::newDiagramJoinsItsProject()
{
    QFETCH(QString, folder);
    QFETCH(QString, joins);
    // The tag becomes part of the project names, giving for instance "firstchosenfolder", so the
    // two rows do not open projects of the same name.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
    LumaflwProject *first = m_host->openProject(QStringLiteral("plant"), QStringLiteral("first") + tag);
    LumaflwProject *second = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("second") + tag);
    QVERIFY(first && second);
    const auto release = qScopeGuard([] { ShellHost::closeEverything(); });
    QVERIFY(ShellHost::openDiagram(QFileInfo(second->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo")));
    // Makes the dialog propose the test's working folder, which is where the row without a folder
    // expects its file.
    Core::DocumentManager::setLastVisitedDirectory(QDir::currentPath());
    const QString target = folder.isEmpty()
        ? QDir::currentPath()
        : QFileInfo((folder == QLatin1String("first") ? first : second)->projectFilePath()).absolutePath();
    QString proposed;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        return newKvoFile(dialog, QStringLiteral("extra"), folder.isEmpty() ? QString() : target, &proposed);
    });
    ShellHost::commandAction(Core::Constants::NEW)->trigger();
    LumaflwProject *owner = joins == QLatin1String("first") ? first : second;
    LumaflwProject *other = owner == first ? second : first;
    QCOMPARE(proposed, QFileInfo(owner->projectFilePath()).fileName());
    const QString created = QDir::cleanPath(target + QStringLiteral("/extra.kvo"));
    QVERIFY(QFile::exists(created));
    // Listed once the project file, read again in the worker pool, arrives.
    QTRY_VERIFY(owner->files(ProjectExplorer::Project::AllFiles).contains(created));
    QVERIFY(!other->files(ProjectExplorer::Project::AllFiles).contains(created));
    // The list in memory is not enough: the project file on disk must name the diagram as well.
    QFile projectFile(owner->projectFilePath());
    QVERIFY(projectFile.open(QIODevice::ReadOnly));
    QVERIFY(projectFile.readAll().contains("extra.kvo"));
}

// File > New > Kvo File into a project whose file has unsaved text in its editor, the
// question to save it answered Cancel: the question comes first, and no diagram is written.
void TestShellWizards::refusedNewDiagramLeavesNothing()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("refused"));
    QVERIFY(project);
    const auto release = qScopeGuard([] { ShellHost::closeEverything(); });
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(Core::EditorManager::openEditor(project->projectFilePath()));
    QVERIFY(editor);
    // Typing into the project file's editor makes its document modified, which is what brings up
    // the question when the wizard wants to add a file to that project.
    editor->insert(QStringLiteral("# typed by the user\n"));
    QVERIFY(editor->document()->isModified());
    Core::DocumentManager::setLastVisitedDirectory(folder);
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    // Prompts recorded while the project was opened are dropped, so the texts examined below come
    // from the New command.
    UserPrompt::clearRecorded();
    UserPrompt::setDialogHandler(
        [&](QDialog &dialog) { return newKvoFile(dialog, QStringLiteral("refused"), folder, nullptr); });
    ShellHost::commandAction(Core::Constants::NEW)->trigger();
    const QString created = QDir::cleanPath(folder + QStringLiteral("/refused.kvo"));
    QVERIFY(!QFile::exists(created));
    QStringList texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.text);
    QVERIFY2(texts.join(QLatin1Char('\n')).contains(QStringLiteral("There are unsaved changes for project file")),
             qPrintable(texts.join(QLatin1Char('\n'))));
    // Asked before anything was written: nothing was written to remove again.
    QVERIFY2(!texts.join(QLatin1Char('\n')).contains(QStringLiteral("removed again")),
             qPrintable(texts.join(QLatin1Char('\n'))));
    // Cancel must leave no editor open on the missing file, and must neither save nor lose what
    // the user typed.
    QVERIFY(Core::EditorManager::documentModel()->editorsForFilePath(created).isEmpty());
    QVERIFY(editor->document()->isModified());
    QVERIFY(editor->textDocument()->plainText().contains(QStringLiteral("# typed by the user")));
}

// File > New > Skvo File with a project's diagram open: the wizard offers the project's
// "lib" folder, which does not exist yet, and says that the BlockPacks list looks there;
// the pack saved there is listed.
void TestShellWizards::newPackGoesWhereTheBlockPacksListLooks()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("packlib"));
    QVERIFY(project);
    const auto release = qScopeGuard([] { ShellHost::closeEverything(); });
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString lib = folder + QStringLiteral("/lib");
    // Makes sure the folder found later was created by saving the pack and was not part of the
    // project from the start.
    QVERIFY(!QFileInfo::exists(lib));
    Nodewright *diagram = ShellHost::openDiagram(folder + QStringLiteral("/main.kvo"));
    QVERIFY(diagram);
    QString offered;
    QString said;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        const int chosen = chooseWizard(dialog, QStringLiteral("Skvo File"));
        if (chosen >= 0)
            return chosen;
        auto *files = qobject_cast<Utils::FileWizardDialog *>(&dialog);
        if (!files)
            return int(QDialog::Rejected);
        // The path is only read, never set, so the pack is saved in the folder the wizard itself
        // offers.
        offered = files->path();
        said = files->page(files->startId())->subTitle();
        files->setFileName(QStringLiteral("valve"));
        return int(QDialog::Accepted);
    });
    ShellHost::commandAction(Core::Constants::NEW)->trigger();
    // The dialog may show the path with the platform's separators, so it is converted before
    // comparing; the subtitle is searched for the native form instead.
    QCOMPARE(QDir::fromNativeSeparators(offered), lib);
    QVERIFY2(said.contains(QStringLiteral("BlockPacks")) && said.contains(QDir::toNativeSeparators(lib)), qPrintable(said));
    const QString created = lib + QStringLiteral("/valve.skvo");
    QVERIFY(QFile::exists(created));
    auto *pack = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(pack && pack->scene()->hasLibIOConnectors());

    // Back in the diagram, the BlockPacks list holds the new pack.
    Core::EditorManager::activateEditor(diagram);
    // createWidget() hands over a plain widget pointer; the cast relies on this factory making a
    // BlockPackSidebar, and the unique_ptr deletes it at the end of the test.
    std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
        ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
    QCOMPARE(sidebar->listWidget()->findItems(QStringLiteral("valve.skvo"), Qt::MatchExactly).size(), 1);
}

QTEST_MAIN(TestShellWizards)
#include "tst_shell_wizards.moc"
