#pragma once

#include <QPointer>
#include <QUndoCommand>

class Arrow;
class BaseItem;
class BlockNoManager;
class EditorScene;
class ProjectData;
struct BlockLoadData_t;

// What every diagram command shares: its scene, held so that a command left on the
// project's stack after its diagram closed does nothing; the diagram's model and
// numbering; and the moves of a block's numbers in and out of the numbering.
class SceneCommand : public QUndoCommand
{
public:
    explicit SceneCommand(EditorScene *scene, QUndoCommand *parent = nullptr);

    EditorScene *scene() const { return m_scene; }

protected:
    bool sceneGone() const { return m_scene.isNull(); }
    ProjectData *model() const;
    BlockNoManager *numbering() const;
    void repaint() const;
    void clearSelection() const;

    // The saved numbers go back into the numbering (a redo after an undo).
    static void restoreNumbers(BlockNoManager *numbers, BlockLoadData_t *record, int blockNo, int localNo);
    // The record's numbers leave the numbering; returns the local number it had.
    static int leaveNumbers(BlockNoManager *numbers, BlockLoadData_t *record);
    // A loaded or pasted block keeps its numbers when they are free, else gets new ones.
    static void reserveOrRenumber(BlockNoManager *numbers, BlockLoadData_t *record, int blockNo, int localNo);

    // Every link of a block, taken out of the scene: those the block keeps and, for a
    // pack, those only its ports know.
    static QList<Arrow *> detachAllLinks(BaseItem *block);

private:
    QPointer<EditorScene> m_scene;
};
