/*
 * Drives the host's editor handling with test editors and real files in a temporary folder, from
 * mime types and the choice of a factory to closing, autosave copies and outside changes. The mime
 * types are registered once for the whole run, while each test gets its own window, factories and
 * prompt recorder. Prompts are recorded and answered from a script, so the answer is set before
 * the call that asks. Outside changes are noticed through the event loop, so tests wait on the
 * document's counters. The folder is kept for the whole run, and file() rewrites whatever an
 * earlier test left under the same name.
 */
#include "testeditor.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/documentmanager.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/outputpane.h>
#include <extensionsystem/pluginmanager.h>
#include <platform/pathwatcher.h>
#include <userprompt/userprompt.h>

#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// A failed QVERIFY leaves only this helper, so the test is marked as failed but the caller goes
// on. The file is flushed and closed when the QFile goes out of scope, before the caller waits for
// a notification.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
// The file rewritten from outside, and read again by its document.
bool changedAndReloaded(TestDocument *document, const QByteArray &bytes)
{
    // Taken before the write, so the wait asks for one more reload and not for a fixed number; the
    // document may have been read again earlier in the test.
    const int before = document->reloads;
    writeFile(document->filePath(), bytes);
    // The wait runs the event loop, without which no notification would arrive. The text is
    // compared as well, since a reload alone does not prove that the new bytes were read.
    return QTest::qWaitFor([&] { return document->reloads > before; })
           && document->text() == QString::fromLatin1(bytes);
}
QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty one, so the tests
    // compare with contents that are not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestHostEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mimeTypesRegister();
    void mimeErrorsAreReported_data();
    void mimeErrorsAreReported();
    void factoryChoice_data();
    void factoryChoice();
    void oneEditorPerFile();
    void failedOpenLeavesNothing();
    void keepCurrentFlag();
    void activationGivesTheKeyboard();
    void closingModifiedAsks_data();
    void closingModifiedAsks();
    void autosaveCopy();
    void outsideChangesReload();
    void expectedChangesDoNotReload();
    void removedFileKeepsTheEditor();
    void changesAreNoticedPastOneWatchersPaths();
    void lastVisitedDirectoryOfAFile_data();
    void lastVisitedDirectoryOfAFile();

private:
    // The default contents matter: closingModifiedAsks() expects "text" back on disk where nothing
    // was saved.
    QString file(const QString &name, const QByteArray &contents = "text");
    TestEditor *open(const QString &path);

    Core::MainWindow *m_window = nullptr;
    TestEditorFactory *m_xmlFactory = nullptr;
    TestEditorFactory *m_kvoFactory = nullptr;
    QTemporaryDir m_dir;
};

void TestHostEditors::initTestCase()
{
    QString error;
    // The types stay in the database for all tests that follow, so they are added here and not in
    // init(). Without them no .kvo file would find its factory.
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/testtypes.xml"), &error),
             qPrintable(error));
    QVERIFY(m_dir.isValid());
}

void TestHostEditors::init()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    m_window->show();
    // Registered under text/xml, an alias that resolves to application/xml. The choice of a
    // factory has to see through it.
    m_xmlFactory = new TestEditorFactory(Core::Id("Xml Editor"), {QStringLiteral("text/xml")});
    m_kvoFactory = new TestEditorFactory(Core::Id("Diagram File"), {QStringLiteral("application/d-editor")});
    ExtensionSystem::PluginManager::addObject(m_xmlFactory);
    ExtensionSystem::PluginManager::addObject(m_kvoFactory);
    UserPrompt::startRecording();
}

void TestHostEditors::cleanup()
{
    UserPrompt::stopRecording();
    Core::ICore::setMainWindow(nullptr);
    // Open editors go with the window. That has to happen before the factories are deleted below,
    // and the count of 0 catches an editor that outlived its window.
    delete m_window;
    m_window = nullptr;
    QCOMPARE(TestEditor::liveEditors, 0);
    for (TestEditorFactory *factory : {m_xmlFactory, m_kvoFactory}) {
        // Taken out of the plugin manager before the delete, so the next test cannot find a
        // dangling factory there.
        ExtensionSystem::PluginManager::removeObject(factory);
        delete factory;
    }
}

QString TestHostEditors::file(const QString &name, const QByteArray &contents)
{
    const QString path = m_dir.filePath(name);
    writeFile(path, contents);
    return path;
}

TestEditor *TestHostEditors::open(const QString &path)
{
    // The cast passes null through, so a failed open gives null here, as does an editor of another
    // type.
    return qobject_cast<TestEditor *>(Core::EditorManager::openEditor(path));
}

void TestHostEditors::mimeTypesRegister()
{
    QCOMPARE(Core::MimeDatabase::preferredSuffixForType(QStringLiteral("application/d-editor")), QStringLiteral("kvo"));
    // The names need no file on disk: the suffix alone decides.
    QCOMPARE(Core::MimeDatabase::findByFile(QFileInfo(QStringLiteral("x.kvo"))).type(),
             QStringLiteral("application/d-editor"));
    // Case does not count: x.XML is found by the same pattern as x.xml.
    QCOMPARE(Core::MimeDatabase::findByFile(QFileInfo(QStringLiteral("x.XML"))).type(),
             QStringLiteral("application/xml"));
    QVERIFY(Core::MimeDatabase::findByFile(QFileInfo(QStringLiteral("x.unknown"))).isNull());
    // Asked for an alias, the database answers with the type the alias stands for.
    QCOMPARE(Core::MimeDatabase::findByType(QStringLiteral("text/xml")).type(), QStringLiteral("application/xml"));
    // The list starts with the type itself and goes on to ever more general ones. The comparison
    // covers the order too, not only the members.
    QCOMPARE(Core::MimeDatabase::typeAndParents(QStringLiteral("application/d-seditor")),
             QStringList({"application/d-seditor", "application/xml", "text/plain", "application/octet-stream"}));
}

void TestHostEditors::mimeErrorsAreReported_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    // Empty contents stand for no file at all: the test then passes a path that it never creates.
    QTest::newRow("missing file") << QByteArray() << "Cannot open";
    // The text breaks off with both elements still open, so the error can only come up at its end.
    QTest::newRow("broken xml") << QByteArray("<mime-info><mime-type type=\"a/b\">") << "Cannot read";
    QTest::newRow("wrong root") << QByteArray("<types/>") << "mime-info";
    QTest::newRow("type without slash")
        << QByteArray("<mime-info><mime-type type=\"kvo\"><glob pattern=\"*.k\"/></mime-type></mime-info>")
        << "media/subtype";
    QTest::newRow("glob without pattern")
        << QByteArray("<mime-info><mime-type type=\"a/b\"><glob/></mime-type></mime-info>") << "pattern";
}

void TestHostEditors::mimeErrorsAreReported()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    const QString path = contents.isEmpty() ? m_dir.filePath(QStringLiteral("none.xml"))
                                            : file(QStringLiteral("types.xml"), contents);
    // Counted before the call, so that a refused file is shown to leave the database as it was.
    const int known = Core::MimeDatabase::mimeTypes().size();
    QString error;
    QVERIFY(!Core::MimeDatabase::addMimeTypes(path, &error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    QCOMPARE(Core::MimeDatabase::mimeTypes().size(), known);
}

void TestHostEditors::factoryChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("editorId");
    QTest::addColumn<QByteArray>("expectedFactory");
    QTest::newRow("diagram before xml") << "x.kvo" << QByteArray() << QByteArray("Diagram File");
    QTest::newRow("xml by alias") << "x.xml" << QByteArray() << QByteArray("Xml Editor");
    // Neither factory names this type itself, so the choice has to go up to a parent type, which
    // the xml factory serves through its alias.
    QTest::newRow("parent serves a packet") << "x.skvo" << QByteArray() << QByteArray("Xml Editor");
    // The id names a factory outright, so the file goes to the xml editor although the diagram
    // factory serves its type.
    QTest::newRow("id wins over type") << "y.kvo" << QByteArray("Xml Editor") << QByteArray("Xml Editor");
    // An empty expected factory means that the open has to fail.
    QTest::newRow("no editor for text") << "x.txt" << QByteArray() << QByteArray();
}

void TestHostEditors::factoryChoice()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, editorId);
    QFETCH(QByteArray, expectedFactory);
    const QString path = file(name);
    Core::IEditor *editor = Core::EditorManager::openEditor(path, Core::Id(editorId));
    if (expectedFactory.isEmpty()) {
        QVERIFY(!editor);
        // One prompt and no more: the failure is told to the user once.
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("no editor")));
        return;
    }
    QVERIFY(editor);
    QCOMPARE(editor->id(), Core::Id(expectedFactory));
    QCOMPARE(Core::EditorManager::currentEditor(), editor);
}

void TestHostEditors::oneEditorPerFile()
{
    const QString path = file(QStringLiteral("a.kvo"));
    // Attached before the first open, so the count of 1 at the end shows that the second open did
    // not change the current editor.
    QSignalSpy current(Core::EditorManager::instance(), &Core::EditorManager::currentEditorChanged);
    bool isNew = false;
    Core::IEditor *first = Core::EditorManager::openEditor(path, Core::Id(), {}, &isNew);
    QVERIFY(isNew);
    // The same file spelled with "/./" in its path. Compared as plain strings the two would
    // differ, and a second editor would be made.
    Core::IEditor *second = Core::EditorManager::openEditor(m_dir.path() + QStringLiteral("/./a.kvo"), Core::Id(), {},
                                                            &isNew);
    // The flag was still true from the first open, so false proves that the second call wrote it.
    QVERIFY(!isNew);
    QCOMPARE(second, first);
    QCOMPARE(m_kvoFactory->created, 1);
    QCOMPARE(Core::EditorManager::documentModel()->documentCount(), 1);
    QCOMPARE(Core::EditorManager::documentModel()->documentForFilePath(path), first->document());
    QCOMPARE(current.count(), 1);
    QCOMPARE(Core::EditorManager::editorArea()->count(), 1);
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id(Core::Constants::MODE_EDIT));
}

void TestHostEditors::failedOpenLeavesNothing()
{
    const QString path = file(QStringLiteral("broken.kvo"));
    // The editor refuses the file, so the host has to clean up after itself: no live editor, no
    // tab and no document entry may remain, and the reason has to reach the user.
    TestEditor::failNextOpen = true;
    QVERIFY(!Core::EditorManager::openEditor(path));
    QCOMPARE(TestEditor::liveEditors, 0);
    QCOMPARE(Core::EditorManager::editorArea()->count(), 0);
    QCOMPARE(Core::EditorManager::documentModel()->documentCount(), 0);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("refused by the test")));
}

void TestHostEditors::keepCurrentFlag()
{
    TestEditor *first = open(file(QStringLiteral("first.kvo")));
    // The flag keeps the new editor in the background, but the call still has to return it.
    Core::IEditor *second = Core::EditorManager::openEditor(file(QStringLiteral("second.kvo")), Core::Id(),
                                                            Core::EditorManager::DoNotMakeVisible);
    QVERIFY(second);
    QCOMPARE(Core::EditorManager::currentEditor(), first);
    // Opened again with the flag: still not brought up.
    QCOMPARE(Core::EditorManager::openEditor(second->document()->filePath(), Core::Id(),
                                             Core::EditorManager::DoNotMakeVisible),
             second);
    QCOMPARE(Core::EditorManager::currentEditor(), first);
    // Without the flag the same editor comes to the front, so the flag holds for one call and is
    // not remembered with the editor.
    Core::EditorManager::openEditor(second->document()->filePath());
    QCOMPARE(Core::EditorManager::currentEditor(), second);
}

// The editor in front has the keyboard, and so the context its commands follow: after
// opening, a tab click (on the tab in front too, once the focus went elsewhere), the
// host bringing it up while no window is active, and closing the editor that had it.
void TestHostEditors::activationGivesTheKeyboard()
{
    m_window->activateWindow();
    // Without an active window there is no focus widget, and none of the focus checks below could
    // hold.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    TestEditor *first = open(file(QStringLiteral("first.kvo")));
    TestEditor *second = open(file(QStringLiteral("second.kvo")));
    QVERIFY(first && second);
    const Core::Context context{Core::Id("Test Context")};
    // Both actions get the same id and context, so the active one shows which editor the host
    // takes to be in front.
    const Core::Id id("Test.EditorCommand");
    auto *firstAction = new QAction(QStringLiteral("first"), first->widget());
    auto *secondAction = new QAction(QStringLiteral("second"), second->widget());
    Core::Command *command = Core::ActionManager::registerAction(firstAction, id, context);
    Core::ActionManager::registerAction(secondAction, id, context);
    QCOMPARE(QApplication::focusWidget(), second->widget());
    QCOMPARE(command->activeAction(), secondAction);

    QTabBar *tabs = Core::EditorManager::editorArea()->tabBar();
    const auto clickTab = [tabs](Core::IEditor *editor) {
        // The index is looked up for each click. The click goes to the tab bar and not through
        // activateEditor(), since it is the mouse that the host has to react to here.
        const int index = Core::EditorManager::editorArea()->indexOf(editor->widget());
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    };
    clickTab(first);
    QCOMPARE(Core::EditorManager::currentEditor(), first);
    QCOMPARE(QApplication::focusWidget(), first->widget());
    QCOMPARE(command->activeAction(), firstAction);

    QTextEdit *output = m_window->outputPane()->editor();
    // The click takes the keyboard away while the first editor stays the current one. The next tab
    // click therefore changes no tab, and a host that listened only for tab changes would miss it.
    QTest::mouseClick(output->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), output);
    QVERIFY(!command->isActive());
    clickTab(first);
    QCOMPARE(QApplication::focusWidget(), first->widget());
    QCOMPARE(command->activeAction(), firstAction);

    // With no active window the focus cannot be seen to move, so the command has to follow
    // activateEditor() on its own. Once the window is active again, the keyboard has to arrive at
    // that same editor.
    QApplication::setActiveWindow(nullptr);
    QCOMPARE(QApplication::focusWidget(), nullptr);
    Core::EditorManager::activateEditor(second);
    QCOMPARE(command->activeAction(), secondAction);
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(QApplication::focusWidget(), second->widget());

    const int index = Core::EditorManager::editorArea()->indexOf(second->widget());
    // The style decides on which side of the tab the close button sits, so both sides are tried.
    QWidget *close = tabs->tabButton(index, QTabBar::RightSide);
    if (!close)
        close = tabs->tabButton(index, QTabBar::LeftSide);
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // The closed editor had the keyboard. It has to pass to the one that is left, together with
    // the command.
    QCOMPARE(Core::EditorManager::currentEditor(), first);
    QCOMPARE(QApplication::focusWidget(), first->widget());
    QCOMPARE(command->activeAction(), firstAction);
}

void TestHostEditors::closingModifiedAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("onDisk");
    // Cancel keeps the editor and the old file, discard closes and still leaves the old file, and
    // only save writes the edited text.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << QByteArray("text");
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << QByteArray("text");
    QTest::newRow("save") << int(QMessageBox::Save) << true << QByteArray("edited");
}

void TestHostEditors::closingModifiedAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QByteArray, onDisk);
    const QString path = file(QStringLiteral("m.kvo"));
    TestEditor *editor = open(path);
    editor->testDocument()->edit(QStringLiteral("edited"));
    // Only one editor is open, so its tab has index 0. The star shows that the edit reached the
    // tab before the close is tried.
    QVERIFY(Core::EditorManager::editorArea()->tabText(0).endsWith(QLatin1Char('*')));
    UserPrompt::setScriptedAnswer(answer);
    QCOMPARE(Core::EditorManager::closeEditor(editor), closed);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("m.kvo")));
    // The document entry has to share the editor's fate: it stays after a cancel and goes with the
    // tab otherwise.
    QCOMPARE(Core::EditorManager::documentModel()->documentCount(), closed ? 0 : 1);
    QCOMPARE(readFile(path), onDisk);
    // An unmodified document closes without a question.
    UserPrompt::clearRecorded();
    // Only after a cancel is the editor still there; in the other rows the pointer is dead and
    // must not be used.
    if (!closed) {
        editor->testDocument()->save(nullptr, QString(), false);
        QVERIFY(Core::EditorManager::closeEditor(editor));
        QCOMPARE(UserPrompt::recorded().size(), 0);
    }
}

void TestHostEditors::autosaveCopy()
{
    const QString path = file(QStringLiteral("auto.kvo"), "original");
    const QString copy = path + QStringLiteral(".autosave");
    // The copy is named by adding a suffix to the full file name, and the host has to recognise
    // such a name as one of its own.
    QVERIFY(Core::EditorManager::isAutoSaveFile(copy));
    TestEditor *editor = open(path);
    Core::EditorManager::autoSave();
    QVERIFY2(!QFile::exists(copy), "an unmodified document has no copy");

    editor->testDocument()->edit(QStringLiteral("changed"));
    Core::EditorManager::autoSave();
    QCOMPARE(readFile(copy), QByteArray("changed"));
    // An autosave writes the copy and nothing else: the file keeps its old bytes, and the document
    // still counts as modified, so closing it would still ask.
    QCOMPARE(readFile(path), QByteArray("original"));
    QVERIFY(editor->document()->isModified());

    // Saved by any route: the copy goes.
    QVERIFY(Core::EditorManager::saveDocument(editor->document()));
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(readFile(path), QByteArray("changed"));

    // Closed without saving: the copy goes too.
    editor->testDocument()->edit(QStringLiteral("again"));
    Core::EditorManager::autoSave();
    QVERIFY(QFile::exists(copy));
    // After a discard a copy left behind would hold just the changes that the user gave up.
    UserPrompt::setScriptedAnswer(QMessageBox::Discard);
    QVERIFY(Core::EditorManager::closeEditor(editor));
    QVERIFY(!QFile::exists(copy));
}

void TestHostEditors::outsideChangesReload()
{
    const QString path = file(QStringLiteral("outside.kvo"), "one");
    TestEditor *editor = open(path);
    // Runs the event loop for a moment, so that work left over from the open is done before the
    // file changes.
    QTest::qWait(20);
    // The new text also has another length, so the change shows in the file's size even if both
    // writes fall within one time stamp.
    writeFile(path, "two, longer");
    QTRY_COMPARE(editor->testDocument()->reloads, 1);
    QCOMPARE(editor->testDocument()->text(), QStringLiteral("two, longer"));
    QCOMPARE(editor->testDocument()->reloadTypes.first(), Core::IDocument::TypeContents);

    // A document that asks: the user says no, nothing is read.
    editor->testDocument()->setReloadBehavior(Core::IDocument::BehaviorAsk);
    // The question comes up inside the wait below, so the answer has to be in place before the
    // file is written.
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    writeFile(path, "three, longer still");
    QTRY_COMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("changed outside")));
    // Still the 1 from the silent reload above.
    QCOMPARE(editor->testDocument()->reloads, 1);
}

void TestHostEditors::expectedChangesDoNotReload()
{
    const QString path = file(QStringLiteral("expected.kvo"), "one");
    TestEditor *editor = open(path);
    QTest::qWait(20);
    // The two calls have to enclose the write: announced before it, withdrawn after it, so that
    // the host takes the change as its own.
    Core::DocumentManager::expectFileChange(path);
    writeFile(path, "written by us");
    Core::DocumentManager::unexpectFileChange(path);
    // A late notification gets time to arrive, and the explicit check then looks once more.
    // Without both, a count of 0 might only mean that nobody had looked yet.
    QTest::qWait(600);
    Core::DocumentManager::checkForChanges();
    QCOMPARE(editor->testDocument()->reloads, 0);
    // A later outside change still counts.
    writeFile(path, "written by someone else");
    QTRY_COMPARE(editor->testDocument()->reloads, 1);
}

void TestHostEditors::removedFileKeepsTheEditor()
{
    const QString path = file(QStringLiteral("gone.kvo"), "keep me");
    TestEditor *editor = open(path);
    // Attached before the file goes. The removal is told by a message, and the wait below hangs on
    // it.
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY(!written.isEmpty());
    QVERIFY(written.last().at(0).toString().contains(QStringLiteral("removed")));
    // There is nothing left on disk to read, so the document now holds the only copy of the text
    // and has to keep it.
    QCOMPARE(editor->testDocument()->reloads, 0);
    QCOMPARE(editor->testDocument()->text(), QStringLiteral("keep me"));
    QCOMPARE(Core::EditorManager::documentModel()->documentCount(), 1);
}

// The watches of many documents are spread over several watchers: a change of any file
// is noticed, also once the documents of a whole watcher are gone and others take their
// room, and a file two documents hold still is after one of them goes.
void TestHostEditors::changesAreNoticedPastOneWatchersPaths()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each document in a folder of its own watches two paths: three watchers' worth.
    const int count = PathWatcher::PathsPerWatcher + 10;
    // The vector owns the documents while the host is given plain pointers, so they all have to be
    // out of the host before the vector goes.
    std::vector<std::unique_ptr<TestDocument>> documents;
    // If a watcher took 100 paths, there would be 110 documents with 220 paths: two full watchers
    // and 20 paths in a third. The folders are d0, d1 and so on, one for each document.
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("d%1/many.kvo").arg(i));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        writeFile(path, "one");
        documents.push_back(std::make_unique<TestDocument>());
        QString error;
        QVERIFY2(documents.back()->openFile(path, &error), qPrintable(error));
        Core::DocumentManager::addDocument(documents.back().get());
    }
    // Opens the same file as the last document, so that one path has two holders.
    TestDocument twin;
    QString error;
    QVERIFY(twin.openFile(documents.back()->filePath(), &error));
    Core::DocumentManager::addDocument(&twin);
    QTest::qWait(20);

    QVERIFY(changedAndReloaded(documents.front().get(), "first, changed"));
    QVERIFY(changedAndReloaded(documents.back().get(), "last, changed"));
    // One change of the shared file reloads both documents that hold it.
    QCOMPARE(twin.reloads, 1);

    // The documents first watched go, and with them all paths of their watcher.
    for (int i = 0; i < PathWatcher::PathsPerWatcher / 2 + 5; ++i)
        QVERIFY(Core::DocumentManager::removeDocument(documents[i].get()));
    // With 100 paths per watcher the loop above removed 55 documents, so 110 paths: more than a
    // whole watcher's share. This one goes as well, which leaves the twin as the only holder of
    // the last path.
    QVERIFY(Core::DocumentManager::removeDocument(documents.back().get()));
    QTest::qWait(20);
    // The host has let go of the document, but the vector still owns it, so its path can still be
    // read.
    writeFile(documents.back()->filePath(), "last, changed again");
    QTRY_COMPARE(twin.reloads, 2);
    QCOMPARE(twin.text(), QStringLiteral("last, changed again"));
    // The first document that the loop left: with 100 paths per watcher it removed 0 to 54, and
    // count / 2 is 55.
    QVERIFY(changedAndReloaded(documents[count / 2].get(), "middle, changed"));
    // One gone is watched no more.
    writeFile(documents.front()->filePath(), "first, changed again");
    // That nothing happens cannot be waited for. Waiting for a file written later gives the
    // earlier change time to show before the count is read. The last document is gone, hence count
    // - 2.
    QVERIFY(changedAndReloaded(documents[count - 2].get(), "next to last, changed"));
    // The 1 is from its change at the start, when it was still watched.
    QCOMPARE(documents.front()->reloads, 1);
    // A document watched after that takes the room they left.
    const QString later = dir.filePath(QStringLiteral("later/later.kvo"));
    QVERIFY(QDir().mkpath(QFileInfo(later).absolutePath()));
    writeFile(later, "one");
    TestDocument laterDocument;
    QVERIFY(laterDocument.openFile(later, &error));
    Core::DocumentManager::addDocument(&laterDocument);
    QTest::qWait(20);
    QVERIFY(changedAndReloaded(&laterDocument, "later, changed"));
    // This document and the twin live on the stack, so they have to leave the host before the
    // function ends. The loop also passes documents that were removed before, so its results are
    // not checked.
    Core::DocumentManager::removeDocument(&laterDocument);
    Core::DocumentManager::removeDocument(&twin);
    for (const auto &document : documents)
        Core::DocumentManager::removeDocument(document.get());
}

void TestHostEditors::lastVisitedDirectoryOfAFile_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    const QString dir = m_dir.path();
    QTest::newRow("folder") << dir << dir;
    // The file is created while the row is built, so it exists by the time the row runs.
    QTest::newRow("existing file") << file(QStringLiteral("d.kvo")) << dir;
    // This path and the next do not exist, so only the name can tell them apart: "later.kvo" has
    // to count as a file and gives its folder, "sub" has to count as a folder and gives itself.
    QTest::newRow("new file") << dir + QStringLiteral("/later.kvo") << dir;
    QTest::newRow("new folder") << dir + QStringLiteral("/sub") << dir + QStringLiteral("/sub");
}

void TestHostEditors::lastVisitedDirectoryOfAFile()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    Core::DocumentManager::setLastVisitedDirectory(given);
    QCOMPARE(Core::DocumentManager::lastVisitedDirectory(), expected);
    // The projects directory follows the same rule, so each row goes through both settings.
    Core::DocumentManager::setProjectsDirectory(given);
    QCOMPARE(Core::DocumentManager::projectsDirectory(), expected);
}

QTEST_MAIN(TestHostEditors)
#include "tst_host_editors.moc"
