#pragma once

#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightplugin.h"
#include "shell/nodewrightwidget.h"

#include "pravaneplugin.h"
#include "project/guiappwizarddialog.h"
#include "project/lumaflwproject.h"
#include "userprompt/userprompt.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/iwizard.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/navigationwidget.h>
#include <coreplugin/newdialog.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projectnodes.h>
#include <projectexplorer/projecttreewidget.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/session.h>
#include <texteditor/texteditormanager.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

// The IDE host with both plug-ins initialised, and a scratch folder for projects and
// diagrams copied from the fixtures.
class ShellHost
{
public:
    ShellHost()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.info=false"));
        window = std::make_unique<Core::MainWindow>();
        Core::ICore::setMainWindow(window.get());
        textEditors = std::make_unique<TextEditor::TextEditorManager>();
        projectExplorer = std::make_unique<ProjectExplorer::ProjectExplorerPlugin>();
        pravane = std::make_unique<QmakeProjectManager::Internal::PravanePlugin>();
        QString error;
        if (!pravane->initialize({}, &error))
            qFatal("Pravane: %s", qPrintable(error));
        pravane->extensionsInitialized();
        plugin = std::make_unique<NodewrightPlugin>();
        if (!plugin->initialize({}, &error))
            qFatal("Nodewright: %s", qPrintable(error));
        plugin->extensionsInitialized();
    }

    ~ShellHost()
    {
        closeEverything();
        plugin.reset();
        projectExplorer.reset();
        pravane.reset();
        textEditors.reset();
        Core::ICore::setMainWindow(nullptr);
        window.reset();
    }

    // The main window shown and active, with the resources the host reads, then given
    // the size when one is given; false when the window does not come up.
    bool showActive(const QSize &size = QSize()) const
    {
        Core::ICore::setResourcePath(QStringLiteral(LF_TEST_DATA_DIR "/../../../../share"));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        if (size.isValid())
            window->resize(size);
        return true;
    }

    // The boxes recorded whose title or text holds the text.
    static QList<UserPrompt::Record> boxesWith(const QString &text)
    {
        QList<UserPrompt::Record> found;
        for (const UserPrompt::Record &box : UserPrompt::recorded())
            if (box.title.contains(text) || box.text.contains(text))
                found.append(box);
        return found;
    }

    // Whether a line the spy caught (its first argument) holds the text.
    static bool anyWrittenContains(const QSignalSpy &written, const QString &text)
    {
        for (const QList<QVariant> &arguments : written)
            if (arguments.first().toString().contains(text))
                return true;
        return false;
    }

    // Closes every editor without asking and unloads every project.
    static void closeEverything()
    {
        Core::EditorManager::closeAllEditors(false);
        for (ProjectExplorer::Project *project : ProjectExplorer::SessionManager::projects())
            ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    }

    static QAction *commandAction(const char *id)
    {
        Core::Command *command = Core::ActionManager::command(Core::Id(id));
        return command ? command->action() : nullptr;
    }

    // In File > New, the KVO project wizard chosen; false for any other dialog.
    static bool chooseProjectWizard(QDialog &dialog)
    {
        auto *chooser = qobject_cast<Core::NewDialog *>(&dialog);
        if (!chooser)
            return false;
        for (Core::IWizard *wizard : chooser->listedWizards())
            if (wizard->id() == Core::Id("C.Qt4Gui"))
                chooser->selectWizard(wizard);
        return true;
    }

    // File > New > Corvanta KVO Project, its pages gone through with their defaults (ladder
    // clicked on the language page when asked), the project <name> made in the scratch
    // folder; the title of each page seen is added to pages when given.
    void newProjectByWizard(const QString &name, bool ladder, QStringList *pages = nullptr) const
    {
        const QString folder = dir.path();
        UserPrompt::setDialogHandler([&](QDialog &dialog) {
            if (chooseProjectWizard(dialog))
                return int(QDialog::Accepted);
            if (auto *wizard = qobject_cast<QmakeProjectManager::Internal::GuiAppWizardDialog *>(&dialog)) {
                wizard->restart();
                wizard->setPath(folder);
                wizard->setProjectName(name);
                for (;;) {
                    if (pages)
                        pages->append(wizard->currentPage()->title());
                    if (ladder && wizard->currentId() == wizard->languagePageId()) {
                        wizard->show();
                        auto *button = wizard->currentPage()->findChild<QRadioButton *>(QStringLiteral("radioButton_ld"));
                        if (button)
                            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
                    }
                    if (wizard->nextId() < 0)
                        break;
                    wizard->next();
                }
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        commandAction(Core::Constants::NEW)->trigger();
        UserPrompt::setDialogHandler(nullptr);
    }

    // The sidebar's Projects view, brought up.
    QTreeView *projectTree() const
    {
        window->navigationWidget()->activateSubWidget(Core::Id("Projects"));
        for (Core::NavigationSubWidget *sub : window->navigationWidget()->subWidgets())
            if (auto *tree = qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(sub->view()))
                return tree->view();
        return nullptr;
    }

    // The project tree's node of a file.
    ProjectExplorer::Node *fileNode(const QString &path) const
    {
        QTreeView *tree = projectTree();
        auto *treeWidget = tree ? qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(tree->parentWidget()) : nullptr;
        if (!treeWidget)
            return nullptr;
        ProjectExplorer::Internal::FlatModel *model = treeWidget->model();
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                ProjectExplorer::Node *node = model->nodeForIndex(index);
                if (node && node->nodeType() == ProjectExplorer::FileNodeType && node->path() == path)
                    return node;
                pending.append(index);
            }
        }
        return nullptr;
    }

    // The entry of a node's context menu in the project tree, its question answered Yes.
    bool treeMenu(ProjectExplorer::Node *node, const QString &entry) const
    {
        QTreeView *tree = node ? projectTree() : nullptr;
        auto *treeWidget = tree ? qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(tree->parentWidget()) : nullptr;
        if (!treeWidget)
            return false;
        std::unique_ptr<QMenu> menu(treeWidget->contextMenuFor(node));
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == entry)
                chosen = action;
        if (!chosen)
            return false;
        UserPrompt::setScriptedAnswer(QMessageBox::Yes);
        chosen->trigger();
        UserPrompt::setScriptedAnswer(QMessageBox::Ok);
        return true;
    }

    // Copies a fixture project folder ("plant" is FBD, "rungs" ladder) under a new name.
    QString copyProject(const QString &fixture, const QString &name)
    {
        const QString source = QStringLiteral(LF_TEST_DATA_DIR "/fixtures/") + fixture;
        const QString target = dir.filePath(name);
        QDir().mkpath(target);
        for (const QString &file : QDir(source).entryList(QDir::Files)) {
            QString targetName = file;
            if (file.endsWith(QLatin1String(".kvopro")))
                targetName = name + QStringLiteral(".kvopro");
            QFile::copy(source + QLatin1Char('/') + file, target + QLatin1Char('/') + targetName);
            QFile::setPermissions(target + QLatin1Char('/') + targetName,
                                  QFile::ReadOwner | QFile::WriteOwner);
        }
        return target + QLatin1Char('/') + name + QStringLiteral(".kvopro");
    }

    // A copy of a fixture project that includes "<name>.pri", a file of `count`
    // variables: a reading long enough to be seen while it runs.
    QString copyProjectIncludingVariables(const QString &fixture, const QString &name, int count)
    {
        const QString file = copyProject(fixture, name);
        QByteArray include;
        include.reserve(count * 16);
        for (int i = 0; i < count; ++i)
            include += "V_" + QByteArray::number(i) + " = " + QByteArray::number(i) + '\n';
        write(name + QStringLiteral("/") + name + QStringLiteral(".pri"), include);
        QFile project(file);
        if (project.open(QIODevice::Append))
            project.write("\ninclude(" + name.toUtf8() + ".pri)\n");
        return file;
    }

    // Copies a folder with everything in it; false when a file cannot be copied.
    static bool copyFolder(const QString &from, const QString &to)
    {
        const QDir source(from);
        QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = to + QLatin1Char('/') + source.relativeFilePath(file);
            if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
                return false;
        }
        return true;
    }

    LumaflwProject *openProject(const QString &fixture, const QString &name)
    {
        return openProjectFile(copyProject(fixture, name));
    }

    // Opens a project file as File > Open does and waits until it has been read.
    static LumaflwProject *openProjectFile(const QString &file)
    {
        Core::ICore::openFiles({file});
        auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
        if (project && !waitUntilOpened(project))
            return nullptr;
        // A window the reading brought up (the project's error check) hands the
        // activation back to the main window, where the tests' clicks go.
        if (QWidget *main = Core::ICore::mainWindow()) {
            QCoreApplication::processEvents();
            main->activateWindow();
            QTest::qWaitForWindowActive(main);
        }
        return project;
    }

    // A project's first evaluation runs in the worker pool: true once its result has arrived.
    static bool waitUntilOpened(LumaflwProject *project)
    {
        return QTest::qWaitFor([project] { return !project->isOpening(); }, readingBoundMs());
    }

    // Every evaluation runs in the worker pool: true once none is running or waiting.
    static bool waitUntilEvaluated(LumaflwProject *project)
    {
        QTest::qWaitFor(
            [project] {
                const LumaflwProject::UpdateState state = project->updateState();
                return state == LumaflwProject::Evaluated || state == LumaflwProject::ShuttingDown;
            },
            readingBoundMs());
        return project->updateState() == LumaflwProject::Evaluated;
    }

    // A reading that is under way ends by itself, however slowly a loaded or instrumented
    // machine runs it: the waits for one are bounded only by the time the test function
    // is given, less a margin to say what it waited for.
    static int readingBoundMs()
    {
        bool set = false;
        const int functionMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &set);
        return qMax(20000, (set ? functionMs : 300000) - 20000);
    }

    // Writes a file into the scratch folder and returns its path.
    QString write(const QString &relativePath, const QByteArray &contents)
    {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        return QDir::cleanPath(path);
    }

    static QByteArray fixture(const QString &relativePath)
    {
        QFile file(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/") + relativePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static Nodewright *openDiagram(const QString &path)
    {
        return qobject_cast<Nodewright *>(Core::EditorManager::openEditor(path));
    }

    // A diagram opened in the main window, shown and in front.
    Nodewright *showDiagram(const QString &path) const
    {
        Nodewright *editor = openDiagram(path);
        if (!editor)
            return nullptr;
        window->resize(1400, 900);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        Core::EditorManager::activateEditor(editor);
        return editor;
    }

    // The project's tab of that title in the Projects mode, shown; null when it has none.
    QWidget *projectTab(ProjectExplorer::Project *project, const QString &tab) const
    {
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
        ProjectExplorer::Internal::ProjectWindow *window = projectExplorer->proWindow();
        window->setCurrentProject(project);
        QTabWidget *tabs = window->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == tab)
                tabs->setCurrentIndex(i);
        return tabs->tabText(tabs->currentIndex()) == tab ? tabs->currentWidget() : nullptr;
    }

    // The file dialogs shown from now on choose path; an empty path ends that.
    static void chooseInFileDialogs(const QString &path)
    {
        if (path.isEmpty()) {
            UserPrompt::setDialogHandler(nullptr);
            return;
        }
        UserPrompt::setDialogHandler([path](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            files->selectFile(path);
            return int(QDialog::Accepted);
        });
    }

    std::unique_ptr<Core::MainWindow> window;
    std::unique_ptr<TextEditor::TextEditorManager> textEditors;
    std::unique_ptr<ProjectExplorer::ProjectExplorerPlugin> projectExplorer;
    std::unique_ptr<QmakeProjectManager::Internal::PravanePlugin> pravane;
    std::unique_ptr<NodewrightPlugin> plugin;
    QTemporaryDir dir;
};
