#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <functional>

class Arrow;
class BaseItem;
class BlockNoManager;
class BlockPackBlock;
class EditorScene;
class ProjectData;
struct BlockLoadData_t;

// What every diagram command shares: its scene, held so that a command that outlives
// its diagram does nothing; the diagram's model and numbering; the moves of a block's
// numbers in and out of the numbering; and the mark on the diagram when an undo or a
// redo changes it.
class SceneCommand : public QUndoCommand
{
public:
    explicit SceneCommand(EditorScene *scene, QUndoCommand *parent = nullptr);

    EditorScene *scene() const { return m_scene; }

    // The first run is the edit itself, which its caller reports; every later run, and
    // every undo of a change that ran, marks the diagram modified.
    void redo() final;
    void undo() final;

protected:
    virtual void apply() = 0;
    virtual void revert() = 0;
    // Whether the change has run at least once (a command that never ran is dropped
    // by its caller, whose undo only takes back what the constructor did).
    bool hasRun() const { return m_hasRun; }
    bool sceneGone() const { return m_scene.isNull(); }
    ProjectData *model() const;
    BlockNoManager *numbering() const;
    void repaint() const;
    void clearSelection() const;

    // The saved numbers go back into the numbering (a redo after an undo, the undo of a
    // delete). Another diagram of the project may have taken them meanwhile: the block
    // then gets new ones as a paste does, its output ports follow, and the editor says so.
    // A block's line label taken meanwhile gets a free one, as in a paste.
    void putBackNumbers(BaseItem *block, int blockNo, int localNo) const;
    // The record's numbers leave the numbering; returns the local number it had.
    static int leaveNumbers(BlockNoManager *numbers, BlockLoadData_t *record);
    // A loaded or pasted block keeps its numbers when they are free, else gets new ones
    // (without keepNumber, a new block number in any case). A local number is also taken
    // when nameTaken says so (a pack instance's name).
    static void reserveOrRenumber(BlockNoManager *numbers, BlockLoadData_t *record, int blockNo, int localNo,
                                  const std::function<bool(int)> &nameTaken = {}, bool keepNumber = true);
    // The lowest free local number, passing those whose name nameTaken says is held.
    static void chooseLocalNo(BlockNoManager *numbers, BlockLoadData_t *record,
                              const std::function<bool(int)> &nameTaken);
    // Whether the project holds another model under the pack's name with that local number
    // (a pack or the stand-in of a missing one).
    std::function<bool(int)> instanceNameTaken(BaseItem *pack) const;
    // A pack's model joins the project under its instance name, pack name and local
    // number; the pack's ports follow the inner numbers the project gives.
    void joinProject(BlockPackBlock *pack) const;
    // The pack's model leaves the project; a model of another under its name stays.
    void leaveProject(BlockPackBlock *pack) const;

    // Every link of a block, taken out of the scene: those the block keeps and, for a
    // pack, those only its ports know.
    static QList<Arrow *> detachAllLinks(BaseItem *block);

private:
    QPointer<EditorScene> m_scene;
    bool m_hasRun = false;
};
