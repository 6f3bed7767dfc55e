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
    BlockLoadData_t *referencedBlock() const { return m_block; }
    ConnectionWidget *port() const { return m_port; }
    QString text() const { return m_text; }
    bool isBound() const { return m_bound; }
    void setLabelId(int id);
    // A new port for the block (or none); the caller moves the links and drops the old one.
    ConnectionWidget *setReference(BlockLoadData_t *block, bool skip = false);
    void removeReference();
    void restoreReference();
    // Stands for the block from now on, its links moved to the new port (null: none).
    void bindTo(BlockLoadData_t *block);
    // The Line Definition the label names while unbound, and is bound again by.
    QString rememberedLine() const;
    void setRememberedLine(const QString &line);
    void recheckReference();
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
    // The referenced record while the tree still holds it; null otherwise.
    BlockLoadData_t *heldBlock() const;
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
    BlockLoadData_t *m_block = nullptr;
    QString m_text;
    QFont m_font;
    int m_tagWidth = TagWidth;
    int m_textLength = 0;
    bool m_placed = false;
    QRectF m_textRect;
    QRectF m_lastTextRect;
    bool m_bound = false;
    LLabelLoadData_t *m_record;
    bool m_ownsRecord = false;
};
