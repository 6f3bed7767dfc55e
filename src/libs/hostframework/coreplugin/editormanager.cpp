/*
 * Opens files as tabs of one QTabWidget, tracks the current editor, and closes, saves and
 * autosaves documents. An opened editor passes through addEditor, which enters it in the
 * DocumentModel, registers the document with DocumentManager if this is its first editor, and adds
 * the tab; closeEditors takes these steps back and then deletes the editor. Tabs are added and
 * removed with the tab widget's signals blocked, so activateEditor and closeEditors call
 * tabChanged themselves, which sets m_current and reports the change. The static functions work on
 * the one instance in s_editorManager, so the manager must be constructed before they are of use.
 */
#include "coreplugin/editormanager.h"

#include "coreplugin/documentmanager.h"
#include "coreplugin/documentmodel.h"
#include "coreplugin/editormanagerplaceholder.h"
#include "coreplugin/icore.h"
#include "coreplugin/idocument.h"
#include "coreplugin/ieditor.h"
#include "coreplugin/ieditorfactory.h"
#include "coreplugin/mimedatabase.h"
#include "coreplugin/modemanager.h"
#include "coreplugin/imode.h"
#include "extensionsystem/pluginmanager.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace Core {

namespace {
// Set by the constructor and cleared by the destructor; without it the static accessors return
// null.
EditorManager *s_editorManager = nullptr;
const char kAutoSaveSuffix[] = ".autosave";
} // namespace

EditorManager::EditorManager(QObject *parent)
    : QObject(parent),
      m_editorArea(new QTabWidget),
      m_model(new DocumentModel(this)),
      m_autoSaveTimer(new QTimer(this))
{
    s_editorManager = this;
    m_editorArea->setObjectName(QStringLiteral("EditorArea"));
    m_editorArea->setTabsClosable(true);
    m_editorArea->setDocumentMode(true);
    m_editorArea->setMovable(true);
    connect(m_editorArea, &QTabWidget::currentChanged, this, &EditorManager::tabChanged);
    // The user can move tabs, so their order need not be the model's: the index is turned into an
    // editor through the tab's widget, never used as a position in the model.
    connect(m_editorArea, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (IEditor *editor = editorForWidget(m_editorArea->widget(index)))
            closeEditor(editor, true);
    });
    m_tabBar = m_editorArea->tabBar();
    m_tabBar->installEventFilter(this);
    // Five minutes, 300000 ms, until setAutoSaveInterval restarts the timer with another interval.
    m_autoSaveTimer->setInterval(5 * 60 * 1000);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &EditorManager::autoSave);
    m_autoSaveTimer->start();
}

// Editors close without a question, so unsaved edits are not written. This comes first because
// closeEditors needs both s_editorManager and the tab widget.
EditorManager::~EditorManager()
{
    closeAllEditors(false);
    m_tabBar->removeEventFilter(this);
    delete m_editorArea;
    // A manager constructed after this one has put itself here and stays.
    if (s_editorManager == this)
        s_editorManager = nullptr;
}

EditorManager *EditorManager::instance()
{
    return s_editorManager;
}

QTabWidget *EditorManager::editorArea()
{
    return s_editorManager ? s_editorManager->m_editorArea : nullptr;
}

DocumentModel *EditorManager::documentModel()
{
    return s_editorManager ? s_editorManager->m_model : nullptr;
}

IEditor *EditorManager::currentEditor()
{
    return s_editorManager ? s_editorManager->m_current : nullptr;
}

IDocument *EditorManager::currentDocument()
{
    IEditor *editor = currentEditor();
    return editor ? editor->document() : nullptr;
}

// Judged by the end of the name alone; the file need not exist.
bool EditorManager::isAutoSaveFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(kAutoSaveSuffix));
}

void EditorManager::setAutoSaveInterval(int milliseconds)
{
    if (s_editorManager)
        s_editorManager->m_autoSaveTimer->start(milliseconds);
}

// The order matters, as openEditor takes the first factory. A valid editorId decides alone: the
// file's mime type is then not looked at, so a file of unknown type can still get an editor.
QList<IEditorFactory *> EditorManager::editorFactories(const QString &fileName, Id editorId)
{
    const QList<IEditorFactory *> all = ExtensionSystem::PluginManager::getObjects<IEditorFactory>();
    QList<IEditorFactory *> result;
    if (editorId.isValid()) {
        for (IEditorFactory *factory : all)
            if (factory->id() == editorId)
                result.append(factory);
        return result;
    }
    const MimeType type = MimeDatabase::findByFile(QFileInfo(fileName));
    if (type.isNull())
        return result;
    // The most specific type first, then its ancestors.
    for (const QString &name : MimeDatabase::typeAndParents(type.type()))
        for (IEditorFactory *factory : all)
            if (!result.contains(factory)) {
                // A factory already in the result keeps its earlier place, the one for the more
                // specific type. One that serves the file's own type therefore comes before one
                // that serves only a parent type such as text/plain.
                for (const QString &served : factory->mimeTypes())
                    if (MimeDatabase::findByType(served).matchesType(name) || served == name) {
                        result.append(factory);
                        break;
                    }
            }
    return result;
}

void EditorManager::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, tr("File Error"), text, QMessageBox::Ok, ICore::mainWindow());
    UserPrompt::exec(box);
}

void EditorManager::destroyEditor(IEditor *editor)
{
    // The widget may own the editor or the editor the widget.
    QPointer<QWidget> widget = editor->widget();
    // If deleting the editor also deletes its widget, the QPointer becomes null and the second
    // delete does nothing; a plain pointer would lead to a double deletion.
    delete editor;
    delete widget.data();
}

// Returns null when no editor results, with an error box except for an empty name or a missing
// manager. newEditor becomes true only for an editor made and opened by this call, not for one
// found open.
IEditor *EditorManager::openEditor(const QString &fileName, Id editorId, OpenEditorFlags flags, bool *newEditor)
{
    if (newEditor)
        *newEditor = false;
    EditorManager *em = s_editorManager;
    if (!em || fileName.isEmpty())
        return nullptr;
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const bool keepCurrent = flags & (DoNotChangeCurrentEditor | DoNotMakeVisible);

    // A file already open keeps its editor, whatever editorId asks for.
    if (IDocument *open = em->m_model->documentForFilePath(path)) {
        IEditor *editor = em->m_model->editorsForDocument(open).value(0);
        if (editor && !keepCurrent)
            activateEditor(editor, flags);
        return editor;
    }

    const QList<IEditorFactory *> factories = editorFactories(path, editorId);
    if (factories.isEmpty()) {
        em->showError(tr("Could not open \"%1\": no editor knows its file type.").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    IEditor *editor = factories.first()->createEditor();
    if (!editor) {
        em->showError(tr("Could not open \"%1\": the editor could not be created.").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    if (!editor->id().isValid())
        editor->setId(factories.first()->id());
    // Listeners get the editor before it has read the file. If open then fails, it is deleted
    // without editorOpened, editorAboutToClose or editorsClosed being sent.
    emit em->editorCreated(editor, path);

    QString error;
    // An editor that reports success but has no document counts as failed too, since the steps
    // below use the document unchecked.
    if (!editor->open(&error, path, path) || !editor->document()) {
        destroyEditor(editor);
        em->showError(error.isEmpty() ? tr("Could not open \"%1\".").arg(QDir::toNativeSeparators(path))
                                      : tr("Could not open \"%1\": %2").arg(QDir::toNativeSeparators(path), error));
        return nullptr;
    }
    // Without a path the model could not find this document, and opening the file again would make
    // a second editor for it.
    if (editor->document()->filePath().isEmpty())
        editor->document()->setFilePath(path);
    em->addEditor(editor);
    if (newEditor)
        *newEditor = true;
    // With no current editor the new one becomes current even if the flags say otherwise. The two
    // flags are cleared because activateEditor returns at once on either: 1 & ~(1 | 4) gives 0.
    if (!keepCurrent || !em->m_current)
        activateEditor(editor, flags & ~(DoNotChangeCurrentEditor | DoNotMakeVisible));
    return editor;
}

// Works only for an editor in the model; the copy gets a tab of its own and becomes the current
// editor.
IEditor *EditorManager::duplicateEditor(IEditor *editor)
{
    EditorManager *em = s_editorManager;
    if (!em || !editor || !editor->duplicateSupported() || !em->m_model->editors().contains(editor))
        return nullptr;
    IEditor *copy = editor->duplicate();
    if (!copy)
        return nullptr;
    if (!copy->id().isValid())
        copy->setId(editor->id());
    em->addEditor(copy);
    activateEditor(copy);
    return copy;
}

void EditorManager::addEditor(IEditor *editor)
{
    IDocument *document = editor->document();
    // Asked before the model takes the editor, as afterwards the list is never empty. Registration
    // and the connection below are made once per document and last until closeEditors removes its
    // last editor.
    const bool firstEditor = m_model->editorsForDocument(document).isEmpty();
    m_model->addEditor(editor);
    ICore::addContextObject(editor);
    if (firstEditor) {
        DocumentManager::addDocument(document);
        connect(document, &IDocument::changed, this, [this, document] {
            // A document saved by any route no longer needs its autosave copy.
            if (!document->isModified())
                document->removeAutoSaveFile();
            updateTabTitle(document);
        });
    }
    QWidget *current = m_editorArea->currentWidget();
    // An empty QTabWidget makes its first tab current by itself; blocked, that does not reach
    // tabChanged, and m_current waits for activateEditor. The block lasts to the end of the
    // function, through editorOpened too.
    const QSignalBlocker blocker(m_editorArea);
    m_editorArea->addTab(editor->widget(), document->displayName());
    if (current)
        m_editorArea->setCurrentIndex(m_editorArea->indexOf(current));
    updateTabTitle(document);
    emit editorOpened(editor);
}

IEditor *EditorManager::editorForWidget(QWidget *widget) const
{
    if (!widget)
        return nullptr;
    for (IEditor *editor : m_model->editors())
        if (editor->widget() == widget)
            return editor;
    return nullptr;
}

bool EditorManager::eventFilter(QObject *watched, QEvent *event)
{
    // The tab bar takes no focus of its own: a click on a tab, the one in front too,
    // activates that editor.
    if (event->type() == QEvent::MouseButtonPress && watched == m_tabBar) {
        auto *press = static_cast<QMouseEvent *>(event);
        // Beside the tabs tabAt gives -1, for which there is no widget and so no editor: such a
        // click activates nothing.
        if (press->button() == Qt::LeftButton)
            if (IEditor *editor = editorForWidget(m_editorArea->widget(m_tabBar->tabAt(press->pos()))))
                activateEditor(editor);
    }
    // The press is not consumed, so the tab bar still handles it to switch or drag tabs.
    return QObject::eventFilter(watched, event);
}

void EditorManager::updateTabTitle(IDocument *document)
{
    for (IEditor *editor : m_model->editorsForDocument(document)) {
        const int index = m_editorArea->indexOf(editor->widget());
        if (index < 0)
            continue;
        // Every editor of the document gets the same title: "main.cpp" shows as "main.cpp*" while
        // it has unsaved changes.
        m_editorArea->setTabText(index, document->displayName() + (document->isModified() ? QStringLiteral("*") : QString()));
        m_editorArea->setTabToolTip(index, QDir::toNativeSeparators(document->filePath()));
    }
}

void EditorManager::activateEditor(IEditor *editor, OpenEditorFlags flags)
{
    EditorManager *em = s_editorManager;
    if (!em || !editor || (flags & (DoNotChangeCurrentEditor | DoNotMakeVisible)))
        return;
    // Editors are seen in modes that show the editor area; any other mode gives way to Edit.
    if (!EditorManagerPlaceHolder::modeHasPlaceHolder(ModeManager::currentMode()))
        ModeManager::activateMode(Id(Constants::MODE_EDIT));
    const int index = em->m_editorArea->indexOf(editor->widget());
    if (index >= 0)
        em->m_editorArea->setCurrentIndex(index);
    // setCurrentIndex emits nothing when the tab is already in front, as after a first tab added
    // with signals blocked, so m_current is brought up to date here. If the signal did arrive,
    // this second call finds no change and returns.
    em->tabChanged(em->m_editorArea->currentIndex());
    // Only a widget on screen takes the focus; in a window not yet shown the editor still becomes
    // current.
    if (editor->widget() && editor->widget()->isVisible()) {
        editor->widget()->setFocus(Qt::OtherFocusReason);
        // An inactive window reports no focus change; its context follows all the same.
        ICore::updateContext();
    }
}

void EditorManager::tabChanged(int index)
{
    IEditor *found = editorForWidget(index >= 0 ? m_editorArea->widget(index) : nullptr);
    if (found == m_current)
        return;
    // Set before the signal, so that listeners asking currentEditor() get the new editor.
    m_current = found;
    emit currentEditorChanged(found);
}

// Null stands for the current editor; false when there is none.
bool EditorManager::closeEditor(IEditor *editor, bool askAboutModifiedEditors)
{
    if (!editor)
        editor = currentEditor();
    if (!editor)
        return false;
    return closeEditors({editor}, askAboutModifiedEditors);
}

// Questions come first, then the announcement, the removal and last the deletion. False after a
// cancel or a failed save means that no editor was closed, though documents saved earlier in the
// same round stay saved. With nothing left to close the result is true.
bool EditorManager::closeEditors(const QList<IEditor *> &editors, bool askAboutModifiedEditors)
{
    EditorManager *em = s_editorManager;
    if (!em)
        return false;
    QList<IEditor *> closing;
    // Null, unknown and repeated editors are dropped; a repeated one would otherwise be deleted
    // twice below.
    for (IEditor *editor : editors)
        if (editor && em->m_model->editors().contains(editor) && !closing.contains(editor))
            closing.append(editor);
    if (closing.isEmpty())
        return true;

    if (askAboutModifiedEditors) {
        // Ask once per document whose last editor goes.
        QList<IDocument *> asked;
        for (IEditor *editor : qAsConst(closing)) {
            IDocument *document = editor->document();
            if (asked.contains(document) || !document->isModified())
                continue;
            // With editors A and B on one document, closing A alone asks nothing because B still
            // holds the edits; closing both asks once, the second being skipped through asked.
            bool lastEditor = true;
            for (IEditor *other : em->m_model->editorsForDocument(document))
                if (!closing.contains(other))
                    lastEditor = false;
            if (!lastEditor)
                continue;
            asked.append(document);
            QMessageBox box(QMessageBox::Question, tr("Save Changes"),
                            tr("The document %1 has unsaved changes.").arg(document->displayName()),
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, ICore::mainWindow());
            box.setInformativeText(tr("Do you want to save them before closing?"));
            const int answer = UserPrompt::exec(box);
            if (answer == QMessageBox::Save) {
                if (!DocumentManager::saveDocument(document))
                    return false;
            } else if (answer != QMessageBox::Discard) {
                return false;
            }
        }
    }

    // The keyboard leaves with a closed editor for the one that comes to the front.
    QWidget *focus = em->m_editorArea->window()->focusWidget();
    // Found out before the tabs go, since a widget loses the focus when it is removed.
    bool hadFocus = false;
    for (IEditor *editor : qAsConst(closing))
        if (QWidget *widget = editor->widget())
            hadFocus = hadFocus || (focus && (focus == widget || widget->isAncestorOf(focus)));

    // All are announced before the first is removed, so listeners still find the whole group in
    // the model and the tab widget.
    for (IEditor *editor : qAsConst(closing))
        emit em->editorAboutToClose(editor);
    for (IEditor *editor : qAsConst(closing)) {
        IDocument *document = editor->document();
        const int index = em->m_editorArea->indexOf(editor->widget());
        if (index >= 0) {
            // Unblocked, removing the tab in front would make its neighbour current, perhaps one
            // that is closed next.
            const QSignalBlocker blocker(em->m_editorArea);
            em->m_editorArea->removeTab(index);
        }
        ICore::removeContextObject(editor);
        // With the last editor the autosave copy goes too, also after Discard. The disconnect ends
        // the connection made in addEditor, so later changes of the document no longer reach this
        // manager.
        if (em->m_model->removeEditor(editor)) {
            document->removeAutoSaveFile();
            disconnect(document, nullptr, em, nullptr);
            DocumentManager::removeDocument(document);
        }
        // Cleared so that m_current does not point to an editor deleted below.
        if (em->m_current == editor)
            em->m_current = nullptr;
    }
    // The editors still exist here but are out of the model and the tabs; listeners must not keep
    // the pointers, as deletion follows at once.
    emit em->editorsClosed(closing);
    for (IEditor *editor : qAsConst(closing))
        destroyEditor(editor);
    // Makes up for the blocked signals: the editor now in front becomes current. With no tab left
    // the index is -1 and m_current stays null.
    em->tabChanged(em->m_editorArea->currentIndex());
    // Focus moves only if a closed editor had it; closing from elsewhere leaves the keyboard where
    // it is.
    if (hadFocus && em->m_current)
        activateEditor(em->m_current);
    return true;
}

// A document without editors counts as closed and gives true; without a manager the result is
// false.
bool EditorManager::closeDocument(IDocument *document, bool askAboutModifiedEditors)
{
    return closeEditors(documentModel() ? documentModel()->editorsForDocument(document) : QList<IEditor *>(),
                        askAboutModifiedEditors);
}

bool EditorManager::closeAllEditors(bool askAboutModifiedEditors)
{
    return closeEditors(documentModel() ? documentModel()->editors() : QList<IEditor *>(), askAboutModifiedEditors);
}

// Null stands for the current document; false when there is none.
bool EditorManager::saveDocument(IDocument *document)
{
    if (!document)
        document = currentDocument();
    return document && DocumentManager::saveDocument(document);
}

bool EditorManager::saveDocumentAs(IDocument *document)
{
    if (!document)
        document = currentDocument();
    return document && DocumentManager::saveDocumentAs(document);
}

bool EditorManager::saveAllDocuments()
{
    QList<IDocument *> modified;
    if (DocumentModel *model = documentModel())
        for (IDocument *document : model->openedDocuments())
            if (document->isModified())
                modified.append(document);
    // The documents go over in one call, so every file is looked at once rather than once per
    // document.
    return DocumentManager::saveDocuments(modified);
}

void EditorManager::autoSave()
{
    DocumentModel *model = documentModel();
    if (!model)
        return;
    QStringList failed;
    for (IDocument *document : model->openedDocuments()) {
        // The copy's name comes from the document's path, "notes.txt" giving "notes.txt.autosave",
        // so a document without a path is skipped.
        if (!document->isModified() || !document->shouldAutoSave() || document->filePath().isEmpty())
            continue;
        QString error;
        if (!document->autoSave(&error, document->filePath() + QLatin1String(kAutoSaveSuffix)))
            failed.append(document->displayName());
    }
    // Failures end up in one warning in the log, and the remaining documents are still tried; no
    // box interrupts the user on a timer.
    if (!failed.isEmpty())
        qWarning("Autosave failed for %s", qPrintable(failed.join(QStringLiteral(", "))));
}

} // namespace Core
