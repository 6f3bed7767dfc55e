/*
 * Places a block pack, a diagram saved in its own file, as a single block whose pins stand for
 * pins of blocks inside it. Both constructors go through build(), which finds the file, takes its
 * parsed content from a cache, lays out the body and gives the block a model of its own.
 * readPack() then makes an inner port for each pack pin and a visible port mirroring it, in the
 * same order. The cache, keyed by path, and the set of owned models are shared by the blocks; the
 * set keeps two blocks from owning one model. Separate functions recognise links whose pack pin is
 * gone.
 */
#include "scene/blockpackblock.h"

#include "model/projectdatatree.h"

#include "scene/blockpackfilesreader.h"
#include "scene/connectionwidget.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/missingpackitem.h"

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/blockpackpath.h"
#include "model/category.h"
#include "model/kvofileprocessor.h"
#include "model/programsettings.h"
#include "model/projectdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>

Q_LOGGING_CATEGORY(packLog, "lumaflow.scene.packs", QtWarningMsg)

namespace {
// The block has this many input and output slots, however many pins the pack connects.
constexpr int PackSlots = 8;
const QLatin1String PackSuffix(".skvo");

// A pack parsed once per file content.
struct ParsedPack
{
    // Tells an entry that has been filled from the blank one that packCache()[path] creates on
    // first access.
    bool read = false;
    // A file that could not be opened is remembered as well, so it is not handled again until it
    // can be read.
    bool readable = false;
    QByteArray bytes;
    bool valid = false;
    BlockPackBlock::PackRecord record;
    // A template shared by the blocks of this pack. build() copies it, because a placed block
    // changes and finally erases its own model.
    std::shared_ptr<const ProjectData> model;
};

QHash<QString, ParsedPack> &packCache()
{
    static QHash<QString, ParsedPack> cache;
    return cache;
}

// The pack models that placed blocks own.
QSet<const ProjectData *> &ownedModels()
{
    // heldModel() consults this before taking a model from the project. readPack() adds entries,
    // and a model's destroyed signal removes them.
    static QSet<const ProjectData *> models;
    return models;
}

void copyConnector(LibIOConnectorLoadData_t &to, const LibIOConnectorLoadData_t *from)
{
    // Clearing first means that a missing connector ends up empty, not with values from an earlier
    // pack.
    to = LibIOConnectorLoadData_t();
    if (!from)
        return;
    to.connectorType = from->connectorType;
    to.connectionNames = from->connectionNames;
    to.connectedFlags = from->connectedFlags;
    // The count is derived from the flags: true, false, true gives 2. layOut() sizes the body by
    // it.
    to.connectedCount = int(from->connectedFlags.count(true));
}

const ParsedPack *parsedPack(const QString &path)
{
    // Compared by content: two saves within a second that keep the size are two packs.
    QFile file(path);
    const bool readable = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? file.readAll() : QByteArray();
    file.close();
    // The returned pointer points into this hash, so it must not be kept past a change to the
    // cache; clearPackCache() would leave it dangling.
    ParsedPack &entry = packCache()[path];
    if (entry.read && entry.readable == readable && entry.bytes == bytes)
        return &entry;
    // Starting from a blank entry keeps the old record and model from surviving when the new
    // content is unreadable or refused.
    entry = ParsedPack();
    entry.read = true;
    entry.readable = readable;
    entry.bytes = bytes;
    if (!readable) {
        qCDebug(packLog) << "dosya acilamadi" << path;
        return &entry;
    }
    BlockPackFilesReader *reader = BlockPackFilesReader::instance();
    entry.valid = reader->parsePack(bytes);
    if (!entry.valid)
        return &entry;
    // Read straight after the successful parse, and copied by value, so the entry does not depend
    // on what the shared reader parses next.
    const BlockPackFilesReader::Pack *pack = reader->currentPack();
    copyConnector(entry.record.input, pack->input.get());
    copyConnector(entry.record.output, pack->output.get());
    entry.record.fileName = QFileInfo(path).fileName();
    // The load may give null. The entry can still be valid then, and build() lays the block out
    // but stops before making ports.
    ProjectData *model = KvoFileProcessor::loadFileData(bytes);
    if (model)
        model->packSource = bytes;
    // A pack refused for what it holds is placed nowhere.
    if (model && !blockPackRefusal(*model, path).isEmpty())
        entry.valid = false;
    // The model owns its records only through erase().
    entry.model.reset(model, [](const ProjectData *model) {
        // A shared_ptr given a null pointer together with a deleter still calls the deleter, so
        // null has to be handled here.
        if (!model)
            return;
        // The pointer is const only to protect the shared template from its users; erase() needs
        // it mutable.
        const_cast<ProjectData *>(model)->erase();
        delete model;
    });
    return &entry;
}
} // namespace

BlockPackBlock::BlockPackBlock(BlockLoadData_t *loaded, EditorScene *scene)
    : BaseItem(scene)
    , m_scene(scene)
{
    // The record must be in place before build(), which reads the local number from it. Passing
    // true lets the block take over a model the project already holds.
    setRecord(loaded);
    build(loaded->subRoutineName, true);
}

BlockPackBlock::BlockPackBlock(const QString &packFileName, EditorScene *scene)
    : BaseItem(scene)
    , m_scene(scene)
{
    loadData()->localBlockNo = 0;
    // The pack's name goes with the block, so that its identity is the pack's and the
    // block can be read back.
    loadData()->subRoutineName = packFileName;
    build(packFileName, false);
}

BlockPackBlock::~BlockPackBlock()
{
    // The project lists the pack's inner diagram while the pack is placed: it must not
    // keep a diagram that goes with this item.
    if (!m_packData)
        return;
    // The scene's tree comes first; m_tree serves when there is no scene or the scene has no tree.
    ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr;
    if (!tree)
        tree = m_tree;
    if (tree) {
        // Looked up by model, not by name, so a diagram listed under this block's name but with
        // another model is left alone. A null key means that the project does not list this one.
        const QString key = tree->getData()->key(m_packData);
        if (!key.isNull())
            tree->removeKvoData(key);
    }
    // Deleting alone would leak the records, and the project must have dropped its entry by now,
    // or it would list a dead diagram.
    m_packData->erase();
    delete m_packData.data();
}

quint16 BlockPackBlock::packIdentity(const QString &subRoutineName)
{
    const QByteArray utf8 = subRoutineName.toUtf8();
    // The length is the smaller of the UTF-8 byte count and the UTF-16 unit count, so a name with
    // non-ASCII letters is summed over its first bytes only: a two-letter name taking 3 bytes uses
    // 2. Summing all the bytes would change the identity of such packs.
    const int length = qMin(utf8.size(), subRoutineName.size());
    // The result lies between 32767 and 65533: a checksum of 0 gives 32767 and 65535 gives 32768.
    // It therefore never equals 0xFFFF. Two names can share an identity.
    return quint16(qChecksum(utf8.constData(), uint(length)) % 32767 + 32767);
}

void BlockPackBlock::clearPackCache()
{
    // Placed blocks are unaffected, since they hold copies of the record and models of their own;
    // the next build() reads its file again.
    packCache().clear();
}

void BlockPackBlock::build(const QString &fileName, bool loaded)
{
    m_libDir = ProgramSettings::instance()->getCurrentProjectLibDir();
    m_packPath = blockPackPath(m_libDir, fileName);
    const ParsedPack *parsed = m_packPath.isEmpty() ? nullptr : parsedPack(m_packPath);
    m_valid = parsed && parsed->valid;
    // An invalid block keeps its record but gets no slots or ports from here, and paint() draws
    // nothing for it.
    if (!m_valid)
        return;
    m_shortName = QString(fileName).remove(PackSuffix);
    m_pack = parsed->record;

    BlockLoadData_t *block = loadData();
    block->blockCategory = Category::SUBROUTINE_BLOK;
    block->outputType = Category::SUBROUTINE_IO;
    // The name joins the pack's name and the local number: "motor.skvo" with number 0 becomes
    // "motor0". heldModel() builds the same string to find the diagram in the project.
    m_blockName = m_shortName + QString::number(block->localBlockNo);
    block->customBlockName = m_blockName;
    // Type 0 is provisional; layOut() replaces it with the pack's identity.
    if (!block->fblock)
        block->setBlockType(0);
    block->init();
    // Taken after init(), so that the item's pointers match the record's arrays as init() leaves
    // them. The counts must be set before createVisiblePorts(), because setInput() and setOutput()
    // ignore slots outside them.
    m_inputs = block->inputs;
    m_outputs = block->outputs;
    m_inputCount = m_outputCount = PackSlots;
    layOut();
    if (!parsed->model)
        return;
    // A block read from a diagram takes the model the project already holds for its
    // instance: the diagram's links name that model's (renumbered) inner blocks.
    ProjectData *held = loaded ? heldModel() : nullptr;
    // Either way readPack() takes ownership, so the cached template itself must never be passed.
    readPack(held ? held : new ProjectData(*parsed->model));
}

ProjectData *BlockPackBlock::heldModel() const
{
    ProjectDataTree *tree = m_scene ? m_scene->projectTree() : nullptr;
    if (!tree)
        return nullptr;
    ProjectData *model = tree->getData(m_shortName + QString::number(loadData()->localBlockNo));
    // A model that another placed block owns is refused, or both blocks would delete it. The
    // caller then makes a fresh copy.
    return model && !ownedModels().contains(model) ? model : nullptr;
}

void BlockPackBlock::followInnerNumbers()
{
    // An output's number is its block's number plus its index, as for any block.
    const auto follow = [](const QList<PortWidget *> &ports, bool outputs) {
        // Visible ports share the inner blocks' records, so both sets arrive at the same numbers.
        // With an inner block now numbered 12, its input pins get 12 and its output with index 1
        // gets 13. Call this again whenever the inner blocks are renumbered.
        for (PortWidget *port : ports)
            if (port->block())
                port->setNumber(port->block()->blockNo() + (outputs ? port->index() : 0));
    };
    follow(m_innerInputs, false);
    follow(m_inputPorts, false);
    follow(m_innerOutputs, true);
    follow(m_outputPorts, true);
}

void BlockPackBlock::setTree(ProjectDataTree *tree)
{
    // The destructor falls back on this tree when it cannot get one from the scene.
    m_tree = tree;
}

namespace {
// A pin a pack placed in the scene as packNo no longer has; a link made to a
// connection is named by it, one whose connection the file gave unreadably by the block
// at its other end and what the file gave.
bool isGonePin(const EditorScene *scene, int packNo, quint32 index, qint32 connection, bool input, QString *text,
               const QStringList &unreadable = {}, int block = -1)
{
    // -1 marks a link end that does not belong to a pack.
    if (packNo == -1)
        return false;
    // The cast relies on the type filter in the lookup. No such pack in the scene is not a gone
    // pin: the answer is false.
    const auto *pack = static_cast<const BlockPackBlock *>(scene->blockItemWithNumber(packNo, {ItemType::PackBlock}));
    if (!pack || (input ? pack->inputPort(int(index)) : pack->outputPort(int(index))))
        return false;
    // Callers that need only the answer pass null and skip building the message.
    if (!text)
        return true;
    // The most specific reason wins: an unreadable connection, then a known connection number,
    // then an index marked GonePin, and last the plain index. Connection 3 reports "no input
    // connection 3", while connection -1 with index 2 reports "no input pin 2".
    const QString gone = connection == ArrowLoadData_t::UnreadableConnection
                             ? (input ? BlockPackBlock::tr("%1: the link from block %2 gives its input connection as "
                                                           "%3, which names none")
                                      : BlockPackBlock::tr("%1: the link to block %2 gives its output connection as "
                                                           "%3, which names none"))
                                   .arg(pack->customBlockName())
                                   .arg(block)
                                   .arg(ArrowLoadData_t::quoted(unreadable))
                             : connection != -1
                             ? (input ? BlockPackBlock::tr("%1 has no input connection %2 any more")
                                      : BlockPackBlock::tr("%1 has no output connection %2 any more"))
                                   .arg(pack->customBlockName())
                                   .arg(connection)
                             : index == ArrowLoadData_t::GonePin
                             ? (input ? BlockPackBlock::tr("%1 has no input for this link any more")
                                      : BlockPackBlock::tr("%1 has no output for this link any more"))
                                   .arg(pack->customBlockName())
                             : (input ? BlockPackBlock::tr("%1 has no input pin %2 any more")
                                      : BlockPackBlock::tr("%1 has no output pin %2 any more"))
                                   .arg(pack->customBlockName())
                                   .arg(index);
    *text = (input ? BlockPackBlock::tr("%1 (%2): the link to it is kept in the diagram, and the project is not "
                                        "built until the link is deleted or the pin is back.")
                   : BlockPackBlock::tr("%1 (%2): the link from it is kept in the diagram, and the project is not "
                                        "built until the link is deleted or the pin is back."))
                .arg(gone, QDir::toNativeSeparators(pack->packPath()));
    return true;
}
} // namespace

bool BlockPackBlock::reachesGonePin(const ArrowLoadData_t *record, const EditorScene *scene, QString *text)
{
    // The link's end is tested first and the start only if the end is fine, so when both pins are
    // gone the text describes the end. Each test is given the block at the opposite end for its
    // message.
    return isGonePin(scene, record->endSubBlockNo, record->endSubIndexNo, record->endSubConnection, true, text,
                     record->endSubConnectionTexts, record->startItemNo)
        || isGonePin(scene, record->startSubBlockNo, record->startSubIndexNo, record->startSubConnection, false, text,
                     record->startSubConnectionTexts, record->endItemNo);
}

void BlockPackBlock::feedFromGonePin(EditorScene *scene, const ArrowLoadData_t *record, bool fed)
{
    // Only the start matters, as that is where the link's value comes from. The pack's own number
    // is passed as the set of sources to stand in for.
    if (isGonePin(scene, record->startSubBlockNo, record->startSubIndexNo, record->startSubConnection, false, nullptr))
        MissingPackItem::feedInput(scene, record, {record->startSubBlockNo}, fed);
}

void BlockPackBlock::layOut()
{
    m_tableInputs = quint8(m_pack.input.connectedCount);
    m_tableOutputs = quint8(m_pack.output.connectedCount);
    setFlags(flags() | ItemIsMovable | ItemIsSelectable);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    m_body = QRect(5, 0, 50, 40);
    const int most = qMax(int(m_tableInputs), int(m_tableOutputs));
    // Up to two pins fit the default height of 40; three give 20 * 3 + 35 = 95.
    if (most > 2)
        m_body.setHeight(20 * most + 35);
    prepareGeometryChange();
    // The margin leaves room for pins, names and the number under the body. A 50 by 40 body
    // without a line description gives bounds from -35,-25 with size 130 by 90.
    m_bounds = QRectF(m_body.x() - 40, m_body.y() - 25, m_body.width() + m_lineDescriptionWidth + 80,
                      m_body.height() + 50);
    // Needs subRoutineName to be set already, which both constructors see to before build().
    loadData()->setBlockType(packIdentity(loadData()->subRoutineName));
}

void BlockPackBlock::readPack(ProjectData *model)
{
    m_packData = model;
    ownedModels().insert(model);
    // The project may delete it first, with its other diagrams.
    QObject::connect(model, &QObject::destroyed, [model] { ownedModels().remove(model); });
    m_tree = m_scene ? m_scene->projectTree() : nullptr;
    // Inner ports all sit at one fixed point; the pins the user sees are made separately by
    // createVisiblePorts().
    const auto innerPort = [this](BlockLoadData_t *inner, int number, int index, int direction) {
        auto *port = new ConnectionWidget(inner, m_scene, QPointF(55, 20), this);
        port->setDirection(direction);
        port->setIndex(index);
        port->setNumber(number);
        port->setPortClass(PortWidget::BlockPort);
        port->setPackItem(this, inner);
        return port;
    };
    // The connector links stay in the model: the project finds the pins from them too.
    for (const ProjectData::PackPin &pin : model->packPins(true)) {
        m_innerInputs.append(innerPort(pin.block, pin.block->blockNo(), pin.index, PortWidget::Input));
        m_inputConnections.append(pin.connection);
    }
    for (const ProjectData::PackPin &pin : model->packPins(false)) {
        m_innerOutputs.append(innerPort(pin.block, pin.block->blockNo(), pin.index, PortWidget::Output));
        m_outputConnections.append(pin.connection);
    }
    // Visible ports copy the inner ones, so those must exist first. The numbers come last because
    // the outputs were created with their block's bare number, without the index added.
    createVisiblePorts();
    followInnerNumbers();
}

void BlockPackBlock::createVisiblePorts()
{
    const auto visiblePort = [this](PortWidget *inner, const QPointF &position) {
        BlockLoadData_t *record = inner->block();
        auto *port = new ConnectionWidget(record, m_scene, position, this);
        port->setPackItem(this, record);
        port->setDirection(inner->direction());
        port->setIndex(inner->index());
        port->setNumber(inner->number());
        port->setName(inner->name());
        port->setPortClass(PortWidget::PackBlockPort);
        return port;
    };
    for (int i = 0; i < m_innerInputs.size(); ++i) {
        // A single connected input sits at 20, the middle of the default body; several sit at 10,
        // 30, 50 and so on.
        const QPointF position = m_tableInputs == 1 && i == 0 ? QPointF(-5, 20) : QPointF(-5, 20 * i + 10);
        m_inputPinPositions.append(position);
        auto *port = visiblePort(m_innerInputs.at(i), position);
        m_inputPorts.append(port);
        port->setDirection(PortWidget::Input);
        // The pack index is the pin's place on this block, whereas index() is the pin's place on
        // the inner block.
        port->setPackIndex(i);
    }
    // With the body from 5 to 55 this is 66, which leaves room for the 10-long stub that paint()
    // draws back toward the body.
    const qreal x = m_body.x() + m_body.width() + 11;
    for (int j = 0; j < m_innerOutputs.size(); ++j) {
        const QPointF position = m_tableOutputs == 1 && j == 0 ? QPointF(x, 20) : QPointF(x, 20 * j + 10);
        m_outputPinPositions.append(position);
        auto *port = visiblePort(m_innerOutputs.at(j), position);
        m_outputPorts.append(port);
        port->setDirection(PortWidget::Output);
        port->setPackIndex(j);
    }
    for (int i = 0; i < PackSlots; ++i) {
        // 0xFFFF marks a slot as unconnected, so a new block starts with no links in any of its
        // slots.
        setInput(i, 0xFFFF);
        setOutput(i, 0xFFFF);
    }
}

QString BlockPackBlock::pinName(const LibIOConnectorLoadData_t &connector, const QList<int> &connections, int pin)
{
    // Two lookups, pin to connection and connection to name. With connections 0 and 3, pin 1 gets
    // the name of connection 3; a pin outside the list falls back to -1 and yields an empty name.
    return connector.connectionNames.value(connections.value(pin, -1));
}

void BlockPackBlock::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    if (m_packPath.isEmpty())
        return;
    // Opens nothing itself: the request goes out as a signal of the scene, with an absolute path
    // so that it does not depend on the working directory.
    if (auto *editorScene = qobject_cast<EditorScene *>(scene()))
        emit editorScene->packEditorRequested(QFileInfo(m_packPath).absoluteFilePath());
}

void BlockPackBlock::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!m_valid)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    // The shadow is drawn first, at a tenth of full opacity and offset by 4, so that the body
    // covers most of it. Opacity must return to 1 before the rest.
    painter->setOpacity(0.1);
    painter->drawRect(m_body.translated(4, 4));
    painter->setOpacity(1);
    const bool simulation = m_scene && m_scene->runState() == RunState::Simulation;
    painter->setPen(QPen(simulation ? Qt::red : Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setFont(m_titleFont);
    const QColor orange(255, 153, 51);
    const bool hovered = option && (option->state & QStyle::State_MouseOver);
    QColor fill = isSelected() || hovered ? orange : (m_scene ? m_scene->blockColor() : QColor(Qt::white));
    painter->setBrush(QBrush(fill, Qt::SolidPattern));
    painter->drawRoundedRect(m_body, 6, 6);

    QFont small = painter->font();
    small.setPointSize(8);
    painter->setFont(small);
    painter->drawText(QRectF(m_body.x() + 1, m_body.height() / 2 - 5, 50, 15), Qt::AlignCenter,
                      loadData()->customBlockName);
    painter->drawText(QRectF(m_body.x() - 5, m_body.height() + 5, 60, 12), Qt::AlignCenter,
                      QString::number(blockNo()));

    painter->setFont(m_smallFont);
    const QColor nameColour(0, 64, 22);
    // Each pin is named after the connector connection it reaches.
    for (int k = 0; k < m_inputPinPositions.size(); ++k) {
        const QPointF p = m_inputPinPositions.at(k);
        painter->setPen(nameColour);
        // Input names are cut to 6 characters because they are drawn in the narrow strip left of
        // the body.
        painter->drawText(QPointF(p.x() - 20, p.y() + 11), pinName(m_pack.input, m_inputConnections, k).left(6));
        painter->setPen(QPen(Qt::black, 2));
        // Input stubs run right from the pin, from -5 to the body's edge at 5; output stubs run
        // left from 66 to 56.
        painter->drawLine(p, QPointF(p.x() + 10, p.y()));
        painter->setPen(QPen(Qt::black, 1));
        painter->drawEllipse(p, 2, 2);
    }
    const QString lineDescription = loadData()->lineDescription;
    for (int k = 0; k < m_outputPinPositions.size(); ++k) {
        const QPointF p = m_outputPinPositions.at(k);
        painter->setPen(nameColour);
        // A line description stands in for connection 0's name.
        if (m_outputConnections.value(k) == 0 && !lineDescription.isEmpty())
            painter->drawText(QRectF(p.x() - 10, p.y() + 2, m_lineDescriptionWidth * 1.2 + 40, 40), Qt::TextWordWrap,
                              lineDescription);
        else
            painter->drawText(QPointF(p.x() - 10, p.y() + 11), pinName(m_pack.output, m_outputConnections, k));
        painter->setPen(QPen(Qt::black, 2));
        painter->drawLine(QPointF(p.x() - 10, p.y()), p);
        painter->setPen(QPen(Qt::black, 1));
        painter->drawEllipse(p, 2, 2);
    }
    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        // The dashed frame follows the whole bounds, so it also takes in the pins and the space
        // reserved for a line description.
        painter->drawRect(boundingRect());
    }
}
