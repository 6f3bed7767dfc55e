/*
 * Checks the document behind the editor: opening, autosave copies, saving under another name, the
 * modified state, and whose model is shown once a project takes part. A file outside a project is
 * read through the shell and gets a private tree; one that an open project has a model for shares
 * that project's model and tree and follows its signals. The recording shell shows what the
 * document asked of the editor. Tests with a project add it to the session first, since open() is
 * given nothing but a path.
 */
#include "scenefixture.h"

#include "../../../plugins/qmakeprojectmanager/project/projectfixture.h"

#include "scene/blockpackfilesreader.h"

#include <projectexplorer/session.h>

#include <QTemporaryDir>
#include <QUndoGroup>

namespace {
// A small diagram with one item, whose description is the marker, so labelOf() can tell which copy
// of a file was read. The marker goes into the XML unescaped and must hold no markup characters.
QByteArray diagram(const QString &marker)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile><DiagramVersion>18.0.04"
                          "</DiagramVersion><ItemList><Item><ItemType>BaseItem</ItemType><BlockType>1</BlockType>"
                          "<BlockCategory>2</BlockCategory><FunctionNo>3001</FunctionNo><LineDescription>%1"
                          "</LineDescription><ItemPosX>0</ItemPosX><ItemPosY>0</ItemPosY></Item></ItemList>"
                          "<Scene><SceneRectWidth>2000</SceneRectWidth><SceneRectHeight>1500</SceneRectHeight>"
                          "<ItemCount>1</ItemCount></Scene></DiagramFile>")
        .arg(marker)
        .toUtf8();
}

// Makes missing folders and replaces an older file. The file is closed on return, so the bytes can
// be read at once. A failed QVERIFY here leaves this helper only: the test is marked as failed,
// but its body goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty string both for a missing model and for one without blocks.
QString labelOf(const DiagramFile &document)
{
    const ProjectData *data = document.projectData();
    return data && !data->blocks.isEmpty() ? data->blocks.first()->lineDescription : QString();
}
} // namespace

class TestSceneDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingFileChangesNothing();
    void autosaveShownUnderThePlainName();
    void packetNames_data();
    void packetNames();
    void libFolder();
    void privateTree();
    void modifiedOnceChanged();
    void saves();
    void insideProject();
    void projectWithoutModel();
    void diagramOutlivesItsProject_data();
    void diagramOutlivesItsProject();

private:
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    // Lives as long as the test object, so files written by one test are still there in the next.
    QTemporaryDir m_dir;
};

void TestSceneDocument::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    m_shell = std::make_unique<RecordingShell>();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
}

void TestSceneDocument::cleanup()
{
    m_shell->scene()->clear();
    m_document.reset();
    m_shell.reset();
    UserPrompt::stopRecording();
}

void TestSceneDocument::missingFileChangesNothing()
{
    QVERIFY(!m_document->open(m_dir.filePath(QStringLiteral("missing.kvo"))));
    // "None" is the name of a document that has no file yet, and the failed open leaves it in
    // place.
    QCOMPARE(m_document->fileName(), QStringLiteral("None"));
    QVERIFY(m_shell->fileName.isEmpty());
    QCOMPARE(m_document->mimeType(), QStringLiteral("Diagram File"));
    QVERIFY(m_document->shouldAutoSave());
    // A change of the file's contents from outside is reloaded without asking the user.
    QCOMPARE(m_document->reloadBehavior(Core::IDocument::TriggerExternal, Core::IDocument::TypeContents),
             Core::IDocument::BehaviorSilent);
}

void TestSceneDocument::autosaveShownUnderThePlainName()
{
    // A folder of its own keeps the .autosave file away from the main.kvo that other tests open in
    // the shared directory, where it would be shown in place of the file.
    const QString path = m_dir.filePath(QStringLiteral("plant/main.kvo"));
    write(path, diagram(QStringLiteral("saved")));
    write(path + QStringLiteral(".autosave"), diagram(QStringLiteral("autosaved")));
    QVERIFY(m_document->open(path));
    // The autosave copy wins over the file, yet the names checked below carry no .autosave ending,
    // so a later save goes to the file itself.
    QCOMPARE(labelOf(*m_document), QStringLiteral("autosaved"));
    QCOMPARE(m_document->fileName(), path);
    QCOMPARE(m_document->filePath(), path);
    QCOMPARE(m_document->displayName(), QStringLiteral("main.kvo"));
    QCOMPARE(m_shell->titles, QStringList{QStringLiteral("main.kvo")});
    QCOMPARE(m_shell->fileName, path);
    QCOMPARE(m_shell->openedFileName, path);
    QCOMPARE(m_shell->sideBarUpdates, 1);
    QVERIFY(!m_document->isPacket());
}

void TestSceneDocument::packetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("packet");
    QTest::newRow("diagram") << "main.kvo" << false;
    QTest::newRow("pack") << "valve.skvo" << true;
    // The .skvo part may be followed by another ending, but its case counts, as the next row
    // shows.
    QTest::newRow("pack backup") << "valve.skvo.bak" << true;
    QTest::newRow("upper case") << "valve.SKVO" << false;
}

void TestSceneDocument::packetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, packet);
    const QString path = m_dir.filePath(name);
    write(path, diagram(QStringLiteral("x")));
    QVERIFY(m_document->open(path));
    QCOMPARE(m_document->isPacket(), packet);
    // Opening a pack leaves the shared reader with no library folder, whatever folder an earlier
    // document had set.
    if (packet)
        QCOMPARE(BlockPackFilesReader::instance()->libDir(), BlockPackFilesReader::NoFolder);
}

void TestSceneDocument::libFolder()
{
    const QString withLib = m_dir.filePath(QStringLiteral("a/main.kvo"));
    write(withLib, diagram(QStringLiteral("x")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("a/lib")));
    QVERIFY(m_document->open(withLib));
    // The folder is the lib directory beside the opened file. The reader is a single shared
    // object, so the document opened last decides.
    QCOMPARE(BlockPackFilesReader::instance()->libDir(), QDir(m_dir.filePath(QStringLiteral("a/lib"))).absolutePath());

    const QString without = m_dir.filePath(QStringLiteral("b/main.kvo"));
    write(without, diagram(QStringLiteral("x")));
    DiagramFile other(m_shell.get());
    QVERIFY(other.open(without));
    // b/lib was not created: the path is set even when the folder does not exist.
    QCOMPARE(BlockPackFilesReader::instance()->libDir(), QDir(m_dir.filePath(QStringLiteral("b/lib"))).absolutePath());
}

void TestSceneDocument::privateTree()
{
    const QString path = m_dir.filePath(QStringLiteral("main.kvo"));
    write(path, diagram(QStringLiteral("x")));
    QVERIFY(m_document->open(path));
    ProjectDataTree *tree = m_document->projectTree();
    QVERIFY(tree);
    QCOMPARE(tree->bgColor, QStringLiteral("#BEBEBE"));
    QCOMPARE(tree->gateColor, QStringLiteral("#FF9933"));
    QCOMPARE(tree->mainDeviceCode, -1);
    QCOMPARE(tree->plcLanguage, ProjectDataTree::FbdLanguage);
    // The tree holds the very model the document shows, under the full path of the file.
    QCOMPARE(tree->getData(path), m_document->projectData());
    QVERIFY(m_document->undoStack());
    // Asked twice, because a new stack on the second call would lose the undo history.
    QCOMPARE(m_document->undoStack(), m_document->undoStack());
    QVERIFY(!m_document->project());
}

void TestSceneDocument::modifiedOnceChanged()
{
    const QString path = m_dir.filePath(QStringLiteral("main.kvo"));
    write(path, diagram(QStringLiteral("x")));
    QVERIFY(m_document->open(path));
    QSignalSpy changed(m_document.get(), &Core::IDocument::changed);
    // The first change comes from the scene's signal, the second from a direct call. The document
    // is already modified by then, so changed is emitted once for both.
    emit m_shell->scene()->modified();
    m_document->modified();
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_document->isModified());
    QVERIFY(!m_document->projectData()->isSaved);
    // Another document's signal is not ours.
    m_document->onModifiedSignal(nullptr);
    QCOMPARE(changed.count(), 1);
}

void TestSceneDocument::saves()
{
    const QString path = m_dir.filePath(QStringLiteral("main.kvo"));
    write(path, diagram(QStringLiteral("x")));
    QVERIFY(m_document->open(path));
    m_document->modified();
    QString error;
    // An autosave keeps the name and the modified state.
    QVERIFY(m_document->save(&error, path + QStringLiteral(".autosave"), true));
    QVERIFY(m_document->isModified());
    QCOMPARE(m_document->fileName(), path);
    // A failed save changes nothing.
    m_shell->saveResult = false;
    // With no path given the document saves under its own name, and the shell plays the failure.
    QVERIFY(!m_document->save(&error));
    QVERIFY(m_document->isModified());
    m_shell->saveResult = true;
    // Save as: the new name, its title and a clean state.
    QSignalSpy moved(m_document.get(), &Core::IDocument::filePathChanged);
    const QString other = m_dir.filePath(QStringLiteral("copy.kvo"));
    QVERIFY(m_document->save(&error, other));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(m_document->fileName(), other);
    QCOMPARE(m_document->displayName(), QStringLiteral("copy.kvo"));
    QVERIFY(!m_document->isModified());
    // The private tree keeps the diagram under its new name.
    QCOMPARE(m_document->projectTree()->getData(other), m_document->projectData());
    QVERIFY(!m_document->projectTree()->containsFileName(path));
    // The shell notes failed calls too, so the list is the autosave, the failed save and the copy,
    // in that order.
    QCOMPARE(m_shell->saves.first(), qMakePair(path + QStringLiteral(".autosave"), true));
    QCOMPARE(m_shell->saves.last(), qMakePair(other, false));
    // Three saves, one report: neither the autosave nor the failed one tells the editor that its
    // content was saved.
    QCOMPARE(m_shell->contentSaves, 1);
}

void TestSceneDocument::insideProject()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/main.kvo"), diagram(QStringLiteral("inproject")));
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\nMAIN_DEVICE = LFC-1610.E\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    // Runs before open(), which takes the model the project already holds for the file.
    project->syncProjectData();
    ProjectExplorer::SessionManager::addProject(project.get());
    const QString path = fixture.path(QStringLiteral("p/main.kvo"));
    QVERIFY(m_document->open(path));
    QCOMPARE(m_document->project(), project.get());
    // The project's model, not the autosave copy.
    QCOMPARE(m_shell->loaded, project->dataOfFilename(path));
    QCOMPARE(labelOf(*m_document), QStringLiteral("inproject"));
    QCOMPARE(m_document->projectTree(), project->projectTree());
    // Each diagram of the project keeps its own undo history.
    QUndoStack *history = m_document->undoStack();
    QVERIFY(history);
    // The stack also belongs to the group common to the documents, which is how undo can follow
    // the active one.
    QVERIFY(DiagramFile::undoGroup()->stacks().contains(history));
    QCOMPARE(project->openedFilesNames()->count(path), 1);
    // Reloading does not add the file a second time.
    QString error;
    // Kept so that the model after the reload can be compared with it while the old one is still
    // alive.
    ProjectData *before = project->dataOfFilename(path);
    QVERIFY(m_document->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypeContents));
    QCOMPARE(project->openedFilesNames()->count(path), 1);
    // The model read again replaces the old one, which the document leaves to its owner.
    QVERIFY(project->dataOfFilename(path) != before);
    // The test frees the old model by hand, so neither the project nor the document may have freed
    // it during the reload.
    before->erase();
    delete before;
    // Run states follow the project; the modified signal reaches the project each time.
    emit project->startSimulation();
    emit project->stopSimulation();
    emit project->startOnline();
    // Starting the simulation gives 0, stopping it 5 and going online 2, in the order of the
    // signals above.
    QCOMPARE(m_shell->runModes, (QList<int>{0, 5, 2}));
    // The signal is overloaded; QOverload<> picks the form without arguments.
    QSignalSpy projectModified(project.get(), QOverload<>::of(&LumaflwProject::modified));
    m_document->modified();
    m_document->modified();
    // Two calls give two signals here, while the document's own changed signal comes once for the
    // same pair of calls.
    QCOMPARE(projectModified.count(), 2);
    emit project->diagramError(3001);
    // The number sent with the error is the block to bring into view.
    QCOMPARE(m_shell->focused, QList<int>{3001});
    // Disconnected, the run state no longer follows, the device list still does.
    m_document->disconnectProject();
    emit project->stopOnline();
    // Still the three states from above: stopOnline added none.
    QCOMPARE(m_shell->runModes.size(), 3);
    const int updates = m_shell->sideBarUpdates;
    emit project->deviceListUpdated();
    QCOMPARE(m_shell->sideBarUpdates, updates + 1);
    // The document goes while the project is still alive, because it has to take its name off the
    // project's list of opened files. The reset in cleanup() then finds nothing left to do.
    m_document.reset();
    QCOMPARE(project->openedFilesNames()->count(path), 0);
    // removeProject() deletes the project, so the unique_ptr gives it up first; otherwise it would
    // be deleted twice.
    ProjectExplorer::SessionManager::removeProject(project.release()); // the session deletes it
}

void TestSceneDocument::projectWithoutModel()
{
    ProjectFixture fixture;
    // The project lists main.kvo alone, so other.kvo lies in its folder without belonging to it.
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\nMAIN_DEVICE = LFC-1610.E\n");
    fixture.write(QStringLiteral("p/other.kvo"), diagram(QStringLiteral("loose")));
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    QVERIFY(project);
    ProjectExplorer::SessionManager::addProject(project.get());
    // The host places the file under the project's folder, but the project has no model for it.
    const QString path = fixture.path(QStringLiteral("p/other.kvo"));
    QVERIFY(m_document->open(path));
    // The file is treated as a loose one: no project is attached and the text comes from disk.
    QVERIFY(!m_document->project());
    QCOMPARE(labelOf(*m_document), QStringLiteral("loose"));
    ProjectExplorer::SessionManager::removeProject(project.release()); // the session deletes it
}

void TestSceneDocument::diagramOutlivesItsProject_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<bool>("listed");
    const QString main = QStringLiteral("p/main.kvo");
    // An empty savedAs skips the save step, and then the listed column is not read.
    QTest::newRow("project closed under it") << main << QString() << true;
    QTest::newRow("saved as a file the project does not list") << main << QStringLiteral("p/copies/other.kvo") << false;
    QTest::newRow("saved over a file the project lists") << main << QStringLiteral("p/second.kvo") << true;
    QTest::newRow("opened outside, saved over a file the project lists")
        << QStringLiteral("loose/main.kvo") << QStringLiteral("p/second.kvo") << true;
}

// The model a document shows stays its own: after a save under another name the
// project's model of the old file is that file's, and a project that goes frees
// nothing the document shows.
void TestSceneDocument::diagramOutlivesItsProject()
{
    QFETCH(QString, opened);
    QFETCH(QString, savedAs);
    QFETCH(bool, listed);
    ProjectFixture fixture;
    const QString mainPath = fixture.write(QStringLiteral("p/main.kvo"), diagram(QStringLiteral("inproject")));
    fixture.write(QStringLiteral("p/second.kvo"), diagram(QStringLiteral("second")));
    fixture.write(QStringLiteral("loose/main.kvo"), diagram(QStringLiteral("inproject")));
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo second.kvo\nMAIN_DEVICE = LFC-1610.E\n");
    LumaflwProject *project = fixture.open(QStringLiteral("p/p.kvopro"));
    QVERIFY(project);
    project->syncProjectData();
    ProjectExplorer::SessionManager::addProject(project); // the session deletes it
    QVERIFY(m_document->open(fixture.path(opened)));
    // loose/main.kvo has the same name and content as the project's file, so the full path must
    // decide whether the document belongs to the project.
    QCOMPARE(m_document->project(), fixture.path(opened) == mainPath ? project : nullptr);
    // An edit not saved to main.kvo.
    ProjectData *shown = m_document->projectData();
    // The edit lives in memory alone; the file still says "inproject". The label therefore tells
    // the shown model from one read afresh.
    shown->blocks.first()->lineDescription = QStringLiteral("edited");
    m_document->modified();

    if (!savedAs.isEmpty()) {
        const QString target = fixture.path(savedAs);
        QString error;
        QVERIFY(m_document->save(&error, target));
        QCOMPARE(m_document->fileName(), target);
        // Saving under another name keeps the same model object, so this pointer can be followed
        // to the end of the test.
        QCOMPARE(m_document->projectData(), shown);
        // The project's main.kvo is what the file holds.
        ProjectData *projectMain = project->dataOfFilename(mainPath);
        QVERIFY(projectMain);
        // When main.kvo was opened from the project, the shown model was the project's own. After
        // the save the project needs another one for the old file, read from disk without the
        // edit.
        QVERIFY(projectMain != shown);
        QCOMPARE(projectMain->blocks.first()->lineDescription, QStringLiteral("inproject"));
        QVERIFY(!project->openedFilesNames()->contains(mainPath));
        if (listed) {
            QCOMPARE(m_document->project(), project);
            QCOMPARE(m_document->projectTree(), project->projectTree());
            // The project now holds the shown model for the target, in place of the one it had for
            // second.kvo.
            QCOMPARE(project->dataOfFilename(target), shown);
            QCOMPARE(project->openedFilesNames()->count(target), 1);
        } else {
            // A target the project does not list takes the document out of the project and into a
            // private tree, and the project learns nothing of the new file.
            QVERIFY(!m_document->project());
            QVERIFY(m_document->projectTree() != project->projectTree());
            QVERIFY(!project->dataOfFilename(target));
            QVERIFY(!project->openedFilesNames()->contains(target));
        }
    }

    // From the next line on the project is deleted and its pointer must not be used; what the
    // checks need is taken from the document.
    const QString name = m_document->fileName();
    ProjectExplorer::SessionManager::removeProject(project);
    QVERIFY(!m_document->project());
    QCOMPARE(m_document->projectData(), shown);
    // The unsaved edit is still there, so the model was neither freed with the project nor read
    // again.
    QCOMPARE(labelOf(*m_document), QStringLiteral("edited"));
    ProjectDataTree *own = m_document->projectTree();
    QCOMPARE(own->getData(name), shown);
    // The private tree holds this one model; the project's other diagrams were not carried over.
    QCOMPARE(own->getData()->size(), 1);
}

QTEST_MAIN(TestSceneDocument)
#include "tst_scene_document.moc"
