/*
 * Runs undoable edits of a diagram through one pattern: redo() and undo() wrap the subclass's
 * apply() and revert() between beginCommand() and endCommand() on the scene, and emit modified()
 * on every run but the first. The other methods serve those two steps. They move a block's number
 * and local number into and out of the BlockNoManager, register a pack's model in the
 * ProjectDataTree under a name built from its local number, and cut a block's links. A pack's
 * numbers must therefore be settled before joinProject() reads them.
 */
#include "sceneedit/scenecommand.h"

#include "sceneedit/clipboardactions.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/itemtypes.h"
#include "scene/portwidget.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/projectdatatree.h"

SceneCommand::SceneCommand(EditorScene *scene, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
{
}

namespace {
// Marks the scene as changed by a command for the length of a run.
class CommandRun
{
public:
    explicit CommandRun(EditorScene *scene) : m_scene(scene)
    {
        if (m_scene)
            m_scene->beginCommand();
    }
    ~CommandRun()
    {
        if (m_scene)
            m_scene->endCommand();
    }
    // A copy would call endCommand() a second time for one beginCommand().
    CommandRun(const CommandRun &) = delete;
    CommandRun &operator=(const CommandRun &) = delete;

private:
    // A guarded pointer: if the scene is destroyed during the run, the destructor finds null and
    // makes no call.
    QPointer<EditorScene> m_scene;
};
} // namespace

void SceneCommand::redo()
{
    // Read before m_hasRun is set below, so the first redo() gets false and a redo() after an
    // undo() gets true.
    const bool again = m_hasRun;
    CommandRun run(m_scene);
    apply();
    m_hasRun = true;
    // run is still alive here, so modified() goes out before endCommand().
    if (again && m_scene)
        emit m_scene->modified();
}

void SceneCommand::undo()
{
    CommandRun run(m_scene);
    revert();
    if (m_hasRun && m_scene)
        emit m_scene->modified();
}

ProjectData *SceneCommand::model() const
{
    return m_scene ? m_scene->projectData() : nullptr;
}

BlockNoManager *SceneCommand::numbering() const
{
    return m_scene ? m_scene->blockNoManager() : nullptr;
}

void SceneCommand::repaint() const
{
    if (m_scene)
        m_scene->update();
}

void SceneCommand::clearSelection() const
{
    if (m_scene)
        m_scene->clearSelection();
}

void SceneCommand::putBackNumbers(BaseItem *block, int blockNo, int localNo) const
{
    // The saved numbers are only a request. After reserveOrRenumber() the record holds what was
    // really given, and each test below compares the two: if 7 was saved and the record now says
    // 9, the notice reports 7 in use and 9 given.
    BlockNoManager *numbers = numbering();
    if (!numbers)
        return;
    BlockLoadData_t *record = block->loadData();
    const bool pack = block->type() == ItemType::PackBlock || block->type() == ItemType::MissingPack;
    // Only packs are registered by name in the project, so only they bring a name test.
    reserveOrRenumber(numbers, record, blockNo, localNo, pack ? instanceNameTaken(block) : nullptr);
    QStringList changes;
    // A block's default name follows its new local number.
    const bool renamed = block->type() == ItemType::Block && localNo >= 0 && record->localBlockNo != localNo;
    if (record->blockNo() != blockNo || renamed)
        block->renumberOutputPorts();
    if (record->blockNo() != blockNo) {
        changes << QObject::tr("Block number %1 is in use elsewhere: the block put back is number %2.")
                       .arg(blockNo)
                       .arg(record->blockNo());
    }
    // A negative localNo stands for no saved number, so a different one is not reported.
    if (localNo >= 0 && record->localBlockNo != localNo)
        changes << (pack ? QObject::tr("Block pack %1%2 is in use elsewhere: the pack put back is %1%3.")
                         : QObject::tr("%1%2 is in use elsewhere: the block put back is %1%3."))
                       .arg(block->shortName(), QString::number(localNo), QString::number(record->localBlockNo));
    // Its line label too, as a paste gives it one.
    const QString label = record->lineDescription;
    if (block->type() == ItemType::Block && !label.isEmpty()) {
        const QString free = ClipboardActions::uniqueLineDescription(scene(), label);
        if (free != label) {
            block->setLineDescription(free);
            changes << QObject::tr("Line label %1 is in use elsewhere: the block put back is labelled %2.")
                           .arg(label, free);
        }
    }
    // The notices come last, after all changes are made; without a main widget the changes stand
    // unreported.
    if (EditorShell *shell = scene()->mainWidget())
        for (const QString &change : qAsConst(changes))
            shell->showNotice(change);
}

std::function<bool(int)> SceneCommand::instanceNameTaken(BaseItem *pack) const
{
    ProjectDataTree *tree = scene() ? scene()->projectTree() : nullptr;
    // A pack whose file is missing has no model of its own.
    const ProjectData *own =
        pack->type() == ItemType::PackBlock ? static_cast<BlockPackBlock *>(pack)->packData() : nullptr;
    // The name tried is the short name plus the number, "Mix" and 4 giving "Mix4". The pack's own
    // model under that name does not count as taken; a missing pack has none, so any model found
    // does. The function keeps plain pointers and must not outlive the pack or the tree.
    return [pack, tree, own](int local) {
        const ProjectData *held = tree ? tree->getData(pack->shortName() + QString::number(local)) : nullptr;
        return held && held != own;
    };
}

void SceneCommand::leaveProject(BlockPackBlock *pack) const
{
    ProjectDataTree *tree = scene()->projectTree();
    // The lookup uses the pack's current name, so this has to run before joinProject() gives it a
    // new one.
    if (tree && numbering() && tree->getData(pack->customBlockName()) == pack->packData())
        numbering()->removeProjectData(tree, pack->customBlockName());
}

void SceneCommand::joinProject(BlockPackBlock *pack) const
{
    pack->setCustomBlockName(pack->shortName() + QString::number(pack->localBlockNo()));
    ProjectDataTree *tree = scene()->projectTree();
    // The name above is refreshed in any case; the model is added only if the tree does not
    // already hold this same one under it.
    if (tree && numbering() && tree->getData(pack->customBlockName()) != pack->packData()) {
        numbering()->appendNewProjectData(tree, pack->packData(), pack->customBlockName());
        pack->followInnerNumbers();
    }
}

int SceneCommand::leaveNumbers(BlockNoManager *numbers, BlockLoadData_t *record)
{
    // Read before the removals, so the result does not depend on what they do to the record.
    const int localNo = record->localBlockNo;
    if (numbers) {
        numbers->removeLocalBlockNo(record, localNo);
        numbers->unAssisgnBlockNo(record);
    }
    return localNo;
}

void SceneCommand::reserveOrRenumber(BlockNoManager *numbers, BlockLoadData_t *record, int blockNo, int localNo,
                                     const std::function<bool(int)> &nameTaken, bool keepNumber)
{
    if (!numbers)
        return;
    // A true checkBlockNo() is taken as "in use" and leads to a fresh number.
    if (!keepNumber || numbers->checkBlockNo(blockNo))
        numbers->assignBlockNo(record);
    else
        numbers->setBlockNo(record, blockNo);
    QList<int> *locals = numbers->listForBlockType(record->blockType());
    // A local number must be free in both places: the numbering's list for this block type and,
    // where a test is given, the names held in the project.
    const auto taken = [&](int local) { return locals->contains(local) || (nameTaken && nameTaken(local)); };
    if (!taken(localNo))
        numbers->setLocalBlockNo(record, localNo);
    else
        chooseLocalNo(numbers, record, nameTaken);
}

void SceneCommand::chooseLocalNo(BlockNoManager *numbers, BlockLoadData_t *record,
                                 const std::function<bool(int)> &nameTaken)
{
    // A name held by a model the numbering does not list stays taken: the next one.
    QList<int> passed;
    numbers->chooseLocalBlockNo(record);
    // Refused numbers stay listed during the search, so the next call moves past them, and are
    // released afterwards. With 1 and 2 listed and the name for 3 held, 3 is chosen and passed, 4
    // is kept, and 3 leaves the list again.
    while (nameTaken && nameTaken(record->localBlockNo)) {
        passed << record->localBlockNo;
        numbers->chooseLocalBlockNo(record);
    }
    QList<int> *locals = numbers->listForBlockType(record->blockType());
    for (int local : qAsConst(passed))
        locals->removeOne(local);
}

QList<Arrow *> SceneCommand::detachAllLinks(BaseItem *block)
{
    QList<Arrow *> links = block->detachArrows();
    QList<PortWidget *> ports;
    for (int i = 0; block->inputPort(i); ++i)
        ports << block->inputPort(i);
    for (int i = 0; block->outputPort(i); ++i)
        ports << block->outputPort(i);
    // A link can be known to the block and to a port, or to two ports; the contains() test takes
    // it out once.
    for (PortWidget *port : qAsConst(ports))
        for (Arrow *link : port->arrows())
            if (!links.contains(link)) {
                link->detach();
                // removeItem() does not delete the link but hands it to the caller, who finds it
                // in the returned list.
                if (link->scene())
                    link->scene()->removeItem(link);
                links.append(link);
            }
    return links;
}
