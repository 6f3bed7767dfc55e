#pragma once

#include "scene/itemtypes.h"

#include <QFont>
#include <QGraphicsObject>
#include <QList>
#include <QPixmap>
#include <QPolygonF>

class Arrow;
class EditorScene;
class LineLabelWidget;
class PortWidget;
class QAction;
class QMenu;
struct BlockLoadData_t;
struct FBlock_t;

// The base of every block on a diagram: it owns the block's record, makes its ports
// from the block type, offers the run-state menus and writes its position back.
// Painting is the subclasses'.
class BaseItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit BaseItem(EditorScene *scene, QGraphicsItem *parent = nullptr);
    ~BaseItem() override;

    QRectF boundingRect() const override { return m_bounds; }
    int type() const override { return ItemType::Base; }

    BlockLoadData_t *loadData() const { return m_block; }
    // The diagram's model holds the record now: the item no longer deletes it.
    void releaseRecord() { m_ownsRecord = false; }
    // Out of the model again (deleted, or its insertion undone): the item deletes it.
    void adoptRecord() { m_ownsRecord = true; }
    FBlock_t *fblock() const;
    int blockType() const;
    int blockNo() const;
    int gateType() const;
    quint8 optionByte() const;
    void setOptionByte(quint8 value);
    bool getBit(int n) const;
    void setBit(int n, bool on);
    // Slots outside the block's counts read 0xFFFF and are never written.
    quint16 getInput(int index) const;
    quint16 getOutput(int index) const;
    void setInput(int index, quint16 value);
    void setOutput(int index, quint16 value);
    PortWidget *inputPort(int index) const;
    PortWidget *outputPort(int index) const;
    int inputPinCount() const { return m_inputPinPositions.size(); }
    int outputPinCount() const { return m_outputPinPositions.size(); }
    QList<QPointF> inputPinPositions() const { return m_inputPinPositions; }
    QList<QPointF> outputPinPositions() const { return m_outputPinPositions; }
    QString blockText() const;
    void setBlockText(const QString &text);
    QString customBlockName() const;
    void setCustomBlockName(const QString &name);
    QString notes() const;
    void setNotes(const QString &notes);
    QString lineDescription() const;
    void setLineDescription(const QString &text);
    int lcdMenuState() const;
    void setLcdMenuState(int state);
    int localBlockNo() const;
    QString blockName() const { return m_blockName; }
    QString shortName() const { return m_shortName; }
    EditorScene *editorScene() const { return m_editorScene; }
    int lineDescriptionWidth() const { return m_lineDescriptionWidth; }
    QRect body() const { return m_body; }
    QFont titleFont() const { return m_titleFont; }
    QFont smallFont() const { return m_smallFont; }
    int inputCount() const { return m_inputCount; }
    int outputCount() const { return m_outputCount; }
    // The run-state menus, made on first use: a diagram of thousands of blocks opens
    // without thousands of menus.
    QMenu *onlineMenu() const;
    QMenu *simulationMenu() const;

    void showDialog();
    void addArrow(Arrow *arrow);
    // Lets the link free its target input and forgets it.
    void removeArrow(Arrow *arrow);
    // Detaches every link (for a deletion that undo can reverse) and returns them.
    QList<Arrow *> detachArrows();
    QList<Arrow *> links() const { return m_links; }
    // The line labels bound to this block (not owned).
    QList<LineLabelWidget *> &lineLabels() { return m_lineLabels; }
    void renumberOutputPorts();
    // The item's position into the record (truncated toward zero), and the links
    // re-routed; runs whenever the item's position changes.
    virtual void storePosition();
    void createPorts();
    // Every input and output slot unconnected, but for the slots that hold parameters
    // (string references, parse methods, truth tables, I/O numbers).
    void clearConnections();
    // Once: the title font shrinks until "ANDG" takes at most half the item's width,
    // never below 1 pt.
    void fitTitleFont();

signals:
    void inputIsSet(int index, int val);
    void outputIsSet(int index, int val);
    void shown();
    void updateBlockDialog();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void setRecord(BlockLoadData_t *record);
    void updateBounds();
    // A block picture read once per path (and size): every block of a type shares it.
    static QPixmap sharedPicture(const QString &path, const QSize &size = QSize());

    quint16 *m_inputs = nullptr;
    quint16 *m_outputs = nullptr;
    QString m_blockName;
    QString m_shortName;
    QString m_picturePath;
    QPixmap m_picture;
    QList<PortWidget *> m_inputPorts;
    QList<PortWidget *> m_outputPorts;
    QList<Arrow *> m_links;
    QList<LineLabelWidget *> m_lineLabels;
    quint8 m_tableInputs = 255;
    quint8 m_tableOutputs = 255;
    quint8 m_inputCount = 0;
    quint8 m_outputCount = 0;
    EditorScene *m_editorScene;
    QRect m_body{5, 0, 40, 40};
    QFont m_titleFont;
    QPolygonF m_outline;
    QList<QPointF> m_inputPinPositions;
    QList<QPointF> m_outputPinPositions;
    QRectF m_bounds;
    QFont m_smallFont;
    QMenu *m_itemMenu;
    int m_lineDescriptionWidth = 0;
    BlockLoadData_t *m_block;
    mutable QMenu *m_onlineMenu = nullptr;
    mutable QMenu *m_simulationMenu = nullptr;
    QAction *m_setValueAction;
    QAction *m_onlineViewAction;
    bool m_titleFontFitted = false;
    bool m_ownsRecord = true;
};
