/*
 * Checks that edits made through a project's root node reach the project file's text, or leave it
 * untouched when nothing has to or can be written. Before each test init() writes and opens a
 * fresh project with one diagram; the test edits it through the root node and compares what text()
 * reads back from disk. User prompts are recorded and answered by script, so a question never
 * waits for a person. The main window and the text editor manager live for the whole run, while
 * the project and its folder last for one test.
 */
#include "projectfixture.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <texteditor/basetextdocument.h>
#include <texteditor/basetexteditor.h>
#include <texteditor/texteditormanager.h>
#include <userprompt/userprompt.h>

#include <QMessageBox>

using namespace ProjectExplorer;
using namespace QmakeProjectManager;

class TestProjectFileEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void addedFiles_data();
    void addedFiles();
    void alreadyShownWritesNothing();
    void removeReportsEveryFailure();
    void renameUnlistedAnswersFalse();
    void unreadableProjectFileWritesNothing();
    void readOnlyFileIsMadeWritable();
    void declinedEditorSaveWritesNothing();
    void openEditorReloads();
    void actions();
    void setProVariableOnlyWhenChanged();

private:
    QString text() const;

    Core::MainWindow *m_window = nullptr;
    TextEditor::TextEditorManager *m_textEditors = nullptr;
    std::unique_ptr<ProjectFixture> m_fixture;
    // Opened by the fixture but deleted by hand in cleanup(), before the fixture and its files go.
    LumaflwProject *m_project = nullptr;
    QString m_file;
};

void TestProjectFileEdit::initTestCase()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    m_textEditors = new TextEditor::TextEditorManager;
    QString error;
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/types.xml"), &error),
             qPrintable(error));
}

void TestProjectFileEdit::cleanupTestCase()
{
    // Taken down in reverse order of creation. The core's window pointer is cleared before the
    // window is deleted, so it never points to a dead object.
    delete m_textEditors;
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

void TestProjectFileEdit::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    m_file = m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    m_fixture->write(QStringLiteral("p/main.kvo"));
    m_project = m_fixture->open(QStringLiteral("p/p.kvopro"));
    // Recording starts once the project is open, so recorded() counts the prompts of the test
    // itself.
    UserPrompt::startRecording();
}

void TestProjectFileEdit::cleanup()
{
    UserPrompt::stopRecording();
    // Some tests leave an editor with unsaved text behind, so editors are closed before the
    // project and the files they show are gone.
    Core::EditorManager::closeAllEditors(false);
    delete m_project;
    m_fixture.reset();
}

// Reads the file from disk on each call, so the result shows what was written and not what an open
// editor holds.
QString TestProjectFileEdit::text() const
{
    QFile file(m_file);
    file.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(file.readAll());
}

void TestProjectFileEdit::addedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // A diagram joins the KVO_FILES assignment already there, on a continuation line with its path
    // relative to the project's folder.
    QTest::newRow("diagram") << "sub/new.kvo" << "KVO_FILES += main.kvo \\\n    sub/new.kvo\n";
    // No variable for this type exists yet, so a new OTHER_FILES assignment is appended after a
    // blank line.
    QTest::newRow("other file") << "notes.txt" << "KVO_FILES += main.kvo\n\nOTHER_FILES += \\\n    notes.txt\n";
}

void TestProjectFileEdit::addedFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString path = m_fixture->write(QStringLiteral("p/") + name);
    QmakeProFileNode *root = m_project->rootQmakeProjectNode();
    QStringList notAdded;
    QVERIFY(root->addFiles({path}, &notAdded));
    QVERIFY(notAdded.isEmpty());
    QCOMPARE(text(), expected);
    // The project is read again in the worker pool at once.
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project));
    QVERIFY(m_project->files(Project::AllFiles).contains(path));
}

void TestProjectFileEdit::alreadyShownWritesNothing()
{
    const QString before = text();
    // The time stamp is compared as well, because a rewrite with identical text would not show in
    // the text alone.
    const QDateTime modified = QFileInfo(m_file).lastModified();
    QVERIFY(m_project->rootQmakeProjectNode()->addFiles({m_fixture->path(QStringLiteral("p/main.kvo"))}));
    QCOMPARE(text(), before);
    QCOMPARE(QFileInfo(m_file).lastModified(), modified);
}

void TestProjectFileEdit::removeReportsEveryFailure()
{
    // Two types, the first not listed: its failure is reported although the last
    // type's removal worked.
    const QString listed = m_fixture->path(QStringLiteral("p/main.kvo"));
    // The file exists on disk but no variable lists it, so its removal from the project has to
    // fail.
    const QString unlisted = m_fixture->write(QStringLiteral("p/other.txt"));
    QStringList notRemoved;
    QVERIFY(!m_project->rootQmakeProjectNode()->removeFiles({listed, unlisted}, &notRemoved));
    // A partial failure answers false and names just the failed path; the removal that worked
    // stays in the file.
    QCOMPARE(notRemoved, QStringList({unlisted}));
    QVERIFY(!text().contains(QLatin1String("main.kvo")));
}

void TestProjectFileEdit::renameUnlistedAnswersFalse()
{
    const QString before = text();
    QVERIFY(!m_project->rootQmakeProjectNode()->renameFile(m_fixture->path(QStringLiteral("p/unlisted.kvo")),
                                                           m_fixture->path(QStringLiteral("p/renamed.kvo"))));
    QCOMPARE(text(), before);
    // The same call with a listed name succeeds, which shows that the refusal above came from the
    // missing entry.
    QVERIFY(m_project->rootQmakeProjectNode()->renameFile(m_fixture->path(QStringLiteral("p/main.kvo")),
                                                          m_fixture->path(QStringLiteral("p/renamed.kvo"))));
    QVERIFY(text().contains(QLatin1String("renamed.kvo")));
    QVERIFY(!text().contains(QLatin1String("main.kvo")));
}

void TestProjectFileEdit::unreadableProjectFileWritesNothing()
{
    // A folder where the project file was: it cannot be read, nothing is written.
    QFile::remove(m_file);
    // A folder cannot be opened as a file even by a superuser, whom missing read permission would
    // not stop.
    QVERIFY(QDir().mkdir(m_file));
    QStringList notAdded;
    const QString path = m_fixture->write(QStringLiteral("p/new.kvo"));
    QVERIFY(!m_project->rootQmakeProjectNode()->addFiles({path}, &notAdded));
    QCOMPARE(notAdded, QStringList({path}));
    QVERIFY(QFileInfo(m_file).isDir());
    QVERIFY(!m_project->rootQmakeProjectNode()->setProVariable(QStringLiteral("BG_COLOR"), {QStringLiteral("1")},
                                                               QString(), 1));
}

void TestProjectFileEdit::readOnlyFileIsMadeWritable()
{
    // Nobody may write the file now, so addFiles() has to grant the permission itself before it
    // can save.
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString path = m_fixture->write(QStringLiteral("p/new.kvo"));
    QVERIFY(m_project->rootQmakeProjectNode()->addFiles({path}));
    QVERIFY(text().contains(QLatin1String("new.kvo")));
    QVERIFY(QFileInfo(m_file).permissions() & QFile::WriteUser);
}

void TestProjectFileEdit::declinedEditorSaveWritesNothing()
{
    auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    editor->setCursorPosition(editor->position(TextEditor::BaseTextEditor::EndOfDoc));
    editor->insert(QStringLiteral("# unsaved\n"));
    QVERIFY(editor->document()->isModified());
    const QString before = text();
    // The question comes up inside addFiles(), so its answer has to be set beforehand.
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    QStringList notAdded;
    const QString path = m_fixture->write(QStringLiteral("p/new.kvo"));
    QVERIFY(!m_project->rootQmakeProjectNode()->addFiles({path}, &notAdded));
    QCOMPARE(notAdded, QStringList({path}));
    // Neither the typed comment nor the new diagram may have reached the disk.
    QCOMPARE(text(), before);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("There are unsaved changes for project file")));
}

void TestProjectFileEdit::openEditorReloads()
{
    auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(Core::EditorManager::openEditor(m_file));
    QVERIFY(editor);
    const QString path = m_fixture->write(QStringLiteral("p/new.kvo"));
    QVERIFY(m_project->rootQmakeProjectNode()->addFiles({path}));
    // Compared straight after the call with no waiting, so the open editor must already hold the
    // new text when addFiles() returns.
    QCOMPARE(editor->textDocument()->plainText(), text());
    QVERIFY(!editor->document()->isModified());
}

void TestProjectFileEdit::actions()
{
    QmakeProFileNode *root = m_project->rootQmakeProjectNode();
    QCOMPARE(root->supportedActions(root), QList<ProjectAction>({AddNewFile, RemoveFile, AddExistingFile,
                                                                 AddExistingDirectory}));
    FileNode *diagram = nullptr;
    // The diagram need not sit directly under the root, so the folders are walked level by level
    // until one is found.
    QList<FolderNode *> pending{root};
    while (!pending.isEmpty() && !diagram) {
        FolderNode *folder = pending.takeFirst();
        for (FileNode *file : folder->fileNodes())
            if (file->fileType() == KvoFileType)
                diagram = file;
        pending += folder->subFolderNodes();
    }
    QVERIFY(diagram);
    // A file node offers the folder's actions plus Rename; the project file itself, checked below,
    // does not offer Rename.
    QCOMPARE(root->supportedActions(diagram), QList<ProjectAction>({AddNewFile, RemoveFile, AddExistingFile,
                                                                    AddExistingDirectory, Rename}));
    FileNode *own = root->fileNodes().first();
    QCOMPARE(own->fileType(), ProjectFileType);
    QVERIFY(!root->supportedActions(own).contains(Rename));
    // Deleting a path that no variable lists still counts as success, unlike removing one.
    QVERIFY(root->deleteFiles({m_fixture->path(QStringLiteral("p/never-listed.kvo"))}));
}

void TestProjectFileEdit::setProVariableOnlyWhenChanged()
{
    QmakeProFileNode *root = m_project->rootQmakeProjectNode();
    QVERIFY(root->setProVariable(QStringLiteral("BG_COLOR"), {QStringLiteral("112233")}, QString(), 1));
    QVERIFY(text().contains(QLatin1String("BG_COLOR = 112233")));
    QVERIFY(ProjectFixture::waitUntilEvaluated(m_project));
    QCOMPARE(root->bgColor(), QStringLiteral("112233"));
    const QDateTime modified = QFileInfo(m_file).lastModified();
    // The pause makes a second write show up as a later time stamp; without it both writes could
    // carry the same one.
    QTest::qWait(20);
    QVERIFY(root->setProVariable(QStringLiteral("BG_COLOR"), {QStringLiteral("112233")}, QString(), 1));
    QCOMPARE(QFileInfo(m_file).lastModified(), modified);
}

QTEST_MAIN(TestProjectFileEdit)
#include "tst_project_fileedit.moc"
