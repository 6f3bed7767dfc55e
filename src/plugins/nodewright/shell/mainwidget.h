#pragma once

#include "scene/diagramfile.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class DiagramView;
class EditorScene;
class EditorShell;
class ProjectData;
class QAction;
class QButtonGroup;
class QGraphicsItem;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;
class QToolButton;
class QUndoStack;

namespace Core {
class IContext;
class IEditor;
class IMode;
} // namespace Core

namespace Ui {
class MainWidget;
}
using MainWidgetUi = Ui::MainWidget;

// The working area of one open diagram: the tool bar with the edit modes, the scene
// in its view, the context menus and the commands that change the diagram.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    struct SceneSize
    {
        int width = 0;
        int height = 0;
        int unused = 0;
    };
    struct EditorData
    {
        int itemCount = 0;
        EditorScene *scene = nullptr;
        std::unique_ptr<SceneSize> sceneSize;
        QUndoStack *undoStack = nullptr;
    };

    // The shell is what the scene reports to; the editor container passes itself.
    explicit MainWidget(QWidget *parent = nullptr, EditorShell *shell = nullptr);
    ~MainWidget() override;

    // Loading and saving.
    bool loadFile(const QByteArray &bytes, QString *errorText = nullptr);
    bool loadData(ProjectData *data);
    bool buildScene(ProjectData *data);
    bool save(const QString &fileName, bool silent = false);
    void clearScene();

    void setDocument(DiagramFile *document);
    DiagramFile *document() const { return m_document; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }
    void setEditor(Core::IEditor *editor) { m_editor = editor; }
    Core::IEditor *editor() const { return m_editor; }
    DiagramView *view() const { return m_view; }
    EditorScene *scene() const { return m_editorData.scene; }
    const EditorData &editorData() const { return m_editorData; }
    int runState() const { return m_runState; }
    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *objectMenu() const { return m_objectMenu; }
    QMenu *backgroundMenu() const { return m_backgroundMenu; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    MainWidgetUi *form() const { return m_ui.get(); }

    void setRunMode(int state);
    void setEditingDisabled(bool disabled);
    void createUndoActions();
    void registerActions();
    // Refreshes the sidebars for this diagram.
    void updateDockWindows();

signals:
    void modified();

public slots:
    void updateActions();
    void pointerGroupClicked(int id);
    void showModeOnStatusBar(const QString &modeName);
    void modeChanged(Core::IMode *mode);
    void focusOnItem(int blockNumber);
    void updateAllBlocks();
    void selectAll();
    void onCopyItems();
    void onCutItems();
    void onPasteItems();
    void on_deleteAction_triggered();
    void deleteSingleItem(QGraphicsItem *item);
    void on_exitAction_triggered();

private:
    void createMenus();
    void createSceneAndView(EditorShell *shell);
    void createToolBar();
    QToolButton *addModeButton(const QString &icon, const QString &toolTip, int id);
    QToolButton *addCommandButton(const QString &icon, const QString &toolTip, QAction *action, int id);
    bool isRunning() const;
    void finishLoad();
    void afterDelete();
    bool hasPrivateModel() const;
    void discardPrivateModel(ProjectData *data);
    void replaceData(ProjectData *data);

    EditorData m_editorData;
    QString m_homePath;
    std::unique_ptr<MainWidgetUi> m_ui;
    QMenu *m_objectMenu = nullptr;
    QMenu *m_backgroundMenu = nullptr;
    int m_runState = 5;
    QString m_fileName;
    QString m_portName;
    QToolBar *m_toolBar = nullptr;
    Core::IEditor *m_editor = nullptr;
    Core::IContext *m_context = nullptr;
    QPointer<DiagramFile> m_document;
    QProgressBar *m_memoryBar = nullptr;
    QButtonGroup *m_modeGroup = nullptr;
    QList<QAction *> m_ladderActions;
    QButtonGroup *m_fileGroup = nullptr;
    DiagramView *m_view = nullptr;
    QPointer<QTimer> m_clock;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    bool m_undoConnectionsMade = false;
};
