#include "shellfixture.h"

#include "document/diagramfile.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"

#include <coreplugin/navigationwidget.h>
#include <coreplugin/newdialog.h>
#include <projectexplorer/baseprojectwizarddialog.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/projectnodes.h>
#include <projectexplorer/projecttreewidget.h>

#include <QFont>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWizard>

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
    void editMenuReachesTheDiagram();
    void ctrlPShowsTheGateTypes();
    void printCommands_data();
    void printCommands();
    void startupProjectFollowsTheEditor();
    void startupProjectFromTheTree();
    void toolBarInsertsPackConnectors();

private:
    QAction *editMenuAction(const QString &text) const;
    QAction *fileMenuAction(const QString &text) const;
    Nodewright *openClickedDiagram(const QString &name);
    static void clickBlock(Nodewright *editor, int number);
    std::unique_ptr<ShellHost> m_host;
};

void TestShellHost::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    Core::ICore::setResourcePath(QStringLiteral(LF_TEST_DATA_DIR "/../../../../share"));
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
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
        if (auto *chooser = qobject_cast<Core::NewDialog *>(&dialog)) {
            for (Core::IWizard *wizard : chooser->listedWizards())
                if (wizard->id() == Core::Id("C.Qt4Gui"))
                    chooser->selectWizard(wizard);
            return int(QDialog::Accepted);
        }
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

    // The sidebar, on screen since the start, shows the project at once.
    const QModelIndex row = tree->model()->index(0, 0);
    QCOMPARE(row.data().toString(), QStringLiteral("press"));
    QVERIFY(tree->visualRect(row).isValid());
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(QFileInfo(editor->document()->filePath()).fileName(), QStringLiteral("main.kvo"));
    QCOMPARE(static_cast<ProjectExplorer::Project *>(static_cast<DiagramFile *>(editor->document())->project()), project);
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

QTEST_MAIN(TestShellHost)
#include "tst_shell_host.moc"
