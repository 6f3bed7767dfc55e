/*
 * Tests library connectors, the items that carry signals into and out of a pack, and the blocks
 * that place a finished pack in a diagram. writePack() saves a small diagram described by a
 * PackSpec into the temporary library folder that init() announces to the program settings; a
 * BlockPackBlock is then built from the file name and checked for ports, names, painting and
 * wiring. Inner gates are numbered from 100, so a port's number tells which link it came from.
 * Packs that cannot be used are checked twice, by the invalid block and by the text of
 * blockPackRefusal().
 */
#include "paintrecorder.h"
#include "scenefixture.h"

#include "model/arrowloaddata.h"
#include "model/blockpackpath.h"
#include "model/category.h"
#include "model/keptitemloaddata.h"
#include "model/libioconnectorloaddata.h"
#include "model/programsettings.h"
#include "records/blocklayoutdata.h"
#include "scene/arrow.h"
#include "scene/blockpackblock.h"
#include "scene/connectionwidget.h"
#include "scene/libraryioconnector.h"
#include "scene/portwidget.h"


#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// Used for each inner gate and each plain block here; the refusal texts show it as OR.
constexpr int OrType = 2;

// A pack whose input connection i feeds input 0 of inner block 100 + i and whose
// output connection j is fed by inner block 100 + j. `flaggedInputs` and
// `flaggedOutputs` are the connectors' connected flags (default: as linked).
struct PackSpec
{
    int inputs = 1;
    int outputs = 1;
    // -1 makes the flags agree with the links. Another value sets that many flags from connection
    // 0 up: 2 with a single link leaves connection 1 flagged without one.
    int flaggedInputs = -1;
    int flaggedOutputs = -1;
    // The gate input, counted from 0, at which each input connection's own link ends.
    int linkedInputIndex = 0;
    // Links from the input connector besides one to each gate: connection, gate, input.
    QList<std::array<int, 3>> extraLinks;
    // Block 40 of type 200, which this version does not know, fed by the first gate.
    bool unknownBlock = false;
    // Eight names, one for each connection of a connector, also when fewer are linked.
    QStringList inputNames{"Start", "Stop", "Reset", "Enable", "In4", "In5", "In6", "In7"};
    QStringList outputNames{"Running", "Fault", "Out2", "Out3", "Out4", "Out5", "Out6", "Out7"};
};

// Returns a new record that the caller has to hand on or delete. Type 0 gets block number 65000
// and type 1 gets 65001, the numbers link() uses for the two connectors. There are eight names and
// eight flags whatever is linked; the first `connected` flags are set.
LibIOConnectorLoadData_t *connector(int type, const QStringList &names, int connected)
{
    auto *record = new LibIOConnectorLoadData_t;
    record->connectorType = type;
    record->blockType = type == 0 ? 65000 : 65001;
    record->itemPosX = type == 0 ? 0 : 500;
    for (int i = 0; i < 8; ++i) {
        // value() gives an empty name where the list is too short.
        record->connectionNames.append(names.value(i));
        record->connectedFlags.append(i < connected);
    }
    return record;
}

// Runs from the feeding side to the fed side, with pins counted from 0: link(65000, 1, 101, 0)
// takes connection 1 of the input connector to the first input of gate 101. The caller owns the
// result.
ArrowLoadData_t *link(int start, int startIndex, int end, int endIndex)
{
    auto *record = new ArrowLoadData_t;
    record->startItemNo = start;
    record->startIndexNo = quint32(startIndex);
    record->endItemNo = end;
    record->endIndexNo = quint32(endIndex);
    return record;
}

// Builds the diagram in memory, saves it and frees it again. The result is false if the file could
// not be opened or the save failed, so tests wrap the call in QVERIFY.
bool writePack(const QString &path, const PackSpec &spec)
{
    ProjectData data;
    // Gate 100 + i serves input i and output i alike, so the larger count decides: 2 inputs and 5
    // outputs make gates 100 to 104, of which the connector feeds the first two.
    for (int i = 0; i < qMax(spec.inputs, spec.outputs); ++i) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = BlockLayoutData::typeCategory[OrType];
        block->setBlockType(OrType);
        block->setBlockNo(100 + i);
        data.addBlock(block);
    }
    data.libConnectors.append(connector(0, spec.inputNames, spec.flaggedInputs < 0 ? spec.inputs : spec.flaggedInputs));
    data.libConnectors.append(
        connector(1, spec.outputNames, spec.flaggedOutputs < 0 ? spec.outputs : spec.flaggedOutputs));
    // The order of these links matters: inputs rising, then outputs rising.
    // portsFollowTheLinksReversed() expects ports numbered from the last link back.
    for (int i = 0; i < spec.inputs; ++i)
        data.arrows.append(link(65000, i, 100 + i, spec.linkedInputIndex));
    for (int j = 0; j < spec.outputs; ++j)
        data.arrows.append(link(100 + j, 0, 65001, j));
    // A link inside the pack stays with the pack.
    if (spec.inputs > 1)
        data.arrows.append(link(100, 0, 101, 1));
    for (const std::array<int, 3> &extra : spec.extraLinks)
        data.arrows.append(link(65000, extra[0], extra[1], extra[2]));
    // Stored as bare element names and texts. The refusal quotes two of them: FunctionNo 40 and
    // BlockType 200 become "block 40 is of type 200".
    if (spec.unknownBlock) {
        auto *kept = new KeptItemLoadData_t;
        kept->kind = QStringLiteral("BaseItem");
        for (const auto &element : {qMakePair(QStringLiteral("ItemType"), QStringLiteral("BaseItem")),
                                    qMakePair(QStringLiteral("BlockType"), QStringLiteral("200")),
                                    qMakePair(QStringLiteral("BlockCategory"), QStringLiteral("2")),
                                    qMakePair(QStringLiteral("FunctionNo"), QStringLiteral("40"))}) {
            KeptElement kept_;
            kept_.name = element.first;
            kept_.text = element.second;
            kept->elements.append(kept_);
        }
        data.keptItems.append(kept);
        data.arrows.append(link(100, 0, 40, 0));
    }
    // Written as given: a save under the pack's own name refuses a pack no diagram could place.
    QFile file(path);
    // The save is skipped when the file does not open.
    const bool saved = file.open(QIODevice::WriteOnly)
                       && KvoFileProcessor::saveFileData(QStringLiteral("written-as-given.kvo"), &data, &file);
    // Reached after a failed save too, so the records made above are released either way.
    data.erase();
    return saved;
}

// Runs what the button is connected to without showing the dialog. The dialog must have a button
// box named buttonBox that holds this button, as neither lookup is checked.
void clickButton(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
}
} // namespace

class TestScenePacks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectorPorts_data();
    void connectorPorts();
    void connectorNames();
    void connectorConnections();
    void layout_data();
    void layout();
    void portsFollowTheLinksReversed();
    void pinNames();
    void names();
    void identity();
    void invalidPacks_data();
    void invalidPacks();
    void refusalNamesWhatItRefuses_data();
    void refusalNamesWhatItRefuses();
    void unsafeNames_data();
    void unsafeNames();
    void linkThroughThePack();
    void newVersionOfThePack();
    void doubleClickOpensThePack();

private:
    // Joins plain text, so a name with a sub folder goes through unchanged. Valid only between
    // init() and cleanup(), while m_dir is set.
    QString packPath(const QString &name) const { return m_dir->path() + QStringLiteral("/lib/") + name; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    EditorScene *m_scene = nullptr;
};

void TestScenePacks::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    m_dir = std::make_unique<QTemporaryDir>();
    // A folder below the temporary one, so that unsafeNames() has room for packs outside the
    // library that still vanish with the test.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("lib")));
    ProgramSettings::instance()->setCurrentProjectLibDir(m_dir->path() + QStringLiteral("/lib"));
    // Many tests reuse the same file names with other contents, so nothing read earlier may be
    // kept.
    BlockPackBlock::clearPackCache();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    m_scene->setSceneRect(0, 0, 2000, 2000);
}

void TestScenePacks::cleanup()
{
    // Deletes the items while the document and the shell they work with still exist.
    m_scene->clear();
    m_document.reset();
    m_shell.reset();
    m_dir.reset();
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::stopRecording();
}

void TestScenePacks::connectorPorts_data()
{
    QTest::addColumn<int>("connectorType");
    QTest::newRow("input connector") << 0;
    QTest::newRow("output connector") << 1;
}

void TestScenePacks::connectorPorts()
{
    QFETCH(int, connectorType);
    LibraryIOConnector item(connectorType, m_scene);
    QCOMPARE(item.type(), QGraphicsItem::UserType + 29);
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 100, 500));
    QCOMPARE(item.blockNo(), connectorType == 0 ? 65000 : 65001);
    QCOMPARE(item.blockType(), connectorType == 0 ? 65000 : 65001);
    // Seen from inside the pack, the input connector is a source and has output pins, while the
    // output connector has input pins.
    const QList<QPointF> pins = connectorType == 0 ? item.outputPinPositions() : item.inputPinPositions();
    QCOMPARE(pins.size(), 8);
    const qreal x = connectorType == 0 ? 45 : 55;
    // The steps are uneven, 45 from the first pin to the second and 55 to the third, so the places
    // cannot be worked out from one distance.
    QCOMPARE(pins.at(0), QPointF(x, 55));
    QCOMPARE(pins.at(1), QPointF(x, 100));
    QCOMPARE(pins.at(2), QPointF(x, 155));
    QCOMPARE(pins.at(7), QPointF(x, 430));
    QCOMPARE(connectorType == 0 ? item.inputPinCount() : item.outputPinCount(), 0);
    // 0xFFFF marks an input without a link; linkThroughThePack() sees it come back when a wire is
    // detached.
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(item.getInput(i), quint16(0xFFFF));
        QCOMPARE(item.getOutput(i), quint16(0xFFFF));
    }
    const QString prefix = connectorType == 0 ? QStringLiteral("In") : QStringLiteral("Out");
    QCOMPARE(item.connectionNames().first(), prefix + QStringLiteral("0"));
    QCOMPARE(item.connectionNames().last(), prefix + QStringLiteral("7"));
    // The pins of the input connector are numbered from its block number.
    item.renumberOutputPorts();
    // With no output pins the other connector has no port to number, and outputPort(0) is null.
    if (connectorType == 0) {
        for (int i = 0; i < 8; ++i)
            QCOMPARE(item.outputPort(i)->number(), 65000 + i);
        QCOMPARE(item.outputPort(3)->portClass(), int(PortWidget::PackConnectorPort));
    } else {
        QVERIFY(!item.outputPort(0));
    }
}

void TestScenePacks::connectorNames()
{
    LibraryIOConnector item(0, m_scene);
    QSignalSpy modified(m_scene, &EditorScene::modified);
    QDialog &dialog = *item.dialog();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection Names"));
    // Fields count from 1 and connections from 0: name1 edits connection 0 and name3 connection 2.
    QLineEdit *first = dialog.findChild<QLineEdit *>(QStringLiteral("name1"));
    QLineEdit *third = dialog.findChild<QLineEdit *>(QStringLiteral("name3"));
    QCOMPARE(first->text(), QStringLiteral("In0"));
    // Cancel restores the stored names in the fields.
    first->setText(QStringLiteral("Pump"));
    clickButton(dialog, QDialogButtonBox::Cancel);
    QCOMPARE(first->text(), QStringLiteral("In0"));
    QCOMPARE(modified.count(), 0);
    // OK stores all eight, empty ones too, and marks the diagram modified.
    first->setText(QStringLiteral("Pump"));
    third->clear();
    clickButton(dialog, QDialogButtonBox::Ok);
    QCOMPARE(item.connectionNames().at(0), QStringLiteral("Pump"));
    QCOMPARE(item.connectionNames().at(2), QString());
    QCOMPARE(item.connectionNames().size(), 8);
    // One signal for the whole dialog, not one for each name.
    QCOMPARE(modified.count(), 1);
    // An index past the names changes nothing but refills the dialog.
    first->setText(QStringLiteral("edited"));
    // Valid indexes are 0 to 7. The refill also throws away the text typed but not confirmed
    // above.
    item.setConnectionName(8, QStringLiteral("Ninth"));
    QCOMPARE(item.connectionNames().size(), 8);
    QVERIFY(!item.connectionNames().contains(QStringLiteral("Ninth")));
    QCOMPARE(first->text(), QStringLiteral("Pump"));
    item.setConnectionName(1, QStringLiteral("Valve"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("name2"))->text(), QStringLiteral("Valve"));
}

void TestScenePacks::connectorConnections()
{
    auto *input = new LibraryIOConnector(0, m_scene);
    m_scene->addItem(input);
    // The pins get their numbers before a wire is drawn from them. Pin 2 then bears 65002, but the
    // link's record holds it as item 65000 with index 2.
    input->renumberOutputPorts();
    auto *block = new TestBlock(m_scene, OrType, BlockLayoutData::typeCategory[OrType], 100);
    m_scene->addItem(block);
    block->setPos(300, 0);
    auto *wire = new Arrow(input->outputPort(2), block->inputPort(1));
    m_scene->addItem(wire);
    wire->attach();
    // The diagram file keeps the connection: the link starts at connector 65000, pin 2.
    QCOMPARE(wire->loadData()->startItemNo, 65000);
    QCOMPARE(wire->loadData()->startIndexNo, 2u);
    QCOMPARE(wire->loadData()->endItemNo, 100);
    // Sets the flags from the wires now attached and returns the connector's own record, not a
    // copy, as the pointer comparison shows.
    LibIOConnectorLoadData_t *record = input->updateConnected();
    QCOMPARE(record, input->connectorData());
    QCOMPARE(input->connectedCount(), 1);
    QCOMPARE(record->connectedFlags, (QList<bool>{false, false, true, false, false, false, false, false}));
    // Painted with its names beside the pins.
    PaintRecorder device;
    QPainter painter(&device);
    input->paint(&painter, nullptr, nullptr);
    painter.end();
    QCOMPARE(device.texts().size(), 8);
    QCOMPARE(device.texts().first(), QStringLiteral("In0"));
}

// In these rows the fuller side decides the height: one or two pins fit into 40, three take 95 and
// five take 135, 20 more for each further pin. Pins start at 10 and lie 20 apart, except that a
// single pin sits at 20.
void TestScenePacks::layout_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("bodyHeight");
    QTest::addColumn<QList<QPointF>>("inputPins");
    QTest::addColumn<QList<QPointF>>("outputPins");
    QTest::newRow("1 in, 1 out") << 1 << 1 << 40 << QList<QPointF>{{-5, 20}} << QList<QPointF>{{66, 20}};
    QTest::newRow("2 in, 5 out") << 2 << 5 << 135 << QList<QPointF>{{-5, 10}, {-5, 30}}
                                 << QList<QPointF>{{66, 10}, {66, 30}, {66, 50}, {66, 70}, {66, 90}};
    QTest::newRow("2 in, 2 out") << 2 << 2 << 40 << QList<QPointF>{{-5, 10}, {-5, 30}}
                                 << QList<QPointF>{{66, 10}, {66, 30}};
    QTest::newRow("3 in, 0 out") << 3 << 0 << 95 << QList<QPointF>{{-5, 10}, {-5, 30}, {-5, 50}} << QList<QPointF>{};
}

void TestScenePacks::layout()
{
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    QFETCH(int, bodyHeight);
    QFETCH(QList<QPointF>, inputPins);
    QFETCH(QList<QPointF>, outputPins);
    PackSpec spec;
    spec.inputs = inputs;
    spec.outputs = outputs;
    QVERIFY(writePack(packPath(QStringLiteral("motor.skvo")), spec));
    BlockPackBlock block(QStringLiteral("motor.skvo"), m_scene);
    QVERIFY(block.isValid());
    QCOMPARE(block.type(), QGraphicsItem::UserType + 33);
    QCOMPARE(block.body(), QRect(5, 0, 50, bodyHeight));
    QCOMPARE(block.inputPinPositions(), inputPins);
    QCOMPARE(block.outputPinPositions(), outputPins);
    // The bounds leave 25 above and below the body, and their width grows with the line
    // description painted beside the block.
    QCOMPARE(block.boundingRect(), QRectF(-35, -25, 50 + block.lineDescriptionWidth() + 80, bodyHeight + 50));
    QCOMPARE(block.packRecord().input.connectedCount, inputs);
    QCOMPARE(block.packRecord().fileName, QStringLiteral("motor.skvo"));
    QCOMPARE(block.loadData()->blockCategory, int(Category::SUBROUTINE_BLOK));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(block.getInput(i), quint16(0xFFFF));
    if (inputs)
        QCOMPARE(block.inputPort(0)->portClass(), int(PortWidget::PackBlockPort));
    // The pack's model keeps every link: the project finds the pins from the links to
    // the connectors, as the block does.
    QCOMPARE(block.packData()->arrows.size(), inputs + outputs + (inputs > 1 ? 1 : 0));
    // Only links that touch a connector count as pins. With 2 in and 5 out the model holds 2 + 5 +
    // 1 = 8 links, and the one between gates 100 and 101 is no pin.
    QCOMPARE(block.packData()->packPins(true).size(), inputs);
    QCOMPARE(block.packData()->packPins(false).size(), outputs);
}

// Ports are numbered against the order of the links in the file. The input links lead to gates
// 100, 101 and 102, so port 0 belongs to 102 and port 2 to 100; with two outputs port 0 belongs to
// 101. Code that matches ports to links has to keep to this.
void TestScenePacks::portsFollowTheLinksReversed()
{
    PackSpec spec;
    spec.inputs = 3;
    spec.outputs = 2;
    QVERIFY(writePack(packPath(QStringLiteral("mix.skvo")), spec));
    BlockPackBlock block(QStringLiteral("mix.skvo"), m_scene);
    QVERIFY(block.isValid());
    // The last link found gives port 0.
    QCOMPARE(block.inputPort(0)->number(), 102);
    QCOMPARE(block.inputPort(2)->number(), 100);
    QCOMPARE(block.outputPort(0)->number(), 101);
    QCOMPARE(block.outputPort(0)->direction(), int(PortWidget::Output));
    // The middle one of three, so its index is 1 in either direction.
    QCOMPARE(static_cast<ConnectionWidget *>(block.inputPort(1))->packIndex(), 1);
    // The port points at the inner gate's record in the pack's own model, so a link to the port
    // reaches that gate directly.
    QCOMPARE(block.inputPort(0)->block(), block.packData()->getBlock(102));
    QCOMPARE(block.innerInputs().size(), 3);
}

void TestScenePacks::pinNames()
{
    PackSpec spec;
    spec.inputs = 2;
    spec.outputs = 2;
    spec.inputNames[1] = QStringLiteral("EmergencyStop");
    spec.outputNames[1] = QStringLiteral("MotorOverheated");
    QVERIFY(writePack(packPath(QStringLiteral("motor.skvo")), spec));
    BlockPackBlock block(QStringLiteral("motor.skvo"), m_scene);
    m_scene->addItem(&block);
    // Paints the block afresh at each call, so a change to its record shows in the next list.
    const auto texts = [&block] {
        PaintRecorder device;
        QPainter painter(&device);
        block.paint(&painter, nullptr, nullptr);
        painter.end();
        return device.texts();
    };
    QStringList shown = texts();
    // The short name of the pack followed by local number 0, as a newly placed block has it.
    QVERIFY(shown.contains(QStringLiteral("motor0")));
    // Input names are cut to six characters, output names are not.
    QVERIFY(shown.contains(QStringLiteral("Emerge")));
    QVERIFY(!shown.contains(QStringLiteral("EmergencyStop")));
    QVERIFY(shown.contains(QStringLiteral("MotorOverheated")));
    QVERIFY(shown.contains(QStringLiteral("Running")));
    // A line description takes the first output's place.
    block.loadData()->lineDescription = QStringLiteral("Conveyor");
    shown = texts();
    // Joined before the search, so the description is found even if it is painted in several
    // pieces.
    QVERIFY(shown.join(QLatin1Char(' ')).contains(QStringLiteral("Conveyor")));
    QVERIFY(!shown.contains(QStringLiteral("Running")));
    // The block is a local variable, so it leaves the scene before it goes out of scope; the scene
    // would otherwise count it among its own items.
    m_scene->removeItem(&block);
}

void TestScenePacks::names()
{
    QVERIFY(writePack(packPath(QStringLiteral("valve.skvo")), PackSpec()));
    // A loaded block: named after its pack and its stored local number.
    auto *record = new BlockLoadData_t;
    record->subRoutineName = QStringLiteral("valve.skvo");
    record->localBlockNo = 4;
    record->blockCategory = Category::SUBROUTINE_BLOK;
    record->setBlockNo(3100);
    BlockPackBlock loaded(record, m_scene);
    QVERIFY(loaded.isValid());
    // The block adopts the record it is given, so changes to the block end up in the loaded
    // diagram's data.
    QCOMPARE(loaded.loadData(), record);
    QCOMPARE(loaded.shortName(), QStringLiteral("valve"));
    QCOMPARE(loaded.loadData()->customBlockName, QStringLiteral("valve4"));
    QCOMPARE(loaded.blockNo(), 3100);
    // A new block: named with 0, and keeps that name; it carries its pack's name,
    // so its identity is the pack's.
    BlockPackBlock fresh(QStringLiteral("valve.skvo"), m_scene);
    // The name is put together once, when the block is built. Changing the number afterwards, as
    // below, does not touch it.
    QCOMPARE(fresh.loadData()->customBlockName, QStringLiteral("valve0"));
    fresh.loadData()->localBlockNo = 7;
    QCOMPARE(fresh.loadData()->customBlockName, QStringLiteral("valve0"));
    QCOMPARE(fresh.loadData()->subRoutineName, QStringLiteral("valve.skvo"));
    QCOMPARE(fresh.blockType(), int(BlockPackBlock::packIdentity(QStringLiteral("valve.skvo"))));
    QCOMPARE(fresh.blockType(), loaded.blockType());
    // 32767 is the identity of an empty name, so this also shows that the pack's name was set
    // before the identity was worked out.
    QVERIFY(fresh.blockType() != 32767);
}

// The identity is the checksum modulo 32767 plus 32767, so it lies between 32767 and 65533. For
// the example, 0x906E is 36974, the remainder is 4207, and the sum is 36974 again.
void TestScenePacks::identity()
{
    // CRC-16/X.25 of "123456789" is 0x906E.
    QCOMPARE(BlockPackBlock::packIdentity(QStringLiteral("123456789")), quint16(0x906E % 32767 + 32767));
    // The checksum of no bytes is 0, which gives the lowest identity.
    QCOMPARE(BlockPackBlock::packIdentity(QString()), quint16(32767));
    // Only as many bytes as the name has characters.
    const QString accented = QStringLiteral("\u00e7ark.skvo");
    // The name has 9 characters but takes 10 bytes in UTF-8, so the last letter stays out of the
    // sum. Counting the bytes instead would change the identity of packs with such names.
    QCOMPARE(BlockPackBlock::packIdentity(accented),
             quint16(qChecksum(accented.toUtf8().constData(), uint(accented.size())) % 32767 + 32767));
}

void TestScenePacks::invalidPacks_data()
{
    QTest::addColumn<QByteArray>("content");
    // Also chooses how the file is made: from 0 up a pack is written from a PackSpec and the
    // content column is ignored; at -1 the content is written as it stands.
    QTest::addColumn<int>("flaggedInputs");
    QTest::addColumn<int>("linkedInputIndex");
    QTest::addColumn<QString>("refusal"); // after the path; empty for a file that does not read
    QTest::newRow("a connection flagged without its link")
        << QByteArray() << 2 << 0 << QStringLiteral(": input connection 1 is marked connected but linked to no gate");
    QTest::newRow("a link without its flag")
        << QByteArray() << 0 << 0 << QStringLiteral(": input connection 0 is linked to a gate but not marked connected");
    // Index 9 counts from 0, while the refusal counts inputs from 1 and calls it input 10.
    QTest::newRow("a link past the inner block's inputs")
        << QByteArray() << 1 << 9
        << QStringLiteral(": input connection 0 is linked to input 10 of block 100 (OR), which that gate does not have");
    // Text that is no XML gives no reason at all. Well-formed XML without connectors, as in the
    // next two rows, does read and is refused for the missing input connector.
    QTest::newRow("not XML") << QByteArray("this is not a diagram") << -1 << 0 << QString();
    QTest::newRow("no item list") << QByteArray("<?xml version=\"1.0\"?><Diagram/>") << -1 << 0
                                  << QStringLiteral(" has no input connector");
    QTest::newRow("no connectors")
        << QByteArray("<?xml version=\"1.0\"?><DiagramFile><ItemList/></DiagramFile>") << -1 << 0
        << QStringLiteral(" has no input connector");
    QTest::newRow("empty file") << QByteArray("") << -1 << 0 << QString();
}

void TestScenePacks::invalidPacks()
{
    QFETCH(QByteArray, content);
    QFETCH(int, flaggedInputs);
    QFETCH(int, linkedInputIndex);
    QFETCH(QString, refusal);
    const QString path = packPath(QStringLiteral("bad.skvo"));
    // Either branch closes its file before the block below opens it.
    if (flaggedInputs >= 0) {
        PackSpec spec;
        spec.flaggedInputs = flaggedInputs;
        spec.linkedInputIndex = linkedInputIndex;
        QVERIFY(writePack(path, spec));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    BlockPackBlock block(QStringLiteral("bad.skvo"), m_scene);
    QVERIFY(!block.isValid());
    PaintRecorder device;
    QPainter painter(&device);
    block.paint(&painter, nullptr, nullptr);
    painter.end();
    // An invalid block draws nothing at all, not even an empty body.
    QVERIFY(device.operations().isEmpty());
    // Only the rows with raw content have no connections to count; the written packs do have them,
    // although they are refused.
    if (flaggedInputs < 0)
        QCOMPARE(block.inputPinCount() + block.outputPinCount(), 0);
    // A file that reads is refused with its reason, as everywhere it is placed or built;
    // one that does not read has none.
    QCOMPARE(blockPackRefusal(path), refusal.isEmpty() ? QString() : QDir::toNativeSeparators(path) + refusal);
}

void TestScenePacks::refusalNamesWhatItRefuses_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("flaggedInputs");
    // A flat list with three numbers to a link: {0, 101, 0} leads connection 0 to the first input
    // of gate 101, beside the link it already has to gate 100.
    QTest::addColumn<QList<int>>("extraLinks"); // connection, gate, input; again and again
    QTest::addColumn<bool>("unknownBlock");
    QTest::addColumn<QString>("refusal"); // after the path
    QTest::newRow("a block of a type this version does not know")
        << 1 << -1 << QList<int>() << true << QStringLiteral(": block 40 is of type 200, which this version does not know");
    // Two faults at once, as in the next row, to fix which of them is named.
    QTest::newRow("that block, a flag disagreeing too")
        << 1 << 2 << QList<int>() << true << QStringLiteral(": block 40 is of type 200, which this version does not know");
    QTest::newRow("that block, a connection to two gates too")
        << 2 << -1 << QList<int>{0, 101, 0} << true
        << QStringLiteral(": block 40 is of type 200, which this version does not know");
    // Indexes 0 and 1 of the gate are shown as I1 and I2.
    QTest::newRow("one connection to two inputs of a gate")
        << 1 << -1 << QList<int>{0, 100, 1} << false
        << QStringLiteral(": input connection 0 is linked to inputs I1 and I2 of block 100 (OR)");
    QTest::newRow("one connection to two gates")
        << 2 << -1 << QList<int>{0, 101, 0} << false
        << QStringLiteral(": input connection 0 is linked to two gates: input I1 of block 100 (OR) and input I1 of "
                          "block 101 (OR)");
}

// A pack is refused for a block this version does not know before anything else, as
// it would be left out of every image; a refusal for a link into a gate names the
// gate's inputs as the canvas shows them.
void TestScenePacks::refusalNamesWhatItRefuses()
{
    QFETCH(int, inputs);
    QFETCH(int, flaggedInputs);
    QFETCH(QList<int>, extraLinks);
    QFETCH(bool, unknownBlock);
    QFETCH(QString, refusal);
    PackSpec spec;
    spec.inputs = inputs;
    spec.flaggedInputs = flaggedInputs;
    spec.unknownBlock = unknownBlock;
    // Takes three numbers at a time; the bound on i + 2 leaves out an incomplete group at the end.
    for (int i = 0; i + 2 < extraLinks.size(); i += 3)
        spec.extraLinks.append({extraLinks.at(i), extraLinks.at(i + 1), extraLinks.at(i + 2)});
    const QString path = packPath(QStringLiteral("refused.skvo"));
    QVERIFY(writePack(path, spec));
    QCOMPARE(blockPackRefusal(path), QDir::toNativeSeparators(path) + refusal);
    // The refusal and the block are two ways to the same file and have to agree that it cannot be
    // used.
    BlockPackBlock block(QStringLiteral("refused.skvo"), m_scene);
    QVERIFY(!block.isValid());
}

void TestScenePacks::unsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../outside.skvo";
    QTest::newRow("sub folder") << "sub/inner.skvo";
    QTest::newRow("backslash") << "sub\\inner.skvo";
    QTest::newRow("absolute") << "/tmp/outside.skvo";
    QTest::newRow("not a pack") << "outside.kvo";
    // An ordinary name by its text; it is refused for the place its target lies in.
    QTest::newRow("link out of the folder") << "linked.skvo";
    QTest::newRow("empty") << "";
    QTest::newRow("missing") << "absent.skvo";
}

void TestScenePacks::unsafeNames()
{
    QFETCH(QString, name);
    // Valid packs wherever the name could lead.
    QVERIFY(writePack(m_dir->path() + QStringLiteral("/outside.skvo"), PackSpec()));
    QVERIFY(writePack(m_dir->path() + QStringLiteral("/outside.kvo"), PackSpec()));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("lib/sub")));
    QVERIFY(writePack(packPath(QStringLiteral("sub/inner.skvo")), PackSpec()));
    // init() makes a new folder for each row, so the link never exists yet when it is made here.
    QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/outside.skvo"), packPath(QStringLiteral("linked.skvo"))));
    // An empty path is the answer for a name that is turned down, and also for a pack that is not
    // there.
    QCOMPARE(blockPackPath(m_dir->path() + QStringLiteral("/lib"), name), QString());
    BlockPackBlock block(name, m_scene);
    QVERIFY(!block.isValid());
    // A plain name inside the folder is fine.
    QVERIFY(writePack(packPath(QStringLiteral("inside.skvo")), PackSpec()));
    QVERIFY(BlockPackBlock(QStringLiteral("inside.skvo"), m_scene).isValid());
}

void TestScenePacks::linkThroughThePack()
{
    PackSpec spec;
    spec.inputs = 1;
    spec.outputs = 1;
    QVERIFY(writePack(packPath(QStringLiteral("motor.skvo")), spec));
    auto *pack = new BlockPackBlock(QStringLiteral("motor.skvo"), m_scene);
    m_scene->addItem(pack);
    pack->setPos(400, 0);
    auto *source = new TestBlock(m_scene, OrType, BlockLayoutData::typeCategory[OrType], 7);
    m_scene->addItem(source);
    // Ends at the pack's port 0, which stands for the first input of inner gate 100.
    auto *wire = new Arrow(source->outputPort(0), pack->inputPort(0));
    m_scene->addItem(wire);
    wire->attach();
    // The link feeds the inner block's input.
    QCOMPARE(pack->packData()->getBlock(100)->getInput(0), quint16(7));
    // Taking the wire away has to undo the entry inside the pack's model as well, or the inner
    // gate would go on naming block 7 as its source.
    wire->detach();
    QCOMPARE(pack->packData()->getBlock(100)->getInput(0), quint16(0xFFFF));
}

void TestScenePacks::newVersionOfThePack()
{
    const QString path = packPath(QStringLiteral("motor.skvo"));
    QVERIFY(writePack(path, PackSpec()));
    BlockPackBlock first(QStringLiteral("motor.skvo"), m_scene);
    QCOMPARE(first.inputPinCount(), 1);
    PackSpec wider;
    wider.inputs = 3;
    QVERIFY(writePack(path, wider));
    // Blocks built afterwards see the new version; the first keeps what it read.
    QFile file(path);
    // ReadWrite keeps the contents; opening with WriteOnly alone would empty the pack just
    // written.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Two writes this close together can bear the same modification time. Five seconds ahead tells
    // the versions apart whatever the file system's resolution.
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    BlockPackBlock second(QStringLiteral("motor.skvo"), m_scene);
    QCOMPARE(second.inputPinCount(), 3);
    QCOMPARE(first.inputPinCount(), 1);
}

void TestScenePacks::doubleClickOpensThePack()
{
    QVERIFY(writePack(packPath(QStringLiteral("motor.skvo")), PackSpec()));
    auto *pack = new BlockPackBlock(QStringLiteral("motor.skvo"), m_scene);
    m_scene->addItem(pack);
    pack->setPos(400, 400);
    QSignalSpy requested(m_scene, &EditorScene::packEditorRequested);
    // Item position (20, 20), inside the body, which for one input and one output is 50 by 40 and
    // starts at x 5.
    SceneInput::mouse(m_scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(420, 420));
    // The scene asks for the pack's editor by the pack's absolute path.
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().toString(),
             QFileInfo(packPath(QStringLiteral("motor.skvo"))).absoluteFilePath());
}

QTEST_MAIN(TestScenePacks)
#include "tst_scene_packs.moc"
