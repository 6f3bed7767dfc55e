#pragma once

#include "scene/baseitem.h"

#include "model/libioconnectorloaddata.h"

#include <QPointer>

struct ArrowLoadData_t;
class ProjectData;
class ProjectDataTree;

// A block pack (a ".skvo" diagram of the project's block-pack folder) used as one
// block: one input port per link leaving the pack's input connector and one output
// port per link entering its output connector, each standing for an inner block's pin.
class BlockPackBlock : public BaseItem
{
    Q_OBJECT
public:
    struct PackRecord
    {
        LibIOConnectorLoadData_t input;
        LibIOConnectorLoadData_t output;
        QString fileName;
    };

    // A block read from a diagram file: it takes over the record.
    BlockPackBlock(BlockLoadData_t *loaded, EditorScene *scene);
    // A new block of the pack file (a plain name in the block-pack folder).
    BlockPackBlock(const QString &packFileName, EditorScene *scene);
    ~BlockPackBlock() override;

    int type() const override { return ItemType::PackBlock; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    bool isValid() const { return m_valid; }
    const PackRecord &packRecord() const { return m_pack; }
    ProjectData *packData() const { return m_packData; }
    QList<PortWidget *> innerInputs() const { return m_innerInputs; }
    QList<PortWidget *> innerOutputs() const { return m_innerOutputs; }
    QString packPath() const { return m_packPath; }
    // The connector connection an input or output pin stands for; -1 for no such pin.
    int pinConnection(bool input, int pin) const
    {
        return (input ? m_inputConnections : m_outputConnections).value(pin, -1);
    }

    // The name of the connector connection an input or output pin reaches, as painted.
    QString pinNamed(bool input, int pin) const
    {
        return input ? pinName(m_pack.input, m_inputConnections, pin) : pinName(m_pack.output, m_outputConnections, pin);
    }

    // The fbd type that identifies a pack by its name: CRC-16 (X.25) mod 32767 + 32767.
    static quint16 packIdentity(const QString &subRoutineName);
    // Forgets the parsed packs (they are parsed once per file version).
    static void clearPackCache();
    // Gives the ports the current numbers of the inner blocks they stand for (the
    // project renumbers a pack's inner blocks when it takes the pack's model).
    void followInnerNumbers();
    // The tree that lists the model from now on (it moves with its diagram).
    void setTree(ProjectDataTree *tree);
    // A link of the diagram's model that reaches a pin a pack placed in the scene no
    // longer has (its file changed): it is kept in the model, neither drawn nor built.
    // text, when given, names the pack instance and the pin.
    static bool reachesGonePin(const ArrowLoadData_t *record, const EditorScene *scene, QString *text = nullptr);
    // The input such a link from a gone output pin ends at counts as fed, or is free
    // again, as for a link kept for a missing pack.
    static void feedFromGonePin(EditorScene *scene, const ArrowLoadData_t *record, bool fed);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void build(const QString &fileName, bool loaded);
    // The model the project holds under this block's instance name, when no other
    // block owns it.
    ProjectData *heldModel() const;
    void layOut();
    // Takes the model over and makes the ports of its connector links.
    void readPack(ProjectData *model);
    void createVisiblePorts();
    // The name of the connector connection that a pin reaches.
    static QString pinName(const LibIOConnectorLoadData_t &connector, const QList<int> &connections, int pin);

    EditorScene *m_scene;
    PackRecord m_pack;
    bool m_valid = false;
    QString m_libDir;
    QString m_packPath;
    // Owned; the project's tree lists it while the block is placed and, when the
    // project goes first, deletes it with its own diagrams (the pointer then reads null).
    QPointer<ProjectData> m_packData;
    // The tree of the diagram the block is placed in: the block leaves it even when
    // its document has already gone.
    QPointer<ProjectDataTree> m_tree;
    QList<PortWidget *> m_innerInputs;
    QList<PortWidget *> m_innerOutputs;
    // The connector connection each pin stands for, in pin order.
    QList<int> m_inputConnections;
    QList<int> m_outputConnections;
};
