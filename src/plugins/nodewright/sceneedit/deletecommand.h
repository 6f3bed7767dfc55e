#pragma once

#include "sceneedit/scenecommand.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>

class BaseItem;
class LineLabelWidget;
class QGraphicsItem;
struct ArrowLoadData_t;
struct KeptItemLoadData_t;

// Takes items out of the diagram with their links, and puts them all back on undo.
// The links kept for a missing pack go with the item at either of their ends, or alone
// when their drawn items are chosen; the links the model keeps at a kept block go with
// it. Block-
// pack connectors, ports and busbars stay where they are. What it took out is the
// command's, records included, until the undo puts it back.
class DeleteCommand : public SceneCommand
{
public:
    DeleteCommand(QGraphicsItem *item, EditorScene *scene, QUndoCommand *parent = nullptr);
    DeleteCommand(EditorScene *scene, QUndoCommand *parent = nullptr);
    ~DeleteCommand() override;

    QList<QGraphicsItem *> items() const { return m_items; }
    // The line labels of the scene that the last run left without their block, by block.
    const QHash<BaseItem *, QList<QPointer<LineLabelWidget>>> &unboundLabels() const { return m_boundLabels; }

protected:
    void apply() override;
    void revert() override;

private:
    // A kept record and where it stood in the model's list.
    template <typename Record>
    struct Kept
    {
        Record *record;
        int index;
    };
    using KeptLink = Kept<ArrowLoadData_t>;
    // The drawn kept links among the items give way to the records they draw.
    void chooseKeptLinks();
    // Takes the records of the kept blocks among the items out of the model.
    void takeKeptBlocks();
    // Takes the kept links at the items (and at the kept blocks taken) out of the model,
    // their inputs freed.
    void takeKeptLinks();
    // Puts them back where they stood, following the numbers their ends came back
    // under, and feeds their inputs again.
    void putBackKeptLinks(const QHash<int, int> &blockMoves, const QHash<int, int> &packMoves);

    QList<QGraphicsItem *> m_items;
    // The kept links chosen themselves (their drawn items come and go with every refresh).
    QList<const ArrowLoadData_t *> m_chosenKeptLinks;
    // The items the last run took out of the scene, held until the undo.
    QList<QGraphicsItem *> m_taken;
    // The kept links the last run took, in the model's order; the command's until the undo.
    QList<KeptLink> m_keptLinks;
    // The kept blocks' records the last run took, in the model's order; the command's until the undo.
    QList<Kept<KeptItemLoadData_t>> m_keptBlocks;
    QHash<BaseItem *, QList<QPointer<LineLabelWidget>>> m_boundLabels;
    int m_localNo = -1;
};

// Moves items between two sets of positions.
class MoveCommand : public SceneCommand
{
public:
    static constexpr int Id = 1234;

    MoveCommand(const QList<QGraphicsItem *> &items, const QList<QPointF> &oldPositions, QUndoCommand *parent = nullptr);

    int id() const override { return Id; }

protected:
    void apply() override;
    void revert() override;

private:
    void moveTo(const QList<QPointF> &positions);

    QList<QGraphicsItem *> m_items;
    QList<QPointF> m_oldPositions;
    QList<QPointF> m_newPositions;
};
