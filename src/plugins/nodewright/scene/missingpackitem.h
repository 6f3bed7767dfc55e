#pragma once

#include "scene/baseitem.h"

#include <QSet>

struct ArrowLoadData_t;

// Stands where a block pack is placed whose file cannot be read (or is refused): its
// instance name and "file missing" (or "refused"). It holds the pack's record, which
// stays in the diagram's model with the links kept for it, and is selected, moved and
// deleted as the pack would be.
// It has no ports: the kept links are drawn to its edge (KeptLinkItem).
class MissingPackItem : public BaseItem
{
    Q_OBJECT
public:
    // The record is the model's and stays so.
    MissingPackItem(BlockLoadData_t *record, EditorScene *scene);

    int type() const override { return ItemType::MissingPack; }
    // The pack's file reads but is refused for what it holds: the stand-in says
    // "refused" and shows the reason, not "file missing".
    void setRefusal(const QString &reason);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The block numbers of the missing packs the scene shows.
    static QSet<int> numbersIn(const EditorScene *scene);
    // A link kept for a missing pack: one of its ends is at one of those numbers, or it
    // is in the older form (no pack fields) and starts at no block of the scene, as a
    // link from a pack's inner output was written.
    static bool isKept(const ArrowLoadData_t *record, const EditorScene *scene, const QSet<int> &missing);
    // The missing pack a kept link starts at: the one its record names; for the older
    // form, the one whose other links name the same inner block, else the only one.
    // -1 when it cannot be told or the link starts elsewhere.
    static int keptStartPack(const ArrowLoadData_t *record, const EditorScene *scene, const QSet<int> &missing);
    // The input a kept link from a missing pack ends at counts as fed, as a drawn
    // link's input does: with fed, a free input takes the link's source; without,
    // an input holding that source is free again.
    static void feedInput(EditorScene *scene, const ArrowLoadData_t *record, const QSet<int> &missing, bool fed);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool m_refused = false;
};
