/*
 * Tests the text editor framework through a small editor for key files, built from a highlighter,
 * a widget, a factory, a completion provider and a hover handler. The last three are registered
 * once for the run and tied together by one editor id. For each test, init() makes an active main
 * window and a TextEditorManager. openKeys() then writes a new ".keys" file and opens it through
 * the editor manager, so that its mime type leads to the factory and from there to
 * KeyEditorWidget::create(). The tests act on the editor through keys, mouse events or calls, and
 * check the text, the popup, the tooltip or the current document.
 */
#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/ieditorfactory.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <extensionsystem/pluginmanager.h>
#include <texteditor/basehoverhandler.h>
#include <texteditor/basetextdocument.h>
#include <texteditor/basetexteditor.h>
#include <texteditor/basetexteditorwidget.h>
#include <texteditor/codeassist.h>
#include <texteditor/syntaxhighlighter.h>
#include <texteditor/texteditoractionhandler.h>
#include <texteditor/texteditormanager.h>
#include <utils/uncommentselection.h>

#include <QHelpEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>

using namespace TextEditor;

namespace {
// The order matters: completion offers matches in this order, so SHOW_BLOCKNO comes before
// SHOW_BLOCKIO although the alphabet has it the other way round.
const QStringList kKeys{"KVO_FILES", "MAIN_DEVICE", "SHOW_BLOCKNO", "SHOW_BLOCKIO"};
// The factory gives this id to its editors, and the completion provider and hover handler accept
// an editor only by it.
const char kKeyEditorId[] = "Test.KeyEditor";
}

// A small editor for key files: keys coloured, "#" comments, file names as links.
class KeyHighlighter : public SyntaxHighlighter
{
public:
    // The position in this list is the category number used with formatForCategory(): 0 for keys,
    // 2 for comments, 3 for white space. Reordering the list changes the colours.
    KeyHighlighter() { setTextFormatCategories({C_TYPE, C_KEYWORD, C_COMMENT, C_VISUAL_WHITESPACE}); }

protected:
    void highlightBlock(const QString &text) override
    {
        const int comment = text.indexOf(QLatin1Char('#'));
        // Keys are looked for only in front of the "#", so a key named in a comment keeps the
        // comment's format.
        const QString code = comment < 0 ? text : text.left(comment);
        for (const QString &key : kKeys) {
            // Finds the first occurrence of the key in the line. In "KVO_FILES += main.kvo # the
            // diagrams" that is 0, which colours positions 0 to 8, and the comment runs from 22 to
            // the end.
            const int at = code.indexOf(key);
            if (at >= 0)
                setFormat(at, key.size(), formatForCategory(0));
        }
        if (comment >= 0)
            setFormat(comment, text.size() - comment, formatForCategory(2));
        applyFormatToSpaces(text, formatForCategory(3));
    }
};

class KeyEditorWidget : public BaseTextEditorWidget
{
public:
    // Used for duplicates: handing the other widget to the base class makes both work on one
    // document.
    explicit KeyEditorWidget(BaseTextEditorWidget *other = nullptr)
        : BaseTextEditorWidget(other ? static_cast<BaseTextEditorWidget *>(other) : nullptr)
    {
        // Set in both constructors, because the definition belongs to the widget and not to the
        // shared document.
        m_comments.singleLine = QStringLiteral("#");
    }
    static KeyEditorWidget *create()
    {
        auto *document = new BaseTextDocument;
        // The highlighter is attached to the document, not to the widget, so duplicates share it
        // as well.
        document->setSyntaxHighlighter(new KeyHighlighter);
        return new KeyEditorWidget(document);
    }
    void unCommentSelection() override { Utils::unCommentSelection(this, m_comments); }
    BaseTextEditor *duplicateEditor() override { return (new KeyEditorWidget(this))->editor(); }
    // The flag is ignored: a link is reported the same way for whatever purpose it is asked.
    Link findLinkAt(const QTextCursor &cursor, bool) override
    {
        // The word of file-name characters under the cursor, resolved beside the document.
        const QString line = cursor.block().text();
        int begin = cursor.positionInBlock();
        int end = begin;
        auto isName = [](QChar c) { return c.isLetterOrNumber() || QStringLiteral("._-/").contains(c); };
        // Grows the word to both sides from the cursor, so a cursor at either end of a name finds
        // it too. In "OTHER = target.txt", position 10 gives begin 8 and end 18.
        while (begin > 0 && isName(line.at(begin - 1)))
            --begin;
        while (end < line.size() && isName(line.at(end)))
            ++end;
        Link link;
        // A relative name is taken from the document's folder, not from the working directory; an
        // absolute one stays as it is.
        const QString path = QFileInfo(baseTextDocument()->filePath()).absoluteDir().filePath(line.mid(begin, end - begin));
        // A word that names no existing file, or no word at all, leaves the link empty, and
        // following it opens nothing.
        if (end > begin && QFileInfo(path).isFile()) {
            link.targetFileName = path;
            // begin and end count from the start of the line, so the block's position is added to
            // get document positions.
            link.linkTextStart = cursor.block().position() + begin;
            link.linkTextEnd = cursor.block().position() + end;
        }
        return link;
    }

protected:
    BaseTextEditor *createEditor() override
    {
        auto *editor = new BaseTextEditor(this);
        // Covers duplicates too, so that completion and hover also work in a second view of the
        // file.
        editor->setId(Core::Id(kKeyEditorId));
        return editor;
    }

private:
    // Private, so that a document comes in only through create(), which has already given it a
    // highlighter.
    explicit KeyEditorWidget(BaseTextDocument *document) : BaseTextEditorWidget(document, nullptr)
    {
        m_comments.singleLine = QStringLiteral("#");
    }
    Utils::CommentDefinition m_comments;
};

class KeyEditorFactory : public Core::IEditorFactory
{
public:
    KeyEditorFactory()
    {
        setId(Core::Id(kKeyEditorId));
        addMimeType(QStringLiteral("application/x-keys"));
    }
    Core::IEditor *createEditor() override { return KeyEditorWidget::create()->editor(); }
};

class KeyCompletion : public CompletionAssistProvider
{
public:
    // Keeps the keys out of other editors, such as the plain text one.
    bool supportsEditor(Core::Id editorId) const override { return editorId == Core::Id(kKeyEditorId); }
    IAssistProcessor *createProcessor() const override
    {
        // The keys fill the first of the three lists; the other two stay empty, so nothing else is
        // offered.
        return new KeywordsCompletionAssistProcessor(Keywords(kKeys, {}, {}));
    }
};

class KeyHover : public BaseHoverHandler
{
public:
    bool acceptEditor(Core::IEditor *editor) override { return editor && editor->id() == Core::Id(kKeyEditorId); }

protected:
    void identifyMatch(BaseTextEditor *editor, int pos) override
    {
        // A cursor of its own, so that hovering does not move the one the user sees.
        QTextCursor cursor(editor->editorWidget()->document());
        cursor.setPosition(pos);
        // An underscore counts as part of a word, so MAIN_DEVICE is selected whole.
        cursor.select(QTextCursor::WordUnderCursor);
        const QString word = cursor.selectedText();
        if (kKeys.contains(word)) {
            setToolTip(QStringLiteral("Project key %1").arg(word));
            // The help id is the key in lower case: MAIN_DEVICE gives "main_device".
            setLastHelpItemIdentified(HelpItem(word.toLower(), HelpItem::QMakeVariableOfFunction));
        } else {
            // Sets no tooltip here. The text of an earlier hit must be gone by then, which
            // hoverShowsTooltipAndHelp() checks by hovering a key first and a plain word next.
            setLastHelpItemIdentified(HelpItem(QStringLiteral("qmake"), HelpItem::Unknown));
        }
    }
};

class TestHostTextEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hostCommandsExistBeforePlugins();
    void formatsPerCategory();
    void commentToggles_data();
    void commentToggles();
    void linksOpenTheirFile();
    void hoverShowsTooltipAndHelp();
    void completionPopup();
    void duplicatesShareTheDocument();
    void plainTextServesSubTypes();
    void positionsAndInsertion();

private:
    BaseTextEditor *openKeys(const QString &text);
    QString file(const QString &name, const QByteArray &contents);

    Core::MainWindow *m_window = nullptr;
    TextEditorManager *m_textEditors = nullptr;
    // These three are members, not made per test, so their addresses in the object pool stay valid
    // for the whole run.
    KeyEditorFactory m_factory;
    KeyCompletion m_completion;
    KeyHover m_hover;
    QTemporaryDir m_dir;
};

void TestHostTextEditor::initTestCase()
{
    // Key files are declared a kind of plain text, so the plain text editor could open them as
    // well. plainTextServesSubTypes() relies on this to show that the more specific editor wins.
    const QString types = file(QStringLiteral("types.xml"),
                               "<mime-info><mime-type type=\"application/x-keys\"><sub-class-of type=\"text/plain\"/>"
                               "<glob pattern=\"*.keys\"/></mime-type></mime-info>");
    QString error;
    QVERIFY(Core::MimeDatabase::addMimeTypes(types, &error));
    // The casts give the list one element type; the three classes have different ones.
    for (QObject *obj : {static_cast<QObject *>(&m_factory), static_cast<QObject *>(&m_completion),
                         static_cast<QObject *>(&m_hover)})
        ExtensionSystem::PluginManager::addObject(obj);
}

void TestHostTextEditor::init()
{
    m_window = new Core::MainWindow;
    // Comes before the TextEditorManager is made, which registers its commands for the current
    // main window.
    Core::ICore::setMainWindow(m_window);
    m_textEditors = new TextEditorManager;
    m_window->show();
    QApplication::setActiveWindow(m_window);
    // Key clicks, focus and the popup need an active window, so the tests wait for it here.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestHostTextEditor::cleanup()
{
    delete m_textEditors;
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

// The file is closed when f goes out of scope on return, so the contents are on disk before the
// caller opens the path.
QString TestHostTextEditor::file(const QString &name, const QByteArray &contents)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(contents);
    return path;
}

BaseTextEditor *TestHostTextEditor::openKeys(const QString &text)
{
    // Counts on over all tests, so every call gets a new file name and never brings back an editor
    // that is already open.
    static int count = 0;
    const QString path = file(QStringLiteral("f%1.keys").arg(++count), text.toUtf8());
    // Null if the file did not open or opened in another kind of editor.
    auto *editor = qobject_cast<BaseTextEditor *>(Core::EditorManager::openEditor(path));
    if (editor)
        editor->editorWidget()->setFocus();
    return editor;
}

void TestHostTextEditor::hostCommandsExistBeforePlugins()
{
    for (const char *id : {Constants::UN_COMMENT_SELECTION, Constants::JUMP_TO_FILE_UNDER_CURSOR}) {
        Core::Command *command = Core::ActionManager::command(Core::Id(id));
        QVERIFY(command);
        // The commands exist from the start, but nothing handles them yet, so they are disabled.
        QVERIFY(!command->action()->isEnabled());
    }
    // An editor kind's handler takes them over in its context.
    TextEditorActionHandler handler(this, Core::Id(kKeyEditorId),
                                    TextEditorActionHandler::UnCommentSelection
                                        | TextEditorActionHandler::JumpToFileUnderCursor);
    BaseTextEditor *editor = openKeys(QStringLiteral("KVO_FILES += a.kvo\n"));
    // The handler was made for this id. The commands become enabled only when the current editor's
    // context contains it, hence the explicit update that follows.
    editor->setContext(Core::Context(Core::Id(kKeyEditorId), Core::Id(Constants::C_TEXTEDITOR)));
    Core::ICore::updateContext();
    Core::Command *uncomment = Core::ActionManager::command(Core::Id(Constants::UN_COMMENT_SELECTION));
    QTRY_VERIFY(uncomment->action()->isEnabled());
    QSignalSpy fired(handler.unCommentSelectionAction(), &QAction::triggered);
    uncomment->action()->trigger();
    QCOMPARE(fired.count(), 1);
    // With no selection the cursor's line is toggled, so the first line gets a "#" in front.
    QCOMPARE(editor->textDocument()->plainText(), QStringLiteral("#KVO_FILES += a.kvo\n"));
}

void TestHostTextEditor::formatsPerCategory()
{
    BaseTextEditor *editor = openKeys(QStringLiteral("KVO_FILES += main.kvo # the diagrams"));
    SyntaxHighlighter *highlighter = editor->textDocument()->syntaxHighlighter();
    const TextStyle styles[] = {C_TYPE, C_KEYWORD, C_COMMENT, C_VISUAL_WHITESPACE};
    // Pins the numeric values of the styles, so that a style inserted ahead of them in the enum is
    // noticed here.
    QCOMPARE(int(C_TYPE), 14);
    QCOMPARE(int(C_KEYWORD), 20);
    QCOMPARE(int(C_COMMENT), 24);
    QCOMPARE(int(C_VISUAL_WHITESPACE), 27);
    for (int category = 0; category < 4; ++category)
        QCOMPARE(highlighter->formatForCategory(category), SyntaxHighlighter::formatForStyle(styles[category]));

    const QTextBlock block = editor->editorWidget()->document()->firstBlock();
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    // Looks up the format in effect at a position. The last range that covers it wins, and a
    // position without any range gets a default format.
    auto formatAt = [&ranges](int pos) {
        QTextCharFormat found;
        for (const QTextLayout::FormatRange &range : ranges)
            if (pos >= range.start && pos < range.start + range.length)
                found = range.format;
        return found;
    };
    // Position 0 is in the key, 25 is the "h" of "the" inside the comment, and 12 is the space in
    // front of main.kvo, which must not look like a key.
    QCOMPARE(formatAt(0).foreground(), highlighter->formatForCategory(0).foreground());
    QCOMPARE(formatAt(25).foreground(), highlighter->formatForCategory(2).foreground());
    QVERIFY(formatAt(12).foreground() != highlighter->formatForCategory(0).foreground());
}

void TestHostTextEditor::commentToggles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    // Equal positions mean no selection: only the cursor's line changes.
    QTest::newRow("cursor line") << "A = 1\nB = 2\n" << 0 << 0 << "#A = 1\nB = 2\n";
    // Line B starts at position 6, so a selection up to 8 reaches into it and both lines are
    // commented.
    QTest::newRow("two lines") << "A = 1\nB = 2\n" << 0 << 8 << "#A = 1\n#B = 2\n";
    // Uncommenting removes the "#" and keeps the two spaces in front of it.
    QTest::newRow("uncomment indented") << "  #A = 1\n#B = 2\n" << 0 << 12 << "  A = 1\nB = 2\n";
    // One uncommented line in the selection is enough to comment all of them, so the first gets a
    // second "#". Toggling again can then restore the mixture.
    QTest::newRow("mixed comments all") << "#A = 1\nB = 2\n" << 0 << 9 << "##A = 1\n#B = 2\n";
    // Position 2 is the start of line B. None of its characters is selected, so it stays as it is.
    QTest::newRow("selection ends at a line start") << "A\nB\n" << 0 << 2 << "#A\nB\n";
}

void TestHostTextEditor::commentToggles()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    BaseTextEditor *editor = openKeys(text);
    QTextCursor cursor = editor->editorWidget()->textCursor();
    cursor.setPosition(from);
    // KeepAnchor leaves the anchor at from, which makes from to to the selection.
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->editorWidget()->setTextCursor(cursor);
    editor->editorWidget()->unCommentSelection();
    QCOMPARE(editor->textDocument()->plainText(), expected);
    QVERIFY(editor->document()->isModified());
}

void TestHostTextEditor::linksOpenTheirFile()
{
    file(QStringLiteral("target.txt"), "opened by link");
    BaseTextEditor *editor = openKeys(QStringLiteral("OTHER = target.txt # not missing.txt\n"));
    KeyEditorWidget *widget = static_cast<KeyEditorWidget *>(editor->editorWidget());
    // Position 10 is inside target.txt, which spans 8 to 17.
    editor->setCursorPosition(10);
    QTest::keyClick(widget, Qt::Key_F2);
    QVERIFY(Core::EditorManager::currentDocument());
    QCOMPARE(QFileInfo(Core::EditorManager::currentDocument()->filePath()).fileName(), QStringLiteral("target.txt"));

    // Ctrl+click on the same name, from the first editor again.
    Core::EditorManager::activateEditor(editor);
    QCOMPARE(Core::EditorManager::currentEditor(), editor);
    // The text cursor is still at position 10, so its rectangle marks the file name. cursorRect()
    // gives viewport coordinates, which is why the click goes to the viewport.
    const QRect at = widget->cursorRect(widget->textCursor());
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, at.center());
    QCOMPARE(QFileInfo(Core::EditorManager::currentDocument()->filePath()).fileName(), QStringLiteral("target.txt"));

    // A name that is no file opens nothing.
    Core::EditorManager::activateEditor(editor);
    // Position 30 is inside missing.txt, which starts at 25. It looks like a file name but no such
    // file was written.
    editor->setCursorPosition(30);
    QTest::keyClick(widget, Qt::Key_F2);
    QCOMPARE(Core::EditorManager::currentEditor(), editor);
}

void TestHostTextEditor::hoverShowsTooltipAndHelp()
{
    BaseTextEditor *editor = openKeys(QStringLiteral("MAIN_DEVICE = X\nplain words\n"));
    BaseTextEditorWidget *widget = editor->editorWidget();
    QTextCursor cursor(widget->document());
    cursor.setPosition(3);
    const QPoint inKey = widget->cursorRect(cursor).center();
    // The event is sent to the widget itself, while cursorRect() is relative to the viewport, so
    // the point is mapped first.
    QHelpEvent hover(QEvent::ToolTip, widget->viewport()->mapTo(widget, inKey), widget->mapToGlobal(inKey));
    QApplication::sendEvent(widget, &hover);
    QCOMPARE(m_hover.toolTip(), QStringLiteral("Project key MAIN_DEVICE"));
    // The handler has its text at once; the tooltip on screen may need the event loop, so it is
    // waited for.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Project key MAIN_DEVICE"));
    QCOMPARE(m_hover.lastHelpItemIdentified().helpId(), QStringLiteral("main_device"));
    QCOMPARE(m_hover.lastHelpItemIdentified().category(), HelpItem::QMakeVariableOfFunction);

    // The first line takes positions 0 to 15 with its line break, so 19 falls into "plain" on the
    // second line.
    cursor.setPosition(19);
    const QPoint inWords = widget->cursorRect(cursor).center();
    QHelpEvent other(QEvent::ToolTip, widget->viewport()->mapTo(widget, inWords), widget->mapToGlobal(inWords));
    QApplication::sendEvent(widget, &other);
    QVERIFY(m_hover.toolTip().isEmpty());
    QCOMPARE(m_hover.lastHelpItemIdentified().helpId(), QStringLiteral("qmake"));
    QCOMPARE(m_hover.lastHelpItemIdentified().category(), HelpItem::Unknown);
}

void TestHostTextEditor::completionPopup()
{
    BaseTextEditor *editor = openKeys(QString());
    BaseTextEditorWidget *widget = editor->editorWidget();
    QListWidget *popup = widget->completionPopup();
    QCOMPARE(popup->objectName(), QStringLiteral("CompletionPopup"));
    QTest::keyClicks(widget, QStringLiteral("sh"));
    // Two characters do not open the popup by themselves; the third one does.
    QVERIFY(!popup->isVisible());
    QTest::keyClick(widget, Qt::Key_O);
    QVERIFY(popup->isVisible());
    QStringList items;
    for (int i = 0; i < popup->count(); ++i)
        items.append(popup->item(i)->text());
    // "sho" is lower case and still finds the upper-case keys. The two keys without that beginning
    // are left out.
    QCOMPARE(items, QStringList({"SHOW_BLOCKNO", "SHOW_BLOCKIO"}));
    QTest::keyClick(widget, Qt::Key_Down);
    QTest::keyClick(widget, Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    // Down moves to the second entry, and Return replaces the typed "sho" with it instead of
    // breaking the line.
    QCOMPARE(editor->textDocument()->plainText(), QStringLiteral("SHOW_BLOCKIO"));

    // Ctrl+Space asks at once; typing narrows the list; Escape closes it.
    QTest::keyClick(widget, Qt::Key_Return);
    // With the popup closed, the Return just before this did break the line, so the "k" stands
    // alone on the second line. One character is enough when completion is asked for by hand.
    QTest::keyClick(widget, Qt::Key_K);
    QTest::keyClick(widget, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->count(), 1);
    QCOMPARE(popup->item(0)->text(), QStringLiteral("KVO_FILES"));
    QTest::keyClick(widget, Qt::Key_X);
    // Nothing starts with "kx", so the popup closes instead of staying open empty.
    QVERIFY(!popup->isVisible());
    QTest::keyClick(widget, Qt::Key_Backspace);
    QTest::keyClick(widget, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(popup->isVisible());
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    // Escape closes the list and leaves the typed "k" as it was.
    QCOMPARE(editor->textDocument()->plainText(), QStringLiteral("SHOW_BLOCKIO\nk"));
}

void TestHostTextEditor::duplicatesShareTheDocument()
{
    BaseTextEditor *editor = openKeys(QStringLiteral("KVO_FILES += a.kvo\n"));
    Core::IEditor *copy = Core::EditorManager::duplicateEditor(editor);
    QVERIFY(copy);
    QVERIFY(copy != editor);
    QCOMPARE(copy->document(), editor->document());
    QCOMPARE(Core::EditorManager::documentModel()->editorsForDocument(editor->document()).size(), 2);
    // Inserted through the copy and checked through the first editor, which proves that the text
    // itself is shared and not just equal.
    static_cast<BaseTextEditor *>(copy)->insert(QStringLiteral("# edited\n"));
    QVERIFY(editor->document()->isModified());
    QVERIFY(editor->textDocument()->plainText().startsWith(QStringLiteral("# edited")));

    // Closing one of them asks nothing and keeps the document for the other.
    QPointer<Core::IDocument> document = editor->document();
    QVERIFY(Core::EditorManager::closeEditor(copy, true));
    QVERIFY(document);
    // The document model counts documents, not editors, so two views of one file were one entry
    // and still are.
    QCOMPARE(Core::EditorManager::documentModel()->documentCount(), 1);
    QCOMPARE(editor->textDocument()->plainText().left(8), QStringLiteral("# edited"));
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
    // That was the last editor on the document, so the document goes with it and the QPointer
    // turns null.
    QVERIFY(!document);
}

void TestHostTextEditor::plainTextServesSubTypes()
{
    // data.xml gets the plain text editor through its mime type's parent, notes.txt directly.
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("data.xml")}) {
        Core::IEditor *editor = Core::EditorManager::openEditor(file(name, "<a/>"));
        QVERIFY2(editor, qPrintable(name));
        QCOMPARE(editor->id(), Core::Id(Constants::PLAIN_TEXT_EDITOR_ID));
    }
    // A more specific editor wins over the plain one.
    QCOMPARE(openKeys(QString())->id(), Core::Id(kKeyEditorId));
}

void TestHostTextEditor::positionsAndInsertion()
{
    BaseTextEditor *editor = openKeys(QStringLiteral("A = 1\nBG_COLOR = BEBEBE"));
    const int end = editor->position(BaseTextEditor::EndOfDoc, -1);
    // The first line has 5 characters and a line break, the second 17: 5 + 1 + 17 = 23.
    QCOMPARE(end, 23);
    int line = 0, column = 0;
    editor->convertPosition(end, &line, &column);
    QCOMPARE(line, 2);
    QCOMPARE(column, 17);
    // end - column is 23 - 17 = 6, the start of the last line.
    QCOMPARE(editor->textAt(end - column, column), QStringLiteral("BG_COLOR = BEBEBE"));
    editor->setCursorPosition(end);
    editor->insert(QStringLiteral("\nGATE_COLOR = CEFFA0"));
    QCOMPARE(editor->textDocument()->plainText(), QStringLiteral("A = 1\nBG_COLOR = BEBEBE\nGATE_COLOR = CEFFA0"));
    // Position 8 is in the second line, which starts at 6. Position 2 is in the first, whose end
    // is 5, the place of its line break.
    QCOMPARE(editor->position(BaseTextEditor::StartOfLine, 8), 6);
    QCOMPARE(editor->position(BaseTextEditor::EndOfLine, 2), 5);
}

QTEST_MAIN(TestHostTextEditor)
#include "tst_host_texteditor.moc"
