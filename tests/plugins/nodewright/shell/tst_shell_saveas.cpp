#include "../../qmakeprojectmanager/model/diagramptr.h"
#include "shellfixture.h"

#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/portwidget.h"

#include "blockdialogs/childitem.h"
#include "blockdialogs/mdialog.h"
#include "document/diagramfile.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/modemanager.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr int NotGate = 1;

const QByteArray EmptyDiagram = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                                "<DiagramVersion>18.0.04</DiagramVersion><ItemList></ItemList>\n"
                                "<Scene><SceneRectWidth>1700</SceneRectWidth><SceneRectHeight>1200</SceneRectHeight>"
                                "<ItemCount>0</ItemCount></Scene></DiagramFile>\n";

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Diagram readDiagram(const QString &path)
{
    return Diagram(KvoFileProcessor::loadFileData(fileBytes(path)));
}

int blocksIn(const QString &path)
{
    const Diagram diagram = readDiagram(path);
    return diagram ? diagram->blocks.size() : -1;
}

// Where the block's body is in the view.
QPoint bodyCentre(QGraphicsView *view, const BaseItem *item)
{
    return view->mapFromScene(item->mapToScene(QRectF(item->body()).center()));
}

// A press on the block's body, moves with the left button held, and the release.
void drag(QGraphicsView *view, BaseItem *item, const QPoint &by)
{
    QWidget *viewport = view->viewport();
    const QPoint from = bodyCentre(view, item);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + by * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + by);
}

QString recordedTexts()
{
    QStringList texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.title + QStringLiteral(": ") + record.text);
    return texts.join(QStringLiteral(" | "));
}

} // namespace

// File > Save As of a project's diagram: the editor goes on with a diagram of the new
// file, the project keeps the old file's diagram as the file holds it, and the project
// never frees what an open editor shows, also when it closes under it.
class TestShellSaveAs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void savedAsAnotherFileLeavesTheProjectsFile();
    void savedAsAnotherFileOutlivesTheProject();
    void savedOverAListedDiagramIsThatDiagram();
    void diagramLeftOpenOutlivesTheProject();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    void show(Nodewright *editor);
    // File > Save As, with the file dialog answering path.
    void saveAs(const QString &path);
    // Paints the view, drags block 10 down by 100 through it, paints again, accepts the
    // input block's dialog and saves: the file holds the moved block.
    void editAfterTheProject(Nodewright *editor);
    QByteArray build(LumaflwProject *project);

    std::unique_ptr<ShellHost> m_host;
};

void TestShellSaveAs::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellSaveAs::cleanupTestCase()
{
    m_host.reset();
}

void TestShellSaveAs::init()
{
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellSaveAs::cleanup()
{
    ShellHost::closeEverything();
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::stopRecording();
}

void TestShellSaveAs::show(Nodewright *editor)
{
    m_host->window->resize(1400, 900);
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
    Core::EditorManager::activateEditor(editor);
    QVERIFY(mainOf(editor)->view()->isVisible());
}

void TestShellSaveAs::saveAs(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ShellHost::chooseInFileDialogs(path);
    ShellHost::commandAction(Core::Constants::SAVEAS)->trigger();
    ShellHost::chooseInFileDialogs(QString());
}

QByteArray TestShellSaveAs::build(LumaflwProject *project)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    return fileBytes(project->projectBinaryPath());
}

void TestShellSaveAs::editAfterTheProject(Nodewright *editor)
{
    MainWidget *main = mainOf(editor);
    // The view paints its background from the diagram's tree.
    QVERIFY(!main->view()->viewport()->grab().isNull());
    BaseItem *block = editor->scene()->findBlockItem(0, 10, 0);
    QVERIFY(block);
    const QPointF from = block->pos();
    drag(main->view(), block, QPoint(0, 100));
    QCOMPARE(block->pos(), from + QPointF(0, 100));
    QVERIFY(editor->document()->isModified());
    QVERIFY(!main->view()->viewport()->grab().isNull());

    // The input block's dialog lists the numbers the diagram's numbering has free.
    BaseItem *input = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(input);
    QTest::mouseClick(main->view()->viewport(), Qt::LeftButton, Qt::NoModifier, bodyCentre(main->view(), input));
    QTest::mouseDClick(main->view()->viewport(), Qt::LeftButton, Qt::NoModifier, bodyCentre(main->view(), input));
    auto *child = static_cast<ChildItem *>(input);
    QVERIFY(child->dialog());
    auto *buttons = child->dialog()->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    buttons->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!child->dialog());

    const QString path = editor->document()->filePath();
    QString error;
    QVERIFY(editor->document()->save(&error));
    QVERIFY(!editor->document()->isModified());
    const Diagram saved = readDiagram(path);
    QVERIFY(saved);
    QVERIFY(saved->getBlock(10));
    QCOMPARE(saved->getBlock(10)->itemPosY, int(from.y()) + 100);
}

// Saved under a name the project does not list: the edits in the renamed editor are
// that file's, and the project's main.kvo is what the file holds.
void TestShellSaveAs::savedAsAnotherFileLeavesTheProjectsFile()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("saveas"));
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString mainPath = folder + QStringLiteral("/main.kvo");
    const QString otherPath = folder + QStringLiteral("/copies/other.kvo");
    const QByteArray original = fileBytes(mainPath);
    const QByteArray image = build(project);
    QVERIFY(!image.isEmpty());

    Nodewright *editor = ShellHost::openDiagram(mainPath);
    QVERIFY(editor);
    show(editor);
    DiagramFile *document = editor->diagramFile();
    QCOMPARE(document->project(), project);
    // An edit not saved to main.kvo goes with the Save As.
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(700, 300)));
    saveAs(otherPath);
    QCOMPARE(document->fileName(), otherPath);
    QCOMPARE(Core::EditorManager::editorArea()->tabText(Core::EditorManager::editorArea()->indexOf(editor->widget())),
             QStringLiteral("other.kvo"));
    QCOMPARE(blocksIn(otherPath), 6);
    QCOMPARE(fileBytes(mainPath), original);

    // The editor's diagram is other.kvo's own; the project's main.kvo is the file's.
    QVERIFY(!document->project());
    QVERIFY(document->projectTree() != project->projectTree());
    QCOMPARE(document->projectTree()->getData(otherPath), document->projectData());
    ProjectData *projectMain = project->dataOfFilename(mainPath);
    QVERIFY(projectMain);
    QVERIFY(projectMain != document->projectData());
    QCOMPARE(projectMain->blocks.size(), 5);
    QVERIFY(!project->openedFilesNames()->contains(mainPath));
    QVERIFY(!project->openedEditors()->contains(editor));

    // An edit in other.kvo is not built into the project.
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(900, 300)));
    QCOMPARE(document->projectData()->blocks.size(), 7);
    QCOMPARE(build(project), image);
    QCOMPARE(fileBytes(mainPath), original);
    QCOMPARE(project->dataOfFilename(mainPath)->blocks.size(), 5);
    QCOMPARE(blocksIn(otherPath), 7);
}

// The same with a block pack placed, then File > Close Project: other.kvo is not the
// project's and stays open, and goes on working with its pack.
void TestShellSaveAs::savedAsAnotherFileOutlivesTheProject()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("closed"));
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString otherPath = folder + QStringLiteral("/copies/other.kvo");
    m_host->write(QStringLiteral("closed/lib/valve.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    Nodewright *editor = ShellHost::openDiagram(folder + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    show(editor);
    MainWidget *main = mainOf(editor);
    QVERIFY(main->itemInserted(NotGate, QPointF(700, 300)));
    BlockPackBlock *pack = main->subRoutineBlockInserted(QStringLiteral("valve.skvo"), QPointF(800, 500));
    QVERIFY(pack);
    const QString instance = pack->customBlockName();
    QCOMPARE(project->projectTree()->getData(instance), pack->packData());
    main->lineInserted(editor->scene()->findBlockItem(0, 6, 0)->outputPort(0), pack->inputPort(0));
    QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
    saveAs(otherPath);
    QCOMPARE(editor->diagramFile()->fileName(), otherPath);
    QVERIFY(pack->packData());
    QCOMPARE(editor->diagramFile()->projectTree()->getData(instance), pack->packData());
    QVERIFY(!project->projectTree()->getData()->values().contains(pack->packData()));

    ProjectExplorer::SessionManager::setStartupProject(project);
    UserPrompt::clearRecorded();
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QVERIFY(ProjectExplorer::SessionManager::projects().isEmpty());
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QVERIFY(Core::EditorManager::documentModel()->editors().contains(editor));
    // The pack keeps the model its ports stand for.
    QVERIFY(pack->packData());
    QCOMPARE(editor->diagramFile()->projectTree()->getData(instance), pack->packData());
    editAfterTheProject(editor);
    const Diagram saved = readDiagram(otherPath);
    QVERIFY(saved);
    QCOMPARE(saved->blocks.size(), 6);
    QCOMPARE(saved->blockPacks.size(), 1);
    QCOMPARE(saved->blockPacks.first()->customBlockName, instance);
}

// Saved over a diagram the project lists: the editor's diagram is the project's entry
// for that file, and the project's copy of the old file is the file's.
void TestShellSaveAs::savedOverAListedDiagramIsThatDiagram()
{
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("listed"));
    const QString secondPath = m_host->write(QStringLiteral("listed/second.kvo"), EmptyDiagram);
    const QString thirdPath = m_host->write(QStringLiteral("listed/third.kvo"), EmptyDiagram);
    {
        QFile file(projectFile);
        QVERIFY(file.open(QIODevice::Append));
        file.write("KVO_FILES += second.kvo third.kvo\n");
    }
    auto *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QVERIFY(project->dataOfFilename(thirdPath));

    Nodewright *editor = ShellHost::openDiagram(secondPath);
    QVERIFY(editor);
    show(editor);
    DiagramFile *document = editor->diagramFile();
    QCOMPARE(document->project(), project);
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(300, 200)));
    saveAs(thirdPath);
    QCOMPARE(document->fileName(), thirdPath);
    QCOMPARE(blocksIn(thirdPath), 1);
    QCOMPARE(fileBytes(secondPath), EmptyDiagram);

    QCOMPARE(document->project(), project);
    QCOMPARE(document->projectTree(), project->projectTree());
    QCOMPARE(project->dataOfFilename(thirdPath), document->projectData());
    QVERIFY(project->dataOfFilename(secondPath));
    QVERIFY(project->dataOfFilename(secondPath) != document->projectData());
    QCOMPARE(project->dataOfFilename(secondPath)->blocks.size(), 0);
    QCOMPARE(project->openedFilesNames()->count(thirdPath), 1);
    QVERIFY(!project->openedFilesNames()->contains(secondPath));
    QVERIFY(project->openedEditors()->contains(editor));

    // An edit lands in third.kvo; Build saves and compiles it, as the files give it.
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(600, 200)));
    const QByteArray image = build(project);
    QVERIFY(!image.isEmpty());
    QCOMPARE(blocksIn(thirdPath), 2);
    QCOMPARE(fileBytes(secondPath), EmptyDiagram);
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QCOMPARE(build(project), image);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QCOMPARE(build(project), image);
}

// The project goes while its diagram stays open (the host's shutdown with the close
// question cancelled): the diagram stays with its editor, and nothing is left behind.
void TestShellSaveAs::diagramLeftOpenOutlivesTheProject()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("stays"));
    QVERIFY(project);
    const QString mainPath = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(mainPath);
    QVERIFY(editor);
    show(editor);
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(700, 300)));

    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    ProjectExplorer::SessionManager::removeProject(project);
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    QVERIFY(ProjectExplorer::SessionManager::projects().isEmpty());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Save Changes"));
    QVERIFY(Core::EditorManager::documentModel()->editors().contains(editor));

    DiagramFile *document = editor->diagramFile();
    QVERIFY(!document->project());
    QCOMPARE(document->projectTree()->getData(mainPath), document->projectData());
    QCOMPARE(document->projectData()->blocks.size(), 6);
    editAfterTheProject(editor);
    QCOMPARE(blocksIn(mainPath), 6);
}

QTEST_MAIN(TestShellSaveAs)
#include "tst_shell_saveas.moc"
