#pragma once

#include <QGraphicsPathItem>
#include <QPointer>

class BaseItem;
class EditorScene;
class PortWidget;
struct ArrowLoadData_t;

// A link the diagram keeps in its model without a link item, drawn dashed: one at a
// block pack whose file cannot be read (to the stand-in's edge), at a pack pin that is
// gone, or one the scene cannot draw (a second link into an input, a port the block does
// not have, a busbar the diagram has not). It shows where the kept link runs and that the input it feeds is taken; it
// can be selected and deleted like a link, and the model's record is what is saved.
class KeptLinkItem : public QGraphicsPathItem
{
public:
    enum { Type = QGraphicsItem::UserType + 35 };

    int type() const override { return Type; }
    // The model's record the item draws.
    const ArrowLoadData_t *record() const { return m_record; }

    // Draws the model's kept links anew: every link record that no link item of the
    // scene holds and whose end is in the scene.
    static void refresh(EditorScene *scene);
    // Whether both ends of a link record are in the scene: its end item, and its start
    // item, line label or busbar.
    static bool endsAreInScene(const ArrowLoadData_t *record, EditorScene *scene);
    // The drawn links follow their ends.
    static void follow(const QList<KeptLinkItem *> &items);

private:
    KeptLinkItem() = default;
    void updatePath();

    // An end: a port, else the edge of a pack or its stand-in.
    struct End
    {
        QPointer<PortWidget> port;
        QPointer<BaseItem> item;
    };
    static End endAt(EditorScene *scene, int packNo, int pin, int blockNo, int index, bool input);
    static QPointF pointOf(const End &end, bool input);

    const ArrowLoadData_t *m_record = nullptr;
    End m_start;
    End m_end;
};
