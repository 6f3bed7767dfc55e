/*
 * Checks with Qt Test how blocks on an editor scene lay out, number and connect their ports, and
 * how they answer menus, hovering and link drops. Qt Test runs init() and cleanup() around each
 * test function and each data row, so every case starts with a new shell, scene and document.
 * Tests put blocks on the scene and read geometry and slot values back. The link tests send a drop
 * between two ports, then look at the lineInserted signal and the prompts that were recorded
 * instead of shown.
 */
#include "droplink.h"
#include "scenefixture.h"

#include "records/blocklayoutdata.h"
#include "scene/baraportwidget.h"
#include "scene/connectionwidget.h"

#include <QAction>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>

namespace {
// The type indexes the table directly with no range check, so callers must pass a type the table
// covers.
int categoryOf(int fbdType)
{
    return BlockLayoutData::typeCategory[fbdType];
}

// addItem() hands the block to the scene, so the returned pointer is borrowed and stays valid
// until cleanup() clears the scene. Tests with several blocks pass their own numbers to keep them
// apart.
TestBlock *block(EditorScene *scene, int fbdType, int number = 3001)
{
    auto *item = new TestBlock(scene, fbdType, categoryOf(fbdType), number);
    scene->addItem(item);
    return item;
}

// Drops a link drag that started at source onto target, as the view would deliver it.
void drop(PortWidget *target, PortWidget *source)
{
    // The arguments change places here: drop() takes the target first, dropLink() the source
    // first.
    dropLink(source, target);
}

// Keeps the order of the points, so a comparison also checks which pin comes first.
QList<qreal> ys(const QList<QPointF> &points)
{
    QList<qreal> result;
    for (const QPointF &point : points)
        result.append(point.y());
    return result;
}
} // namespace

class TestScenePorts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void pidAndBitMerge();
    void ladderPorts();
    void outputsNumbered();
    void parameterSlotsKept();
    void slotIndexesChecked();
    void lineDescriptionWidth();
    void titleFontStops();
    void contextMenus();
    void dropRules_data();
    void dropRules();
    void dropSameDirection();
    void dropIgnoredWhileRunning_data();
    void dropIgnoredWhileRunning();
    void hoverSwitchesMode();

private:
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    // Borrowed from m_shell, so it dangles from cleanup() until the next init().
    EditorScene *m_scene = nullptr;
};

void TestScenePorts::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    // QSignalSpy can store a port pointer only if its type is registered; dropRules() reads one
    // back from lineInserted.
    qRegisterMetaType<PortWidget *>();
    UserPrompt::startRecording();
    // Tests compare the number of recorded prompts with fixed totals, so prompts left from an
    // earlier case would break them.
    UserPrompt::clearRecorded();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    m_scene->setSceneRect(0, 0, 2000, 2000);
}

void TestScenePorts::cleanup()
{
    // Items go first, while the document and shell they may refer to still exist. The document was
    // built on the shell, so the shell is released last.
    m_scene->clear();
    m_document.reset();
    m_shell.reset();
    UserPrompt::stopRecording();
}

void TestScenePorts::layout_data()
{
    QTest::addColumn<int>("fbdType");
    QTest::addColumn<QList<qreal>>("inputYs");
    QTest::addColumn<qreal>("inputX");
    QTest::addColumn<int>("bodyHeight");
    // A single pin sits at the middle of the 40 high body. Several pins start at 10 and stand 20
    // apart, so four end at 10 + 3 * 20 = 70 and need a body of 80.
    QTest::newRow("one input (not)") << 1 << QList<qreal>{20} << qreal(-5) << 40;
    QTest::newRow("two inputs (word register)") << 11 << QList<qreal>{10, 30} << qreal(-5) << 40;
    QTest::newRow("four inputs (or) grow the body") << 2 << QList<qreal>{10, 30, 50, 70} << qreal(-5) << 80;
}

void TestScenePorts::layout()
{
    QFETCH(int, fbdType);
    QFETCH(QList<qreal>, inputYs);
    QFETCH(qreal, inputX);
    QFETCH(int, bodyHeight);
    TestBlock *item = block(m_scene, fbdType);
    // QCOMPARE needs the same type on both sides, hence the cast of the list size to quint8.
    QCOMPARE(vFbdCommonDefTable[fbdType].inputCount, quint8(inputYs.size()));
    QCOMPARE(ys(item->inputPinPositions()), inputYs);
    QCOMPARE(item->inputPinPositions().first().x(), inputX);
    QCOMPARE(item->inputPort(0)->pos(), item->inputPinPositions().first());
    QCOMPARE(item->inputPort(0)->direction(), int(PortWidget::Input));
    // The index one past the last input must give a null port, not an out-of-range access.
    QCOMPARE(item->inputPort(inputYs.size()), nullptr);
    // body.right is left + width - 1, so the output sits at 5 + 40 - 1 + 12 = 56.
    QCOMPARE(item->outputPinPositions().first(), QPointF(56, 20));
    QCOMPARE(item->body().height(), bodyHeight);
    // The rectangle is 25 taller than the body: 65 for a body of 40, 105 for one of 80.
    QCOMPARE(item->boundingRect(), QRectF(-15, -5, 80, bodyHeight + 25));
}

void TestScenePorts::pidAndBitMerge()
{
    TestBlock *pid = block(m_scene, 35);
    QCOMPARE(int(vFbdCommonDefTable[35].inputCount), 12);
    QCOMPARE(pid->body().height(), 140);
    QList<qreal> expected;
    for (int i = 0; i < 12; ++i)
        expected.append(5 + 10 * i);
    // Twelve inputs stand 10 apart instead of 20, from 5 to 5 + 11 * 10 = 115, inside the body of
    // 140.
    QCOMPARE(ys(pid->inputPinPositions()), expected);
    TestBlock *merge = block(m_scene, 62, 3100);
    // Each input beyond the second adds 10 to the base height of 40; eight inputs, for example,
    // would give 100.
    QCOMPARE(merge->body().height(), 40 + (int(vFbdCommonDefTable[62].inputCount) - 2) * 10);
    // Outputs of several always stand 20 apart.
    if (merge->outputPinCount() > 1)
        QCOMPARE(merge->outputPinPositions().at(1).y() - merge->outputPinPositions().at(0).y(), 20.0);
}

void TestScenePorts::ladderPorts()
{
    // Set before the blocks are created, so ladder language already applies while they are built.
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    TestBlock *normal = block(m_scene, 2);
    QVERIFY(normal->inputPinCount() > 0);
    // An ordinary block has no output pins in ladder language, while the contact below keeps one
    // input and one output.
    QCOMPARE(normal->outputPinCount(), 0);
    auto *contact = new TestBlock(m_scene, 134, categoryOf(134), 3200, ItemType::ContactCoil);
    m_scene->addItem(contact);
    QCOMPARE(contact->inputPinPositions(), QList<QPointF>{QPointF(-5, 20)});
    QCOMPARE(contact->outputPinPositions(), QList<QPointF>{QPointF(56, 20)});
    QCOMPARE(contact->getOutput(0), quint16(3200));
}

void TestScenePorts::outputsNumbered()
{
    TestBlock *item = block(m_scene, 2, 3300);
    QCOMPARE(item->getOutput(0), quint16(3300));
    QCOMPARE(item->outputPort(0)->portValue(), 3300);
    // An input slot that nothing was written to reads 0xFFFF.
    QCOMPARE(item->getInput(0), quint16(0xFFFF));
    // The spy starts after the block is built, so the count below covers the renumbering alone.
    QSignalSpy updated(item, &BaseItem::updateBlockDialog);
    item->renumberOutputPorts();
    QCOMPARE(item->outputPort(0)->number(), 3300);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(item->outputPort(0)->blockNo(), 3300);
    QCOMPARE(item->outputPort(0)->ownerItem(), item);
    QCOMPARE(item->outputPort(0)->facing(), 1);
    QCOMPARE(item->inputPort(0)->facing(), 3);
}

void TestScenePorts::parameterSlotsKept()
{
    // A loaded SMS receiver keeps inputs 2 and 3; every other slot is cleared.
    auto *record = new BlockLoadData_t;
    record->blockCategory = categoryOf(9);
    record->setBlockNo(3400);
    record->setBlockType(9);
    // Gives each slot a distinct value, 100 to 103, so the checks show both which slots survive
    // and that none has moved.
    for (int i = 0; i < 4; ++i)
        record->setInput(i, quint16(100 + i));
    // A local subclass lets the test supply its own filled record. The record has to be set before
    // the ports are created from it.
    struct FromRecord : BaseItem
    {
        FromRecord(EditorScene *scene, BlockLoadData_t *record)
            : BaseItem(scene)
        {
            setRecord(record);
            createPorts();
        }
        void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    };
    FromRecord sms(m_scene, record);
    QCOMPARE(sms.getInput(0), quint16(0xFFFF));
    QCOMPARE(sms.getInput(1), quint16(0xFFFF));
    QCOMPARE(sms.getInput(2), quint16(102));
    QCOMPARE(sms.getInput(3), quint16(103));
}

void TestScenePorts::slotIndexesChecked()
{
    TestBlock *item = block(m_scene, 2);
    QSignalSpy set(item, &BaseItem::inputIsSet);
    // Indexes from files and packs outside the block read 0xFFFF and write nothing.
    QCOMPARE(item->getInput(200), quint16(0xFFFF));
    QCOMPARE(item->getOutput(-1), quint16(0xFFFF));
    item->setInput(200, 5);
    item->setOutput(200, 5);
    QCOMPARE(set.count(), 0);
    // A valid index is the counterpart to the calls above: the value is stored and inputIsSet
    // fires once.
    item->setInput(1, 77);
    QCOMPARE(item->getInput(1), quint16(77));
    QCOMPARE(set.count(), 1);
    ConnectionWidget stray(item->loadData(), m_scene, QPointF(0, 0));
    // A port can hold an index outside its record. It then reads 0xFFFF, and assigning a number
    // must leave the value 77 in input 1 alone.
    stray.setIndex(300);
    QCOMPARE(stray.portValue(), 0xFFFF);
    stray.assignNumber(9);
    QCOMPARE(item->getInput(1), quint16(77));
}

void TestScenePorts::lineDescriptionWidth()
{
    TestBlock *item = block(m_scene, 2);
    item->setLineDescription(QStringLiteral("abcd   efghi"));
    QCOMPARE(item->lineDescriptionWidth(), 20);
    // The description widens the block from the plain 80 checked in layout() to 100.
    QCOMPARE(item->boundingRect().width(), 40.0 + 20 + 40);
    // The stored text keeps its run of three spaces; measuring the width must not alter it.
    QCOMPARE(item->loadData()->lineDescription, QStringLiteral("abcd   efghi"));
    // The language changes on an existing block, whose description width must then drop from 20 to
    // 0.
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    item->setLineDescription(QStringLiteral("abcdefgh"));
    QCOMPARE(item->lineDescriptionWidth(), 0);
}

void TestScenePorts::titleFontStops()
{
    // Its bounds are far too small for any readable title, so fitting must come to rest at the 1
    // point floor instead of shrinking further.
    struct Tiny : BaseItem
    {
        explicit Tiny(EditorScene *scene)
            : BaseItem(scene)
        {
        }
        QRectF boundingRect() const override { return QRectF(0, 0, 0.001, 0.001); }
        void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    };
    Tiny tiny(m_scene);
    tiny.fitTitleFont();
    QCOMPARE(tiny.titleFont().pointSizeF(), 1.0);
    QVERIFY(tiny.titleFont().bold());
}

void TestScenePorts::contextMenus()
{
    TestBlock *first = block(m_scene, 2, 3001);
    TestBlock *second = block(m_scene, 2, 3002);
    QAction *properties = m_shell->itemMenu->actions().first();
    // Sends the event straight to the item, without a view. The scene position is the centre of
    // the body, mapped from item coordinates.
    const auto rightClick = [](BaseItem *item) {
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScenePos(item->mapToScene(item->body().center()));
        event.setScreenPos(QPoint(5, 5));
        item->scene()->sendEvent(item, &event);
    };
    // Nothing is selected yet, so this also shows that a right click selects the block under it.
    rightClick(first);
    QVERIFY(first->isSelected());
    QVERIFY(properties->isEnabled());
    QVERIFY(m_shell->itemMenu->isVisible());
    m_shell->itemMenu->hide();
    // setSelected() adds to the selection, so both blocks are now selected and the properties
    // action must be disabled.
    second->setSelected(true);
    rightClick(second);
    QVERIFY(!properties->isEnabled());
    // Each menu is hidden before the next click, so a later visibility check cannot pass on a menu
    // left open.
    m_shell->itemMenu->hide();
    // The run state picks the menu: 2 opens the online menu and 0 the simulation menu, both owned
    // by the clicked block.
    m_scene->setRunState(2);
    rightClick(first);
    QVERIFY(first->onlineMenu()->isVisible());
    QCOMPARE(first->onlineMenu()->actions().size(), 2);
    first->onlineMenu()->hide();
    m_scene->setRunState(0);
    rightClick(first);
    QVERIFY(first->simulationMenu()->isVisible());
    first->simulationMenu()->hide();
}

void TestScenePorts::dropRules_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("inserted");
    // Names the port the new line must start from. It is empty when nothing is inserted, and
    // "warned" marks a refusal that must also record one prompt.
    QTest::addColumn<QString>("start");
    QTest::newRow("output to input") << "out" << "in" << true << "out";
    QTest::newRow("input to output starts at the output") << "in" << "out" << true << "out";
    QTest::newRow("busbar to contact input") << "bus" << "contact" << true << "bus";
    QTest::newRow("onto a line-label port") << "out" << "label" << false << "";
    // A port dropped on itself has its own direction: reported as input to input.
    QTest::newRow("onto itself") << "out2" << "in2" << false << "warned";
    // An empty name is not a key in the port table, so the lookup yields a null source.
    QTest::newRow("no source") << "" << "in" << false << "";
}

void TestScenePorts::dropRules()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, inserted);
    QFETCH(QString, start);
    // Ordinary blocks have no output pins in ladder language, and the "out" and "out2" ports need
    // them.
    m_document->projectTree()->plcLanguage = ProjectDataTree::FbdLanguage;
    TestBlock *source = block(m_scene, 2, 3001);
    TestBlock *target = block(m_scene, 2, 3002);
    target->setPos(300, 0);
    auto *contact = new TestBlock(m_scene, 134, categoryOf(134), 3003, ItemType::ContactCoil);
    m_scene->addItem(contact);
    contact->setPos(600, 0);
    auto *bus = new BaraPortWidget(0, m_scene, QPointF(0, 400));
    m_scene->addItem(bus);
    auto *label = new ConnectionWidget(m_scene, QPointF(900, 0));
    m_scene->addItem(label);
    auto *self = target->outputPort(0);
    const QHash<QString, PortWidget *> ports{{"out", source->outputPort(0)}, {"in", target->inputPort(0)},
                                             {"bus", bus}, {"contact", contact->inputPort(0)}, {"label", label},
                                             {"out2", self}, {"in2", self}};
    QSignalSpy lines(m_scene, &EditorScene::lineInserted);
    // Starts from mode 1, so finding mode 3 after an accepted drop proves that the drop changed
    // it.
    m_scene->setMode(1);
    drop(ports.value(to), ports.value(from));
    QCOMPARE(lines.count(), inserted ? 1 : 0);
    if (inserted) {
        // The first signal argument is the start port. It is the output even when the drag began
        // at the input.
        QCOMPARE(lines.first().at(0).value<PortWidget *>(), ports.value(start));
        QCOMPARE(m_scene->mode(), 3);
    }
    QCOMPARE(UserPrompt::recorded().size(), start == QLatin1String("warned") ? 1 : 0);
}

void TestScenePorts::dropSameDirection()
{
    // Type 11 has two inputs, so input 1 exists as a drag source.
    TestBlock *a = block(m_scene, 11, 3001);
    TestBlock *b = block(m_scene, 11, 3002);
    b->setPos(300, 0);
    QSignalSpy lines(m_scene, &EditorScene::lineInserted);
    drop(b->inputPort(0), a->inputPort(1));
    QCOMPARE(lines.count(), 0);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    // Checks only the end of the message, so the wording before the code may change.
    QVERIFY(UserPrompt::recorded().first().text.endsWith(QLatin1String("Error Code: 8")));
}

void TestScenePorts::dropIgnoredWhileRunning_data()
{
    QTest::addColumn<int>("runState");
    QTest::newRow("simulation") << 0;
    QTest::newRow("online") << 2;
}

void TestScenePorts::dropIgnoredWhileRunning()
{
    QFETCH(int, runState);
    TestBlock *a = block(m_scene, 2, 3001);
    TestBlock *b = block(m_scene, 2, 3002);
    b->setPos(300, 0);
    // Set once both blocks are placed, just before the drop. The same output to input drop inserts
    // a line in dropRules(), so the run state is what blocks it here.
    m_scene->setRunState(runState);
    QSignalSpy lines(m_scene, &EditorScene::lineInserted);
    drop(b->inputPort(0), a->outputPort(0));
    QCOMPARE(lines.count(), 0);
}

void TestScenePorts::hoverSwitchesMode()
{
    TestBlock *item = block(m_scene, 2);
    PortWidget *port = item->inputPort(0);
    QSignalSpy modes(m_scene, &EditorScene::currentMode);
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
    m_scene->sendEvent(port, &hover);
    QCOMPARE(m_scene->mode(), 1);
    QVERIFY(port->isHovered());
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    m_scene->sendEvent(port, &leave);
    QCOMPARE(m_scene->mode(), 3);
    // One signal for entering and one for leaving; the last one carries the text for mode 3.
    QCOMPARE(modes.count(), 2);
    QCOMPARE(modes.last().first().toString(), QStringLiteral("Move Item"));
}

// Supplies main() with the application object that the menus and graphics items need. The moc
// include must follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestScenePorts)
#include "tst_scene_ports.moc"
