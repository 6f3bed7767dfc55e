#include "../../qmakeprojectmanager/model/diagramptr.h"
#include "droplink.h"
#include "imageframes.h"
#include "plantfixture.h"
#include "viewinput.h"

#include "blockdialogs/childitem.h"
#include "document/diagramfile.h"
#include "model/arrowloaddata.h"
#include "model/category.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/connectionwidget.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/contactcoilwidget.h"
#include "scene/itemtypes.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "sceneedit/gateclipboard.h"
#include "shell/iodisplaywidget.h"

#include "engine/fbdengine.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/messagemanager.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/projectnodes.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <tuple>

namespace {

constexpr int NotGate = 1;
constexpr int NandGate = 4;
constexpr int AndGate = 5;
constexpr int XorGate = 6;

// The same links as the diagram's model holds them.
QList<Link> modelLinks(const ProjectData *data)
{
    QList<Link> links;
    for (const ArrowLoadData_t *arrow : data->arrows)
        links.append({arrow->startItemNo, int(arrow->startIndexNo), arrow->endItemNo, int(arrow->endIndexNo)});
    std::sort(links.begin(), links.end());
    return links;
}

// The links of a diagram file as its model reads them; none when it cannot be read.
QList<Link> savedLinks(const QString &path);

QPoint onBody(QGraphicsView *view, const BaseItem *item)
{
    return view->mapFromScene(item->mapToScene(QRectF(item->body()).center()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<Link> savedLinks(const QString &path)
{
    const std::unique_ptr<ProjectData, void (*)(ProjectData *)> saved(
        KvoFileProcessor::loadFileData(fileBytes(path)), [](ProjectData *data) {
            if (data)
                data->erase();
            delete data;
        });
    return saved ? modelLinks(saved.get()) : QList<Link>();
}

const QByteArray EmptyDiagram = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                                "<DiagramVersion>18.0.04</DiagramVersion><ItemList></ItemList>\n"
                                "<Scene><SceneRectWidth>1700</SceneRectWidth><SceneRectHeight>1200</SceneRectHeight>"
                                "<ItemCount>0</ItemCount></Scene></DiagramFile>\n";

// DI0 (5, "#DI0") named by two line labels, each feeding a NOT (11, 12) that feeds DQ0
// (40) or DQ1 (41).
const QByteArray TwoLabels = ShellHost::fixture(QStringLiteral("labels/twolabels.kvo"));

// The first block's element set from "before" to "after".
QByteArray withFirstBlockSet(QByteArray diagram, const QByteArray &before, const QByteArray &after)
{
    const int at = diagram.indexOf(before);
    return at < 0 ? QByteArray() : diagram.replace(at, before.size(), after);
}

// Each block a diagram file saves, its elements by name.
// A saved block as one text, an element a line.
QString shown(const QMap<QString, QString> &block)
{
    QStringList lines;
    for (auto it = block.cbegin(); it != block.cend(); ++it)
        lines.append(it.key() + QLatin1Char('=') + it.value());
    return lines.join(QLatin1Char('\n'));
}

QList<QMap<QString, QString>> savedBlocks(const QByteArray &diagram)
{
    QList<QMap<QString, QString>> blocks;
    QXmlStreamReader xml(diagram);
    int depth = 0;
    int itemDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (--depth < itemDepth)
                itemDepth = -1;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (xml.name() == QLatin1String("Item") && itemDepth < 0) {
            itemDepth = depth;
            blocks.append(QMap<QString, QString>());
        } else if (itemDepth > 0 && depth == itemDepth + 1) {
            const QString name = xml.name().toString();
            blocks.last().insert(name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
            --depth;
        }
    }
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [](const QMap<QString, QString> &item) {
                                    return item.value(QStringLiteral("ItemType")) != QLatin1String("BaseItem");
                                }),
                 blocks.end());
    return blocks;
}

// A block item of a diagram file.
QByteArray blockItem(int type, int category, int options, int number, int local, const QByteArray &line, int x, int y)
{
    return QStringLiteral("<Item><ItemType>BaseItem</ItemType><BlockType>%1</BlockType>"
                          "<customBlockName></customBlockName><BlockCategory>%2</BlockCategory>"
                          "<Options>%3</Options><LcdMenuDurum>0</LcdMenuDurum><ItemName></ItemName>"
                          "<ContactCoilType>0</ContactCoilType><FunctionNo>%4</FunctionNo>"
                          "<LocalBlockNo>%5</LocalBlockNo><Notes></Notes><LineDescription>%6</LineDescription>"
                          "<CcBlock_number>-1</CcBlock_number><CcInputs></CcInputs><ItemPosX>%7</ItemPosX>"
                          "<ItemPosY>%8</ItemPosY></Item>\n")
        .arg(type)
        .arg(category)
        .arg(options)
        .arg(number)
        .arg(local)
        .arg(QString::fromUtf8(line))
        .arg(x)
        .arg(y)
        .toUtf8();
}

QByteArray linkItem(int labelId, int start, int end)
{
    return QStringLiteral("<Item><ItemType>Arrow</ItemType><StartLineLabelId>%1</StartLineLabelId>"
                          "<StartItemBlockNo>%2</StartItemBlockNo><EndItemBlockNo>%3</EndItemBlockNo>"
                          "<InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>\n")
        .arg(labelId)
        .arg(start)
        .arg(end)
        .toUtf8();
}

QByteArray diagramOf(const QByteArray &items)
{
    return QByteArray(EmptyDiagram).replace("<ItemList></ItemList>", "<ItemList>\n" + items + "</ItemList>");
}

// DI0 alone, the project's lowest number (0), "#DI0".
const QByteArray LoneDI0 = diagramOf(blockItem(28, 12, 0, 0, 0, "#DI0", 100, 100));
// A line label naming block 0 feeds a NOT (11) that feeds DQ0 (40).
const QByteArray LabelOfDI0 = diagramOf(blockItem(1, 2, 4096, 11, -1, "", 420, 260)
                                        + blockItem(29, 12, 0, 40, 0, "", 700, 260)
                                        + "<Item><ItemType>LineLabelWidget</ItemType><LineLabelId>1</LineLabelId>"
                                          "<ParentBitemFuncNo>0</ParentBitemFuncNo><ItemPosX>200</ItemPosX>"
                                          "<ItemPosY>280</ItemPosY></Item>\n"
                                        + linkItem(1, 0, 11) + linkItem(-1, 11, 40));

} // namespace

// Copy, cut, paste, delete and select all through the editor's commands.
class TestShellClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void copiesNumberedInSourceOrder();
    void offsetWithoutCursor();
    void onlyLinksInsideTheCopy();
    void labelKeepsItsBlock();
    void uniqueLineDescriptions();
    void cutPasteAndUndo();
    void closedSourcePastesNothing();
    void runningRefusesChanges();
    void deleteAndSelectAll();
    void pasteIsRedoneWhereItWasPasted_data();
    void pasteIsRedoneWhereItWasPasted();
    void cutCarriedToAnotherDiagramAndUndone();
    void blockPutBackTakesAFreeLineLabel();
    void packCarriedBackAndForthIsBuiltOnce();
    void diagramLeavingTheListWhileOpen_data();
    void diagramLeavingTheListWhileOpen();
    void pasteIsOneUndoStep();
    void pastedDiagramIsSavedAsShown();
    void pasteIsOfferedOnlyWhenItPastes_data();
    void pasteIsOfferedOnlyWhenItPastes();
    void linksAtPacksArePasted_data();
    void linksAtPacksArePasted();
    void cutStaysPasteableAfterItsDiagramCloses_data();
    void cutStaysPasteableAfterItsDiagramCloses();
    void packPastedWithoutItsFileIsNamed();
    void lineLabelsTravelWithCopyAndCut_data();
    void lineLabelsTravelWithCopyAndCut();
    void pasteShowsThePastedItems_data();
    void pasteShowsThePastedItems();
    void pastedPackLinksKeepTheirConnections_data();
    void pastedPackLinksKeepTheirConnections();
    void keptLinkCopiedWithItsBlocksIsSaid();
    void cutMovesOnlyWhatAPasteMakes_data();
    void cutMovesOnlyWhatAPasteMakes();
    void cutAndPasteMovesTheBlockWithItsLabels_data();
    void cutAndPasteMovesTheBlockWithItsLabels();
    void pastedBlockKeepsWhatItsFileSaves_data();
    void pastedBlockKeepsWhatItsFileSaves();
    void labelStandingForNoBlockIsNotBuilt_data();
    void labelStandingForNoBlockIsNotBuilt();
    void labelInAnotherDiagramKeepsItsBlock_data();
    void labelInAnotherDiagramKeepsItsBlock();
    void nameGivenToABlockIsKept_data();
    void nameGivenToABlockIsKept();
    void cutKeepsTheLinksOfWhatStays_data();
    void cutKeepsTheLinksOfWhatStays();
    void labelBindsWhereverItsBlockComesBack_data();
    void labelBindsWhereverItsBlockComesBack();
    void labelOfAnotherOpenDiagramLetsGoOfAGoneBlock_data();
    void labelOfAnotherOpenDiagramLetsGoOfAGoneBlock();
    void pasteFromAnotherProjectTakesAFreeNumber_data();
    void pasteFromAnotherProjectTakesAFreeNumber();
    void cutLinksComeBackInTheDiagramOpenedAgain_data();
    void cutLinksComeBackInTheDiagramOpenedAgain();
    void labelsFollowADiagramReadAgainByBuild();
    void pasteRefusesItemsOfAnotherKindOfEditor_data();
    void pasteRefusesItemsOfAnotherKindOfEditor();
    void cutOfALargeLadderSaysCappedLines();
    void clickedBlockKeepsItsLinksThroughCutAndPaste_data();
    void clickedBlockKeepsItsLinksThroughCutAndPaste();
    void everyLinkACutTookIsMadeOrSaid_data();
    void everyLinkACutTookIsMadeOrSaid();

private:
    MainWidget *open(const QString &name);
    static MainWidget *mainOf(Nodewright *editor) { return editor->editorWidget()->mainWidget(); }
    // The editor in front, the window active and the keyboard in its view, as after a
    // click on the diagram's background.
    void clickInto(Nodewright *editor);
    // A project of the plant's main.kvo (or the one given), an empty second.kvo and the
    // pump pack, open with both diagrams.
    struct Pair
    {
        LumaflwProject *project = nullptr;
        Nodewright *first = nullptr;
        Nodewright *second = nullptr;
    };
    Pair openPair(const QString &name, const QByteArray &mainDiagram = QByteArray());
    static void select(EditorScene *scene, const QList<int> &blockNumbers);
    // A NOT, a pump pack and a NOT placed in the editor, linked in a chain; Build then
    // saves them.
    struct Chain
    {
        ChildItem *feeding = nullptr;
        BlockPackBlock *pack = nullptr;
        ChildItem *fed = nullptr;
        QList<Link> links;
    };
    Chain placeChain(Nodewright *editor);
    // What the Output pane was told while spy listened, one line per message.
    static QString written(const QSignalSpy &spy);
    // DI0, the AND (10) with the link between them and a pump pack placed at 900, 200,
    // selected with clicks and copied with Ctrl+C; the sources, the pack last.
    QList<BaseItem *> copyLinkedBlocksAndAPack(Nodewright *editor);
    // The view's point where the scene's position is off the grid, near wanted.
    static QPoint offTheGrid(QGraphicsView *view, QPoint wanted);
    // The blocks (by number) and then the packs that are new in the scene.
    static QList<BaseItem *> newBlocksAndPacks(EditorScene *scene, const QList<BaseItem *> &blocksBefore,
                                               const QList<QGraphicsItem *> &packsBefore);
    // The item clicked in its editor's view and deleted with the Delete key.
    void deleteWithKey(Nodewright *editor, QGraphicsItem *item);
    // The project's image in the simulation: each output is on while DI0 is off and off
    // while it is on, as the diagram shows.
    void outputsFollowDI0(LumaflwProject *project);
    // The name typed into the block's dialog ("Block Name") and OK clicked, the block
    // opened with a double click on it.
    void nameInDialog(Nodewright *editor, BaseItem *block, const QString &name);
    // The items inside the scene rectangle chosen with a rubber band dragged across the
    // viewport from an empty place.
    void rubberBand(Nodewright *editor, const QRectF &area);
    static void keys(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    static QAction *action(MainWidget *widget, const char *name)
    {
        return widget->findChild<QAction *>(QLatin1String(name));
    }
    std::unique_ptr<ShellHost> m_host;
};

void TestShellClipboard::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellClipboard::cleanupTestCase()
{
    m_host.reset();
}

void TestShellClipboard::init()
{
    UserPrompt::startRecording();
}

void TestShellClipboard::cleanup()
{
    Core::EditorManager::closeAllEditors(false);
    GateClipBoard::instance()->setItems({});
    UserPrompt::stopRecording();
}

MainWidget *TestShellClipboard::open(const QString &name)
{
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("clip/") + name, ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    return editor ? editor->editorWidget()->mainWidget() : nullptr;
}

void TestShellClipboard::clickInto(Nodewright *editor)
{
    ViewInput::clickInto(*m_host, editor);
}

TestShellClipboard::Pair TestShellClipboard::openPair(const QString &name, const QByteArray &mainDiagram)
{
    Pair pair;
    PlantProject::Files files{{QStringLiteral("second.kvo"), EmptyDiagram}, PlantProject::pumpPack()};
    if (!mainDiagram.isEmpty())
        files.append({QStringLiteral("main.kvo"), mainDiagram});
    const PlantProject plant(*m_host, name, files, PlantProject::NotShown);
    pair.project = plant.project;
    if (!pair.project)
        return pair;
    ProjectExplorer::SessionManager::setStartupProject(pair.project);
    pair.first = ShellHost::openDiagram(plant.main);
    pair.second = ShellHost::openDiagram(plant.folder + QStringLiteral("/second.kvo"));
    return pair;
}

void TestShellClipboard::select(EditorScene *scene, const QList<int> &blockNumbers)
{
    scene->clearSelection();
    for (int number : blockNumbers)
        scene->findBlockItem(0, number, 0)->setSelected(true);
}

TestShellClipboard::Chain TestShellClipboard::placeChain(Nodewright *editor)
{
    Chain chain;
    clickInto(editor);
    MainWidget *widget = mainOf(editor);
    chain.feeding = widget->itemInserted(NotGate, QPointF(200, 200));
    chain.pack = widget->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(500, 200));
    chain.fed = widget->itemInserted(NotGate, QPointF(800, 200));
    if (!chain.feeding || !chain.pack || !chain.fed)
        return chain;
    dropLink(chain.feeding->outputPort(0), chain.pack->inputPort(0));
    dropLink(chain.pack->outputPort(0), chain.fed->inputPort(0));
    chain.links = sceneLinks(editor->scene());
    return chain;
}

void TestShellClipboard::deleteWithKey(Nodewright *editor, QGraphicsItem *item)
{
    clickInto(editor);
    QGraphicsView *view = mainOf(editor)->view();
    // A link is taken near its end, apart from the others.
    const auto *path = dynamic_cast<const QGraphicsPathItem *>(item);
    const QPointF at = item->type() == ItemType::Link && path ? path->mapToScene(path->path().pointAtPercent(0.9))
                                                              : item->sceneBoundingRect().center();
    view->ensureVisible(QRectF(at, QSizeF(1, 1)), 20, 20);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(at));
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
    QTest::keyClick(view->viewport(), Qt::Key_Delete);
    QVERIFY(!editor->scene()->items().contains(item));
}

QString TestShellClipboard::written(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &message : spy)
        lines.append(message.at(0).toString());
    return lines.join(QLatin1Char('\n'));
}

void TestShellClipboard::copiesNumberedInSourceOrder()
{
    // Inputs and outputs are few on a loose diagram; logic blocks copy freely.
    MainWidget *widget = open(QStringLiteral("order.kvo"));
    EditorScene *scene = widget->scene();
    BaseItem *first = widget->itemInserted(1, QPointF(600, 100));
    BaseItem *second = widget->itemInserted(1, QPointF(800, 100));
    QVERIFY(first && second && first->blockNo() < second->blockNo());
    scene->clearSelection();
    second->setSelected(true);
    first->setSelected(true);
    action(widget, "copyAction")->trigger();
    QVERIFY(action(widget, "pasteAction")->isEnabled());
    const QList<BaseItem *> before = scene->blockItems();
    action(widget, "pasteAction")->trigger();
    QList<BaseItem *> copies;
    for (BaseItem *item : scene->blockItems())
        if (!before.contains(item))
            copies.append(item);
    QCOMPARE(copies.size(), 2);
    BaseItem *copyOfFirst = copies.at(0)->x() < copies.at(1)->x() ? copies.at(0) : copies.at(1);
    BaseItem *copyOfSecond = copies.at(0) == copyOfFirst ? copies.at(1) : copies.at(0);
    QVERIFY(copyOfFirst->blockNo() < copyOfSecond->blockNo());
}

void TestShellClipboard::offsetWithoutCursor()
{
    MainWidget *widget = open(QStringLiteral("offset.kvo"));
    EditorScene *scene = widget->scene();
    BaseItem *source = scene->findBlockItem(0, 10, 0);
    select(scene, {10});
    action(widget, "copyAction")->trigger();
    const QList<BaseItem *> before = scene->blockItems();
    // The view is not on screen, so the cursor is outside it.
    action(widget, "pasteAction")->trigger();
    BaseItem *copy = nullptr;
    for (BaseItem *item : scene->blockItems())
        if (!before.contains(item))
            copy = item;
    QVERIFY(copy);
    QCOMPARE(copy->pos(), QPointF(int(source->x()) + 20, int(source->y()) + 40));
    QVERIFY(copy->isSelected());
}

void TestShellClipboard::onlyLinksInsideTheCopy()
{
    MainWidget *widget = open(QStringLiteral("links.kvo"));
    EditorScene *scene = widget->scene();
    BaseItem *andBlock = scene->findBlockItem(0, 10, 0);
    BaseItem *fed = widget->itemInserted(1, QPointF(600, 400));
    widget->lineInserted(andBlock->outputPort(0), fed->inputPort(0));
    scene->clearSelection();
    andBlock->setSelected(true);
    fed->setSelected(true);
    // Of the links touching block 10 only the one to the new block lies inside the copy.
    int links = 0;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Link) {
            item->setSelected(true);
            ++links;
        }
    QCOMPARE(links, 4);
    action(widget, "copyAction")->trigger();
    action(widget, "pasteAction")->trigger();
    int after = 0;
    for (QGraphicsItem *item : scene->items())
        after += item->type() == ItemType::Link;
    QCOMPARE(after, links + 1);
}

void TestShellClipboard::labelKeepsItsBlock()
{
    MainWidget *widget = open(QStringLiteral("label.kvo"));
    EditorScene *scene = widget->scene();
    LineLabelWidget *label = scene->findLineLabel(1);
    QVERIFY(label && label->referencedBlock());
    scene->clearSelection();
    label->setSelected(true);
    scene->findBlockItem(0, 5, 0)->setSelected(true);
    action(widget, "copyAction")->trigger();
    action(widget, "pasteAction")->trigger();
    QList<QGraphicsItem *> labels = scene->lineLabelItems();
    QCOMPARE(labels.size(), 2);
    auto *copy = static_cast<LineLabelWidget *>(labels.at(0) == label ? labels.at(1) : labels.at(0));
    // The label still points at block 5, not at its pasted copy.
    QCOMPARE(copy->referencedBlock(), label->referencedBlock());
    QVERIFY(copy->loadData()->lineLabelId != 1);
}

void TestShellClipboard::uniqueLineDescriptions()
{
    MainWidget *widget = open(QStringLiteral("pump.kvo"));
    EditorScene *scene = widget->scene();
    scene->findBlockItem(0, 10, 0)->setLineDescription(QStringLiteral("Pump"));
    select(scene, {10});
    action(widget, "copyAction")->trigger();
    QStringList descriptions;
    for (int i = 0; i < 2; ++i) {
        const QList<BaseItem *> before = scene->blockItems();
        action(widget, "pasteAction")->trigger();
        for (BaseItem *item : scene->blockItems())
            if (!before.contains(item))
                descriptions.append(item->lineDescription());
    }
    QCOMPARE(descriptions, (QStringList{"Pump-1", "Pump-2"}));
}

void TestShellClipboard::cutPasteAndUndo()
{
    MainWidget *widget = open(QStringLiteral("cut.kvo"));
    EditorScene *scene = widget->scene();
    QSignalSpy modified(widget, &MainWidget::modified);
    select(scene, {3001});
    action(widget, "cutAction")->trigger();
    QVERIFY(!scene->findBlockItem(0, 3001, 0));
    QVERIFY(!modified.isEmpty());
    action(widget, "pasteAction")->trigger();
    QCOMPARE(scene->blockItems().size(), 5);
    QUndoStack *stack = widget->editorData().undoStack;
    stack->undo(); // the paste
    QCOMPARE(scene->blockItems().size(), 4);
    stack->undo(); // the cut
    QCOMPARE(scene->blockItems().size(), 5);
    QVERIFY(scene->findBlockItem(0, 3001, 0));
}

void TestShellClipboard::closedSourcePastesNothing()
{
    MainWidget *source = open(QStringLiteral("source.kvo"));
    select(source->scene(), {10});
    action(source, "copyAction")->trigger();
    Core::EditorManager::closeAllEditors(false);
    MainWidget *target = open(QStringLiteral("target.kvo"));
    const int blocks = target->scene()->blockItems().size();
    action(target, "pasteAction")->trigger();
    QCOMPARE(target->scene()->blockItems().size(), blocks);
}

void TestShellClipboard::runningRefusesChanges()
{
    MainWidget *widget = open(QStringLiteral("run.kvo"));
    EditorScene *scene = widget->scene();
    GateClipBoard::instance()->setItems({});
    widget->setRunMode(2);
    select(scene, {10});
    action(widget, "copyAction")->trigger();
    QVERIFY(GateClipBoard::instance()->hasItems());
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    action(widget, "cutAction")->trigger();
    action(widget, "pasteAction")->trigger();
    action(widget, "deleteAction")->trigger();
    QCOMPARE(stack->count(), commands);
    QVERIFY(scene->findBlockItem(0, 10, 0));
    widget->setRunMode(5);
}

void TestShellClipboard::deleteAndSelectAll()
{
    MainWidget *widget = open(QStringLiteral("delete.kvo"));
    EditorScene *scene = widget->scene();
    action(widget, "selectAllAction")->trigger();
    QCOMPARE(scene->selectedItems().size(), [scene] {
        int inside = 0;
        for (QGraphicsItem *item : scene->items())
            inside += scene->sceneRect().intersects(item->sceneBoundingRect()) && (item->flags() & QGraphicsItem::ItemIsSelectable);
        return inside;
    }());
    select(scene, {40});
    action(widget, "deleteAction")->trigger();
    QVERIFY(!scene->findBlockItem(0, 40, 0));
    widget->editorData().undoStack->undo();
    QVERIFY(scene->findBlockItem(0, 40, 0));
}

void TestShellClipboard::pasteIsRedoneWhereItWasPasted_data()
{
    QTest::addColumn<QList<int>>("copied");
    QTest::newRow("DI0") << QList<int>{5};
    QTest::newRow("DI0 and the AND with their link") << QList<int>{5, 10};
}

// Ctrl+V with the mouse somewhere on the diagram, Ctrl+Z and the redo key (Ctrl+Shift+Z
// on X11): the copy comes back where it was pasted, with its numbers and its links.
void TestShellClipboard::pasteIsRedoneWhereItWasPasted()
{
    QFETCH(QList<int>, copied);
    // In a project, whose device has inputs to spare.
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("redo%1").arg(copied.size()));
    QVERIFY(project);
    Nodewright *editor =
        ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    MainWidget *widget = mainOf(editor);
    EditorScene *scene = widget->scene();
    QGraphicsView *view = widget->view();
    clickInto(editor);

    // The blocks clicked, the second with Ctrl; the link between them goes along.
    for (int i = 0; i < copied.size(); ++i)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                          onBody(view, scene->findBlockItem(0, copied.at(i), 0)));
    QCOMPARE(scene->selectedItems().size(), copied.size());
    if (copied.size() > 1)
        for (Arrow *link : scene->findBlockItem(0, copied.first(), 0)->links())
            if (link->endBlock() == scene->findBlockItem(0, copied.last(), 0))
                link->setSelected(true);
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);

    const QList<BaseItem *> before = scene->blockItems();
    const QList<Link> linksBefore = sceneLinks(scene);
    QUndoStack *stack = editor->diagramFile()->undoStack();
    const int commands = stack->count();
    const QPoint mouse(600, 420);
    QTest::mouseMove(view->viewport(), mouse);
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    const auto copies = [&] {
        QList<BaseItem *> found;
        for (BaseItem *item : scene->blockItems())
            if (!before.contains(item))
                found.append(item);
        std::sort(found.begin(), found.end(), [](BaseItem *a, BaseItem *b) { return a->x() < b->x(); });
        return found;
    };
    const QList<BaseItem *> pasted = copies();
    QCOMPARE(pasted.size(), copied.size());
    // The copy's corner is under the mouse, on the grid.
    QCOMPARE(pasted.first()->pos(), scene->snapToGrid(view->mapToScene(mouse)));
    QList<QPointF> places;
    QList<int> numbers;
    for (BaseItem *item : pasted) {
        places.append(item->pos());
        numbers.append(item->blockNo());
    }
    const QList<Link> linksPasted = sceneLinks(scene);
    QCOMPARE(linksPasted.size(), linksBefore.size() + copied.size() - 1);
    const int pasteCommands = stack->count() - commands;
    QCOMPARE(pasteCommands, 1);

    for (int i = 0; i < pasteCommands; ++i)
        QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(copies().isEmpty());
    QCOMPARE(sceneLinks(scene), linksBefore);
    for (int i = 0; i < pasteCommands; ++i)
        QTest::keySequence(view->viewport(), QKeySequence::Redo);

    const QList<BaseItem *> redone = copies();
    QCOMPARE(redone.size(), copied.size());
    for (int i = 0; i < redone.size(); ++i) {
        QCOMPARE(redone.at(i)->pos(), places.at(i));
        QCOMPARE(QPoint(redone.at(i)->loadData()->itemPosX, redone.at(i)->loadData()->itemPosY),
                 places.at(i).toPoint());
        QCOMPARE(redone.at(i)->blockNo(), numbers.at(i));
    }
    QCOMPARE(sceneLinks(scene), linksPasted);
    QCOMPARE(modelLinks(editor->diagramFile()->projectData()), linksPasted);
}

// Cut in main.kvo, pasted in second.kvo, undone in main.kvo: the block and the pack
// that come back find their number and name taken, take new ones with their links and
// say so; Build compiles what both diagrams show.
void TestShellClipboard::cutCarriedToAnotherDiagramAndUndone()
{
    const Pair pair = openPair(QStringLiteral("carry"));
    QVERIFY(pair.project && pair.first && pair.second);
    LumaflwProject *project = pair.project;
    Nodewright *first = pair.first;
    Nodewright *second = pair.second;
    EditorScene *main = first->scene();
    QGraphicsView *mainView = mainOf(first)->view();

    // pump0 fed by DI1 (6), feeding a new NOT.
    clickInto(first);
    BlockPackBlock *pack = mainOf(first)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(900, 200));
    QVERIFY2(pack, qPrintable(UserPrompt::recorded().isEmpty() ? QString() : UserPrompt::recorded().first().text));
    QCOMPARE(pack->customBlockName(), QStringLiteral("pump0"));
    dropLink(main->findBlockItem(0, 6, 0)->outputPort(0), pack->inputPort(0));
    ChildItem *fed = mainOf(first)->itemInserted(NotGate, QPointF(1200, 200));
    QVERIFY(fed);
    dropLink(pack->outputPort(0), fed->inputPort(0));
    const QList<Link> mainLinks = sceneLinks(main);
    QCOMPARE(mainLinks.size(), 5);

    // AND (10) and pump0 cut with Ctrl+X.
    BaseItem *andBlock = main->findBlockItem(0, 10, 0);
    QTest::mouseClick(mainView->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(mainView, andBlock));
    QTest::mouseClick(mainView->viewport(), Qt::LeftButton, Qt::ControlModifier, onBody(mainView, pack));
    QCOMPARE(main->selectedItems().size(), 2);
    QTest::keyClick(mainView->viewport(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!andBlock->scene());
    QVERIFY(!pack->scene());

    // Pasted into second.kvo: the AND keeps 10, free after the cut, the pack is pump0.
    clickInto(second);
    QGraphicsView *secondView = mainOf(second)->view();
    QTest::mouseMove(secondView->viewport(), QPoint(300, 300));
    QTest::keyClick(secondView->viewport(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(second->scene()->findBlockItem(0, 10, 0));
    QCOMPARE(second->scene()->packBlockItems().size(), 1);
    auto *pastedPack = static_cast<BlockPackBlock *>(second->scene()->packBlockItems().first());
    QCOMPARE(pastedPack->customBlockName(), QStringLiteral("pump0"));

    // Undone in main.kvo.
    clickInto(first);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(mainView->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(andBlock->scene(), main);
    QCOMPARE(pack->scene(), main);

    // Every number once, every instance name once, each name the project's model of its pack.
    QList<int> numbers;
    for (EditorScene *scene : {main, second->scene()})
        for (BaseItem *item : scene->blockItems())
            numbers.append(item->blockNo());
    for (EditorScene *scene : {main, second->scene()})
        for (QGraphicsItem *item : scene->packBlockItems())
            numbers.append(static_cast<BaseItem *>(item)->blockNo());
    const QSet<int> unique(numbers.cbegin(), numbers.cend());
    QCOMPARE(unique.size(), numbers.size());
    QVERIFY(andBlock->blockNo() != 10);
    QVERIFY(pack->customBlockName() != QStringLiteral("pump0"));
    QCOMPARE(pack->customBlockName(), QStringLiteral("pump%1").arg(pack->localBlockNo()));
    ProjectDataTree *tree = project->projectTree();
    QCOMPARE(tree->getData(pack->customBlockName()), pack->packData());
    QCOMPARE(tree->getData(pastedPack->customBlockName()), pastedPack->packData());

    // The links came back with the new numbers, in the scene and in the model.
    QList<Link> renumbered;
    for (Link link : mainLinks) {
        if (std::get<0>(link) == 10)
            std::get<0>(link) = andBlock->blockNo();
        if (std::get<2>(link) == 10)
            std::get<2>(link) = andBlock->blockNo();
        renumbered.append(link);
    }
    std::sort(renumbered.begin(), renumbered.end());
    QList<Link> shown = sceneLinks(main);
    QCOMPARE(shown.size(), 5);
    QCOMPARE(modelLinks(first->diagramFile()->projectData()), shown);
    for (const Link &link : shown)
        QVERIFY(std::get<0>(link) != 10 && std::get<2>(link) != 10);

    // The Output pane says what was renumbered.
    QStringList lines;
    for (const QList<QVariant> &message : qAsConst(written))
        lines.append(message.at(0).toString());
    const QString said = lines.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("10")) && said.contains(QString::number(andBlock->blockNo())), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("pump0")) && said.contains(pack->customBlockName()), qPrintable(said));

    // Build compiles both diagrams as shown, open or closed.
    UserPrompt::clearRecorded();
    QSignalSpy built(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    const QByteArray image = fileBytes(project->projectBinaryPath());
    QVERIFY2(!image.isEmpty(), qPrintable(built.isEmpty() ? QString() : built.last().at(0).toString()));
    const QMap<int, Frame> frames = readFrames(image);
    QCOMPARE(frames.size(), int(u16(image, 6)));
    QCOMPARE(frames.value(andBlock->blockNo()).inputs.mid(0, 2), (QList<int>{5, 6}));
    QCOMPARE(frames.value(40).inputs.value(0), andBlock->blockNo());
    QCOMPARE(frames.value(10).inputs.mid(0, 2), (QList<int>{0xFFFF, 0xFFFF}));
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QVERIFY(QFile::remove(project->projectBinaryPath()));
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(fileBytes(project->projectBinaryPath()), image);
}

// An AND placed in main.kvo (label "#AND0"), cut, pasted in second.kvo (where it keeps
// name and label), the cut undone in main.kvo: the block put back gets a free label with
// its new name, and no label is used twice; a redo and a second undo keep it so.
void TestShellClipboard::blockPutBackTakesAFreeLineLabel()
{
    const Pair pair = openPair(QStringLiteral("label"));
    QVERIFY(pair.project && pair.first && pair.second);
    EditorScene *main = pair.first->scene();
    QGraphicsView *mainView = mainOf(pair.first)->view();
    QGraphicsView *secondView = mainOf(pair.second)->view();

    clickInto(pair.first);
    ChildItem *placed = mainOf(pair.first)->itemInserted(AndGate, QPointF(900, 200));
    QVERIFY(placed);
    const QString name = placed->customBlockName();
    const QString label = placed->lineDescription();
    QCOMPARE(label, QLatin1Char('#') + name);
    QTest::mouseClick(mainView->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(mainView, placed));
    QCOMPARE(main->selectedItems(), (QList<QGraphicsItem *>{placed}));
    QTest::keyClick(mainView->viewport(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!placed->scene());

    clickInto(pair.second);
    QTest::mouseMove(secondView->viewport(), QPoint(300, 300));
    QTest::keyClick(secondView->viewport(), Qt::Key_V, Qt::ControlModifier);
    const QList<BaseItem *> pasted = pair.second->scene()->blockItems();
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(pasted.first()->customBlockName(), name);
    QCOMPARE(pasted.first()->lineDescription(), label);

    clickInto(pair.first);
    QSignalSpy said(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(mainView->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(placed->scene(), main);
    QVERIFY(placed->customBlockName() != name);
    QCOMPARE(placed->lineDescription(), label + QStringLiteral("-1"));
    QCOMPARE(pasted.first()->lineDescription(), label);
    QVERIFY(pair.project->checkForDublicateLineLabels().isEmpty());
    QVERIFY2(written(said).contains(label + QStringLiteral(" is in use elsewhere"))
                 && written(said).contains(label + QStringLiteral("-1")),
             qPrintable(written(said)));

    // Cut again by the redo, put back again: the label it has now is free.
    QTest::keySequence(mainView->viewport(), QKeySequence::Redo);
    QVERIFY(!placed->scene());
    QTest::keyClick(mainView->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(placed->scene(), main);
    QCOMPARE(placed->lineDescription(), label + QStringLiteral("-1"));
    QVERIFY(pair.project->checkForDublicateLineLabels().isEmpty());

    // Both files hold the labels the diagrams show.
    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    QStringList labels;
    for (Nodewright *editor : {pair.first, pair.second}) {
        const Diagram saved(KvoFileProcessor::loadFileData(fileBytes(editor->document()->filePath())));
        QVERIFY(saved);
        for (const BlockLoadData_t *block : saved->blocks)
            if (block->lineDescription.startsWith(label))
                labels.append(block->lineDescription);
    }
    labels.sort();
    QCOMPARE(labels, (QStringList{label, label + QStringLiteral("-1")}));
}

// A pack placed, linked, undone and redone, deleted and put back, cut and pasted into
// another diagram; the cut and the paste undone, a new edit, Build, the paste redone,
// Build: every placed instance is built from a model of its own, and every model the
// project read goes with the project.
void TestShellClipboard::packCarriedBackAndForthIsBuiltOnce()
{
    const Pair pair = openPair(QStringLiteral("backforth"));
    QVERIFY(pair.project && pair.first && pair.second);
    LumaflwProject *project = pair.project;
    Nodewright *first = pair.first;
    Nodewright *second = pair.second;
    EditorScene *main = first->scene();
    QGraphicsView *view = mainOf(first)->view();
    QWidget *viewport = view->viewport();
    QWidget *secondViewport = mainOf(second)->view()->viewport();

    clickInto(first);
    BlockPackBlock *pack = mainOf(first)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(900, 200));
    QVERIFY(pack);
    dropLink(main->findBlockItem(0, 6, 0)->outputPort(0), pack->inputPort(0));
    QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(pack->inputPort(0)->arrows().isEmpty());
    QTest::keySequence(viewport, QKeySequence::Redo);
    QCOMPARE(pack->inputPort(0)->arrows().size(), 1);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onBody(view, pack));
    mainOf(first)->findChild<QAction *>(QStringLiteral("deleteAction"))->trigger();
    QVERIFY(!pack->scene());
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pack->scene(), main);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onBody(view, pack));
    QTest::keyClick(viewport, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!pack->scene());
    clickInto(second);
    QTest::mouseMove(secondViewport, QPoint(300, 300));
    QTest::keyClick(secondViewport, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(second->scene()->packBlockItems().size(), 1);
    auto *pasted = static_cast<BlockPackBlock *>(second->scene()->packBlockItems().first());

    // The cut undone in main.kvo, the paste in second.kvo; a new edit and Build.
    clickInto(first);
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pack->scene(), main);
    clickInto(second);
    QTest::keyClick(secondViewport, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!pasted->scene());
    clickInto(first);
    QVERIFY(mainOf(first)->itemInserted(NotGate, QPointF(1200, 500)));
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QVERIFY(!fileBytes(project->projectBinaryPath()).isEmpty());

    // The paste redone and built again: each instance is its own model and is built.
    clickInto(second);
    QTest::keySequence(secondViewport, QKeySequence::Redo);
    QCOMPARE(pasted->scene(), second->scene());
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    const QByteArray image = fileBytes(project->projectBinaryPath());
    QVERIFY(!image.isEmpty());
    QVERIFY(pack->customBlockName() != pasted->customBlockName());
    ProjectDataTree *tree = project->projectTree();
    for (BlockPackBlock *placed : {pack, pasted})
        QCOMPARE(tree->getData(placed->customBlockName()), placed->packData());
    const QMap<int, Frame> frames = readFrames(image);
    QCOMPARE(frames.size(), int(u16(image, 6)));
    // The new NOT and the inner NOT of each instance.
    QCOMPARE(framesOfType(frames, NotGate).size(), 3);
}

void TestShellClipboard::diagramLeavingTheListWhileOpen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("removed") << "remove" << false << "second.kvo";
    QTest::newRow("removed, a pack pasted, added back") << "removeAndAdd" << true << "second.kvo";
    QTest::newRow("renamed") << "rename" << true << "third.kvo";
}

// second.kvo, open, holds a pack between two NOTs, saved; the project tree takes it out of
// the project's list (Remove File..., or Rename...) while its editor stays open. The
// diagram goes on with its pack: Delete and Ctrl+Z, a copy and a paste (a pack of a new
// name and number), Ctrl+S. A removed diagram is the editor's own and is not built; a
// renamed one, or one added back, is the project's under its name. The file holds both
// packs and the links, Build gives one image open and closed, and the diagram opens again.
void TestShellClipboard::diagramLeavingTheListWhileOpen()
{
    QFETCH(QString, change);
    QFETCH(bool, listed);
    QFETCH(QString, fileName);
    const Pair pair = openPair(QStringLiteral("list") + change);
    QVERIFY(pair.project && pair.first && pair.second);
    LumaflwProject *project = pair.project;
    Nodewright *second = pair.second;
    EditorScene *scene = second->scene();
    QGraphicsView *view = mainOf(second)->view();
    QWidget *viewport = view->viewport();
    const QString path = second->document()->filePath();
    const QString finalPath = QFileInfo(path).absolutePath() + QLatin1Char('/') + fileName;

    const Chain chain = placeChain(second);
    BlockPackBlock *pack = chain.pack;
    QVERIFY(pack);
    QCOMPARE(pack->customBlockName(), QStringLiteral("pump0"));
    const QList<Link> links = chain.links;
    QCOMPARE(links.size(), 2);
    QTest::keyClick(viewport, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!second->document()->isModified());
    ProjectData *packModel = pack->packData();
    QCOMPARE(project->projectTree()->getData(QStringLiteral("pump0")), packModel);

    if (change == QLatin1String("rename")) {
        UserPrompt::setDialogHandler([fileName](QDialog &dialog) {
            auto *input = qobject_cast<QInputDialog *>(&dialog);
            if (input)
                input->setTextValue(fileName);
            return int(input ? QDialog::Accepted : QDialog::Rejected);
        });
        QVERIFY(m_host->treeMenu(m_host->fileNode(path), QStringLiteral("Rename...")));
        UserPrompt::setDialogHandler(nullptr);
        QVERIFY(QFile::exists(finalPath));
    } else {
        QVERIFY(m_host->treeMenu(m_host->fileNode(path), QStringLiteral("Remove File...")));
    }
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QCOMPARE(project->kvoFiles().contains(finalPath), change == QLatin1String("rename"));
    QVERIFY(Core::EditorManager::documentModel()->editors().contains(second));
    QCOMPARE(Core::EditorManager::editorArea()->tabText(Core::EditorManager::editorArea()->indexOf(second->widget())),
             fileName);
    DiagramFile *document = second->diagramFile();
    QCOMPARE(document->fileName(), finalPath);

    // Delete and undo through the keys.
    clickInto(second);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onBody(view, pack));
    QCOMPARE(scene->selectedItems(), (QList<QGraphicsItem *>{pack}));
    QTest::keyClick(viewport, Qt::Key_Delete);
    QVERIFY(!pack->scene());
    QVERIFY(sceneLinks(scene).isEmpty());
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pack->scene(), scene);
    QCOMPARE(pack->customBlockName(), QStringLiteral("pump0"));
    QCOMPARE(sceneLinks(scene), links);
    QCOMPARE(modelLinks(document->projectData()), links);

    // Copied and pasted: named and numbered against the diagram's own pack.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onBody(view, pack));
    QTest::keyClick(viewport, Qt::Key_C, Qt::ControlModifier);
    QTest::mouseMove(viewport, QPoint(400, 450));
    QTest::keyClick(viewport, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(scene->packBlockItems().size(), 2);
    BlockPackBlock *copy = nullptr;
    for (QGraphicsItem *item : scene->packBlockItems())
        if (item != pack)
            copy = static_cast<BlockPackBlock *>(item);
    QVERIFY(copy);
    QCOMPARE(copy->customBlockName(), QStringLiteral("pump1"));
    QVERIFY(copy->blockNo() != pack->blockNo());

    if (change == QLatin1String("removeAndAdd")) {
        ShellHost::chooseInFileDialogs(path);
        QVERIFY(m_host->treeMenu(project->rootProjectNode(), QStringLiteral("Add Existing Files...")));
        ShellHost::chooseInFileDialogs(QString());
        QVERIFY(ShellHost::waitUntilEvaluated(project));
    }
    QCOMPARE(project->kvoFiles().contains(finalPath), listed);
    // The diagram and its packs' models are held under their names by the tree the
    // diagram is in: the project's when it lists the diagram, else the editor's own.
    QCOMPARE(document->project(), listed ? project : nullptr);
    ProjectDataTree *holder = document->projectTree();
    QCOMPARE(holder == project->projectTree(), listed);
    QCOMPARE(holder->getData(finalPath), document->projectData());
    QVERIFY(!holder->getData(finalPath == path ? QString() : path));
    QCOMPARE(pack->packData(), packModel);
    QCOMPARE(holder->getData(QStringLiteral("pump0")), packModel);
    QCOMPARE(holder->getData(QStringLiteral("pump1")), copy->packData());
    QCOMPARE(project->projectTree()->getData()->values().contains(packModel), listed);
    QCOMPARE(project->openedFilesNames()->contains(finalPath), listed);
    QTest::keyClick(viewport, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!second->document()->isModified());

    // The file: two packs of their own names and numbers, the links of the first.
    const int packNo = pack->blockNo();
    const int copyNo = copy->blockNo();
    const auto checkFile = [&] {
        const Diagram saved(KvoFileProcessor::loadFileData(fileBytes(finalPath)));
        QVERIFY(saved);
        QMap<QString, int> packs;
        for (const BlockLoadData_t *record : saved->blockPacks)
            packs.insert(record->customBlockName, record->blockNo());
        QCOMPARE(packs, (QMap<QString, int>{{QStringLiteral("pump0"), packNo}, {QStringLiteral("pump1"), copyNo}}));
        QCOMPARE(saved->arrows.size(), 2);
        for (const ArrowLoadData_t *arrow : saved->arrows)
            QVERIFY(arrow->endSubBlockNo == packNo || arrow->startSubBlockNo == packNo);
    };
    checkFile();
    if (QTest::currentTestFailed())
        return;

    // Build: with the diagram when the project lists it (its two NOTs and each pack's
    // own), the same with every diagram closed.
    UserPrompt::clearRecorded();
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QVERIFY(UserPrompt::recorded().isEmpty());
    const QByteArray image = fileBytes(project->projectBinaryPath());
    QVERIFY(!image.isEmpty());
    const QMap<int, Frame> frames = readFrames(image);
    QCOMPARE(frames.size(), int(u16(image, 6)));
    QCOMPARE(framesOfType(frames, NotGate).size(), listed ? 4 : 0);
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    checkFile();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::remove(project->projectBinaryPath()));
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(fileBytes(project->projectBinaryPath()), image);

    // Opened again: both packs with the links.
    Nodewright *reopened = ShellHost::openDiagram(finalPath);
    QVERIFY(reopened);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(reopened->scene()->packBlockItems().size(), 2);
    QCOMPARE(sceneLinks(reopened->scene()), links);
}

QList<BaseItem *> TestShellClipboard::copyLinkedBlocksAndAPack(Nodewright *editor)
{
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    clickInto(editor);
    BlockPackBlock *pack = mainOf(editor)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(900, 200));
    if (!pack)
        return {};
    const QList<BaseItem *> sources{scene->findBlockItem(0, 5, 0), scene->findBlockItem(0, 10, 0), pack};
    for (int i = 0; i < sources.size(); ++i)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                          onBody(view, sources.at(i)));
    for (Arrow *link : sources.at(0)->links())
        if (link->endBlock() == sources.at(1))
            link->setSelected(true);
    if (scene->selectedItems().size() != 4)
        return {};
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    return sources;
}

QPoint TestShellClipboard::offTheGrid(QGraphicsView *view, QPoint wanted)
{
    const auto onGrid = [view](const QPoint &point) {
        const QPointF at = view->mapToScene(point);
        return int(at.x()) % 10 == 0 || int(at.y()) % 10 == 0;
    };
    while (onGrid(wanted))
        wanted += QPoint(3, 3);
    return wanted;
}

QList<BaseItem *> TestShellClipboard::newBlocksAndPacks(EditorScene *scene, const QList<BaseItem *> &blocksBefore,
                                                        const QList<QGraphicsItem *> &packsBefore)
{
    QList<BaseItem *> found;
    for (BaseItem *item : scene->blockItems())
        if (!blocksBefore.contains(item))
            found.append(item);
    std::sort(found.begin(), found.end(), [](BaseItem *a, BaseItem *b) { return a->blockNo() < b->blockNo(); });
    for (QGraphicsItem *item : scene->packBlockItems())
        if (!packsBefore.contains(item))
            found.append(static_cast<BaseItem *>(item));
    return found;
}

// Two linked blocks and a pack pasted with Ctrl+V: one step on the undo stack, named
// after the paste; one Ctrl+Z takes all of it away, the redo key brings all of it back
// where it was pasted. The pack lands among the others as its source stood.
void TestShellClipboard::pasteIsOneUndoStep()
{
    const Pair pair = openPair(QStringLiteral("onestep"));
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    QWidget *viewport = view->viewport();
    const QList<BaseItem *> sources = copyLinkedBlocksAndAPack(editor);
    QCOMPARE(sources.size(), 3);

    QUndoStack *stack = editor->diagramFile()->undoStack();
    const int commands = stack->count();
    const QList<BaseItem *> blocksBefore = scene->blockItems();
    const QList<QGraphicsItem *> packsBefore = scene->packBlockItems();
    const QList<Link> linksBefore = sceneLinks(scene);
    const QPoint mouse = offTheGrid(view, QPoint(613, 427));
    // Where the mouse is on the diagram: the view may move to show what is pasted.
    const QPointF mouseOnScene = view->mapToScene(mouse);
    QTest::mouseMove(viewport, mouse);
    QTest::keyClick(viewport, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(stack->count(), commands + 1);
    QCOMPARE(ShellHost::commandAction(Core::Constants::UNDO)->text(), QStringLiteral("&Undo  ,Paste"));

    // Each copy where its source stands, moved by the cursor's distance from the
    // copied items' corner, on the grid.
    QPointF corner(1e9, 1e9);
    for (BaseItem *source : sources)
        corner = QPointF(qMin(corner.x(), source->x()), qMin(corner.y(), source->y()));
    const QPointF offset = mouseOnScene - corner;
    const QList<BaseItem *> copies = newBlocksAndPacks(scene, blocksBefore, packsBefore);
    QCOMPARE(copies.size(), 3);
    QList<QPointF> places;
    for (int i = 0; i < copies.size(); ++i) {
        QCOMPARE(copies.at(i)->type(), sources.at(i)->type());
        QCOMPARE(copies.at(i)->pos(), scene->snapToGrid(sources.at(i)->pos() + offset));
        places.append(copies.at(i)->pos());
    }
    const QList<Link> linksPasted = sceneLinks(scene);
    QCOMPARE(linksPasted.size(), linksBefore.size() + 1);

    // One Ctrl+Z: none of it is left.
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    for (BaseItem *copy : qAsConst(copies))
        QVERIFY(!copy->scene());
    QCOMPARE(sceneLinks(scene), linksBefore);
    QCOMPARE(modelLinks(editor->diagramFile()->projectData()), linksBefore);
    QCOMPARE(stack->index(), commands);

    // The redo key: all of it, where it was.
    QTest::keySequence(viewport, QKeySequence::Redo);
    for (int i = 0; i < copies.size(); ++i) {
        QCOMPARE(copies.at(i)->scene(), scene);
        QCOMPARE(copies.at(i)->pos(), places.at(i));
    }
    QCOMPARE(sceneLinks(scene), linksPasted);
    QCOMPARE(modelLinks(editor->diagramFile()->projectData()), linksPasted);

    // A link drawn by the user is a step with a name as well.
    dropLink(copies.at(0)->outputPort(0), copies.at(2)->inputPort(0));
    QCOMPARE(stack->count(), commands + 2);
    QCOMPARE(ShellHost::commandAction(Core::Constants::UNDO)->text(), QStringLiteral("&Undo  ,Add Line"));
}

// Pasted blocks and a pack are stored where the scene shows them: saved, reopened and
// saved again without an edit, the file keeps its bytes.
void TestShellClipboard::pastedDiagramIsSavedAsShown()
{
    const Pair pair = openPair(QStringLiteral("asshown"));
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    QCOMPARE(copyLinkedBlocksAndAPack(editor).size(), 3);
    const QList<BaseItem *> blocksBefore = scene->blockItems();
    const QList<QGraphicsItem *> packsBefore = scene->packBlockItems();
    QTest::mouseMove(view->viewport(), offTheGrid(view, QPoint(613, 427)));
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    const QList<BaseItem *> copies = newBlocksAndPacks(scene, blocksBefore, packsBefore);
    QCOMPARE(copies.size(), 3);
    for (BaseItem *copy : qAsConst(copies)) {
        QCOMPARE(copy->pos(), scene->snapToGrid(copy->pos()));
        QCOMPARE(QPointF(copy->loadData()->itemPosX, copy->loadData()->itemPosY), copy->pos());
    }

    const QString path = editor->diagramFile()->fileName();
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    const QByteArray saved = fileBytes(path);
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    Nodewright *reopened = ShellHost::openDiagram(path);
    QVERIFY(reopened);
    QString error;
    QVERIFY(reopened->document()->save(&error));
    QCOMPARE(fileBytes(path), saved);
}

void TestShellClipboard::pasteIsOfferedOnlyWhenItPastes_data()
{
    QTest::addColumn<bool>("projectClosed");
    QTest::newRow("diagram closed") << false;
    QTest::newRow("project closed") << true;
}

// What was copied from a diagram that is closed, or from a closed project, cannot be
// pasted: Edit > Paste is greyed and Ctrl+V changes nothing.
void TestShellClipboard::pasteIsOfferedOnlyWhenItPastes()
{
    QFETCH(bool, projectClosed);
    const QString tag = projectClosed ? QStringLiteral("offerproject") : QStringLiteral("offerdiagram");
    LumaflwProject *source = m_host->openProject(QStringLiteral("plant"), tag);
    QVERIFY(source);
    Nodewright *copiedFrom =
        ShellHost::openDiagram(QFileInfo(source->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo"));
    QVERIFY(copiedFrom);
    QGraphicsView *view = mainOf(copiedFrom)->view();
    clickInto(copiedFrom);
    QAction *paste = ShellHost::commandAction(Core::Constants::PASTE);
    QVERIFY(paste);
    // Nothing a paste makes: only a link.
    Arrow *link = copiedFrom->scene()->findBlockItem(0, 5, 0)->links().value(0);
    QVERIFY(link);
    link->setSelected(true);
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!paste->isEnabled());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      onBody(view, copiedFrom->scene()->findBlockItem(0, 10, 0)));
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(paste->isEnabled());

    if (projectClosed)
        ProjectExplorer::ProjectExplorerPlugin::unloadProject(source);
    else
        QVERIFY(Core::EditorManager::closeAllEditors(false));
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(copiedFrom));

    Nodewright *target = ShellHost::openDiagram(m_host->write(tag + QStringLiteral("/elsewhere.kvo"), EmptyDiagram));
    QVERIFY(target);
    clickInto(target);
    QTRY_VERIFY(!paste->isEnabled());
    QVERIFY(!action(mainOf(target), "pasteAction")->isEnabled());
    QUndoStack *stack = target->diagramFile()->undoStack();
    QTest::keyClick(mainOf(target)->view()->viewport(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(stack->count(), 0);
    QVERIFY(target->scene()->blockItems().isEmpty());
    QVERIFY(!target->document()->isModified());
}

void TestShellClipboard::linksAtPacksArePasted_data()
{
    QTest::addColumn<bool>("packFeeds"); // the copied link starts at the pack
    QTest::addColumn<bool>("linkSelected");
    QTest::newRow("block to pack") << false << true;
    QTest::newRow("pack to block") << true << true;
    QTest::newRow("block to pack, the link not selected") << false << false;
}

// A block, a pack and the link between them (selected or not), selected with clicks
// and copied with Ctrl+C; Ctrl+V: the copies are linked as their sources are. Saved, the file holds
// the link; reopened, the diagram shows it.
void TestShellClipboard::linksAtPacksArePasted()
{
    QFETCH(bool, packFeeds);
    QFETCH(bool, linkSelected);
    const Pair pair = openPair(QStringLiteral("packlink%1%2").arg(int(packFeeds)).arg(int(linkSelected)));
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    clickInto(editor);
    BlockPackBlock *pack = mainOf(editor)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(900, 200));
    ChildItem *fed = mainOf(editor)->itemInserted(NotGate, QPointF(1200, 200));
    BaseItem *feeding = scene->findBlockItem(0, 6, 0);
    QVERIFY(pack && fed && feeding);
    dropLink(feeding->outputPort(0), pack->inputPort(0));
    dropLink(pack->outputPort(0), fed->inputPort(0));
    BaseItem *block = packFeeds ? static_cast<BaseItem *>(fed) : feeding;
    Arrow *link = (packFeeds ? pack->outputPort(0) : pack->inputPort(0))->arrows().value(0);
    QVERIFY(link);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, block));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onBody(view, pack));
    link->setSelected(linkSelected);
    QCOMPARE(scene->selectedItems().size(), linkSelected ? 3 : 2);
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    const QList<BaseItem *> blocksBefore = scene->blockItems();
    const QList<QGraphicsItem *> packsBefore = scene->packBlockItems();
    QTest::mouseMove(view->viewport(), QPoint(300, 500));
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    const QList<BaseItem *> copies = newBlocksAndPacks(scene, blocksBefore, packsBefore);
    QCOMPARE(copies.size(), 2);
    BaseItem *blockCopy = copies.at(0);
    BaseItem *packCopy = copies.at(1);
    QCOMPARE(packCopy->type(), int(ItemType::PackBlock));
    PortWidget *pin = packFeeds ? packCopy->outputPort(0) : packCopy->inputPort(0);
    QCOMPARE(pin->arrows().size(), 1);
    const Arrow *pasted = pin->arrows().first();
    QCOMPARE(packFeeds ? pasted->endBlock() : pasted->startBlock(), blockCopy);

    // The file holds the pasted link with its pack end.
    const int packNo = packCopy->blockNo();
    const int blockNo = blockCopy->blockNo();
    const auto isPasted = [&](const ArrowLoadData_t *a) {
        return packFeeds ? a->startSubBlockNo == packNo && a->startSubIndexNo == 0 && a->endItemNo == blockNo
                               && a->endIndexNo == 0
                         : a->endSubBlockNo == packNo && a->endSubIndexNo == 0 && a->startItemNo == blockNo
                               && a->startIndexNo == 0;
    };
    const QString path = editor->diagramFile()->fileName();
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    {
        const Diagram saved(KvoFileProcessor::loadFileData(fileBytes(path)));
        QVERIFY(saved);
        QCOMPARE(std::count_if(saved->arrows.cbegin(), saved->arrows.cend(), isPasted), 1);
    }

    // Reopened: the copies are linked.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    Nodewright *reopened = ShellHost::openDiagram(path);
    QVERIFY(reopened);
    BaseItem *packAgain = reopened->scene()->blockItemWithNumber(packNo, {ItemType::PackBlock});
    QVERIFY(packAgain);
    PortWidget *pinAgain = packFeeds ? packAgain->outputPort(0) : packAgain->inputPort(0);
    QCOMPARE(pinAgain->arrows().size(), 1);
    const Arrow *again = pinAgain->arrows().first();
    QCOMPARE((packFeeds ? again->endBlock() : again->startBlock())->blockNo(), blockNo);
}

void TestShellClipboard::cutStaysPasteableAfterItsDiagramCloses_data()
{
    QTest::addColumn<bool>("projectClosed");
    QTest::newRow("diagram closed") << false;
    QTest::newRow("project closed") << true;
}

// DI0, the AND (10) and the link between them cut with Ctrl+X; the diagram saved and
// closed, or its project: Paste is offered, and Ctrl+V in another diagram (of the same
// project, or of another) brings the blocks, linked, which its file then holds.
void TestShellClipboard::cutStaysPasteableAfterItsDiagramCloses()
{
    QFETCH(bool, projectClosed);
    const QString tag = projectClosed ? QStringLiteral("cutproject") : QStringLiteral("cutdiagram");
    const Pair pair = openPair(tag);
    QVERIFY(pair.project && pair.first && pair.second);
    Nodewright *first = pair.first;
    EditorScene *main = first->scene();
    QGraphicsView *view = mainOf(first)->view();
    clickInto(first);
    BaseItem *di = main->findBlockItem(0, 5, 0);
    BaseItem *gate = main->findBlockItem(0, 10, 0);
    QVERIFY(di && gate);
    const QList<int> types{di->blockType(), gate->blockType()};
    const QString gateLabel = gate->lineDescription();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onBody(view, gate));
    for (Arrow *link : di->links())
        if (link->endBlock() == gate)
            link->setSelected(true);
    QCOMPARE(main->selectedItems().size(), 3);
    QTest::keyClick(view->viewport(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!gate->scene());

    const QString path = first->diagramFile()->fileName();
    Core::EditorManager::activateEditor(first);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!first->document()->isModified());
    Nodewright *target = nullptr;
    if (projectClosed) {
        // Pasted into the empty diagram of another project.
        ProjectExplorer::ProjectExplorerPlugin::unloadProject(pair.project);
        const Pair other = openPair(tag + QStringLiteral("other"));
        QVERIFY(Core::EditorManager::closeEditor(other.first, false));
        target = other.second;
    } else {
        QVERIFY(Core::EditorManager::closeEditor(first, false));
        target = pair.second;
    }
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(first));
    QVERIFY(target);
    {
        const Diagram saved(KvoFileProcessor::loadFileData(fileBytes(path)));
        QVERIFY(saved && !saved->getBlock(10));
    }

    clickInto(target);
    QAction *paste = ShellHost::commandAction(Core::Constants::PASTE);
    QTRY_VERIFY(paste->isEnabled());
    QTest::mouseMove(mainOf(target)->view()->viewport(), QPoint(300, 300));
    QTest::keyClick(mainOf(target)->view()->viewport(), Qt::Key_V, Qt::ControlModifier);
    QList<BaseItem *> pasted = target->scene()->blockItems();
    std::sort(pasted.begin(), pasted.end(), [](BaseItem *a, BaseItem *b) { return a->blockNo() < b->blockNo(); });
    QCOMPARE(pasted.size(), 2);
    QCOMPARE((QList<int>{pasted.at(0)->blockType(), pasted.at(1)->blockType()}), types);
    QCOMPARE(pasted.at(1)->lineDescription(), gateLabel);
    const QList<Link> links = sceneLinks(target->scene());
    QCOMPARE(links, (QList<Link>{{pasted.at(0)->blockNo(), 0, pasted.at(1)->blockNo(), 0}}));

    const QString targetPath = target->diagramFile()->fileName();
    Core::EditorManager::activateEditor(target);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    const Diagram saved(KvoFileProcessor::loadFileData(fileBytes(targetPath)));
    QVERIFY(saved);
    QCOMPARE(saved->blocks.size(), 2);
    QCOMPARE(modelLinks(saved.get()), links);
}

// A pack copied, its file then gone: the paste's box names the file.
void TestShellClipboard::packPastedWithoutItsFileIsNamed()
{
    const Pair pair = openPair(QStringLiteral("packgone"));
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    QGraphicsView *view = mainOf(editor)->view();
    clickInto(editor);
    BlockPackBlock *pack = mainOf(editor)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(900, 200));
    QVERIFY(pack);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, pack));
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    const QString packFile = QFileInfo(pair.project->projectFilePath()).absolutePath() + QStringLiteral("/lib/pump.skvo");
    QVERIFY(QFile::remove(packFile));
    UserPrompt::clearRecorded();
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->scene()->packBlockItems().size(), 1);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const UserPrompt::Record box = UserPrompt::recorded().first();
    QVERIFY2(box.text.contains(QStringLiteral("Error Code: 13")), qPrintable(box.text));
    QVERIFY2(box.informativeText.contains(QDir::toNativeSeparators(packFile)), qPrintable(box.informativeText));
}

void TestShellClipboard::lineLabelsTravelWithCopyAndCut_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("meanwhile"); // what happens between Ctrl+C/X and Ctrl+V
    QTest::addColumn<bool>("withBlock");    // DI0 is clicked too
    QTest::addColumn<bool>("bound");        // the pasted label still stands for DI0 (or its copy)
    QTest::newRow("copied") << false << "" << false << true;
    QTest::newRow("cut") << true << "" << false << true;
    QTest::newRow("cut, its diagram closed") << true << "diagram closed" << false << true;
    QTest::newRow("cut, its project closed") << true << "project closed" << false << false;
    QTest::newRow("copied, its diagram rebuilt for a changed pack") << false << "pack changed" << false << true;
    QTest::newRow("cut, its diagram rebuilt for a changed pack") << true << "pack changed" << false << true;
    QTest::newRow("cut with its block") << true << "" << true << true;
    QTest::newRow("cut with its block, its diagram closed") << true << "diagram closed" << true << true;
}

// main.kvo's line label of DI0 (5, "Start") feeds a new NOT; the label and the NOT are
// clicked (not the link between them), DI0 too in some rows, and copied or cut.
// Meanwhile the diagram may be saved and closed, its project closed, or its scene
// rebuilt for a pack changed on disk. Ctrl+V: the label comes with its link, standing
// for DI0 within the project, or for DI0's copy when DI0 was cut with it (in another
// project it stands for nothing, which the Output pane says); saved and built, the
// image feeds the NOT from DI0, closed as open, and the reopened diagram shows the
// label so linked.
void TestShellClipboard::lineLabelsTravelWithCopyAndCut()
{
    QFETCH(bool, cut);
    QFETCH(QString, meanwhile);
    QFETCH(bool, withBlock);
    QFETCH(bool, bound);
    const QString tag = QStringLiteral("labeltravel%1%2%3").arg(int(cut)).arg(meanwhile.left(4)).arg(int(withBlock));
    const Pair pair = openPair(tag);
    QVERIFY(pair.project && pair.first && pair.second);
    Nodewright *first = pair.first;
    EditorScene *main = first->scene();
    QGraphicsView *view = mainOf(first)->view();
    clickInto(first);
    QPointer<LineLabelWidget> label = main->findLineLabel(1);
    QVERIFY(label && label->referencedBlock());
    QCOMPARE(label->referencedBlock()->blockNo(), 5);
    const QString line = label->referencedBlock()->lineDescription;
    QPointer<ChildItem> fed = mainOf(first)->itemInserted(NotGate, QPointF(400, 560));
    QVERIFY(fed);
    QVERIFY(mainOf(first)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(900, 200)));
    dropLink(label->port(), fed->inputPort(0));
    QCOMPARE(fed->getInput(0), quint16(5));
    QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!first->document()->isModified());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(label->mapToScene(QPointF(10, 20))));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onBody(view, fed));
    if (withBlock)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          onBody(view, main->findBlockItem(0, 5, 0)));
    QCOMPARE(main->selectedItems().size(), withBlock ? 3 : 2);
    QVERIFY(!label->port()->arrows().first()->isSelected());
    QTest::keyClick(view->viewport(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(fed->scene() == main, !cut);

    LumaflwProject *project = pair.project;
    Nodewright *target = first;
    if (meanwhile == QLatin1String("diagram closed")) {
        QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(Core::EditorManager::closeEditor(first, false));
        target = pair.second;
    } else if (meanwhile == QLatin1String("project closed")) {
        QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
        ProjectExplorer::ProjectExplorerPlugin::unloadProject(pair.project);
        // The other project is a copy of this one: its main.kvo has a "Start" of its own.
        const Pair other = openPair(tag + QStringLiteral("other"));
        QVERIFY(other.project && other.second);
        project = other.project;
        target = other.second;
    } else if (meanwhile == QLatin1String("pack changed")) {
        m_host->write(tag + QStringLiteral("/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pumptwice.skvo")));
        QSignalSpy said(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        QVERIFY2(written(said).contains(QStringLiteral("the block pack pump0 is read again")), qPrintable(written(said)));
        // The scene was made again from the model: the copied items are gone.
        QVERIFY(!label && !fed);
    }
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(first) || target == first);

    EditorScene *scene = target->scene();
    QGraphicsView *targetView = mainOf(target)->view();
    clickInto(target);
    QTRY_VERIFY(ShellHost::commandAction(Core::Constants::PASTE)->isEnabled());
    const QList<QGraphicsItem *> labelsBefore = scene->lineLabelItems();
    const QList<BaseItem *> blocksBefore = scene->blockItems();
    QTest::mouseMove(targetView->viewport(), QPoint(300, 300));
    QSignalSpy pasting(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(targetView->viewport(), Qt::Key_V, Qt::ControlModifier);
    LineLabelWidget *labelCopy = nullptr;
    for (QGraphicsItem *item : scene->lineLabelItems())
        if (!labelsBefore.contains(item))
            labelCopy = static_cast<LineLabelWidget *>(item);
    BaseItem *fedCopy = nullptr;
    BaseItem *blockCopy = nullptr;
    for (BaseItem *item : scene->blockItems())
        if (!blocksBefore.contains(item))
            (item->blockType() == NotGate ? fedCopy : blockCopy) = item;
    QVERIFY(labelCopy && fedCopy);
    QCOMPARE(blockCopy != nullptr, withBlock);
    QCOMPARE(labelCopy->isBound(), bound);
    if (bound) {
        QVERIFY(labelCopy->referencedBlock());
        QCOMPARE(labelCopy->referencedBlock()->blockNo(), 5);
        QCOMPARE(labelCopy->referencedBlock()->lineDescription, line);
        if (withBlock)
            QCOMPARE(labelCopy->referencedBlock(), blockCopy->loadData());
    }
    const QString unbound = QStringLiteral("The pasted line label of %1 stands for no block of this project: it "
                                           "shows \"No Reference\".")
                                .arg(line);
    QCOMPARE(written(pasting).contains(unbound.toHtmlEscaped()), !bound);
    QCOMPARE(labelCopy->port()->arrows().size(), 1);
    QCOMPARE(labelCopy->port()->arrows().first()->endBlock(), fedCopy);
    const quint16 feeding = bound ? 5 : LineLabelWidget::NoBlock;
    QCOMPARE(fedCopy->getInput(0), feeding);
    const int labelId = labelCopy->loadData()->lineLabelId;
    const int fedNo = fedCopy->blockNo();

    // Saved and built: the NOT is fed as shown; closed, the same image. A label that
    // stands for no block is not built.
    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    QVERIFY(!target->document()->isModified());
    const QString targetPath = target->diagramFile()->fileName();
    UserPrompt::clearRecorded();
    QSignalSpy built(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    const QByteArray image = fileBytes(project->projectBinaryPath());
    const QString refusal = QStringLiteral("second.kvo: the line label %1 feeding block %2 stands for no block; it is "
                                           "not built until it is bound or deleted.")
                                .arg(line)
                                .arg(fedNo);
    QCOMPARE(written(built).contains(refusal), !bound);
    if (bound) {
        QVERIFY2(!image.isEmpty(), qPrintable(written(built)));
        const QMap<int, Frame> frames = readFrames(image);
        QCOMPARE(frames.size(), int(u16(image, 6)));
        QCOMPARE(frames.value(fedNo).type, NotGate);
        QCOMPARE(frames.value(fedNo).inputs.value(0), int(feeding));
    } else {
        QVERIFY2(image.isEmpty(), qPrintable(written(built)));
    }
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QFile::remove(project->projectBinaryPath());
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(fileBytes(project->projectBinaryPath()), image);

    Nodewright *reopened = ShellHost::openDiagram(targetPath);
    QVERIFY(reopened);
    LineLabelWidget *again = reopened->scene()->findLineLabel(labelId);
    QVERIFY(again);
    QCOMPARE(again->isBound(), bound);
    QCOMPARE(again->port()->arrows().size(), 1);
    QCOMPARE(again->port()->arrows().first()->endBlock()->blockNo(), fedNo);
    QCOMPARE(again->port()->arrows().first()->endBlock()->getInput(0), feeding);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).text));
}

void TestShellClipboard::pasteShowsThePastedItems_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inSight"); // the pasted items are in sight where they land
    QTest::newRow("Ctrl+V, in sight") << "mouse" << true;
    QTest::newRow("Ctrl+V, partly out of sight") << "mouse near the corner" << false;
    QTest::newRow("Edit > Paste, the view scrolled away") << "menu" << false;
    QTest::newRow("redone, in sight") << "redo" << true;
    QTest::newRow("redone, the view scrolled away") << "redo scrolled" << false;
}

// main.kvo's line label and a NOT it feeds, clicked and copied with Ctrl+C, then pasted
// with Ctrl+V at the mouse, or from the Edit menu with the mouse off the diagram, or
// pasted, undone and redone with keys: the view shows every pasted item, and does not
// move when they are in sight where they land.
void TestShellClipboard::pasteShowsThePastedItems()
{
    QFETCH(QString, how);
    QFETCH(bool, inSight);
    const Pair pair = openPair(QStringLiteral("inview") + how.left(6).remove(QLatin1Char(' ')) + (inSight ? "1" : "0"));
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    QWidget *viewport = view->viewport();
    clickInto(editor);
    LineLabelWidget *label = scene->findLineLabel(1);
    ChildItem *fed = mainOf(editor)->itemInserted(NotGate, QPointF(400, 560));
    QVERIFY(label && fed);
    dropLink(label->port(), fed->inputPort(0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, view->mapFromScene(label->mapToScene(QPointF(10, 20))));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onBody(view, fed));
    QCOMPARE(scene->selectedItems().size(), 2);
    QTest::keyClick(viewport, Qt::Key_C, Qt::ControlModifier);

    QScrollBar *across = view->horizontalScrollBar();
    QScrollBar *down = view->verticalScrollBar();
    QVERIFY(across->maximum() > 0 && down->maximum() > 0);
    const QList<QGraphicsItem *> itemsBefore = scene->items();
    const auto pasted = [&] {
        QList<QGraphicsItem *> found;
        for (QGraphicsItem *item : scene->items())
            if (!itemsBefore.contains(item) && (item->type() == ItemType::Block || item->type() == ItemType::LineLabel))
                found.append(item);
        return found;
    };
    // The copy lands 280 right of and 120 below the mouse's spot, the NOT 108 wide.
    const QPoint mouse = how == QLatin1String("mouse near the corner") ? QPoint(780, 500) : QPoint(300, 200);
    if (how == QLatin1String("menu")) {
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        QCursor::setPos(viewport->mapToGlobal(QPoint(-20, -20)));
    } else {
        QTest::mouseMove(viewport, mouse);
    }
    QPoint scrolled(across->value(), down->value());
    if (how == QLatin1String("menu"))
        ShellHost::commandAction(Core::Constants::PASTE)->trigger();
    else
        QTest::keyClick(viewport, Qt::Key_V, Qt::ControlModifier);
    if (how.startsWith(QLatin1String("redo"))) {
        QCOMPARE(pasted().size(), 2);
        QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(pasted().isEmpty());
        if (how == QLatin1String("redo scrolled")) {
            across->setValue(across->maximum());
            down->setValue(down->maximum());
        }
        scrolled = QPoint(across->value(), down->value());
        QTest::keySequence(viewport, QKeySequence::Redo);
    }

    const QList<QGraphicsItem *> copies = pasted();
    QCOMPARE(copies.size(), 2);
    const QRectF shown = view->mapToScene(viewport->rect()).boundingRect();
    for (const QGraphicsItem *copy : copies)
        QVERIFY2(shown.contains(copy->sceneBoundingRect()),
                 qPrintable(QStringLiteral("%1 at %2, %3 outside %4, %5 %6 x %7")
                                .arg(copy->type())
                                .arg(copy->sceneBoundingRect().x())
                                .arg(copy->sceneBoundingRect().y())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
    if (inSight)
        QCOMPARE(QPoint(across->value(), down->value()), scrolled);
}

void TestShellClipboard::pastedPackLinksKeepTheirConnections_data()
{
    QTest::addColumn<bool>("gateRemoved"); // In0's gate deleted, not its link drawn again
    QTest::addColumn<bool>("builtBetween"); // Build reads the pack again before Ctrl+V
    QTest::newRow("In0's link redrawn in the pack editor") << false << false;
    QTest::newRow("In0's link redrawn in the pack editor, built before the paste") << false << true;
    QTest::newRow("In0's gate removed in the pack editor") << true << false;
}

// A NOT linked to the pin of connection 0 (In0, behind it the XOR) of a pack whose
// pins show In1 first, both clicked and copied with Ctrl+C. The pack is then edited in
// its own editor and saved, so that its pins move: Ctrl+V links the pasted NOT to the
// pasted pack's In0, built into the image as the XOR's input, closed as open; or, with
// In0 gone, makes no link and says so.
void TestShellClipboard::pastedPackLinksKeepTheirConnections()
{
    QFETCH(bool, gateRemoved);
    QFETCH(bool, builtBetween);
    const QString tag = QStringLiteral("pastepin%1%2").arg(int(gateRemoved)).arg(int(builtBetween));
    const Pair pair = openPair(tag);
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    const QString packPath =
        m_host->write(tag + QStringLiteral("/lib/xornand.skvo"), ShellHost::fixture(QStringLiteral("packs/xornand.skvo")));
    clickInto(editor);
    QPointer<BlockPackBlock> pack =
        mainOf(editor)->subRoutineBlockInserted(QStringLiteral("xornand.skvo"), QPointF(900, 200));
    ChildItem *feeding = mainOf(editor)->itemInserted(NotGate, QPointF(600, 200));
    QVERIFY(pack && feeding);
    QCOMPARE(pack->pinConnection(true, 1), 0);
    dropLink(feeding->outputPort(0), pack->inputPort(1));
    QCOMPARE(feeding->outputPort(0)->arrows().size(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, feeding));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onBody(view, pack));
    QCOMPARE(scene->selectedItems().size(), 2);
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);

    // In the pack's editor: In0's link drawn again (it becomes the first pin), or its gate deleted.
    Nodewright *packEditor = ShellHost::openDiagram(packPath);
    QVERIFY(packEditor);
    LibraryIOConnector *inputs = nullptr;
    for (QGraphicsItem *item : packEditor->scene()->items())
        if (auto *connector = dynamic_cast<LibraryIOConnector *>(item))
            if (connector->connectorType() == 0)
                inputs = connector;
    QVERIFY(inputs);
    QCOMPARE(inputs->outputPort(0)->arrows().size(), 1);
    Arrow *inLink = inputs->outputPort(0)->arrows().first();
    BaseItem *xorGate = inLink->endBlock();
    QVERIFY(xorGate && xorGate->blockType() == XorGate);
    if (gateRemoved) {
        deleteWithKey(packEditor, xorGate);
    } else {
        deleteWithKey(packEditor, inLink);
        dropLink(inputs->outputPort(0), xorGate->inputPort(0));
        QCOMPARE(inputs->outputPort(0)->arrows().size(), 1);
    }
    if (QTest::currentTestFailed())
        return;
    Core::EditorManager::activateEditor(packEditor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!packEditor->document()->isModified());
    QVERIFY(Core::EditorManager::closeEditor(packEditor, false));
    if (builtBetween) {
        QSignalSpy said(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        // The scene was made again from the model: the copied items are gone.
        QVERIFY2(written(said).contains(QStringLiteral("the block pack xornand0 is read again")),
                 qPrintable(written(said)));
        QVERIFY(!pack);
    }

    clickInto(editor);
    const QList<BaseItem *> blocksBefore = scene->blockItems();
    const QList<QGraphicsItem *> packsBefore = scene->packBlockItems();
    QTest::mouseMove(view->viewport(), QPoint(300, 420));
    QSignalSpy pasting(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    const QList<BaseItem *> copies = newBlocksAndPacks(scene, blocksBefore, packsBefore);
    QCOMPARE(copies.size(), 2);
    BaseItem *feedingCopy = copies.at(0);
    auto *packCopy = static_cast<BlockPackBlock *>(copies.at(1));
    QCOMPARE(packCopy->type(), int(ItemType::PackBlock));
    const int feedingNo = feedingCopy->blockNo();
    const int packNo = packCopy->blockNo();

    if (gateRemoved) {
        // No pin stands for connection 0 any more: nothing is linked, and the pane says so.
        QVERIFY(feedingCopy->outputPort(0)->arrows().isEmpty());
        for (int i = 0; PortWidget *pin = packCopy->inputPort(i); ++i)
            QVERIFY(pin->arrows().isEmpty());
        const QString notMade = QStringLiteral("A pasted link to input connection 0 of the block pack %1 is not made: "
                                               "%2 no longer gives it.")
                                    .arg(packCopy->customBlockName(), QDir::toNativeSeparators(packPath));
        QVERIFY2(written(pasting).contains(notMade.toHtmlEscaped()), qPrintable(written(pasting)));
        return;
    }

    QCOMPARE(feedingCopy->outputPort(0)->arrows().size(), 1);
    PortWidget *reached = feedingCopy->outputPort(0)->arrows().first()->endPort();
    QCOMPARE(reached->parentItem(), packCopy);

    // Built (the scene may be made again for the pack read again): the pasted NOT feeds
    // one gate, the pasted pack's XOR; closed, the same image.
    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    QSignalSpy built(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    const QByteArray image = fileBytes(pair.project->projectBinaryPath());
    QVERIFY2(!image.isEmpty(), qPrintable(written(built)));
    const QMap<int, Frame> frames = readFrames(image);
    QList<int> fedTypes;
    for (const Frame &frame : frames)
        if (frame.inputs.contains(feedingNo))
            fedTypes.append(frame.type);
    QCOMPARE(fedTypes, QList<int>{XorGate});
    const QString path = editor->diagramFile()->fileName();
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QVERIFY(QFile::remove(pair.project->projectBinaryPath()));
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(fileBytes(pair.project->projectBinaryPath()), image);

    // Reopened: the link reaches the pin of connection 0.
    Nodewright *reopened = ShellHost::openDiagram(path);
    QVERIFY(reopened);
    auto *packAgain =
        static_cast<BlockPackBlock *>(reopened->scene()->blockItemWithNumber(packNo, {ItemType::PackBlock}));
    QVERIFY(packAgain);
    QList<int> linkedConnections;
    for (int i = 0; PortWidget *pin = packAgain->inputPort(i); ++i)
        for (const Arrow *link : pin->arrows())
            if (link->startPort()->blockNo() == feedingNo)
                linkedConnections.append(packAgain->pinConnection(true, i));
    QCOMPARE(linkedConnections, QList<int>{0});
}

// A link the diagram keeps without drawing it (here into an input the AND has not),
// copied with its two blocks by Ctrl+C: the paste makes the blocks and the drawn link,
// and says that the kept link is not pasted; the diagram keeps its own.
void TestShellClipboard::keptLinkCopiedWithItsBlocksIsSaid()
{
    QByteArray main = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    main.insert(main.indexOf("    </ItemList>"),
                "        <Item>\n            <ItemType>Arrow</ItemType>\n"
                "            <StartLineLabelId>-1</StartLineLabelId>\n            <StartItemBlockNo>5</StartItemBlockNo>\n"
                "            <EndItemBlockNo>10</EndItemBlockNo>\n            <InpConnectPoint>7</InpConnectPoint>\n"
                "            <OutConnectPoint>0</OutConnectPoint>\n        </Item>\n");
    const PlantProject plant(*m_host, QStringLiteral("keptcopied"), {{QStringLiteral("main.kvo"), main}});
    QVERIFY(plant.isReady());
    Nodewright *editor = plant.editor;
    MainWidget *widget = mainOf(editor);
    EditorScene *scene = widget->scene();
    QCOMPARE(scene->keptLinkItems().size(), 1);
    const int records = scene->projectData()->arrows.size();
    QGraphicsView *view = widget->view();
    clickInto(editor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, scene->findBlockItem(0, 5, 0)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      onBody(view, scene->findBlockItem(0, 10, 0)));
    QCOMPARE(scene->selectedItems().size(), 2);
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    const QList<BaseItem *> before = scene->blockItems();
    QSignalSpy said(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(scene->blockItems().size(), before.size() + 2);
    QVERIFY2(written(said).contains(
                 QStringLiteral("A dashed link copied with its blocks is not pasted: its diagram keeps it as its "
                                "file holds it, and no paste can make it.")),
             qPrintable(written(said)));
    // The drawn link between them is pasted; the kept one stays the source's alone.
    QCOMPARE(scene->projectData()->arrows.size(), records + 1);
    QCOMPARE(scene->keptLinkItems().size(), 1);
}

void TestShellClipboard::outputsFollowDI0(LumaflwProject *project)
{
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    m_host->plugin->simulationWidget()->findChild<QPushButton *>(QStringLiteral("startSim"))->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    IoDisplayWidget *input = inputTile(m_host->plugin.get(), QStringLiteral("DI0"));
    QVERIFY(input);
    const auto outputs = [this] {
        m_host->plugin->stepSimulation();
        m_host->plugin->stepSimulation();
        return QPair<int, int>(vPtrPHYDQ[0] ? 1 : 0, vPtrPHYDQ[1] ? 1 : 0);
    };
    QCOMPARE(outputs(), qMakePair(1, 1));
    input->checkBox()->click();
    QCOMPARE(outputs(), qMakePair(0, 0));
    input->checkBox()->click();
    QCOMPARE(outputs(), qMakePair(1, 1));
    m_host->plugin->stopSimulation();
}

void TestShellClipboard::cutAndPasteMovesTheBlockWithItsLabels_data()
{
    QTest::addColumn<bool>("toSecond"); // pasted into second.kvo, not where it was cut
    QTest::addColumn<bool>("buildBetween");
    QTest::newRow("pasted where it was cut") << false << false;
    QTest::newRow("pasted into another diagram") << true << false;
    QTest::newRow("built between the cut and the paste") << false << true;
}

// DI0 clicked alone and cut with Ctrl+X: the two labels naming it stay, "No Reference",
// and the Output pane says so; Build meanwhile refuses naming both. Ctrl+V moves DI0:
// it comes back as block 5 "#DI0" and both labels stand for it, in the file, in the
// image and in the simulation. Two Ctrl+Z give the labels back to the DI0 that was
// cut, and the redo key gives them to the pasted one again.
void TestShellClipboard::cutAndPasteMovesTheBlockWithItsLabels()
{
    QFETCH(bool, toSecond);
    QFETCH(bool, buildBetween);
    const Pair pair = openPair(QStringLiteral("labelmove%1%2").arg(int(toSecond)).arg(int(buildBetween)), TwoLabels);
    QVERIFY(pair.project && pair.first && pair.second);
    LumaflwProject *project = pair.project;
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());
    QCOMPARE(readFrames(before).value(11).inputs.value(0), 5);
    QCOMPARE(readFrames(before).value(12).inputs.value(0), 5);
    outputsFollowDI0(project);

    Nodewright *first = pair.first;
    EditorScene *main = first->scene();
    QGraphicsView *view = mainOf(first)->view();
    const QPointer<LineLabelWidget> one = main->findLineLabel(1);
    const QPointer<LineLabelWidget> two = main->findLineLabel(2);
    QVERIFY(one && two && one->isBound() && two->isBound());
    BaseItem *di0 = main->findBlockItem(0, 5, 0);
    QVERIFY(di0);
    clickInto(first);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di0));
    QCOMPARE(main->selectedItems(), QList<QGraphicsItem *>{di0});
    QSignalSpy cutting(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(view->viewport(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!di0->scene());
    QVERIFY(!one->isBound() && !two->isBound());
    QVERIFY2(written(cutting).contains(QStringLiteral("2 line labels #DI0 stay without block 5 (DI0), which is cut")),
             qPrintable(written(cutting)));

    if (buildBetween) {
        QStringList lines;
        QVERIFY(buildImage(project, &lines).isEmpty());
        const QString refused = lines.join(QLatin1Char('\n'));
        for (int fed : {11, 12})
            QVERIFY2(refused.contains(QStringLiteral("main.kvo: the line label #DI0 feeding block %1 stands for no "
                                                     "block; it is not built until it is bound or deleted.")
                                          .arg(fed)),
                     qPrintable(refused));
    }

    Nodewright *target = toSecond ? pair.second : first;
    QGraphicsView *targetView = mainOf(target)->view();
    clickInto(target);
    QTest::mouseMove(targetView->viewport(), QPoint(300, 300));
    QTest::keyClick(targetView->viewport(), Qt::Key_V, Qt::ControlModifier);
    BaseItem *moved = target->scene()->findBlockItem(0, 5, 0);
    QVERIFY(moved && moved != di0);
    QCOMPARE(moved->loadData()->lineDescription, QStringLiteral("#DI0"));
    for (LineLabelWidget *label : {one.data(), two.data()}) {
        QVERIFY(label->isBound());
        QCOMPARE(label->referencedBlock(), moved->loadData());
        QCOMPARE(label->port()->arrows().size(), 1);
        QCOMPARE(label->port()->arrows().first()->endBlock()->getInput(0), quint16(5));
    }

    // Saved: the file names the block for both labels.
    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    QVERIFY(!first->document()->isModified());
    const Diagram saved(KvoFileProcessor::loadFileData(fileBytes(first->diagramFile()->fileName())));
    QVERIFY(saved);
    QCOMPARE(saved->lineLabels.size(), 2);
    for (const LLabelLoadData_t *label : saved->lineLabels)
        QCOMPARE(label->parentBlockNo, 5);
    QCOMPARE(buildImage(project), before);
    outputsFollowDI0(project);

    // Ctrl+Z twice: the paste, then the cut; the labels stand for DI0 where it was.
    clickInto(target);
    QTest::keyClick(targetView->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!moved->scene());
    QVERIFY(!one->isBound() && !two->isBound());
    clickInto(first);
    QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(di0->scene(), main);
    for (LineLabelWidget *label : {one.data(), two.data()}) {
        QVERIFY(label->isBound());
        QCOMPARE(label->referencedBlock(), di0->loadData());
    }
    QCOMPARE(buildImage(project), before);

    // Redone: cut and pasted again.
    QTest::keySequence(view->viewport(), QKeySequence::Redo);
    QVERIFY(!di0->scene());
    clickInto(target);
    QTest::keySequence(targetView->viewport(), QKeySequence::Redo);
    QCOMPARE(moved->scene(), target->scene());
    for (LineLabelWidget *label : {one.data(), two.data()})
        QCOMPARE(label->referencedBlock(), moved->loadData());
    QCOMPARE(buildImage(project), before);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).text));
}

void TestShellClipboard::pastedBlockKeepsWhatItsFileSaves_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut and pasted") << true;
    QTest::newRow("copied and pasted") << false;
}

// DI0 shown in the controller's menu (LcdMenuDurum 1), adjustable, with notes, is cut
// (or copied) with Ctrl+X (Ctrl+C) and pasted with Ctrl+V: saved, the pasted block holds
// every element DI0 saves but its number, place and (a copy's) Line Definition and
// adjustability; a moved block builds the image it built where it was.
void TestShellClipboard::pastedBlockKeepsWhatItsFileSaves()
{
    QFETCH(bool, cut);
    QByteArray diagram = withFirstBlockSet(TwoLabels, "<customBlockName></customBlockName>",
                                           "<customBlockName></customBlockName><Adjustable>true</Adjustable>");
    diagram = withFirstBlockSet(diagram, "<LcdMenuDurum>0</LcdMenuDurum>", "<LcdMenuDurum>1</LcdMenuDurum>");
    diagram = withFirstBlockSet(diagram, "<Notes></Notes>", "<Notes>front door, north side</Notes>");
    QVERIFY(!diagram.isEmpty());
    const Pair pair = openPair(QStringLiteral("keepsfields%1").arg(int(cut)), diagram);
    QVERIFY(pair.project && pair.first);
    LumaflwProject *project = pair.project;
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());

    Nodewright *editor = pair.first;
    EditorScene *scene = editor->scene();
    QGraphicsView *view = mainOf(editor)->view();
    BaseItem *di0 = scene->findBlockItem(0, 5, 0);
    QVERIFY(di0);
    QCOMPARE(di0->loadData()->lcdMenuDurum, 1);
    QByteArray written;
    {
        QXmlStreamWriter xml(&written);
        KvoFileProcessor::baseItemToXML(xml, di0->loadData());
    }
    QMap<QString, QString> source = savedBlocks(written).value(0);
    QVERIFY(source.value(QStringLiteral("Adjustable")) == QLatin1String("true"));
    QVERIFY(source.value(QStringLiteral("Notes")) == QLatin1String("front door, north side"));
    clickInto(editor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di0));
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{di0});
    QTest::keyClick(view->viewport(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    QTest::mouseMove(view->viewport(), QPoint(300, 400));
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());

    const QList<QMap<QString, QString>> saved = savedBlocks(fileBytes(editor->diagramFile()->fileName()));
    QMap<QString, QString> pasted;
    for (const QMap<QString, QString> &block : saved) {
        const QString number = block.value(QStringLiteral("FunctionNo"));
        if (cut ? number == QLatin1String("5") : block.value(QStringLiteral("LineDescription")) == "#DI0-1")
            pasted = block;
        else if (!cut && number == QLatin1String("5"))
            QCOMPARE(shown(block), shown(source));
    }
    QVERIFY(!source.isEmpty() && !pasted.isEmpty());
    QVERIFY(pasted.value(QStringLiteral("ItemPosX")) != source.value(QStringLiteral("ItemPosX"))
            || pasted.value(QStringLiteral("ItemPosY")) != source.value(QStringLiteral("ItemPosY")));
    QStringList given{QStringLiteral("ItemPosX"), QStringLiteral("ItemPosY")};
    // A copy has numbers and a Line Definition of its own; an input's name is its local
    // number's; it is not adjustable until the user makes it so.
    if (!cut) {
        QVERIFY(pasted.value(QStringLiteral("Adjustable")) != QLatin1String("true"));
        given << QStringLiteral("FunctionNo") << QStringLiteral("LocalBlockNo") << QStringLiteral("LineDescription")
              << QStringLiteral("customBlockName") << QStringLiteral("ItemName") << QStringLiteral("Adjustable");
    }
    for (const QString &name : qAsConst(given)) {
        pasted.remove(name);
        source.remove(name);
    }
    QCOMPARE(shown(pasted), shown(source));
    if (cut)
        QCOMPARE(buildImage(project), before);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).text));
}

void TestShellClipboard::labelStandingForNoBlockIsNotBuilt_data()
{
    QTest::addColumn<bool>("reopened");
    QTest::newRow("block deleted") << false;
    QTest::newRow("block deleted, the project reopened") << true;
}

// DI0 deleted with the Delete key: Build refuses each link of a label left without a
// block, naming the diagram, the label (by its Line Definition while the editor knows
// it, else by where it stands) and the block it feeds, and writes nothing; Ctrl+Z gives
// the image back.
void TestShellClipboard::labelStandingForNoBlockIsNotBuilt()
{
    QFETCH(bool, reopened);
    const Pair pair = openPair(QStringLiteral("labelgone%1").arg(int(reopened)), TwoLabels);
    QVERIFY(pair.project && pair.first);
    LumaflwProject *project = pair.project;
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());
    deleteWithKey(pair.first, pair.first->scene()->findBlockItem(0, 5, 0));
    if (reopened) {
        ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
        project = reopen(project);
        QVERIFY(project);
    }
    QStringList lines;
    QVERIFY(buildImage(project, &lines).isEmpty());
    QVERIFY(!QFile::exists(project->projectBinaryPath()));
    const QString refused = lines.join(QLatin1Char('\n'));
    const QString line = QStringLiteral("main.kvo: the line label %1 feeding block %2 stands for no block; it is not "
                                        "built until it is bound or deleted.");
    QVERIFY2(refused.contains(line.arg(reopened ? QStringLiteral("at 200, 280") : QStringLiteral("#DI0")).arg(11)),
             qPrintable(refused));
    QVERIFY2(refused.contains(line.arg(reopened ? QStringLiteral("at 200, 580") : QStringLiteral("#DI0")).arg(12)),
             qPrintable(refused));
    QVERIFY(refused.contains(QStringLiteral("Build failed (image format 18): the 2 problems listed above")));
    if (reopened)
        return;
    clickInto(pair.first);
    QTest::keyClick(mainOf(pair.first)->view()->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(buildImage(project), before);
}

void TestShellClipboard::labelInAnotherDiagramKeepsItsBlock_data()
{
    QTest::addColumn<bool>("cut");       // Ctrl+X, else the Delete key
    QTest::addColumn<bool>("otherOpen"); // other.kvo open beside main.kvo
    QTest::newRow("cut, the label's diagram open") << true << true;
    QTest::newRow("cut, the label's diagram closed") << true << false;
    QTest::newRow("deleted, the label's diagram open") << false << true;
    QTest::newRow("deleted, the label's diagram closed") << false << false;
}

// other.kvo's line label names DI0 of main.kvo (block 0, the lowest number). DI0 is cut
// with Ctrl+X (or deleted with the Delete key), and an AND placed from the gate tree:
// it does not take DI0's number, and Build refuses the label, which stands for no block
// now. Ctrl+V puts DI0 back at its number: Build feeds the NOT from DI0. Saved and
// reopened, the label reads "#DI0" (a deleted DI0's label stands for nothing), never
// the AND.
void TestShellClipboard::labelInAnotherDiagramKeepsItsBlock()
{
    QFETCH(bool, cut);
    QFETCH(bool, otherOpen);
    const PlantProject plant(*m_host, QStringLiteral("otherlabel%1%2").arg(int(cut)).arg(int(otherOpen)),
                             {{QStringLiteral("main.kvo"), LoneDI0}, {QStringLiteral("other.kvo"), LabelOfDI0}},
                             PlantProject::NotShown);
    QVERIFY(plant.project);
    LumaflwProject *project = plant.project;
    const QString otherPath = plant.folder + QStringLiteral("/other.kvo");
    Nodewright *main = ShellHost::openDiagram(plant.main);
    QVERIFY(main);
    if (otherOpen) {
        Nodewright *other = ShellHost::openDiagram(otherPath);
        QVERIFY(other && other->scene()->findLineLabel(1));
        QVERIFY(other->scene()->findLineLabel(1)->isBound());
    }
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());
    QCOMPARE(readFrames(before).value(11).inputs.value(0), 0);

    BaseItem *di0 = main->scene()->findBlockItem(0, 0, 0);
    QVERIFY(di0);
    if (cut) {
        clickInto(main);
        QGraphicsView *view = mainOf(main)->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di0));
        QCOMPARE(main->scene()->selectedItems(), QList<QGraphicsItem *>{di0});
        QTest::keyClick(view->viewport(), Qt::Key_X, Qt::ControlModifier);
    } else {
        deleteWithKey(main, di0);
    }
    QVERIFY(!di0->scene());
    QTreeWidget tree;
    mainOf(main)->initGateTreeWidget(&tree);
    BaseItem *gate = placeGate(main, &tree, AndGate, QPointF(400, 400));
    QVERIFY(gate);

    QStringList lines;
    const bool built = !buildImage(project, &lines).isEmpty();
    const QString refusal = QStringLiteral("other.kvo: the line label %1 feeding block 11 stands for no block; it is "
                                           "not built until it is bound or deleted.")
                                .arg(otherOpen ? QStringLiteral("#DI0") : QStringLiteral("at 200, 280"));
    QVERIFY2(!built && lines.join(QLatin1Char('\n')).contains(refusal), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(gate->blockNo() != 0);

    if (cut) {
        clickInto(main);
        QGraphicsView *view = mainOf(main)->view();
        QTest::mouseMove(view->viewport(), QPoint(300, 300));
        QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
        BaseItem *moved = main->scene()->findBlockItem(0, 0, 0);
        QVERIFY(moved && moved != di0);
        QCOMPARE(moved->loadData()->lineDescription, QStringLiteral("#DI0"));
        const QMap<int, Frame> frames = readFrames(buildImage(project));
        QCOMPARE(frames.value(0).type, 28);
        QCOMPARE(frames.value(11).inputs.value(0), 0);
        QCOMPARE(frames.value(gate->blockNo()).type, AndGate);
    }

    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    project = reopen(project);
    QVERIFY(project);
    Nodewright *other = ShellHost::openDiagram(otherPath);
    QVERIFY(other);
    LineLabelWidget *label = other->scene()->findLineLabel(1);
    QVERIFY(label);
    QCOMPARE(label->isBound(), cut);
    if (!cut) {
        QCOMPARE(label->text(), QStringLiteral("No Reference"));
        QVERIFY(buildImage(project).isEmpty());
        return;
    }
    QCOMPARE(label->referencedBlock()->blockNo(), 0);
    QCOMPARE(label->referencedBlock()->lineDescription, QStringLiteral("#DI0"));
    const QMap<int, Frame> frames = readFrames(buildImage(project));
    QCOMPARE(frames.value(0).type, 28);
    QCOMPARE(frames.value(11).inputs.value(0), 0);
}

namespace {
// Block 77 of a type this version does not know, between DI0 (5) and the AND (10): kept
// as the file gives it and shown as a stand-in.
const QByteArray UnknownBlockItem =
    "        <Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>200</BlockType>\n"
    "            <BlockCategory>2</BlockCategory>\n            <Options>0</Options>\n"
    "            <NewerSetting mode=\"fast\">7</NewerSetting>\n            <FunctionNo>77</FunctionNo>\n"
    "            <LocalBlockNo>0</LocalBlockNo>\n            <ItemPosX>700</ItemPosX>\n"
    "            <ItemPosY>500</ItemPosY>\n        </Item>\n";

// The Item element of a file that holds the text, as the file writes it.
QByteArray itemHolding(const QByteArray &file, const QByteArray &text)
{
    const int at = file.indexOf(text);
    if (at < 0)
        return QByteArray();
    const int start = file.lastIndexOf("<Item>", at);
    const int end = file.indexOf("</Item>", at);
    return file.mid(start, end - start);
}
} // namespace

void TestShellClipboard::cutMovesOnlyWhatAPasteMakes_data()
{
    QTest::addColumn<QString>("chosen"); // "stand-in", "contact", "coil"
    QTest::addColumn<bool>("withBlock"); // DI0 chosen with it
    QTest::addColumn<bool>("cut");       // Ctrl+X, else Ctrl+C
    QTest::addColumn<QString>("named");  // the item as the lines name it
    const QString standIn = QStringLiteral("Block 77 (type 200, which this version does not know)");
    QTest::newRow("stand-in with DI0, cut") << "stand-in" << true << true << standIn;
    QTest::newRow("stand-in with DI0, copied") << "stand-in" << true << false << standIn;
    QTest::newRow("stand-in alone, cut") << "stand-in" << false << true << standIn;
    QTest::newRow("ladder contact, cut") << "contact" << false << true << QStringLiteral("The contact 100 on block 5");
    QTest::newRow("ladder coil, cut") << "coil" << false << true << QStringLiteral("The coil 101 on block 41");
    QTest::newRow("ladder contact, copied") << "contact" << false << false
                                            << QStringLiteral("The contact 100 on block 5");
}

// A cut is a move: what no paste can make (a block this version does not know, a ladder
// contact or coil) is not taken out by Ctrl+X; it stays in the diagram, and the cut says
// so. Ctrl+C says it is not copied, and Ctrl+V that it is not pasted; the rest moves.
void TestShellClipboard::cutMovesOnlyWhatAPasteMakes()
{
    QFETCH(QString, chosen);
    QFETCH(bool, withBlock);
    QFETCH(bool, cut);
    QFETCH(QString, named);
    const bool ladder = chosen != QLatin1String("stand-in");
    const QString name = QStringLiteral("unpastable%1").arg(QTest::currentDataTag()).remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    QString path;
    if (ladder) {
        QVERIFY(m_host->openProject(QStringLiteral("rungs"), name));
        path = m_host->dir.filePath(name + QStringLiteral("/main.kvo"));
    } else {
        QByteArray main = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
        main.insert(main.indexOf("    </ItemList>"), UnknownBlockItem);
        const PlantProject plant(*m_host, name, {{QStringLiteral("main.kvo"), main}}, PlantProject::NotShown);
        QVERIFY(plant.isReady());
        path = plant.main;
    }
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    MainWidget *widget = mainOf(editor);
    EditorScene *scene = widget->scene();
    QGraphicsView *view = widget->view();
    QGraphicsItem *item = nullptr;
    for (QGraphicsItem *candidate : scene->items()) {
        if (chosen == QLatin1String("stand-in") ? candidate->type() == ItemType::KeptBlock
                                                : candidate->type() == ItemType::ContactCoil
                                                      && static_cast<ContactCoilWidget *>(candidate)->isContact()
                                                             == (chosen == QLatin1String("contact")))
            item = candidate;
    }
    QVERIFY(item);
    const QByteArray given = fileBytes(path);
    const QByteArray itemText = ladder ? QByteArray("<FunctionNo>") + (chosen == QLatin1String("contact") ? "100" : "101")
                                       : QByteArray("<BlockType>200</BlockType>");
    const QByteArray givenItem = itemHolding(given, itemText);
    QVERIFY(!givenItem.isEmpty());
    const int blocks = scene->blockItems().size();
    QUndoStack *stack = editor->diagramFile()->undoStack();
    const int steps = stack ? stack->count() : 0;

    clickInto(editor);
    view->ensureVisible(item->sceneBoundingRect(), 20, 20);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(item->sceneBoundingRect().center()));
    if (withBlock) {
        BaseItem *di0 = scene->findBlockItem(0, 5, 0);
        QVERIFY(di0);
        view->ensureVisible(di0->sceneBoundingRect(), 20, 20);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onBody(view, di0));
    }
    QCOMPARE(scene->selectedItems().size(), withBlock ? 2 : 1);
    QVERIFY(scene->selectedItems().contains(item));
    const bool pasteEnabled = action(widget, "pasteAction")->isEnabled();
    QSignalSpy said(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(QApplication::focusWidget(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    const QString notTaken = cut ? QStringLiteral("%1 is not cut: no paste can make it, so it stays in the diagram.")
                                 : QStringLiteral("%1 is not copied: no paste can make it.");
    QVERIFY2(written(said).contains(notTaken.arg(named)), qPrintable(written(said)));
    // It stays where it was, in the scene and in the model.
    QVERIFY(scene->items().contains(item));
    QCOMPARE(scene->blockItems().size(), blocks - (cut && withBlock ? 1 : 0));
    if (!withBlock) {
        // Nothing to move: no step, nothing to save; Paste as it was after the cut, and
        // with nothing a paste makes after the copy.
        QCOMPARE(stack ? stack->count() : 0, steps);
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(action(widget, "pasteAction")->isEnabled(), cut && pasteEnabled);
        QCOMPARE(fileBytes(path), given);
        return;
    }
    said.clear();
    clickInto(editor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(scene->blockItems().size(), blocks + (withBlock && !cut ? 1 : 0));
    const QString notPasted = QStringLiteral("%1 is not pasted: no paste can make it.").arg(named);
    QVERIFY2(written(said).contains(notPasted) == !cut, qPrintable(written(said)));
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    // The stand-in's record is written back as it was read.
    QCOMPARE(itemHolding(fileBytes(path), itemText), givenItem);
}

namespace {
enum NameWay { TypedSavedReopened, ReadFromTheFile, CutPastedUndone, CopiedPasted };

// The diagram with the block of that number named so.
QByteArray withBlockNamed(const QByteArray &diagram, int number, const QString &name)
{
    QStringList items = QString::fromUtf8(diagram).split(QStringLiteral("<Item>"));
    for (QString &item : items)
        if (item.contains(QStringLiteral("<FunctionNo>%1</FunctionNo>").arg(number)))
            item.replace(QStringLiteral("<customBlockName></customBlockName>"),
                         QStringLiteral("<customBlockName>%1</customBlockName>").arg(name));
    return items.join(QStringLiteral("<Item>")).toUtf8();
}

// What the canvas draws of the block.
QStringList drawnTexts(BaseItem *block)
{
    PaintRecorder device;
    {
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        block->paint(&painter, &option, nullptr);
    }
    return device.texts();
}
} // namespace

void TestShellClipboard::nameInDialog(Nodewright *editor, BaseItem *block, const QString &name)
{
    QGraphicsView *view = mainOf(editor)->view();
    view->ensureVisible(block);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, block));
    auto *item = static_cast<ChildItem *>(block);
    QVERIFY(item->dialog() && item->dialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(item->dialog()));
    auto *field = item->builder()->field<QLineEdit>(QStringLiteral("blockNameLine"));
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, name);
    auto *buttons = item->dialog()->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(block->customBlockName(), name);
    // The diagram has the keyboard back.
    QTRY_VERIFY(mainOf(editor)->view()->hasFocus());
}

void TestShellClipboard::nameGivenToABlockIsKept_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("DI0 named in its dialog, saved and reopened") << int(TypedSavedReopened) << 5 << "Door";
    QTest::newRow("the AND named in the file") << int(ReadFromTheFile) << 10 << "Pump";
    QTest::newRow("the AND named in its dialog, cut, pasted, undone and redone")
        << int(CutPastedUndone) << 10 << "mine5";
    QTest::newRow("DI0 named in its dialog, copied and pasted") << int(CopiedPasted) << 5 << "Door";
}

// A name the user gave a block, in its dialog or in the file, is its name wherever it
// goes: on the canvas, in the line-label list and Find, after a save and a reopen, an
// arrow key and Ctrl+S, a cut and paste with undo and redo, and on a pasted copy. Only a
// default name follows the block's number: a copy of DI1 is named as its number.
void TestShellClipboard::nameGivenToABlockIsKept()
{
    QFETCH(int, way);
    QFETCH(int, number);
    QFETCH(QString, name);
    const QByteArray plant = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    const Pair pair = openPair(QStringLiteral("named%1").arg(way),
                               way == ReadFromTheFile ? withBlockNamed(plant, number, name) : QByteArray());
    QVERIFY(pair.project && pair.first);
    Nodewright *editor = pair.first;
    const QString path = editor->diagramFile()->fileName();
    ProjectDataTree *tree = pair.project->projectTree();
    clickInto(editor);
    BaseItem *block = editor->scene()->findBlockItem(0, number, 0);
    QVERIFY(block);
    if (way != ReadFromTheFile) {
        nameInDialog(editor, block, name);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(block->customBlockName(), name);

    const auto keys = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    };
    const auto clickOn = [&](BaseItem *item) {
        QGraphicsView *view = mainOf(editor)->view();
        view->ensureVisible(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, item));
        QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
    };
    if (way == TypedSavedReopened) {
        keys(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!editor->document()->isModified());
        QVERIFY(fileBytes(path).contains("<customBlockName>" + name.toUtf8() + "</customBlockName>"));
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
        editor = ShellHost::openDiagram(path);
        QVERIFY(editor);
        clickInto(editor);
        block = editor->scene()->findBlockItem(0, number, 0);
        QVERIFY(block);
        QCOMPARE(block->customBlockName(), name);
    } else if (way == CutPastedUndone || way == CopiedPasted) {
        const QList<BaseItem *> blocksBefore = editor->scene()->blockItems();
        const QList<QGraphicsItem *> packsBefore = editor->scene()->packBlockItems();
        BaseItem *di1 = editor->scene()->findBlockItem(0, 6, 0);
        QVERIFY(di1);
        clickOn(block);
        if (way == CopiedPasted)
            di1->setSelected(true);
        keys(way == CutPastedUndone ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        QTest::mouseMove(mainOf(editor)->view()->viewport(), QPoint(400, 450));
        keys(Qt::Key_V, Qt::ControlModifier);
        const QList<BaseItem *> pasted = newBlocksAndPacks(editor->scene(), blocksBefore, packsBefore);
        QCOMPARE(pasted.size(), way == CopiedPasted ? 2 : 1);
        if (way == CopiedPasted) {
            // The copy of DI1 goes by its default name: its own number's.
            BaseItem *copyOfDi1 = pasted.first()->blockType() == block->blockType()
                                          && pasted.first()->customBlockName() == name
                                      ? pasted.last()
                                      : pasted.first();
            QCOMPARE(copyOfDi1->loadData()->shownName(), QStringLiteral("DI%1").arg(copyOfDi1->localBlockNo()));
            QVERIFY(copyOfDi1->localBlockNo() != di1->localBlockNo());
            BaseItem *copy = copyOfDi1 == pasted.first() ? pasted.last() : pasted.first();
            QCOMPARE(copy->customBlockName(), name);
            QVERIFY(drawnTexts(copy).contains(name));
        } else {
            block = pasted.first();
            QCOMPARE(block->blockNo(), number);
            QCOMPARE(block->customBlockName(), name);
            keys(Qt::Key_Z, Qt::ControlModifier); // the paste
            keys(Qt::Key_Z, Qt::ControlModifier); // the cut
            QCOMPARE(editor->scene()->findBlockItem(0, number, 0)->customBlockName(), name);
            keys(Qt::Key_Y, Qt::ControlModifier);
            keys(Qt::Key_Y, Qt::ControlModifier);
            block = editor->scene()->findBlockItem(0, number, 0);
            QVERIFY(block);
            QCOMPARE(block->customBlockName(), name);
        }
    }
    // Moved with an arrow key and saved with Ctrl+S: the file keeps the name.
    clickOn(block);
    keys(Qt::Key_Right);
    keys(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(block->customBlockName(), name);
    QVERIFY(fileBytes(path).contains("<customBlockName>" + name.toUtf8() + "</customBlockName>"));
    if (block->loadData()->blockCategory == Category::IO_BLOK)
        QVERIFY2(drawnTexts(block).contains(name), qPrintable(drawnTexts(block).join(QLatin1Char(' '))));
    // The line-label list and Find show it.
    if (!block->lineDescription().isEmpty())
        QVERIFY(tree->getavailableLLlist().contains(block->lineDescription() + QStringLiteral(" :: ") + name));
    QCOMPARE(tree->getBlock(BLOCK_NAME, name, Qt::MatchExactly), block->loadData());
}

void TestShellClipboard::cutKeepsTheLinksOfWhatStays_data()
{
    QTest::addColumn<QString>("diagram"); // "rung", "pack"
    QTest::addColumn<int>("cutBlocks");   // the blocks the cut takes
    QTest::addColumn<QStringList>("said");
    QTest::newRow("ladder rung") << "rung" << 0
                                 << QStringList{QStringLiteral(
                                        "The link from the contact 100 on block 5 to the coil 101 on block 41 and the "
                                        "link from the power rail to the contact 100 on block 5 are not cut: the ends "
                                        "of each stay in the diagram.")};
    QTest::newRow("stand-in")
        << "stand-in" << 5
        << QStringList{QStringLiteral("The dashed link from block 77 (type 200, which this version does not know) to "
                                      "block 3001 (WReg) is not cut: block 77 (type 200, which this version does not "
                                      "know) stays in the diagram, so the link goes with block 3001 (WReg) and is kept "
                                      "again when block 3001 (WReg) is pasted back into this diagram.")};
    QTest::newRow("pack editor")
        << "pack" << 1
        << QStringList{QStringLiteral("The link from block 0 (NOT) to the output connector is not cut: the output "
                                      "connector stays in the diagram, so the link goes with block 0 (NOT) and is "
                                      "made again when block 0 (NOT) is pasted back into this diagram."),
                       QStringLiteral("The link from the input connector to block 0 (NOT) is not cut: the input "
                                      "connector stays in the diagram, so the link goes with block 0 (NOT) and is "
                                      "made again when block 0 (NOT) is pasted back into this diagram.")};
}

// A link goes with a cut only when both its ends go. Select all and cut in a ladder rung
// (its contacts and coil stay) or in the pack editor (its connectors stay): the links
// between what stays stay; a link between a connector and a gate goes with the gate, is
// named, and comes back with its paste; the file saved holds every link, and undo
// brings back everything.
void TestShellClipboard::cutKeepsTheLinksOfWhatStays()
{
    QFETCH(QString, diagram);
    QFETCH(int, cutBlocks);
    QFETCH(QStringList, said);
    const QString name = QStringLiteral("cutkeeps%1").arg(diagram);
    QString path;
    if (diagram == QLatin1String("rung")) {
        QVERIFY(m_host->openProject(QStringLiteral("rungs"), name));
        path = m_host->dir.filePath(name + QStringLiteral("/main.kvo"));
    } else if (diagram == QLatin1String("stand-in")) {
        // Block 77, which this version does not know, fed by DI0 and feeding the NOT's input.
        QByteArray main = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
        main.insert(main.indexOf("    </ItemList>"), UnknownBlockItem + linkItem(-1, 5, 77) + linkItem(-1, 77, 3001));
        const PlantProject plant(*m_host, name, {{QStringLiteral("main.kvo"), main}}, PlantProject::NotShown);
        QVERIFY(plant.isReady());
        path = plant.main;
    } else {
        const PlantProject plant(*m_host, name, {PlantProject::pumpPack()}, PlantProject::NotShown);
        QVERIFY(plant.isReady());
        path = plant.folder + QStringLiteral("/lib/pump.skvo");
    }
    Nodewright *editor = m_host->showDiagram(path);
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    const QList<Link> drawn = sceneLinks(scene);
    const QList<Link> held = modelLinks(scene->projectData());
    QVERIFY(!drawn.isEmpty());
    const int blocks = scene->blockItems().size();
    QUndoStack *stack = editor->diagramFile()->undoStack();
    QVERIFY(stack);
    const int steps = stack->count();

    clickInto(editor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(scene->selectedItems().size() > drawn.size());
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    for (const QString &line : qAsConst(said))
        QVERIFY2(written(spy).contains(line), qPrintable(written(spy)));
    QCOMPARE(scene->blockItems().size(), blocks - cutBlocks);
    if (cutBlocks == 0) {
        // Nothing a paste makes was chosen: nothing is cut, every link stays.
        QCOMPARE(sceneLinks(scene), drawn);
        QCOMPARE(modelLinks(scene->projectData()), held);
        QCOMPARE(stack->count(), steps);
        QVERIFY(!editor->document()->isModified());
        return;
    }
    QVERIFY(sceneLinks(scene).isEmpty());

    clickInto(editor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(scene->blockItems().size(), blocks);
    QCOMPARE(sceneLinks(scene), drawn);
    QCOMPARE(modelLinks(scene->projectData()), held);
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    {
        const std::unique_ptr<ProjectData, void (*)(ProjectData *)> saved(
            KvoFileProcessor::loadFileData(fileBytes(path)), [](ProjectData *data) {
                if (data)
                    data->erase();
                delete data;
            });
        QVERIFY(saved);
        QCOMPARE(modelLinks(saved.get()), held);
    }

    // The paste undone, then the cut: everything as it was.
    clickInto(editor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scene->blockItems().size(), blocks - cutBlocks);
    QVERIFY(sceneLinks(scene).isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scene->blockItems().size(), blocks);
    QCOMPARE(sceneLinks(scene), drawn);
    QCOMPARE(modelLinks(scene->projectData()), held);
    // Pasted again after the undo, the links come back again, once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(sceneLinks(scene), drawn);
    QCOMPARE(modelLinks(scene->projectData()), held);
}

QTEST_MAIN(TestShellClipboard)
#include "tst_shell_clipboard.moc"

void TestShellClipboard::labelBindsWhereverItsBlockComesBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cut, pasted into the label's diagram") << "paste there";
    QTest::newRow("cut, pasted back") << "paste back";
    QTest::newRow("deleted, undone") << "undo";
}

// other.kvo's line label names DI0 of main.kvo; other.kvo is closed while DI0 is cut
// (Ctrl+X) or deleted (the Delete key), then opened: the label shows "No Reference".
// DI0 comes back (Ctrl+V in either diagram, or Ctrl+Z): the label stands for it again,
// feeds its NOT from it, Build builds that, and the file's link comes from DI0, also
// after Save All and a reopen.
void TestShellClipboard::labelBindsWhereverItsBlockComesBack()
{
    QFETCH(QString, how);
    const bool cut = how != QLatin1String("undo");
    const PlantProject plant(*m_host, QStringLiteral("labelback") + QString(how).remove(QLatin1Char(' ')),
                             {{QStringLiteral("main.kvo"), LoneDI0}, {QStringLiteral("other.kvo"), LabelOfDI0}},
                             PlantProject::NotShown);
    QVERIFY(plant.project);
    LumaflwProject *project = plant.project;
    const QString otherPath = plant.folder + QStringLiteral("/other.kvo");
    Nodewright *main = ShellHost::openDiagram(plant.main);
    QVERIFY(main);
    BaseItem *di0 = main->scene()->findBlockItem(0, 0, 0);
    QVERIFY(di0);
    if (cut) {
        clickInto(main);
        QGraphicsView *view = mainOf(main)->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di0));
        QTest::keyClick(view->viewport(), Qt::Key_X, Qt::ControlModifier);
    } else {
        deleteWithKey(main, di0);
    }
    QVERIFY(!di0->scene());

    Nodewright *other = ShellHost::openDiagram(otherPath);
    QVERIFY(other);
    LineLabelWidget *label = other->scene()->findLineLabel(1);
    BaseItem *fed = other->scene()->findBlockItem(0, 11, 0);
    QVERIFY(label && fed);
    QVERIFY(!label->isBound());
    QCOMPARE(label->text(), QStringLiteral("No Reference"));
    QCOMPARE(fed->loadData()->getInput(0), quint16(0xFFFF));

    Nodewright *into = how == QLatin1String("paste there") ? other : main;
    clickInto(into);
    QGraphicsView *view = mainOf(into)->view();
    QTest::mouseMove(view->viewport(), QPoint(300, 450));
    QTest::keyClick(view->viewport(), cut ? Qt::Key_V : Qt::Key_Z, Qt::ControlModifier);
    BaseItem *back = into->scene()->findBlockItem(0, 0, 0);
    QVERIFY(back && back->loadData()->blockType() == 28);

    QTRY_VERIFY(label->isBound());
    QCOMPARE(label->referencedBlock(), back->loadData());
    QCOMPARE(label->text(), QStringLiteral("#DI0 :: DI0"));
    QTRY_COMPARE(label->port()->number(), 0);
    QTRY_COMPARE(fed->loadData()->getInput(0), quint16(0));
    QMap<int, Frame> frames = readFrames(buildImage(project));
    QCOMPARE(frames.value(0).type, 28);
    QCOMPARE(frames.value(11).inputs.value(0), 0);

    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    const QByteArray fromLabel = itemHolding(fileBytes(otherPath), "<StartLineLabelId>1</StartLineLabelId>");
    QVERIFY2(fromLabel.contains("<StartItemBlockNo>0</StartItemBlockNo>"), fromLabel.constData());
    project = reopen(project);
    QVERIFY(project);
    frames = readFrames(buildImage(project));
    QCOMPARE(frames.value(0).type, 28);
    QCOMPARE(frames.value(11).inputs.value(0), 0);
    Nodewright *reopened = ShellHost::openDiagram(otherPath);
    QVERIFY(reopened && reopened->scene()->findLineLabel(1));
    QVERIFY(reopened->scene()->findLineLabel(1)->isBound());
}

void TestShellClipboard::labelOfAnotherOpenDiagramLetsGoOfAGoneBlock_data()
{
    QTest::addColumn<bool>("cut"); // Ctrl+X, else the Delete key
    QTest::newRow("cut") << true;
    QTest::newRow("deleted") << false;
}

// main.kvo and other.kvo open, other.kvo's line label standing for DI0 of main.kvo. DI0
// cut or deleted: the label shows "No Reference" at once and its NOT is fed nothing.
// main.kvo saved and closed (DI0's record goes with its undo steps): a link drawn from
// the label to a gate placed in other.kvo comes from the number the label names and
// feeds nothing, the diagram draws, and Build refuses both links of the label.
void TestShellClipboard::labelOfAnotherOpenDiagramLetsGoOfAGoneBlock()
{
    QFETCH(bool, cut);
    const PlantProject plant(*m_host, QStringLiteral("labelgone%1").arg(cut ? "cut" : "deleted"),
                             {{QStringLiteral("main.kvo"), LoneDI0}, {QStringLiteral("other.kvo"), LabelOfDI0}},
                             PlantProject::NotShown);
    QVERIFY(plant.project);
    Nodewright *main = ShellHost::openDiagram(plant.main);
    Nodewright *other = ShellHost::openDiagram(plant.folder + QStringLiteral("/other.kvo"));
    QVERIFY(main && other);
    LineLabelWidget *label = other->scene()->findLineLabel(1);
    BaseItem *fed = other->scene()->findBlockItem(0, 11, 0);
    QVERIFY(label && fed && label->isBound());
    QCOMPARE(fed->loadData()->getInput(0), quint16(0));

    BaseItem *di0 = main->scene()->findBlockItem(0, 0, 0);
    QVERIFY(di0);
    if (cut) {
        clickInto(main);
        QGraphicsView *view = mainOf(main)->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di0));
        QTest::keyClick(view->viewport(), Qt::Key_X, Qt::ControlModifier);
    } else {
        deleteWithKey(main, di0);
    }
    QVERIFY(!di0->scene());
    QTRY_COMPARE(label->port()->number(), 0xFFFF);
    QVERIFY(!label->isBound());
    QCOMPARE(label->text(), QStringLiteral("No Reference"));
    QCOMPARE(fed->loadData()->getInput(0), quint16(0xFFFF));
    QCOMPARE(label->loadData()->parentBlockNo, 0);

    clickInto(main);
    QTest::keyClick(mainOf(main)->view()->viewport(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!main->document()->isModified());
    QVERIFY(Core::EditorManager::closeEditors({main}, false));

    QTreeWidget tree;
    mainOf(other)->initGateTreeWidget(&tree);
    BaseItem *gate = placeGate(other, &tree, AndGate, QPointF(600, 500));
    QVERIFY(gate);
    dropLink(label->port(), gate->inputPort(0));
    QCOMPARE(gate->inputPort(0)->arrows().size(), 1);
    const Arrow *link = gate->inputPort(0)->arrows().first();
    QCOMPARE(link->loadData()->startLLID, 1);
    QCOMPARE(link->loadData()->startItemNo, 0);
    QCOMPARE(gate->loadData()->getInput(0), quint16(0xFFFF));
    QImage image(400, 300, QImage::Format_ARGB32);
    QPainter painter(&image);
    other->scene()->render(&painter);
    painter.end();

    QStringList lines;
    QVERIFY(buildImage(plant.project, &lines).isEmpty());
    const QString refused = lines.join(QLatin1Char('\n'));
    const QString line = QStringLiteral("other.kvo: the line label #DI0 feeding block %1 stands for no block; it is not "
                                        "built until it is bound or deleted.");
    QVERIFY2(refused.contains(line.arg(11)), qPrintable(refused));
    QVERIFY2(refused.contains(line.arg(gate->blockNo())), qPrintable(refused));
}

void TestShellClipboard::pasteFromAnotherProjectTakesAFreeNumber_data()
{
    QTest::addColumn<bool>("cut"); // Ctrl+X, else Ctrl+C
    QTest::newRow("copied") << false;
    QTest::newRow("cut") << true;
}

// DI0 (block 0) copied or cut in one project and pasted with Ctrl+V into another whose
// main.kvo holds a line label naming block 0, which that project no longer has: the
// paste takes a number no label names, and Build still refuses the label.
void TestShellClipboard::pasteFromAnotherProjectTakesAFreeNumber()
{
    QFETCH(bool, cut);
    const QString tag = cut ? QStringLiteral("cut") : QStringLiteral("copied");
    const PlantProject from(*m_host, QStringLiteral("pastefrom") + tag, {{QStringLiteral("main.kvo"), LoneDI0}},
                            PlantProject::NotShown);
    const PlantProject into(*m_host, QStringLiteral("pasteinto") + tag, {{QStringLiteral("main.kvo"), LabelOfDI0}},
                            PlantProject::NotShown);
    QVERIFY(from.project && into.project);
    Nodewright *source = ShellHost::openDiagram(from.main);
    QVERIFY(source);
    BaseItem *di0 = source->scene()->findBlockItem(0, 0, 0);
    QVERIFY(di0);
    clickInto(source);
    QGraphicsView *view = mainOf(source)->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, di0));
    QTest::keyClick(view->viewport(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);

    Nodewright *target = ShellHost::openDiagram(into.main);
    QVERIFY(target);
    LineLabelWidget *label = target->scene()->findLineLabel(1);
    QVERIFY(label && !label->isBound());
    clickInto(target);
    view = mainOf(target)->view();
    QTest::mouseMove(view->viewport(), QPoint(300, 450));
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    BaseItem *pasted = nullptr;
    for (BaseItem *item : target->scene()->blockItems())
        if (item->loadData()->blockType() == 28)
            pasted = item;
    QVERIFY(pasted);
    QVERIFY(pasted->blockNo() != 0);
    QVERIFY(!label->isBound());

    QStringList lines;
    QVERIFY(buildImage(into.project, &lines).isEmpty());
    const QString refused = lines.join(QLatin1Char('\n'));
    QVERIFY2(refused.contains(QStringLiteral("main.kvo: the line label at 200, 280 feeding block 11 stands for no "
                                             "block; it is not built until it is bound or deleted.")),
             qPrintable(refused));
}

void TestShellClipboard::rubberBand(Nodewright *editor, const QRectF &area)
{
    clickInto(editor);
    ViewInput::rubberBand(editor, area);
}

void TestShellClipboard::cutLinksComeBackInTheDiagramOpenedAgain_data()
{
    QTest::addColumn<bool>("projectClosed"); // else only the editor
    QTest::newRow("editor closed") << false;
    QTest::newRow("project closed") << true;
}

// DI0 (5, named by the line label) and DI1 (6), which feed the AND (10), taken with a
// rubber band and cut with Ctrl+X: the Output says their links come back when they are
// pasted. main.kvo saved with Ctrl+S and its tab closed (and the project closed and
// opened again); main.kvo opened, Ctrl+V: the blocks come back under their numbers,
// their links to the AND with them, the line label stands for DI0 again; the file
// saved holds the links and Build feeds the AND from both.
void TestShellClipboard::cutLinksComeBackInTheDiagramOpenedAgain()
{
    QFETCH(bool, projectClosed);
    const PlantProject plant(*m_host, QStringLiteral("cutcomesback%1").arg(projectClosed ? "project" : "editor"),
                             {PlantProject::pumpPack()}, PlantProject::NotShown);
    QVERIFY(plant.project);
    LumaflwProject *project = plant.project;
    Nodewright *editor = ShellHost::openDiagram(plant.main);
    QVERIFY(editor);
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    BaseItem *di1 = editor->scene()->findBlockItem(0, 6, 0);
    BaseItem *gate = editor->scene()->findBlockItem(0, 10, 0);
    QVERIFY(di0 && di1 && gate);
    const QList<Link> links = sceneLinks(editor->scene());
    QVERIFY(links.contains(Link{5, 0, 10, 0}) && links.contains(Link{6, 0, 10, 1}));
    const QRectF area = (di0->sceneBoundingRect() | di1->sceneBoundingRect()).adjusted(-15, -15, 15, 15);
    QVERIFY(!area.intersects(gate->sceneBoundingRect()));
    rubberBand(editor, area);
    QVERIFY(di0->isSelected() && di1->isSelected() && !gate->isSelected());
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    keys(Qt::Key_X);
    QVERIFY2(written(spy).contains(QStringLiteral("The link from block 6 (DI1) to block 10 (AND) is not cut: block "
                                                  "10 (AND) stays in the diagram, so the link goes with block 6 "
                                                  "(DI1) and is made again when block 6 (DI1) is pasted back into "
                                                  "this diagram.")),
             qPrintable(written(spy)));
    QVERIFY(!editor->scene()->findBlockItem(0, 5, 0) && !editor->scene()->findBlockItem(0, 6, 0));
    keys(Qt::Key_S);
    QVERIFY(!editor->document()->isModified());
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(editor));
    if (projectClosed) {
        project = reopen(project);
        QVERIFY(project);
    }

    editor = ShellHost::openDiagram(plant.main);
    QVERIFY(editor);
    clickInto(editor);
    QTest::mouseMove(mainOf(editor)->view()->viewport(), QPoint(300, 450));
    spy.clear();
    keys(Qt::Key_V);
    BaseItem *back0 = editor->scene()->findBlockItem(0, 5, 0);
    BaseItem *back1 = editor->scene()->findBlockItem(0, 6, 0);
    QVERIFY(back0 && back1);
    QCOMPARE(back0->blockType(), 28);
    QCOMPARE(back1->blockType(), 28);
    QCOMPARE(sceneLinks(editor->scene()), links);
    LineLabelWidget *label = editor->scene()->findLineLabel(1);
    QVERIFY(label);
    QTRY_VERIFY(label->isBound());
    QCOMPARE(label->referencedBlock(), back0->loadData());

    keys(Qt::Key_S);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(savedLinks(plant.main), links);
    const QMap<int, Frame> frames = readFrames(buildImage(project));
    QCOMPARE(frames.value(10).inputs.mid(0, 2), (QList<int>{5, 6}));
}

// main.kvo holds DI0, other.kvo a line label naming it that feeds a NOT; both open.
// DI0 deleted in main.kvo with the Delete key: the label shows "No Reference". main.kvo
// closed with the host's Close, its changes discarded; the next Build reads main.kvo
// again and the label stands for DI0 again: its port and its NOT's input name block 0,
// as the image does.
void TestShellClipboard::labelsFollowADiagramReadAgainByBuild()
{
    const PlantProject plant(*m_host, QStringLiteral("labelsreadback"),
                             {{QStringLiteral("main.kvo"), LoneDI0}, {QStringLiteral("other.kvo"), LabelOfDI0}},
                             PlantProject::NotShown);
    QVERIFY(plant.project);
    Nodewright *other = ShellHost::openDiagram(plant.folder + QStringLiteral("/other.kvo"));
    Nodewright *main = ShellHost::openDiagram(plant.main);
    QVERIFY(main && other);
    LineLabelWidget *label = other->scene()->findLineLabel(1);
    BaseItem *fed = other->scene()->findBlockItem(0, 11, 0);
    QVERIFY(label && fed && label->isBound());

    BaseItem *di0 = main->scene()->findBlockItem(0, 0, 0);
    QVERIFY(di0);
    deleteWithKey(main, di0);
    QVERIFY(main->document()->isModified());
    QTRY_COMPARE(label->port()->number(), 0xFFFF);
    QCOMPARE(fed->loadData()->getInput(0), quint16(0xFFFF));
    Core::EditorManager::activateEditor(main);
    UserPrompt::setScriptedAnswer(QMessageBox::Discard);
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(main));

    const QMap<int, Frame> frames = readFrames(buildImage(plant.project));
    QCOMPARE(frames.value(0).type, 28);
    QCOMPARE(frames.value(11).inputs.value(0), 0);
    QTRY_COMPARE(label->port()->number(), 0);
    QVERIFY(label->isBound());
    QVERIFY2(label->text().startsWith(QStringLiteral("#DI0 :: ")), qPrintable(label->text()));
    QCOMPARE(fed->loadData()->getInput(0), quint16(0));
}

void TestShellClipboard::pasteRefusesItemsOfAnotherKindOfEditor_data()
{
    QTest::addColumn<QString>("into"); // "ladder", "pack"
    QTest::addColumn<QString>("said");
    QTest::newRow("FBD into a ladder diagram")
        << "ladder"
        << "Nothing is pasted: the clipboard holds items copied in an FBD diagram, which a ladder diagram does not "
           "take.";
    QTest::newRow("FBD into the pack editor")
        << "pack"
        << "Nothing is pasted: the clipboard holds items copied in an FBD diagram, which a block pack does not take.";
}

// The AND and its output block copied in the plant's FBD diagram; then, in a ladder
// project's diagram, Ctrl+A and Ctrl+X (which cuts nothing) and Ctrl+V, or Ctrl+V in
// the pack editor: nothing is pasted, one line says why, nothing is to save.
void TestShellClipboard::pasteRefusesItemsOfAnotherKindOfEditor()
{
    QFETCH(QString, into);
    QFETCH(QString, said);
    const PlantProject plant(*m_host, QStringLiteral("otherkind") + into, {PlantProject::pumpPack()},
                             PlantProject::NotShown);
    QVERIFY(plant.project);
    Nodewright *source = ShellHost::openDiagram(plant.main);
    QVERIFY(source);
    select(source->scene(), {10, 40});
    clickInto(source);
    select(source->scene(), {10, 40});
    keys(Qt::Key_C);

    Nodewright *target = nullptr;
    if (into == QLatin1String("ladder")) {
        QVERIFY(m_host->openProject(QStringLiteral("rungs"), QStringLiteral("otherkindrungs")));
        target = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("otherkindrungs/main.kvo")));
    } else {
        target = ShellHost::openDiagram(plant.folder + QStringLiteral("/lib/pump.skvo"));
    }
    QVERIFY(target);
    EditorScene *scene = target->scene();
    const int items = scene->items().size();
    clickInto(target);
    if (into == QLatin1String("ladder")) {
        keys(Qt::Key_A);
        keys(Qt::Key_X);
    }
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QTest::mouseMove(mainOf(target)->view()->viewport(), QPoint(300, 300));
    keys(Qt::Key_V);
    QCOMPARE(scene->items().size(), items);
    QVERIFY(!target->document()->isModified());
    QCOMPARE(spy.size(), 1);
    QVERIFY2(written(spy).contains(said), qPrintable(written(spy)));
    QCOMPARE(UserPrompt::recorded().size(), 0);
}

// A ladder diagram of 12 rungs, each a contact fed by the power rail feeding a coil:
// Ctrl+A and Ctrl+X cut nothing, and the line that says so names the first 20 of its
// 24 links, counts the other 4, and names those on one line after it.
void TestShellClipboard::cutOfALargeLadderSaysCappedLines()
{
    QByteArray rungs = ShellHost::fixture(QStringLiteral("rungs/main.kvo"));
    const int first = rungs.indexOf("        <Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>134");
    const int end = rungs.indexOf("    </ItemList>");
    QVERIFY(first > 0 && end > first);
    QByteArray items;
    for (int rung = 0; rung < 12; ++rung) {
        const int contact = 100 + 2 * rung;
        const int coil = contact + 1;
        const int y = 10 + 80 * rung;
        const QString element = QStringLiteral(
            "<Item><ItemType>BaseItem</ItemType><BlockType>134</BlockType><customBlockName></customBlockName>"
            "<BlockCategory>2</BlockCategory><Options>0</Options><LcdMenuDurum>0</LcdMenuDurum><ItemName></ItemName>"
            "<ContactCoilType>%1</ContactCoilType><FunctionNo>%2</FunctionNo><LocalBlockNo>-1</LocalBlockNo>"
            "<Notes></Notes><LineDescription></LineDescription><CcBlock_number>%3</CcBlock_number>"
            "<CcInputs>%4;</CcInputs><ItemPosX>%5</ItemPosX><ItemPosY>%6</ItemPosY></Item>\n");
        items += element.arg(3).arg(contact).arg(5).arg(65534).arg(125).arg(y).toUtf8();
        items += element.arg(2).arg(coil).arg(41).arg(contact).arg(625).arg(y).toUtf8();
        items += linkItem(-1, 65534, contact) + linkItem(-1, contact, coil);
    }
    rungs.replace(first, end - first, items);
    rungs.replace("<ItemCount>5</ItemCount>", "<ItemCount>49</ItemCount>");
    const QString path = m_host->write(QStringLiteral("bigladder/main.kvo"), rungs);
    m_host->write(QStringLiteral("bigladder/bigladder.kvopro"), ShellHost::fixture(QStringLiteral("rungs/rungs.kvopro")));
    LumaflwProject *project = ShellHost::openProjectFile(m_host->dir.filePath(QStringLiteral("bigladder/bigladder.kvopro")));
    QVERIFY(project);
    Nodewright *editor = m_host->showDiagram(path);
    QVERIFY(editor);
    QCOMPARE(sceneLinks(editor->scene()).size(), 24);
    clickInto(editor);
    keys(Qt::Key_A);
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    keys(Qt::Key_X);
    QStringList lines;
    for (const QList<QVariant> &message : spy)
        lines.append(QTextDocumentFragment::fromHtml(message.at(0).toString()).toPlainText());
    // The contacts and coils, which stay, are named so too.
    const auto lineAt = [&lines](const QString &text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(text))
                return i;
        return -1;
    };
    const int links = lineAt(QStringLiteral(" … and 4 more are not cut: the ends of each stay in the diagram."));
    QVERIFY2(links >= 0 && links + 1 < lines.size(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.at(links).count(QStringLiteral("ink from ")), 20);
    QVERIFY2(lines.at(links + 1).contains(QStringLiteral("The 4 more: the link from ")), qPrintable(lines.at(links + 1)));
    QCOMPARE(lines.at(links + 1).count(QStringLiteral("the link from ")), 4);
    const int elements = lineAt(QStringLiteral(" … and 4 more are not cut: no paste can make them, so they stay in the "
                                               "diagram."));
    QVERIFY2(elements >= 0 && elements + 1 < lines.size(), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.at(elements + 1).contains(QStringLiteral("The 4 more: the ")));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(sceneLinks(editor->scene()).size(), 24);
}

void TestShellClipboard::clickedBlockKeepsItsLinksThroughCutAndPaste_data()
{
    QTest::addColumn<bool>("band"); // else a click
    QTest::newRow("NOT 12 clicked") << false;
    QTest::newRow("NOT 12 in a rubber band") << true;
}

// The two-label diagram: NOT 12, fed by a line label of DI0 and feeding DQ1, chosen with
// a click (or a rubber band) and cut with Ctrl+X: the Output says both links come back
// with it; Ctrl+V brings it back with both; the file saved holds the four links and
// Build feeds DQ1 from NOT 12 as before the cut.
void TestShellClipboard::clickedBlockKeepsItsLinksThroughCutAndPaste()
{
    QFETCH(bool, band);
    const PlantProject plant(*m_host, QStringLiteral("clickcut%1").arg(band), {{QStringLiteral("main.kvo"), TwoLabels}},
                             PlantProject::NotShown);
    QVERIFY(plant.project);
    Nodewright *editor = m_host->showDiagram(plant.main);
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    const QList<Link> links = sceneLinks(scene);
    QCOMPARE(links.size(), 4);
    const QMap<int, Frame> before = readFrames(buildImage(plant.project));
    BaseItem *gate = scene->findBlockItem(0, 12, 0);
    QVERIFY(gate);
    clickInto(editor);
    if (band) {
        rubberBand(editor, gate->sceneBoundingRect().adjusted(-12, -12, 12, 12));
    } else {
        QGraphicsView *view = mainOf(editor)->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, gate));
    }
    QVERIFY(gate->isSelected());
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    keys(Qt::Key_X);
    QVERIFY(!scene->findBlockItem(0, 12, 0));
    QVERIFY2(written(spy).contains(QStringLiteral("The link from block 12 (NOT) to block 41 (DQ1) is not cut: block 41 "
                                                  "(DQ1) stays in the diagram, so the link goes with block 12 (NOT) "
                                                  "and is made again when block 12 (NOT) is pasted back into this "
                                                  "diagram.")),
             qPrintable(written(spy)));
    QVERIFY2(written(spy).contains(QStringLiteral("The link from the line label #DI0 to block 12 (NOT) is not cut")),
             qPrintable(written(spy)));
    QTest::mouseMove(mainOf(editor)->view()->viewport(), QPoint(300, 450));
    keys(Qt::Key_V);
    QVERIFY(scene->findBlockItem(0, 12, 0));
    QCOMPARE(sceneLinks(scene), links);
    keys(Qt::Key_S);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(savedLinks(plant.main).size(), 4);
    const QMap<int, Frame> after = readFrames(buildImage(plant.project));
    QCOMPARE(after.value(41).inputs, before.value(41).inputs);
    QCOMPARE(after.value(12).inputs, before.value(12).inputs);
}

void TestShellClipboard::everyLinkACutTookIsMadeOrSaid_data()
{
    QTest::addColumn<QString>("before");  // what happens between the cut and the paste
    QTest::addColumn<QString>("made"); // the links of NOT 12 after the paste, start.output->end.input
    QTest::addColumn<QString>("said");
    QTest::newRow("DQ1 deleted, pasted back")
        << "delete DQ1" << "5.0->12.0"
        << "A link the cut took is not made by this paste: the link from block 12 (NOT) to block 41 (DQ1), as "
           "block 41 (DQ1) is no longer in this diagram as it was.";
    QTest::newRow("pasted into another diagram")
        << "other diagram" << ""
        << "Links the cut took are not made by this paste: the link from block 12 (NOT) to block 41 (DQ1), as "
           "block 12 (NOT) is pasted into another diagram; the link from the line label #DI0 to block 12 (NOT), as "
           "block 12 (NOT) is pasted into another diagram.";
    QTest::newRow("label deleted, pasted back")
        << "delete label" << "12.0->41.0"
        << "A link the cut took is not made by this paste: the link from the line label #DI0 to block 12 (NOT), as "
           "the line label #DI0 is no longer in this diagram as it was.";
}

// NOT 12 of the two-label diagram clicked and cut: its link from the standing line label
// and its link to DQ1 go with it. With DQ1 (or the label) deleted before the paste, or
// the paste made in another diagram, each link the paste cannot make is named, all in
// one line; the one it can make is made.
void TestShellClipboard::everyLinkACutTookIsMadeOrSaid()
{
    QFETCH(QString, before);
    QFETCH(QString, made);
    QFETCH(QString, said);
    const Pair pair = openPair(QStringLiteral("madeorsaid%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')).remove(QLatin1Char(',')),
                               TwoLabels);
    QVERIFY(pair.first && pair.second);
    EditorScene *scene = pair.first->scene();
    BaseItem *gate = scene->findBlockItem(0, 12, 0);
    QVERIFY(gate);
    clickInto(pair.first);
    QGraphicsView *view = mainOf(pair.first)->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBody(view, gate));
    keys(Qt::Key_X);
    QVERIFY(!scene->findBlockItem(0, 12, 0));
    Nodewright *target = pair.first;
    if (before == QLatin1String("delete DQ1"))
        deleteWithKey(pair.first, scene->findBlockItem(0, 41, 0));
    else if (before == QLatin1String("delete label"))
        deleteWithKey(pair.first, scene->findLineLabel(2));
    else
        target = pair.second;
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    clickInto(target);
    QTest::mouseMove(mainOf(target)->view()->viewport(), QPoint(300, 450));
    keys(Qt::Key_V);
    BaseItem *back = target->scene()->findBlockItem(0, 12, 0);
    QVERIFY(back);
    QStringList links;
    for (const Link &link : sceneLinks(target->scene()))
        if (std::get<0>(link) == 12 || std::get<2>(link) == 12)
            links.append(QStringLiteral("%1.%2->%3.%4")
                             .arg(std::get<0>(link))
                             .arg(std::get<1>(link))
                             .arg(std::get<2>(link))
                             .arg(std::get<3>(link)));
    QCOMPARE(links.join(QLatin1Char(' ')), made);
    // One line names every link the paste does not make.
    const QStringList lines = written(spy).split(QLatin1Char('\n')).filter(QStringLiteral("not made by this paste"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(" > ") + said + QStringLiteral("</")), qPrintable(lines.first()));
}
