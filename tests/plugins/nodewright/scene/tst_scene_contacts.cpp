/*
 * Checks the contact and coil item: which block it refers to, what it writes to its record and
 * what it paints in the run states. init() builds a shell, a document and a ladder project with
 * one diagram, main.kvo, and addBlock() puts records there for the item to find. Kinds 1 and 3 are
 * contacts, 2 and 4 coils, and 3 and 4 are inverted. A dialog handler plays the user in the
 * picker, and a recording paint device keeps the drawing operations, so painting is compared
 * without pixels.
 */
#include "enginefixture.h"
#include "paintrecorder.h"
#include "scenefixture.h"

#include "pickers/filteredlistdialog.h"
#include "scene/contactcoilwidget.h"
#include "scene/portwidget.h"

#include <QListView>

namespace {
// Makes a bare record with no item and hands it to the diagram. The pointer is returned for
// comparing and is dead once the diagram erases its blocks.
BlockLoadData_t *addBlock(ProjectData *diagram, int type, int number, const QString &label)
{
    auto *block = new BlockLoadData_t;
    block->blockCategory = 12;
    block->setBlockNo(number);
    block->setBlockType(type);
    block->lineDescription = label;
    diagram->addBlock(block);
    return block;
}
} // namespace

class TestSceneContacts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultReference_data();
    void defaultReference();
    void loadedItemKeepsItsRecord();
    void sources();
    void chooseReference();
    void cancelKeepsReference();
    void referenceInADroppedDiagram();
    void shownValues_data();
    void shownValues();
    void onlineValue();
    void paint_data();
    void paint();

private:
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    // Borrowed from the shell, so it is valid only between init() and the shell's reset in
    // cleanup().
    EditorScene *m_scene = nullptr;
    ProjectData *m_diagram = nullptr;
};

void TestSceneContacts::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    m_diagram = new ProjectData;
    m_document->projectTree()->insertKvoData(QStringLiteral("main.kvo"), m_diagram);
}

void TestSceneContacts::cleanup()
{
    // The handlers capture local variables of a test by reference, so none may stay set after that
    // test returns.
    UserPrompt::setDialogHandler(nullptr);
    // Items leave the scene while the document and its project tree still exist; the document goes
    // before the shell it was built with.
    m_scene->clear();
    m_document.reset();
    m_shell.reset();
    UserPrompt::stopRecording();
}

void TestSceneContacts::defaultReference_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("found");
    QTest::newRow("coil without DQ0") << 2 << "Q1" << false;
    // The label need not be exactly DQ0: DQ05 is taken, and so is dq0 in lower case below.
    QTest::newRow("coil to DQ05") << 2 << "DQ05" << true;
    QTest::newRow("inverted coil to dq0 in lower case") << 4 << "dq0" << true;
    QTest::newRow("contact to DI0") << 1 << "DI0" << true;
    QTest::newRow("contact ignores DQ0") << 3 << "DQ0" << false;
}

void TestSceneContacts::defaultReference()
{
    QFETCH(int, kind);
    QFETCH(QString, label);
    QFETCH(bool, found);
    // The block is in the diagram before the item is made, so the default can be found. It has
    // type 29 in the contact rows too, so DI0 is found there without a block of type 28.
    BlockLoadData_t *target = addBlock(m_diagram, 29, 1005, label);
    auto *item = new ContactCoilWidget(kind, m_scene);
    m_scene->addItem(item);
    QCOMPARE(item->type(), int(ItemType::ContactCoil));
    QCOMPARE(item->blockType(), 134);
    QCOMPARE(item->kind(), kind);
    QCOMPARE(item->reference(), found ? target : nullptr);
    // -1 in the record means no reference; the text then shrinks from "> DQ05" with "> B: 1005"
    // below it to a lone ">".
    QCOMPARE(item->loadData()->ccBlockNumber, found ? 1005 : -1);
    QCOMPARE(item->referenceText(), found ? QStringLiteral("> %1\n> B: 1005").arg(label) : QStringLiteral(">"));
    QCOMPARE(item->boundingRect(), QRectF(-15, -5, 80, 65));
}

void TestSceneContacts::loadedItemKeepsItsRecord()
{
    BlockLoadData_t *input = addBlock(m_diagram, 28, 7, QStringLiteral("DI7"));
    auto *record = new BlockLoadData_t;
    record->blockCategory = 2;
    record->setBlockNo(3100);
    record->setBlockType(134);
    record->contactCoilType = 1;
    record->ccBlockNumber = 7;
    // 0xFFFE is what the record holds for the busbar as a source, as sources() shows.
    record->ccInputs = {0xFFFE};
    auto *item = new ContactCoilWidget(record, m_scene);
    m_scene->addItem(item);
    // The item works on the record it was given, not on a copy, and the record points back to the
    // item.
    QCOMPARE(item->loadData(), record);
    QCOMPARE(record->baseItem, item);
    QCOMPARE(item->reference(), input);
    QCOMPARE(record->ccInputs, QList<qint32>{0xFFFE});
    QCOMPARE(item->inputPinPositions(), QList<QPointF>{QPointF(-5, 20)});
    QCOMPARE(item->outputPinPositions(), QList<QPointF>{QPointF(56, 20)});
    // The output carries the block's own number, which is what a block fed by this one names as
    // its source.
    QCOMPARE(item->getOutput(0), quint16(3100));
    QCOMPARE(item->blockName(), QStringLiteral("ContactCoil"));
}

void TestSceneContacts::sources()
{
    auto *coil = new ContactCoilWidget(2, m_scene);
    m_scene->addItem(coil);
    coil->setSource(ContactCoilWidget::BusbarSource);
    coil->setSource(3001);
    // Setting the same source twice leaves one entry, so a single removeSource() is enough to take
    // it out.
    coil->setSource(3001);
    QCOMPARE(coil->loadData()->ccInputs, (QList<qint32>{0xFFFE, 3001}));
    coil->removeSource(3001);
    QCOMPARE(coil->loadData()->ccInputs, QList<qint32>{0xFFFE});
}

void TestSceneContacts::chooseReference()
{
    // DI0 is what a contact takes by default, so ending up at START proves that the choice changed
    // something.
    addBlock(m_diagram, 28, 1, QStringLiteral("DI0"));
    BlockLoadData_t *start = addBlock(m_diagram, 28, 2, QStringLiteral("START"));
    auto *contact = new ContactCoilWidget(1, m_scene);
    m_scene->addItem(contact);
    // The spy starts after the item is in the scene, so it counts the choice and not the item's
    // creation.
    QSignalSpy modified(m_scene, &EditorScene::modified);
    QString title;
    UserPrompt::setDialogHandler([&title](QDialog &dialog) {
        title = dialog.windowTitle();
        // The cast holds because chooseReference() opens this picker; the handler gets it as a
        // plain QDialog.
        auto &picker = static_cast<FilteredListDialog &>(dialog);
        picker.setFilterText(QStringLiteral("START"));
        auto *list = dialog.findChild<QListView *>(QStringLiteral("listView_cocolist"));
        // Row 0 is START only because the filter was set first. The double click has to finish the
        // dialog, since its result is returned next.
        emit list->doubleClicked(list->model()->index(0, 0));
        return dialog.result();
    });
    contact->chooseReference();
    QCOMPARE(title, QStringLiteral("Select Contacts"));
    QCOMPARE(contact->reference(), start);
    QCOMPARE(contact->loadData()->ccBlockNumber, 2);
    QCOMPARE(modified.count(), 1);
}

void TestSceneContacts::referenceInADroppedDiagram()
{
    // The coil drives a block of another diagram, which then leaves the project.
    auto *other = new ProjectData;
    m_document->projectTree()->insertKvoData(QStringLiteral("other.kvo"), other);
    // main.kvo is empty here, so the new coil finds its default output in the other diagram: the
    // search covers the whole project.
    addBlock(other, 29, 1007, QStringLiteral("DQ07"));
    auto *coil = new ContactCoilWidget(2, m_scene);
    m_scene->addItem(coil);
    QCOMPARE(coil->referenceText(), QStringLiteral("> DQ07\n> B: 1007"));
    // The diagram leaves the tree before its records are freed, so a lookup in the tree cannot
    // reach them.
    m_document->projectTree()->removeKvoData(QStringLiteral("other.kvo"));
    other->erase();
    delete other;
    // The freed record is never read: the item shows no reference and paints.
    QCOMPARE(coil->reference(), nullptr);
    QCOMPARE(coil->referenceText(), QStringLiteral(">"));
    // The number outlives the record, and this is what lets the reference be found again below.
    QCOMPARE(coil->loadData()->ccBlockNumber, 1007);
    PaintRecorder device;
    QPainter painter(&device);
    coil->paint(&painter, nullptr, nullptr);
    painter.end();
    QVERIFY(device.texts().contains(QStringLiteral(">")));
    // The diagram back in the project, the reference is found by its number again.
    auto *again = new ProjectData;
    m_document->projectTree()->insertKvoData(QStringLiteral("other.kvo"), again);
    BlockLoadData_t *back = addBlock(again, 29, 1007, QStringLiteral("DQ07"));
    // This is a new record with the old number 1007; the coil was not told of it, so it has to
    // search again when asked.
    QCOMPARE(coil->reference(), back);
}

void TestSceneContacts::cancelKeepsReference()
{
    BlockLoadData_t *output = addBlock(m_diagram, 29, 1001, QStringLiteral("DQ0"));
    auto *coil = new ContactCoilWidget(2, m_scene);
    m_scene->addItem(coil);
    QSignalSpy modified(m_scene, &EditorScene::modified);
    QString title;
    UserPrompt::setDialogHandler([&title](QDialog &dialog) {
        title = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    coil->chooseReference();
    QCOMPARE(title, QStringLiteral("Select Coils"));
    QCOMPARE(coil->reference(), output);
    // A cancelled choice must not mark the diagram as changed.
    QCOMPARE(modified.count(), 0);
}

void TestSceneContacts::shownValues_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("contact 1") << "1" << 1 << "1";
    QTest::newRow("inverted contact 1") << "1" << 3 << "0";
    QTest::newRow("inverted contact 0") << "0" << 3 << "1";
    // 2.5 inverts to 0 just as 1 does, so a value other than 0 counts as on.
    QTest::newRow("inverted coil 2.5") << "2.5" << 4 << "0";
    QTest::newRow("coil passes the text") << "0" << 2 << "0";
}

void TestSceneContacts::shownValues()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QCOMPARE(ContactCoilWidget::shownValue(engine, kind), shown);
}

void TestSceneContacts::onlineValue()
{
    auto *coil = new ContactCoilWidget(2, m_scene);
    m_scene->addItem(coil);
    coil->loadData()->onlineValue = 1;
    // The bare numbers are run states: 2 shows the record's onlineValue, 5 shows no value.
    QCOMPARE(coil->valueText(2), QStringLiteral("1"));
    coil->loadData()->onlineValue = 0;
    QCOMPARE(coil->valueText(2), QStringLiteral("0"));
    QCOMPARE(coil->valueText(5), QString());
}

void TestSceneContacts::paint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("runState");
    QTest::addColumn<QString>("value");
    // Contacts refer to "DI0" (block 10, 1 after the scan), coils to "DQ0" (block 11, 0).
    QTest::newRow("contact, simulation") << 1 << int(RunState::Simulation) << "1";
    QTest::newRow("inverted contact, simulation") << 3 << int(RunState::Simulation) << "0";
    QTest::newRow("coil, simulation") << 2 << int(RunState::Simulation) << "0";
    QTest::newRow("inverted coil, simulation") << 4 << int(RunState::Simulation) << "1";
    // Online shows the record's value as it is, inverted kinds too.
    QTest::newRow("inverted contact, online") << 3 << int(RunState::Online) << "0";
    QTest::newRow("contact, editing") << 1 << int(RunState::Editing) << "";
}

void TestSceneContacts::paint()
{
    QFETCH(int, kind);
    QFETCH(int, runState);
    QFETCH(QString, value);
    // The image uses the numbers 10 and 11, and the two records below carry the same ones; that
    // match is how the items come to show the engine's values.
    QVERIFY(runNotPair(10, 11));
    addBlock(m_diagram, 28, 10, QStringLiteral("DI0"));
    addBlock(m_diagram, 29, 11, QStringLiteral("DQ0"));
    auto *item = new ContactCoilWidget(kind, m_scene);
    m_scene->addItem(item);
    // Block 10 holds 1 in the engine, so a 0 here tells a contact that reads its record from one
    // that reads the engine.
    item->loadData()->onlineValue = 0;
    m_scene->setRunState(runState);
    PaintRecorder device;
    QPainter painter(&device);
    item->paint(&painter, nullptr, nullptr);
    painter.end();

    const QVector<PaintRecorder::Operation> all = device.operations();
    QVERIFY(!all.isEmpty());
    // The body is drawn first, so its pen and brush are those of the first operation.
    QCOMPARE(all.first().pen.color(), QColor(Qt::darkGray));
    QCOMPARE(all.first().brush.color(), QColor(QStringLiteral("#029CE4")));
    const bool slashed = std::any_of(all.begin(), all.end(), [](const PaintRecorder::Operation &op) {
        return op.kind == PaintRecorder::Lines && op.pen.color() == QColor(Qt::red) && op.pen.width() == 3;
    });
    QCOMPARE(slashed, kind == 3 || kind == 4);
    // The value box is known by its gradient brush. While editing there is no value, and so no
    // box.
    const bool box = std::any_of(all.begin(), all.end(), [](const PaintRecorder::Operation &op) {
        return op.kind == PaintRecorder::Rects && op.brush.style() == Qt::LinearGradientPattern;
    });
    QCOMPARE(box, !value.isEmpty());
    // The value is the last text drawn, which tells it from the label and block number.
    if (box)
        QCOMPARE(device.texts().last(), value);
    QVERIFY(device.texts().contains(QStringLiteral("B: %1").arg(item->blockNo())));
}

QTEST_MAIN(TestSceneContacts)
#include "tst_scene_contacts.moc"
