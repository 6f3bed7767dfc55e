/*
 * Drives the project tree from the outside: its model, selection, context menus, double clicks and
 * the new-file wizard, with test projects on real files in a scratch folder. Dialogs are answered
 * by a handler or a scripted answer that a test installs in UserPrompt before it triggers an
 * action, since the dialog comes up inside that call. init builds a new window, explorer, tree and
 * editor factory for each test and cleanup takes them down. The project manager, the object pool
 * and the scratch folder carry over from one test to the next, so what a test leaves there can be
 * seen by later ones.
 */
#include "testeditor.h"
#include "testproject.h"

#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/standardfilewizard.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/nodesvisitor.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projecttreewidget.h>
#include <projectexplorer/session.h>
#include <userprompt/userprompt.h>
#include <utils/filewizarddialog.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace ProjectExplorer;

// Writes one text file named after the answer given in the wizard.
class TextFileWizard : public Core::StandardFileWizard
{
public:
    TextFileWizard()
    {
        // The test objects that need this wizard put it in the object pool for their own duration
        // and remove it afterwards.
        setId(Core::Id("Test.Text"));
        setDisplayName(QStringLiteral("Text File"));
        setCategory(QStringLiteral("T.Text"));
    }

protected:
    Core::GeneratedFiles generateFilesFromPath(const QString &path, const QString &name, QString *) const override
    {
        // The suffix is added here, so the answer "added" ends up as added.kvo in the chosen
        // folder.
        Core::GeneratedFile file(buildFileName(path, name, QStringLiteral("kvo")));
        file.setContents(QStringLiteral("new"));
        return {file};
    }
};

// Answers File > New: the first wizard offered, then its dialog, filled in by answer.
void answerNewFile(const std::function<void(Utils::FileWizardDialog &)> &answer)
{
    // The handler is called once per dialog and tells the dialogs apart by what they contain. It
    // holds its own copy of answer, because it is still in use after this function has returned.
    UserPrompt::setDialogHandler([answer](QDialog &dialog) {
        if (auto *chooser = dialog.findChild<QTreeWidget *>(QStringLiteral("WizardTree"))) {
            // Takes the first child of the first top-level item, so at least one wizard must be in
            // the pool by now.
            chooser->setCurrentItem(chooser->topLevelItem(0)->child(0));
            return int(QDialog::Accepted);
        }
        auto *files = qobject_cast<Utils::FileWizardDialog *>(&dialog);
        // Any other dialog is cancelled instead of being accepted without input.
        if (!files)
            return int(QDialog::Rejected);
        // The answer has to fill in the dialog before it is accepted, as the values are read from
        // it afterwards.
        answer(*files);
        return int(QDialog::Accepted);
    });
}

class TestHostProjectTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changesAreRowInsertsAndRemoves();
    void firstProjectReachesAShownTree();
    void selectionIsTheCurrentNode();
    void removedSelectionMovesToItsParent();
    void menusFollowTheActions_data();
    void menusFollowTheActions();
    void doubleClickOpensTheFile();
    void renameOnDiskThenInTheProject();
    void removeAndDelete_data();
    void removeAndDelete();
    void addExistingFiles();
    void everyChangeIsPreparedFirst_data();
    void everyChangeIsPreparedFirst();
    void addNewRanksTheProjects();
    void newFileProposesItsProject_data();
    void newFileProposesItsProject();

private:
    TestProject *openProject(const QString &name);
    QString file(const QString &name);
    QAction *menuAction(Node *node, const QString &text);

    Core::MainWindow *m_window = nullptr;
    ProjectExplorerPlugin *m_explorer = nullptr;
    Internal::ProjectTreeWidget *m_tree = nullptr;
    // Stays in the object pool from initTestCase on, while the window, explorer, tree and editors
    // around it are rebuilt for each test.
    TestProjectManager m_manager;
    TestEditorFactory *m_editors = nullptr;
    // Shared by all tests of the run. A test that compares whole folder listings therefore works
    // in a subfolder of its own.
    QTemporaryDir m_dir;
    // Owns the menu built last, which keeps the action returned by menuAction alive until the next
    // menu is built.
    std::unique_ptr<QMenu> m_menu;
};

void TestHostProjectTree::initTestCase()
{
    // QSignalSpy can record arguments only of types known to the meta-type system; the tests read
    // Node and Project pointers back from currentNodeChanged.
    qRegisterMetaType<Project *>();
    qRegisterMetaType<Node *>();
    QString error;
    // A failure here ends the run before any test starts, with the parser's message as the reason.
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/testtypes.xml"), &error),
             qPrintable(error));
    ExtensionSystem::PluginManager::addObject(&m_manager);
}

void TestHostProjectTree::init()
{
    // The window is made known to ICore before the explorer and the tree are created; cleanup goes
    // through these in the opposite order.
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    m_explorer = new ProjectExplorerPlugin;
    m_tree = new Internal::ProjectTreeWidget;
    m_tree->show();
    // New for each test, so its count of created editors starts afresh.
    m_editors = new TestEditorFactory(Core::Id("Diagram File"), {QStringLiteral("application/d-editor")});
    ExtensionSystem::PluginManager::addObject(m_editors);
    // Recorded prompts can be read back later, as the rename test does for the refusal message.
    UserPrompt::startRecording();
}

void TestHostProjectTree::cleanup()
{
    UserPrompt::stopRecording();
    // The menu goes first, while the tree that built it and the explorer still exist.
    m_menu.reset();
    delete m_tree;
    delete m_explorer;
    // Cleared before the window is deleted, so ICore is not left with a pointer to a dead window.
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
    // Taken out of the pool before deletion, since the pool holds a plain pointer to it.
    ExtensionSystem::PluginManager::removeObject(m_editors);
    delete m_editors;
}

QString TestHostProjectTree::file(const QString &name)
{
    // Creates a file below the scratch folder, including missing parent folders, and returns its
    // full path: "lib/p.skvo" also creates lib. An existing file is truncated and written anew, so
    // a test can rely on the file being there whatever ran before.
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}

TestProject *TestHostProjectTree::openProject(const QString &name)
{
    QString error;
    // The project file is created on disk first and then opened. The cast is unchecked and relies
    // on the opened project being a TestProject; a null result stays null.
    return static_cast<TestProject *>(ProjectExplorerPlugin::openProject(file(name), &error));
}

QAction *TestHostProjectTree::menuAction(Node *node, const QString &text)
{
    // Building a new menu destroys the previous one, so an action from an earlier call must not be
    // used any more.
    m_menu.reset(m_tree->contextMenuFor(node));
    for (QAction *action : m_menu->actions())
        if (action->text() == text)
            return action;
    // Callers trigger the result directly, so the text has to match an entry of that node's menu
    // exactly, including the dots.
    return nullptr;
}

void TestHostProjectTree::changesAreRowInsertsAndRemoves()
{
    Internal::FlatModel *model = m_tree->model();
    // The tester checks the model's consistency at every change and reports a violation as a test
    // failure.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A reset would make views drop their expanded and selected items, so the test ends by
    // requiring that none happened.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    TestProject *project = openProject(QStringLiteral("tree.tpro"));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(inserted.count(), 1);
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("tree"));
    m_tree->view()->expandAll();

    // Files arrive sorted by name, folders before files, each as one insert.
    project->root()->addFiles({file(QStringLiteral("b.kvo")), file(QStringLiteral("d.kvo"))}, nullptr);
    QCOMPARE(model->rowCount(root), 2);
    // Cleared so that the insert of c.kvo is counted alone.
    inserted.clear();
    project->root()->addFiles({file(QStringLiteral("c.kvo"))}, nullptr);
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. With b.kvo at 0 and d.kvo at 1, c.kvo has
    // to come in at 1.
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    // Asking for the folder is enough to make it show up in the tree, above the files that were
    // there before it.
    FolderNode *lib = project->root()->folder(QStringLiteral("lib"));
    QCOMPARE(model->index(0, 0, root).data().toString(), QStringLiteral("lib"));
    lib->addFileNodes({new FileNode(file(QStringLiteral("lib/p.skvo")), KvoFileType, false)});
    m_tree->view()->expandAll();
    QCOMPARE(model->rowCount(model->index(0, 0, root)), 1);

    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names.append(model->index(row, 0, root).data().toString());
    QCOMPARE(names, QStringList({"lib", "b.kvo", "c.kvo", "d.kvo"}));

    removed.clear();
    project->root()->removeFiles({m_dir.filePath(QStringLiteral("c.kvo"))}, nullptr);
    QCOMPARE(removed.count(), 1);
    // The rows are now lib, b.kvo, c.kvo and d.kvo, so c.kvo leaves from row 2, not from row 1
    // where it came in.
    QCOMPARE(removed.first().at(1).toInt(), 2);
    project->root()->removeFolderNodes({lib});
    // Removing lib takes its file along and leaves b.kvo and d.kvo.
    QCOMPARE(model->rowCount(root), 2);

    QVERIFY(ProjectExplorerPlugin::unloadProject(project));
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(resets.count(), 0);
}

void TestHostProjectTree::firstProjectReachesAShownTree()
{
    // The empty tree is on screen and laid out before anything is opened.
    QTreeView *view = m_tree->view();
    // Waiting for exposure and then handling pending events makes sure that the view has done its
    // first layout while the model is still empty.
    QVERIFY(QTest::qWaitForWindowExposed(m_tree));
    QCoreApplication::processEvents();
    TestProject *project = openProject(QStringLiteral("first.tpro"));
    // The view may lay out new rows later, from the event loop, so the check is repeated until it
    // holds or times out. visualRect is invalid for an item that the view does not show.
    QTRY_VERIFY(view->visualRect(m_tree->model()->indexForNode(project->root())).isValid());
}

void TestHostProjectTree::selectionIsTheCurrentNode()
{
    TestProject *project = openProject(QStringLiteral("select.tpro"));
    const QString path = file(QStringLiteral("s.kvo"));
    project->root()->addFiles({path}, nullptr);
    m_tree->view()->expandAll();
    // Set up after the project has been opened and filled, so the selection below is the one
    // change it counts.
    QSignalSpy current(m_explorer, &ProjectExplorerPlugin::currentNodeChanged);
    FileNode *node = project->root()->fileNode(path);
    m_tree->view()->setCurrentIndex(m_tree->model()->indexForNode(node));
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.last().at(0).value<Node *>(), node);
    QCOMPARE(current.last().at(1).value<Project *>(), project);
    QCOMPARE(m_explorer->currentNode(), node);

    // With nothing selected there is no current node, yet the signal still carries a project.
    m_tree->view()->setCurrentIndex(QModelIndex());
    QCOMPARE(current.last().at(0).value<Node *>(), nullptr);
    QCOMPARE(current.last().at(1).value<Project *>(), project); // the startup project
}

void TestHostProjectTree::removedSelectionMovesToItsParent()
{
    TestProject *project = openProject(QStringLiteral("remove.tpro"));
    FolderNode *lib = project->root()->folder(QStringLiteral("lib"));
    auto *node = new FileNode(file(QStringLiteral("lib/x.skvo")), KvoFileType, false);
    lib->addFileNodes({node});
    m_tree->view()->expandAll();
    m_tree->view()->setCurrentIndex(m_tree->model()->indexForNode(node));
    QCOMPARE(m_explorer->currentNode(), node);
    // Created after the selection was made, so whatever it records comes from the removal.
    QSignalSpy current(m_explorer, &ProjectExplorerPlugin::currentNodeChanged);

    // An evaluation drops the folder that holds the selected file.
    project->root()->removeFolderNodes({lib});
    QVERIFY(!current.isEmpty());
    // The file's direct parent, lib, is gone as well, so the current node moves up to the nearest
    // folder that is left, the project's root.
    QCOMPARE(m_explorer->currentNode(), project->root());
    QVERIFY(ProjectExplorerPlugin::unloadProject(project));
    // With the project unloaded, no node is left to move to.
    QCOMPARE(m_explorer->currentNode(), nullptr);
}

void TestHostProjectTree::menusFollowTheActions_data()
{
    QTest::addColumn<bool>("onFile");
    QTest::addColumn<QStringList>("entries");
    // A file node offers the same three entries as the project node and then three of its own.
    QTest::newRow("project node") << false
                                  << QStringList{"Add New...", "Add Existing Files...", "Add Existing Directory..."};
    QTest::newRow("file node") << true
                               << QStringList{"Add New...", "Add Existing Files...", "Add Existing Directory...",
                                              "Remove File...", "Delete File...", "Rename..."};
}

void TestHostProjectTree::menusFollowTheActions()
{
    QFETCH(bool, onFile);
    QFETCH(QStringList, entries);
    TestProject *project = openProject(QStringLiteral("menu.tpro"));
    const QString path = file(QStringLiteral("m.kvo"));
    project->root()->addFiles({path}, nullptr);
    // The two branches have different pointer types; casting one to Node * gives the conditional a
    // common type.
    Node *node = onFile ? static_cast<Node *>(project->root()->fileNode(path)) : project->root();
    m_menu.reset(m_tree->contextMenuFor(node));
    QStringList texts;
    for (QAction *action : m_menu->actions())
        texts.append(action->text());
    // Comparing the whole list also fixes the order of the entries and rules out extra ones.
    QCOMPARE(texts, entries);
}

void TestHostProjectTree::doubleClickOpensTheFile()
{
    TestProject *project = openProject(QStringLiteral("open.tpro"));
    const QString path = file(QStringLiteral("o.kvo"));
    project->root()->addFiles({path}, nullptr);
    m_tree->view()->expandAll();
    const QModelIndex index = m_tree->model()->indexForNode(project->root()->fileNode(path));
    // The signal is emitted directly, so the test does not depend on mouse events or on where the
    // row is drawn.
    emit m_tree->view()->doubleClicked(index);
    QVERIFY(Core::EditorManager::currentDocument());
    QCOMPARE(Core::EditorManager::currentDocument()->filePath(), path);
    // A folder opens nothing.
    emit m_tree->view()->doubleClicked(m_tree->model()->indexForNode(project->root()));
    // Still 1 from the file before, so the folder did not cause a second editor to be created.
    QCOMPARE(m_editors->created, 1);
}

void TestHostProjectTree::renameOnDiskThenInTheProject()
{
    TestProject *project = openProject(QStringLiteral("rename.tpro"));
    const QString path = file(QStringLiteral("old.kvo"));
    project->root()->addFiles({path}, nullptr);
    // The file is open in an editor during the rename, so that the test can check that the
    // document takes on the new path.
    Core::EditorManager::openEditor(path);
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        static_cast<QInputDialog &>(dialog).setTextValue(QStringLiteral("new.kvo"));
        return int(QDialog::Accepted);
    });
    menuAction(project->root()->fileNode(path), QStringLiteral("Rename..."))->trigger();
    const QString renamed = m_dir.filePath(QStringLiteral("new.kvo"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(renamed));
    // The test project's root notes each rename it is asked for as a pair of old and new path.
    QCOMPARE(project->root()->renamed.size(), 1);
    QCOMPARE(project->root()->renamed.first(), qMakePair(path, renamed));
    QCOMPARE(Core::EditorManager::currentDocument()->filePath(), renamed);

    // A name with a folder in it is refused and nothing moves.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        // This name would lead out of the file's own folder.
        static_cast<QInputDialog &>(dialog).setTextValue(QStringLiteral("../escape.kvo"));
        return int(QDialog::Accepted);
    });
    menuAction(project->root()->fileNode(renamed), QStringLiteral("Rename..."))->trigger();
    QVERIFY(QFile::exists(renamed));
    // Still the one entry from before: the refused name did not get as far as the project.
    QCOMPARE(project->root()->renamed.size(), 1);
    // The refusal has to be the latest recorded prompt, not just any message from this test.
    QVERIFY(UserPrompt::recorded().last().text.contains(QStringLiteral("not a valid file name")));
}

void TestHostProjectTree::removeAndDelete_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("answer");
    // listed and onDisk state what must still hold after the action: whether the project has the
    // file and whether the file exists.
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("onDisk");
    QTest::newRow("remove") << "Remove File..." << int(QMessageBox::Yes) << false << true;
    QTest::newRow("delete") << "Delete File..." << int(QMessageBox::Yes) << false << false;
    // Saying No leaves both the project and the disk as they were.
    QTest::newRow("delete declined") << "Delete File..." << int(QMessageBox::No) << true << true;
}

void TestHostProjectTree::removeAndDelete()
{
    QFETCH(QString, entry);
    QFETCH(int, answer);
    QFETCH(bool, listed);
    QFETCH(bool, onDisk);
    TestProject *project = openProject(QStringLiteral("delete.tpro"));
    const QString path = file(QStringLiteral("gone.kvo"));
    project->root()->addFiles({path}, nullptr);
    // Set before the trigger, because the question is asked and answered while trigger() runs.
    UserPrompt::setScriptedAnswer(answer);
    menuAction(project->root()->fileNode(path), entry)->trigger();
    QCOMPARE(project->root()->fileNode(path) != nullptr, listed);
    QCOMPARE(QFile::exists(path), onDisk);
}

void TestHostProjectTree::addExistingFiles()
{
    TestProject *project = openProject(QStringLiteral("existing.tpro"));
    const QString first = file(QStringLiteral("in/one.kvo"));
    const QString second = file(QStringLiteral("in/deeper/two.kvo"));
    // Its name merely extends that of one.kvo, yet it must not be added along with it.
    file(QStringLiteral("in/one.kvo.autosave"));
    UserPrompt::setDialogHandler([this](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        // The handler chooses the folder "in" as a whole, seen from the scratch folder, so finding
        // the files is up to the action.
        files.setDirectory(m_dir.path());
        files.selectFile(QStringLiteral("in"));
        return int(QDialog::Accepted);
    });
    menuAction(project->root(), QStringLiteral("Add Existing Directory..."))->trigger();
    QVERIFY(project->root()->fileNode(first));
    // two.kvo lies a level below the chosen folder, so the search has to go into subfolders.
    QVERIFY(project->root()->fileNode(second));
    QVERIFY(!project->root()->fileNode(first + QStringLiteral(".autosave")));
}

void TestHostProjectTree::everyChangeIsPreparedFirst_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("ready");
    // Six entries, each with a willing and an unwilling project, make twelve rows tagged like
    // "Rename... declined".
    for (const QString entry : {"Add New...", "Add Existing Files...", "Add Existing Directory...", "Remove File...",
                                "Delete File...", "Rename..."})
        for (const bool ready : {true, false})
            QTest::newRow(qPrintable(entry + (ready ? QStringLiteral(" prepared") : QStringLiteral(" declined"))))
                << entry << ready;
}

// Every entry of the tree that changes a file or the project asks the project node to
// prepare before anything changes on disk: declined, the folder and the project's files
// stay as they were; prepared, the change is made.
void TestHostProjectTree::everyChangeIsPreparedFirst()
{
    QFETCH(QString, entry);
    QFETCH(bool, ready);
    TextFileWizard wizard;
    ExtensionSystem::PluginManager::addObject(&wizard);
    // Declared after the wizard and so run before it is destroyed, also when a failed check
    // returns early; the pool is not left with a pointer to a dead object.
    const auto release = qScopeGuard([&] { ExtensionSystem::PluginManager::removeObject(&wizard); });
    // Each row in a folder of its own.
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z]+"), "_");
    // Runs of characters other than letters become one underscore, so "Rename... declined" works
    // in the folder Rename_declined.
    TestProject *project = openProject(row + QStringLiteral("/prepared.tpro"));
    const QString folder = m_dir.filePath(row);
    // listed belongs to the project from the start. chosen exists on disk alone and has its own
    // subfolder, so choosing that directory brings in this one file.
    const QString listed = file(row + QStringLiteral("/listed.kvo"));
    const QString chosen = file(row + QStringLiteral("/chosen/chosen.kvo"));
    project->root()->addFiles({listed}, nullptr);
    // The answer the project node gives when asked to prepare.
    project->root()->ready = ready;
    const auto names = [folder] {
        // Lists the files below the row's folder by relative path. Sorting is needed because
        // QDirIterator promises no order.
        QStringList all;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(QDir(folder).relativeFilePath(it.next()));
        all.sort();
        return all;
    };
    const auto shownFiles = [project] {
        // Collects the files from the node tree, which gives the project's view of its files
        // independent of the disk.
        FindAllFilesVisitor visitor;
        project->root()->accept(&visitor);
        QStringList all = visitor.filePaths();
        all.sort();
        return all;
    };
    const QStringList before = names();
    const QStringList shownBefore = shownFiles();
    // Covers the entries that ask a yes or no question; the handlers below fill in the dialogs
    // that need a name or a path.
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    if (entry == QLatin1String("Add New..."))
        answerNewFile([folder](Utils::FileWizardDialog &files) {
            files.setFileName(QStringLiteral("added"));
            files.setPath(folder);
        });
    else
        UserPrompt::setDialogHandler([&](QDialog &dialog) {
            // One handler serves both kinds of dialog: a text input gets the new name, a file
            // dialog gets the chosen file or its folder.
            if (auto *input = qobject_cast<QInputDialog *>(&dialog))
                input->setTextValue(QStringLiteral("renamed.kvo"));
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                files->setDirectory(QFileInfo(chosen).absolutePath());
                // The directory entry needs the folder itself, while the file entry needs the file
                // in it.
                files->selectFile(entry.contains(QLatin1String("Directory")) ? QFileInfo(chosen).absolutePath()
                                                                            : chosen);
            }
            return int(QDialog::Accepted);
        });
    // The Add entries are used on the project node; the others act on a file and need the listed
    // one.
    Node *on = entry.startsWith(QLatin1String("Add")) ? static_cast<Node *>(project->root())
                                                       : project->root()->fileNode(listed);
    menuAction(on, entry)->trigger();
    // The handler may refer to local variables of this function, so it is taken off before they go
    // out of scope.
    UserPrompt::setDialogHandler(nullptr);
    // Exactly one request in both cases: a declined change is not asked for again, and a prepared
    // one is not asked for twice.
    QCOMPARE(project->root()->prepared, 1);
    if (!ready) {
        QCOMPARE(names(), before);
        QCOMPARE(shownFiles(), shownBefore);
        return;
    }
    // Add New, Delete and Rename change the disk; the others the project only.
    const bool onDisk = entry == QLatin1String("Add New...") || entry == QLatin1String("Delete File...")
                        || entry == QLatin1String("Rename...");
    // An existing file that is added or removed stays where it is, so for those entries the two
    // listings must be equal.
    QCOMPARE(names() != before, onDisk);
    QVERIFY(shownFiles() != shownBefore);
}

void TestHostProjectTree::addNewRanksTheProjects()
{
    TextFileWizard wizard;
    ExtensionSystem::PluginManager::addObject(&wizard);
    TestProject *low = openProject(QStringLiteral("low.tpro"));
    TestProject *other = openProject(QStringLiteral("other.tpro"));
    QStringList offered;
    answerNewFile([&](Utils::FileWizardDialog &files) {
        // No path is set here, so the file goes to the folder the dialog proposes, which has to be
        // the scratch folder for the check below.
        files.setFileName(QStringLiteral("added"));
        auto *combo = files.findChild<QComboBox *>(QStringLiteral("AddToProjectCombo"));
        for (int i = 0; i < combo->count(); ++i)
            offered.append(combo->itemText(i));
    });
    // Asked on a node of "other": that project ranks first and gets the file.
    menuAction(other->root(), QStringLiteral("Add New..."))->trigger();
    // The empty choice comes first, then the project of the clicked node, ahead of low, although
    // low was opened before it.
    QCOMPARE(offered, QStringList({"<None>", "other", "low"}));
    const QString added = m_dir.filePath(QStringLiteral("added.kvo"));
    QVERIFY(QFile::exists(added));
    QVERIFY(other->root()->fileNode(added));
    QVERIFY(!low->root()->fileNode(added));
    ExtensionSystem::PluginManager::removeObject(&wizard);
}

void TestHostProjectTree::newFileProposesItsProject_data()
{
    // An empty folder means the scratch folder itself, which lies outside both project folders and
    // so points to neither project.
    QTest::addColumn<QString>("folder");  // where the file goes, under the scratch folder
    QTest::addColumn<QString>("inFront"); // a file of that project in the editor, or none
    QTest::addColumn<bool>("treeNode");   // the tree's current node is a file of "second"
    QTest::addColumn<QString>("proposed");
    QTest::newRow("chosen folder") << "second" << "" << false << "second";
    QTest::newRow("chosen sub-folder") << "second/deeper" << "" << false << "second";
    QTest::newRow("editor in front") << "" << "second" << false << "second";
    QTest::newRow("tree selection") << "" << "" << true << "second";
    // The chosen folder belongs to first while the editor shows a file of second; the folder
    // decides.
    QTest::newRow("folder before editor") << "first" << "second" << false << "first";
    QTest::newRow("nothing to go by") << "" << "" << false << "<None>";
}

// File > New with two projects open: the page proposes the project of the chosen
// folder, else of the editor in front or the tree's node, and Finish lists the file there.
void TestHostProjectTree::newFileProposesItsProject()
{
    QFETCH(QString, folder);
    QFETCH(QString, inFront);
    QFETCH(bool, treeNode);
    QFETCH(QString, proposed);
    TextFileWizard wizard;
    ExtensionSystem::PluginManager::addObject(&wizard);
    // For "second/deeper" the new file is second/deeper/fresh.kvo; for an empty folder it is
    // fresh.kvo directly in the scratch folder.
    const QString target = QDir::cleanPath(m_dir.filePath(folder));
    const QString added = target + QStringLiteral("/fresh.kvo");
    // The rows share file names and projects, so each one must leave nothing behind: an open
    // editor or loaded project would change the next proposal, and a leftover fresh.kvo would make
    // the later existence check meaningless. The guard also runs when a check fails and returns
    // early.
    const auto release = qScopeGuard([&] {
        Core::EditorManager::closeAllEditors(false);
        for (Project *project : SessionManager::projects())
            ProjectExplorerPlugin::unloadProject(project);
        QFile::remove(added);
        ExtensionSystem::PluginManager::removeObject(&wizard);
    });
    TestProject *first = openProject(QStringLiteral("first/first.tpro"));
    TestProject *second = openProject(QStringLiteral("second/second.tpro"));
    QVERIFY(first && second);
    if (!inFront.isEmpty())
        QVERIFY(Core::EditorManager::openEditor(file(inFront + QStringLiteral("/shown.kvo"))));
    if (treeNode) {
        const QString listed = file(QStringLiteral("second/listed.kvo"));
        second->root()->addFiles({listed}, nullptr);
        // Sets the current node at the explorer directly, without going through the tree's
        // selection.
        m_explorer->setCurrentNode(second->root()->fileNode(listed));
    }
    // second/deeper has not been created by anything before this point.
    QDir().mkpath(target);
    QString offered;
    answerNewFile([&](Utils::FileWizardDialog &files) {
        files.setFileName(QStringLiteral("fresh"));
        files.setPath(target);
        // The proposal depends on the path, so the dialog is started over once the path is set and
        // then moved on a page, before the combo box is read.
        files.restart();
        files.next();
        offered = files.findChild<QComboBox *>(QStringLiteral("AddToProjectCombo"))->currentText();
    });
    // Returns after the dialogs have been answered, so offered is filled and the file written when
    // the checks below run. The start location is the scratch folder, not the target, which the
    // handler has to enter.
    Core::ICore::showNewItemDialog(QStringLiteral("New File"), m_dir.path());
    QCOMPARE(offered, proposed);
    QVERIFY(QFile::exists(added));
    // For "<None>" both comparisons expect false: the file exists on disk, but neither project
    // lists it.
    QCOMPARE(bool(first->root()->fileNode(added)), proposed == QLatin1String("first"));
    QCOMPARE(bool(second->root()->fileNode(added)), proposed == QLatin1String("second"));
}

QTEST_MAIN(TestHostProjectTree)
#include "tst_host_projecttree.moc"
