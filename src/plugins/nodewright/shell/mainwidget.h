#pragma once

#include "document/diagramfile.h"

#include <coreplugin/id.h>

#include <QHash>
#include <QPointer>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

#include <memory>

class DiagramView;
class BaseItem;
class BlockGroupRectWidget;
class BlockPackBlock;
class ChildItem;
class ContactCoilWidget;
class CurrentDoptionsDialog;
class EditorScene;
class EditorShell;
struct GenericGateData;
class LineLabelWidget;
class PortWidget;
class ProgressingDialog;
class ProjectData;
class QAction;
class QButtonGroup;
class QGraphicsItem;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TextItem;
class myProgressBar;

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
        QPointer<QUndoStack> undoStack; // the document's, which goes first
    };

    // The shell is what the scene reports to; the editor container passes itself.
    explicit MainWidget(QWidget *parent = nullptr, EditorShell *shell = nullptr);
    ~MainWidget() override;

    // Loading and saving.
    bool loadFile(const QByteArray &bytes, QString *errorText = nullptr);
    bool loadData(ProjectData *data);
    bool buildScene(ProjectData *data);
    // A failed save tells why in errorText.
    bool save(const QString &fileName, bool silent = false, QString *errorText = nullptr);
    void clearScene();

    void setDocument(DiagramFile *document);
    // After the document joined or left a project: ladder commands, options, and, in
    // front, the sidebars and the block-pack folder follow the project.
    void followProject();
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

    void setRunMode(int state);
    void setEditingDisabled(bool disabled);
    void createUndoActions();
    void registerActions();
    bool isLineLabelNameFree(const QString &name);
    ProgressingDialog *progressDialog() const { return m_progressDialog.get(); }
    CurrentDoptionsDialog *settingsDialog() const { return m_settingsDialog.get(); }
    myProgressBar *memoryBar() const { return m_memoryBar; }
    QMenu *addBlockMenu() const { return m_addBlockMenu; }
    QString blockPackName() const { return m_blockPackName; }

    // The sidebars' tree and lists (filled for this diagram).
    void initGateTreeWidget(QTreeWidget *tree);
    void updateGateTypesTreeWidget(QTreeWidget *tree);
    void initLLabelListWidget(QListWidget *list);
    void updateLLabelListWidget(QListWidget *list);
    void initSRListWidget(QListWidget *list);
    void updateSRListWidget(QListWidget *list);
    void refreshBlockList();
    const QList<BaseItem *> &blockItems() const { return m_blockItems; }
    static BaseItem *findItemByLineDescription(const QList<BaseItem *> &items, const QString &text);
    void updateMemoryBar();
    // The memory bar follows once the running edit has returned to the event loop.
    void scheduleMemoryBarUpdate();
    void showLoadProgress(int total, int done);

signals:
    // An edit: a command pushed on the undo stack (the diagram settings also say so).
    void modified();

public slots:
    // Refreshes the sidebars for this diagram.
    void updateDockWindows();
    void treeWidgetClicked(QTreeWidgetItem *item, int column);
    void onAddActionClicked();
    void llabelItemPressed(QListWidgetItem *item);
    void srItemPressed(QListWidgetItem *item);

    // Inserting; the last argument is the paste flag.
    ChildItem *itemInserted(int type, QPointF pos, bool paste = false);
    ContactCoilWidget *contactCoilInserted(QPointF pos, int kind, bool paste = false);
    void libIOBlocksInserted(QPointF pos);
    BlockPackBlock *subRoutineBlockInserted(QPointF pos, bool paste = false);
    BlockPackBlock *subRoutineBlockInserted(const QString &packName, QPointF pos, bool paste = false);
    LineLabelWidget *lineLabelInserted(QPointF pos, bool paste = false);
    LineLabelWidget *lineLabelInserted_init(BaseItem *source, QPointF pos);
    TextItem *textInserted(QPointF pos, const QString &text, bool paste = false);
    BlockGroupRectWidget *blockGroupWidInserted(QPointF topLeft, QPointF bottomRight, bool paste = false);
    void lineInserted(PortWidget *start, PortWidget *end);
    void itemMoved(const QList<QGraphicsItem *> &items, const QList<QPointF> &oldPositions);

    // Alignment, view and settings.
    void on_actionAlignHorizontal_triggered();
    void on_actionAlignVertical_triggered();
    void on_actionZoomin_triggered();
    void on_actionZoomout_triggered();
    void on_actionZoomNorm_triggered();
    void on_actionFind_triggered();
    void on_actionAyarlar_triggered();
    void applySettings();
    void on_actionHatEtiketi_triggered();
    void on_actionLibIOs_triggered();
    void on_propertiesAction_triggered();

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
    void fillGateTree(QTreeWidget *tree);
    void createGateItem(const GenericGateData *gate, QTreeWidgetItem *category, QMenu *subMenu);
    void routeTreeClicks(QTreeWidget *tree);
    void refreshSidebars();
    void showLadderActions();
    bool isCurrentEditor() const;
    void activateEditMode();
    void align(Qt::Orientation orientation);
    void setMode(int mode);
    QToolButton *addModeButton(const QString &icon, const QString &toolTip, int id);
    QToolButton *addCommandButton(const QString &icon, const QString &toolTip, QAction *action, int id);
    bool isRunning() const;
    void finishLoad();
    void afterDelete();
    void rememberFolderOf(const QString &fileName);
    void dropUndoHistory();
    bool hasPrivateModel() const;
    // Deletes a model that is this editor's own or that nothing lists any more.
    void discardModel(ProjectData *data);
    void replaceData(ProjectData *data);

    EditorData m_editorData;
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
    myProgressBar *m_memoryBar = nullptr;
    QList<BaseItem *> m_blockItems;
    QStringList m_lineLabelNames;
    QList<GenericGateData *> m_gateTypes;
    QMenu *m_addBlockMenu = nullptr;
    QString m_blockPackName;
    std::unique_ptr<ProgressingDialog> m_progressDialog;
    std::unique_ptr<CurrentDoptionsDialog> m_settingsDialog;
    QButtonGroup *m_modeGroup = nullptr;
    QList<QAction *> m_ladderActions;
    QButtonGroup *m_fileGroup = nullptr;
    DiagramView *m_view = nullptr;
    QPointer<QTimer> m_clock;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    // What this editor has registered with the host's commands, by command.
    QHash<Core::Id, QPointer<QAction>> m_registered;
    bool m_undoConnectionsMade = false;
    QTimer m_memoryBarTimer;
};
