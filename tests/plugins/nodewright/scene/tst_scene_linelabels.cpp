/*
 * Checks line labels: items that refer to a block by its line description and offer a port
 * carrying that block's number, so that links can feed the value to other inputs. Each test adds
 * block records to a diagram in the project tree, picks one through the label's dialog or a loaded
 * record, and then looks at the label's port, the links on it and the inputs they feed. An unbound
 * label has 0xFFFF in place of a block number, and this value travels along the links too. The
 * later tests cover renamed, removed and freed blocks and the live value drawn beside the label.
 */
#include "enginefixture.h"
#include "paintrecorder.h"
#include "scenefixture.h"

#include "model/llabelloaddata.h"
#include "pickers/tagselectbox.h"
#include "pickers/tagselector.h"
#include "records/blocklayoutdata.h"
#include "scene/arrow.h"
#include "scene/connectionwidget.h"
#include "scene/contactcoilwidget.h"
#include "scene/dialogstylesheet.h"
#include "scene/linelabelwidget.h"

#include <QStandardItemModel>

// One object runs all the tests, so init and cleanup rebuild the shell, document, scene and
// diagram around each of them and nothing may be left in the members.
class TestSceneLineLabels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newLabel();
    void loadedLabel();
    void dialogRows();
    void choosingRelinks();
    void relinkedCoilKeepsItsSources();
    void sameEntryChangesNothing();
    void noReferenceFreesTheInputs();
    void duplicatesBindTheFirst();
    void recheckAndRestore();
    void droppedRecordIsNeverRead();
    void valueBox();
    void valueBoxPaint_data();
    void valueBoxPaint();
    void clampedToTheScene();

private:
    // Adds a block record that labels can refer to. Without a diagram argument it goes to
    // m_diagram; the dropped-record test passes a second diagram.
    BlockLoadData_t *addBlock(int number, const QString &label, const QString &name, ProjectData *diagram = nullptr);
    TestBlock *target(int number, const QPointF &at);
    void choose(LineLabelWidget *label, const QString &entry);

    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    EditorScene *m_scene = nullptr;
    ProjectData *m_diagram = nullptr;
    // Records created by a test on behalf of a loaded label. The test object owns them and frees
    // them in cleanup.
    QList<LLabelLoadData_t *> m_records;
};

void TestSceneLineLabels::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    m_scene->setSceneRect(0, 0, 2000, 2000);
    m_diagram = new ProjectData;
    // Labels look for blocks in the diagrams of the project tree, so m_diagram has to be inserted
    // there before a block in it can be chosen.
    m_document->projectTree()->insertKvoData(QStringLiteral("main.kvo"), m_diagram);
}

void TestSceneLineLabels::cleanup()
{
    // The items go first because labels hold pointers to the records deleted next. The document
    // then goes before the shell it was constructed with.
    m_scene->clear();
    qDeleteAll(m_records);
    // The list outlives the test, so without this the next cleanup would delete the same records
    // again.
    m_records.clear();
    m_document.reset();
    m_shell.reset();
    UserPrompt::stopRecording();
}

BlockLoadData_t *TestSceneLineLabels::addBlock(int number, const QString &label, const QString &name, ProjectData *diagram)
{
    auto *block = new BlockLoadData_t;
    block->blockCategory = 11;
    block->setBlockNo(number);
    block->setBlockType(11);
    block->lineDescription = label;
    block->customBlockName = name;
    // 1 is the word output kind; valueBox relies on it at its end, and valueBoxPaint sets 0 for a
    // bit instead.
    block->outputType = 1;
    (diagram ? diagram : m_diagram)->addBlock(block);
    return block;
}

// Makes a block whose inputs a label can feed. It exists as a scene item only and is not added to
// the diagram, so it does not show up among the label's choices.
TestBlock *TestSceneLineLabels::target(int number, const QPointF &at)
{
    auto *item = new TestBlock(m_scene, 11, BlockLayoutData::typeCategory[11], number);
    m_scene->addItem(item);
    item->setPos(at);
    return item;
}

// Plays the user's choice without running the dialog: allocAll has to come first because it sets
// up the dialog and its select box, then the entry is typed in and the accept slot is called
// directly.
void TestSceneLineLabels::choose(LineLabelWidget *label, const QString &entry)
{
    label->allocAll();
    label->dialog()->findChild<TagSelectBox *>(QStringLiteral("widgetLineLabels"))->setText(entry);
    label->on_buttonBox_accepted();
}

void TestSceneLineLabels::newLabel()
{
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    QCOMPARE(label->type(), int(ItemType::LineLabel));
    QVERIFY(!label->isBound());
    QCOMPARE(label->text(), QStringLiteral("No Reference"));
    QCOMPARE(label->port()->number(), 0xFFFF);
    QCOMPARE(label->port()->portValue(), 0xFFFF);
    QCOMPARE(label->port()->portClass(), int(PortWidget::LineLabelPort));
    QCOMPARE(label->port()->pos(), QPointF(55, 20));
    // The port repeats the label's id, which is what lets a link name this label even while the
    // block number is 0xFFFF.
    QCOMPARE(label->port()->lineLabelId(), label->loadData()->lineLabelId);
    QCOMPARE(label->loadData()->parentBlockNo, 0xFFFF);
    QCOMPARE(m_scene->findLineLabel(label->loadData()->lineLabelId), label);
    QCOMPARE(label->boundingRect(), QRectF(-20, 7, 80, 20));
    // Deferred: no port until a reference is set.
    LineLabelWidget deferred(m_scene, nullptr, true);
    QVERIFY(!deferred.port());
}

void TestSceneLineLabels::loadedLabel()
{
    BlockLoadData_t *block = addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *record = new LLabelLoadData_t;
    m_records.append(record);
    record->lineLabelId = 77;
    record->parentBlockNo = 3001;
    // The label lives on the stack and is gone when the test returns, before cleanup deletes the
    // record it was built from.
    LineLabelWidget label(record, m_scene);
    QVERIFY(label.isBound());
    QCOMPARE(label.referencedBlock(), block);
    QCOMPARE(label.port()->number(), 3001);
    QCOMPARE(label.port()->portValue(), 3001);
    // The port is named after the line description alone, while the label's text adds the custom
    // block name after " :: ".
    QCOMPARE(label.port()->name(), QStringLiteral("Pump"));
    QCOMPARE(label.port()->lineLabelId(), 77);
    QCOMPARE(label.text(), QStringLiteral("Pump :: and1"));
}

void TestSceneLineLabels::dialogRows()
{
    addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    addBlock(3002, QStringLiteral("Level"), QStringLiteral("reg"));
    // A block without a line description cannot be referred to, so it must be missing from the
    // rows below.
    addBlock(3003, QString(), QStringLiteral("unlabelled"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    label->allocAll();
    QCOMPARE(label->dialog()->windowTitle(), QStringLiteral("Add Line Label"));
    QCOMPARE(label->dialog()->styleSheet(), QLatin1String(DialogStyleSheet));
    QCOMPARE(label->dialog()->size(), QSize(421, 204));
    auto *box = label->dialog()->findChild<TagSelectBox *>(QStringLiteral("widgetLineLabels"));
    QCOMPARE(box->currentText(), QStringLiteral("No Reference"));
    // The rows are read from the source model behind the filter, so the text typed in the box
    // cannot hide any of them.
    auto *model = qobject_cast<QStandardItemModel *>(box->selector()->filterModel()->sourceModel());
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->item(row)->text());
    // "No Reference" stays on top and the rest is sorted by text: Level comes before Pump although
    // Pump was added first.
    QCOMPARE(rows, (QStringList{"No Reference", "Level :: reg", "Pump :: and1"}));
}

void TestSceneLineLabels::choosingRelinks()
{
    BlockLoadData_t *block = addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    TestBlock *fed = target(3100, {300, 0});
    auto *link = new Arrow(label->port(), fed->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    // The link already stands, but its source is unbound, so the input holds the unbound number.
    QCOMPARE(fed->getInput(0), quint16(0xFFFF));
    // The spy starts after the setup, so the count below covers the choice alone.
    QSignalSpy modified(m_scene, &EditorScene::modified);
    PortWidget *before = label->port();
    choose(label, QStringLiteral("Pump :: and1"));
    QVERIFY(label->isBound());
    QCOMPARE(label->referencedBlock(), block);
    // Choosing a block makes a new port instead of renumbering the old one, so the link has to be
    // moved over and the input written again. The old port is still asked for its peers further
    // down and must not be deleted during the choice.
    QVERIFY(label->port() != before);
    QCOMPARE(link->startPort(), label->port());
    QCOMPARE(label->port()->arrows(), QList<Arrow *>{link});
    QCOMPARE(fed->getInput(0), quint16(3001));
    QCOMPARE(label->port()->lineLabelId(), label->loadData()->lineLabelId);
    QCOMPARE(modified.count(), 1);
    // The ports' peers follow the link.
    QVERIFY(before->peers().isEmpty());
    QCOMPARE(label->port()->peers(), QList<PortWidget *>{fed->inputPort(0)});
    QCOMPARE(fed->inputPort(0)->peers(), QList<PortWidget *>{label->port()});
}

void TestSceneLineLabels::relinkedCoilKeepsItsSources()
{
    addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    auto *coil = new ContactCoilWidget(ContactCoilWidget::Coil, m_scene);
    m_scene->addItem(coil);
    coil->setPos(300, 0);
    auto *link = new Arrow(label->port(), coil->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    // A coil keeps its sources in the ccInputs list of its record, unlike a block, which has one
    // number for each input.
    QCOMPARE(coil->loadData()->ccInputs, QList<int>{0xFFFF});
    const quint16 firstInput = coil->getInput(0);
    choose(label, QStringLiteral("Pump :: and1"));
    // The coil lists the new source in place of the old one; its input slot is no wire.
    QCOMPARE(coil->loadData()->ccInputs, QList<int>{3001});
    QCOMPARE(coil->getInput(0), firstInput);
    QCOMPARE(coil->inputPort(0)->peers(), QList<PortWidget *>{label->port()});
    label->removeReference();
    // Letting go of the block puts 0xFFFF back instead of emptying the list, because the link is
    // still there.
    QCOMPARE(coil->loadData()->ccInputs, QList<int>{0xFFFF});
}

void TestSceneLineLabels::sameEntryChangesNothing()
{
    addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    choose(label, QStringLiteral("Pump :: and1"));
    PortWidget *port = label->port();
    // The first choice does emit modified, so the spy is made after it to see just the repeated
    // one.
    QSignalSpy modified(m_scene, &EditorScene::modified);
    choose(label, QStringLiteral("Pump :: and1"));
    // The same pointer shows that the port was not rebuilt, so links on it would not have been
    // touched.
    QCOMPARE(label->port(), port);
    QCOMPARE(modified.count(), 0);
}

void TestSceneLineLabels::noReferenceFreesTheInputs()
{
    addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    choose(label, QStringLiteral("Pump :: and1"));
    TestBlock *fed = target(3100, {300, 0});
    auto *link = new Arrow(label->port(), fed->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    QCOMPARE(fed->getInput(0), quint16(3001));
    choose(label, QStringLiteral("No Reference"));
    QVERIFY(!label->isBound());
    QCOMPARE(label->port()->number(), 0xFFFF);
    QCOMPARE(fed->getInput(0), quint16(0xFFFF));
    // Choosing "No Reference" unbinds the label but does not delete its links; they move to the
    // new unbound port.
    QCOMPARE(link->startPort(), label->port());
    QCOMPARE(label->loadData()->parentBlockNo, 0xFFFF);
    // An unbound label is drawn red.
    PaintRecorder device;
    QPainter painter(&device);
    // Option and widget are null, so paint has to draw from the label's own state and the scene.
    label->paint(&painter, nullptr, nullptr);
    painter.end();
    QCOMPARE(device.operations(PaintRecorder::Polygon).first().brush.color(), QColor(Qt::red));
}

void TestSceneLineLabels::duplicatesBindTheFirst()
{
    BlockLoadData_t *first = addBlock(3001, QStringLiteral("Pump"), QStringLiteral("a"));
    addBlock(3002, QStringLiteral("Pump"), QStringLiteral("b"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    // "Pump :: b" is cut to "Pump", and block 3001 was added before 3002, so the entry picked for
    // b still binds a.
    choose(label, QStringLiteral("Pump :: b"));
    // The text before " :: " decides; the first block with it wins.
    QCOMPARE(label->referencedBlock(), first);
}

void TestSceneLineLabels::recheckAndRestore()
{
    BlockLoadData_t *block = addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    choose(label, QStringLiteral("Pump :: and1"));
    const int id = label->loadData()->lineLabelId;
    m_scene->validateLineLabels();
    QVERIFY(label->isBound());
    QCOMPARE(label->port()->number(), 3001);
    // The block is deleted: the label lets go and remembers the description.
    label->removeReference();
    // The block itself is still in the diagram here; just the reference is dropped, which is why
    // restoring can find it again.
    QCOMPARE(label->port()->number(), 0xFFFF);
    // Undo: bound again, with its own id kept for the links that name it.
    label->restoreReference();
    QVERIFY(label->isBound());
    QCOMPARE(label->referencedBlock(), block);
    QCOMPARE(label->loadData()->lineLabelId, id);
    QCOMPARE(label->port()->lineLabelId(), id);
    // A renamed Line Definition keeps its labels: the label follows the new name and the
    // input it feeds keeps the block's number.
    TestBlock *fed = target(3100, {300, 0});
    auto *link = new Arrow(label->port(), fed->inputPort(0));
    m_scene->addItem(link);
    link->attach();
    QCOMPARE(fed->getInput(0), quint16(3001));
    block->lineDescription = QStringLiteral("Renamed");
    // The old description no longer matches any block, so the label must recognise its block by
    // something other than the name and then take over the new text.
    m_scene->validateLineLabels();
    QVERIFY(label->isBound());
    QCOMPARE(label->referencedBlock(), block);
    QCOMPARE(label->text(), QStringLiteral("Renamed :: and1"));
    QCOMPARE(label->port()->number(), 3001);
    QCOMPARE(fed->getInput(0), quint16(3001));
    // A second pass checks that the first one stored the new description and left the label in a
    // stable state.
    m_scene->validateLineLabels();
    QVERIFY(label->isBound());
    // Its block gone from the project, the label lets go.
    m_diagram->removeBlock(block);
    m_scene->validateLineLabels();
    QVERIFY(!label->isBound());
    // Unbinding reaches through the link: the fed input goes from 3001 back to 0xFFFF.
    QCOMPARE(fed->getInput(0), quint16(0xFFFF));
    // removeBlock takes the record out of the diagram without freeing it, so the test does, after
    // the last check that involves it.
    delete block;
}

void TestSceneLineLabels::droppedRecordIsNeverRead()
{
    auto *other = new ProjectData;
    m_document->projectTree()->insertKvoData(QStringLiteral("other.kvo"), other);
    // Blocks of other diagrams in the project can be chosen as well, not just those of the diagram
    // filled by default.
    addBlock(3005, QStringLiteral("Remote"), QStringLiteral("r"), other);
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    choose(label, QStringLiteral("Remote :: r"));
    QVERIFY(label->isBound());
    // A re-sync drops that diagram and frees its records.
    m_document->projectTree()->removeKvoData(QStringLiteral("other.kvo"));
    other->erase();
    delete other;
    int kind = 0;
    // The label has not been validated since its block was freed. It must notice by itself that
    // the record is gone and answer with an empty text and kind -1.
    QCOMPARE(label->valueText(2, &kind), QString());
    QCOMPARE(kind, -1);
    QImage image(200, 60, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The picture is not compared; rendering is here because painting the label also asks for the
    // block's value.
    m_scene->render(&painter);
    painter.end();
    m_scene->validateLineLabels();
    QVERIFY(!label->isBound());
}

void TestSceneLineLabels::valueBox()
{
    BlockLoadData_t *block = addBlock(3001, QStringLiteral("Pump"), QStringLiteral("and1"));
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    choose(label, QStringLiteral("Pump :: and1"));
    // Starting at 0 makes sure that the -1 below was written by the call.
    int kind = 0;
    QCOMPARE(label->valueText(5, &kind), QString());
    QCOMPARE(kind, -1);
    block->onlineValue = 3.14159265;
    // Floats are shown with six significant digits, so 3.14159265 becomes 3.14159.
    QCOMPARE(label->valueText(2, &kind), QStringLiteral("3.14159"));
    // The kind follows the type of the online value, not the block's output type, which is 1 here:
    // a double gives 2, a bool 0 and an integer 1.
    QCOMPARE(kind, 2);
    block->onlineValue = true;
    QCOMPARE(label->valueText(2, &kind), QStringLiteral("1"));
    QCOMPARE(kind, 0);
    block->onlineValue = 42;
    QCOMPARE(label->valueText(2, &kind), QStringLiteral("42"));
    QCOMPARE(kind, 1);
    label->valueText(0, &kind);
    QCOMPARE(kind, 1);   // the block's output kind (word)
}

void TestSceneLineLabels::clampedToTheScene()
{
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    label->setPos(-50, 2500);
    // init made the scene 2000 by 2000, so x = -50 is raised to 0 and y = 2500 lowered to 2000.
    // The record must get the limited values, not the requested ones.
    QCOMPARE(label->pos(), QPointF(0, 2000));
    QCOMPARE(label->loadData()->itemPosX, 0);
    QCOMPARE(label->loadData()->itemPosY, 2000);
    label->setPos(123.9, 45.5);
    // The record holds whole numbers, and the fraction is cut, not rounded: 123.9 gives 123.
    QCOMPARE(label->loadData()->itemPosX, 123);
}

void TestSceneLineLabels::valueBoxPaint_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<QVariant>("onlineValue");
    QTest::addColumn<QString>("shown");
    // The referenced bit block 10 holds 1 after a scan of the engine image.
    QTest::newRow("simulation") << int(RunState::Simulation) << QVariant() << "1";
    QTest::newRow("online float") << int(RunState::Online) << QVariant(2.718281828) << "2.71828";
    QTest::newRow("online word") << int(RunState::Online) << QVariant(1234) << "1234";
    // The value 1 is set but must stay hidden, since values are shown only while simulating or
    // online.
    QTest::newRow("editing") << int(RunState::Editing) << QVariant(1) << "";
}

void TestSceneLineLabels::valueBoxPaint()
{
    QFETCH(int, runState);
    QFETCH(QVariant, onlineValue);
    QFETCH(QString, shown);
    // The scan has to run before painting, because the simulation row reads its 1 from the engine
    // image.
    QVERIFY(runNotPair(10, 11));
    // The number must be 10, one of the two blocks just scanned, or the simulation row would have
    // no value to show.
    BlockLoadData_t *block = addBlock(10, QStringLiteral("Run"), QStringLiteral("not1"));
    block->outputType = 0;
    block->onlineValue = onlineValue;
    auto *label = new LineLabelWidget(m_scene);
    m_scene->addItem(label);
    choose(label, QStringLiteral("Run :: not1"));
    m_scene->setRunState(runState);
    PaintRecorder device;
    QPainter painter(&device);
    label->paint(&painter, nullptr, nullptr);
    painter.end();
    const QVector<PaintRecorder::Operation> boxes = device.operations(PaintRecorder::Rects);
    // The value box is the one thing painted as a rectangle, so counting rectangles tells whether
    // it was drawn.
    QCOMPARE(boxes.size(), shown.isEmpty() ? 0 : 1);
    if (!shown.isEmpty()) {
        QCOMPARE(boxes.first().brush.style(), Qt::LinearGradientPattern);
        QCOMPARE(device.texts().last(), shown);
    }
    // The label's own text is painted before the value and also appears while editing. It is the
    // line description after ">", without the block name.
    QCOMPARE(device.texts().first(), QStringLiteral(">Run"));
}

QTEST_MAIN(TestSceneLineLabels)
#include "tst_scene_linelabels.moc"
