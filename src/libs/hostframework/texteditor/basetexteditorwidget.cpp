/*
 * Shows a shared text document and turns input into editor actions. Hovering asks the first pooled
 * handler that accepts the editor, while F2 and Ctrl+click pass the result of findLinkAt to
 * openLink. For completion, invokeAssist fills the popup and records where the replaced word
 * begins, acceptCompletion replaces the text from there, and hidePopup clears that record. The
 * editor object is made on first request and belongs to the widget, while the document is shared
 * among duplicates and lives as long as the last of them.
 */
#include "texteditor/basetexteditorwidget.h"

#include "coreplugin/actioncontainer.h"
#include "coreplugin/actionmanager.h"
#include "coreplugin/editormanager.h"
#include "extensionsystem/pluginmanager.h"
#include "texteditor/basehoverhandler.h"
#include "texteditor/basetextdocument.h"
#include "texteditor/basetexteditor.h"
#include "texteditor/texteditorconstants.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

#include <memory>

namespace TextEditor {

namespace {
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
} // namespace

BaseTextEditorWidget::BaseTextEditorWidget(QWidget *parent)
    : BaseTextEditorWidget(new BaseTextDocument, parent)
{
}

BaseTextEditorWidget::BaseTextEditorWidget(BaseTextDocument *document, QWidget *parent)
    : QPlainTextEdit(parent), m_document(document)
{
    // The shared pointer owns the document from here on; a QObject parent left in place would
    // delete it a second time.
    document->setParent(nullptr);
    init();
}

BaseTextEditorWidget::BaseTextEditorWidget(BaseTextEditorWidget *other)
    : QPlainTextEdit(nullptr), m_document(other->m_document)
{
    init();
}

BaseTextEditorWidget::~BaseTextEditorWidget()
{
    // The editor goes with its widget; the document with the last widget that shows it.
    delete m_editor.data();
    // Members are destroyed before the base class, so m_document may take the text document with
    // it. Detaching first keeps QPlainTextEdit from using it afterwards.
    setDocument(nullptr);
}

void BaseTextEditorWidget::init()
{
    setObjectName(QStringLiteral("TextEditorWidget"));
    setDocument(m_document->document());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMouseTracking(true);
    // As a child of the viewport, the popup can be placed directly with the coordinates that
    // cursorRect gives.
    m_popup = new QListWidget(viewport());
    m_popup->setObjectName(QStringLiteral("CompletionPopup"));
    // Focus stays in the editor, so keys keep arriving at keyPressEvent, which hands them to the
    // popup.
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->hide();
    connect(m_popup, &QListWidget::itemClicked, this, [this] { acceptCompletion(); });
}

BaseTextEditor *BaseTextEditorWidget::editor() const
{
    if (!m_editor) {
        // Made on demand and not in the constructor, where the virtual call would not reach a
        // subclass's createEditor. If it returns null, the next call tries again.
        m_editor = const_cast<BaseTextEditorWidget *>(this)->createEditor();
        if (m_editor)
            m_editor->setParent(const_cast<BaseTextEditorWidget *>(this));
    }
    return m_editor;
}

BaseTextEditor *BaseTextEditorWidget::createEditor()
{
    auto *editor = new BaseTextEditor(this);
    editor->setId(Core::Id(Constants::PLAIN_TEXT_EDITOR_ID));
    return editor;
}

BaseTextEditor *BaseTextEditorWidget::duplicateEditor()
{
    auto *duplicate = new BaseTextEditorWidget(this);
    BaseTextEditor *copy = duplicate->editor();
    // The id is copied because lookups such as the one for the completion provider go by it, and
    // createEditor sets the plain text id.
    copy->setId(editor()->id());
    return copy;
}

bool BaseTextEditorWidget::open(QString *errorString, const QString &fileName, const QString &realFileName)
{
    if (!m_document->open(errorString, fileName, realFileName))
        return false;
    moveCursor(QTextCursor::Start); // a file opens at its top
    return true;
}

// Finds nothing by default, so F2 has no effect and Ctrl+click acts as a normal click until a
// subclass overrides this.
Link BaseTextEditorWidget::findLinkAt(const QTextCursor &, bool)
{
    return Link();
}

bool BaseTextEditorWidget::openLink(const Link &link)
{
    if (!link.hasValidTarget())
        return false;
    Core::IEditor *target = Core::EditorManager::openEditor(link.targetFileName);
    // A target line of 0 means the link names only a file, so the editor's position is left alone.
    if (target && link.targetLine > 0)
        target->gotoLine(link.targetLine, link.targetColumn);
    return target;
}

void BaseTextEditorWidget::jumpToFileUnderCursor()
{
    openLink(findLinkAt(textCursor()));
}

QString BaseTextEditorWidget::extraSelectionTooltip(int pos) const
{
    // Both ends count: a selection from 4 to 7 answers for positions 4, 5, 6 and 7. One without a
    // tooltip is passed over, so a later overlapping one can still answer.
    for (const QTextEdit::ExtraSelection &selection : extraSelections())
        if (selection.cursor.selectionStart() <= pos && selection.cursor.selectionEnd() >= pos) {
            const QString tooltip = selection.format.toolTip();
            if (!tooltip.isEmpty())
                return tooltip;
        }
    return QString();
}

void BaseTextEditorWidget::showDefaultContextMenu(QContextMenuEvent *event, Core::Id menuContextId)
{
    std::unique_ptr<QMenu> menu(new QMenu);
    if (Core::ActionContainer *container = Core::ActionManager::actionContainer(menuContextId))
        if (QMenu *contextMenu = container->menu()) {
            menu->addActions(contextMenu->actions());
            menu->addSeparator();
        }
    std::unique_ptr<QMenu> standard(createStandardContextMenu());
    // addActions does not transfer ownership. The standard menu still owns its actions, so it must
    // live until exec returns.
    menu->addActions(standard->actions());
    menu->exec(event->globalPos());
}

bool BaseTextEditorWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The event's position is relative to the whole widget, but cursorForPosition expects
        // viewport coordinates.
        const int pos = cursorForPosition(viewport()->mapFrom(this, help->pos())).position();
        BaseTextEditor *textEditor = editor();
        for (BaseHoverHandler *handler : ExtensionSystem::PluginManager::getObjects<BaseHoverHandler>())
            if (handler->acceptEditor(textEditor)) {
                handler->showToolTip(textEditor, help->globalPos(), pos);
                break;
            }
        // The event counts as handled even when no handler accepts the editor, so the base class
        // does not process it.
        return true;
    }
    return QPlainTextEdit::event(event);
}

void BaseTextEditorWidget::keyPressEvent(QKeyEvent *event)
{
    // The popup gets keys first, so Enter accepts a word instead of breaking the line. Keys it
    // does not take go on to edit the text.
    if (m_popup->isVisible() && handlePopupKey(event))
        return;
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        invokeAssist(ExplicitlyInvoked);
        return;
    }
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        jumpToFileUnderCursor();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    const QString typed = event->text();
    if (m_popup->isVisible()) {
        // The base class has applied the key by now, so the proposal is built from the new text.
        // Keeping the first reason matters for keywords: a list opened with Ctrl+Space survives a
        // prefix shorter than three characters, while one opened by typing closes.
        invokeAssist(m_completionReason); // narrow the choice, or close it
    } else if (typed.size() == 1 && isWordCharacter(typed.at(0))) {
        // Cursor keys carry no text, so they don't start completion. The processor decides whether
        // enough has been typed.
        invokeAssist(IdleEditor);
    }
}

void BaseTextEditorWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const QTextCursor cursor = cursorForPosition(event->pos());
        // Only a link that really opened uses up the click; otherwise the base class finishes it
        // as usual.
        if (openLink(findLinkAt(cursor))) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void BaseTextEditorWidget::invokeAssist(AssistReason reason)
{
    BaseTextEditor *textEditor = editor();
    CompletionAssistProvider *provider = textEditor ? textEditor->completionAssistProvider() : nullptr;
    if (!provider) {
        hidePopup();
        return;
    }
    std::unique_ptr<IAssistProcessor> processor(provider->createProcessor());
    const AssistInterface interface(document(), textCursor().position(), m_document->filePath(), reason);
    // The processor and its proposal are owned here and freed on return, so the popup needs its
    // own copy of the words.
    std::unique_ptr<AssistProposal> proposal(processor ? processor->perform(interface) : nullptr);
    if (!proposal || proposal->isEmpty()) {
        hidePopup();
        return;
    }
    m_completionStart = proposal->basePosition();
    m_completionReason = reason;
    m_popup->clear();
    m_popup->addItems(proposal->items());
    // The first word is preselected so that acceptCompletion has a current item straight away.
    m_popup->setCurrentRow(0);
    const QRect at = cursorRect();
    m_popup->move(at.bottomLeft());
    // At least 160 wide and at most 8 rows high: 3 words give 3 rows, while 20 give 8 and the rest
    // are reached by scrolling.
    m_popup->resize(qMax(160, m_popup->sizeHintForColumn(0) + 24),
                    qMin(8, m_popup->count()) * m_popup->sizeHintForRow(0) + 6);
    m_popup->show();
    m_popup->raise();
}

bool BaseTextEditorWidget::handlePopupKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        acceptCompletion();
        return true;
    case Qt::Key_Escape:
        hidePopup();
        return true;
    case Qt::Key_Up:
        // The selection stops at either end of the list instead of wrapping round.
        m_popup->setCurrentRow(qMax(0, m_popup->currentRow() - 1));
        return true;
    case Qt::Key_Down:
        m_popup->setCurrentRow(qMin(m_popup->count() - 1, m_popup->currentRow() + 1));
        return true;
    default:
        return false;
    }
}

void BaseTextEditorWidget::acceptCompletion()
{
    QListWidgetItem *item = m_popup->currentItem();
    if (item && m_completionStart >= 0) {
        QTextCursor cursor = textCursor();
        // With the word starting at 10 and the cursor at 13, this selects the 3 typed characters
        // backwards, and insertText replaces them with the whole word.
        cursor.setPosition(m_completionStart, QTextCursor::KeepAnchor);
        cursor.insertText(item->text());
        setTextCursor(cursor);
    }
    hidePopup();
}

void BaseTextEditorWidget::hidePopup()
{
    m_popup->hide();
    // A start of -1 marks that no completion is pending, which acceptCompletion checks before it
    // edits.
    m_completionStart = -1;
}

} // namespace TextEditor
