#pragma once

#include "sceneedit/scenecommand.h"

#include <QPointF>
#include <QString>

class BaseItem;
class BlockPackBlock;
class ChildItem;
class ContactCoilWidget;

// Adds an FBD block: a new one, a copy of a pasted one or one read from a diagram.
// Out of the scene (not yet added, or undone) the block and its record are the
// command's.
class AddCommand : public SceneCommand
{
public:
    AddCommand(int fbdType, const QPointF &pos, EditorScene *scene, bool loaded);
    AddCommand(BaseItem *source, EditorScene *scene);
    // A paste of the block the record holds (a copied block's, or one a cut kept), at pos:
    // with keepNumber, under the source's numbers while they are free.
    AddCommand(const BlockLoadData_t &source, const QPointF &pos, EditorScene *scene, bool keepNumber = true);
    AddCommand(BlockLoadData_t *record, int x, int y, EditorScene *scene, bool loaded);
    ~AddCommand() override;

    ChildItem *item() const { return m_item; }

protected:
    void apply() override;
    void revert() override;

private:
    bool m_inScene = false;
    bool m_firstRedo = false;
    bool m_loaded = false;
    ChildItem *m_item = nullptr;
    int m_fbdType = -1;
    int m_blockNo = -1;
    int m_localNo = -1;
    QPointF m_position;
};

// Adds a ladder contact or coil; owns it out of the scene as AddCommand does.
class AddContactCoilCommand : public SceneCommand
{
public:
    AddContactCoilCommand(const QPointF &pos, int kind, EditorScene *scene, bool loaded, bool addAlways);
    AddContactCoilCommand(BlockLoadData_t *record, EditorScene *scene, bool loaded);
    ~AddContactCoilCommand() override;

    ContactCoilWidget *item() const { return m_item; }

protected:
    void apply() override;
    void revert() override;

private:
    bool m_inScene = false;
    bool m_firstRedo = false;
    ContactCoilWidget *m_item = nullptr;
    int m_blockNo = -1;
    int m_localNo = -1;
    QPointF m_position;
    bool m_loaded = false;
    bool m_fromModel = false;
};

// Adds a block-pack block. A pack that could not be read numbers nothing and is not
// to be pushed. Out of the scene the pack item and its record are the command's.
class AddSubRoutineCommand : public SceneCommand
{
public:
    AddSubRoutineCommand(const QString &packFileName, const QPointF &pos, EditorScene *scene, bool loaded);
    AddSubRoutineCommand(BlockLoadData_t *record, int x, int y, EditorScene *scene, bool loaded);
    ~AddSubRoutineCommand() override;

    BlockPackBlock *item() const { return m_item; }
    bool isValid() const;

protected:
    void apply() override;
    void revert() override;

private:
    bool m_inScene = false;
    bool m_firstRedo = false;
    bool m_loaded = false;
    BlockPackBlock *m_item = nullptr;
    int m_blockNo = -1;
    int m_localNo = -1;
    QPointF m_position;
};
