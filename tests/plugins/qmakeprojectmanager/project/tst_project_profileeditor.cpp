/*
 * Tests the project file editor inside a real main window: highlighting, links, context help and
 * the editor's identity. The setup registers a completion provider, an editor factory and a hover
 * handler once for the whole run, and the tests share them. A test writes its text to a new file,
 * opens it through the editor manager, inspects the resulting editor and closes it again. The
 * cleanup undoes the setup in reverse, starting with editors that are still open.
 */
#include "projectfixture.h"

#include "project/profilecompletionassistprovider.h"
#include "project/profileeditor.h"

#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>

#include <QTextBlock>
#include <QTextLayout>

using namespace Pravane::Internal;

class TestProjectProFileEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void highlightSpans_data();
    void highlightSpans();
    void keyWhileTyped();
    void links_data();
    void links();
    void hoverHelp_data();
    void hoverHelp();
    void editorIdentity();

private:
    // Writes the text to a new file and opens it; null if the editor that opens is not a
    // ProFileEditor.
    ProFileEditor *openEditor(const QString &text);
    QString formatsOf(const QString &line);

    // Owned by the test; ICore is given the pointer in initTestCase() and loses it again before
    // the window is deleted.
    Core::MainWindow *m_window = nullptr;
    ProFileCompletionAssistProvider *m_provider = nullptr;
    ProFileEditorFactory *m_factory = nullptr;
    ProFileHoverHandler *m_hover = nullptr;
    // Shared by the tests of this class, so files stay on disk from one row to the next;
    // openEditor() avoids clashes with a folder per call.
    ProjectFixture m_fixture;
};

// The window and the mime types come before the first editor is opened. A failed check here makes
// Qt Test skip the test functions, so they need not test the members for null.
void TestProjectProFileEditor::initTestCase()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    QString error;
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/types.xml"), &error),
             qPrintable(error));
    m_provider = new ProFileCompletionAssistProvider;
    ExtensionSystem::PluginManager::addObject(m_provider);
    m_factory = new ProFileEditorFactory;
    ExtensionSystem::PluginManager::addObject(m_factory);
    m_hover = new ProFileHoverHandler;
    ExtensionSystem::PluginManager::addObject(m_hover);
}

// Editors are closed first, while the factory, provider and hover handler they may use still
// exist. The helpers then go in the reverse of the order in which they were added, and the window
// last.
void TestProjectProFileEditor::cleanupTestCase()
{
    Core::EditorManager::closeAllEditors(false);
    // The casts give the list one element type; three different pointer types would not compile in
    // a braced range.
    for (QObject *obj : {static_cast<QObject *>(m_hover), static_cast<QObject *>(m_factory),
                         static_cast<QObject *>(m_provider)}) {
        ExtensionSystem::PluginManager::removeObject(obj);
        delete obj;
    }
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

ProFileEditor *TestProjectProFileEditor::openEditor(const QString &text)
{
    // Counts over the whole run: the first call writes e1/e.kvopro, the second e2/e.kvopro. A path
    // used twice could bring up a document that is already open instead of the new text, while the
    // constant file name is what editorIdentity() expects.
    static int count = 0;
    const QString path = m_fixture.write(QStringLiteral("e%1/e.kvopro").arg(++count), text.toLocal8Bit());
    return qobject_cast<ProFileEditor *>(Core::EditorManager::openEditor(path));
}

// One letter per character: v variable, c comment, w blank, . plain.
QString TestProjectProFileEditor::formatsOf(const QString &line)
{
    ProFileEditor *editor = openEditor(line);
    TextEditor::SyntaxHighlighter *highlighter = editor->textDocument()->syntaxHighlighter();
    // Highlights now, so the formats can be read without waiting for the event loop.
    highlighter->rehighlight();
    const QTextBlock block = editor->editorWidget()->document()->firstBlock();
    QString result(line.size(), QLatin1Char('.'));
    // Characters outside the ranges keep the dot, as do those in a format other than the three
    // below. For "BG_COLOR=1" a variable range of length 8 from 0 turns ten dots into
    // "vvvvvvvv..".
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        QChar mark = QLatin1Char('.');
        if (range.format == highlighter->formatForCategory(0))
            mark = QLatin1Char('v');
        else if (range.format == highlighter->formatForCategory(2))
            mark = QLatin1Char('c');
        else if (range.format == highlighter->formatForCategory(3))
            mark = QLatin1Char('w');
        // The second bound keeps a range that reaches past the text from writing outside the
        // result.
        for (int i = range.start; i < range.start + range.length && i < result.size(); ++i)
            result[i] = mark;
    }
    Core::EditorManager::closeEditor(editor, false);
    return result;
}

// The expected text has one mark per character of the line, so both columns must have the same
// length.
void TestProjectProFileEditor::highlightSpans_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The blank between "#" and "list" is marked w, not c: blanks keep their own format inside a
    // comment too.
    QTest::newRow("key and comment") << "KVO_FILES += a.kvo # list"
                                     << "vvvvvvvvvw..w.....wcwcccc";
    QTest::newRow("key before =") << "BG_COLOR=1" << "vvvvvvvv..";
    // One more letter makes the word unknown as a whole; no part of it may be marked as a key.
    QTest::newRow("key in a longer word") << "BG_COLORS = 1" << ".........w.w.";
    QTest::newRow("comment only") << "#KVO_FILES" << "cccccccccc";
    QTest::newRow("lower case") << "kvo_files = a" << ".........w.w.";
}

void TestProjectProFileEditor::highlightSpans()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(formatsOf(line), expected);
}

// Types a key letter by letter. "MAIN_DEVIC" must be plain, "MAIN_DEVICE" marked, and
// "MAIN_DEVICES" plain again, so a mark must also be taken back.
void TestProjectProFileEditor::keyWhileTyped()
{
    ProFileEditor *editor = openEditor(QString());
    TextEditor::SyntaxHighlighter *highlighter = editor->textDocument()->syntaxHighlighter();
    auto keyFormatted = [&]() {
        const QTextBlock block = editor->editorWidget()->document()->firstBlock();
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (range.format == highlighter->formatForCategory(0) && range.start == 0)
                return true;
        return false;
    };
    QString typed;
    for (const QChar c : QStringLiteral("MAIN_DEVICE")) {
        editor->insert(QString(c));
        typed += c;
        // Checked straight after the insert with no turn of the event loop, so the highlighter has
        // to follow the edit at once.
        QCOMPARE(keyFormatted(), typed == QLatin1String("MAIN_DEVICE"));
    }
    editor->insert(QStringLiteral("S"));
    QVERIFY(!keyFormatted());
    Core::EditorManager::closeEditor(editor, false);
}

// The column is the cursor position in the line and linkStart the first character of the link, or
// -1 for none. In "SUBDIRS += $$PWD/lib" column 17 is the "l" of lib, while the link starts at 11,
// with "$$PWD".
void TestProjectProFileEditor::links_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("withProFile");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("linkStart");
    QTest::newRow("pwd folder with pro") << "SUBDIRS += $$PWD/lib" << 17 << true << "lib/lib.pro" << 11;
    QTest::newRow("pwd folder without pro") << "SUBDIRS += $$PWD/lib" << 17 << false << "" << -1;
    QTest::newRow("plain file") << "KVO_FILES += main.kvo" << 15 << true << "main.kvo" << 13;
    // main.kvo exists in this row too, so it is the comment sign that must prevent the link.
    QTest::newRow("after a comment sign") << "# main.kvo" << 4 << true << "" << -1;
}

void TestProjectProFileEditor::links()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(bool, withProFile);
    QFETCH(QString, target);
    QFETCH(int, linkStart);
    ProFileEditor *editor = openEditor(line);
    const QString dir = QFileInfo(editor->document()->filePath()).absolutePath();
    // Made in every row: without the project file, the folder alone must not give a link.
    QDir(dir).mkpath(QStringLiteral("lib"));
    if (withProFile)
        m_fixture.write(QDir(m_fixture.path()).relativeFilePath(dir + QStringLiteral("/lib/lib.pro")));
    // The fixture takes paths relative to its root, whereas dir is absolute, hence the conversion.
    m_fixture.write(QDir(m_fixture.path()).relativeFilePath(dir + QStringLiteral("/main.kvo")));
    QTextCursor cursor(editor->editorWidget()->document());
    cursor.setPosition(column);
    const TextEditor::Link link = editor->editorWidget()->findLinkAt(cursor);
    // An empty target is handled apart because filePath() of an empty name would give the folder
    // itself.
    QCOMPARE(link.targetFileName, target.isEmpty() ? QString() : QDir(dir).filePath(target));
    QCOMPARE(link.linkTextStart, linkStart);
    if (linkStart >= 0)
        QCOMPARE(link.linkTextEnd, line.size());
    Core::EditorManager::closeEditor(editor, false);
}

// Position 3 lies within KVO_FILES, position 14 within "something", a word without help of its
// own.
void TestProjectProFileEditor::hoverHelp_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("category");
    QTest::newRow("key") << 3 << "kvo-files" << int(TextEditor::HelpItem::QMakeVariableOfFunction);
    QTest::newRow("unknown word") << 14 << "" << int(TextEditor::HelpItem::Unknown);
}

void TestProjectProFileEditor::hoverHelp()
{
    QFETCH(int, position);
    QFETCH(QString, mark);
    QFETCH(int, category);
    ProFileEditor *editor = openEditor(QStringLiteral("KVO_FILES += something.kvo"));
    QVERIFY(m_hover->acceptEditor(editor));
    // Calls the handler directly, so no mouse movement or tooltip delay is involved; the result is
    // read back from lastHelpItemIdentified().
    m_hover->updateContextHelpId(editor, position);
    const TextEditor::HelpItem &item = m_hover->lastHelpItemIdentified();
    QCOMPARE(int(item.category()), category);
    QCOMPARE(item.docMark(), mark);
    // An unknown word falls back to the bare id "qmake". For a key only the end of the id is
    // compared, which leaves the start of the address open.
    if (mark.isEmpty())
        QCOMPARE(item.helpId(), QStringLiteral("qmake"));
    else
        QVERIFY(item.helpId().endsWith(QStringLiteral("qmake-variable-reference.html#kvo-files")));
    Core::EditorManager::closeEditor(editor, false);
}

void TestProjectProFileEditor::editorIdentity()
{
    ProFileEditor *editor = openEditor(QStringLiteral("BG_COLOR = 1\n"));
    // Null if another kind of editor opened the file, and the lines below dereference it.
    QVERIFY(editor);
    QCOMPARE(editor->id(), Core::Id("Qt4.proFileEditor"));
    QCOMPARE(editor->context().ids(), QList<Core::Id>({Core::Id(".pro File Editor"), Core::Id("Text Editor")}));
    QVERIFY(editor->isTemporary());
    QCOMPARE(editor->completionAssistProvider(), m_provider);
    QCOMPARE(editor->document()->mimeType(), QStringLiteral("application/vnd.qt.qmakeprofile"));
    QVERIFY(!editor->document()->shouldAutoSave());
    QCOMPARE(static_cast<TextEditor::BaseTextDocument *>(editor->document())->suggestedFileName(),
             QStringLiteral("e.kvopro"));
    // The duplicate is a second editor on the same document object, not on a copy, so an edit in
    // one would show in the other.
    Core::IEditor *copy = Core::EditorManager::duplicateEditor(editor);
    QVERIFY(qobject_cast<ProFileEditor *>(copy));
    QCOMPARE(copy->document(), editor->document());
    // The copy goes first; the original still holds the document until it is closed too.
    Core::EditorManager::closeEditor(copy, false);
    Core::EditorManager::closeEditor(editor, false);
}

QTEST_MAIN(TestProjectProFileEditor)
#include "tst_project_profileeditor.moc"
