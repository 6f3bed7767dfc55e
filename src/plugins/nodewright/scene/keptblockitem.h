#pragma once

#include "scene/itemtypes.h"

#include <QGraphicsItem>

struct KeptItemLoadData_t;

// Stands where a diagram holds a block this version cannot make (a type the gate
// catalogue does not know, a category without layout): its number and type. The record
// stays in the diagram's model as the file gave it and is written back unchanged; its
// links are kept in the model too. It is not built; it can be selected and deleted with
// its links.
class KeptBlockItem : public QGraphicsItem
{
public:
    // The record is the model's and stays so.
    explicit KeptBlockItem(const KeptItemLoadData_t *record);

    int type() const override { return ItemType::KeptBlock; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const KeptItemLoadData_t *record() const { return m_record; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    const KeptItemLoadData_t *m_record;
};
