#pragma once

#include "scene/itemtypes.h"
#include "scene/ldialog.h"

#include <QFont>
#include <QGraphicsObject>
#include <QRect>

#include <memory>

class EditorScene;
struct BlockGroupRectLoadData_t;

namespace Ui {
class BlockGroupDialog;
}

// A titled, coloured rectangle drawn behind blocks to mark them as belonging together.
// Purely visual: it holds no items and moving it leaves the blocks in place.
class BlockGroupRectWidget : public QGraphicsObject
{
    Q_OBJECT
public:
    // A group read from a diagram file; the loader passes accepted = true.
    BlockGroupRectWidget(BlockGroupRectLoadData_t *record, EditorScene *scene, bool accepted);
    // A new group from the scene's drag. Unless accepted, its dialog runs at once, and
    // cancelling it deletes the group (deferred): check isAccepted() before keeping it.
    BlockGroupRectWidget(const QRect &rect, EditorScene *scene, bool accepted);
    ~BlockGroupRectWidget() override;

    int type() const override { return ItemType::BlockGroup; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    BlockGroupRectLoadData_t *loadData() const { return m_record; }
    // A new group owns its record until the diagram model takes it.
    BlockGroupRectLoadData_t *takeRecord();
    // Out of the model again: the group deletes its record.
    void adoptRecord() { m_ownsRecord = true; }
    QColor color() const { return m_color; }
    QString title() const;
    int width() const;
    int height() const;
    bool viewType() const;
    bool isAccepted() const { return m_accepted; }
    // The group's dialog, made (and filled) on first use.
    BDialog *dialog();

    void setColor(const QColor &colour);
    void setTitle(const QString &title);
    void setSelectable(bool selectable);
    void setViewType(bool outlineOnly);
    void storePosition();

signals:
    void deleteMe(QGraphicsItem *item);

public slots:
    void fillDialog();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_chooseColor_clicked();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void setUp();
    void showColour(const QColor &colour);
    void makeDialog();
    void applySelectable(bool selectable);

    bool m_resizeCursor = false;
    QPointF m_lastScenePos;
    QSizeF m_minimumSize{100, 100};
    bool m_resizing = false;
    bool m_hovered = false;
    EditorScene *m_scene;
    QRect m_rect;
    QRectF m_titleRect;
    QRectF m_lastTitleRect;
    BDialog *m_dialog = nullptr;
    std::unique_ptr<Ui::BlockGroupDialog> m_form;
    QColor m_color;
    QColor m_chosenColor;
    QFont m_titleFont;
    BlockGroupRectLoadData_t *m_record;
    bool m_ownsRecord = false;
    bool m_accepted;
};
