/*
 * Tests the project object and, at the end, the core used without a host, against files written
 * through the fixture. Before a test runs, init writes a project file naming one diagram and
 * starts recording prompts, so a test can read the text of a box afterwards. The tests open a
 * project or build a core, drive it by direct calls, and watch signals, return values, recorded
 * boxes and the bytes on disk. Stub editors stand in for real ones where a path is all that
 * matters.
 */
#include "projectfixture.h"

#include "comm/intercommunicator.h"
#include "model/blocknomanager.h"
#include "model/kvofileprocessor.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"

#include <coreplugin/idocument.h>
#include <coreplugin/ieditor.h>
#include <userprompt/userprompt.h>

#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Carries a file path and nothing else. Its save reports failure, so a test that needs a real
// write can't go through it.
class NamedDocument : public Core::IDocument
{
public:
    explicit NamedDocument(const QString &path) { setFilePath(path); }
    bool save(QString *, const QString &, bool) override { return false; }
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return QString(); }
    bool isModified() const override { return false; }
    bool isSaveAsAllowed() const override { return false; }
    bool reload(QString *, ReloadFlag, ChangeType) override { return true; }
};

// Holds its document by value, so the pointer from document() is good for as long as the editor
// lives.
class NamedEditor : public Core::IEditor
{
public:
    explicit NamedEditor(const QString &path) : m_document(path) {}
    bool open(QString *, const QString &, const QString &) override { return true; }
    Core::IDocument *document() override { return &m_document; }

private:
    NamedDocument m_document;
};

// LF_TEST_DATA_DIR has to be a string literal, since it is joined to the rest of the path at
// compile time.
QByteArray golden()
{
    QFile file(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/golden.kvo"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each one and around each
// data row. The slot ending in _data is not a test itself but supplies the rows for the slot of
// the same name.
class TestProjectObject : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void identity();
    void switches();
    void editorModifiedNeedsAnEditor();
    void diagramErrorBox();
    void editorLookupByPath();
    void openedAndClosedAtOnce();
    void destroyedMidEvaluation();
    void coreWithoutHost();
    void aClosedDiagramChangedOnDiskIsNotWrittenOverUnasked_data();
    void aClosedDiagramChangedOnDiskIsNotWrittenOverUnasked();

private:
    // Made anew in init, so files changed by one test don't carry over to the next.
    std::unique_ptr<ProjectFixture> m_fixture;
};

void TestProjectObject::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    m_fixture->write(QStringLiteral("p/main.kvo"), golden());
    UserPrompt::startRecording();
}

// Projects held by a test's local pointers are gone by now, so the fixture and its manager outlive
// them.
void TestProjectObject::cleanup()
{
    UserPrompt::stopRecording();
    m_fixture.reset();
}

void TestProjectObject::identity()
{
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    QCOMPARE(project->id(), Core::Id("Qt4ProjectManager.Qt4Project"));
    QCOMPARE(project->projectContext().ids(), QList<Core::Id>({Core::Id("Qt4.Qt4Project")}));
    QCOMPARE(project->projectLanguages().ids(), QList<Core::Id>({Core::Id("CXX")}));
    QCOMPARE(project->displayName(), QStringLiteral("p"));
    QCOMPARE(project->document()->mimeType(), QStringLiteral("application/vnd.qt.qmakeprofile"));
    QVERIFY(!project->document()->isModified());
    QVERIFY(project->projectTree());
    // The project and its tree must share one communicator, not hold two.
    QCOMPARE(project->projectTree()->communicator, project->communicator());
    QVERIFY(project->blockNumberManager());
    QVERIFY(project->supportsNoTargetPanel());
    QVERIFY(!project->needsConfiguration());
}

void TestProjectObject::switches()
{
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    // A spy counts what is emitted after it is made, so all three come before the first switch.
    QSignalSpy simulation(project.get(), &LumaflwProject::startSimulation);
    QSignalSpy online(project.get(), &LumaflwProject::stopOnline);
    QSignalSpy login(project.get(), &LumaflwProject::loginChanged);
    project->setStartSimulation();
    QVERIFY(project->isSimulating());
    QCOMPARE(simulation.count(), 1);
    project->setStartOnline();
    project->setStopOnline();
    QVERIFY(!project->isOnline());
    QCOMPARE(online.count(), 1);
    project->setLoginChanged(true);
    QVERIFY(project->projectTree()->loggedIn);
    QCOMPARE(login.count(), 1);
    QCOMPARE(login.first().first().toBool(), true);
    // The communicator's own notice reaches the project too.
    emit project->communicator()->loginChanged(false);
    // One notice came from setLoginChanged(true), the second from the communicator.
    QCOMPARE(login.count(), 2);
}

void TestProjectObject::editorModifiedNeedsAnEditor()
{
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    // The signal is overloaded, so the variant carrying a document has to be picked by type.
    QSignalSpy modified(project.get(), QOverload<Core::IDocument *>::of(&LumaflwProject::modified));
    project->setEditorModified(nullptr);
    QCOMPARE(modified.count(), 0);
    // The editor isn't in the project's list of opened editors, and the signal is still expected.
    NamedEditor editor(QStringLiteral("/x/main.kvo"));
    project->setEditorModified(&editor);
    QCOMPARE(modified.count(), 1);
}

void TestProjectObject::diagramErrorBox()
{
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    QSignalSpy error(project.get(), &LumaflwProject::diagramError);
    project->emitDiagramError(12);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().first().toInt(), 12);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const UserPrompt::Record box = UserPrompt::recorded().first();
    // The block number may stand in either part of the box, so both are searched together; on
    // failure they are printed with a bar between them.
    QVERIFY2((box.text + box.informativeText).contains(QStringLiteral(" related error block no = 12")),
             qPrintable(box.text + QLatin1Char('|') + box.informativeText));
    QVERIFY(box.text.contains(QStringLiteral("Error Code: 2")));
}

// Goes from a block number to the diagram holding it, then to the editor showing that diagram's
// full path. Block 17 is in the golden diagram and 9999 is not.
void TestProjectObject::editorLookupByPath()
{
    std::unique_ptr<LumaflwProject> project(m_fixture->open(QStringLiteral("p/p.kvopro")));
    const QString path = m_fixture->path(QStringLiteral("p/main.kvo"));
    ProjectData *data = KvoFileProcessor::loadFileData(golden());
    QVERIFY(data);
    // In place of the model read at opening, which goes.
    if (ProjectData *read = project->projectTree()->getData(path)) {
        // Taken out of the tree before it is freed, so the tree never points at a deleted model.
        project->projectTree()->removeKvoData(path);
        read->erase();
        delete read;
    }
    project->projectTree()->insertKvoData(path, data);
    // An editor of the same file name in another folder shows another diagram.
    NamedEditor elsewhere(QStringLiteral("/other/folder/main.kvo"));
    NamedEditor same(path);
    // Put first on purpose: a lookup by bare file name would stop here and return the wrong
    // editor.
    project->openedEditors()->append(&elsewhere);
    project->openedEditors()->append(&same);
    QCOMPARE(project->isEditorOpenedContainingBlock(17), &same);
    QCOMPARE(project->getEditorContainingBlock(17), &same);
    QCOMPARE(project->isEditorOpenedContainingBlock(9999), nullptr);
    QCOMPARE(project->openeEditorContainingBlock(9999), nullptr);
    QCOMPARE(project->dataOfFilename(path), data);
    QVERIFY(!project->saveFileWithName(m_fixture->path(QStringLiteral("p/not-loaded.kvo"))));
    // The editors live on the stack and go before the project does, so the list must not keep
    // their addresses.
    project->openedEditors()->clear();
}

void TestProjectObject::openedAndClosedAtOnce()
{
    QString error;
    auto *project = static_cast<LumaflwProject *>(
        m_fixture->manager.openProject(m_fixture->path(QStringLiteral("p/p.kvopro")), &error));
    QVERIFY(project);
    // No root node yet, which shows that the project is deleted before an evaluation has given it
    // one.
    QCOMPARE(project->rootQmakeProjectNode(), nullptr);
    QSignalSpy unregistered(&m_fixture->manager, &LumaflowManager::projectUnregistered);
    QSignalSpy killed(project, &LumaflwProject::projectKilled);
    QPointer<InterCommunicator> communicator = project->communicator();
    delete project;
    QCOMPARE(unregistered.count(), 1);
    QCOMPARE(killed.count(), 1);
    // The pointer clears itself when the communicator is destroyed. Waiting runs the event loop,
    // so the communicator may go a little after the project.
    QTRY_VERIFY(!communicator);
}

void TestProjectObject::destroyedMidEvaluation()
{
    // Long enough to be caught in the middle.
    m_fixture->write(QStringLiteral("p/p.kvopro"), "for(i, 1..100000) { X = $$i }\nKVO_FILES += main.kvo\n");
    for (int round = 0; round < 3; ++round) {
        LumaflwProject *project = m_fixture->open(QStringLiteral("p/p.kvopro"));
        // With no delay, the scheduled update starts as soon as the event loop runs.
        project->updateTimer()->setInterval(0);
        project->scheduleAsyncUpdate();
        QTRY_COMPARE(int(project->updateState()), int(LumaflwProject::UpdateInProgress));
        delete project; // waits for the worker, drops its result
    }
    // Anything still queued from the deleted projects is delivered here, inside the test.
    QCoreApplication::processEvents();
}

void TestProjectObject::coreWithoutHost()
{
    // The device configurator's way: no host object at all.
    const QString file = m_fixture->path(QStringLiteral("p/p.kvopro"));
    LumaflwProjectCore core(file);
    QCOMPARE(core.projectFilePath(), file);
    QVERIFY(core.projectTree());
    QVERIFY(core.communicator());
    QVERIFY(core.blockNumberManager());
    QVERIFY(core.programSettingsTable());
    QVERIFY(core.projectTree()->registerTable);
    QVERIFY(core.projectTree()->diagramFilesTable);
    // init doesn't write this file, so building the core must have made it.
    QVERIFY(QFileInfo::exists(m_fixture->path(QStringLiteral("p/p.data"))));
    ProjectData *data = KvoFileProcessor::loadFileData(golden());
    core.projectTree()->insertKvoData(m_fixture->path(QStringLiteral("p/main.kvo")), data);
    QCOMPARE(core.dataOfFilename(m_fixture->path(QStringLiteral("p/main.kvo"))), data);
    // This is the path of main.kvo itself, so the save goes over the fixture's diagram.
    const QString copy = m_fixture->path(QStringLiteral("p/main.kvo"));
    QVERIFY(core.saveFileWithName(copy));
    QVERIFY(QFileInfo(copy).size() > 0);
    CompilableProject *compilable = &core;
    QCOMPARE(compilable->projectTree(), core.projectTree());
}

void TestProjectObject::aClosedDiagramChangedOnDiskIsNotWrittenOverUnasked_data()
{
    // What another program did to the file after the core read it, whether that changed
    // its bytes, and the answer.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    // Cancel is the answer wherever no box is expected: if one came up after all, the save would
    // be refused and the test would fail.
    QTest::newRow("unchanged") << "" << false << int(QMessageBox::Cancel);
    QTest::newRow("changed, cancel") << "other bytes" << true << int(QMessageBox::Cancel);
    QTest::newRow("changed, write over it") << "other bytes" << true << int(QMessageBox::Save);
    QTest::newRow("touched") << "touched" << false << int(QMessageBox::Cancel);
    QTest::newRow("the same bytes again") << "same bytes" << false << int(QMessageBox::Cancel);
    // Catches a check that compares sizes alone.
    QTest::newRow("other bytes of the same size, cancel") << "same size" << true << int(QMessageBox::Cancel);
}

// The core writes a closed diagram from its model (Export Tags, the repairs): a file that
// changed on disk since the model was read is written over only when the user says so;
// else it keeps what the other program wrote and the next sync reads it.
void TestProjectObject::aClosedDiagramChangedOnDiskIsNotWrittenOverUnasked()
{
    QFETCH(QString, how);
    QFETCH(bool, changed);
    QFETCH(int, answer);
    const QString main = m_fixture->path(QStringLiteral("p/main.kvo"));
    LumaflwProjectCore core(m_fixture->path(QStringLiteral("p/p.kvopro")));
    // Reads the diagram from disk first, which gives the core a state to compare later changes
    // with.
    core.syncProjectData({main}, {}, nullptr);
    QVERIFY(core.dataOfFilename(main));
    QVERIFY(core.heldModelIsCurrent(main));
    QByteArray theirs = golden();
    // For the same size, the last byte is swapped: a final newline becomes a space, anything else
    // a newline, so the bytes differ and the length doesn't. "same bytes" matches neither branch
    // and leaves the golden content as it is.
    if (how == QLatin1String("other bytes"))
        theirs += "<!-- written by another program -->\n";
    else if (how == QLatin1String("same size"))
        theirs[theirs.size() - 1] = theirs.endsWith('\n') ? ' ' : '\n';
    if (how == QLatin1String("touched")) {
        // Null times set both stamps to now and leave the content alone.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(main).constData(), nullptr, 0) == 0);
    } else if (!how.isEmpty()) {
        // As a checkout writes it: a new file renamed over it.
        m_fixture->write(QStringLiteral("p/main.kvo.new"), theirs);
        // QFile::rename won't replace an existing file, so the old one is removed first.
        QVERIFY(QFile::remove(main) && QFile::rename(main + QStringLiteral(".new"), main));
    }
    // A new stamp with the bytes read is no change.
    QCOMPARE(core.heldModelIsCurrent(main), !changed);
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([answer](QMessageBox &) { return answer; });
    const bool saved = core.saveFileWithName(main);
    // Taken off before the checks, because a failing check returns at once and would leave the
    // handler set for later tests.
    UserPrompt::setBoxHandler(nullptr);
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    QCOMPARE(boxes.size(), changed ? 1 : 0);
    if (changed)
        QVERIFY2(boxes.first().text.contains(QStringLiteral("changed on disk since the project read it"))
                     && boxes.first().text.contains(QDir::toNativeSeparators(main)),
                 qPrintable(boxes.first().text));
    // An unchanged file is written whatever the answer: "touched" with Cancel gives true,
    // "changed, cancel" gives false.
    const bool written = !changed || answer == QMessageBox::Save;
    QCOMPARE(saved, written);
    if (changed) {
        QFile file(main);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The other program's bytes must survive a refusal and must be gone after a Save.
        QCOMPARE(file.readAll() == theirs, !written);
    }
    // A save brings file and model together again; after a refusal the model stays out of date
    // until the next sync.
    QCOMPARE(core.heldModelIsCurrent(main), written);
    if (!written) {
        // The next sync reads the file as the other program left it.
        core.syncProjectData({main}, {}, nullptr);
        QVERIFY(core.heldModelIsCurrent(main));
    }
}

// The moc output is included below because the Q_OBJECT class is declared in this source and not
// in a header.
QTEST_MAIN(TestProjectObject)
#include "tst_project_object.moc"
