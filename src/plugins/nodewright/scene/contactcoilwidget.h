#pragma once

#include "scene/baseitem.h"

#include <QPointer>

class ContactCoilDialog;

// A ladder contact or coil: a block of fbd type 134 standing for one of four kinds and
// referring to another block of the project; links into it collect sources.
class ContactCoilWidget : public BaseItem
{
    Q_OBJECT
public:
    enum Kind { Contact = 1, Coil = 2, InvertedContact = 3, InvertedCoil = 4 };
    static constexpr int FbdType = 134;
    static constexpr quint16 BusbarSource = 0xFFFE;

    // A loaded item takes over its record.
    ContactCoilWidget(BlockLoadData_t *record, EditorScene *scene);
    // A new item refers to the first block whose line label holds "DI0" (contacts) or
    // "DQ0" (coils).
    ContactCoilWidget(int kind, EditorScene *scene);

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ItemType::ContactCoil; }

    int kind() const;
    bool isContact() const;
    // The referenced block, looked up by its number: a block whose diagram left the
    // project is never read.
    BlockLoadData_t *reference() const;
    void setSource(int value);
    void removeSource(int value);
    // The text under the item: the own block number and the referenced block, or ">".
    QString referenceText() const;
    // The value box's text in a run state (simulation shows the engine value, inverted
    // kinds the opposite logic value).
    QString valueText(int runState) const;
    static QString shownValue(const QString &engineValue, int kind);
    // Chooses the referenced block through the selection dialog.
    void chooseReference();

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void init();

    QFont m_font;
    int m_textWidth = 5;
    QRectF m_textBounds;
    QRectF m_lastTextBounds;
    QPointer<ContactCoilDialog> m_dialog;
};
