#include "diskchange.h"
#include "evaluationgate.h"
#include "shellfixture.h"
#include "standindevice.h"

#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "project/core/projectdevicelink.h"

#include "document/diagramfile.h"
#include "imageframes.h"
#include "model/arrowloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/baragrid.h"
#include "scene/itemtypes.h"
#include "project/profilereader.h"
#include "project/promessagehandler.h"
#include "project/qmakeprofilenode.h"
#include "projectfile/prodeadline.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/currentdoptionsdialog.h"
#include "shell/finddialog.h"
#include "shell/gatetypessidebar.h"
#include "shell/gatetypessidebarwidgetfactory.h"
#include "shell/mainwidget.h"

#include "model/projectdatatree.h"
#include "project/panels/deviceconfigform.h"
#include "model/deviceconfigreader.h"
#include "model/projectdeviceconfiguration.h"
#include "records/netheader.h"
#include "database/sqliteconnector.h"

#include <coreplugin/documentmanager.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/progressmanager.h>
#include <extensionsystem/pluginmanager.h>
#include <coreplugin/navigationwidget.h>
#include <projectexplorer/baseprojectwizarddialog.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/projectnodes.h>
#include <projectexplorer/projecttreewidget.h>
#include <projectexplorer/projectwindow.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QThreadPool>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWizard>

#include <texteditor/basetexteditor.h>

#include <atomic>
#include <memory>
#include <time.h>

#include <fcntl.h>
#include <sys/stat.h>

// The way into the diagram editor through the host: File > New, the Projects tree,
// the Edit menu, printing and the startup project.
class TestShellHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void newProjectShowsInTheTree();
    void wizardDiagramTakesTheProjectOnceRead_data();
    void wizardDiagramTakesTheProjectOnceRead();
    void editMenuReachesTheDiagram();
    void ctrlPShowsTheGateTypes();
    void printCommands_data();
    void printCommands();
    void commandsFollowTheDiagramAfterADialog_data();
    void commandsFollowTheDiagramAfterADialog();
    void printFollowsTheDiagramAfterASimulation();
    void buildNamesTheProjectItBuilds();
    void startupProjectFollowsTheEditor();
    void startupProjectFromTheTree();
    void toolBarInsertsPackConnectors();
    void hostileProjectFileLeavesTheIdeUsable_data();
    void hostileProjectFileLeavesTheIdeUsable();
    void projectFileBeingRead_data();
    void projectFileBeingRead();
    void savingTheProjectFileKeepsTheGuiAnswering_data();
    void savingTheProjectFileKeepsTheGuiAnswering();
    void readingsAreFreedInTheWorkerPool();
    void buildAfterAnEditBuildsWhatTheFileHolds();
    void closingDuringAnEvaluationDoesNotWait_data();
    void closingDuringAnEvaluationDoesNotWait();
    void commandsWaitForTheReading_data();
    void commandsWaitForTheReading();
    void closingCancelsAWaitingCommand_data();
    void closingCancelsAWaitingCommand();
    void aFailedReadingRefusesTheWaitingCommand_data();
    void aFailedReadingRefusesTheWaitingCommand();
    void anIncludeTheParserGivesUpOnFailsTheReading();
    void aMendedFileIsReadAgain_data();
    void aMendedFileIsReadAgain();
    void aProjectFileShownInItsEditorIsReadByBoth_data();
    void aProjectFileShownInItsEditorIsReadByBoth();
    void anIncludeChangedOnDiskIsBuiltAsItIsNow_data();
    void anIncludeChangedOnDiskIsBuiltAsItIsNow();
    void anIncludeThatCannotBeReadRefusesTheBuild_data();
    void anIncludeThatCannotBeReadRefusesTheBuild();
    void aPathAskedAboutIsBuiltAsItIsNow_data();
    void aPathAskedAboutIsBuiltAsItIsNow();
    void diagramOpenedWithItsProjectIsTheProjects_data();
    void diagramOpenedWithItsProjectIsTheProjects();
    void convertedProjectTakesOnlyKnownDevices_data();
    void convertedProjectTakesOnlyKnownDevices();
    void ladderEditedBeforeItsProjectIsShownAsLadder();
    void aDiagramChangedOnDiskIsBuiltAsItIsNow_data();
    void aDiagramChangedOnDiskIsBuiltAsItIsNow();
    void untouchedProjectLeavesItsFilesAsTheyWere();
    void anOpenDiagramIsItsFileToo_data();
    void anOpenDiagramIsItsFileToo();
    void noToReloadKeepsTheEditsAndTheSaveAsksAgain_data();
    void noToReloadKeepsTheEditsAndTheSaveAsksAgain();
    void theWatcherSeesEveryChangeOfAnOpenDiagram_data();
    void theWatcherSeesEveryChangeOfAnOpenDiagram();
    void oneFileChangedBoxAtATime();
    void saveProjectAsSaysWhatTheCopyHolds_data();
    void saveProjectAsSaysWhatTheCopyHolds();

private:
    // The item clicked in the editor's view and moved down with the arrow key.
    static void moveDownWithAKey(Nodewright *editor, QGraphicsItem *item);
    // The project file and a diagram handed to the host as "lumaflow p.kvopro p/main.kvo"
    // does (diagramFirst: as File > Open does with both chosen, in the folder's order),
    // the project held in the worker pool until both are open (or, readWhileBoxUp, until
    // a box the diagram's load shows runs its own modal loop): the diagram's editor once
    // the project is read.
    Nodewright *openTogether(const QString &projectFile, const QString &diagram, bool diagramFirst,
                             bool readWhileBoxUp);
    QAction *editMenuAction(const QString &text) const;
    QAction *fileMenuAction(const QString &text) const;
    Nodewright *openClickedDiagram(const QString &name);
    static void clickBlock(Nodewright *editor, int number);
    static TextEditor::BaseTextEditor *appendInProjectFileEditor(LumaflwProject *project, const QString &text);
    // Build through its command with the project as the startup project: the image written.
    static QByteArray buildImage(LumaflwProject *project);
    // The image Build writes for the project <name>/<name>.kvopro, opened and read first
    // (empty when it cannot be opened or built).
    QByteArray imageOfAFreshOpening(const QString &name) const;
    static bool anyWrittenContains(const QSignalSpy &written, const QString &text);
    // What the Output pane shows of a build: waiting for the project file, cancelled by
    // Close Project, the image written.
    static QString waitingLine(const QString &projectFile);
    // kept: what the build saved before it waited, as the line names it (empty: nothing).
    static QString cancelledLine(const QString &projectFile, const QString &kept = QString());
    static QString outputCreatedLine(const QString &image);
    static QByteArray contents(const QString &path);
    // The refusal of a Build after a reading that failed at the file (the project file
    // itself, or a file it reads).
    static QString unreadRefusal(const QString &projectFile, const QString &failedAt);
    // A diagram of one constant block, 7, numbered apart from the plant's.
    static QByteArray constantDiagram();
    // The same diagram with the constant 9.
    static QByteArray nineDiagram();
    // The project of copyForEdit listing extra.kvo, opened; for a link, extra.kvo leads to
    // seven.kvo (its change points it at nine.kvo, a file beside it).
    LumaflwProject *openWithExtra(const QString &name, quint16 port, bool asLink);
    // extra.kvo changed by another program: "in place", "cp" (the cp program copying
    // nine.kvo over it), "renamed over", "old time kept", "deleted" or "link retargeted".
    static bool changeExtra(const QString &extra, const QString &how);
    // The diagram's one block moved with a key: an unsaved edit.
    bool editExtra(LumaflwProject *project, Nodewright *shown);
    // The boxes recorded whose title or text holds the text.
    static QList<UserPrompt::Record> boxesWith(const QString &text);
    static int countWritten(const QSignalSpy &written, const QString &text);
    // A copy of the plant project for an edit: extra.kvo, a diagram of one constant block, beside main.kvo
    // (listed when the edit removes it), the device's address at the stand-in's port.
    LumaflwProject *openForEdit(const QString &name, const QString &edit, quint16 port);
    // The same project written, not opened, with extra.kvo holding extra; its project file.
    QString copyForEdit(const QString &name, const QString &edit, quint16 port,
                        const QByteArray &extra = constantDiagram());
    // The edit made as a user makes it: "display option" (Show Block Number unticked in
    // the Display Options panel), "add existing file", "remove file" (the project tree's
    // menu), "project-file editor save" (a line appended, Ctrl+S).
    bool makeEdit(LumaflwProject *project, const QString &edit);
    // "Build" (twice for "Build twice"), "Start" (the Simulation form's button) or "Send"
    // (the Run command), as a user gives it.
    void giveCommand(const QString &command);
    // The project's link to the stand-in device, and the Run command enabled.
    bool connectDevice(LumaflwProject *project, StandInDevice *device);
    // The project made the startup one of the session and of the plug-in, its image
    // removed; for "Send", linked to the device.
    bool prepareForCommand(LumaflwProject *project, const QString &command, StandInDevice *device);
    // The project closed with Close Project and opened again from its file; null when it
    // stayed open.
    static LumaflwProject *closeAndOpenAgain(QPointer<LumaflwProject> &project);
    QPushButton *simulationButton(const char *name) const;
    // A tab of the project's settings (Projects mode) brought up; null when it has none.
    // The mode bar's button of a mode, clicked.
    void clickMode(const char *id) const;
    std::unique_ptr<ShellHost> m_host;
    // The titles of the tasks the status bar showed while a box of openTogether was up.
    QStringList m_tasksShownWithBox;
};

void TestShellHost::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    QVERIFY(m_host->showActive());
}

void TestShellHost::cleanupTestCase()
{
    m_host.reset();
}

void TestShellHost::init()
{
    UserPrompt::startRecording();
}

void TestShellHost::cleanup()
{
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::stopRecording();
    ShellHost::closeEverything();
}

void TestShellHost::newProjectShowsInTheTree()
{
    QTreeView *tree = m_host->projectTree();
    QVERIFY(tree);
    const QString folder = m_host->dir.filePath(QStringLiteral("fresh"));
    QDir().mkpath(folder);
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        if (ShellHost::chooseProjectWizard(dialog))
            return int(QDialog::Accepted);
        if (auto *wizard = qobject_cast<ProjectExplorer::BaseProjectWizardDialog *>(&dialog)) {
            wizard->setPath(folder);
            wizard->setProjectName(QStringLiteral("press"));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    ShellHost::commandAction(Core::Constants::NEW)->trigger();
    QCOMPARE(ProjectExplorer::SessionManager::projects().size(), 1);
    ProjectExplorer::Project *project = ProjectExplorer::SessionManager::projects().first();

    // The sidebar, on screen since the start, shows the project at once (being read
    // until its evaluation arrives).
    const QModelIndex row = tree->model()->index(0, 0);
    QVERIFY(row.data().toString().startsWith(QStringLiteral("press")));
    QVERIFY(ShellHost::waitUntilOpened(qobject_cast<LumaflwProject *>(project)));
    QCOMPARE(row.data().toString(), QStringLiteral("press"));
    QVERIFY(tree->visualRect(row).isValid());
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(QFileInfo(editor->document()->filePath()).fileName(), QStringLiteral("main.kvo"));
    QCOMPARE(static_cast<ProjectExplorer::Project *>(static_cast<DiagramFile *>(editor->document())->project()), project);
}

void TestShellHost::wizardDiagramTakesTheProjectOnceRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diagramBefore");
    QTest::addColumn<bool>("ladder");
    QTest::newRow("views opened before any diagram") << "first" << false << false;
    QTest::newRow("views filled by a diagram closed since") << "second" << true << false;
    QTest::newRow("ladder chosen") << "third" << true << true;
}

// File > New > Corvanta KVO Project, its pages gone through with their defaults (function
// blocks, CPU LFC-1610.E): main.kvo opens while the project is still being read. Once
// read, with no tab switch, the diagram is the project's, the Gate Types view offers the
// physical I/O, Digital Input is placed with a click and the BlockPacks view names the
// project's "lib" folder.
void TestShellHost::wizardDiagramTakesTheProjectOnceRead()
{
    QFETCH(QString, name);
    QFETCH(bool, diagramBefore);
    QFETCH(bool, ladder);
    // The views are on screen before the wizard.
    if (diagramBefore)
        QVERIFY(ShellHost::openDiagram(m_host->write(QStringLiteral("loose/before.kvo"),
                                                     ShellHost::fixture(QStringLiteral("plant/main.kvo")))));
    Core::NavigationWidget *navigation = m_host->window->navigationWidget();
    navigation->activateSubWidget(Core::Id("Projects"));
    navigation->activateSubWidget(Core::Id("GateTypes"));
    QVERIFY(!GateTypesSidebarWidgetFactory::sidebars.isEmpty());
    GateTypesSidebar *gates = GateTypesSidebarWidgetFactory::sidebars.last();
    std::unique_ptr<BlockPackSidebar> packs(static_cast<BlockPackSidebar *>(
        ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
    Core::EditorManager::closeAllEditors(false);

    const QString folder = m_host->dir.filePath(name);
    QStringList pages;
    m_host->newProjectByWizard(name, ladder, &pages);
    QVERIFY2(pages.size() >= 3, qPrintable(pages.join(QLatin1String(", "))));
    QCOMPARE(ProjectExplorer::SessionManager::projects().size(), 1);
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projects().first());
    QVERIFY(project);
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    const QString main = QDir::cleanPath(folder + QStringLiteral("/main.kvo"));
    QCOMPARE(editor->document()->filePath(), main);
    QVERIFY2(project->isOpening(), "the project was read before its diagram opened");

    QVERIFY(ShellHost::waitUntilOpened(project));
    QCoreApplication::processEvents();
    QCOMPARE(Core::EditorManager::currentEditor(), static_cast<Core::IEditor *>(editor));
    auto *diagram = static_cast<DiagramFile *>(editor->document());
    QCOMPARE(diagram->project(), project);
    QVERIFY(diagram->projectData());
    QCOMPARE(project->projectTree()->getData(main), diagram->projectData());
    QCOMPARE(Core::EditorManager::openEditor(main), static_cast<Core::IEditor *>(editor));

    const auto packsNameTheProjectsFolder = [&] {
        return packs->listWidget()->isHidden()
               && packs->emptyLabel()->text()
                      == QStringLiteral("No block packs. Block packs (.skvo files) saved in the project's \"lib\" "
                                        "folder, %1, are listed here.")
                             .arg(QDir::toNativeSeparators(folder + QStringLiteral("/lib")));
    };
    QTreeWidget *tree = gates->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QVERIFY(tree);
    QTRY_VERIFY(tree->isVisible());
    if (ladder) {
        // Rungs: no physical I/O blocks, a busbar port on every row.
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Physical I/O Blocks"));
        QVERIFY(tree->topLevelItem(0)->isHidden());
        QVERIFY(editor->scene()->isLadder());
        QVERIFY(!editor->scene()->ladderGrid()->rows.isEmpty());
        QCOMPARE(editor->scene()->ladderGrid()->busbarPorts.size(), editor->scene()->ladderGrid()->rows.size());
        QVERIFY2(packsNameTheProjectsFolder(), qPrintable(packs->emptyLabel()->text()));
        return;
    }

    // Digital Input, chosen in the view and placed with a click.
    QTreeWidgetItem *input = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !input; ++it)
        if ((*it)->type() == 1001 + 28)
            input = *it;
    QVERIFY(input);
    QCOMPARE(input->parent()->text(0), QStringLiteral("Physical I/O Blocks"));
    QVERIFY(!input->isDisabled());
    tree->scrollToItem(input);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(input).center());
    QGraphicsView *view = editor->scene()->views().first();
    QTRY_VERIFY(view->isVisible());
    const QList<BaseItem *> before = editor->scene()->blockItems();
    const QPointF at(300, 200);
    view->ensureVisible(QRectF(at, QSizeF(1, 1)), 20, 20);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(at));
    QList<BaseItem *> placed;
    for (BaseItem *item : editor->scene()->blockItems())
        if (!before.contains(item))
            placed.append(item);
    QCOMPARE(placed.size(), 1);
    QCOMPARE(placed.first()->blockType(), 28);

    // The BlockPacks view says where the project's packs go.
    QVERIFY2(packsNameTheProjectsFolder(), qPrintable(packs->emptyLabel()->text()));
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        QVERIFY2(!record.dialogClass.isEmpty(), qPrintable(record.text));
}

QAction *TestShellHost::editMenuAction(const QString &text) const
{
    for (QAction *action : m_host->window->editMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QAction *TestShellHost::fileMenuAction(const QString &text) const
{
    for (QAction *action : m_host->window->fileMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A loose diagram, in front, with block 10 clicked.
Nodewright *TestShellHost::openClickedDiagram(const QString &name)
{
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("loose/") + name, ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    if (editor)
        clickBlock(editor, 10);
    return editor;
}

void TestShellHost::clickBlock(Nodewright *editor, int number)
{
    QGraphicsView *view = editor->scene()->views().first();
    QTRY_VERIFY(view->isVisible());
    BaseItem *block = editor->scene()->findBlockItem(0, number, 0);
    QVERIFY(block);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(block->sceneBoundingRect().center()));
    QVERIFY(block->isSelected());
    QTRY_VERIFY(view->hasFocus());
}

void TestShellHost::editMenuReachesTheDiagram()
{
    m_host->openProject(QStringLiteral("plant"), QStringLiteral("menus"));
    Nodewright *editor = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("menus/main.kvo")));
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    clickBlock(editor, 10);

    // The Edit menu opened from the keyboard still serves the diagram.
    QMenu *edit = m_host->window->editMenu();
    QTest::keyClick(m_host->window.get(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(edit->isVisible());
    for (const QString &text : {QStringLiteral("Cu&t"), QStringLiteral("&Copy"), QStringLiteral("Select &All")}) {
        QAction *action = editMenuAction(text);
        QVERIFY2(action && action->isEnabled(), qPrintable(text));
    }
    edit->hide();
    // The menu's activation may still be queued: once it is through, the window takes it back.
    QCoreApplication::processEvents();
    m_host->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    editMenuAction(QStringLiteral("&Copy"))->trigger();
    QAction *paste = editMenuAction(QStringLiteral("&Paste"));
    QVERIFY(paste->isEnabled());
    const int before = scene->blockItems().size();
    paste->trigger();
    QCOMPARE(scene->blockItems().size(), before + 1);
    // The paste is one step, named after it.
    QAction *undo = editMenuAction(QStringLiteral("&Undo  ,Paste"));
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(scene->blockItems().size(), before);

    // Another diagram opened meanwhile takes nothing from this one.
    Nodewright *other = ShellHost::openDiagram(
        m_host->write(QStringLiteral("loose/other.kvo"), ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    QVERIFY(other && other != editor);
    Core::EditorManager::activateEditor(editor);
    clickBlock(editor, 10);
    paste->trigger();
    QCOMPARE(scene->blockItems().size(), before + 1);
    QCOMPARE(other->scene()->blockItems().size(), before);

    // The keys of the Edit menu reach the diagram as well.
    QTest::keyClick(scene->views().first()->viewport(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(scene->blockItems().size(), before + 2);
}

void TestShellHost::ctrlPShowsTheGateTypes()
{
    Nodewright *editor = openClickedDiagram(QStringLiteral("keys.kvo"));
    QVERIFY(editor);
    Core::NavigationWidget *sidebar = m_host->window->navigationWidget();
    Core::NavigationSubWidget *first = sidebar->subWidgets().first();
    for (Core::INavigationWidgetFactory *factory : sidebar->factories())
        if (factory->id() == Core::Id("Projects"))
            first->setFactory(factory);
    QCOMPARE(first->factory()->id(), Core::Id("Projects"));
    QTest::keyClick(editor->scene()->views().first()->viewport(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(first->factory()->id(), Core::Id("GateTypes"));
}

void TestShellHost::printCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("print") << "&Print...";
    QTest::newRow("print preview") << "Print Pre&view";
}

void TestShellHost::printCommands()
{
    QFETCH(QString, text);
    QAction *command = fileMenuAction(text);
    QVERIFY(command);
    QVERIFY(!command->isEnabled());
    QVERIFY(openClickedDiagram(QStringLiteral("print.kvo")));
    QVERIFY(command->isEnabled());
    // The print job starts with the choice of where the output goes; cancelled here.
    UserPrompt::setScriptedAnswer(QDialog::Rejected);
    command->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().dialogClass, QStringLiteral("QDialog"));
}

namespace {
enum DialogWay {
    FindClosed,
    FindEscaped,
    OptionsAccepted,
    OptionsRejected,
    SettingsAccepted,
    SettingsRejected,
    NewEscaped,
    NewCancelled,
    BlockDialogAtOnce
};
} // namespace

void TestShellHost::commandsFollowTheDiagramAfterADialog_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Find, Close") << int(FindClosed);
    QTest::newRow("Find, Escape") << int(FindEscaped);
    QTest::newRow("Options, OK") << int(OptionsAccepted);
    QTest::newRow("Options, Cancel") << int(OptionsRejected);
    QTest::newRow("Diagram Settings, OK") << int(SettingsAccepted);
    QTest::newRow("Diagram Settings, Cancel") << int(SettingsRejected);
    QTest::newRow("Ctrl+N, Escape") << int(NewEscaped);
    QTest::newRow("Ctrl+N, Cancel") << int(NewCancelled);
    QTest::newRow("block dialog, OK at once") << int(BlockDialogAtOnce);
}

// A dialog opened from the diagram takes the keyboard and is closed: the diagram has it
// back, so Print is offered and Ctrl+N reaches File > New without a click on the diagram.
void TestShellHost::commandsFollowTheDiagramAfterADialog()
{
    QFETCH(int, way);
    const QString name = QStringLiteral("dialog%1").arg(way);
    QVERIFY(m_host->openProject(QStringLiteral("plant"), name));
    Nodewright *editor = ShellHost::openDiagram(m_host->dir.filePath(name + QStringLiteral("/main.kvo")));
    QVERIFY(editor);
    clickBlock(editor, 10);
    QAction *print = fileMenuAction(QStringLiteral("&Print..."));
    QVERIFY(print && print->isEnabled());

    if (way == FindClosed || way == FindEscaped) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        // The Find button takes the key and clicks itself a moment later.
        QTRY_VERIFY(FindDialog::current() && FindDialog::current()->isVisible());
        QPointer<FindDialog> find = FindDialog::current();
        QTRY_VERIFY(find->isActiveWindow() && QApplication::focusWidget());
        QVERIFY(!print->isEnabled());
        if (way == FindClosed) {
            auto *close = find->findChild<QPushButton *>(QStringLiteral("pushButton_2"));
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QVERIFY(!find || !find->isVisible());
    } else if (way == BlockDialogAtOnce) {
        // Opened with a double click and closed before the window system made it the
        // active window: its activation comes after it closed.
        QGraphicsView *view = editor->scene()->views().first();
        auto *block = static_cast<ChildItem *>(editor->scene()->findBlockItem(0, 10, 0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view->mapFromScene(block->sceneBoundingRect().center()));
        QPointer<MDialog> dialog = block->dialog();
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(!dialog || !dialog->isVisible());
        // What the window system queued meanwhile is handled (the dialog's deletion is
        // not): the diagram has the keyboard and Print serves it.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QVERIFY(dialog);
        QVERIFY(print->isEnabled());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && editor->widget()->isAncestorOf(focus));
    } else if (way == SettingsAccepted || way == SettingsRejected) {
        MainWidget *main = editor->editorWidget()->mainWidget();
        auto *settings = main->findChild<QAction *>(QStringLiteral("actionAyarlar"));
        QVERIFY(settings);
        settings->trigger();
        CurrentDoptionsDialog *dialog = main->settingsDialog();
        QVERIFY(dialog && dialog->isVisible());
        QTRY_VERIFY(dialog->isActiveWindow() && QApplication::focusWidget());
        QVERIFY(!print->isEnabled());
        dialog->findChild<QDialogButtonBox *>()
            ->button(way == SettingsAccepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
        QVERIFY(!dialog->isVisible());
    } else {
        // The dialog's own modal loop runs; it is closed once it has the keyboard (or
        // after many looks, so that a dialog never given the keyboard fails the test).
        const bool accepted = way == OptionsAccepted;
        const bool escaped = way == NewEscaped;
        bool printWhileOpen = true;
        UserPrompt::setDialogHandler([accepted, escaped, print, &printWhileOpen](QDialog &dialog) {
            auto *closer = new QTimer(&dialog);
            auto looks = std::make_shared<int>(0);
            const auto close = [&dialog, closer, accepted, escaped, print, &printWhileOpen, looks] {
                if ((!dialog.isActiveWindow() || !QApplication::focusWidget()) && ++*looks < 500)
                    return;
                closer->stop();
                printWhileOpen = print->isEnabled();
                if (escaped) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    return;
                }
                auto *buttons = dialog.findChild<QDialogButtonBox *>();
                buttons->button(accepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            };
            QObject::connect(closer, &QTimer::timeout, &dialog, close);
            closer->start(10);
            return dialog.exec();
        });
        const bool newItem = way == NewEscaped || way == NewCancelled;
        if (newItem) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        } else {
            QAction *options = nullptr;
            for (QAction *action : m_host->window->toolsMenu()->actions())
                if (action->text() == QStringLiteral("&Options..."))
                    options = action;
            QVERIFY(options);
            options->trigger();
        }
        UserPrompt::setDialogHandler(nullptr);
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().dialogClass,
                 newItem ? QStringLiteral("Core::NewDialog") : QStringLiteral("Core::OptionsDialog"));
        QVERIFY(!printWhileOpen);
    }

    QTRY_VERIFY(print->isEnabled());
    QVERIFY(ShellHost::commandAction(Core::Constants::PRINTPREVIEW)->isEnabled());
    QTRY_VERIFY(QApplication::focusWidget() && editor->widget()->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(print->isEnabled());
    QWidget *focus = QApplication::focusWidget();
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QDialog::Rejected);
    QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().dialogClass, QStringLiteral("Core::NewDialog"));
}

// Start and Stop in the Simulation mode, back to Edit with the diagram in front: the
// print commands serve the diagram at once, without a click on it.
void TestShellHost::printFollowsTheDiagramAfterASimulation()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("afterrun"));
    QVERIFY(project);
    Nodewright *editor = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("afterrun/main.kvo")));
    QVERIFY(editor);
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    clickBlock(editor, 10);
    QAction *print = fileMenuAction(QStringLiteral("&Print..."));
    QAction *preview = ShellHost::commandAction(Core::Constants::PRINTPREVIEW);
    QVERIFY(print && preview && print->isEnabled() && preview->isEnabled());

    clickMode("Simulation");
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id("Simulation"));
    QVERIFY(print->isEnabled() && preview->isEnabled());
    QTest::mouseClick(simulationButton("startSim"), Qt::LeftButton);
    QVERIFY(m_host->plugin->isSimulationActive());
    QTest::mouseClick(simulationButton("stopSim"), Qt::LeftButton);
    QVERIFY(!m_host->plugin->isSimulationActive());
    clickMode(Core::Constants::MODE_EDIT);
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id(Core::Constants::MODE_EDIT));
    QCoreApplication::processEvents();
    QVERIFY(print->isEnabled());
    QVERIFY(preview->isEnabled());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && editor->widget()->isAncestorOf(focus));
}

// The Project mode shows "first" with a display option ticked: Build builds the startup
// project (the project-file editor the panel opened makes "first" that one), and the
// Output pane's first line of the build names it, the other project untouched.
void TestShellHost::buildNamesTheProjectItBuilds()
{
    LumaflwProject *first = m_host->openProject(QStringLiteral("plant"), QStringLiteral("first"));
    LumaflwProject *hand = m_host->openProject(QStringLiteral("plant"), QStringLiteral("hand"));
    QVERIFY(first && hand);
    ProjectExplorer::SessionManager::setStartupProject(hand);
    QFile::remove(first->projectBinaryPath());
    QFile::remove(hand->projectBinaryPath());

    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    ProjectExplorer::Internal::ProjectWindow *window = m_host->projectExplorer->proWindow();
    window->setCurrentProject(first);
    QTabWidget *tabs = window->tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QLatin1String("Display Options"))
            tabs->setCurrentIndex(i);
    auto *box = tabs->currentWidget()->findChild<QCheckBox *>(QStringLiteral("checkBox_bnumber"));
    QVERIFY(box && box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
    QVERIFY(!box->isChecked());

    auto *built = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::startupProject());
    QVERIFY(built == first || built == hand);
    LumaflwProject *other = built == first ? hand : first;
    QAction *build = ShellHost::commandAction("ProjectExplorer.Build");
    QCOMPARE(build->text(), QStringLiteral("Build"));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    build->trigger();
    // The panel's edit is saved first: the build may wait while the file is read.
    QTRY_VERIFY(anyWrittenContains(written, outputCreatedLine(built->projectBinaryPath())));
    QCOMPARE(QTextDocumentFragment::fromHtml(written.first().first().toString()).toPlainText().trimmed(),
             QStringLiteral("> Building %1 (%2)")
                 .arg(built->displayName(), QDir::toNativeSeparators(built->projectFilePath())));
    QVERIFY(QFile::exists(built->projectBinaryPath()));
    QVERIFY(!QFile::exists(other->projectBinaryPath()));
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellHost::clickMode(const char *id) const
{
    auto *bar = m_host->window->findChild<QToolBar *>(QStringLiteral("ModeBar"));
    QVERIFY(bar);
    for (QAction *action : bar->actions())
        if (action->objectName() == QLatin1String(id)) {
            QWidget *button = bar->widgetForAction(action);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no mode %1 in the mode bar").arg(QLatin1String(id))));
}

void TestShellHost::startupProjectFollowsTheEditor()
{
    LumaflwProject *first = m_host->openProject(QStringLiteral("plant"), QStringLiteral("first"));
    LumaflwProject *second = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("second"));
    QVERIFY(first && second);
    QCOMPARE(ProjectExplorer::SessionManager::startupProject(), first);
    QCOMPARE(m_host->plugin->currentProject(), first);

    Nodewright *secondMain = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("second/main.kvo")));
    QVERIFY(secondMain);
    QCOMPARE(ProjectExplorer::SessionManager::startupProject(), second);
    QCOMPARE(m_host->plugin->currentProject(), second);
    QVERIFY(ShellHost::commandAction("Halvorix.ProjectInfo")->isEnabled());

    Nodewright *firstMain = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("first/main.kvo")));
    QVERIFY(firstMain);
    QCOMPARE(m_host->plugin->currentProject(), first);
    Core::EditorManager::activateEditor(secondMain);
    QCOMPARE(m_host->plugin->currentProject(), second);

    // A diagram of no project leaves the startup project as it is.
    QVERIFY(openClickedDiagram(QStringLiteral("alone.kvo")));
    QCOMPARE(m_host->plugin->currentProject(), second);
}

void TestShellHost::startupProjectFromTheTree()
{
    LumaflwProject *first = m_host->openProject(QStringLiteral("plant"), QStringLiteral("treeA"));
    LumaflwProject *second = m_host->openProject(QStringLiteral("rungs"), QStringLiteral("treeB"));
    QVERIFY(first && second);
    QTreeView *tree = m_host->projectTree();
    auto *treeWidget = qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(tree->parentWidget());
    QVERIFY(treeWidget);
    ProjectExplorer::Internal::FlatModel *model = treeWidget->model();
    auto rowOf = [model](ProjectExplorer::Project *project) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->nodeForIndex(model->index(row, 0)) == project->rootProjectNode())
                return model->index(row, 0);
        return QModelIndex();
    };
    // The startup project is the bold one.
    const QModelIndex secondRow = rowOf(second);
    QVERIFY(secondRow.isValid());
    QVERIFY(!secondRow.data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(rowOf(first).data(Qt::FontRole).value<QFont>().bold());

    std::unique_ptr<QMenu> menu(treeWidget->contextMenuFor(second->rootProjectNode()));
    QAction *choose = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Set \"treeB\" as Startup Project"))
            choose = action;
    QVERIFY(choose);
    choose->trigger();
    QCOMPARE(ProjectExplorer::SessionManager::startupProject(), second);
    QCOMPARE(m_host->plugin->currentProject(), second);
    QVERIFY(secondRow.data(Qt::FontRole).value<QFont>().bold());

    // The startup project's own menu does not offer it again.
    menu.reset(treeWidget->contextMenuFor(second->rootProjectNode()));
    for (QAction *action : menu->actions())
        QVERIFY(!action->text().startsWith(QStringLiteral("Set ")));
}

void TestShellHost::toolBarInsertsPackConnectors()
{
    Nodewright *editor = openClickedDiagram(QStringLiteral("pack.kvo"));
    QVERIFY(editor);
    MainWidget *widget = editor->editorWidget()->mainWidget();
    QToolButton *button = nullptr;
    for (QToolButton *candidate : widget->toolBar()->findChildren<QToolButton *>())
        if (candidate->toolTip() == QStringLiteral("Subroutine I/O s"))
            button = candidate;
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QVERIFY(!editor->scene()->hasLibIOConnectors());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QGraphicsView *view = editor->scene()->views().first();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(QPointF(200, editor->scene()->sceneRect().bottom() - 200)));
    QVERIFY(editor->scene()->hasLibIOConnectors());
    // The diagram now saves only as a block pack, as the box says.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(!ShellHost::commandAction(Core::Constants::SAVE)->isEnabled());
}



void TestShellHost::hostileProjectFileLeavesTheIdeUsable_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("listed");
    // Build before the file is mended: 0 not pressed, 1 with no diagram open, 2 with one open.
    QTest::addColumn<int>("buildBeforeMending");
    // The message as the Output pane shows it; %1 stands for "<project file>(<line>)".
    QTest::newRow("cat of a device") << QByteArray("X = $$cat(/dev/zero)") << QString() << true << 0;
    // A file the project includes and cannot read fails the reading, said at its line.
    QTest::newRow("include of a device")
        << QByteArray("include(/dev/zero)") << QStringLiteral("%1: Cannot read /dev/zero: Not a regular file")
        << false << 0;
    // An abandoned evaluation is a failed one: its file nodes go until the file is mended,
    // and nothing is built or asked from values it did not give.
    const QString nested = QStringLiteral("((a{0,999}){0,999}){0,999}");
    const QByteArray nestedLine = QStringLiteral("X = a\ncontains(X, \"%1\"): message(m)").arg(nested).toUtf8();
    const QString nestedMessage = QStringLiteral("%1: Evaluation too large (the pattern '") + nested
                                  + QStringLiteral("' in 'contains' repeats more than 100000 times).");
    QTest::newRow("nested repetitions in contains") << nestedLine << nestedMessage << false << 0;
    QTest::newRow("nested repetitions, Build with no diagram open") << nestedLine << nestedMessage << false << 1;
    QTest::newRow("nested repetitions, Build with the diagram open") << nestedLine << nestedMessage << false << 2;
}

// A project file that reads a device or compiles a runaway pattern: opening it shows
// the evaluator's message and the IDE goes on: the diagram opens, the Projects tree
// lists it (once the file is mended, where the evaluation was abandoned), and Build
// makes the image that the untouched project makes.
void TestShellHost::hostileProjectFileLeavesTheIdeUsable()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    QFETCH(bool, listed);
    QFETCH(int, buildBeforeMending);
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QLatin1Char(' '), QLatin1Char('_'))
                             .remove(QLatin1Char(','));
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QByteArray plain = ShellHost::fixture(QStringLiteral("plant/plant.kvopro"));
    const int lineNo = plain.count('\n') + line.count('\n') + 1;
    const QByteArray hostile = plain + line + '\n';
    m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(), hostile);

    // Were the device question answered, the project's devices would be replaced.
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    Core::ICore::openFiles({file});
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
    QVERIFY(project);
    // The evaluation runs in the worker pool: the project is open, being read.
    QVERIFY(project->isOpening());
    QVERIFY(ShellHost::waitUntilOpened(project));
    QString shown = message;
    shown.replace(QStringLiteral("%1"), QStringLiteral("%1(%2)").arg(file).arg(lineNo));
    auto isShown = [&written, &shown] {
        for (const QList<QVariant> &arguments : written)
            if (arguments.first().toString() == shown)
                return true;
        return false;
    };
    if (!message.isEmpty())
        QTRY_VERIFY2(isShown(), qPrintable(shown));

    const QString diagram = QFileInfo(file).absolutePath() + QStringLiteral("/main.kvo");
    if (buildBeforeMending) {
        if (buildBeforeMending == 2)
            QVERIFY(ShellHost::openDiagram(diagram));
        written.clear();
        QVERIFY(buildImage(project).isEmpty());
        QVERIFY(!QFile::exists(project->projectBinaryPath()));
        const QString refusal = QStringLiteral("The project file %1 could not be read; nothing is built from it "
                                               "until it is mended.")
                                    .arg(file)
                                    .toHtmlEscaped();
        QVERIFY2(anyWrittenContains(written, refusal), qPrintable(refusal));
        QFile projectFile(file);
        QVERIFY(projectFile.open(QIODevice::ReadOnly));
        QCOMPARE(projectFile.readAll(), hostile);
        for (const UserPrompt::Record &box : UserPrompt::recorded())
            QVERIFY2(!box.text.contains(QStringLiteral("Replace the CPU module")), qPrintable(box.text));
    }

    Nodewright *editor = ShellHost::openDiagram(diagram);
    QVERIFY(editor);
    QVERIFY(!editor->scene()->blockItems().isEmpty());

    if (!listed) {
        QSignalSpy evaluated(project, &LumaflwProject::proFilesEvaluated);
        m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(), plain);
        // The host's watcher takes the mend now, not at its next look: the reading
        // waited for below is the mend's.
        Core::DocumentManager::checkForChanges();
        project->updateTimer()->setInterval(0);
        project->scheduleAsyncUpdate();
        QVERIFY(evaluated.wait(20000));
    }
    QTreeView *tree = m_host->projectTree();
    QVERIFY(tree);
    auto *treeWidget = qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(tree->parentWidget());
    QVERIFY(treeWidget);
    ProjectExplorer::Internal::FlatModel *model = treeWidget->model();
    QModelIndex found;
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty() && !found.isValid()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            ProjectExplorer::Node *node = model->nodeForIndex(index);
            if (node && node->path() == diagram)
                found = index;
            pending.append(index);
        }
    }
    QVERIFY(found.isValid());
    QCOMPARE(found.data().toString(), QStringLiteral("main.kvo"));

    const QByteArray image = buildImage(project);
    QVERIFY(!image.isEmpty());
    LumaflwProject *untouched = m_host->openProject(QStringLiteral("plant"), name + QStringLiteral("_untouched"));
    QVERIFY(untouched);
    QCOMPARE(image, buildImage(untouched));
}

void TestShellHost::projectFileBeingRead_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Build pressed meanwhile") << false;
    QTest::newRow("project closed meanwhile") << true;
}

// A project file whose evaluation takes seconds (a pattern of 249 groups tried in a
// loop of 100,000 passes): the project opens at once and says it is being read, the GUI
// answers meanwhile, Build waits for the reading with a line naming the file, and Close
// Project ends the evaluation and the waiting build without writing anything.
void TestShellHost::projectFileBeingRead()
{
    QFETCH(bool, close);
    const QString name = close ? QStringLiteral("closed_meanwhile") : QStringLiteral("built_meanwhile");
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QString groups = QString(249, QLatin1Char('(')) + QLatin1Char('a') + QString(249, QLatin1Char(')'));
    const QByteArray slow = ShellHost::fixture(QStringLiteral("plant/plant.kvopro"))
                            + QStringLiteral("X = a\nfor(i, 1..100000): contains(X, \"%1\"): Y = $$i\n")
                                  .arg(groups)
                                  .toUtf8();
    m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(), slow);

    bool fired = false;
    bool openingWhenFired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        auto *opened = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
        openingWhenFired = opened && opened->isOpening();
    });
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    Core::ICore::openFiles({file});
    QPointer<LumaflwProject> project =
        qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
    QVERIFY(project);
    QTRY_VERIFY(fired);
    QVERIFY(openingWhenFired);

    // The Projects tree says so.
    QTreeView *tree = m_host->projectTree();
    QVERIFY(tree);
    QModelIndex row;
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        if (tree->model()->index(i, 0).data(Qt::UserRole).toString() == file)
            row = tree->model()->index(i, 0);
    QVERIFY(row.isValid());
    QCOMPARE(row.data().toString(), QStringLiteral("%1 (being read)").arg(QFileInfo(file).completeBaseName()));

    const QString database = QFileInfo(file).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".data");
    const QByteArray databaseBefore = contents(database);
    if (!close) {
        QFile::remove(project->projectBinaryPath());
        ProjectExplorer::SessionManager::setStartupProject(project);
        written.clear();
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        QVERIFY(!QFile::exists(project->projectBinaryPath()));
        QVERIFY2(anyWrittenContains(written, waitingLine(file)), qPrintable(waitingLine(file)));
        QVERIFY(project->isOpening());
    }

    written.clear();
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QVERIFY(project.isNull());
    QVERIFY(!ProjectExplorer::SessionManager::projectForFile(file));
    QCoreApplication::processEvents();
    // Nothing said of the evaluation, nothing written: the project file, the database
    // (no device rows) and no image.
    for (const QList<QVariant> &arguments : qAsConst(written))
        QVERIFY2(!arguments.first().toString().contains(QStringLiteral("Giving up")),
                 qPrintable(arguments.first().toString()));
    // The waiting build says it is cancelled.
    QCOMPARE(anyWrittenContains(written, cancelledLine(file)), !close);
    QCOMPARE(contents(file), slow);
    QCOMPARE(contents(database), databaseBefore);
    QVERIFY(!QFile::exists(QFileInfo(file).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".bin")));
}

QByteArray TestShellHost::buildImage(LumaflwProject *project)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    return contents(project->projectBinaryPath());
}

QByteArray TestShellHost::imageOfAFreshOpening(const QString &name) const
{
    QPointer<LumaflwProject> project =
        ShellHost::openProjectFile(m_host->dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".kvopro")));
    if (!project || !ShellHost::waitUntilEvaluated(project))
        return QByteArray();
    return buildImage(project);
}

bool TestShellHost::anyWrittenContains(const QSignalSpy &written, const QString &text)
{
    return ShellHost::anyWrittenContains(written, text);
}

QString TestShellHost::waitingLine(const QString &projectFile)
{
    return QStringLiteral("The project file %1 is being read; the build waits until it is read.")
        .arg(projectFile)
        .toHtmlEscaped();
}

QByteArray TestShellHost::constantDiagram()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
           "    <DiagramVersion>18.0.04</DiagramVersion>\n    <ItemList>\n"
           "        <Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>11</BlockType>\n"
           "            <customBlockName></customBlockName>\n            <BlockCategory>11</BlockCategory>\n"
           "            <Options>2048</Options>\n            <LcdMenuDurum>0</LcdMenuDurum>\n"
           "            <value>7</value>\n            <edgetype>0</edgetype>\n            <ItemName></ItemName>\n"
           "            <ContactCoilType>0</ContactCoilType>\n            <FunctionNo>3002</FunctionNo>\n"
           "            <LocalBlockNo>-1</LocalBlockNo>\n            <Notes></Notes>\n"
           "            <LineDescription>Extra</LineDescription>\n            <CcBlock_number>-1</CcBlock_number>\n"
           "            <CcInputs></CcInputs>\n            <ItemPosX>300</ItemPosX>\n"
           "            <ItemPosY>600</ItemPosY>\n        </Item>\n    </ItemList>\n"
           "    <Scene>\n        <SceneRectWidth>1700</SceneRectWidth>\n"
           "        <SceneRectHeight>1200</SceneRectHeight>\n        <ItemCount>1</ItemCount>\n"
           "    </Scene>\n</DiagramFile>\n";
}

QString TestShellHost::cancelledLine(const QString &projectFile, const QString &kept)
{
    const QString end = kept.isEmpty()
                            ? QStringLiteral("nothing was written.")
                            : QStringLiteral("no image was written; what the build saved before it waited stays "
                                             "saved: %1.")
                                  .arg(kept);
    return QStringLiteral("The project %1 was closed before its file was read: the build that waited is "
                          "cancelled; %2")
        .arg(projectFile, end)
        .toHtmlEscaped();
}

QString TestShellHost::outputCreatedLine(const QString &image)
{
    return QStringLiteral("Output created at: ") + image;
}

QByteArray TestShellHost::contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the project file in its editor, current and focused, and appends the text.
TextEditor::BaseTextEditor *TestShellHost::appendInProjectFileEditor(LumaflwProject *project, const QString &text)
{
    auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(Core::EditorManager::openEditor(project->projectFilePath()));
    if (!editor)
        return nullptr;
    QWidget *widget = editor->editorWidget();
    widget->setFocus();
    editor->setCursorPosition(editor->position(TextEditor::BaseTextEditor::EndOfDoc));
    editor->insert(text);
    return editor;
}

void TestShellHost::savingTheProjectFileKeepsTheGuiAnswering_data()
{
    QTest::addColumn<QString>("appended");
    // Lines "Project MESSAGE: m" the file gives, 0: none.
    QTest::addColumn<int>("messages");
    // Whether the evaluation ends on the deadline: the worker's clock then moves on by
    // one step per turn of the GUI's event loop, else it stands still and only the
    // evaluation's first looks at it wait for a turn each.
    QTest::addColumn<bool>("deadline");
    const QString groups = QString(249, QLatin1Char('(')) + QLatin1Char('a') + QString(249, QLatin1Char(')'));
    QTest::newRow("slow file") << QStringLiteral("X = a\nfor(i, 1..100000): contains(X, \"%1\"): Y = $$i\n").arg(groups)
                               << 0 << true;
    QTest::newRow("message flood") << QStringLiteral("for(i, 1..99000): message(m)\n") << 99000 << false;
}

// The project file edited and saved with Ctrl+S in the IDE's editor: the save returns
// while the file is read in the worker pool, the GUI answers meanwhile and Build waits;
// a flood of messages reaches the Output pane capped. Once read, the build runs; a
// reading stopped on the deadline leaves the refusal.
void TestShellHost::savingTheProjectFileKeepsTheGuiAnswering()
{
    QFETCH(QString, appended);
    QFETCH(int, messages);
    QFETCH(bool, deadline);
    // The worker's clock moves this far per turn of the GUI's event loop.
    const qint64 step = qint64(ProDeadline::Seconds) * 1000000000 / 8;
    const QString name = QStringLiteral("saved_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    QPointer<LumaflwProject> project = m_host->openProject(QStringLiteral("plant"), name);
    QVERIFY(project);
    QVERIFY(project->projectFileRead());
    const QString file = project->projectFilePath();
    // Turns of the GUI's event loop the evaluation waits for at least.
    const int turns = ProDeadline::Seconds * 1000000000 / step;
    GateInstaller installed;
    installed.gate.lockedLooks = deadline ? -1 : turns;

    TextEditor::BaseTextEditor *editor = appendInProjectFileEditor(project, appended);
    QVERIFY(editor);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTimer tick;
    tick.setInterval(0);
    int ticks = 0;
    int ticksWhileRead = 0;
    bool beingReadAtFirstTick = false;
    connect(&tick, &QTimer::timeout, [&] {
        const bool reading = project && project->rootQmakeProjectNode()->parseInProgress();
        if (ticks++ == 0)
            beingReadAtFirstTick = reading;
        if (reading && installed.opened) {
            ++ticksWhileRead;
            installed.step(deadline ? step : 0);
        }
    });
    QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    tick.start();
    QTRY_VERIFY(ticks > 0);
    QVERIFY(beingReadAtFirstTick);
    QTRY_VERIFY(installed.gate.held > 0);
    QVERIFY(!project->projectFileRead());

    // Build meanwhile waits, naming the file.
    const QString binary = project->projectBinaryPath();
    QFile::remove(binary);
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QVERIFY(!QFile::exists(binary));
    QVERIFY2(anyWrittenContains(written, waitingLine(file)), qPrintable(waitingLine(file)));

    // The evaluation runs its course; the GUI goes on turning.
    installed.openGate();
    QVERIFY(QTest::qWaitFor([&] { return !project->rootQmakeProjectNode()->parseInProgress(); }, 30000));
    tick.stop();
    QVERIFY(!installed.gate.timedOut);
    QVERIFY(ticksWhileRead >= turns);
    QCoreApplication::processEvents();

    const QString shownMessage = QStringLiteral("Project MESSAGE: m");
    int shown = 0;
    QStringList closing;
    bool stopped = false;
    for (const QList<QVariant> &arguments : qAsConst(written)) {
        const QString text = arguments.first().toString();
        if (text == shownMessage)
            ++shown;
        else if (text.startsWith(QStringLiteral("... ")))
            closing.append(text);
        else if (text.contains(QStringLiteral("Evaluation too long")))
            stopped = true;
    }
    QCOMPARE(stopped, deadline);
    // The build ran once the reading ended: refused where the file could not be read.
    const QString refusal =
        QStringLiteral("The project file %1 could not be read; nothing is built from it until it is mended.")
            .arg(file)
            .toHtmlEscaped();
    QTRY_VERIFY(anyWrittenContains(written, deadline ? refusal : outputCreatedLine(binary)));
    QCOMPARE(QFile::exists(binary), !deadline);
    QVERIFY(!anyWrittenContains(written, deadline ? outputCreatedLine(binary) : refusal));
    if (deadline) {
        // Stopped in the appended loop, on its line.
        const QList<QByteArray> lines = contents(file).split('\n');
        int loopLine = 0;
        while (loopLine < lines.size() && !lines.at(loopLine).startsWith("for("))
            ++loopLine;
        QVERIFY(loopLine < lines.size());
        const QString stop = ProDeadline::message(file, loopLine + 1);
        QVERIFY2(anyWrittenContains(written, stop), qPrintable(stop));
    }
    if (!messages) {
        QCOMPARE(shown, 0);
        QVERIFY(closing.isEmpty());
        return;
    }
    QCOMPARE(shown, int(ProMessageHandler::MessagesShown));
    QCOMPARE(closing.size(), 1);
    const QRegularExpression more(QStringLiteral("^\\.\\.\\. (\\d+) more messages from (.+)$"));
    const QRegularExpressionMatch match = more.match(closing.first());
    QVERIFY2(match.hasMatch(), qPrintable(closing.first()));
    QCOMPARE(match.captured(2), file);
    QCOMPARE(match.captured(1).toInt(), messages - ProMessageHandler::MessagesShown);
}

// A project including a file of 200,000 variables (a reading long enough for the GUI
// thread to see each reader), opened and saved twice in its editor: each reading's
// readers and values are freed in the worker pool, never on the GUI thread (freeing
// the values there took about as long as the reading). How long the GUI thread waits
// meanwhile is a benchmark's.
void TestShellHost::readingsAreFreedInTheWorkerPool()
{
    const QString file =
        m_host->copyProjectIncludingVariables(QStringLiteral("plant"), QStringLiteral("million"), 200000);

    // However slow the machine, the readings run their course.
    struct StandingClock
    {
        StandingClock() { ProDeadline::setThreadClock([] { return qint64(0); }); }
        ~StandingClock() { ProDeadline::setThreadClock(nullptr); }
    } standing;
    // Each reading's reader, and the threads they were freed on (noted from any
    // thread, also after this test has ended).
    struct Freed
    {
        QMutex mutex;
        QList<QThread *> threads;
    };
    const auto freed = std::make_shared<Freed>();
    const auto freedOn = [freed] {
        QMutexLocker lock(&freed->mutex);
        return freed->threads;
    };
    QPointer<LumaflwProject> project;
    QSet<ProFileReader *> watched;
    auto watchReading = [&] {
        ProFileReader *reader = project ? project->rootQmakeProjectNode()->exactReader() : nullptr;
        if (!reader || watched.contains(reader))
            return;
        watched.insert(reader);
        connect(reader, &QObject::destroyed, reader,
                [freed] {
                    QMutexLocker lock(&freed->mutex);
                    freed->threads.append(QThread::currentThread());
                },
                Qt::DirectConnection);
    };
    // The lines are read slowly on a loaded machine or an instrumented build.
    const auto readingEnded = [&] {
        return QTest::qWaitFor([&] { return project->updateState() == LumaflwProject::Evaluated && !project->isOpening(); },
                               300000);
    };
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, [&] { watchReading(); });
    Core::ICore::openFiles({file});
    project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
    QVERIFY(project);
    watchReading();
    // From here the project is read in the worker pool.
    tick.start();
    QVERIFY(readingEnded());
    QVERIFY(project->projectFileRead());
    for (int save = 0; save < 2; ++save) {
        TextEditor::BaseTextEditor *editor =
            appendInProjectFileEditor(project, QStringLiteral("\n# saved %1\n").arg(save));
        QVERIFY(editor);
        QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!editor->document()->isModified());
        QTRY_COMPARE_WITH_TIMEOUT(watched.size(), save + 2, 60000);
        QVERIFY(readingEnded());
        QVERIFY(project->projectFileRead());
    }
    tick.stop();
    QThreadPool::globalInstance()->waitForDone();
    const QList<QThread *> threads = freedOn();
    QCOMPARE(threads.size(), 3);
    for (QThread *thread : threads)
        QVERIFY(thread != QCoreApplication::instance()->thread());
    Core::EditorManager::closeAllEditors(false);
}

// Build saves the project file edited in its editor first: it waits while the saved
// file is read, then builds what the file holds, the image a reopened project builds.
void TestShellHost::buildAfterAnEditBuildsWhatTheFileHolds()
{
    QPointer<LumaflwProject> project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("edited_then_built"));
    QVERIFY(project);
    const QString file = project->projectFilePath();
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());

    TextEditor::BaseTextEditor *editor = appendInProjectFileEditor(project, QStringLiteral("\nMAIN_DEVICE = LFC-2484.EG\n"));
    QVERIFY(editor);
    QVERIFY(editor->document()->isModified());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(buildImage(project).isEmpty());
    // Saved, and waiting while it is read.
    QVERIFY(!editor->document()->isModified());
    QVERIFY(contents(file).endsWith("MAIN_DEVICE = LFC-2484.EG\n"));
    QVERIFY2(anyWrittenContains(written, waitingLine(file)), qPrintable(waitingLine(file)));

    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const QString binary = project->projectBinaryPath();
    QTRY_VERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
    const QByteArray edited = contents(binary);
    QVERIFY(!edited.isEmpty());
    QVERIFY(edited != before);
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        QVERIFY2(!box.text.contains(QStringLiteral("Replace the CPU module")), qPrintable(box.text));

    Core::EditorManager::closeEditor(editor, false);
    LumaflwProject *reopened = closeAndOpenAgain(project);
    QVERIFY(project.isNull());
    QVERIFY(reopened);
    QCOMPARE(buildImage(reopened), edited);
}

void TestShellHost::closingDuringAnEvaluationDoesNotWait_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("while opening") << false;
    QTest::newRow("after a save in the editor") << true;
}

// Close Project while the project file is read in the worker pool: it returns without
// waiting for the worker, which then ends on what it holds and changes nothing.
void TestShellHost::closingDuringAnEvaluationDoesNotWait()
{
    QFETCH(bool, saved);
    const QString name = saved ? QStringLiteral("closed_after_save") : QStringLiteral("closed_while_opening");
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    QPointer<LumaflwProject> project;
    std::unique_ptr<GateInstaller> installed;
    if (saved) {
        project = ShellHost::openProjectFile(file);
        QVERIFY(project);
        installed = std::make_unique<GateInstaller>();
        TextEditor::BaseTextEditor *editor = appendInProjectFileEditor(project, QStringLiteral("\nSHOW_BLOCKIO = 1\n"));
        QVERIFY(editor);
        QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!editor->document()->isModified());
    } else {
        installed = std::make_unique<GateInstaller>();
        Core::ICore::openFiles({file});
        project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
        QVERIFY(project);
    }
    QTRY_VERIFY(installed->gate.held > 0);
    const QString database = QFileInfo(file).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".data");
    const QByteArray fileBefore = contents(file);
    const QByteArray databaseBefore = contents(database);

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QVERIFY(project.isNull());
    // The worker is still held: Close did not wait for it.
    QVERIFY(!installed->gate.timedOut);
    QVERIFY(installed->gate.held > 0);

    installed.reset();
    QCoreApplication::processEvents();
    for (const QList<QVariant> &arguments : qAsConst(written))
        QVERIFY2(!arguments.first().toString().contains(QStringLiteral("Giving up")),
                 qPrintable(arguments.first().toString()));
    QCOMPARE(contents(file), fileBefore);
    QCOMPARE(contents(database), databaseBefore);
}

int TestShellHost::countWritten(const QSignalSpy &written, const QString &text)
{
    int count = 0;
    for (const QList<QVariant> &arguments : written)
        if (arguments.first().toString().contains(text))
            ++count;
    return count;
}

LumaflwProject *TestShellHost::openForEdit(const QString &name, const QString &edit, quint16 port)
{
    const QString file = copyForEdit(name, edit, port);
    return file.isEmpty() ? nullptr : ShellHost::openProjectFile(file);
}

QString TestShellHost::copyForEdit(const QString &name, const QString &edit, quint16 port, const QByteArray &extraText)
{
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QString folder = QFileInfo(file).absolutePath();
    // The image shows whether the diagram was built.
    QFile extra(folder + QStringLiteral("/extra.kvo"));
    if (!extra.open(QIODevice::WriteOnly) || extra.write(extraText) < 0)
        return QString();
    extra.close();
    QByteArray text = ShellHost::fixture(QStringLiteral("plant/plant.kvopro"));
    text.replace("DEVICE_IP = 192.168.2.200", "DEVICE_IP = 127.0.0.1");
    text.replace("DEVICE_PORT = 502", "DEVICE_PORT = " + QByteArray::number(port));
    if (edit == QLatin1String("remove file"))
        text.replace("KVO_FILES += main.kvo\n", "KVO_FILES += main.kvo\nKVO_FILES += extra.kvo\n");
    m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(), text);
    return file;
}

bool TestShellHost::makeEdit(LumaflwProject *project, const QString &edit)
{
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    if (edit == QLatin1String("display option")) {
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
        ProjectExplorer::Internal::ProjectWindow *window = m_host->projectExplorer->proWindow();
        window->setCurrentProject(project);
        QTabWidget *tabs = window->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Display Options"))
                tabs->setCurrentIndex(i);
        if (tabs->tabText(tabs->currentIndex()) != QLatin1String("Display Options"))
            return false;
        auto *box = tabs->currentWidget()->findChild<QCheckBox *>(QStringLiteral("checkBox_bnumber"));
        if (!box || box->text() != QLatin1String("Show Block Number") || !box->isChecked())
            return false;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
        // The panel writes the project file at once; the file is read again after it.
        return !box->isChecked() && contents(project->projectFilePath()).contains("SHOW_BLOCKNO = 0");
    }
    if (edit == QLatin1String("add existing file")) {
        ShellHost::chooseInFileDialogs(extra);
        const bool chosen = m_host->treeMenu(project->rootProjectNode(), QStringLiteral("Add Existing Files..."));
        ShellHost::chooseInFileDialogs(QString());
        return chosen && contents(project->projectFilePath()).contains("extra.kvo");
    }
    if (edit == QLatin1String("remove file")) {
        return m_host->treeMenu(m_host->fileNode(extra), QStringLiteral("Remove File..."))
               && !contents(project->projectFilePath()).contains("extra.kvo");
    }
    TextEditor::BaseTextEditor *editor = appendInProjectFileEditor(project, QStringLiteral("\nSHOW_BLOCKIO = 1\n"));
    if (!editor)
        return false;
    QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
    return !editor->document()->isModified() && contents(project->projectFilePath()).endsWith("SHOW_BLOCKIO = 1\n");
}

void TestShellHost::giveCommand(const QString &command)
{
    if (command == QLatin1String("Start")) {
        simulationButton("startSim")->click();
    } else if (command == QLatin1String("Send")) {
        ShellHost::commandAction("ProjectExplorer.Run")->trigger();
    } else {
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        if (command == QLatin1String("Build twice"))
            ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    }
}

bool TestShellHost::prepareForCommand(LumaflwProject *project, const QString &command, StandInDevice *device)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    return command != QLatin1String("Send") || connectDevice(project, device);
}

LumaflwProject *TestShellHost::closeAndOpenAgain(QPointer<LumaflwProject> &project)
{
    const QString file = project->projectFilePath();
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    return project.isNull() ? ShellHost::openProjectFile(file) : nullptr;
}

bool TestShellHost::connectDevice(LumaflwProject *project, StandInDevice *device)
{
    InterCommunicator *communicator = project->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->setStopOnlineWaitMs(10);
    communicator->tcpcomm()->setResetWaitMs(10);
    project->core()->deviceLink()->setSecondLength(1);
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice();
    if (!QTest::qWaitFor([&] { return up.count() == 1 && device->hasClient(); }, 5000))
        return false;
    project->projectTree()->versionCompatible = true;
    project->projectTree()->deviceCompatible = true;
    m_host->plugin->updateRunActions();
    return ShellHost::commandAction("ProjectExplorer.Run")->isEnabled();
}

QPushButton *TestShellHost::simulationButton(const char *name) const
{
    return m_host->plugin->simulationWidget()->findChild<QPushButton *>(QLatin1String(name));
}

void TestShellHost::commandsWaitForTheReading_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    for (const QString edit : {"display option", "add existing file", "remove file", "project-file editor save"})
        for (const QString command : {"Build", "Start", "Send"})
            QTest::newRow(qPrintable(edit + QStringLiteral(", ") + command)) << edit << command;
    QTest::newRow("display option, Build twice") << "display option" << "Build twice";
}

// Build, Start and Send given at once after an edit the IDE writes into the project
// file: the command waits while the file is read (held in the worker), says so once,
// the GUI answers meanwhile; then one build runs, the simulation starts or the image
// reaches the device, and the image is the one the reopened project builds.
void TestShellHost::commandsWaitForTheReading()
{
    QFETCH(QString, edit);
    QFETCH(QString, command);
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    StandInDevice device;
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-zA-Z]+")), QStringLiteral("_"));
    QPointer<LumaflwProject> project = openForEdit(name, edit, device.port());
    QVERIFY(project);
    const QString file = project->projectFilePath();
    const QString binary = project->projectBinaryPath();
    // The image before the edit: adding or removing extra.kvo changes it, so a build
    // from the file list before the edit is seen.
    const QByteArray imageBefore = buildImage(project);
    QVERIFY(!imageBefore.isEmpty());
    QVERIFY(prepareForCommand(project, command, &device));

    GateInstaller installed;
    QVERIFY(makeEdit(project, edit));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    UserPrompt::clearRecorded();
    QTimer tick;
    tick.setInterval(0);
    int ticksWhileHeld = 0;
    connect(&tick, &QTimer::timeout, [&] {
        if (installed.gate.held > 0)
            ++ticksWhileHeld;
    });
    giveCommand(command);
    tick.start();
    QTRY_VERIFY(installed.gate.held > 0);
    QTRY_VERIFY(ticksWhileHeld >= 3);
    // Waiting: said once, nothing built, started or sent.
    QCOMPARE(countWritten(written, waitingLine(file)), 1);
    QVERIFY(!QFile::exists(binary));
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(device.received.value(2).isEmpty());

    installed.openGate();
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    tick.stop();
    QTRY_VERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
    const QByteArray image = contents(binary);
    QVERIFY(!image.isEmpty());
    if (edit == QLatin1String("add existing file") || edit == QLatin1String("remove file"))
        QVERIFY(image != imageBefore);
    if (command == QLatin1String("Start")) {
        QTRY_VERIFY(m_host->plugin->isSimulationActive());
        QVERIFY(anyWrittenContains(written, QStringLiteral("Simulation started.")));
        m_host->plugin->stopSimulation();
    } else if (command == QLatin1String("Send")) {
        QTRY_VERIFY_WITH_TIMEOUT(device.received.value(2) == image, 10000);
        project->communicator()->disconnectFromdevice();
    }
    QCoreApplication::processEvents();
    QCOMPARE(countWritten(written, outputCreatedLine(binary)), 1);
    QCOMPARE(countWritten(written, waitingLine(file)), 1);
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Build failed")));
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        QVERIFY2(!box.text.contains(QStringLiteral("Error Code: 19")), qPrintable(box.text));

    LumaflwProject *reopened = closeAndOpenAgain(project);
    QVERIFY(project.isNull());
    QVERIFY(reopened);
    QCOMPARE(buildImage(reopened), image);
}

void TestShellHost::closingCancelsAWaitingCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Build") << "Build";
    QTest::newRow("Start") << "Start";
    QTest::newRow("Send") << "Send";
}

// Close Project while a command waits for the project file: a line says the build is
// cancelled; nothing is built, started or sent, and no box is shown.
void TestShellHost::closingCancelsAWaitingCommand()
{
    QFETCH(QString, command);
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    StandInDevice device;
    QPointer<LumaflwProject> project =
        openForEdit(QStringLiteral("closed_waiting_") + command, QStringLiteral("display option"), device.port());
    QVERIFY(project);
    const QString file = project->projectFilePath();
    const QString binary = project->projectBinaryPath();
    QVERIFY(prepareForCommand(project, command, &device));
    auto installed = std::make_unique<GateInstaller>();
    // A key typed into the project-file editor and left unsaved: the build saves it.
    QVERIFY(appendInProjectFileEditor(project, QStringLiteral("\nSHOW_BLOCKNO = 0\n")));
    QVERIFY(project->projectFileRead());
    QVERIFY(!contents(file).contains("SHOW_BLOCKNO = 0"));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    UserPrompt::clearRecorded();
    giveCommand(command);
    QTRY_VERIFY(installed->gate.held > 0);
    QCOMPARE(countWritten(written, waitingLine(file)), 1);

    // The build's save wrote the project file before it waited: the line says so.
    QVERIFY(contents(file).contains("SHOW_BLOCKNO = 0"));
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QVERIFY(project.isNull());
    QCOMPARE(countWritten(written, cancelledLine(file, file)), 1);
    QVERIFY(!anyWrittenContains(written, QStringLiteral("nothing was written")));
    QVERIFY(contents(file).contains("SHOW_BLOCKNO = 0"));
    installed.reset();
    QTest::qWait(50);
    QVERIFY(!QFile::exists(binary));
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(device.received.value(2).isEmpty());
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Output created")));
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Build failed")));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).title));
}

void TestShellHost::aFailedReadingRefusesTheWaitingCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Build") << "Build";
    QTest::newRow("Start") << "Start";
}

// A line saved into the project file that its reading gives up on: the command that
// waited for the reading is refused for what it is, the file not read, and builds
// nothing; Start shows its box and does not start.
void TestShellHost::aFailedReadingRefusesTheWaitingCommand()
{
    QFETCH(QString, command);
    QPointer<LumaflwProject> project =
        m_host->openProject(QStringLiteral("plant"), QStringLiteral("failed_reading_") + command);
    QVERIFY(project);
    const QString file = project->projectFilePath();
    const QString binary = project->projectBinaryPath();
    QVERIFY(prepareForCommand(project, command, nullptr));
    GateInstaller installed;
    TextEditor::BaseTextEditor *editor = appendInProjectFileEditor(
        project, QStringLiteral("\nX = a\ncontains(X, \"((a{0,999}){0,999}){0,999}\"): message(m)\n"));
    QVERIFY(editor);
    QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    UserPrompt::clearRecorded();
    giveCommand(command);
    QTRY_VERIFY(installed.gate.held > 0);
    QCOMPARE(countWritten(written, waitingLine(file)), 1);

    installed.openGate();
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const QString refusal =
        QStringLiteral("The project file %1 could not be read; nothing is built from it until it is mended.")
            .arg(file)
            .toHtmlEscaped();
    QTRY_VERIFY(anyWrittenContains(written, refusal));
    QCOMPARE(countWritten(written, refusal), 1);
    QVERIFY(!QFile::exists(binary));
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Output created")));
    QVERIFY(!m_host->plugin->isSimulationActive());
    int buildBoxes = 0;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        if (box.text == QLatin1String("Cannot Build the Project. Error Code: 19"))
            ++buildBoxes;
    QCOMPARE(buildBoxes, command == QLatin1String("Start") ? 1 : 0);
    Core::EditorManager::closeEditor(editor, false);
}

// An included file the parser gives up on (a word of 70,000 characters): the Output
// pane says why with its file and line, the reading fails, and Build refuses instead of
// building the image without the include's diagram; mended and opened again, the
// project builds with it.
void TestShellHost::anIncludeTheParserGivesUpOnFailsTheReading()
{
    const QString name = QStringLiteral("given_up_include");
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QString folder = QFileInfo(file).absolutePath();
    const QString part = folder + QStringLiteral("/part.pri");
    m_host->write(name + QStringLiteral("/extra.kvo"), constantDiagram());
    const QByteArray longWord(70000, 'a');
    m_host->write(name + QStringLiteral("/part.pri"), "KVO_FILES += extra.kvo\nX = " + longWord + "\n");
    m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(),
                  ShellHost::fixture(QStringLiteral("plant/plant.kvopro")) + "include(part.pri)\n");

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const QString why = QStringLiteral("A word of more than 65,535 characters.");
    QTRY_VERIFY2(anyWrittenContains(written, part + QStringLiteral("(2): ") + why), qPrintable(part));
    QTRY_VERIFY(anyWrittenContains(written, part + QStringLiteral("(2): The parser gave up on ") + part));
    QVERIFY(!project->projectFileRead());

    // The reading's end and Build's refusal name the include, not the project file.
    QVERIFY(anyWrittenContains(written, QStringLiteral("Error while parsing file %1. Giving up.").arg(part)));
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Error while parsing file %1").arg(file)));
    written.clear();
    QVERIFY(buildImage(project).isEmpty());
    QTRY_VERIFY(anyWrittenContains(written, unreadRefusal(file, part)));
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Output created")));
    QVERIFY(!QFile::exists(project->projectBinaryPath()));

    // Mended: the image holds both diagrams, as a project that lists both.
    m_host->write(name + QStringLiteral("/part.pri"), "KVO_FILES += extra.kvo\nX = a\n");
    LumaflwProject *reopened = closeAndOpenAgain(project);
    QVERIFY(reopened);
    QVERIFY(ShellHost::waitUntilEvaluated(reopened));
    QVERIFY(reopened->projectFileRead());
    QVERIFY(reopened->kvoFiles().contains(folder + QStringLiteral("/extra.kvo")));
    QVERIFY(!buildImage(reopened).isEmpty());
}

QString TestShellHost::unreadRefusal(const QString &projectFile, const QString &failedAt)
{
    if (failedAt.isEmpty() || failedAt == projectFile)
        return QStringLiteral("The project file %1 could not be read; nothing is built from it until it is mended.")
            .arg(projectFile)
            .toHtmlEscaped();
    return QStringLiteral("The project file %1 could not be read: its reading failed at %2; nothing is built from "
                          "it until it is mended.")
        .arg(projectFile, failedAt)
        .toHtmlEscaped();
}

void TestShellHost::anIncludeChangedOnDiskIsBuiltAsItIsNow_data()
{
    QTest::addColumn<bool>("outside");
    QTest::addColumn<bool>("renameOver");
    for (const bool outside : {false, true})
        for (const bool renameOver : {false, true})
            QTest::addRow("%s, %s", outside ? "include outside the project folder" : "include in the project folder",
                          renameOver ? "renamed over" : "written in place")
                << outside << renameOver;
}

// An include changed on disk by another editor or a checkout (the IDE opens no include):
// the host's file watcher reports it, a Build given then waits for the reading, and
// builds the image of the file as it is now, as a project that never held the old text.
void TestShellHost::anIncludeChangedOnDiskIsBuiltAsItIsNow()
{
    QFETCH(bool, outside);
    QFETCH(bool, renameOver);
    const QString name = QStringLiteral("changed_include_%1_%2").arg(int(outside)).arg(int(renameOver));
    const QByteArray nine = constantDiagram().replace("<value>7</value>", "<value>9</value>");
    const QByteArray listsExtra = "KVO_FILES += extra.kvo\n";
    const QByteArray listsExtra2 = "KVO_FILES += extra2.kvo\n";
    // The plant project with an include (in its folder or beside it) listing a diagram.
    const auto makeProject = [&](const QString &project, const QByteArray &includeText) {
        const QString file = m_host->copyProject(QStringLiteral("plant"), project);
        m_host->write(project + QStringLiteral("/extra.kvo"), constantDiagram());
        m_host->write(project + QStringLiteral("/extra2.kvo"), nine);
        const QString include = outside ? project + QStringLiteral("_common.pri") : project + QStringLiteral("/part.pri");
        m_host->write(include, includeText);
        m_host->write(project + QLatin1Char('/') + QFileInfo(file).fileName(),
                      ShellHost::fixture(QStringLiteral("plant/plant.kvopro")) + "include("
                          + (outside ? "../" + include.toLocal8Bit() : QByteArray("part.pri")) + ")\n");
        return include;
    };
    // What projects that never changed build.
    QByteArray images[2];
    for (int i = 0; i < 2; ++i) {
        const QString reference = name + (i ? QStringLiteral("_second") : QStringLiteral("_first"));
        makeProject(reference, i ? listsExtra2 : listsExtra);
        images[i] = imageOfAFreshOpening(reference);
        QVERIFY(!images[i].isEmpty());
    }
    QVERIFY(images[0] != images[1]);

    const QString include = makeProject(name, listsExtra);
    const QString file = m_host->dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".kvopro"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QCOMPARE(buildImage(project), images[0]);
    // The timer's 3000 ms are not waited for.
    project->updateTimer()->setInterval(0);
    const QString binary = project->projectBinaryPath();

    for (int round = 1; round <= 2; ++round) {
        const bool second = round == 1;
        GateInstaller installed;
        QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
        QVERIFY(changeOnDisk(m_host->dir.filePath(include), second ? listsExtra2 : listsExtra, renameOver));
        // The watcher has reported the change: from then on nothing is built from the old reading.
        QTRY_VERIFY(!project->projectFileRead());
        QVERIFY(prepareForCommand(project, QStringLiteral("Build"), nullptr));
        giveCommand(QStringLiteral("Build"));
        QCOMPARE(countWritten(written, waitingLine(file)), 1);
        QVERIFY(!QFile::exists(binary));
        installed.openGate();
        QVERIFY(ShellHost::waitUntilEvaluated(project));
        QTRY_VERIFY(QFile::exists(binary));
        QCOMPARE(contents(binary), images[second ? 1 : 0]);
        QVERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
        QCOMPARE(project->kvoFiles().contains(m_host->dir.filePath(name + QStringLiteral("/extra2.kvo"))), second);
        // And again, from the reading taken.
        QCOMPARE(buildImage(project), images[second ? 1 : 0]);
    }
}

void TestShellHost::anIncludeThatCannotBeReadRefusesTheBuild_data()
{
    // The lines that include the file, and whether the include may be missing.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("includes");
    QTest::addColumn<bool>("optional");
    QTest::newRow("missing include") << "unread_inside" << QByteArray("include(gone.pri)\n") << false;
    QTest::newRow("missing include outside the project folder")
        << "unread_outside" << QByteArray("include(../gone.pri)\n") << false;
    QTest::newRow("silent include") << "unread_silent" << QByteArray("include(gone.pri, , true)\n") << true;
    QTest::newRow("exists() before it") << "unread_exists" << QByteArray("exists(gone.pri): include(gone.pri)\n")
                                        << true;
    QTest::newRow("!include() with a message") << "unread_tested"
                                               << QByteArray("!include(gone.pri): message(no local settings)\n")
                                               << true;
    QTest::newRow("include() | message()") << "unread_or" << QByteArray("include(gone.pri) | message(none)\n")
                                           << true;
}

// An include that cannot be read: the Output pane names the line that includes it and
// the file; Build refuses, naming the file, and writes no image without the diagrams the
// include would add. The file made on disk, the project comes back without a reopen and
// builds them. An include the project file makes optional is left out, and Build builds.
void TestShellHost::anIncludeThatCannotBeReadRefusesTheBuild()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, includes);
    QFETCH(bool, optional);
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QString folder = QFileInfo(file).absolutePath();
    const QByteArray plant = ShellHost::fixture(QStringLiteral("plant/plant.kvopro"));
    m_host->write(name + QStringLiteral("/extra.kvo"), constantDiagram());
    m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(), plant + includes);
    const bool outside = includes.contains("../");
    const QString gone = outside ? QFileInfo(folder).absolutePath() + QStringLiteral("/gone.pri")
                                 : folder + QStringLiteral("/gone.pri");
    QFile::remove(gone);

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const QString unread = QStringLiteral("%1(%2): Cannot read %3: No such file or directory")
                               .arg(file)
                               .arg(plant.count('\n') + 1)
                               .arg(gone);
    const QString binary = project->projectBinaryPath();
    if (optional) {
        QVERIFY(project->projectFileRead());
        QVERIFY(!buildImage(project).isEmpty());
        QVERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
        // A tested include says what it could not read, as qmake does; the silent form
        // and one behind exists() say nothing.
        if (includes.startsWith('!') || includes.contains('|'))
            QTRY_VERIFY2(anyWrittenContains(written, unread), qPrintable(unread));
        else
            QVERIFY(!anyWrittenContains(written, QStringLiteral("Cannot read")));
        return;
    }
    QTRY_VERIFY2(anyWrittenContains(written, unread), qPrintable(unread));
    QCOMPARE(countWritten(written, unread), 1);
    QVERIFY(anyWrittenContains(written, QStringLiteral("Error while parsing file %1. Giving up.").arg(gone)));
    QVERIFY(!project->projectFileRead());

    written.clear();
    QVERIFY(buildImage(project).isEmpty());
    QTRY_VERIFY(anyWrittenContains(written, unreadRefusal(file, gone)));
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Output created")));
    QVERIFY(!QFile::exists(binary));

    // Made on disk: read again without a reopen, and built with its diagram.
    project->updateTimer()->setInterval(0);
    written.clear();
    QVERIFY(changeOnDisk(gone, "KVO_FILES += extra.kvo\n", false));
    QTRY_VERIFY_WITH_TIMEOUT(project->kvoFiles().contains(folder + QStringLiteral("/extra.kvo")), 20000);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QVERIFY(project->projectFileRead());
    QVERIFY(!buildImage(project).isEmpty());
    QVERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
    QVERIFY(!anyWrittenContains(written, QStringLiteral("Cannot read")));
    QFile::remove(gone);
}

void TestShellHost::aPathAskedAboutIsBuiltAsItIsNow_data()
{
    // What the project file reads, the file it asks about (in the project folder), what
    // it holds before (none: missing) and after, and how it changes.
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("how");
    const QByteArray first = "KVO_FILES += extra.kvo\n";
    const QByteArray second = "KVO_FILES += extrb.kvo\n";
    QTest::newRow("an include renamed over, as a checkout does")
        << QByteArray("include(part.pri)") << "part.pri" << first << second << "renamed over";
    QTest::newRow("exists() before an include, the file made")
        << QByteArray("exists(local.pri): include(local.pri)") << "local.pri" << QByteArray() << second
        << "written in place";
    QTest::newRow("an include written keeping its time")
        << QByteArray("include(part.pri)") << "part.pri" << first << second << "old time kept";
    QTest::newRow("an include through a link, the link retargeted")
        << QByteArray("include(part.pri)") << "part.pri" << first << second << "link retargeted";
    QTest::newRow("a file read with $$cat(), written in place")
        << QByteArray("include($$cat(dev.txt))") << "dev.txt" << QByteArray("one.pri\n") << QByteArray("two.pri\n")
        << "written in place";
    QTest::newRow("diagrams listed with $$cat(), the list written in place")
        << QByteArray("KVO_FILES += $$cat(list.txt)") << "list.txt" << QByteArray("extra.kvo\n")
        << QByteArray("  extrb.kvo\n") << "written in place";
    QTest::newRow("diagrams listed with $$files(), one made later")
        << QByteArray("KVO_FILES += $$files(late*.kvo)") << "late1.kvo" << QByteArray()
        << constantDiagram().replace("<value>7</value>", "<value>5</value>") << "written in place";
    QTest::newRow("diagrams listed with $$files() in subfolders, one made later")
        << QByteArray("KVO_FILES += $$files(late*.kvo, true)") << "sub/late2.kvo" << QByteArray()
        << constantDiagram().replace("<value>7</value>", "<value>5</value>") << "written in place";
}

// A file the reading asked about changes on disk, and Build is given at once, before the
// watcher could say so (as a Build right after a checkout): the reading is compared with
// the files then, the Build waits for a new one and builds what a project that never held
// the old files builds.
void TestShellHost::aPathAskedAboutIsBuiltAsItIsNow()
{
    QFETCH(QByteArray, reads);
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, how);
    const QString name = QStringLiteral("asked_%1_%2").arg(QFileInfo(file).baseName(), how.left(3));
    const QByteArray nine = constantDiagram().replace("<value>7</value>", "<value>9</value>");
    // The plant project reading the file, which holds contents (null: no file).
    const auto makeProject = [&](const QString &project, const QByteArray &contents, bool link) {
        const QString projectFile = m_host->copyProject(QStringLiteral("plant"), project);
        m_host->write(project + QStringLiteral("/extra.kvo"), constantDiagram());
        m_host->write(project + QStringLiteral("/extrb.kvo"), nine);
        m_host->write(project + QStringLiteral("/one.pri"), "KVO_FILES += extra.kvo\n");
        m_host->write(project + QStringLiteral("/two.pri"), "KVO_FILES += extrb.kvo\n");
        m_host->write(project + QLatin1Char('/') + QFileInfo(projectFile).fileName(),
                      ShellHost::fixture(QStringLiteral("plant/plant.kvopro")) + reads + "\n");
        const QString path = m_host->dir.filePath(project + QLatin1Char('/') + file);
        if (link) {
            m_host->write(project + QStringLiteral("/a.pri"), before);
            m_host->write(project + QStringLiteral("/b.pri"), after);
            QFile::remove(path);
            if (::symlink("a.pri", QFile::encodeName(path).constData()) != 0)
                return QString();
        } else if (!contents.isNull()) {
            m_host->write(project + QLatin1Char('/') + file, contents);
        }
        return path;
    };
    QByteArray images[2];
    for (int i = 0; i < 2; ++i) {
        const QString reference = name + (i ? QStringLiteral("_after") : QStringLiteral("_before"));
        makeProject(reference, i ? after : before, false);
        images[i] = imageOfAFreshOpening(reference);
        QVERIFY(!images[i].isEmpty());
    }
    QVERIFY(images[0] != images[1]);

    const QString path = makeProject(name, before, how == QLatin1String("link retargeted"));
    QVERIFY(!path.isEmpty());
    const QString projectFile = m_host->dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".kvopro"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QCOMPARE(buildImage(project), images[0]);
    project->updateTimer()->setInterval(0);
    const QString binary = project->projectBinaryPath();
    QVERIFY(prepareForCommand(project, QStringLiteral("Build"), nullptr));

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(changeAs(how, path, after, QStringLiteral("b.pri")));
    giveCommand(QStringLiteral("Build"));
    QCOMPARE(countWritten(written, waitingLine(projectFile)), 1);
    QVERIFY(!QFile::exists(binary));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(binary), 20000);
    QCOMPARE(contents(binary), images[1]);
    QVERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    // And again, from the reading taken.
    QCOMPARE(buildImage(project), images[1]);
}

void TestShellHost::moveDownWithAKey(Nodewright *editor, QGraphicsItem *item)
{
    QGraphicsView *view = editor->scene()->views().first();
    QTRY_VERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(item->sceneBoundingRect().center()));
    QVERIFY(item->isSelected());
    QTRY_VERIFY(view->hasFocus());
    const QPointF before = item->pos();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(item->pos(), before + QPointF(0, 10));
}

void TestShellHost::aMendedFileIsReadAgain_data()
{
    // Which file holds the word of 70,000 characters and is mended, and how.
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("onDisk");
    // On disk: as a checkout writes it, a new file renamed over it.
    QTest::addColumn<bool>("renameOver");
    // Given while the reading is pending.
    QTest::addColumn<QString>("command");
    QTest::newRow("include saved in the editor") << false << false << false << "Build";
    QTest::newRow("include saved in the editor, Start") << false << false << false << "Start";
    QTest::newRow("project file saved in the editor") << true << false << false << "Build";
    QTest::newRow("project file written on disk") << true << true << false << "Build";
    QTest::newRow("include written on disk") << false << true << false << "Build";
    QTest::newRow("include renamed over on disk") << false << true << true << "Build";
}

// A reading the parser gave up on, then the file mended: the project is read again
// without a reopen; Build or Start given meanwhile waits for that reading and builds the
// included diagram, as a project that was never broken. Broken again, the reading
// fails again and says why.
void TestShellHost::aMendedFileIsReadAgain()
{
    QFETCH(bool, root);
    QFETCH(bool, onDisk);
    QFETCH(bool, renameOver);
    QFETCH(QString, command);
    const QString name = QStringLiteral("mended_") + (root ? QStringLiteral("root") : QStringLiteral("include"))
                         + (onDisk ? QStringLiteral("_on_disk") : QString())
                         + (renameOver ? QStringLiteral("_renamed") : QString()) + QLatin1Char('_') + command;
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QString folder = QFileInfo(file).absolutePath();
    const QString part = folder + QStringLiteral("/part.pri");
    const QByteArray plant = ShellHost::fixture(QStringLiteral("plant/plant.kvopro"));
    const QByteArray longWord(70000, 'a');
    const QByteArray mendedPart = "KVO_FILES += extra.kvo\nX = a\n";
    const QByteArray mendedRoot = plant + "include(part.pri)\n";
    m_host->write(name + QStringLiteral("/extra.kvo"), constantDiagram());
    m_host->write(name + QStringLiteral("/part.pri"), root ? mendedPart : "KVO_FILES += extra.kvo\nX = " + longWord + "\n");
    m_host->write(name + QLatin1Char('/') + QFileInfo(file).fileName(),
                  root ? plant + "X = " + longWord + "\ninclude(part.pri)\n" : mendedRoot);

    // What a project that was never broken builds.
    const QString whole = name + QStringLiteral("_whole");
    const QString wholeFile = m_host->copyProject(QStringLiteral("plant"), whole);
    m_host->write(whole + QStringLiteral("/extra.kvo"), constantDiagram());
    m_host->write(whole + QStringLiteral("/part.pri"), mendedPart);
    m_host->write(whole + QLatin1Char('/') + QFileInfo(wholeFile).fileName(), mendedRoot);
    QPointer<LumaflwProject> reference = ShellHost::openProjectFile(wholeFile);
    QVERIFY(reference);
    QVERIFY(ShellHost::waitUntilEvaluated(reference));
    const QByteArray wholeImage = buildImage(reference);
    QVERIFY(!wholeImage.isEmpty());

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const QString broken = root ? file : part;
    const QString why = broken + QStringLiteral("(%1): A word of more than 65,535 characters.")
                                     .arg(root ? plant.count('\n') + 1 : 2);
    QTRY_VERIFY2(anyWrittenContains(written, why), qPrintable(why));
    QVERIFY(!project->projectFileRead());
    QVERIFY(project->kvoFiles().isEmpty());
    // The timer's 3000 ms are not waited for.
    project->updateTimer()->setInterval(0);

    const auto save = [&](const QByteArray &text) -> bool {
        if (onDisk) {
            // The file the project watches; no editor shows it.
            return changeOnDisk(broken, text, renameOver);
        }
        // The project-file editor, which has no file type for an include of its own.
        auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(
            Core::EditorManager::openEditor(broken, Core::Id("Qt4.proFileEditor")));
        if (!editor)
            return false;
        editor->editorWidget()->setFocus();
        editor->editorWidget()->selectAll();
        editor->insert(QString::fromLocal8Bit(text));
        QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
        const bool saved = !editor->document()->isModified();
        Core::EditorManager::closeEditor(editor, false);
        return saved;
    };

    GateInstaller installed;
    written.clear();
    QVERIFY(save(root ? mendedRoot : mendedPart));
    QCOMPARE(contents(broken), root ? mendedRoot : mendedPart);
    if (onDisk)
        QTRY_VERIFY(!project->projectFileRead() && project->updateState() != LumaflwProject::Evaluated);
    QVERIFY(prepareForCommand(project, command, nullptr));
    giveCommand(command);
    QCOMPARE(countWritten(written, waitingLine(file)), 1);
    QVERIFY(!QFile::exists(project->projectBinaryPath()));
    QVERIFY(!m_host->plugin->isSimulationActive());
    installed.openGate();
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QTRY_VERIFY(QFile::exists(project->projectBinaryPath()));
    if (command == QLatin1String("Start")) {
        QTRY_VERIFY(m_host->plugin->isSimulationActive());
        m_host->plugin->stopSimulation();
    }
    QVERIFY(project->projectFileRead());
    QVERIFY(project->kvoFiles().contains(folder + QStringLiteral("/extra.kvo")));
    QCOMPARE(contents(project->projectBinaryPath()), wholeImage);
    QVERIFY(!anyWrittenContains(written, QStringLiteral("could not be read")));
    QCOMPARE(buildImage(project), wholeImage);

    // Broken again and saved: the reading fails again and says why.
    written.clear();
    QVERIFY(save(root ? plant + "X = " + longWord + "\ninclude(part.pri)\n"
                      : "KVO_FILES += extra.kvo\nX = " + longWord + "\n"));
    QTRY_VERIFY(anyWrittenContains(written, why));
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QTRY_VERIFY(!project->projectFileRead());
}

void TestShellHost::aProjectFileShownInItsEditorIsReadByBoth_data()
{
    // Whether the project-file editor holds an edit, and the answer to reading the file again.
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::newRow("unmodified") << false << int(QMessageBox::Yes);
    QTest::newRow("edited, read again") << true << int(QMessageBox::Yes);
    QTest::newRow("edited, kept") << true << int(QMessageBox::No);
}

// The project file is open in its editor when another program adds a diagram to it: the
// project reads it and lists the diagram, whatever the editor is answered; the editor
// shows the file once read again, or keeps its edit, which then asks before it is saved
// over the file.
void TestShellHost::aProjectFileShownInItsEditorIsReadByBoth()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    const QString name = QStringLiteral("both_") + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "_");
    const QString file = m_host->copyProject(QStringLiteral("plant"), name);
    const QString folder = QFileInfo(file).absolutePath();
    m_host->write(name + QStringLiteral("/extra.kvo"), constantDiagram());
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    // The timer's 3000 ms are not waited for.
    project->updateTimer()->setInterval(0);
    QVERIFY(!project->kvoFiles().contains(folder + QStringLiteral("/extra.kvo")));
    auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(
        Core::EditorManager::openEditor(file, Core::Id("Qt4.proFileEditor")));
    QVERIFY(editor);
    if (edited) {
        editor->editorWidget()->setFocus();
        editor->editorWidget()->moveCursor(QTextCursor::End);
        QTest::keyClick(editor->editorWidget(), Qt::Key_Return);
        QTest::keyClicks(editor->editorWidget(), QStringLiteral("# mine"));
        QVERIFY(editor->document()->isModified());
    }

    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([answer](QMessageBox &box) {
        if (box.text().contains(QStringLiteral("Do you want to reload it?")))
            return answer;
        return int(box.text().contains(QStringLiteral("since it was read")) ? QMessageBox::Cancel : QMessageBox::Ok);
    });
    const QByteArray theirs = contents(file) + "KVO_FILES += extra.kvo\n";
    QVERIFY(changeOnDisk(file, theirs, true));
    QTRY_VERIFY_WITH_TIMEOUT(project->kvoFiles().contains(folder + QStringLiteral("/extra.kvo")), 10000);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const bool kept = edited && answer == QMessageBox::No;
    // The text editor asks, as it does about any change another program makes.
    QTRY_COMPARE(boxesWith(QStringLiteral("Do you want to reload it?")).size(), 1);
    QCOMPARE(editor->document()->isModified(), kept);
    const QString shown = editor->editorWidget()->toPlainText();
    QCOMPARE(shown.contains(QStringLiteral("KVO_FILES += extra.kvo")), !kept);
    QCOMPARE(shown.contains(QStringLiteral("# mine")), kept);
    if (!kept)
        return;
    // The edit was made over the file as it was: its save asks, and Cancel writes nothing.
    editor->editorWidget()->setFocus();
    QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxesWith(QStringLiteral("since it was read")).size(), 1);
    QCOMPARE(contents(file), theirs);
    QVERIFY(editor->document()->isModified());
}

Nodewright *TestShellHost::openTogether(const QString &projectFile, const QString &diagram, bool diagramFirst,
                                        bool readWhileBoxUp)
{
    GateInstaller installed;
    UserPrompt::setBoxHandler([&](QMessageBox &box) {
        if (!readWhileBoxUp)
            return int(QMessageBox::Ok);
        // The project's reading ends while the box is up; then Ok is clicked.
        QTimer::singleShot(0, &box, [&] {
            installed.openGate();
            auto *project =
                qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
            if (project)
                ShellHost::waitUntilOpened(project);
            QCoreApplication::processEvents();
            for (Core::FutureProgress *task : m_host->window->statusBar()->findChildren<Core::FutureProgress *>())
                if (task->isVisible())
                    m_tasksShownWithBox.append(task->title());
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        return box.exec();
    });
    m_tasksShownWithBox.clear();
    Core::ICore::openFiles(diagramFirst ? QStringList{diagram, projectFile} : QStringList{projectFile, diagram});
    installed.openGate();
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
    const bool opened = project && ShellHost::waitUntilOpened(project);
    QCoreApplication::processEvents();
    UserPrompt::setBoxHandler(nullptr);
    if (!opened)
        return nullptr;
    m_host->window->activateWindow();
    QTest::qWaitForWindowActive(m_host->window.get());
    return qobject_cast<Nodewright *>(Core::EditorManager::openEditor(diagram));
}

namespace {
// A diagram's links as "start.output>end.input", sorted.
QStringList linksOf(const ProjectData &diagram)
{
    QStringList links;
    for (const ArrowLoadData_t *link : diagram.arrows)
        links.append(QStringLiteral("%1.%2>%3.%4")
                         .arg(link->startItemNo)
                         .arg(link->startIndexNo)
                         .arg(link->endItemNo)
                         .arg(link->endIndexNo));
    links.sort();
    return links;
}

QStringList fileLinksOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::unique_ptr<ProjectData> diagram(KvoFileProcessor::loadFileData(file.readAll()));
    if (!diagram)
        return {};
    const QStringList links = linksOf(*diagram);
    diagram->erase();
    return links;
}
} // namespace

void TestShellHost::diagramOpenedWithItsProjectIsTheProjects_data()
{
    QTest::addColumn<QString>("fixture");
    // The diagram written over the fixture's main.kvo; empty: the fixture's own.
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<bool>("ladder");
    QTest::addColumn<bool>("diagramFirst");
    QTest::addColumn<bool>("readWhileBoxUp");
    QTest::newRow("ladder, read once open") << "ladder2" << QString() << true << false << false;
    QTest::newRow("ladder, read while a box is up") << "ladder2" << QString() << true << false << true;
    // Opened before its project, the diagram is shown as one of its own at first.
    QTest::newRow("ladder, diagram first") << "ladder2" << QString() << true << true << false;
    // pump.skvo is not in lib/: the load says so in a box, and keeps the pack's links.
    QTest::newRow("FBD with a missing pack, read while its box is up")
        << "plant" << "packs/olderlinks.kvo" << false << false << true;
}

// "lumaflow p.kvopro p/main.kvo": the diagram opens while its project is read. It is the
// project's diagram, in the project's language, with every link of the file, the one
// model the project builds; an edit saved keeps every link; Build feeds both rungs from
// the busbar, and the project opened again builds the same image.
void TestShellHost::diagramOpenedWithItsProjectIsTheProjects()
{
    QFETCH(QString, fixture);
    QFETCH(QString, diagram);
    QFETCH(bool, ladder);
    QFETCH(bool, diagramFirst);
    QFETCH(bool, readWhileBoxUp);
    const QString name = QStringLiteral("together_%1")
                             .arg(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    const QString projectFile = m_host->copyProject(fixture, name);
    const QString main = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    if (!diagram.isEmpty())
        m_host->write(name + QStringLiteral("/main.kvo"), ShellHost::fixture(diagram));
    const QStringList links = fileLinksOf(main);
    QVERIFY(!links.isEmpty());

    Nodewright *editor = openTogether(projectFile, main, diagramFirst, readWhileBoxUp);
    QVERIFY(editor);
    QCOMPARE(Core::EditorManager::currentEditor(), static_cast<Core::IEditor *>(editor));
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
    QVERIFY(project);
    auto *file = static_cast<DiagramFile *>(editor->document());
    QCOMPARE(file->project(), project);
    QVERIFY(file->projectData());
    QCOMPARE(project->projectTree()->getData(main), file->projectData());
    QCOMPARE(editor->scene()->isLadder(), ladder);
    QCOMPARE(linksOf(*file->projectData()), links);
    // The only box: the missing pack's (a diagram opened first is read as one of its own).
    QStringList boxes;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        boxes.append(box.text);
    const QStringList packBox{QStringLiteral("BlockPack Inserting Error. Error Code: 13")};
    if (!diagramFirst)
        QCOMPARE(boxes, ladder ? QStringList() : packBox);
    // The reading is over: the status bar does not say it goes on while the box is up.
    QCOMPARE(m_tasksShownWithBox, QStringList());
    int drawn = 0;
    for (QGraphicsItem *item : editor->scene()->items())
        if (item->type() == ItemType::Link)
            ++drawn;
    if (ladder) {
        // Every link drawn; both rungs hang on the busbar; no physical I/O block is shown.
        QCOMPARE(drawn, links.size());
        QCOMPARE(editor->scene()->ladderGrid()->busbarPorts.size(), editor->scene()->ladderGrid()->rows.size());
        for (BaseItem *block : editor->scene()->blockItems())
            QVERIFY2(block->type() != ItemType::Block, qPrintable(QString::number(block->blockNo())));
    } else {
        // Every block where the file puts it.
        const QHash<int, QPoint> at{{5, {100, 100}}, {6, {100, 300}}, {20, {1000, 100}}, {21, {1000, 300}}};
        for (auto it = at.cbegin(); it != at.cend(); ++it) {
            BaseItem *block = editor->scene()->findBlockItem(0, it.key(), 0);
            QVERIFY(block);
            QCOMPARE(block->pos().toPoint(), it.value());
        }
    }

    // An item moved by a key and Ctrl+S: the file keeps every link.
    QGraphicsItem *moved = ladder ? editor->scene()->lineLabelItems().value(0)
                                  : static_cast<QGraphicsItem *>(editor->scene()->findBlockItem(0, 20, 0));
    QVERIFY(moved);
    const QPointF before = moved->pos();
    moveDownWithAKey(editor, moved);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(file->isModified());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!file->isModified());
    QCOMPARE(fileLinksOf(main), links);

    QByteArray image = buildImage(project);
    if (ladder) {
        // Rung 1: contact 100 on DI0 to coil 101; rung 2: contact 102 on DI1 to coil 103.
        QVERIFY(!image.isEmpty());
        const QMap<int, Frame> frames = readFrames(image);
        QCOMPARE(frames.size(), int(u16(image, 6)));
        for (int contact : {100, 102})
            QCOMPARE(frames.value(contact).inputs.value(0), int(FBlockConstantOne));
    } else {
        QVERIFY(image.isEmpty()); // the pack is missing
    }

    // Opened again the same way, and the project alone: the same diagram, the same image.
    ShellHost::closeEverything();
    editor = openTogether(projectFile, main, diagramFirst, readWhileBoxUp);
    QVERIFY(editor);
    project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
    QVERIFY(project);
    QCOMPARE(linksOf(*static_cast<DiagramFile *>(editor->document())->projectData()), links);
    QCOMPARE(buildImage(project), image);
    ShellHost::closeEverything();
    project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QCOMPARE(buildImage(project), image);
}

void TestShellHost::convertedProjectTakesOnlyKnownDevices_data()
{
    // The modules the older project file lists and the device codes of the older
    // diagram's device list; then what the project's device set becomes, the codes not
    // taken (the list keeps them), and whether the two lists of modules disagree.
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("cpu");
    QTest::addColumn<QList<int>>("modules");
    QTest::addColumn<QList<int>>("notTaken");
    QTest::addColumn<bool>("disagree");
    QTest::newRow("a code no device has") << QList<int>{} << QList<int>{5} << 62 << QList<int>{} << QList<int>{5}
                                          << false;
    QTest::newRow("known codes") << QList<int>{} << QList<int>{55, 2008} << 55 << QList<int>{2008} << QList<int>{}
                                 << false;
    QTest::newRow("a known CPU, an unknown module") << QList<int>{} << QList<int>{55, 5} << 55 << QList<int>{}
                                                    << QList<int>{5} << false;
    QTest::newRow("an unknown CPU, a known module") << QList<int>{} << QList<int>{7, 2008, 0} << 62
                                                     << QList<int>{2008} << QList<int>{7, 0} << false;
    QTest::newRow("the module the project lists") << QList<int>{2008} << QList<int>{62, 2008} << 62
                                                  << QList<int>{2008} << QList<int>{} << false;
    QTest::newRow("one module listed, two in the old list") << QList<int>{2008} << QList<int>{55, 2008, 2008} << 55
                                                            << QList<int>{2008, 2008} << QList<int>{} << true;
}

// An older project converted by Graveline, then opened in the IDE: its diagram's old
// device list gives the project only the devices the catalogue knows. A code it does not
// know leaves the project's devices as they were and is said; the list keeps what was
// not taken. A module the project file already lists is taken as there, and lists that
// disagree are said. The PLC tab, Build and the next opening all see the same devices.
void TestShellHost::convertedProjectTakesOnlyKnownDevices()
{
    QFETCH(QList<int>, listed);
    QFETCH(QList<int>, codes);
    QFETCH(int, cpu);
    QFETCH(QList<int>, modules);
    QFETCH(QList<int>, notTaken);
    QFETCH(bool, disagree);
    const QString name = QStringLiteral("older_%1")
                             .arg(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    const QString source = m_host->copyProject(QStringLiteral("older"), name);
    QByteArray list = "<DevicesInfo>\n        <NumberOfDevices>" + QByteArray::number(codes.size())
                      + "</NumberOfDevices>\n";
    for (int i = 0; i < codes.size(); ++i)
        list += "        <DeviceModel" + QByteArray::number(i) + ">" + QByteArray::number(codes.at(i)) + "</DeviceModel"
                + QByteArray::number(i) + ">\n";
    QByteArray older = ShellHost::fixture(QStringLiteral("older/main.kvo"));
    const int start = older.indexOf("<DevicesInfo>");
    const int end = older.indexOf("</DevicesInfo>");
    QVERIFY(start > 0 && end > start);
    older.replace(start, end - start, list + "    ");
    m_host->write(name + QStringLiteral("/main.kvo"), older);
    DeviceConfigReader *catalogue = DeviceConfigReader::instance();
    if (!listed.isEmpty()) {
        QStringList names;
        for (int code : listed)
            names.append(catalogue->getDeviceNameByID(code));
        m_host->write(name + QLatin1Char('/') + name + QStringLiteral(".kvopro"),
                      contents(source) + "EXT_DEVICES = " + names.join(QLatin1Char(' ')).toUtf8() + "\n");
    }

    // Graveline, as its user runs it.
    const QString target = m_host->dir.filePath(QStringLiteral("converted"));
    QDir().mkpath(target);
    QProcess graveline;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    graveline.setProcessEnvironment(environment);
    graveline.start(QStringLiteral(LF_GRAVELINE_DRIVER), {source, target});
    QVERIFY(graveline.waitForFinished(60000));
    QVERIFY2(graveline.exitCode() == 0, graveline.readAll().constData());
    const QString projectFile = target + QLatin1Char('/') + name + QStringLiteral("_STM/") + name
                                + QStringLiteral(".kvopro");
    const QString main = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    const QByteArray converted = contents(projectFile);
    QVERIFY(converted.contains("DEVICE_ARCH = ARM\n"));
    QVERIFY(contents(main).contains("<DevicesInfo>"));

    QStringList moduleNames;
    for (int code : modules)
        moduleNames.append(catalogue->getDeviceNameByID(code));
    QStringList notTakenText;
    for (int code : notTaken)
        notTakenText.append(QString::number(code));
    const QString said = QStringLiteral("main.kvo: not taken from the old device list, as no device of the catalogue "
                                        "has the code: %1; the list in the diagram file keeps what was not taken.")
                             .arg(notTakenText.join(QLatin1String(", ")));
    const auto devicesHold = [&](LumaflwProject *project) {
        // The project file, the tree and the PLC tab's rail.
        const QByteArray text = contents(projectFile);
        QVERIFY2(text.contains("\nMAIN_DEVICE = " + catalogue->getDeviceNameByID(cpu).toUtf8() + "\n"), text.constData());
        if (modules.isEmpty())
            QVERIFY2(!text.contains("EXT_DEVICES"), text.constData());
        else
            QVERIFY2(text.contains("\nEXT_DEVICES = " + moduleNames.join(QLatin1Char(' ')).toUtf8() + "\n"),
                     text.constData());
        QCOMPARE(project->projectTree()->mainDeviceCode, cpu);
        QCOMPARE(project->projectTree()->extDeviceCodes, modules);
        QWidget *plcTab = m_host->projectTab(project, QStringLiteral("PLC and Expansions"));
        QVERIFY(plcTab);
        auto *rail = plcTab->findChild<DeviceConfigForm *>();
        QVERIFY(rail);
        QTRY_COMPARE(rail->mainDeviceCode(), cpu);
        QTRY_COMPARE(rail->extensionCodes(), modules);
        // The device's address and port as the older project had them.
        QWidget *connectionTab = m_host->projectTab(project, QStringLiteral("Device Configuration"));
        QVERIFY(connectionTab);
        auto *address = connectionTab->findChild<QLineEdit *>(QStringLiteral("lineEdit_ServerIP"));
        auto *port = connectionTab->findChild<QSpinBox *>(QStringLiteral("spinBox_serverPort"));
        QVERIFY(address && port);
        QCOMPARE(address->text(), QStringLiteral("192.168.2.77"));
        QCOMPARE(port->value(), 5020);
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
        // What the diagram file's list holds.
        QCOMPARE(contents(main).contains("<DevicesInfo>"), !notTaken.isEmpty());
        for (const UserPrompt::Record &box : UserPrompt::recorded())
            QVERIFY2(!box.text.contains(QStringLiteral("Replace the CPU module")), qPrintable(box.text));
    };

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    devicesHold(project);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(anyWrittenContains(written, said), !notTaken.isEmpty());
    const QString disagreement = QStringLiteral("main.kvo: the old device list and the project file disagree on the "
                                                "expansion modules");
    QCOMPARE(anyWrittenContains(written, disagreement), disagree);
    QStringList boxes;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        boxes.append(box.title);
    QCOMPARE(boxes.contains(QStringLiteral("Project Configuration Imported")), notTaken.size() < codes.size());
    if (notTaken == codes)
        QCOMPARE(contents(projectFile), converted);

    const QString binary = project->projectBinaryPath();
    written.clear();
    const QByteArray image = buildImage(project);
    QVERIFY(!image.isEmpty());
    QVERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
    // The image offers the program the inputs and outputs of these devices only.
    ProjectDeviceConfiguration devices;
    devices.updateDeviceSpec(cpu, modules);
    const QList<int> available = devices.getCurrentAvailableGates();
    QVERIFY(image.size() >= int(sizeof(pNetHeader_t)));
    const auto *header = reinterpret_cast<const pNetHeader_t *>(image.constData());
    QCOMPARE(int(header->plcCode), cpu);
    QCOMPARE(int(header->diCount), available.at(28));
    QCOMPARE(int(header->dqCount), available.at(29));

    // Opened again: the same devices, no question; what was not taken is said again.
    UserPrompt::startRecording();
    written.clear();
    LumaflwProject *reopened = closeAndOpenAgain(project);
    QVERIFY(reopened);
    QVERIFY(ShellHost::waitUntilEvaluated(reopened));
    QVERIFY(reopened->dataOfFilename(main));
    QCOMPARE(reopened->dataOfFilename(main)->deviceCodes, notTaken);
    devicesHold(reopened);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(anyWrittenContains(written, said), !notTaken.isEmpty());
    QVERIFY(!anyWrittenContains(written, disagreement));
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(buildImage(reopened), image);
}

// A ladder diagram opened alone (shown as a diagram of its own: its physical I/O blocks
// and busbar links as FBD items and kept links) and edited, then its project opened: it
// joins the project with its edit and is shown as the project's ladder diagram at once,
// every busbar link drawn on the rail; saved, the file keeps every link, and Build feeds
// both rungs from the busbar.
void TestShellHost::ladderEditedBeforeItsProjectIsShownAsLadder()
{
    const QString projectFile = m_host->copyProject(QStringLiteral("ladder2"), QStringLiteral("ladderfirst"));
    const QString main = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    const QStringList links = fileLinksOf(main);
    QVERIFY(!links.isEmpty());
    Core::ICore::openFiles({main});
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QVERIFY(!editor->scene()->isLadder());
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
    m_host->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));

    // An edit: the line label moved with a key.
    QGraphicsItem *moved = editor->scene()->lineLabelItems().value(0);
    QVERIFY(moved);
    const QPointF before = moved->pos();
    moveDownWithAKey(editor, moved);
    if (QTest::currentTestFailed())
        return;
    auto *file = static_cast<DiagramFile *>(editor->document());
    QVERIFY(file->isModified());

    auto *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QCoreApplication::processEvents();
    QCOMPARE(file->project(), project);
    QVERIFY(editor->scene()->isLadder());
    QVERIFY(file->isModified());
    int drawn = 0;
    int kept = 0;
    for (QGraphicsItem *item : editor->scene()->items()) {
        drawn += item->type() == ItemType::Link;
        kept += item->type() == QGraphicsItem::UserType + 35; // a kept link
    }
    QCOMPARE(drawn, links.size());
    QCOMPARE(kept, 0);
    QCOMPARE(editor->scene()->ladderGrid()->busbarPorts.size(), editor->scene()->ladderGrid()->rows.size());
    for (BaseItem *block : editor->scene()->blockItems())
        QVERIFY2(block->type() != ItemType::Block, qPrintable(QString::number(block->blockNo())));
    // The edit is still there, and saved.
    QGraphicsItem *label = editor->scene()->lineLabelItems().value(0);
    QVERIFY(label);
    QCOMPARE(label->pos(), before + QPointF(0, 10));
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!file->isModified());
    QCOMPARE(fileLinksOf(main), links);

    const QByteArray image = buildImage(project);
    QVERIFY(!image.isEmpty());
    const QMap<int, Frame> frames = readFrames(image);
    for (int contact : {100, 102})
        QCOMPARE(frames.value(contact).inputs.value(0), int(FBlockConstantOne));
}

namespace {

// Every entry of a folder, one line each: its name, and for a file its size, bytes,
// modification time and inode (a file written in place gets a new time, one replaced
// by a rename a new inode).
QStringList folderState(const QString &folder)
{
    QStringList lines;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QString line = QDir(folder).relativeFilePath(path);
        struct stat status;
        if (entries.fileInfo().isFile() && ::stat(QFile::encodeName(path).constData(), &status) == 0) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            line += QStringLiteral(" %1 bytes, sha1 %2, modified %3.%4, inode %5")
                        .arg(status.st_size)
                        .arg(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()))
                        .arg(qint64(status.st_mtim.tv_sec))
                        .arg(qint64(status.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'))
                        .arg(quint64(status.st_ino));
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

// Dates every file of a folder back a day, so that a file written again shows it
// however coarse the file system's clock.
void ageFiles(const QString &folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const timespec dayAgo{::time(nullptr) - 86400, 0};
    const timespec times[2] = {dayAgo, dayAgo};
    while (files.hasNext())
        ::utimensat(AT_FDCWD, QFile::encodeName(files.next()).constData(), times, 0);
}

QString settingInDatabase(const QString &databaseFile, const QString &key)
{
    SqliteConnector connector;
    connector.setDatabaseName(databaseFile);
    if (!connector.open())
        return QStringLiteral("(not opened)");
    QSqlQuery query(connector.database());
    query.prepare(QStringLiteral("SELECT setting_value FROM programsettings WHERE setting_key = ?"));
    query.addBindValue(key);
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("(none)");
}

} // namespace

// A project opened and closed with nothing edited leaves every file of its folder as
// it was, its database too (version control sees no change the user did not make);
// an edit is still saved.
void TestShellHost::untouchedProjectLeavesItsFilesAsTheyWere()
{
    const QString file = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("untouched"));
    const QString folder = QFileInfo(file).absolutePath();
    const QString database = folder + QStringLiteral("/untouched.data");
    const auto close = [](QPointer<LumaflwProject> &project) {
        ProjectExplorer::SessionManager::setStartupProject(project);
        ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
        return project.isNull();
    };
    // The first opening makes the database.
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(close(project));
    QVERIFY(QFile::exists(database));
    ageFiles(folder);
    const QStringList before = folderState(folder);
    for (int round = 0; round < 2; ++round) {
        project = ShellHost::openProjectFile(file);
        QVERIFY(project);
        QVERIFY(ShellHost::waitUntilEvaluated(project));
        QVERIFY(close(project));
        QCOMPARE(folderState(folder), before);
    }

    // The device named in the project file's editor and saved: its row is written.
    const auto code = [](const char *device) {
        return QString::number(DeviceConfigReader::instance()->getDeviceIdByName(QLatin1String(device)));
    };
    QCOMPARE(settingInDatabase(database, QStringLiteral("MAIN_DEVICE")), code("LFC-1610.E"));
    project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    TextEditor::BaseTextEditor *editor = appendInProjectFileEditor(project, QStringLiteral("\nMAIN_DEVICE = LFC-2484.EG\n"));
    QVERIFY(editor);
    QTest::keyClick(editor->editorWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    QTRY_COMPARE_WITH_TIMEOUT(project->projectTree()->mainDeviceCode,
                              DeviceConfigReader::instance()->getDeviceIdByName(QStringLiteral("LFC-2484.EG")), 20000);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    Core::EditorManager::closeAllEditors(false);
    QVERIFY(close(project));
    QCOMPARE(settingInDatabase(database, QStringLiteral("MAIN_DEVICE")), code("LFC-2484.EG"));
    QVERIFY(folderState(folder) != before);
}

void TestShellHost::aDiagramChangedOnDiskIsBuiltAsItIsNow_data()
{
    // How the file is changed (a rename over it, its old modification time put back as
    // "touch -r" and "cp -p" do), the command given then, and whether an editor shows it.
    QTest::addColumn<bool>("renameOver");
    QTest::addColumn<bool>("oldTime");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("editor");
    QTest::newRow("in place, Build") << false << false << "Build" << "none";
    QTest::newRow("renamed over, Build") << true << false << "Build" << "none";
    QTest::newRow("in place with its old time, Build") << false << true << "Build" << "none";
    QTest::newRow("renamed over with its old time, Build") << true << true << "Build" << "none";
    QTest::newRow("in place, Start") << false << false << "Start" << "none";
    QTest::newRow("renamed over with its old time, Send") << true << true << "Send" << "none";
    QTest::newRow("open, in place, Build") << false << false << "Build" << "open";
    QTest::newRow("open, in place with its old time, Build") << false << true << "Build" << "open";
    QTest::newRow("open, renamed over with its old time, Build") << true << true << "Build" << "open";
    QTest::newRow("open with an unsaved edit, in place") << false << false << "" << "edited";
}

// extra.kvo of a project, closed once read and built, is changed on disk as a checkout,
// a copy or another editor changes it (the same size, so that only its status time or
// its inode tells when its modification time is put back): the next command builds the
// file as it is now, the image of a fresh opening of a copy of the same files. A diagram
// open and unmodified is read again; one with an unsaved edit asks, keeps the edit and
// writes nothing over the file.
void TestShellHost::aDiagramChangedOnDiskIsBuiltAsItIsNow()
{
    // Each wait ends with what it waits for, bounded only by the function's own time.
    QFETCH(bool, renameOver);
    QFETCH(bool, oldTime);
    QFETCH(QString, command);
    QFETCH(QString, editor);
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    StandInDevice device;
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^a-zA-Z]+")), QStringLiteral("_"));
    const QByteArray nine = constantDiagram().replace("<value>7</value>", "<value>9</value>");
    QCOMPARE(nine.size(), constantDiagram().size());

    // What a fresh opening of the changed files builds.
    QPointer<LumaflwProject> fresh =
        ShellHost::openProjectFile(copyForEdit(name + QStringLiteral("_fresh"), QStringLiteral("remove file"),
                                               device.port(), nine));
    QVERIFY(fresh);
    const QByteArray expected = buildImage(fresh);
    QVERIFY(!expected.isEmpty());
    ProjectExplorer::SessionManager::setStartupProject(fresh);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QVERIFY(fresh.isNull());

    QPointer<LumaflwProject> project = openForEdit(name, QStringLiteral("remove file"), device.port());
    QVERIFY(project);
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());
    QVERIFY(before != expected);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *shown = nullptr;
    if (editor != QLatin1String("none")) {
        shown = m_host->showDiagram(extra);
        QVERIFY(shown);
        if (editor == QLatin1String("edited")) {
            const ProjectData *model = project->dataOfFilename(extra);
            QVERIFY(model && model->blocks.size() == 1);
            BaseItem *block = shown->scene()->findBlockItem(0, model->blocks.first()->blockNo(), 0);
            QVERIFY(block);
            moveDownWithAKey(shown, block);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(shown->document()->isModified());
        }
    }

    struct stat old;
    QCOMPARE(::stat(QFile::encodeName(extra).constData(), &old), 0);
    UserPrompt::clearRecorded();
    QSignalSpy reloaded(Core::DocumentManager::instance(), &Core::DocumentManager::documentReloaded);
    QVERIFY(changeOnDisk(extra, nine, renameOver));
    if (oldTime) {
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(extra).constData(), times, 0), 0);
    }
    struct stat now;
    QCOMPARE(::stat(QFile::encodeName(extra).constData(), &now), 0);
    QCOMPARE(now.st_size, old.st_size);
    if (oldTime)
        QVERIFY(now.st_mtim.tv_sec == old.st_mtim.tv_sec && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec);

    if (editor == QLatin1String("edited")) {
        // The host's watcher asks; the answer No keeps the edit, and the file keeps what
        // was written to it.
        QTRY_VERIFY_WITH_TIMEOUT(!UserPrompt::recorded().isEmpty(), ShellHost::readingBoundMs());
        const UserPrompt::Record box = UserPrompt::recorded().first();
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(extra)) && box.text.contains(QStringLiteral("changed")),
                 qPrintable(box.text));
        QVERIFY(shown->document()->isModified());
        QCOMPARE(contents(extra), nine);
        QVERIFY(Core::EditorManager::closeEditor(shown, false));
        QCOMPARE(contents(extra), nine);
        return;
    }
    if (shown)
        QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), ShellHost::readingBoundMs());

    QVERIFY(prepareForCommand(project, command, &device));
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    giveCommand(command);
    const QString binary = project->projectBinaryPath();
    QTRY_VERIFY_WITH_TIMEOUT(anyWrittenContains(written, outputCreatedLine(binary)), ShellHost::readingBoundMs());
    QCOMPARE(contents(binary), expected);
    if (command == QLatin1String("Start")) {
        QTRY_VERIFY_WITH_TIMEOUT(m_host->plugin->isSimulationActive(), ShellHost::readingBoundMs());
        m_host->plugin->stopSimulation();
    } else if (command == QLatin1String("Send")) {
        QTRY_VERIFY_WITH_TIMEOUT(device.received.value(2) == expected, ShellHost::readingBoundMs());
        project->communicator()->disconnectFromdevice();
    }
    QCOMPARE(contents(extra), nine);
    // And again, from what the first command read.
    QCOMPARE(buildImage(project), expected);
    if (shown)
        QVERIFY(Core::EditorManager::closeEditor(shown, false));
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
}

QByteArray TestShellHost::nineDiagram()
{
    return constantDiagram().replace("<value>7</value>", "<value>9</value>");
}

LumaflwProject *TestShellHost::openWithExtra(const QString &name, quint16 port, bool asLink)
{
    const QString file = copyForEdit(name, QStringLiteral("remove file"), port);
    const QString folder = QFileInfo(file).absolutePath();
    const QString extra = folder + QStringLiteral("/extra.kvo");
    m_host->write(name + QStringLiteral("/nine.kvo"), nineDiagram());
    if (asLink
        && (!QFile::rename(extra, folder + QStringLiteral("/seven.kvo"))
            || !QFile::link(QStringLiteral("seven.kvo"), extra)))
        return nullptr;
    return file.isEmpty() ? nullptr : ShellHost::openProjectFile(file);
}

bool TestShellHost::changeExtra(const QString &extra, const QString &how)
{
    const QString nine = QFileInfo(extra).absolutePath() + QStringLiteral("/nine.kvo");
    if (how == QLatin1String("deleted"))
        return QFile::remove(extra);
    if (how == QLatin1String("cp"))
        return QProcess::execute(QStringLiteral("cp"), {nine, extra}) == 0;
    return changeAs(how, extra, nineDiagram(), nine);
}

bool TestShellHost::editExtra(LumaflwProject *project, Nodewright *shown)
{
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    const ProjectData *model = project->dataOfFilename(extra);
    if (!model || model->blocks.size() != 1)
        return false;
    BaseItem *block = shown->scene()->findBlockItem(0, model->blocks.first()->blockNo(), 0);
    if (!block)
        return false;
    moveDownWithAKey(shown, block);
    return !QTest::currentTestFailed() && shown->document()->isModified();
}

QList<UserPrompt::Record> TestShellHost::boxesWith(const QString &text)
{
    return ShellHost::boxesWith(text);
}

void TestShellHost::anOpenDiagramIsItsFileToo_data()
{
    // The command given at once after another program changed the file of an open
    // diagram, how it changed it, and the diagram: unmodified, or with an unsaved edit
    // and the user's answer (keep mine, or take the file's).
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("state");
    for (const QString command : {"Build", "Start", "Send", "Ctrl+S", "Save As"})
        for (const QString change : {"in place", "cp", "renamed over", "old time kept", "deleted", "link retargeted"})
            for (const QString state : {"open", "edited, keep mine", "edited, take the file's"})
                QTest::newRow(qPrintable(command + QStringLiteral(", ") + change + QStringLiteral(", ") + state))
                    << command << change << state;
}

// extra.kvo of a project is open in its editor when another program changes it (7
// becomes 9), and a command is given at once, before the host's watcher reports: the
// file is compared with what the editor read first. An unmodified diagram is read again
// (Build builds what a fresh opening of the files builds, Ctrl+S and Save As write what
// the file holds); one with an unsaved edit is asked about once, and nothing is written
// over the file or built before the answer (Keep Mine writes the edit, Take the File's
// reads the file). A file that is gone is saved back when the user says so, else the
// build is refused, naming it; Ctrl+S writes it back.
void TestShellHost::anOpenDiagramIsItsFileToo()
{
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(QString, state);
    const bool builds = command != QLatin1String("Ctrl+S") && command != QLatin1String("Save As");
    const bool edited = state != QLatin1String("open");
    const bool keepMine = state == QLatin1String("edited, keep mine");
    const bool gone = change == QLatin1String("deleted");
    StandInDevice device;
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^a-zA-Z]+")), QStringLiteral("_"));

    // What a fresh opening of the changed files builds.
    QByteArray expected;
    if (builds) {
        QPointer<LumaflwProject> fresh = ShellHost::openProjectFile(
            copyForEdit(name + QStringLiteral("_fresh"), QStringLiteral("remove file"), device.port(), nineDiagram()));
        QVERIFY(fresh);
        expected = buildImage(fresh);
        QVERIFY(!expected.isEmpty());
        ProjectExplorer::SessionManager::setStartupProject(fresh);
        ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
        QVERIFY(fresh.isNull());
    }

    QPointer<LumaflwProject> project = openWithExtra(name, device.port(), change == QLatin1String("link retargeted"));
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString extra = folder + QStringLiteral("/extra.kvo");
    const QByteArray seven = builds ? buildImage(project) : QByteArray();
    QVERIFY(!builds || (!seven.isEmpty() && seven != expected));
    Nodewright *shown = m_host->showDiagram(extra);
    QVERIFY(shown);
    QGraphicsView *view = shown->scene()->views().first();
    QTRY_VERIFY(view->isVisible());
    if (edited)
        QVERIFY(editExtra(project, shown));
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(prepareForCommand(project, command, &device));
    const QString copy = folder + QStringLiteral("/copy.kvo");
    if (command == QLatin1String("Save As"))
        ShellHost::chooseInFileDialogs(copy);

    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([keepMine](QMessageBox &box) {
        if (box.text().contains(QStringLiteral("no longer on disk")))
            return int(keepMine ? QMessageBox::Save : QMessageBox::Cancel);
        if (box.text().contains(QStringLiteral("since it was read")))
            return int(keepMine ? QMessageBox::Save : QMessageBox::Discard);
        if (box.text().contains(QStringLiteral("Do you want to reload it?")))
            return int(keepMine ? QMessageBox::No : QMessageBox::Yes);
        return int(QMessageBox::Ok);
    });
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // The change, and the command at once: the watcher has not reported.
    QVERIFY(changeExtra(extra, change));
    if (command == QLatin1String("Ctrl+S"))
        QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
    else if (command == QLatin1String("Save As"))
        ShellHost::commandAction(Core::Constants::SAVEAS)->trigger();
    else
        giveCommand(command);
    ShellHost::chooseInFileDialogs(QString());

    // One question at most, the one the case asks.
    const QList<UserPrompt::Record> changed = boxesWith(QStringLiteral("File Changed"));
    const QList<UserPrompt::Record> goneBoxes = boxesWith(QStringLiteral("no longer on disk"));
    QCOMPARE(goneBoxes.size(), gone && builds ? 1 : 0);
    QCOMPARE(changed.size(), edited && !gone ? 1 : 0);
    if (!changed.isEmpty()) {
        const QString asked = command == QLatin1String("Save As") ? QStringLiteral("Do you want to reload it?")
                                                                  : QStringLiteral("since it was read");
        QVERIFY2(changed.first().text.contains(QDir::toNativeSeparators(extra)) && changed.first().text.contains(asked),
                 qPrintable(changed.first().text));
    }
    if (!goneBoxes.isEmpty())
        QVERIFY2(goneBoxes.first().text.contains(QDir::toNativeSeparators(extra)), qPrintable(goneBoxes.first().text));

    // What the files hold: the editor's 7 where it was written, else what the other
    // program wrote.
    const QByteArray mine("<value>7</value>");
    const QByteArray theirs("<value>9</value>");
    if (command == QLatin1String("Save As")) {
        QVERIFY(contents(copy).contains(keepMine || gone ? mine : theirs));
        QCOMPARE(QFile::exists(extra), !gone);
        if (!gone)
            QVERIFY(contents(extra).contains(theirs));
    } else if (gone) {
        const bool writtenBack = command == QLatin1String("Ctrl+S") || keepMine;
        QCOMPARE(QFile::exists(extra), writtenBack);
        if (writtenBack)
            QVERIFY(contents(extra).contains(mine));
    } else {
        QVERIFY(contents(extra).contains(keepMine ? mine : theirs));
    }

    if (builds) {
        const QString binary = project->projectBinaryPath();
        if (gone && !keepMine) {
            // Refused, naming the diagram; nothing built, started or sent.
            const QString refusal = QStringLiteral("%1 is open in an editor but its file is gone")
                                        .arg(QDir::toNativeSeparators(extra));
            QTRY_VERIFY(anyWrittenContains(written, refusal.toHtmlEscaped()));
            QVERIFY(!QFile::exists(binary));
            QVERIFY(!m_host->plugin->isSimulationActive());
            QVERIFY(device.received.value(2).isEmpty());
        } else {
            QTRY_VERIFY(anyWrittenContains(written, outputCreatedLine(binary)));
            QCOMPARE(contents(binary), keepMine ? seven : expected);
            if (command == QLatin1String("Start")) {
                QTRY_VERIFY(m_host->plugin->isSimulationActive());
                m_host->plugin->stopSimulation();
            } else if (command == QLatin1String("Send")) {
                QTRY_VERIFY_WITH_TIMEOUT(device.received.value(2) == contents(binary), 10000);
            }
        }
    }
    if (command == QLatin1String("Send"))
        project->communicator()->disconnectFromdevice();
    // Saved, read again or kept only where the build was refused.
    QCOMPARE(shown->document()->isModified(), builds && gone && edited && !keepMine);
    QVERIFY(Core::EditorManager::closeEditor(shown, false));
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
}

void TestShellHost::noToReloadKeepsTheEditsAndTheSaveAsksAgain_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Ctrl+S") << "Ctrl+S";
    QTest::newRow("Build") << "Build";
}

// The watcher's box about a diagram with an unsaved edit says what No leads to; after No
// the edit stays in the editor, and the next save asks before it writes over the file:
// Cancel writes nothing (and builds nothing), Keep Mine writes the edit.
void TestShellHost::noToReloadKeepsTheEditsAndTheSaveAsksAgain()
{
    QFETCH(QString, command);
    StandInDevice device;
    QPointer<LumaflwProject> project = openWithExtra(QStringLiteral("no_") + command.at(0), device.port(), false);
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *shown = m_host->showDiagram(extra);
    QVERIFY(shown);
    QVERIFY(editExtra(project, shown));
    QVERIFY(prepareForCommand(project, command, &device));
    int keepMine = QMessageBox::Cancel;
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([&keepMine](QMessageBox &box) {
        if (box.text().contains(QStringLiteral("since it was read")))
            return keepMine;
        return int(box.text().contains(QStringLiteral("reload")) ? QMessageBox::No : QMessageBox::Ok);
    });
    QVERIFY(changeOnDisk(extra, nineDiagram(), false));
    QTRY_VERIFY_WITH_TIMEOUT(!boxesWith(QStringLiteral("File Changed")).isEmpty(), 10000);
    const UserPrompt::Record asked = boxesWith(QStringLiteral("File Changed")).first();
    QVERIFY2(asked.text.contains(QStringLiteral("Do you want to reload it?")), qPrintable(asked.text));
    QVERIFY2(asked.informativeText.contains(QStringLiteral("No keeps them in the editor and leaves the file as it is; "
                                                           "saving them later asks whether to write them over the "
                                                           "file.")),
             qPrintable(asked.informativeText));
    QVERIFY(shown->document()->isModified());
    QCOMPARE(contents(extra), nineDiagram());

    QGraphicsView *view = shown->scene()->views().first();
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    const auto give = [&] {
        UserPrompt::clearRecorded();
        written.clear();
        if (command == QLatin1String("Ctrl+S"))
            QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
        else
            giveCommand(command);
        return boxesWith(QStringLiteral("since it was read")).size();
    };
    // Cancelled: the file keeps what the other program wrote.
    QCOMPARE(give(), 1);
    QVERIFY(shown->document()->isModified());
    QCOMPARE(contents(extra), nineDiagram());
    QVERIFY(!QFile::exists(project->projectBinaryPath()));
    // Asked again; Keep Mine writes the edit.
    keepMine = QMessageBox::Save;
    QCOMPARE(give(), 1);
    QVERIFY(!shown->document()->isModified());
    QVERIFY(contents(extra).contains("<value>7</value>"));
    if (command == QLatin1String("Build"))
        QTRY_VERIFY(anyWrittenContains(written, outputCreatedLine(project->projectBinaryPath())));
    // Nothing changed since: no question.
    QCOMPARE(give(), 0);
}

void TestShellHost::theWatcherSeesEveryChangeOfAnOpenDiagram_data()
{
    QTest::addColumn<QString>("change");
    for (const QString change : {"in place", "cp", "renamed over", "old time kept", "link retargeted", "deleted"})
        QTest::newRow(qPrintable(change)) << change;
}

// An unmodified open diagram whose file another program changes is read again by the
// host's watcher with no command given, however the file changed; a file deleted is
// said once.
void TestShellHost::theWatcherSeesEveryChangeOfAnOpenDiagram()
{
    QFETCH(QString, change);
    StandInDevice device;
    const QString name = QStringLiteral("watch_") + QString(change).replace(QLatin1Char(' '), QLatin1Char('_'));
    QPointer<LumaflwProject> project = openWithExtra(name, device.port(), change == QLatin1String("link retargeted"));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *shown = m_host->showDiagram(extra);
    QVERIFY(shown);
    QSignalSpy reloaded(Core::DocumentManager::instance(), &Core::DocumentManager::documentReloaded);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    UserPrompt::clearRecorded();
    QVERIFY(changeExtra(extra, change));
    if (change == QLatin1String("deleted")) {
        const QString removed = QStringLiteral("The file %1 was removed outside the editor.").arg(extra);
        QTRY_VERIFY_WITH_TIMEOUT(anyWrittenContains(written, removed), 10000);
        QCOMPARE(countWritten(written, removed), 1);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 10000);
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!shown->document()->isModified());
}

// Two open diagrams with unsaved edits, both written by another program: one File Changed
// box at a time. A write while a box is up, and a look a command asks for meanwhile, are
// looked at once it is answered; the file written again while its box was up and
// answered No is not asked about again (its save asks).
void TestShellHost::oneFileChangedBoxAtATime()
{
    StandInDevice device;
    QPointer<LumaflwProject> project = openWithExtra(QStringLiteral("one_box"), device.port(), false);
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString extra = folder + QStringLiteral("/extra.kvo");
    const QString main = folder + QStringLiteral("/main.kvo");
    Nodewright *shownMain = m_host->showDiagram(main);
    QVERIFY(shownMain);
    const ProjectData *mainModel = project->dataOfFilename(main);
    QVERIFY(mainModel && !mainModel->blocks.isEmpty());
    BaseItem *block = shownMain->scene()->findBlockItem(0, mainModel->blocks.first()->blockNo(), 0);
    QVERIFY(block);
    moveDownWithAKey(shownMain, block);
    Nodewright *shownExtra = m_host->showDiagram(extra);
    QVERIFY(shownExtra);
    QVERIFY(editExtra(project, shownExtra));
    QVERIFY(shownMain->document()->isModified() && shownExtra->document()->isModified());

    auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
    QVERIFY(look);
    int up = 0;
    int most = 0;
    bool lookedWhileUp = false;
    bool lookTakenWhileUp = true;
    QStringList asked;
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([&](QMessageBox &box) {
        most = qMax(most, ++up);
        asked.append(box.text());
        if (asked.size() == 1) {
            // While it is up, the file it names is written again and the watcher looks.
            const QString again = box.text().contains(QDir::toNativeSeparators(main)) ? main : extra;
            QSignalSpy looked(look, &QTimer::timeout);
            QByteArray text = contents(again);
            changeOnDisk(again, text.append("\n"), false);
            (void)QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000);
            lookedWhileUp = !looked.isEmpty();
            lookTakenWhileUp = Core::DocumentManager::checkForChanges();
        }
        --up;
        return int(QMessageBox::No);
    });
    QByteArray mainText = contents(main);
    QVERIFY(changeOnDisk(main, mainText.append("\n"), false));
    QVERIFY(changeOnDisk(extra, nineDiagram(), false));
    QTRY_VERIFY_WITH_TIMEOUT(asked.size() >= 2, 10000);
    QVERIFY(lookedWhileUp);
    QCOMPARE(most, 1);
    QVERIFY(!lookTakenWhileUp);
    // No keeps the edits until they are saved: the file written again while its box
    // was up is not asked about again.
    QVERIFY(Core::DocumentManager::checkForChanges());
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.at(0) != asked.at(1));
    QVERIFY(shownMain->document()->isModified() && shownExtra->document()->isModified());
}

void TestShellHost::saveProjectAsSaysWhatTheCopyHolds_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("save first") << int(QMessageBox::Save);
    QTest::newRow("copy without them") << int(QMessageBox::Discard);
    QTest::newRow("cancel") << int(QMessageBox::Cancel);
}

// Save Project As while a diagram of the project has an unsaved edit: the user is asked
// first; saved, the copy holds the edit; copied without, it holds the file as it is on
// disk; the closing box says which. Cancel copies nothing.
void TestShellHost::saveProjectAsSaysWhatTheCopyHolds()
{
    QFETCH(int, answer);
    StandInDevice device;
    const QString name = QStringLiteral("copied_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    QPointer<LumaflwProject> project = openWithExtra(name, device.port(), false);
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    const QByteArray onDisk = contents(extra);
    Nodewright *shown = m_host->showDiagram(extra);
    QVERIFY(shown);
    QVERIFY(editExtra(project, shown));
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->projectExplorer->setCurrentNode(project->rootProjectNode());

    const QString target = m_host->dir.filePath(name + QStringLiteral("_copy/line2.kvopro"));
    const QString copied = QFileInfo(target).absolutePath() + QStringLiteral("/line2/extra.kvo");
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedPath(target);
    UserPrompt::setBoxHandler([answer](QMessageBox &box) {
        return box.text().contains(QStringLiteral("unsaved changes")) ? answer : int(QMessageBox::Ok);
    });
    QAction *saveProjectAs = ShellHost::commandAction("\"Corvanta\".SaveAs.SAVEAS");
    QVERIFY(saveProjectAs && saveProjectAs->isEnabled());
    saveProjectAs->trigger();

    const QList<UserPrompt::Record> question = boxesWith(QStringLiteral("unsaved changes"));
    QCOMPARE(question.size(), 1);
    QVERIFY2(question.first().text.contains(QDir::toNativeSeparators(extra)), qPrintable(question.first().text));
    const QList<UserPrompt::Record> saved = boxesWith(QStringLiteral("Project saved..."));
    if (answer == QMessageBox::Cancel) {
        QVERIFY(saved.isEmpty());
        QVERIFY(!QFile::exists(copied));
        QVERIFY(shown->document()->isModified());
        QCOMPARE(contents(extra), onDisk);
    } else if (answer == QMessageBox::Save) {
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().informativeText.contains(QStringLiteral("as their editors show them, saved before "
                                                                      "copying")),
                 qPrintable(saved.first().informativeText));
        QVERIFY(!shown->document()->isModified());
        QVERIFY(contents(extra) != onDisk);
        QCOMPARE(contents(copied), contents(extra));
    } else {
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().informativeText.contains(QStringLiteral("without the unsaved changes of %1")
                                                            .arg(QDir::toNativeSeparators(extra))),
                 qPrintable(saved.first().informativeText));
        QVERIFY(shown->document()->isModified());
        QCOMPARE(contents(copied), onDisk);
        QCOMPARE(contents(extra), onDisk);
    }
    QVERIFY(Core::EditorManager::closeEditor(shown, false));
}

QTEST_MAIN(TestShellHost)

#include "tst_shell_host.moc"
