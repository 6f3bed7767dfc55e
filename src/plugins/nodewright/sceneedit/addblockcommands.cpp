/*
 * Puts function blocks, ladder contacts and coils, and block packs on a diagram as undoable steps.
 * Each constructor builds the item and settles its numbers up front; apply() then places it in the
 * scene and hands its record to the model, and revert() takes both back and keeps the position and
 * numbers for the next apply(). Whether the item is in the scene decides who deletes it, and
 * ownership of the record passes between item and model with each step. Once the scene is gone,
 * apply, revert and the destructors leave the item alone.
 */
#include "sceneedit/addblockcommands.h"

#include "blockdialogs/childitem.h"
#include "scene/blockpackblock.h"
#include "scene/contactcoilwidget.h"
#include "scene/editorscene.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/projectdata.h"

// --- AddCommand ----------------------------------------------------------------------

AddCommand::AddCommand(int fbdType, const QPointF &pos, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_loaded(loaded)
    , m_fbdType(fbdType)
    , m_position(scene->snapToGrid(pos))
{
    m_item = new ChildItem(fbdType, scene);
    BlockLoadData_t *record = m_item->loadData();
    // The numbers come before the names, which are built from the local number: short name "AND"
    // with local number 3 gives the custom name "AND3" and the line description "#AND3".
    m_blockNo = numbering()->assignBlockNo(record);
    m_localNo = numbering()->chooseLocalBlockNo(record);
    m_item->renumberOutputPorts();
    m_item->setCustomBlockName(m_item->shortName() + QString::number(record->localBlockNo));
    m_item->setLineDescription(QLatin1Char('#') + m_item->customBlockName());
    m_firstRedo = true;
}

// Works from a copy of the source's record and its current position. The defaults apply: not
// loaded, and the source's numbers are kept if they are free.
AddCommand::AddCommand(BaseItem *source, EditorScene *scene)
    : AddCommand(*source->loadData(), source->pos(), scene)
{
}

AddCommand::AddCommand(const BlockLoadData_t &source, const QPointF &pos, EditorScene *scene, bool keepNumber)
    : SceneCommand(scene)
    , m_fbdType(source.blockType())
    , m_position(scene->snapToGrid(pos))
{
    // The source's record whole: parameters, settings, names and notes.
    m_item = new ChildItem(new BlockLoadData_t(source), scene);
    BlockLoadData_t *record = m_item->loadData();
    // Connections stay behind; parameters kept in slots come along.
    m_item->clearConnections();

    // The source's numbers when they are free (a cut), else new ones; a number taken
    // afresh is one no line label names.
    reserveOrRenumber(numbering(), record, record->blockNo(), source.localBlockNo, nullptr, keepNumber);
    // A block moved (it keeps its number) stays adjustable; a copy starts as a copied record does.
    record->adjustable = source.adjustable && record->blockNo() == source.blockNo();
    // Numbering may have changed the record, so the ports are renumbered after it and the members
    // below are read back from the record, not from the source.
    m_item->renumberOutputPorts();
    m_blockNo = record->blockNo();
    m_localNo = record->localBlockNo;
    m_firstRedo = true;
}

AddCommand::AddCommand(BlockLoadData_t *record, int x, int y, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_loaded(loaded)
    , m_fbdType(record->blockType())
    , m_position(scene->snapToGrid(QPointF(x, y)))
{
    m_item = new ChildItem(record, scene);
    // Without this the item would still count as owner of a record that the model holds.
    m_item->releaseRecord(); // the model's
    // A loaded record keeps the numbers it came with; any other has them reserved, or replaced
    // when they are taken.
    if (!loaded)
        reserveOrRenumber(numbering(), record, record->blockNo(), record->localBlockNo);
    m_item->renumberOutputPorts();
    m_blockNo = record->blockNo();
    m_localNo = record->localBlockNo;
    m_firstRedo = true;
}

AddCommand::~AddCommand()
{
    // QGraphicsScene owns the items added to it, so only an item outside the scene is the
    // command's to delete.
    if (!m_inScene && !sceneGone())
        delete m_item;
}

void AddCommand::apply()
{
    if (sceneGone())
        return;
    scene()->addItem(m_item);
    // The first run uses the numbers the constructor settled. A later one follows a revert() that
    // gave them up, so they are put back before the ports are renumbered.
    if (m_firstRedo)
        m_firstRedo = false;
    else if (!m_loaded)
        putBackNumbers(m_item, m_blockNo, m_localNo);
    m_item->renumberOutputPorts();
    m_item->setPos(m_position);
    clearSelection();
    repaint();
    setText(QObject::tr(" ,Add Block"));
    // Comes after setPos() and before the model gets the record, so that the record goes over with
    // the position already stored.
    m_item->storePosition();
    if (ProjectData *data = model()) {
        if (!m_loaded)
            data->addBlock(m_item->loadData());
        // Inside the model check on purpose: with no model to take the record, the item stays its
        // owner.
        m_item->releaseRecord(); // the model's record from now on
    }
    m_inScene = true;
}

void AddCommand::revert()
{
    if (sceneGone())
        return;
    m_item->detachArrows();
    m_position = m_item->pos(); // a redo puts it back there (a paste moved it)
    scene()->removeItem(m_item);
    m_inScene = false;
    // Read again here, as the number may have changed since the block was added. The local number
    // is whatever leaveNumbers() returns, and both go to putBackNumbers() on a redo.
    m_blockNo = m_item->blockNo();
    m_localNo = leaveNumbers(numbering(), m_item->loadData());
    repaint();
    if (ProjectData *data = model())
        data->removeBlock(m_item->loadData());
    // The model has let go of the record, so the item owns it until the next apply() releases it
    // again.
    if (hasRun())
        m_item->adoptRecord();
}

// --- AddContactCoilCommand -------------------------------------------------------------

AddContactCoilCommand::AddContactCoilCommand(const QPointF &pos, int kind, EditorScene *scene, bool loaded,
                                             bool addAlways)
    : SceneCommand(scene)
    , m_position(pos)
    , m_loaded(loaded)
{
    Q_UNUSED(addAlways) // a new contact or coil always joins the model
    m_item = new ContactCoilWidget(kind, scene);
    // The position is used as given here; unlike the other two commands, this one does not snap it
    // to the grid.
    m_blockNo = numbering()->assignBlockNo(m_item->loadData());
    m_localNo = numbering()->chooseLocalBlockNo(m_item->loadData());
    m_item->renumberOutputPorts();
    m_firstRedo = true;
}

AddContactCoilCommand::AddContactCoilCommand(BlockLoadData_t *record, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_position(record->itemPosX, record->itemPosY)
    , m_loaded(loaded)
    , m_fromModel(true)
{
    // The position comes straight from the record, and m_fromModel is set so that apply() does not
    // add the record to the model a second time.
    m_item = new ContactCoilWidget(record, scene);
    m_item->releaseRecord(); // the model's
    if (!loaded)
        reserveOrRenumber(numbering(), record, record->blockNo(), record->localBlockNo);
    m_item->renumberOutputPorts();
    m_blockNo = record->blockNo();
    m_localNo = record->localBlockNo;
    m_firstRedo = true;
}

AddContactCoilCommand::~AddContactCoilCommand()
{
    if (!m_inScene && !sceneGone())
        delete m_item;
}

void AddContactCoilCommand::apply()
{
    if (sceneGone())
        return;
    scene()->addItem(m_item);
    if (m_firstRedo)
        m_firstRedo = false;
    else if (!m_loaded)
        putBackNumbers(m_item, m_blockNo, m_localNo);
    m_item->setPos(m_position);
    clearSelection();
    repaint();
    setText(m_item->isContact() ? QObject::tr(" ,Add Contact") : QObject::tr(" ,Add Coil"));
    m_item->storePosition();
    // A new contact or coil joins the model whatever flags its caller passed; a loaded
    // one is the model's already.
    if (ProjectData *data = model()) {
        // The contains() test keeps a record that is already among the model's blocks from being
        // listed twice.
        if (!m_fromModel && !data->blocks.contains(m_item->loadData()))
            data->addBlock(m_item->loadData());
        m_item->releaseRecord();
    }
    m_inScene = true;
}

void AddContactCoilCommand::revert()
{
    if (sceneGone())
        return;
    // Links are detached while the item is still in the scene.
    m_item->detachArrows();
    m_position = m_item->pos();
    scene()->removeItem(m_item);
    m_inScene = false;
    m_blockNo = m_item->blockNo();
    m_localNo = leaveNumbers(numbering(), m_item->loadData());
    repaint();
    if (ProjectData *data = model())
        data->removeBlock(m_item->loadData());
    if (hasRun())
        m_item->adoptRecord();
}

// --- AddSubRoutineCommand ---------------------------------------------------------------

AddSubRoutineCommand::AddSubRoutineCommand(const QString &packFileName, const QPointF &pos, EditorScene *scene,
                                           bool loaded)
    : SceneCommand(scene)
    , m_loaded(loaded)
    , m_position(scene->snapToGrid(pos))
{
    m_item = new BlockPackBlock(packFileName, scene);
    // An unreadable pack leaves both numbers at -1. As apply() then does nothing, the item never
    // enters the scene and the destructor deletes it.
    if (!m_item->isValid())
        return;
    m_firstRedo = true;
    m_blockNo = numbering()->assignBlockNo(m_item->loadData());
    // The instance name contains the local number, so the number is chosen with a check for names
    // already taken.
    chooseLocalNo(numbering(), m_item->loadData(), instanceNameTaken(m_item));
    m_localNo = m_item->localBlockNo();
}

AddSubRoutineCommand::AddSubRoutineCommand(BlockLoadData_t *record, int x, int y, EditorScene *scene, bool loaded)
    : SceneCommand(scene)
    , m_loaded(loaded)
    , m_position(scene->snapToGrid(QPointF(x, y)))
{
    m_item = new BlockPackBlock(record, scene);
    m_item->releaseRecord(); // the model's
    // Tested only after the record is released, so that an invalid item does not go on owning the
    // model's record.
    if (!m_item->isValid())
        return;
    if (!loaded)
        reserveOrRenumber(numbering(), record, record->blockNo(), record->localBlockNo);
    m_blockNo = record->blockNo();
    m_localNo = record->localBlockNo;
    m_firstRedo = true;
}

AddSubRoutineCommand::~AddSubRoutineCommand()
{
    if (!m_inScene && !sceneGone())
        delete m_item;
}

bool AddSubRoutineCommand::isValid() const
{
    return m_item && m_item->isValid();
}

void AddSubRoutineCommand::apply()
{
    if (sceneGone() || !isValid())
        return;
    BlockLoadData_t *record = m_item->loadData();
    scene()->addItem(m_item);
    if (m_firstRedo)
        m_firstRedo = false;
    else if (!m_loaded)
        putBackNumbers(m_item, m_blockNo, m_localNo);
    // A new pack lands beside the click; a redo puts it back where the undo found it.
    m_item->setPos(m_loaded || hasRun() ? m_position : m_position + QPointF(10, 10));
    // The instance name is the one the diagram file gives back: pack name and local number.
    joinProject(m_item);
    clearSelection();
    setText(QObject::tr(" ,Add BlockPack"));
    // Only a pack that was not loaded is appended; a loaded one's record is the model's already.
    if (!m_loaded) {
        if (ProjectData *data = model())
            data->blockPacks.append(record);
    }
    // Applies to loaded and new packs alike, hence outside the test above.
    if (model())
        m_item->releaseRecord();
    m_inScene = true;
}

void AddSubRoutineCommand::revert()
{
    // An invalid pack was never added, so there is nothing to take out.
    if (sceneGone() || !isValid())
        return;
    detachAllLinks(m_item);
    // Holds the place after the first offset: a pack with a snapped click at (100, 50) stands at
    // (110, 60), and if not moved that is what is kept. The redo adds no second offset, because
    // hasRun() is true by then.
    m_position = m_item->pos();
    m_blockNo = m_item->blockNo();
    m_localNo = leaveNumbers(numbering(), m_item->loadData());
    leaveProject(m_item);
    scene()->removeItem(m_item);
    m_inScene = false;
    if (ProjectData *data = model())
        data->removeBlockPack(m_item->loadData());
    if (hasRun())
        m_item->adoptRecord();
}
