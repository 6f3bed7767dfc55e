#pragma once

#include "model/projectdata.h"
#include "scene/baragrid.h"
#include "scene/scenedocument.h"

#include <QColor>
#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSet>

#include <functional>
#include <initializer_list>

class BaseItem;
class BaraPortWidget;
class BlockNoManager;
class EditorShell;
class KeptLinkItem;
class LineLabelWidget;
class PortWidget;
class ProjectDataTree;
class QGraphicsLineItem;
class QMenu;
class QSvgRenderer;

// The scene of one open diagram: turns presses into insert requests by edit mode,
// moves and snaps items and reports the moves, keeps the display options, and finds
// items. It never creates diagram items itself: the main widget answers its signals.
class EditorScene : public QGraphicsScene
{
    Q_OBJECT
public:
    EditorScene(QMenu *itemMenu, QMenu *backgroundMenu, EditorShell *mainWidget, QObject *parent = nullptr);
    ~EditorScene() override;

    // Block items tell the scene when they join or leave it, so lookups need no walk.
    void registerBlockItem(BaseItem *item);
    void unregisterBlockItem(BaseItem *item);

    // Deletes every item and forgets what the scene kept of them (busbars, notes,
    // look-ups), so that a scene built again never reaches a deleted item.
    void clear();

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setItemType(int type) { m_itemType = type; }
    void setLineLabelSource(BaseItem *item);
    BaseItem *lineLabelSource() const;
    void setDocument(SceneDocument *document);
    // Null once the document is gone.
    SceneDocument *document() const { return m_documentObject ? m_document : nullptr; }
    EditorShell *mainWidget() const { return m_mainWidget; }
    QMenu *itemMenu() const { return m_itemMenu; }
    QMenu *backgroundMenu() const { return m_backgroundMenu; }
    int runState() const { return m_runState; }
    void setRunState(int state) { m_runState = state; }
    // While an undo command changes the diagram, what it changes is the undo stack's to
    // track: the modified signals it causes mark no change of their own.
    bool isRunningCommand() const { return m_commandDepth > 0; }
    void beginCommand() { ++m_commandDepth; }
    void endCommand() { --m_commandDepth; }
    ProjectData *projectData() const;
    ProjectDataTree *projectTree() const;
    // The diagram's file; empty before it has one.
    QString diagramPath() const;
    // The file the diagram's project is known by: the project file, or the diagram's own
    // for one outside a project and for a block pack.
    QString projectFile() const;
    BlockNoManager *blockNoManager();
    // True in a ladder diagram.
    bool isLadder() const;
    QPointF snapToGrid(const QPointF &point) const;
    QPointF contextMenuPos() const { return m_contextMenuPos; }
    QColor blockColor() const { return m_blockColor; }
    bool showBlockNo() const { return m_showBlockNo; }
    bool showModbusAddress() const { return m_showModbusAddress; }
    bool showBlockName() const { return m_showBlockName; }
    bool showIoNumbers() const { return m_showIoNumbers; }
    void setShowBlockNo(bool show) { m_showBlockNo = show; }
    bool isTextEditing() const { return m_textEditing; }
    void setTextEditing(bool editing) { m_textEditing = editing; }
    QGraphicsLineItem *linkLine() const { return m_linkLine; }
    QList<QPointF> pressPositions() const { return m_pressPositions; }

    QList<BaseItem *> blockItems() const;
    QList<BaseItem *> contactCoilItems() const;
    QList<QGraphicsItem *> lineLabelItems() const;
    QList<QGraphicsItem *> libIoConnectorItems() const;
    QList<QGraphicsItem *> packBlockItems() const;
    // The stand-ins of block packs whose file cannot be read.
    QList<BaseItem *> missingPackItems() const;
    // The drawn links the model keeps without a link item (KeptLinkItem::refresh).
    QList<KeptLinkItem *> &keptLinkItems() { return m_keptLinkItems; }
    bool hasLibIOConnectors() const;
    // The first block item (stacking order, top first) whose property matches: 0 block
    // number, 1 register address, 3 line description (flag 0 exact, 1 contains).
    BaseItem *findBlockItem(int property, const QVariant &value, int matchFlag) const;
    // The selected items in the order they are stacked, the lowest first: the same items
    // come in the same order however they were chosen.
    QList<QGraphicsItem *> selectionInOrder() const;
    // The item of that block number (low 16 bits) among the given item types, the
    // first type first; the look-up is hashed and made again when it misses.
    BaseItem *blockItemWithNumber(int number, std::initializer_list<int> itemTypes) const;
    // The port of the line label with that unique id, hashed the same way.
    PortWidget *lineLabelPort(int labelId) const;
    LineLabelWidget *findLineLabel(int id) const;

    // The notes of the diagram, shown and hidden together.
    QList<QGraphicsItem *> &notes() { return m_notes; }
    void loadNotesSvg();
    QSvgRenderer *notesRenderer() const { return m_notesRenderer; }
    // The paper new notes get.
    QString notesElementId() const { return m_notesElementId; }

    // The ladder grid.
    BaraGrid *ladderGrid() { return &m_ladderGrid; }
    bool isLadderCellFree(const QPointF &point) const;
    bool isLadderCellFreeFor(QGraphicsItem *item) const;
    // No item at all (a link, note or label included) overlaps the cell, but for the
    // given item and its ports.
    bool isLadderCellEmpty(const QRectF &cell, const QGraphicsItem *ignored = nullptr) const;
    static QPointF ladderItemPos(const QRectF &cell);

signals:
    void itemInserted(int itemType, QPointF position);
    void textInserted(QPointF position, QString text);
    void lineLabelInserted(QPointF position);
    void contactCoilInserted(QPointF position, int scnmode);
    void lineLabelInserted_Init(BaseItem *bitem, QPointF position);
    void libIOBlocksInserted(QPointF position);
    void subRoutineBlockInserted(QPointF position);
    void blockGroupWidInserted(QPointF stPt, QPointF endPt);
    void lineInserted(PortWidget *start, PortWidget *end);
    void itemMoved(QList<QGraphicsItem *> itemlist, QList<QPointF> itemCoords);
    void currentMode(QString mode);
    void deleteMe(QGraphicsItem *item);
    // A block pack on the diagram asks for its own editor.
    void packEditorRequested(const QString &packPath);
    void modified();

public slots:
    void editorLostFocus(QGraphicsItem *item);
    void updateOptions();
    void createBaraObjects();
    BaraPortWidget *getNearestBara(const QPointF &pos);
    void showNotes();
    void hideNotes();
    void validateLineLabels();
    // A block of that number came or went in the project: the line labels naming it
    // show and feed what it names now, once the change under way is over.
    void projectBlockChanged(int number);
    // A diagram of the project was read again or left it: every line label shows and
    // feeds what its number names now, once the change under way is over.
    void projectDiagramsChanged();

public:
    // A line label that came into the scene, asked when a block comes or goes.
    void noteLineLabel(LineLabelWidget *label);

private:
    // Queues a refresh of the scene's line labels whose number the test takes.
    void refreshLabelsNaming(const std::function<bool(int)> &names);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    void switchMode(int mode);
    void makeLinkLine(const QPointF &end);
    void removeLinkLine();
    bool isFreeCell(const QRectF &cell, const QGraphicsItem *ignored) const;
    void placeOnLadder(QGraphicsItem *item, int index);
    // The position nearest `wanted` at which no part of the item (its ports, a note's
    // paper) is past an edge of the canvas. Arrow keys and drags both keep to it.
    QPointF nearestOnCanvas(const QGraphicsItem *item, const QPointF &wanted) const;
    // Moves the dragged items together, as little as needed (in whole grid steps when
    // `onGrid`), so that every one of them is on the canvas.
    void keepDraggedOnCanvas(bool onGrid);
    template <typename T = QGraphicsItem>
    QList<T *> itemsOfType(int type) const;

    // The line labels that came into the scene, by their address (never read through
    // the key); one gone or out of the scene is passed over.
    QHash<LineLabelWidget *, QPointer<LineLabelWidget>> m_lineLabels;
    QList<QPointer<LineLabelWidget>> m_labelsToRefresh;
    bool m_refreshQueued = false;
    SceneDocument *m_document = nullptr;
    QPointer<QObject> m_documentObject;
    QSvgRenderer *m_notesRenderer = nullptr;
    QString m_notesElementId = QStringLiteral("yellow-notes");
    QList<QGraphicsItem *> m_notes;
    QSet<BaseItem *> m_baseItems;
    // The block-pack connectors among them: asked after every edit.
    QSet<BaseItem *> m_connectorItems;
    QSet<BaseItem *> m_missingPacks;
    QList<KeptLinkItem *> m_keptLinkItems;
    mutable QHash<int, QList<BaseItem *>> m_itemsByNumber;
    mutable QHash<int, QPointer<PortWidget>> m_labelPorts;
    QMenu *m_itemMenu;
    QMenu *m_backgroundMenu;
    EditorShell *m_mainWidget;
    BlockNoManager *m_privateBlockNoManager = nullptr;
    int m_mode = 3;
    BaraGrid m_ladderGrid;
    // Busbar ports of rows the grid lost, lowest row first, kept out of the scene
    // for the rows to come back.
    QList<BaraPortWidget *> m_offGridBusbars;
    int m_runState = 5;
    int m_commandDepth = 0;
    QPoint m_dragPoint;
    QPoint m_pressPoint;
    QPointF m_pressScenePos;
    QPointF m_linkStart;
    QPointF m_contextMenuPos;
    QColor m_blockColor;
    QColor m_linkColor;
    QPointer<BaseItem> m_lineLabelSource; // a block an undo took out may be freed
    bool m_showBlockNo = true;
    bool m_showModbusAddress = false;
    bool m_showBlockName = false;
    bool m_showIoNumbers = false;
    QList<QPointF> m_pressPositions;
    QGraphicsLineItem *m_linkLine = nullptr;
    bool m_buttonDown = false;
    // The selection moved with the mouse since the press (a click alone moves nothing in).
    bool m_dragged = false;
    bool m_textEditing = false;
    int m_itemType = 0;
    QString m_notesSvgPath = QStringLiteral(":/images/notes.svg");
    bool m_notesCompressed = false;
};
