/*
 * Opens diagram files as standalone editors and checks the editor's identity and title, the block
 * pack folder it switches to, selection by property, and the refusal of unreadable files. Tests
 * write their input through the shared ShellHost, each under subfolders of its own, open it and
 * compare the editor, document and scene with fixed values. Prompts are recorded around each test,
 * so a message from the host can be read back instead of blocking the run. The host must exist
 * before the first test and is released after the last.
 */
#include "shellfixture.h"

#include "scene/baseitem.h"
#include "scene/blockpackfilesreader.h"
#include "document/diagramfile.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/linelabelwidget.h"

#include "model/programsettings.h"

#include <coreplugin/documentmodel.h>

#include <QSignalSpy>

// Diagrams open as editors of their own, outside any project.
class TestShellEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensAsDiagramEditor();
    void packFolder_data();
    void packFolder();
    void selectItem_data();
    void selectItem();
    void badFiles_data();
    void badFiles();
    void titleFollowsSaveAs();

private:
    // Set from initTestCase to cleanupTestCase and shared by all rows, so two rows that write the
    // same name, as packFolder does with other/main.kvo, use the same path.
    std::unique_ptr<ShellHost> m_host;
};

void TestShellEditor::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellEditor::cleanupTestCase()
{
    m_host.reset();
}

void TestShellEditor::init()
{
    UserPrompt::startRecording();
}

void TestShellEditor::cleanup()
{
    // False closes modified editors without asking. Recording stops only afterwards, so a prompt
    // raised by the closing is still recorded.
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

void TestShellEditor::opensAsDiagramEditor()
{
    const QString path = m_host->write(QStringLiteral("loose/main.kvo"), ShellHost::fixture("plant/main.kvo"));
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QCOMPARE(editor->id(), Core::Id("Diagram File"));
    QVERIFY(editor->context().contains(Core::Id("Diagram File")));
    // A diagram editor offers no second view of its document and keeps no view state: saveState
    // gives nothing and restoreState refuses whatever it is handed.
    QVERIFY(!editor->duplicateSupported());
    QVERIFY(!editor->restoreState(QByteArray("any state")));
    QVERIFY(editor->saveState().isEmpty());
    QVERIFY(!editor->toolBar());
    QCOMPARE(Core::EditorManager::currentEditor(), editor);
    QCOMPARE(editor->document()->filePath(), path);
    // Blocks, the label and the note of the file are on the scene; the title is the name.
    QCOMPARE(editor->scene()->blockItems().size(), 5);
    QCOMPARE(editor->scene()->lineLabelItems().size(), 1);
    QCOMPARE(editor->title(), QStringLiteral("main"));
    QVERIFY(!editor->editorWidget()->isModified());
    // Loading cannot be undone.
    QVERIFY(!editor->editorWidget()->mainWidget()->undoAction()->isEnabled());
}

void TestShellEditor::packFolder_data()
{
    QTest::addColumn<bool>("withLib");
    QTest::newRow("lib folder") << true;
    QTest::newRow("no lib folder yet") << false;
}

void TestShellEditor::packFolder()
{
    QFETCH(bool, withLib);
    const QString folder = withLib ? QStringLiteral("withlib") : QStringLiteral("nolib");
    const QString path = m_host->write(folder + QStringLiteral("/main.kvo"), ShellHost::fixture("plant/main.kvo"));
    // In the "nolib" row the folder is left unmade on purpose; the expected path below is the same
    // kind of path in both rows.
    if (withLib)
        QDir().mkpath(m_host->dir.filePath(folder + QStringLiteral("/lib")));
    // Another diagram in front first, so the switch is what sets the folder.
    const QString other = m_host->write(QStringLiteral("other/main.kvo"), ShellHost::fixture("plant/main.kvo"));
    QVERIFY(ShellHost::openDiagram(other));
    QVERIFY(ShellHost::openDiagram(path));
    // Packs are read from the "lib" folder only, made or not.
    const QString expected = QDir::cleanPath(m_host->dir.filePath(folder + QStringLiteral("/lib")));
    // The pack reader and the program settings hold the folder separately, and the switch must
    // have reached both.
    QCOMPARE(BlockPackFilesReader::instance()->libDir(), expected);
    QCOMPARE(ProgramSettings::instance()->getCurrentProjectLibDir(), expected);
}

void TestShellEditor::selectItem_data()
{
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("activates");
    // A key rather than an item, because the items exist only once the diagram is open. "previous"
    // means the item selected beforehand is still the whole selection.
    QTest::addColumn<QString>("selected");
    QTest::newRow("block number") << 0 << 10 << true << "block 10";
    QTest::newRow("line label") << 3 << 1 << true << "label 1";
    // A number that is not in the diagram still brings its editor to the front, but must not clear
    // the selection.
    QTest::newRow("unknown label") << 3 << 77 << true << "previous";
    QTest::newRow("unknown block") << 0 << 999 << true << "previous";
    // For this property selectItem does nothing visible: the other editor stays current and the
    // selection stays.
    QTest::newRow("modbus address") << 1 << 1010 << false << "previous";
}

void TestShellEditor::selectItem()
{
    QFETCH(int, property);
    QFETCH(int, value);
    QFETCH(bool, activates);
    QFETCH(QString, selected);
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("select/main.kvo"), ShellHost::fixture("plant/main.kvo")));
    // The second diagram opened becomes current, so the first has to be activated by selectItem
    // for the check to pass.
    Nodewright *front = ShellHost::openDiagram(
        m_host->write(QStringLiteral("select/front.kvo"), ShellHost::fixture("plant/main.kvo")));
    QVERIFY(editor && front);
    QCOMPARE(Core::EditorManager::currentEditor(), front);
    EditorScene *scene = editor->scene();
    // Selecting block 40 first tells "left alone" apart from "cleared", which an empty selection
    // could not.
    BaseItem *previous = scene->findBlockItem(0, 40, 0);
    previous->setSelected(true);

    editor->selectItem(property, value);
    QCOMPARE(Core::EditorManager::currentEditor(), activates ? editor : front);
    QList<QGraphicsItem *> expected;
    if (selected == QLatin1String("block 10"))
        expected = {scene->findBlockItem(0, 10, 0)};
    else if (selected == QLatin1String("label 1"))
        expected = {scene->findLineLabel(1)};
    else
        expected = {previous};
    // An item the scene does not have fails here, not as a mismatch of two pointer lists.
    QVERIFY(expected.first());
    // Comparing the whole list also proves that block 40 was deselected when another item was
    // found.
    QCOMPARE(scene->selectedItems(), expected);
}

void TestShellEditor::badFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    // The fixture must be longer than 700 bytes; otherwise left() returns all of it and the file
    // would open.
    QTest::newRow("truncated") << ShellHost::fixture("plant/main.kvo").left(700);
    QTest::newRow("not xml") << QByteArray::fromHex("0102ff00fe7a3c3e");
    // Well-formed XML, so the refusal must come from the content and not from the parser.
    QTest::newRow("not a diagram") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
}

void TestShellEditor::badFiles()
{
    QFETCH(QByteArray, contents);
    // The row's tag names the file, with the spaces taken out: "not xml" gives bad/notxml.kvo.
    const QString path = m_host->write(QStringLiteral("bad/%1.kvo").arg(QTest::currentDataTag()).remove(' '), contents);
    // Counted beforehand because a failed open must not leave an editor behind.
    const int editorsBefore = Core::EditorManager::documentModel()->editors().size();
    QVERIFY(!ShellHost::openDiagram(path));
    QCOMPARE(Core::EditorManager::documentModel()->editors().size(), editorsBefore);
    // The host says which file and why.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const QString text = UserPrompt::recorded().first().text;
    QVERIFY2(text.contains(QFileInfo(path).fileName()), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Cannot read the diagram")), qPrintable(text));

    // The editor's own answer carries the same.
    auto *widget = new NodewrightWidget;
    auto *editor = new Nodewright(widget);
    widget->setEditor(editor);
    QString error;
    QVERIFY(!editor->open(&error, path, path));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot read the diagram %1: ").arg(QFileInfo(path).fileName())),
             qPrintable(error));
    // Longer than the prefix means that a reason follows the colon, whatever its wording.
    QVERIFY(error.size() > QStringLiteral("Cannot read the diagram %1: ").arg(QFileInfo(path).fileName()).size());
    delete widget;
}

void TestShellEditor::titleFollowsSaveAs()
{
    const QString path = m_host->write(QStringLiteral("title/main.kvo"), ShellHost::fixture("plant/main.kvo"));
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    // Attached after the opening, so signals sent while loading are not counted.
    QSignalSpy changed(editor, &Nodewright::changed);
    const QString renamed = m_host->dir.filePath(QStringLiteral("title/pump.kvo"));
    QString error;
    // Saving under another path is what Save As does; the title then follows the new base name,
    // from "main" to "pump".
    QVERIFY(editor->document()->save(&error, renamed));
    QCOMPARE(editor->title(), QStringLiteral("pump"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(QFile::exists(renamed));
    // The same title again changes nothing.
    QVERIFY(editor->document()->save(&error, renamed));
    // Still the one signal from the first save: changed reports a new title, not every save.
    QCOMPARE(changed.size(), 1);
}

// QTEST_MAIN supplies main() and the application object. The moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestShellEditor)
#include "tst_shell_editor.moc"
