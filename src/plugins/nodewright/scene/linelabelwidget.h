#pragma once

#include "scene/itemtypes.h"

#include <QFont>

#include <QGraphicsObject>
#include <QPointer>
#include <QPolygonF>

class Arrow;
class ConnectionWidget;
class EditorScene;
#include "scene/ldialog.h"
class PortWidget;
struct BlockLoadData_t;
struct LLabelLoadData_t;

namespace Ui {
class LineLabelDialog;
}

// A tagged arrow standing for the output of a block elsewhere in the project: links
// drawn from its one port carry the referenced block's number.
class LineLabelWidget : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr quint16 NoBlock = 0xFFFF;
    static constexpr int TagWidth = 70;

    // A loaded label, bound to the block its record names.
    LineLabelWidget(LLabelLoadData_t *record, EditorScene *scene, QGraphicsItem *parent = nullptr);
    // A new label with its own record and id; unbound unless deferred.
    LineLabelWidget(EditorScene *scene, QGraphicsItem *parent = nullptr, bool defer = false);
    ~LineLabelWidget() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ItemType::LineLabel; }

    LLabelLoadData_t *loadData() const { return m_record; }
    // The model takes the record of a new label.
    LLabelLoadData_t *takeRecord()
    {
        m_ownsRecord = false;
        return m_record;
    }
    // Out of the model again: the label deletes its record.
    void adoptRecord() { m_ownsRecord = true; }
    // The block of the project that the label's number names, asked each time; null
    // while the project holds none of that number.
    BlockLoadData_t *referencedBlock() const { return heldBlock(); }
    ConnectionWidget *port() const { return m_port; }
    QString text() const;
    bool isBound() const { return heldBlock() != nullptr; }
    void setLabelId(int id);
    // A new port for the block (or none); the caller moves the links and drops the old one.
    // With a block the label names its number from now on; without, it keeps the number
    // it names, shown without a block until one has it.
    ConnectionWidget *setReference(BlockLoadData_t *block, bool skip = false);
    // Names no block from now on ("No Reference").
    void removeReference();
    // Bound again by its number, else by the Line Definition it remembers.
    void restoreReference();
    // Stands for the block from now on, its links moved to the new port (null: none).
    void bindTo(BlockLoadData_t *block);
    // Names that number again (0xFFFF: none), as before a binding that is taken back.
    void nameNumber(int number);
    // The Line Definition the label names while unbound, and is bound again by.
    QString rememberedLine() const;
    void setRememberedLine(const QString &line);
    void recheckReference();
    // Shows the block its number names now, and feeds it to the inputs its links reach
    // (0xFFFF while none has the number); the record is left as it is.
    void refreshBinding();
    QList<Arrow *> detachLinks();
    void storePosition();
    // The value shown in the box in a run state, with its kind (-1: no box).
    QString valueText(int runState, int *kind) const;
    LDialog *dialog() const { return m_dialog; }

public slots:
    void allocAll();
    void deallocAll();
    void deallocDialog();
    void rejectedState();
    void on_buttonBox_accepted();

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void commonSetUp();
    // The project's block of the number the record names; null when none.
    BlockLoadData_t *heldBlock() const;
    // Gives the port the number it feeds and the name it shows for the block (or none).
    void showOnPort(ConnectionWidget *port, const BlockLoadData_t *block) const;
    // Moves every link from the old port to the new one and rewrites the inputs it feeds.
    void relinkPort(PortWidget *oldPort, PortWidget *newPort);
    // Binds to the block with a new port, the links moved (skip: as setReference).
    void rebind(BlockLoadData_t *block, bool skip);
    BlockLoadData_t *blockByLineDescription(const QString &text) const;
    void registerWith(BlockLoadData_t *block);
    void unregisterFrom(BlockLoadData_t *block);
    void markModified();

    Ui::LineLabelDialog *m_form = nullptr;
    QPointer<LDialog> m_dialog;
    EditorScene *m_scene;
    ConnectionWidget *m_port = nullptr;
    QPolygonF m_outline;
    QFont m_font;
    int m_tagWidth = TagWidth;
    int m_textLength = 0;
    bool m_placed = false;
    QRectF m_textRect;
    QRectF m_lastTextRect;
    LLabelLoadData_t *m_record;
    bool m_ownsRecord = false;
};
