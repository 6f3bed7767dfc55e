/*
 * Undo commands that put connectors, links, line labels, notes and block groups into a scene and
 * its model, and take them out again. The constructors make the item at once, so callers can use
 * it before the command is pushed; apply adds it to the scene and enters a new record in the
 * model's list, and revert undoes both. Ownership moves with the item: the take calls in apply
 * hand the record to the model, the adopt calls in revert bring it back. m_inScene tells the
 * destructors whether the item is still the command's to delete.
 */
#include "sceneedit/additemcommands.h"

#include "scene/arrow.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/itemtypes.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/textitem.h"

#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/textitemloaddata.h"

namespace {
// Items have a Z value of 0 by default, so links are drawn beneath them and notes above them.
constexpr qreal LinkZ = -1000;
constexpr qreal NoteZ = 1000;
const QPointF InsertOffset(10, 10);
const QPointF ConnectorPairSpacing(500, 0);
} // namespace

// --- AddLibIoConnectorCommand ------------------------------------------------------------

AddLibIoConnectorCommand::AddLibIoConnectorCommand(const QPointF &pos, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_loaded(loaded)
    , m_first(new LibraryIOConnector(0, scene))
    , m_second(new LibraryIOConnector(1, scene))
    , m_which(-1)
    , m_position(scene->snapToGrid(pos))
{
    m_firstRedo = true;
}

// Makes one connector: type 1 gives the second, any other value the first. The other pointer stays
// null, and m_which is never -1 here, so apply places just the one.
AddLibIoConnectorCommand::AddLibIoConnectorCommand(int connectorType, int x, int y, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_loaded(loaded)
    , m_which(connectorType == 1 ? 1 : 0)
    , m_position(scene->snapToGrid(QPointF(x, y)))
{
    if (m_which == 1)
        m_second = new LibraryIOConnector(1, scene);
    else
        m_first = new LibraryIOConnector(0, scene);
}

AddLibIoConnectorCommand::~AddLibIoConnectorCommand()
{
    // An item in the scene belongs to the scene, so the connectors are deleted only after a revert
    // or when the command never ran. Deleting the null one of a single connector does nothing.
    if (m_inScene || sceneGone())
        return;
    delete m_first;
    delete m_second;
}

// Used by apply for each connector it places, on the first run and on every redo. Without a model
// the connector keeps its own record.
void AddLibIoConnectorCommand::place(LibraryIOConnector *connector, const QPointF &position)
{
    scene()->addItem(connector);
    connector->renumberOutputPorts();
    connector->setPos(position);
    if (ProjectData *data = model()) {
        LibIOConnectorLoadData_t *record = connector->updateConnected();
        // The list holds pointers, so this check keeps a record that is already there from being
        // entered twice. The record is handed over only once the model lists it.
        if (!data->libConnectors.contains(record))
            data->libConnectors.append(record);
        connector->takeConnectorData();
    }
}

void AddLibIoConnectorCommand::apply()
{
    if (sceneGone())
        return;
    // With m_position at (100, 200), a new pair goes to (110, 210) and (610, 210); a loaded
    // connector goes to (100, 200) itself. The offset is added after the constructor's snapping.
    const QPointF firstPosition = m_loaded ? m_position : m_position + InsertOffset;
    if (m_which == 0 || m_which == -1)
        place(m_first, firstPosition);
    if (m_which == 1)
        place(m_second, firstPosition);
    // The second connector is placed from where the first one actually is, so the first must be
    // placed before it.
    if (m_which == -1)
        place(m_second, m_first->pos() + ConnectorPairSpacing);
    m_firstRedo = false;
    m_inScene = true;
    clearSelection();
    repaint();
    setText(QObject::tr(" ,Add"));
}

void AddLibIoConnectorCommand::revert()
{
    if (sceneGone())
        return;
    // Skips the connector that was not made and one that is not in this scene. Arrows are detached
    // before the connector leaves the scene, and its record leaves the model before the connector
    // adopts it.
    for (LibraryIOConnector *connector : {m_first, m_second}) {
        if (!connector || connector->scene() != scene())
            continue;
        connector->detachArrows();
        scene()->removeItem(connector);
        if (ProjectData *data = model())
            data->libConnectors.removeAll(connector->updateConnected());
        if (hasRun())
            connector->adoptConnectorData();
    }
    m_inScene = false;
    repaint();
    if (scene()->mainWidget())
        scene()->mainWidget()->updateSideBars();
}

// --- AddLineCommand -------------------------------------------------------------------

AddLineCommand::AddLineCommand(PortWidget *start, PortWidget *end, EditorScene *scene)
    : SceneCommand(scene)
    , m_arrow(new Arrow(start, end))
    , m_start(start)
    , m_end(end)
{
    m_arrow->setZValue(LinkZ);
}

AddLineCommand::AddLineCommand(ArrowLoadData_t *record, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_arrow(new Arrow(record, scene)) // the record stays the model's
    , m_loaded(loaded)
{
    m_arrow->setZValue(LinkZ);
    m_start = m_arrow->startPort();
    m_end = m_arrow->endPort();
}

AddLineCommand::~AddLineCommand()
{
    // This also frees a link that was refused: the paste code undoes such a command without
    // pushing it, and m_inScene is still false then.
    if (!m_inScene && !sceneGone())
        delete m_arrow;
}

void AddLineCommand::apply()
{
    if (sceneGone())
        return;
    scene()->addItem(m_arrow);
    m_inScene = true;
    // A redo after its blocks came back under other numbers names them as they are.
    if (hasRun() && !m_loaded)
        m_arrow->writeEnds();
    // Needed on every run, because revert detaches the link from its ports.
    m_arrow->attach();
    repaint();
    m_arrow->updatePath();
    setText(QObject::tr(" ,Add Line"));
    // The record constructor of a link keeps the caller's flag, unlike those of labels, notes and
    // groups. A record given with loaded false is therefore entered here unless the model already
    // lists it.
    if (!m_loaded)
        if (ProjectData *data = model()) {
            ArrowLoadData_t *record = m_arrow->takeRecord();
            if (!data->arrows.contains(record))
                data->arrows.append(record);
        }
}

void AddLineCommand::revert()
{
    if (sceneGone())
        return;
    m_arrow->detach();
    // A link undone before it ever ran is in no scene, so there may be nothing to remove.
    if (m_arrow->scene())
        m_arrow->scene()->removeItem(m_arrow);
    m_inScene = false;
    repaint();
    if (ProjectData *data = model())
        data->arrows.removeAll(m_arrow->loadData());
    // A link that never ran keeps its record as it was: its own, or the loader's.
    if (hasRun())
        m_arrow->adoptRecord();
}

// --- AddLineLabelCommand ---------------------------------------------------------------

AddLineLabelCommand::AddLineLabelCommand(const QPointF &pos, EditorScene *scene, bool loaded, bool addAlways)
    : SceneCommand(scene)
    , m_label(new LineLabelWidget(scene, nullptr, loaded))
    , m_position(pos)
{
    Q_UNUSED(addAlways) // a new label always joins the model
}

AddLineLabelCommand::AddLineLabelCommand(LLabelLoadData_t *record, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_label(new LineLabelWidget(record, scene))
    , m_position(record->itemPosX, record->itemPosY)
    , m_loaded(true) // the record is the model's, whatever the caller's flag
{
    Q_UNUSED(loaded)
}

AddLineLabelCommand::~AddLineLabelCommand()
{
    if (!m_inScene && !sceneGone())
        delete m_label;
}

void AddLineLabelCommand::apply()
{
    if (sceneGone())
        return;
    scene()->addItem(m_label);
    m_inScene = true;
    m_label->setPos(m_position);
    clearSelection();
    repaint();
    setText(QObject::tr(" ,Add Line Label"));
    // A record read from the diagram is the model's already; every other one joins it,
    // whatever flags the caller passed.
    if (!m_loaded)
        if (ProjectData *data = model()) {
            LLabelLoadData_t *record = m_label->takeRecord();
            if (!data->lineLabels.contains(record))
                data->lineLabels.append(record);
        }
}

void AddLineLabelCommand::revert()
{
    if (sceneGone())
        return;
    m_position = m_label->pos(); // a redo puts it back there (a paste moved it)
    scene()->removeItem(m_label);
    m_inScene = false;
    repaint();
    // The model drops the record before the label adopts it below, so the two do not both own it.
    if (ProjectData *data = model())
        data->removeLineLabel(m_label->loadData());
    if (hasRun())
        m_label->adoptRecord();
}

// --- AddTextCommand ---------------------------------------------------------------------

AddTextCommand::AddTextCommand(const QPointF &pos, EditorScene *scene, const QString &text)
    : SceneCommand(scene)
    , m_note(new TextItem(scene))
    , m_text(text)
    , m_position(scene->snapToGrid(pos))
{
    // Comes first because it loads the notes' SVG and gives the note its renderer, before the
    // element to draw from it is chosen.
    joinSceneNotes();
    m_note->setSvgElement(scene->notesElementId());
    m_note->setText(text);
}

// The stored position is snapped as well, so a record that is off the grid gets the snapped place
// when apply stores the position.
AddTextCommand::AddTextCommand(TextItemLoadData_t *record, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_note(new TextItem(record, scene))
    , m_position(scene->snapToGrid(QPointF(record->itemPosX, record->itemPosY)))
    , m_loaded(true) // the record is the model's, whatever the caller's flag
{
    Q_UNUSED(loaded)
    joinSceneNotes();
}

// Enters the note in the scene's list at construction, not in apply. A note already listed returns
// early and keeps the renderer it has.
void AddTextCommand::joinSceneNotes()
{
    if (scene()->notes().contains(m_note))
        return;
    scene()->loadNotesSvg();
    scene()->notes().append(m_note);
    m_note->setSvgRenderer(scene()->notesRenderer());
}

AddTextCommand::~AddTextCommand()
{
    if (!m_inScene && !sceneGone())
        delete m_note;
}

void AddTextCommand::apply()
{
    if (sceneGone())
        return;
    m_note->setZValue(NoteZ);
    m_note->setPos(m_position);
    // Stored before the record is handed over below, so the model receives it with the current
    // place.
    m_note->storePosition();
    scene()->addItem(m_note);
    m_inScene = true;
    scene()->showNotes();
    m_note->setVisible(true);
    clearSelection();
    repaint();
    setText(QObject::tr(" ,Add Note"));
    if (!m_loaded)
        if (ProjectData *data = model()) {
            TextItemLoadData_t *record = m_note->takeRecord();
            if (!data->textItems.contains(record))
                data->textItems.append(record);
        }
}

void AddTextCommand::revert()
{
    if (sceneGone())
        return;
    // Kept for a redo exactly as it is, without snapping again.
    m_position = m_note->pos();
    scene()->removeItem(m_note);
    m_inScene = false;
    repaint();
    if (ProjectData *data = model())
        data->removeTextItem(m_note->loadData());
    if (hasRun())
        m_note->adoptRecord();
}

// --- AddBGroupRectCommand ----------------------------------------------------------------

AddBGroupRectCommand::AddBGroupRectCommand(qreal x1, qreal y1, qreal x2, qreal y2, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_topLeft(qMin(x1, x2), qMin(y1, y2))
    , m_bottomRight(qMax(x1, x2), qMax(y1, y2))
{
    // The flag says the group needs no dialog (a pasted group); its record is new all the same.
    // The new group's dialog is part of this command: its answer marks nothing by itself.
    scene->beginCommand();
    // The corners may come in any order: (300, 50) and (100, 200) give a top left of (100, 50) and
    // a size of 200 by 150. toRect rounds to whole numbers. The QPointer becomes null if the
    // widget deletes itself during this call.
    myBRectWidget = new BlockGroupRectWidget(QRectF(m_topLeft, m_bottomRight).toRect(), scene, loaded);
    scene->endCommand();
    afterMaking();
}

// The bottom right follows from the record: a group at (100, 50) of 200 by 150 ends at (300, 200).
AddBGroupRectCommand::AddBGroupRectCommand(BlockGroupRectLoadData_t *record, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_topLeft(record->itemPosX, record->itemPosY)
    , m_bottomRight(m_topLeft + QPointF(record->width, record->height))
    , m_loaded(true) // the record is the model's, whatever the caller's flag
{
    myBRectWidget = new BlockGroupRectWidget(record, scene, loaded);
    afterMaking();
}

AddBGroupRectCommand::~AddBGroupRectCommand()
{
    // A group whose dialog was cancelled went by itself.
    if (!m_inScene && !sceneGone())
        delete myBRectWidget.data();
}

// Shared by both constructors, so a loaded group also switches the scene to moving items. A
// cancelled group leaves the mode as it was.
void AddBGroupRectCommand::afterMaking()
{
    if (!myBRectWidget)
        return;
    scene()->setMode(EditMode::MoveItem);
}

// Null when the group is gone, so callers must check it before they push the command; the paste
// code deletes the command in that case.
BlockGroupRectWidget *AddBGroupRectCommand::group() const
{
    return myBRectWidget;
}

bool AddBGroupRectCommand::isAccepted() const
{
    return myBRectWidget && myBRectWidget->isAccepted();
}

void AddBGroupRectCommand::apply()
{
    // Without its group the command does nothing, here and in revert, and m_inScene stays false.
    if (sceneGone() || !myBRectWidget)
        return;
    scene()->addItem(myBRectWidget);
    m_inScene = true;
    myBRectWidget->setPos(m_topLeft);
    myBRectWidget->storePosition();
    clearSelection();
    repaint();
    setText(QObject::tr(" ,Add Block Group"));
    if (!m_loaded)
        if (ProjectData *data = model()) {
            BlockGroupRectLoadData_t *record = myBRectWidget->takeRecord();
            if (!data->groupRects.contains(record))
                data->groupRects.append(record);
        }
}

void AddBGroupRectCommand::revert()
{
    if (sceneGone() || !myBRectWidget)
        return;
    // Only the top left is taken over for a redo; the size stays with the widget.
    m_topLeft = myBRectWidget->pos();
    scene()->removeItem(myBRectWidget);
    m_inScene = false;
    repaint();
    if (ProjectData *data = model())
        data->removeBgroupItems(myBRectWidget->loadData());
    if (hasRun())
        myBRectWidget->adoptRecord();
}
