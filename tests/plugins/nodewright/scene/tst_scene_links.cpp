/*
 * Checks the links between ports: what a link writes into the input it feeds, how it is taken off
 * and put back, and how its path is routed and drawn. A link is made either from two ports, as
 * when drawn by hand, or from a saved record whose numbers are looked up in the scene; in both
 * cases its status tells whether it bound. Attaching enters it in the ports' lists and writes the
 * source's number, and detaching undoes both. The last tests drag a segment, count junction dots
 * and compare the wire's colour with live values.
 */
#include "enginefixture.h"
#include "paintrecorder.h"
#include "scenefixture.h"

#include "model/arrowloaddata.h"
#include "records/blocklayoutdata.h"
#include "scene/arrow.h"
#include "scene/baraportwidget.h"
#include "scene/contactcoilwidget.h"
#include "scene/portwidget.h"

namespace {
// Makes a block at a given place. Its category comes from the layout table for the type, so the
// number and kind of ports match the type.
TestBlock *block(EditorScene *scene, int fbdType, int number, const QPointF &at)
{
    auto *item = new TestBlock(scene, fbdType, BlockLayoutData::typeCategory[fbdType], number);
    scene->addItem(item);
    item->setPos(at);
    return item;
}
} // namespace

class TestSceneLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawnLinkWritesTheInput();
    void secondLinkOntoAFedInput();
    void deleteAndUndo();
    void contactSources();
    void loadedRecords_data();
    void loadedRecords();
    void missingPackBlockLeftToTheLoader();
    void busbarStartBindsToTheRung();
    void zValues();
    void followsItsPorts();
    void segmentDragAndReset();
    void junctions_data();
    void junctions();
    void liveColours_data();
    void liveColours();

private:
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    EditorScene *m_scene = nullptr;
    // Saved records handed to links. Links do not free them; cleanup does, after the scene is
    // cleared.
    QList<ArrowLoadData_t *> m_records;
};

void TestSceneLinks::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    // Some tests assert that no prompt was recorded, so leftovers from an earlier test must go.
    UserPrompt::clearRecorded();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    m_scene->setSceneRect(0, 0, 2000, 2000);
}

void TestSceneLinks::cleanup()
{
    // Clearing the scene first destroys its links while the records they point to are still valid.
    m_scene->clear();
    qDeleteAll(m_records);
    m_records.clear();
    m_document.reset();
    m_shell.reset();
    UserPrompt::stopRecording();
}

void TestSceneLinks::drawnLinkWritesTheInput()
{
    TestBlock *source = block(m_scene, 1, 3001, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *link = new Arrow(source->outputPort(0), target->inputPort(1));
    m_scene->addItem(link);
    QCOMPARE(link->status(), int(Arrow::Ready));
    QVERIFY(link->isCommitted());
    // The input is fed although attach was not called: a link made from two free ports commits
    // itself.
    QCOMPARE(target->getInput(1), quint16(3001));
    QCOMPARE(link->loadData()->startItemNo, 3001);
    QCOMPARE(link->loadData()->endItemNo, 3002);
    // The record stores the position of the port among the block's inputs, so input 1 gives 1.
    QCOMPARE(link->loadData()->endIndexNo, 1u);
    QCOMPARE(link->zValue(), 9.0);
    QCOMPARE(link->type(), int(ItemType::Link));
    // The path runs from anchor to anchor in the link's coordinates.
    QCOMPARE(link->pathPoints().first(), source->outputPort(0)->scenePos());
    QCOMPARE(link->pathPoints().last(), target->inputPort(1)->scenePos());
    QCOMPARE(link->menu()->actions().first()->text(), QStringLiteral("Reset Line"));
}

void TestSceneLinks::secondLinkOntoAFedInput()
{
    TestBlock *first = block(m_scene, 1, 3001, {0, 0});
    TestBlock *second = block(m_scene, 1, 3003, {0, 200});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *fed = new Arrow(first->outputPort(0), target->inputPort(0));
    m_scene->addItem(fed);
    // An ordinary input takes one source. The second link is refused when constructed and must
    // leave the first source, 3001, in place.
    auto *refused = new Arrow(second->outputPort(0), target->inputPort(0));
    QCOMPARE(refused->status(), int(Arrow::InputFed));
    QVERIFY(!refused->isCommitted());
    QCOMPARE(target->getInput(0), quint16(3001));
    // The refused link was not added to the scene, so nothing else would delete it.
    delete refused;
}

void TestSceneLinks::deleteAndUndo()
{
    TestBlock *source = block(m_scene, 1, 3001, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *link = new Arrow(source->outputPort(0), target->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    QCOMPARE(source->links(), QList<Arrow *>{link});
    QCOMPARE(target->inputPort(0)->arrows(), QList<Arrow *>{link});
    // Ports keep two lists: the links on them, and the ports at the far ends. Both have to follow
    // attach and detach.
    QVERIFY(source->outputPort(0)->peers().contains(target->inputPort(0)));
    // Deleting the block detaches its links and frees the input.
    const QList<Arrow *> detached = source->detachArrows();
    QCOMPARE(detached, QList<Arrow *>{link});
    QVERIFY(link->isDetached());
    // The freed input shows 0xFFFF, not the number of the block that fed it.
    QCOMPARE(target->getInput(0), quint16(0xFFFF));
    QVERIFY(!link->scene());
    QVERIFY(target->inputPort(0)->arrows().isEmpty());
    // Undo attaches it again and writes the source again.
    m_scene->addItem(link);
    // The link goes back into the scene first and is attached after that; the same object is
    // reused, so its record and shape survive the undo.
    link->attach();
    QCOMPARE(target->getInput(0), quint16(3001));
    QVERIFY(!link->isDetached());
}

void TestSceneLinks::contactSources()
{
    // The language must be set before createBaraObjects, since an FBD diagram gets no busbar ports
    // and first() below would have nothing to return.
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    m_scene->setSceneRect(0, 0, 1700, 1200);
    m_scene->createBaraObjects();
    auto *coil = new ContactCoilWidget(2, m_scene);
    m_scene->addItem(coil);
    // Cell (400, 0) plus the item offset (25, 10); the contact sits two columns to the left in the
    // same row.
    coil->setPos(425, 10);
    auto *contact = new ContactCoilWidget(1, m_scene);
    m_scene->addItem(contact);
    contact->setPos(225, 10);
    // The busbar feeds the contact: 0xFFFE.
    BaraPortWidget *busbar = m_scene->ladderGrid()->busbarPorts.first();
    auto *fromRail = new Arrow(busbar, contact->inputPort(0));
    m_scene->addItem(fromRail);
    fromRail->attach();
    QCOMPARE(contact->loadData()->ccInputs, QList<qint32>{0xFFFE});
    QCOMPARE(fromRail->loadData()->startItemNo, 0xFFFE);
    // Two links of one source into the coil: one entry, kept while either remains.
    auto *a = new Arrow(contact->outputPort(0), coil->inputPort(0));
    auto *b = new Arrow(contact->outputPort(0), coil->inputPort(0));
    // A coil input accepts several links, so the second one is Ready where a block's input would
    // answer InputFed.
    QCOMPARE(b->status(), int(Arrow::Ready));
    for (Arrow *link : {a, b}) {
        m_scene->addItem(link);
        link->attach();
    }
    const qint32 source = contact->blockNo();
    // The list names sources, not links: two links from one contact leave a single entry.
    QCOMPARE(coil->loadData()->ccInputs, QList<qint32>{source});
    a->detach();
    // Link b still comes from the same contact. Removing the entry with the first link would cut
    // off a source that is still wired.
    QCOMPARE(coil->loadData()->ccInputs, QList<qint32>{source});
    b->detach();
    QVERIFY(coil->loadData()->ccInputs.isEmpty());
}

void TestSceneLinks::loadedRecords_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("status");
    QTest::newRow("bound") << 3001 << 3002 << 1 << int(Arrow::Ready);
    QTest::newRow("start missing") << 3999 << 3002 << 0 << int(Arrow::StartBlockMissing);
    QTest::newRow("end missing") << 3001 << 3998 << 0 << int(Arrow::EndBlockMissing);
    // The target has no input 7, so both blocks are found but the end port is not.
    QTest::newRow("port missing") << 3001 << 3002 << 7 << int(Arrow::PortMissing);
    // Numbers are compared in their low 16 bits.
    QTest::newRow("low 16 bits") << 3001 + 65536 << 3002 << 0 << int(Arrow::Ready);
}

void TestSceneLinks::loadedRecords()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, input);
    QFETCH(int, status);
    block(m_scene, 1, 3001, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *record = new ArrowLoadData_t;
    m_records.append(record);
    record->startItemNo = start;
    record->startIndexNo = 0;
    record->endItemNo = end;
    record->endIndexNo = quint32(input);
    // The link is on the stack and dies before cleanup frees its record.
    Arrow link(record, m_scene);
    QCOMPARE(link.status(), status);
    // The rows that fail have no end port to compare, so the port and its input are checked just
    // for a bound link.
    if (status == Arrow::Ready) {
        QCOMPARE(link.endPort(), target->inputPort(input));
        QCOMPARE(target->getInput(input), quint16(3001));
        // A bound link enters itself in its record, so the record leads back to the item.
        QVERIFY(record->arrowItem);
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// A link to a pack that is not there fails with a status; the loader reports it with
// the rest of the load (a box of its own here came once per link, naming nothing).
void TestSceneLinks::missingPackBlockLeftToTheLoader()
{
    block(m_scene, 11, 3002, {300, 100});
    auto *record = new ArrowLoadData_t;
    m_records.append(record);
    // The start is named by a sub-block number that no item in the scene has; the end block does
    // exist, so the status must blame the start.
    record->startSubBlockNo = 5000;
    record->endItemNo = 3002;
    Arrow link(record, m_scene);
    QCOMPARE(link.status(), int(Arrow::StartBlockMissing));
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestSceneLinks::busbarStartBindsToTheRung()
{
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    m_scene->setSceneRect(0, 0, 1700, 1200);
    m_scene->createBaraObjects();
    auto *contact = new ContactCoilWidget(1, m_scene);
    m_scene->addItem(contact);
    // y = 370 is row 2, from 360 to 540, plus the offset of 10.
    contact->setPos(225, 370);
    auto *record = new ArrowLoadData_t;
    m_records.append(record);
    // All busbar ports share the number 0xFFFE, so it cannot tell which rung is meant. The row of
    // the block at the other end decides.
    record->startItemNo = 0xFFFE;
    record->endItemNo = contact->blockNo();
    Arrow link(record, m_scene);
    QCOMPARE(link.status(), int(Arrow::Ready));
    QCOMPARE(link.startPort(), m_scene->ladderGrid()->busbarPorts.at(2));
    QCOMPARE(record->startItemNo, 0xFFFE);
    // The link starts at the busbar's anchor, (15, 30) inside it.
    QCOMPARE(link.pathPoints().first(), QPointF(15, 360 + 30));
}

void TestSceneLinks::zValues()
{
    TestBlock *source = block(m_scene, 1, 3001, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *link = new Arrow(source->outputPort(0), target->inputPort(0));
    m_scene->addItem(link);
    link->setZValue(-1000);
    link->setSelected(true);
    // Selecting lifts the link above the other items, and deselecting has to bring back the value
    // set before, here -1000, not the default 9.
    QCOMPARE(link->zValue(), 11000.0);
    link->setSelected(false);
    QCOMPARE(link->zValue(), -1000.0);
}

void TestSceneLinks::followsItsPorts()
{
    TestBlock *source = block(m_scene, 1, 3001, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *link = new Arrow(source->outputPort(0), target->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    target->setPos(500, 300);
    // storePosition copies the item's place into its record; after it the path must end at the
    // moved port.
    target->storePosition();
    QCOMPARE(target->loadData()->itemPosX, 500);
    QCOMPARE(link->pathPoints().last(), target->inputPort(0)->scenePos());
    // Six points are the plain route for a link whose shape has not been edited; the reset test
    // below expects the same count.
    QCOMPARE(link->pathPoints().size(), 6);
}

void TestSceneLinks::segmentDragAndReset()
{
    TestBlock *source = block(m_scene, 1, 3001, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 100});
    auto *link = new Arrow(source->outputPort(0), target->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    // The points are copied before the drag because the link changes its own list while a segment
    // moves.
    const QList<QPointF> before = link->pathPoints();
    // Grab the vertical leg and drag it 40 px to the right.
    const QPointF leg = (before.at(2) + before.at(3)) / 2;
    // Sends a mouse event straight to the link, without a view or hit test. The position is given
    // in the link's coordinates, as pathPoints are, and mapped for the scene.
    const auto send = [&](QEvent::Type type, const QPointF &pos, Qt::KeyboardModifiers modifiers) {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(pos);
        event.setScenePos(link->mapToScene(pos));
        event.setButton(Qt::LeftButton);
        // buttons() lists what is still held down, so a release must report none.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        event.setModifiers(modifiers);
        m_scene->sendEvent(link, &event);
    };
    send(QEvent::GraphicsSceneMousePress, leg, Qt::NoModifier);
    // The 43 is off the grid on purpose, so the check can tell a snapped leg from one that just
    // follows the mouse.
    send(QEvent::GraphicsSceneMouseMove, leg + QPointF(43, 0), Qt::NoModifier);
    // Snapped to the 10-px grid.
    QCOMPARE(link->pathPoints().at(2).x(), qRound((leg.x() + 43) / 10) * 10.0);
    // The changed shape is already marked in the record during the drag, before the button is
    // released.
    QVERIFY(link->loadData()->hasRoute);
    // Shift alone moves off the grid.
    send(QEvent::GraphicsSceneMouseMove, leg + QPointF(47, 0), Qt::ShiftModifier);
    // The offset counts from where the press began, not from the last move: the result is 47 from
    // the start, not 43 + 47.
    QCOMPARE(link->pathPoints().at(2).x(), leg.x() + 47);
    send(QEvent::GraphicsSceneMouseRelease, leg + QPointF(47, 0), Qt::NoModifier);
    // Edited shapes are kept by the quadrant in which the end lies as seen from the start. Here
    // the target is to the right of and below the source.
    const int quadrant = 3;
    QVERIFY(link->hasProfile(quadrant));
    // The saved shape stretches when the end moves within the quadrant.
    target->setPos(400, 200);
    // (400, 200) is still to the right of and below the source, so the saved shape is stretched to
    // the new end instead of being replaced.
    target->storePosition();
    QCOMPARE(link->pathPoints().last(), target->inputPort(0)->scenePos());
    link->resetConductors();
    // The reset must drop the profile as well as the route; a profile left behind would bring the
    // dragged shape back.
    QVERIFY(!link->hasProfile(quadrant));
    QVERIFY(!link->loadData()->hasRoute);
    QCOMPARE(link->pathPoints().size(), 6);
}

void TestSceneLinks::junctions_data()
{
    QTest::addColumn<bool>("secondLink");
    QTest::addColumn<QPointF>("secondTarget");
    QTest::addColumn<int>("firstDots");
    QTest::addColumn<int>("secondDots");
    // Both wires leave one output; the first goes to (300, 100).
    QTest::newRow("alone") << false << QPointF() << 0 << 0;
    // Same trunk: the shared corner bends alike (no dot); the first wire's lower
    // corner lies on the second wire's trunk.
    QTest::newRow("shared trunk") << true << QPointF(300, 200) << 1 << 0;
    // Split up and down: the corners at the split bend apart, a dot on each.
    QTest::newRow("split") << true << QPointF(300, -100) << 1 << 1;
}

void TestSceneLinks::junctions()
{
    QFETCH(bool, secondLink);
    QFETCH(QPointF, secondTarget);
    QFETCH(int, firstDots);
    QFETCH(int, secondDots);
    TestBlock *source = block(m_scene, 1, 3001, {0, 0});
    TestBlock *first = block(m_scene, 11, 3002, {300, 100});
    auto *link = new Arrow(source->outputPort(0), first->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    // Stays null in the row with a single link, where there is no second set of dots to check.
    Arrow *other = nullptr;
    if (secondLink) {
        TestBlock *second = block(m_scene, 11, 3003, secondTarget);
        other = new Arrow(source->outputPort(0), second->inputPort(0));
        m_scene->addItem(other);
        other->attach();
    }
    // The dots are asked for after both links are attached, because a new link can add a dot to
    // one that was alone before.
    QCOMPARE(link->junctions().size(), firstDots);
    if (other)
        QCOMPARE(other->junctions().size(), secondDots);
    // Each dot is drawn as a small filled circle in the wire's colour.
    PaintRecorder device;
    QPainter painter(&device);
    link->paint(&painter, nullptr, nullptr);
    painter.end();
    const QVector<PaintRecorder::Operation> dots = device.operations(PaintRecorder::Ellipse);
    QCOMPARE(dots.size(), firstDots);
    for (const PaintRecorder::Operation &dot : dots) {
        QCOMPARE(dot.brush.color(), QColor(Qt::black));
        // The bounds are 2 by 2, so the circle has a radius of 1.
        QCOMPARE(dot.bounds.size(), QSizeF(2, 2));
    }
}

void TestSceneLinks::liveColours_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<int>("sourceNumber");
    QTest::addColumn<double>("onlineValue");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("width");
    // Block 10 holds 1 and block 11 holds 0 after a scan of the engine image.
    QTest::newRow("simulation 1") << int(RunState::Simulation) << 10 << 0.0 << QColor(Qt::red) << 3;
    // The online value is 0 in both simulation rows, so the differing colours must come from the
    // engine image.
    QTest::newRow("simulation 0") << int(RunState::Simulation) << 11 << 0.0 << QColor(Qt::black) << 2;
    // Block 11 holds 0 in the engine but 0.5 online, and the wire is red: when online, the
    // record's value counts, and anything above 0 is live.
    QTest::newRow("online above 0") << int(RunState::Online) << 11 << 0.5 << QColor(Qt::red) << 3;
    QTest::newRow("online 0") << int(RunState::Online) << 10 << 0.0 << QColor(Qt::black) << 2;
    // Engine and online value are both 1, yet the wire stays black and thin, because editing shows
    // no live state.
    QTest::newRow("editing") << int(RunState::Editing) << 10 << 1.0 << QColor(Qt::black) << 1;
}

void TestSceneLinks::liveColours()
{
    QFETCH(int, runState);
    QFETCH(int, sourceNumber);
    QFETCH(double, onlineValue);
    QFETCH(QColor, colour);
    QFETCH(int, width);
    // Fills the engine image that the simulation rows read; without the scan blocks 10 and 11
    // would have no known values.
    QVERIFY(runNotPair(10, 11));
    TestBlock *source = block(m_scene, 1, sourceNumber, {0, 0});
    TestBlock *target = block(m_scene, 11, 3002, {300, 0});
    auto *link = new Arrow(source->outputPort(0), target->inputPort(0));
    m_scene->addItem(link);
    m_scene->setRunState(runState);
    // The wire is coloured by the block it starts from, so the value goes into the source's
    // record.
    source->loadData()->onlineValue = onlineValue;
    PaintRecorder device;
    QPainter painter(&device);
    link->paint(&painter, nullptr, nullptr);
    painter.end();
    const QVector<PaintRecorder::Operation> wire = device.operations(PaintRecorder::Path);
    // The whole wire is drawn as one path, so its pen alone gives the colour and width.
    QCOMPARE(wire.size(), 1);
    QCOMPARE(wire.first().pen.color(), colour);
    QCOMPARE(wire.first().pen.width(), width);
    // QPainter fills a path with the current brush, so a brush left set would paint the area
    // enclosed by the bends.
    QCOMPARE(wire.first().brush.style(), Qt::NoBrush);
}

QTEST_MAIN(TestSceneLinks)
#include "tst_scene_links.moc"
