#pragma once

#include "scene/conductorprofile.h"
#include "scene/itemtypes.h"

#include <QGraphicsPathItem>
#include <QHash>
#include <QObject>

class BaseItem;
class ConductorSegment;
class EditorScene;
class PortWidget;
class QAction;
class QMenu;
struct ArrowLoadData_t;

// A link from an output port to an input port: it writes its source's number into the
// target input (all the compiler sees of a wire), routes at right angles and shows live
// state in simulation and online view.
class Arrow : public QObject, public QGraphicsPathItem
{
    Q_OBJECT
public:
    // Whether the link can be made.
    enum Status {
        Ready = 0,
        StartBlockMissing = 1,
        EndBlockMissing = 2,
        ConnectionGiven = 3,
        InputFed = 4,
        PortMissing = 5,
        ConnectorsJoined = 6
    };

    // A link read from a file, bound to the ports its record names; status() tells
    // why it could not be, for the loader to report.
    Arrow(ArrowLoadData_t *record, EditorScene *scene, QGraphicsItem *parent = nullptr);
    // A link the user drew.
    Arrow(PortWidget *startPort, PortWidget *endPort, QGraphicsItem *parent = nullptr);
    ~Arrow() override;

    // Whether a link from start to end may be drawn, in a diagram and in a pack alike,
    // by the mouse or from a file: Ready; InputFed when end is an input that takes one
    // link and has one already (a contact or coil takes any number); ConnectionGiven
    // when start is a pack's input connection that feeds a gate already; ConnectorsJoined
    // when it would feed the pack's output connector straight.
    static Status mayLink(const PortWidget *start, const PortWidget *end);

    // The block or pack a record's link ends at (null when none has its number), and
    // the input port it names there (null when the block has no such pin).
    static BaseItem *endOfRecord(const ArrowLoadData_t *record, EditorScene *scene, PortWidget **port);
    // The item a record's link starts at (a line label, block, contact, connector or
    // pack; null at the power rail and when none has its number or id), and the output
    // port it names there.
    static QGraphicsItem *startOfRecord(const ArrowLoadData_t *record, EditorScene *scene, PortWidget **port);

    int type() const override { return ItemType::Link; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    virtual double hitWidth() const { return 60.0; }
    virtual QPainterPath hitArea() const;
    virtual QPainterPath outline(double width) const;
    virtual bool isNear(const QPointF &point) const;
    virtual int highlight() const { return m_highlight; }
    virtual void setHighlight(int highlight);

    ArrowLoadData_t *loadData() const { return m_record; }
    // A drawn link owns its new record until the diagram's model takes it.
    ArrowLoadData_t *takeRecord();
    // Out of the model again: the link deletes its record.
    void adoptRecord() { m_ownsRecord = true; }
    int status() const { return m_status; }
    bool isCommitted() const { return m_committed; }
    bool isDetached() const { return m_detached; }
    PortWidget *startPort() const { return m_startPort; }
    PortWidget *endPort() const { return m_endPort; }
    BaseItem *startBlock() const;
    BaseItem *endBlock() const;
    int outputConnectPoint() const;
    int inputConnectPoint() const;
    void setStartPort(PortWidget *port);
    // An attached link starts at another port from now on: the ports' peers and links
    // follow and the target gets the new source (a contact or coil in its sources).
    void moveStart(PortWidget *port);
    // The "Reset Line" menu, made on first use.
    QMenu *menu() const;
    double handleSize() const { return m_handleSize; }
    bool hasProfile(int quadrant) const { return !m_profiles.value(quadrant).isNull(); }

    // The record's ends as the ports give them: block numbers, pins and, at a block
    // pack, the pack and its pin (a block came back under other numbers).
    void writeEnds();
    void attach();
    void commit();
    void release();
    void detach();

    void updatePath(const QRectF &rect = QRectF());
    void generateDefaultPath(const QPointF &startAnchor, int startFacing, const QPointF &endAnchor, int endFacing);
    void applyProfile(const QPointF &startAnchor, int startFacing, const QPointF &endAnchor, int endFacing);
    void saveProfile();
    void segmentsFromPoints(const QList<QPointF> &points);
    void rebuildPath();
    QList<QPointF> pathPoints() const;
    // Points of this link that touch another link of its ports (not at a like bend).
    QList<QPointF> junctions() const;

public slots:
    void resetConductors();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void refreshConnectedFlags() const;
    int connectLoaded();
    void setupLink();
    int quadrant() const;
    QPointF anchorOf(const PortWidget *port) const;
    // The number the start puts on the wire: 0xFFFE from a busbar, else its port value.
    int sourceValue() const;
    bool endIsContactCoil() const;
    // The source leaves a contact or coil only when no other link brings it.
    void dropContactCoilSource();

    BaseItem *m_startItem = nullptr;
    BaseItem *m_endItem = nullptr;
    mutable QMenu *m_menu = nullptr;
    int m_status = Ready;
    bool m_committed = false;
    bool m_detached = false;
    EditorScene *m_editorScene = nullptr;
    PortWidget *m_startPort = nullptr;
    PortWidget *m_endPort = nullptr;
    ArrowLoadData_t *m_record = nullptr;
    bool m_ownsRecord = false;
    QPointF m_pressPos;
    bool m_movingPoint = false;
    bool m_movingSegment = false;
    double m_savedZ = 0;
    ConductorSegment *m_grabbedSegment = nullptr;
    bool m_profileChanged = false;
    QHash<int, ConductorProfile> m_profiles;
    double m_handleSize = 1.0;
    int m_highlight = 0;
};
