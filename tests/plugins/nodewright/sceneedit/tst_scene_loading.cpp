// A diagram read from its file becomes scene items; what cannot be made is
// reported and kept as the file holds it, and loading cannot be undone.

#include "editfixture.h"
#include "savedlinks.h"

#include "model/blockgrouprectloaddata.h"
#include "model/eventlogger.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/programsettings.h"
#include "model/textitemloaddata.h"
#include "records/blockrecords.h"
#include "scene/keptlinkitem.h"
#include "scene/missingpackitem.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Writes the model through KvoFileProcessor into a memory buffer, so no diagram file reaches the
// disk. An empty array means the save failed; several callers check for that before they load the
// bytes again.
QByteArray saved(ProjectData *data)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), data, &buffer))
        return QByteArray();
    return buffer.data();
}

// A diagram model holding two AND blocks numbered 12 and 40.
ProjectData *twoBlocks()
{
    // The caller gets a bare pointer. Tests that only need the bytes wrap it in a unique_ptr and
    // call erase() before it goes; the others hand it to an EditDiagram. Block 12 is blocks.at(0)
    // and block 40 is blocks.at(1), an order that storedRoutes and unknownTypeIsLeftOut rely on.
    auto *data = new ProjectData;
    data->addBlock(BlockProjectRecords::record(Gate::And, 12, 100, 100));
    data->addBlock(BlockProjectRecords::record(Gate::And, 40, 400, 100));
    return data;
}

ArrowLoadData_t *linkRecord(int start, int startIndex, int end, int endIndex)
{
    // Only the four item and pin fields are set; the sub block numbers keep their defaults. That
    // is why links made here are not counted as a pack's links, which are told by startSubBlockNo
    // and endSubBlockNo. Nothing checks the numbers, so a test can name a block or pin that does
    // not exist.
    auto *record = new ArrowLoadData_t;
    record->startItemNo = start;
    record->startIndexNo = quint32(startIndex);
    record->endItemNo = end;
    record->endIndexNo = quint32(endIndex);
    return record;
}

} // namespace

// Most tests follow one path: build a model by hand or draw one, save it to bytes, load the bytes,
// let ItemCreator::buildScene fill an EditDiagram, then compare scene, model, recorded prompts and
// a second save. A true result from buildScene stands for a load in which everything could be
// made. Prompts are recorded in UserPrompt, which the tests share, so cleanup() has to empty it.
class TestSceneLoading : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and for a data driven
    // test around each row, so no row sees the prompts of the one before.
    void init();
    void cleanup();
    void everyKindLoadsAndSavesBack();
    // A slot whose name ends in _data is not a test itself: Qt Test calls it first to fill the
    // table, then runs the slot of the same name once per row.
    void brokenLinks_data();
    void brokenLinks();
    void undrawnLinkGoesWithItsBlock_data();
    void undrawnLinkGoesWithItsBlock();
    void manyBrokenLinksGiveOneBox_data();
    void manyBrokenLinksGiveOneBox();
    void unreadablePackKeepsItsLinks_data();
    void unreadablePackKeepsItsLinks();
    void keptLinksGoWithTheirEnds_data();
    void keptLinksGoWithTheirEnds();
    void keptLinksFollowNumbersTakenMeanwhile_data();
    void keptLinksFollowNumbersTakenMeanwhile();
    void packLinkIntoAFedInputIsNamed();
    void storedRoutes_data();
    void storedRoutes();
    void noteWithoutPaper();
    void unknownTypeIsLeftOut();
    void unknownBlockOfAFileIsKept_data();
    void unknownBlockOfAFileIsKept();
    void logOnlyWhileTheEventLogIsOn();
};


void TestSceneLoading::init()
{
    acceptGroupDialogs();
}

void TestSceneLoading::cleanup()
{
    // The handler and the recording are static state of UserPrompt and would outlive the test. Qt
    // Test calls cleanup() after a failed check too, so the reset belongs here and not at the end
    // of a test.
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::stopRecording();
    UserPrompt::clearRecorded();
}

// The round trip: a diagram with one or more items of several kinds is drawn by commands, saved,
// loaded and saved again, and the two saves must be equal as text.
void TestSceneLoading::everyKindLoadsAndSavesBack()
{
    // Declared outside the block so that the bytes are all that survives of the first editor; the
    // loaded diagram cannot lean on any of its items.
    QByteArray bytes;
    {
        EditDiagram editor;
        ChildItem *a = editor.addBlock(Gate::And, QPointF(100, 100));
        ChildItem *b = editor.addBlock(Gate::Or, QPointF(400, 100));
        ChildItem *reg = editor.addBlock(Gate::WordRegister, QPointF(100, 400));
        editor.link(a, 0, b, 0);
        LineLabelWidget *label = editor.label(reg, QPointF(250, 400));
        label->storePosition();
        // The label feeds input 1 because input 0 of the OR is already fed by the AND. With the
        // direct link this makes the two links counted after loading.
        editor.stack()->push(new AddLineCommand(label->port(), b->inputPort(1), editor.scene()));
        editor.group(QRectF(50, 50, 600, 200));
        editor.note(QPointF(100, 600), QStringLiteral("commissioning"));
        editor.stack()->push(new AddContactCoilCommand(QPointF(700, 100), 1, editor.scene(), false, false));
        // One command, yet two LibraryConnector items are expected after the load, so the
        // connector comes as a pair.
        editor.stack()->push(new AddLibIoConnectorCommand(QPointF(0, 800), editor.scene(), false));
        bytes = saved(editor.data);
    }
    QVERIFY(!bytes.isEmpty());

    ProjectData *model = KvoFileProcessor::loadFileData(bytes);
    QVERIFY(model);
    EditDiagram loaded(model);
    QVERIFY(ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    // Loading must push nothing on the undo stack and leave it clean: an undo right after opening
    // a file has nothing to take back, and the diagram does not count as changed.
    QCOMPARE(loaded.stack()->count(), 0);
    QVERIFY(loaded.stack()->isClean());
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(loaded.itemsOfType<ChildItem>(ItemType::Block).size(), 3);
    QCOMPARE(loaded.itemsOfType<Arrow>(ItemType::Link).size(), 2);
    QCOMPARE(loaded.itemsOfType<LineLabelWidget>(ItemType::LineLabel).size(), 1);
    QCOMPARE(loaded.itemsOfType<TextItem>(ItemType::Note).size(), 1);
    QCOMPARE(loaded.itemsOfType<BlockGroupRectWidget>(ItemType::BlockGroup).size(), 1);
    QCOMPARE(loaded.itemsOfType<ContactCoilWidget>(ItemType::ContactCoil).size(), 1);
    QCOMPARE(loaded.itemsOfType<LibraryIOConnector>(ItemType::LibraryConnector).size(), 2);
    // Compared as strings, not byte arrays, so a failure prints readable text.
    QCOMPARE(QString::fromUtf8(saved(model)), QString::fromUtf8(bytes));
    QVERIFY2(inconsistencies(loaded).isEmpty(), qPrintable(inconsistencies(loaded).join('\n')));
}

void TestSceneLoading::brokenLinks_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("endIndex");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("drawn"); // as a kept link: its end is in the scene
    // Block 40 exists but has no pin 9, so the link cannot be connected. The message still names
    // both blocks.
    QTest::newRow("pin beyond the ports")
        << 12 << 0 << 40 << 9 << "Terminal data error on line from block no: 12 to 40; the link is kept in the diagram"
        << true;
    // brokenLinks() first links 12 to input 1 of block 40. This row then leads block 40's own
    // output into that same input, which is already fed.
    QTest::newRow("second link into an input")
        << 40 << 0 << 40 << 1 << "Line insert error from block no: 40 to 40; the link is kept in the diagram" << true;
    // 0xFFFE is the number 65534 that the message shows; the diagram of two AND blocks has no item
    // with that number.
    QTest::newRow("busbar in a diagram without one")
        << 0xFFFE << 0 << 40 << 0 << "Terminal data error on line from block no: 65534 to 40; the link is kept in the diagram"
        << true;
    // Block 99 is not in the scene, so there is no end block to draw the kept link at: drawn is
    // false, though the record must still be saved.
    QTest::newRow("missing end block")
        << 12 << 0 << 99 << 0 << "Line insert error from block no: 12 to NULL; the link is kept in the diagram"
        << false;
    // Block 77 does not exist. The message gives NULL for both ends although block 40 is there,
    // and the kept link is still drawn, because only its end block counts for that.
    QTest::newRow("missing start block")
        << 77 << 0 << 40 << 0 << "Line insert error from block no: NULL to NULL; the link is kept in the diagram"
        << true;
}

// One bad link among good ones must neither stop the load nor be lost: it is reported once, stays
// in the model at its place and is written back.
void TestSceneLoading::brokenLinks()
{
    QFETCH(int, start);
    QFETCH(int, startIndex);
    QFETCH(int, end);
    QFETCH(int, endIndex);
    QFETCH(QString, detail);
    QFETCH(bool, drawn);
    QByteArray bytes;
    {
        std::unique_ptr<ProjectData> made(twoBlocks());
        made->arrows.append(linkRecord(12, 0, 40, 1));
        // The broken record goes between two good ones, at index 1. So the test also sees that the
        // links after it are still made, and that its place in the list is kept.
        made->arrows.append(linkRecord(start, startIndex, end, endIndex));
        made->arrows.append(linkRecord(40, 0, 12, 0));
        bytes = saved(made.get());
        made->erase();
    }
    ProjectData *model = KvoFileProcessor::loadFileData(bytes);
    QVERIFY(model);
    EditDiagram loaded(model);
    QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.startsWith(QStringLiteral("Line Insert Error")));
    // Only the end is compared, since the text opens with a general line before the details.
    QVERIFY2(UserPrompt::recorded().first().informativeText.endsWith(detail),
             qPrintable(UserPrompt::recorded().first().informativeText));
    // The two good links, 12 to 40 and 40 to 12, are real arrows; the broken one must not count as
    // a Link item.
    QCOMPARE(loaded.itemsOfType<Arrow>(ItemType::Link).size(), 2);
    // Kept where the file holds it and saved back unchanged; drawn dashed at its end
    // block where that is in the scene.
    QCOMPARE(model->arrows.size(), 3);
    QCOMPARE(model->arrows.at(1)->startItemNo, start);
    QCOMPARE(model->arrows.at(1)->endIndexNo, quint32(endIndex));
    // Compares the link items of both files, so a kept link that was changed, dropped or moved on
    // saving would show.
    QCOMPARE(linkItems(saved(model)), linkItems(bytes));
    const QList<KeptLinkItem *> keptDrawn = loaded.itemsOfType<KeptLinkItem>(KeptLinkItem::Type);
    if (!drawn) {
        QVERIFY(keptDrawn.isEmpty());
        return;
    }
    QCOMPARE(keptDrawn.size(), 1);
    // A comparison of pointers: the item shows the very record the model holds, not a copy, so the
    // two cannot drift apart.
    QCOMPARE(keptDrawn.first()->record(), model->arrows.at(1));
    QVERIFY(keptDrawn.first()->flags() & QGraphicsItem::ItemIsSelectable);
    QCOMPARE(keptDrawn.first()->pen().style(), Qt::DashLine);
    QCOMPARE(keptDrawn.first()->pen().color(), QColor(Qt::darkRed));
}

void TestSceneLoading::undrawnLinkGoesWithItsBlock_data()
{
    QTest::addColumn<int>("deleted");
    // Each row deletes one end of the same pair of links; the outcome must not depend on which end
    // goes.
    QTest::newRow("its start block") << 12;
    QTest::newRow("its end block") << 40;
}

// A kept link that is no pack's goes with a block at either end and comes back, in its
// place, with an undo; no record is left naming a block that is gone.
void TestSceneLoading::undrawnLinkGoesWithItsBlock()
{
    QFETCH(int, deleted);
    ProjectData *model = twoBlocks();
    // Two equal links into input 0 of block 40. The first is drawn and feeds the input, so the
    // second finds it taken and becomes the kept one, links.at(1).
    model->arrows.append(linkRecord(12, 0, 40, 0));
    model->arrows.append(linkRecord(12, 0, 40, 0));
    EditDiagram loaded(model);
    QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    // A copy of the list of pointers, taken before the delete. Comparing against it after the undo
    // proves that the same records are back in the same order, not merely equal ones.
    const QList<ArrowLoadData_t *> links = model->arrows;
    QCOMPARE(links.size(), 2);
    QCOMPARE(loaded.itemsOfType<KeptLinkItem>(KeptLinkItem::Type).size(), 1);
    loaded.select({loaded.scene()->blockItemWithNumber(deleted, {ItemType::Block})});
    loaded.stack()->push(new DeleteCommand(loaded.scene()));
    // Both records go, the drawn link's and the kept one's, since both name the deleted block.
    QVERIFY(model->arrows.isEmpty());
    QVERIFY(loaded.itemsOfType<KeptLinkItem>(KeptLinkItem::Type).isEmpty());
    loaded.stack()->undo();
    QCOMPARE(model->arrows, links);
    const QList<KeptLinkItem *> kept = loaded.itemsOfType<KeptLinkItem>(KeptLinkItem::Type);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first()->record(), links.at(1));
}

void TestSceneLoading::manyBrokenLinksGiveOneBox_data()
{
    QTest::addColumn<int>("broken");
    QTest::addColumn<int>("named");
    // The box names at most ten links and sums up the rest. With 2 broken links both are named;
    // with 300 it names 10 and the last line speaks of 290 more.
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("three hundred") << 300 << 10;
}

// A damaged file asks for one OK, however many of its links cannot be made.
void TestSceneLoading::manyBrokenLinksGiveOneBox()
{
    QFETCH(int, broken);
    QFETCH(int, named);
    QByteArray bytes;
    {
        std::unique_ptr<ProjectData> drawn(twoBlocks());
        // One good link, so the model holds broken + 1 records, for example 301, and the scene
        // ends with exactly one arrow.
        drawn->arrows.append(linkRecord(12, 0, 40, 1));
        for (int i = 0; i < broken; ++i)
            drawn->arrows.append(linkRecord(12, 0, 1000 + i, 0));
        // The numbers from 1000 up belong to no block, so each broken link gives the same line,
        // "12 to NULL". That is what lets the test count the lines by their text.
        bytes = saved(drawn.get());
        drawn->erase();
    }
    ProjectData *model = KvoFileProcessor::loadFileData(bytes);
    QVERIFY(model);
    QCOMPARE(model->arrows.size(), broken + 1);
    EditDiagram loaded(model);
    QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));

    QCOMPARE(UserPrompt::recorded().size(), 1);
    const UserPrompt::Record box = UserPrompt::recorded().first();
    // Compared in full: however many links fail, they share one box with one error code.
    QCOMPARE(box.text, QStringLiteral("Line Insert Error. Error Code: 17"));
    const QStringList lines = box.informativeText.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Cannot insert line."));
    QCOMPARE(lines.count(QStringLiteral("Line insert error from block no: 12 to NULL; the link is kept in the "
                                        "diagram")),
             named);
    if (broken > named)
        QCOMPARE(lines.last(), QStringLiteral("... and %1 more links the diagram cannot draw, kept in the diagram.")
                                   .arg(broken - named));
    else
        QCOMPARE(lines.size(), 1 + named);
    QVERIFY(!box.informativeText.contains(QStringLiteral("left out")));
    // Every link stays, as the file holds it.
    QCOMPARE(model->arrows.size(), broken + 1);
    // The limit of ten holds for the message only. All 300 broken links must be in the saved file.
    QCOMPARE(linkItems(saved(model)), linkItems(bytes));
    QCOMPARE(loaded.itemsOfType<Arrow>(ItemType::Link).size(), 1);
}

void TestSceneLoading::unreadablePackKeepsItsLinks_data()
{
    QTest::addColumn<int>("brokenLinks");
    QTest::newRow("the pack's links only") << 0;
    QTest::newRow("with a broken link") << 1;
    // Twelve is more than the ten links the box names, so this row also checks that the limit
    // holds when the box opens with a pack error.
    QTest::newRow("with many broken links") << 12;
}

// A pack whose file is gone is named in the load's one box; it and its links stay in
// the diagram as the file holds them and come back with the file.
void TestSceneLoading::unreadablePackKeepsItsLinks()
{
    QFETCH(int, brokenLinks);
    // Declared before the diagrams so that it outlives them: QTemporaryDir deletes its folder,
    // pack file included, when it goes out of scope.
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    const QString packFile = dir.filePath(QStringLiteral("lib/valve.skvo"));
    QByteArray bytes;
    int packNumber = -1;
    int feederNumber = -1;
    {
        EditDiagram drawn;
        ChildItem *feeder = drawn.addBlock(Gate::And, QPointF(0, 0));
        ChildItem *fed = drawn.addBlock(Gate::Or, QPointF(600, 0));
        auto *add = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(300, 0), drawn.scene(), false);
        // The pack file must be readable at this point, because the command is built from it. The
        // file is removed only after the diagram is saved.
        QVERIFY(add->isValid());
        drawn.stack()->push(add);
        // The numbers are copied out because the items end with this block, while the messages and
        // link counts below need them.
        packNumber = add->item()->blockNo();
        feederNumber = feeder->blockNo();
        drawn.link(feeder, 0, add->item(), 0);
        drawn.link(add->item(), 0, fed, 0);
        for (int i = 0; i < brokenLinks; ++i)
            drawn.data->arrows.append(linkRecord(feeder->blockNo(), 0, 1000 + i, 0));
        bytes = saved(drawn.data);
    }
    QVERIFY(!bytes.isEmpty());
    // A link belongs to the pack when either sub block number is the pack's. The links added by
    // linkRecord() do not match, so the count stays 2 however many broken links there are.
    const auto packLinks = [packNumber](const ProjectData *model) {
        return std::count_if(model->arrows.cbegin(), model->arrows.cend(), [packNumber](const ArrowLoadData_t *a) {
            return a->startSubBlockNo == packNumber || a->endSubBlockNo == packNumber;
        });
    };

    QVERIFY(QFile::remove(packFile));
    ProjectData *model = KvoFileProcessor::loadFileData(bytes);
    QVERIFY(model);
    QByteArray resaved;
    {
        EditDiagram loaded(model);
        QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
        QCOMPARE(UserPrompt::recorded().size(), 1);
        const UserPrompt::Record box = UserPrompt::recorded().first();
        QCOMPARE(box.text, QStringLiteral("BlockPack Inserting Error. Error Code: 13"));
        const QStringList lines = box.informativeText.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("BlockPack cannot be added. Please check the skvo file."));
        // The message shows the path with the platform's separators, so the expected text is
        // converted the same way.
        QCOMPARE(lines.value(1), QStringLiteral("%1 cannot be read: valve0 and its links are kept in the diagram "
                                                "until the file is back.")
                                     .arg(QDir::toNativeSeparators(packFile)));
        if (brokenLinks > 0) {
            QCOMPARE(lines.value(2), QStringLiteral("Cannot insert line."));
            QCOMPARE(lines.count(QStringLiteral("Line insert error from block no: %1 to NULL; the link is kept in "
                                                "the diagram")
                                     .arg(feederNumber)),
                     qMin(brokenLinks, 10));
        } else {
            QCOMPARE(lines.size(), 2);
        }
        QVERIFY(loaded.itemsOfType<BlockPackBlock>(ItemType::PackBlock).isEmpty());
        // Both good links have the pack at one end, so without the pack nothing is left to draw as
        // an arrow.
        QVERIFY(loaded.itemsOfType<Arrow>(ItemType::Link).isEmpty());
        // Saved, the diagram holds the pack and every link as they were read.
        QCOMPARE(model->blockPacks.size(), 1);
        QCOMPARE(packLinks(model), 2);
        // The two pack links plus the broken ones, so 14 records in the row with 12.
        QCOMPARE(model->arrows.size(), 2 + brokenLinks);
        resaved = saved(model);
    }
    QCOMPARE(QString::fromUtf8(resaved), QString::fromUtf8(bytes));
    QVERIFY(writePack(packFile));
    // Both files are tried with the pack file back: the one saved while it was gone and the one
    // saved before. Each must bring the pack and its two links back.
    for (const QByteArray &file : {resaved, bytes}) {
        UserPrompt::clearRecorded();
        ProjectData *again = KvoFileProcessor::loadFileData(file);
        QVERIFY(again);
        EditDiagram loaded(again);
        // The returned pack cures only its own links; a broken link to block 1000 still makes the
        // load report false.
        QCOMPARE(ItemCreator::buildScene(again, loaded.scene(), loaded.stack()), brokenLinks == 0);
        QCOMPARE(loaded.itemsOfType<BlockPackBlock>(ItemType::PackBlock).size(), 1);
        BlockPackBlock *pack = loaded.itemsOfType<BlockPackBlock>(ItemType::PackBlock).first();
        QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
        QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
        QCOMPARE(packLinks(again), 2);
    }
}

namespace {
// AND -> valve0 -> OR, drawn with the pack's file there and saved; the numbers drawn.
struct PackDiagram
{
    // Stays empty when the pack could not be added or the save failed; the tests check this before
    // they use the numbers, which are -1 until set.
    QByteArray bytes;
    int feeder = -1;
    int fed = -1;
    int pack = -1;
    QPoint packAt;
};

// With labelFeeds, a line label of the AND feeds the pack instead.
PackDiagram drawPackDiagram(bool secondLinkIntoFed = false, bool labelFeeds = false)
{
    // Needs the pack folder made by makeValvePackFolder() beforehand. The feeding link is drawn
    // before the link out of the pack, so these are arrows 0 and 1 of the model;
    // keptLinksFollowNumbersTakenMeanwhile reads arrow 1 by that order.
    PackDiagram drawn;
    EditDiagram editor;
    ChildItem *feeder = editor.addBlock(Gate::And, QPointF(0, 0));
    ChildItem *fed = editor.addBlock(Gate::Or, QPointF(600, 0));
    auto *add = new AddSubRoutineCommand(QStringLiteral("valve.skvo"), QPointF(300, 0), editor.scene(), false);
    if (!add->isValid()) {
        // The undo stack owns a command only once it is pushed, so one that is not valid has to be
        // deleted here.
        delete add;
        return drawn;
    }
    editor.stack()->push(add);
    if (labelFeeds) {
        LineLabelWidget *label = editor.label(feeder, QPointF(150, 200));
        label->setLabelId(editor.tree()->requestUniqueId()); // as the editor gives a new label
        label->storePosition();
        editor.stack()->push(new AddLineCommand(label->port(), add->item()->inputPort(0), editor.scene()));
    } else {
        editor.link(feeder, 0, add->item(), 0);
    }
    editor.link(add->item(), 0, fed, 0);
    drawn.feeder = feeder->blockNo();
    drawn.fed = fed->blockNo();
    drawn.pack = add->item()->blockNo();
    drawn.packAt = add->item()->pos().toPoint();
    // A link that a file may hold besides: the feeder into the input the pack feeds.
    if (secondLinkIntoFed)
        editor.data->arrows.append(linkRecord(drawn.feeder, 0, drawn.fed, 0));
    drawn.bytes = saved(editor.data);
    return drawn;
}

int keptLinkCount(const ProjectData *model, int pack)
{
    // Counts records in the model, not items in the scene, so it finds a pack's links whether or
    // not they are drawn. The pack may be at either end.
    return int(std::count_if(model->arrows.cbegin(), model->arrows.cend(), [pack](const ArrowLoadData_t *a) {
        return a->startSubBlockNo == pack || a->endSubBlockNo == pack;
    }));
}
} // namespace

void TestSceneLoading::keptLinksGoWithTheirEnds_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("keptAfter");
    // The pack has two links, one in and one out. Deleting the item at the far end of one leaves
    // the other, so 1; deleting the pack itself leaves 0.
    QTest::newRow("the block feeding the pack") << "feeder" << 1;
    QTest::newRow("the line label feeding the pack") << "label" << 1;
    QTest::newRow("the block the pack feeds") << "fed" << 1;
    QTest::newRow("the missing pack") << "pack" << 0;
    QTest::newRow("all three") << "all" << 0;
}

// While a pack's file is missing, a stand-in shows it; a delete takes the links kept
// for it with the item at either end, an undo puts them back where they were, and an
// input such a link feeds takes no other link. With the file back, the diagram holds
// no link the user did not draw.
void TestSceneLoading::keptLinksGoWithTheirEnds()
{
    QFETCH(QString, deleted);
    QFETCH(int, keptAfter);
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    const QString packFile = dir.filePath(QStringLiteral("lib/valve.skvo"));
    // Only the label row draws the diagram with a label as feeder. The others link the AND
    // straight to the pack.
    const PackDiagram drawn = drawPackDiagram(false, deleted == QLatin1String("label"));
    QVERIFY(!drawn.bytes.isEmpty());
    QVERIFY(QFile::remove(packFile));

    ProjectData *model = KvoFileProcessor::loadFileData(drawn.bytes);
    QVERIFY(model);
    QByteArray edited;
    {
        EditDiagram loaded(model);
        QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
        const QList<MissingPackItem *> standIns = loaded.itemsOfType<MissingPackItem>(ItemType::MissingPack);
        QCOMPARE(standIns.size(), 1);
        MissingPackItem *standIn = standIns.first();
        QCOMPARE(standIn->blockNo(), drawn.pack);
        QCOMPARE(standIn->loadData()->customBlockName, QStringLiteral("valve0"));
        QCOMPARE(standIn->pos().toPoint(), drawn.packAt);
        QVERIFY(standIn->flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(standIn->flags() & QGraphicsItem::ItemIsMovable);
        BaseItem *feeder = loaded.scene()->blockItemWithNumber(drawn.feeder, {ItemType::Block});
        BaseItem *fed = loaded.scene()->blockItemWithNumber(drawn.fed, {ItemType::Block});
        QVERIFY(feeder && fed);

        // The input the pack feeds is fed: another link into it is refused.
        const auto linkIntoFed = [&]() {
            // Never pushed on the stack: the command is built only to read the status its arrow
            // gets, then undone by hand so that the attempt leaves nothing behind for the later
            // checks.
            AddLineCommand command(feeder->outputPort(0), fed->inputPort(0), loaded.scene());
            const int status = command.arrow()->status();
            command.undo();
            return status;
        };
        QCOMPARE(linkIntoFed(), int(Arrow::InputFed));

        // Copies of the pointer lists, so the checks after the undo ask for the same records in
        // the same order.
        const QList<ArrowLoadData_t *> links = model->arrows;
        const QList<BlockLoadData_t *> packs = model->blockPacks;
        QCOMPARE(keptLinkCount(model, drawn.pack), 2);
        QList<QGraphicsItem *> selection;
        if (deleted == QLatin1String("feeder") || deleted == QLatin1String("all"))
            selection << feeder;
        if (deleted == QLatin1String("fed") || deleted == QLatin1String("all"))
            selection << fed;
        if (deleted == QLatin1String("pack") || deleted == QLatin1String("all"))
            selection << standIn;
        if (deleted == QLatin1String("label"))
            selection << loaded.scene()->lineLabelItems().value(0);
        // value(0) gives a null pointer when the scene has no label, and a lookup may find
        // nothing; deleting such a selection would test nothing.
        QVERIFY(!selection.contains(nullptr));
        loaded.select(selection);
        loaded.stack()->push(new DeleteCommand(loaded.scene()));
        // Used after the delete and again after the redo, so both must leave the same state.
        const auto checkDeleted = [&]() {
            QCOMPARE(keptLinkCount(model, drawn.pack), keptAfter);
            // The diagram has no links besides the pack's, so the total must equal the pack's
            // count; a record left behind under another number would show here.
            QCOMPARE(model->arrows.size(), keptAfter);
            QCOMPARE(model->blockPacks.isEmpty(), selection.contains(standIn));
            QCOMPARE(loaded.itemsOfType<MissingPackItem>(ItemType::MissingPack).isEmpty(), selection.contains(standIn));
            if (deleted == QLatin1String("pack"))
                QCOMPARE(linkIntoFed(), int(Arrow::Ready));
        };
        checkDeleted();
        const QByteArray afterDelete = saved(model);

        // Undo gives every record back in its place; redo takes them again.
        loaded.stack()->undo();
        QCOMPARE(model->arrows, links);
        // The pack's record has to be the same one too, as the links refer to the pack by its
        // number.
        QCOMPARE(model->blockPacks, packs);
        QCOMPARE(linkIntoFed(), int(Arrow::InputFed));
        loaded.stack()->redo();
        checkDeleted();
        QCOMPARE(QString::fromUtf8(saved(model)), QString::fromUtf8(afterDelete));

        // A new block takes the deleted feeder's number: it is no feeder of the pack.
        if (deleted == QLatin1String("feeder"))
            QCOMPARE(loaded.addBlock(Gate::And, QPointF(0, 200))->blockNo(), drawn.feeder);
        edited = saved(model);
    }

    // The file back: the pack has the links the diagram showed, and nothing is reported.
    QVERIFY(writePack(packFile));
    UserPrompt::clearRecorded();
    ProjectData *again = KvoFileProcessor::loadFileData(edited);
    QVERIFY(again);
    EditDiagram reopened(again);
    QVERIFY(ItemCreator::buildScene(again, reopened.scene(), reopened.stack()));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).informativeText));
    const QList<BlockPackBlock *> packsBack = reopened.itemsOfType<BlockPackBlock>(ItemType::PackBlock);
    // The condition covers the whole "or": no pack is expected in the rows "pack" and "all", one
    // in the others.
    QCOMPARE(packsBack.size(), deleted == QLatin1String("pack") || deleted == QLatin1String("all") ? 0 : 1);
    if (!packsBack.isEmpty()) {
        BlockPackBlock *pack = packsBack.first();
        QCOMPARE(pack->inputPort(0)->arrows().size(),
                 deleted == QLatin1String("feeder") || deleted == QLatin1String("label") ? 0 : 1);
        QCOMPARE(pack->outputPort(0)->arrows().size(), deleted == QLatin1String("fed") ? 0 : 1);
    }
    // What was counted as kept links now appears as drawn arrows, with neither more nor fewer.
    QCOMPARE(reopened.itemsOfType<Arrow>(ItemType::Link).size(), keptAfter);
}

void TestSceneLoading::keptLinksFollowNumbersTakenMeanwhile_data()
{
    QTest::addColumn<bool>("standIn");
    // The number that changes is either that of the plain block at the end of a kept link or that
    // of the pack itself; a link record holds the two in different fields.
    QTest::newRow("the block the pack feeds") << false;
    QTest::newRow("the missing pack") << true;
}

// The undo of a delete that finds the item's numbers taken elsewhere renumbers it: the
// links kept for a missing pack follow the new numbers.
void TestSceneLoading::keptLinksFollowNumbersTakenMeanwhile()
{
    QFETCH(bool, standIn);
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    const PackDiagram drawn = drawPackDiagram();
    QVERIFY(!drawn.bytes.isEmpty());
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("lib/valve.skvo"))));
    ProjectData *model = KvoFileProcessor::loadFileData(drawn.bytes);
    QVERIFY(model);
    EditDiagram loaded(model);
    // The result is not checked here: the pack's file is gone, so the load is expected to report
    // it.
    ItemCreator::buildScene(model, loaded.scene(), loaded.stack());
    BaseItem *item = standIn ? loaded.scene()->missingPackItems().value(0)
                             : loaded.scene()->blockItemWithNumber(drawn.fed, {ItemType::Block});
    QVERIFY(item);
    const int number = item->blockNo();
    // Deletes the one item directly, without a selection. The item is still used after this, so
    // the test relies on the command keeping it for the undo.
    loaded.stack()->push(new DeleteCommand(item, loaded.scene()));

    // Another diagram takes the numbers meanwhile.
    std::unique_ptr<BlockLoadData_t> taker(new BlockLoadData_t(*item->loadData()));
    loaded.numbers()->setBlockNo(taker.get(), number);
    loaded.numbers()->setLocalBlockNo(taker.get(), item->localBlockNo());

    loaded.stack()->undo();
    QVERIFY(item->blockNo() != number);
    QCOMPARE(loaded.shell.notices.size(), 2); // the block number and the local number
    QCOMPARE(model->arrows.size(), 2);
    if (standIn) {
        // The local number is part of the pack's name: with 0 taken, valve0 comes back as valve1.
        QCOMPARE(item->loadData()->customBlockName, QStringLiteral("valve1"));
        // Counted with the new number: links that still named the old one would give 0.
        QCOMPARE(keptLinkCount(model, item->blockNo()), 2);
    } else {
        // Arrow 1 is the link from the pack to the fed block. Its end must follow the block's new
        // number, and endSubBlockNo stays -1 because that end is a plain block and not a pack.
        QCOMPARE(model->arrows.at(1)->endItemNo, item->blockNo());
        QCOMPARE(model->arrows.at(1)->endSubBlockNo, -1);
    }
    // The input the pack feeds counts as fed again.
    BaseItem *fed = standIn ? loaded.scene()->blockItemWithNumber(drawn.fed, {ItemType::Block}) : item;
    BaseItem *feeder = loaded.scene()->blockItemWithNumber(drawn.feeder, {ItemType::Block});
    // Asked after the renumbering, because the kept link guards the input only if it names the
    // block by its present number. As above, the command is not pushed and is undone by hand.
    AddLineCommand again(feeder->outputPort(0), fed->inputPort(0), loaded.scene());
    QCOMPARE(again.arrow()->status(), int(Arrow::InputFed));
    again.undo();
}

// A file whose pack link feeds an input that another link feeds: the pack's link is
// the one that does not fit, and the load box names it.
void TestSceneLoading::packLinkIntoAFedInputIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(makeValvePackFolder(dir.path()));
    const PackDiagram drawn = drawPackDiagram(true);
    QVERIFY(!drawn.bytes.isEmpty());
    ProjectData *model = KvoFileProcessor::loadFileData(drawn.bytes);
    QVERIFY(model);
    // In file order: feeder to pack, pack to fed block, feeder to fed block. The last two want the
    // same input.
    QCOMPARE(model->arrows.size(), 3);
    EditDiagram loaded(model);
    QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().informativeText.endsWith(
                 QStringLiteral("Line insert error from block no: %1 to %2; the link is kept in the diagram")
                     .arg(drawn.pack)
                     .arg(drawn.fed)),
             qPrintable(UserPrompt::recorded().first().informativeText));
    BaseItem *fed = loaded.scene()->blockItemWithNumber(drawn.fed, {ItemType::Block});
    QVERIFY(fed);
    QCOMPARE(fed->inputPort(0)->arrows().size(), 1);
    // The feeder's plain link holds the input although it stands after the pack's link in the
    // file, so the order of the records does not decide this.
    QCOMPARE(fed->inputPort(0)->arrows().first()->startPort()->blockNo(), drawn.feeder);
    // The pack's link into the fed input stays in the model, drawn as kept, and is saved back.
    QCOMPARE(model->arrows.size(), 3);
    // Both pack links remain in the model, but only the one from the pack to the fed block is a
    // kept link item; the one into the pack could be drawn.
    QCOMPARE(keptLinkCount(model, drawn.pack), 2);
    const QList<KeptLinkItem *> kept = loaded.itemsOfType<KeptLinkItem>(KeptLinkItem::Type);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first()->record()->startSubBlockNo, drawn.pack);
    QCOMPARE(kept.first()->record()->endItemNo, drawn.fed);
    QCOMPARE(QString::fromUtf8(saved(model)), QString::fromUtf8(drawn.bytes));
}

void TestSceneLoading::storedRoutes_data()
{
    QTest::addColumn<int>("endMovedBy");
    QTest::addColumn<bool>("keepsStoredRoute");
    // A stored route is used only if it still leads from port to port. With block 40 moved by 100
    // it would end 100 short, so another path is expected.
    QTest::newRow("ends where the route leads") << 0 << true;
    QTest::newRow("end block moved") << 100 << false;
}

void TestSceneLoading::storedRoutes()
{
    QFETCH(int, endMovedBy);
    QFETCH(bool, keepsStoredRoute);
    // The stored route: 40 right, 80 down, the rest right; it fits the unmoved blocks.
    ProjectData *probe = twoBlocks();
    auto *link = linkRecord(12, 0, 40, 0);
    probe->arrows.append(link);
    QList<QPointF> ends;
    {
        EditDiagram first(probe);
        QVERIFY(ItemCreator::buildScene(probe, first.scene(), first.stack()));
        Arrow *arrow = first.itemsOfType<Arrow>(ItemType::Link).first();
        // The points are copied, as the arrow and its ports end with this block.
        ends = {arrow->startPort()->scenePos(), arrow->endPort()->scenePos()};
    }
    const QPointF span = ends.at(1) - ends.at(0);
    ProjectData *model = twoBlocks();
    // Moved in the record before the scene is built, while the route below is still worked out for
    // the old place.
    model->blocks.at(1)->itemPosX += endMovedBy;
    auto *stored = linkRecord(12, 0, 40, 0);
    stored->hasRoute = true;
    // The steps add up to the way between the ports: 40 + 0 + (span.x - 40) is span.x across, and
    // 0 + (span.y + 80) - 80 is span.y down. Changing one step without another would make the
    // route miss the end port even in the unmoved row.
    stored->routeDx = {40, 0, span.x() - 40};
    stored->routeDy = {0, span.y() + 80, -80};
    model->arrows.append(stored);
    EditDiagram loaded(model);
    QVERIFY(ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    Arrow *arrow = loaded.itemsOfType<Arrow>(ItemType::Link).first();
    const QPointF start = arrow->startPort()->scenePos();
    // The same three steps summed up into four points, from the start port of the loaded scene;
    // the last one is start + span.
    const QList<QPointF> storedPoints{start, start + QPointF(40, 0), start + QPointF(40, span.y() + 80),
                                      start + span};
    // One comparison serves both rows: the path must equal the stored points in the first and
    // differ from them in the second.
    QCOMPARE(arrow->pathPoints() == storedPoints, keepsStoredRoute);
}

void TestSceneLoading::noteWithoutPaper()
{
    auto *model = new ProjectData;
    auto *note = new TextItemLoadData_t;
    note->itemText = QStringLiteral("old note");
    // The record asks for paper, but the test gives it no svgElement. That is no error: buildScene
    // still returns true.
    note->drawPaper = true;
    note->width = 200;
    note->height = 100;
    model->textItems.append(note);
    EditDiagram loaded(model);
    QVERIFY(ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    // Shown without paper, and kept as read.
    QCOMPARE(note->svgElement, QString());
    // Showing the note without paper must not clear the flag in the record, or the next save would
    // change the file.
    QVERIFY(note->drawPaper);
    const QList<TextItem *> notes = loaded.itemsOfType<TextItem>(ItemType::Note);
    QCOMPARE(notes.size(), 1);
    QVERIFY(!notes.first()->paperShown());
}

void TestSceneLoading::unknownTypeIsLeftOut()
{
    ProjectData *model = twoBlocks();
    // The type is changed in a model built by hand, so the file reader never sees it and keeps no
    // item for it. buildScene itself has to leave the block out, report false and still make the
    // other one.
    model->blocks.first()->fblock->fbdType = 250;
    EditDiagram loaded(model);
    QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    QCOMPARE(loaded.itemsOfType<ChildItem>(ItemType::Block).size(), 1);
}

void TestSceneLoading::unknownBlockOfAFileIsKept_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("category");
    // Two ways for a block to be unknown: the type or the category. They are strings because they
    // are put into the file's text as they are.
    QTest::newRow("a type the catalogue lacks") << "250" << "2";
    QTest::newRow("a category without layout") << "1" << "5";
}

// A block the reader cannot make (a newer file, a hand edit) is kept with its links: a
// stand-in shows it, its links are named in the load's box, and the file written back
// holds every record it held.
void TestSceneLoading::unknownBlockOfAFileIsKept()
{
    QFETCH(QString, type);
    QFETCH(QString, category);
    QByteArray bytes;
    {
        std::unique_ptr<ProjectData> made(twoBlocks());
        made->arrows.append(linkRecord(12, 0, 40, 1));
        // These two links name block 77, which is in no record yet; it is added to the file's text
        // below. The first link is good and has to survive beside them.
        made->arrows.append(linkRecord(12, 0, 77, 0));
        made->arrows.append(linkRecord(77, 0, 40, 0));
        bytes = saved(made.get());
        made->erase();
    }
    // Written as text because the model could not hold such a block. The NewerSetting element with
    // its attribute is there to prove that unknown content comes back too.
    const QByteArray unknown = "<Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>" + type.toUtf8()
                               + "</BlockType>\n            <BlockCategory>" + category.toUtf8()
                               + "</BlockCategory>\n            <NewerSetting mode=\"fast\">7</NewerSetting>\n"
                                 "            <FunctionNo>77</FunctionNo>\n            <ItemPosX>300</ItemPosX>\n"
                                 "            <ItemPosY>200</ItemPosY>\n        </Item>\n        ";
    // Goes in before the first item, so the reader meets the unknown block first and must still
    // read the two blocks after it.
    bytes.insert(bytes.indexOf("<Item>"), unknown);
    UserPrompt::clearRecorded();
    ProjectData *model = KvoFileProcessor::loadFileData(bytes);
    QVERIFY(model);
    // The unknown block is kept apart from the blocks, in keptItems, with its number 77 read so
    // that links can be matched to it.
    QCOMPARE(model->blocks.size(), 2);
    QCOMPARE(model->keptItems.size(), 1);
    QCOMPARE(model->keptItems.first()->blockNo, 77);
    EditDiagram loaded(model);
    QVERIFY(!ItemCreator::buildScene(model, loaded.scene(), loaded.stack()));
    QList<QGraphicsItem *> standIns;
    for (QGraphicsItem *item : loaded.scene()->items())
        if (item->type() == ItemType::KeptBlock)
            standIns.append(item);
    QCOMPARE(standIns.size(), 1);
    // The position comes from ItemPosX and ItemPosY in the file's text, so the block is shown
    // where the file places it.
    QCOMPARE(standIns.first()->pos(), QPointF(300, 200));
    const UserPrompt::Record box = UserPrompt::recorded().last();
    // The link into block 77 and the link out of it are both named; the link from 12 to 40 is not.
    QCOMPARE(box.informativeText.count(QStringLiteral("; the link is kept in the diagram")), 2);
    QCOMPARE(model->arrows.size(), 3);
    const QByteArray back = saved(model);
    QCOMPARE(linkItems(back), linkItems(bytes));
    // Cuts one block out of the file by its function number: back to the nearest <Item> before it,
    // on to the next </Item> after it. simplified() folds runs of white space, so a different
    // indentation does not count as a change.
    const auto blockItem = [](const QByteArray &file) {
        const QString text = QString::fromUtf8(file);
        const int at = text.indexOf(QStringLiteral("<FunctionNo>77</FunctionNo>"));
        const int begin = text.lastIndexOf(QStringLiteral("<Item>"), at);
        return text.mid(begin, text.indexOf(QStringLiteral("</Item>"), at) - begin).simplified();
    };
    QCOMPARE(blockItem(back), blockItem(bytes));
    QVERIFY(blockItem(back).contains(QStringLiteral("<NewerSetting mode=\"fast\">7</NewerSetting>")));
}

void TestSceneLoading::logOnlyWhileTheEventLogIsOn()
{
    const QString previous = QDir::currentPath();
    QTemporaryDir work;
    // The log is expected in the current folder, so the test moves to a temporary one to start
    // without a log and leave none behind.
    QDir::setCurrent(work.path());
    const QString log = work.filePath(QStringLiteral("corvaLog.txt"));
    {
        ProjectData *model = twoBlocks();
        EditDiagram loaded(model);
        ItemCreator::buildScene(model, loaded.scene(), loaded.stack());
    }
    // A load with the event log off must not even create the file.
    QVERIFY(!QFile::exists(log));
    EventLogger::activate();
    // Two loads while the log is on show that the second adds to the file instead of replacing it.
    for (int load = 0; load < 2; ++load) {
        ProjectData *model = twoBlocks();
        EditDiagram loaded(model);
        ItemCreator::buildScene(model, loaded.scene(), loaded.stack());
    }
    EventLogger::deactivate();
    // Restored before the temporary folder is removed at the end of the test. The log can still be
    // opened, since its path was built from the folder's full path.
    QDir::setCurrent(previous);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two loads of two AND blocks give the name four times, with nothing between the entries. The
    // blocks loaded before activate() are not among them.
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("And GateAnd GateAnd GateAnd Gate"));
}

// Supplies main() and runs the slots of the class. The moc file has to be included below because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSceneLoading)
#include "tst_scene_loading.moc"
