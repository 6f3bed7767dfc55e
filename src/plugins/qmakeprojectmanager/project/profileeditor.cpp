/*
 * Provides the text editor for project files: document, widget, highlighter, hover help and the
 * factories that make them. The editor factory creates a widget, whose constructor makes the
 * document and attaches the highlighter. Highlighter and hover handler each copy their keywords
 * from the pooled completion provider when they are constructed, so the provider has to be in the
 * pool before them. Both split a line into words by the same character test, while links use a
 * wider one for file names.
 */
#include "project/profileeditor.h"

#include "project/profilecompletionassistprovider.h"

#include <coreplugin/helpmanager.h>
#include <extensionsystem/pluginmanager.h>
#include <texteditor/texteditoractionhandler.h>
#include <utils/htmldocextractor.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QUrl>

namespace Pravane {
namespace Internal {

namespace {
const char kEditorId[] = "Qt4.proFileEditor";
const char kEditorContext[] = ".pro File Editor";
const char kMimeType[] = "application/vnd.qt.qmakeprofile";
const char kHelpUrl[] = "qthelp://org.qt-project.qmake/qdoc/qmake-%1-reference.html";

// The dot counts as part of a word, so "a.b" is looked up as one keyword and not as two.
bool isWordCharacter(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('.') || c.isDigit();
}

// Both kinds of slash belong to a path, but a blank does not, so a name with blanks is cut at the
// blank.
bool isFileNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')
           || c == QLatin1Char('/') || c == QLatin1Char('\\');
}
} // namespace

// Returns a snapshot; words added to the provider afterwards do not reach it. Without a provider
// the empty result means that nothing is highlighted as a key or function.
TextEditor::Keywords projectFileKeywords()
{
    auto *provider = ExtensionSystem::PluginManager::getObject<ProFileCompletionAssistProvider>();
    if (!provider)
        return TextEditor::Keywords();
    return TextEditor::Keywords(provider->completionWords(), provider->functionNames(), QMap<QString, QStringList>());
}

ProFileDocument::ProFileDocument()
{
    setMimeType(QLatin1String(kMimeType));
}

QString ProFileDocument::defaultPath() const
{
    return QFileInfo(filePath()).absolutePath();
}

QString ProFileDocument::suggestedFileName() const
{
    return QFileInfo(filePath()).fileName();
}

ProFileEditor::ProFileEditor(TextEditor::BaseTextEditorWidget *widget)
    : TextEditor::BaseTextEditor(widget)
{
    setId(Core::Id(kEditorId));
    // TextEditorActionHandler in ProFileEditorFactory is registered for the same context id; with
    // a different one its actions would not apply to this editor.
    setContext(Core::Context(Core::Id(kEditorContext), Core::Id(TextEditor::Constants::C_TEXTEDITOR)));
}

Core::IEditor *ProFileEditor::duplicate()
{
    return editorWidget() ? editorWidget()->duplicateEditor() : nullptr;
}

TextEditor::CompletionAssistProvider *ProFileEditor::completionAssistProvider()
{
    return ExtensionSystem::PluginManager::getObject<ProFileCompletionAssistProvider>();
}

ProFileEditorWidget::ProFileEditorWidget(QWidget *parent)
    : TextEditor::BaseTextEditorWidget(new ProFileDocument, parent)
{
    baseTextDocument()->setSyntaxHighlighter(new ProFileHighlighter);
    m_commentDefinition.clearCommentStyles();
    m_commentDefinition.singleLine = QStringLiteral("#");
}

// Used for a second view made from an existing widget. The comment style is a member of each
// widget and has to be set again, whereas the highlighter was attached to the document by the
// other constructor.
ProFileEditorWidget::ProFileEditorWidget(ProFileEditorWidget *other)
    : TextEditor::BaseTextEditorWidget(other)
{
    m_commentDefinition.clearCommentStyles();
    m_commentDefinition.singleLine = QStringLiteral("#");
}

TextEditor::BaseTextEditor *ProFileEditorWidget::createEditor()
{
    return new ProFileEditor(this);
}

TextEditor::BaseTextEditor *ProFileEditorWidget::duplicateEditor()
{
    return (new ProFileEditorWidget(this))->editor();
}

void ProFileEditorWidget::contextMenuEvent(QContextMenuEvent *event)
{
    showDefaultContextMenu(event, Core::Id("ProFileEditor.ContextMenu"));
}

void ProFileEditorWidget::unCommentSelection()
{
    Utils::unCommentSelection(this, m_commentDefinition);
}

// Grows a file name to both sides of the cursor, resolves it and returns a link only when the
// target exists; otherwise the link is empty. For "include(a.pri)" with the cursor in column 9, b
// stops at 7 and e at 13, so the buffer is "a.pri" and the link spans columns 8 up to, but not
// including, 13.
TextEditor::Link ProFileEditorWidget::findLinkAt(const QTextCursor &cursor, bool)
{
    TextEditor::Link link;
    const int column = cursor.positionInBlock();
    const QString line = cursor.block().text();
    // Nothing inside a comment.
    const int hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0 && hash < column)
        return link;

    QString buffer;
    // Starts left of the cursor, so a cursor right behind the last character still finds the name.
    // After the loops b is one before the name and e one past it.
    int b = column - 1;
    for (; b >= 0 && b < line.size() && isFileNameCharacter(line.at(b)); --b)
        buffer.prepend(line.at(b));
    int e = column;
    for (; e < line.size() && isFileNameCharacter(line.at(e)); ++e)
        buffer.append(line.at(e));
    if (buffer.isEmpty())
        return link;
    // A backslash at the end is taken as a line continuation and not as part of the name; e moves
    // back with it so that the link does not cover it.
    if (buffer.endsWith(QLatin1Char('\\'))) {
        buffer.chop(1);
        --e;
    }
    // $$PWD/x: the link covers the dollars too.
    if ((buffer.startsWith(QLatin1String("PWD/")) || buffer.startsWith(QLatin1String("PWD\\"))) && b >= 1
        && line.mid(b - 1, 2) == QLatin1String("$$")) {
        // The dollars are not file-name characters, so b stands on the second one. For "$$PWD/x"
        // at the line start b goes from 1 to -1, the link starts at column 0 and the buffer is
        // "x".
        buffer.remove(0, 4);
        b -= 2;
    }
    // Relative names count from the project file's own directory, which is also what $$PWD stands
    // for here; an absolute name stays as it is.
    const QDir dir = QFileInfo(baseTextDocument()->filePath()).absoluteDir();
    QFileInfo target(dir.absoluteFilePath(buffer));
    if (!target.exists())
        return link;
    if (target.isDir()) {
        // A directory stands for the project file of the same name inside it: "sub" leads to
        // "sub/sub.pro".
        target.setFile(QDir(target.absoluteFilePath()).filePath(target.fileName() + QLatin1String(".pro")));
        if (!target.exists())
            return link;
    }
    link.targetFileName = QDir::cleanPath(target.absoluteFilePath());
    // Link bounds are positions in the whole document, so the columns are shifted by the start of
    // the line.
    const int blockStart = cursor.position() - column;
    link.linkTextStart = blockStart + b + 1;
    link.linkTextEnd = blockStart + e;
    return link;
}

ProFileEditorFactory::ProFileEditorFactory(LumaflowManager *manager)
    : m_manager(manager)
{
    setId(Core::Id(kEditorId));
    setDisplayName(QCoreApplication::translate("OpenWith::Editors", ".pro File Editor"));
    addMimeType(QLatin1String(kMimeType));
    addMimeType(QStringLiteral("application/vnd.qt.qmakeproincludefile"));
    addMimeType(QStringLiteral("application/vnd.qt.qmakeprofeaturefile"));
    new TextEditor::TextEditorActionHandler(this, Core::Id(kEditorContext),
                                            TextEditor::TextEditorActionHandler::UnCommentSelection
                                                | TextEditor::TextEditorActionHandler::JumpToFileUnderCursor);
}

Core::IEditor *ProFileEditorFactory::createEditor()
{
    auto *widget = new ProFileEditorWidget;
    return widget->editor();
}

ProFileHighlighter::ProFileHighlighter()
    : m_keywords(projectFileKeywords())
{
    // The order matters: highlightBlock picks these formats by index, 0 to 3.
    setTextFormatCategories({TextEditor::C_TYPE, TextEditor::C_KEYWORD, TextEditor::C_COMMENT,
                             TextEditor::C_VISUAL_WHITESPACE});
}

// Colours a line in one pass, testing the word collected so far at each new character. Nothing is
// carried over from the line before.
void ProFileHighlighter::highlightBlock(const QString &text)
{
    if (text.isEmpty())
        return;
    QString buffer;
    bool comment = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (comment) {
            setFormat(i, 1, formatForCategory(2));
            continue;
        }
        if (isWordCharacter(c)) {
            buffer += c;
            const int start = i - buffer.size() + 1;
            // Takes back the colour of a shorter match before testing the longer word: "DEVICE_IP"
            // is coloured at its P, and a following X makes the whole word plain again.
            setFormat(start, buffer.size(), QTextCharFormat());
            if (m_keywords.isFunction(buffer))
                setFormat(start, buffer.size(), formatForCategory(1));
            else if (m_keywords.isVariable(buffer))
                setFormat(start, buffer.size(), formatForCategory(0));
        } else if (c == QLatin1Char('(')) {
            // The word ended at i - 1, so it starts at i minus its length; inside a word the start
            // is one higher because the current character is already in the buffer.
            if (m_keywords.isFunction(buffer))
                setFormat(i - buffer.size(), buffer.size(), formatForCategory(1));
            buffer.clear();
        } else if (c == QLatin1Char('#')) {
            comment = true;
            setFormat(i, 1, formatForCategory(2));
            buffer.clear();
        } else {
            if (m_keywords.isVariable(buffer))
                setFormat(i - buffer.size(), buffer.size(), formatForCategory(0));
            buffer.clear();
        }
    }
    // Runs last, so that blanks inside comments get the format for blanks too.
    applyFormatToSpaces(text, formatForCategory(3));
}

// The MIME types are the same three as in ProFileEditorFactory; a change to one list belongs in
// the other.
ProFileHighlighterFactory::ProFileHighlighterFactory()
{
    setId(QLatin1String(kEditorId));
    addMimeType(QLatin1String(kMimeType));
    addMimeType(QStringLiteral("application/vnd.qt.qmakeproincludefile"));
    addMimeType(QStringLiteral("application/vnd.qt.qmakeprofeaturefile"));
}

ProFileHoverHandler::ProFileHoverHandler(QObject *parent)
    : TextEditor::BaseHoverHandler(parent), m_keywords(projectFileKeywords())
{
}

bool ProFileHoverHandler::acceptEditor(Core::IEditor *editor)
{
    return qobject_cast<ProFileEditor *>(editor);
}

// Finds the word at the position and turns it into a help item. A tooltip of an extra selection
// takes precedence and ends the search. If no keyword matches, the item is the general "qmake"
// entry of unknown kind.
void ProFileHoverHandler::identifyMatch(TextEditor::BaseTextEditor *editor, int pos)
{
    m_docFragment.clear();
    m_manualKind = UnknownManual;
    auto *widget = editor ? qobject_cast<ProFileEditorWidget *>(editor->editorWidget()) : nullptr;
    if (!widget)
        return;
    const QString tooltip = widget->extraSelectionTooltip(pos);
    if (!tooltip.isEmpty()) {
        setToolTip(tooltip);
        return;
    }
    const QTextBlock block = widget->document()->findBlock(pos);
    const QString line = block.text();
    const int p = pos - block.position();
    QString buffer;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const bool word = isWordCharacter(c);
        if (word)
            buffer += c;
        // A word is judged at the first character behind it, or at the end of the line, where no
        // such character follows.
        const bool examine = !word || i == line.size() - 1;
        if (!examine)
            continue;
        const int end = word ? i + 1 : i; // one past the word's last character
        if (!buffer.isEmpty()) {
            // Both ends count as inside. In "MAIN_DEVICE = 5" the word has end 11 and length 11,
            // so positions 0 to 11 of the line match it.
            if (end >= p && end - buffer.size() <= p) {
                if (m_keywords.isFunction(buffer))
                    identifyDocFragment(FunctionManual, buffer);
                else if (m_keywords.isVariable(buffer))
                    identifyDocFragment(VariableManual, buffer);
                break;
            }
            buffer.clear();
        } else if (i >= p) {
            // No word is open at or behind the position, so there is none to explain.
            break;
        }
        // Comments get no help; a word directly before the "#" has already been examined above.
        if (c == QLatin1Char('#'))
            break;
    }
    if (m_manualKind != UnknownManual) {
        const QString manual = m_manualKind == VariableManual ? QStringLiteral("variable") : QStringLiteral("function");
        setLastHelpItemIdentified(TextEditor::HelpItem(
            QString::fromLatin1(kHelpUrl).arg(manual) + QLatin1Char('#') + m_docFragment, m_docFragment,
            TextEditor::HelpItem::QMakeVariableOfFunction));
    } else {
        setLastHelpItemIdentified(TextEditor::HelpItem(QStringLiteral("qmake"), TextEditor::HelpItem::Unknown));
    }
}

// Turns a keyword into the anchor on its manual page: lower case, one underscore off each end,
// then dots and underscores to hyphens, so "_PRO_FILE_" becomes "pro-file". The outer underscores
// must go first, or they would turn into hyphens.
void ProFileHoverHandler::identifyDocFragment(ManualKind kind, const QString &keyword)
{
    m_manualKind = kind;
    m_docFragment = keyword.toLower();
    if (m_docFragment.startsWith(QLatin1Char('_')))
        m_docFragment.remove(0, 1);
    if (m_docFragment.endsWith(QLatin1Char('_')))
        m_docFragment.chop(1);
    m_docFragment.replace(QLatin1Char('.'), QLatin1Char('-'));
    m_docFragment.replace(QLatin1Char('_'), QLatin1Char('-'));
    // A function's anchor is not derived from its name alone; the extractor looks it up in the
    // HTML of the manual page.
    if (kind == FunctionManual) {
        const QUrl page(QString::fromLatin1(kHelpUrl).arg(QStringLiteral("function")));
        const QString html = QString::fromUtf8(Core::HelpManager::fileData(page));
        Utils::HtmlDocExtractor extractor;
        extractor.setMode(Utils::HtmlDocExtractor::FirstParagraph);
        m_docFragment = extractor.getQMakeFunctionId(html, m_docFragment);
    }
}

} // namespace Internal
} // namespace Pravane
