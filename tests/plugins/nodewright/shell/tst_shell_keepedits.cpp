#include "diagramptr.h"
#include "droplink.h"
#include "imageframes.h"
#include "plantfixture.h"
#include "savedlinks.h"

#include <cmath>

#include "scene/arrow.h"
#include "scene/baraportwidget.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/contactcoilwidget.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/keptlinkitem.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/missingpackitem.h"
#include "scene/portwidget.h"
#include "scene/textitem.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/currentdoptionsdialog.h"
#include "shell/iodisplaywidget.h"

#include "blockdialogs/childitem.h"
#include "document/diagramfile.h"
#include "engine/fbdengine.h"
#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/textitemloaddata.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "paintrecorder.h"

#include <coreplugin/documentmodel.h>
#include <QBuffer>
#include <coreplugin/messagemanager.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/outputpane.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/buildmanager.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include <map>
#include <tuple>

namespace {

constexpr int NotGate = 1;

using Positions = std::map<int, QPoint>;
using Link = std::tuple<int, int, int, int>; // start block, output, end block, input
using Links = QList<Link>;

// What the user sees of a diagram: the blocks' positions and the links between pins.
Positions scenePositions(EditorScene *scene)
{
    Positions positions;
    for (BaseItem *item : scene->blockItems())
        positions[item->blockNo()] = item->pos().toPoint();
    return positions;
}

Links sceneLinks(EditorScene *scene)
{
    Links links;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() != ItemType::Link)
            continue;
        const auto *link = static_cast<Arrow *>(item);
        links.append({link->startPort()->blockNo(), link->startPort()->index(), link->endPort()->blockNo(),
                      link->endPort()->index()});
    }
    std::sort(links.begin(), links.end());
    return links;
}


// The same, as the file holds them.
Diagram readDiagram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return Diagram(KvoFileProcessor::loadFileData(file.readAll()));
}

Positions filePositions(const ProjectData &data)
{
    Positions positions;
    for (const BlockLoadData_t *block : data.blocks)
        positions[block->blockNo()] = QPoint(block->itemPosX, block->itemPosY);
    return positions;
}

Links fileLinks(const ProjectData &data)
{
    Links links;
    for (const ArrowLoadData_t *arrow : data.arrows)
        links.append({arrow->startItemNo, int(arrow->startIndexNo), arrow->endItemNo, int(arrow->endIndexNo)});
    std::sort(links.begin(), links.end());
    return links;
}

QString describe(const Positions &positions)
{
    QStringList parts;
    for (const auto &entry : positions)
        parts.append(QStringLiteral("%1@%2,%3").arg(entry.first).arg(entry.second.x()).arg(entry.second.y()));
    return parts.join(QLatin1Char(' '));
}

// A press on the item's body, moves with the left button held, and the release.
void drag(QGraphicsView *view, QGraphicsItem *item, const QPointF &bodyPoint, const QPoint &by)
{
    QWidget *viewport = view->viewport();
    const QPoint from = view->mapFromScene(item->mapToScene(bodyPoint));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + by * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + by);
}

QPointF bodyCentre(const BaseItem *item)
{
    return QRectF(item->body()).center();
}

// The link's drawn path begins at its start pin and ends at its end pin.
bool followsItsPorts(const Arrow *link)
{
    const QPainterPath path = link->mapToScene(link->path());
    if (path.elementCount() < 2)
        return false;
    const QPointF first = path.elementAt(0);
    const QPointF last = path.elementAt(path.elementCount() - 1);
    return QLineF(first, link->startPort()->anchor()).length() < 1
           && QLineF(last, link->endPort()->anchor()).length() < 1;
}

int tabOf(Core::IEditor *editor)
{
    return Core::EditorManager::editorArea()->indexOf(editor->widget());
}

bool recordedTitle(const QString &title)
{
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.title == title)
            return true;
    return false;
}

QString recordedTexts()
{
    QStringList texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.title + QStringLiteral(": ") + record.text);
    return texts.join(QStringLiteral(" | "));
}

const QByteArray EmptyDiagram = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                                "<DiagramVersion>18.0.04</DiagramVersion><ItemList></ItemList>\n"
                                "<Scene><SceneRectWidth>1700</SceneRectWidth><SceneRectHeight>1200</SceneRectHeight>"
                                "<ItemCount>0</ItemCount></Scene></DiagramFile>\n";

} // namespace

// The diagram editor keeps what the user makes: every edit marks the diagram, moves
// stick and links follow, the close question guards unsaved work, packs and ladders
// survive a save. Each test goes through the widgets and the host's commands.
class TestShellKeepEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyEditIsKeptAcrossSaveAndReopen();
    void discardedEditsAreNotReopened();
    void aClickWithoutAMoveIsNoEdit();
    void autoSaveAndSaveAllSeeTheEdit();
    void arrowKeysAndAlignmentMoveTheLinks();
    void toolBarContactAndCoilMakeAWorkingRung();
    void packAuthoredInTheEditorIsPlacedElsewhere();
    void closingTheProjectAfterAPackInsert();
    void placedPackIsKeptAcrossSaveAndReopen();
    void packWithItsFileGoneKeepsItsLinks();
    void editsWhileAPackFileIsGoneStayInStep();
    void missingPackIsShownAndEdited();
    void olderLinksOfAMissingPackAreKeptAndDrawn();
    void packFileBackWhileItsDiagramIsOpenIsTaken();
    void ladderReloadKeepsTheBusbars();
    void linksTheSceneCannotDrawAreKept_data();
    void linksTheSceneCannotDrawAreKept();
    void diagramOpenedAloneKeepsEveryRecord_data();
    void diagramOpenedAloneKeepsEveryRecord();
    void unknownBlockIsDeletedByTheUser();
    void elementsNotReadAreSavedBack_data();
    void elementsNotReadAreSavedBack();
    void fileReadInTwoWaysIsLeftAsItIs_data();
    void fileReadInTwoWaysIsLeftAsItIs();
    void undoAfterASaveMarksTheDiagram_data();
    void undoAfterASaveMarksTheDiagram();
    void undoActsOnTheDiagramInFront();
    void markFollowsTheSavedState();
    void arrowKeysKeepBlocksOnTheCanvas_data();
    void arrowKeysKeepBlocksOnTheCanvas();
    void itemsPastTheEdgeOpenWhereTheyAre();
    void newGroupUndoneLeavesNoMark();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    void show(Nodewright *editor);
    QString folderOf(LumaflwProject *project) const
    {
        return QFileInfo(project->projectFilePath()).absolutePath();
    }
    // A copy of the plant project under that name with its diagram open (and shown);
    // the diagram's path in path.
    Nodewright *openPlantDiagram(const QString &name, QString *path, bool shown = true);
    // Authors a one-gate pack in its own editor and saves it; the pack's path.
    QString authorPack(const QString &libFolder, const QString &name);
    // Authors lib/pump.skvo in the project, opens and shows its main.kvo (in shown),
    // places the pack from the BlockPacks list with a click on the diagram, links DI1
    // (block 6) to its input and its output to a new NOT gate, whose number goes to
    // fedNumber; the pack, or null.
    BlockPackBlock *placeLinkedPack(LumaflwProject *project, Nodewright **shown, int *fedNumber);
    // The editor in front, the window active and the keyboard in its view, as after a
    // click on the diagram's background.
    void workIn(Nodewright *editor);
    // A click on the item through the view, as the user selects it.
    void clickOn(Nodewright *editor, QGraphicsItem *item);
    // Keys through the shortcut map of the widget with the keyboard.
    void pressKeys(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Build through its command, the project the startup one; the image written (empty
    // when none) and the Output pane's lines in output.
    QByteArray buildProject(LumaflwProject *project, QStringList *output);
    struct GonePack
    {
        LumaflwProject *project = nullptr;
        QString path;     // main.kvo
        QString packPath; // lib/pump.skvo
        QByteArray packBytes;
        int packNumber = -1;
        int fedNumber = -1;
        QPoint packAt;
    };
    // A copy of the plant project under that name where pump.skvo is placed and linked
    // as placeLinkedPack does; saved, the diagram closed and the pack file removed.
    bool packThenFileGone(const QString &name, GonePack *gone);

    std::unique_ptr<ShellHost> m_host;
};

void TestShellKeepEdits::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellKeepEdits::cleanupTestCase()
{
    m_host.reset();
}

void TestShellKeepEdits::init()
{
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellKeepEdits::cleanup()
{
    if (m_host->plugin->isSimulationActive())
        m_host->plugin->stopSimulation();
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
}

void TestShellKeepEdits::show(Nodewright *editor)
{
    m_host->window->resize(1400, 900);
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
    Core::EditorManager::activateEditor(editor);
    QVERIFY(mainOf(editor)->view()->isVisible());
}

Nodewright *TestShellKeepEdits::openPlantDiagram(const QString &name, QString *path, bool shown)
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), name);
    if (!project)
        return nullptr;
    *path = folderOf(project) + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(*path);
    if (editor && shown)
        show(editor);
    return editor;
}

void TestShellKeepEdits::everyEditIsKeptAcrossSaveAndReopen()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("session"), &path);
    QVERIFY(editor);
    MainWidget *main = mainOf(editor);
    EditorScene *scene = editor->scene();
    Core::IDocument *document = editor->document();
    QVERIFY(!document->isModified());
    QCOMPARE(Core::EditorManager::editorArea()->tabText(tabOf(editor)), QStringLiteral("main.kvo"));

    // Insert: the tab shows the change.
    ChildItem *gate = main->itemInserted(NotGate, QPointF(700, 300));
    QVERIFY(gate);
    QVERIFY(document->isModified());
    QCOMPARE(Core::EditorManager::editorArea()->tabText(tabOf(editor)), QStringLiteral("main.kvo*"));

    // Link block 6's output to the new gate.
    BaseItem *source = scene->findBlockItem(0, 6, 0);
    QVERIFY(source);
    main->lineInserted(source->outputPort(0), gate->inputPort(0));
    QCOMPARE(gate->inputPort(0)->arrows().size(), 1);
    Arrow *newLink = gate->inputPort(0)->arrows().first();

    // Drag the gate through the viewport: it moves, its record follows, and so does its link.
    QVERIFY(gate->flags() & QGraphicsItem::ItemIsMovable);
    drag(main->view(), gate, bodyCentre(gate), QPoint(100, 60));
    QCOMPARE(gate->pos(), QPointF(800, 360));
    QCOMPARE(QPoint(gate->loadData()->itemPosX, gate->loadData()->itemPosY), QPoint(800, 360));
    QVERIFY(followsItsPorts(newLink));

    // Drag block 10 with its three links.
    BaseItem *middle = scene->findBlockItem(0, 10, 0);
    QVERIFY(middle);
    drag(main->view(), middle, bodyCentre(middle), QPoint(-40, 80));
    QCOMPARE(middle->pos(), QPointF(260, 240));
    for (Arrow *link : middle->links())
        QVERIFY(followsItsPorts(link));

    // An arrow key moves the selection.
    scene->clearSelection();
    BaseItem *output = scene->findBlockItem(0, 40, 0);
    output->setSelected(true);
    QTest::keyClick(main->view()->viewport(), Qt::Key_Right);
    QCOMPARE(output->pos(), QPointF(530, 160));
    QCOMPARE(output->loadData()->itemPosX, 530);
    for (Arrow *link : output->links())
        QVERIFY(followsItsPorts(link));

    // A line label and a note keep where they are dragged.
    QGraphicsItem *label = scene->lineLabelItems().value(0);
    QVERIFY(label);
    drag(main->view(), label, QPointF(10, 20), QPoint(30, 20));
    QCOMPARE(label->pos(), QPointF(150, 460));
    QCOMPARE(QPoint(static_cast<LineLabelWidget *>(label)->loadData()->itemPosX,
                    static_cast<LineLabelWidget *>(label)->loadData()->itemPosY),
             QPoint(150, 460));
    QGraphicsItem *note = nullptr;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Note)
            note = item;
    QVERIFY(note);
    note->setPos(note->pos() + QPointF(20, 10));
    QCOMPARE(QPoint(static_cast<TextItem *>(note)->loadData()->itemPosX,
                    static_cast<TextItem *>(note)->loadData()->itemPosY),
             note->pos().toPoint());

    // Delete the note.
    scene->clearSelection();
    QList<QGraphicsItem *> notes;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Note)
            notes.append(item);
    QCOMPARE(notes.size(), 1);
    notes.first()->setSelected(true);
    main->findChild<QAction *>(QStringLiteral("deleteAction"))->trigger();
    QVERIFY(!notes.first()->scene());

    // Copy block 5 and paste it with the cursor away from the view.
    scene->clearSelection();
    scene->findBlockItem(0, 5, 0)->setSelected(true);
    main->findChild<QAction *>(QStringLiteral("copyAction"))->trigger();
    QCursor::setPos(main->view()->mapToGlobal(QPoint(-500, -500)));
    const int before = scene->blockItems().size();
    main->findChild<QAction *>(QStringLiteral("pasteAction"))->trigger();
    QCOMPARE(scene->blockItems().size(), before + 1);

    const Positions shownPositions = scenePositions(scene);
    const Links shownLinks = sceneLinks(scene);
    QVERIFY(document->isModified());

    // Closing the tab asks; the answer Save writes the file.
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Save);
    emit Core::EditorManager::editorArea()->tabCloseRequested(tabOf(editor));
    QVERIFY2(recordedTitle(QStringLiteral("Save Changes")), qPrintable(recordedTexts()));
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(editor));

    Diagram saved = readDiagram(path);
    QVERIFY(saved);
    QCOMPARE(describe(filePositions(*saved)), describe(shownPositions));
    QCOMPARE(fileLinks(*saved), shownLinks);
    QCOMPARE(saved->textItems.size(), 0);

    // Reopened, the diagram shows what was saved.
    Nodewright *again = ShellHost::openDiagram(path);
    QVERIFY(again);
    QVERIFY(!again->document()->isModified());
    QCOMPARE(describe(scenePositions(again->scene())), describe(shownPositions));
    QCOMPARE(sceneLinks(again->scene()), shownLinks);
    for (QGraphicsItem *item : again->scene()->items())
        if (item->type() == ItemType::Link)
            QVERIFY(followsItsPorts(static_cast<Arrow *>(item)));
}

void TestShellKeepEdits::discardedEditsAreNotReopened()
{
    QString path;
    const QByteArray original = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    Nodewright *editor = openPlantDiagram(QStringLiteral("discard"), &path);
    QVERIFY(editor);
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(700, 300)));
    BaseItem *block = editor->scene()->findBlockItem(0, 10, 0);
    drag(mainOf(editor)->view(), block, bodyCentre(block), QPoint(0, 100));
    QVERIFY(editor->document()->isModified());

    // Closing the IDE asks; Cancel keeps the window and the edits.
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    QVERIFY(!m_host->window->close());
    QVERIFY2(recordedTitle(QStringLiteral("Save Changes")), qPrintable(recordedTexts()));
    QVERIFY(Core::EditorManager::documentModel()->editors().contains(editor));
    QVERIFY(editor->document()->isModified());

    // The Close command asks too; Discard leaves the file as it was.
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Discard);
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY2(recordedTitle(QStringLiteral("Save Changes")), qPrintable(recordedTexts()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);

    // Reopened, nothing of the discarded edits shows.
    Nodewright *again = ShellHost::openDiagram(path);
    QVERIFY(again);
    QCOMPARE(again->scene()->blockItems().size(), 5);
    QCOMPARE(again->scene()->findBlockItem(0, 10, 0)->pos(), QPointF(300, 160));
    QVERIFY(!again->document()->isModified());
}

// Selecting a block by a click neither marks the diagram nor leaves an undo step.
void TestShellKeepEdits::aClickWithoutAMoveIsNoEdit()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("click"), &path);
    QVERIFY(editor);
    MainWidget *main = mainOf(editor);
    BaseItem *block = editor->scene()->findBlockItem(0, 10, 0);
    QVERIFY(block);
    QTest::mouseClick(main->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      main->view()->mapFromScene(block->mapToScene(bodyCentre(block))));
    QVERIFY(block->isSelected());
    QVERIFY(!editor->document()->isModified());
    QVERIFY(!main->editorData().undoStack->canUndo());

    // A drag there and back is no edit either.
    drag(main->view(), block, bodyCentre(block), QPoint(0, 0));
    QVERIFY(!editor->document()->isModified());
    QVERIFY(!main->editorData().undoStack->canUndo());
}

void TestShellKeepEdits::autoSaveAndSaveAllSeeTheEdit()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("auto"), &path, false);
    QVERIFY(editor);
    QVERIFY(mainOf(editor)->itemInserted(NotGate, QPointF(700, 300)));
    Core::EditorManager::autoSave();
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".autosave")));
    QCOMPARE(readDiagram(path + QStringLiteral(".autosave"))->blocks.size(), 6);
    QVERIFY(editor->document()->isModified());
    // The model stays out of sync with the file until a real save.
    QVERIFY(!editor->diagramFile()->projectData()->isSaved);
    QVERIFY(Core::EditorManager::saveAllDocuments());
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(readDiagram(path)->blocks.size(), 6);
}

void TestShellKeepEdits::arrowKeysAndAlignmentMoveTheLinks()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("align"), &path);
    QVERIFY(editor);
    MainWidget *main = mainOf(editor);
    EditorScene *scene = editor->scene();
    BaseItem *first = scene->findBlockItem(0, 5, 0);
    BaseItem *second = scene->findBlockItem(0, 10, 0);
    scene->clearSelection();
    first->setSelected(true);
    second->setSelected(true);
    main->findChild<QAction *>(QStringLiteral("actionAlignHorizontal"))->trigger();
    QCOMPARE(second->y(), first->y());
    QCOMPARE(second->loadData()->itemPosY, int(first->y()));
    for (BaseItem *block : {first, second})
        for (Arrow *link : block->links())
            QVERIFY(followsItsPorts(link));
    QVERIFY(editor->document()->isModified());

    // Undo puts the block and its record back.
    QUndoStack *stack = editor->diagramFile()->undoStack();
    stack->undo();
    QCOMPARE(second->pos(), QPointF(300, 160));
    QCOMPARE(second->loadData()->itemPosY, 160);
    for (Arrow *link : second->links())
        QVERIFY(followsItsPorts(link));
    stack->redo();
    QCOMPARE(second->loadData()->itemPosY, int(first->y()));

    QString error;
    QVERIFY(editor->document()->save(&error));
    QCOMPARE(readDiagram(path)->getBlock(10)->itemPosY, int(first->y()));
}

void TestShellKeepEdits::toolBarContactAndCoilMakeAWorkingRung()
{
    // The ladder project with its four I/O blocks only, named as the wiring names them.
    const QString file = m_host->copyProject(QStringLiteral("ladder2"), QStringLiteral("fresh"));
    const QString folder = QFileInfo(file).absolutePath();
    QByteArray bytes = ShellHost::fixture(QStringLiteral("ladder2/main.kvo"));
    const int firstContact = bytes.indexOf("<BlockType>134</BlockType>");
    const int itemStart = bytes.lastIndexOf("<Item>", firstContact);
    const int listEnd = bytes.indexOf("</ItemList>");
    bytes.remove(itemStart, listEnd - itemStart);
    bytes.replace("<LineDescription>Start</LineDescription>", "<LineDescription>DI0</LineDescription>");
    bytes.replace("<LineDescription>Motor</LineDescription>", "<LineDescription>DQ0</LineDescription>");
    m_host->write(QStringLiteral("fresh/main.kvo"), bytes);
    auto *project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    const QString path = folder + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    show(editor);
    MainWidget *main = mainOf(editor);
    EditorScene *scene = editor->scene();
    QVERIFY(scene->isLadder());
    QVERIFY(scene->contactCoilItems().isEmpty());

    // The tool bar's buttons, then a click in a rung cell.
    const auto place = [&](const QString &toolTip, const QPointF &at) -> ContactCoilWidget * {
        QToolButton *button = nullptr;
        for (QToolButton *candidate : main->toolBar()->findChildren<QToolButton *>())
            if (candidate->toolTip() == toolTip)
                button = candidate;
        if (!button || !button->isVisible())
            return nullptr;
        button->click();
        const QList<BaseItem *> before = scene->contactCoilItems();
        QTest::mouseClick(main->view()->viewport(), Qt::LeftButton, Qt::NoModifier, main->view()->mapFromScene(at));
        for (BaseItem *item : scene->contactCoilItems())
            if (!before.contains(item))
                return static_cast<ContactCoilWidget *>(item);
        return nullptr;
    };
    ContactCoilWidget *contact = place(QStringLiteral("Add Contact"), QPointF(150, 60));
    QVERIFY(contact);
    ContactCoilWidget *coil = place(QStringLiteral("Add Coil"), QPointF(650, 60));
    QVERIFY(coil);
    QCOMPARE(contact->kind(), int(ContactCoilWidget::Contact));
    QCOMPARE(coil->kind(), int(ContactCoilWidget::Coil));
    QCOMPARE(contact->loadData()->contactCoilType, 1);
    QCOMPARE(coil->loadData()->contactCoilType, 2);
    QCOMPARE(contact->loadData()->ccBlockNumber, 5);
    QCOMPARE(coil->loadData()->ccBlockNumber, 41);

    // The rung: busbar to contact to coil.
    BaraPortWidget *busbar = scene->getNearestBara(contact->pos());
    QVERIFY(busbar);
    main->lineInserted(busbar, contact->inputPort(0));
    main->lineInserted(contact->outputPort(0), coil->inputPort(0));
    QCOMPARE(coil->loadData()->ccInputs, QList<int>{contact->blockNo()});

    // Save, and the file reads back the kinds.
    QString error;
    QVERIFY(editor->document()->save(&error));
    Diagram saved = readDiagram(path);
    QList<int> kinds;
    for (const BlockLoadData_t *block : saved->blocks)
        if (block->blockType() == ContactCoilWidget::FbdType)
            kinds.append(block->contactCoilType);
    std::sort(kinds.begin(), kinds.end());
    QCOMPARE(kinds, (QList<int>{1, 2}));

    // Build and simulate: the input drives the output.
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    auto *start = m_host->plugin->simulationWidget()->findChild<QPushButton *>(QStringLiteral("startSim"));
    start->click();
    QVERIFY2(m_host->plugin->isSimulationActive(), qPrintable(recordedTexts()));
    IoDisplayWidget *input = inputTile(m_host->plugin.get(), QStringLiteral("DI0"));
    QVERIFY(input);
    const auto lamp = [&] {
        m_host->plugin->stepSimulation();
        m_host->plugin->stepSimulation();
        return vPtrPHYDQ[0] ? 1 : 0;
    };
    QCOMPARE(lamp(), 0);
    input->checkBox()->click();
    QCOMPARE(lamp(), 1);
    input->checkBox()->click();
    QCOMPARE(lamp(), 0);
    m_host->plugin->stopSimulation();
}

BlockPackBlock *TestShellKeepEdits::placeLinkedPack(LumaflwProject *project, Nodewright **shown, int *fedNumber)
{
    const QString name = QStringLiteral("pump.skvo");
    if (authorPack(folderOf(project) + QStringLiteral("/lib"), name).isEmpty())
        return nullptr;
    Nodewright *editor = ShellHost::openDiagram(folderOf(project) + QStringLiteral("/main.kvo"));
    if (!editor)
        return nullptr;
    show(editor);
    *shown = editor;

    // The pack is taken from the BlockPacks list and placed with a click on the diagram.
    MainWidget *main = mainOf(editor);
    std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
        ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
    QListWidget *list = sidebar->listWidget();
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return nullptr;
    emit list->itemPressed(found.first());
    QTest::mouseClick(main->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      main->view()->mapFromScene(QPointF(700, 400)));
    if (editor->scene()->packBlockItems().size() != 1)
        return nullptr;
    auto *pack = static_cast<BlockPackBlock *>(editor->scene()->packBlockItems().first());

    // DI1 (block 6) feeds the pack's input.
    BaseItem *input = editor->scene()->findBlockItem(0, 6, 0);
    if (!input)
        return nullptr;
    dropLink(input->outputPort(0), pack->inputPort(0));
    // The pack's output feeds a new gate.
    ChildItem *fed = main->itemInserted(NotGate, QPointF(1000, 400));
    if (!fed)
        return nullptr;
    *fedNumber = fed->blockNo();
    dropLink(pack->outputPort(0), fed->inputPort(0));
    if (pack->inputPort(0)->arrows().size() != 1 || pack->outputPort(0)->arrows().size() != 1)
        return nullptr;
    return pack;
}

QString TestShellKeepEdits::authorPack(const QString &libFolder, const QString &name)
{
    QDir().mkpath(libFolder);
    const QString packPath = libFolder + QLatin1Char('/') + name;
    QFile file(packPath);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(EmptyDiagram);
    file.close();

    Nodewright *editor = ShellHost::openDiagram(packPath);
    if (!editor)
        return QString();
    show(editor);
    MainWidget *main = mainOf(editor);
    EditorScene *scene = editor->scene();
    main->findChild<QAction *>(QStringLiteral("actionLibIOs"))->trigger();
    QTest::mouseClick(main->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      main->view()->mapFromScene(QPointF(100, 100)));
    const QList<QGraphicsItem *> connectors = scene->libIoConnectorItems();
    if (connectors.size() != 2)
        return QString();
    LibraryIOConnector *in = nullptr;
    LibraryIOConnector *out = nullptr;
    for (QGraphicsItem *item : connectors) {
        auto *connector = static_cast<LibraryIOConnector *>(item);
        (connector->connectorType() == LibraryIOConnector::InputConnector ? in : out) = connector;
    }
    ChildItem *gate = main->itemInserted(NotGate, QPointF(300, 200));
    if (!gate || !in || !out)
        return QString();
    main->lineInserted(in->outputPort(0), gate->inputPort(0));
    main->lineInserted(gate->outputPort(0), out->inputPort(0));
    // The output connector is dragged a little to the right.
    drag(main->view(), out, QPointF(80, 30), QPoint(40, 0));
    if (!editor->document()->isModified())
        return QString();
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    if (editor->document()->isModified())
        return QString();
    Core::EditorManager::closeEditor(editor, false);
    return packPath;
}

void TestShellKeepEdits::packAuthoredInTheEditorIsPlacedElsewhere()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("packs"));
    QVERIFY(project);
    const QString lib = folderOf(project) + QStringLiteral("/lib");
    const QString packPath = authorPack(lib, QStringLiteral("pump.skvo"));
    QVERIFY2(!packPath.isEmpty(), qPrintable(recordedTexts()));

    // The file holds each connector where it stands, with its connected pin.
    const auto checkPack = [&] {
        Diagram pack = readDiagram(packPath);
        QVERIFY(pack);
        QCOMPARE(pack->libConnectors.size(), 2);
        for (const LibIOConnectorLoadData_t *connector : pack->libConnectors) {
            QCOMPARE(connector->connectedFlags.count(true), 1);
            QVERIFY(connector->connectedFlags.value(0));
            if (connector->connectorType == 0)
                QCOMPARE(QPoint(connector->itemPosX, connector->itemPosY), QPoint(110, 110));
            else
                QCOMPARE(QPoint(connector->itemPosX, connector->itemPosY), QPoint(650, 110));
        }
        QCOMPARE(pack->arrows.size(), 2);
    };
    checkPack();

    // Opened and saved again with no edit, the pack stays whole.
    Nodewright *packEditor = ShellHost::openDiagram(packPath);
    QVERIFY(packEditor);
    for (QGraphicsItem *item : packEditor->scene()->libIoConnectorItems())
        QCOMPARE(static_cast<LibraryIOConnector *>(item)->connectedCount(), 1);
    QString error;
    QVERIFY(packEditor->document()->save(&error));
    Core::EditorManager::closeEditor(packEditor, false);
    checkPack();

    // Placed in the project's diagram, the pack is a block with one pin each way.
    Nodewright *editor = ShellHost::openDiagram(folderOf(project) + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    UserPrompt::clearRecorded();
    BlockPackBlock *block = mainOf(editor)->subRoutineBlockInserted(QStringLiteral("pump.skvo"), QPointF(800, 500));
    QVERIFY2(block, qPrintable(recordedTexts()));
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(block->inputPinCount(), 1);
    QCOMPARE(block->outputPinCount(), 1);
    QVERIFY(editor->document()->isModified());
}

void TestShellKeepEdits::closingTheProjectAfterAPackInsert()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("packclose"));
    QVERIFY(project);
    const QString packPath = authorPack(folderOf(project) + QStringLiteral("/lib"), QStringLiteral("valve.skvo"));
    QVERIFY2(!packPath.isEmpty(), qPrintable(recordedTexts()));
    Nodewright *editor = ShellHost::openDiagram(folderOf(project) + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    QVERIFY(mainOf(editor)->subRoutineBlockInserted(QStringLiteral("valve.skvo"), QPointF(800, 500)));
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    // The project goes without touching the pack's released model.
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    QVERIFY(ProjectExplorer::SessionManager::projects().isEmpty());
}

static QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestShellKeepEdits::placedPackIsKeptAcrossSaveAndReopen()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("packsave"));
    QVERIFY(project);
    const QString projectFile = project->projectFilePath();
    const QString folder = folderOf(project);
    const QString path = folder + QStringLiteral("/main.kvo");
    Nodewright *editor = nullptr;
    int fedNumber = -1;
    BlockPackBlock *pack = placeLinkedPack(project, &editor, &fedNumber);
    QVERIFY2(pack, qPrintable(recordedTexts()));
    const QString instance = pack->customBlockName();
    const int packNumber = pack->blockNo();
    const QPointF packPosition = pack->pos();
    QVERIFY(editor->document()->isModified());

    // Build saves the diagram and compiles the pack in.
    ProjectExplorer::SessionManager::setStartupProject(project);
    UserPrompt::clearRecorded();
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QVERIFY(!editor->document()->isModified());
    const QByteArray image = fileBytes(project->projectBinaryPath());
    QVERIFY(!image.isEmpty());

    // What the user expects to find again: the pack, its name, its place and its link.
    const auto checkShown = [&](Nodewright *shown) {
        QVERIFY2(!recordedTitle(QStringLiteral("Line Insert Error")), qPrintable(recordedTexts()));
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            QVERIFY2(!record.text.startsWith(QStringLiteral("Line Insert Error")), qPrintable(recordedTexts()));
        const QList<QGraphicsItem *> packs = shown->scene()->packBlockItems();
        QCOMPARE(packs.size(), 1);
        auto *again = static_cast<BlockPackBlock *>(packs.first());
        QCOMPARE(again->customBlockName(), instance);
        QCOMPARE(again->blockNo(), packNumber);
        QCOMPARE(again->pos(), packPosition);
        QCOMPARE(again->inputPort(0)->arrows().size(), 1);
        QCOMPARE(again->inputPort(0)->arrows().first()->startPort()->blockNo(), 6);
        QCOMPARE(again->outputPort(0)->arrows().size(), 1);
        QCOMPARE(again->outputPort(0)->arrows().first()->endPort()->blockNo(), fedNumber);
        QVERIFY(!shown->document()->isModified());
    };
    // A build gives the first image again, with the diagram shown or closed.
    const auto buildAgain = [&]() {
        QVERIFY(QFile::remove(project->projectBinaryPath()));
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        QCOMPARE(fileBytes(project->projectBinaryPath()), image);
    };

    // The project archive for the device carries the pack in the diagram and its file.
    ProjectArchiver *archiver = project->core()->archiver();
    QVERIFY2(archiver->createProjectZip(), qPrintable(archiver->errorString()));
    QByteArray archive;
    QVERIFY(archiver->readProjectZipFile(&archive));
    QTemporaryDir unpacked;
    QVERIFY(FolderCompressor().unpackData(archive, unpacked.path(), true));
    Diagram archived = readDiagram(unpacked.filePath(QStringLiteral("main.kvo")));
    QVERIFY(archived);
    QCOMPARE(archived->blockPacks.size(), 1);
    QCOMPARE(archived->blockPacks.first()->customBlockName, instance);
    QVERIFY(QFile::exists(unpacked.filePath(QStringLiteral("lib/pump.skvo"))));

    // Closed and opened again in the same session.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    buildAgain();
    UserPrompt::clearRecorded();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    checkShown(editor);
    buildAgain();

    // The project closed and opened again.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    UserPrompt::clearRecorded();
    project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    buildAgain();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    checkShown(editor);
    buildAgain();
}

// A pack whose file is gone: opening names the file in one box; the pack and its links
// stay in the diagram through an edit and a save and come back with the file; Build
// refuses the project meanwhile rather than build it without the pack's logic.
void TestShellKeepEdits::packWithItsFileGoneKeepsItsLinks()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("packgone"));
    QVERIFY(project);
    const QString folder = folderOf(project);
    const QString path = folder + QStringLiteral("/main.kvo");
    const QString packPath = folder + QStringLiteral("/lib/pump.skvo");
    Nodewright *editor = nullptr;
    int fedNumber = -1;
    BlockPackBlock *pack = placeLinkedPack(project, &editor, &fedNumber);
    QVERIFY2(pack, qPrintable(recordedTexts()));
    const QString instance = pack->customBlockName();
    const int packNumber = pack->blockNo();
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QVERIFY(!editor->document()->isModified());
    const QByteArray image = fileBytes(project->projectBinaryPath());
    QVERIFY(!image.isEmpty());
    const Links links = fileLinks(*readDiagram(path));
    const auto packLinks = [packNumber](const ProjectData &data) {
        return std::count_if(data.arrows.cbegin(), data.arrows.cend(), [packNumber](const ArrowLoadData_t *a) {
            return a->startSubBlockNo == packNumber || a->endSubBlockNo == packNumber;
        });
    };
    QCOMPARE(packLinks(*readDiagram(path)), 2);

    // The pack file goes; the diagram is opened again.
    const QByteArray packBytes = fileBytes(packPath);
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QVERIFY(QFile::remove(packPath));
    UserPrompt::clearRecorded();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    show(editor);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const UserPrompt::Record box = UserPrompt::recorded().first();
    QCOMPARE(box.text, QStringLiteral("BlockPack Inserting Error. Error Code: 13"));
    QVERIFY2(box.informativeText.contains(QStringLiteral("%1 cannot be read: %2 and its links are kept")
                                              .arg(QDir::toNativeSeparators(packPath), instance)),
             qPrintable(box.informativeText));
    QVERIFY(editor->scene()->packBlockItems().isEmpty());
    QVERIFY(!editor->document()->isModified());

    // An edit and a save: the file keeps the pack and its links.
    BaseItem *moved = editor->scene()->findBlockItem(0, 10, 0);
    QVERIFY(moved);
    drag(mainOf(editor)->view(), moved, bodyCentre(moved), QPoint(0, 100));
    QVERIFY(editor->document()->isModified());
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    {
        Diagram saved = readDiagram(path);
        QVERIFY(saved);
        QCOMPARE(saved->blockPacks.size(), 1);
        QCOMPARE(saved->blockPacks.first()->customBlockName, instance);
        QCOMPARE(packLinks(*saved), 2);
        QCOMPARE(fileLinks(*saved), links);
    }

    // Build names the diagram and the pack file and leaves the last image as it was,
    // with the diagram shown or closed.
    const QString refusal = QStringLiteral("main.kvo: the block pack %1 cannot be read from %2.")
                                .arg(instance, QDir::toNativeSeparators(packPath));
    QSignalSpy finished(ProjectExplorer::BuildManager::instance(),
                        &ProjectExplorer::BuildManager::buildQueueFinished);
    for (bool shown : {true, false}) {
        if (!shown)
            QVERIFY(Core::EditorManager::closeAllEditors(false));
        m_host->window->outputPane()->clear();
        finished.clear();
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!finished.first().first().toBool());
        const QString output = m_host->window->outputPane()->toPlainText();
        QVERIFY2(output.contains(refusal), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Build failed")), qPrintable(output));
        QCOMPARE(fileBytes(project->projectBinaryPath()), image);
    }

    // The file back, the diagram shows the pack with its links again.
    QFile restored(packPath);
    QVERIFY(restored.open(QIODevice::WriteOnly));
    QCOMPARE(restored.write(packBytes), packBytes.size());
    restored.close();
    UserPrompt::clearRecorded();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(editor->scene()->packBlockItems().size(), 1);
    pack = static_cast<BlockPackBlock *>(editor->scene()->packBlockItems().first());
    QCOMPARE(pack->customBlockName(), instance);
    QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->inputPort(0)->arrows().first()->startPort()->blockNo(), 6);
    QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->outputPort(0)->arrows().first()->endPort()->blockNo(), fedNumber);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(fileBytes(project->projectBinaryPath()), image);
}

void TestShellKeepEdits::clickOn(Nodewright *editor, QGraphicsItem *item)
{
    DiagramView *view = mainOf(editor)->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(item->sceneBoundingRect().center()));
}

void TestShellKeepEdits::pressKeys(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

bool TestShellKeepEdits::packThenFileGone(const QString &name, GonePack *gone)
{
    gone->project = m_host->openProject(QStringLiteral("plant"), name);
    if (!gone->project)
        return false;
    gone->path = folderOf(gone->project) + QStringLiteral("/main.kvo");
    gone->packPath = folderOf(gone->project) + QStringLiteral("/lib/pump.skvo");
    Nodewright *editor = nullptr;
    BlockPackBlock *pack = placeLinkedPack(gone->project, &editor, &gone->fedNumber);
    if (!pack)
        return false;
    gone->packNumber = pack->blockNo();
    gone->packAt = pack->pos().toPoint();
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    gone->packBytes = fileBytes(gone->packPath);
    return !gone->packBytes.isEmpty() && !editor->document()->isModified()
           && Core::EditorManager::closeAllEditors(false) && QFile::remove(gone->packPath);
}

namespace {
int keptLinks(const ProjectData &data, int packNumber)
{
    return int(std::count_if(data.arrows.cbegin(), data.arrows.cend(), [packNumber](const ArrowLoadData_t *a) {
        return a->startSubBlockNo == packNumber || a->endSubBlockNo == packNumber;
    }));
}

bool restore(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// While pump.skvo is gone, the links kept for its pack follow the edits: the block
// feeding it is deleted (its link with it) and a new block takes its number, and the
// input the pack feeds refuses another link. With the file back, the pack is wired as
// the diagram showed, and Build gives one image with the diagram open or closed.
void TestShellKeepEdits::editsWhileAPackFileIsGoneStayInStep()
{
    GonePack gone;
    QVERIFY2(packThenFileGone(QStringLiteral("packstep"), &gone), qPrintable(recordedTexts()));
    LumaflwProject *project = gone.project;
    const QString &path = gone.path;
    const int packNumber = gone.packNumber;
    const int fedNumber = gone.fedNumber;

    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    workIn(editor);
    EditorScene *scene = editor->scene();
    ProjectData *data = scene->projectData();
    QCOMPARE(keptLinks(*data, packNumber), 2);

    // DI1 selected with a click and deleted with the Delete key: its link to the pack
    // goes with it; Ctrl+Z brings both back, the Redo command takes them again.
    BaseItem *feeder = scene->findBlockItem(0, 6, 0);
    QVERIFY(feeder);
    clickOn(editor, feeder);
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{feeder});
    pressKeys(Qt::Key_Delete);
    QVERIFY(!scene->items().contains(feeder));
    QCOMPARE(keptLinks(*data, packNumber), 1);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(scene->items().contains(feeder));
    QCOMPARE(keptLinks(*data, packNumber), 2);
    ShellHost::commandAction(Core::Constants::REDO)->trigger();
    QVERIFY(!scene->items().contains(feeder));
    QCOMPARE(keptLinks(*data, packNumber), 1);

    // New gates until one takes DI1's number.
    MainWidget *main = mainOf(editor);
    ChildItem *taker = nullptr;
    for (int i = 0; i < 10 && !taker; ++i) {
        ChildItem *gate = main->itemInserted(NotGate, QPointF(200 + 100 * i, 700));
        QVERIFY(gate);
        if (gate->blockNo() == 6)
            taker = gate;
    }
    QVERIFY(taker);

    // DI0 into the input the pack feeds: refused as for any fed input.
    BaseItem *di0 = scene->findBlockItem(0, 5, 0);
    BaseItem *fed = scene->findBlockItem(0, fedNumber, 0);
    QVERIFY(di0 && fed);
    UserPrompt::clearRecorded();
    dropLink(di0->outputPort(0), fed->inputPort(0));
    QVERIFY(fed->inputPort(0)->arrows().isEmpty());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Wrong Connection. Error Code: 1"));
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(keptLinks(*readDiagram(path), packNumber), 1);

    // The file back, the project opened again: the pack feeds the gate and is fed by
    // nothing; no box.
    const QString projectFile = project->projectFilePath();
    ShellHost::closeEverything();
    QVERIFY(restore(gone.packPath, gone.packBytes));
    project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    UserPrompt::clearRecorded();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(editor->scene()->packBlockItems().size(), 1);
    auto *pack = static_cast<BlockPackBlock *>(editor->scene()->packBlockItems().first());
    QVERIFY(pack->inputPort(0)->arrows().isEmpty());
    QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->outputPort(0)->arrows().first()->endPort()->blockNo(), fedNumber);
    BaseItem *six = editor->scene()->findBlockItem(0, 6, 0);
    QVERIFY(six);
    QVERIFY(six->outputPort(0)->arrows().isEmpty());

    // Build with the diagram open, then closed: one image.
    ProjectExplorer::SessionManager::setStartupProject(project);
    QSignalSpy finished(ProjectExplorer::BuildManager::instance(), &ProjectExplorer::BuildManager::buildQueueFinished);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(finished.count(), 1);
    QVERIFY2(finished.first().first().toBool(), qPrintable(m_host->window->outputPane()->toPlainText()));
    const QByteArray open = fileBytes(project->projectBinaryPath());
    QVERIFY(!open.isEmpty());
    QVERIFY(QFile::remove(project->projectBinaryPath()));
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(finished.count(), 2);
    QVERIFY(finished.last().first().toBool());
    QCOMPARE(fileBytes(project->projectBinaryPath()), open);
}

// While pump.skvo is gone, a stand-in shows the pack with its instance name and "file
// missing". It is selected with a click, dragged, and the move is saved; the Delete key
// takes it with the links kept for it, and Ctrl+Z gives them back. With the file back
// it is the pack again, where it was moved, with its links.
void TestShellKeepEdits::missingPackIsShownAndEdited()
{
    GonePack gone;
    QVERIFY2(packThenFileGone(QStringLiteral("packshown"), &gone), qPrintable(recordedTexts()));
    const QString &path = gone.path;
    const int packNumber = gone.packNumber;
    const int fedNumber = gone.fedNumber;
    const QPoint packAt = gone.packAt;
    const Links links = fileLinks(*readDiagram(path));

    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    workIn(editor);
    QCOMPARE(editor->scene()->missingPackItems().size(), 1);
    BaseItem *standIn = editor->scene()->missingPackItems().first();
    QCOMPARE(standIn->pos().toPoint(), packAt);
    QCOMPARE(standIn->blockNo(), packNumber);
    {
        PaintRecorder device;
        QPainter painter(&device);
        standIn->paint(&painter, nullptr, nullptr);
        painter.end();
        QVERIFY2(device.texts().contains(QStringLiteral("pump0")), qPrintable(device.texts().join('|')));
        QVERIFY2(device.texts().contains(QStringLiteral("file missing")), qPrintable(device.texts().join('|')));
    }

    // Selected with a click and dragged: the move is an edit, saved with the diagram.
    clickOn(editor, standIn);
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{standIn});
    drag(mainOf(editor)->view(), standIn, QRectF(standIn->body()).center(), QPoint(100, 60));
    const QPoint movedTo = packAt + QPoint(100, 60);
    QCOMPARE(standIn->pos().toPoint(), movedTo);
    QVERIFY(editor->document()->isModified());
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    {
        Diagram saved = readDiagram(path);
        QCOMPARE(saved->blockPacks.size(), 1);
        QCOMPARE(QPoint(saved->blockPacks.first()->itemPosX, saved->blockPacks.first()->itemPosY), movedTo);
        QCOMPARE(fileLinks(*saved), links);
    }

    // Reopened with the file still gone: the stand-in is where it was moved.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    workIn(editor);
    EditorScene *scene = editor->scene();
    ProjectData *data = scene->projectData();
    QCOMPARE(scene->missingPackItems().size(), 1);
    standIn = scene->missingPackItems().first();
    QCOMPARE(standIn->pos().toPoint(), movedTo);

    // The Delete key takes it and its links; the input it fed takes a new link.
    clickOn(editor, standIn);
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{standIn});
    pressKeys(Qt::Key_Delete);
    QVERIFY(scene->missingPackItems().isEmpty());
    QVERIFY(data->blockPacks.isEmpty());
    QCOMPARE(keptLinks(*data, packNumber), 0);
    BaseItem *di0 = scene->findBlockItem(0, 5, 0);
    BaseItem *fed = scene->findBlockItem(0, fedNumber, 0);
    QVERIFY(di0 && fed);
    dropLink(di0->outputPort(0), fed->inputPort(0));
    QCOMPARE(fed->inputPort(0)->arrows().size(), 1);
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    {
        Diagram saved = readDiagram(path);
        QVERIFY(saved->blockPacks.isEmpty());
        QCOMPARE(keptLinks(*saved, packNumber), 0);
    }

    // Ctrl+Z twice: the new link goes, the stand-in and its links come back, saved so.
    workIn(editor);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(fed->inputPort(0)->arrows().isEmpty());
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scene->missingPackItems(), QList<BaseItem *>{standIn});
    QCOMPARE(data->blockPacks.size(), 1);
    QCOMPARE(keptLinks(*data, packNumber), 2);
    UserPrompt::clearRecorded();
    dropLink(di0->outputPort(0), fed->inputPort(0));
    QVERIFY(fed->inputPort(0)->arrows().isEmpty());
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QCOMPARE(fileLinks(*readDiagram(path)), links);

    // The file back: the pack stands where its stand-in was moved, with its links.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QVERIFY(restore(gone.packPath, gone.packBytes));
    UserPrompt::clearRecorded();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QVERIFY(editor->scene()->missingPackItems().isEmpty());
    QCOMPARE(editor->scene()->packBlockItems().size(), 1);
    auto *pack = static_cast<BlockPackBlock *>(editor->scene()->packBlockItems().first());
    QCOMPARE(pack->pos().toPoint(), movedTo);
    QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->inputPort(0)->arrows().first()->startPort()->blockNo(), 6);
    QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->outputPort(0)->arrows().first()->endPort()->blockNo(), fedNumber);
}

void TestShellKeepEdits::ladderReloadKeepsTheBusbars()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("ladder2"), QStringLiteral("reload"));
    QVERIFY(project);
    const QString path = folderOf(project) + QStringLiteral("/main.kvo");
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    const auto busbarsInScene = [scene] {
        QList<QGraphicsItem *> items = scene->items();
        int count = 0;
        for (BaraPortWidget *port : qAsConst(scene->ladderGrid()->busbarPorts)) {
            if (!items.contains(port))
                return -1;
            ++count;
        }
        return count;
    };
    const int rows = scene->ladderGrid()->rows.size();
    QVERIFY(rows > 0);
    QCOMPARE(busbarsInScene(), rows);
    const Links links = sceneLinks(scene);
    QCOMPARE(links.size(), 4);

    // The host reloads a diagram changed on disk.
    QString error;
    QVERIFY(editor->document()->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypeContents));
    QCOMPARE(busbarsInScene(), rows);
    QCOMPARE(sceneLinks(scene), links);
    // The links from the power rail start at a busbar of the new scene.
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Link) {
            auto *link = static_cast<Arrow *>(item);
            QVERIFY(scene->items().contains(link->startPort()));
            QVERIFY(followsItsPorts(link));
        }
    // A contact moved to the next rung follows that rung's busbar.
    show(editor);
    ContactCoilWidget *contact = nullptr;
    for (BaseItem *item : scene->contactCoilItems())
        if (item->blockNo() == 100)
            contact = static_cast<ContactCoilWidget *>(item);
    QVERIFY(contact);
    scene->clearSelection();
    contact->setSelected(true);
    contact->setPos(contact->pos() + QPointF(200, 360));
    Arrow *fromRail = contact->inputPort(0)->arrows().value(0);
    QVERIFY(fromRail);
    QCOMPARE(fromRail->startPort(), scene->ladderGrid()->busbarPorts.value(2));
    QVERIFY(followsItsPorts(fromRail));
}

namespace {
// The links a scene draws for what its model keeps.
QList<QGraphicsPathItem *> keptLinksDrawn(EditorScene *scene)
{
    QList<QGraphicsPathItem *> drawn;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == KeptLinkItem::Type)
            drawn.append(static_cast<QGraphicsPathItem *>(item));
    return drawn;
}

// Whether one of them runs from the start (a point inside it) to the end.
bool drawnBetween(EditorScene *scene, const QRectF &start, const QRectF &end)
{
    for (QGraphicsPathItem *item : keptLinksDrawn(scene)) {
        const QPainterPath path = item->mapToScene(item->path());
        if (path.elementCount() >= 2 && start.contains(path.elementAt(0))
            && end.contains(path.elementAt(path.elementCount() - 1)))
            return true;
    }
    return false;
}

QRectF around(const QPointF &point)
{
    return QRectF(point - QPointF(1, 1), QSizeF(2, 2));
}
} // namespace

// The fixture's links from its packs' outputs are in the older form (no pack fields).
// Opened with pump.skvo gone, every link is kept and drawn dashed to its stand-in, and
// the inputs they feed refuse another link; a stand-in dragged, its links follow;
// saved, the file holds all four links, and with the file back they bind to the packs.
void TestShellKeepEdits::olderLinksOfAMissingPackAreKeptAndDrawn()
{
    // Opened without its pack.
    const PlantProject plant(*m_host, QStringLiteral("olderkept"),
                             {PlantProject::packsFixture(QStringLiteral("main.kvo"), QStringLiteral("olderlinks.kvo"))},
                             PlantProject::NotShown);
    QVERIFY(plant.isReady());
    const QString path = plant.main;
    const Links links = fileLinks(*readDiagram(path));
    QCOMPARE(links.size(), 4);
    UserPrompt::clearRecorded();
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    workIn(editor);
    // One box, about the pack file; no link left out.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const QString said = UserPrompt::recorded().first().informativeText;
    QVERIFY2(said.contains(QStringLiteral("pump.skvo")) && !said.contains(QStringLiteral("Line insert error")),
             qPrintable(said));
    EditorScene *scene = editor->scene();
    QCOMPARE(fileLinks(*scene->projectData()), links);
    QVERIFY(!editor->document()->isModified());

    // Drawn: DI0 into pump0, pump0 out to NOT 20; DI1 into pump1, pump1 out to NOT 21.
    QCOMPARE(keptLinksDrawn(scene).size(), 4);
    BaseItem *pump0 = scene->blockItemWithNumber(35000, {ItemType::MissingPack});
    BaseItem *pump1 = scene->blockItemWithNumber(35008, {ItemType::MissingPack});
    BaseItem *not20 = scene->findBlockItem(0, 20, 0);
    BaseItem *not21 = scene->findBlockItem(0, 21, 0);
    QVERIFY(pump0 && pump1 && not20 && not21);
    QVERIFY(drawnBetween(scene, around(scene->findBlockItem(0, 5, 0)->outputPort(0)->anchor()),
                         pump0->sceneBoundingRect()));
    QVERIFY(drawnBetween(scene, pump0->sceneBoundingRect(), around(not20->inputPort(0)->anchor())));
    QVERIFY(drawnBetween(scene, around(scene->findBlockItem(0, 6, 0)->outputPort(0)->anchor()),
                         pump1->sceneBoundingRect()));
    QVERIFY(drawnBetween(scene, pump1->sceneBoundingRect(), around(not21->inputPort(0)->anchor())));

    // The input a kept link feeds takes no other link.
    dropLink(scene->findBlockItem(0, 6, 0)->outputPort(0), not20->inputPort(0));
    QVERIFY(not20->inputPort(0)->arrows().isEmpty());
    QVERIFY(!editor->document()->isModified());

    // pump0's stand-in dragged: its links follow; saved, the file holds every link.
    workIn(editor);
    drag(mainOf(editor)->view(), pump0, bodyCentre(pump0), QPoint(100, 60));
    QCOMPARE(pump0->pos().toPoint(), QPoint(700, 160));
    QVERIFY(editor->document()->isModified());
    QVERIFY(drawnBetween(scene, pump0->sceneBoundingRect(), around(not20->inputPort(0)->anchor())));
    QVERIFY(drawnBetween(scene, around(scene->findBlockItem(0, 5, 0)->outputPort(0)->anchor()),
                         pump0->sceneBoundingRect()));
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(fileLinks(*readDiagram(path)), links);

    // The file back and the project opened again: each pack is wired as before.
    const QString projectFile = plant.project->projectFilePath();
    m_host->write(QStringLiteral("olderkept/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    ShellHost::closeEverything();
    QVERIFY(ShellHost::openProjectFile(projectFile));
    UserPrompt::clearRecorded();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    const QList<QGraphicsItem *> packs = editor->scene()->packBlockItems();
    QCOMPARE(packs.size(), 2);
    for (QGraphicsItem *item : packs) {
        auto *pack = static_cast<BlockPackBlock *>(item);
        QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
        QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    }
    QCOMPARE(static_cast<BaseItem *>(packs.first())->blockNo() == 35000 ? packs.first()->pos().toPoint()
                                                                        : packs.last()->pos().toPoint(),
             QPoint(700, 160));
    QVERIFY(keptLinksDrawn(editor->scene()).isEmpty());
}

namespace {
// The diagram with a link added by hand after its last link.
QByteArray withLink(const QByteArray &bytes, int start, int output, int end, int input)
{
    const QByteArray link = QStringLiteral("\n        <Item>\n"
                                           "            <ItemType>Arrow</ItemType>\n"
                                           "            <StartLineLabelId>-1</StartLineLabelId>\n"
                                           "            <StartItemBlockNo>%1</StartItemBlockNo>\n"
                                           "            <EndItemBlockNo>%2</EndItemBlockNo>\n"
                                           "            <InpConnectPoint>%3</InpConnectPoint>\n"
                                           "            <OutConnectPoint>%4</OutConnectPoint>\n"
                                           "        </Item>")
                                .arg(start)
                                .arg(end)
                                .arg(input)
                                .arg(output)
                                .toUtf8();
    QByteArray edited = bytes;
    const int lastLink = edited.lastIndexOf("<ItemType>Arrow</ItemType>");
    const QByteArray close("</Item>");
    return lastLink < 0 ? QByteArray() : edited.insert(edited.indexOf(close, lastLink) + close.size(), link);
}
} // namespace

void TestShellKeepEdits::linksTheSceneCannotDrawAreKept_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<int>>("addedLink"); // start block, output, end block, input; none for the fixture as it is
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("refusal"); // Build's, when the diagram is opened with its project
    QTest::newRow("ladder busbars, no project") << QStringLiteral("ladder2") << QList<int>() << 2 << QString();
    QTest::newRow("two links into one input")
        << QStringLiteral("plant") << QList<int>{5, 0, 10, 1} << 1
        << QStringLiteral("main.kvo: two links reach input I2 of block 10 (AND); it is not built until one of them "
                          "is deleted.");
    QTest::newRow("an input the block has not")
        << QStringLiteral("plant") << QList<int>{5, 0, 10, 7} << 1
        << QStringLiteral("main.kvo: a link reaches input 8 of block 10 (AND), which has no such input; it is not "
                          "built until it is deleted.");
    QTest::newRow("an output the block has not")
        << QStringLiteral("plant") << QList<int>{5, 3, 10, 2} << 1
        << QStringLiteral("main.kvo: a link leaves output 4 of block 5 (DI0), which has no such output; it is not "
                          "built until it is deleted.");
}

// A link the scene cannot draw (a busbar link of a ladder diagram opened outside its
// project, a second link into an input, a link to an input the block has not) stays as
// the file holds it: named in the load's box, drawn dashed, written back by Ctrl+S after
// an arrow-key move. Build refuses it; deleted with a click and the Delete key, Build
// wires what is left.
void TestShellKeepEdits::linksTheSceneCannotDrawAreKept()
{
    QFETCH(QString, fixture);
    QFETCH(QList<int>, addedLink);
    QFETCH(int, kept);
    QFETCH(QString, refusal);
    const QString name = QStringLiteral("undrawn%1")
                             .arg(QString::fromLatin1(QTest::currentDataTag()))
                             .remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const QString projectFile = m_host->copyProject(fixture, name);
    const QString path = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    if (!addedLink.isEmpty()) {
        const QByteArray edited =
            withLink(fileBytes(path), addedLink.at(0), addedLink.at(1), addedLink.at(2), addedLink.at(3));
        QVERIFY(!edited.isEmpty());
        QVERIFY(restore(path, edited));
    }
    const QByteArray given = fileBytes(path);
    const Links links = fileLinks(*readDiagram(path));
    LumaflwProject *project = nullptr;
    if (!refusal.isEmpty()) {
        project = ShellHost::openProjectFile(projectFile);
        QVERIFY(project);
    }

    UserPrompt::clearRecorded();
    Core::ICore::openFiles({path});
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().informativeText.count(QStringLiteral("; the link is kept in the diagram")),
             kept);
    EditorScene *scene = editor->scene();
    QCOMPARE(fileLinks(*scene->projectData()), links);
    QCOMPARE(keptLinksDrawn(scene).size(), kept);
    QVERIFY(!editor->document()->isModified());

    // A block moved with an arrow key and saved with Ctrl+S: every link is written back as it was.
    workIn(editor);
    BaseItem *moved = scene->blockItems().first();
    clickOn(editor, moved);
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{moved});
    const QPointF before = moved->pos();
    pressKeys(Qt::Key_Right);
    QVERIFY(moved->pos() != before);
    QVERIFY(editor->document()->isModified());
    pressKeys(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(linkItems(fileBytes(path)), linkItems(given));
    if (!project)
        return;

    // Build refuses the diagram and writes nothing.
    QStringList output;
    const auto build = [&] { return buildProject(project, &output); };
    QVERIFY(build().isEmpty());
    QVERIFY2(output.filter(refusal).size() == 1, qPrintable(output.join('\n')));
    QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(output.join('\n')));

    // The kept link taken with a click and the Delete key, and back with Ctrl+Z.
    workIn(editor);
    QGraphicsPathItem *drawn = keptLinksDrawn(scene).first();
    DiagramView *view = mainOf(editor)->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(drawn->mapToScene(drawn->path().pointAtPercent(0.5))));
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{drawn});
    pressKeys(Qt::Key_Delete);
    QVERIFY(keptLinksDrawn(scene).isEmpty());
    QCOMPARE(scene->projectData()->arrows.size(), links.size() - 1);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(keptLinksDrawn(scene).size(), 1);
    QCOMPARE(fileLinks(*scene->projectData()), links);
    pressKeys(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(keptLinksDrawn(scene).isEmpty());

    // Build wires what is drawn: DI0 and DI1 into the AND.
    const QByteArray image = build();
    QVERIFY2(!image.isEmpty(), qPrintable(output.join('\n')));
    const Frame gate = readFrames(image).value(10);
    QCOMPARE(gate.inputs.mid(0, 2), (QList<int>{5, 6}));
    QCOMPARE(fileLinks(*readDiagram(path)).size(), links.size() - 1);
}

QByteArray TestShellKeepEdits::buildProject(LumaflwProject *project, QStringList *output)
{
    output->clear();
    const QMetaObject::Connection collecting =
        connect(project->core(), &LumaflwProjectCore::outputLine, this,
                [output](const QString &line) { output->append(QTextDocumentFragment::fromHtml(line).toPlainText()); });
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    disconnect(collecting);
    return fileBytes(project->projectBinaryPath());
}

namespace {
// How many items of each kind a diagram file holds.
QMap<QString, int> itemKinds(const QByteArray &bytes)
{
    QMap<QString, int> kinds;
    const QRegularExpression kind(QStringLiteral("<ItemType>([^<]*)</ItemType>"));
    for (auto it = kind.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
        ++kinds[it.next().captured(1)];
    return kinds;
}

// The item of a diagram file that holds the text, its white space made single blanks.
QString itemHolding(const QByteArray &bytes, const QString &text)
{
    const QString file = QString::fromUtf8(bytes);
    const int at = file.indexOf(text);
    if (at < 0)
        return QString();
    const int begin = file.lastIndexOf(QStringLiteral("<Item>"), at);
    return file.mid(begin, file.indexOf(QStringLiteral("</Item>"), at) - begin).simplified();
}

// A block of a type this version does not know (a newer file), fed by DI0 and feeding
// input 2 of the AND.
const QByteArray UnknownBlockItems =
    "        <Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>200</BlockType>\n"
    "            <BlockCategory>2</BlockCategory>\n            <Options>0</Options>\n"
    "            <NewerSetting mode=\"fast\">7</NewerSetting>\n            <FunctionNo>77</FunctionNo>\n"
    "            <LocalBlockNo>0</LocalBlockNo>\n            <ItemPosX>700</ItemPosX>\n"
    "            <ItemPosY>500</ItemPosY>\n        </Item>\n"
    "        <Item>\n            <ItemType>Arrow</ItemType>\n            <StartLineLabelId>-1</StartLineLabelId>\n"
    "            <StartItemBlockNo>5</StartItemBlockNo>\n            <EndItemBlockNo>77</EndItemBlockNo>\n"
    "            <InpConnectPoint>0</InpConnectPoint>\n            <OutConnectPoint>0</OutConnectPoint>\n"
    "        </Item>\n"
    "        <Item>\n            <ItemType>Arrow</ItemType>\n            <StartLineLabelId>-1</StartLineLabelId>\n"
    "            <StartItemBlockNo>77</StartItemBlockNo>\n            <EndItemBlockNo>10</EndItemBlockNo>\n"
    "            <InpConnectPoint>2</InpConnectPoint>\n            <OutConnectPoint>0</OutConnectPoint>\n"
    "        </Item>\n";
} // namespace

void TestShellKeepEdits::diagramOpenedAloneKeepsEveryRecord_data()
{
    QTest::addColumn<QString>("diagram"); // of the packs fixtures; empty: the plant's with an unknown block
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QList<int>>("wiring"); // per NOT fed from a pack: the NOT, the gate type feeding it, its input
    QTest::addColumn<int>("keptNamed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("links from one pack's outputs")
        << QStringLiteral("xornandolder.kvo") << QStringLiteral("xornand.skvo") << QList<int>{20, 6, 5, 21, 4, 6} << 0
        << QString();
    QTest::newRow("links from two instances' outputs")
        << QStringLiteral("olderlinks.kvo") << QStringLiteral("pump.skvo") << QList<int>{20, 1, 5, 21, 1, 6} << 0
        << QString();
    QTest::newRow("a block of a type not known")
        << QString() << QString() << QList<int>() << 2
        << QStringLiteral("main.kvo: block 77 is of type 200, which this version does not know; it is kept in the "
                          "diagram, and the project is not built until it is deleted.");
}

// A diagram opened with File > Open alone, its project closed: links from a pack's
// outputs written as the pack's inner block are drawn at the pack, and a block of a type
// this version does not know stands in the diagram with its links. An arrow key and
// Ctrl+S write every record back; the project opened then builds the wiring as drawn,
// or refuses the unknown block naming it.
void TestShellKeepEdits::diagramOpenedAloneKeepsEveryRecord()
{
    QFETCH(QString, diagram);
    QFETCH(QString, pack);
    QFETCH(QList<int>, wiring);
    QFETCH(int, keptNamed);
    QFETCH(QString, refusal);
    const QString name = QStringLiteral("alone%1")
                             .arg(QString::fromLatin1(QTest::currentDataTag()))
                             .remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
    const QString path = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    if (!pack.isEmpty()) {
        m_host->write(name + QStringLiteral("/lib/") + pack, ShellHost::fixture(QStringLiteral("packs/") + pack));
        m_host->write(name + QStringLiteral("/main.kvo"), ShellHost::fixture(QStringLiteral("packs/") + diagram));
    } else {
        QByteArray bytes = fileBytes(path);
        bytes.insert(bytes.indexOf("    </ItemList>"), UnknownBlockItems);
        QVERIFY(restore(path, bytes));
    }
    const QByteArray given = fileBytes(path);

    UserPrompt::clearRecorded();
    Core::ICore::openFiles({path});
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QStringList said;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        said << box.text + QLatin1Char(' ') + box.informativeText;
    // Links from pack outputs are drawn at their pack: no box.
    if (!pack.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));
    QCOMPARE(said.join('\n').count(QStringLiteral("; the link is kept in the diagram")), keptNamed);
    EditorScene *scene = editor->scene();
    int standIns = 0;
    for (QGraphicsItem *item : scene->items())
        standIns += item->type() == ItemType::KeptBlock;
    QCOMPARE(standIns, pack.isEmpty() ? 1 : 0);
    // Every pin of the packs has its link.
    for (QGraphicsItem *item : scene->packBlockItems()) {
        auto *placed = static_cast<BlockPackBlock *>(item);
        for (int pin = 0; placed->outputPort(pin); ++pin)
            QCOMPARE(placed->outputPort(pin)->arrows().size(), 1);
        for (int pin = 0; placed->inputPort(pin); ++pin)
            QCOMPARE(placed->inputPort(pin)->arrows().size(), 1);
    }

    // A block moved with an arrow key and saved with Ctrl+S: no record is lost.
    workIn(editor);
    BaseItem *moved = scene->blockItems().first();
    clickOn(editor, moved);
    pressKeys(Qt::Key_Right);
    QVERIFY(editor->document()->isModified());
    pressKeys(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    const QByteArray saved = fileBytes(path);
    QCOMPARE(itemKinds(saved), itemKinds(given));
    QCOMPARE(linkItems(saved).size(), linkItems(given).size());
    if (pack.isEmpty()) {
        const QString unknown = QStringLiteral("<BlockType>200</BlockType>");
        QVERIFY(!itemHolding(saved, unknown).isEmpty());
        QCOMPARE(itemHolding(saved, unknown), itemHolding(given, unknown));
    }

    // The project opened: Build wires what the diagram showed, or refuses the unknown block.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QStringList output;
    const QByteArray image = buildProject(project, &output);
    if (!refusal.isEmpty()) {
        QVERIFY(image.isEmpty());
        QVERIFY2(output.filter(refusal).size() == 1, qPrintable(output.join('\n')));
        return;
    }
    QVERIFY2(!image.isEmpty(), qPrintable(output.join('\n')));
    const QMap<int, Frame> frames = readFrames(image);
    for (int i = 0; i + 2 < wiring.size(); i += 3) {
        const Frame gate = frames.value(frames.value(wiring.at(i)).inputs.value(0));
        QCOMPARE(gate.type, wiring.at(i + 1));
        QCOMPARE(gate.inputs.value(0), wiring.at(i + 2));
    }
}

// A block of a type this version does not know, with its links: a click selects its
// stand-in, an arrow key leaves it where the file has it, the Delete key takes it with
// its links in one step and Build builds; Ctrl+Z brings them back and Ctrl+S writes them
// as the file gave them; redone and saved, the file has neither.
void TestShellKeepEdits::unknownBlockIsDeletedByTheUser()
{
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("unknowndeleted"));
    const QString path = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    QByteArray bytes = fileBytes(path);
    const QByteArray plain = bytes;
    bytes.insert(bytes.indexOf("    </ItemList>"), UnknownBlockItems);
    QVERIFY(restore(path, bytes));
    const QByteArray given = fileBytes(path);
    const QString unknown = QStringLiteral("<BlockType>200</BlockType>");
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    Nodewright *editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    const auto standIns = [&scene] {
        QList<QGraphicsItem *> found;
        for (QGraphicsItem *item : scene->items())
            if (item->type() == ItemType::KeptBlock)
                found.append(item);
        return found;
    };
    QCOMPARE(standIns().size(), 1);
    const int links = scene->projectData()->arrows.size();

    QStringList output;
    QVERIFY(buildProject(project, &output).isEmpty());
    const QString refusal = QStringLiteral("main.kvo: block 77 is of type 200");
    QVERIFY2(output.filter(refusal).size() == 1, qPrintable(output.join('\n')));

    // Selected with a click; an arrow key does not move what the file places.
    workIn(editor);
    QGraphicsItem *standIn = standIns().first();
    const QPointF at = standIn->pos();
    clickOn(editor, standIn);
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{standIn});
    pressKeys(Qt::Key_Right);
    QCOMPARE(standIn->pos(), at);
    QVERIFY(!editor->document()->isModified());

    // Deleted with its two links in one step: Build builds.
    pressKeys(Qt::Key_Delete);
    QVERIFY(standIns().isEmpty());
    QVERIFY(scene->projectData()->keptItems.isEmpty());
    QCOMPARE(scene->projectData()->arrows.size(), links - 2);
    QVERIFY(editor->document()->isModified());
    QVERIFY2(!buildProject(project, &output).isEmpty(), qPrintable(output.join('\n')));
    QVERIFY(itemHolding(fileBytes(path), unknown).isEmpty());

    // Ctrl+Z: the block and its links are back, and Ctrl+S writes them as they were.
    workIn(editor);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(standIns().size(), 1);
    QCOMPARE(scene->projectData()->arrows.size(), links);
    pressKeys(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(itemHolding(fileBytes(path), unknown), itemHolding(given, unknown));
    QCOMPARE(linkItems(fileBytes(path)), linkItems(given));
    QVERIFY(buildProject(project, &output).isEmpty());
    QVERIFY2(output.filter(refusal).size() == 1, qPrintable(output.join('\n')));

    // Redone and saved: the file has neither the block nor its links, also when opened again.
    workIn(editor);
    pressKeys(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(standIns().isEmpty());
    pressKeys(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->document()->isModified());
    QVERIFY(itemHolding(fileBytes(path), unknown).isEmpty());
    QCOMPARE(linkItems(fileBytes(path)), linkItems(plain));
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    scene = editor->scene();
    QVERIFY(standIns().isEmpty());
    QVERIFY(scene->projectData()->keptItems.isEmpty());
    QCOMPARE(scene->projectData()->arrows.size(), links - 2);
    QVERIFY2(!buildProject(project, &output).isEmpty(), qPrintable(output.join('\n')));
}

void TestShellKeepEdits::workIn(Nodewright *editor)
{
    show(editor);
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    QWidget *viewport = mainOf(editor)->view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(mainOf(editor)->view()->hasFocus());
}

namespace {
enum UndoWay { EditMenu, EditorAction, UndoKey };
} // namespace

void TestShellKeepEdits::undoAfterASaveMarksTheDiagram_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Edit > Undo") << int(EditMenu);
    QTest::newRow("the editor's Undo action") << int(EditorAction);
    QTest::newRow("Ctrl+Z") << int(UndoKey);
}

// After a save, an undo is an unsaved change like any other: the tab shows it, closing
// asks, Build writes and compiles what is shown, and a redo is marked as well.
void TestShellKeepEdits::undoAfterASaveMarksTheDiagram()
{
    QFETCH(int, way);
    const QString name = QStringLiteral("undone%1").arg(way);
    QString path;
    Nodewright *editor = openPlantDiagram(name, &path);
    QVERIFY(editor);
    LumaflwProject *project = editor->diagramFile()->project();
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    QAction *build = ShellHost::commandAction("ProjectExplorer.Build");
    QVERIFY(build);
    const QString image = folderOf(project) + QLatin1Char('/') + name + QStringLiteral(".bin");
    build->trigger();
    const QByteArray original = fileBytes(image);
    QVERIFY(!original.isEmpty());

    MainWidget *main = mainOf(editor);
    EditorScene *scene = editor->scene();
    Core::IDocument *document = editor->document();
    QVERIFY(main->itemInserted(NotGate, QPointF(700, 300)));
    workIn(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!document->isModified());
    QCOMPARE(readDiagram(path)->blocks.size(), 6);
    build->trigger();
    QVERIFY(fileBytes(image) != original);

    switch (way) {
    case EditMenu: {
        QAction *undo = ShellHost::commandAction(Core::Constants::UNDO);
        QCOMPARE(undo->text(), QStringLiteral("&Undo  ,Add Block"));
        undo->trigger();
        break;
    }
    case EditorAction:
        main->undoAction()->trigger();
        break;
    case UndoKey:
        QTest::keyClick(main->view()->viewport(), Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    QCOMPARE(scene->blockItems().size(), 5);
    QVERIFY(document->isModified());
    QCOMPARE(Core::EditorManager::editorArea()->tabText(tabOf(editor)), QStringLiteral("main.kvo*"));

    // Closing asks; Cancel keeps the editor.
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY2(recordedTitle(QStringLiteral("Save Changes")), qPrintable(recordedTexts()));
    QVERIFY(Core::EditorManager::documentModel()->editors().contains(editor));

    // Build saves the undone diagram and compiles it: file and image are those of the
    // diagram before the insert.
    build->trigger();
    QVERIFY(!document->isModified());
    QCOMPARE(readDiagram(path)->blocks.size(), 5);
    QCOMPARE(fileBytes(image), original);

    // A redo is marked too, and Save All writes it.
    workIn(editor);
    ShellHost::commandAction(Core::Constants::REDO)->trigger();
    QCOMPARE(scene->blockItems().size(), 6);
    QVERIFY(document->isModified());
    QVERIFY(Core::EditorManager::saveAllDocuments());
    QCOMPARE(readDiagram(path)->blocks.size(), 6);
}

// Two diagrams of one project: Edit > Undo acts on the diagram in front only, and the
// commands of a closed diagram go with it.
void TestShellKeepEdits::undoActsOnTheDiagramInFront()
{
    const PlantProject plant(*m_host, QStringLiteral("pair"), {{QStringLiteral("second.kvo"), EmptyDiagram}},
                             PlantProject::NotShown);
    QVERIFY(plant.isReady());
    Nodewright *first = ShellHost::openDiagram(plant.main);
    Nodewright *second = ShellHost::openDiagram(plant.folder + QStringLiteral("/second.kvo"));
    QVERIFY(first && second);
    QVERIFY(first->diagramFile()->project());
    QCOMPARE(second->diagramFile()->project(), first->diagramFile()->project());
    QUndoGroup *group = DiagramFile::undoGroup();
    QAction *undo = ShellHost::commandAction(Core::Constants::UNDO);

    workIn(second);
    QCOMPARE(group->activeStack(), second->diagramFile()->undoStack());
    QVERIFY(mainOf(second)->itemInserted(NotGate, QPointF(300, 200)));
    QVERIFY(Core::EditorManager::saveAllDocuments());

    // main.kvo in front: nothing of second.kvo is offered or undone.
    workIn(first);
    QCOMPARE(group->activeStack(), first->diagramFile()->undoStack());
    QVERIFY(!undo->isEnabled());
    undo->trigger();
    QCOMPARE(second->scene()->blockItems().size(), 1);
    QVERIFY(!second->document()->isModified());

    // An edit of main.kvo is undone in main.kvo, which is then as it was opened.
    QVERIFY(mainOf(first)->itemInserted(NotGate, QPointF(700, 300)));
    QVERIFY(first->document()->isModified());
    QCOMPARE(undo->text(), QStringLiteral("&Undo  ,Add Block"));
    undo->trigger();
    QCOMPARE(first->scene()->blockItems().size(), 5);
    QCOMPARE(second->scene()->blockItems().size(), 1);
    QVERIFY(!first->document()->isModified());
    QVERIFY(!second->document()->isModified());

    // second.kvo in front: its insert is undone there, and marked.
    workIn(second);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(second->scene()->blockItems().size(), 0);
    QCOMPARE(first->scene()->blockItems().size(), 5);
    QVERIFY(second->document()->isModified());

    // Closed, second.kvo takes its commands along; main.kvo keeps its own.
    const int stacks = group->stacks().size();
    QVERIFY(Core::EditorManager::closeEditor(second, false));
    QCOMPARE(group->stacks().size(), stacks - 1);
    QUndoStack *left = first->diagramFile()->undoStack();
    QVERIFY(group->stacks().contains(left));
    QCOMPARE(left->count(), 1);
    QCOMPARE(left->text(0), QStringLiteral(" ,Add Block"));
    workIn(first);
    QVERIFY(!undo->isEnabled());
    ShellHost::commandAction(Core::Constants::REDO)->trigger();
    QCOMPARE(first->scene()->blockItems().size(), 6);
}

// The tab's "*" and the close question follow the state last saved: an undo back to it
// leaves nothing to save, a redo away from it marks the diagram again. A change no
// command takes back (the diagram settings) stays marked until a save.
void TestShellKeepEdits::markFollowsTheSavedState()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("savedstate"), &path);
    QVERIFY(editor);
    MainWidget *main = mainOf(editor);
    QWidget *viewport = main->view()->viewport();
    Core::IDocument *document = editor->document();
    const auto tab = [editor] { return Core::EditorManager::editorArea()->tabText(tabOf(editor)); };
    workIn(editor);
    QVERIFY(main->itemInserted(NotGate, QPointF(700, 300)));
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!document->isModified());
    const QByteArray saved = fileBytes(path);

    QVERIFY(main->itemInserted(NotGate, QPointF(700, 500)));
    QVERIFY(document->isModified());
    QCOMPARE(tab(), QStringLiteral("main.kvo*"));
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!document->isModified());
    QCOMPARE(tab(), QStringLiteral("main.kvo"));
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(document->isModified());
    QCOMPARE(tab(), QStringLiteral("main.kvo*"));
    QTest::keySequence(viewport, QKeySequence::Redo);
    QVERIFY(!document->isModified());
    QCOMPARE(tab(), QStringLiteral("main.kvo"));
    QTest::keySequence(viewport, QKeySequence::Redo);
    QVERIFY(document->isModified());
    QTest::keyClick(viewport, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!document->isModified());

    // Back at the saved state, closing asks nothing and the file stays as saved.
    UserPrompt::clearRecorded();
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(editor));
    QCOMPARE(fileBytes(path), saved);

    // The diagram settings applied, then an edit undone: still marked.
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    main = mainOf(editor);
    workIn(editor);
    document = editor->document();
    QVERIFY(!document->isModified());
    main->findChild<QAction *>(QStringLiteral("actionAyarlar"))->trigger();
    CurrentDoptionsDialog *settings = main->settingsDialog();
    QVERIFY(settings && settings->isVisible());
    settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(document->isModified());
    workIn(editor);
    QVERIFY(main->itemInserted(NotGate, QPointF(700, 500)));
    QTest::keyClick(main->view()->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(document->isModified());
    QCOMPARE(Core::EditorManager::editorArea()->tabText(tabOf(editor)), QStringLiteral("main.kvo*"));
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY2(recordedTitle(QStringLiteral("Save Changes")), qPrintable(recordedTexts()));
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!document->isModified());
}

namespace {
enum EdgeWay { ByKeys, ByDrag };
} // namespace

void TestShellKeepEdits::arrowKeysKeepBlocksOnTheCanvas_data()
{
    QTest::addColumn<bool>("note");
    QTest::addColumn<int>("way");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");
    QTest::newRow("top left") << false << int(ByKeys) << QPointF(30, 20) << int(Qt::Key_Left) << int(Qt::Key_Up);
    QTest::newRow("bottom right") << false << int(ByKeys) << QPointF(1500, 1000) << int(Qt::Key_Right)
                                  << int(Qt::Key_Down);
    QTest::newRow("top right") << false << int(ByKeys) << QPointF(1500, 20) << int(Qt::Key_Right) << int(Qt::Key_Up);
    QTest::newRow("bottom left") << false << int(ByKeys) << QPointF(30, 1000) << int(Qt::Key_Left)
                                 << int(Qt::Key_Down);
    QTest::newRow("note top left") << true << int(ByKeys) << QPointF(180, 170) << int(Qt::Key_Left)
                                   << int(Qt::Key_Up);
    QTest::newRow("note bottom right") << true << int(ByKeys) << QPointF(1400, 1000) << int(Qt::Key_Right)
                                       << int(Qt::Key_Down);
    QTest::newRow("dragged top left") << false << int(ByDrag) << QPointF(200, 150) << int(Qt::Key_Left)
                                      << int(Qt::Key_Up);
    QTest::newRow("dragged bottom right") << false << int(ByDrag) << QPointF(1400, 1000) << int(Qt::Key_Right)
                                          << int(Qt::Key_Down);
    QTest::newRow("note dragged top left") << true << int(ByDrag) << QPointF(300, 250) << int(Qt::Key_Left)
                                           << int(Qt::Key_Up);
}

// A block (its input ports sticking out to the left) or a note (its paper around its
// position) near a corner of the canvas, moved by the arrow keys through the shortcut
// map or dragged past the corner on the viewport, stops with every part of it on the
// canvas, one step from the edge. The file keeps it there, and it opens there again.
void TestShellKeepEdits::arrowKeysKeepBlocksOnTheCanvas()
{
    QFETCH(bool, note);
    QFETCH(int, way);
    QFETCH(QPointF, start);
    QFETCH(int, across);
    QFETCH(int, down);
    QString path;
    const QString name = QStringLiteral("edge_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    Nodewright *editor = openPlantDiagram(name, &path);
    QVERIFY(editor);
    workIn(editor);
    const QString noteText = QStringLiteral("at the edge");
    QGraphicsItem *item = nullptr;
    if (note)
        item = mainOf(editor)->textInserted(start, noteText);
    else
        item = mainOf(editor)->itemInserted(NotGate, start);
    QVERIFY(item);
    QCOMPARE(item->pos(), start);
    DiagramView *view = mainOf(editor)->view();
    view->ensureVisible(item);
    clickOn(editor, item);
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
    const QRectF canvas = editor->scene()->sceneRect();
    QCOMPARE(canvas, QRectF(0, 0, 1700, 1200));
    const auto whole = [item] {
        return item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect());
    };
    if (note)
        QVERIFY(whole().left() < start.x() - 90 && whole().top() < start.y() - 90);
    else
        QVERIFY(whole().left() < start.x() - 10);
    // At the edge each way: inside, and one more step would leave it.
    const auto atTheEdge = [&] {
        const QRectF all = whole();
        const bool x = across == Qt::Key_Left ? all.left() >= canvas.left() && all.left() - 10 < canvas.left()
                                              : all.right() <= canvas.right() && all.right() + 10 > canvas.right();
        const bool y = down == Qt::Key_Up ? all.top() >= canvas.top() && all.top() - 10 < canvas.top()
                                          : all.bottom() <= canvas.bottom() && all.bottom() + 10 > canvas.bottom();
        return x && y;
    };
    if (way == ByKeys) {
        for (int i = 0; i < 30; ++i)
            pressKeys(across);
        for (int i = 0; i < 30; ++i)
            pressKeys(down);
    } else {
        // Pressed on the item and let go well past the corner, outside the viewport.
        view->ensureVisible(QRectF(across == Qt::Key_Left ? canvas.left() : canvas.right() - 1,
                                   down == Qt::Key_Up ? canvas.top() : canvas.bottom() - 1, 1, 1));
        QWidget *viewport = view->viewport();
        const QPoint from = view->mapFromScene(whole().center());
        const QPoint past(across == Qt::Key_Left ? -300 : viewport->width() + 300,
                          down == Qt::Key_Up ? -300 : viewport->height() + 300);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (past - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            const QRectF all = whole();
            QVERIFY2(canvas.contains(all), qPrintable(QStringLiteral("dragged to %1, %2").arg(all.x()).arg(all.y())));
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, past);
        // The drop snaps to the grid, inside.
        QCOMPARE(std::fmod(item->pos().x(), 10.0), 0.0);
        QCOMPARE(std::fmod(item->pos().y(), 10.0), 0.0);
        QVERIFY(editor->document()->isModified());
    }
    QVERIFY2(atTheEdge(), qPrintable(QStringLiteral("stopped at %1, %2").arg(item->pos().x()).arg(item->pos().y())));
    const QPointF edge = item->pos();
    // Ten-point steps from where it started.
    QCOMPARE(std::fmod(edge.x() - start.x(), 10.0), 0.0);
    QCOMPARE(std::fmod(edge.y() - start.y(), 10.0), 0.0);
    // Back in by one step, and out again no further.
    const int back = across == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
    pressKeys(back);
    QCOMPARE(item->pos(), edge + QPointF(across == Qt::Key_Left ? 10 : -10, 0));
    pressKeys(across);
    pressKeys(across);
    QCOMPARE(item->pos(), edge);
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    const Diagram saved = readDiagram(path);
    QVERIFY(saved);
    const int number = note ? -1 : static_cast<ChildItem *>(item)->blockNo();
    QPointF stored(-1, -1);
    if (note) {
        for (const TextItemLoadData_t *record : saved->textItems)
            if (record->itemText == noteText)
                stored = QPointF(record->itemPosX, record->itemPosY);
    } else {
        const BlockLoadData_t *record = saved->getBlock(number);
        QVERIFY(record);
        stored = QPointF(record->itemPosX, record->itemPosY);
    }
    QCOMPARE(stored, edge);
    // Opened again, it is where it was saved.
    ShellHost::closeEverything();
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    bool found = false;
    for (QGraphicsItem *reopened : editor->scene()->items()) {
        if (note && reopened->type() == ItemType::Note
            && static_cast<TextItem *>(reopened)->loadData()->itemText == noteText) {
            QCOMPARE(reopened->pos(), edge);
            found = true;
        }
    }
    if (!note) {
        const BaseItem *block = editor->scene()->findBlockItem(0, number, 0);
        QVERIFY(block);
        QCOMPARE(block->pos(), edge);
        found = true;
    }
    QVERIFY(found);
}

// A block and a note that a file holds partly past the left edge open where they are;
// a click leaves them there, and the arrow keys take them no further out, and back in
// step by step.
void TestShellKeepEdits::itemsPastTheEdgeOpenWhereTheyAre()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("pastedge"), &path);
    QVERIFY(editor);
    workIn(editor);
    const QString noteText = QStringLiteral("past the edge");
    ChildItem *gate = mainOf(editor)->itemInserted(NotGate, QPointF(0, 300));
    QVERIFY(gate);
    const int number = gate->blockNo();
    QVERIFY(mainOf(editor)->textInserted(QPointF(20, 600), noteText));
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    const QDir folder = QFileInfo(path).dir();
    const QString projectFile = folder.absoluteFilePath(folder.entryList({QStringLiteral("*.kvopro")}).value(0));
    ShellHost::closeEverything();

    QVERIFY(ShellHost::openProjectFile(projectFile));
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    workIn(editor);
    BaseItem *block = editor->scene()->findBlockItem(0, number, 0);
    QVERIFY(block);
    TextItem *paper = nullptr;
    for (QGraphicsItem *item : editor->scene()->items())
        if (item->type() == ItemType::Note && static_cast<TextItem *>(item)->loadData()->itemText == noteText)
            paper = static_cast<TextItem *>(item);
    QVERIFY(paper);
    const QList<QPair<QGraphicsItem *, QPointF>> stored = {{block, QPointF(0, 300)}, {paper, QPointF(20, 600)}};
    for (const auto &each : stored) {
        QGraphicsItem *item = each.first;
        QCOMPARE(item->pos(), each.second);
        mainOf(editor)->view()->ensureVisible(item);
        clickOn(editor, item);
        QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
        QCOMPARE(item->pos(), each.second);
        pressKeys(Qt::Key_Left);
        QCOMPARE(item->pos(), each.second);
        pressKeys(Qt::Key_Right);
        QCOMPARE(item->pos(), each.second + QPointF(10, 0));
        pressKeys(Qt::Key_Up);
        QCOMPARE(item->pos(), each.second + QPointF(10, -10));
    }
}

// A block group drawn with the group tool and accepted in its dialog, then undone with
// Ctrl+Z: the diagram is as saved, and closing it asks nothing.
void TestShellKeepEdits::newGroupUndoneLeavesNoMark()
{
    QString path;
    Nodewright *editor = openPlantDiagram(QStringLiteral("groupundo"), &path);
    QVERIFY(editor);
    workIn(editor);
    MainWidget *main = mainOf(editor);
    const QByteArray before = fileBytes(path);
    auto *modes = main->findChild<QButtonGroup *>();
    QVERIFY(modes && modes->button(EditMode::InsertBlockGroup));
    modes->button(EditMode::InsertBlockGroup)->click();
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->click();
        return int(QDialog::Accepted);
    });
    QWidget *viewport = main->view()->viewport();
    const QPoint from = main->view()->mapFromScene(QPointF(700, 600));
    const QPoint to = main->view()->mapFromScene(QPointF(900, 700));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    UserPrompt::setDialogHandler(nullptr);
    int groups = 0;
    for (QGraphicsItem *item : editor->scene()->items())
        groups += item->type() == ItemType::BlockGroup ? 1 : 0;
    QCOMPARE(groups, 1);
    QVERIFY(editor->document()->isModified());

    workIn(editor);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    for (QGraphicsItem *item : editor->scene()->items())
        QVERIFY(item->type() != ItemType::BlockGroup);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(Core::EditorManager::editorArea()->tabText(tabOf(editor)), QStringLiteral("main.kvo"));
    UserPrompt::clearRecorded();
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QVERIFY(!Core::EditorManager::documentModel()->editors().contains(editor));
    QCOMPARE(fileBytes(path), before);
}

// pump.skvo comes back while main.kvo shows its stand-in: the next Build's sync gives
// the open diagram the pack with its links, says so, and builds what the editor shows.
void TestShellKeepEdits::packFileBackWhileItsDiagramIsOpenIsTaken()
{
    GonePack gone;
    QVERIFY2(packThenFileGone(QStringLiteral("packback"), &gone), qPrintable(recordedTexts()));
    LumaflwProject *project = gone.project;
    Nodewright *editor = ShellHost::openDiagram(gone.path);
    QVERIFY(editor);
    workIn(editor);
    EditorScene *scene = editor->scene();
    QCOMPARE(scene->missingPackItems().size(), 1);
    QVERIFY(restore(gone.packPath, gone.packBytes));

    QStringList lines;
    const QMetaObject::Connection collecting =
        connect(project->core(), &LumaflwProjectCore::outputLine, this,
                [&lines](const QString &line) { lines.append(QTextDocumentFragment::fromHtml(line).toPlainText()); });
    UserPrompt::clearRecorded();
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    disconnect(collecting);
    const QByteArray open = fileBytes(project->projectBinaryPath());
    QVERIFY2(!open.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    const QString said = QStringLiteral("> main.kvo: the block pack pump0 is read from %1, which is back. "
                                        "Its undo history is cleared.")
                             .arg(QDir::toNativeSeparators(gone.packPath));
    QVERIFY2(lines.contains(said), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));

    // The editor shows the pack, wired as the file holds it.
    QVERIFY(scene->missingPackItems().isEmpty());
    QCOMPARE(scene->packBlockItems().size(), 1);
    auto *pack = static_cast<BlockPackBlock *>(scene->packBlockItems().first());
    QCOMPARE(pack->blockNo(), gone.packNumber);
    QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->inputPort(0)->arrows().first()->startPort()->blockNo(), 6);
    QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    QCOMPARE(pack->outputPort(0)->arrows().first()->endPort()->blockNo(), gone.fedNumber);
    QVERIFY(!editor->document()->isModified());

    // The same image with the diagram closed.
    QVERIFY(QFile::remove(project->projectBinaryPath()));
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QCOMPARE(fileBytes(project->projectBinaryPath()), open);
}

namespace {
// Ways of writing a diagram file that the fast reader leaves to the DOM reader.
enum class Written { LineFeeds, CrLf, DocumentType, Latin1 };

QByteArray writtenAs(QByteArray bytes, Written way)
{
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    switch (way) {
    case Written::LineFeeds: break;
    case Written::CrLf: bytes.replace("\n", "\r\n"); break;
    case Written::DocumentType: bytes.replace(declaration, declaration + "\n<!DOCTYPE DiagramFile>"); break;
    case Written::Latin1:
        bytes = QString::fromUtf8(bytes)
                    .replace(QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"ISO-8859-1\""))
                    .toLatin1();
        break;
    }
    return bytes;
}
} // namespace

void TestShellKeepEdits::elementsNotReadAreSavedBack_data()
{
    QTest::addColumn<int>("written");
    QTest::newRow("line feeds") << int(Written::LineFeeds);
    QTest::newRow("CR LF line ends") << int(Written::CrLf);
    QTest::newRow("a document type") << int(Written::DocumentType);
    QTest::newRow("ISO-8859-1") << int(Written::Latin1);
}

// A main.kvo that a later version wrote, with elements this one does not read (in the
// document, nested, with attributes in no sorted order, a CDATA section; in DI0's block,
// in a link, in the scene): a block moved with an arrow key and back, Ctrl+S. The file
// holds every element and text it held, in its place, its attributes in their order;
// saved again after a reopen, it is the same bytes. CR LF line ends, a document type and
// another encoding take the file through the other reader.
void TestShellKeepEdits::elementsNotReadAreSavedBack()
{
    QFETCH(int, written);
    const QString name = QStringLiteral("notread%1").arg(written);
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
    const QString path = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QByteArray given;
    // The first round writes the plant's diagram as this version writes it; then what a
    // later version adds is put in, and each round after must keep it.
    for (int round = 0; round < 3; ++round) {
        Nodewright *editor = ShellHost::openDiagram(path);
        QVERIFY(editor);
        workIn(editor);
        BaseItem *moved = editor->scene()->findBlockItem(0, 10, 0);
        QVERIFY(moved);
        clickOn(editor, moved);
        pressKeys(Qt::Key_Right);
        pressKeys(Qt::Key_Left);
        QVERIFY(editor->document()->isModified());
        pressKeys(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!editor->document()->isModified());
        const QByteArray saved = fileBytes(path);
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
        if (round > 0) {
            QVERIFY2(KvoFileProcessor::sameElements(saved, given), saved.constData());
            QVERIFY(saved.contains("<Future zeta=\"z\" alpha=\"1\" kind=\"a\">"));
            QVERIFY(saved.contains("<Unit b=\"2\" a=\"1\">"));
            QVERIFY2(saved.contains("<Remark>a &lt; b</Remark>"), saved.constData());
        }
        if (round == 2)
            QCOMPARE(saved, given);
        given = saved;
        if (round == 0) {
            const auto putAfter = [&given](const QByteArray &at, const QByteArray &what) {
                const int i = given.indexOf(at);
                QVERIFY2(i >= 0, at.constData());
                given.insert(i + at.size(), what);
            };
            putAfter("<DiagramVersion>18.0.04</DiagramVersion>\n",
                     "    <Future zeta=\"z\" alpha=\"1\" kind=\"a\"><Pin n=\"1\" m=\"2\">a</Pin><Pin n=\"2\"/></Future>\n"
                     "    <Remark><![CDATA[a < b]]></Remark>\n");
            putAfter("<FunctionNo>5</FunctionNo>\n", "            <Unit b=\"2\" a=\"1\"><Deep>x</Deep></Unit>\n");
            putAfter("<ItemType>Arrow</ItemType>\n", "            <Style dash=\"3\" color=\"red\"/>\n");
            putAfter("<Scene>\n", "        <Zoom>2</Zoom>\n");
            QVERIFY(restore(path, writtenAs(given, Written(written))));
        }
        project = reopen(project);
        QVERIFY(project);
    }
}

void TestShellKeepEdits::fileReadInTwoWaysIsLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("at");   // main.kvo's text that the row puts something after
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("why");
    const QByteArray version = "<DiagramVersion>18.0.04</DiagramVersion>\n";
    const QByteArray duplicate = "    <Dup name=\"a\" k=\"\" k=\"0\"/>\n";
    const QByteArray devices = "    <DevicesInfo><NumberOfDevices>1</NumberOfDevices><DeviceModel0>55</DeviceModel0>"
                               "</DevicesInfo>\n";
    QTest::newRow("an attribute given twice, the first empty")
        << version << duplicate << int(Written::LineFeeds) << QStringLiteral("attribute k is given twice");
    QTest::newRow("an attribute given twice, CR LF line ends")
        << version << duplicate << int(Written::CrLf) << QStringLiteral("attribute k is given twice");
    QTest::newRow("two device lists") << version << devices + devices << int(Written::LineFeeds)
                                      << QStringLiteral("two DevicesInfo elements (lines 4 and 5)");
    QTest::newRow("two scenes, a document type")
        << version << QByteArray("    <Scene><SceneRectWidth>10</SceneRectWidth></Scene>\n") << int(Written::DocumentType)
        << QStringLiteral("two Scene elements");
}

// A main.kvo that this version could read in two ways (an element giving an attribute
// twice, which one reader took as the first and saved as no XML, the other as the last;
// a second device list or scene, which a save could make the one that counts): the
// project says why it does not read it, the editor does not open it, and after the
// project is closed the file holds what it held.
void TestShellKeepEdits::fileReadInTwoWaysIsLeftAsItIs()
{
    QFETCH(QByteArray, at);
    QFETCH(QByteArray, what);
    QFETCH(int, written);
    QFETCH(QString, why);
    const QString name = QStringLiteral("twoways_%1")
                             .arg(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
    const QString path = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    QByteArray bytes = fileBytes(path);
    const int i = bytes.indexOf(at);
    QVERIFY(i >= 0);
    bytes.insert(i + at.size(), what);
    bytes = writtenAs(bytes, Written(written));
    QVERIFY(restore(path, bytes));

    QSignalSpy messages(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const auto said = [&messages] {
        QStringList lines;
        for (const QList<QVariant> &line : qAsConst(messages))
            lines.append(QTextDocumentFragment::fromHtml(line.value(0).toString()).toPlainText());
        return lines.join(QLatin1Char('\n'));
    };
    const QRegularExpression leftOut(QStringLiteral("main\\.kvo is listed in the project but cannot be read: The "
                                                    "diagram file .*%1.*\\. Nothing is built, simulated or sent until")
                                         .arg(QRegularExpression::escape(why)));
    QTRY_VERIFY2(leftOut.match(said()).hasMatch(), qPrintable(said()));

    UserPrompt::clearRecorded();
    QVERIFY(!ShellHost::openDiagram(path));
    QVERIFY(!UserPrompt::recorded().isEmpty());
    const QString box = UserPrompt::recorded().last().text;
    QVERIFY2(box.contains(QStringLiteral("Cannot read the diagram main.kvo: ")) && box.contains(why), qPrintable(box));

    QVERIFY(Core::EditorManager::closeAllEditors(false));
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    QCOMPARE(fileBytes(path), bytes);
}

QTEST_MAIN(TestShellKeepEdits)
#include "tst_shell_keepedits.moc"
