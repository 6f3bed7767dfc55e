#pragma once

#include "coreplugin/id.h"
#include "coreplugin/idocument.h"
#include "coreplugin/ieditor.h"

#include <QList>
#include <QObject>

class QTabBar;
class QTabWidget;
class QTimer;

namespace Core {

class DocumentModel;
class IDocument;
class IEditor;
class IEditorFactory;

// Opens files in editors made by the pooled editor factories, one editor per file,
// shows them as tabs of the editor area, closes them (asking about unsaved changes)
// and autosaves modified documents. Activating an editor (a tab click included) gives
// its widget the keyboard focus, and so the context its commands follow.
class EditorManager : public QObject
{
    Q_OBJECT
public:
    enum OpenEditorFlag {
        NoFlags = 0,
        DoNotChangeCurrentEditor = 1,
        IgnoreNavigationHistory = 2,
        DoNotMakeVisible = 4,
        CanContainLineNumber = 8,
        OpenInOtherSplit = 16
    };
    Q_DECLARE_FLAGS(OpenEditorFlags, OpenEditorFlag)

    explicit EditorManager(QObject *parent = nullptr);
    ~EditorManager() override;

    static EditorManager *instance();

    // The file's open editor, or a new one: the factory with editorId, else the one
    // for the file's most specific mime type, then for its parents. Flags 1 and 4
    // keep the current editor.
    static IEditor *openEditor(const QString &fileName, Id editorId = Id(), OpenEditorFlags flags = NoFlags,
                               bool *newEditor = nullptr);
    static void activateEditor(IEditor *editor, OpenEditorFlags flags = NoFlags);
    // A second editor on the same document, when the editor supports it.
    static IEditor *duplicateEditor(IEditor *editor);
    static IEditor *currentEditor();
    static IDocument *currentDocument();
    static DocumentModel *documentModel();
    static QList<IEditorFactory *> editorFactories(const QString &fileName, Id editorId = Id());

    // Closing the last editor of a modified document asks Save, Discard or Cancel.
    static bool closeEditor(IEditor *editor = nullptr, bool askAboutModifiedEditors = true);
    static bool closeEditors(const QList<IEditor *> &editors, bool askAboutModifiedEditors = true);
    static bool closeDocument(IDocument *document, bool askAboutModifiedEditors = true);
    static bool closeAllEditors(bool askAboutModifiedEditors = true);

    static bool saveDocument(IDocument *document = nullptr);
    static bool saveDocumentAs(IDocument *document = nullptr);
    static bool saveAllDocuments();

    static bool isAutoSaveFile(const QString &fileName);
    // Writes the ".autosave" copy of every modified document that asks for it.
    static void autoSave();
    static void setAutoSaveInterval(int milliseconds);

    static QTabWidget *editorArea();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void currentEditorChanged(Core::IEditor *editor);
    void editorCreated(Core::IEditor *editor, const QString &fileName);
    void editorOpened(Core::IEditor *editor);
    void editorAboutToClose(Core::IEditor *editor);
    void editorsClosed(const QList<Core::IEditor *> &editors);

private:
    IEditor *editorForWidget(QWidget *widget) const;
    void addEditor(IEditor *editor);
    void updateTabTitle(IDocument *document);
    void tabChanged(int index);
    void showError(const QString &text);
    static void destroyEditor(IEditor *editor);

    QTabWidget *m_editorArea;
    QTabBar *m_tabBar;
    DocumentModel *m_model;
    QTimer *m_autoSaveTimer;
    IEditor *m_current = nullptr;
};

} // namespace Core

Q_DECLARE_OPERATORS_FOR_FLAGS(Core::EditorManager::OpenEditorFlags)
